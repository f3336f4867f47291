// Drawing charts through the chart library: the library's call log for a chart compared with
// golden logs (tests/manager/golden/chart_*.txt; VNT_UPDATE_GOLDEN=1 rewrites them), starting
// without the graph files, drawing to a text file and a chart file, attaching a chart file, and
// charts drawn again when a widget their sources name is renamed.
#include "tests/manager/display_support.h"

#include "manager/widgets/chart_callbacks.h"
#include "manager/widgets/chart_record.h"
#include "manager/widgets/chart_render.h"
#include "platform/chartlib/chartlib.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "screen/screenfile/screen_source.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_prop.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using display_test::DisplayFixture;

namespace {

// The screen that SetUp opens for the tests: a field named "sales" with four occurrences of twelve
// columns, which tests use as a data source, and a box whose flags 0x0080 make it the chart. The
// chart starts without settings here, so a test's own set() calls decide what is drawn. The 24 by
// 80 size matches the display that SetUp asks for.
const char *const kChartScreen =
    "screen height=24 width=80 numflds=4 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n"
    "field 1 start_row=1 start_column=1 length=12 array_size=4 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0\n"
    "  edit name \"sales\"\n"
    "box start_row=6 start_column=1 end_row=20 end_column=70 attrib=0x0007 flags=0x0080\n";

// The list is a function-local static because the plain C hook below has no fixture to write to.
// It outlives a test, so SetUp empties it.
std::vector<std::string> &errors()
{
    static std::vector<std::string> lines;
    return lines;
}

// A null text is kept as an empty string, since building a std::string from a null pointer is
// undefined.
int record_error(const char *text, int) { errors().push_back(text ? text : ""); return 0; }

std::vector<std::pair<int, void *>> &controls()
{
    static std::vector<std::pair<int, void *>> list;
    return list;
}

// Tests install this with pi_set_control_hook to see which requests the chart code sends. The long
// argument is dropped; the data pointer is compared with the chart's area.
int record_control(int request, long, void *data)
{
    controls().push_back({request, data});
    return 0;
}

// Binary mode keeps picture bytes unchanged. A file that can't be opened reads as an empty string,
// so comparing two missing files would succeed.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void expect_log(const std::string &name, const std::string &actual)
{
    display_test::expect_golden_text(name, actual);
}

// SetUp builds the chart screen, opens it and leaves its chart box in area. A test then fills the
// chart through set(), draws it, and checks the calls the library logged or the file it wrote.
struct ChartDrawing : DisplayFixture {
    test_support::TempDir graph_files;
    test_support::TempDir out;
    test_support::EnvGuard env;
    // Borrowed from the open screen's list of areas; the fixture does not free it.
    SmArea *area = nullptr;
    SmErrPrintHook previous_errors = nullptr;

    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        // IPT is pointed at this directory, so a start finds its graph files at once. Tests of the
        // search along the path must first take IPT away.
        std::ofstream(graph_files.file("grafcap")) << "txt\nppm\n";
        env.set("IPT", graph_files.path().c_str());
        sm_chart_support_install();
        chartlib_install();
        sm_chart_lib_reset();
        errors().clear();
        controls().clear();
        // The hook in place before is kept for TearDown. It is saved ahead of the assertions
        // because TearDown runs even when one of them ends SetUp early.
        previous_errors = sm_err_print_hook(record_error);
        SmScreen *built = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(kChartScreen, &built, &error), 0) << error;
        ASSERT_NE(sm_chart_of(built->areas), nullptr) << "a chart box built from a source has its record";
        // Registering the built screen under a name is what lets sm_r_form open it by that name.
        register_screen("chart", built);
        ASSERT_EQ(sm_r_form("chart"), 0);
        // The last area with the chart flag would win, but this screen has a single box.
        for (SmArea *a = sm_cur_screen->areas; a; a = a->next)
            if (a->flags & AREA_CHART)
                area = a;
        ASSERT_NE(area, nullptr);
        ASSERT_NE(sm_chart_of(area), nullptr) << "every chart box has its record";
        // Opening drew the screen, chart and all: each test starts the chart library afresh.
        sm_chart_lib_reset();
        // Cleared after the reset, so that neither the first drawing nor the reset itself is left
        // in the log.
        chartlib_log_clear();
        errors().clear();
        controls().clear();
    }
    void TearDown() override
    {
        sm_chart_lib_reset();
        chart_lib_loader_install(nullptr, nullptr);
        chart_starter_install(nullptr);
        sm_chart_callbacks_register(nullptr);
        chartlib_log_clear();
        sm_err_print_hook(previous_errors);
        DisplayFixture::TearDown();
    }
    // Item 0 goes with settings of the whole chart, such as type and title; data sets count from
    // 1. A failed assertion leaves this helper but not the test that called it.
    void set(int prop, int item, const char *text)
    {
        PropRequest r{};
        r.object = area, r.kind = SM_OBJ_AREA, r.prop = prop, r.item = item, r.type = PR_TYPE_STR, r.sval = text;
        ASSERT_EQ(sm_chart_prop_set(&r), 0) << prop << " " << text;
    }
    // The overload follows the argument: a number such as the chart type 11 goes in ival as
    // PR_TYPE_INT, a quoted text in sval as PR_TYPE_STR.
    void set(int prop, int item, int value)
    {
        PropRequest r{};
        r.object = area, r.kind = SM_OBJ_AREA, r.prop = prop, r.item = item, r.type = PR_TYPE_INT, r.ival = value;
        ASSERT_EQ(sm_chart_prop_set(&r), 0) << prop << " " << value;
    }
    // Starts the library and draws; the log of the drawing alone.
    std::string draw()
    {
        // EXPECT is needed here, since the ASSERT macros work only in functions that return void.
        // A second draw() in one test finds the library running and still gets 1.
        EXPECT_EQ(sm_ChartWarning(1), 1);
        chartlib_log_clear();
        EXPECT_EQ(sm_chart_render(area), 0);
        return chartlib_log_text();
    }
    // The tag must open the line and be followed by a blank, so "Legend" finds "Legend 27 1" but
    // neither "LegendLabels" nor "Legend/XY". A line made of the tag alone is not found.
    static std::vector<std::string> lines_with(const std::string &log, const std::string &tag)
    {
        std::vector<std::string> found;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(tag + " ", 0) == 0)
                found.push_back(line);
        return found;
    }
};

