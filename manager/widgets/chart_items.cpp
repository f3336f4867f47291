// Chart items as settings: which items apply to a chart, checking a value before it is stored,
// storing it (a data set comes into being or disappears with its value source), defaults, the
// mapping between stored values and property values, and the chart properties.
#include "manager/widgets/chart_record.h"

#include "vnt/sm_calc.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_messages.h"

#include "foundation/hooks/pi_hooks.h"
#include "manager/display/sm_display_texts.h"
#include "property/core/pr_request.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Keeps the settings of a chart record consistent, addressing each by its row in the item table
// and, for vectors, by a data set or axis index. The length of the value-source vector is the
// number of data sets, and the bounds of the data-set items rest on it. A property request is
// resolved to chart, row and index; reading then tests whether the item applies and maps the
// stored number to its property number, while writing maps the other way, validates and stores.
// Storing does not validate by itself, so a caller has to validate first.
constexpr int kRequestChanged = 3081;
constexpr int kMessageEntryRequired = 32790;

struct ValuePair {
    short stored;
    short prop;
};

// The number pairs of one item code. Stored numbers and property numbers are each unique within a
// list, so a listed value mapped there and back is unchanged. The order of the pairs is the order
// in which sm_chart_value_list hands out the stored numbers.
struct ValueList {
    int code;
    std::vector<ValuePair> pairs;
};

const std::vector<ValueList> &value_lists()
{
    // Built on the first call and kept until exit, so the pointers that list_of returns into it
    // stay valid.
    static const std::vector<ValueList> lists = {
        {CI_CHART_TYPE, {{1, 10}, {2, 11}, {3, 12}, {4, 13}}},
        {CI_BAR_TYPE, {{11, 20}, {12, 21}, {14, 22}, {15, 23}, {16, 24}}},
        {CI_ORIENTATION, {{18, 1}, {17, 0}}},
        {CI_3D, {{19, 0}, {20, 1}}},
        {CI_PIE_DIRECTION, {{32, 0}, {33, 1}}},
        {CI_SEG_LABEL_LOC, {{22, 10}, {23, 11}, {24, 12}}},
        {CI_SEG_PERCENT_LOC, {{25, 0}, {27, 10}, {28, 11}}},
        {CI_SEG_VALUE_LOC, {{29, 0}, {30, 10}, {31, 11}}},
        {CI_BAR_STYLE, {{38, 11}, {39, 41}, {42, 42}, {40, 43}, {41, 44}, {43, 45}}},
        {CI_XY_STYLE, {{42, 42}, {39, 41}, {40, 43}}},
        {CI_LINE_STYLE, {{44, 0}, {45, 50}, {46, 51}, {47, 52}, {48, 53}, {49, 54}}},
        {CI_MARKER, {{50, 0}, {51, 46}, {52, 43}, {53, 42}, {54, 79}, {55, 88}, {56, 115},
                     {57, 100}, {58, 116}, {59, 99}, {60, 83}, {61, 68}, {62, 84}, {63, 67}}},
        {CI_Y_AXIS, {{64, 80}, {65, 81}}},
        {CI_DATA_VALUE_LOC, {{66, 0}, {67, 10}, {68, 11}}},
        {CI_AXIS_LABEL_LOC, {{69, 110}, {70, 111}, {71, 0}}},
        {CI_AXIS_SCALE, {{72, 90}, {73, 91}}},
        {CI_AXIS_LOCATION, {{75, 100}, {76, 101}, {77, 102}, {78, 0}}},
        {CI_TICK_STYLE, {{80, 10}, {81, 11}, {82, 1}, {79, 0}}},
        {CI_TICK_GRID, {{84, 50}, {85, 51}, {86, 52}, {83, 0}}},
        {CI_LEGEND_PLACEMENT, {{87, 120}, {88, 121}, {89, 9999}, {90, 0}}},
        {CI_LEGEND_IN_DATA, {{91, 1}, {92, 0}}},
        {CI_LEGEND_X_LOC, {{93, 0}, {94, 1}, {95, 2}}},
        {CI_LEGEND_Y_LOC, {{96, 0}, {97, 1}, {98, 2}}},
        {CI_LEGEND_X_ANCHOR, {{99, 0}, {100, 1}, {101, 2}}},
        {CI_LEGEND_Y_ANCHOR, {{102, 0}, {103, 1}, {104, 2}}},
    };
    return lists;
}

