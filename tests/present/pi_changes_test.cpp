// Deferred change lists and their flush, through the recording driver: what a sequence of
// reports leaves queued, the driver operations a flush sends, the real senders of the screen
// manager end to end, field sizes, synchronised scrolling and list selections.
#include "tests/present/present_support.h"

#include "screen/arrays/array_scroll.h"
#include "screen/stores/wrap_engine.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_colors.h"
#include "manager/term/term_attrs.h"
#include "present/sync/pi_changes.h"
#include "present/core/pi_control.h"
#include "present/sync/pi_sync.h"
#include "screen/field/field_ref.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_rules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The queued changes of an object, one word each: "text@4[0..5]", "rows@3+2", "rows@5-1",
// "ins@10+2", "del@12-4", "sel@2", "scroll=7", "attr@3", or "k<kind>" for the rest.
std::string queue_of(PiForm *form, const PiObject *object)
{
    // An object with no node yields an empty string, so a case that expects "" passes whether the
    // node is absent or merely has no changes in it.
    PiChangeNode *node = pi_change_node(form, object);
    std::string out;
    for (PiChange *c = node ? node->first : nullptr; c; c = c->next) {
        if (!out.empty())
            out += ' ';
        const std::string at = "@" + std::to_string(c->occurrence);
        const long value = static_cast<long>(c->value);
        // The fields of a change mean different things by kind. A text keeps its inclusive
        // character range in a and b, a row change keeps a signed count in value, and a wrap
        // change keeps its position in a, its direction in b and an unsigned length in value.
        switch (c->kind) {
        case PI_CHG_TEXT: out += "text" + at + "[" + std::to_string(c->a) + ".." + std::to_string(c->b) + "]"; break;
        // Only the plus sign is added by hand, because std::to_string already writes the minus of
        // a negative count: 2 gives "+2" and -1 gives "-1".
        case PI_CHG_ROWS: out += "rows" + at + (value >= 0 ? "+" : "") + std::to_string(value); break;
        case PI_CHG_WRAP:
            // The sign comes from b, not from value, so a deletion of 4 characters at 12 is stored
            // as value 4 and printed as "del@12-4".
            out += (c->b == PI_WRAP_INSERT ? "ins@" : "del@") + std::to_string(c->a) + (c->b == PI_WRAP_INSERT ? "+" : "-") +
                   std::to_string(value);
            break;
        case PI_CHG_SELECTION: out += "sel" + at; break;
        case PI_CHG_SCROLL: out += "scroll=" + std::to_string(value); break;
        case PI_CHG_ATTR: out += "attr" + at; break;
        default: out += "k" + std::to_string(c->kind); break;
        }
    }
    return out;
}

// Fixture with one form on the recording driver. A test builds widgets with shown(), reports
// changes through the control hook or add(), and then either reads the queue with queue_of() or
// reads what was sent with flushed() or synced().
class PiChanges : public PresentFormTest {
protected:
    PiChanges() : PresentFormTest("changes") {}

    void SetUp() override
    {
        PresentFormTest::SetUp();
        form->state |= PI_FORM_CREATED;
    }
    void TearDown() override
    {
        // The lists hang off the form, so they are freed while the form still exists, before the
        // base fixture is torn down.
        pi_change_lists_free(form);
        pi_changes_reset();
        PresentFormTest::TearDown();
    }

    // Builds a widget, optionally gives it a scrolling store of up to maximum occurrences, and
    // shows it. The store is attached before pi_array_show, so the presentation is built for an
    // array that already scrolls. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    SmWidget *shown(int first_field, int count, int type, int length = 6, int row = 1, int maximum = 0)
    {
        SmWidget *made = widget_new(screen.get(), first_field, count, row, 2, 1, 0, length, type);
        EXPECT_NE(made, nullptr);
        if (maximum > 0) {
            ScrollRecord *scroll = widget_scroll_record(made, maximum);
            EXPECT_NE(scroll, nullptr);
            EXPECT_EQ(sm_scroll_store_init(scroll), 0);
        }
        EXPECT_EQ(pi_array_show(form, first_field, 1), 0);
        return made;
    }
    // Writes straight into the element's memory, so no change is reported; tests use it to alter
    // data before or after a report they make themselves. The rest of the element is filled with
    // blanks and no terminator is written. The text must not be longer than the widget's data
    // length.
    static void put(SmElement *element, const char *text)
    {
        const int length = widget_data_length(element->widget);
        std::memset(element->data, ' ', static_cast<std::size_t>(length));
        std::memcpy(element->data, text, std::strlen(text));
    }
    static PiObject *first(SmWidget *widget) { return pi_array_first_obj(pi_widget_array(widget)); }
    // Queues one change directly, without the control hook, to give a test exact control over
    // occurrence and kind. The end of the range is fixed at 5, which is why a text added here
    // prints as "[0..5]". Answers -1 when the change cannot be allocated.
    int add(PiObject *object, int occurrence, int kind, long value = 0)
    {
        PiChange *change = pi_change_new(occurrence, kind);
        if (!change)
            return -1;
        change->value = value;
        change->b = 5;
        return pi_change_add(form, object, change);
    }
    std::vector<std::string> driver_lines()
    {
        // Keeps the log lines that begin with one of the field, wrap, grid, button or widget
        // prefixes; rfind(prefix, 0) == 0 is a starts-with test. Scroll position and grid edit
        // lines are dropped again, since a synchronisation asks about grid editing even when no
        // field has changed.
        std::vector<std::string> lines;
        for (const std::string &line : pi_record_log())
            if (line.rfind("PI_OP_FIELD_", 0) == 0 || line.rfind("PI_OP_WRAP", 0) == 0 || line.rfind("PI_OP_GRID", 0) == 0 ||
                line.rfind("PI_OP_BUTTON", 0) == 0 || line.rfind("PI_OP_WIDGET", 0) == 0)
                if (line.rfind("PI_OP_FIELD_SCROLL_POS", 0) != 0 && line.rfind("PI_OP_GRID_EDIT", 0) != 0)
                    lines.push_back(line);
        return lines;
    }
    std::vector<std::string> flushed()
    {
        // The log is cleared first, so the answer holds only what this flush sent. The flush is
        // called directly, without the other work of a synchronisation.
        pi_record_clear_log();
        pi_flush_changes(form);
        return driver_lines();
    }
    // One synchronisation, as before a wait for input.
    std::vector<std::string> synced()
    {
        pi_record_clear_log();
        pi_sync();
        // Checked on each call: a synchronisation must leave the form with no pending change list,
        // whatever the driver answered.
        EXPECT_EQ(form->change_list, nullptr);
        return driver_lines();
    }
};

