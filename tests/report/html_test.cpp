// The "html" driver's documents as text: the navigation bar and page index, the grid's columns
// and cells, fonts, what surrounds an item (links, markup, attributes), values from data that
// must stay text, pictures written once beside the document, charts, and the failures: no output
// file, a folder that cannot be written, a file whose writes stop part way.
#include "tests/report/html_support.h"

#include <cstdio>
#include <filesystem>

#include "platform/chartlib/chartlib_model.h"
#include "tests/report/chart_support.h"

#include "report/drivers/rw_html_state.h"
#include "screen/objects/pi_flags.h"
#include "tests/mswin/picture_writers.h"

namespace rw_test {
namespace {

class RwHtml : public HtmlTest {};

TEST_F(RwHtml, AOnePageReportLinksOnlyForwardAndToItsIndex)
{
    const RwHandle device = html_device();
    Line row({text_item(session_layout(device), 0, 5, "Hello")});
    const std::string text = one_page({&row}, device);
    EXPECT_EQ(text.rfind("<HEAD><TITLE>Vantorell Web Report Output</TITLE>  </HEAD>\n<BODY >\n", 0), 0u) << text;
    const std::string bar = "<H3><A NAME=\"ROPAGE1\"><HR><TABLE WIDTH=100%><TR><TD>\n"
                            "<IMG ALT=\"Previous\" SRC=\"rwwebpui.gif\" BORDER=0>"
                            "<A HREF=\"#ROINDEX\"><IMG ALT=\"Next\" SRC=\"rwwebpgd.gif\" BORDER=0></A>\n"
                            "<IMG ALT=\"Top\" SRC=\"rwwebtpi.gif\" BORDER=0>"
                            "<A HREF=\"#ROINDEX\"><IMG ALT=\"Index\" SRC=\"rwwebind.gif\" BORDER=0></A></TD>\n"
                            "</TR></TABLE><HR></A></H3>\n";
    EXPECT_NE(text.find(bar), std::string::npos) << "the last page's next link leads to the index\n" << text;
    EXPECT_EQ(text.find("ROPAGE2"), std::string::npos) << "no page 2 to link to or to land on";
    EXPECT_NE(text.find("</TR></TABLE>\n<A NAME=\"ROINDEX\"></A><HR><P>\n"), std::string::npos) << "the index follows the page";
    EXPECT_NE(text.find("<TD CENTER><A HREF=\"#ROPAGE1\">1</A></TD>\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 8), "</BODY>\n");
    // The images used are copied beside the document from the report writer's library; the
    // active previous and first page images were not used.
    for (const char *used : {"rwwebpui.gif", "rwwebpgd.gif", "rwwebtpi.gif", "rwwebind.gif"}) {
        char **picture = rw_gif_read(dir_.file(used).c_str());
        ASSERT_NE(picture, nullptr) << used << " is a GIF the runtime reads";
        EXPECT_STREQ(picture[0], "24 16 8 1") << used;
        rw_picture_text_free(picture);
    }
    for (const char *unused : {"rwwebpgu.gif", "rwwebtop.gif", "rwwebbck.gif"})
        EXPECT_FALSE(sm_file_exists(dir_.file(unused).c_str())) << unused;
}

TEST_F(RwHtml, TextSizesFacesAndStyles)
{
    struct Case {
        int twips;
        const char *font;
        std::uint32_t style;
        const char *markup;
    } cases[] = {
        {240, nullptr, 0, "<FONT SIZE=2>x</FONT>"},
        {480, nullptr, 0, "<FONT SIZE=7>x</FONT>"},
        {100, nullptr, 0, "<FONT SIZE=1>x</FONT>"},
        {240, "Courier New", RW_STYLE_BOLD | RW_STYLE_ITALIC | RW_STYLE_UNDERLINED,
         "<FONT SIZE=2 FACE=\"Courier New\"><B><I><U>x</U></I></B></FONT>"},
        {240, "A\"B", 0, "<FONT SIZE=2 FACE=\"A&quot;B\">x</FONT>"},
        {0, nullptr, 0, "<TD NOWRAP VALIGN=baseline>x</TD>"},
    };
    for (const Case &c : cases) {
        const RwHandle device = html_device();
        RwItem *item = text_item(session_layout(device), 0, 1, "x", 0, c.style, c.font);
        static_cast<RwTextContent *>(item->content)->size = c.twips;
        Line row({item});
        // Fonts are taken as the item has them here: the display's font map would rename them.
        RwLayout layout = session_layout(device);
        put_lines(device, layout, {&row});
        rw_device_release(device);
        EXPECT_NE(html_text(output_).find(c.markup), std::string::npos) << c.markup << "\n" << html_text(output_);
    }
}

TEST_F(RwHtml, AColumnPageOfLetterWidthHas85Columns)
{
    const RwHandle device = html_device();
    Line row({text_item(session_layout(device), 0, 5, "x")});
    const std::string text = one_page({&row}, device);
    const std::size_t start = text.find("<TABLE CELLSPACING=0 CELLPADDING=0>\n<TR>\n");
    ASSERT_NE(start, std::string::npos);
    const std::string first_row = text.substr(start, text.find("</TR>", start) - start);
    EXPECT_EQ(count_of(first_row, "<TD>&nbsp;</TD>"), 85);
    EXPECT_EQ(count_of(first_row, "\n"), 2 + 8) << "a line break before every tenth cell";
}

TEST_F(RwHtml, CellsStartAtTheCurrentColumnAndNeverPassTheLast)
{
    const RwHandle device = html_device();
    const RwLayout layout = session_layout(device);
    // An item over the cells its neighbour took starts after it, its span reduced; one past the
    // last column gets no cell; one running past the last column is cut at it.
    Line row({text_item(layout, 2, 6, "abcdef"), text_item(layout, 5, 4, "wxyz"), text_item(layout, 90, 3, "off"),
              text_item(layout, 80, 10, "edge______")});
    const std::string text = one_page({&row}, device);
    EXPECT_NE(text.find("<TD COLSPAN=2>&nbsp;</TD><TD NOWRAP COLSPAN=6 VALIGN=baseline><FONT SIZE=2>abcdef</FONT></TD>\n"
                        "<TD NOWRAP VALIGN=baseline><FONT SIZE=2>wxyz</FONT></TD>\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("off"), std::string::npos);
    EXPECT_NE(text.find("<TD COLSPAN=71>&nbsp;</TD><TD NOWRAP COLSPAN=5 VALIGN=baseline><FONT SIZE=2>edge_"), std::string::npos)
        << text;
}

TEST_F(RwHtml, LinksMarkupAndScriptsSurroundTheItem)
{
    const RwHandle device = html_device();
    const RwLayout layout = session_layout(device);
    RwItem *linked = with_web(text_item(layout, 0, 4, "Ann"), {{PR_LINK, "patient.html?id=7&v=1"},
                                                                {PR_ON_CLICK, "go(\"x\")"},
                                                                {PR_LINK_ATTRIBUTES, "TARGET=_blank"},
                                                                {PR_PREFIX_MARKUP, "<EM>"},
                                                                {PR_SUFFIX_MARKUP, "</EM>"}});
    rw_webdata_add_plain(linked->webdata, "var n = 1;");
    Line row({linked});
    const std::string text = one_page({&row}, device);
    EXPECT_NE(text.find("<TD NOWRAP COLSPAN=3 VALIGN=baseline><SCRIPT>\nvar n = 1;\n</SCRIPT>\n"
                        "<A HREF=\"patient.html?id=7&amp;v=1\" onClick=\"go(&quot;x&quot;)\" TARGET=_blank><EM>"
                        "<FONT SIZE=2>Ann</FONT></EM></A></TD>\n"),
              std::string::npos)
        << text;
}

// Values from data stay text: a field's markup characters are escaped, a link holding a quote
// stays one attribute value.
TEST_F(RwHtml, ValuesFromDataNeverBecomeMarkup)
{
    const RwHandle device = html_device();
    const RwLayout layout = session_layout(device);
    Line row({text_item(layout, 0, 9, "<b>&\"x\""),
              with_web(text_item(layout, 10, 3, "go"), {{PR_LINK, "x\" onclick=\"alert(1)"}})});
    const std::string text = one_page({&row}, device);
    EXPECT_NE(text.find(">&lt;b&gt;&amp;&quot;x&quot;</FONT>"), std::string::npos) << text;
    EXPECT_NE(text.find("<A HREF=\"x&quot; onclick=&quot;alert(1)\">"), std::string::npos) << text;
    const CheckRun check = html_check(dir_, output_, {"--text", "<b>&\"x\"", "--attr", "A", "HREF", "x\" onclick=\"alert(1)",
                                                      "--no-attr", "onclick"});
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST_F(RwHtml, AnImageTagLeavesOutWhatTheItemsAttributesSet)
{
    auto *content = static_cast<RwImageContent *>(sm_zalloc(sizeof(RwImageContent)));
    content->name = sm_strdup("logo.gif"); // no pixels: the picture's own name is used
    const RwHandle device = html_device();
    const RwLayout layout = session_layout(device);
    RwItem *bordered = with_web(ps_picture_item(layout, 0, 3, 1, content), {{PR_ATTRIBUTES, "border=2 title=\"WIDTH\""}});
    Line first({bordered});
    auto *mapped_content = static_cast<RwImageContent *>(sm_zalloc(sizeof(RwImageContent)));
    mapped_content->name = sm_strdup("map.gif");
    Line second({with_web(ps_picture_item(layout, 0, 3, 1, mapped_content),
                          {{PR_IMAGE_MAP, "map.cgi"}, {PR_LABEL, "Our \"site\""}, {PR_VERTICAL_ANCHOR, "0"}})});
    const std::string text = one_page({&first, &second}, device);
    EXPECT_NE(text.find("<TD NOWRAP COLSPAN=3><IMG SRC=\"logo.gif\" border=2 title=\"WIDTH\"></TD>"), std::string::npos)
        << "BORDER given by the item, WIDTH only inside a quoted value\n" << text;
    EXPECT_NE(text.find("<TD NOWRAP COLSPAN=3 VALIGN=top><A HREF=\"map.cgi\"><IMG SRC=\"map.gif\" ISMAP BORDER=0 "
                        "ALIGN=\"top\" ALT=\"Our &quot;site&quot;\"></A></TD>"),
              std::string::npos)
        << text;
}

// A picture printed on three rows is written once, as a JPEG beside the document.
TEST_F(RwHtml, APictureIsWrittenOnceAndReferencedWhereverItPrints)
{
    picture_test::Gif gif;
    gif.width = 4;
    gif.height = 2;
    gif.global = {{10, 20, 30}, {200, 100, 50}};
    gif.pixels = {0, 1, 1, 0, 1, 0, 0, 1};
    const std::string logo = dir_.file("logo.gif");
    test_support::write_file(logo, gif.build());
    SmScreen *screen = build("screen height=4 width=20\nlabel start_row=0 start_column=0 text=\"a\"\n");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(pi_flag_set(screen->labels, 28, 1, logo.c_str()), 0);
    RwImageContent *content = rw_picture_load(screen->labels);
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->image, nullptr);

    const RwHandle device = html_device();
    const RwLayout layout = session_layout(device);
    Line one({ps_picture_item(layout, 0, 2, 1, content)}), two({ps_picture_item(layout, 0, 2, 1, content)}),
        three({ps_picture_item(layout, 0, 2, 1, content)});
    const std::string text = one_page({&one, &two, &three}, device);
    ASSERT_NE(rw_picture_export_name(content), nullptr);
    const std::string exported = rw_picture_export_name(content);
    const std::string bare = exported.substr(exported.find_last_of("/\\") + 1);
    EXPECT_EQ(bare.rfind("wzkTMP", 0), 0u);
    EXPECT_EQ(count_of(text, "<IMG SRC=\"" + bare + "\" HEIGHT=2 WIDTH=4 BORDER=0>"), 3) << text;
    EXPECT_EQ(count_of(text, ".jpg\""), 3) << "one file for all three";
    EXPECT_EQ(read_bytes(dir_.file(bare)).substr(0, 2), "\xff\xd8");
    EXPECT_TRUE(jpeg_decodes(dir_, dir_.file(bare)));
    const CheckRun check = html_check(dir_, output_);
    EXPECT_EQ(check.status, 0) << check.out;

    // A second document in another folder gets a copy of its own beside it.
    test_support::TempDir other;
    output_ = other.file("again.html");
    Line again({ps_picture_item(layout, 0, 2, 1, content)});
    const std::string second = one_page({&again});
    const std::string moved = rw_picture_export_name(content);
    EXPECT_NE(moved, exported);
    EXPECT_EQ(read_bytes(other.file(moved.substr(moved.find_last_of("/\\") + 1))).substr(0, 2), "\xff\xd8");
    const CheckRun check_again = html_check(dir_, output_);
    EXPECT_EQ(check_again.status, 0) << check_again.out;
}

// A chart of a report becomes a GIF picture beside the document, the size its web data gives
// (ten pixels a column, fifteen a line of the chart box), which the runtime's own GIF reader
// reads back: the chart's white ground and its bars.
TEST_F(RwHtml, AChartBecomesAGifPictureBesideTheDocument)
{
    ChartLibraryOn charts;
    register_source("charted", charted_report());
    ASSERT_EQ(sm_rw_runreport(("charted driver=html overwrite nocancel output=" + output_).c_str()), 0)
        << (shown().empty() ? "" : shown().back().text);
    const std::string text = html_text(output_);
    const std::size_t tag = text.find("<IMG SRC=\"wzkTMP");
    ASSERT_NE(tag, std::string::npos) << text;
    const std::size_t name_end = text.find('"', tag + 10);
    const std::string name = text.substr(tag + 10, name_end - tag - 10);
    EXPECT_EQ(name.substr(name.size() - 4), ".gif");
    EXPECT_EQ(text.substr(name_end, 37), "\" HEIGHT=120 WIDTH=410 BORDER=0></TD>");
    char **picture = rw_gif_read(dir_.file(name).c_str());
    ASSERT_NE(picture, nullptr) << name << " is a GIF the runtime reads";
    int width = 0, height = 0, colours = 0;
    ASSERT_EQ(std::sscanf(picture[0], "%d %d %d", &width, &height, &colours), 3);
    EXPECT_EQ(width, 410);
    EXPECT_EQ(height, 120);
    RwImage image{};
    ASSERT_EQ(rw_picture_to_rgb(picture, &image), 0);
    rw_picture_text_free(picture);
    int white = 0, ink = 0;
    for (int y = 0; y < image.rows; y++)
        for (int x = 0; x < image.width; x++) {
            unsigned char rgb[3];
            rw_image_pixel(&image, x, y, rgb);
            if (rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255)
                white++;
            else if (rgb[0] + rgb[1] + rgb[2] < 3 * 128)
                ink++;
        }
    sm_ffree(image.pixels);
    EXPECT_GT(white, width * height / 10) << "the chart's ground";
    EXPECT_GT(ink, width * height / 10) << "its bars";
    const CheckRun check = html_check(dir_, output_);
    EXPECT_EQ(check.status, 0) << check.out;
}

// The chart image export: a saved chart becomes a GIF of the size asked for, transparent where
// its ground shows when asked, into the file named, also in a folder whose name holds a dot
// (the export then runs from that folder, and the process's folder is put back); a chart file
// that cannot be opened answers -3.
TEST_F(RwHtml, ChartImagesAreWrittenWhereTheyAreNamed)
{
    ChartLibraryOn charts;
    ASSERT_EQ(sm_ChartWarning(1), 1);
    ChartModel model;
    model.lists = {"3 5 8"};
    const std::string chart = dir_.file("bars.v");
    ASSERT_EQ(chartlib_save(model, chart), 0);
    const std::string dotted = dir_.file("web.pages");
    std::filesystem::create_directories(dotted);
    const std::string before = std::filesystem::current_path().string();
    struct Case {
        std::string image;
        int transparent;
    } cases[] = {{dir_.file("plain.gif"), 0}, {dotted + "/chart.gif", 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(sm_chart_to_gif(chart.c_str(), c.image.c_str(), 80, 60, c.transparent), 0) << c.image;
        EXPECT_EQ(std::filesystem::current_path().string(), before) << c.image;
        const std::string gif = read_bytes(c.image);
        ASSERT_GT(gif.size(), 10u) << c.image;
        EXPECT_EQ(gif.substr(0, 10), std::string("GIF89aP\0<\0", 10)) << "80 by 60";
        EXPECT_EQ(gif.find("\x21\xF9\x04\x01") != std::string::npos, c.transparent == 1) << c.image;
    }
    EXPECT_EQ(sm_chart_to_gif(dir_.file("nosuch.v").c_str(), dir_.file("none.gif").c_str(), 80, 60, 0), -3);
    EXPECT_FALSE(sm_file_exists(dir_.file("none.gif").c_str()));
}

// Without the chart library (its graph files missing) a chart makes no picture: the chart's
// file is removed and the page goes on without it.
TEST_F(RwHtml, AChartWithoutTheChartLibrarysImagesLeavesNoImage)
{
    const std::string chart = dir_.file("chart.v");
    test_support::write_file(chart, "chart");
    auto *content = static_cast<RwFileContent *>(sm_zalloc(sizeof(RwFileContent)));
    content->name = sm_strdup(chart.c_str());
    const RwHandle device = html_device();
    const RwLayout layout = session_layout(device);
    RwItem *graph = ps_picture_item(layout, 0, 10, 5, nullptr);
    graph->flags = RW_ITEM_FILE;
    graph->content = content;
    Line row({graph, text_item(layout, 12, 4, "next")});
    const std::string text = one_page({&row}, device);
    EXPECT_EQ(sm_chart_to_gif(chart.c_str(), dir_.file("x.gif").c_str(), 10, 10, 0), -4);
    EXPECT_FALSE(sm_file_exists(chart.c_str()));
    EXPECT_EQ(text.find(".gif\" HEIGHT"), std::string::npos);
    EXPECT_NE(text.find(">next<"), std::string::npos);
    const CheckRun check = html_check(dir_, output_);
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST_F(RwHtml, WithoutAFileThereIsNoDocument)
{
    struct Case {
        std::string output;
        const char *message;
    } cases[] = {
        {"", "An output file must be specified when using the HTML driver."},
        {dir_.file("nosuch") + "/report.html", "Cannot create file for output."},
    };
    for (const Case &c : cases) {
        shown().clear();
        EXPECT_EQ(html_device(c.output), 0u) << c.message;
        ASSERT_FALSE(shown().empty()) << c.message;
        EXPECT_NE(shown().back().text.find(c.message), std::string::npos) << shown().back().text;
        if (!c.output.empty()) {
            EXPECT_NE(shown().back().text.find(c.output), std::string::npos) << "the file is named";
        }
    }
}

// A file object of the test whose writes stop at its 2,000th byte.
struct ShortFile {
    KFILE head;
};
std::string &short_file_bytes()
{
    static std::string bytes;
    return bytes;
}
constexpr long kShortFileLimit = 2000;
const KFILE_OPS kShortFileOps = {
    [](KFILE *, int) { return 0; },
    [](KFILE *) { return KF_WRITE; },
    [](KFILE *, void *, long) -> long { return 0; },
    [](KFILE *, const void *buffer, long n) -> long {
        std::string &bytes = short_file_bytes();
        const long room = kShortFileLimit - static_cast<long>(bytes.size());
        const long taken = n < room ? n : room > 0 ? room : 0;
        bytes.append(static_cast<const char *>(buffer), static_cast<std::size_t>(taken));
        return taken;
    },
    [](KFILE *, long, int) -> long { return static_cast<long>(short_file_bytes().size()); },
    [](KFILE *) { return static_cast<long>(short_file_bytes().size()); },
    [](KFILE *, int) { return 0; },
    [](KFILE *) { return 0; },
    [](KFILE *, int) {},
    [](KFILE *, char *buffer) {
        std::snprintf(buffer, KW_NAME_MAX + 1, "%s", "*SHORT*");
        return buffer;
    },
    [](KFILE *, long) { return 0; },
    [](KFILE *, KFILE *) { return 0; },
};
KFILE *open_short_file(const char *, int)
{
    auto *file = static_cast<ShortFile *>(sm_zalloc(sizeof(ShortFile)));
    kw_file_init(&file->head, &kShortFileOps, 9);
    return &file->head;
}

// A page goes out when the next one begins (or the document ends): a write that fails stops the
// run at the next page, or tells the file when the document ends.
TEST_F(RwHtml, AFailedWriteEndsTheDocumentWithoutImages)
{
    struct Case {
        const char *name;
        int eject_after; // rows of the first page, 0 for one page
        bool run_fails;
    } cases[] = {{"two pages", 15, true}, {"one page", 0, false}};
    for (const Case &c : cases) {
        short_file_bytes().clear();
        shown().clear();
        rw_error_reset();
        rw_html_set_opener(open_short_file);
        const RwHandle device = html_device();
        RwLayout layout = session_layout(device);
        int failed = 0;
        for (int i = 0; i < 20; i++) {
            if (c.eject_after && i == c.eject_after)
                rw_device_eject(device);
            Line row({text_item(layout, 0, 20, "row " + std::to_string(i))});
            failed |= put_lines(device, layout, {&row});
        }
        rw_device_release(device);
        EXPECT_EQ(failed != 0, c.run_fails) << c.name;
        EXPECT_EQ(short_file_bytes().size(), 2000u) << c.name;
        EXPECT_EQ(short_file_bytes().find("row 19"), std::string::npos) << c.name;
        ASSERT_FALSE(shown().empty()) << c.name;
        EXPECT_NE(shown().back().text.find(output_), std::string::npos) << c.name << ": " << shown().back().text;
        for (int index = 0; index < RW_HTML_IMAGES; index++)
            EXPECT_FALSE(sm_file_exists(dir_.file(rw_html_image_file(index)).c_str())) << c.name << " " << index;
    }
}

} // namespace
} // namespace rw_test
