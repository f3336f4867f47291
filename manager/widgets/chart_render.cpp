// Drawing a chart: the chart record and the data of the fields it names become the chart
// library's sequence of calls (colours, font, data, type, titles, legend, then the pie or the
// data-set styles and axes). The record is never changed by drawing: defaults are filled on a
// copy. Every call's status goes through sm_chart_check; a failing call does not stop the
// sequence.
#include "manager/widgets/chart_render.h"
#include "manager/widgets/chart_record.h"

#include "vnt/rw_hooks.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_field.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_prop.h"

#include "foundation/hooks/pi_hooks.h"
#include "foundation/os/chart_library.h"
#include "manager/display/sm_display_texts.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kRequestRedraw = 3850;
constexpr int kRequestBlackOnWhite = 5120;
constexpr int kRequestFontFace = 4613;
// Stands in for an empty occurrence in a joined list. Without it two blanks would run together,
// words_of would drop the gap, and each later value would move up one place.
constexpr const char *kMissingValue = ".000012312";

// Library colour number of each palette entry, 0 to 15. send_colours defines the colours under
// these numbers and data_colour looks them up again, so both must use this one table. Entry 4, for
// example, is colour 1.
const int kSlotNumbers[16] = {8, 4, 2, 6, 1, 5, 12, 16, 17, 13, 11, 15, 10, 14, 3, 7};
const std::array<int, 3> kPalette[16] = {
    {0, 0, 0},      {0, 0, 168},    {0, 168, 0},    {0, 168, 168},  {168, 0, 0},    {168, 0, 168},
    {168, 84, 0},   {168, 168, 168}, {84, 84, 84},  {84, 84, 255},  {84, 255, 84},  {84, 255, 255},
    {255, 84, 84},  {255, 84, 255}, {255, 255, 84}, {255, 255, 255}};
// Replaces the red, green and blue of the palette entry with the same index when the chart is
// printed, so entry 4 comes out as 54, 54, 54.
const int kGreys[16] = {0, 32, 39, 46, 54, 61, 68, 76, 83, 91, 98, 105, 113, 120, 127, 255};
// Palette entries the data sets take in turn when printing, in place of the chart's own colours.
// Entries 0 and 15 are left out because a printed chart uses them as foreground and background.
const int kPrintOrder[12] = {4, 11, 14, 13, 1, 3, 12, 2, 9, 5, 10, 7};
const int kPatterns[12] = {1, 15, 3, 14, 4, 6, 10, 2, 13, 5, 11, 16};
const char *const kSamples[4] = {"10 20 40 50 80", "45 45 45 45 45", "90 80 50 40 20", "30 30 20 20 10"};

struct FontName {
    const char *name;
    int font;
};
const FontName kFonts[] = {{"Default", 1},        {"GRAPH Stroke", 0},  {"GRAPH Simplex", 1},
                           {"GRAPH Duplex", 2},   {"GRAPH Complex", 3}, {"GRAPH Triplex", 4},
                           {"GRAPH Greek", 5},    {"GRAPH Script", 6},  {"GRAPH Gothic", 7},
                           {"GRAPH Swiss", 8},    {"GRAPH Swisslt", 9}, {"GRAPH Swissbd", 10}};

struct SegmentStyle {
    const char *name;
    int stored;
};
// Style names a segment style source may hold, with the stored value that sm_chart_lib_code then
// translates: "Explode" is 35 and becomes 1. Two names share 36.
const SegmentStyle kSegmentStyles[] = {
    {"Normal", 34}, {"Explode", 35}, {"Prev", 36}, {"With Prev", 36}, {"Hidden", 37}};

bool same_name(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop also ends where the shorter name ends, so the names match only if both end there;
    // "Prev" does not match "Previous".
    return *a == *b;
}

// True between a successful Begin and the matching End. sm_chart_render refuses to draw without
// it.
bool started = false;
// Set by a failed start or by mode 2 of start_stop. From then on start_stop answers 0 at once,
// until sm_chart_lib_reset clears it.
bool failed_for_good = false;
// Remembers that some library call failed. sm_chart_render does not report such failures, so
// sm_chart_render_to clears this before drawing and reads it afterwards.
bool call_failed = false;

ChartArg I(long value) { return {CHART_ARG_INT, value, 0, nullptr, nullptr}; }
ChartArg R(double value) { return {CHART_ARG_REAL, 0, value, nullptr, nullptr}; }
// Only the pointer is kept, so the text must outlive the library call. A temporary string written
// inside the call's own argument list lives long enough.
ChartArg Tx(const char *text) { return {CHART_ARG_TEXT, 0, 0, text, nullptr}; }
ChartArg Tx(const std::string &text) { return Tx(text.c_str()); }
ChartArg Out(int *out) { return {CHART_ARG_OUT_INT, 0, 0, nullptr, out}; }

int call_list(int ordinal, const char *tag, const std::vector<ChartArg> &args)
{
    // No module, an ordinal outside the table and an empty table entry all give status -1, and so
    // take the same path as a failure reported by the library. The tag goes both to the procedure
    // and to the check.
    const ChartLibModule *module = chart_lib_module();
    ChartLibProc proc = module && ordinal >= 0 && ordinal < kChartLibOrdinals ? module->procs[ordinal] : nullptr;
    int status = proc ? proc(tag, args.data(), static_cast<int>(args.size())) : -1;
    if (status < 0)
        call_failed = true;
    return sm_chart_check(status, tag);
}

int call(int ordinal, const char *tag, std::initializer_list<ChartArg> args)
{
    return call_list(ordinal, tag, std::vector<ChartArg>(args));
}

void err_line(const char *text) { sm_err_print(text, 1); }

double number_of(const std::string &text) { return std::strtod(text.c_str(), nullptr); }
// Number texts go to the library as whole tenths: "1.25" gives 12 and an empty text gives 0. The
// small addition keeps a product that lands just under a whole number from being cut to the one
// below.
int tenths(const std::string &text) { return static_cast<int>(number_of(text) * 10 + 1e-6); }

bool design_mode() { return sm_inquire(I_INXFORM) != 0; }

// ---- the graph files and the library's start ----

