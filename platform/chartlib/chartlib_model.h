// The model the chart library keeps between "New" and the drawing, and its pieces.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

struct ChartModelAxis {
    std::string label;
    int min_mode = 1, max_mode = 1; // 1 automatic, 2 given
    double min = 0, max = 0;
};

struct ChartModelSeries {
    int axis = 1, style = 1, colour = 0, width = 0, line_style = 0, marker = 0, value_location = 0;
};

struct ChartModelSegment {
    int pattern = 0, style = 0;
};

struct ChartModel {
    int type = 1, bar_type = 0, orientation = 1, three_d = 0;
    std::map<int, std::array<int, 3>> colours; // library colour number to RGB
    int foreground = 0, background = 0;
    std::string title, subtitle, legend_title;
    std::vector<std::string> legend;
    std::vector<std::string> lists; // "Data": blank-separated value lists (XY: X then Y)
    std::vector<ChartModelSeries> series;
    std::array<ChartModelAxis, 3> axes;
    std::string pie_labels; // separated by "|"
    int pie_start = 0, pie_direction = 1;
    std::vector<ChartModelSegment> segments;
};

ChartModel &chartlib_model();
// The values of one list.
std::vector<double> chartlib_values(const std::string &list);
// Writing and reading the model as text; 0, or -1 (reading: a file that is not a saved model).
int chartlib_save(const ChartModel &model, const std::string &file);
int chartlib_open(ChartModel &model, const std::string &file);
// Drawing: 0 or -1 when the target cannot be written.
std::string chartlib_text(const ChartModel &model, int width, int height);
int chartlib_ppm(const ChartModel &model, const std::string &file, int width, int height);
// The picture the PPM device draws: width x height pixels of red, green and blue, top row first.
std::vector<unsigned char> chartlib_pixels(const ChartModel &model, int width, int height);
// The same picture as a GIF (transparent where it shows the RGB given, when one is), and as an
// Encapsulated PostScript drawing of the chart within the bounding box 150 862 2400 2438, the
// frame the report writer's PostScript places a chart's drawing by.
struct ChartGifSettings {
    int width = 320, height = 240;
    bool interlaced = false;
    bool transparent = false;
    std::array<int, 3> transparent_rgb{};
};
int chartlib_gif(const ChartModel &model, const std::string &file, const ChartGifSettings &settings);
int chartlib_eps(const ChartModel &model, const std::string &file);
