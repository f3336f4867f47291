// The item table of a format screen: lines and boxes in pieces, arrays one record an
// occurrence, clipping at layout areas, continuation records of pixel screens, and the
// printable items records become.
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

TEST_F(ItemsTest, TextItemsKeepTheirTextAndAlignment)
{
    pieces("screen height=4 width=20\n"
           "field 1 start_row=1 start_column=2 length=5\n"
           "  placement align=4 role=plain source=\"\" reset=\"\" second=\"\" group=9999\n"
           "  value 1 \" 42\"\n"
           "field 2 start_row=2 start_column=2 length=5 field_bits=0x00004000\n"
           "  value 1 \"7\"\n"
           "label start_row=3 start_column=0 text=\"Total:\"\n");
    ASSERT_EQ(table_->count, 3);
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
