// The chart library of our own: calls through its ordinal table are logged and kept in its
// model, "Begin" needs the graph files, its chart files read back what was saved and bad ones
// are refused whole, and it draws pies and lines as text and pictures as PPM.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "platform/chartlib/chartlib.h"
#include "platform/chartlib/chartlib_model.h"
#include "tests/support/env_guard.h"

namespace {

// The members are the argument's kind, an integer, a field left at 0 throughout these tests, a
// text pointer and a pointer for results, which only the out arguments of the image export test
// fill.
ChartArg I(long value) { return {CHART_ARG_INT, value, 0, nullptr, nullptr}; }
// Stores the pointer as it is, so the text must outlive the call. A dir.file(...).c_str() in the
// argument list does, since the temporary string lives until the whole expression ends.
ChartArg Tx(const char *text) { return {CHART_ARG_TEXT, 0, 0, text, nullptr}; }

// The library's model and log are shared by the process, so each test unloads the library before
// and after itself and points IPT at a fresh directory.
struct ChartLibrary : ::testing::Test {
    test_support::TempDir dir;
    test_support::EnvGuard env;
    const ChartLibModule *lib = chartlib_module();
    void SetUp() override
    {
        // Begin succeeds only when IPT leads to the graph files; this one small file is enough for
        // it.
        std::ofstream(dir.file("grafcap")) << "txt\n";
        env.set("IPT", dir.path().c_str());
        chartlib_unload();
        chartlib_log_clear();
    }
    void TearDown() override { chartlib_unload(); }
    // Indexes the table with the ordinal and does not check the entry, so a test must only pass
    // ordinals the library has: procs[1], for one, is null. The tag is the name that appears in
    // the log.
    int call(int ordinal, const char *tag, std::vector<ChartArg> args = {})
    {
        return lib->procs[ordinal](tag, args.data(), static_cast<int>(args.size()));
    }
    // Reads in binary so that sizes and offsets match the bytes on disk; a file that cannot be
    // opened gives an empty string.
    std::string read(const std::string &name)
    {
        std::ifstream in(dir.file(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(ChartLibrary, CallsAreLoggedAndNeedTheGraphFiles)
{
    // The code differs from the -1 of a refused call, and the call still gets its line in the log
    // below.
    EXPECT_EQ(call(99, "New"), -2) << "nothing before Begin";
    // A Begin that fails must not block a later one: the same call succeeds once IPT is right
    // again.
    env.set("IPT", "/nowhere");
    EXPECT_EQ(call(8, "Begin"), -1);
    env.set("IPT", dir.path().c_str());
    EXPECT_EQ(call(8, "Begin"), 0);
    EXPECT_EQ(call(11, "ChartType", {I(1), I(2), I(1), I(0)}), 0);
    EXPECT_EQ(call(43, "TextLine/title", {I(1), Tx("say \"hi\""), I(500), I(900)}), 0);
    EXPECT_EQ(call(11, "ChartType", {I(1)}), -1) << "too few arguments";
    EXPECT_EQ(call(18, "Device", {Tx("bmp"), Tx("x")}), -1) << "devices are txt, ppm, gif and eps";
    // One line per call: tag, ordinal, then the arguments, with text quoted and its inner quotes
    // escaped. Refused calls are there too, so logging does not depend on the outcome.
    EXPECT_EQ(chartlib_log_text(), "New 99\nBegin 8\nBegin 8\nChartType 11 1 2 1 0\n"
                                   "TextLine/title 43 1 \"say \\\"hi\\\"\" 500 900\nChartType 11 1\n"
                                   "Device 18 \"bmp\" \"x\"\n");
    EXPECT_EQ(chartlib_model().title, "say \"hi\"");
    EXPECT_EQ(lib->procs[1], nullptr) << "ordinals the library lacks stay empty";
}

TEST_F(ChartLibrary, SavedChartsOpenAsTheyWere)
{
    ASSERT_EQ(call(8, "Begin"), 0);
    call(99, "New");
    call(11, "ChartType", {I(2), I(0), I(1), I(0)});
    call(12, "Data", {I(1), Tx("30 10 60")});
    call(160, "PieCharLabels", {Tx("rent|food|rest")});
    call(43, "TextLine/title", {I(1), Tx("Spending"), I(500), I(900)});
    for (int i = 1; i <= 3; i++)
        call(34, "PieSegment", {I(i), I(i * 4), I(0), I(0), I(0)});
    // Drawn before the save, with a New between save and open, so the comparison further down
    // rests on what the file brings back.
    std::string drawn = chartlib_draw_text(40, 10);
    ASSERT_EQ(call(36, "Save/Dump", {Tx(dir.file("pie.dav").c_str())}), 0);
    call(99, "New");
    ASSERT_EQ(call(31, "Open", {Tx(dir.file("pie.dav").c_str()), I(0)}), 0);
    EXPECT_EQ(chartlib_draw_text(40, 10), drawn);
    // The values add up to 30 + 10 + 60 = 100, so the third slice is 60.0%.
    EXPECT_NE(drawn.find("rest        60.0% "), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Spending"), std::string::npos);

    ASSERT_EQ(call(18, "Device", {Tx("ppm"), Tx(dir.file("pie.ppm").c_str())}), 0);
    ASSERT_EQ(call(20, "Draw", {I(1)}), 0);
    std::string picture = read("pie.ppm");
    // The header takes 15 bytes and each pixel 3, so the file has 15 + 230400 = 230415 bytes. No
    // size was set, so 320 by 240 is the default.
    EXPECT_EQ(picture.size(), std::string("P6\n320 240\n255\n").size() + 320 * 240 * 3);
}

TEST_F(ChartLibrary, BadChartFilesAreRefusedWhole)
{
    ASSERT_EQ(call(8, "Begin"), 0);
    call(99, "New");
    call(43, "TextLine/title", {I(1), Tx("Kept"), I(500), I(900)});
    // The first two lack the header line. The others have it and fail later: too few type values,
    // an unknown word, an open quote, an axis 7, a number too large for 64 bits, and a file ending
    // right after a backslash.
    const char *const files[] = {
        "",
        "not a chart\n",
        "chartlib-model 1\ntype 1 2\n",
        "chartlib-model 1\nunknown 1\n",
        "chartlib-model 1\ntitle \"unterminated\n",
        "chartlib-model 1\naxis 7 1 1 \"x\" 0 0\n",
        "chartlib-model 1\ntype 1 2 3 99999999999999999999\n",
        "chartlib-model 1\ntitle \"x\\",
    };
    int n = 0;
    for (const char *text : files) {
        std::string name = dir.file("bad" + std::to_string(n++));
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // Open reads it.
        std::ofstream(name, std::ios::binary) << text;
        EXPECT_EQ(call(31, "Open", {Tx(name.c_str()), I(0)}), -1) << text;
        EXPECT_EQ(chartlib_model().title, "Kept") << text;
    }
    EXPECT_EQ(call(31, "Open", {Tx(dir.file("missing").c_str()), I(0)}), -1);
}

TEST_F(ChartLibrary, LinesAndPointsDrawAsText)
{
    ChartModel model;
    model.type = 3;
    model.lists = {"1 2 3", "1 2 3"};
    model.series = {ChartModelSeries{1, 3, 0, 0, 0, 0, 0}};
    std::string text = chartlib_text(model, 20, 4);
    // Labels and axis take 3 of the 20 columns and leave 17, so x values 1, 2 and 3 fall on plot
    // columns 0, 8 and 16. The vertical scale starts at 0, which leaves the bottom row empty; the
    // axis line comes on top of the 4 rows asked for.
    EXPECT_EQ(text, " 3|                #\n"
                    "  |        #\n"
                    "  |#\n"
                    " 0|\n"
                    "  +-----------------\n");
}

// The image export the web output uses: a saved chart opened, its picture's size, interlacing
// and transparent colour set, and the GIF written; its ground (the background ChartAppear set,
// which rChartAppear reads back) shows through.
TEST_F(ChartLibrary, ImageExportWritesTheChartAsAGif)
{
    ASSERT_EQ(call(8, "Begin"), 0);
    call(99, "New");
    call(12, "Data", {I(1), Tx("3 5 8")});
    // Here the result is a colour number above 0, not a status, and ChartAppear takes it as the
    // background.
    const int ground = call(143, "Color/bg", {I(240), I(240), I(200), I(0)});
    ASSERT_GT(ground, 0);
    call(10, "ChartAppear", {I(ground), I(ground), I(0), I(0), I(0), I(1000), I(1000)});
    ASSERT_EQ(call(36, "Save/Dump", {Tx(dir.file("bars.v").c_str())}), 0);
    call(99, "New");
    ASSERT_EQ(call(31, "Open", {Tx(dir.file("bars.v").c_str()), I(0)}), 0);
    EXPECT_EQ(call(179, "ImageConfigureSize", {I(0), I(10)}), -1) << "no picture of no width";
    ASSERT_EQ(call(179, "ImageConfigureSize", {I(120), I(90)}), 0);
    ASSERT_EQ(call(176, "ImageConfigureInterlace", {I(1)}), 0);
    // Starting at -1 shows whether the library wrote through the pointers.
    int background = -1, spare = -1;
    ChartArg out_background{CHART_ARG_OUT_INT, 0, 0, nullptr, &background};
    ChartArg out_spare{CHART_ARG_OUT_INT, 0, 0, nullptr, &spare};
    ASSERT_EQ(call(62, "rChartAppear", {out_background, out_spare}), 0);
    // The chart was saved and reopened in between, so the colour number has to survive the file.
    EXPECT_EQ(background, ground);
    ASSERT_EQ(call(180, "ImageConfigureTransparency", {I(background)}), 0);
    EXPECT_EQ(call(175, "ExportGIFImageMap", {I(1), Tx("")}), -1) << "no file named";
    ASSERT_EQ(call(175, "ExportGIFImageMap", {I(1), Tx(dir.file("bars.gif").c_str())}), 0);
    const std::string gif = read("bars.gif");
    // The signature and screen descriptor fill bytes 0 to 12; the colour table read below starts
    // at 13.
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    // Sizes are stored low byte first. The casts keep a byte above 127 from turning negative where
    // char is signed.
    EXPECT_EQ(static_cast<unsigned char>(gif[6]) | static_cast<unsigned char>(gif[7]) << 8, 120);
    EXPECT_EQ(static_cast<unsigned char>(gif[8]) | static_cast<unsigned char>(gif[9]) << 8, 90);
    // The colour table's first colour is the ground (the picture starts with it), and it is the
    // transparent one; the image is stored interlaced.
    EXPECT_EQ(gif.substr(13, 3), "\xF0\xF0\xC8");
    // A graphic control extension of 4 data bytes whose flag byte, 01, says that a transparent
    // index is given. Two delay bytes follow, then the index at offset 6 and the terminator at 7.
    const std::size_t control = gif.find("\x21\xF9\x04\x01");
    ASSERT_NE(control, std::string::npos);
    EXPECT_EQ(gif[control + 6], '\0') << "transparent index 0";
    // Searching from offset 8 skips the extension, so a comma byte in it or in the colour table is
    // not mistaken for the image descriptor.
    const std::size_t image = gif.find(',', control + 8);
    ASSERT_NE(image, std::string::npos);
    // After the comma come 8 bytes of position and size, so the flags are at offset 9; bit 0x40
    // marks interlacing.
    EXPECT_EQ(static_cast<unsigned char>(gif[image + 9]) & 0x40, 0x40);
}

} // namespace
