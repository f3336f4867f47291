// The chart record: the chart block read and written back, malformed blocks, data sets coming
// and going with their value source, which items apply to which chart, validation and its
// messages, the element bounds of setting, defaults and copying.
#include <gtest/gtest.h>

#include "manager/widgets/chart_record.h"
#include "property/core/pr_request.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_prop.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Builds one item: a two-byte length, high byte first, then the code and the data. The length
// counts its own two bytes and the code, hence the 3: item(10, z("T")) has two data bytes, so it
// comes out as 00 05 0A 54 00.
Bytes item(int code, const std::string &data)
{
    int length = static_cast<int>(data.size()) + 3;
    Bytes out{static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length), static_cast<unsigned char>(code)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Joins items behind a two-byte block length that counts itself. The two zeros hold its place
// until the total is known: one five-byte item gives 00 07 and then the item. Tests that append
// bytes afterwards must patch b[1] themselves if the new bytes are to belong to the block.
Bytes block(std::initializer_list<Bytes> items)
{
    Bytes out{0, 0};
    for (const Bytes &one : items)
        out.insert(out.end(), one.begin(), one.end());
    out[0] = static_cast<unsigned char>(out.size() >> 8);
    out[1] = static_cast<unsigned char>(out.size());
    return out;
}

// Keeps the terminating NUL inside the string, so that data.size() in item() counts it. A text
// item without it is dropped by the reader.
std::string z(const char *text) { return std::string(text) + '\0'; }
// High byte first, like the lengths. The braces build the string from two characters, so a zero
// high byte is kept: s16(72) is 00 48.
std::string s16(int value) { return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xff)}; }

struct Charts : ::testing::Test {
    SmScreen *screen = nullptr;
    SmArea *area = nullptr;
    void SetUp() override
    {
        screen = screen_new("charts", 24, 80);
        ASSERT_NE(screen, nullptr);
        area = area_insert(screen, 1, 1, 12, 60, 7);
        ASSERT_NE(area, nullptr);
        area->flags = AREA_CHART;
        // No bytes and length 0 make an empty record, so every test starts with a chart that has
        // no type, texts or data sets.
        ASSERT_EQ(sm_chart_new(area, nullptr, 0, 0), 0);
    }
    // Tests that insert a second area do not free it themselves; it belongs to the screen released
    // here.
    void TearDown() override { screen_free(screen); }

    // Looks the record up on each call. Tests make it anew with sm_chart_new, so a pointer kept
    // across such a call or across read() must not be relied on.
    SmChart *chart() { return sm_chart_of(area); }
    // The item is passed as the property interface counts it: data sets from 1, and 0 for settings
    // of the whole chart. The chart_text and chart_short helpers count elements from 0 instead, so
    // legend item 2 is element 1.
    PropRequest request(int prop, int item)
    {
        PropRequest r{};
        r.kind = SM_OBJ_AREA;
        r.object = area;
        r.prop = prop;
        r.item = item;
        return r;
    }
    int set(int prop, int item, const char *text)
    {
        PropRequest r = request(prop, item);
        r.type = PR_TYPE_STR;
        r.sval = text;
        return sm_chart_prop_set(&r);
    }
    // A literal 0 as the value picks this overload, since int is an exact match and a null pointer
    // would need a conversion.
    int set(int prop, int item, int value)
    {
        PropRequest r = request(prop, item);
        r.type = PR_TYPE_INT;
        r.ival = value;
        return sm_chart_prop_set(&r);
    }
    // The value is copied out even when the get fails, and may then be just the zero from the
    // cleared request. Check the result before using it.
    int get_int(int prop, int item, int *value = nullptr)
    {
        PropRequest r = request(prop, item);
        int result = sm_chart_prop_get(&r);
        if (value)
            *value = r.ival;
        return result;
    }
    // An empty string comes back for a refused get, for a null text and for a text that is really
    // empty. Pass result where the difference matters.
    std::string get_text(int prop, int item, int *result = nullptr)
    {
        PropRequest r = request(prop, item);
        int answer = sm_chart_prop_get(&r);
        if (result)
            *result = answer;
        return answer == 0 && r.sval ? r.sval : "";
    }
    // The serializer hands its buffer to the caller, so the bytes are copied before sm_ffree
    // releases it. A null buffer becomes an empty vector.
    Bytes written()
    {
        int length = 0;
        unsigned char *bytes = sm_chart_serialize(area, &length);
        Bytes out = bytes ? Bytes(bytes, bytes + length) : Bytes{};
        sm_ffree(bytes);
        return out;
    }
    // A length of 0 or more replaces the real size, so a test can claim fewer bytes than the
    // block's own header does. Even a malformed block must answer 0. A failed assertion here
    // leaves only this helper, and the calling test goes on.
    void read(const Bytes &bytes, int length = -1)
    {
        ASSERT_EQ(sm_chart_new(area, bytes.data(), length < 0 ? static_cast<int>(bytes.size()) : length, 0), 0);
    }
};

