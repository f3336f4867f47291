// Line drawing on a character terminal: the video file's translation table sends the frame
// characters of borders and boxes in character set 1, selected only when the set changes, while
// text stays in the base set; without a table frames are ASCII (the golden images).
#include "tests/manager/display_support.h"

#include "foundation/test_support.h"
#include "manager/display/sm_display.h"
#include "manager/input/edit_modes.h"
#include "manager/messages/status_bar.h"
#include "vnt/sm_options.h"
#include "manager/term/term_charset.h"
#include "manager/term/term_file_write.h"
#include "manager/term/video_key_setup.h"
#include "manager/term/video_strings.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_statbar.h"
#include "vnt/sm_startup.h"

#include <utility>

using display_test::DisplayFixture;

namespace {

// The terminal requests in order: "set N" for a character-set selection, "bell", and the text
// of each span.
std::vector<std::string> &requests()
{
    static std::vector<std::string> list;
    return list;
}

int record_requests(int code, long argument, void *data)
{
    if (code != PI_IO_TERMINAL)
        return 0;
    if (argument >= PI_VCAP_CHARSET_BASE && argument <= PI_VCAP_CHARSET_BASE + 3)
        requests().push_back("set " + std::to_string(argument - PI_VCAP_CHARSET_BASE));
    else if (argument == PI_VCAP_BELL)
        requests().push_back("bell");
    else if (argument == PI_VCAP_SPAN && data) {
        auto *span = static_cast<const PiTermSpan *>(data);
        requests().emplace_back(reinterpret_cast<const char *>(span->text), static_cast<size_t>(span->count));
    }
    return 0;
}

const char kTerminal[] = "lines = bytes: 13\n"
                         "columns = bytes: 40\n"
                         "charset_base = \\e(B\n"
                         "charset_1 = \\e(0\n"
                         "attributes = bytes: 0x17 0xff 7 5 4 1 2 0 0 8 7 0 0\n"
                         "bell = ^G\n"
                         "char_table = map: 0x10:1:l 0x11:1:q 0x12:1:k 0x13:1:x 0x14:1:m 0x15:1:j\n"
                         "borders = \\x10\\x11\\x12\\x13\\x13\\x14\\x11\\x15\n";

int load_video(const std::string &source)
{
    std::string image = test_support::written_bytes([&](KFILE *out) {
        char error[128] = "";
        return sm_videofile_compile(source.data(), source.size(), out, error, sizeof error);
    });
    return sm_vinit(image.data(), static_cast<long>(image.size()));
}

struct LineDrawing : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        ASSERT_EQ(load_video(kTerminal), 0);
        pi_set_io_hook(record_requests);
        requests().clear();
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();
        sm_video_file_forget();
        sm_term_charset_init();
        sm_xlate_table(XLATE_OUTPUT, nullptr);
    }
};

TEST_F(LineDrawing, BordersGoOutInTheLineDrawingSetAndTextInTheBaseSet)
{
    plain("box", 4, 10, 0x80);
    ASSERT_EQ(sm_r_form("box"), 0);
    sm_flush();
    // Blank runs are shown as their length.
    std::string sent;
    for (const std::string &r : requests())
        sent += (r.find_first_not_of(' ') == std::string::npos ? std::to_string(r.size()) : r) + " | ";
    // The sides, the label, then the drop-shadow cells (two blanks) of each line.
    EXPECT_EQ(sent, "set 1 | lqqqqqqqqk | x | set 0 | box      | set 1 | x | set 0 | 2 | "
                    "set 1 | x | set 0 | 8 | set 1 | x | set 0 | 2 | "
                    "set 1 | mqqqqqqqqj | set 0 | 2 | 11 | ");
    EXPECT_EQ(sm_term_charset_current(), 0);
    // The image keeps the runtime's own codes; a print shows ASCII frames.
    EXPECT_EQ(sm_display_shown_cell(0, 0).ch, 0x10);
    EXPECT_EQ(sm_term_char_plain(0x10), '+');
    EXPECT_EQ(sm_term_char_plain(0x11), '-');
    EXPECT_EQ(sm_term_char_plain('q'), 'q');
}

TEST_F(LineDrawing, TheBellRingsInTheBaseSet)
{
    sm_term_charset_select(1);
    requests().clear();
    sm_bel();
    sm_bel();
    EXPECT_EQ(requests(), (std::vector<std::string>{"set 0", "bell", "bell"}));
}