// ---- What a sequence of reports leaves queued --------------------------------------------

TEST_F(PiChanges, RecordingSequencesLeaveTheFoldedQueue)
{
    SmWidget *single = shown(1, 1, WT_SINGLE_LINE_TEXT, 8, 1);
    SmWidget *list = shown(2, 5, WT_LIST_BOX, 6, 3);
    SmWidget *text = shown(7, 1, WT_MULTILINE_TEXT, 20, 10);
    PiObject *field = first(single);
    PiObject *rows = first(list);
    PiObject *wrap = first(text);
    auto value = [](SmElement *e, long a, long b) { return PiElementChange{e, a, b}; };
    // Each case holds a closure that makes the reports, the object whose queue is read and the
    // folded queue expected. The closures run later, in the loop below, each on an empty list.
    const struct {
        const char *name;
        std::function<void()> reports;
        PiObject *object;
        const char *queue;
    } cases[] = {
        {"two writes to one field widen one change",
         [&] {
             // The ranges 1..2 and 4..5 become the single range 1..5, which also takes in
             // character 3 although neither write touched it.
             PiElementChange a = value(single->first, 1, 2), b = value(single->first, 4, 5);
             pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &a);
             pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &b);
         },
         field, "text@0[1..5]"},
        {"an insertion reaching the next merges with it",
         [&] {
             // Two rows inserted at 3 occupy 3 and 4, so an insertion at 4 falls among them and
             // only raises the count to 3.
             add(rows, 3, PI_CHG_ROWS, 2);
             add(rows, 4, PI_CHG_ROWS, 1);
         },
         rows, "rows@3+3"},
        {"a text inside inserted rows is dropped",
         [&] {
             // Rows 3, 4 and 5 are new, and an inserted row is sent together with its text, so a
             // separate text for row 4 would only repeat it.
             add(rows, 3, PI_CHG_ROWS, 3);
             add(rows, 4, PI_CHG_TEXT);
         },
         rows, "rows@3+3"},
        {"a text after inserted rows stays",
         [&] {
             // Row 6 is the first one after the inserted rows 3 to 5, so its text is not covered
             // by the insertion and must stay queued.
             add(rows, 3, PI_CHG_ROWS, 3);
             add(rows, 6, PI_CHG_TEXT);
         },
         rows, "rows@3+3 text@6[0..5]"},
        {"a deletion eats the insertion it covers and moves what follows",
         [&] {
             // The deletion covers rows 5, 6 and 7. Rows 6 and 7 were inserted in the same queue
             // and cancel out, leaving one real row to delete at 5. What follows moves up by the
             // full three: the text from 8 to 5, the selection from 10 to 7.
             add(rows, 6, PI_CHG_ROWS, 2);
             add(rows, 8, PI_CHG_TEXT);
             add(rows, 10, PI_CHG_SELECTION);
             add(rows, 5, PI_CHG_ROWS, -3);
         },
         rows, "rows@5-1 text@5[0..5] sel@7"},
        {"a replaced range of wrapped text is an insert then a moved delete",
         [&] {
             // Positions 10 up to but not including 14 are replaced by 2 characters. The insertion
             // is queued first at 10, so the 4 old characters now start at 12 and the deletion has
             // to name that place.
             PiWrapChange what{text->first, 10, 14, 2};
             pi_control_hook(PI_CTL_WRAP_RANGE_CHANGED, 0, &what);
         },
         wrap, "ins@10+2 del@12-4"},
        {"a second scroll replaces the first",
         [&] {
             // Only the last target matters to the view, so a scroll still waiting in the queue is
             // overwritten rather than followed by a second one.
             PiElementChange a = value(list->first, 7, 0), b = value(list->first, 9, 0);
             pi_control_hook(PI_CTL_LIST_SCROLL, 0, &a);
             pi_control_hook(PI_CTL_LIST_SCROLL, 0, &b);
         },
         rows, "scroll=9"},
        {"hold bits ignore list values",
         [&] {
             // The two hold requests are tried one at a time, each released before the next, to
             // show that either alone is enough to keep a list value out of the queue.
             pi_control_hook(PI_CTL_HOLD_LIST_CHANGES, 1, nullptr);
             PiElementChange a = value(&list->first[1], -1, 0);
             pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &a);
             pi_control_hook(PI_CTL_HOLD_LIST_CHANGES, 0, nullptr);
             pi_control_hook(PI_CTL_HOLD_LIST_CHANGES_2, 1, nullptr);
             pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &a);
             pi_control_hook(PI_CTL_HOLD_LIST_CHANGES_2, 0, nullptr);
         },
         rows, ""},
        {"hold bits leave single fields recorded",
         [&] {
             pi_control_hook(PI_CTL_HOLD_LIST_CHANGES, 1, nullptr);
             // A first position of -1 reports the whole field, here characters 0 to 7 of a field 8
             // long. The hold applies to lists, so this change is recorded while it is on.
             PiElementChange a = value(single->first, -1, 0);
             pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &a);
             pi_control_hook(PI_CTL_HOLD_LIST_CHANGES, 0, nullptr);
         },
         field, "text@0[0..7]"},
    };
    for (const auto &c : cases) {
        // Changes left by the previous case would fold into the next one's, so every case starts
        // without lists.
        pi_change_lists_free(form);
        c.reports();
        EXPECT_EQ(queue_of(form, c.object), c.queue) << c.name;
    }
    // One more report on an empty list checks the answer of a successful recording and that the
    // form can then be found under the update registration.
    pi_change_lists_free(form);
    PiElementChange a = value(single->first, -1, 0);
    EXPECT_EQ(pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &a), 0);
    EXPECT_NE(pi_reg_find(form, PI_REG_UPDATE), nullptr) << "recording registers the form";
}

