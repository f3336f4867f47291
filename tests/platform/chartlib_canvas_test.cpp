// The chart library's pictures through its canvas: bars, pie sectors and areas land in their
// colours in the PPM, the window device record is checked before it is used, and a metafile
// needs a file and a sane size.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "platform/chartlib/chartlib.h"
#include "platform/chartlib/chartlib_canvas.h"
#include "platform/chartlib/chartlib_model.h"
#include "report/geometry/rw_geometry.h"
#include "report/pictures/rw_pictures.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_memory.h"

namespace {

// Charts built as ChartModel values are drawn to PPM, GIF and EPS files, or painted onto a canvas
// that records the calls, and the results are checked by pixel, by shape or by text line. The PPM,
// read back into memory, serves as the reference that the GIF must match pixel for pixel. The
// window device and metafile calls go through the chart library's table of procedures instead, and
// need its module loaded and begun first.
struct Ppm {
    int width = 0, height = 0;
    std::string pixels;
    ChartRgb at(int x, int y) const
    {
        // Rows lie one after another from the top, three bytes to a pixel: in a picture 320 wide,
        // (24, 220) starts at byte (220 * 320 + 24) * 3 = 211272. The index is not checked, so x
        // and y must lie inside the picture.
        auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
};

// Writes the chart as a PPM and reads it back: the header's fields as text, everything after them
// as raw bytes. A failed check here is recorded but does not stop the calling test.
Ppm draw(const ChartModel &model, const std::string &file, int width, int height)
{
    EXPECT_EQ(chartlib_ppm(model, file, width, height), 0);
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int depth = 0;
    Ppm ppm;
    in >> magic >> ppm.width >> ppm.height >> depth;
    // Exactly one whitespace byte parts the header from the pixels. Skipping whitespace in general
    // could swallow pixel bytes that happen to have such values.
    in.get();
    std::stringstream rest;
    rest << in.rdbuf();
    ppm.pixels = rest.str();
    // A short file would make at() read past the pixels; 320 by 240 must give 230400 bytes.
    EXPECT_EQ(ppm.pixels.size(), static_cast<std::size_t>(width * height * 3));
    return ppm;
}

// Records the shapes a drawing asks for.
struct Recorder : ChartCanvas {
    // Kept in drawing order, so that a test can tell what was painted first.
    std::vector<std::string> calls;
    void fill(int l, int t, int r, int b, const ChartRgb &) override
    {
        // The edges are kept but not the colour, so a recorded fill is compared by place and size
        // only.
        calls.push_back("fill " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b));
    }
    void line(int, int, int, int, const ChartRgb &) override { calls.push_back("line"); }
    void polygon(const std::vector<ChartPoint> &points, const ChartRgb &) override
    {
        calls.push_back("polygon " + std::to_string(points.size()));
    }
    void sector(int, int, int, double from, double to, const ChartRgb &) override
    {
        // Angles are cut to whole numbers, which keeps the recorded text free of rounding noise.
        calls.push_back("sector " + std::to_string(static_cast<int>(from)) + " " + std::to_string(static_cast<int>(to)));
    }
    void text(int, int, const std::string &text, bool, const ChartRgb &) override { calls.push_back("text " + text); }
};

const ChartRgb kRed{200, 0, 0}, kGreen{0, 150, 0}, kBlue{0, 0, 220};

TEST(ChartCanvas, BarsPieSectorsAndAreasInTheirColours)
{
    test_support::TempDir dir;
    ChartModel bars;
    bars.lists = {"10 20 40", "40 20 10"};
    bars.colours = {{1, kRed}, {2, kBlue}};
    bars.series = {ChartModelSeries{1, 1, 1, 0, 0, 0, 0}, ChartModelSeries{1, 1, 2, 0, 0, 0, 0}};
    Ppm picture = draw(bars, dir.file("bars.ppm"), 320, 240);
    // Three groups of two bars between x 20 and 310, the tallest reaching the top (y 10).
    EXPECT_EQ(picture.at(24, 220), kRed) << "first bar's foot";
    EXPECT_EQ(picture.at(24, 12), (ChartRgb{255, 255, 255})) << "the first bar is a quarter high";
    // A group is 290 / 3, about 96 wide, so x 216 is the same spot in the third group, where the
    // first list has 40, the largest value. Adding 46 to 24 instead reaches the second bar of the
    // first group, also 40.
    EXPECT_EQ(picture.at(2 * 96 + 24, 12), kRed) << "the third bar reaches the top";
    EXPECT_EQ(picture.at(24 + 46, 12), kBlue) << "the second set's first bar";
    EXPECT_EQ(picture.at(20, 100), (ChartRgb{0, 0, 0})) << "the axis";

    ChartModel pie;
    pie.type = 2;
    // The values add up to 4, so the sectors take 90, 90 and 180 degrees. Going clockwise from the
    // right, the first fills the lower right quarter, the second the lower left and the third the
    // upper half.
    pie.lists = {"1 1 2"};
    pie.colours = {{1, kRed}, {2, kGreen}, {3, kBlue}};
    pie.segments = {{1, 0}, {2, 0}, {3, 0}};
    pie.pie_direction = 1; // clockwise from the right
    picture = draw(pie, dir.file("pie.ppm"), 200, 200);
    EXPECT_EQ(picture.at(130, 130), kRed) << "lower right quarter";
    EXPECT_EQ(picture.at(70, 130), kGreen) << "lower left quarter";
    EXPECT_EQ(picture.at(100, 60), kBlue) << "upper half";
    EXPECT_EQ(picture.at(2, 2), (ChartRgb{255, 255, 255}));

    ChartModel area;
    area.lists = {"10 10 10"};
    area.colours = {{1, kGreen}};
    area.series = {ChartModelSeries{1, 6, 1, 0, 0, 0, 0}};
    picture = draw(area, dir.file("area.ppm"), 320, 240);
    EXPECT_EQ(picture.at(100, 150), kGreen) << "under the line, above the base";
    // The plot runs on to x 310, so white at 300 shows that the area ends at its last point and
    // not at the plot's edge.
    EXPECT_EQ(picture.at(300, 150), (ChartRgb{255, 255, 255})) << "right of the last point";
}

TEST(ChartCanvas, TitlesAndLegendTakeRowsOfTheirOwn)
{
    ChartModel model;
    model.lists = {"5"};
    Recorder plain;
    // The same model is painted twice at the same size, so the title and the legend are the only
    // cause of any difference.
    chartlib_paint(model, plain, 320, 240);
    model.title = "Billing";
    model.legend = {"paid"};
    Recorder titled;
    chartlib_paint(model, titled, 320, 240);
    // The background covers the whole picture and would wipe out anything painted before it.
    EXPECT_EQ(plain.calls.front(), "fill 0 0 320 240") << "the background first";
    EXPECT_NE(std::find(plain.calls.begin(), plain.calls.end(), "fill 22 10 308 221"), plain.calls.end());
    EXPECT_NE(std::find(titled.calls.begin(), titled.calls.end(), "text Billing"), titled.calls.end());
    // The bar runs from 10 to 221 without a title and legend and from 26 to 205 with them: each
    // takes 16 rows.
    EXPECT_NE(std::find(titled.calls.begin(), titled.calls.end(), "fill 22 26 308 205"), titled.calls.end())
        << "the bar starts under the title and ends above the legend";
    EXPECT_NE(std::find(titled.calls.begin(), titled.calls.end(), "text paid"), titled.calls.end());
}

TEST(ChartCanvas, WindowDeviceRecordsAreCheckedFirst)
{
    test_support::TempDir dir;
    test_support::EnvGuard env;
    std::ofstream(dir.file("grafcap")) << "txt\n";
    env.set("IPT", dir.path().c_str());
    // Drops any module loaded earlier, so that the one fetched next is asked for with IPT already
    // set to this directory.
    chartlib_unload();
    const ChartLibModule *lib = chartlib_module();
    // Calls a procedure by its ordinal in the module's table; the vector is a parameter, so the
    // arguments stay in place until the call returns.
    auto call = [&](int ordinal, const char *tag, std::vector<ChartArg> args) {
        return lib->procs[ordinal](tag, args.data(), static_cast<int>(args.size()));
    };
    ASSERT_EQ(call(8, "Begin", {}), 0);
    // Only its address matters here, as a context that is not null.
    int context = 0;
    ChartWindowDevice device{kChartDeviceWindowDc, &context, &context};
    ChartArg name{CHART_ARG_TEXT, 0, 0, "", nullptr};
    ChartArg record{CHART_ARG_RECORD, 0, 0, nullptr, nullptr, &device};
    ChartArg named{CHART_ARG_TEXT, 0, 0, "printer", nullptr};
    EXPECT_EQ(call(53, "WinDevice", {named, record}), -1) << "only the empty name takes a record";
    // Each refused call differs from the accepted one further down in one respect: the name, the
    // kind of device, a missing record or missing contexts. The -1 can then come from nothing
    // else.
    ChartWindowDevice other{1, &context, &context};
    EXPECT_EQ(call(53, "WinDevice", {name, ChartArg{CHART_ARG_RECORD, 0, 0, nullptr, nullptr, &other}}), -1);
    EXPECT_EQ(call(53, "WinDevice", {name, ChartArg{CHART_ARG_RECORD, 0, 0, nullptr, nullptr, nullptr}}), -1);
    ChartWindowDevice no_context{kChartDeviceWindowDc, nullptr, nullptr};
    EXPECT_EQ(call(53, "WinDevice", {name, ChartArg{CHART_ARG_RECORD, 0, 0, nullptr, nullptr, &no_context}}), -1);
    EXPECT_EQ(call(53, "WinDevice", {name, record}), 0);
    EXPECT_NE(chartlib_log().back().find("WinDevice 53 \"\" &"), std::string::npos) << chartlib_log().back();
    ChartArg file{CHART_ARG_TEXT, 0, 0, "", nullptr};
    ChartArg one{CHART_ARG_INT, 1, 0, nullptr, nullptr}, size{CHART_ARG_INT, 256, 0, nullptr, nullptr};
    EXPECT_EQ(call(166, "ExportToMetafile", {file, one, size, size}), -1) << "no file named";
    ChartArg huge{CHART_ARG_INT, 100000, 0, nullptr, nullptr};
    std::string target = dir.file("chart.emf");
    // The argument holds only a pointer into target, which therefore has to outlive the call. With
    // a file named, the refusal below comes from the width of 100000.
    file.text = target.c_str();
    EXPECT_EQ(call(166, "ExportToMetafile", {file, one, huge, size}), -1);
    // Leaves no module loaded under this test's settings for the tests that follow.
    chartlib_unload();
}

// The GIF and EPS devices draw what the PPM device draws: the GIF holds the same pixels as the
// PPM of its size (read back by the report writer's GIF reader, stored in order or interlaced,
// transparent where the chart's ground is when asked), and the EPS is the same drawing in
// PostScript within the box the report writer places it by, its texts in hexadecimal strings.
TEST(ChartCanvas, GifAndEpsDrawWhatThePpmDraws)
{
    test_support::TempDir dir;
    ChartModel bars;
    bars.lists = {"10 20 40", "40 20 10"};
    bars.colours = {{1, kRed}, {2, kBlue}};
    bars.series = {ChartModelSeries{1, 1, 1, 0, 0, 0, 0}, ChartModelSeries{1, 1, 2, 0, 0, 0, 0}};
    // Parentheses and backslashes have a meaning in PostScript strings, and the last word is also
    // an operator that the count further down looks for.
    bars.title = "Visits (per \\ month) showpage";
    const Ppm ppm = draw(bars, dir.file("bars.ppm"), 200, 150);
    for (bool interlaced : {false, true}) {
        ChartGifSettings settings;
        settings.width = 200;
        settings.height = 150;
        settings.interlaced = interlaced;
        // Tied to the interlaced round, so two files cover both settings, each switched on and
        // off.
        settings.transparent = interlaced;
        settings.transparent_rgb = {255, 255, 255};
        const std::string file = dir.file(interlaced ? "interlaced.gif" : "bars.gif");
        ASSERT_EQ(chartlib_gif(bars, file, settings), 0);
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string gif = bytes.str();
        EXPECT_EQ(gif.substr(0, 6), "GIF89a");
        // These bytes open a GIF graphic control extension with its transparency flag set.
        EXPECT_EQ(gif.find("\x21\xF9\x04\x01") != std::string::npos, interlaced) << "a transparent colour when asked";
        char **text = rw_gif_read(file.c_str());
        ASSERT_NE(text, nullptr);
        RwImage image{};
        ASSERT_EQ(rw_picture_to_rgb(text, &image), 0);
        // The picture's text form can go once it is converted; the image has pixels of its own,
        // freed at the end of the round.
        rw_picture_text_free(text);
        ASSERT_EQ(image.width, 200);
        ASSERT_EQ(image.rows, 150);
        // Counted first and checked once, as a wrong picture could otherwise report up to 30000
        // failures. In the transparent round the ground must still read back as white to match.
        int differing = 0;
        for (int y = 0; y < 150; y++)
            for (int x = 0; x < 200; x++) {
                unsigned char rgb[3];
                rw_image_pixel(&image, x, y, rgb);
                if (ChartRgb{rgb[0], rgb[1], rgb[2]} != ppm.at(x, y))
                    differing++;
            }
        EXPECT_EQ(differing, 0) << (interlaced ? "interlaced" : "in order");
        sm_ffree(image.pixels);
    }
    ChartGifSettings none;
    none.width = 0;
    EXPECT_EQ(chartlib_gif(bars, dir.file("none.gif"), none), -1) << "no picture of no size";

    ASSERT_EQ(chartlib_eps(bars, dir.file("bars.eps")), 0);
    std::ifstream in(dir.file("bars.eps"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Stops the test before the fixed lines and the last two are indexed.
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
    // chartlib_eps is given no size, so this box does not follow from the 200 by 150 used above.
    EXPECT_EQ(lines[1], "%%BoundingBox: 150 862 2400 2438");
    EXPECT_EQ(lines[5], "%%EndComments") << "six lines of comments before the drawing";
    EXPECT_EQ(lines[lines.size() - 2], "showpage");
    EXPECT_EQ(lines.back(), "%%EOF");
    int showpages = 0, fills = 0;
    for (const std::string &line : lines) {
        // Adds 1 for a line that holds the word, however often it stands there.
        showpages += line.find("showpage") != std::string::npos;
        fills += line.find("rectfill") != std::string::npos;
        EXPECT_LT(line.size(), 80u) << "lines a PostScript reader takes in pieces: " << line;
    }
    EXPECT_EQ(showpages, 1) << "the title's word stays inside its hexadecimal string";
    // One fill for the ground and 3 * 2 for the bars; other parts of the chart may add more, so
    // this is a lower limit.
    EXPECT_GE(fills, 7) << "the ground and six bars";
}

} // namespace
