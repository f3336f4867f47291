// Drawing the chart library's model: as text in character cells (bars, lines or points, pie
// shares, titles, legend), and through a canvas in pixels (the plot frame, bars, lines, points,
// areas, pie sectors, titles and legend) that the PPM picture and the window device carry out.
#include "platform/chartlib/chartlib_canvas.h"
#include "platform/chartlib/chartlib_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>

namespace {

// The chart types drawn in a way of their own; other types go through the plot code with points at
// positions 1, 2, 3 and so on.
constexpr int kPie = 2, kXY = 3;
constexpr const char *kMarks = "#*+o%@=x&$~^";
// Data styles of the library: bar 1, line 2, point 3, trend 4, curve 5, area 6.
constexpr int kStyleBar = 1, kStylePoint = 3, kStyleArea = 6;

// Twelve marks, then they repeat: set 12 gets '#' again. Plot and legend both use this, which
// keeps them in step.
char mark_of(std::size_t set) { return kMarks[set % 12]; }

// Pads on the left only: 6 characters in a width of 20 get 7 spaces. A text wider than the line is
// returned whole, not cut.
std::string centred(const std::string &text, int width)
{
    int pad = std::max(0, (width - static_cast<int>(text.size())) / 2);
    return std::string(static_cast<std::size_t>(pad), ' ') + text;
}

// Empty parts between bars are kept so that positions match the segments: "A||B" gives A, an empty
// label and B. An empty string gives no labels.
std::vector<std::string> split_labels(const std::string &labels)
{
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(labels);
    while (std::getline(in, part, '|'))
        out.push_back(part);
    return out;
}

std::string number_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The data ready for scaling. xs[s] and ys[s] have equal length, and plot_of leaves high above low
// and right above left, because the drawing code divides by both differences.
struct Plot {
    std::vector<std::vector<double>> xs, ys; // per series
    double low = 0, high = 1, left = 0, right = 1;
};

// Turns the lists into points and finds the range. An XY chart takes lists in pairs, x then y;
// other types number their values from 1. The values 3, 7, 5 give low 0, high 7, left 1 and right
// 3.
Plot plot_of(const ChartModel &model)
{
    Plot plot;
    bool xy = model.type == kXY;
    for (std::size_t i = 0; i < model.lists.size(); i += xy ? 2 : 1) {
        // The min keeps the index inside the vector when the number of lists is odd: the last list
        // then serves as both x and y.
        std::vector<double> ys = chartlib_values(model.lists[xy ? std::min(i + 1, model.lists.size() - 1) : i]);
        std::vector<double> xs;
        if (xy)
            xs = chartlib_values(model.lists[i]);
        // Matches the x values to the y values: surplus ones are dropped and missing ones become
        // 0.
        xs.resize(ys.size());
        for (std::size_t k = 0; k < ys.size(); k++)
            if (!xy)
                xs[k] = static_cast<double>(k + 1);
        plot.xs.push_back(xs);
        plot.ys.push_back(ys);
    }
    bool first = true;
    for (std::size_t s = 0; s < plot.ys.size(); s++)
        for (std::size_t k = 0; k < plot.ys[s].size(); k++) {
            double x = plot.xs[s][k], y = plot.ys[s][k];
            // The first point starts the range, with zero included at the low end so that bars of
            // positive values grow from zero.
            if (first)
                plot.low = std::min(0.0, y), plot.high = y, plot.left = x, plot.right = x, first = false;
            plot.low = std::min(plot.low, y), plot.high = std::max(plot.high, y);
            plot.left = std::min(plot.left, x), plot.right = std::max(plot.right, x);
        }
    const ChartModelAxis &y_axis = model.axes[1];
    if (y_axis.min_mode == 2)
        plot.low = y_axis.min;
    if (y_axis.max_mode == 2)
        plot.high = y_axis.max;
    // Comes after the fixed ends are applied, so it also catches a fixed minimum at or above the
    // maximum. Values that are all 0 get the range 0 to 1.
    if (plot.high <= plot.low)
        plot.high = plot.low + 1;
    if (plot.right <= plot.left)
        plot.right = plot.left + 1;
    return plot;
}

// A set with a settings record uses that record's style, even if the record was made just to fill
// a gap. Without one, XY sets are points and others bars.
int series_style(const ChartModel &model, std::size_t set)
{
    if (set < model.series.size())
        return model.series[set].style;
    return model.type == kXY ? kStylePoint : kStyleBar;
}

// Writes one row per value with its share and a bar. Values 30 and 10 at width 64 leave 40 columns
// for bars: 75% gives 30 marks and 25% gives 10. Negative values count as 0 but keep their row, so
// labels and marks stay in line; if nothing is positive, the rows have no bars.
void text_pie(const ChartModel &model, std::vector<std::string> &lines, int width)
{
    std::vector<double> values = model.lists.empty() ? std::vector<double>{} : chartlib_values(model.lists[0]);
    double total = 0;
    for (double value : values)
        total += std::max(0.0, value);
    std::vector<std::string> labels = split_labels(model.pie_labels);
    int bar_width = std::max(10, width - 24);
    for (std::size_t i = 0; i < values.size(); i++) {
        double share = total > 0 ? std::max(0.0, values[i]) / total : 0;
        std::string label = i < labels.size() && !labels[i].empty() ? labels[i] : number_text(values[i]);
        char head[64];
        // The label is padded or cut to 10 bytes, so the percentages line up and the text fits in
        // head.
        std::snprintf(head, sizeof head, "%-10.10s %5.1f%% ", label.c_str(), share * 100);
        lines.push_back(head + std::string(static_cast<std::size_t>(std::lround(share * bar_width)), mark_of(i)));
    }
}

void text_plot(const ChartModel &model, std::vector<std::string> &lines, int width, int height)
{
    Plot plot = plot_of(model);
    std::string high = number_text(plot.high), low = number_text(plot.low);
    // Room for the wider scale label and one space. With "0" and "100" at width 64 the margin is
    // 4, the bar character takes one column and 59 remain for cells.
    int margin = static_cast<int>(std::max(high.size(), low.size())) + 1;
    int columns = std::max(8, width - margin - 1);
    int rows = std::max(4, height);
    std::vector<std::string> cells(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), ' '));
    // Row 0 is the top, so the share is counted up from the last row: half way in 11 rows is row
    // 5. Values outside a fixed scale land on the edge row, which keeps the index valid.
    auto row_of = [&](double y) {
        double share = (y - plot.low) / (plot.high - plot.low);
        return std::clamp(rows - 1 - static_cast<int>(std::lround(share * (rows - 1))), 0, rows - 1);
    };
    std::size_t sets = plot.ys.size();
    std::size_t points = 0;
    for (const auto &ys : plot.ys)
        points = std::max(points, ys.size());
    for (std::size_t s = 0; s < sets; s++) {
        bool bars = model.type != kXY && series_style(model, s) == kStyleBar;
        for (std::size_t k = 0; k < plot.ys[s].size(); k++) {
            int column;
            if (bars || model.type != kXY) {
                // Each position gets a group of columns, shared by the sets with one column kept
                // as a gap. For 59 columns, 4 points and 2 sets, group is 14 and bar 6, so the
                // second point of the second set starts at 14 + 6 + 1 = 21.
                int group = std::max(1, columns / static_cast<int>(std::max<std::size_t>(points, 1)));
                int bar = std::max(1, (group - 1) / static_cast<int>(std::max<std::size_t>(sets, 1)));
                column = static_cast<int>(k) * group + static_cast<int>(s) * bar + 1;
                if (bars) {
                    // Bars start at zero, or at the bottom of the scale when that lies above zero.
                    // Negative values hang down from there, and a value of zero still marks one
                    // row.
                    int top = row_of(plot.ys[s][k]), base = row_of(std::max(plot.low, 0.0));
                    for (int r = std::min(top, base); r <= std::max(top, base); r++)
                        for (int c = column; c < column + bar && c < columns; c++)
                            cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = mark_of(s);
                    continue;
                }
            } else {
                double share = (plot.xs[s][k] - plot.left) / (plot.right - plot.left);
                column = static_cast<int>(std::lround(share * (columns - 1)));
            }
            // With more points than columns, group stays at 1 and the later points run past the
            // right edge; those are left out.
            if (column >= 0 && column < columns)
                cells[static_cast<std::size_t>(row_of(plot.ys[s][k]))][static_cast<std::size_t>(column)] = mark_of(s);
        }
    }
    for (int r = 0; r < rows; r++) {
        std::string label = r == 0 ? high : r == rows - 1 ? low : "";
        char head[40];
        std::snprintf(head, sizeof head, "%*s|", margin, label.c_str());
        std::string line = head + cells[static_cast<std::size_t>(r)];
        // Trailing blanks are dropped, so a row's length depends on its last mark.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
    }
    lines.push_back(std::string(static_cast<std::size_t>(margin), ' ') + "+" + std::string(static_cast<std::size_t>(columns), '-'));
    if (!model.axes[0].label.empty())
        lines.push_back(centred(model.axes[0].label, width));
}

} // namespace

