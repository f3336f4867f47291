// Error output of the screen manager: standard error, or the installed error-print hook.
#include "foundation/messages/errout.h"

#include <cstdio>
#include <cstring>

namespace {
// Null, the state at program start, means text goes to standard error.
SmErrPrintHook err_hook;
} // namespace

extern "C" int sm_err_print(const char *text, int end_of_line)
{
    // An installed hook replaces the standard error output entirely and its result is passed back;
    // it gets an empty string for null text.
    if (err_hook)
        return err_hook(text ? text : "", end_of_line);
    int result = 0;
    if (text && *text)
        result = std::fputs(text, stderr) < 0 ? -1 : static_cast<int>(std::strlen(text));
    if (end_of_line)
        result = std::fputc('\n', stderr) == EOF ? -1 : 1;
    std::fflush(stderr);
    return result;
}

// Passing null restores standard error output; the returned previous hook lets a caller reinstall
// it later.
extern "C" SmErrPrintHook sm_err_print_hook(SmErrPrintHook hook)
{
    SmErrPrintHook previous = err_hook;
    err_hook = hook;
    return previous;
}

extern "C" SmErrPrintHook sm_err_print_hook_set(SmErrPrintHook hook) { return sm_err_print_hook(hook); }
