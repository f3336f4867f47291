// The status line on the window system: the range that changed since the driver last saw the
// line, the snapshot's text and runs the driver reads, the per-form lines, and the position
// readout of the screen editor, bounded whatever the stored attributes say.
#include "present_support.h"

#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_line.h"
#include "present/core/pi_control.h"
#include "present/core/pi_globals.h"
#include "present/menus/pi_status.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/pi_flags.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

// Each status request the driver receives becomes one string, first column plus count and then the
// whole text, so the tests compare plain strings. "9+1" means that one column changed, at column
// 9.
class PiStatus : public PresentTest {
protected:
    void SetUp() override
    {
        PresentTest::SetUp();
        start_recording();
        sm_msgline_reset();
        sm_statline_reset();
        // The list is a function static and outlives the fixture object, so entries of an earlier
        // test would still be in it here.
        seen().clear();
        // The driver shows what changed: the range and the whole text, runs by attribute.
        pi_record_on(PI_OP_STATUS_TEXT, [](intptr_t, void *data) {
            auto *request = static_cast<PiStatusTextRequest *>(data);
            auto *range = static_cast<PiStatusRange *>(request->status);
            char text[SM_STATLINE_SIZE] = {};
            // The snapshot is asked for its own length first, and the string is then built from
            // the returned count, so blanks that belong to the line are kept.
            const int length = qi_status_text(range->line, text, qi_status_length(range->line));
            seen().push_back(std::to_string(range->first) + "+" + std::to_string(range->pending) + " \"" +
                             std::string(text, static_cast<size_t>(length)) + "\"");
            // With 0 the driver reports the change as shown. The pass then clears the range, so
            // the next request carries only what changed later.
            return 0;
        });
    }
    void TearDown() override
    {
        sm_statline_reset();
        PresentTest::TearDown();
    }
    static std::vector<std::string> &seen()
    {
        static std::vector<std::string> list;
        return list;
    }
    static PiStatusRange &frame() { return pi_globals()->present->status; }
    // What the driver was handed at the next synchronisation.
    static std::vector<std::string> synced()
    {
        // Emptying the list first ties the answer to this one pass: an empty vector means that the
        // driver got no status text at all.
        seen().clear();
        pi_sync();
        return seen();
    }
};

// The range runs from the first differing column to the last. In "Ready to Work" only the W at
// column 9 differs, which gives 9+1. Going from 13 characters to the 5 of "Ready" touches columns
// 5 to 12, which gives 5+8, although the new text has nothing there.
TEST_F(PiStatus, OneChangedCharacterInALineOfTheSameLengthIsARangeOfOne)
{
    sm_statline_set_text("Ready to work");
    EXPECT_EQ(synced(), std::vector<std::string>{"0+13 \"Ready to work\""});
    sm_statline_set_text("Ready to Work");
    EXPECT_EQ(synced(), std::vector<std::string>{"9+1 \"Ready to Work\""});
    sm_statline_set_text("Ready to Work");
    EXPECT_TRUE(synced().empty()) << "nothing changed, nothing is sent";
    sm_statline_set_text("Ready");
    EXPECT_EQ(synced(), std::vector<std::string>{"5+8 \"Ready\""}) << "the old end is cleared too";
}

// The line's length reaches to the last column that either holds a character or has an attribute
// other than the plain 7. With "ab" and 0x100 at column 4 the length is 5, and the blanks at
// columns 2 and 3 count because they lie before that column.
TEST_F(PiStatus, TrailingBlanksCountOnlyInAnotherAttribute)
{
    sm_statline_set_text("ab");
    synced();
    // This points at the line's own attributes. A store through it cannot announce itself, so each
    // change below is followed by sm_statline_attrs_changed.
    unsigned int *attributes = sm_statline_attrs();
    attributes[4] = 0x100;
    sm_statline_attrs_changed();
    EXPECT_EQ(synced(), std::vector<std::string>{"2+3 \"ab   \""});
    EXPECT_EQ(qi_status_length(frame().line), 5);
    attributes[4] = 7;
    sm_statline_attrs_changed();
    // The text has shrunk from 5 columns to 2, yet columns 2 to 4 are still sent, because the
    // driver has to wipe the attribute it showed there.
    EXPECT_EQ(synced(), std::vector<std::string>{"2+3 \"ab\""});
    EXPECT_EQ(qi_status_length(frame().line), 2);
}