TEST_F(PiChanges, AnAllocationFailureAnswersMinusOneWithNothingQueued)
{
    SmWidget *single = shown(1, 1, WT_SINGLE_LINE_TEXT, 8, 1);
    // A first report on a form without lists needs at least three allocations, and each pass lets
    // a different one of the first three fail. Whichever it is, the pieces already made must be
    // undone so that the form is left without a change list.
    for (int successes : {0, 1, 2}) {
        pi_change_lists_free(form);
        pi_changes_fail_alloc_after(successes);
        PiElementChange what{single->first, -1, 0};
        EXPECT_EQ(pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &what), -1) << successes;
        // A count of -1 switches the forced failure off again, so that later allocations are not
        // affected.
        pi_changes_fail_alloc_after(-1);
        EXPECT_EQ(form->change_list, nullptr) << successes;
    }
}

TEST_F(PiChanges, RequestsWithoutAPresentationAnswerTheirCodes)
{
    // The widget is built but never shown, so it has no presentation object to queue a change on.
    // That answers -2, as does a report with no data at all.
    SmWidget *bare = widget_new(screen.get(), 1, 1, 1, 2, 1, 0, 6, WT_SINGLE_LINE_TEXT);
    PiElementChange what{bare->first, -1, 0};
    EXPECT_EQ(pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &what), -2);
    EXPECT_EQ(pi_control_hook(PI_CTL_FIELD_CHANGED, 0, nullptr), -2);
    // The range from 4 to 4 removes nothing and 0 characters are inserted, so there is nothing to
    // record and the answer is 0 even though this widget has no presentation.
    PiWrapChange nothing{bare->first, 4, 4, 0};
    EXPECT_EQ(pi_control_hook(PI_CTL_WRAP_RANGE_CHANGED, 0, &nothing), 0);
}

// ---- The flush --------------------------------------------------------------------------

TEST_F(PiChanges, ATextIsSentAsTheRangeThatDiffers)
{
    SmWidget *single = shown(1, 1, WT_SINGLE_LINE_TEXT, 3, 1);
    // The order of steps matters: the change is reported while the element holds "abc" and the
    // data is altered afterwards. The flush compares the current text with the one kept at the
    // report, so "abd" goes out with the range 2..2, the only character that differs.
    put(single->first, "abc");
    PiElementChange what{single->first, -1, 0};
    ASSERT_EQ(pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &what), 0);
    put(single->first, "abd");
    EXPECT_EQ(flushed(), std::vector<std::string>{"PI_OP_FIELD_TEXT 9 field=1 text=\"abd\" range=2..2 occ=0"});
    EXPECT_EQ(form->change_list, nullptr);

    // The second report keeps "abd" as the text to compare with. The data passes through "xbd" but
    // is "abd" again at the flush, so the comparison finds no difference.
    ASSERT_EQ(pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &what), 0);
    put(single->first, "xbd");
    put(single->first, "abd");
    EXPECT_EQ(flushed(), std::vector<std::string>{}) << "changed and changed back sends nothing";
}

