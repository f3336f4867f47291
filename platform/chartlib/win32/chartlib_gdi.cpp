// The chart library's Windows devices: the canvas on a device context, used to draw into the
// context of a window device record and into an enhanced metafile.
#include <windows.h>

#include "platform/chartlib/chartlib_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Draws the chart with GDI calls on a device context. chartlib_window_draw uses the context its
// caller supplies, chartlib_metafile creates one that records into a file; both wrap it in a
// DeviceCanvas and let chartlib_paint call the shapes. The filled shapes and lines hold an Ink
// while they draw, and text puts back each setting it changes, so no shape leaves its pen, brush,
// font or text colour selected for the next.
COLORREF colour(const ChartRgb &rgb)
{
    auto part = [](int value) { return static_cast<BYTE>(std::clamp(value, 0, 255)); };
    return RGB(part(rgb[0]), part(rgb[1]), part(rgb[2]));
}

// Selects a pen and a brush of one colour for one shape and restores the context after it.
class Ink {
public:
    Ink(HDC dc, const ChartRgb &rgb)
        : dc_(dc), pen_(CreatePen(PS_SOLID, 1, colour(rgb))), brush_(CreateSolidBrush(colour(rgb))),
          old_pen_(SelectObject(dc, pen_)), old_brush_(SelectObject(dc, brush_))
    {
    }
    ~Ink()
    {
        // The old objects go back before the deletes, because GDI does not delete a pen or brush
        // that is still selected into a context.
        SelectObject(dc_, old_pen_);
        SelectObject(dc_, old_brush_);
        DeleteObject(pen_);
        DeleteObject(brush_);
    }
    // A copy would restore the context and delete the same pen and brush a second time.
    Ink(const Ink &) = delete;
    Ink &operator=(const Ink &) = delete;
    HBRUSH brush() const { return brush_; }

private:
    HDC dc_;
    // pen_ and brush_ must stay declared before the old_ members, whose initialisers select them
    // into the context.
    HPEN pen_;
    HBRUSH brush_;
    HGDIOBJ old_pen_, old_brush_;
};

class DeviceCanvas : public ChartCanvas {
public:
    // The context is borrowed: the canvas neither releases nor closes it.
    explicit DeviceCanvas(HDC dc) : dc_(dc) {}
    void fill(int left, int top, int right, int bottom, const ChartRgb &rgb) override
    {
        // FillRect leaves out the right and bottom edges, so an empty or reversed rectangle has
        // nothing to draw.
        if (right <= left || bottom <= top)
            return;
        Ink ink(dc_, rgb);
        RECT rect{left, top, right, bottom};
        FillRect(dc_, &rect, ink.brush());
    }
    void line(int x1, int y1, int x2, int y2, const ChartRgb &rgb) override
    {
        Ink ink(dc_, rgb);
        MoveToEx(dc_, x1, y1, nullptr);
        LineTo(dc_, x2, y2);
        SetPixel(dc_, x2, y2, colour(rgb)); // LineTo leaves out the last point
    }
    void polygon(const std::vector<ChartPoint> &points, const ChartRgb &rgb) override
    {
        if (points.size() < 3)
            return;
        std::vector<POINT> corners;
        for (const ChartPoint &p : points)
            corners.push_back(POINT{p.x, p.y});
        Ink ink(dc_, rgb);
        Polygon(dc_, corners.data(), static_cast<int>(corners.size()));
    }
    void sector(int cx, int cy, int radius, double from, double to, const ChartRgb &rgb) override
    {
        Ink ink(dc_, rgb);
        // Pie knows only the two end directions, not the sweep: 0 to 450 degrees would come out as
        // a quarter. Full turns are therefore drawn as an ellipse.
        if (to - from >= 360) {
            // The right and bottom of the bounding box are exclusive, so the + 1 makes the circle
            // reach cx + radius and cy + radius.
            Ellipse(dc_, cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
            return;
        }
        // Pie draws counter-clockwise on the screen from the first radial to the second.
        auto at = [&](double degrees, bool vertical) {
            double radians = degrees * std::numbers::pi / 180;
            // The sine is subtracted because y runs down: 90 degrees with cy 100 and radius 50
            // gives y = 50, above the centre.
            return static_cast<int>(std::lround(vertical ? cy - radius * std::sin(radians) : cx + radius * std::cos(radians)));
        };
        Pie(dc_, cx - radius, cy - radius, cx + radius + 1, cy + radius + 1, at(from, false), at(from, true), at(to, false),
            at(to, true));
    }
    void text(int x, int y, const std::string &text, bool centre, const ChartRgb &rgb) override
    {
        if (text.empty())
            return;
        HGDIOBJ old_font = SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
        // Without this the text would be drawn on a filled box in the context's background colour.
        int old_mode = SetBkMode(dc_, TRANSPARENT);
        COLORREF old_colour = SetTextColor(dc_, colour(rgb));
        // x is the text's middle or its left edge, y its top. TA_NOUPDATECP makes TextOutA use the
        // x and y given instead of the current position.
        UINT old_align = SetTextAlign(dc_, (centre ? TA_CENTER : TA_LEFT) | TA_TOP | TA_NOUPDATECP);
        TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size()));
        SetTextAlign(dc_, old_align);
        SetTextColor(dc_, old_colour);
        SetBkMode(dc_, old_mode);
        SelectObject(dc_, old_font);
    }

private:
    HDC dc_;
};

} // namespace

int chartlib_window_draw(const ChartModel &model, const ChartWindowDevice &device)
{
    auto dc = static_cast<HDC>(device.draw_dc);
    if (device.kind != kChartDeviceWindowDc || !dc)
        return -1;
    // The right and bottom of the clip box serve as the drawing's width and height, so the chart
    // is laid out from the origin: a box from (0,0) to (300,200) gives 300 by 200.
    RECT box{};
    if (GetClipBox(dc, &box) == ERROR || box.right <= 0 || box.bottom <= 0)
        return -1;
    DeviceCanvas canvas(dc);
    chartlib_paint(model, canvas, box.right, box.bottom);
    return 0;
}

int chartlib_metafile(const ChartModel &model, const std::string &file, int width, int height)
{
    if (file.empty() || width <= 0 || height <= 0)
        return -1;
    HDC dc = CreateEnhMetaFileA(nullptr, file.c_str(), nullptr, nullptr);
    if (!dc)
        return -1;
    DeviceCanvas canvas(dc);
    chartlib_paint(model, canvas, width, height);
    // Closing finishes the file and ends dc, so the canvas must not draw after this.
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    if (!metafile)
        return -1;
    // Frees the handle only; the metafile on disk stays.
    DeleteEnhMetaFile(metafile);
    return 0;
}
