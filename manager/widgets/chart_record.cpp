// The chart record's life: the item table and its start-up check, making the record from the
// chart block of the screen file, writing the block back, copying and freeing.
//
// The block is outside input: {2-byte big-endian block length, items}, each item {2-byte length
// counting its 3-byte head, code, data}. Every item is bounded by the block: an item shorter
// than its head or running past the block ends the reading, a text without its NUL or a short
// of the wrong size is skipped, and vectors keep at most one element per data set or axis. So a
// bad block never reads past its length and never grows a record without end. Items are
// written in table order and only when set, so a block this writer made reads back and writes
// out byte for byte.
#include "manager/widgets/chart_record.h"

#include "vnt/sm_chart.h"
#include "vnt/sm_memory.h"

#include "screen/objects/obj_ids.h"
#include "screen/objects/ext_chain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Turns a screen file's chart block into a record attached to an area and back again, driven by
// one item table that gives every code its kind, flags and default. The table is prepared once, on
// first use, together with an index from code to row, and each lookup goes through that step. A
// record is always made by the same helper, which first removes the area's old chart, so an area
// has at most one. The text and number accessors at the end hide missing records, codes and
// elements behind an empty text or CHART_UNSET.
constexpr unsigned T = CHART_TEXT, S = CHART_SHORT, TV = CHART_TEXT_VEC | CHART_F_DS,
                   SV = CHART_SHORT_VEC | CHART_F_DS, AT = CHART_TEXT_VEC, AS = CHART_SHORT_VEC;
constexpr unsigned PIE = CHART_A_PIE, BAR = CHART_A_BAR, XY = CHART_A_XY;
constexpr unsigned AXES = CHART_A_BAR | CHART_A_XY | CHART_A_HIGH_LOW;

// Each row holds the code, name, flags, default text and default number. The order of the rows is
// the order of writing, so moving a row changes the blocks produced. Codes must be unique and fit
// in one byte, since a code is a byte in the block and the index into code_row. The axis codes 29
// to 40 have to stay consecutive, because properties are mapped to them by offset.
ChartItem items[kChartItemCount] = {
    {10, "title", T, "", 0},
    {11, "subtitle", T, "", 0},
    {55, "text_size", T, "2", 0},
    {56, "title_text_size", T, "5", 0},
    {57, "subtitle_text_size", T, "4", 0},
    {58, "legend_text_size", T, "2", 0},
    {6, "chart_type", S, "", 1},
    {7, "bar_chart_type", S | BAR, "", 11},
    {9, "orientation", S | AXES, "", 18},
    {8, "chart_3d", S, "", 19},
    {19, "seg_label_source", T | PIE, "", 0},
    {20, "seg_style_source", T | PIE, "", 0},
    {21, "pie_start_angle", T | CHART_F_INT | PIE, "0", 0},
    {22, "pie_direction", S | PIE, "", 33},
    {23, "pie_x_position", T | PIE, "50", 0},
    {24, "pie_y_position", T | PIE, "50", 0},
    {25, "pie_diameter", T | CHART_F_REQUIRED | PIE, "30", 0},
    {26, "seg_label_location", S | PIE, "", 23},
    {27, "seg_percent_location", S | PIE, "", 25},
    {28, "seg_value_location", S | PIE, "", 31},
    {1, "x_value_source", TV | XY, "", 0},
    {2, "value_source", TV, "", 0},
    {14, "bar_style", SV | BAR, "", 38},
    {13, "xy_style", SV | XY, "", 39},
    {15, "line_style", SV | PIE | BAR | XY, "", 45},
    {17, "line_width", TV | PIE | BAR | XY, "1", 0},
    {16, "point_marker", SV | PIE | BAR | XY, "", 50},
    {18, "y_axis", SV, "", 64},
    {54, "data_value_location", SV | BAR, "", 66},
    {12, "legend", TV, "", 0},
    {59, "data_basic_color", SV, "", 0},
    {29, "x_axis_minimum", AT | AXES, "", 0},
    {30, "x_axis_maximum", AT | AXES, "", 0},
    {31, "x_axis_scale", AS | AXES, "", 72},
    {32, "x_axis_location", AS | AXES, "", 75},
    {33, "x_axis_label", AT | AXES, "", 0},
    {34, "x_axis_label_location", AS | AXES, "", 69},
    {35, "x_tick_major_increment", AT | AXES, "", 0},
    {36, "x_tick_minor_increment", AT | AXES, "", 0},
    {37, "x_tick_style", AS | AXES, "", 81},
    {38, "x_tick_grid_style", AS | AXES, "", 83},
    {39, "x_tick_width", AT | CHART_F_INT | AXES, "1", 0},
    {40, "x_tick_label_source", AT | AXES, "", 0},
    {41, "legend_title", T, "", 0},
    {42, "legend_border_width", T | CHART_F_INT, "0", 0},
    {43, "legend_placement", S, "", 89},
    {44, "legend_in_data_space", S, "", 92},
    {45, "legend_x_location", S, "", 95},
    {46, "legend_y_location", S, "", 97},
    {49, "legend_x_anchor", S, "", 100},
    {50, "legend_y_anchor", S, "", 103},
    {47, "legend_x_position", T, "", 0},
    {48, "legend_y_position", T, "", 0},
    {51, "horiz_rotation", T | CHART_F_INT | AXES, "", 0},
    {52, "vert_rotation", T | CHART_F_INT, "20", 0},
    {53, "depth", T, "10", 0},
};