TEST_F(Charts, ItemTableHasEveryRowOnceAndFindsItemsByProperty)
{
    const ChartItem *table = chart_item_table();
    std::vector<int> seen;
    for (int row = 0; row < kChartItemCount; row++) {
        // Looking up each row's code must lead back to that same row. If two rows shared a code,
        // the lookup could return only one of them and the other would fail here.
        EXPECT_EQ(sm_chart_item_by_code(table[row].code), row);
        if (table[row].flags & CHART_F_DS) {
            EXPECT_TRUE(table[row].flags & CHART_F_VEC) << table[row].property;
        }
        unsigned kind = table[row].flags & CHART_KIND_MASK;
        if (kind == CHART_SHORT || kind == CHART_SHORT_VEC) {
            EXPECT_TRUE(table[row].flags & CHART_F_REQUIRED) << table[row].property;
        }
    }
    // The expected index is -1 for a single-valued item, the item less 1 for a data-set item, and
    // the axis number for an axis item: X 0, Y1 1, Y2 2. PR_X_AXIS_MINIMUM with item 5 therefore
    // still gives 0.
    struct Row {
        int prop, item, code, index;
    } rows[] = {
        {PR_TITLE, 0, CI_TITLE, -1},       {PR_Y_VALUE_SOURCE, 3, CI_Y_SOURCE, 2},
        {PR_X_AXIS_MINIMUM, 5, CI_AXIS_MIN, 0}, {PR_Y1_AXIS_MINIMUM, 1, CI_AXIS_MIN, 1},
        {PR_Y2_AXIS_MINIMUM, 1, CI_AXIS_MIN, 2}, {PR_DATA_BASIC_COLOR, 1, CI_BASIC_COLOR, 0},
        {PR_Y2_TICK_MAJOR_INCREMENT, 1, CI_TICK_MAJOR, 2},
    };
    for (const Row &row : rows) {
        // No row expects 99, so a lookup that leaves the index untouched is caught.
        int index = 99;
        int found = sm_chart_item_by_prop(row.prop, row.item, &index);
        ASSERT_GE(found, 0) << row.prop;
        EXPECT_EQ(table[found].code, row.code) << row.prop;
        EXPECT_EQ(index, row.index) << row.prop;
    }
    int index = 0;
    EXPECT_EQ(sm_chart_item_by_prop(170, 1, &index), -1) << "code 0 names no item";
    EXPECT_EQ(sm_chart_item_by_prop(500, 1, &index), -1);
}

