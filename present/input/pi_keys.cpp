// The presentation layer's mark that it has set up the keys (see pi_keys.h).
#include "present/input/pi_keys.h"

namespace {
int keys_set_up = 0;
} // namespace

extern "C" int pi_keys_set_up(void) { return keys_set_up; }

extern "C" int pi_mark_keys_set_up(int on)
{
    int previous = keys_set_up;
    keys_set_up = on ? 1 : 0;
    return previous;
}