// Neighbouring columns with the same attribute form one run. For "abcde" with 0x41 at columns 1
// and 2 the runs are a, bc and de, and together they cover the line without a gap.
TEST_F(PiStatus, TheDriverReadsRunsOfEqualAttributes)
{
    sm_statline_set_text("abcde");
    unsigned int *attributes = sm_statline_attrs();
    attributes[1] = attributes[2] = 0x41;
    sm_statline_attrs_changed();
    synced();
    const PiStatusLine *line = frame().line;
    // The check is fatal because the loop below relies on exactly three runs.
    ASSERT_EQ(qi_status_run_count(line), 3);
    struct Case {
        int start, length;
        unsigned attribute;
    } runs[] = {{0, 1, 7}, {1, 2, 0x41}, {3, 2, 7}};
    for (int n = 0; n < 3; n++) {
        PiStatusRun run{};
        ASSERT_EQ(qi_status_run(line, &run, n), 0);
        EXPECT_EQ(run.start, runs[n].start);
        EXPECT_EQ(run.length, runs[n].length);
        EXPECT_EQ(run.attribute, runs[n].attribute);
    }
    PiStatusRun run{};
    // Runs are numbered from 0, so with three runs both 3 and -1 lie outside. A missing line or a
    // missing buffer is answered with -1 as well.
    EXPECT_EQ(qi_status_run(line, &run, 3), -1);
    EXPECT_EQ(qi_status_run(line, &run, -1), -1);
    EXPECT_EQ(qi_status_run(nullptr, &run, 0), -1);
    EXPECT_EQ(qi_status_run_count(nullptr), -1);
    EXPECT_EQ(qi_status_length(nullptr), -1);
    char text[3];
    // The limit cuts the text to 3 of its 5 characters. The buffer has no room for a terminator,
    // so the string below is built with an explicit length.
    EXPECT_EQ(qi_status_text(line, text, 3), 3);
    EXPECT_EQ(std::string(text, 3), "abc");
    EXPECT_EQ(qi_status_text(line, nullptr, 3), -1);
}

// A line keeps a single range, so two separate changes are joined with everything between them.
// Column 2 changes first and column 8 next, which gives 2 to 8, seven columns, although columns 3
// to 7 are the same as before.
TEST_F(PiStatus, ChangesBeforeOneSyncWidenOneRange)
{
    sm_statline_set_text("0123456789");
    synced();
    sm_statline_set_text("01x3456789");
    sm_statline_set_text("01x34567y9");
    EXPECT_EQ(synced(), std::vector<std::string>{"2+7 \"01x34567y9\""});
}

TEST_F(PiStatus, TheLineIsTranslatedThroughDisplayTableOne)
{
    unsigned char table[256];
    for (int i = 0; i < 256; i++)
        table[i] = static_cast<unsigned char>(i == 'a' ? 'A' : i);
    const unsigned char *previous = sm_xlate_table(1, table);
    sm_statline_set_text("banana");
    EXPECT_EQ(synced(), std::vector<std::string>{"0+6 \"bAnAnA\""});
    // The table is shared state, so the one found at the start is put back. A failed EXPECT_EQ
    // does not leave the test, so this line is reached in that case too.
    sm_xlate_table(1, previous);
}

class PiFormStatus : public PresentFormTest {
protected:
    PiFormStatus() : PresentFormTest("status") {}
    void TearDown() override
    {
        sm_statline_reset();
        PresentFormTest::TearDown();
    }
};

// No pass runs in this test, so ranges stay pending and show which line took a change. "form text"
// puts 9 columns on the form's range and none on the frame's.
TEST_F(PiFormStatus, WithLinesPerFormTheCurrentScreensFormTakesTheChange)
{
    sm_msgline_reset();
    sm_statline_reset();
    pi_globals()->options->flags |= PI_OPT_FORM_STATUS_LINE;
    sm_statline_set_text("form text");
    EXPECT_NE(pi_reg_find(form, PI_REG_STATUS), nullptr);
    ASSERT_NE(pi_form_status(form), nullptr);
    EXPECT_EQ(pi_form_status(form)->first, 0);
    EXPECT_EQ(pi_form_status(form)->pending, 9);
    EXPECT_EQ(pi_globals()->present->status.pending, 0);

    // The frame's line is asked for by name.
    EXPECT_EQ(pi_control_hook(PI_CTL_STATUS_SET, 1, nullptr), 0);
    EXPECT_EQ(pi_globals()->present->status.pending, 9);

    // Without lines per form the frame's line takes every change.
    pi_globals()->options->flags &= ~PI_OPT_FORM_STATUS_LINE;
    sm_statline_set_text("frame text");
    // The form's range still holds the 9 of the earlier text, so the change went past it. The
    // frame's range now covers the 10 characters of "frame text".
    EXPECT_EQ(pi_form_status(form)->pending, 9);
    EXPECT_EQ(pi_globals()->present->status.first, 0);
    EXPECT_EQ(pi_globals()->present->status.pending, 10);
}

class PiReadout : public PresentTest {
protected:
    ScreenPtr screen{screen_new("editor", 20, 78)};

    void SetUp() override
    {
        PresentTest::SetUp();
        start_recording();
        // A fatal failure in SetUp keeps the test body from running, so no test inserts objects
        // into a screen without this room.
        ASSERT_EQ(screen_elements_reserve(screen.get(), 10), 0);
    }
    static std::string readout(void *object, int first_column, int last_column, int first_row, int last_row)
    {
        PiStatusReadout record{};
        // The marker tells a request that writes no text from one that writes an empty text. The
        // screen case depends on it.
        std::strcpy(record.text, "untouched");
        record.object = object;
        record.first_column = first_column;
        record.last_column = last_column;
        record.first_row = first_row;
        record.last_row = last_row;
        EXPECT_EQ(pi_control_hook(PI_CTL_STATUS_TEXT, 0, &record), 0);
        // The request may fill in the text only; the range given by the caller has to come back
        // unchanged.
        EXPECT_EQ(record.first_column, first_column);
        EXPECT_EQ(record.last_row, last_row);
        return record.text;
    }
};