TEST_F(Charts, BlocksThisWriterMadeReadBackByteForByte)
{
    ASSERT_EQ(set(PR_CHART_TYPE, 0, 11), 0); // bar
    ASSERT_EQ(set(PR_TITLE, 0, "Sales"), 0);
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 1, "=10 20 40"), 0);
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 2, "=1 2 3"), 0);
    ASSERT_EQ(set(PR_LEGEND, 2, "South"), 0);
    ASSERT_EQ(set(PR_Y2_AXIS_LABEL, 0, "Units"), 0);
    Bytes first = written();
    ASSERT_GT(first.size(), 2u);
    // The header must equal the full size, its own two bytes included.
    EXPECT_EQ((first[0] << 8) | first[1], static_cast<int>(first.size()));

    SmArea *other = area_insert(screen, 13, 1, 20, 60, 7);
    other->flags = AREA_CHART;
    // The bytes go into a second chart, and that chart is written out again. A value lost by
    // either the reader or the writer shows up as a difference from the first block.
    ASSERT_EQ(sm_chart_new(other, first.data(), static_cast<int>(first.size()), 0), 0);
    int length = 0;
    unsigned char *again = sm_chart_serialize(other, &length);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bytes(again, again + length), first);
    sm_ffree(again);
    EXPECT_EQ(chart_text(sm_chart_of(other), CI_AXIS_LABEL, 2), "Units");
    EXPECT_EQ(chart_text(sm_chart_of(other), CI_LEGEND, 1), "South");

    // Items go out in table order whatever order they came in; unknown codes are dropped.
    Bytes shuffled = block({item(2, z("=5")), item(200, "xx"), item(10, z("T"))});
    read(shuffled);
    EXPECT_EQ(written(), block({item(10, z("T")), item(2, z("=5"))}));
    EXPECT_EQ(sm_chart_serialize(nullptr, &length), nullptr);
}

// Each row reads a damaged block, which must still give a usable record. The sound title is 8
// bytes as an item and 10 as a block, so the first row passes 4 bytes under a header that says 10.
// In the row with 0x40, the block has 15 bytes and byte 10 is the high half of the second item's
// length, which turns 5 into 16389.
TEST_F(Charts, MalformedBlocksNeverReadPastTheirLength)
{
    const Bytes good_title = item(10, z("Kept"));
    struct Row {
        const char *what;
        Bytes bytes;
        int length; // -1: the whole
        const char *title;
        int type;
    } rows[] = {
        {"length field beyond the data", block({good_title}), 4, "", CHART_UNSET},
        {"length below 2", Bytes{0, 1}, -1, "", CHART_UNSET},
        {"item shorter than its head", [&] { Bytes b = block({good_title}); b.insert(b.end(), {0, 2, 6}); b[1] = static_cast<unsigned char>(b.size()); return b; }(), -1, "Kept", CHART_UNSET},
        {"item running past the block", [&] { Bytes b = block({good_title, item(6, s16(2))}); b[b.size() - 5] = 0x40; return b; }(), -1, "Kept", CHART_UNSET},
        {"text without its NUL", block({item(10, "Lost"), item(6, s16(3))}), -1, "", 3},
        {"short of three bytes", block({item(6, "abc"), good_title}), -1, "Kept", CHART_UNSET},
        {"head cut by the block end", [&] { Bytes b = block({good_title}); b.push_back(0); b[1] = static_cast<unsigned char>(b.size()); return b; }(), -1, "Kept", CHART_UNSET},
        {"trailing bytes after the block", [&] { Bytes b = block({good_title}); b.insert(b.end(), {9, 9, 9}); return b; }(), -1, "Kept", CHART_UNSET},
    };
    // An item with bad contents but a good length costs only itself, as its length still leads to
    // the next one: after "Lost" the type 3 is read, and after "abc" the title. A type that is
    // missing or dropped reads as CHART_UNSET.
    for (const Row &row : rows) {
        read(row.bytes, row.length);
        EXPECT_EQ(chart_text(chart(), CI_TITLE), row.title) << row.what;
        EXPECT_EQ(chart_short(chart(), CI_CHART_TYPE), row.type) << row.what;
    }
    // A vector keeps at most one element per data set, an axis item one per axis.
    std::string many;
    for (int i = 0; i < 40; i++)
        many += z("=1");
    // Forty value sources and five axis scales are offered. The sources are cut to
    // kChartMaxDataSets, and with three axes, 0 to 2, element 3 must read as unset instead of 72.
    read(block({item(2, many), item(31, s16(72) + s16(72) + s16(72) + s16(72) + s16(72))}));
    EXPECT_EQ(sm_chart_count(chart()), kChartMaxDataSets);
    EXPECT_EQ(chart_short(chart(), CI_AXIS_SCALE, 3), CHART_UNSET);
}

