// Output devices: the order in which a device calls its driver, devices shared and continued,
// description files made by rwdevc (every entry, and damaged ones), the overwrite check of
// output files, the alignment and fitting of lines, the progress window with its cancel, and
// spooling by copy.
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_stack.h"
#include "report/device/rw_device_status.h"
#include "tests/report/output_support.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// Opens output devices from requests, layouts and description files, puts lines on them, and
// checks what reached the recording driver's log, the output file or the messages shown. Fonts are
// set before a line is put, and the release closes the driver, so output files are read after it.
// Positions down the page are in twips, 240 to a line in the session layout used here. Keys,
// display and libraries are shared state that the fixture resets after each test. The filter below
// does nothing but return 0; it is there to be installed under a name that a description can give.
int passing_filter(int, void *) { return 0; }

class RwDevices : public OutputTest {
protected:
    // The base teardown comes last, after the keys, the display and the libraries that these tests
    // set up themselves.
    void TearDown() override
    {
        sm_key_reset();
        sm_display_set_active(0);
        sm_l_close_all();
        OutputTest::TearDown();
    }
    // The character display the message box needs, with the system library's box form.
    static void character_display()
    {
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        sm_display_set_active(1);
        kw_lib_install();
        // A failed assertion leaves this helper and not the test that called it.
        ASSERT_GE(sm_l_open_syslib((std::string(VNT_TEST_BINARY_DIR) + "/data/system/vntrun4.lib").c_str()), 0);
    }
    // Calling back() on an empty list is undefined, so with no message the result is an empty
    // string.
    std::string last_shown() const { return shown().empty() ? "" : shown().back().text; }
    // Fonts are set as the session does before a line goes to the device.
    static void set_fonts(RwHandle device, Line &line)
    {
        // The recording driver logs these calls, which is why "set font" entries stand ahead of
        // the page and drawing entries for the same line.
        for (RwItem *item = line.first(); item; item = item->next)
            rw_device_set_font(device, item);
    }
};

TEST_F(RwDevices, ADeviceCallsItsDriverInTheContractsOrder)
{
    const RwHandle device = open_device("recording", dir_.file("out"));
    ASSERT_NE(device, 0u);
    EXPECT_EQ(driver_log(), (std::vector<std::string>{"1 open"})) << "no page before the first output";
    RwLayout layout = session_layout(device);
    Line first({text_item(layout, 0, 10, "One"), text_item(layout, 20, 10, "Two")});
    Line second({text_item(layout, 0, 10, "Three")});
    set_fonts(device, first);
    set_fonts(device, second);
    EXPECT_EQ(put_lines(device, layout, {&first, &second}), 0);
    // An eject is held back until more output comes. The driver hears "end page @480" when the
    // third line is put, after that line's font was set; the second eject has no line after it and
    // never reaches the driver.
    EXPECT_EQ(rw_device_eject(device), 0);
    Line third({text_item(layout, 0, 10, "Four")});
    set_fonts(device, third);
    EXPECT_EQ(put_lines(device, layout, {&third}), 0);
    EXPECT_EQ(rw_device_eject(device), 0);
    // With no other user and no parent device, the release returns 0, and the checks below find
    // the device and its escape table gone.
    EXPECT_EQ(rw_device_release(device), 0u);
    EXPECT_EQ(driver_log(), (std::vector<std::string>{
                                "1 open", "7 set font One", "7 set font Two", "7 set font Three",
                                "5 begin page @0", "6 draw One @0", "6 draw Two @0", "3 end line @240",
                                "6 draw Three @240", "3 end line @480",
                                "7 set font Four", "4 end page @480", "5 begin page @0", "6 draw Four @0",
                                "3 end line @240", "2 close"}))
        << "no end of page for the eject pending at the release";
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_DEVICE), 0);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_ESCAPES), 0);
}

TEST_F(RwDevices, AnEjectOnAPageNeverBegunStillBeginsAndEndsIt)
{
    const RwHandle device = open_device("recording", dir_.file("out"));
    RwLayout layout = session_layout(device);
    rw_device_eject(device);
    // The pending eject applies to a page that was not begun, so the break begins it, ends it, and
    // then begins the next. The count of 1 is for the page ended, not the one now open.
    EXPECT_EQ(rw_device_page_break(device, &layout), 0);
    EXPECT_EQ(driver_log(), (std::vector<std::string>{"1 open", "5 begin page @0", "4 end page @0",
                                                      "5 begin page @0"}));
    const RwDevice *record = rw_device_get(device);
    EXPECT_EQ(record->pages, 1);
    rw_device_release(device);
}