// Null means that the item has no fixed set of values: mapping then passes numbers through and
// validation accepts any number.
const ValueList *list_of(int code)
{
    for (const ValueList &list : value_lists())
        if (list.code == code)
            return &list;
    return nullptr;
}

// Indexed by data set and repeated after sixteen: index 7 gets 7, index 8 gets 128, and index 16
// starts again at 0.
const short kBasicColours[16] = {0, 1, 2, 3, 4, 5, 6, 7, 128, 129, 130, 131, 132, 133, 134, 135};

// A short as the chart would be drawn: unset ones count as their default.
short effective_short(const SmChart *chart, int code, int index = 0)
{
    // The code must be one the item table holds, because the default is looked up by its row
    // without a further test.
    short value = chart_short(chart, code, index);
    return value != CHART_UNSET ? value : sm_chart_default_value(sm_chart_item_by_code(code), index);
}

short effective_type(const SmChart *chart) { return effective_short(chart, CI_CHART_TYPE); }

// A vector without the data-set flag has one element per axis, so its length does not follow the
// number of data sets.
bool is_axis_item(const ChartItem &item) { return chart_is_vector(item) && !(item.flags & CHART_F_DS); }

// Neither the items pointer nor the row is tested here; callers do that first.
ChartValue &value_at(SmChart *chart, int row) { return chart->items->values[static_cast<std::size_t>(row)]; }
const ChartValue &value_at(const SmChart *chart, int row)
{
    return chart->items->values[static_cast<std::size_t>(row)];
}

bool is_source(int code)
{
    return code == CI_X_SOURCE || code == CI_Y_SOURCE || code == CI_SEG_LABEL_SOURCE ||
           code == CI_SEG_STYLE_SOURCE || code == CI_TICK_LABEL_SOURCE;
}

// The element bounds every vector item keeps, asked by getting and setting alike: -7 below 0,
// past the data sets (one more for a value source, at most the limit) or past the three axes.
int index_allowed(const SmChart *chart, const ChartItem &item, int index)
{
    if (!chart_is_vector(item))
        return 0;
    if (index < 0)
        return PR_E_PROP_ITEM;
    if (is_axis_item(item))
        return index < kChartAxes ? 0 : PR_E_PROP_ITEM;
    // A bar chart with two data sets allows value-source indexes 0 to 2, where 2 is the place for
    // a new set, but only 0 and 1 for the other data-set items. A pie with one set allows index 0
    // alone, since min(1 + 1, 1) is 1.
    int limit = effective_type(chart) == CT_PIE ? 1 : kChartMaxDataSets;
    int count = sm_chart_count(chart);
    int allowed = item.code == CI_Y_SOURCE ? std::min(count + 1, limit) : std::min(count, limit);
    return index < allowed ? 0 : PR_E_PROP_ITEM;
}

bool style_is(short style, std::initializer_list<short> styles)
{
    return std::find(styles.begin(), styles.end(), style) != styles.end();
}

std::string format_number(double value)
{
    char text[64];
    // %g keeps six significant digits and drops trailing zeros: 12.50 becomes "12.5" and 1234567
    // becomes "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void message_out(std::string *message, const std::string &text)
{
    if (message)
        *message = text;
}

} // namespace

// Counts the elements of the value-source vector, empty ones included. That is why
// sm_chart_item_set takes an empty element off the end again instead of leaving it there.
int sm_chart_count(const SmChart *chart)
{
    if (!chart || !chart->items)
        return 0;
    return static_cast<int>(value_at(chart, sm_chart_item_by_code(CI_Y_SOURCE)).texts.size());
}

// A number outside the list, or of an item without a list, comes back as it is. For the bar type,
// stored 14 gives property value 22.
int sm_chart_value_to_prop(int code, int value)
{
    if (const ValueList *list = list_of(code))
        for (const ValuePair &pair : list->pairs)
            if (pair.stored == value)
                return pair.prop;
    return value;
}

// The property numbers are searched first, so for the bar style 41 means stored 39, although 41 is
// also a stored number of that list. A number no pair has as its property value passes through
// unchanged, and it is left to validation to refuse it.
int sm_chart_value_from_prop(int code, int value)
{
    if (const ValueList *list = list_of(code))
        for (const ValuePair &pair : list->pairs)
            if (pair.prop == value)
                return pair.stored;
    return value;
}

