// The chart as a picture in memory (red, green, blue a pixel), written as binary PPM or handed
// to the GIF export. It has no font: texts are left out (the text device shows them).
#include "platform/chartlib/chartlib_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Paints the chart into an array of three bytes a pixel, rows from the top down. chartlib_pixels
// lets chartlib_paint call the shapes on a PictureCanvas and returns a copy of the array;
// chartlib_ppm writes that behind a short header. Each shape that draws ends in set(), which drops
// pixels outside the picture and clamps the colour parts, so shapes may reach over the edges.
class PictureCanvas : public ChartCanvas {
public:
    // A negative size becomes 0, which leaves an empty array that set() never writes to.
    PictureCanvas(int width, int height)
        : width_(std::max(0, width)), height_(std::max(0, height)),
          pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3)
    {
    }
    const std::vector<unsigned char> &pixels() const { return pixels_; }

    void fill(int left, int top, int right, int bottom, const ChartRgb &rgb) override
    {
        // right and bottom are exclusive. Clipping the loop bounds, rather than leaving it to
        // set(), spares the walk over pixels outside.
        for (int y = std::max(top, 0); y < std::min(bottom, height_); y++)
            for (int x = std::max(left, 0); x < std::min(right, width_); x++)
                set(x, y, rgb);
    }
    void line(int x1, int y1, int x2, int y2, const ChartRgb &rgb) override
    {
        // One step per pixel of the longer side leaves no gaps: (0,0) to (4,2) takes 4 steps with
        // y at 0, 0, 1, 1, 2. A single point has 0 steps, and max(steps, 1) avoids dividing by
        // zero.
        int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        for (int i = 0; i <= steps; i++)
            set(x1 + (x2 - x1) * i / std::max(steps, 1), y1 + (y2 - y1) * i / std::max(steps, 1), rgb);
    }
    void polygon(const std::vector<ChartPoint> &points, const ChartRgb &rgb) override
    {
        if (points.size() < 3)
            return;
        int low = height_, high = -1;
        for (const ChartPoint &p : points)
            low = std::min(low, p.y), high = std::max(high, p.y);
        // Even-odd rule at each row's centre line.
        for (int y = std::max(low, 0); y <= std::min(high, height_ - 1); y++) {
            std::vector<double> crossings;
            // Corners have whole coordinates, so a row at y + 0.5 never passes through one. A
            // level edge therefore never counts as crossed, and the division by b.y - a.y cannot
            // be by zero.
            double row = y + 0.5;
            for (std::size_t i = 0; i < points.size(); i++) {
                const ChartPoint &a = points[i], &b = points[(i + 1) % points.size()];
                if ((a.y <= row) != (b.y <= row))
                    crossings.push_back(a.x + (row - a.y) * (b.x - a.x) / double(b.y - a.y));
            }
            std::sort(crossings.begin(), crossings.end());
            // Fills between pairs of crossings. Crossings at 2.0 and 5.0 give fill(2, ..., 5),
            // which is pixels 2 to 4; the outline below adds pixel 5.
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
                fill(static_cast<int>(std::ceil(crossings[i] - 0.5)), y, static_cast<int>(std::floor(crossings[i + 1] + 0.5)), y + 1, rgb);
        }
        // The outline covers the border pixels that the row filling leaves out, among them the
        // lowest row.
        for (std::size_t i = 0; i < points.size(); i++) {
            const ChartPoint &a = points[i], &b = points[(i + 1) % points.size()];
            line(a.x, a.y, b.x, b.y, rgb);
        }
    }
    void sector(int cx, int cy, int radius, double from, double to, const ChartRgb &rgb) override
    {
        double sweep = to - from;
        for (int y = cy - radius; y <= cy + radius; y++)
            for (int x = cx - radius; x <= cx + radius; x++) {
                // dy is turned round because rows run down while the angles run counter-clockwise
                // with y up.
                int dx = x - cx, dy = cy - y;
                if (dx * dx + dy * dy > radius * radius)
                    continue;
                double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
                // Degrees from the sector's start to this pixel, brought into 0 to 360. With from
                // at 270 and a pixel at -45, the inner fmod gives -315 and adding 360 gives 45.
                double past = std::fmod(std::fmod(angle - from, 360.0) + 360.0, 360.0);
                if (sweep >= 360 || past <= sweep)
                    set(x, y, rgb);
            }
    }
    void text(int, int, const std::string &, bool, const ChartRgb &) override {}

private:
    void set(int x, int y, const ChartRgb &rgb)
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
        for (std::size_t c = 0; c < 3; c++)
            pixels_[at + c] = static_cast<unsigned char>(std::clamp(rgb[c], 0, 255));
    }
    // Must stay declared before pixels_: members are initialised in this order, and the
    // constructor sizes pixels_ from these two.
    int width_, height_;
    std::vector<unsigned char> pixels_;
};

} // namespace

std::vector<unsigned char> chartlib_pixels(const ChartModel &model, int width, int height)
{
    PictureCanvas picture(width, height);
    chartlib_paint(model, picture, width, height);
    return picture.pixels();
}

int chartlib_ppm(const ChartModel &model, const std::string &file, int width, int height)
{
    const std::vector<unsigned char> pixels = chartlib_pixels(model, width, height);
    std::FILE *out = std::fopen(file.c_str(), "wb");
    if (!out)
        return -1;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    // fclose comes first in the condition so that the file is closed even after a failed write; it
    // can also report buffered data that could not be written.
    return std::fclose(out) == 0 && written ? 0 : -1;
}
