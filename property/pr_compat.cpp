// The QEL-7 compatibility word of the application object.
//
// One process-wide bit set, 0 at start-up. The application properties of the fourth class row
// (qel70_..., no_time_00_00_00, ...) write it through pr_qel7_set; the modules that honour a
// switch read it with pr_qel7_word, so a switch takes effect on the next operation.
#include "vnt/pr_compat.h"

namespace {
unsigned int qel7_word = 0;
}

extern "C" unsigned int pr_qel7_word(void)
{
    return qel7_word;
}

extern "C" unsigned int pr_qel7_set(unsigned int mask, int on)
{
    unsigned int previous = qel7_word;
    if (on)
        qel7_word |= mask;
    else
        qel7_word &= ~mask;
    return previous;
}
