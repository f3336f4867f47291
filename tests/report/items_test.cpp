// The item table of a format screen: lines and boxes in pieces, arrays one record an
// occurrence, clipping at layout areas, continuation records of pixel screens, and the
// printable items records become.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/hooks/pi_hooks.h"
#include "report/items/rw_items.h"
#include "screen/objects/obj_model.h"
#include "tests/report/report_sources.h"
#include "vnt/sm_memory.h"

namespace rw_test {
namespace {

struct Piece {
    int type;
    int x, y, width, height;
    bool continuation;
    bool operator==(const Piece &) const = default;
};

void PrintTo(const Piece &p, std::ostream *out)
{
    *out << "{" << p.type << " " << p.x << "," << p.y << " " << p.width << "x" << p.height << (p.continuation ? " cont" : "")
         << "}";
}

class ItemsTest : public TreeTest {
protected:
    void TearDown() override
    {
        rw_item_table_free(table_);
        TreeTest::TearDown();
    }
    std::vector<Piece> pieces(const std::string &source, bool pixels = false, int snap = 0)
    {
        if (pixels)
            pi_set_control_hook(pixel_layout);
        SmScreen *screen = build(source);
        SmScreen *previous = screen_set_current(screen);
        rw_item_table_free(table_);
        table_ = rw_item_table_build(snap);
        screen_set_current(previous);
        std::vector<Piece> out;
        for (int i = 0; table_ && i < table_->count; i++) {
            const RwAreaItem &r = table_->items[i];
            out.push_back(Piece{r.type, r.x, r.y, r.width, r.height, (r.flags & RW_AREA_CONTINUATION) != 0});
        }
        return out;
    }
    RwItemTable *table_ = nullptr;
};

TEST_F(ItemsTest, LinesAndBoxesSplitIntoPiecesAndArraysIntoOccurrences)
{
    // A horizontal line from column 2 to 7 runs from the middle of one cell to the middle of
    // another: half a cell, four whole cells, half a cell.
    EXPECT_EQ(pieces("screen height=4 width=20\nbox start_row=1 start_column=2 end_row=1 end_column=7 flags=0x0000\n"),
              (std::vector<Piece>{{3, 250, 150, 50, 0, false}, {3, 300, 150, 400, 0, false}, {3, 700, 150, 50, 0, false}}));
    // A box from column 2 to 3 over lines 1 to 3: four corners of half a cell, no edge along the
    // top or bottom, and a side piece on each side for the whole line between.
    EXPECT_EQ(pieces("screen height=5 width=20\nbox start_row=1 start_column=2 end_row=3 end_column=3\n"),
              (std::vector<Piece>{{7, 250, 150, 50, 50, false},
                                  {6, 300, 150, 50, 50, false},
                                  {4, 250, 200, 0, 100, false},
                                  {4, 350, 200, 0, 100, false},
                                  {9, 250, 300, 50, 50, false},
                                  {8, 300, 300, 50, 50, false}}));
    // A vertical array of three occurrences a line apart: one record each, one line and the
    // gap apart.
    EXPECT_EQ(pieces("screen height=9 width=20\nfield 1 start_row=2 start_column=1 length=5 array_size=3 row_step=2\n"),
              (std::vector<Piece>{{1, 100, 200, 500, 100, false}, {1, 100, 400, 500, 100, false}, {1, 100, 600, 500, 100, false}}));
    SmScreen *screen = screens_.back();
    EXPECT_EQ(table_->items[1].element, &screen->elements[1]->widget->first[1]);
    EXPECT_EQ(rw_item_info(table_, 2, 9, nullptr), 3) << "the occurrence's field number";
}

// A pixel screen: cells 10 by 20 pixels, a layout area whose top is at 100 pixels (line 5).
const char *const kPixelScreen = "screen height=20 width=40\n"
                                 "  edit pi_flags:44 \"10\"\n"
                                 "  edit pi_flags:45 \"20\"\n";

std::string pixel_field(int number, int top, int height)
{
    return "field " + std::to_string(number) + " start_row=" + std::to_string(top / 20) +
           " start_column=1 length=5\n  edit pi_flags:39 \"50\"\n  edit pi_flags:40 \"" + std::to_string(height) +
           "\"\n  edit pi_flags:41 \"10\"\n  edit pi_flags:42 \"" + std::to_string(top) + "\"\n";
}

TEST_F(ItemsTest, LayoutAreasClipWhatRunsIntoThem)
{
    const std::string source = std::string(kPixelScreen) + pixel_field(1, 80, 40) + pixel_field(2, 105, 20) +
                               pixel_field(3, 100, 20) +
                               "box start_row=5 start_column=0 end_row=5 end_column=39 flags=0x0020\n"
                               "  edit pi_flags:42 \"100\"\n";
    const std::vector<Piece> made = pieces(source, true);
    // Crossing the area: shortened to end at it. Starting on its line: moved below it. Moved
    // below with nothing left: dropped.
    EXPECT_EQ(made, (std::vector<Piece>{{1, 100, 400, 500, 100, false}, {1, 100, 600, 500, 25, false}}));
}

TEST_F(ItemsTest, TallRecordsOfPixelScreensGetContinuationLines)
{
    // 2.5 lines high from line 3.5, above a layout area at line 10.
    const std::string source = std::string(kPixelScreen) + pixel_field(1, 70, 50) +
                               "box start_row=10 start_column=0 end_row=10 end_column=39 flags=0x0020\n"
                               "  edit pi_flags:42 \"200\"\n";
    EXPECT_EQ(pieces(source, true),
              (std::vector<Piece>{{1, 100, 350, 500, 250, false}, {1, 100, 400, 500, 200, true}, {1, 100, 500, 500, 100, true}}));
    int offset = -1;
    rw_item_info(table_, 1, 12, &offset);
    EXPECT_EQ(offset, 0) << "a continuation has no offset of its own";
    rw_item_info(table_, 0, 12, &offset);
    EXPECT_EQ(offset, 300) << "the offset in its line plus its height";
    // The same screen in character mode: one record, on its line.
    pi_set_control_hook(nullptr);
    EXPECT_EQ(pieces(source), (std::vector<Piece>{{1, 100, 300, 500, 100, false}}));
}

// A screen drawn for a window system keeps its pixel geometry when it prints in characters. Built
// with the snap flag (layout mode 1, the text and HTML drivers), each record is also clipped as
// the drawing places it: what the drawing puts on a layout area's line (a field, a label, a
// chart box; the occurrences of a horizontal array each at its own place) is dropped, what
// crosses it stays. Without the flag, or without pixel geometry, the character places alone
// decide.
TEST_F(ItemsTest, RecordsOfADrawingForAWindowSystemAreClippedWhereTheDrawingPutsThem)
{
    auto place = [](int left, int top, int width, int height, int gap = -1) {
        std::string edits = "  edit pi_flags:41 \"" + std::to_string(left) + "\"\n  edit pi_flags:42 \"" + std::to_string(top) +
                            "\"\n  edit pi_flags:39 \"" + std::to_string(width) + "\"\n  edit pi_flags:40 \"" +
                            std::to_string(height) + "\"\n";
        if (gap >= 0)
            edits += "  edit pi_flags:43 \"" + std::to_string(gap) + "\"\n";
        return edits;
    };
    // Cells of 10 by 20 pixels; the layout area on line 5, its top at 100 pixels. Every object
    // lies above line 5 in characters.
    const std::string source =
        std::string(kPixelScreen) +
        "field 1 start_row=3 start_column=0 length=5\n" + place(0, 100, 50, 20) +          // on the area's line
        "field 2 start_row=3 start_column=6 length=5\n" + place(60, 90, 50, 20) +          // crossing it
        "field 3 start_row=2 start_column=12 length=5\n" + place(120, 40, 50, 20) +        // above it
        "field 4 start_row=1 start_column=18 length=3 array_size=2 row_step=1\n" + place(180, 60, 30, 20, 20) +
        "label start_row=0 start_column=24 text=\"dropped\"\n" + place(240, 100, 70, 20) +
        "box start_row=1 start_column=32 end_row=3 end_column=38 attrib=0x0007 flags=0x0080\n" +
        "  edit pi_flags:41 \"320\"\n  edit pi_flags:42 \"100\"\n  edit pi_flags:47 \"380\"\n  edit pi_flags:46 \"118\"\n" +
        "box start_row=5 start_column=0 end_row=5 end_column=39 flags=0x0020\n"
        "  edit pi_flags:42 \"100\"\n";
    auto columns = [](const std::vector<Piece> &made) {
        std::vector<std::pair<int, int>> out; // (column, line) of each record
        for (const Piece &p : made)
            out.push_back({p.x / 100, p.y / 100});
        return out;
    };
    const std::vector<std::pair<int, int>> all = {{18, 1}, {32, 1}, {24, 0}, {12, 2}, {18, 2}, {0, 3}, {6, 3}};
    std::vector<std::pair<int, int>> without_test = columns(pieces(source));
    std::sort(without_test.begin(), without_test.end());
    std::vector<std::pair<int, int>> expected_all = all;
    std::sort(expected_all.begin(), expected_all.end());
    EXPECT_EQ(without_test, expected_all) << "without the snap flag every object prints";
    std::vector<std::pair<int, int>> tested = columns(pieces(source, false, 1));
    std::sort(tested.begin(), tested.end());
    // Field 1, the label and the chart lie on the area's line in the drawing; both occurrences of
    // the vertical array are tested where the drawing puts the widget, above it.
    EXPECT_EQ(tested, (std::vector<std::pair<int, int>>{{6, 3}, {12, 2}, {18, 1}, {18, 2}}));
    // The records that stay keep their character places.
    EXPECT_EQ(pieces(source, false, 1)[0], (Piece{1, 1800, 100, 300, 100, false}));
}

TEST_F(ItemsTest, TextItemsKeepTheirTextAndAlignment)
{
    pieces("screen height=4 width=20\n"
           "field 1 start_row=1 start_column=2 length=5\n"
           "  placement align=4 role=plain source=\"\" reset=\"\" second=\"\" group=9999\n"
           "  value 1 \" 42\"\n"
           "field 2 start_row=2 start_column=2 length=5 field_bits=0x00004000\n"
           "  value 1 \"7\"\n"
           "label start_row=3 start_column=0 text=\"Total:\"\n"
           "field 3 start_row=4 start_column=2 length=5 field_bits=0x00004000\n"
           "  placement align=2 role=plain source=\"\" reset=\"\" second=\"\" group=9999\n"
           "  value 1 \"8\"\n");
    ASSERT_EQ(table_->count, 4);
    RwItem *item = rw_item_make(table_, 0, 80);
    ASSERT_NE(item, nullptr);
    auto *text = static_cast<RwTextContent *>(item->content);
    EXPECT_EQ(item->flags, RW_ITEM_TEXT);
    EXPECT_STREQ(text->text, "42");
    EXPECT_EQ(item->length, 2);
    EXPECT_EQ(item->alignment, 4);
    EXPECT_EQ(item->offset, 1);
    EXPECT_EQ(item->column, 2);
    rw_item_free(item);
    // A right-justified field prints flush right; its blanks in front are counted.
    item = rw_item_make(table_, 1, 80);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(static_cast<RwTextContent *>(item->content)->text, "7");
    EXPECT_EQ(item->alignment, 4);
    EXPECT_EQ(item->offset, 4);
    rw_item_free(item);
    // ... even when its placement names another alignment.
    EXPECT_EQ(rw_item_info(table_, 3, PR_RW_PLACEMENT, nullptr), 4);
    // The right limit cuts a text; past it nothing is made.
    item = rw_item_make(table_, 2, 3);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(static_cast<RwTextContent *>(item->content)->text, "Tot");
    rw_item_free(item);
    EXPECT_EQ(rw_item_make(table_, 0, 2), nullptr);
}

TEST_F(ItemsTest, LinePiecesAndHiddenObjectsAsItems)
{
    pieces("screen height=6 width=20\n"
           "field 1 start_row=4 start_column=1 length=5 hidden=2\n"
           "  value 1 \"gone\"\n"
           "box start_row=1 start_column=2 end_row=1 end_column=7 flags=0x0000 line_style=3\n");
    ASSERT_EQ(table_->count, 4);
    RwItem *line = rw_item_make(table_, 1, 80);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->flags, RW_ITEM_LINE);
    EXPECT_EQ(static_cast<RwLineContent *>(line->content)->kind, RW_LINE_HORIZONTAL);
    EXPECT_EQ(static_cast<RwLineContent *>(line->content)->second, 3);
    EXPECT_EQ(line->cells, 4);
    rw_item_free(line);
    EXPECT_EQ(rw_item_make(table_, 3, 80), nullptr) << "a hidden widget prints nothing";
}

} // namespace
} // namespace rw_test
