// Slot of the splitter support's screen hook.
#include "vnt/sm_splitter.h"

namespace {
SmSplitterHook splitter_hook;
} // namespace

extern "C" SmSplitterHook sm_splitter_set_hook(SmSplitterHook hook)
{
    SmSplitterHook previous = splitter_hook;
    splitter_hook = hook;
    return previous;
}

extern "C" SmSplitterHook sm_splitter_get_hook(void) { return splitter_hook; }