std::vector<short> sm_chart_value_list(int code)
{
    std::vector<short> values;
    if (const ValueList *list = list_of(code))
        for (const ValuePair &pair : list->pairs)
            values.push_back(pair.stored);
    return values;
}

// The tests run from general to particular: the chart type, the index bounds, the settings the
// item depends on, and last the legend placement. The answer depends on the current values, so it
// can change whenever another item is set.
int sm_chart_item_applies(const SmChart *chart, int row, int index)
{
    if (!chart || !chart->items || row < 0 || row >= kChartItemCount)
        return PR_E_PROP;
    const ChartItem &item = chart_item_table()[row];
    short type = effective_type(chart);
    if (unsigned bits = item.flags & CHART_A_MASK) {
        // With a type outside the four cases this stays 0, and every item that carries type flags
        // is then refused.
        unsigned wanted = 0;
        switch (type) {
        case CT_PIE: wanted = CHART_A_PIE; break;
        case CT_BAR: wanted = CHART_A_BAR; break;
        case CT_XY: wanted = CHART_A_XY; break;
        // In a high-low chart the data sets 0 to 3 count as the high-low part and those from 4 on
        // are treated as bars. The bar style, flagged for bars only, therefore applies to index 4
        // but not to index 3.
        case CT_HIGH_LOW: wanted = index >= 0 && index < 4 ? CHART_A_HIGH_LOW : CHART_A_BAR; break;
        default: break;
        }
        if (!(bits & wanted))
            return PR_E_PROP;
    }
    if (int bounds = index_allowed(chart, item, index))
        return bounds;
    // A pie has only its value source among the data-set items, whatever type flags the others
    // carry.
    if ((item.flags & CHART_F_DS) && type == CT_PIE && item.code != CI_Y_SOURCE)
        return PR_E_PROP;
    // These items only shape something else: a size needs its title, a label location its label
    // source, and rotation and depth a chart drawn in 3D.
    switch (item.code) {
    case CI_SEG_LABEL_LOC:
        if (chart_text(chart, CI_SEG_LABEL_SOURCE).empty())
            return PR_E_PROP;
        break;
    case CI_TITLE_SIZE:
        if (chart_text(chart, CI_TITLE).empty())
            return PR_E_PROP;
        break;
    case CI_SUBTITLE_SIZE:
        if (chart_text(chart, CI_SUBTITLE).empty())
            return PR_E_PROP;
        break;
    case CI_HROT:
    case CI_VROT:
    case CI_DEPTH:
        if (effective_short(chart, CI_3D) != C3D_YES)
            return PR_E_PROP;
        break;
    case CI_LINE_STYLE:
    case CI_LINE_WIDTH:
    case CI_MARKER: {
        // The data set's own style decides, taken from the XY style in an XY chart and from the
        // bar style otherwise. Area and point styles have markers but no line settings.
        short style = effective_short(chart, type == CT_XY ? CI_XY_STYLE : CI_BAR_STYLE, index);
        bool applies = item.code == CI_MARKER
                           ? style_is(style, {STYLE_LINE, STYLE_POINT, STYLE_TREND, STYLE_CURVE, STYLE_AREA})
                           : style_is(style, {STYLE_LINE, STYLE_TREND, STYLE_CURVE});
        if (!applies)
            return PR_E_PROP;
        break;
    }
    default: break;
    }
    // Placement selects one of two groups of legend items, by position or by location, and refuses
    // the other. Default placement and no legend refuse both groups; no legend also refuses the
    // title, border and size.
    short placement = effective_short(chart, CI_LEGEND_PLACEMENT);
    bool by_position = item.code == CI_LEGEND_X_POS || item.code == CI_LEGEND_Y_POS ||
                       item.code == CI_LEGEND_X_ANCHOR || item.code == CI_LEGEND_Y_ANCHOR;
    bool by_location = item.code == CI_LEGEND_IN_DATA || item.code == CI_LEGEND_X_LOC ||
                       item.code == CI_LEGEND_Y_LOC;
    if (placement == LP_LOCATION && by_position)
        return PR_E_PROP;
    if (placement == LP_POSITION && by_location)
        return PR_E_PROP;
    if ((placement == LP_DEFAULT || placement == LP_NONE) && (by_position || by_location))
        return PR_E_PROP;
    if (placement == LP_NONE && (item.code == CI_LEGEND_TITLE || item.code == CI_LEGEND_BORDER ||
                                 item.code == CI_LEGEND_SIZE))
        return PR_E_PROP;
    return 0;
}

