// The chart record of a chart box (extension 15) and its item table. Every setting of a chart
// is an item: a text, a short, or a vector of either with one element per data set (data-set
// items) or per axis (X, Y1, Y2; the axis items). The one table drives the chart block of the
// screen file, defaults, copying and the chart properties.
#pragma once

#include "screen/objects/sm_screen.h"

#include <array>
#include <string>
#include <vector>

// Item kinds (low four bits) and flags.
enum : unsigned {
    CHART_TEXT = 1,
    CHART_SHORT = 2,
    CHART_TEXT_VEC = 9,
    CHART_SHORT_VEC = 10,
    CHART_KIND_MASK = 0x0f,
    CHART_F_VEC = 0x08,
    CHART_F_DS = 0x10,
    CHART_F_REQUIRED = 0x20,
    CHART_F_INT = 0x40,
    CHART_A_PIE = 0x100,
    CHART_A_BAR = 0x200,
    CHART_A_XY = 0x400,
    CHART_A_HIGH_LOW = 0x800,
    CHART_A_MASK = 0xf00,
};

// Stored values the code tests by name.
enum : short {
    CHART_UNSET = -2,
    CT_PIE = 1, CT_BAR = 2, CT_XY = 3, CT_HIGH_LOW = 4,
    C3D_NO = 19, C3D_YES = 20,
    STYLE_BAR = 38, STYLE_LINE = 39, STYLE_POINT = 40, STYLE_TREND = 41, STYLE_CURVE = 42,
    STYLE_AREA = 43,
    MARKER_NONE = 50, MARKER_DOT = 51,
    LP_LOCATION = 87, LP_POSITION = 88, LP_DEFAULT = 89, LP_NONE = 90,
    AXIS_LOCATION_ZERO = 77,
};

// Item codes.
enum : int {
    CI_X_SOURCE = 1, CI_Y_SOURCE = 2, CI_CHART_TYPE = 6, CI_BAR_TYPE = 7, CI_3D = 8,
    CI_ORIENTATION = 9, CI_TITLE = 10, CI_SUBTITLE = 11, CI_LEGEND = 12, CI_XY_STYLE = 13,
    CI_BAR_STYLE = 14, CI_LINE_STYLE = 15, CI_MARKER = 16, CI_LINE_WIDTH = 17, CI_Y_AXIS = 18,
    CI_SEG_LABEL_SOURCE = 19, CI_SEG_STYLE_SOURCE = 20, CI_PIE_START = 21, CI_PIE_DIRECTION = 22,
    CI_PIE_X = 23, CI_PIE_Y = 24, CI_PIE_DIAMETER = 25, CI_SEG_LABEL_LOC = 26,
    CI_SEG_PERCENT_LOC = 27, CI_SEG_VALUE_LOC = 28, CI_AXIS_MIN = 29, CI_AXIS_MAX = 30,
    CI_AXIS_SCALE = 31, CI_AXIS_LOCATION = 32, CI_AXIS_LABEL = 33, CI_AXIS_LABEL_LOC = 34,
    CI_TICK_MAJOR = 35, CI_TICK_MINOR = 36, CI_TICK_STYLE = 37, CI_TICK_GRID = 38,
    CI_TICK_WIDTH = 39, CI_TICK_LABEL_SOURCE = 40, CI_LEGEND_TITLE = 41,
    CI_LEGEND_BORDER = 42, CI_LEGEND_PLACEMENT = 43, CI_LEGEND_IN_DATA = 44,
    CI_LEGEND_X_LOC = 45, CI_LEGEND_Y_LOC = 46, CI_LEGEND_X_POS = 47, CI_LEGEND_Y_POS = 48,
    CI_LEGEND_X_ANCHOR = 49, CI_LEGEND_Y_ANCHOR = 50, CI_HROT = 51, CI_VROT = 52, CI_DEPTH = 53,
    CI_DATA_VALUE_LOC = 54, CI_TEXT_SIZE = 55, CI_TITLE_SIZE = 56, CI_SUBTITLE_SIZE = 57,
    CI_LEGEND_SIZE = 58, CI_BASIC_COLOR = 59,
};

