// The "postscript" driver's documents as ghostscript reads and renders them: the text rows in
// order (txtwrite), and every way of placing text, lines and pictures rendered at 72 dots an inch
// and compared pixel for pixel with a reference page written here with plain moveto, show and
// lineto at the positions the placement arithmetic gives, both pages rendered by the same run.
#include "tests/report/postscript_support.h"

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/mswin/picture_writers.h"
#include "vnt/sm_memory.h"

namespace rw_test {
namespace {

// A rendered page of ghostscript's "pgmraw" device: its size and grey levels, a row after row.
struct GreyPage {
    int width = 0, height = 0;
    std::string pixels;
    unsigned char at(int x, int y) const
    {
        return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]);
    }
};

// The header's numbers (comments between them skipped), then the pixels.
bool read_grey_page(const std::string &pgm, GreyPage &page)
{
    std::size_t at = 2;
    if (pgm.rfind("P5", 0) != 0)
        return false;
    int numbers[3] = {};
    for (int &number : numbers) {
        while (at < pgm.size() && (std::isspace(static_cast<unsigned char>(pgm[at])) || pgm[at] == '#')) {
            if (pgm[at] == '#')
                at = pgm.find('\n', at);
            else
                at++;
        }
        std::size_t used = 0;
        number = std::stoi(pgm.substr(at, 8), &used);
        at += used;
    }
    page.width = numbers[0];
    page.height = numbers[1];
    page.pixels = pgm.substr(at + 1);
    return page.pixels.size() == static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
}

class RwPostScriptGhostscript : public PostScriptTest {
protected:
    // Page n of a rendering (1-based), its header and pixels.
    std::string page(int n) { return read_bytes(dir_.file("page" + std::to_string(n) + ".pgm")); }
};

TEST_F(RwPostScriptGhostscript, TextRowsComeOutInOrder)
{
    const RwHandle device = ps_device();
    RwLayout layout = session_layout(device);
    std::vector<std::unique_ptr<Line>> lines;
    for (int row = 1; row <= 60; row++) {
        const std::string n = std::to_string(row);
        lines.push_back(std::make_unique<Line>(std::initializer_list<RwItem *>{
            text_item(layout, 0, 6, n, RW_ALIGN_RIGHT), text_item(layout, 8, 20, "Patient " + n),
            text_item(layout, 30, 12, "(555) 01" + n, RW_ALIGN_CENTRE)}));
        set_fonts(device, *lines.back());
        put_lines(device, layout, {lines.back().get()});
        if (row == 40)
            rw_device_eject(device);
    }
    rw_device_release(device);
    const std::string text = document();
    EXPECT_NE(text.find("%%Pages: 2\n"), std::string::npos);
    const GhostscriptRun run = run_ghostscript(dir_, {"-sDEVICE=txtwrite", "-sOutputFile=-", output_});
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t at = 0;
    for (int row = 1; row <= 60; row++) {
        const std::string n = std::to_string(row);
        const std::size_t found = run.out.find("Patient " + n + " ", at);
        ASSERT_NE(found, std::string::npos) << "row " << row << " after offset " << at << "\n" << run.out;
        EXPECT_NE(run.out.find("(555) 01" + n, found), std::string::npos) << row;
        at = found;
    }
}

