// The chart library's entry points by ordinal. Each call is logged first, then applied to the
// model; a call with too few arguments or of the wrong kind answers -1 and changes nothing.
#include "platform/chartlib/chartlib.h"
#include "platform/chartlib/chartlib_canvas.h"
#include "platform/chartlib/chartlib_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

// Filled by log_call from each table entry and emptied by chartlib_log_clear alone: neither "New"
// nor unloading touches it, so a sequence can still be read after the library is gone.
std::vector<std::string> call_log;
// Set by ordinal 8 and cleared by 21 or unloading; while it is false, entry refuses the other
// ordinals before apply sees them.
bool started = false;
std::string device, device_target; // "txt", "ppm", "gif", "eps" or "window" (the device record below)
ChartWindowDevice window_device{};
// The next number ordinal 143 hands out. "New" sets it back together with the model, because the
// numbers are keys into that model's colours.
int next_colour = 20;
int text_columns = 64, text_rows = 18; // the text device's size, set by "WinDevice"
// The image export's settings (the web output's GIF pictures), kept until the library unloads.
ChartGifSettings image_settings;
// Kept as a number and turned into a colour at export, so a colour defined or changed after
// ordinal 180 still counts.
int transparent_colour = -1; // a colour number, or -1 for none
constexpr std::size_t kLogLines = 20000;  // a long run keeps the latest calls

// Puts a backslash before quotes and backslashes, so the end of a text stays recognisable in a log
// line: a"b becomes "a\"b". A null text logs as "".
std::string quoted(const char *text)
{
    std::string out = "\"";
    for (const char *at = text ? text : ""; *at; at++) {
        if (*at == '"' || *at == '\\')
            out += '\\';
        out += *at;
    }
    return out + "\"";
}

// Writes one call as a line, for example tag T, ordinal 43, arguments 1 and Sales give: T 43 1
// "Sales". Records and output integers show as &, since an address would differ from run to run
// and spoil comparisons.
void log_call(const char *tag, int ordinal, const ChartArg *args, int count)
{
    std::string line = std::string(tag ? tag : "?") + " " + std::to_string(ordinal);
    for (int i = 0; i < count; i++) {
        const ChartArg &arg = args[i];
        char number[64];
        switch (arg.kind) {
        case CHART_ARG_INT: line += " " + std::to_string(arg.number); break;
        case CHART_ARG_REAL:
            // Narrowing to float first makes the logged number reflect single precision, and %g
            // then keeps six significant digits.
            std::snprintf(number, sizeof number, " %g", static_cast<double>(static_cast<float>(arg.real)));
            line += number;
            break;
        case CHART_ARG_TEXT: line += " " + quoted(arg.text); break;
        default: line += " &"; break;
        }
    }
    // Half the lines go at once, so the costly shift of the vector happens once in 10000 calls
    // instead of on each call at the limit. After a trim the log holds 10001 lines with the new
    // one.
    if (call_log.size() >= kLogLines)
        call_log.erase(call_log.begin(), call_log.begin() + static_cast<long>(kLogLines / 2));
    call_log.push_back(std::move(line));
}

// Checks the leading arguments against one letter each: i integer, r real, t text, p record,
// anything else an output integer. Further arguments are accepted, which lets "Legend" and "Data"
// take lists of any length. Null output and record pointers fail here, so apply may dereference
// them; a null text passes and as_text reads it as empty.
bool kinds(const ChartArg *args, int count, const char *wanted)
{
    int i = 0;
    for (; wanted[i]; i++) {
        if (i >= count)
            return false;
        int kind = wanted[i] == 'i' ? CHART_ARG_INT : wanted[i] == 'r' ? CHART_ARG_REAL
                 : wanted[i] == 't' ? CHART_ARG_TEXT : wanted[i] == 'p' ? CHART_ARG_RECORD : CHART_ARG_OUT_INT;
        if (args[i].kind != kind || (kind == CHART_ARG_OUT_INT && !args[i].out) || (kind == CHART_ARG_RECORD && !args[i].record))
            return false;
    }
    return true;
}

// "window" is left out on purpose of the check: that device is chosen through ordinal 53, which
// also supplies the record draw needs.
bool known_device(const std::string &name) { return name == "txt" || name == "ppm" || name == "gif" || name == "eps"; }

int as_int(const ChartArg &arg) { return static_cast<int>(arg.number); }
std::string as_text(const ChartArg &arg) { return arg.text ? arg.text : ""; }