TEST_F(Charts, ValueSourceItemThreeAddsAndRemovesABarChartsThirdDataSet)
{
    ASSERT_EQ(set(PR_CHART_TYPE, 0, 11), 0);
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 1, "=1 2"), 0);
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 2, "=3 4"), 0);
    ASSERT_EQ(set(PR_LEGEND, 2, "second"), 0);
    // Item 3 is one past the two data sets there are, which appends a data set. The other data-set
    // items get a default element for it, as the checks below show.
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 3, "=5 6"), 0);
    EXPECT_EQ(sm_chart_count(chart()), 3);
    int value = 0;
    ASSERT_EQ(get_int(PR_BAR_STYLE, 3, &value), 0);
    EXPECT_EQ(value, 11) << "the new data set is drawn as bars";
    ASSERT_EQ(get_int(PR_DATA_BASIC_COLOR, 3, &value), 0);
    EXPECT_EQ(value, 2) << "its colour by data-set number";
    EXPECT_EQ(get_text(PR_LINE_WIDTH, 3), "") << "line width does not apply to bars";
    // The default width is stored at element 2 although the property refuses to show it, so stored
    // contents and applicability are separate matters.
    EXPECT_EQ(chart_text(chart(), CI_LINE_WIDTH, 2), "1");

    // An empty value source removes the data set, with its element in every data-set item.
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 3, ""), 0);
    EXPECT_EQ(sm_chart_count(chart()), 2);
    const ChartItem *table = chart_item_table();
    // Walks all data-set rows, because a vector left at three elements would put old settings into
    // the next data set added. The values run parallel to the item table, so the row number
    // indexes both.
    for (int row = 0; row < kChartItemCount; row++) {
        if (!(table[row].flags & CHART_F_DS))
            continue;
        const ChartValue &v = chart()->items->values[static_cast<std::size_t>(row)];
        EXPECT_LE(v.texts.size(), 2u) << table[row].property;
        EXPECT_LE(v.shorts.size(), 2u) << table[row].property;
    }
    EXPECT_EQ(get_text(PR_LEGEND, 2), "second") << "the data sets before it stay";

    // Removing the first shifts the later ones down.
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 1, ""), 0);
    // The source "=3 4" and the legend "second" must move from item 2 to item 1 together; shifting
    // one vector without the others would mix up the data sets.
    EXPECT_EQ(sm_chart_count(chart()), 1);
    EXPECT_EQ(get_text(PR_Y_VALUE_SOURCE, 1), "=3 4");
    EXPECT_EQ(get_text(PR_LEGEND, 1), "second");
}

TEST_F(Charts, ElementIndexesOutsideTheDataSetsOrAxesAnswerItemErrors)
{
    ASSERT_EQ(set(PR_CHART_TYPE, 0, 11), 0);
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 1, "=1"), 0);
    struct Row {
        int prop, item;
        int result;
    } rows[] = {
        {PR_Y_VALUE_SOURCE, 0, PR_E_PROP_ITEM},  // index -1
        {PR_Y_VALUE_SOURCE, 3, PR_E_PROP_ITEM},  // two past the data sets
        {PR_Y_VALUE_SOURCE, 1000000, PR_E_PROP_ITEM},
        {PR_LEGEND, 2, PR_E_PROP_ITEM},          // past the data sets
        {PR_LEGEND, 0, PR_E_PROP_ITEM},
        {PR_Y_VALUE_SOURCE, 2, 0},               // one more data set is allowed
        {PR_LEGEND, 2, 0},
    };
    // The order of the rows matters. Legend 2 is refused while there is one data set, then
    // accepted by the last row because the row before it has added the second.
    for (const Row &row : rows)
        EXPECT_EQ(set(row.prop, row.item, "=9"), row.result) << row.prop << "[" << row.item << "]";
    // Two data sets exist by now, so each pass adds exactly one at the end until there are twelve.
    for (int i = 3; i <= 12; i++)
        ASSERT_EQ(set(PR_Y_VALUE_SOURCE, i, "=1"), 0) << i;
    EXPECT_EQ(set(PR_Y_VALUE_SOURCE, 13, "=1"), PR_E_PROP_ITEM) << "twelve data sets at most";
    EXPECT_EQ(sm_chart_count(chart()), 12);

    // Axis items: the index comes from the property, never from the item.
    SmChart *c = chart();
    int row = sm_chart_item_by_code(CI_AXIS_LABEL);
    // These calls take the element index directly, counted from 0: 2 is the last axis, while 3 and
    // -1 fall just outside.
    EXPECT_EQ(sm_chart_item_set(c, row, 3, 0, "x"), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_chart_item_set(c, row, -1, 0, "x"), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_chart_item_applies(c, row, 3), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_chart_item_set(c, row, 2, 0, "x"), 0);

    // A pie chart has one data set.
    ASSERT_EQ(set(PR_CHART_TYPE, 0, 10), 0);
    // The same item was accepted while this was a bar chart, so the limit follows the current
    // chart type.
    EXPECT_EQ(set(PR_Y_VALUE_SOURCE, 2, "=1"), PR_E_PROP_ITEM);
}

