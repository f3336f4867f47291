// The text control's model without a window: selection offsets, scrolling by wheel and by
// dragging, in-place edits of the fixed-width buffer, inserted and deleted lines, the text it
// answers, and a line buffer that cannot be allocated.
#include <gtest/gtest.h>

#include "mltext_support.h"

using namespace mltext_test;

namespace {

// Runs the text control's model against an Owner that supplies lines and records which ones were
// fetched and which rectangles were invalidated. A typical test builds a control on the owner,
// brings the view to a starting line, clears the records, makes one change and then reads the
// model's fields and buffer rows. The owner is declared before the control and outlives it; the
// control is freed at the end. Test lines carry their number and are padded with dots to one
// width, so a buffer row shows which line it holds and offsets follow from line times width.
std::vector<std::string> numbered_lines(int count, int width)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; i++) {
        std::string line = "line" + std::to_string(i);
        line.resize(size_t(width), '.');
        lines.push_back(line);
    }
    return lines;
}

struct Selection {
    int32_t anchor_line, anchor_col, caret_line, caret_col;
};

Selection selection(const WcMltext* m) { return {m->anchor_line, m->anchor_col, m->caret_line, m->caret_col}; }

TEST(TextControlModelTest, SetSelMapsOffsetsToLinesAndMinusOneToTheEnd)
{
    Owner owner;
    owner.lines = numbered_lines(3, 10);
    WcMltext* m = make(owner, 10, 3, false);
    ASSERT_NE(m, nullptr);
    wc_mltext_set_sel(m, 5, 12);
    const Selection s = selection(m);
    EXPECT_EQ(s.anchor_line, 0);
    EXPECT_EQ(s.anchor_col, 5);
    EXPECT_EQ(s.caret_line, 1);
    EXPECT_EQ(s.caret_col, 2);

    int32_t start = -1, end = -1;
    // Three lines of ten end at 30; -1, the exact end and anything beyond it must all give that
    // offset.
    for (int32_t past_end : {-1, 30, 1000}) {
        wc_mltext_set_sel(m, 0, past_end);
        wc_mltext_get_sel(m, &start, &end);
        EXPECT_EQ(start, 0) << past_end;
        EXPECT_EQ(end, 30) << past_end;
    }
    wc_mltext_free(m);

    Owner wrapped;
    wrapped.text = "aaa bbb ccc ddd\nee";
    WcMltext* w = make(wrapped, 8, 2, true);
    ASSERT_NE(w, nullptr);
    wc_mltext_set_sel(w, 0, -1);
    // Wrapped lines differ in length, so line times width no longer gives the offset. The end must
    // equal the length of the source text, 18, with its line break counted once.
    wc_mltext_get_sel(w, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, int32_t(wrapped.text.size()));
    EXPECT_EQ(w->caret_line, w->last_line);
    wc_mltext_free(w);
}

TEST(TextControlModelTest, WheelScrollsByVisibleLinesAndClamps)
{
    struct Case {
        const char* name;
        int rows, lines, first, delta, expect;
    };
    // A notch is 120, and positive deltas go towards the first line. It moves 3 lines when 5 are
    // shown, 2 of 3 and 1 of 2; 119 isn't a full notch and moves nothing.
    const Case cases[] = {
        {"one notch on five lines", 5, 20, 6, 120, 3},
        {"one notch on two lines", 2, 20, 6, 120, 5},
        {"three lines scroll two", 3, 20, 6, 120, 4},
        {"partial notch", 5, 20, 6, 119, 6},
        {"down on five lines", 5, 20, 6, -120, 9},
        {"down with fewer lines than shown", 5, 3, 0, -240, 0},
        {"up past the top", 5, 20, 1, 240, 0},
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.lines = numbered_lines(c.lines, 10);
        WcMltext* m = make(owner, 10, c.rows, false);
        ASSERT_NE(m, nullptr);
        // Setting pending_first only asks for a position; the view moves when the scroll is
        // applied, so the two steps belong together.
        m->pending_first = c.first;
        wc_mltext_apply_scroll(m);
        ASSERT_EQ(m->first_line, c.first) << c.name;
        wc_mltext_wheel(m, c.delta);
        EXPECT_EQ(m->first_line, c.expect) << c.name;
        EXPECT_EQ(buffer_line(m, 0), owner.lines[size_t(c.expect)]) << c.name;
        wc_mltext_free(m);
    }
}