TEST_F(RwDevices, HandlesThatNameNoDeviceDoNothing)
{
    // A live handle of another kind, so the calls have to look at the kind and not just at whether
    // a record exists.
    const RwHandle session = rw_handle_alloc(RW_HANDLE_SESSION, 8);
    int out = 77;
    // The refusal leaves the caller's variable as it was. Return values differ by call: -1 here, 1
    // from eject and progress, 0 from put_line and release.
    EXPECT_EQ(rw_device_info(session, RW_INFO_POSITION, &out), -1);
    EXPECT_EQ(out, 77);
    EXPECT_EQ(rw_device_eject(session), 1);
    EXPECT_EQ(rw_device_progress(session, "Text"), 1);
    EXPECT_EQ(rw_device_put_line(session, nullptr, nullptr), 0);
    EXPECT_EQ(rw_device_release(session), 0u);
    rw_handle_free(session);
}

TEST_F(RwDevices, SessionsShareADeviceAndADeviceOpenedFromAnotherContinuesIt)
{
    const RwHandle parent = open_device("recording", dir_.file("out"));
    RwLayout layout = session_layout(parent);
    Line first({text_item(layout, 0, 5, "A")});
    put_lines(parent, layout, {&first});

    // A second report without a destination of its own prints on the same device.
    RwDeviceRequest plain{};
    // An empty request adds a user to the parent and returns the same handle. The matching release
    // gives that handle back, since one user remains; the last release would give 0.
    EXPECT_EQ(rw_device_open(parent, &plain), parent);
    EXPECT_EQ(rw_device_info(parent, RW_INFO_SOLE_DESTINATION, nullptr), 0) << "two users now";
    EXPECT_EQ(rw_device_release(parent), parent);

    // One opened with a description file but no destination continues the parent's page.
    const std::string file = make_device_file(dir_, "plain", "font_size 10\n");
    RwDeviceRequest continued{};
    // The description file is what makes this a device of its own, with a new handle. Neither the
    // file nor the request names a driver, so the parent's is taken, along with its position of
    // 240 after one line.
    continued.device_file = file.c_str();
    const RwHandle child = rw_device_open(parent, &continued);
    ASSERT_NE(child, 0u);
    ASSERT_NE(child, parent);
    EXPECT_EQ(rw_device_get(child)->driver, recording_driver) << "the parent's driver";
    EXPECT_EQ(rw_device_get(child)->position, 240);
    Line second({text_item(layout, 0, 5, "B")});
    put_lines(child, layout, {&second});
    rw_device_eject(child);
    Line third({text_item(layout, 0, 5, "C")});
    put_lines(child, layout, {&third});
    // The child's release hands its place on the page back to the parent. B moved it from 240 to
    // 480, the eject ended that page, and C moved the new one from 0 to 240: one page done,
    // position 240.
    EXPECT_EQ(rw_device_release(child), parent);
    const RwDevice *record = rw_device_get(parent);
    EXPECT_EQ(record->pages, 1);
    EXPECT_EQ(record->position, 240);
    rw_device_release(parent);
    // Parent and child each close the driver once, though they share a page.
    EXPECT_EQ(std::count(driver_log().begin(), driver_log().end(), "2 close"), 2);
    EXPECT_NE(std::find(driver_log().begin(), driver_log().end(), "6 draw B @240"), driver_log().end());
}