std::vector<std::string> search_dirs()
{
    // The startup path comes first, so its directories win over those of the second setting. Both
    // are split at | and ;, and empty pieces are dropped.
    std::vector<std::string> dirs;
    for (int which : {SM_OS_STARTUP_PATH, SM_OS_PATH}) {
        const char *path = sm_os_setting(which);
        std::string part;
        for (const char *at = path ? path : ""; ; at++) {
            // The end of the text is handled like a separator, so the last directory is stored
            // before the loop stops.
            if (*at == '|' || *at == ';' || !*at) {
                if (!part.empty())
                    dirs.push_back(part);
                part.clear();
                if (!*at)
                    break;
            } else {
                part += *at;
            }
        }
    }
    return dirs;
}

bool file_exists(const std::string &name)
{
    std::FILE *file = std::fopen(name.c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

void find_graph_files()
{
    // An IPT that is already set is left alone. Otherwise the first search directory holding
    // grafcap becomes IPT; if none does, IPT stays unset and start_stop takes that as a failed
    // start.
    const char *ipt = std::getenv("IPT");
    if (ipt && *ipt)
        return;
    for (const std::string &dir : search_dirs()) {
        if (file_exists(dir + "/grafcap")) {
            // The environment keeps a copy: a scratch buffer handed to putenv would be reused.
            sm_setenv("IPT", dir.empty() ? "." : dir.c_str());
            return;
        }
    }
}

int start_stop(int mode)
{
    // Mode 1 starts the library, any other mode stops it, and mode 2 also bars every later start.
    // Asking for the state it is already in makes no library call. The result is 1 when the
    // library is running afterwards.
    if (failed_for_good)
        return 0;
    bool failed = false;
    if (mode == 1 && !started) {
        find_graph_files();
        const char *ipt = std::getenv("IPT");
        if (!ipt || !*ipt) {
            err_line("sm_ChartWarning: missing graph files in $SMPATH");
            failed = true;
        } else {
            int status = call(8, "Begin", {});
            // Only -1 gets this message, but every negative status counts as a failed start.
            if (status == -1)
                err_line("sm_ChartWarning: probably due to missing graph files in $PATH (gdsp)");
            failed = status < 0;
            // The hook is set only once Begin has succeeded, so a failed start leaves it as it
            // was.
            if (!failed)
                sm_chart_rename_hook = sm_chart_hook;
        }
    } else if (mode != 1 && started) {
        call(21, "End", {});
    }
    // A failed start is treated like mode 2: later requests return 0 at once instead of searching
    // for the files and printing the warning again.
    if (mode == 2 || failed) {
        failed_for_good = true;
        started = false;
    } else {
        started = mode == 1;
    }
    return started ? 1 : 0;
}

// ---- sources ----

char separator_of(char c) { return (std::ispunct(static_cast<unsigned char>(c)) || c == ' ') ? c : ' '; }

void replace_char(std::string &text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

// The occurrences of the field a source names, each a plain number when the field has an
// amount format; empty occurrences read as the missing-value text.
std::string field_values(const std::string &name, char separator)
{
    std::string joined;
    int count = sm_n_num_occurs(name.c_str());
    for (int k = 1; k <= count; k++) {
        // A null result sends the reading on to the field's ordinary text. If that is null too,
        // the occurrence counts as empty.
        const char *text = sm_i_strip_amt_ptr(name.c_str(), k, nullptr);
        if (!text)
            text = sm_i_fptr(name.c_str(), k);
        std::string value = text ? text : "";
        // Blanks are trimmed at both ends before the test for empty, so an occurrence of blanks
        // only also becomes the missing-value text. With a blank separator, the occurrences "5",
        // "" and "7" give "5 .000012312 7".
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        std::size_t first = value.find_first_not_of(' ');
        value = first == std::string::npos ? "" : value.substr(first);
        if (k > 1)
            joined += separator;
        joined += value.empty() ? kMissingValue : value;
    }
    return joined;
}

std::vector<std::string> words_of(const std::string &list, char separator)
{
    // A run of blanks counts as one separator, while any other separator keeps the empty words
    // between. "a||b" split at | gives three words, the middle one empty. An empty word at the
    // very end is dropped in either case.
    std::vector<std::string> words;
    std::string word;
    for (char c : list) {
        if (c == separator) {
            if (!word.empty() || separator != ' ')
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

std::vector<int> source_codes(const std::string &source)
{
    std::vector<std::string> names;
    if (source.empty())
        return {};
    if (source[0] == '=') {
        // A punctuation mark or blank right after the = is the separator and is skipped; with
        // anything else there, the list is split at blanks. "=,Normal,Explode" and "=Normal
        // Explode" both give the codes 0 and 1.
        char separator = source.size() > 1 ? separator_of(source[1]) : ' ';
        std::string rest = source.substr(source.size() > 1 && separator == source[1] ? 2 : 1);
        names = words_of(rest, separator);
    } else {
        int count = sm_n_num_occurs(source.c_str());
        for (int k = 1; k <= count; k++) {
            const char *text = sm_i_fptr(source.c_str(), k);
            std::string value = text ? text : "";
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            // Empty occurrences are kept, so that the position in the list still matches the
            // segment number.
            names.push_back(value);
        }
    }
    std::vector<int> codes;
    for (const std::string &name : names) {
        // A name not in the table, an empty one included, counts as Normal (34).
        int stored = 34;
        for (const SegmentStyle &style : kSegmentStyles)
            if (same_name(style.name, name.c_str()))
                stored = style.stored;
        codes.push_back(sm_chart_lib_code(stored));
    }
    return codes;
}

// Keeps the first n words of a blank-separated list.
std::string first_words(const std::string &list, int n)
{
    // A list that is short enough is returned exactly as it came; a longer one is rebuilt with
    // single blanks. With n = 0 the result is empty.
    std::vector<std::string> words = words_of(list, ' ');
    if (static_cast<int>(words.size()) <= n)
        return list;
    std::string cut;
    for (int i = 0; i < n; i++)
        cut += (i ? " " : "") + words[static_cast<std::size_t>(i)];
    return cut;
}

// ---- drawing ----

struct Drawing {
    // The filled copy made by sm_chart_render, not the area's own record. The steps store the
    // foreground, base text size and segment count in its items for later steps.
    SmChart *chart;
    SmArea *area;
    bool printing;
    short type;
    // At most 1 for a pie, whatever the record holds.
    int data_sets;
    // Set by send_legend and read by send_data_styles, so the legend has to be sent first.
    bool legend;
};

bool is_printing(SmArea *area)
{
    if (!sm_rw_get_ctrl_hook())
        return false;
    return sm_rw_ctrl(RW_OP_REPORT_SCREEN, 0, area->head.owner, 0) != 0;
}

// A missing value (-2) lies outside the translation ranges and goes to the library as -1.
int lib_of(const SmChart *chart, int code, int index = 0) { return sm_chart_lib_code(chart_short(chart, code, index)); }

// Filled in by the platform in answer to kRequestBlackOnWhite: first the three foreground parts,
// then the three background parts.
struct AreaColours {
    int foreground[3];
    int background[3];
};

void send_colours(Drawing &d)
{
    for (int i = 0; i < 16; i++) {
        std::array<int, 3> rgb = kPalette[i];
        if (d.printing)
            rgb = {kGreys[i], kGreys[i], kGreys[i]};
        call(141, "Color/ds", {I(kSlotNumbers[i]), I(rgb[0]), I(rgb[1]), I(rgb[2]), I(0)});
    }
    std::array<int, 3> fg{}, bg{};
    AreaColours given{};
    // A printed chart is black on white without asking the platform. A nonzero answer from the
    // platform means the same; on zero, the colours it put into the structure are used.
    if (d.printing || (pi_control_installed() && pi_control(kRequestBlackOnWhite, 0, &given) != 0)) {
        fg = kPalette[0], bg = kPalette[15];
    } else if (pi_control_installed()) {
        fg = {given.foreground[0], given.foreground[1], given.foreground[2]};
        bg = {given.background[0], given.background[1], given.background[2]};
    } else {
        // Bits 0 to 2 choose the foreground and 0x80 adds 8; bits 8 to 10 and 0x8000 do the same
        // for the background. An attribute of 0x0187 gives foreground entry 15 and background
        // entry 1.
        unsigned attr = d.area->attr;
        int fg_index = static_cast<int>((attr & 7) + ((attr & 0x80) ? 8 : 0));
        int bg_index = static_cast<int>(((attr >> 8) & 7) + ((attr & 0x8000) ? 8 : 0));
        fg = kPalette[fg_index], bg = kPalette[bg_index];
    }
    // The result is the number by which later calls name this colour. The legend border and the
    // axes read it from the items, so the colours must be sent before them.
    int foreground = call(143, "Color/fg", {I(fg[0]), I(fg[1]), I(fg[2]), I(0)});
    int background = call(143, "Color/bg", {I(bg[0]), I(bg[1]), I(bg[2]), I(0)});
    d.chart->items->foreground = foreground;
    call(10, "ChartAppear", {I(background), I(background), I(0), I(0), I(0), I(1000), I(1000)});
    // The current font and style are read first and sent back unchanged, so that only the text
    // colour is altered.
    int font = 0, style = 0, spare = 0;
    call(85, "TextFont/Get", {Out(&font), Out(&style), Out(&spare)});
    call(41, "TextFont/Color", {I(font), I(style), I(foreground)});
}

void send_font(Drawing &d)
{
    // Kept in the items because the titles, legend and data styles change the text size and then
    // return to this one.
    d.chart->items->base_text_size = tenths(chart_text(d.chart, CI_TEXT_SIZE));
    call(45, "TextSize/init", {I(d.chart->items->base_text_size)});
    // An area without a screen has no object id to ask for font properties, so the library's
    // current font stays.
    int id = d.area->head.owner ? pr_obj_id(0, d.area) : 0;
    if (id <= 0)
        return;
    const char *name = sm_prop_get_str(id, PR_FONT_NAME);
    std::string font_name = name ? name : "";
    auto flag = [&](int prop) { return sm_prop_get_int(id, prop) == 1; };
    for (const FontName &font : kFonts) {
        if (same_name(font.name, font_name.c_str())) {
            // The library's own fonts and the platform faces below number their styles
            // differently: bold is 2 here and 8 there, underlined 4 here and 0x10 there.
            int style = (flag(PR_ITALIC) ? 1 : 0) | (flag(PR_BOLD) ? 2 : 0) | (flag(PR_UNDERLINED) ? 4 : 0);
            call(41, "TextFont", {I(font.font), I(style), I(0)});
            return;
        }
    }
    if (pi_control_installed() && pi_control(kRequestFontFace, 0, d.area) == 3) {
        // Only the part of the font name before the first hyphen is sent as the face; a name
        // without a hyphen goes whole.
        std::string face = font_name.substr(0, font_name.find('-'));
        int style = (flag(PR_ITALIC) ? 1 : 0) | (flag(PR_BOLD) ? 8 : 0) | (flag(PR_UNDERLINED) ? 0x10 : 0);
        call(50, "TextFace", {Tx(face), I(style), I(0)});
    }
}

void send_data(Drawing &d)
{
    bool xy = d.type == CT_XY;
    int limit = -1;
    const std::string &x_maximum = chart_text(d.chart, CI_AXIS_MAX, 0);
    // For bar and high-low charts the X maximum is a count of values, not a bound: with "5" only
    // the first five values of each data set are sent. -1 means no limit.
    if ((d.type == CT_BAR || d.type == CT_HIGH_LOW) && !x_maximum.empty())
        limit = static_cast<int>(number_of(x_maximum));
    std::vector<std::string> lists;
    int sample = 0;
    bool any = false;
    std::string previous_x;
    for (int i = 0; i < d.data_sets; i++) {
        std::string y = sm_chart_source_text(chart_text(d.chart, CI_Y_SOURCE, i), ' ');
        // In design mode a data set without data takes the next sample list. The four lists are
        // used in turn, starting again with the first at the fifth empty set.
        if (y.empty() && design_mode())
            y = kSamples[sample++ % 4];
        if (limit >= 0)
            y = first_words(y, limit);
        // Counted after samples and the limit have been applied, so it matches what is sent.
        // send_pie relies on it and must therefore run after this step.
        if (i == 0)
            d.chart->items->pie_segments = static_cast<int>(words_of(y, ' ').size());
        if (xy) {
            std::string x = sm_chart_source_text(chart_text(d.chart, CI_X_SOURCE, i), ' ');
            // The first data set without X values is numbered 1, 2, 3 and so on, to the count of
            // its Y values; a later one repeats the X values of the set before it.
            if (x.empty())
                x = i == 0 ? sm_chart_default_x_labels(sm_chart_count_words(lists.empty() ? y : lists[1]))
                           : previous_x;
            previous_x = x;
            any = any || !x.empty();
            // For an XY chart each data set sends two lists, X then Y; the other types send Y
            // alone.
            lists.push_back(x);
        }
        any = any || !y.empty();
        lists.push_back(y);
    }
    if (!any)
        return;
    // The count of lists comes first, then the lists themselves. The arguments point into the
    // strings of lists, which is complete by now and must not change before the call.
    std::vector<ChartArg> args{I(static_cast<long>(lists.size()))};
    for (const std::string &list : lists)
        args.push_back(Tx(list));
    call_list(12, "Data", args);
}

void send_type(Drawing &d)
{
    bool with_bar = d.type == CT_BAR || d.type == CT_HIGH_LOW;
    // A bar type is sent only for bar and high-low charts; the others send 0 in its place.
    call(11, "ChartType", {I(sm_chart_lib_code(d.type)), I(with_bar ? lib_of(d.chart, CI_BAR_TYPE) : 0),
                           I(lib_of(d.chart, CI_ORIENTATION)), I(lib_of(d.chart, CI_3D))});
    call(172, "Aspect", {I(0)});
}

void send_titles(Drawing &d)
{
    int horizontal = 0, vertical = 0;
    // The justification in force is read first, because only the vertical part is changed for the
    // titles and both parts are put back at the end.
    call(86, "GetTextJust", {Out(&horizontal), Out(&vertical)});
    call(42, "TextJust/Title", {I(horizontal), I(1)});
    // Falls by a distance that depends on each text's size. A title of size "2" (20 tenths) goes
    // to 1000 - 40 = 960, and a subtitle of size "1.5" then to 960 - 22 = 938. An empty title
    // takes no room.
    int y = 1000;
    const std::string &title = chart_text(d.chart, CI_TITLE);
    if (!title.empty()) {
        int size = tenths(chart_text(d.chart, CI_TITLE_SIZE));
        call(45, "TextSize/title", {I(size)});
        y -= 2 * size;
        call(43, "TextLine/title", {I(1), Tx(title), I(500), I(y)});
    }
    const std::string &subtitle = chart_text(d.chart, CI_SUBTITLE);
    if (!subtitle.empty()) {
        int size = tenths(chart_text(d.chart, CI_SUBTITLE_SIZE));
        call(45, "TextSize/subtitle", {I(size)});
        y -= size * 3 / 2;
        call(43, "TextLine/subtitle", {I(2), Tx(subtitle), I(500), I(y)});
    }
    call(45, "TextSize/reinit", {I(d.chart->items->base_text_size)});
    call(42, "TextJust/Default", {I(horizontal), I(vertical)});
}

double legend_size(const SmChart *chart)
{
    double size = number_of(chart_text(chart, CI_LEGEND_SIZE));
    // Under 0.01 means no legend and is passed on as it is. Other sizes are raised to at least
    // 0.3, so 0.1 is sent as 3 tenths.
    return size < 0.01 ? size : std::max(size, 0.3);
}

void send_legend(Drawing &d)
{
    double size = legend_size(d.chart);
    d.legend = size >= 0.01;
    call(45, "TextSize/Legend", {I(static_cast<int>(size * 10 + 1e-6))});
    bool border = true;
    short placement = chart_short(d.chart, CI_LEGEND_PLACEMENT);
    // With the default placement no LegendStyle call is made, which leaves the placing to the
    // library.
    if (d.legend && placement != LP_DEFAULT) {
        int mode, x, y;
        const std::string &x_position = chart_text(d.chart, CI_LEGEND_X_POS);
        const std::string &y_position = chart_text(d.chart, CI_LEGEND_Y_POS);
        if (placement == LP_LOCATION) {
            mode = lib_of(d.chart, CI_LEGEND_IN_DATA);
            x = lib_of(d.chart, CI_LEGEND_X_LOC), y = lib_of(d.chart, CI_LEGEND_Y_LOC);
        } else if (placement == LP_POSITION && !x_position.empty() && !y_position.empty()) {
            mode = 3;
            x = lib_of(d.chart, CI_LEGEND_X_ANCHOR), y = lib_of(d.chart, CI_LEGEND_Y_ANCHOR);
        } else {
            mode = sm_chart_lib_code(LP_NONE);
            x = sm_chart_lib_code(94), y = sm_chart_lib_code(97);
            border = false;
        }
        call(30, "LegendStyle", {I(mode), I(x), I(y), I(tenths(x_position)), I(tenths(y_position))});
    }
    if (d.legend)
        call(29, "LegendLabels", {Tx(chart_text(d.chart, CI_LEGEND_TITLE)), Tx("")});
    if (d.legend && border) {
        int width = std::atoi(chart_text(d.chart, CI_LEGEND_BORDER).c_str());
        int foreground = d.chart->items->foreground;
        // A border of width 0 is sent with colour 0. A real border must not use that value, so a
        // foreground of 0 is replaced by 8.
        call(28, "LegendAppear", {I(0), I(width ? (foreground ? foreground : 8) : 0), I(width)});
    }
    call(45, "TextSize/reinit", {I(d.chart->items->base_text_size)});
}

void send_pie(Drawing &d)
{
    call(160, "PieCharLabels", {Tx(sm_chart_source_text(chart_text(d.chart, CI_SEG_LABEL_SOURCE), '|'))});
    // The order is label, value, percent, while the item codes run label, percent, value.
    call(162, "PieLabelType", {I(lib_of(d.chart, CI_SEG_LABEL_LOC)), I(lib_of(d.chart, CI_SEG_VALUE_LOC)),
                               I(lib_of(d.chart, CI_SEG_PERCENT_LOC))});
    // The diameter is multiplied by 5, not 10, which gives the radius in tenths: "40" is sent as
    // 200.
    call(32, "PieAppear", {I(tenths(chart_text(d.chart, CI_PIE_X))), I(tenths(chart_text(d.chart, CI_PIE_Y))),
                           I(static_cast<int>(number_of(chart_text(d.chart, CI_PIE_DIAMETER)) * 5 + 1e-6)),
                           I(std::atoi(chart_text(d.chart, CI_PIE_START).c_str())),
                           I(lib_of(d.chart, CI_PIE_DIRECTION)), I(1), I(1)});
    if (chart_short(d.chart, CI_3D) == C3D_YES)
        call(3, "3dPie", {I(std::atoi(chart_text(d.chart, CI_VROT).c_str())), I(tenths(chart_text(d.chart, CI_DEPTH)))});
    // The style list may be shorter than the pie. Segments beyond its end are drawn as Normal, and
    // styles beyond the last segment are ignored.
    std::vector<int> styles = source_codes(chart_text(d.chart, CI_SEG_STYLE_SOURCE));
    int count = d.chart->items->pie_segments;
    for (int i = 0; i < count; i++) {
        int style = static_cast<std::size_t>(i) < styles.size() ? styles[static_cast<std::size_t>(i)]
                                                              : sm_chart_lib_code(34);
        call(34, "PieSegment", {I(i + 1), I(sm_chart_segment_pattern(i, count)), I(0), I(0), I(style)});
    }
}

int data_colour(const Drawing &d, int set)
{
    int entry;
    if (d.printing) {
        // The chart's own colours are ignored on paper, and the order starts again after twelve
        // data sets.
        entry = kPrintOrder[set % 12];
    } else {
        int colour = chart_short(d.chart, CI_BASIC_COLOR, set);
        // Stored colours 0 to 7 are palette entries as they stand, and 128 to 135 are entries 8 to
        // 15; anything else, an unset colour included, becomes entry 0. Colour 130 is entry 10 and
        // so library colour 11.
        entry = colour >= 128 && colour <= 135 ? colour - 120 : colour >= 0 && colour <= 7 ? colour : 0;
    }
    return kSlotNumbers[entry];
}

void send_data_styles(Drawing &d)
{
    bool xy = d.type == CT_XY;
    for (int i = 0; i < d.data_sets; i++) {
        short style = chart_short(d.chart, xy ? CI_XY_STYLE : CI_BAR_STYLE, i);
        bool lined = style == STYLE_LINE || style == STYLE_TREND || style == STYLE_CURVE;
        const std::string &line_width = chart_text(d.chart, CI_LINE_WIDTH, i);
        // Only the line styles have a width. An empty one counts as 1; the other styles send 0.
        int width = lined ? (line_width.empty() ? 1 : std::atoi(line_width.c_str())) : 0;
        short marker = chart_short(d.chart, CI_MARKER, i);
        // Points without a marker would leave nothing to see, so they get a dot. The marker is
        // changed only for this call, not in the items.
        if (style == STYLE_POINT && marker == MARKER_NONE)
            marker = MARKER_DOT;
        call(13, "DataAppear", {I(i + 1), I(lib_of(d.chart, CI_Y_AXIS, i)), I(sm_chart_lib_code(style)),
                                I(data_colour(d, i)), I(0), I(width), I(lib_of(d.chart, CI_LINE_STYLE, i)), I(0),
                                I(sm_chart_lib_code(marker))});
    }
    if (d.legend) {
        std::vector<ChartArg> args{I(0)};
        std::vector<std::string> texts;
        for (int i = 0; i < d.data_sets; i++) {
            texts.push_back(chart_text(d.chart, CI_LEGEND, i));
            // An XY chart sends two lists per data set, so an empty text goes between one legend
            // text and the next. Two sets "A" and "B" send three texts: "A", "" and "B".
            if (xy && i + 1 < d.data_sets)
                texts.emplace_back();
        }
        // The arguments are filled only now, when texts has stopped growing; pointers taken
        // earlier could be left dangling when the vector moves its strings. The count takes the
        // place held for it at the front.
        args[0] = I(static_cast<long>(texts.size()));
        for (const std::string &text : texts)
            args.push_back(Tx(text));
        call_list(27, xy ? "Legend/XY" : "Legend", args);
    }
    call(45, "TextSize/reinit", {I(d.chart->items->base_text_size)});
    if (d.type == CT_BAR || d.type == CT_HIGH_LOW)
        for (int i = 0; i < d.data_sets; i++)
            call(17, "DataValues", {I(i + 1), I(lib_of(d.chart, CI_DATA_VALUE_LOC, i))});
    if (chart_short(d.chart, CI_3D) == C3D_YES) {
        const std::string &h_text = chart_text(d.chart, CI_HROT);
        const std::string &v_text = chart_text(d.chart, CI_VROT);
        int h = std::atoi(h_text.c_str());
        // A rotation that was entered as 0 is sent as 1, while an empty one stays 0.
        if (h == 0 && !h_text.empty())
            h = 1;
        // The library takes the vertical angle measured from the other end: "30" is sent as 60. An
        // entered "90" would give 0 and is sent as 1 instead, or as 89 if no horizontal rotation
        // was given.
        int v = 90 - std::atoi(v_text.c_str());
        if (v == 0 && !v_text.empty())
            v = h_text.empty() ? 89 : 1;
        int depth = std::max(1, tenths(chart_text(d.chart, CI_DEPTH)));
        call(2, "3dAppear", {I(h), I(v), I(depth)});
    }
}

void send_axes(Drawing &d)
{
    int foreground = d.chart->items->foreground;
    for (int axis = 0; axis < kChartAxes; axis++) {
        call(5, "AxisLabel", {I(axis), Tx(chart_text(d.chart, CI_AXIS_LABEL, axis)),
                              I(lib_of(d.chart, CI_AXIS_LABEL_LOC, axis))});
        short scale = chart_short(d.chart, CI_AXIS_SCALE, axis);
        call(7, "AxisType", {I(axis), I(sm_chart_lib_code(scale))});
        const std::string &low = chart_text(d.chart, CI_AXIS_MIN, axis);
        const std::string &high = chart_text(d.chart, CI_AXIS_MAX, axis);
        auto mode = [&](const std::string &bound) {
            // Mode 1 marks a bound as not given, 2 as given. On any scale but 72 a bound of zero
            // or less also counts as not given, so "0" as minimum is used on scale 72 only.
            if (bound.empty() || (scale != 72 && number_of(bound) <= 0))
                return 1;
            return 2;
        };
        call(6, "AxisScale", {I(axis), I(mode(low)), I(mode(high)), R(number_of(low)), R(number_of(high))});
        call(4, "AxisAppear", {I(axis), I(lib_of(d.chart, CI_AXIS_LOCATION, axis)), I(foreground), I(1)});
        call(46, "TickMark", {I(axis), I(0), I(0), I(0), R(number_of(chart_text(d.chart, CI_TICK_MAJOR, axis))),
                              R(number_of(chart_text(d.chart, CI_TICK_MINOR, axis))),
                              I(lib_of(d.chart, CI_TICK_STYLE, axis)), I(lib_of(d.chart, CI_TICK_GRID, axis)),
                              I(foreground), I(std::atoi(chart_text(d.chart, CI_TICK_WIDTH, axis).c_str()))});
        call(150, "TickLabelNumericFormat", {I(axis), I(0), I(12312), I(0), Tx(""), Tx("")});
        const std::string &labels = chart_text(d.chart, CI_TICK_LABEL_SOURCE, axis);
        // The label type is sent in both cases: 2 when the axis takes its labels from a source, 1
        // when it does not.
        if (!labels.empty()) {
            call(152, "TickLabelChar", {I(axis), I(0), Tx(sm_chart_source_text(labels, '|'))});
            call(154, "TickLabelType", {I(axis), I(0), I(2)});
        } else {
            call(154, "TickLabelType", {I(axis), I(0), I(1)});
        }
    }
}

// A source that names an object of the chart's screen (not a literal list).
bool source_refers(const std::string &source, SmScreen *screen, void *object, bool any)
{
    if (source.empty() || source[0] == '=')
        return false;
    // The name ends at the first bracket, dot, at sign or blank, so a source "total[3]" is looked
    // up as total.
    std::string name = source.substr(0, source.find_first_of("[.@ "));
    void *named = screen ? screen_find_object(name.c_str(), screen) : nullptr;
    // A name found on the screen must be the very object that changed. A name that is not found
    // counts as a match only if the caller set any.
    return named ? named == object : any;
}

void redraw_if_source(SmArea *area, void *object, bool any)
{
    const SmChart *chart = sm_chart_of(area);
    if (!chart || !chart->items)
        return;
    SmScreen *screen = area->head.owner;
    // The sources gathered depend on the type and follow what drawing that type reads: X values
    // for XY only, segment labels and styles for a pie, tick labels for the rest.
    short type = chart_type_of(chart);
    std::vector<std::string> sources;
    for (int i = 0; i < sm_chart_count(chart); i++) {
        if (type == CT_XY)
            sources.push_back(chart_text(chart, CI_X_SOURCE, i));
        sources.push_back(chart_text(chart, CI_Y_SOURCE, i));
    }
    if (type == CT_PIE) {
        sources.push_back(chart_text(chart, CI_SEG_LABEL_SOURCE));
        sources.push_back(chart_text(chart, CI_SEG_STYLE_SOURCE));
    } else {
        for (int axis = 0; axis < kChartAxes; axis++)
            sources.push_back(chart_text(chart, CI_TICK_LABEL_SOURCE, axis));
    }
    for (const std::string &source : sources)
        if (source_refers(source, screen, object, any)) {
            // No request for text lines has zero columns, so this makes sm_chart_text_lines draw
            // the text anew next time.
            chart->items->text_columns = 0;
            sm_area_mark_dirty(area);
            pi_control(kRequestRedraw, 0, area);
            // One matching source is enough; going on would request a redraw of the same chart
            // again.
            return;
        }
}

bool is_chart_area(SmArea *area) { return area && (area->flags & AREA_CHART) && sm_chart_of(area); }

} // namespace

// Each row maps an inclusive range of stored values to codes that rise with them: 40 lies in the
// row 38 to 43 starting at 1 and gives 3. A value in no row, such as the unset -2, gives -1.
int sm_chart_lib_code(int stored)
{
    struct Range {
        int first, last, code;
    };
    static const Range ranges[] = {
        {1, 1, 2},   {2, 2, 1},   {3, 3, 3},   {4, 4, 4},   {11, 16, 1}, {17, 17, 2},  {18, 18, 1},
        {19, 20, 0}, {21, 24, 0}, {25, 28, 0}, {29, 31, 0}, {32, 32, 1}, {33, 33, 2},  {34, 37, 0},
        {38, 43, 1}, {44, 49, 0}, {50, 63, 0}, {64, 65, 1}, {66, 68, 0}, {69, 69, 2},  {70, 70, 1},
        {71, 71, 3}, {72, 74, 1}, {75, 75, 0}, {76, 76, 2}, {77, 77, 1}, {78, 78, 3},  {79, 79, 0},
        {80, 80, 2}, {81, 81, 1}, {82, 82, 3}, {83, 86, 0}, {90, 90, 0}, {91, 91, 2},  {92, 92, 1},
        {93, 95, 1}, {96, 96, 3}, {97, 97, 2}, {98, 98, 1}, {99, 101, 1}, {102, 102, 3}, {103, 103, 2},
        {104, 104, 1},
    };
    for (const Range &range : ranges)
        if (stored >= range.first && stored <= range.last)
            return range.code + (stored - range.first);
    return -1;
}

// With 13 segments the last would have pattern 1 again, like segment 0 next to it. As 13 % 12 is
// 1, it takes place (12 + 6) % 12 = 6 instead, pattern 10. With 20 segments (20 % 12 = 8) the
// order simply starts again.
int sm_chart_segment_pattern(int segment, int count)
{
    // Past the first twelve the patterns start again six places on, so that the last segments
    // never lie beside a segment of the same pattern.
    if (segment >= 12 && count % 12 >= 1 && count % 12 <= 6)
        return kPatterns[(segment + 6) % 12];
    return kPatterns[segment % 12];
}

const char *sm_chart_default_x_labels(int n)
{
    // Built once up to the largest count asked for; the terminator moves for smaller ones.
    static std::string labels;
    // ends[n] is the length of the text that holds the first n numbers: for n = 3 that is "1 2 3
    // ", length 6. Entry 0 makes a count of zero or less give an empty text.
    static std::vector<std::size_t> ends{0};
    if (n < 0)
        n = 0;
    while (static_cast<int>(ends.size()) <= n) {
        labels += std::to_string(ends.size()) + " ";
        ends.push_back(labels.size());
    }
    static std::string cut;
    // The result lies in a buffer shared by all calls, so a caller must copy it before the next
    // call.
    cut.assign(labels, 0, ends[static_cast<std::size_t>(n)]);
    return cut.c_str();
}

int sm_chart_count_words(const std::string &list)
{
    int count = static_cast<int>(words_of(list, ' ').size());
    // A single value is counted as two, so the default X values for it are "1 2 "; an empty list
    // still gives 0.
    return count == 1 ? 2 : count;
}

std::string sm_chart_source_text(const std::string &source, char separator)
{
    if (source.empty())
        return "";
    if (source[0] == '=') {
        char from = source.size() > 1 ? separator_of(source[1]) : ' ';
        // A punctuation separator after the = is dropped, but a blank there is kept. With | as the
        // target, "=,a,b" gives "a|b" and "= a b" gives "|a|b", whose first entry is empty.
        std::string rest = source.substr(source.size() > 1 && from == source[1] && from != ' ' ? 2 : 1);
        replace_char(rest, from, separator);
        return rest;
    }
    return field_values(source, separator);
}

extern "C" int sm_chart_render(SmArea *area)
{
    // A library that is not running is the only case with a negative result; an area without chart
    // items, a failed copy and a finished drawing all return 0.
    if (!started)
        return -7;
    SmChart *chart = sm_chart_of(area);
    if (!chart || !chart->items)
        return 0;
    // An attached chart file takes the place of the whole record: it is opened and none of the
    // items are used.
    if (!chart->items->chart_file.empty()) {
        call(99, "New", {});
        call(31, "Open", {Tx(chart->items->chart_file), I(0)});
        return 0;
    }
    SmChart copy{};
    copy.area = area;
    copy.object_id = chart->object_id;
    copy.items = new (std::nothrow) ChartItems;
    if (!copy.items)
        return 0;
    // Frees the copied items on every way out of the function from here on, the early returns
    // included.
    struct Owner {
        SmChart &chart;
        ~Owner() { sm_chart_free_items(&chart); }
    } owner{copy};
    if (sm_chart_copy_items(chart, &copy, 0) != 0)
        return 0;
    // Read before the defaults are filled, because the number of sample sources depends on it: a
    // high-low chart gets two, the others one.
    short type = chart_type_of(&copy);
    if (design_mode() && sm_chart_count(&copy) == 0) {
        // A source naming no field: the sample lists stand in for its data. Set on the copy
        // directly, so that the display is not told of a change to the chart.
        std::vector<std::string> &sources = copy.items->values[static_cast<std::size_t>(sm_chart_item_by_code(CI_Y_SOURCE))].texts;
        sources.assign(type == CT_HIGH_LOW ? 2 : 1, "@chart_sample");
    }
    if (sm_chart_fill_defaults(&copy, 1) != 0)
        return 0;
    // Type and data-set count are read after the defaults, which may have changed both.
    Drawing d{&copy, area, false, chart_type_of(&copy), 0, false};
    d.printing = is_printing(area);
    d.data_sets = sm_chart_count(&copy);
    if (d.type == CT_PIE)
        d.data_sets = std::min(d.data_sets, 1);
    // The order matters: colours give the foreground, the font step the base text size, the data
    // step the segment count and the legend step the legend flag, and later steps use each of
    // them.
    call(99, "New", {});
    send_colours(d);
    send_font(d);
    send_data(d);
    send_type(d);
    send_titles(d);
    send_legend(d);
    if (d.type == CT_PIE) {
        send_pie(d);
    } else {
        send_data_styles(d);
        send_axes(d);
    }
    return 0;
}

extern "C" int sm_chart_render_to(SmArea *area, const char *target, const char *driver)
{
    if (!is_chart_area(area))
        return -2;
    // The answer is not tested here, because sm_chart_render returns -7 by itself if the library
    // is not running.
    sm_ChartWarning(1);
    call_failed = false;
    int result = sm_chart_render(area);
    if (result < 0)
        return result;
    std::string name = driver ? driver : "";
    // This driver name saves the chart itself into the target; any other is taken as an output
    // device, which is chosen first and then drawn to.
    if (name == "daveveraR") {
        call(36, "Save/Dump", {Tx(target ? target : "")});
    } else {
        call(18, "Device/Dump", {Tx(name), Tx(target ? target : "")});
        call(20, "Draw/Dump", {I(1)});
    }
    return call_failed ? -3 : 0;
}

extern "C" int sm_chart_attach_file(SmArea *area, const char *file, const char *driver)
{
    if (!is_chart_area(area))
        return -2;
    // Only the one driver's files can be attached. A null or empty file name detaches the present
    // file and needs no driver.
    if (file && *file && (!driver || std::strcmp(driver, "daveveraR") != 0))
        return -14;
    try {
        sm_chart_of(area)->items->chart_file = file ? file : "";
        // Makes the stored text lines stale, since they were drawn for the previous content.
        sm_chart_of(area)->items->text_columns = 0;
    } catch (const std::bad_alloc &) {
        return -1;
    }
    pi_control(kRequestRedraw, 0, area);
    return 0;
}

extern "C" int sm_chart_draw_file(const char *file, const char *driver, const char *target,
                                  const char *device)
{
    if (!driver || std::strcmp(driver, "daveveraR") != 0)
        return -14;
    if (!sm_ChartWarning(1))
        return -4;
    int status = call(31, "Open", {Tx(file ? file : ""), I(0)});
    // A library failure is returned with its sign turned, so a status of -5 comes back as 5.
    if (status < 0)
        return -status;
    std::string name = device ? device : "";
    if (name != "wmf") {
        status = call(18, "Device", {Tx(name), Tx(target ? target : "")});
        if (status >= 0)
            status = call(20, "Draw", {I(1)});
        return -status;
    }
    if (!pi_control_installed())
        return -14;
    int result = pi_control(4616, 0, const_cast<char *>(target ? target : ""));
    // Here 0 from the platform is not success: it is returned as 14, while -18 is returned as 0
    // and other answers pass unchanged.
    return result == 0 ? 14 : result == -18 ? 0 : result;
}

extern "C" void sm_chart_redraw_sources(void *object, int any)
{
    // The screen editor, which alone sets design mode, keeps its own list of the screens it
    // has open; without it no chart is redrawn in design mode.
    if (!started || design_mode())
        return;
    for (SmScreen *window = sm_top_window; window; window = window->below)
        for (SmArea *area = window->areas; area; area = area->next)
            if (area->flags & AREA_CHART)
                redraw_if_source(area, object, any != 0);
}

// The least the library's text device lays a plot into.
constexpr int kPlotColumns = 8, kPlotRows = 4;

const std::vector<std::string> &sm_chart_text_lines(SmArea *area, int columns, int rows)
{
    // The function returns a reference, so the empty answer needs a vector that outlives the call.
    static const std::vector<std::string> none;
    SmChart *chart = sm_chart_of(area);
    if (!chart || !chart->items || columns < 1 || rows < 1)
        return none;
    ChartItems &items = *chart->items;
    // The lines are kept for one size only. Asking for another size draws them again, and so does
    // a change that has set text_columns to 0.
    if (items.text_columns == columns && items.text_rows == rows)
        return items.text_lines;
    items.text_lines.clear();
    // The size is noted before drawing, so an attempt that fails is remembered as well: the same
    // size returns the empty lines until something resets text_columns.
    items.text_columns = columns, items.text_rows = rows;
    // Too small for the plot: the chart shows what fits of its titles, centred.
    if (columns < kPlotColumns || rows < kPlotRows) {
        for (int code : {CI_TITLE, CI_SUBTITLE}) {
            const std::string &text = chart_text(chart, code);
            if (text.empty() || static_cast<int>(items.text_lines.size()) >= rows)
                continue;
            std::string line = text.substr(0, static_cast<std::size_t>(columns));
            // Half of the free room goes in front, rounded down: a text of 3 characters in 7
            // columns gets 2 blanks.
            line.insert(0, static_cast<std::size_t>((columns - static_cast<int>(line.size())) / 2), ' ');
            items.text_lines.push_back(line);
        }
        return items.text_lines;
    }
    if (!sm_ChartWarning(1))
        return items.text_lines;
    char name[512];
    if (!sm_tmpnam_suffix(name, sizeof name, ".txt"))
        return items.text_lines;
    // The size in characters has to be set before the dump below, which lays out the plot for it.
    call(53, "WinDevice", {I(columns), I(rows)});
    // The file is read only if every library call succeeded, so a half-drawn chart leaves no
    // lines.
    if (sm_chart_render_to(area, name, "txt") == 0) {
        std::FILE *file = std::fopen(name, "rb");
        char line[512];
        while (file && std::fgets(line, sizeof line, file) && static_cast<int>(items.text_lines.size()) < rows) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            items.text_lines.push_back(text.substr(0, static_cast<std::size_t>(columns)));
        }
        if (file)
            std::fclose(file);
    }
    // Reached whether or not the dump succeeded, so the temporary file does not stay behind.
    std::remove(name);
    return items.text_lines;
}

extern "C" int sm_chart_lib_state(void) { return started ? 1 : 0; }

extern "C" int sm_chart_hook(int code, int argument, void *data)
{
    // Codes 0 and 1 stop and start the library, 2 redraws the charts that use the object in data,
    // with argument as the any flag, and 3 stores the running state in the int that data points
    // to. Other codes are handed back unchanged.
    switch (code) {
    case 0: return sm_ChartWarning(0);
    case 1: return sm_ChartWarning(1);
    case 2: sm_chart_redraw_sources(data, argument); return 0;
    case 3:
        if (data)
            *static_cast<int *>(data) = started ? 1 : 0;
        return 0;
    default: return code;
    }
}

extern "C" void sm_chart_lib_shutdown(void)
{
    // End has to come before the unloading, because its procedure lives in the module.
    if (started)
        call(21, "End/Exit", {});
    started = false;
    chart_lib_unload();
}

void sm_chart_lib_reset()
{
    // Goes further than a shutdown: it also lifts the bar left by a failed start and removes the
    // hook, so the library can be started afresh.
    sm_chart_lib_shutdown();
    failed_for_good = false;
    call_failed = false;
    sm_chart_rename_hook = nullptr;
}

// This and the entries down to sm_chart_load_dump only pass their arguments on; results and error
// codes are those of the functions they call.
extern "C" int sm_chart_prepare(SmArea *area) { return sm_chart_render(area); }
extern "C" int sm_chart_active(void) { return sm_chart_lib_state(); }
extern "C" void sm_chart_find(void *object, int any) { sm_chart_redraw_sources(object, any); }
extern "C" int sm_chart_dump(SmArea *area, const char *target, const char *driver)
{
    return sm_chart_render_to(area, target, driver);
}
extern "C" int sm_chart_convert(const char *file, const char *driver, const char *target,
                                const char *device)
{
    return sm_chart_draw_file(file, driver, target, device);
}
extern "C" int sm_chart_load_dump(SmArea *area, const char *file, const char *driver)
{
    return sm_chart_attach_file(area, file, driver);
}

// ---- registration ----

#include "manager/widgets/chart_callbacks.h"

namespace {
int stop_at_reset() { return sm_ChartWarning(0); }
void init_at_start() { sm_chart_init_items(); }
} // namespace

void sm_chart_support_install()
{
    chart_starter_install(start_stop);
    // The initialisers go by position, so their order must follow the members of SmChartCallbacks.
    SmChartCallbacks callbacks{sm_chart_lib_shutdown, init_at_start, stop_at_reset};
    sm_chart_callbacks_register(&callbacks);
}
