// Help texts as WinHelp requests.
#include <gtest/gtest.h>

#include "mswin/core/frame/wc_help.h"

namespace {

// Each row gives a help text, the WinHelp request kind expected for it, and the context number
// that must come back with it.
TEST(WinHelpKind, Table)
{
    struct Case {
        const char *text;
        int kind;
        int context;
    } cases[] = {
        {nullptr, WC_WINHELP_INDEX, 0},
        {"  ", WC_WINHELP_CONTENTS, 0},
        {"1234", WC_WINHELP_CONTEXT, 1234},
        {" 42 ", WC_WINHELP_CONTEXT, 42},
        {"word", WC_WINHELP_KEYWORD, 0},
        {"12abc", WC_WINHELP_KEYWORD, 0},
        {"0", WC_WINHELP_KEYWORD, 0},
        {"", WC_WINHELP_KEYWORD, 0},
        {" ", WC_WINHELP_KEYWORD, 0},
        {"-5", WC_WINHELP_KEYWORD, 0},
        {"99999999999", WC_WINHELP_KEYWORD, 0}, // beyond a context number
    };
    for (const Case &c : cases) {
        // No row expects -1, so the context check also shows that the call stores 0 for texts
        // without a number.
        int32_t context = -1;
        EXPECT_EQ(wc_winhelp_kind(c.text, &context), c.kind) << (c.text ? c.text : "(null)");
        EXPECT_EQ(context, c.context) << (c.text ? c.text : "(null)");
    }
}

} // namespace