TEST_F(PiChanges, AReplacedWrappedRangeIsSentAsOneReplacement)
{
    SmWidget *text = shown(1, 3, WT_FIELD, 10, 2);
    // The wrap bit has to be on all three elements before the array is shown again, because the
    // kind of the presentation object is settled when the array is shown.
    for (int i = 0; i < 3; i++)
        text->first[i].bits[1] |= ATTR1_WRAP;
    // The array was first shown as plain fields. It is hidden so that the next show builds its
    // presentation anew, now with wrapping and the lengths read below.
    pi_array_hide(text, 1);
    unsigned char record[8] = {0, 1, 0, 20, 1, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(screen.get(), record, sizeof record, 1), 0);
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    ASSERT_EQ(first(text)->kind, PI_KIND_MULTILINE_TEXT);
    ScrollStoreRecord *core = array_store_of(text->scroll);
    ASSERT_NE(core, nullptr);
    const std::string before = "the quick brown fox jumps";
    ww_write_text(core, before.data(), static_cast<int>(before.size()));
    // Writing the starting text is itself reported by the store, so those changes are discarded
    // before the edit under test.
    pi_change_lists_free(form);
    // "brown" (10 to 14) becomes "RE".
    // The store reports each edit itself.
    ww_delete_text(core, 10, 5);
    // The store reports a deletion of 5 at 10 and then an insertion of 2 at 10. The queue puts the
    // insertion first and moves the deletion to 12, the same form that a single replaced range
    // takes.
    ww_insert_text(core, 10, "RE", 2);
    EXPECT_EQ(queue_of(form, first(text)), "ins@10+2 del@12-5");
    // The flush joins the pair into one operation in terms of the old text: characters 10 up to
    // but not including 15 give way to the 2 inserted ones.
    EXPECT_EQ(flushed(), std::vector<std::string>{"PI_OP_WRAP_REPLACE 0 field=1 text=\"RE\" range=10..15 inserted=2"});
}

TEST_F(PiChanges, AScrollRunsLastAndOnlyWhenOutOfView)
{
    SmWidget *list = shown(1, 5, WT_LIST_BOX, 6, 1, 30);
    PiObject *rows = first(list);
    int first_shown = 0;
    // Stands in for the driver's answer about which rows are in view: 20 rows from first_shown.
    // The variable is captured by reference, so each pass of the loop below can move the view.
    pi_record_on(PI_OP_FIELD_SCROLL_ROWS, [&](intptr_t, void *data) {
        auto *shown_rows = static_cast<PiShownRows *>(data);
        shown_rows->first = first_shown;
        shown_rows->count = 20;
        return 0;
    });
    for (int top : {0, 10}) {
        first_shown = top;
        // The scroll is queued before the selection, yet its operations must come last, after the
        // changes that could still alter the rows.
        PiElementChange scroll{list->first, 7, 0};
        ASSERT_EQ(pi_control_hook(PI_CTL_LIST_SCROLL, 0, &scroll), 0);
        ASSERT_EQ(add(rows, 9, PI_CHG_SELECTION), 0);
        const std::vector<std::string> lines = flushed();
        ASSERT_FALSE(lines.empty());
        // Occurrence 7 is row 6 counted from zero. With the view at rows 0 to 19 it is already
        // visible and only the question is asked; with rows 10 to 29 it is not, so row 6 is made
        // the top row.
        if (top == 0) {
            EXPECT_EQ(lines.back(), "PI_OP_FIELD_SCROLL_ROWS 0") << "in view: nothing more";
        } else {
            EXPECT_EQ(lines.back(), "PI_OP_FIELD_TOP_ROW 6 field=1");
            EXPECT_EQ(lines[lines.size() - 2], "PI_OP_FIELD_SCROLL_ROWS 0");
        }
    }
}

TEST_F(PiChanges, ARowChangeClosesAndReopensTheListBracket)
{
    SmWidget *list = shown(1, 5, WT_LIST_BOX, 6, 1, 30);
    PiObject *rows = first(list);
    // A text before and a text after the inserted row make the flush switch between the two kinds
    // of bracket. Text lines go inside PI_OP_FIELD_FREEZE and the row change inside
    // PI_OP_FIELD_FREEZE_2, and one must be closed before the other opens.
    ASSERT_EQ(add(rows, 1, PI_CHG_TEXT), 0);
    ASSERT_EQ(add(rows, 3, PI_CHG_ROWS, 1), 0);
    ASSERT_EQ(add(rows, 5, PI_CHG_TEXT), 0);
    const std::vector<std::string> lines = flushed();
    std::vector<std::string> names;
    // Reduces each line to its operation name. Freeze lines also keep a blank and the first digit
    // of their argument, because 1 opens a bracket and 0 closes it.
    for (const std::string &line : lines)
        names.push_back(line.substr(0, line.find(' ')) + (line.find("FREEZE") != std::string::npos ? line.substr(line.find(' '), 2) : ""));
    // The third bracket is empty because the new row is not selected, so it has no mark to send.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "PI_OP_FIELD_FREEZE 1", "PI_OP_FIELD_TEXT", "PI_OP_FIELD_FREEZE 0",
                         "PI_OP_FIELD_FREEZE_2 1", "PI_OP_FIELD_ROWS", "PI_OP_FIELD_FREEZE_2 0",
                         "PI_OP_FIELD_FREEZE 1", "PI_OP_FIELD_FREEZE 0", // the new row's selection marks
                         "PI_OP_FIELD_FREEZE 1", "PI_OP_FIELD_TEXT", "PI_OP_FIELD_FREEZE 0"}));
}

