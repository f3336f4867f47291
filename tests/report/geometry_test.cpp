// Page geometry: lengths with units, paper and margin texts made into layouts, item rectangles,
// the segments of line items, picture pixels, the text-run queue, fonts resolved through the
// font map and the printer's escape sequences.
#include "manager/display/colour_map_file.h"
#include "tests/report/output_support.h"

namespace rw_test {
namespace {

// Checks how the report writer turns texts and cell positions into twips, rectangles, line
// segments, pixels, font faces and printer sequences. Layout lengths are parsed to thousandths of
// their unit and become twips in a second step that needs the cell size, so a layout is parsed
// first and resolved after. Drawing is observed through callbacks that append what they receive to
// a vector passed as their context. The text queue, the escape table and the loaded font map keep
// state between calls, so the steps of those tests depend on their order.
class RwGeometry : public OutputTest {};

TEST_F(RwGeometry, MeasurementsBecomeTwips)
{
    // A bare number and the unit "c" count cells of the size given: "3 c" with cells of 200 is
    // 600. Inches count 1440 twips, and 25.4 mm is the same inch. An upper-case "CM" is no known
    // unit and gives 0, while "IN" is accepted. The negative length comes back as its thousandths,
    // -2 * 1000, because the conversion to twips passes over values that are not positive.
    struct Case {
        const char *text;
        int cell;
        int twips;
    } cases[] = {
        {"0.5 IN", 144, 720}, {"3", 144, 432},   {"3 c", 200, 600},  {"25.4mm", 144, 1440},
        {" 1in", 0, 1440},    {"2 CM", 144, 0},  {"", 144, 0},       {"abc", 144, 0},
        {"-2 in", 144, -2000}, // not positive: left as it is
    };
    for (const Case &c : cases)
        EXPECT_EQ(rw_measure_twips(c.text, c.cell), c.twips) << c.text;
    EXPECT_EQ(rw_unit_parse("  "), RW_UNIT_CELLS);
    EXPECT_EQ(rw_unit_parse("inches"), RW_UNIT_INCHES);
    EXPECT_EQ(rw_unit_parse("CM"), -1);
    // An unknown unit leaves the value as it came, so the result is still in thousandths and not
    // in twips.
    EXPECT_EQ(rw_to_twips(1000, 7, 144), 1000) << "an unknown unit";
}

TEST_F(RwGeometry, PaperAndMarginTextsMakeALayout)
{
    RwLayout layout = rw_layout_unset();
    // The margins follow the paper in the order left, right, top, bottom. The unit after the
    // second paper number serves the first as well: 8.5 has none of its own and still resolves as
    // inches. A null margin keeps the -1 that stands for unset.
    EXPECT_EQ(rw_layout_parse(&layout, 0, "8.5 x 11 IN", "0.5 IN", "1", nullptr, "2.3 mm"), 0);
    EXPECT_EQ(layout.paper_width, 8500);
    EXPECT_EQ(layout.paper_height, 11000);
    EXPECT_EQ(layout.left, 500);
    EXPECT_EQ(layout.right, 1000);
    EXPECT_EQ(layout.top, -1);
    EXPECT_EQ(layout.bottom, 2300) << "thousandths cut, without the binary fraction's loss";
    // Resolving needs the cell size because a margin without a unit counts cells: the right margin
    // of "1" becomes one column, 144 twips. Inches do not depend on it: 8500 thousandths are 8.5 *
    // 1440 = 12240. The 2.3 mm are 2.3 / 25.4 * 1440 = 130.39, cut to 130.
    rw_layout_resolve(&layout, 144, 240);
    EXPECT_EQ(layout.paper_width, 12240);
    EXPECT_EQ(layout.paper_height, 15840);
    EXPECT_EQ(layout.left, 720);
    EXPECT_EQ(layout.right, 144);
    EXPECT_EQ(layout.bottom, 130);
    // The units are cleared once the lengths are twips; leftover flags would describe values that
    // no longer exist.
    EXPECT_EQ(layout.unit_flags, 0);
    EXPECT_EQ(layout.column_width, 144);

    RwLayout columns = rw_layout_unset();
    EXPECT_EQ(rw_layout_parse(&columns, 0, "80 x 66", nullptr, nullptr, nullptr, nullptr), 0);
    // Width and height keep their units in separate bit positions of one word, so a change to one
    // must not disturb the other.
    EXPECT_EQ(columns.unit_flags, (RW_UNIT_CELLS << RW_UNITS_WIDTH) | (RW_UNIT_CELLS << RW_UNITS_HEIGHT));
    rw_layout_resolve(&columns, 144, 240);
    EXPECT_EQ(columns.paper_width, 80 * 144);
    EXPECT_EQ(columns.paper_height, 66 * 240);
    // Landscape: the sheet turns, its width counts lines and its height columns.
    RwLayout turned = rw_layout_unset();
    rw_layout_parse(&turned, 1, "66 x 80", nullptr, nullptr, nullptr, nullptr);
    rw_layout_resolve(&turned, 144, 240);
    EXPECT_EQ(turned.paper_width, 66 * 240);
    EXPECT_EQ(turned.paper_height, 80 * 144);
    // The page width of a turned sheet is its paper height, 80 columns * 144 = 11520 twips, and
    // not the 15840 in paper_width.
    EXPECT_EQ(rw_layout_page_width(&turned), 80 * 144);

    RwLayout kept = rw_layout_unset();
    // A paper name is not a pair of numbers, so the answer is 1 and the width keeps the unset
    // value.
    EXPECT_EQ(rw_layout_parse(&kept, 0, "A4", "x", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(kept.paper_width, -1);
    EXPECT_EQ(kept.left, -1) << "a margin that does not parse is left alone";
}

// One call of the segment callback. The comparison covers the four fields, which lets whole
// vectors be compared, including the order in which the segments were drawn.
struct Segment {
    int x, y, length, horizontal;
    bool operator==(const Segment &other) const
    {
        return x == other.x && y == other.y && length == other.length && horizontal == other.horizontal;
    }
};

// Answers 7, a value unlike the 1 expected for kinds that draw nothing, so the test can tell that
// the callback's answer is handed back. Kinds with two segments also show that a nonzero answer
// does not stop the drawing after the first.
int collect(void *context, int x, int y, int length, int horizontal)
{
    static_cast<std::vector<Segment> *>(context)->push_back({x, y, length, horizontal});
    return 7;
}

TEST_F(RwGeometry, LineKindsBreakIntoSegments)
{
    RwLayout layout = rw_layout_unset();
    layout.column_width = 144;
    layout.line_height = 240;
    RwItem *item = line_item(layout, 2, 10, 3);
    item->y = 150; // half a line down on line 1
    RwRect rect;
    rw_item_rect(item, &rect);
    EXPECT_EQ(rect.left, 288);
    EXPECT_EQ(rect.top, 120);
    EXPECT_EQ(rect.width, 1440);
    EXPECT_EQ(rect.height, 240);
    // The segments are the item's edges moved down by the 1000 passed in: top 1000 + 120 = 1120,
    // bottom 1120 + 240 = 1360, left 288, right 288 + 1440 = 1728. Kind 6, for example, is the top
    // edge and then the right one. Kinds 5 and 12 give no segment and answer 1 without reaching
    // the callback.
    struct Case {
        int kind;
        std::vector<Segment> segments;
        int answer;
    } cases[] = {
        {3, {{288, 1360, 1440, 1}}, 7},
        {4, {{288, 1120, 240, 0}}, 7},
        {11, {{288, 1120, 240, 0}}, 7},
        {5, {}, 1},
        {6, {{288, 1120, 1440, 1}, {1728, 1120, 240, 0}}, 7},
        {7, {{288, 1120, 1440, 1}, {288, 1120, 240, 0}}, 7},
        {8, {{288, 1360, 1440, 1}, {1728, 1120, 240, 0}}, 7},
        {9, {{288, 1120, 240, 0}, {288, 1360, 1440, 1}}, 7},
        {12, {}, 1},
    };
    for (const Case &c : cases) {
        // Only the kind changes between the cases; the item and so its rectangle stay the same.
        static_cast<RwLineContent *>(item->content)->kind = c.kind;
        std::vector<Segment> segments;
        EXPECT_EQ(rw_line_segments(item, 1000, collect, &segments), c.answer) << c.kind;
        EXPECT_EQ(segments, c.segments) << c.kind;
    }
    rw_item_free(item);
}

TEST_F(RwGeometry, PixelsComeFromRowsOrThePaletteAndNeverFromOutside)
{
    // Four bytes an entry, red first: a clear bit gives red 1 and a set bit red 10.
    unsigned char palette[] = {1, 2, 3, 0, 10, 20, 30, 0};
    // The highest bit is the leftmost pixel. 0xa0 is 1010 0000, so the first row reads 1, 0, 1;
    // the second row starts at byte 2, where 0x40 sets just the middle pixel.
    unsigned char bits[] = {0xa0, 0x00, 0x40, 0x00}; // 1 bit, width 3, rows of 2 bytes
    RwImage mono{2, 2, 3, 2, 1, palette, bits, 0};
    unsigned char rgb[3];
    // The last three cases lie past the width, past the rows and before the first column; they
    // must give black instead of reading beside the bits.
    struct Case {
        int x, y;
        unsigned char red;
    } cases[] = {{0, 0, 10}, {1, 0, 1}, {2, 0, 10}, {1, 1, 10}, {0, 1, 1}, {3, 0, 0}, {0, 2, 0}, {-1, 0, 0}};
    for (const Case &c : cases) {
        rw_image_pixel(&mono, c.x, c.y, rgb);
        EXPECT_EQ(rgb[0], c.red) << c.x << "," << c.y;
    }
    unsigned char indexes[] = {0x05}; // 4 bits: index 0 then 5, past a palette of 2
    RwImage nibbles{1, 1, 2, 2, 4, palette, indexes, 0};
    rw_image_pixel(&nibbles, 1, 0, rgb);
    EXPECT_EQ(rgb[0], 0) << "an index past the palette";
    unsigned char rows[] = {9, 8, 7, 6, 5, 4, 0, 0}; // 24 bits, width 2, rows of 8 bytes
    RwImage colour{8, 1, 2, 0, 24, nullptr, rows, 0};
    // Pixel 1 starts at byte 3, so its red is 6 and its blue 4. Direct colours need no palette,
    // hence the null.
    rw_image_pixel(&colour, 1, 0, rgb);
    EXPECT_EQ(rgb[0], 6);
    EXPECT_EQ(rgb[2], 4);
    // Two pixels of 3 bytes need 6 bytes a row and this row has 1. The buffer still holds 6 from
    // the call before, so the 0 must have been written by this one.
    RwImage short_rows{1, 1, 2, 0, 24, nullptr, rows, 0};
    rw_image_pixel(&short_rows, 1, 0, rgb);
    EXPECT_EQ(rgb[0], 0) << "rows too short for the width";
}

struct Drawn {
    int x;
    std::string text;
};

// Keeps the position and a copy of the text, so the record does not depend on the item or the
// queue afterwards.
int draw(void *context, int x, int, const char *text, const char *, int, std::uint32_t)
{
    static_cast<std::vector<Drawn> *>(context)->push_back({x, text});
    return 0;
}

TEST_F(RwGeometry, TheTextRunQueuePlacesProportionalText)
{
    RwLayout layout = rw_layout_unset();
    layout.column_width = 144;
    layout.line_height = 240;
    RwTextQueue queue;
    rw_text_queue_init(&queue);
    std::vector<Drawn> drawn;
    // Width 2000 hundredths at 144 is 2880 twips; a text of 1440 leaves 1440 free.
    RwItem *centred = text_item(layout, 0, 20, "Centre", RW_ALIGN_CENTRE);
    rw_text_queue_put(centred, &queue, 0, 1440, draw, &drawn);
    ASSERT_EQ(drawn.size(), 1u);
    // Half of the 1440 free twips goes to the left of the text.
    EXPECT_EQ(drawn[0].x, 720);

    // A left-aligned text moves into what the text before it left free on its span.
    rw_text_queue_flush(&queue, draw, &drawn);
    // Starting afresh drops the free space the centred text left on this line, which could
    // otherwise shift the texts that follow.
    rw_text_queue_init(&queue);
    drawn.clear();
    RwItem *first = text_item(layout, 0, 10, "Name", 0);
    RwItem *second = text_item(layout, 10, 10, "Smith", RW_ALIGN_LEFT);
    rw_text_queue_put(first, &queue, 0, 440, draw, &drawn);   // 1440 wide: 1000 free
    rw_text_queue_put(second, &queue, 0, 500, draw, &drawn);
    ASSERT_EQ(drawn.size(), 2u);
    // The second text belongs at column 10, 1440 twips, and moves left by the 1000 its neighbour
    // left free, to 440, exactly where "Name" ends.
    EXPECT_EQ(drawn[1].x, 1440 - 1000);

    // A text flowing right waits for the flush and is drawn then, newest first.
    RwItem *flowing = text_item(layout, 30, 10, "1,234", RW_ALIGN_FLOW_RIGHT);
    rw_text_queue_put(flowing, &queue, 0, 600, draw, &drawn);
    EXPECT_EQ(drawn.size(), 2u);
    // Putting a null item draws what is pending, as a flush does.
    rw_text_queue_put(nullptr, &queue, 0, 0, draw, &drawn);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[2].text, "1,234");
    // The text ends at the right edge of its item: 4320 + 1440 - 600 = 5160.
    EXPECT_EQ(drawn[2].x, 30 * 144 + 1440 - 600);
    EXPECT_TRUE(queue.pending.empty());

    // Hidden text takes its place and is never drawn.
    RwItem *hidden = text_item(layout, 0, 10, "secret", 0, RW_STYLE_HIDDEN);
    rw_text_queue_put(hidden, &queue, 0, 100, draw, &drawn);
    rw_text_queue_flush(&queue, draw, &drawn);
    EXPECT_EQ(drawn.size(), 3u);
    // Freed after the last flush, when no queued text can still need its item.
    for (RwItem *item : {centred, first, second, flowing, hidden})
        rw_item_free(item);
}

TEST_F(RwGeometry, RegionsKeepTheSmallestFreeSpaceOfTheirSpan)
{
    RwTextQueue queue;
    rw_text_queue_init(&queue);
    RwRect top{0, 0, 100, 100};
    RwRect lower{0, 150, 100, 100};
    rw_text_regions_set(&queue, &top, 50);
    rw_text_regions_set(&queue, &lower, 30);
    // Spans from 80 to 180 and so meets both regions, 0 to 100 and 150 to 250. The smaller of 50
    // and 30 wins, since a text moved further would run into the tighter one.
    RwRect across{0, 80, 100, 100}; // holds the top region's bottom and the lower one's top
    EXPECT_EQ(rw_text_regions_slack(&queue, &across), 30);
    RwRect below{0, 400, 10, 10};
    // Where no region meets the span there is no free space to move into.
    EXPECT_EQ(rw_text_regions_slack(&queue, &below), 0);
    RwRect all{0, 0, 300, 300};
    rw_text_regions_set(&queue, &all, 5); // covers both: they go
    EXPECT_EQ(queue.regions.size(), 1u);
    rw_text_regions_set(&queue, nullptr, 0);
    EXPECT_TRUE(queue.regions.empty());
}

TEST_F(RwGeometry, EscapeSequencesSendOnlyTheChanges)
{
    const RwHandle table = rw_escape_new();
    const char *codes[] = {"B+", "B-", "I+", "I-", "U+", "U-"};
    // The codes must be listed in the order of the sequence numbers, with an entry for each one
    // the loop reaches.
    for (int i = 0; i < RW_ESC_SEQUENCES; i++)
        rw_escape_set(table, i, codes[i], 2);
    // Number 0 is the sequence that starts the font and 1 the one that ends it.
    rw_escape_set_font(table, "Draft", 0, "<d>", 3);
    rw_escape_set_font(table, "Draft", 1, "</d>", 4);
    rw_escape_set_font(table, "Endless", 1, "</e>", 4); // no start: styles as usual
    RwTextContent content{nullptr, nullptr, 0, 240};
    // The table remembers what it last sent, so each row starts from the state the row before it
    // left and the rows cannot be reordered. A font with a start sequence replaces the style
    // codes: going bold within "Draft" ends and restarts the font and sends no "B+".
    struct Case {
        std::uint32_t style;
        const char *font;
        const char *sequence;
    } cases[] = {
        {RW_STYLE_BOLD | RW_STYLE_ITALIC, nullptr, "B+I+"},
        {RW_STYLE_ITALIC, nullptr, "B-"},
        {RW_STYLE_ITALIC | RW_STYLE_UNDERLINED, nullptr, "U+"},
        {2, nullptr, "I-U-"}, // weight 2 is not bold
        {0, "Draft", "<d>"},
        {RW_STYLE_BOLD, "Draft", "</d><d>"},
        {RW_STYLE_BOLD, "Endless", "</d>B+"},
        {0, nullptr, "B-"},
        {0, nullptr, ""},
    };
    for (const Case &c : cases) {
        content.style = c.style;
        content.font = const_cast<char *>(c.font);
        int length = -1;
        const char *sequence = rw_escape_string(table, &content, &length);
        EXPECT_EQ(std::string(sequence, static_cast<std::size_t>(length)), c.sequence) << c.sequence;
    }
    // A null content asks for plain text; the text never passes 255 characters.
    const std::string long_on(200, 'x');
    // The last case left plain text, so bold and italic are both due: 200 + 200 characters, cut at
    // 255.
    rw_escape_set(table, RW_ESC_BOLD_ON, long_on.c_str(), 200);
    rw_escape_set(table, RW_ESC_ITALIC_ON, long_on.c_str(), 200);
    content = RwTextContent{nullptr, nullptr, RW_STYLE_BOLD | RW_STYLE_ITALIC, 240};
    int length = 0;
    rw_escape_string(table, &content, &length);
    EXPECT_EQ(length, 255);
    // The cut text still counts as sent: the table holds bold and italic as on, and going back to
    // plain turns both off.
    EXPECT_STREQ(rw_escape_string(table, nullptr, &length), "B-I-");
    rw_escape_free(table);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_ESCAPES), 0);
}

TEST_F(RwGeometry, FontsResolveThroughTheFontMapOfTheDeviceClass)
{
    const RwHandle device = open_device("recording", dir_.file("out"));
    ASSERT_NE(device, 0u);
    // Without a font map the face stays; a size of 0 takes the device's 12 points.
    RwTextContent content{nullptr, rw_strndup("Courier New", -1), RW_STYLE_BOLD | RW_STYLE_HIDDEN, 0};
    rw_font_resolve(device, &content, RW_FONTS_TEXT);
    EXPECT_STREQ(content.font, "Courier New");
    EXPECT_EQ(content.size, 240);
    EXPECT_EQ(content.style, RW_STYLE_BOLD | RW_STYLE_HIDDEN);

    // With one, a face the class lists maps to the device's face; a face already bold says so.
    std::string error;
    // The map is compiled from source in memory, and its image must be loaded before a class can
    // be looked up. The resolve above has to come earlier, as it tests the state without a map.
    const std::string map = test_support::written_bytes([&](KFILE *out) {
        return sm_colormap_compile("class postscript face Courier size 10\n"
                                   "font Helvetica device Helvetica-Bold flags 0x1\n"
                                   "font Courier device Courier\n",
                                   out, error);
    });
    ASSERT_EQ(sm_colormap_load_image(reinterpret_cast<const unsigned char *>(map.data()), map.size()), 0) << error;
    RwTextContent bold{nullptr, rw_strndup("Helvetica", -1), RW_STYLE_BOLD, 200};
    EXPECT_EQ(rw_font_resolve(device, &bold, RW_FONTS_POSTSCRIPT) & RW_FONT_FACE_BOLD, RW_FONT_FACE_BOLD);
    EXPECT_STREQ(bold.font, "Helvetica-Bold");
    EXPECT_EQ(bold.size, 200);
    RwTextContent plain{nullptr, nullptr, 0, 0};
    rw_font_resolve(device, &plain, RW_FONTS_POSTSCRIPT);
    EXPECT_STREQ(plain.font, "Courier") << "the class's face for a text without one";
    EXPECT_EQ(plain.size, 200) << "the class's 10 points";
    // The loaded map belongs to no device or handle, so leaving it would change how later tests
    // resolve their fonts.
    sm_colormap_clear();
    // Includes the face of the third content, which started as null and was filled in by
    // resolving.
    for (RwTextContent *c : {&content, &bold, &plain})
        sm_ffree(c->font);
    rw_device_release(device);
}

} // namespace
} // namespace rw_test