TEST(TextControlModelTest, ReplaceSelEditsTheBufferInPlaceAndFetchesOnlyLinesMovedIn)
{
    Owner owner;
    owner.lines = numbered_lines(6, 6);
    WcMltext* m = make(owner, 6, 3, false);
    ASSERT_NE(m, nullptr);
    // Building the control has already fetched lines; only later fetches should count.
    owner.fetched.clear();
    // Delete one whole line's worth from line 0: the lines below move up, one comes in.
    wc_mltext_set_sel(m, 2, 8);
    owner.lines.erase(owner.lines.begin() + 1); // what the owner's field now holds
    wc_mltext_replace_sel(m, "", 0);
    // The owner's first line is still "line0.", so "line1." can only come from joining "li" and
    // "ne1." inside the buffer.
    EXPECT_EQ(buffer_line(m, 0), "line1.");
    EXPECT_EQ(buffer_line(m, 2), "line3."); // fetched
    EXPECT_EQ(owner.fetched, std::vector<int>{2});
    EXPECT_EQ(m->last_line, 4);
    EXPECT_EQ(selection(m).caret_col, 2);

    // An insertion within the line shifts the rest of the buffer; nothing is fetched.
    owner.fetched.clear();
    wc_mltext_set_sel(m, 0, 0);
    wc_mltext_replace_sel(m, "ab", 2);
    EXPECT_EQ(buffer_line(m, 0), "abline");
    EXPECT_TRUE(owner.fetched.empty());

    // A selection wholly below the view leaves the buffer.
    const std::string before(m->buffer, size_t(m->visible_lines * m->chars_per_line));
    wc_mltext_set_anchor(m, 0, 4);
    wc_mltext_set_caret(m, 3, 4);
    wc_mltext_replace_sel(m, "x", 1);
    EXPECT_EQ(std::string(m->buffer, before.size()), before);
    wc_mltext_free(m);
}

TEST(TextControlModelTest, InsertedAndDeletedLinesMoveOrRefetch)
{
    struct Case {
        const char* name;
        int line, count;
        int expect_first;
        std::vector<int> expect_fetched;
    };
    const Case cases[] = {
        {"inserted above the view: the view moves", 1, 2, 7, {}},
        {"deleted wholly above the view", 1, -3, 2, {}},
        {"deleted into the view: all refetched", 3, -4, 5, {5, 6, 7}},
        {"inserted inside the view: from there down", 6, 1, 5, {6, 7}},
        {"below the view: nothing", 12, 1, 5, {}},
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.lines = numbered_lines(20, 6);
        WcMltext* m = make(owner, 6, 3, false);
        ASSERT_NE(m, nullptr);
        m->pending_first = 5;
        wc_mltext_apply_scroll(m);
        owner.fetched.clear();
        owner.notes.clear();
        wc_mltext_lines_changed(m, c.line, c.count);
        EXPECT_EQ(m->first_line, c.expect_first) << c.name;
        EXPECT_EQ(owner.fetched, c.expect_fetched) << c.name;
        // The owner's lines were not changed; the new last line comes from the reported count
        // alone.
        EXPECT_EQ(m->last_line, 19 + c.count) << c.name;
        wc_mltext_free(m);
    }
}

TEST(TextControlModelTest, GetTextCutsAtTheBufferSize)
{
    Owner owner;
    owner.lines = {"abcd", "efgh", "ijkl"};
    WcMltext* m = make(owner, 4, 2, false);
    ASSERT_NE(m, nullptr);
    char out[8];
    EXPECT_EQ(wc_mltext_get_text(m, out, 0), -1);
    // Both the size and the result include the terminator: 6 gives five characters, and the whole
    // text needs 12 + 1.
    EXPECT_EQ(wc_mltext_get_text(m, out, 6), 6);
    EXPECT_STREQ(out, "abcde");
    char all[32];
    EXPECT_EQ(wc_mltext_get_text(m, all, sizeof all), 13);
    EXPECT_STREQ(all, "abcdefghijkl"); // the third line comes from the owner
    // This is more than the 13 that the copied text takes; it matches 3 * (4 + 2).
    EXPECT_EQ(wc_mltext_text_length(m), 18);
    wc_mltext_free(m);
}

TEST(TextControlModelTest, SingleLineControlKeepsOneLine)
{
    Owner owner;
    WcMltext* m = make(owner, 5, 3, false, false);
    ASSERT_NE(m, nullptr);
    // Three rows were asked for, but a single-line control shows one.
    EXPECT_EQ(m->visible_lines, 1);
    wc_mltext_set_text(m, "abcdefghijkl");
    EXPECT_EQ(m->last_line, 0);
    EXPECT_EQ(buffer_line(m, 0), "abcde");
    wc_mltext_free(m);
}

TEST(TextControlModelTest, DraggingBelowScrollsOneLinePerMessageUntilTheEnd)
{
    Owner owner;
    owner.lines = numbered_lines(6, 8);
    WcMltext* m = make(owner, 8, 3, false);
    ASSERT_NE(m, nullptr);
    wc_mltext_mouse(m, WC_MLMOUSE_PRESS, 5, 5);
    const int32_t below = m->text.bottom + 20;
    std::vector<int> firsts;
    int reposts = 0;
    // A true result asks for the same move again, as a held mouse would send it. The limit of 50
    // ends the loop if the control never stops asking.
    while (wc_mltext_mouse(m, WC_MLMOUSE_MOVE, 5, below) && reposts < 50) {
        reposts++;
        firsts.push_back(m->first_line);
    }
    EXPECT_EQ(firsts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m->caret_line, 5);
    wc_mltext_free(m);
}