TEST_F(PiChanges, ARefusalMidFlushDoesNotStopTheRest)
{
    SmWidget *single = shown(1, 1, WT_SINGLE_LINE_TEXT, 3, 1);
    SmWidget *other = shown(2, 1, WT_SINGLE_LINE_TEXT, 3, 2);
    put(single->first, "abc");
    put(other->first, "abc");
    PiElementChange one{single->first, -1, 0}, two{other->first, -1, 0};
    ASSERT_EQ(pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &one), 0);
    ASSERT_EQ(pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &two), 0);
    // This request takes the element itself as its data, not a PiElementChange. It gives the first
    // field a second, different change behind the text that will be refused.
    ASSERT_EQ(pi_control_hook(PI_CTL_ELEM_CHANGED_15, 0, single->first), 0);
    put(single->first, "xyz");
    put(other->first, "xyz");
    pi_record_override(PI_OP_FIELD_TEXT, -1);
    const std::vector<std::string> lines = flushed();
    // Both texts are attempted although the first was refused, and the attribute change still goes
    // out: three lines in all.
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("PI_OP_FIELD_TEXT", 0) == 0; }), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "PI_OP_FIELD_ATTRS_CHANGED 1 field=1"), 1);
    // Refused changes are not kept for another attempt; the flush empties the list whatever the
    // driver answers.
    EXPECT_EQ(form->change_list, nullptr);
}

TEST_F(PiChanges, TheFormUpdateFlushesTheLists)
{
    SmWidget *single = shown(1, 1, WT_SINGLE_LINE_TEXT, 3, 1);
    put(single->first, "abc");
    PiElementChange what{single->first, -1, 0};
    ASSERT_EQ(pi_control_hook(PI_CTL_FIELD_CHANGED, 0, &what), 0);
    put(single->first, "abz");
    pi_record_clear_log();
    // No flush is called here; updating the form must send the pending text by itself, with the
    // same narrowed range as a direct flush.
    pi_form_update(form);
    EXPECT_EQ(lines_of("PI_OP_FIELD_TEXT"), std::vector<std::string>{"PI_OP_FIELD_TEXT 9 field=1 text=\"abz\" range=2..2 occ=0"});
}

// ---- Rows -------------------------------------------------------------------------------

TEST_F(PiChanges, AnOverAskedDeletionRefillsFromTheShortenedCount)
{
    SmWidget *list = shown(1, 5, WT_LIST_BOX, 6, 1, 30);
    ASSERT_EQ(sm_scroll_set_count(&list->scroll->store, 10), 0);
    // Setting the count to 10 may report changes of its own, so the lists are emptied to leave
    // only the deletion in the queue.
    pi_change_lists_free(form);
    FieldRef ref;
    ASSERT_NE(fref_of_widget_elem(&ref, list, 8, FREF_INQUIRE), nullptr);
    // A negative count asks for a deletion. Five rows are asked for from occurrence 8, but with 10
    // in use only three exist there. That leaves 7, so the blank rows are added from 8 on.
    ASSERT_EQ(pi_control_hook(PI_CTL_ROWS_INSERTED, -5, &ref), 0);
    fref_release(&ref, 0);
    // Rows 8 to 10 go; three blank rows come back at the end.
    EXPECT_EQ(queue_of(form, first(list)), "rows@8-3 rows@8+3");
}

// ---- End to end through the real senders ------------------------------------------------

class PiChangesThroughSenders : public PiChanges {};

TEST_F(PiChangesThroughSenders, AWriteIntoAScrolledOutOccurrenceIsOneText)
{
    SmWidget *list = shown(1, 3, WT_LIST_BOX, 6, 1, 20);
    // Occurrence 7 is beyond the three elements, so the text lives in the scrolling store. This
    // first write only provides the old text, and its own report is thrown away.
    ASSERT_EQ(sm_o_putfield(1, 7, "before"), 0);
    pi_change_lists_free(form);
    ASSERT_EQ(sm_o_putfield(1, 7, "befXre"), 0);
    // The queue holds the whole width, 0 to 5. The flush narrows it to character 3, where "befXre"
    // differs from "before", and brackets it because the field is a list.
    EXPECT_EQ(queue_of(form, first(list)), "text@7[0..5]");
    EXPECT_EQ(synced(), (std::vector<std::string>{"PI_OP_FIELD_FREEZE 1 field=1",
                                                    "PI_OP_FIELD_TEXT 3 field=1 text=\"befXre\" range=3..3 occ=7",
                                                    "PI_OP_FIELD_FREEZE 0 field=1"}));
}

