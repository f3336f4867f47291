// Editing in native controls: the control's selection and the Edit menu's commands become keys
// and packets, which the real field input loop applies. The driver keeps a selection per control
// and a clipboard text (see pi_input_support.h).
#include "tests/present/pi_input_support.h"

#include "screen/arrays/array_scroll.h"
#include "screen/stores/scroll_store.h"
#include "screen/stores/wrap_engine.h"
#include "present/core/pi_access.h"
#include "vnt/pi_changes.h"
#include "present/input/pi_caret.h"
#include "present/core/pi_control.h"
#include "present/input/pi_edit.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_edit_keys.h"

namespace {

// Every occurrence uses up a field number: the array lines takes 1 to 3, so the next field is 4.
// Tests address an occurrence by that number alone.
const char kForm[] = R"(
screen height=12 width=40 numflds=7 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "lines"
field 4 start_row=5 start_column=10 length=14 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "phone"
field 5 start_row=6 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "plain"
field 6 start_row=7 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "right"
field 7 start_row=8 start_column=10 length=14 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "words"
)";

// "(999) 999-9999": literals at 0, 4, 5 and 9.
std::string telephone_mask()
{
    // Each position takes two bytes: a kind, 2 for a literal and 1 for a digit, then the
    // character. The 14 positions fill the field's length exactly, and with no zero byte in it the
    // mask can be passed as a C string.
    std::string mask;
    auto literal = [&](char c) { mask += '\x02'; mask += c; };
    auto digits = [&](int n) { for (int i = 0; i < n; i++) { mask += '\x01'; mask += '9'; } };
    literal('(');
    digits(3);
    literal(')');
    literal(' ');
    digits(3);
    literal('-');
    digits(4);
    return mask;
}

class PiEdit : public InputFormTest {
protected:
    void SetUp() override
    {
        InputFormTest::SetUp();
        open_form(kForm);
        SmWidget *phone = element(4)->widget;
        ASSERT_EQ(edit_set_str(phone, EDITMASK, telephone_mask().c_str()), 0);
        phone->first->bits[0] = static_cast<unsigned char>((phone->first->bits[0] & 0xf0) | 7);
        element(6)->bits[2] |= 0x40; // right-justified
    }

    // Puts a selection into the driver's store as if the user had made it. The end offset lies one
    // past the last selected position, so 1 to 3 covers two characters.
    void select(int field_no, int start, int end, int start_occurrence = 0, int end_occurrence = 0)
    {
        selections[key_of(control(field_no))] = Selection{start_occurrence, start, end_occurrence, end};
    }
    bool selected(int field_no) const { return selections.count(key_of(control(field_no))) != 0; }

    // Runs one command of the Edit menu as the window system does, inside an event, and keeps
    // the words it queued; then the input loop applies them until EXIT.
    std::vector<int> run_command(int request)
    {
        // The lambda fills this variable while sm_input runs, before the function returns, so it
        // can hold a reference to it. The copy is taken before EXIT is queued, which keeps EXIT
        // out of the expected lists.
        std::vector<int> words;
        arrive([request, &words] {
            pi_control_hook(request, 0, nullptr);
            words = queued();
            pi_inq_put(EXIT);
        });
        EXPECT_EQ(sm_input(0), EXIT);
        return words;
    }
    std::vector<int> run_keys(std::vector<int> keys)
    {
        arrive([keys] {
            for (int key : keys)
                pi_inq_put(key);
            pi_inq_put(EXIT);
        });
        EXPECT_EQ(sm_input(0), EXIT);
        return {};
    }
};

TEST_F(PiEdit, DeletingASelectionOfAMaskedFieldDeletesOnlyItsDigits)
{
    ASSERT_EQ(sm_putfield(4, "5551234567"), 0);
    const std::string before = field(4);
    ASSERT_EQ(sm_gofield(4), 0);
    select(4, 1, 9); // "555) 123": six digits, two literals
    const std::vector<int> words = run_command(PI_CTL_KEY_SYNC);
    // The text shows as (555) 123-4567. Of the eight selected positions two are literals, so six
    // deletes follow the goto, which puts the cursor on offset 1. In the goto packet the fourth
    // word is the field number and the last the offset. A delete for each literal as well would
    // eat into the digits behind the selection.
    const std::vector<int> expected = {PI_PKT_GOTO, 0, screen->window_id, 4, 0, 1,
                                       DELE, DELE, DELE, DELE, DELE, DELE};
    EXPECT_EQ(words, expected);
    EXPECT_FALSE(selected(4));
    EXPECT_EQ(field(4), "4567") << "was " << before;
}

