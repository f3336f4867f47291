// Word wrap: a word-wrapped array's lines computed from its text. Wrapping then joining gives
// the text back, words break only where they must, re-wrapping after edits agrees with wrapping
// from scratch, text offsets and line positions map onto each other, and the line store that
// the scrolling code calls reads and writes lines.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "screen/stores/scroll_store.h"
#include "screen/stores/wrap_engine.h"
#include "vnt/sm_install.h"
#include "vnt/sm_options.h"

namespace {

// A word-wrapped array of `rows` elements of `width` columns; the elements are strings.
class WrapField {
public:
    WrapField(int width, int rows, int maximum)
    {
        view_.show_line = &WrapField::show;
        sm_scroll_record_init(&record_, rows, width, maximum);
        record_.attributes[1] = ATTR1_WRAP;
        record_.view = &view_;
        elements_.assign(static_cast<size_t>(rows), std::string(static_cast<size_t>(width), ' '));
        fields()[&record_] = this;
        result_ = sm_scroll_store_init(&record_);
    }
    ~WrapField()
    {
        sm_scroll_store_release(&record_);
        fields().erase(&record_);
    }
    WrapField(const WrapField &) = delete;
    WrapField &operator=(const WrapField &) = delete;

    int init_result() const { return result_; }
    ScrollStoreRecord *record() { return &record_; }
    WrapRecord *wrap() { return ww_record(&record_); }
    const std::vector<std::string> &elements() const { return elements_; }
    int modified() const { return modified_; }

    int write(const std::string &text) { return ww_write_text(&record_, text.data(), static_cast<int>(text.size())); }

    std::string text()
    {
        int length = ww_text_length(&record_);
        std::string buffer(static_cast<size_t>(length), '\0');
        ww_text_read(&record_, 0, buffer.data(), length);
        return buffer;
    }

    // The raw characters of each line, as the line counts partition the text.
    std::vector<std::string> raw_lines()
    {
        std::vector<std::string> lines;
        std::string all = text();
        int offset = 0;
        for (int count : wrap()->lines) {
            lines.push_back(all.substr(static_cast<size_t>(offset), static_cast<size_t>(count)));
            offset += count;
        }
        return lines;
    }

    // The laid-out lines, trailing blanks dropped.
    std::vector<std::string> shown()
    {
        std::vector<std::string> lines;
        for (int k = 1; k <= ww_line_count(&record_); k++)
            lines.push_back(line(k));
        return lines;
    }

    std::string line(int k)
    {
        std::string buffer(static_cast<size_t>(record_.length), '#');
        ww_line_text(&record_, k, buffer.data());
        while (!buffer.empty() && buffer.back() == ' ')
            buffer.pop_back();
        return buffer;
    }

    // Line k through the line store, as the scrolling code reads occurrence k.
    std::string get(int k)
    {
        std::string buffer(static_cast<size_t>(record_.length), '#');
        ScrollRequest request;
        sm_scroll_request(&request, &record_);
        request.occurrence = k;
        request.data = buffer.data();
        EXPECT_EQ(record_.store(&request, SCROLL_GET), 0);
        return buffer;
    }

    int put(int k, const std::string &text)
    {
        std::string buffer = text;
        buffer.resize(static_cast<size_t>(record_.length), ' ');
        ScrollRequest request;
        sm_scroll_request(&request, &record_);
        request.occurrence = k;
        request.data = buffer.data();
        return record_.store(&request, SCROLL_PUT);
    }

    int lines_op(int operation, int k, int n)
    {
        ScrollRequest request;
        sm_scroll_request(&request, &record_);
        request.occurrence = k;
        request.number = n;
        return record_.store(&request, operation);
    }

private:
    static std::map<const ScrollStoreRecord *, WrapField *> &fields()
    {
        static std::map<const ScrollStoreRecord *, WrapField *> table;
        return table;
    }

    static void show(ScrollStoreRecord *record, int line, const char *text, int modify)
    {
        WrapField *field = fields()[record];
        int element = line - record->first_displayed;
        field->elements_[static_cast<size_t>(element)].assign(text, static_cast<size_t>(record->length));
        if (modify)
            field->modified_++;
    }