TEST_F(RwDevices, DescriptionFilesSetTheirEntries)
{
    int count = 1;
    FuncEntry filter{"myfilter", SM_FUNC(passing_filter), SM_LANG_C, 0, 0, 0};
    // The entry is installed under the name that the description's filter line gives. The count
    // goes in by address, so it needs a variable.
    sm_install(SM_LIST_CONTROL, &filter, &count);
    const std::string spool = dir_.file("lp0");
    const std::string file = make_device_file(dir_, "every",
                                              "version 6.1\ndriver \"text\"\n"
                                              "init \"\\e@\"\nreset \"\\eR\"\nspool \"" + spool + "\"\n"
                                              "lines 66\ncolumns 132\nfeedlines 2\nleftmargin 5\nfixedlength\n"
                                              "filter \"myfilter\"\nbuffer_size 100\nfont \"Draft\"\n"
                                              "column_width 120\nline_height 200\nfont_size 10\n"
                                              "printer \"Laser\"\nlandscape\nbold_on \"B\"\nbold_off \"b\"\n"
                                              "italic_on \"I\"\nitalic_off \"i\"\nunderline_on \"U\"\n"
                                              "underline_off \"u\"\nlandscape_start \"L\"\nportrait_start \"P\"\n"
                                              "box_top_right \"7\"\nbox_horizontal \"==\"\nbox2_vertical \":\"\n"
                                              "font_start \"Draft\" \"<d>\"\nno_layout_query\n");
    ASSERT_FALSE(file.empty());
    RwDeviceRequest request{};
    request.device_file = file.c_str();
    // The description's driver line wins over this one, as the check of the driver below shows.
    request.driver = "recording";
    request.nocancel = 1;
    RwLayout unset = rw_layout_unset();
    request.layout = &unset;
    // The description names a spool destination: the text driver spools to it.
    const RwHandle device = rw_device_open(0, &request);
    ASSERT_NE(device, 0u) << last_shown();
    const RwDevice *d = rw_device_get(device);
    EXPECT_EQ(d->driver, rw_drv_text) << "entry 21 names the driver";
    // Built from pointer and length, as control strings may hold zero bytes. The source's \e is
    // the escape character, 0x1b, so both init and reset are two bytes long.
    EXPECT_EQ(std::string(d->init.bytes, d->init.length), "\x1b@");
    EXPECT_EQ(rw_device_info(device, RW_INFO_RESET_LENGTH, nullptr), 2);
    const char *text = nullptr;
    rw_device_info(device, RW_INFO_SPOOL, &text);
    EXPECT_EQ(text, spool);
    const RwLayout &layout = d->slot.layout;
    // Sizes given in cells are stored times 1000: 66 lines become 66000, 132 columns 132000 and a
    // margin of 5 becomes 5000. The unit flags below tell such values from other units.
    EXPECT_EQ(layout.paper_height, 66000);
    EXPECT_EQ(layout.paper_width, 132000);
    EXPECT_EQ(layout.left, 5000);
    // The low byte packs a unit for several measures, each shifted to its own place. Width, height
    // and left margin come from columns, lines and leftmargin, so all three read as cells.
    EXPECT_EQ(layout.unit_flags & 0xff, (RW_UNIT_CELLS << RW_UNITS_WIDTH) | (RW_UNIT_CELLS << RW_UNITS_HEIGHT) |
                                            (RW_UNIT_CELLS << RW_UNITS_LEFT));
    EXPECT_EQ(layout.orientation, 1);
    EXPECT_EQ(layout.column_width, 120);
    EXPECT_EQ(layout.line_height, 200);
    ASSERT_NE(layout.settings, nullptr);
    // What settings points to depends on the driver; this cast holds because the text driver was
    // checked above. The feedlines and fixedlength entries end up there and not in the layout
    // itself.
    const auto *settings = reinterpret_cast<const RwTextSettings *>(layout.settings);
    EXPECT_EQ(settings->feed_lines, 2);
    EXPECT_EQ(settings->fixed_length, 1);
    // The file asks for 100, which is raised to the minimum.
    EXPECT_EQ(rw_device_info(device, RW_INFO_BUFFER_SIZE, nullptr), 256) << "at least 256";
    rw_device_info(device, RW_INFO_FILTER, &text);
    EXPECT_STREQ(text, "myfilter");
    rw_device_info(device, RW_INFO_FONT, &text);
    EXPECT_STREQ(text, "Draft");
    EXPECT_EQ(d->font_size, 10);
    rw_device_info(device, RW_INFO_PRINTER, &text);
    EXPECT_STREQ(text, "Laser");
    rw_device_info(device, RW_INFO_LANDSCAPE_START, &text);
    EXPECT_STREQ(text, "L");
    EXPECT_EQ(rw_device_info(device, RW_INFO_PORTRAIT_LENGTH, nullptr), 1);
    // Box strings are asked for by adding an index to RW_INFO_BOX, and their lengths by adding the
    // same index to RW_INFO_BOX_LENGTH: index 5, the horizontal, is "==" with length 2.
    rw_device_info(device, RW_INFO_BOX + 0, &text);
    EXPECT_STREQ(text, "7");
    rw_device_info(device, RW_INFO_BOX + 1, &text);
    EXPECT_STREQ(text, "|") << "a box string the file leaves";
    rw_device_info(device, RW_INFO_BOX + 5, &text);
    EXPECT_STREQ(text, "==");
    EXPECT_EQ(rw_device_info(device, RW_INFO_BOX_LENGTH + 5, nullptr), 2);
    rw_device_info(device, RW_INFO_BOX + 10, &text);
    EXPECT_STREQ(text, ":");
    EXPECT_EQ(rw_device_info(device, RW_INFO_QUERY_LAYOUT, nullptr), 0) << "switched off by entry 232";
    // The no_layout_query line clears one query flag and leaves this other one at 1.
    EXPECT_EQ(rw_device_info(device, RW_INFO_QUERY_4096, nullptr), 1);
    RwHandle escapes = 0;
    rw_device_info(device, RW_INFO_ESCAPES, &escapes);
    RwTextContent draft{nullptr, const_cast<char *>("Draft"), 0, 240};
    int length = 0;
    // A font's name selects its start string; the content after it names no font and has the bold
    // bit set, so it gets the bold_on string.
    EXPECT_STREQ(rw_escape_string(escapes, &draft, &length), "<d>");
    RwTextContent bold{nullptr, nullptr, RW_STYLE_BOLD, 240};
    EXPECT_STREQ(rw_escape_string(escapes, &bold, &length), "B");
    rw_device_release(device);
}