// Reads the numbers in a text whatever separates them: "10|20;x5" gives 10, 20, 5. A sign begins a
// new number, so "1-2" gives 1 and -2.
std::vector<double> chartlib_values(const std::string &list)
{
    std::vector<double> values;
    const char *at = list.c_str();
    while (*at) {
        char *end = nullptr;
        double value = std::strtod(at, &end);
        // Nothing was read, so one character is skipped; without this step the loop would stay on
        // the same separator for ever.
        if (end == at) {
            at++;
            continue;
        }
        values.push_back(value);
        at = end;
    }
    return values;
}

// The height covers the plot rows alone. Title, subtitle, axis and legend lines are added to it,
// which is why the text device measures a first result and asks again with less.
std::string chartlib_text(const ChartModel &model, int width, int height)
{
    std::vector<std::string> lines;
    if (!model.title.empty())
        lines.push_back(centred(model.title, width));
    if (!model.subtitle.empty())
        lines.push_back(centred(model.subtitle, width));
    if (model.type == kPie)
        text_pie(model, lines, width);
    else
        text_plot(model, lines, width, height);
    bool any_legend = std::any_of(model.legend.begin(), model.legend.end(), [](const std::string &entry) { return !entry.empty(); });
    if (any_legend) {
        std::string legend = model.legend_title.empty() ? "" : model.legend_title + ": ";
        std::size_t set = 0;
        for (const std::string &entry : model.legend) {
            if (model.type == kXY && entry.empty())
                continue; // the XY legend pairs each text with an empty one
            // The mark advances for kept entries only, so in an XY legend of A, empty, B, empty
            // the second text gets the second set's mark. In other charts an empty entry still
            // uses up its mark.
            legend += std::string(1, mark_of(set++)) + " " + entry + "  ";
        }
        while (!legend.empty() && legend.back() == ' ')
            legend.pop_back();
        lines.push_back(legend);
    }
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

namespace {

ChartRgb colour_of(const ChartModel &model, int colour, ChartRgb fallback)
{
    auto found = model.colours.find(colour);
    return found == model.colours.end() ? fallback : found->second;
}

// Stand in for colour numbers the model does not define, repeating after six sets.
const ChartRgb kSeriesFallback[6] = {{0, 0, 168}, {168, 0, 0}, {0, 168, 0},
                                     {168, 0, 168}, {0, 168, 168}, {168, 84, 0}};

// The kept entries' positions are the set numbers chartlib_paint uses for the squares' colours. If
// no entry has text the result is empty, and the layout then reserves no legend row.
std::vector<std::string> legend_entries(const ChartModel &model)
{
    std::vector<std::string> entries;
    bool any = false;
    for (const std::string &entry : model.legend) {
        if (model.type == kXY && entry.empty())
            continue; // the XY legend pairs each text with an empty one
        any = any || !entry.empty();
        entries.push_back(entry);
    }
    return any ? entries : std::vector<std::string>{};
}

void paint_pie(const ChartModel &model, ChartCanvas &canvas, int width, int top, int bottom)
{
    std::vector<double> values = model.lists.empty() ? std::vector<double>{} : chartlib_values(model.lists[0]);
    double total = 0;
    for (double value : values)
        total += std::max(0.0, value);
    if (total <= 0)
        return;
    // The radius is two fifths of the smaller side. At 320 by 240 with a title alone the area runs
    // from 26 to 230, so the centre is (160, 128) and the radius 81.
    int cx = width / 2, cy = (top + bottom) / 2, radius = std::min(width, bottom - top) * 2 / 5;
    double upto = 0;
    for (std::size_t i = 0; i < values.size(); i++) {
        double share = std::max(0.0, values[i]) / total * 360;
        // A sector needs its end beyond its start, so empty shares are skipped; i still advances,
        // so later segments keep their colours.
        if (share <= 0)
            continue;
        // Direction 1 turns clockwise from the start angle.
        double from = model.pie_direction == 1 ? model.pie_start - upto - share : model.pie_start + upto;
        // Clockwise from 90 degrees, shares of 90 and 270 become 0 to 90 and then -270 to 0. A
        // canvas must therefore accept angles outside 0 to 360.
        canvas.sector(cx, cy, radius, from, from + share, chartlib_series_rgb(model, i));
        upto += share;
    }
}

void paint_plot(const ChartModel &model, ChartCanvas &canvas, int width, int top, int bottom)
{
    Plot plot = plot_of(model);
    int left = 20, right = width - 10;
    ChartRgb axis = colour_of(model, model.foreground, {0, 0, 0});
    canvas.line(left, bottom, right, bottom, axis);
    canvas.line(left, top, left, bottom, axis);
    // Pixel rows grow downwards, so the scaled value is taken off bottom; values beyond a fixed
    // scale are held at the frame.
    auto y_of = [&](double value) {
        int y = bottom - static_cast<int>(std::lround((value - plot.low) / (plot.high - plot.low) * (bottom - top)));
        return std::clamp(y, top, bottom);
    };
    std::size_t points = 0;
    for (const auto &ys : plot.ys)
        points = std::max(points, ys.size());
    std::size_t sets = std::max<std::size_t>(plot.ys.size(), 1);
    int group = (right - left) / static_cast<int>(std::max<std::size_t>(points, 1));
    // Four pixels of each group are left as a gap. At width 320 with 4 points and 2 sets, group is
    // 72 and bar 34, so the second bar of the second group starts at 22 + 72 + 34 = 128.
    int bar = std::max(1, (group - 4) / static_cast<int>(sets));
    int base = y_of(std::max(plot.low, 0.0));
    for (std::size_t s = 0; s < plot.ys.size(); s++) {
        ChartRgb rgb = chartlib_series_rgb(model, s);
        int style = series_style(model, s);
        bool bars = model.type != kXY && style == kStyleBar;
        std::vector<ChartPoint> line;
        for (std::size_t k = 0; k < plot.ys[s].size(); k++) {
            int y = y_of(plot.ys[s][k]);
            int x = model.type == kXY
                        ? left + static_cast<int>(std::lround((plot.xs[s][k] - plot.left) / (plot.right - plot.left) * (right - left)))
                        : left + 2 + static_cast<int>(k) * group + static_cast<int>(s) * bar;
            // The fill leaves out its bottom row, so the 1 brings the base row in; a bar of value
            // zero then shows as a thin line.
            if (bars)
                canvas.fill(x, std::min(y, base), x + bar, std::max(y, base) + 1, rgb);
            else
                line.push_back({x, y});
        }
        if (line.empty())
            continue;
        // The outline follows the points and returns along the base from last to first, an order
        // that keeps the sides from crossing. A single point would enclose nothing.
        if (style == kStyleArea && line.size() > 1) {
            std::vector<ChartPoint> area = line;
            area.push_back({line.back().x, base});
            area.push_back({line.front().x, base});
            canvas.polygon(area, rgb);
        }
        // Each point gets a small cross; the points are joined as well unless the style is points.
        // These strokes come after the area so that they lie on top of it.
        for (std::size_t k = 0; k < line.size(); k++) {
            canvas.line(line[k].x - 2, line[k].y, line[k].x + 2, line[k].y, rgb);
            canvas.line(line[k].x, line[k].y - 2, line[k].x, line[k].y + 2, rgb);
            if (k > 0 && style != kStylePoint)
                canvas.line(line[k - 1].x, line[k - 1].y, line[k].x, line[k].y, rgb);
        }
    }
    if (!model.axes[0].label.empty())
        canvas.text((left + right) / 2, bottom + 3, model.axes[0].label, true, axis);
}

} // namespace

// A pie looks up its segment's pattern as a colour number. A set without a segment or series
// record, or with an undefined number, gets the fallback for its position.
ChartRgb chartlib_series_rgb(const ChartModel &model, std::size_t set)
{
    ChartRgb fallback = kSeriesFallback[set % 6];
    if (model.type == kPie && set < model.segments.size())
        return colour_of(model, model.segments[set].pattern, fallback);
    return set < model.series.size() ? colour_of(model, model.series[set].colour, fallback) : fallback;
}

ChartRgb chartlib_background_rgb(const ChartModel &model) { return colour_of(model, model.background, {255, 255, 255}); }

// Works from the edges inwards: title lines push top down, the legend pulls bottom up, and the
// chart gets what remains. The background must be filled first, as it covers the whole canvas.
void chartlib_paint(const ChartModel &model, ChartCanvas &canvas, int width, int height)
{
    canvas.fill(0, 0, width, height, chartlib_background_rgb(model));
    ChartRgb ink = colour_of(model, model.foreground, {0, 0, 0});
    int top = 10;
    for (const std::string *line : {&model.title, &model.subtitle})
        if (!line->empty()) {
            canvas.text(width / 2, top - 6, *line, true, ink);
            top += kChartTextRow;
        }
    std::vector<std::string> legend = legend_entries(model);
    // The 20 pixels hold the axis label, which starts 3 below the plot and is 16 high. At height
    // 240 the plot ends at 220, or at 204 with a legend; a pie has no axis label and gets 10
    // pixels back.
    int bottom = height - 20 - (legend.empty() ? 0 : kChartTextRow);
    if (model.type == kPie)
        paint_pie(model, canvas, width, top, bottom + 10);
    else
        paint_plot(model, canvas, width, top, bottom);
    // The legend: a square in each set's colour before its text, on the last row.
    int x = 20, y = height - kChartTextRow - 2;
    if (!legend.empty() && !model.legend_title.empty()) {
        canvas.text(x, y, model.legend_title + ":", false, ink);
        // The canvas reports no text widths, so 8 pixels a character are assumed here and below;
        // the 2 covers the colon and a space.
        x += 8 * static_cast<int>(model.legend_title.size() + 2);
    }
    for (std::size_t set = 0; set < legend.size(); set++) {
        canvas.fill(x, y + 3, x + 10, y + 13, chartlib_series_rgb(model, set));
        canvas.text(x + 14, y, legend[set], false, ink);
        // Moves past the square, the text and a gap: "East" takes 14 + 32 + 12 = 58 pixels. The
        // row does not wrap.
        x += 14 + 8 * static_cast<int>(legend[set].size()) + 12;
    }
}