    ScrollStoreRecord record_{};
    ScrollView view_{};
    std::vector<std::string> elements_;
    int result_ = -1;
    int modified_ = 0;
};

class WordWrap : public ::testing::Test {
protected:
    void SetUp() override { previous_tab_ = sm_option(WWTAB, 5); }
    void TearDown() override { sm_option(WWTAB, previous_tab_); }
    int previous_tab_ = 0;
};

// A text with its control characters written out, for failure messages.
std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : std::string(1, c);
    return out;
}

bool is_word_char(char c)
{
    return c != ' ' && c != '\t' && c != '\n' && c != '\r';
}

// Random text of words of 1..maximum letters separated by blanks, line breaks and tabs.
std::string random_text(std::mt19937 &random, int words, int longest)
{
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::string text;
    for (int w = 0; w < words; w++) {
        int n = pick(1, longest);
        for (int i = 0; i < n; i++)
            text += static_cast<char>('a' + pick(0, 25));
        int separator = pick(0, 20);
        text += separator == 0 ? "\n" : separator == 1 ? "\t" : separator == 2 ? "  " : separator == 3 ? "\r" : " ";
    }
    if (pick(0, 1))
        text.pop_back();
    return text;
}

// What must hold of any wrapped text.
void expect_well_wrapped(WrapField &field, const std::string &text, int width)
{
    EXPECT_EQ(field.text(), text);
    std::vector<std::string> lines = field.raw_lines();
    std::string joined;
    for (const std::string &line : lines)
        joined += line;
    EXPECT_EQ(joined, text) << "the lines partition the text";
    int offset = 0;
    for (size_t k = 0; k < lines.size(); k++) {
        const std::string &line = lines[k];
        // A line takes at most its width, and one character more only when that is the blank after
        // a word that fills it (it needs no column).
        EXPECT_LE(static_cast<int>(line.size()), width + 1);
        if (static_cast<int>(line.size()) == width + 1) {
            EXPECT_EQ(line.back(), ' ') << "line " << k + 1 << " \"" << line << "\"";
        }
        if (k + 1 < lines.size()) {
            EXPECT_GT(line.size(), 0u) << "only the last line may be empty";
            size_t end = static_cast<size_t>(offset) + line.size();
            // A word is cut only when it fills the line by itself.
            if (end < text.size() && is_word_char(text[end - 1]) && is_word_char(text[end])) {
                for (char c : line)
                    EXPECT_TRUE(is_word_char(c)) << "line " << k + 1 << " \"" << line << "\" breaks a word";
            }
            // A line break ends its line.
            size_t at = line.find_first_of("\n\r");
            if (at != std::string::npos) {
                EXPECT_EQ(at, line.size() - 1) << "line " << k + 1;
            }
        }
        offset += static_cast<int>(line.size());
    }
    ScrollStoreRecord *record = field.record();
    int used = static_cast<int>(lines.size());
    if (used > 0 && lines.back().empty())
        used--;
    EXPECT_EQ(record->last_used, used);
    EXPECT_TRUE(record->flags & SCROLL_LAST_USED_VALID);
    EXPECT_EQ(record->count, std::max(used, record->element_count));
}

TEST_F(WordWrap, AttachingGivesAnEmptyTextOfOneEmptyLine)
{
    WrapField field(10, 3, 50);
    ASSERT_EQ(field.init_result(), 0);
    EXPECT_EQ(field.record()->store, ww_line_store);
    EXPECT_EQ(field.wrap()->lines, std::vector<int>{0});
    EXPECT_EQ(field.record()->count, 3);
    EXPECT_EQ(field.record()->last_used, 0);
    for (const std::string &element : field.elements())
        EXPECT_EQ(element, std::string(10, ' '));
}

TEST_F(WordWrap, LinesBreakAfterTheLastBlankThatFits)
{
    struct Case {
        const char *text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"the quick brown fox", 10, {"the quick", "brown fox"}},
        {"abcdefghijklmnop qr", 5, {"abcde", "fghij", "klmno", "p qr"}},
        {"one\ntwo\n\nthree", 10, {"one", "two", "", "three"}},
        {"exactly10c", 10, {"exactly10c", ""}},
        {"", 8, {""}},
        {"a\tb", 10, {"a    b"}},
    };
    for (const Case &c : cases) {
        WrapField field(c.width, 2, 100);
        field.write(c.text);
        EXPECT_EQ(field.shown(), c.lines) << c.text;
        expect_well_wrapped(field, c.text, c.width);
    }
}