TEST_F(PiChangesThroughSenders, InsertedAndDeletedOccurrencesOfAListBox)
{
    shown(1, 3, WT_LIST_BOX, 6, 1, 20);
    for (int k = 1; k <= 6; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("r" + std::to_string(k)).c_str()), 0);
    pi_change_lists_free(form);
    ASSERT_GE(sm_o_ioccur(1, 2, 2), 0);
    const std::vector<std::string> inserted = synced();
    // Two rows inserted at 2 reach the driver as two operations of one row each, at 2 and then 3,
    // with six blanks as text because the list is 6 wide.
    EXPECT_NE(std::find(inserted.begin(), inserted.end(), "PI_OP_FIELD_ROWS 1 field=1 occ=2 text=\"      \""), inserted.end());
    EXPECT_NE(std::find(inserted.begin(), inserted.end(), "PI_OP_FIELD_ROWS 1 field=1 occ=3 text=\"      \""), inserted.end());
    EXPECT_EQ(std::count_if(inserted.begin(), inserted.end(), [](const std::string &l) { return l.rfind("PI_OP_FIELD_ROWS", 0) == 0; }), 2);

    ASSERT_GE(sm_o_doccur(1, 2, 2), 0);
    const std::vector<std::string> deleted = synced();
    std::vector<std::string> rows;
    for (const std::string &line : deleted)
        if (line.rfind("PI_OP_FIELD_ROWS", 0) == 0)
            rows.push_back(line);
    // A deletion, by contrast, is one operation that carries the count -2. Only the first row line
    // is checked, which leaves room for rows sent after it.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "PI_OP_FIELD_ROWS -2 field=1 occ=2");
}

TEST_F(PiChangesThroughSenders, ANewColourIsInTheRecordBeforeTheWindowRepaints)
{
    SmWidget *field = shown(1, 1, WT_SINGLE_LINE_TEXT, 6);
    field->first->attr = field->first->base_attr = 7 | 0x100; // white on blue
    PiObject *object = first(field);
    const char *foreground = nullptr;
    ASSERT_GE(pi_obj_colors(object, &foreground, nullptr, nullptr, nullptr), 0);
    // The colour name is copied into a string, so the comparison further down does not depend on
    // what the returned pointer refers to after another call.
    const std::string before = foreground ? foreground : "";
    pi_change_lists_free(form);
    ASSERT_GE(sm_chg_attr(1, 2 | 0x100), 0); // red on blue
    const std::vector<std::string> lines = synced();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "PI_OP_FIELD_COLORS 0 field=1"), 1);
    // What the window reads when it repaints: the new colour.
    ASSERT_GE(pi_obj_colors(object, &foreground, nullptr, nullptr, nullptr), 0);
    EXPECT_NE(std::string(foreground ? foreground : ""), before);
    // An attribute change that leaves the colours as they are repaints nothing.
    ASSERT_GE(sm_chg_attr(1, 2 | 0x100 | SM_ATTR_UNDERLN), 0);
    // Underlining is added while both colours keep their values, so the changed attribute alone
    // must not lead to a colour operation.
    const std::vector<std::string> again = synced();
    EXPECT_EQ(std::count(again.begin(), again.end(), "PI_OP_FIELD_COLORS 0 field=1"), 0);
}

TEST_F(PiChangesThroughSenders, AWordWrappedWriteIsOneReplacement)
{
    // Built without shown(), because the wrap bits and the lengths must be in place before the
    // array is shown for the first time.
    SmWidget *text = widget_new(screen.get(), 1, 3, 2, 5, 1, 0, 10, WT_FIELD);
    for (int i = 0; i < 3; i++)
        text->first[i].bits[1] |= ATTR1_WRAP;
    unsigned char record[8] = {0, 1, 0, 20, 1, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(screen.get(), record, sizeof record, 1), 0);
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    ASSERT_EQ(sm_putfield(1, "hello world"), 0);
    pi_change_lists_free(form);
    ASSERT_EQ(sm_putfield(1, "jello"), 0);
    const std::vector<std::string> lines = synced();
    // Replacing "hello world" with "jello" clears and writes text in the store, but the reports
    // must fold into a single driver line. Only its beginning is compared, so the text and range
    // stay open.
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0].rfind("PI_OP_WRAP_REPLACE 0 field=1", 0), 0u) << lines[0];
}

TEST_F(PiChangesThroughSenders, AnArrayScrollBringsTheListToItsOccurrence)
{
    SmWidget *list = shown(1, 3, WT_LIST_BOX, 6, 1, 20);
    for (int k = 1; k <= 12; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("r" + std::to_string(k)).c_str()), 0);
    pi_change_lists_free(form);
    ASSERT_GE(sm_array_scroll(1, 8, 0), 0);
    const std::vector<std::string> lines = synced();
    ASSERT_FALSE(lines.empty());
    // The request names occurrence 8 counted from one, while the driver's top row counts from
    // zero, hence 7. It is the last line because scrolls run after the other changes.
    EXPECT_EQ(lines.back(), "PI_OP_FIELD_TOP_ROW 7 field=1");
    (void)list;
}