// Answers whether $IPT/grafcap is a regular file; a directory of that name does not count, and the
// contents are not read. With IPT unset or empty the answer is false.
bool graph_files_present()
{
    const char *dir = std::getenv("IPT");
    if (!dir || !*dir)
        return false;
    std::string file = std::string(dir) + "/grafcap";
    struct stat info{};
    return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Data sets count from 1, the vector from 0. Asking for set 3 first also creates sets 1 and 2 with
// default settings. The caller must have checked that set is at least 1, as set - 1 would wrap
// otherwise; the reference holds until the vector next grows.
ChartModelSeries &series_at(int set)
{
    ChartModel &model = chartlib_model();
    if (model.series.size() < static_cast<std::size_t>(set))
        model.series.resize(static_cast<std::size_t>(set));
    return model.series[static_cast<std::size_t>(set - 1)];
}

// Sends the model to the chosen device. The window is tested before the target because it has no
// target file; for the others an empty target means nothing to draw and counts as success.
int draw()
{
    const ChartModel &model = chartlib_model();
    if (device == "window")
        return chartlib_window_draw(model, window_device);
    if (device_target.empty())
        return 0;
    if (device == "ppm")
        return chartlib_ppm(model, device_target, 320, 240);
    // Default settings here: the size, interlacing and transparency set through ordinals 176, 179
    // and 180 apply to the export of ordinal 175.
    if (device == "gif")
        return chartlib_gif(model, device_target, ChartGifSettings{});
    if (device == "eps")
        return chartlib_eps(model, device_target);
    // Lines end in "\n" on every host, so that a chart drawn anywhere reads the same.
    std::FILE *file = std::fopen(device_target.c_str(), "wb");
    if (!file)
        return -1;
    // The first pass finds out how many lines the whole chart takes. With 18 rows, a title and an
    // axis label, a plot gives 18 + 1 + 1 + 1 = 21 lines, so the second pass asks for 15 plot rows
    // and ends at 18. The plot keeps at least 4 rows, and a pie ignores the height.
    std::string text = chartlib_text(model, text_columns, text_rows);
    // Titles, axis and legend take rows of their own: the plot gives them up.
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (lines > text_rows)
        text = chartlib_text(model, text_columns, text_rows - (lines - text_rows));
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write, and so that a
    // failure to flush the last bytes is reported too.
    return std::fclose(file) == 0 && written ? 0 : -1;
}

// Carries out one call on the model or the settings above. The answer is 0 or -1, except for
// ordinal 143, which returns a colour number.
int apply(int ordinal, const ChartArg *a, int n)
{
    ChartModel &model = chartlib_model();
    switch (ordinal) {
    case 8: // Begin
        if (!graph_files_present())
            return -1;
        started = true;
        return 0;
    case 21: started = false; return 0; // End
    case 99: // New
        // Device, text size and image settings survive, so several charts can go to one device in
        // turn.
        model = ChartModel{};
        next_colour = 20;
        return 0;
    case 31: return kinds(a, n, "t") ? chartlib_open(model, as_text(a[0])) : -1; // Open
    case 18: // Device
        if (!kinds(a, n, "tt") || !known_device(as_text(a[0])))
            return -1;
        // The target is just remembered; draw opens it, so a path that cannot be written shows up
        // there.
        device = as_text(a[0]);
        device_target = as_text(a[1]);
        return 0;
    case 20: return draw(); // Draw
    case 36: return kinds(a, n, "t") ? chartlib_save(model, as_text(a[0])) : -1; // Save
    case 11: // ChartType
        if (!kinds(a, n, "iiii"))
            return -1;
        model.type = as_int(a[0]), model.bar_type = as_int(a[1]);
        model.orientation = as_int(a[2]), model.three_d = as_int(a[3]);
        return 0;
    case 141: // Color/ds
        if (!kinds(a, n, "iiii"))
            return -1;
        model.colours[as_int(a[0])] = {as_int(a[1]), as_int(a[2]), as_int(a[3])};
        return 0;
    case 143: { // Color/fg, Color/bg: a colour number of its own
        if (!kinds(a, n, "iii"))
            return -1;
        // Taken after the argument check, so a refused call uses up no number: the first two good
        // calls after "New" return 20 and 21.
        int colour = next_colour++;
        model.colours[colour] = {as_int(a[0]), as_int(a[1]), as_int(a[2])};
        return colour;
    }
    case 10: // ChartAppear
        if (!kinds(a, n, "ii"))
            return -1;
        model.background = as_int(a[0]);
        return 0;
    case 85: // the text font
        if (!kinds(a, n, "ooo"))
            return -1;
        *a[0].out = 1, *a[1].out = 0, *a[2].out = 0;
        return 0;
    case 41: // TextFont
        // The foreground number is taken once the model has some colour defined; before that it is
        // dropped and the current foreground stays.
        if (kinds(a, n, "iii") && !model.colours.empty())
            model.foreground = as_int(a[2]);
        return 0;
    case 86: // GetTextJust
        if (!kinds(a, n, "oo"))
            return -1;
        *a[0].out = 1, *a[1].out = 1;
        return 0;
    case 43: // TextLine
        if (!kinds(a, n, "it"))
            return -1;
        (as_int(a[0]) == 1 ? model.title : model.subtitle) = as_text(a[1]);
        return 0;
    case 29: // LegendLabels
        if (!kinds(a, n, "t"))
            return -1;
        model.legend_title = as_text(a[0]);
        return 0;
    case 27: // Legend
        if (!kinds(a, n, "i"))
            return -1;
        model.legend.clear();
        // Empty texts are kept, as an XY legend pairs each text with an empty one; arguments that
        // are not texts are passed over.
        for (int i = 1; i < n; i++)
            if (a[i].kind == CHART_ARG_TEXT)
                model.legend.push_back(as_text(a[i]));
        return 0;
    case 160: // PieCharLabels
        if (!kinds(a, n, "t"))
            return -1;
        model.pie_labels = as_text(a[0]);
        return 0;
    case 32: // PieAppear
        if (!kinds(a, n, "iiiii"))
            return -1;
        model.pie_start = as_int(a[3]), model.pie_direction = as_int(a[4]);
        return 0;
    case 34: { // PieSegment
        // Checked before the resize below, so the segment number bounds how far the vector can
        // grow.
        if (!kinds(a, n, "iiiii") || as_int(a[0]) < 1 || as_int(a[0]) > 4096)
            return -1;
        auto segment = static_cast<std::size_t>(as_int(a[0]));
        if (model.segments.size() < segment)
            model.segments.resize(segment);
        model.segments[segment - 1] = {as_int(a[1]), as_int(a[4])};
        return 0;
    }
    case 13: { // DataAppear
        if (!kinds(a, n, "iiiiiiiii") || as_int(a[0]) < 1 || as_int(a[0]) > 64)
            return -1;
        ChartModelSeries &series = series_at(as_int(a[0]));
        series.axis = as_int(a[1]), series.style = as_int(a[2]), series.colour = as_int(a[3]);
        series.width = as_int(a[5]), series.line_style = as_int(a[6]), series.marker = as_int(a[8]);
        return 0;
    }
    case 17: // DataValues
        if (!kinds(a, n, "ii") || as_int(a[0]) < 1 || as_int(a[0]) > 64)
            return -1;
        series_at(as_int(a[0])).value_location = as_int(a[1]);
        return 0;
    case 5: // AxisLabel
        if (!kinds(a, n, "it") || as_int(a[0]) < 0 || as_int(a[0]) > 2)
            return -1;
        model.axes[static_cast<std::size_t>(as_int(a[0]))].label = as_text(a[1]);
        return 0;
    case 6: { // AxisScale
        if (!kinds(a, n, "iiirr") || as_int(a[0]) < 0 || as_int(a[0]) > 2)
            return -1;
        ChartModelAxis &axis = model.axes[static_cast<std::size_t>(as_int(a[0]))];
        // Mode 2 makes the plot use the given end of the scale; with another mode the end comes
        // from the data.
        axis.min_mode = as_int(a[1]), axis.max_mode = as_int(a[2]);
        axis.min = a[3].real, axis.max = a[4].real;
        return 0;
    }
    case 12: // Data
        if (!kinds(a, n, "i"))
            return -1;
        model.lists.clear();
        for (int i = 1; i < n; i++)
            if (a[i].kind == CHART_ARG_TEXT)
                model.lists.push_back(as_text(a[i]));
        return 0;
    case 53: // WinDevice: an empty name and a window device record, or the text device's size
        // The two forms differ in the kind of their first argument, so at most one check can
        // match. The record must name the window kind and carry a context before it is accepted.
        if (kinds(a, n, "tp")) {
            const auto &record = *static_cast<const ChartWindowDevice *>(a[1].record);
            if (!as_text(a[0]).empty() || record.kind != kChartDeviceWindowDc || !record.draw_dc)
                return -1;
            device = "window";
            device_target.clear();
            // The record is copied, but the context it names must still be usable when "Draw"
            // runs.
            window_device = record;
            return 0;
        }
        if (!kinds(a, n, "ii") || as_int(a[0]) < 8 || as_int(a[0]) > 250 || as_int(a[1]) < 4 || as_int(a[1]) > 250)
            return -1;
        text_columns = as_int(a[0]), text_rows = as_int(a[1]);
        return 0;
    case 166: // ExportToMetafile: the file, then 1 and the picture's width and height
        if (!kinds(a, n, "tiii") || as_text(a[0]).empty() || as_int(a[2]) < 1 || as_int(a[2]) > 4096 ||
            as_int(a[3]) < 1 || as_int(a[3]) > 4096)
            return -1;
        return chartlib_metafile(model, as_text(a[0]), as_int(a[2]), as_int(a[3]));
    case 179: // ImageConfigureSize: the picture's width and height in pixels
        if (!kinds(a, n, "ii") || as_int(a[0]) < 1 || as_int(a[0]) > 4096 || as_int(a[1]) < 1 || as_int(a[1]) > 4096)
            return -1;
        image_settings.width = as_int(a[0]), image_settings.height = as_int(a[1]);
        return 0;
    case 176: // ImageConfigureInterlace
        if (!kinds(a, n, "i"))
            return -1;
        image_settings.interlaced = as_int(a[0]) != 0;
        return 0;
    case 62: { // rChartAppear: what ChartAppear set, the background colour first
        if (!kinds(a, n, "o"))
            return -1;
        // A caller may ask for fewer than seven values: the loop stops at the arguments given.
        const int values[7] = {model.background, model.background, 0, 0, 0, 1000, 1000};
        for (int i = 0; i < n && i < 7; i++)
            if (a[i].kind == CHART_ARG_OUT_INT && a[i].out)
                *a[i].out = values[i];
        return 0;
    }
    case 180: // ImageConfigureTransparency: the colour shown through, or a negative one for none
        if (!kinds(a, n, "i"))
            return -1;
        transparent_colour = as_int(a[0]);
        return 0;
    case 175: { // ExportGIFImageMap: 1 and the file
        if (!kinds(a, n, "it") || as_text(a[1]).empty())
            return -1;
        // Works on a copy, so the transparency resolved for this picture does not stick to the
        // stored settings.
        ChartGifSettings settings = image_settings;
        settings.transparent = transparent_colour >= 0;
        // The background number is looked up through chartlib_background_rgb because an undefined
        // background is painted white, and white must then be the transparent colour. An unknown
        // number gives -1 in each channel, outside the range 0 to 255.
        if (settings.transparent)
            settings.transparent_rgb = transparent_colour == model.background ? chartlib_background_rgb(model)
                                       : model.colours.count(transparent_colour) ? model.colours.at(transparent_colour)
                                                                                  : ChartRgb{-1, -1, -1};
        return chartlib_gif(model, as_text(a[1]), settings);
    }
    default: return 0; // settings the drawing does not use
    }
}

// One function per ordinal, since a table slot is called without being told its number. Logging
// comes before the "Begin" check, so refused calls appear in the log as well.
template <int Ordinal>
int entry(const char *tag, const ChartArg *args, int count)
{
    log_call(tag, Ordinal, args, count);
    if (Ordinal != 8 && Ordinal != 21 && !started)
        return -2; // the library answers nothing before "Begin"
    return apply(Ordinal, args, count);
}

// The fold assigns one slot per listed ordinal; slots left out keep their empty initial value. A
// new case in apply therefore needs its ordinal in the list below too.
template <int... Ordinals>
ChartLibModule make_table()
{
    ChartLibModule table{};
    ((table.procs[Ordinals] = entry<Ordinals>), ...);
    return table;
}

const ChartLibModule table =
    make_table<2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 17, 18, 20, 21, 27, 28, 29, 30, 31, 32, 34,
               36, 41, 42, 43, 45, 46, 50, 53, 62, 85, 86, 99, 141, 143, 150, 152, 154, 160,
               162, 166, 172, 175, 176, 179, 180>();

} // namespace

// Built on first use, so it is ready even for callers that run during static initialisation.
ChartModel &chartlib_model()
{
    static ChartModel model;
    return model;
}

const ChartLibModule *chartlib_module() { return &table; }

void chartlib_unload()
{
    started = false;
    device.clear();
    device_target.clear();
    window_device = ChartWindowDevice{};
    text_columns = 64, text_rows = 18;
    image_settings = ChartGifSettings{};
    transparent_colour = -1;
    // The model stays: unloading may run at process exit, and "New" starts every chart afresh.
}

void chartlib_install() { chart_lib_loader_install(chartlib_module, chartlib_unload); }

const std::vector<std::string> &chartlib_log() { return call_log; }

std::string chartlib_log_text()
{
    std::string text;
    for (const std::string &line : call_log)
        text += line + "\n";
    return text;
}

void chartlib_log_clear() { call_log.clear(); }

// Calls chartlib_text once without the fitting pass of draw, so title, axis and legend lines come
// on top of height.
std::string chartlib_draw_text(int width, int height) { return chartlib_text(chartlib_model(), width, height); }