// The whole text has to be one decimal number: "12" passes, while "12x", "12 " and an empty text
// are invalid. Leading blanks are skipped by strtol.
int sm_chart_check_int_range(const char *text, long low, long high, std::string *message)
{
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise refuse a
    // good number.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') {
        message_out(message, "Invalid entry");
        return -1;
    }
    if (errno == ERANGE || value < low || value > high) {
        char composed[80];
        std::snprintf(composed, sizeof composed, "Entry must be between %ld and %ld", low, high);
        message_out(message, composed);
        return -1;
    }
    return 0;
}

// With above set, the value must be greater than low and high is ignored; otherwise both ends are
// included.
int sm_chart_check_number(const char *text, double low, double high, bool above,
                          std::string *message)
{
    char *end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0') {
        message_out(message, "Invalid entry");
        return -1;
    }
    // Written as negated comparisons so that a NaN, which strtod accepts as text and which
    // compares false with everything, is refused.
    if (above ? !(value > low) : !(value >= low && value <= high)) {
        message_out(message, sm_chart_range_message(low, high, above ? ">" : nullptr));
        return -1;
    }
    return 0;
}

std::string sm_chart_range_message(double low, double high, const char *comparison)
{
    char composed[96];
    // With a comparison only low is shown: ">" and 0 give "Entry must be > 0".
    if (comparison)
        std::snprintf(composed, sizeof composed, "Entry must be %s %g", comparison, low);
    else
        std::snprintf(composed, sizeof composed, "Entry must be between %g and %g", low, high);
    return composed;
}

void sm_chart_message(const std::string &text, int show)
{
    if (show && !text.empty())
        sm_qui_msg(text.c_str());
}

namespace {

// Returns 0 or -1 and leaves the message to the caller. Text items are checked by their code.
int validate(const SmChart *chart, int row, int number, const char *text, bool quiet_values,
             std::string *message)
{
    (void)chart;
    const ChartItem &item = chart_item_table()[row];
    if (!chart_is_text(item)) {
        // Numeric items are compared with their value list only in quiet mode, which is how
        // property setting calls this. An item without a list, such as the basic colour, takes any
        // number.
        if (!quiet_values)
            return 0;
        std::vector<short> allowed = sm_chart_value_list(item.code);
        if (allowed.empty() || std::find(allowed.begin(), allowed.end(), number) != allowed.end())
            return 0;
        message_out(message, "Invalid entry");
        return -1;
    }
    const char *value = text ? text : "";
    if (!*value) {
        // An empty text means unset and passes unless the item is required; among the text items
        // of the table that is the pie diameter.
        if (item.flags & CHART_F_REQUIRED) {
            message_out(message, sm_msg_get(kMessageEntryRequired));
            return -1;
        }
        return 0;
    }
    if (is_source(item.code)) {
        // A source starting with '=' is not checked as a reference. There '|' may appear later
        // only if it also comes right after the '=': "=|a|b" passes and "=a|b" is refused.
        if (value[0] != '=') {
            if (calc_check_ref_all(value, 0, 0, nullptr) != 0) {
                message_out(message, "Invalid entry");
                return -1;
            }
        } else if (value[1] && value[1] != '|' && std::strchr(value + 2, '|')) {
            message_out(message, "Invalid char '|'");
            return -1;
        }
        return 0;
    }
    switch (item.code) {
    case CI_LINE_WIDTH:
    case CI_TICK_WIDTH: return sm_chart_check_int_range(value, 1, 100, message);
    case CI_PIE_START: return sm_chart_check_int_range(value, 0, 359, message);
    case CI_LEGEND_BORDER: return sm_chart_check_int_range(value, 0, 100, message);
    case CI_HROT:
    case CI_VROT: return sm_chart_check_int_range(value, 0, 90, message);
    case CI_PIE_X:
    case CI_PIE_Y:
    case CI_LEGEND_X_POS:
    case CI_LEGEND_Y_POS:
    case CI_DEPTH:
    case CI_TEXT_SIZE:
    case CI_TITLE_SIZE:
    case CI_SUBTITLE_SIZE:
    case CI_LEGEND_SIZE: return sm_chart_check_number(value, 0, 100, false, message);
    case CI_PIE_DIAMETER: return sm_chart_check_number(value, 0, 200, false, message);
    case CI_AXIS_MIN:
    // With infinite bounds the range excludes nothing but NaN, so this tests only that the text is
    // a number.
    case CI_AXIS_MAX: return sm_chart_check_number(value, -HUGE_VAL, HUGE_VAL, false, message);
    case CI_TICK_MAJOR:
    case CI_TICK_MINOR: return sm_chart_check_number(value, 0, 0, true, message);
    default: return 0;
    }
}

} // namespace