TEST_F(RwDevices, LaterEntriesOverrideEarlierOnes)
{
    const std::string file =
        make_device_file(dir_, "later",
                         "driver \"text\"\nfixedlength\nvarlength\nlandscape\nportrait\nbox_vertical \"!\"\n"
                         "box_vertical \"#\"\nfont_end \"Draft\" \"</d>\"\nfont_start \"Draft\" \"<d>\"\n"
                         "underline_on \"u+\"\n");
    RwDevice device;
    rw_device_init(&device, nullptr);
    // Reads into a bare record without opening a device, so the record has to be initialised first
    // and destroyed by hand afterwards.
    ASSERT_EQ(rw_device_read_description(file.c_str(), &device), 1);
    const auto *settings = reinterpret_cast<const RwTextSettings *>(device.slot.layout.settings);
    ASSERT_NE(settings, nullptr);
    // Opposite entries share one field, and the later one stands: fixedlength then varlength gives
    // 0, landscape then portrait gives 0, and the vertical box string goes from "!" to "#".
    EXPECT_EQ(settings->fixed_length, 0);
    EXPECT_EQ(device.slot.layout.orientation, 0);
    EXPECT_EQ(std::string(device.boxes[4].bytes), "#");
    RwTextContent draft{nullptr, const_cast<char *>("Draft"), 0, 240};
    RwTextContent underlined{nullptr, nullptr, RW_STYLE_UNDERLINED, 240};
    int length = 0;
    EXPECT_STREQ(rw_escape_string(device.escapes, &draft, &length), "<d>");
    // The order of these two calls matters, because the table remembers the font in force. Leaving
    // "Draft" puts its end string first and the underline string after it. It also shows that
    // font_start, read after font_end, did not wipe it out.
    EXPECT_STREQ(rw_escape_string(device.escapes, &underlined, &length), "</d>u+");
    rw_device_destroy(&device);
}

TEST_F(RwDevices, TheViewersConstructorMakesADeviceFromALayout)
{
    RwLayout layout = rw_layout_unset();
    rw_layout_parse(&layout, 0, "20 x 5", nullptr, nullptr, nullptr, nullptr);
    // The settings are made for the driver named in the create call below. The device takes them
    // over and clears the caller's pointer, so they have a single owner and are freed once.
    layout.settings = rw_drv_settings_new("text");
    int printer_context = 0;
    const std::string out = dir_.file("printed.txt");
    const RwHandle device = rw_device_create("text", out.c_str(), "lp9", 0, &layout, &printer_context, nullptr);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(layout.settings, nullptr) << "the device owns the settings now";
    void *attachment = nullptr;
    rw_device_info(device, RW_INFO_ATTACHMENT, &attachment);
    EXPECT_EQ(attachment, &printer_context);
    const char *spool = "";
    rw_device_info(device, RW_INFO_SPOOL, &spool);
    EXPECT_EQ(spool, nullptr) << "without the spool flag the output file is used";
    // Replacing is on here without any flag in the call, where a request that appends reads 0.
    EXPECT_EQ(rw_device_info(device, RW_INFO_REPLACE, nullptr), 1);
    EXPECT_EQ(rw_device_info(device, RW_INFO_SOLE_DESTINATION, nullptr), 1);
    RwLayout page = session_layout(device);
    Line line({text_item(page, 0, 5, "print")});
    put_lines(device, page, {&line});
    EXPECT_EQ(rw_device_release(device), 0u);
    // The release ends no page, so nothing follows the line although the paper is five lines high.
    EXPECT_EQ(shown_text(read_bytes(out)), "print\n");
}

