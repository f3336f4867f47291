// Tooltip texts: "%N" becomes a line break, and the kept buffer is never overrun: a longer text
// is cut at the last line end that fits.
#include <gtest/gtest.h>

#include <string>

#include "mswin/core/forms/wc_tooltip_text.h"

namespace {

// Checks that joining tooltip lines gives the right text, line count and break count, and stays
// within the size passed in. That size includes the terminator: "ab", a two-character line end and
// "cd" need 7. Guard characters behind the buffer reveal a write past its end. A first line that
// is too long by itself is cut in the middle, as there is no earlier line end to fall back on.
TEST(TooltipText, LineBreaksAndBounds)
{
    struct Case {
        const char *name;
        std::string text;
        size_t size;
        std::string expect;
        int lines, breaks;
    } cases[] = {
        {"two lines", "a%Nbcd", 64, "a\r\nbcd", 2, 1},
        {"no break", "plain", 64, "plain", 1, 0},
        {"empty", "", 64, "", 0, 0},
        {"a percent alone", "50%", 64, "50%", 1, 0},
        {"cut at the last line end that fits", "ab%Ncd%Nefgh", 9, "ab\r\ncd", 2, 1},
        {"exactly fits", "ab%Ncd", 7, "ab\r\ncd", 2, 1},
        {"first line too long", "abcdefgh%Nx", 5, "abcd", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out(c.size + 8, '#'); // guard bytes behind the buffer
        int breaks = -1;
        EXPECT_EQ(wc_tooltip_text_join(c.text.c_str(), out.data(), c.size, &breaks), c.lines);
        EXPECT_EQ(std::string(out.c_str()), c.expect);
        EXPECT_EQ(breaks, c.breaks);
        EXPECT_EQ(out.substr(c.size), std::string(8, '#')) << "written past the buffer";
    }
}

TEST(TooltipText, AFiveThousandCharacterTextIsCutAtALineEnd)
{
    std::string text;
    while (text.size() < 5000)
        text += "0123456789abcdefghijklmnopqrstuvwxyz%N";
    std::string out(WC_TOOLTIP_TEXT_MAX + 8, '#');
    const int lines = wc_tooltip_text_join(text.c_str(), out.data(), WC_TOOLTIP_TEXT_MAX, nullptr);
    const std::string kept(out.c_str());
    EXPECT_LT(kept.size(), size_t{WC_TOOLTIP_TEXT_MAX});
    EXPECT_EQ(kept.substr(kept.size() - 1), "z") << "ends with a whole line";
    // Each full line takes 36 characters plus a two-character line end. The last one kept has no
    // line end, hence the 2 added before dividing.
    EXPECT_EQ(lines, static_cast<int>(kept.size() + 2) / 38);
    EXPECT_EQ(out.substr(WC_TOOLTIP_TEXT_MAX), std::string(8, '#'));
    EXPECT_EQ(wc_tooltip_text_join(nullptr, out.data(), 4, nullptr), 0);
}

} // namespace
