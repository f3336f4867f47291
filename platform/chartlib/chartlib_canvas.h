// Drawing the chart model through one canvas: the layout (plot frame, bars, lines, points,
// areas, pie sectors, titles and legend) is worked out once in chartlib_paint, and each
// target (the PPM picture, a Windows device context, a metafile) only carries out the five
// shapes, so every target shows the same chart at the same size.
#pragma once

#include "foundation/os/chart_library.h"
#include "platform/chartlib/chartlib_model.h"

#include <array>
#include <string>
#include <vector>

using ChartRgb = std::array<int, 3>;

struct ChartPoint {
    int x, y;
};

class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;
    // The pixels left <= x < right, top <= y < bottom.
    virtual void fill(int left, int top, int right, int bottom, const ChartRgb &rgb) = 0;
    // Both ends drawn.
    virtual void line(int x1, int y1, int x2, int y2, const ChartRgb &rgb) = 0;
    // Filled, its edges included.
    virtual void polygon(const std::vector<ChartPoint> &points, const ChartRgb &rgb) = 0;
    // The pixels within radius of (cx, cy) whose angle (degrees, counter-clockwise from the
    // right, y up) lies from `from` to `to` (to > from; a full turn at most).
    virtual void sector(int cx, int cy, int radius, double from, double to, const ChartRgb &rgb) = 0;
    // One line of text, its top left corner at (x, y); centred on x when centre is set.
    virtual void text(int x, int y, const std::string &text, bool centre, const ChartRgb &rgb) = 0;
};

// Height in pixels the layout gives a line of text.
constexpr int kChartTextRow = 16;

// Draws the model on the canvas at the given size.
void chartlib_paint(const ChartModel &model, ChartCanvas &canvas, int width, int height);

// The colour the model gives a data set (a pie's segment, a series), and its background.
ChartRgb chartlib_series_rgb(const ChartModel &model, std::size_t set);
ChartRgb chartlib_background_rgb(const ChartModel &model);

// The window device: draws the model into the device record's context at the size of its
// clip box (0, or -1 without a context); writes the model as an enhanced metafile of the
// given size (0, or -1 when the file cannot be made). Windows only: elsewhere both answer -1.
int chartlib_window_draw(const ChartModel &model, const ChartWindowDevice &device);
int chartlib_metafile(const ChartModel &model, const std::string &file, int width, int height);