int sm_chart_item_validate(const SmChart *chart, int row, int index, int number, const char *text,
                           int show)
{
    (void)index;
    if (!chart || row < 0 || row >= kChartItemCount)
        return -1;
    std::string message;
    // Showing and checking numbers exclude each other: with show set, a numeric item passes
    // without its list being consulted.
    int result = validate(chart, row, number, text, !show, &message);
    if (result != 0)
        sm_chart_message(message, show);
    return result;
}

// The validation message a failing check would show (for the screen editor and tests).
std::string sm_chart_validation_message(const SmChart *chart, int row, int number, const char *text)
{
    std::string message;
    if (!chart || row < 0 || row >= kChartItemCount)
        return message;
    // Called with the quiet flag off, so the result is always empty for a numeric item.
    validate(chart, row, number, text, false, &message);
    return message;
}

// The row must be valid. A pie starts with a vertical rotation of 30; other chart types take the
// table's 20.
std::string sm_chart_default_text(const SmChart *chart, int row)
{
    const ChartItem &item = chart_item_table()[row];
    if (item.code == CI_VROT && effective_type(chart) == CT_PIE)
        return "30";
    return item.default_text;
}

// Two items have defaults that depend on the index, which the single default in the table cannot
// hold: the location of axis 0 and the basic colour of each data set.
short sm_chart_default_value(int row, int index)
{
    const ChartItem &item = chart_item_table()[row];
    if (item.code == CI_AXIS_LOCATION && index == 0)
        return AXIS_LOCATION_ZERO;
    if (item.code == CI_BASIC_COLOR)
        return kBasicColours[(index < 0 ? 0 : index) % 16];
    return item.default_value;
}

namespace {

// A data set came into being (appeared) or went away at index: every data-set item follows.
void adjust_data_sets(SmChart *chart, int index, bool appeared)
{
    const ChartItem *table = chart_item_table();
    bool pie = effective_type(chart) == CT_PIE;
    for (int row = 0; row < kChartItemCount; row++) {
        const ChartItem &item = table[row];
        if (!(item.flags & CHART_F_DS))
            continue;
        ChartValue &value = value_at(chart, row);
        auto at = static_cast<std::size_t>(index);
        if (chart_kind(item) == CHART_TEXT_VEC) {
            if (appeared) {
                // The caller has already stored the new source, and a default here would overwrite
                // it.
                if (item.code == CI_Y_SOURCE)
                    continue;
                if (value.texts.size() <= at)
                    value.texts.resize(at + 1);
                value.texts[at] = sm_chart_default_text(chart, row);
            } else if (pie) {
                // A pie is limited to one data set, so losing it empties the vectors completely
                // instead of closing a gap.
                value.texts.clear();
            } else if (at < value.texts.size()) {
                // The later data sets move down by one. With three sets, clearing source 1 erases
                // element 1 of each data-set vector, this item's own included, and the former set
                // 2 becomes set 1 with its style, legend and colour.
                value.texts.erase(value.texts.begin() + static_cast<long>(at));
            }
        } else {
            if (appeared) {
                if (value.shorts.size() <= at)
                    value.shorts.resize(at + 1, CHART_UNSET);
                value.shorts[at] = sm_chart_default_value(row, index);
            } else if (pie) {
                value.shorts.clear();
            } else if (at < value.shorts.size()) {
                value.shorts.erase(value.shorts.begin() + static_cast<long>(at));
            }
        }
        value.present = true;
    }
}

struct ChangedRecord {
    int code;
    void *object;
    int spare;
};

} // namespace

