// The status line's Flags words, defaults, indicators and pane edges.
#include <gtest/gtest.h>

#include <vector>

#include "mswin/core/frame/wc_statusline_rules.h"

namespace {

TEST(StatusLineFlags, WordsInAnyCaseUnknownIgnoredPureColorsOnlyWithoutPalette)
{
    struct Case {
        const char *text;
        int32_t palette;
        uint32_t flags;
    } const cases[] = {
        {nullptr, 1, 0x1},
        {"", 0, 0x1},
        {"etchedin statusbarcolors", 1, 0x100},
        {"\tEtchedIn\t  StatusBarColors  ", 0, 0x100},
        {"sparkly", 1, 0x1},
        {"purecolors", 1, 0x1},
        {"PURECOLORS", 0, 0x3},
        {"statusbarcolorsx etchedin", 1, 0x101},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_statusline_parse_flags(c.text, c.palette), c.flags) << (c.text ? c.text : "null");
}

TEST(StatusLineDefaults, BackgroundAndLockIndicators)
{
    EXPECT_STREQ(wc_statusline_default_back(1), "192/192/192");
    EXPECT_STREQ(wc_statusline_default_back(0), "128/128/128");
    const char *text = nullptr;
    EXPECT_EQ(wc_statusline_lock_pane(0x14, 1, &text), WC_SL_KIND_CAP);
    EXPECT_STREQ(text, "CAP");
    EXPECT_EQ(wc_statusline_lock_pane(0x14, 0, &text), WC_SL_KIND_CAP);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(wc_statusline_lock_pane(0x90, 1, &text), WC_SL_KIND_NUM);
    EXPECT_STREQ(text, "NUM");
    EXPECT_EQ(wc_statusline_lock_pane(0x91, 1, &text), WC_SL_KIND_SCR);
    EXPECT_STREQ(text, "SCR");
    EXPECT_EQ(wc_statusline_lock_pane(0x41, 1, &text), -1);
    EXPECT_EQ(wc_statusline_pane_width(WC_SL_KIND_CAP, 30, 21, 7, 9), 27); // text, not chars
    EXPECT_EQ(wc_statusline_pane_width(2, 8, 0, 7, 9), 8 * 8 + 6);
}

std::vector<int32_t> edges_of(WcStatusPaneRow row, std::vector<int32_t> kinds, std::vector<int32_t> widths)
{
    std::vector<int32_t> edges(kinds.size(), -99);
    wc_statusline_pane_edges(&row, kinds.data(), widths.data(), static_cast<int32_t>(kinds.size()),
                             edges.data());
    return edges;
}

TEST(StatusLinePanes, LeftPanesThenRightPanesMessageFillsTheGap)
{
    // 8 characters kind 2, the message, CAP, NUM on a 400-pixel row, no grip.
    const auto e = edges_of({2, 398, 2, 0}, {2, 0, 6, 7}, {70, 0, 27, 29});
    EXPECT_EQ(e[0], 2 + 70 - 1);                // starts at the left border
    EXPECT_EQ(e[3], 398);                       // NUM at the right end
    EXPECT_EQ(e[2], 398 - 29 - 2);              // CAP just before it
    EXPECT_EQ(e[1], 398 - 29 - 2 - 27 - 2);     // the message pane ends where CAP starts
}

TEST(StatusLinePanes, OverwideRowClampsRightPanesToTheLeftPanes)
{
    const auto e = edges_of({0, 100, 2, 0}, {2, 0, 6, 7}, {80, 0, 40, 40});
    EXPECT_EQ(e[0], 79);
    for (size_t i = 1; i < e.size(); ++i)
        EXPECT_GE(e[i], e[0]) << i; // no edge left of the left panes
}

TEST(StatusLinePanes, GripMovesTheEndOrWidensALastPaneOfKindOne)
{
    // Last pane NUM with a grip: the row's end moves left by the scroll bar.
    auto e = edges_of({0, 300, 2, 16}, {0, 7}, {0, 30});
    EXPECT_EQ(e[1], 284);
    EXPECT_EQ(e[0], 284 - 30 - 2);
    // Last pane of kind 1: it keeps the end and is widened over the grip.
    e = edges_of({0, 300, 2, 16}, {0, 1}, {0, 30});
    EXPECT_EQ(e[1], 300);
    EXPECT_EQ(e[0], 300 - 46 - 2);
}

} // namespace
