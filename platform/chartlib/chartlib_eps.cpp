// The chart as Encapsulated PostScript, for reports printed in PostScript: the canvas's shapes
// drawn on a picture of the PPM device's size, scaled onto the bounding box 150 862 2400 2438
// (the report writer's PostScript maps that box onto the chart's rectangle), with its texts in
// Helvetica. The file has six comment lines before the drawing and ends with "showpage": the
// report writer copies what lies between. Texts go out as hexadecimal strings, so no text of a
// chart can end the copy early or break out of its string.
#include "platform/chartlib/chartlib_canvas.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 320, kHeight = 240; // as the PPM device draws
constexpr int kBoxLeft = 150, kBoxBottom = 862, kBoxRight = 2400, kBoxTop = 2438;
constexpr int kFontSize = 11;
constexpr std::size_t kHexPerLine = 64;

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out = text;
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    return out == "-0" ? "0" : out;
}

class PostScriptCanvas : public ChartCanvas {
public:
    explicit PostScriptCanvas(std::string &out) : out_(out) {}

    void fill(int left, int top, int right, int bottom, const ChartRgb &rgb) override
    {
        if (right <= left || bottom <= top)
            return;
        colour(rgb);
        out_ += number(left) + ' ' + number(top) + ' ' + number(right - left) + ' ' + number(bottom - top) + " rectfill\n";
    }
    // Pixel centres, with square ends: both end pixels are covered, as on the picture.
    void line(int x1, int y1, int x2, int y2, const ChartRgb &rgb) override
    {
        colour(rgb);
        out_ += number(x1 + 0.5) + ' ' + number(y1 + 0.5) + ' ' + number(x2 + 0.5) + ' ' + number(y2 + 0.5) + " L\n";
    }
    void polygon(const std::vector<ChartPoint> &points, const ChartRgb &rgb) override
    {
        if (points.size() < 3)
            return;
        colour(rgb);
        out_ += "newpath " + number(points[0].x + 0.5) + ' ' + number(points[0].y + 0.5) + " moveto\n";
        for (std::size_t i = 1; i < points.size(); i++)
            out_ += number(points[i].x + 0.5) + ' ' + number(points[i].y + 0.5) + " lineto\n";
        out_ += "closepath gsave fill grestore stroke\n";
    }
    // The canvas turns counter-clockwise with y up; here y runs down, so the angles change sign
    // and the arc turns the other way.
    void sector(int cx, int cy, int radius, double from, double to, const ChartRgb &rgb) override
    {
        colour(rgb);
        const std::string x = number(cx + 0.5), y = number(cy + 0.5);
        out_ += "newpath " + x + ' ' + y + " moveto " + x + ' ' + y + ' ' + number(radius + 0.5) + ' ' + number(-from) + ' ' +
                number(-to) + " arcn closepath fill\n";
    }
    void text(int x, int y, const std::string &text, bool centre, const ChartRgb &rgb) override
    {
        if (text.empty())
            return;
        colour(rgb);
        out_ += number(x) + ' ' + number(y) + " <";
        static const char kHex[] = "0123456789abcdef";
        for (std::size_t i = 0; i < text.size(); i++) {
            if (i > 0 && i % (kHexPerLine / 2) == 0)
                out_ += '\n';
            const auto byte = static_cast<unsigned char>(text[i]);
            out_ += kHex[byte >> 4];
            out_ += kHex[byte & 15];
        }
        out_ += centre ? "> CT\n" : "> T\n";
    }

private:
    void colour(const ChartRgb &rgb)
    {
        if (rgb == current_)
            return;
        current_ = rgb;
        out_ += number(rgb[0] / 255.0) + ' ' + number(rgb[1] / 255.0) + ' ' + number(rgb[2] / 255.0) + " setrgbcolor\n";
    }
    std::string &out_;
    ChartRgb current_{-1, -1, -1};
};

} // namespace

int chartlib_eps(const ChartModel &model, const std::string &file)
{
    std::string out = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + std::to_string(kBoxLeft) + ' ' + std::to_string(kBoxBottom) + ' ' +
                      std::to_string(kBoxRight) + ' ' + std::to_string(kBoxTop) +
                      "\n%%Creator: Vellumcast chart library\n%%Title: chart\n%%Pages: 1\n%%EndComments\n";
    // The canvas: its pixels across the box, its rows from the top of the box down.
    out += "8 dict begin\n" + std::to_string(kBoxLeft) + ' ' + std::to_string(kBoxTop) + " translate " +
           number(double(kBoxRight - kBoxLeft) / kWidth) + ' ' + number(-double(kBoxTop - kBoxBottom) / kHeight) + " scale\n";
    out += "1 setlinewidth 2 setlinecap 0 setlinejoin\n";
    out += "/L { newpath moveto lineto stroke } bind def\n";
    out += "/Helvetica findfont " + std::to_string(kFontSize) + " scalefont setfont\n";
    // A text from its top left corner (T) or centred on x (CT): drawn upright again, its glyphs
    // as wide for their height as the font makes them however the drawing is stretched (the
    // ratio of the page's scales down and across, as the drawing is placed).
    out += "/aspect matrix currentmatrix dup dup 2 get dup mul exch 3 get dup mul add sqrt\n"
           "  exch dup 0 get dup mul exch 1 get dup mul add sqrt div def\n";
    out += "/T { 3 1 roll gsave translate aspect -1 scale\n  0 " + std::to_string(-kFontSize) + " moveto show grestore } bind def\n";
    out += "/CT { 3 1 roll gsave translate aspect -1 scale\n  dup stringwidth pop 2 div neg " + std::to_string(-kFontSize) +
           " moveto show grestore } bind def\n";
    PostScriptCanvas canvas(out);
    chartlib_paint(model, canvas, kWidth, kHeight);
    out += "end\nshowpage\n%%EOF\n";
    std::FILE *file_out = std::fopen(file.c_str(), "wb");
    if (!file_out)
        return -1;
    const bool written = std::fwrite(out.data(), 1, out.size(), file_out) == out.size();
    return std::fclose(file_out) == 0 && written ? 0 : -1;
}
