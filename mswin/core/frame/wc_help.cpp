// The kind of WinHelp request a help text makes.
#include "mswin/core/frame/wc_help.h"

#include <cstring>

extern "C" int32_t wc_winhelp_kind(const char *text, int32_t *context)
{
    *context = 0;
    if (!text)
        return WC_WINHELP_INDEX;
    if (std::strcmp(text, "  ") == 0)
        return WC_WINHELP_CONTENTS;
    // As atol reads it: white space, a sign, the digits up to the first other character; a
    // number too large for a context is the largest one (as the C library's strtol gives it).
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    int64_t number = 0;
    while (*p >= '0' && *p <= '9') {
        if (number <= INT32_MAX)
            number = number * 10 + (*p - '0');
        p++;
    }
    if (number > INT32_MAX)
        number = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
    if (negative)
        number = -number;
    if (number == 0)
        return WC_WINHELP_KEYWORD;
    *context = static_cast<int32_t>(number);
    return WC_WINHELP_CONTEXT;
}