TEST_F(PiReadout, EachKindOfObjectHasItsReadout)
{
    SmScreen *s = screen.get();
    SmWidget *widget = widget_new(s, 1, 3, 2, 5, 1, 0, 10, WT_SINGLE_LINE_TEXT);
    SmLabel *label = label_insert(s, 1, 3, "Name", 7);
    SmArea *hline = area_insert(s, 6, 2, 6, 30, 7);
    SmArea *vline = area_insert(s, 3, 40, 9, 40, 7);
    SmArea *box = area_insert(s, 10, 1, 14, 20, 7);
    SmArea *layout = area_insert(s, 15, 1, 16, 20, 7);
    // area_insert is called the same way for lines, boxes, layouts and grids; the flags set
    // afterwards make this one a layout area.
    layout->flags = AREA_LAYOUT;
    SmArea *grid = area_insert(s, 10, 30, 14, 60, 7);
    grid->flags = AREA_GRID;
    ASSERT_TRUE(widget && label && hline && vline && box);
    struct Case {
        const char *name;
        void *object;
        int first_column, last_column, first_row, last_row;
        const char *text;
    } cases[] = {
        {"widget not presented: rows spanned", widget, 5, 14, 2, 4, " (5.00,2.00)  3x 3 "},
        {"display text", label, 3, 6, 1, 1, " (3.00,1.00)  4x 1 "},
        {"horizontal line", hline, 2, 30, 6, 6, " (2.00,6.00) (30.00,6.00) "},
        {"vertical line", vline, 40, 40, 3, 9, " (40.00,3.00) (40.00,9.00) "},
        {"box", box, 1, 20, 10, 14, " (1.00,10.00) (20.00,14.00) "},
        {"layout area", layout, 1, 20, 15, 16, " (1.00,15.00) (20.00,15.00) "},
        {"grid without presentation", grid, 30, 60, 10, 14, " (30.00,10.00) 31x 5 "},
        {"screen", s, 0, 77, 0, 19, "untouched"},
    };
    // The range is passed in beside the object, so each row of the table repeats the object's own
    // position. Sizes count both ends: the label's columns 3 to 6 print as 4, the grid's 30 to 60
    // as 31.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readout(c.object, c.first_column, c.last_column, c.first_row, c.last_row), c.text);
    }
    EXPECT_EQ(pi_control_hook(PI_CTL_STATUS_TEXT, 0, nullptr), -1);
}

// Attributes 15 and 16 replace the column and row of the first point, and 38 the column of the
// second. The size is still taken from the grid range, so the label stays 4x 1 although it now
// starts at 3.50.
TEST_F(PiReadout, StoredPositionsComeBeforeTheGridRange)
{
    SmLabel *label = label_insert(screen.get(), 1, 3, "Name", 7);
    SmArea *hline = area_insert(screen.get(), 6, 2, 6, 30, 7);
    ASSERT_EQ(pi_flag_set(label, 15, 1, "3.5"), 0);
    ASSERT_EQ(pi_flag_set(label, 16, 1, "1.25"), 0);
    EXPECT_EQ(readout(label, 3, 6, 1, 1), " (3.50,1.25)  4x 1 ");
    ASSERT_EQ(pi_flag_set(hline, 38, 1, "31.75"), 0);
    EXPECT_EQ(readout(hline, 2, 30, 6, 6), " (2.00,6.00) (31.75,6.00) ");
    // What is no number is not used.
    ASSERT_EQ(pi_flag_set(label, 15, 1, "left"), 0);
    // Each attribute is judged by itself: "left" falls back to column 3 of the range, while the
    // stored row 1.25 remains in use.
    EXPECT_EQ(readout(label, 3, 6, 1, 1), " (3.00,1.25)  4x 1 ");
}

TEST_F(PiReadout, AHugeStoredPositionStaysInsideTheBuffer)
{
    SmArea *box = area_insert(screen.get(), 10, 1, 14, 20, 7);
    // A value of 250 nines is still a finite double, whose limit is near 1.8e308, so it is a
    // number to be printed and not one to be passed over.
    const std::string digits(250, '9');
    for (int attribute : {15, 16, 37, 38})
        ASSERT_EQ(pi_flag_set(box, attribute, 1, digits.c_str()), 0);
    const std::string text = readout(box, 1, 20, 10, 14);
    // The text fills the buffer up to its terminator. The excess is cut at the end, so the opening
    // bracket is still in place.
    EXPECT_EQ(text.size(), sizeof(PiStatusReadout::text) - 1);
    EXPECT_EQ(text.rfind(" (", 0), 0u);
}

} // namespace