// Each row its own window: a scroll that loads other occurrences into the rows sends each row
// its new text (the windows kept the old rows when the load was told after it had happened).
TEST_F(PiChangesThroughSenders, AnArrayScrollSendsEachRowWindowItsNewOccurrence)
{
    shown(1, 3, WT_SINGLE_LINE_TEXT, 4, 1, 20);
    for (int k = 1; k <= 6; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("r" + std::to_string(k)).c_str()), 0);
    // Brings the three windows up to r1, r2 and r3, so that the next synchronisation compares the
    // new rows with these texts.
    synced();
    ASSERT_GE(sm_array_scroll(1, 4, 0), 0);
    std::vector<std::string> texts;
    for (const std::string &line : synced())
        if (line.rfind("PI_OP_FIELD_TEXT", 0) == 0)
            texts.push_back(line.substr(line.find(" field=")));
    std::sort(texts.begin(), texts.end()); // the order of the windows is the queue's
    // With occurrence 4 in the first row the windows change from r1, r2, r3 to r4, r5, r6. Only
    // the digit differs, hence the range 1..1. The occurrence is 0 because each window holds a
    // single row.
    EXPECT_EQ(texts, (std::vector<std::string>{" field=1 text=\"r4  \" range=1..1 occ=0",
                                               " field=2 text=\"r5  \" range=1..1 occ=0",
                                               " field=3 text=\"r6  \" range=1..1 occ=0"}));
}

// Occurrence 5 lies beyond the three elements: its selection lives in the scrolling store.
TEST_F(PiChangesThroughSenders, AListShownMarksItsSelectedOccurrences)
{
    // shown() would present the list at once, but here the selections must be in the data first,
    // since the marks are expected from the show itself.
    SmWidget *list = widget_new(screen.get(), 1, 3, 1, 2, 1, 0, 6, WT_LIST_BOX);
    ASSERT_NE(list, nullptr);
    ScrollRecord *scroll = widget_scroll_record(list, 20);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(sm_scroll_store_init(scroll), 0);
    SmScreen *saved_top = sm_top_window;
    // The sm_ calls below name a field but no screen, so the top window is set to the test's
    // screen and put back at the end.
    sm_top_window = screen.get();
    for (int k = 1; k <= 6; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("r" + std::to_string(k)).c_str()), 0);
    ASSERT_GE(sm_o_bitop(1, 2, BIT_SET, SM_NBIT_SELECTED), 0);
    ASSERT_GE(sm_o_bitop(1, 5, BIT_SET, SM_NBIT_SELECTED), 0);
    pi_record_clear_log();
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    EXPECT_EQ(lines_of("PI_OP_FIELD_SELECT"),
              (std::vector<std::string>{"PI_OP_FIELD_SELECT 1 field=1 occ=2", "PI_OP_FIELD_SELECT 1 field=1 occ=5"}));
    sm_top_window = saved_top;
}

// ---- Field sizes, synchronised scrolling and list selections ----------------------------

TEST_F(PiChanges, AFieldSizeComesFromTheArrayOrTheDriver)
{
    SmWidget *single = shown(1, 1, WT_SINGLE_LINE_TEXT, 12, 1);
    PiObject *object = first(single);
    // A width above zero is taken from the array as it is, while a height of zero means it has to
    // be computed. The driver is therefore asked once and its height of one cell is used, but the
    // width stays 120.
    object->array->width = 120;
    object->array->height = 0;
    pi_record_set_extent(object, 12, 1);
    std::int16_t width = 0, height = 0;
    pi_record_clear_log();
    ASSERT_EQ(pi_field_size(object, &width, &height), 0);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, PI_RECORD_CELL_HEIGHT);
    EXPECT_EQ(lines_of("PI_OP_FIELD_COMPUTE_SIZE").size(), 1u);
    pi_record_override(PI_OP_FIELD_COMPUTE_SIZE, -1);
    // With the height still zero the driver is needed again, so its refusal becomes the answer -1;
    // a null object answers -2 instead.
    EXPECT_EQ(pi_field_size(object, &width, &height), -1);
    EXPECT_EQ(pi_field_size(nullptr, &width, &height), -2);
}