TEST_F(Charts, WhichItemsApply)
{
    ASSERT_EQ(set(PR_CHART_TYPE, 0, 11), 0);
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 1, "=1 2"), 0);
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 2, "=1 2"), 0);
    // The style is set per data set, so the chart stays a bar chart while its second data set is
    // drawn as a line. That is why line style applies to item 2 and not to item 1 in the first two
    // rows.
    ASSERT_EQ(set(PR_BAR_STYLE, 2, 41), 0); // line
    // The rows build on each other: a setup changes the chart for all rows after it. Vertical
    // rotation, for example, applies only because the row before switched 3-D on. Moving or
    // inserting a row can change what later ones should expect.
    struct Row {
        const char *what;
        std::function<void()> setup;
        int prop, item, result;
    } rows[] = {
        {"line style of a bar data set", [] {}, PR_LINE_STYLE, 1, PR_E_PROP},
        {"line style of a line data set", [] {}, PR_LINE_STYLE, 2, 0},
        {"pie settings on a bar chart", [] {}, PR_PIE_START_ANGLE, 0, PR_E_PROP},
        {"3-D items without 3-D", [] {}, PR_DEPTH, 0, PR_E_PROP},
        {"3-D items with 3-D", [this] { set(PR_CHART_3D, 0, 1); }, PR_DEPTH, 0, 0},
        {"vertical rotation with 3-D", [] {}, PR_VERT_ROTATION, 0, 0},
        {"title size without a title", [] {}, PR_TITLE_TEXT_SIZE, 0, PR_E_PROP},
        {"title size with a title", [this] { set(PR_TITLE, 0, "T"); }, PR_TITLE_TEXT_SIZE, 0, 0},
        {"default placement hides positions", [] {}, PR_LEGEND_X_POSITION, 0, PR_E_PROP},
        {"default placement hides locations", [] {}, PR_LEGEND_X_LOCATION, 0, PR_E_PROP},
        {"location placement shows locations", [this] { set(PR_LEGEND_PLACEMENT, 0, 120); }, PR_LEGEND_X_LOCATION, 0, 0},
        {"location placement hides anchors", [] {}, PR_LEGEND_X_ANCHOR, 0, PR_E_PROP},
        {"position placement shows anchors", [this] { set(PR_LEGEND_PLACEMENT, 0, 121); }, PR_LEGEND_X_ANCHOR, 0, 0},
        {"position placement hides in-data-space", [] {}, PR_LEGEND_IN_DATA_SPACE, 0, PR_E_PROP},
        {"legend title with a legend", [] {}, PR_LEGEND_TITLE, 0, 0},
        {"no legend hides its title", [this] { set(PR_LEGEND_PLACEMENT, 0, 0); }, PR_LEGEND_TITLE, 0, PR_E_PROP},
        {"no legend hides its size", [] {}, PR_LEGEND_TEXT_SIZE, 0, PR_E_PROP},
        {"pie: only value sources among data-set items", [this] { set(PR_CHART_TYPE, 0, 10); }, PR_LEGEND, 1, PR_E_PROP},
        {"pie: the value source", [] {}, PR_Y_VALUE_SOURCE, 1, 0},
        {"pie: axes do not apply", [] {}, PR_Y1_AXIS_MINIMUM, 0, PR_E_PROP},
        {"pie: segment labels location needs a label source", [] {}, PR_SEG_LABEL_LOCATION, 0, PR_E_PROP},
    };
    for (const Row &row : rows) {
        // The setup's own result is not checked, so a refused setting shows up as a wrong answer
        // in this row or a later one.
        row.setup();
        int result = 1;
        PropRequest r = request(row.prop, row.item);
        result = sm_chart_prop_get(&r);
        EXPECT_EQ(result, row.result) << row.what;
    }
}