struct ChartItem {
    int code;
    const char *property;
    unsigned flags;
    const char *default_text;
    short default_value;
};

constexpr int kChartItemCount = 56;
constexpr int kChartMaxDataSets = 12;
constexpr int kChartAxes = 3;

// One item's value; which members are used depends on the kind. A vector is absent until the
// block, a setting or the defaults make it.
struct ChartValue {
    std::string text;
    short value = CHART_UNSET;
    bool present = false;
    std::vector<std::string> texts;
    std::vector<short> shorts;
};

struct ChartItems {
    std::array<ChartValue, kChartItemCount> values; // in table order
    std::string chart_file;  // attached chart file, empty normally
    int foreground = 0;      // used while drawing
    int base_text_size = 0;  // tenths
    int pie_segments = 0;
    // The chart drawn as text for the character display, until a setting changes.
    std::vector<std::string> text_lines;
    int text_columns = 0, text_rows = 0;
};

struct SmChart {
    ExtRecord ext; // type 15
    SmArea *area;
    int object_id;
    ChartItems *items;
};

const ChartItem *chart_item_table();
// Row of the item with the code, -1 when none.
int sm_chart_item_by_code(int code);
// Row of the item a property id names, with the element index it selects; -1 when none.
int sm_chart_item_by_prop(int prop, int item, int *index);
SmChart *sm_chart_of(const SmArea *area);
void sm_chart_init_items();

inline unsigned chart_kind(const ChartItem &item) { return item.flags & CHART_KIND_MASK; }
inline bool chart_is_vector(const ChartItem &item) { return item.flags & CHART_F_VEC; }
inline bool chart_is_text(const ChartItem &item)
{
    return chart_kind(item) == CHART_TEXT || chart_kind(item) == CHART_TEXT_VEC;
}

// Reading values: "" or -2 when missing.
const std::string &chart_text(const SmChart *chart, int code, int index = 0);
short chart_short(const SmChart *chart, int code, int index = 0);
short chart_type_of(const SmChart *chart);

int sm_chart_copy_items(const SmChart *from, SmChart *to, int shallow);
void sm_chart_free_items(SmChart *chart);

// Items: getting, storing, checking and defaults.
int sm_chart_item_applies(const SmChart *chart, int row, int index);
int sm_chart_item_validate(const SmChart *chart, int row, int index, int number, const char *text,
                           int show);
// The message a failing check of the value shows ("" when it passes).
std::string sm_chart_validation_message(const SmChart *chart, int row, int number, const char *text);
// The stored value of an element: a text ("" when missing) or a short (-2 when missing).
int sm_chart_item_get(const SmChart *chart, int row, int index, int *number, const char **text);
int sm_chart_item_set(SmChart *chart, int row, int index, int number, const char *text);
int sm_chart_fill_defaults(SmChart *chart, int force);
int sm_chart_count(const SmChart *chart);
std::string sm_chart_default_text(const SmChart *chart, int row);
short sm_chart_default_value(int row, int index);
int sm_chart_value_to_prop(int code, int value);
int sm_chart_value_from_prop(int code, int value);
// The stored values allowed for a short item (empty: any).
std::vector<short> sm_chart_value_list(int code);
// Checks of whole numbers and numbers; 0 or -1, the message composed into message when failed.
int sm_chart_check_int_range(const char *text, long low, long high, std::string *message);
int sm_chart_check_number(const char *text, double low, double high, bool above,
                          std::string *message);
// "Entry must be between low and high", or with a comparison "Entry must be > low".
std::string sm_chart_range_message(double low, double high, const char *comparison);
// A validation message goes out (the quiet message path) only when show is set.
void sm_chart_message(const std::string &text, int show);