// The viewer's constructor with a description file whose buffer size made the line buffer: that
// buffer is the device's (a second one was made over it and the first lost), and lines reach
// the output through it.
TEST_F(RwDevices, TheViewersConstructorKeepsTheLineBufferADescriptionSized)
{
    const std::string file = make_device_file(dir_, "wide", "buffer_size 300\n");
    ASSERT_FALSE(file.empty());
    const std::string out = dir_.file("wide.txt");
    const RwHandle device = rw_device_create("text", out.c_str(), nullptr, 0, nullptr, nullptr, file.c_str());
    ASSERT_NE(device, 0u) << last_shown();
    // At 300 the size is above the minimum of 256 and is kept as given.
    EXPECT_EQ(rw_device_info(device, RW_INFO_BUFFER_SIZE, nullptr), 300);
    RwLayout page = session_layout(device);
    const std::string wide(60, 'w');
    Line line({text_item(page, 0, 60, wide.c_str())});
    put_lines(device, page, {&line});
    EXPECT_EQ(rw_device_release(device), 0u);
    EXPECT_EQ(shown_text(read_bytes(out)), wide + "\n");
}

TEST_F(RwDevices, DescriptionFilesAreFoundWithBinAndCheckedWhole)
{
    ASSERT_FALSE(make_device_file(dir_, "cells", "font_size 10\n").empty());
    RwDevice device;
    rw_device_init(&device, nullptr);
    EXPECT_EQ(rw_device_read_description(dir_.file("cells").c_str(), &device), 1) << "found as cells.bin";
    EXPECT_EQ(device.slot.layout.column_width, 120);
    // The font size alone sets both measures. A point is 20 twips, so 10 points give lines of 200;
    // a column is six tenths of that, 120.
    EXPECT_EQ(device.slot.layout.line_height, 200);
    rw_device_destroy(&device);

    // The "code" lines put raw entries in the file, such as number 99, which the reader does not
    // know, or number 20 with a length of -2. The read must return 0 for each case and show
    // exactly one message.
    struct Case {
        const char *name;
        const char *source;
        const char *message;
    } cases[] = {
        {"old", "version 6.0\nlines 66\n", "Input file is wrong version."},
        {"unknown", "lines 66\ncode 99 5\n", "The binary report file is corrupt."},
        {"past", "lines 66\ncode 1 200\n", "The binary report file is corrupt."},
        {"negative", "code 20 -2 \"xx\"\n", "Capability too long."},
        {"cut", "code 4\n", "The binary report file is corrupt."},
        {"missing", nullptr, "Cannot open binary file for input."},
    };
    for (const Case &c : cases) {
        shown().clear();
        // A null source makes no file, so the path leads nowhere.
        const std::string file = c.source ? make_device_file(dir_, c.name, c.source) : dir_.file(c.name);
        rw_device_init(&device, nullptr);
        EXPECT_EQ(rw_device_read_description(file.c_str(), &device), 0) << c.name;
        ASSERT_EQ(shown().size(), 1u) << c.name;
        const std::vector<std::string> lines = lines_of(shown()[0].text);
        EXPECT_EQ(lines.back(), std::string("Message: ") + c.message) << c.name;
        EXPECT_NE(shown()[0].text.find(file), std::string::npos) << "names the file";
        // The font still has its initial name, which shows that the failed read did not change it.
        EXPECT_STREQ(device.font, "Courier New") << "nothing read past the damage";
        rw_device_destroy(&device);
    }

    // The tool prints every entry back as its source.
    const std::string source = "version 7.1\ninit \"\\e@\\x00\\\"\"\nlines 66\nfont_start \"Draft\" \"\\ex0\"\n";
    const std::string file = make_device_file(dir_, "printed", source);
    ASSERT_EQ(test_support::run_program(tool("rwdevc"), {"--print", file}, {}, dir_.file("print.out"),
                                        dir_.file("print.err")),
              0);
    std::string printed = read_bytes(dir_.file("print.out"));
    // Text output ends its lines with a carriage return and a line feed on Windows; without the
    // returns the comparison is the same on other platforms.
    printed.erase(std::remove(printed.begin(), printed.end(), '\r'), printed.end());
    EXPECT_EQ(printed, source);
    // A damaged file makes the tool itself fail, so its exit code must not be 0.
    ASSERT_NE(test_support::run_program(tool("rwdevc"), {"--print", make_device_file(dir_, "bad", "code 99\n")}, {},
                                        dir_.file("print.out"), dir_.file("print.err")),
              0);
}

