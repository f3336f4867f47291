// The text driver: reports as plain characters, compared with golden texts (LF line ends,
// control characters shown as \e and \f), and its output filter functions.
#include "tests/report/output_support.h"
#include "vnt/sm_install.h"

namespace rw_test {
namespace {

// One call of the filter as the driver made it, with the text copied so that it can be examined
// after the driver has moved on.
struct FilterCall {
    int code;
    std::string text;
};

// The filter is installed as a plain function and cannot carry a pointer to the test, so its calls
// are gathered in a static list that outlives each test.
std::vector<FilterCall> &filter_calls()
{
    static std::vector<FilterCall> calls;
    return calls;
}

// What the filter returns for a line of text. The filter test uses three values: 0 lets the line
// go on to the file, 1 means the filter has taken it, and 2 makes the run fail.
int filter_answer = 0;

// Notes each call and answers it. The driver calls with code 1 at the start, 3 with a piece of
// text and 2 at the end. Null data is recorded as an empty string, since a std::string must not be
// built from a null pointer.
int recording_filter(int code, void *data)
{
    filter_calls().push_back({code, data ? static_cast<const char *>(data) : ""});
    // Only text calls get the chosen answer. The start and end calls succeed throughout, so a
    // failure seen by a test comes from a line being written.
    return code == 3 ? filter_answer : 0;
}

class RwTextDriver : public OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        // The list and the answer are static, so what an earlier test left in them has to be
        // cleared before this one starts.
        filter_calls().clear();
        filter_answer = 0;
        int count = 1;
        // The name is the link to the description files: the line filter "rwfilter" written by the
        // filter test finds the function installed here.
        FuncEntry filter{"rwfilter", SM_FUNC(recording_filter), SM_LANG_C, 0, 0, 0};
        sm_install(SM_LIST_CONTROL, &filter, &count);
    }

    // A text device on a file of the folder, with a page given as "COLUMNS x LINES" (nothing:
    // the driver's defaults) and the text settings given (-1: unset).
    RwHandle text_device(const char *paper = nullptr, int feed_lines = -1, int fixed_length = -1,
                         const char *device_file = nullptr)
    {
        RwLayout layout = rw_layout_unset();
        if (paper)
            rw_layout_parse(&layout, 0, paper, nullptr, nullptr, nullptr, nullptr);
        // The settings belong to this function: they are made here, needed while the device is
        // opened, and freed before the return. The layout and request are locals too, so callers
        // take the layout in force from session_layout instead.
        layout.settings = rw_drv_settings_new("text");
        rw_drv_settings_set(layout.settings, RW_TEXT_FEED_LINES, feed_lines);
        rw_drv_settings_set(layout.settings, RW_TEXT_FIXED_LENGTH, fixed_length);
        RwDeviceRequest request{};
        request.driver = "text";
        request.output = output_.c_str();
        request.device_file = device_file;
        // Lets one test open the same output file more than once and find just the last run's text
        // in it, as the fixed-length case does after the feed-lines case.
        request.overwrite = 1;
        request.nocancel = 1;
        request.layout = &layout;
        const RwHandle device = rw_device_open(0, &request);
        // An EXPECT is used because the ASSERT macros return without a value and do not compile in
        // a function that returns a handle.
        EXPECT_NE(device, 0u);
        rw_drv_settings_free(layout.settings);
        return device;
    }

    // Control characters come back in visible form, so expected strings in the tests write a form
    // feed as a backslash and an f, "\\f" in the source.
    std::string written() const { return shown_text(read_bytes(output_)); }

    void expect_golden(const std::string &name) const { test_support::expect_golden("report", name, written()); }

    std::string output_ = dir_.file("report.txt");
};

TEST_F(RwTextDriver, TwoPagesWithTheDefaults)
{
    const RwHandle device = text_device();
    RwLayout layout = session_layout(device);
    EXPECT_EQ(layout.paper_width, 11520);
    EXPECT_EQ(layout.paper_height, 14400);
    EXPECT_EQ(layout.bottom, 1440);
    for (int page = 1; page <= 2; page++) {
        // More lines than the page holds: those below its 54 body lines are not printed.
        for (int row = 1; row <= (page == 1 ? 56 : 2); row++) {
            // The second item starts at column 76 and is 4 wide, so it ends exactly at column 80,
            // the last one on the paper.
            Line line({text_item(layout, 0, 10, "Line " + std::to_string(row)),
                       text_item(layout, 76, 4, "|80|")});
            put_lines(device, layout, {&line});
        }
        rw_device_eject(device);
    }
    // The file is read after the device is released, so that the text has been written out in
    // full.
    rw_device_release(device);
    expect_golden("text_two_pages");
}

