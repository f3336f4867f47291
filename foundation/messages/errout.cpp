// Error output of the screen manager: standard error, or the installed error-print hook.
#include "foundation/messages/errout.h"

#include <cstdio>

namespace {
SmErrPrintHook err_hook;
} // namespace

extern "C" void sm_err_print(const char *text, int end_of_line)
{
    if (err_hook) {
        err_hook(text ? text : "", end_of_line);
        return;
    }
    if (text)
        std::fputs(text, stderr);
    if (end_of_line)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

extern "C" SmErrPrintHook sm_err_print_hook(SmErrPrintHook hook)
{
    SmErrPrintHook previous = err_hook;
    err_hook = hook;
    return previous;
}

extern "C" SmErrPrintHook sm_err_print_hook_set(SmErrPrintHook hook) { return sm_err_print_hook(hook); }
