// Word wrap of the text control: the line length rule, the line table kept up to date after
// edits (checked against a full rebuild), a table that cannot grow, and the line requests.
#include <gtest/gtest.h>

#include <random>

#include "mltext_support.h"

using namespace mltext_test;

namespace {

// Every line has characters, except a last line after a final newline or of an empty text.
void expect_sound_table(const WcMltext* m, const std::string& text)
{
    const auto s = starts(m);
    // Line l spans s[l] to s[l + 1], so the table needs one closing entry beyond the last line,
    // which is numbered from 0. The assertion stops the helper here because the loop below indexes
    // by last_line.
    ASSERT_EQ(s.size(), size_t(m->last_line) + 2);
    EXPECT_EQ(s.front(), 0);
    EXPECT_EQ(s.back(), int32_t(text.size()));
    for (int32_t l = 0; l <= m->last_line; l++) {
        const int32_t length = s[size_t(l) + 1] - s[size_t(l)];
        EXPECT_LE(length, m->chars_per_line) << "line " << l;
        // Only the last line may be empty: "ab\n" gives 0, 3, 3, whose second line has no
        // characters.
        if (length == 0) {
            EXPECT_EQ(l, m->last_line);
            EXPECT_TRUE(text.empty() || text.back() == '\n') << "empty line " << l;
        }
    }
}

// The expected value counts the characters the first line takes, with the blanks or the newline
// that end it included: "ab\ncd ef" gives 3.
TEST(WordWrapTest, LineLengthFollowsBlanksNewlinesAndLongWords)
{
    struct Case {
        const char* name;
        std::string text;
        int columns; // text width in characters
        int tab;     // tab stops in blanks (0 none)
        int expect;
    };
    // In "aaa bbb   ccc" the words and blanks before "ccc" make 7 + 3 = 10 characters; with tab
    // stops all ten stay on the line, without them the limit of 8 cuts the run. In "a\tb cc" the
    // tab moves "b" to column 4 and the blank fills column 5, so "cc" does not fit in 6 columns
    // and the line keeps 4 characters. After leading blanks a long word is cut at the width and
    // not moved down whole.
    const Case cases[] = {
        {"third word starts the next line", "aaa bbb ccc", 8, 0, 8},
        {"trailing blank run kept", "aaa bbb   ccc", 8, 2, 10},
        {"blank run cut at the characters per line", "aaa bbb   ccc", 8, 0, 8},
        {"long word cut at the last fitting character", "abcdefghijkl", 5, 0, 5},
        {"newline ends the line early", "ab\ncd ef", 10, 0, 3},
        {"everything fits", "ab cd", 10, 0, 5},
        {"one character wider than nothing", "x", 1, 0, 1},
        {"blanks only", "      ", 3, 0, 3},
        {"tab stop counted", "a\tb cc", 6, 4, 4},
        {"leading blanks then a long word", "  abcdefgh", 4, 0, 4},
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.text = c.text;
        WcMltext* m = make(owner, c.columns, 3, true, true, c.tab);
        ASSERT_NE(m, nullptr) << c.name;
        // The rule measures in the units of kCharWidth, so the columns are scaled before the call.
        const int32_t width = c.columns * kCharWidth;
        EXPECT_EQ(wc_wrap_line_length(m, c.text.data(), int32_t(c.text.size()), width), c.expect) << c.name;
        wc_mltext_free(m);
    }
}

TEST(WordWrapTest, LineTableOfEdgeTexts)
{
    struct Case {
        const char* name;
        std::string text;
        int columns;
        std::vector<int32_t> starts;
    };
    // The last number of each row is the text's length and starts no line. "aaa bbb ccc" at 8
    // columns breaks after the second blank, giving 0 and 8, and closes with 11.
    const Case cases[] = {
        {"empty text: one empty line", "", 6, {0, 0}},
        {"final newline: an empty last line", "ab\n", 6, {0, 3, 3}},
        {"newlines only", "\n\n", 6, {0, 1, 2, 2}},
        {"newline first", "\nab", 6, {0, 1, 3}},
        {"three words on two lines", "aaa bbb ccc", 8, {0, 8, 11}},
        {"word longer than two lines", "abcdefghijklm", 6, {0, 6, 12, 13}},
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.text = c.text;
        WcMltext* m = make(owner, c.columns, 3, true);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(starts(m), c.starts) << c.name;
        expect_sound_table(m, c.text);
        wc_mltext_free(m);
    }
}

TEST(WordWrapTest, FetchedLinesDropNewlinesAndPad)
{
    Owner owner;
    // At 6 columns the lines are "ab\n", "cdef " and "gh", since "cdef gh" needs 7.
    owner.text = "ab\ncdef gh";
    WcMltext* m = make(owner, 6, 3, true);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(buffer_line(m, 0), "ab    ");
    EXPECT_EQ(buffer_line(m, 1), "cdef  ");
    EXPECT_EQ(buffer_line(m, 2), "gh    ");
    // A fetched line fills exactly the bytes asked for and is compared with an explicit length, so
    // no terminator is counted on.
    char line[6];
    EXPECT_EQ(wc_wrap_fetch_line(m, 9, line, 6), 0);
    EXPECT_EQ(std::string(line, 6), "      ");
    wc_mltext_free(m);
}

// Seeded random edits at random places (the start and the end among them): the incremental
// table always equals a rebuild, and the repaint line reaches the old last line when lines go.
TEST(WordWrapTest, IncrementalTableMatchesRebuildAfterRandomEdits)
{
    // The fixed seed makes each run repeat the same edits, so the round and edit numbers in a
    // failure message lead back to the same case.
    std::mt19937 random(20261216);
    for (int round = 0; round < 40; round++) {
        // Odd rounds have long words that are cut over several lines.
        const std::string alphabet = round % 2 ? "abcdefghijklmnopq \n" : "abcdefg   \n\t";
        Owner owner;
        for (int i = 0; i < 60; i++)
            owner.text += alphabet[random() % alphabet.size()];
        WcMltext* m = make(owner, 7, 4, true, true, round % 3 == 0 ? 2 : 0);
        ASSERT_NE(m, nullptr);
        for (int edit = 0; edit < 30; edit++) {
            const int32_t size = int32_t(owner.text.size());
            // The + 1 lets an edit start behind the last character, where it appends; an empty
            // text leaves 0 as the only place.
            int32_t start = size ? int32_t(random() % (size + 1)) : 0;
            if (edit % 7 == 0)
                start = 0;
            if (edit % 7 == 1)
                start = size;
            // Removes 0 to 5 characters, cut down near the end so that the selection stays within
            // the text.
            const int32_t removed = std::min<int32_t>(size - start, int32_t(random() % 6));
            std::string inserted;
            for (int n = int(random() % 9); n > 0; n--)
                inserted += alphabet[random() % alphabet.size()];
            // The selection is set while the text and the table still agree, so the anchor and
            // caret lines refer to the table before the edit.
            wc_mltext_set_sel(m, start, start + removed);
            const int32_t old_last = m->last_line;
            owner.text.replace(size_t(start), size_t(removed), inserted);
            // A selection can span lines, and the first of them is where recomputing has to begin.
            const int32_t line = std::min(m->anchor_line, m->caret_line);
            const int32_t length = int32_t(inserted.size());
            const int32_t repaint = wc_wrap_compute_lines(m, line, &length);
            // When the text loses lines, the rows they stood on must be repainted too, or they
            // would go on showing old characters.
            if (m->last_line < old_last) {
                EXPECT_GE(repaint, old_last);
            }
            const auto incremental = starts(m);

            // The reference control has its own Owner with the same text, and must get the same
            // width and tab stops, or its table would differ for reasons other than the edit.
            Owner fresh_owner;
            fresh_owner.text = owner.text;
            WcMltext* fresh = make(fresh_owner, 7, 4, true, true, round % 3 == 0 ? 2 : 0);
            ASSERT_NE(fresh, nullptr);
            ASSERT_EQ(incremental, starts(fresh)) << "round " << round << " edit " << edit;
            expect_sound_table(m, owner.text);
            wc_mltext_free(fresh);
            // The model's own edit path keeps the same table.
            wc_mltext_set_sel(m, 0, 0);
        }
        wc_mltext_free(m);
    }
}

// At 8 columns "xx " pushes "bbb" off the first line: "xx aaa " takes 7 characters, "bbb ccc "
// runs from 7 to 15, and "ddd" ends at 18.
TEST(WordWrapTest, ReplacementThroughTheControlRecomputesAndRefetches)
{
    Owner owner;
    owner.text = "aaa bbb ccc ddd";
    WcMltext* m = make(owner, 8, 3, true);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(starts(m), (std::vector<int32_t>{0, 8, 15}));
    wc_mltext_set_sel(m, 0, 0);
    // The Owner's text is changed first and the control is then told of the same characters at its
    // selection; the two must match for the table to fit the text.
    owner.text.insert(0, "xx ");
    wc_mltext_replace_sel(m, "xx ", 3);
    EXPECT_EQ(starts(m), (std::vector<int32_t>{0, 7, 15, 18}));
    EXPECT_EQ(buffer_line(m, 0), "xx aaa  ");
    EXPECT_EQ(buffer_line(m, 1), "bbb ccc ");
    EXPECT_EQ(buffer_line(m, 2), "ddd     ");
    wc_mltext_free(m);
}

// "aax bb" still fits in 8 columns, so no line break moves and every later start only shifts by
// one.
TEST(WordWrapTest, OneCharacterTypedMeasuresOnlyUntilTheOldStartsAreMetAgain)
{
    Owner owner;
    owner.text = "aa bb\n";
    // Two words need 9 columns, so each "word " gets a line of its own and the table holds about
    // 300 lines.
    for (int i = 0; i < 300; i++)
        owner.text += "word ";
    WcMltext* m = make(owner, 8, 3, true);
    ASSERT_NE(m, nullptr);
    const int32_t lines = m->last_line;
    wc_mltext_set_sel(m, 2, 2);
    owner.text.insert(2, "x");
    // Cleared after the control is built, so that only reads caused by the edit count. The limit
    // of 8 is far below the number of lines, which a full rebuild would have to measure.
    owner.reads = 0;
    const int32_t one = 1;
    wc_wrap_compute_lines(m, m->anchor_line, &one);
    EXPECT_LT(owner.reads, 8);
    EXPECT_EQ(m->last_line, lines);
    // The closing entry has to shift as well, from 1506 to 1507.
    EXPECT_EQ(m->table[m->last_line + 1], int32_t(owner.text.size()));
    wc_mltext_free(m);
}

TEST(WordWrapTest, TableThatCannotGrowStopsCleanly)
{
    Owner owner;
    for (int i = 0; i < 200; i++)
        owner.text += "word ";
    for (int allowed = 0; allowed < 6; allowed++) {
        Owner copy = owner;
        // Built before the limit is set, so that only the rebuild in wc_wrap_reset runs short of
        // memory.
        WcMltext* m = make(copy, 10, 2, true);
        ASSERT_NE(m, nullptr);
        wc_mltext_fail_allocations(allowed);
        wc_wrap_reset(m);
        // -1 lifts the limit again before the checks.
        wc_mltext_fail_allocations(-1);
        // Two outcomes are allowed: a shortened table whose starts never go back and stay within
        // the text, or no table at all with last_line at 0.
        if (m->table) {
            const auto s = starts(m);
            EXPECT_LE(s.back(), int32_t(copy.text.size()));
            for (size_t i = 1; i < s.size(); i++)
                EXPECT_LE(s[i - 1], s[i]);
            // The closing entry needs room too, hence last_line + 2 entries.
            EXPECT_LE(m->last_line + 2, m->table_capacity);
        } else {
            EXPECT_EQ(m->last_line, 0);
        }
        wc_mltext_free(m);
    }
}

TEST(WordWrapTest, EditWithoutMemoryForATableLeavesAnEmptyControl)
{
    Owner owner;
    owner.text = "aaa bbb ccc";
    WcMltext* m = make(owner, 8, 2, true);
    ASSERT_NE(m, nullptr);
    wc_mltext_fail_allocations(0);
    wc_mltext_set_text(m, nullptr); // the table is rebuilt, without memory
    owner.text += " ddd";
    wc_mltext_replace_sel(m, " ddd", 4);
    char text[32];
    EXPECT_EQ(wc_mltext_get_text(m, text, sizeof text), 1);
    wc_mltext_fail_allocations(-1);
    EXPECT_EQ(m->table, nullptr);
    EXPECT_EQ(m->last_line, 0);
    // With memory back, a reset rebuilds the table from the Owner's text, including the " ddd"
    // added while there was no table.
    wc_wrap_reset(m);
    EXPECT_EQ(starts(m), (std::vector<int32_t>{0, 8, 15}));
    wc_mltext_free(m);
}

TEST(WordWrapTest, OffsetByLinesKeepsThePixelColumnAndClamps)
{
    Owner owner;
    // The lines start at 0, 9 and 13.
    owner.text = "abcdefgh\nabc\nabcdefgh";
    WcMltext* m = make(owner, 10, 2, true);
    ASSERT_NE(m, nullptr);
    int32_t out = -1;
    // From the end of the long first line to the shorter second: its last character.
    EXPECT_EQ(wc_wrap_offset_by_lines(m, 0, 1, 8, &out), 0);
    EXPECT_EQ(out, 9 + 3);
    EXPECT_EQ(wc_wrap_offset_by_lines(m, 0, -1, 2, &out), 0);
    EXPECT_EQ(out, 2); // clamped at line 0
    // Offset 10 is column 1 of the second line; five lines down stops at the third, which starts
    // at 13.
    EXPECT_EQ(wc_wrap_offset_by_lines(m, 0, 5, 10, &out), 0);
    EXPECT_EQ(out, 13 + 1); // clamped at the last line
    EXPECT_EQ(wc_wrap_offset_by_lines(m, 1, 1, 0, &out), 0);
    EXPECT_EQ(out, 9);
    int32_t start = 0, end = 0;
    // Offset 10 lies in the second line; its end, 13, counts the newline because the second
    // argument is 0.
    EXPECT_EQ(wc_wrap_line_bounds(m, 0, 10, &start, &end), 0);
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 13);
    wc_mltext_free(m);