TEST_F(ChartDrawing, PieOfFourteenSegmentsKeepsNeighbouringPatternsApart)
{
    set(PR_CHART_TYPE, 0, 10);
    set(PR_Y_VALUE_SOURCE, 1, "=1 2 3 4 5 6 7 8 9 10 11 12 13 14");
    set(PR_SEG_LABEL_SOURCE, 0, "=,a,b,c");
    set(PR_SEG_STYLE_SOURCE, 0, "=Normal Explode hidden");
    set(PR_TITLE, 0, "Shares");
    std::string log = draw();
    expect_log("chart_pie14", log);
    std::vector<std::string> segments = lines_with(log, "PieSegment");
    ASSERT_EQ(segments.size(), 14u);
    // Neighbours differ throughout, also where the pie closes: segment 14 has pattern 2 and
    // segment 1 has pattern 1. Patterns 10 and 2 come twice, at segments 7 and 8 and again at 13
    // and 14, well apart.
    const int patterns[14] = {1, 15, 3, 14, 4, 6, 10, 2, 13, 5, 11, 16, 10, 2};
    // The log counts segments from 1, so i = 2 expects a line opening with "PieSegment 34 3 3 ".
    // The closing blank keeps pattern 1 from matching 15.
    for (int i = 0; i < 14; i++)
        EXPECT_EQ(segments[static_cast<std::size_t>(i)].find("PieSegment 34 " + std::to_string(i + 1) + " " +
                                                              std::to_string(patterns[i]) + " "),
                  0u)
            << segments[static_cast<std::size_t>(i)];
    // The comma right after the equals sign must not yield an empty first label: three labels go
    // out, joined by bars.
    EXPECT_EQ(lines_with(log, "PieCharLabels"), std::vector<std::string>{"PieCharLabels 160 \"a|b|c\""});
}