TEST_F(PiEdit, BackspaceWithASelectionDeletesItOnce)
{
    ASSERT_EQ(sm_putfield(5, "abcdef"), 0);
    ASSERT_EQ(sm_off_gofield(5, 3), 0);
    select(5, 1, 3);
    // The selection is bc. If the key were applied once more after the deletion, the a would go
    // too and leave def.
    run_keys({BKSP});
    EXPECT_EQ(field(5), "adef");
    EXPECT_FALSE(selected(5));
}

TEST_F(PiEdit, TypingOverASelectionReplacesIt)
{
    ASSERT_EQ(sm_putfield(5, "abcdef"), 0);
    ASSERT_EQ(sm_off_gofield(5, 3), 0);
    select(5, 1, 3);
    run_keys({'X'});
    // The selected bc goes and X takes its place without overwriting d, although the same key
    // without a selection replaces the character under the cursor, as the next test shows.
    EXPECT_EQ(field(5), "aXdef");
}

TEST_F(PiEdit, ADriverThatDoesNotServeTheSelectionRequestHasNoSelection)
{
    // A driver slot left empty answers -1; read as "a selection", each typed key replaced it
    // and went back on the queue without end.
    pi_record_on(PI_OP_SELECTION_GET, [](intptr_t, void *) { return -1; });
    ASSERT_EQ(sm_putfield(5, "abcdef"), 0);
    ASSERT_EQ(sm_off_gofield(5, 3), 0);
    run_keys({'X'});
    EXPECT_EQ(field(5), "abcXef");
}

TEST_F(PiEdit, PastedLinesFillOccurrencesOfAFieldThatDoesNotWrap)
{
    ASSERT_EQ(sm_gofield(1), 0);
    clipboard = "a\r\nb";
    const std::vector<int> words = run_command(PI_CTL_KEY_PASTE);
    // The pair CR LF counts as one line break and becomes a single newline packet, which moves on
    // to the next occurrence: fields 1 and 2 get a letter each and field 3 stays empty.
    const std::vector<int> expected = {PI_PKT_PASTE_BEGIN, 'a', PI_PKT_PASTE_NEWLINE, 'b', PI_PKT_PASTE_END};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(field(1), "a");
    EXPECT_EQ(field(2), "b");
    EXPECT_EQ(field(3), "");
}

TEST_F(PiEdit, APasteTheQueueCannotTakeWholeQueuesNothing)
{
    ASSERT_EQ(sm_gofield(1), 0);
    clipboard = "abc";
    pi_inq_reset();
    ASSERT_EQ(pi_inq_put(EXIT), 0); // the queue has its first block now
    pi_inq_fail_growth(true);
    // With growth switched off the queue's size is fixed. Pasting abc takes five words, the three
    // letters between a begin and an end packet, which is more than the gaps tried below. Queuing
    // only a part would leave a paste that begins and never ends.
    const int room = pi_input_queue.capacity - 1 - pi_inq_count();
    for (const int space : {0, 1, 3}) {
        SCOPED_TRACE(space);
        pi_inq_reset();
        for (int i = 0; i < room - space; i++)
            ASSERT_EQ(pi_inq_put('z'), 0);
        const int before = pi_inq_count();
        // The hook answers 0 although nothing was queued, so only the count shows that the paste
        // was dropped.
        EXPECT_EQ(pi_control_hook(PI_CTL_KEY_PASTE, 0, nullptr), 0);
        EXPECT_EQ(pi_inq_count(), before);
    }
    pi_inq_fail_growth(false);
    pi_inq_reset();
}