TEST_F(RwDevices, ExistingOutputFilesAreWrittenOverOnlyWhenAllowed)
{
    const std::string existing = dir_.file("existing.txt");
    test_support::write_file(existing, "kept\n");
    RwLayout unset = rw_layout_unset();
    RwDeviceRequest request{};
    request.driver = "text";
    request.output = existing.c_str();
    // With append set the existing file raises no question, and no key is queued to answer one.
    request.append = 1;
    request.nocancel = 1;
    request.layout = &unset;
    RwHandle device = rw_device_open(0, &request);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(rw_device_info(device, RW_INFO_REPLACE, nullptr), 0);
    RwLayout layout = session_layout(device);
    Line line({text_item(layout, 0, 5, "more")});
    put_lines(device, layout, {&line});
    rw_device_release(device);
    // Appended without a question, on a page of its own: the page the file left open is ended
    // first (its bottom margin, a form feed).
    EXPECT_EQ(shown_text(read_bytes(existing)), "kept\n\n\n\n\n\n\n\\fmore\n") << "appended, no question";

    // No flag: the user is asked, and No leaves the file as it was.
    character_display();
    rw_error_set_level(16);
    shown().clear();
    request.append = 0;
    // The key is queued before the open because the open waits in the message box for an answer.
    // EXIT stands for No, so no device results.
    sm_ungetkey(EXIT);
    EXPECT_EQ(rw_device_open(0, &request), 0u);
    EXPECT_EQ(read_bytes(existing).substr(0, 5), "kept\n");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].prefix, "RW WARNING:");
    EXPECT_EQ(lines_of(shown()[0].text).back(), "Message: Output canceled.");
    EXPECT_EQ(rw_error_worst(), 0) << "a warning, no error";

    // A file that cannot be made.
    shown().clear();
    const std::string nowhere = dir_.file("nodir/out.txt");
    // The folder does not exist, so there is no file to ask about and the failure comes from
    // creating it.
    request.output = nowhere.c_str();
    EXPECT_EQ(rw_device_open(0, &request), 0u);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].text.find("File IO error: '" + nowhere + "'"), std::string::npos);
    EXPECT_EQ(lines_of(shown()[0].text).back(), "Message: Cannot create file for output.");
    // Both refused opens must have given back the device record they took.
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_DEVICE), 0) << "nothing left behind";
}

TEST_F(RwDevices, YesRemovesTheFileBeforeTheDriverWritesIt)
{
    const std::string existing = dir_.file("existing.txt");
    test_support::write_file(existing, "old contents\n");
    // No flag is set, so the check has to ask. Yes is written back as overwrite = 1 and the result
    // 0 lets the caller go on.
    RwFileFlags flags{0, 0, 0};
    character_display();
    sm_ungetkey(XMIT); // Yes, the default button
    EXPECT_EQ(rw_output_file_check(existing.c_str(), &flags), 0);
    EXPECT_EQ(flags.overwrite, 1);
    EXPECT_EQ(read_bytes(existing), "");
    // A missing file and an empty name both answer 1 without a question; no key is waiting here to
    // answer a box.
    EXPECT_EQ(rw_ask_overwrite(dir_.file("absent").c_str()), 1);
    EXPECT_EQ(rw_ask_overwrite(""), 1);
}

// x and width are in hundredths of a column, column and length in whole columns. The offset is how
// far the text moves from the item's own column.
struct Placed {
    int alignment, x, width, column, length;
    int offset; // expected
};

TEST_F(RwDevices, LinesAreAlignedAsTheirItemsAsk)
{
    RwLayout layout = rw_layout_unset();
    layout.column_width = 144;
    layout.line_height = 240;
    // Right-aligned: the edge 250 + 1000 is 12.5 columns, rounded to 13; three characters start at
    // 10, which is 8 past column 2. Flowing left: the first text ends at column 3, so the second
    // moves from 10 to 3, an offset of -7. Flowing right works from the end: the last text starts
    // at 20 - 4 = 16, offset 6, and the first must end there, so it starts at 13.
    struct Case {
        const char *what;
        std::vector<Placed> items;
    } cases[] = {
        {"left", {{RW_ALIGN_LEFT, 0, 1000, 0, 3, 0}}},
        {"centred", {{RW_ALIGN_CENTRE, 0, 1000, 0, 4, 3}}},
        {"right, edge rounded", {{RW_ALIGN_RIGHT, 250, 1000, 2, 3, 8}}},
        {"left after left flows left", {{RW_ALIGN_LEFT, 0, 1000, 0, 3, 0}, {RW_ALIGN_LEFT, 1000, 1000, 10, 5, -7}}},
        {"flowing right pushes right", {{RW_ALIGN_FLOW_RIGHT, 0, 1000, 0, 3, 13}, {RW_ALIGN_FLOW_RIGHT, 1000, 1000, 10, 4, 6}}},
        {"a centred item stops the carry", {{RW_ALIGN_LEFT, 0, 1000, 0, 3, 0}, {RW_ALIGN_CENTRE, 1000, 600, 10, 2, 2},
                                            {RW_ALIGN_LEFT, 1600, 1000, 16, 3, 0}}},
    };
    for (const Case &c : cases) {
        RwItem *first = nullptr;
        RwItem *last = nullptr;
        for (const Placed &p : c.items) {
            RwItem *item = text_item(layout, p.column, p.width / 100, std::string(static_cast<std::size_t>(p.length), 'x'),
                                     p.alignment);
            // text_item takes whole columns, so the exact hundredths are set afterwards; 250 would
            // otherwise lose its half column.
            item->x = p.x;
            item->width = p.width;
            // The items are linked by hand in both directions, since alignment looks at neighbours
            // and not just at single items.
            item->prev = last;
            (last ? last->next : first) = item;
            last = item;
        }
        rw_line_align(first);
        int i = 0;
        for (RwItem *item = first; item; i++) {
            EXPECT_EQ(item->offset, c.items[static_cast<std::size_t>(i)].offset) << c.what << " item " << i;
            // The next item is fetched before the free, as the link lies in the record being
            // freed.
            RwItem *next = item->next;
            rw_item_free(item);
            item = next;
        }
    }
}