TEST(TextControlModelTest, DraggingLeftOfAScrolledLineMovesOneColumnPerMessage)
{
    Owner owner;
    owner.lines = {"abcdefghijklmnopqrst"};
    WcMltext* m = make(owner, 20, 1, false, false);
    ASSERT_NE(m, nullptr);
    // Show only 6 columns: the text rectangle is narrower than the line.
    m->text.right = m->text.left + 6 * kCharWidth;
    wc_mltext_set_sel(m, 15, 15);
    // Column 15 lies outside the six visible ones; bringing the caret into view gives the
    // horizontal offset that the drag has to undo.
    wc_mltext_scroll_caret(m);
    ASSERT_GT(m->h_offset, 0);
    wc_mltext_mouse(m, WC_MLMOUSE_PRESS, m->text.left + 10, m->text.top + 2);
    int32_t previous = m->caret_col;
    int reposts = 0;
    while (wc_mltext_mouse(m, WC_MLMOUSE_MOVE, -30, m->text.top + 2) && reposts < 100) {
        reposts++;
        EXPECT_EQ(m->caret_col, previous - 1);
        previous = m->caret_col;
    }
    EXPECT_EQ(m->caret_col, 0);
    EXPECT_EQ(m->h_offset, 0);
    // Shows that the control itself ended the drag at column 0, not the loop's limit.
    EXPECT_LT(reposts, 100);
    wc_mltext_free(m);
}

TEST(TextControlModelTest, DoubleClickSelectsTheWordUnlessTheFilterMovedIt)
{
    Owner owner;
    owner.lines = {"hello world"};
    WcMltext* m = make(owner, 16, 2, false);
    ASSERT_NE(m, nullptr);
    const int32_t y = m->text.top + 2;
    // One pixel into column 8, inside "world", which covers columns 6 to 10. The caret ends one
    // past it, at 11.
    const int32_t x = m->text.left + 8 * kCharWidth + 1;
    wc_mltext_mouse(m, WC_MLMOUSE_DOUBLE, x, y);
    EXPECT_EQ(m->anchor_col, 6);
    EXPECT_EQ(m->caret_col, 11);
    // The owner's filter now moves the click from column 8 to 9. The moved position stands as an
    // empty selection and no word is taken.
    owner.filter_shift = 1;
    wc_mltext_mouse(m, WC_MLMOUSE_DOUBLE, x, y);
    EXPECT_EQ(m->anchor_col, 9);
    EXPECT_EQ(m->caret_col, 9);
    wc_mltext_free(m);
}

TEST(TextControlModelTest, SelectionChangesRepaintOnlyNearTheChangedColumns)
{
    Owner owner;
    owner.lines = numbered_lines(3, 10);
    WcMltext* m = make(owner, 10, 3, false);
    ASSERT_NE(m, nullptr);
    owner.invalidated.clear();
    wc_mltext_set_anchor(m, 2, 0);
    wc_mltext_set_caret(m, 4, 0);
    // Both calls together may cause one rectangle only. It covers columns 2 to 4 on one line, with
    // half a character, rounded up, added on each side.
    ASSERT_EQ(owner.invalidated.size(), 1u);
    const WcRect r = owner.invalidated.back();
    const int32_t half = (kCharWidth + 1) / 2;
    EXPECT_EQ(r.left, m->text.left + 2 * kCharWidth - half);
    EXPECT_EQ(r.right, m->text.left + 4 * kCharWidth + half);
    EXPECT_EQ(r.bottom - r.top, kLineHeight);
    wc_mltext_free(m);
}

TEST(TextControlModelTest, LayoutWithoutMemoryForTheLineBufferFails)
{
    Owner owner;
    owner.lines = numbered_lines(3, 10);
    WcMltext* m = make(owner, 10, 3, false);
    ASSERT_NE(m, nullptr);
    wc_mltext_fail_allocations(0);
    const WcMltextFont font{kLineHeight, kCharWidth, 0, kCharWidth, kCharWidth};
    EXPECT_EQ(wc_mltext_layout(m, WcRect{0, 0, 200, 100}, &font), -1);
    // The failure setting isn't tied to this control, so it is taken back before anything else
    // allocates.
    wc_mltext_fail_allocations(-1);
    // The earlier buffer is gone too, and the control still has to be freed.
    EXPECT_EQ(m->buffer, nullptr);
    wc_mltext_free(m);
}

} // namespace