TEST_F(PiEdit, SelectingAllOfARightJustifiedFieldLeavesTheCursorAtItsStart)
{
    ASSERT_EQ(sm_putfield(6, "1234"), 0);
    ASSERT_EQ(sm_gofield(6), 0);
    const std::vector<int> words = run_command(PI_CTL_KEY_EDIT_4);
    ASSERT_TRUE(selected(6));
    // The data is four characters in a field of six, so it starts at 6 - 4 = 2. The blanks in
    // front stay outside the selection, and the goto packet carries the same offset.
    EXPECT_EQ(selections[key_of(control(6))].start_offset, 2);
    EXPECT_EQ(selections[key_of(control(6))].end_offset, 6);
    const std::vector<int> expected = {PI_PKT_GOTO, 0, screen->window_id, 6, 0, 2};
    EXPECT_EQ(words, expected);
    EXPECT_NE(pi_caret_native(), 0);
    EXPECT_EQ(sm_getcurno(), 6);
    EXPECT_EQ(element(6)->widget->cursor_offset, 2) << "the input loop left the cursor at the data's start";
}

// The user edits a control without a selection as it stands: what waits for the next
// synchronisation goes to it first. A control with a selection is left alone.
TEST_F(PiEdit, AControlWithoutASelectionGetsThePendingChangesFirst)
{
    ASSERT_EQ(sm_gofield(5), 0);
    pi_sync();
    ASSERT_EQ(sm_putfield(5, "abc"), 0);
    ASSERT_NE(form->change_list, nullptr);
    pi_record_clear_log();
    // The field argument counts from 0, so 4 means field 5. The answer 0 means no selection; by
    // then the waiting text has been sent, once, and the list is empty.
    EXPECT_EQ(pi_field_edit_active(4, screen), 0);
    EXPECT_EQ(form->change_list, nullptr);
    EXPECT_EQ(lines_of("PI_OP_FIELD_TEXT").size(), 1u);

    ASSERT_EQ(sm_putfield(5, "abcd"), 0);
    select(5, 0, 2);
    pi_record_clear_log();
    // With a selection the answer is 1 and the new text keeps waiting until the next pi_sync takes
    // it off the list.
    EXPECT_EQ(pi_field_edit_active(4, screen), 1);
    EXPECT_NE(form->change_list, nullptr);
    EXPECT_TRUE(lines_of("PI_OP_FIELD_TEXT").empty());
    pi_sync();
    EXPECT_EQ(form->change_list, nullptr);
}

TEST_F(PiEdit, CopyAndCutNeedASelection)
{
    ASSERT_EQ(sm_putfield(5, "abcdef"), 0);
    ASSERT_EQ(sm_gofield(5), 0);
    // Without a selection the two requests answer differently: copy names the reason, cut only
    // says -1.
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_COPY, 0, nullptr), PI_ERR_NO_SELECTION);
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_CUT, 0, nullptr), -1);
    select(5, 0, 2);
    pi_record_override(PI_OP_COPY, 1);
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_COPY, 0, nullptr), PI_ERR_REFUSED);
    pi_record_clear_overrides();
    pi_inq_reset();
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_CUT, 0, nullptr), 0);
    // The two selected characters become a goto to offset 0 and two deletes; the hook only queues
    // them, and the input loop has to apply them.
    EXPECT_EQ(queued(), (std::vector<int>{PI_PKT_GOTO, 0, screen->window_id, 5, 0, 0, DELE, DELE}));
    pi_inq_reset();
}