TEST_F(PiChanges, ScrollingOneArrayOfARingUpdatesTheOtherTwo)
{
    SmWidget *arrays[3];
    SyncGroup *group = sm_sync_group_new(screen.get(), "ring");
    ASSERT_NE(group, nullptr);
    for (int n = 0; n < 3; n++) {
        // The arrays take fields 1 to 5, 6 to 10 and 11 to 15, side by side ten columns apart.
        // Each gets its own store of 20 occurrences before it joins the group.
        arrays[n] = widget_new(screen.get(), 1 + 5 * n, 5, 1, 2 + 10 * n, 1, 0, 4, WT_SINGLE_LINE_TEXT);
        ScrollRecord *scroll = widget_scroll_record(arrays[n], 20);
        ASSERT_NE(scroll, nullptr);
        ASSERT_EQ(sm_scroll_store_init(scroll), 0);
        ASSERT_EQ(sm_sync_add_array(group, arrays[n]), 0);
    }
    for (int n = 0; n < 3; n++)
        for (int k = 1; k <= 10; k++)
            ASSERT_EQ(sm_o_putfield(1 + 5 * n, k, (std::string(1, static_cast<char>('a' + n)) + std::to_string(k)).c_str()), 0);
    for (int n = 0; n < 3; n++)
        ASSERT_EQ(pi_array_show(form, 1 + 5 * n, 1), 0);
    pi_record_clear_log();
    // The row counts from zero, so 3 puts the fourth occurrence at the top. No flush follows: the
    // texts are sent during this call.
    pi_sync_scroll_arrays(first(arrays[0]), 3);
    std::vector<std::string> texts;
    for (const std::string &line : lines_of("PI_OP_FIELD_TEXT"))
        texts.push_back(line.substr(line.find(" field=")));
    // The other two arrays show occurrences 4 to 8, while the one that was scrolled gets no text.
    // Every text goes out with its full range 0..3, not narrowed to the characters that differ.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         " field=6 text=\"b4  \" range=0..3 occ=0", " field=7 text=\"b5  \" range=0..3 occ=0",
                         " field=8 text=\"b6  \" range=0..3 occ=0", " field=9 text=\"b7  \" range=0..3 occ=0",
                         " field=10 text=\"b8  \" range=0..3 occ=0", " field=11 text=\"c4  \" range=0..3 occ=0",
                         " field=12 text=\"c5  \" range=0..3 occ=0", " field=13 text=\"c6  \" range=0..3 occ=0",
                         " field=14 text=\"c7  \" range=0..3 occ=0", " field=15 text=\"c8  \" range=0..3 occ=0"}));
}

TEST_F(PiChanges, ARefusedRadioClickPutsTheMarkBackOnTheSelectedMember)
{
    SmWidget *radio = shown(1, 3, WT_RADIO_BUTTON, 4, 1);
    SmGroup *group = group_new(screen.get(), GP_SINGLE_BIT);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group_add_member(group, radio), 0);
    SmScreen *saved_top = sm_top_window;
    sm_top_window = screen.get();
    ASSERT_GE(sm_o_bitop(1, 2, BIT_SET, SM_NBIT_SELECTED), 0);
    // Protecting the third member is what makes the click on it fail; the second one holds the
    // group's single selection.
    ASSERT_GE(sm_o_bitop(1, 3, BIT_SET, SM_NBIT_ALLPROTECT), 0);
    std::int32_t clicked[] = {3};
    PiListSelection selection{first(radio), 1, clicked, 3};
    pi_record_clear_log();
    pi_list_selection_apply(screen.get(), first(radio), &selection);
    // The window has already marked the clicked button, so the refusal has to clear 3 and then
    // mark 2 again. The data never changed, as the next check shows.
    EXPECT_EQ(lines_of("PI_OP_FIELD_SELECT"),
              (std::vector<std::string>{"PI_OP_FIELD_SELECT 0 field=1 occ=3", "PI_OP_FIELD_SELECT 1 field=1 occ=2"}));
    EXPECT_EQ(sm_o_bitop(1, 3, BIT_TST, SM_NBIT_SELECTED), 0);

    // Accepted: the data takes the selection and the anchor.
    std::int32_t other[] = {1};
    PiListSelection accepted{first(radio), 1, other, 1};
    pi_record_clear_log();
    pi_list_selection_apply(screen.get(), first(radio), &accepted);
    // For an accepted click the window already shows the right mark, so no select operation is
    // needed. Only the data follows: 1 is selected, 2 loses its bit as the group allows one, and
    // the anchor moves to 1.
    EXPECT_TRUE(lines_of("PI_OP_FIELD_SELECT").empty());
    EXPECT_EQ(sm_o_bitop(1, 1, BIT_TST, SM_NBIT_SELECTED), 1);
    EXPECT_EQ(sm_o_bitop(1, 2, BIT_TST, SM_NBIT_SELECTED), 0);
    EXPECT_EQ(radio->selection_anchor, 1);
    sm_top_window = saved_top;
}

TEST_F(PiChanges, AnEmptyListSelectionTakesEveryMarkOffTheData)
{
    SmWidget *list = shown(1, 3, WT_CHECK_BOX, 4, 1);
    // The group is made without GP_SINGLE_BIT, so occurrences 1 and 3 can be selected together.
    SmGroup *group = group_new(screen.get(), 0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group_add_member(group, list), 0);
    SmScreen *saved_top = sm_top_window;
    sm_top_window = screen.get();
    ASSERT_GE(sm_o_bitop(1, 1, BIT_SET, SM_NBIT_SELECTED), 0);
    ASSERT_GE(sm_o_bitop(1, 3, BIT_SET, SM_NBIT_SELECTED), 0);
    // A count of zero comes with a null list of occurrences. It stands for a real selection of
    // nothing, so the bits in the data must be cleared rather than left alone.
    PiListSelection none{first(list), 0, nullptr, 0};
    pi_list_selection_apply(screen.get(), first(list), &none);
    for (int occurrence = 1; occurrence <= 3; occurrence++)
        EXPECT_EQ(sm_o_bitop(1, occurrence, BIT_TST, SM_NBIT_SELECTED), 0) << occurrence;
    sm_top_window = saved_top;
}

} // namespace
