// The display-line formatter: input text in, one display line of cells and attributes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/term/keysets.h"
#include "manager/messages/msgline_keys.h"
#include "vnt/sm_fmtline.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kEsc1 = 1; // message line
constexpr int kEsc2 = 2; // status text
constexpr int kTabs = SM_FMT_TABS;
constexpr int kBlank = SM_FMT_ATTR_BLANK;

// One formatted row: the cells as text, the attributes as one hex digit per cell.
struct Row {
    std::string chars;
    std::string attrs;
    // In the table below 0 stands for text left over, 1 for text used up and 2 for a line ended by
    // a break in the text.
    int result;
    // The request's column after the call: where the taken text stopped, with a blank taken at a
    // wrap counted, not the line width.
    int column;
    std::vector<unsigned char> counts;
    std::vector<unsigned char> flags;
};

// Lays a text out line by line; cells before the start column keep '#' with attribute 0.
class Layout {
public:
    // Sets the source up once; the request inside it then carries the reading position and the
    // current attribute from one line() call to the next. A fill of 0 pads the rest of a row in
    // the current attribute, as the "%A is masked" case shows with "fff".
    Layout(const char *text, int width, int start = 0, unsigned attr = 7, unsigned mask = 0xff,
           unsigned fill = 0)
        : width_(width), start_(start)
    {
        source_ = SmFmtText{};
        sm_fmtline_text_source(&source_, text);
        source_.request.attr = attr;
        source_.request.attr_mask = mask;
        source_.request.fill_attr = fill;
    }

    // Formats the next line of the same text, so the order of calls matters. The request is
    // pointed at buffers that belong to this call; afterwards only its plain values, such as
    // remaining and attr, may be read through request().
    Row line(int flags)
    {
        std::string chars(static_cast<size_t>(width_), '#');
        std::vector<unsigned int> attrs(static_cast<size_t>(width_), 0);
        Row row{};
        row.counts.assign(static_cast<size_t>(width_), 0);
        row.flags.assign(static_cast<size_t>(width_), 0);
        SmLineRequest &r = source_.request;
        r.chars = chars.data();
        r.attrs = attrs.data();
        r.counts = row.counts.data();
        r.cell_flags = row.flags.data();
        // Both are set again for each line, because the formatter moves the column on. The width
        // counts from column 0, not from the start: start 2 with width 10 leaves eight cells to
        // fill.
        r.column = start_;
        r.width = width_;
        // The first call begins the text; each later one must carry SM_FMT_CONTINUE to go on where
        // the last one stopped.
        r.flags = flags | (first_ ? 0 : SM_FMT_CONTINUE);
        first_ = false;
        row.result = sm_format_line(&r);
        row.column = r.column;
        row.chars = chars;
        for (unsigned int a : attrs)
            row.attrs += a < 16 ? "0123456789abcdef"[a] : '?';
        return row;
    }

    const SmLineRequest &request() const { return source_.request; }

private:
    SmFmtText source_;
    int width_;
    int start_;
    bool first_ = true;
};

// Gives each test a key set in which XMIT alone has a label, "Send". That is why %KXMIT shows
// "Send" while %KPF1 falls back to the key's name.
class LineFormatter : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm_keyset_free_all(); // the key labels are this set's alone
        KeySet *set = sm_keyset_push(nullptr);
        sm_keyset_add(set, "\x1b[1~", XMIT, "Send");
    }
    void TearDown() override
    {
        sm_keyset_free_all();
        // The table test changes WWTAB, which is global, so the options go back to their defaults
        // for the tests that follow.
        sm_option_reset_defaults();
        sm_msgline_keys_install(0);
    }
};

// One row of the table: the text and request settings going in, then the cells, attributes and
// result expected of the first line. The field tab_width is the WWTAB value for the case, and fill
// is the attribute of the cells after the text.
struct Case {
    const char *what;
    const char *text;
    int flags;
    int width;
    int start;
    unsigned attr;
    unsigned mask;
    unsigned fill;
    int tab_width;
    const char *chars;
    const char *attrs;
    int result;
};