TEST_F(RwTextDriver, ItemsAreWrittenInCellsWithoutOverlaps)
{
    const RwHandle device = text_device("40 x 20");
    RwLayout layout = session_layout(device);
    // The second starts inside the first and loses what is covered; the third is covered whole.
    Line overlapping({text_item(layout, 0, 10, "ABCDEFGHIJ"), text_item(layout, 5, 7, "xyz1234"),
                      text_item(layout, 2, 3, "abc")});
    Line boxes({line_item(layout, 0, 1, 7), line_item(layout, 1, 20, 3), line_item(layout, 21, 1, 6)});
    // The middle item keeps its width of 20 but gets a length of 15, which tells the two values
    // apart in the golden text.
    boxes.first()->next->length = 15; // width 20, length 15
    Line centred({text_item(layout, 0, 20, "mid", RW_ALIGN_CENTRE), text_item(layout, 20, 10, "right", RW_ALIGN_RIGHT)});
    Line hidden({text_item(layout, 0, 10, "secret", 0, RW_STYLE_HIDDEN), text_item(layout, 10, 5, "shown")});
    put_lines(device, layout, {&overlapping, &boxes, &centred, &hidden});
    // Items on line 5 after an item on line 2: the lines between are left blank.
    rw_device_set_position(device, 0, 7 * 240, &layout);
    Line seventh({text_item(layout, 2, 8, "line 8")});
    put_lines(device, layout, {&seventh});
    rw_device_set_position(device, 0, 10 * 240, &layout);
    Line tenth({text_item(layout, 2, 8, "line 11")});
    put_lines(device, layout, {&tenth});
    rw_device_release(device);
    expect_golden("text_cells");
}

TEST_F(RwTextDriver, FeedLinesPadPagesAndFixedLengthPadsLines)
{
    // With feed lines at 0 a page is filled up with blank lines to its 6 lines instead of being
    // ended by a form feed.
    RwHandle device = text_device("30 x 6", 0);
    RwLayout layout = session_layout(device);
    for (const char *text : {"first page", "second page"}) {
        Line line({text_item(layout, 0, 12, text)});
        put_lines(device, layout, {&line});
        rw_device_eject(device);
    }
    rw_device_release(device);
    expect_golden("text_feed_lines");

    device = text_device("30 x 6", -1, 1);
    layout = session_layout(device);
    Line line({text_item(layout, 3, 12, "padded")});
    put_lines(device, layout, {&line});
    rw_device_eject(device);
    Line next({text_item(layout, 0, 12, "next")});
    put_lines(device, layout, {&next});
    rw_device_release(device);
    const std::string text = written();
    // Both lines are filled to 30 columns: 3 blanks, 6 letters and 21 blanks, then 4 letters and
    // 26 blanks. The form feed stands between the pages and counts towards neither width. None
    // follows the second line, since that page was not ejected.
    EXPECT_EQ(text, "   padded" + std::string(21, ' ') + "\n\\f" + "next" + std::string(26, ' ') + "\n");
}

// An appending device on a file a run before it left: where the report writer carries the
// position over, the lines go on right below those already there; otherwise the page the file
// left open is ended first, with a form feed or with the blank lines up to the page's length.
TEST_F(RwTextDriver, AnAppendingDeviceKeepsThePagesOfTheFileItContinues)
{
    // With 6 lines to a page, two old lines need four blank ones before the new page, while six
    // old lines fill their page and need none. A file already ending in a form feed gets no second
    // one. The carried 480 twips are two lines of 240, matching the two lines in the file.
    struct Case {
        const char *name;
        const char *before;
        int carried; // twips
        int feed_lines;
        const char *after;
    } cases[] = {
        {"carried over", "a\nb\n", 480, -1, "a\nb\nmore\n"},
        {"page left open", "a\nb\n", 0, -1, "a\nb\n\\fmore\n"},
        {"page ended", "a\nb\n\f", 0, -1, "a\nb\n\\fmore\n"},
        {"open page padded", "a\nb\n", 0, 0, "a\nb\n\n\n\n\nmore\n"},
        {"whole pages of feed lines", "1\n2\n3\n4\n5\n6\n", 0, 0, "1\n2\n3\n4\n5\n6\nmore\n"},
        {"empty file", "", 0, -1, "more\n"},
    };
    for (const Case &c : cases) {
        test_support::write_file(output_, c.before);
        // The carried position has to be set before the open, and it is set even when it is 0, so
        // that no case inherits the value of the one before.
        rw_carry_set(RW_CARRY_POSITION, &c.carried);
        RwLayout request_layout = rw_layout_unset();
        rw_layout_parse(&request_layout, 0, "30 x 6", nullptr, nullptr, nullptr, nullptr);
        request_layout.settings = rw_drv_settings_new("text");
        rw_drv_settings_set(request_layout.settings, RW_TEXT_FEED_LINES, c.feed_lines);
        RwDeviceRequest request{};
        request.driver = "text";
        request.output = output_.c_str();
        // The request is built here rather than by text_device, which asks for overwriting and
        // would lose the old content.
        request.append = 1;
        request.nocancel = 1;
        request.layout = &request_layout;
        const RwHandle device = rw_device_open(0, &request);
        rw_drv_settings_free(request_layout.settings);
        ASSERT_NE(device, 0u) << c.name;
        RwLayout layout = session_layout(device);
        Line line({text_item(layout, 0, 5, "more")});
        put_lines(device, layout, {&line});
        rw_device_release(device);
        EXPECT_EQ(written(), c.after) << c.name;
    }
}