    Owner lines;
    lines.lines = {"abc"};
    // This control is made without wrapping and has separate lines in place of one text, so both
    // requests answer -2.
    WcMltext* plain = make(lines, 10, 2, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(wc_wrap_offset_by_lines(plain, 0, 1, 0, &out), -2);
    EXPECT_EQ(wc_wrap_line_bounds(plain, 0, 0, &start, &end), -2);
    wc_mltext_free(plain);
}

TEST(WordWrapTest, CaretOutOfViewMovesByTheLinesItIsOut)
{
    // Lines 10 to 14 shown.
    struct Case {
        int32_t line, expected;
    } cases[] = {{7, 3}, {9, 1}, {10, 0}, {14, 0}, {15, -1}, {20, -6}};
    // A line above the view gives the first shown line minus itself, 10 - 7 = 3; one below gives
    // the last shown line minus itself, 14 - 20 = -6; a line in view gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(wc_wrap_lines_into_view(c.line, 10, 5), c.expected) << c.line;
    EXPECT_EQ(wc_wrap_lines_into_view(3, 2, 0), -1) << "a control showing no line counts one";
}

TEST(WordWrapTest, LineBoundsLeaveOutTheBlankOrNewlineEndingALineOnRequest)
{
    Owner owner;
    owner.text = "aaa bbb ccc";
    WcMltext* m = make(owner, 8, 2, true);
    ASSERT_NE(m, nullptr);
    int32_t start = 0, end = 0;
    // Offset 2 is in "aaa bbb ", which spans 0 to 8; with 1 as second argument the closing blank
    // is left out and the end is 7.
    EXPECT_EQ(wc_wrap_line_bounds(m, 1, 2, &start, &end), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(wc_wrap_line_bounds(m, 0, 2, &start, &end), 0);
    EXPECT_EQ(end, 8);
    wc_mltext_free(m);

    // A line ended by Enter ends before its newline: End stays on the line.
    owner.text = "aa\nbbb";
    m = make(owner, 8, 2, true);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(wc_wrap_line_bounds(m, 1, 1, &start, &end), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);
    // The last line ends in neither a blank nor a newline, so nothing is left out and its end is
    // the text's length.
    EXPECT_EQ(wc_wrap_line_bounds(m, 1, 3, &start, &end), 0);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 6);
    wc_mltext_free(m);
}

} // namespace
