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
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    int64_t number = 0;
    const char *digits = p;
    while (*p >= '0' && *p <= '9' && number <= INT32_MAX)
        number = number * 10 + (*p++ - '0');
    const bool some = p != digits;
    while (*p == ' ' || *p == '\t')
        p++;
    // A help key such as "12abc" is a keyword of the file, not topic 12.
    if (!some || *p || number == 0 || number > INT32_MAX)
        return WC_WINHELP_KEYWORD;
    *context = static_cast<int32_t>(number);
    return WC_WINHELP_CONTEXT;
}