TEST_F(ChartDrawing, XYDataSetWithoutXSourceCountsItsValues)
{
    set(PR_CHART_TYPE, 0, 12);
    set(PR_Y_VALUE_SOURCE, 1, "=5 7 9 11");
    set(PR_Y_VALUE_SOURCE, 2, "=1 2 3 4");
    set(PR_LEGEND, 1, "first");
    set(PR_LEGEND, 2, "second");
    std::string log = draw();
    expect_log("chart_xy_default_x", log);
    // The two data sets go as four lists, an x list before each y list. The made-up x list counts
    // the four values from 1 and ends in a blank, which the comparison includes.
    EXPECT_EQ(lines_with(log, "Data"),
              std::vector<std::string>{"Data 12 4 \"1 2 3 4 \" \"5 7 9 11\" \"1 2 3 4 \" \"1 2 3 4\""});
    // Three labels go for two data sets: an empty one stands between the two legends.
    EXPECT_EQ(lines_with(log, "Legend/XY"), std::vector<std::string>{"Legend/XY 27 3 \"first\" \"\" \"second\""});
}

TEST_F(ChartDrawing, LegendSizesZeroAndATenth)
{
    set(PR_CHART_TYPE, 0, 11);
    set(PR_Y_VALUE_SOURCE, 1, "=1 2");
    set(PR_LEGEND, 1, "one");
    set(PR_LEGEND_TEXT_SIZE, 0, "0");
    std::string none = draw();
    expect_log("chart_legend_0", none);
    // Both tags are checked because lines_with matches whole tags; looking for "Legend" would miss
    // "LegendLabels".
    EXPECT_TRUE(lines_with(none, "LegendLabels").empty());
    EXPECT_TRUE(lines_with(none, "Legend").empty());
    set(PR_LEGEND_TEXT_SIZE, 0, "0.1");
    std::string tenth = draw();
    expect_log("chart_legend_0.1", tenth);
    EXPECT_EQ(lines_with(tenth, "TextSize/Legend"), std::vector<std::string>{"TextSize/Legend 45 3"});
    EXPECT_EQ(lines_with(tenth, "Legend"), std::vector<std::string>{"Legend 27 1 \"one\""});
}

TEST_F(ChartDrawing, AmountFormattedOccurrencesGoAsPlainNumbers)
{
    SmWidget *sales = static_cast<SmWidget *>(screen_find_object("sales", sm_cur_screen));
    ASSERT_NE(sales, nullptr);
    // Sixteen zero bytes to start from. The size is passed to edit_set explicitly, because a zero
    // byte would end the text if it were taken as a C string.
    std::string amount(16, '\0');
    amount[1] = ' ', amount[5] = '.', amount[6] = '.', amount[7] = 2, amount[8] = 2, amount[9] = ',', amount[10] = 'l';
    amount[11] = '$';
    ASSERT_EQ(edit_set(sales, CURRED, amount.data(), static_cast<int>(amount.size())), 0);
    ASSERT_EQ(sm_i_amt_format("sales", 1, "1234.5"), 0);
    // The middle occurrence is emptied on purpose, to see what a gap between two amounts sends.
    ASSERT_EQ(sm_i_putfield("sales", 2, ""), 0);
    ASSERT_EQ(sm_i_amt_format("sales", 3, "7"), 0);
    ASSERT_STREQ(sm_i_fptr("sales", 1), "   $1,234.50") << "shown with currency and separator";
    set(PR_CHART_TYPE, 0, 11);
    set(PR_Y_VALUE_SOURCE, 1, "sales");
    std::string log = draw();
    expect_log("chart_amounts", log);
    ASSERT_EQ(lines_with(log, "Data").size(), 1u);
    // The shown "$1,234.50" loses its currency sign and separator. The empty second occurrence
    // goes as .000012312, so 7.00 stays the third value; the fourth occurrence, not filled here,
    // is left out.
    EXPECT_EQ(lines_with(log, "Data")[0], "Data 12 1 \"1234.50 .000012312 7.00\"");
}