TEST_F(RwPostScriptGhostscript, ALandscapePageTurnsItsTextOntoThePaper)
{
    RwLayout request = rw_layout_unset();
    rw_layout_parse(&request, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    const RwHandle device = ps_device(&request);
    RwLayout layout = session_layout(device);
    ASSERT_EQ(layout.orientation, 1);
    // The last line of the turned page and the right end of its first line.
    Line first({text_item(layout, 0, 10, "Top"), text_item(layout, 90, 10, "Across", RW_ALIGN_RIGHT)});
    set_fonts(device, first);
    put_lines(device, layout, {&first});
    std::vector<std::unique_ptr<Line>> rest;
    for (int row = 2; row <= 30; row++) {
        rest.push_back(std::make_unique<Line>(std::initializer_list<RwItem *>{text_item(layout, 0, 10, "Row" + std::to_string(row))}));
        set_fonts(device, *rest.back());
        put_lines(device, layout, {rest.back().get()});
    }
    rw_device_release(device);
    const std::string text = document();
    EXPECT_NE(text.find(" 0 translate\n90 rotate\n"), std::string::npos);
    const GhostscriptRun words = run_ghostscript(dir_, {"-sDEVICE=txtwrite", "-sOutputFile=-", output_});
    ASSERT_EQ(words.status, 0) << words.err;
    for (const char *word : {"Top", "Across", "Row2", "Row30"})
        EXPECT_NE(words.out.find(word), std::string::npos) << word << "\n" << words.out;
    // On letter paper what is marked (the bounding box device counts only what lands on the
    // page) reaches from the top line, at the paper's left edge, to the thirtieth line, and
    // along the paper to the right-aligned word at the end of the first line.
    const GhostscriptRun box = run_ghostscript(dir_, {"-sDEVICE=bbox", "-sPAPERSIZE=letter", "-dFIXEDMEDIA", output_});
    ASSERT_EQ(box.status, 0);
    double llx = 0, lly = 0, urx = 0, ury = 0;
    const std::size_t at = box.err.find("%%HiResBoundingBox: ");
    ASSERT_NE(at, std::string::npos) << box.err;
    ASSERT_EQ(std::sscanf(box.err.c_str() + at + 20, "%lf %lf %lf %lf", &llx, &lly, &urx, &ury), 4);
    EXPECT_LT(llx, 40) << box.err;
    EXPECT_GT(urx, 18 + 29 * 12) << "the thirtieth line" << box.err;
    EXPECT_GT(ury, 18 + 99 * 7.2) << "the word ending at column 100" << box.err;
}

// The reference page: integers and two-decimal numbers as the placement gives them.
struct Reference {
    std::string body;
    std::string paths;
    void text(long x, long y, const std::string &text, bool underline = false)
    {
        // The page is translated by the quarter-inch margins: 18 right, 18 down.
        const long X = x + 18, Y = y - 18;
        if (underline) {
            body += "gsave newpath " + std::to_string(X) + " " + std::to_string(Y) +
                    " moveto /Courier findfont /FontInfo get dup /UnderlinePosition get 12 mul 1000 div 0 exch rmoveto"
                    " /UnderlineThickness get 12 mul 1000 div setlinewidth (" +
                    text + ") stringwidth pop 0 rlineto stroke grestore\n";
        }
        body += std::to_string(X) + " " + std::to_string(Y) + " moveto (" + text + ") show\n";
    }
    void segment(double x0, double y0, double x1, double y1)
    {
        char line[160];
        std::snprintf(line, sizeof line, "%.2f %.2f moveto %.2f %.2f lineto\n", x0 + 18, y0 - 18, x1 + 18, y1 - 18);
        paths += line;
    }
    void image(double x, double y, double w, double h, int width, int rows, const std::string &hex)
    {
        char line[200];
        std::snprintf(line, sizeof line, "gsave %.2f %.2f translate %.2f %.2f scale %d %d 8 [%d 0 0 %d 0 0] {<%s>} image grestore\n",
                      x + 18, y - 18, w, h, width, rows, width, -rows, hex.c_str());
        body += line;
    }
    std::string document() const
    {
        return "%!PS-Adobe-\n/Courier findfont 12 scalefont setfont\n" + body + paths +
               "0.25 setlinewidth stroke\nshowpage\n";
    }
};

// The text line's y for the device position y0 (twips) and a 12-point text in a 240-twip line.
long text_y(long y0) { return 792 - (y0 + (240 - 288) / 2) / 20 - 12; }
long text_x(const RwItem *item) { return long(item->x) * item->column_unit / 100 / 20; }

TEST_F(RwPostScriptGhostscript, PlacementMatchesAReferencePagePixelForPixel)
{
    // A three-colour picture as the report writer's GIF reader gives it.
    picture_test::Gif gif;
    gif.width = 3;
    gif.height = 2;
    gif.global = {{255, 0, 0}, {0, 255, 255}, {0, 0, 0}, {255, 255, 255}};
    gif.pixels = {0, 1, 2, 2, 1, 0};
    const std::string gif_path = dir_.file("three.gif");
    test_support::write_file(gif_path, gif.build());
    char **text = rw_gif_read(gif_path.c_str());
    ASSERT_NE(text, nullptr);
    RwImage image{};
    ASSERT_EQ(rw_picture_to_rgb(text, &image), 0);
    rw_picture_text_free(text);
    RwImageContent picture{nullptr, &image, nullptr, 1};
    RwImageContent missing{nullptr, nullptr, nullptr, 1};

    const RwHandle device = ps_device();
    RwLayout layout = session_layout(device);
    const std::uint32_t hidden = RW_STYLE_HIDDEN;
    Line fixed({text_item(layout, 0, 10, "fixed"), text_item(layout, 12, 10, "centr", RW_ALIGN_CENTRE),
                text_item(layout, 24, 10, "right", RW_ALIGN_RIGHT)});
    Line flowing({text_item(layout, 0, 10, "flowa", RW_ALIGN_FLOW_RIGHT),
                  text_item(layout, 12, 10, "flowb", RW_ALIGN_FLOW_RIGHT)});
    Line left_after_fixed({text_item(layout, 0, 10, "abcde"), text_item(layout, 12, 10, "left1", RW_ALIGN_LEFT)});
    Line left_after_flow({text_item(layout, 0, 10, "flowc", RW_ALIGN_FLOW_RIGHT),
                          text_item(layout, 12, 10, "left2", RW_ALIGN_LEFT)});
    Line styled({text_item(layout, 0, 10, "under", 0, RW_STYLE_UNDERLINED), text_item(layout, 12, 10, "hiddn", 0, hidden)});
    Line boxes({line_item(layout, 0, 20, 3), line_item(layout, 24, 1, 4), line_item(layout, 30, 8, 6)});
    Line pictures({ps_picture_item(layout, 0, 4, 2, &missing), ps_picture_item(layout, 12, 6, 2, &picture)});
    Line *all[] = {&fixed, &flowing, &left_after_fixed, &left_after_flow, &styled, &boxes, &pictures};
    for (Line *line : all) {
        set_fonts(device, *line);
        ASSERT_EQ(put_lines(device, layout, {line}), 0);
    }
    rw_device_release(device);
    const std::string ps = document();

    Reference ref;
    auto item = [](Line &line, int n) {
        RwItem *at = line.first();
        while (n-- > 0)
            at = at->next;
        return at;
    };
    // Courier is 7.2 points a character: five characters in 10 cells (72 points) leave 36 free.
    const long y_fixed = text_y(0), y_flow = text_y(240), y_left1 = text_y(480), y_left2 = text_y(720), y_styled = text_y(960);
    ref.text(text_x(item(fixed, 0)) + long(item(fixed, 0)->offset) * item(fixed, 0)->column_unit / 20, y_fixed, "fixed");
    ref.text(text_x(item(fixed, 1)) + 18, y_fixed, "centr");
    ref.text(text_x(item(fixed, 2)) + 36, y_fixed, "right");
    // The right-most flowing text is placed first, right-aligned; the one before it is moved
    // right by the free width it left.
    ref.text(text_x(item(flowing, 1)) + 36, y_flow, "flowb");
    ref.text(text_x(item(flowing, 0)) + 36 + 36, y_flow, "flowa");
    // Left-aligned text moves left by the free width recorded for its band on the line.
    ref.text(text_x(item(left_after_fixed, 0)) + long(item(left_after_fixed, 0)->offset) * item(left_after_fixed, 0)->column_unit / 20,
             y_left1, "abcde");
    ref.text(text_x(item(left_after_fixed, 1)) - 36, y_left1, "left1");
    ref.text(text_x(item(left_after_flow, 1)), y_left2, "left2");
    ref.text(text_x(item(left_after_flow, 0)) + 36, y_left2, "flowc");
    ref.text(text_x(item(styled, 0)) + long(item(styled, 0)->offset) * item(styled, 0)->column_unit / 20, y_styled, "under",
             true);
    // Boxes: a horizontal line at the bottom of its line, a vertical one down its line, a
    // corner piece along the top and down the right.
    const double H = 792, y0 = 1200;
    auto tw = [](const RwItem *i) { return double(float(double(i->x) * i->column_unit / 100)); };
    const RwItem *h = item(boxes, 0), *v = item(boxes, 1), *c = item(boxes, 2);
    const double hw = double(h->width) * h->column_unit / 100, cw = double(c->width) * c->column_unit / 100;
    ref.segment(tw(h) / 20, H - (y0 + 240) / 20, (tw(h) + hw) / 20, H - (y0 + 240) / 20);
    ref.segment(tw(v) / 20, H - y0 / 20, tw(v) / 20, H - (y0 + 240) / 20);
    ref.segment(tw(c) / 20, H - y0 / 20, (tw(c) + cw) / 20, H - y0 / 20);
    ref.segment((tw(c) + cw) / 20, H - y0 / 20, (tw(c) + cw) / 20, H - (y0 + 240) / 20);
    // Pictures: the dummy pattern, and the picture's grey levels (red 85, cyan 170, black 0).
    const double py = H - 1440.0 / 20;
    ref.image(tw(item(pictures, 0)) / 20, py, 4 * 144 / 20.0, 2 * 240 / 20.0, 2, 2, "7090A0C0");
    ref.image(tw(item(pictures, 1)) / 20, py, 6 * 144 / 20.0, 2 * 240 / 20.0, 3, 2, "55AA0000AA55");
    const std::string reference_path = dir_.file("reference.ps");
    test_support::write_file(reference_path, ref.document());

    const GhostscriptRun run = run_ghostscript(
        dir_, {"-sDEVICE=pgmraw", "-r72", "-sOutputFile=" + dir_.file("page%d.pgm"), output_, reference_path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string ours = page(1), theirs = page(2);
    ASSERT_FALSE(ours.empty());
    EXPECT_TRUE(page(3).empty()) << "one page each";
    EXPECT_NE(ours.find('\0'), std::string::npos) << "the page has black pixels";
    if (ours != theirs) {
        // Where the first difference is, as a row and column of the 612-pixel-wide page.
        std::size_t i = 0;
        while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
            i++;
        ADD_FAILURE() << "pages differ at byte " << i << " of " << ours.size() << "\n" << ps.substr(ps.find("%%Page: 1"))
                      << "\n--- reference\n" << ref.document();
    }
    sm_ffree(image.pixels);
}

TEST_F(RwPostScriptGhostscript, ChartsAndUnreadablePicturesLeaveTheirFrames)
{
    // A chart whose dump the chart library cannot convert: its frame, nothing inside.
    const std::string dump = dir_.file("chart.v");
    test_support::write_file(dump, "not a chart\n");
    auto *chart = static_cast<RwFileContent *>(sm_zalloc(sizeof(RwFileContent)));
    chart->name = sm_strdup(dump.c_str());
    RwItem *chart_item = rw_item_new();
    chart_item->flags = RW_ITEM_FILE;
    chart_item->content = chart;
    const RwHandle device = ps_device();
    RwLayout layout = session_layout(device);
    chart_item->x = 200;
    chart_item->width = 1000;
    chart_item->height = 300;
    chart_item->cells = chart_item->length = 10;
    chart_item->column_unit = layout.column_width;
    chart_item->line_unit = layout.line_height;
    // A picture name that no file answers: loaded without an image, it prints the dummy.
    RwImageContent nothing{nullptr, nullptr, nullptr, 1};
    Line line({chart_item, ps_picture_item(layout, 20, 3, 1, &nothing)});
    ASSERT_EQ(put_lines(device, layout, {&line}), 0);
    rw_device_release(device);
    const std::string text = document();
    EXPECT_NE(text.find("sub ys div translate\n\ngrestore\n"), std::string::npos) << text.substr(text.find("%%Page: 1"));
    EXPECT_NE(text.find("scale\ndummypic\n"), std::string::npos);
    std::FILE *left = std::fopen(dump.c_str(), "rb");
    EXPECT_EQ(left, nullptr) << "the dump is removed once converted";
    if (left)
        std::fclose(left);
}

// One page with numbers of every kind: margins, a box, a picture.
void numbers_page(RwHandle device, RwImageContent *picture)
{
    RwLayout layout = session_layout(device);
    Line line({line_item(layout, 3, 7, 6), ps_picture_item(layout, 12, 3, 1, picture)});
    EXPECT_EQ(put_lines(device, layout, {&line}), 0);
    rw_device_release(device);
}

// A page laid out for A4 comes out on A4 with its first line a quarter inch from the top, on a
// viewer set for Letter; a Letter page on one set for A4 likewise.
TEST_F(RwPostScriptGhostscript, APageComesOutOnThePaperItIsLaidOutFor)
{
    struct Case {
        const char *paper;
        const char *viewer_paper;
        int width, height; // points, pixels at 72 dots an inch
    } cases[] = {{"210 x 297 mm", "letter", 595, 842}, {nullptr, "a4", 612, 792}};
    for (const Case &c : cases) {
        RwLayout request = rw_layout_unset();
        if (c.paper)
            rw_layout_parse(&request, 0, c.paper, nullptr, nullptr, nullptr, nullptr);
        const RwHandle device = ps_device(&request);
        RwLayout layout = session_layout(device);
        Line row({text_item(layout, 0, 20, "HHHHHHHHHHHHHHHHHHHH")});
        set_fonts(device, row);
        put_lines(device, layout, {&row});
        rw_device_release(device);
        const GhostscriptRun run = run_ghostscript(
            dir_, {"-sDEVICE=pgmraw", "-r72", "-sPAPERSIZE=" + std::string(c.viewer_paper), "-sOutputFile=" + dir_.file("page1.pgm"), output_});
        ASSERT_EQ(run.status, 0) << run.err;
        GreyPage grey;
        ASSERT_TRUE(read_grey_page(page(1), grey)) << c.viewer_paper;
        EXPECT_EQ(grey.width, c.width) << c.viewer_paper;
        EXPECT_EQ(grey.height, c.height) << c.viewer_paper;
        int first_dark = -1;
        for (int y = 0; y < grey.height && first_dark < 0; y++)
            for (int x = 0; x < grey.width; x++)
                if (grey.at(x, y) < 128) {
                    first_dark = y;
                    break;
                }
        EXPECT_GE(first_dark, 18) << c.viewer_paper << ": the quarter-inch margin";
        EXPECT_LE(first_dark, 30) << c.viewer_paper << ": the first line at the top, not lower";
    }
}

TEST_F(RwPostScriptGhostscript, ADecimalCommaLocaleKeepsThePoint)
{
    // A German locale compiled from the locales' sources into the test's folder.
    const std::string locales = dir_.file("locales");
    std::filesystem::create_directories(locales);
    const int made = test_support::run_program("/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"},
                                               {"PATH=/usr/bin:/bin"}, dir_.file("localedef.out"), dir_.file("localedef.err"));
    ASSERT_TRUE(made == 0 || made == 1) << read_bytes(dir_.file("localedef.err"));
    unsigned char grey[3] = {90, 90, 90};
    RwImage image{3, 1, 1, 0, 24, nullptr, grey, 0};
    RwImageContent picture{nullptr, &image, nullptr, 1};

    numbers_page(ps_device(), &picture);
    const std::string in_c = document();
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    setenv("LOCPATH", locales.c_str(), 1);
    const char *german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ASSERT_NE(german, nullptr) << "the German locale was not made";
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.2f", 1.5);
    EXPECT_STREQ(shown, "1,50") << "the locale writes a comma";
    numbers_page(ps_device(), &picture);
    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
    const std::string in_german = document();
    EXPECT_EQ(in_german, in_c);
    EXPECT_NE(in_german.find("18.00 -18.00 translate\n"), std::string::npos);
    EXPECT_NE(in_german.find(" scale\n"), std::string::npos);
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), previous) << "the process's locale is put back";
}

} // namespace
} // namespace rw_test