TEST_F(WordWrap, WrappingThenJoiningGivesTheTextBack)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 60; round++) {
        int width = std::uniform_int_distribution<int>(3, 40)(random);
        // Words up to twice the width: many are longer than the line.
        std::string text = random_text(random, 40, 2 * width);
        WrapField field(width, 4, 100000);
        ASSERT_EQ(field.write(text), static_cast<int>(text.size()));
        expect_well_wrapped(field, text, width);
    }
}

TEST_F(WordWrap, ReflowAfterEditsAgreesWithWrappingFromScratch)
{
    std::mt19937 random(99);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 20; round++) {
        int width = pick(4, 30);
        WrapField field(width, 5, 100000);
        std::string text = random_text(random, 30, width + 5);
        field.write(text);
        for (int step = 0; step < 40; step++) {
            int length = static_cast<int>(text.size());
            int at = pick(0, length);
            if (pick(0, 1)) {
                std::string piece = random_text(random, pick(1, 3), width);
                ASSERT_EQ(ww_insert_text(field.record(), at, piece.data(), static_cast<int>(piece.size())),
                          static_cast<int>(piece.size()));
                text.insert(static_cast<size_t>(at), piece);
            } else {
                int n = pick(1, 2 * width);
                int done = ww_delete_text(field.record(), at, n);
                ASSERT_EQ(done, std::min(n, length - at));
                text.erase(static_cast<size_t>(at), static_cast<size_t>(done));
            }
            WrapField fresh(width, 5, 100000);
            fresh.write(text);
            ASSERT_EQ(field.wrap()->lines, fresh.wrap()->lines) << "round " << round << " step " << step;
            ASSERT_EQ(field.elements(), fresh.elements()) << "round " << round << " step " << step;
            expect_well_wrapped(field, text, width);
        }
    }
}

TEST_F(WordWrap, LineOffsetsFollowEditsMadeBeforeAndAfterTheLinesAskedFor)
{
    // The offsets of lines are kept between edits: asking for lines here and there between edits
    // anywhere in the text must always agree with the line counts summed from the first line.
    std::mt19937 random(7);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    WrapField field(12, 4, 100000);
    std::string text = random_text(random, 200, 14);
    field.write(text);
    for (int step = 0; step < 300; step++) {
        const int length = ww_text_length(field.record());
        const int at = pick(0, length);
        if (pick(0, 1)) {
            std::string piece = random_text(random, pick(1, 4), 14);
            ww_insert_text(field.record(), at, piece.data(), static_cast<int>(piece.size()));
        } else {
            ww_delete_text(field.record(), at, pick(1, 30));
        }
        std::vector<int> starts{0};
        for (int count : field.wrap()->lines)
            starts.push_back(starts.back() + count);
        const int lines = ww_line_count(field.record());
        for (int ask = 0; ask < 3; ask++) {
            const int k = pick(1, lines);
            ASSERT_EQ(ww_line_offset(field.record(), k), starts[static_cast<size_t>(k - 1)]) << "step " << step;
            int line = 0;
            ww_offset_to_line(field.record(), starts[static_cast<size_t>(k - 1)], &line);
            // A line that holds nothing begins where the next one does: the offset is the last's.
            int expected = k;
            while (expected < lines && starts[static_cast<size_t>(expected)] == starts[static_cast<size_t>(k - 1)])
                expected++;
            ASSERT_EQ(line, expected) << "step " << step << " line " << k;
        }
        ASSERT_EQ(ww_line_offset(field.record(), lines + 1), ww_text_length(field.record()));
    }
}

namespace {

// The text store that counts the characters read from it: the work of laying lines out.
long characters_read = 0;
int counting_store(int operation, TextRequest *request)
{
    int result = sm_ww_text_store(operation, request);
    if (operation == TEXT_READ && result >= 0)
        characters_read += request->count;
    return result;
}

} // namespace