TEST_F(ChartDrawing, MissingGraphFilesLeaveChartsOffForTheRun)
{
    // SetUp pointed IPT at valid graph files. It has to go, and both path settings must lead to an
    // empty directory, for the start to fail.
    env.set("IPT", nullptr);
    test_support::TempDir empty;
    test_support::Settings settings;
    settings.set(SM_OS_PATH, empty.path());
    settings.set(SM_OS_STARTUP_PATH, empty.path());
    EXPECT_EQ(sm_ChartWarning(1), 0);
    EXPECT_EQ(errors(), std::vector<std::string>{"sm_ChartWarning: missing graph files in $SMPATH"});
    EXPECT_EQ(sm_chart_render(area), -7);
    EXPECT_EQ(sm_chart_active(), 0);
    // Later starts change nothing, even once the files are there.
    settings.set(SM_OS_PATH, graph_files.path());
    // The failure is remembered: the path now leads to good files, yet the start still gives 0 and
    // drawing to a file still gives -7.
    EXPECT_EQ(sm_ChartWarning(1), 0);
    EXPECT_EQ(sm_chart_render_to(area, out.file("c.txt").c_str(), "txt"), -7);
    // A failed start must leave IPT unset.
    EXPECT_EQ(std::getenv("IPT"), nullptr);
}