TEST_F(LineFormatter, OneLineFromTextTable)
{
    // Tab example: with width 5 and start 2, "a" lies in column 2 and the tab in column 3 runs to
    // column 7, which is 2 + 5. Attribute example: "%A1F;" under mask 0x0f gives 0x1F & 0x0f =
    // 0xf.
    const Case cases[] = {
        // tab stops, counted from the start column
        {"tab at 3 goes to 5", "abc\td", kTabs, 10, 0, 7, 0xff, 0, 5, "abc  d    ", "7777777777", 1},
        {"start 2: tab at 3 goes to 7", "a\tb", kTabs, 10, 2, 7, 0xff, 0, 5, "##a    b  ", "0077777777", 1},
        {"tab is a character without the flag", "a\tb", 0, 5, 0, 7, 0xff, 0, 5, "a\tb  ", "77777", 1},
        {"tab width 0 writes nothing", "a\tb", kTabs, 5, 0, 7, 0xff, 0, 0, "ab   ", "77777", 1},
        // attributes
        {"%A changes the attribute", "a%A0E;b", kEsc2, 6, 0, 7, 0xff, 7, 5, "ab    ", "7e7777", 1},
        {"%A0 means 7", "x%A0y", kEsc2, 4, 0, 0xe, 0xff, 0, 5, "xy  ", "e777", 1},
        {"%A is masked", "%A1F;x", kEsc2, 3, 0, 7, 0x0f, 0, 5, "x  ", "fff", 1},
        {"%A of the current attribute writes nothing", "a%A07;b", kEsc2 | kBlank, 4, 0, 7, 0xff, 0, 5, "ab  ", "7777", 1},
        {"attribute change occupies a blank", "a%A0E;b", kEsc2 | kBlank, 4, 0, 7, 0xff, 7, 5, "a b ", "7ee7", 1},
        {"that blank stands for a following blank", "a%A0E; b", kEsc2 | kBlank, 4, 0, 7, 0xff, 7, 5, "a b ", "7ee7", 1},
        {"line starts with a blank in the current attribute", "ab", kEsc2 | kBlank, 5, 0, 0xe, 0xff, 7, 5, " ab  ", "eee77", 1},
        {"%A without a digit is plain text", "%Az", kEsc2, 4, 0, 7, 0xff, 0, 5, "%Az ", "7777", 1},
        {"%% is one percent", "5%%", kEsc2, 3, 0, 7, 0xff, 0, 5, "5% ", "777", 1},
        {"unknown escape keeps its percent", "%x", kEsc2, 3, 0, 7, 0xff, 0, 5, "%x ", "777", 1},
        {"%N ends the line", "a%Nb", kEsc2, 4, 0, 7, 0xff, 0, 5, "a   ", "7777", 2},
        {"%N is text with escapes off", "a%Nb", 0, 5, 0, 7, 0xff, 0, 5, "a%Nb ", "77777", 1},
        // key labels
        {"%K inserts the key-top label", "%KXMIT;!", kEsc2, 6, 0, 7, 0xff, 0, 5, "Send! ", "777777", 1},
        {"%K of a key without label inserts its name", "%KPF1 x", kEsc2, 6, 0, 7, 0xff, 0, 5, "PF1 x ", "777777", 1},
        {"%K of no key inserts its first character", "%KXYZ", kEsc2, 4, 0, 7, 0xff, 0, 5, "XYZ ", "7777", 1},
        {"%K is text with escapes off", "%KXMIT", 0, 7, 0, 7, 0xff, 0, 5, "%KXMIT ", "7777777", 1},
        {"a label is cut at the width", "ab%KXMIT", kEsc2, 4, 0, 7, 0xff, 0, 5, "abSe", "7777", 1},
        // line ends and word breaks
        {"newline ends the line", "ab\ncd", SM_FMT_NL_ENDS, 4, 0, 7, 0xff, 0, 5, "ab  ", "7777", 2},
        {"newline is a character without the flag", "ab\ncd", 0, 6, 0, 7, 0xff, 0, 5, "ab\ncd ", "777777", 1},
        {"carriage return ends the line", "ab\rcd", SM_FMT_CR_ENDS, 4, 0, 7, 0xff, 0, 5, "ab  ", "7777", 2},
        {"status text wraps after the last blank", "abcd efgh", kEsc2, 7, 0, 7, 0xff, 0, 5, "abcd   ", "7777777", 0},
        {"escapes off wraps too", "abcd efgh", 0, 7, 0, 7, 0xff, 0, 5, "abcd   ", "7777777", 0},
        {"the message line never wraps", "abcd efgh", kEsc1, 7, 0, 7, 0xff, 0, 5, "abcd ef", "7777777", 0},
        {"a word that just fits stays", "abc def ghi", 0, 7, 0, 7, 0xff, 0, 5, "abc def", "7777777", 0},
        {"a tab is a break point", "ab\tcdefgh", kTabs, 7, 0, 7, 0xff, 0, 5, "ab     ", "7777777", 0},
    };
    for (const Case &c : cases) {
        // Set before every case, since the option keeps the value of the case before.
        sm_option(WWTAB, c.tab_width);
        Layout layout(c.text, c.width, c.start, c.attr, c.mask, c.fill);
        Row row = layout.line(c.flags);
        EXPECT_EQ(row.chars, c.chars) << c.what;
        EXPECT_EQ(row.attrs, c.attrs) << c.what;
        EXPECT_EQ(row.result, c.result) << c.what;
    }
}