TEST_F(RwTextDriver, EscapeSequencesOfADescriptionFileSurroundStyledText)
{
    const std::string source = read_bytes(std::string(VNT_SOURCE_DIR) + "/data/report/devices/escp.txt");
    const std::string file = make_device_file(dir_, "escp", source);
    const RwHandle device = text_device(nullptr, -1, -1, file.c_str());
    RwLayout layout = session_layout(device);
    // No paper is given, so the height of 66 lines comes from the description file; the driver's
    // own default is 60.
    EXPECT_EQ(layout.paper_height, 66 * 240);
    Line styled({text_item(layout, 0, 5, "plain"), text_item(layout, 6, 4, "bold", 0, RW_STYLE_BOLD),
                 text_item(layout, 11, 11, "bold italic", 0, RW_STYLE_BOLD | RW_STYLE_ITALIC),
                 text_item(layout, 23, 6, "italic", 0, RW_STYLE_ITALIC)});
    Line fonts({text_item(layout, 0, 5, "draft", 0, 0, "Draft"), text_item(layout, 6, 5, "small", 0, 0, "Condensed"),
                text_item(layout, 12, 3, "end", 0, RW_STYLE_UNDERLINED)});
    Line box({line_item(layout, 0, 1, 7), line_item(layout, 1, 8, 3), line_item(layout, 9, 1, 6)});
    // Fonts are set item by item along each line's chain, and before the lines are put, because
    // the escape sequences depend on them.
    for (Line *line : {&styled, &fonts, &box})
        for (RwItem *item = line->first(); item; item = item->next)
            rw_device_set_font(device, item);
    put_lines(device, layout, {&styled, &fonts, &box});
    rw_device_release(device);
    expect_golden("text_escapes");
}

TEST_F(RwTextDriver, AnOutputFilterTakesTheLines)
{
    RwLayout layout = rw_layout_unset();
    RwHandle device = 0;
    // Opens a device whose description names the filter and its buffer size, then refreshes both
    // device and layout, as the layout belongs to the session just opened.
    auto open_filtered = [&](int buffer) {
        const std::string file =
            make_device_file(dir_, "filtered" + std::to_string(buffer),
                             "filter \"rwfilter\"\nbuffer_size " + std::to_string(buffer) + "\n");
        device = text_device(nullptr, -1, -1, file.c_str());
        layout = session_layout(device);
    };
    open_filtered(256);
    filter_answer = 1;
    Line one({text_item(layout, 0, 5, "one")});
    Line two({text_item(layout, 2, 5, "two")});
    EXPECT_EQ(put_lines(device, layout, {&one, &two}), 0);
    rw_device_release(device);
    EXPECT_EQ(read_bytes(output_), "");
    std::vector<std::string> lines;
    for (const FilterCall &call : filter_calls())
        lines.push_back(std::to_string(call.code) + ":" + call.text);
    // The end call comes with the release, so the list is complete only now. Each text call
    // carries a whole line with its line end, and the blanks before "two" come from its start at
    // column 2.
    EXPECT_EQ(lines, (std::vector<std::string>{"1:", "3:one\n", "3:  two\n", "2:"}));

    // A filter that fails stops the run.
    filter_calls().clear();
    filter_answer = 2;
    open_filtered(256);
    Line three({text_item(layout, 0, 5, "three")});
    EXPECT_NE(put_lines(device, layout, {&three}), 0);
    rw_device_release(device);

    // A piece longer than the buffer goes out whole, in pieces the buffer holds.
    filter_calls().clear();
    filter_answer = 0;
    open_filtered(256);
    const std::string long_text(5000, 'w');
    Line wide({text_item(layout, 0, 5000, long_text)});
    // Widens the paper to 5001 columns of 144 twips, so that the 5000 characters fit on the line.
    layout.paper_width = 5001 * 144;
    EXPECT_EQ(put_lines(device, layout, {&wide}), 0);
    rw_device_release(device);
    EXPECT_EQ(written(), long_text + "\n");
    std::string joined;
    for (const FilterCall &call : filter_calls()) {
        if (call.code != 3)
            continue;
        // A buffer of 256 holds 255 characters and the zero that ends the text for the filter.
        EXPECT_LE(call.text.size(), 255u);
        joined += call.text;
    }
    EXPECT_EQ(joined, long_text + "\n");
    // The text and its line end are 5001 characters. At 255 a piece that takes at least 20 calls,
    // since 19 would carry just 4845.
    EXPECT_GE(filter_calls().size(), 20u);
}

TEST_F(RwTextDriver, NoDestinationFailsTheOpen)
{
    RwLayout layout = rw_layout_unset();
    RwDeviceRequest request{};
    request.driver = "text";
    request.layout = &layout;
    // The request names neither an output file nor a description file that could supply a
    // destination, so the open answers with the null handle and shows a message.
    EXPECT_EQ(rw_device_open(0, &request), 0u);
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(lines_of(shown().back().text).back(),
              "Message: No output file, SPOOL device capability, or output PROCEDURE given.");
}

} // namespace
} // namespace rw_test