TEST_F(LineDrawing, TranslationFollowsTheTableTheOutputMapAndBlankCells)
{
    struct Case {
        unsigned char c;
        unsigned attribute;
        int set;
        unsigned char code;
    };
    const Case cases[] = {
        {0x10, 7, 1, 'l'},  {'q', 7, 0, 'q'},   {'A', 7, 0, 'A'},
        {'A', 0x0f, 0, ' '}, // BLANK shows a blank
        {0xe9, 7, 0, 0xe9}, // text beyond the listed codes is itself
    };
    for (const Case &c : cases) {
        TermChar out = sm_char_translate(c.c, c.attribute);
        EXPECT_EQ(out.set, c.set) << int(c.c);
        EXPECT_EQ(out.code, c.code) << int(c.c);
    }
    unsigned char map[256];
    for (int i = 0; i < 256; i++)
        map[i] = static_cast<unsigned char>(i);
    map[int('A')] = 0x10;
    sm_xlate_table(XLATE_OUTPUT, map);
    EXPECT_EQ(sm_char_translate('A', 7).code, 'l');
}

TEST_F(LineDrawing, AShortTableKeepsTheCodesItLeavesOut)
{
    ASSERT_EQ(load_video("lines = bytes: 13\ncolumns = bytes: 40\nchar_table = bytes: 1 0x71 0 0\n"), 0);
    EXPECT_EQ(sm_char_translate(0, 7).set, 1);
    EXPECT_EQ(sm_char_translate(0, 7).code, 'q');
    EXPECT_EQ(sm_char_translate(1, 7).code, ' '); // listed with a zero character: a blank
    EXPECT_EQ(sm_char_translate('A', 7).code, 'A');
    EXPECT_EQ(sm_char_translate('A', 7).set, 0);
}

TEST(LineDrawingSources, MapItemsAreCheckedAndTheShippedTerminalsDrawLines)
{
    for (const char *bad : {"char_table = map: 0x10:1\n", "char_table = map: 300:1:q\n",
                            "char_table = map: 0x10:16:q\n", "char_table = map: 0x10:1:qq\n"}) {
        KFILE *out = kw_mem_new();
        char error[128] = "";
        EXPECT_EQ(sm_videofile_compile(bad, std::strlen(bad), out, error, sizeof error), -1) << bad;
        EXPECT_NE(std::string(error).find("CODE:SET:CHARACTER"), std::string::npos) << error;
        kw_close(out, 0);
    }
    const std::string dir = std::string(VNT_TEST_BINARY_DIR) + "/data/term/";
    for (const char *terminal : {"xterm", "linux"}) {
        SCOPED_TRACE(terminal);
        ASSERT_EQ(sm_n_vinit((dir + terminal + ".vid").c_str()), 0);
        for (int which = 0; which < 8; which++) {
            TermChar border = sm_char_translate(static_cast<unsigned char>(sm_video_byte(PI_VCAP_BORDERS, which)), 7);
            EXPECT_EQ(border.set, 1);
            EXPECT_EQ(std::string("lqkxxmqj")[static_cast<size_t>(which)], border.code);
        }
        for (int which = 0; which < 13; which++)
            EXPECT_EQ(sm_char_translate(static_cast<unsigned char>(sm_video_byte(PI_VCAP_BOXES, 13 * 3 + which)), 7).set, 1);
    }
    sm_video_file_forget();
    sm_term_charset_init();
    sm_display_set_size(24, 80);
}

// The terminals the runtime ships write the last cell of the display (they wrap only when the
// next character comes, and every span is placed afresh), so the status line's right end shows
// whole: the overstrike pane there reads "OVR", not "OV".
TEST_F(LineDrawing, TheShippedTerminalsShowTheStatusLineToItsLastColumn)
{
    const std::string dir = std::string(VNT_TEST_BINARY_DIR) + "/data/term/";
    const bool was_inserting = sm_insert_mode() != 0;
    if (was_inserting)
        sm_toggle_insert();
    for (const char *terminal : {"xterm", "linux"}) {
        SCOPED_TRACE(terminal);
        ASSERT_EQ(sm_n_vinit((dir + terminal + ".vid").c_str()), 0);
        sm_option(SMSGPOS, sm_display_rows() + 1); // the message line on the terminal's last line
        sm_display_image_reset();
        plain(terminal, 22, 80);
        ASSERT_EQ(sm_r_form(terminal), 0);
        sm_statbar_destroy();
        ASSERT_EQ(sm_statbar_create(), 0);
        ASSERT_EQ(sm_sb_insert(1, SBS_OVERLAY, 3), 1);
        sm_flush();
        // A 24-line terminal: 23 rows of windows, the status line on its last line.
        ASSERT_EQ(sm_display_rows(), 23);
        EXPECT_EQ(sm_display_shown_text(23).substr(77, 3), "OVR");
        sm_close_screen();
        sm_statbar_destroy();
    }
    if (was_inserting)
        sm_toggle_insert();
}

} // namespace