// Row of each possible code byte, or -1 for a code the table does not have.
short code_row[256];
bool prepared = false;

void prepare()
{
    for (short &row : code_row)
        row = -1;
    for (int i = 0; i < kChartItemCount; i++) {
        ChartItem &item = items[i];
        // Data-set items are resized and erased as vectors, so a row with the data-set flag but no
        // vector kind is a mistake in the table and stops the program at start.
        if ((item.flags & CHART_F_DS) && !(item.flags & CHART_F_VEC)) {
            std::fputs("!((chprop->flags & F_DS) && !(chprop->flags & F_VEC))\n", stderr);
            std::abort();
        }
        unsigned kind = item.flags & CHART_KIND_MASK;
        if (kind == CHART_SHORT || kind == CHART_SHORT_VEC)
            item.flags |= CHART_F_REQUIRED;
        code_row[item.code] = static_cast<short>(i);
    }
    prepared = true;
}

// Registered as the free function for chart extensions. The casts between ExtRecord and SmChart
// rely on the extension record standing at the start of SmChart. The items were made with new and
// the record was not, so each is released in its own way.
void chart_record_free(ExtRecord *record)
{
    auto *chart = reinterpret_cast<SmChart *>(record);
    if (!chart)
        return;
    sm_chart_free_items(chart);
    sm_ffree(chart);
}

// Limit of a vector item's elements.
std::size_t vector_limit(const ChartItem &item)
{
    return (item.flags & CHART_F_DS) ? kChartMaxDataSets : kChartAxes;
}

int be16(const unsigned char *at) { return (at[0] << 8) | at[1]; }

// Takes the data of one item, already bounded by the caller. Unknown codes are ignored, and a
// malformed item leaves the value as it was. When a code comes twice, the later well-formed item
// replaces the earlier one.
void read_item(ChartItems &values, int code, const unsigned char *data, std::size_t length)
{
    int row = sm_chart_item_by_code(code);
    if (row < 0)
        return;
    const ChartItem &item = items[row];
    ChartValue &value = values.values[static_cast<std::size_t>(row)];
    const char *text = reinterpret_cast<const char *>(data);
    switch (chart_kind(item)) {
    case CHART_TEXT:
        // The terminator must lie within the data, because the assignment below reads up to it.
        // Bytes after the first NUL are ignored.
        if (length == 0 || !std::memchr(data, 0, length))
            return; // a text without its terminator is not taken
        value.text = text;
        return;
    case CHART_SHORT:
        if (length != 2)
            return;
        value.value = static_cast<short>(be16(data));
        return;
    case CHART_TEXT_VEC: {
        // A NUL as the last byte guarantees that every strlen in the loop stops inside the data.
        // The five bytes 'a' 0 0 'b' 0 give the three texts "a", "" and "b".
        if (length == 0 || data[length - 1] != 0)
            return;
        std::vector<std::string> texts;
        for (std::size_t at = 0; at < length && texts.size() < vector_limit(item);) {
            std::size_t size = std::strlen(text + at);
            texts.emplace_back(text + at, size);
            at += size + 1;
        }
        value.texts = std::move(texts);
        value.present = true;
        return;
    }
    case CHART_SHORT_VEC: {
        if (length % 2 != 0)
            return;
        std::vector<short> shorts;
        // Elements beyond the limit are left unread. A length of 0 is even and gives an empty
        // vector.
        for (std::size_t at = 0; at + 1 < length && shorts.size() < vector_limit(item); at += 2)
            shorts.push_back(static_cast<short>(be16(data + at)));
        value.shorts = std::move(shorts);
        value.present = true;
        return;
    }
    default: return;
    }
}

// Writes the low 16 bits, high byte first. A negative short survives the trip: -1 is written as ff
// ff, and be16 with the cast to short gives -1 again.
void put16(std::vector<unsigned char> &out, int value)
{
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
    out.push_back(static_cast<unsigned char>(value & 0xff));
}

} // namespace

const ChartItem *chart_item_table()
{
    sm_chart_init_items();
    return items;
}

void sm_chart_init_items()
{
    // The initialiser of a local static runs exactly once, so the table is prepared on the first
    // call and later calls cost only a test.
    static const bool done = (prepare(), true);
    (void)done;
}

