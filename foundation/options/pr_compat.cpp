// The QEL-5 and QEL-7 compatibility words of the application object.
//
// Process-wide bit sets, 0 at start-up. The application properties of the third and fourth
// class rows (qel5_..., qel70_..., no_time_00_00_00, ...) write them through pr_qel5_set and
// pr_qel7_set; the modules that honour a switch read the word, so a switch takes effect on the
// next operation.
#include "vnt/pr_compat.h"

namespace {
unsigned int qel5_word = 0;
unsigned int qel7_word = 0;

unsigned int change(unsigned int &word, unsigned int mask, int on)
{
    unsigned int previous = word;
    if (on)
        word |= mask;
    else
        word &= ~mask;
    return previous;
}
}

extern "C" unsigned int pr_qel7_word(void)
{
    return qel7_word;
}

extern "C" unsigned int pr_qel7_set(unsigned int mask, int on)
{
    return change(qel7_word, mask, on);
}

extern "C" unsigned int pr_qel5_word(void)
{
    return qel5_word;
}

extern "C" unsigned int pr_qel5_set(unsigned int mask, int on)
{
    return change(qel5_word, mask, on);
}