TEST_F(ChartDrawing, GraphFilesAreFoundAlongTheSearchPath)
{
    env.set("IPT", nullptr);
    test_support::Settings settings;
    // The semicolon parts the directories. The first one does not exist, so the search has to go
    // on to the second.
    settings.set(SM_OS_PATH, "/nowhere;" + graph_files.path());
    EXPECT_EQ(sm_ChartWarning(1), 1);
    // The start sets IPT itself, to the directory where it found the files. The assertion comes
    // first because the next line builds a string from the pointer, which must not be null.
    ASSERT_NE(std::getenv("IPT"), nullptr);
    EXPECT_EQ(std::string(std::getenv("IPT")), graph_files.path());
    EXPECT_EQ(sm_chart_rename_hook, &sm_chart_hook) << "the chart hook is set at the first start";
    int state = -1;
    // Request 3 writes the library's state through the pointer: 1 while it runs. Request 0 stops
    // it, after which the state is 0, and the unknown request 7 comes back as the result.
    EXPECT_EQ(sm_chart_hook(3, 0, &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(sm_chart_hook(0, 0, nullptr), 0);
    EXPECT_EQ(sm_chart_lib_state(), 0);
    EXPECT_EQ(sm_chart_hook(7, 0, nullptr), 7);
}

TEST_F(ChartDrawing, ALiteralListDrawsAsATextBarChart)
{
    set(PR_CHART_TYPE, 0, 11);
    set(PR_Y_VALUE_SOURCE, 1, "=10 20 40");
    set(PR_TITLE, 0, "Visits");
    std::string file = out.file("bars.txt");
    // No start comes before this call, so drawing to a file must bring the library up by itself.
    ASSERT_EQ(sm_chart_render_to(area, file.c_str(), "txt"), 0);
    std::string text = read_file(file);
    expect_log("chart_bars_text", text);
    EXPECT_NE(text.find("Visits"), std::string::npos);
    EXPECT_NE(text.find("40|"), std::string::npos) << "the highest value labels the top";
    // Each bar is as tall as its value: count the rows its first column is filled in.
    std::vector<std::string> rows;
    std::istringstream in(text);
    // Rows with a bar character belong to the plot; titles and axis labels without one are left
    // out.
    for (std::string line; std::getline(in, line);)
        if (line.find('|') != std::string::npos)
            rows.push_back(line);
    ASSERT_FALSE(rows.empty());
    std::vector<std::size_t> starts;
    const std::string &bottom = rows.back();
    // A bar starts at a '#' whose left neighbour is not one: "|## ##" gives columns 1 and 4.
    // Counting from 1 keeps c - 1 in range, and the bottom row is used because all three bars
    // stand on it.
    for (std::size_t c = 1; c < bottom.size(); c++)
        if (bottom[c] == '#' && bottom[c - 1] != '#')
            starts.push_back(c);
    ASSERT_EQ(starts.size(), 3u) << text;
    std::vector<int> heights;
    for (std::size_t start : starts) {
        int height = 0;
        // The comparison adds 1 or 0. A row that ends before the column counts as blank there.
        for (const std::string &row : rows)
            height += start < row.size() && row[start] == '#';
        heights.push_back(height);
    }
    // The highest value, 40, fills the plot. With 12 rows, 20 would take 6 and 10 would take 3;
    // the tolerances of 2 and 4 allow each shorter bar to be one row off after multiplying.
    EXPECT_EQ(heights[2], static_cast<int>(rows.size()));
    EXPECT_NEAR(heights[1] * 2, heights[2], 2);
    EXPECT_NEAR(heights[0] * 4, heights[2], 4);
    std::vector<std::string> tail = lines_with(chartlib_log_text(), "Draw/Dump");
    EXPECT_EQ(tail, std::vector<std::string>{"Draw/Dump 20 1"});
}

TEST_F(ChartDrawing, ChartFilesAreSavedOpenedAndAttached)
{
    set(PR_CHART_TYPE, 0, 11);
    set(PR_Y_VALUE_SOURCE, 1, "=3 1 2");
    set(PR_TITLE, 0, "Saved");
    std::string saved = out.file("chart.dav");
    // The name given when saving is needed again to open the file: "other" and "txt" are refused
    // below with -14.
    ASSERT_EQ(sm_chart_dump(area, saved.c_str(), "daveveraR"), 0);
    std::string direct = out.file("direct.txt");
    ASSERT_EQ(sm_chart_render_to(area, direct.c_str(), "txt"), 0);

    // A saved chart drawn again looks as the chart did.
    std::string converted = out.file("converted.txt");
    EXPECT_EQ(sm_chart_convert(saved.c_str(), "daveveraR", converted.c_str(), "txt"), 0);
    EXPECT_EQ(read_file(converted), read_file(direct));
    EXPECT_EQ(sm_chart_draw_file(saved.c_str(), "other", converted.c_str(), "txt"), -14);
    // A file that can't be opened gives a positive result, unlike the negative codes for a wrong
    // name or device. Both failing calls reuse the converted file's path, which has been compared
    // by now.
    EXPECT_GT(sm_chart_draw_file(out.file("missing").c_str(), "daveveraR", converted.c_str(), "txt"), 0);
    std::string picture = out.file("chart.ppm");
    EXPECT_EQ(sm_chart_draw_file(saved.c_str(), "daveveraR", picture.c_str(), "ppm"), 0);
    // The header says binary PPM, 320 by 240, with 255 as the highest sample.
    EXPECT_EQ(read_file(picture).rfind("P6\n320 240\n255\n", 0), 0u);
    std::string eps = out.file("chart.eps");
    EXPECT_EQ(sm_chart_draw_file(saved.c_str(), "daveveraR", eps.c_str(), "eps"), 0);
    EXPECT_EQ(read_file(eps).rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u) << "as the report writer's PostScript embeds it";
    EXPECT_EQ(sm_chart_render_to(area, out.file("x").c_str(), "bmp"), -3) << "no such device";

    // An attached file is shown instead of the chart's own settings.
    pi_set_control_hook(record_control);
    EXPECT_EQ(sm_chart_load_dump(area, saved.c_str(), "txt"), -14);
    ASSERT_EQ(sm_chart_load_dump(area, saved.c_str(), "daveveraR"), 0);
    ASSERT_FALSE(controls().empty());
    // Request 3850 with the area as data is what the renaming test also takes as a redraw of the
    // chart.
    EXPECT_EQ(controls().back(), (std::pair<int, void *>{3850, area}));
    chartlib_log_clear();
    EXPECT_EQ(sm_chart_prepare(area), 0);
    // Nothing but New and Open is logged: the title and values set above must not reach the
    // library once a file is attached.
    EXPECT_EQ(chartlib_log_text(), "New 99\nOpen 31 \"" + saved + "\" 0\n");
    // A zeroed area has no chart flag, so attaching a file to it must be refused.
    SmArea box{};
    EXPECT_EQ(sm_chart_attach_file(&box, saved.c_str(), "daveveraR"), -2);
}

TEST_F(ChartDrawing, RenamingAWidgetRedrawsTheChartsThatNameIt)
{
    set(PR_CHART_TYPE, 0, 11);
    set(PR_Y_VALUE_SOURCE, 1, "sales");
    // The first start sets sm_chart_rename_hook, so it has to come before the rename.
    ASSERT_EQ(sm_ChartWarning(1), 1);
    pi_set_control_hook(record_control);
    void *sales = screen_find_object("sales", sm_cur_screen);
    ASSERT_NE(sales, nullptr);
    controls().clear();
    sm_chart_find(sales, 0);
    // Exactly one request is expected, because the screen has a single chart and its source names
    // the widget.
    EXPECT_EQ(controls(), (std::vector<std::pair<int, void *>>{{3850, area}}));
    controls().clear();
    PropRequest rename{};
    rename.object = sales, rename.kind = SM_OBJ_WIDGET, rename.type = PR_TYPE_STR, rename.sval = "revenue";
    ASSERT_EQ(pr_name_set(&rename, sm_cur_screen, sales), 0);
    bool redrawn = false;
    // A rename may send other requests as well, so one redraw of this area among them is enough.
    for (auto &[request, data] : controls())
        redrawn = redrawn || (request == 3850 && data == area);
    EXPECT_TRUE(redrawn) << "the source no longer names an object";
    // Emptied before the source changes, so a redraw requested by the setting itself would also
    // fail the loop below.
    controls().clear();
    set(PR_Y_VALUE_SOURCE, 1, "=1 2");
    sm_chart_redraw_sources(sales, 1);
    for (auto &[request, data] : controls())
        EXPECT_NE(request, 3850) << "a literal list names nothing";
}

} // namespace

namespace {

// An area too small for the plot shows what fits of the titles; one large enough, the plot.
TEST_F(ChartDrawing, ASmallChartShowsAtLeastItsTitle)
{
    set(PR_CHART_TYPE, 0, 11);
    set(PR_Y_VALUE_SOURCE, 1, "=2 4 8");
    set(PR_TITLE, 0, "Doses");
    const std::vector<std::string> small = sm_chart_text_lines(area, 13, 3);
    ASSERT_EQ(small.size(), 1u);
    // The title is centred: (13 - 5) / 2 gives 4 leading blanks, with none after the text.
    EXPECT_EQ(small[0], "    Doses");
    // At three columns the title is cut to what fits.
    EXPECT_EQ(sm_chart_text_lines(area, 3, 1), (std::vector<std::string>{"Dos"}));
    bool titled = false;
    for (const std::string &line : sm_chart_text_lines(area, 13, 7))
        titled = titled || line.find("Doses") != std::string::npos;
    EXPECT_TRUE(titled);
}

TEST_F(ChartDrawing, ChartBoxesShowTheirChartAsTextInTheDisplay)
{
    set(PR_CHART_TYPE, 0, 11);
    set(PR_Y_VALUE_SOURCE, 1, "=2 4 8");
    set(PR_TITLE, 0, "Beds");
    sm_flush();
    display_test::expect_golden("chart_box");
    std::string shown = display_test::dump_display();
    EXPECT_NE(shown.find("Beds"), std::string::npos);
    // A changed setting draws the chart again.
    set(PR_TITLE, 0, "Rooms");
    // No redraw is asked for here; the flush alone must bring the changed title to the display.
    sm_flush();
    EXPECT_NE(display_test::dump_display().find("Rooms"), std::string::npos);
}

} // namespace

namespace {

// A chart on the second card of a deck shows when that card is raised, by the arrow key on the
// tab row as by the card key: the card's boxes are drawn with it.
TEST_F(ChartDrawing, AChartOnTheSecondCardShowsWhenTheCardIsRaised)
{
    // Two tab fields, a field on card 1, the deck's box and a chart box on card 2, which carries
    // its settings in its data. The doubled backslashes hand the escapes to the screen source
    // reader instead of having the C++ compiler turn them into bytes.
    const char *const deck =
        "screen height=20 width=70 numflds=3 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n"
        "field 1 start_row=1 start_column=2 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000400 widget_type=15 hidden=0\n"
        "  edit name \"first_card\"\n"
        "  edit card_number raw \"\\x00\\x00\"\n"
        "  value 1 \" First\"\n"
        "field 2 start_row=1 start_column=11 length=9 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000400 widget_type=15 hidden=0\n"
        "  edit name \"second_card\"\n"
        "  edit card_number raw \"\\x00\\x00\"\n"
        "  value 1 \" Second\"\n"
        "field 3 start_row=3 start_column=3 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0\n"
        "  edit name \"on_first\"\n"
        "  card 1\n"
        "box start_row=1 start_column=1 end_row=18 end_column=68 attrib=0x0007 flags=0x4100\n"
        "  data \"\\x00\\x02\\x00\\x00\\x00\\x01\"\n"
        "  edit topmost_card raw \"\\x00\\x00\"\n"
        "box start_row=3 start_column=20 end_row=15 end_column=66 attrib=0x0007 flags=0x0080\n"
        "  data \"\\x00+\\x00\\x14\\x0aVisits per month\\x00\\x00\\x05\\x06\\x00\\x02\\x00\\x10\\x02=3 5 8 6 9 7\\x00\"\n"
        "  card 2\n";
    SmScreen *built = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(deck, &built, &error), 0) << error;
    register_screen("deck", built);
    for (int key : {RARR, NCARD}) {
        SCOPED_TRACE(key == RARR ? "the arrow on the tab row" : "the card key");
        ASSERT_EQ(sm_r_form("deck"), 0);
        // The cursor must stand on the first tab for the arrow key to act on the tab row.
        ASSERT_EQ(sm_gofield(1), 0);
        sm_flush();
        EXPECT_EQ(display_test::dump_display().find("Visits per month"), std::string::npos) << "the first card is on top";
        // Keys pushed back are read last in, first out: EXIT goes in first so that the tested key
        // is handled before it, and EXIT then ends sm_input.
        sm_ungetkey(EXIT);
        sm_ungetkey(key);
        EXPECT_EQ(sm_input(0), EXIT);
        sm_flush();
        EXPECT_NE(display_test::dump_display().find("Visits per month"), std::string::npos) << display_test::dump_display();
        // Closing the window lets the second key start from a freshly opened deck with its first
        // card on top.
        sm_close_window();
    }
}

TEST_F(ChartDrawing, InDesignModeAChartWithoutDataShowsTheSampleLists)
{
    set(PR_CHART_TYPE, 0, 13); // high/low: two data sets
    // The mode is global, so its value is kept and put back right after drawing, before any check.
    int before = sm_inquire(I_INXFORM);
    sm_iset(I_INXFORM, 1);
    std::string log = draw();
    sm_iset(I_INXFORM, before);
    EXPECT_EQ(lines_with(log, "Data"), std::vector<std::string>{"Data 12 2 \"10 20 40 50 80\" \"45 45 45 45 45\""});
    // The sample lists go to the library but must not be stored in the chart's record.
    EXPECT_EQ(sm_chart_count(sm_chart_of(area)), 0) << "the chart itself keeps no data set";
}

} // namespace