TEST_F(PiEdit, SelectionKeys)
{
    ASSERT_EQ(sm_putfield(7, "abc def ghi"), 0);
    struct Case {
        int cursor;
        int start, end; // -1: no selection
        int key;
        int new_start, new_end; // -1: none
        int answer;
    };
    // The words lie at 0 to 3, 4 to 7 and 8 to 11. An extend key moves the end at which the cursor
    // stands: EXTR at 5 grows 4..5 to 4..6, but at 4 it shrinks 4..6 to 5..6. LARR drops a
    // selection and answers 1, while UARR drops it and answers 0, which leaves the key to be
    // handled elsewhere. SLWRD stops before the blank at 7; EXTWR runs over it to 8.
    const Case cases[] = {
        {4, -1, -1, EXTR, 4, 5, 1},
        {4, -1, -1, EXTL, 3, 4, 1},
        {4, -1, -1, LARR, -1, -1, 0},
        {5, 4, 5, EXTR, 4, 6, 1},
        {4, 4, 6, EXTR, 5, 6, 1},
        {6, 4, 6, EXTL, 4, 5, 1},
        {6, 4, 6, LARR, -1, -1, 1},
        {6, 4, 6, RARR, -1, -1, 1},
        {6, 4, 6, UARR, -1, -1, 0},
        {4, -1, -1, EXTWR, 4, 8, 1},
        {6, -1, -1, EXTWL, 4, 6, 1},
        {5, -1, -1, SLWRD, 4, 7, 1},
        {4, -1, -1, EXTLE, 4, 11, 1},
        {4, -1, -1, EXTFB, 0, 4, 1},
        {4, -1, -1, SLALL, 0, 11, 1},
        {4, -1, -1, HELP, -1, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cursor) + " [" + std::to_string(c.start) + "," + std::to_string(c.end) +
                     ") key " + std::to_string(c.key));
        selections.clear();
        ASSERT_EQ(sm_off_gofield(7, c.cursor), 0);
        if (c.start >= 0)
            select(7, c.start, c.end);
        pi_inq_reset();
        EXPECT_EQ(pi_control_hook(PI_CTL_EDIT_KEY, c.key, element(7)), c.answer);
        if (c.new_start < 0) {
            EXPECT_FALSE(selected(7));
        } else {
            ASSERT_TRUE(selected(7));
            EXPECT_EQ(selections[key_of(control(7))].start_offset, c.new_start);
            EXPECT_EQ(selections[key_of(control(7))].end_offset, c.new_end);
        }
    }
    pi_inq_reset();
}

TEST_F(PiEdit, ASelectionInsideOneOccurrenceIsReportedToTheScreenManager)
{
    ASSERT_EQ(sm_putfield(5, "abcdef"), 0);
    ASSERT_EQ(sm_gofield(5), 0);
    int start = -1;
    EXPECT_EQ(pi_control_hook(PI_CTL_EDIT_QUERY, 5, &start), 0);
    select(5, 2, 5);
    // The answer is the length, 5 - 2 = 3, and the start comes back through the pointer; 0 means
    // that nothing is selected.
    EXPECT_EQ(pi_control_hook(PI_CTL_EDIT_QUERY, 5, &start), 3);
    EXPECT_EQ(start, 2);
    // This request takes the selection away, so the same request a second time finds none.
    EXPECT_EQ(pi_control_hook(PI_CTL_EDIT_REQUEST, 5, nullptr), 0);
    EXPECT_FALSE(selected(5));
    EXPECT_EQ(pi_control_hook(PI_CTL_EDIT_REQUEST, 5, nullptr), PI_ERR_NO_SELECTION);
}

} // namespace