TEST_F(RwDevices, LinesAreJustifiedAndCutAtTheMargin)
{
    const RwHandle device = open_device("recording", dir_.file("out"));
    RwLayout layout = session_layout(device); // 12240 twips at 144: 85 columns
    // 85 columns are 8500 in the items' hundredths. An item of 1000 centred starts at (8500 -
    // 1000) / 2 = 3750, and right-justified at 7500. The shift is in twips: 288 / 144 is two
    // columns, so the left-justified item drops its 500 and starts at 200. Without justification
    // the shift is simply added to x.
    struct Case {
        int justify, shift, x;
        int x_after, column_after;
    } cases[] = {
        {RW_JUSTIFY_CENTRE, 0, 0, 3750, 37},
        {RW_JUSTIFY_LEFT, 288, 500, 200, 2},
        {RW_JUSTIFY_RIGHT, 0, 0, 7500, 75},
        {0, 144, 0, 100, 1},
    };
    for (const Case &c : cases) {
        Line line({text_item(layout, c.x / 100, 10, "abc")});
        line.first()->x = c.x;
        rw_line_fit(device, line.first(), c.justify, c.shift, &layout);
        EXPECT_EQ(line.first()->x, c.x_after) << c.justify;
        EXPECT_EQ(line.first()->column, c.column_after) << c.justify;
    }

    // Two items past the right margin: the last goes, the one before is cut; warned once per
    // device.
    rw_error_set_level(16);
    shown().clear();
    const RwHandle other = open_device("recording", dir_.file("other"));
    // The first device gets the overfull line twice and the other once: three fits but two
    // warnings, because the device remembers that it has warned.
    for (RwHandle on : {device, device, other}) {
        // The margin is at column 85. The first item ends at 80 and stays whole, the second runs
        // from 80 to 90 and keeps five characters, and the third starts at 90, beyond the margin,
        // so it is emptied and suppressed.
        Line line({text_item(layout, 70, 10, "0123456789"), text_item(layout, 80, 10, "abcdefghij"),
                   text_item(layout, 90, 5, "vwxyz")});
        rw_line_fit(on, line.first(), 0, 0, &layout);
        RwItem *cut = line.first()->next;
        EXPECT_EQ(line.first()->length, 10);
        EXPECT_EQ(cut->length, 5);
        EXPECT_EQ(cut->next->length, 0);
        EXPECT_TRUE(cut->next->flags & RW_ITEM_SUPPRESSED);
    }
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(lines_of(shown()[0].text).back(), "Message: Truncating lines in report.");
    rw_device_release(other);
    rw_device_release(device);
}

TEST_F(RwDevices, RunningHeaderLinesAreSkippedRightAfterThePageHeader)
{
    const RwHandle device = open_device("recording", dir_.file("out"));
    RwLayout layout = session_layout(device);
    // Puts the device in the state of having just begun its page header; without it the running
    // line below would have no reason to be dropped.
    rw_device_start_header(device);
    Line repeated({text_item(layout, 0, 5, "Group A")});
    repeated.first()->flags |= RW_ITEM_RUNNING_LINE;
    Line marker({rw_item_new(), text_item(layout, 0, 5, "Row")});
    // The flag is assigned to a fresh item that carries no text, so the marker itself draws
    // nothing and "Row" is the line's one drawn item.
    marker.first()->flags = RW_ITEM_HEADER_DONE;
    Line header_only({text_item(layout, 0, 5, "Cont.")});
    // Belonging to the header is not enough to be skipped: this line is drawn at 240. "Row" stands
    // at 0, so the skipped line took no space either.
    header_only.first()->flags |= RW_ITEM_IN_HEADER;
    put_lines(device, layout, {&repeated, &marker, &header_only});
    rw_device_release(device);
    EXPECT_EQ(driver_log(), (std::vector<std::string>{"1 open", "5 begin page @0", "6 draw Row @0",
                                                      "3 end line @240", "6 draw Cont. @240", "3 end line @480",
                                                      "2 close"}));
}