TEST_F(WordWrap, AnEditThatAddsOrRemovesALineLaysOutOnlyTheLinesNearIt)
{
    // A thousand lines of one word each: a line break put in at line 500 moves every later line
    // down one without breaking it anywhere else, and taking a line away moves them up one.
    ASSERT_EQ(sm_install_one(SM_HOOK_WORD_WRAP_DEFAULT, SM_FUNC(counting_store)), 0);
    {
        WrapField field(10, 3, 5000);
        std::string text;
        for (int i = 0; i < 1000; i++)
            text += "abcdefghi ";
        ASSERT_EQ(field.write(text), static_cast<int>(text.size()));
        ASSERT_EQ(ww_line_count(field.record()), 1001); // the text fills its last line
        const int at = ww_line_offset(field.record(), 500);
        struct Edit {
            const char *name;
            bool insert;
            int count; // characters
            int lines; // after the edit
        } edits[] = {
            {"a line break", true, 1, 1002},
            {"the line break again", false, 1, 1001},
            {"a whole line", false, 10, 1000},
        };
        for (const Edit &edit : edits) {
            SCOPED_TRACE(edit.name);
            characters_read = 0;
            int done = edit.insert ? ww_insert_text(field.record(), at, "\n", edit.count)
                                   : ww_delete_text(field.record(), at, edit.count);
            ASSERT_EQ(done, edit.count);
            EXPECT_LT(characters_read, 100) << "the lines after the edit are laid out again";
            if (edit.insert)
                text.insert(static_cast<size_t>(at), "\n");
            else
                text.erase(static_cast<size_t>(at), static_cast<size_t>(edit.count));
            EXPECT_EQ(ww_line_count(field.record()), edit.lines);
            WrapField fresh(10, 3, 5000);
            fresh.write(text);
            EXPECT_EQ(field.wrap()->lines, fresh.wrap()->lines);
            expect_well_wrapped(field, text, 10);
        }
    }
    sm_install_one(SM_HOOK_WORD_WRAP_DEFAULT, nullptr);
}

TEST_F(WordWrap, EveryTextOffsetMapsToAPositionAndBack)
{
    std::mt19937 random(5);
    for (int round = 0; round < 20; round++) {
        int width = std::uniform_int_distribution<int>(6, 30)(random);
        std::string text = random_text(random, 25, width + 3);
        WrapField field(width, 3, 100000);
        field.write(text);
        for (int offset = 0; offset <= static_cast<int>(text.size()); offset++) {
            int line = 0;
            int column = ww_offset_to_line(field.record(), offset, &line);
            ASSERT_GE(column, 0);
            // The blank after a word that fills its line has no column: its place is the start of
            // the next line, where the text after it begins.
            const int back = ww_text_offset(field.record(), line, column);
            const bool hanging = column == 0 && back == offset + 1 && offset < static_cast<int>(text.size()) &&
                                 text[static_cast<size_t>(offset)] == ' ';
            EXPECT_TRUE(back == offset || hanging)
                << "offset " << offset << " gives " << back << " line " << line << " column " << column << " in \"" << text << "\"";
            EXPECT_TRUE(ww_col_enterable(field.record(), line, column));
        }
    }
}