namespace {

// A word-wrapped array of three rows: a pasted line break is the key WNL there, and a text that
// ends in a line break gets one more.
class PiEditWrapped : public PresentFormTest {
protected:
    PiEditWrapped() : PresentFormTest("wrapped") {}
};

TEST_F(PiEditWrapped, PastedLineBreaksAreNewLinesOfTheText)
{
    SmWidget *widget = widget_new(screen.get(), 1, 3, 2, 5, 1, 0, 10, WT_FIELD);
    ASSERT_NE(widget, nullptr);
    for (int i = 0; i < widget->element_count; i++)
        widget->first[i].bits[1] |= ATTR1_WRAP;
    const unsigned char lengths[8] = {0, 1, 0, 6, 1, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(screen.get(), lengths, sizeof lengths, 1), 0);
    screen->current_element = widget->first;
    ASSERT_EQ(pi_form_show_arrays(form), 0);
    // The handler gives out a pointer into this string, so it has to outlive each paste and must
    // not change during one. The loop assigns it only between calls.
    std::string clipboard;
    pi_record_on(PI_OP_PASTE_GET, [&clipboard](intptr_t, void *data) {
        auto *state = static_cast<PiEditState *>(data);
        state->text = clipboard.data();
        std::strcpy(state->separators, "\r\n");
        return 0;
    });
    struct Case {
        const char *text;
        std::vector<int> words;
    };
    const Case cases[] = {
        {"a\r\nb", {PI_PKT_PASTE_BEGIN, 'a', WNL, 'b', PI_PKT_PASTE_END}},
        {"a\r\n", {PI_PKT_PASTE_BEGIN, 'a', WNL, PI_PKT_PASTE_END}},
        {"ab", {PI_PKT_PASTE_BEGIN, 'a', 'b', PI_PKT_PASTE_END}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        clipboard = c.text;
        pi_inq_reset();
        EXPECT_EQ(pi_edit_paste(0, 1), 0);
        EXPECT_EQ(queued_words(), c.words);
    }
    pi_inq_reset();
}

TEST_F(PiEditWrapped, LineKeysGoWhereTheWindowWrappedTheText)
{
    SmWidget *widget = widget_new(screen.get(), 1, 3, 2, 5, 1, 0, 10, WT_FIELD);
    ASSERT_NE(widget, nullptr);
    for (int i = 0; i < widget->element_count; i++)
        widget->first[i].bits[1] |= ATTR1_WRAP;
    const unsigned char lengths[8] = {0, 1, 0, 20, 1, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(screen.get(), lengths, sizeof lengths, 1), 0);
    screen->current_element = widget->first;
    ASSERT_EQ(pi_form_show_arrays(form), 0);
    const std::string text = "one two three four";
    ww_write_text(array_store_of(widget->scroll), text.data(), static_cast<int>(text.size()));
    SmElement *element = widget->first;
    // The window wrapped after "one two " (8): its lines are 0..8 and 8..18.
    pi_record_on(PI_OP_WRAP_LINE_BOUNDS, [](intptr_t which, void *data) {
        // Offset 8 is both the end of the first line and the start of the second; the handler
        // counts it to the second. A nonzero argument asks for the end, zero for the start.
        const int offset = static_cast<PiWrapLines *>(data)->offset;
        const int start = offset < 8 ? 0 : 8, end = offset < 8 ? 8 : 18;
        return which ? end : start;
    });
    pi_record_on(PI_OP_WRAP_MOVE_LINES, [](intptr_t, void *data) {
        auto *request = static_cast<PiWrapLines *>(data);
        // One line is 8 positions here: 2 goes down to 10 and 10 up to 2, while 2 - 8 = -6 is
        // refused with -1 and leaves the offset alone.
        const int moved = request->offset + 8 * request->lines;
        if (moved < 0 || moved > 18)
            return -1;
        request->offset = moved;
        return 0;
    });
    // An answer of 1 means that the key has been used up. With 0 the cursor stays where it was, as
    // for UARR on the first line and LARR at offset 0.
    struct Case {
        int from, key, answer, to;
    } cases[] = {
        {3, EOLN, 1, 8}, {12, BOLN, 1, 8}, {2, DARR, 1, 10}, {10, UARR, 1, 2},
        {2, UARR, 0, 2}, // no line above: the screen manager's own move
        {5, LARR, 1, 4}, {5, RARR, 1, 6}, {0, LARR, 0, 0},
    };
    // The key comes for the element the cursor is in, as the screen manager hands it on.
    auto key = [this](int key) { return pi_edit_wrap_key(key, screen->current_element); };
    auto cursor = [this] { return ww_cursor_offset(screen->current_element); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_GE(ww_place_cursor(element, c.from), 0);
        ASSERT_EQ(cursor(), c.from);
        EXPECT_EQ(key(c.key), c.answer);
        EXPECT_EQ(cursor(), c.to);
    }
    // FERA takes the rest of the window's line, DELL the whole line.
    ASSERT_GE(ww_place_cursor(element, 4), 0);
    // From offset 4 to the line's end at 8 four characters go, the word two and its blank, so 18 -
    // 4 = 14 remain.
    EXPECT_EQ(key(FERA), 1);
    EXPECT_EQ(qi_ww_text_length(element), 14); // "one three four"
    // The handler still reports the line as 8 to 18, though the text now ends at 14. The deletion
    // takes what is there, 14 - 8 = 6 characters, and leaves 8.
    ASSERT_GE(ww_place_cursor(element, 10), 0);
    EXPECT_EQ(key(DELL), 1);
    EXPECT_EQ(qi_ww_text_length(element), 8);
}

} // namespace
