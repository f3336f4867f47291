// Closing windows of the window stack through the registered closer (see window_close.h).
#include "manager/window_close.h"

namespace {
SmWindowCloser window_closer;
} // namespace

extern "C" SmWindowCloser sm_window_closer(SmWindowCloser closer)
{
    SmWindowCloser previous = window_closer;
    window_closer = closer;
    return previous;
}

extern "C" int sm_close_windows(int flag)
{
    return window_closer ? window_closer(flag) : -1;
}