TEST_F(WordWrap, ATabTakesTheColumnsToTheNextStopAndOnlyItsFirstIsAPosition)
{
    WrapField field(12, 2, 10);
    field.write("a\tb");
    EXPECT_EQ(field.line(1), "a    b");
    struct Case {
        int column, offset;
    } cases[] = {{0, 0}, {1, 1}, {2, -1}, {4, -1}, {5, 2}, {6, 3}, {7, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(ww_text_offset(field.record(), 1, c.column), c.offset) << c.column;
    EXPECT_EQ(ww_last_col_at(field.record(), 1, 4), 1);
    EXPECT_EQ(ww_last_col_at(field.record(), 1, 11), 6);
    EXPECT_EQ(ww_text_offset(field.record(), 2, 0), -1);
    sm_option(WWTAB, 3);
    ww_set_visible(field.record(), false);
    EXPECT_EQ(field.line(1), "a  b");
}

TEST_F(WordWrap, VisibleModeMarksLineBreaksAndTabs)
{
    WrapField field(10, 3, 10);
    field.write("ab\ncd\te");
    EXPECT_EQ(field.line(1), "ab");
    ww_set_visible(field.record(), true);
    EXPECT_EQ(field.line(1), "ab<");
    EXPECT_EQ(field.line(2), "cd>  e");
    EXPECT_EQ(field.elements()[1], "cd>  e    ");
    // The text and its offsets do not change.
    EXPECT_EQ(field.text(), "ab\ncd\te");
    EXPECT_EQ(ww_text_offset(field.record(), 2, 2), 5);
}

TEST_F(WordWrap, TheElementsShowTheFirstDisplayedLinesAndEditsMarkThemModified)
{
    WrapField field(8, 2, 100);
    field.write("alpha beta gamma delta");
    EXPECT_EQ(field.elements()[0], "alpha   ");
    EXPECT_EQ(field.elements()[1], "beta    ");
    EXPECT_EQ(field.modified(), 0);
    ww_insert_text(field.record(), 0, "x", 1);
    EXPECT_EQ(field.elements()[0], "xalpha  ");
    EXPECT_GT(field.modified(), 0);
    EXPECT_EQ(field.record()->count, 4);
    EXPECT_EQ(field.record()->last_used, 4);
    // Deleting everything leaves one empty line; the count falls back to the element count.
    ww_delete_text(field.record(), 0, 1000);
    EXPECT_EQ(field.elements()[0], std::string(8, ' '));
    EXPECT_EQ(field.elements()[1], std::string(8, ' '));
    EXPECT_EQ(field.record()->count, 2);
    EXPECT_EQ(field.record()->last_used, 0);
}

TEST_F(WordWrap, TheLineStoreReadsRawLinesPaddedWithBlanks)
{
    WrapField field(8, 2, 100);
    field.write("one two\tthree\nfour");
    // The tab fills line 1 to its end and is its last character.
    EXPECT_EQ(field.get(1), "one two\t");
    EXPECT_EQ(field.get(2), "three\n  ");
    EXPECT_EQ(field.get(3), "four    ");
    EXPECT_EQ(field.get(4), "        ");
    EXPECT_EQ(field.get(99), "        ");
    EXPECT_EQ(field.lines_op(SCROLL_SETCOUNT, 0, 37), 37);
    EXPECT_EQ(field.lines_op(SCROLL_INIT, 0, 0), -1);
    EXPECT_EQ(field.lines_op(42, 0, 0), -1);
}

TEST_F(WordWrap, PuttingAShorterLineKeepsTheNextLineStartingAfterIt)
{
    WrapField field(10, 4, 100);
    field.write("first one second third and fourth");
    std::vector<std::string> before = field.shown();
    ASSERT_EQ(before, (std::vector<std::string>{"first one", "second", "third and", "fourth"}));
    EXPECT_EQ(field.put(2, "xy"), 0);
    EXPECT_EQ(field.shown(), (std::vector<std::string>{"first one", "xy", "third and", "fourth"}));
    // The put text ends where line 3 starts, apart from the blanks that fill its line.
    std::string text = field.text();
    int line3 = ww_line_offset(field.record(), 3);
    EXPECT_EQ(text.substr(static_cast<size_t>(line3)), "third and fourth");
    EXPECT_EQ(text.substr(0, static_cast<size_t>(line3)).find("xy"), 10u);
    for (size_t i = 12; i < static_cast<size_t>(line3); i++)
        EXPECT_EQ(text[i], ' ');
}

TEST_F(WordWrap, PuttingLinesReplacesThemAndKeepsParagraphs)
{
    struct Case {
        const char *what;
        const char *text;
        int line;
        const char *put;
        std::vector<std::string> lines;
    } cases[] = {
        {"a longer line", "ab\ncd\nef", 2, "longer", {"ab", "longer", "ef"}},
        {"the last line", "ab cd", 1, "xyz", {"xyz"}},
        {"past the end makes lines", "ab", 4, "new", {"ab", "", "", "new"}},
        {"an empty put past the end changes nothing", "ab", 5, "", {"ab"}},
        {"a full-width line", "aa bb cc dd ee", 1, "0123456789", {"0123456789", "dd ee"}},
        {"a line that would go back onto the line before", "hello wonderful", 2, "ab", {"hello", "ab"}},
        {"a full line of words", "aaaa bbbb cc", 1, "x yyyy zzzz", {"x yyyy zzz", "cc"}},
        {"text flowing onto the next line is cut", "aaaa bbbb cc", 1, "abcdefg\tXY", {"abcdefg", "cc"}},
    };
    for (const Case &c : cases) {
        WrapField field(10, 3, 100);
        field.write(c.text);
        EXPECT_EQ(field.put(c.line, c.put), 0) << c.what;
        std::vector<std::string> shown = field.shown();
        while (shown.size() > 1 && shown.back().empty())
            shown.pop_back();
        EXPECT_EQ(shown, c.lines) << c.what;
        expect_well_wrapped(field, field.text(), 10);
    }
}

TEST_F(WordWrap, APutLineThatFitsShowsOnItsLineAndTheTextAfterItIsKept)
{
    std::mt19937 random(31);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 200; round++) {
        int width = pick(5, 20);
        WrapField field(width, 3, 1000);
        std::string text = random_text(random, 20, width - 1);
        field.write(text);
        int lines = ww_line_count(field.record());
        int k = pick(1, lines + 2);
        // Words separated by single blanks, short enough to fit after a blank that starts the
        // line and before the line break that may end it.
        std::string put;
        while (true) {
            std::string word(static_cast<size_t>(pick(1, 4)), static_cast<char>('A' + pick(0, 25)));
            if (static_cast<int>(put.size() + word.size()) + (put.empty() ? 0 : 1) > width - 2)
                break;
            put += (put.empty() ? "" : " ") + word;
        }
        if (put.empty())
            put = "Z";
        std::string following;
        if (k < lines) {
            int from = ww_line_offset(field.record(), k + 1);
            following = text.substr(static_cast<size_t>(from));
        }
        ASSERT_EQ(field.put(k, put), 0);
        // After a word that fills the line before, the blank that separates them stays.
        std::string shown = field.line(k);
        EXPECT_TRUE(shown == put || shown == " " + put)
            << "round " << round << " width " << width << " line " << k << " shows \"" << shown << "\" for \"" << put << "\" in \"" << escaped(text) << "\"";
        if (!following.empty()) {
            std::string now = field.text();
            int from = ww_line_offset(field.record(), k + 1);
            std::string after = now.substr(static_cast<size_t>(from));
            // The following text is kept, at most with one separating blank before it.
            EXPECT_TRUE(after == following || after == " " + following) << "round " << round;
        }
        expect_well_wrapped(field, field.text(), width);
    }
}

TEST_F(WordWrap, InsertingAndDeletingLines)
{
    WrapField field(10, 3, 6);
    field.write("a\nb\nc");
    EXPECT_EQ(field.lines_op(SCROLL_INSERT, 2, 2), 2);
    EXPECT_EQ(field.shown(), (std::vector<std::string>{"a", "", "", "b", "c"}));
    // A line break that would pass the maximum of 6 lines is taken back.
    EXPECT_EQ(field.lines_op(SCROLL_INSERT, 1, 3), 1);
    EXPECT_EQ(field.text(), "\na\n\n\nb\nc");
    EXPECT_EQ(field.lines_op(SCROLL_DELETE, 3, 2), 2);
    EXPECT_EQ(field.text(), "\na\nb\nc");
    EXPECT_EQ(field.lines_op(SCROLL_DELETE, 4, 5), 1);
    EXPECT_EQ(field.text(), "\na\nb\n");
    EXPECT_EQ(field.lines_op(SCROLL_DELETE, 9, 1), 0);
}

TEST_F(WordWrap, ClearingEmptiesTheTextAndTheElements)
{
    WrapField field(6, 2, 100);
    field.write("some words here and there");
    ASSERT_GT(field.record()->count, 2);
    EXPECT_EQ(ww_clear(field.record()), 0);
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.record()->count, 2);
    EXPECT_EQ(field.elements()[0], std::string(6, ' '));
}

TEST_F(WordWrap, TheTextHoldsAtMostWidthTimesTheMaximumLines)
{
    WrapField field(20, 5, 50);
    std::string text(1500, 'w');
    EXPECT_EQ(field.write(text), 1000);
    EXPECT_EQ(field.text().size(), 1000u);
    EXPECT_EQ(field.record()->last_used, 50);
    EXPECT_EQ(field.record()->count, 50);
}

} // namespace