// Gives the raw stored value: an unset number stays CHART_UNSET and no default is put in. The text
// points into the record, so it must be used or copied before the item changes.
int sm_chart_item_get(const SmChart *chart, int row, int index, int *number, const char **text)
{
    if (!chart || !chart->items || row < 0 || row >= kChartItemCount)
        return -1;
    const ChartItem &item = chart_item_table()[row];
    if (text)
        *text = chart_is_text(item) ? chart_text(chart, item.code, index).c_str() : "";
    if (number)
        *number = chart_is_text(item) ? 0 : chart_short(chart, item.code, index);
    return 0;
}

// Returns PR_E_PROP_ITEM for a bad index and -1 for a missing record, a bad row or lack of memory.
// The number is cut to a short here, so its range must have been checked before.
int sm_chart_item_set(SmChart *chart, int row, int index, int number, const char *text)
{
    if (!chart || !chart->items || row < 0 || row >= kChartItemCount)
        return -1;
    const ChartItem &item = chart_item_table()[row];
    if (index_allowed(chart, item, index) != 0)
        return PR_E_PROP_ITEM;
    try {
        ChartValue &value = value_at(chart, row);
        auto at = static_cast<std::size_t>(index);
        bool existed = false, exists = false;
        // Has to be read before the new text is stored; comparing before and after is what shows
        // that a data set came or went.
        if (item.code == CI_Y_SOURCE)
            existed = at < value.texts.size() && !value.texts[at].empty();
        switch (chart_kind(item)) {
        case CHART_TEXT: value.text = text ? text : ""; break;
        case CHART_SHORT: value.value = static_cast<short>(number); break;
        case CHART_TEXT_VEC:
            if (value.texts.size() <= at)
                value.texts.resize(at + 1);
            value.texts[at] = text ? text : "";
            value.present = true;
            break;
        case CHART_SHORT_VEC:
            if (value.shorts.size() <= at)
                value.shorts.resize(at + 1, CHART_UNSET);
            value.shorts[at] = static_cast<short>(number);
            value.present = true;
            break;
        default: return -1;
        }
        // Setting source 2 of a chart with two sets to "" first grows the vector to three; the
        // empty element is then dropped again so that the count stays two.
        if (item.code == CI_Y_SOURCE) {
            exists = !value.texts[at].empty();
            if (existed != exists)
                adjust_data_sets(chart, index, exists);
            else if (!exists && at + 1 == value.texts.size())
                value.texts.pop_back(); // an empty source past the data sets adds none
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // text_lines and text_columns are emptied on every stored change, so nothing kept there
    // outlives the values it was made from.
    chart->items->text_lines.clear();
    chart->items->text_columns = 0;
    // An area without an owner is not marked dirty, but the change request below is sent all the
    // same.
    if (chart->area && chart->area->head.owner)
        sm_area_mark_dirty(chart->area);
    ChangedRecord changed{4, chart->area, 0};
    pi_control(kRequestChanged, 58, &changed);
    return 0;
}

// Fills gaps and never replaces a set value. Unset numbers get their default in any case, while
// empty texts get theirs only with force or when the item is required.
int sm_chart_fill_defaults(SmChart *chart, int force)
{
    if (!chart || !chart->items)
        return -1;
    const ChartItem *table = chart_item_table();
    try {
        int count = sm_chart_count(chart);
        for (int row = 0; row < kChartItemCount; row++) {
            const ChartItem &item = table[row];
            ChartValue &value = value_at(chart, row);
            bool wanted = force || (item.flags & CHART_F_REQUIRED);
            std::size_t elements = is_axis_item(item) ? kChartAxes : static_cast<std::size_t>(count);
            switch (chart_kind(item)) {
            case CHART_TEXT:
                if (value.text.empty() && wanted)
                    value.text = sm_chart_default_text(chart, row);
                break;
            case CHART_SHORT:
                if (value.value == CHART_UNSET)
                    value.value = sm_chart_default_value(row, 0);
                break;
            case CHART_TEXT_VEC:
                // The value source defines how many data sets there are, so filling it would alter
                // the count this loop works with.
                if (item.code == CI_Y_SOURCE)
                    break;
                if (value.texts.size() < elements)
                    value.texts.resize(elements);
                for (std::size_t i = 0; i < elements; i++)
                    if (value.texts[i].empty() && wanted)
                        value.texts[i] = sm_chart_default_text(chart, row);
                value.present = true;
                break;
            case CHART_SHORT_VEC:
                if (value.shorts.size() < elements)
                    value.shorts.resize(elements, CHART_UNSET);
                for (std::size_t i = 0; i < elements; i++)
                    if (value.shorts[i] == CHART_UNSET)
                        value.shorts[i] = sm_chart_default_value(row, static_cast<int>(i));
                value.present = true;
                break;
            default: break;
            }
        }
    } catch (const std::bad_alloc &) {
        // The items may be half filled by now, so they are dropped as a whole. The record itself
        // remains with a null items pointer, which the accessors treat as no values.
        sm_chart_free_items(chart);
        return -1;
    }
    return 0;
}

namespace {

// The chart and item a property request names: 0, or the error to answer.
int requested_item(PropRequest *request, SmChart *&chart, int &row, int &index)
{
    chart = request && request->object ? sm_chart_of(static_cast<SmArea *>(request->object)) : nullptr;
    if (!chart || !chart->items)
        return PR_E_OBJ_TYPE;
    row = sm_chart_item_by_prop(request->prop, request->item, &index);
    return row < 0 ? PR_E_PROP : 0;
}

} // namespace

// An item that does not apply to the chart at present is refused even when a value is stored for
// it.
extern "C" int sm_chart_prop_get(PropRequest *request)
{
    SmChart *chart = nullptr;
    int row = 0, index = 0;
    if (int error = requested_item(request, chart, row, index))
        return error;
    if (int applies = sm_chart_item_applies(chart, row, index))
        return applies;
    const ChartItem &item = chart_item_table()[row];
    const char *text = nullptr;
    int number = 0;
    sm_chart_item_get(chart, row, index, &number, &text);
    if (chart_is_text(item)) {
        request->type = PR_TYPE_STR;
        // Points into the chart record and is not a copy; setting the item again can make it
        // invalid.
        request->sval = text;
    } else {
        request->type = PR_TYPE_INT;
        request->ival = sm_chart_value_to_prop(item.code, number);
    }
    return 0;
}

// Tests only the index bounds and not whether the item applies, so properties can be set in any
// order, for instance a title size before the title. A text item also accepts numbers, and a
// numeric item accepts a text that is wholly a number.
extern "C" int sm_chart_prop_set(PropRequest *request)
{
    SmChart *chart = nullptr;
    int row = 0, index = 0;
    if (int error = requested_item(request, chart, row, index))
        return error;
    const ChartItem &item = chart_item_table()[row];
    if (int bounds = index_allowed(chart, item, index))
        return bounds;
    std::string text;
    int number = 0;
    if (chart_is_text(item)) {
        if (request->type == PR_TYPE_STR)
            text = request->sval ? request->sval : "";
        else if (request->type == PR_TYPE_DBL)
            text = format_number(request->dval);
        else
            text = std::to_string(request->ival);
    } else {
        long value = request->ival;
        if (request->type == PR_TYPE_STR) {
            char *end = nullptr;
            value = std::strtol(request->sval ? request->sval : "", &end, 10);
            if (!request->sval || end == request->sval || *end)
                return PR_E_PROP_VAL;
        } else if (request->type == PR_TYPE_DBL) {
            // The fraction is cut off: 2.9 is taken as 2.
            value = static_cast<long>(request->dval);
        }
        // The record holds shorts, and a larger number would be changed silently when it is
        // stored.
        if (value < SHRT_MIN || value > SHRT_MAX)
            return PR_E_PROP_VAL;
        number = sm_chart_value_from_prop(item.code, static_cast<int>(value));
    }
    // The last argument keeps messages off the screen and at the same time switches on the
    // value-list check for numeric items.
    if (sm_chart_item_validate(chart, row, index, number, text.c_str(), 0) != 0)
        return PR_E_PROP_VAL;
    int stored = sm_chart_item_set(chart, row, index, number, text.c_str());
    return stored == 0 ? 0 : stored == PR_E_PROP_ITEM ? PR_E_PROP_ITEM : PR_E_ERROR;
}