TEST_F(Charts, ValidationRefusesBadValuesWithTheirMessages)
{
    const SmChart *c = chart();
    struct Row {
        int code;
        const char *text;
        int result;
        const char *message;
    } rows[] = {
        {CI_PIE_START, "359", 0, ""},
        {CI_PIE_START, "360", -1, "Entry must be between 0 and 359"},
        {CI_PIE_START, "12a", -1, "Invalid entry"},
        {CI_TICK_MAJOR, "0", -1, "Entry must be > 0"},
        {CI_TICK_MAJOR, "0.5", 0, ""},
        {CI_PIE_DIAMETER, "", -1, nullptr}, // the message file's "entry required"
        {CI_PIE_DIAMETER, "200", 0, ""},
        {CI_PIE_DIAMETER, "200.5", -1, "Entry must be between 0 and 200"},
        {CI_TEXT_SIZE, "abc", -1, "Invalid entry"},
        {CI_LINE_WIDTH, "0", -1, "Entry must be between 1 and 100"},
        {CI_Y_SOURCE, "=1|2", -1, "Invalid char '|'"},
        {CI_Y_SOURCE, "=|a|b", 0, ""},
        {CI_Y_SOURCE, "sales", 0, ""},
        {CI_Y_SOURCE, "not a field", -1, "Invalid entry"},
        {CI_AXIS_MIN, "-12.5", 0, ""},
    };
    for (const Row &row : rows) {
        int found = sm_chart_item_by_code(row.code);
        // Validation and message are asked for separately and must agree: 0 goes with an empty
        // message, -1 with the reason. For a pie start, "359" passes and "360" is refused with the
        // range 0 to 359. The final 0 keeps the check from showing anything.
        EXPECT_EQ(sm_chart_item_validate(c, found, 0, 0, row.text, 0), row.result) << row.code << " " << row.text;
        EXPECT_EQ(sm_chart_validation_message(c, found, 0, row.text), row.message ? row.message : sm_msg_get(32790))
            << row.code << " " << row.text;
    }
    // Through the property: an invalid value answers the value error and changes nothing.
    ASSERT_EQ(set(PR_CHART_TYPE, 0, 10), 0);
    // The chart was made a pie first because the start angle does not apply to other types; the
    // answer would then be the property error and not the value error.
    EXPECT_EQ(set(PR_PIE_START_ANGLE, 0, "360"), PR_E_PROP_VAL);
    EXPECT_EQ(set(PR_PIE_START_ANGLE, 0, "359"), 0);
    EXPECT_EQ(set(PR_CHART_TYPE, 0, 14), PR_E_PROP_VAL) << "not a chart type";
    // Read last, so it also shows that the refused chart type left the pie and its angle as they
    // were.
    EXPECT_EQ(get_text(PR_PIE_START_ANGLE, 0), "359");
}

namespace {
// The hook has no argument for context, so the messages are gathered in this shared vector. A test
// must clear it before counting.
std::vector<std::string> chart_messages;
int note_chart_message(const char *text, int)
{
    chart_messages.push_back(text ? text : "");
    return 1;
}
} // namespace