int sm_chart_item_by_code(int code)
{
    sm_chart_init_items();
    // The range test protects code_row, since codes worked out from property numbers can be
    // negative or above 255.
    return code >= 0 && code < 256 ? code_row[code] : -1;
}

// Three runs of twelve properties name the same axis items, one run per axis, and these set the
// index themselves. Property 272 gives CI_AXIS_MIN + 2 at index 1. Elsewhere the index is the
// request's item number less one, so item 0 becomes -1, which the bounds check refuses for
// vectors.
int sm_chart_item_by_prop(int prop, int item, int *index)
{
    int code;
    int at = item - 1;
    // The title is also reached through property 30, which the plain offset would turn into -140.
    if (prop == 30)
        code = CI_TITLE;
    else if (prop >= 199 && prop <= 210)
        code = prop - 199 + CI_AXIS_MIN, at = 0;
    else if (prop >= 270 && prop <= 281)
        code = prop - 270 + CI_AXIS_MIN, at = 1;
    else if (prop >= 282 && prop <= 293)
        code = prop - 282 + CI_AXIS_MIN, at = 2;
    else
        code = prop - 170;
    if (index)
        *index = at;
    return sm_chart_item_by_code(code);
}

SmChart *sm_chart_of(const SmArea *area)
{
    return area ? reinterpret_cast<SmChart *>(ext_find(area->head.ext, EXT_CHART)) : nullptr;
}

namespace {

SmChart *new_record(SmArea *area)
{
    ext_free_register(EXT_CHART, chart_record_free);
    // The old chart goes first, so if memory runs out below, the area is left without any chart.
    sm_chart_free(area);
    auto *chart = reinterpret_cast<SmChart *>(ext_new(EXT_CHART, sizeof(SmChart)));
    if (!chart)
        return nullptr;
    chart->items = new (std::nothrow) ChartItems;
    if (!chart->items) {
        // The record is not attached yet and has no items, so freeing its memory is enough.
        sm_ffree(chart);
        return nullptr;
    }
    chart->area = area;
    // Only an area with an owner gets an object id; otherwise it is 0.
    chart->object_id = area->head.owner ? pr_obj_id(0, area) : 0;
    ext_attach(area, &chart->ext);
    return chart;
}

} // namespace

// Replaces the area's chart. A missing block, or one whose stated length exceeds the given length,
// still gives an empty record and 0, without defaults. On failure the area has no chart.
extern "C" int sm_chart_new(SmArea *area, const unsigned char *block, int length, int fill)
{
    if (!area)
        return -1;
    sm_chart_init_items();
    SmChart *chart = new_record(area);
    if (!chart)
        return -1;
    if (!block || length < 2 || length < be16(block))
        return 0;
    try {
        std::size_t end = static_cast<std::size_t>(be16(block));
        // The block 00 08 00 06 0a 'H' 'i' 00 holds one item: at 2, length 6 and code 10, which
        // leaves 3 bytes of data and sets the title to "Hi". The condition makes sure that a whole
        // item head can be read.
        for (std::size_t at = 2; at + 3 <= end;) {
            std::size_t item_length = static_cast<std::size_t>(be16(block + at));
            // The lower bound of 3 also makes the loop advance; a length of 0 would keep it in
            // place for ever.
            if (item_length < 3 || at + item_length > end)
                break; // the rest cannot be trusted
            read_item(*chart->items, block[at + 2], block + at + 3, item_length - 3);
            at += item_length;
        }
        // Marks every value, including those the block did not mention.
        for (ChartValue &value : chart->items->values)
            value.present = true;
        if (fill && sm_chart_fill_defaults(chart, 0) != 0) {
            sm_chart_free(area);
            return -1;
        }
    } catch (const std::bad_alloc &) {
        sm_chart_free(area);
        return -1;
    }
    return 0;
}