TEST_F(LineFormatter, CutWordStartsTheNextLine)
{
    // Both words and the blank need 12 + 1 + 10 = 23 cells, more than the 20 there are, so the
    // second word moves down whole.
    Layout layout("abcdefghijkl mnopqrstuv", 20); // words of 12 and 10 characters
    Row first = layout.line(0);
    EXPECT_EQ(first.chars, "abcdefghijkl        ");
    EXPECT_EQ(first.result, SM_FMT_MORE);
    // Twelve letters and the blank after them are taken, so the second row starts with "m" and not
    // with a blank.
    EXPECT_EQ(first.column, 13);
    Row second = layout.line(0);
    EXPECT_EQ(second.chars, "mnopqrstuv          ");
    EXPECT_EQ(second.result, SM_FMT_DONE);
}

// A word that ends exactly at the width keeps its place, and the blank after it is taken onto its
// line: the next line starts with the next word. A line break or the end of the text after it
// is left to the next call; the message line, which never wraps, leaves the blank too.
TEST_F(LineFormatter, TheBlankAfterAWordEndingAtTheWidthStaysOnItsLine)
{
    struct {
        const char *what;
        const char *text;
        int flags;
        // The rows expected from successive calls on one text. With a line break after the full
        // row, the second call finds only the break and gives an empty row before "ghi".
        std::vector<std::string> lines;
    } cases[] = {
        {"a blank follows", "abc def ghi", 0, {"abc def", "ghi    "}},
        {"only one blank", "abc def  ghi", 0, {"abc def", " ghi   "}},
        {"a word as long as the line", "abcdefg hij", 0, {"abcdefg", "hij    "}},
        {"a status text", "abc def ghi", kEsc2, {"abc def", "ghi    "}},
        {"a line break follows", "abc def\nghi", SM_FMT_NL_ENDS, {"abc def", "       ", "ghi    "}},
        {"the message line", "abc def ghi", kEsc1, {"abc def", " ghi   "}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout(c.text, 7);
        for (const std::string &expected : c.lines)
            EXPECT_EQ(layout.line(c.flags).chars, expected);
    }
}

TEST_F(LineFormatter, TextEndingAtTheWidthNeedsOneMoreCall)
{
    // The line fills up before the end of the text is reported, so a caller that loops until
    // SM_FMT_DONE gets one blank row at the end.
    Layout layout("abcde", 5);
    Row first = layout.line(0);
    EXPECT_EQ(first.chars, "abcde");
    EXPECT_EQ(first.result, SM_FMT_MORE);
    Row second = layout.line(0);
    EXPECT_EQ(second.chars, "     ");
    EXPECT_EQ(second.result, SM_FMT_DONE);
}

TEST_F(LineFormatter, AttributeChangeInTheLastCellWaitsForTheNextLine)
{
    // The letters take cells 0 to 2 and leave only cell 3 for the blank of the change. The cell is
    // padded in the old attribute instead, and the escape is read again, so the next row opens
    // with the blank in attribute e.
    Layout layout("abc%A0E;d", 4);
    Row first = layout.line(kEsc2 | kBlank);
    EXPECT_EQ(first.chars, "abc ");
    EXPECT_EQ(first.attrs, "7777");
    EXPECT_EQ(first.result, SM_FMT_MORE);
    EXPECT_EQ(layout.request().remaining, 5); // the escape, given back
    Row second = layout.line(kEsc2 | kBlank);
    EXPECT_EQ(second.chars, " d  ");
    EXPECT_EQ(second.attrs, "eeee");
    EXPECT_EQ(second.result, SM_FMT_DONE);
}

TEST_F(LineFormatter, WrapTakesTheAttributeOfTheLastKeptCell)
{
    // "ab " and "cd" fill the five cells, then "e" does not fit and the line breaks after the
    // blank in cell 2. The escape lies behind that break, so it is undone here and read again for
    // the second row.
    Layout layout("ab %A0E;cdefg", 5);
    Row first = layout.line(kEsc2);
    EXPECT_EQ(first.chars, "ab   ");
    EXPECT_EQ(first.attrs, "77777");
    EXPECT_EQ(layout.request().attr, 7u);
    Row second = layout.line(kEsc2);
    EXPECT_EQ(second.chars, "cdefg");
    EXPECT_EQ(second.attrs, "eeeee");
    // "cdefg" fills its row exactly, so the end of the text comes out only with this third call.
    EXPECT_EQ(layout.line(kEsc2).result, SM_FMT_DONE);
}

TEST_F(LineFormatter, CellsRecordWhatSourceTheyConsumed)
{
    // WWTAB is not set here, so the cells rest on the default tab width, with which the tab in
    // column 1 runs to column 5.
    Layout layout("a\tb%KXMIT;%A0E;c\n", 14);
    Row row = layout.line(kEsc2 | kTabs | SM_FMT_NL_ENDS);
    EXPECT_EQ(row.chars, "a    bSendc   ");
    EXPECT_EQ(row.result, SM_FMT_LINE_END);
    // A piece of source is counted on the first cell it fills: 1 for the tab, 7 for "%KXMIT;", and
    // 0 on the cells that continue them. The newline counts on the first cell after the text. The
    // five characters of "%A0E;" appear in no count.
    const std::vector<unsigned char> counts = {1, 1, 0, 0, 0, 1, 7, 0, 0, 0, 1, 1, 0, 0};
    // 0x80 marks each cell where a piece of source starts; the tab adds 0x40 and the newline 0x20.
    const std::vector<unsigned char> flags = {0x80, 0xc0, 0, 0, 0, 0x80, 0x80, 0, 0, 0, 0x80, 0xa0, 0, 0};
    EXPECT_EQ(row.counts, counts);
    EXPECT_EQ(row.flags, flags);
}

TEST_F(LineFormatter, MessageLineRecordsWhereKeyLabelsLie)
{
    sm_msgline_keys_install(1);
    // "Press " takes columns 0 to 5 and "Send" columns 6 to 9, so the probes test both edges of
    // the label from inside and outside.
    Layout layout("Press %KXMIT; now", 30);
    layout.line(kEsc1);
    const struct {
        int column;
        int key;
    } probes[] = {{5, -1}, {6, XMIT}, {9, XMIT}, {10, -1}};
    for (const auto &p : probes)
        EXPECT_EQ(sm_msgline_key_at(p.column), p.key) << p.column;

    Layout status("Press %KXMIT; now", 30); // status text records nothing
    // Column 6 still answers XMIT from the message line, so the record is emptied first; otherwise
    // the last check would see the old entry.
    sm_msgline_keys_clear();
    status.line(kEsc2);
    EXPECT_EQ(sm_msgline_key_at(6), -1);
}

TEST_F(LineFormatter, LongWordBeyondTheLookAheadIsCutAtTheWidth)
{
    // 300 characters of escapes after the last blank: the break point is out of the ring's
    // reach, so the line is cut at the width instead of returning to lost text.
    std::string text = "ab ";
    // Each escape is five characters and sets the attribute already in force, so the 300
    // characters fill no cell and change no colour.
    for (int i = 0; i < 60; i++)
        text += "%A07;";
    text += "cdefghij";
    Layout layout(text.c_str(), 6);
    Row first = layout.line(kEsc2);
    // A wrap at the blank would have given "ab" and four blanks; the cut fills all six cells and
    // leaves "fghij" for the next row.
    EXPECT_EQ(first.chars, "ab cde");
    Row second = layout.line(kEsc2);
    EXPECT_EQ(second.chars, "fghij ");
    EXPECT_EQ(second.result, SM_FMT_DONE);
}

} // namespace