// A failed check shows its message (through the quiet path) only when asked to.
TEST_F(Charts, AValidationMessageIsShownOnlyWhenAsked)
{
    const int row = sm_chart_item_by_code(CI_TICK_MAJOR);
    // The hook outlives the test unless it is put back at the end. The checks in between use
    // EXPECT, since a failed ASSERT would return early and leave this hook installed for later
    // tests.
    SmMsgErrorHook previous = sm_set_msg_hook(note_chart_message);
    chart_messages.clear();
    EXPECT_EQ(sm_chart_item_validate(chart(), row, 0, 0, "0", 0), -1);
    EXPECT_TRUE(chart_messages.empty());
    EXPECT_EQ(sm_chart_item_validate(chart(), row, 0, 0, "0", 1), -1);
    EXPECT_EQ(chart_messages, std::vector<std::string>{"Entry must be > 0"});
    // A valid value shows nothing even when asked to, so the count stays at the one message from
    // the failed check.
    EXPECT_EQ(sm_chart_item_validate(chart(), row, 0, 0, "2", 1), 0);
    EXPECT_EQ(chart_messages.size(), 1u);
    sm_set_msg_hook(previous);
}

TEST_F(Charts, DefaultsFillTheRecord)
{
    ASSERT_EQ(set(PR_CHART_TYPE, 0, 10), 0);
    // The type must be set before filling, since some defaults depend on it: vertical rotation
    // becomes 30 for a pie and 20 for a bar chart.
    ASSERT_EQ(sm_chart_fill_defaults(chart(), 1), 0);
    EXPECT_EQ(chart_text(chart(), CI_VROT), "30") << "pie charts";
    EXPECT_EQ(chart_text(chart(), CI_PIE_DIAMETER), "30");
    EXPECT_EQ(chart_short(chart(), CI_AXIS_LOCATION, 0), AXIS_LOCATION_ZERO) << "the X axis";
    EXPECT_EQ(chart_short(chart(), CI_AXIS_LOCATION, 1), 75);

    // Starts from an empty record again, so that values filled in for the pie cannot pass for the
    // bar chart's defaults.
    ASSERT_EQ(sm_chart_new(area, nullptr, 0, 0), 0);
    ASSERT_EQ(set(PR_CHART_TYPE, 0, 11), 0);
    ASSERT_EQ(sm_chart_fill_defaults(chart(), 1), 0);
    EXPECT_EQ(chart_text(chart(), CI_VROT), "20") << "other charts";
    EXPECT_EQ(chart_short(chart(), CI_LEGEND_PLACEMENT), LP_DEFAULT);

    // Without force only required texts are filled.
    ASSERT_EQ(sm_chart_new(area, nullptr, 0, 0), 0);
    ASSERT_EQ(sm_chart_fill_defaults(chart(), 0), 0);
    EXPECT_EQ(chart_text(chart(), CI_PIE_DIAMETER), "30");
    EXPECT_EQ(chart_text(chart(), CI_TEXT_SIZE), "");
    // The chart type is filled without force as well: it is a short, and the item table marks all
    // shorts as required. The text size is optional and stays empty.
    EXPECT_EQ(chart_short(chart(), CI_CHART_TYPE), CT_PIE);
}

TEST_F(Charts, CopiesAreDeepAndFreedWithTheirArea)
{
    ASSERT_EQ(set(PR_TITLE, 0, "Original"), 0);
    ASSERT_EQ(set(PR_Y_VALUE_SOURCE, 1, "=1 2"), 0);
    SmArea *other = area_insert(screen, 13, 1, 20, 60, 7);
    other->flags = AREA_CHART;
    ASSERT_EQ(sm_chart_copy(area, other), 0);
    // Changing the source after the copy would also change the other title if the two records
    // shared their storage.
    ASSERT_EQ(set(PR_TITLE, 0, "Changed"), 0);
    EXPECT_EQ(chart_text(sm_chart_of(other), CI_TITLE), "Original");
    // The copy must point to its new area, not to the one it was copied from.
    EXPECT_EQ(sm_chart_of(other)->area, other);
    // Freeing also detaches the record, so the area then answers null and can no longer serve as
    // the source of a copy.
    sm_chart_free(other);
    EXPECT_EQ(sm_chart_of(other), nullptr);
    EXPECT_EQ(sm_chart_copy(other, area), -1) << "nothing to copy";
}

} // namespace