TEST_F(RwDevices, TheProgressWindowPollsAndItsClosingCancels)
{
    // The progress window's screen comes from this library, which therefore has to be open before
    // the first progress call.
    kw_lib_install();
    ASSERT_GE(sm_l_open((std::string(VNT_TEST_BINARY_DIR) + "/data/report/vntrw4.lib").c_str()), 0);
    // A frequency of 3 lets three items pass between refreshes, so out of ten items the 1st, 5th
    // and 9th refresh.
    sm_prop_set_int(PR_APPLICATION, PR_RW_POLL_FREQUENCY, 3);
    RwLayout unset = rw_layout_unset();
    RwDeviceRequest request{};
    request.driver = "text";
    const std::string out = dir_.file("out.txt");
    request.output = out.c_str();
    request.overwrite = 1;
    request.layout = &unset;
    const RwHandle device = rw_device_open(0, &request);
    ASSERT_NE(device, 0u);
    // A key waits before every item; a refresh lets it act (it has no control string, so the
    // interaction ends with it).
    std::vector<int> refreshed;
    for (int item = 1; item <= 10; item++) {
        sm_ungetkey(SM_PF(9));
        EXPECT_EQ(rw_device_progress(device, "Text"), 0);
        // An empty queue means that a refresh took the key. If it is still there, it is removed by
        // hand, or leftover keys would pile up and blur the next item's result.
        if (!sm_keyhit(0))
            refreshed.push_back(item);
        else
            sm_getkey();
        EXPECT_EQ(sm_top_window, nullptr) << "off the window stack between refreshes";
    }
    EXPECT_EQ(refreshed, (std::vector<int>{1, 5, 9}));
    SmScreen *progress = rw_device_get(device)->progress;
    ASSERT_NE(progress, nullptr);
    EXPECT_STREQ(progress->name, "rwviewst");

    // Closing the window cancels: the run unwinds, the lines stop.
    RwLayout layout = session_layout(device);
    int failed = 0;
    int put = 0;
    // The limit of 20 ends the loop even if the cancel never arrives.
    while (!failed && put < 20) {
        Line line({text_item(layout, 0, 5, "row")});
        // Queued ahead of the third line, the key waits until a refresh reads it, so a few more
        // lines may succeed first. The bound of 10 below leaves room for that delay.
        if (put == 2)
            sm_ungetkey(CLWIN);
        failed = put_lines(device, layout, {&line});
        put++;
    }
    EXPECT_NE(failed, 0);
    EXPECT_LT(put, 10);
    EXPECT_EQ(rw_error_worst(), 5);
    // Cancelling takes the window away but not the device, which still has to be released.
    EXPECT_EQ(rw_device_get(device)->progress, nullptr);
    rw_device_release(device);
    EXPECT_EQ(sm_wcount(), -1) << "no window left";

    // "nocancel": no window at all.
    request.nocancel = 1;
    const RwHandle quiet = rw_device_open(0, &request);
    EXPECT_EQ(rw_device_progress(quiet, "Text"), 0);
    EXPECT_EQ(rw_device_get(quiet)->progress, nullptr);
    rw_device_release(quiet);
}

TEST_F(RwDevices, SpoolingCopiesTheFileWithoutAShell)
{
    // A shell would split this name at the space; a plain copy takes it as one file name.
    const std::string destination = dir_.file("printer port");
    RwLayout unset = rw_layout_unset();
    RwDeviceRequest request{};
    request.driver = "text";
    request.spool = destination.c_str();
    request.nocancel = 1;
    request.layout = &unset;
    const RwHandle device = rw_device_open(0, &request);
    ASSERT_NE(device, 0u);
    RwLayout layout = session_layout(device);
    Line line({text_item(layout, 0, 5, "spooled")});
    put_lines(device, layout, {&line});
    // The destination is read after the release, when the device is finished with its output.
    rw_device_release(device);
    EXPECT_EQ(shown_text(read_bytes(destination)), "spooled\n");

    shown().clear();
    // The folder is missing, so the send returns -1 and shows one message.
    EXPECT_EQ(rw_spool_send(dir_.file("nodir/port").c_str(), destination.c_str(), 1), -1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(lines_of(shown()[0].text).back(), "Message: Cannot open device SPOOL capability.");
    // An empty name opens nothing and gives null, so a caller has to test the result before using
    // it.
    FILE *none = rw_spool_open("", nullptr);
    EXPECT_EQ(none, nullptr);
}

} // namespace
} // namespace rw_test