// Returns a new buffer from sm_fmalloc that the caller has to release, or null when there is no
// chart, memory runs out or a length does not fit. A chart with nothing set gives the two bytes 00
// 02.
extern "C" unsigned char *sm_chart_serialize(SmArea *area, int *length)
{
    const SmChart *chart = sm_chart_of(area);
    if (!chart || !chart->items)
        return nullptr;
    std::vector<unsigned char> out;
    try {
        // Room for the block length, which counts these two bytes and is filled in at the end.
        out = {0, 0};
        for (int row = 0; row < kChartItemCount; row++) {
            const ChartItem &item = items[row];
            const ChartValue &value = chart->items->values[static_cast<std::size_t>(row)];
            std::vector<unsigned char> data;
            switch (chart_kind(item)) {
            case CHART_TEXT:
                if (value.text.empty())
                    continue;
                data.assign(value.text.begin(), value.text.end());
                data.push_back(0);
                break;
            case CHART_SHORT:
                if (value.value == CHART_UNSET)
                    continue;
                put16(data, value.value);
                break;
            case CHART_TEXT_VEC:
                if (value.texts.empty())
                    continue;
                for (const std::string &text : value.texts) {
                    data.insert(data.end(), text.begin(), text.end());
                    data.push_back(0);
                }
                break;
            case CHART_SHORT_VEC:
                if (value.shorts.empty())
                    continue;
                // Unset elements are written too; leaving them out would move the later ones to
                // another data set or axis.
                for (short element : value.shorts)
                    put16(data, element);
                break;
            default: continue;
            }
            if (data.size() + 3 > 0xffff)
                return nullptr;
            // The length counts the 3-byte head: chart type 1 is written as 00 05 06 00 01.
            put16(out, static_cast<int>(data.size() + 3));
            out.push_back(static_cast<unsigned char>(item.code));
            out.insert(out.end(), data.begin(), data.end());
        }
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    if (out.size() > 0xffff)
        return nullptr;
    out[0] = static_cast<unsigned char>(out.size() >> 8);
    out[1] = static_cast<unsigned char>(out.size() & 0xff);
    auto *made = static_cast<unsigned char *>(sm_fmalloc(out.size()));
    if (!made)
        return nullptr;
    std::memcpy(made, out.data(), out.size());
    if (length)
        *length = static_cast<int>(out.size());
    return made;
}

int sm_chart_copy_items(const SmChart *from, SmChart *to, int shallow)
{
    (void)shallow; // values are owned by value: every copy is deep
    if (!from || !to || !from->items || !to->items)
        return -1;
    try {
        *to->items = *from->items;
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

// The source is looked up before the target's old chart is removed. If copying the values fails,
// the target is left with no chart instead of an empty one.
extern "C" int sm_chart_copy(SmArea *from, SmArea *to)
{
    const SmChart *source = sm_chart_of(from);
    if (!source || !to)
        return -1;
    SmChart *made = new_record(to);
    if (!made)
        return -1;
    if (sm_chart_copy_items(source, made, 0) != 0) {
        sm_chart_free(to);
        return -1;
    }
    return 0;
}

void sm_chart_free_items(SmChart *chart)
{
    if (!chart)
        return;
    delete chart->items;
    // Cleared so that freeing the record later does not delete the items twice, and so that the
    // accessors see a chart without values.
    chart->items = nullptr;
}

extern "C" void sm_chart_free(SmArea *area)
{
    // An area without a chart is left alone, which lets new_record call this unconditionally.
    if (area && ext_find(area->head.ext, EXT_CHART))
        ext_detach(area, EXT_CHART, true);
}

extern "C" int sm_chart_max_data_sets(void) { return kChartMaxDataSets; }

// Gives 0 for an area without a chart.
extern "C" int sm_chart_data_set_count(SmArea *area) { return sm_chart_count(sm_chart_of(area)); }

extern "C" int sm_chart_fill_defaults_area(SmArea *area, int force)
{
    SmChart *chart = sm_chart_of(area);
    return chart ? sm_chart_fill_defaults(chart, force) : -1;
}

namespace {

// The value of an item of the chart and whether it is a vector; null when there is none.
const ChartValue *value_of(const SmChart *chart, int code, bool &vector)
{
    int row = sm_chart_item_by_code(code);
    if (!chart || !chart->items || row < 0)
        return nullptr;
    // Set only when a value is returned; callers test the pointer before they use the flag.
    vector = chart_is_vector(items[row]);
    return &chart->items->values[static_cast<std::size_t>(row)];
}

template <typename T>
const T *element(const std::vector<T> &elements, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < elements.size() ? &elements[static_cast<std::size_t>(index)]
                                                                           : nullptr;
}

} // namespace

const std::string &chart_text(const SmChart *chart, int code, int index)
{
    // A static text, so that the reference returned for a missing value stays valid. For a stored
    // text the reference is into the record and lasts only until that item changes.
    static const std::string empty;
    bool vector = false;
    const ChartValue *value = value_of(chart, code, vector);
    if (!value)
        return empty;
    const std::string *text = vector ? element(value->texts, index) : &value->text;
    return text ? *text : empty;
}

// CHART_UNSET stands for a missing record, an unknown code, an index outside the vector and a
// value never set alike.
short chart_short(const SmChart *chart, int code, int index)
{
    bool vector = false;
    const ChartValue *value = value_of(chart, code, vector);
    if (!value)
        return CHART_UNSET;
    const short *number = vector ? element(value->shorts, index) : &value->value;
    return number ? *number : static_cast<short>(CHART_UNSET);
}

// The stored type without its default, so it can be CHART_UNSET.
short chart_type_of(const SmChart *chart) { return chart_short(chart, CI_CHART_TYPE); }