namespace {

struct Cleared {
    int row, column, rows, columns;
};

std::vector<Cleared> &rects()
{
    static std::vector<Cleared> list;
    return list;
}

int record_clears(int code, long argument, void *data)
{
    if (code == PI_IO_TERMINAL && argument == PI_VCAP_CLEAR_RECT && data) {
        auto *rect = static_cast<const PiTermRect *>(data);
        rects().push_back(Cleared{rect->row, rect->column, rect->rows, rect->columns});
    }
    return record_requests(code, argument, data);
}

} // namespace

TEST_F(LineDrawing, AWindowOpenedOverTheFormIsClearedNotDrawnBlank)
{
    ASSERT_EQ(load_video(std::string(kTerminal) + "clear_rect = \\e[%+1;%+2H\\e[%3X\n"), 0);
    pi_set_io_hook(record_clears);
    plain("form", 12, 40);
    plain("win", 5, 12);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_flush();
    requests().clear();
    rects().clear();
    ASSERT_EQ(sm_r_window("win", 3, 5), 0);
    sm_flush();
    ASSERT_EQ(rects().size(), 1u);
    EXPECT_EQ(rects()[0].row, 3);
    EXPECT_EQ(rects()[0].column, 5);
    EXPECT_EQ(rects()[0].rows, 5);
    EXPECT_EQ(rects()[0].columns, 12);
    // Only the label's line of the window is written (and the shadow cells, blank here).
    std::string sent;
    for (const std::string &r : requests())
        if (r.find_first_not_of(' ') != std::string::npos && r.rfind("set", 0) != 0)
            sent += r + "|";
    EXPECT_EQ(sent, "win         |");
    EXPECT_EQ(sm_display_shown_text(3).substr(5, 12), "win         ");
    EXPECT_EQ(sm_display_shown_text(5).substr(5, 12), "            ");
    // Closing it draws the form again there.
    ASSERT_EQ(sm_close_window(), 0);
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(3).substr(5, 12), "            ");
    EXPECT_EQ(sm_display_shown_text(0).substr(0, 4), "form");
}

TEST_F(LineDrawing, WithoutARectangleClearTheWindowIsDrawnWhole)
{
    pi_set_io_hook(record_clears);
    plain("form", 12, 40);
    plain("win", 5, 12);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_flush();
    requests().clear();
    rects().clear();
    ASSERT_EQ(sm_r_window("win", 3, 5), 0);
    sm_flush();
    EXPECT_TRUE(rects().empty());
    int blank_runs = 0;
    for (const std::string &r : requests())
        if (r.size() >= 12 && r.find_first_not_of(' ') == std::string::npos)
            blank_runs++;
    EXPECT_GE(blank_runs, 4) << "the window's blank lines are written";
    EXPECT_EQ(sm_display_shown_text(3).substr(5, 12), "win         ");
}

// The message line may be drawn on another device row (SMSGPOS): a window's rectangle is cleared
// on its device rows, in two parts when the message line's row lies inside it.
TEST_F(LineDrawing, AWindowIsClearedOnItsDeviceRowsAroundTheMessageLine)
{
    ASSERT_EQ(load_video(std::string(kTerminal) + "clear_rect = \\e[%+1;%+2H\\e[%3X\n"), 0);
    pi_set_io_hook(record_clears);
    plain("form", 12, 40);
    plain("win", 5, 12);
    struct Case {
        int position;
        std::vector<std::pair<int, int>> rects; // device row, row count
    };
    const Case cases[] = {
        {0, {{3, 5}}},         // the message line below the windows
        {1, {{4, 5}}},         // on top: every row one down
        {4, {{4, 5}}},         // just above the window
        {6, {{3, 2}, {6, 3}}}, // inside the window's rows
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        sm_option(SMSGPOS, c.position);
        ASSERT_EQ(sm_r_form("form"), 0);
        sm_flush();
        rects().clear();
        ASSERT_EQ(sm_r_window("win", 3, 5), 0);
        sm_flush();
        std::vector<std::pair<int, int>> sent;
        for (const Cleared &r : rects()) {
            sent.emplace_back(r.row, r.rows);
            EXPECT_EQ(r.column, 5);
            EXPECT_EQ(r.columns, 12);
        }
        EXPECT_EQ(sent, c.rects);
        ASSERT_EQ(sm_close_window(), 0);
    }
}
