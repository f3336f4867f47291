// Attribute bits, protection, display attributes and the modified-data sweeps of fields.
#include "rules_support.h"

#include "screen/arrays/array_scroll.h"
#include "manager/display/sm_display_colours.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_build.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_options.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bits = RulesFixture;

// The rows run in order on one field, so each answer depends on the state the rows before it left.
// A bit number out of range answers -2 and a change the field cannot take answers -3. Otherwise
// the result is the state before the operation: REQD is set (0), set again with a test (1),
// toggled (1) and then tests 0. Moving or inserting a row changes the results expected further
// down.
TEST_F(Bits, OperationResultsByBitAndOperation)
{
    SmWidget *w = field(1, "f", 5);
    struct Row {
        int operation, bit, result;
    } rows[] = {
        {BIT_TST, 29, -2},
        {BIT_SET, -1, -2},
        {BIT_SET, SM_NBIT_WRAP, -3},
        {BIT_SET, SM_NBIT_ADDLEDS, -3},
        {BIT_TST, SM_NBIT_ADDLEDS, 1}, // the name is an edit
        {BIT_SET, SM_NBIT_REQD, 0},
        {BIT_SET | BIT_TST, SM_NBIT_REQD, 1},
        {BIT_TOGL, SM_NBIT_REQD, 1},
        {BIT_TST, SM_NBIT_REQD, 0},
        {BIT_SET, SM_NBIT_FCMASK, -3}, // no CCMASK edit
        {BIT_SET, SM_NBIT_EDMASK, -3}, // no EDITMASK edit
        {BIT_SET, SM_NBIT_DIGIT, 0},
        {BIT_TST, SM_NBIT_DIGIT, 1},
        {BIT_TST, SM_NBIT_ALL, 0},
        {BIT_CLR, SM_NBIT_DIGIT, 1},
        {BIT_TST, SM_NBIT_ALL, 1},
    };
    for (const Row &row : rows)
        EXPECT_EQ(sm_bitop(1, row.operation, row.bit), row.result) << row.operation << " " << row.bit;
    // The screen holds field 1 alone, so field 9 cannot be found, and -1 tells that apart from the
    // -2 and -3 above.
    EXPECT_EQ(sm_bitop(9, BIT_TST, SM_NBIT_REQD), -1);
    // With an EDITMASK edit in place, the set that was refused with -3 in the table now goes
    // through. It leaves 7 in the low four bits of the first attribute byte.
    ASSERT_EQ(edit_set_str(w, EDITMASK, "\x01" "9"), 0);
    EXPECT_EQ(sm_bitop(1, BIT_SET, SM_NBIT_EDMASK), 0);
    EXPECT_EQ(w->first->bits[0] & 0x0f, 7);
}

// Both cases live under the mask 0x06 of the second attribute byte. Setting UPPER answers 0
// because UPPER was clear, and it also takes LOWER away, so 0x02 is left and 0x04 is gone.
TEST_F(Bits, UpperAndLowerCaseExcludeEachOther)
{
    SmWidget *w = field(1, "f", 5);
    EXPECT_EQ(sm_n_bitop("f", BIT_SET, SM_NBIT_LOWER), 0);
    EXPECT_EQ(sm_n_bitop("f", BIT_SET, SM_NBIT_UPPER), 0);
    EXPECT_EQ(sm_n_bitop("f", BIT_TST, SM_NBIT_LOWER), 0);
    EXPECT_EQ(w->first->bits[1] & 0x06, 0x02);
}

// ALLPROTECT stands for the four low bits of the third attribute byte. It tests 1 when all four
// are set, so 0x03 answers 0 although TPROTECT, which is 0x02, answers 1.
TEST_F(Bits, AllProtectTestsAllFourBitsAndClearingClearsAny)
{
    SmWidget *w = field(1, "f", 5);
    w->first->bits[2] = 0x03;
    EXPECT_EQ(sm_bitop(1, BIT_TST, SM_NBIT_ALLPROTECT), 0);
    EXPECT_EQ(sm_bitop(1, BIT_TST, SM_NBIT_TPROTECT), 1);
    // Clearing all protection clears whatever part of it was set ...
    EXPECT_EQ(sm_bitop(1, BIT_CLR, SM_NBIT_ALLPROTECT), 0);
    // The clear answered 0 because the four bits were not all set before it, yet both set bits are
    // gone. The result therefore does not tell whether anything changed.
    EXPECT_EQ(w->first->bits[2] & 0x0f, 0);
    // ... unless the application keeps the older rule.
    pr_qel7_set(PR_QEL7_CLR_ALLPROTECT, 1);
    // The same partial protection is put back for the older rule. The clear again answers 0, but
    // this time 0x03 stays as it was.
    w->first->bits[2] = 0x03;
    EXPECT_EQ(sm_bitop(1, BIT_CLR, SM_NBIT_ALLPROTECT), 0);
    EXPECT_EQ(w->first->bits[2] & 0x0f, 0x03);
    // The option is switched off again before the last checks, because it is set without naming a
    // screen or field and would otherwise still be in force for code that runs later.
    pr_qel7_set(PR_QEL7_CLR_ALLPROTECT, 0);
    // The field still carries 0x03 from the clear that left it alone, so this set starts from a
    // partial protection, answers 0 and fills in the missing bits.
    EXPECT_EQ(sm_bitop(1, BIT_SET, SM_NBIT_ALLPROTECT), 0);
    EXPECT_EQ(sm_bitop(1, BIT_TST, SM_NBIT_ALLPROTECT), 1);
}

TEST_F(Bits, ProtectingOneOccurrenceGivesItItsOwnProtection)
{
    SmWidget *w = field(1, "a", 4, 4);
    EXPECT_EQ(sm_o_bitop(1, 3, BIT_SET, SM_NBIT_TPROTECT), 0);
    // Occurrence 3 is element index 2. Its flag 0x80 tells that it has a protection of its own,
    // which is kept in the low four bits of the next byte and not beside the flag.
    EXPECT_EQ(w->first[2].bits[2] & 0x80, 0x80);
    EXPECT_EQ(w->first[2].bits[3] & 0x0f, 0x02);
    // The other three elements have neither the flag nor a protection bit, which shows that the
    // change did not spread through the array.
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(w->first[i].bits[2] & 0x8f, 0) << i;
        EXPECT_EQ(sm_o_bitop(1, i + 1, BIT_TST, SM_NBIT_TPROTECT), 0) << i;
    }
    EXPECT_EQ(sm_o_bitop(1, 3, BIT_TST, SM_NBIT_TPROTECT), 1);
    // occ_protected answers the bits of the mask that are set, not a yes or no: 0x0f asks for all
    // four and 0x02 comes back for the tab protection.
    EXPECT_EQ(occ_protected(1, 3, 0x0f), 0x02);
    EXPECT_EQ(occ_protected(1, 2, 0x0f), 0);
}

// A push button and a single line text refuse to be selected with -1, but clearing their selection
// is harmless and answers 0. The plain field takes a selection as the check box does. Its later
// rows test 1 and clear 1 because the first row selected it, so the order of the rows counts.
TEST_F(Bits, SelectionOnlyOnSelectionWidgets)
{
    field(1, "plain", 3);
    field(2, "button", 6, 1, WT_PUSH_BUTTON);
    field(3, "text", 6, 1, WT_SINGLE_LINE_TEXT);
    field(4, "check", 6, 1, WT_CHECK_BOX);
    struct Row {
        int field, operation, result;
    } rows[] = {
        {1, BIT_SET, 0}, {2, BIT_SET, -1}, {3, BIT_SET, -1}, {4, BIT_SET, 0},
        {2, BIT_CLR, 0}, {3, BIT_CLR, 0},  {1, BIT_TST, 1},  {1, BIT_CLR, 1},
    };
    for (const Row &row : rows)
        EXPECT_EQ(sm_bitop(row.field, row.operation, SM_NBIT_SELECTED), row.result) << row.field;
    // A selection change marks the occurrence modified and not validated.
    screen->elements[3]->bits[0] = 0x20;
    // Field 4 was selected by the table above, so this is a real change. The byte was set to 0x20,
    // validated and not modified, to make both effects visible.
    sm_bitop(4, BIT_CLR, SM_NBIT_SELECTED);
    EXPECT_EQ(screen->elements[3]->bits[0] & 0x60, 0x40);
}

// One form names the array and the other gives a field number. Field 2 is the middle element, yet
// the set reaches all three, so a number inside the array serves as well as its first one.
TEST_F(Bits, ArrayFormsVisitEveryOccurrence)
{
    SmWidget *w = field(1, "a", 4, 3);
    EXPECT_EQ(sm_a_bitop("a", BIT_TST, SM_NBIT_MDT), 0);
    EXPECT_EQ(sm_t_bitop(2, BIT_SET, SM_NBIT_MDT), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(w->first[i].bits[0] & 0x40, 0x40) << i;
    EXPECT_EQ(sm_a_bitop("a", BIT_TST, SM_NBIT_MDT), 1);
    // An unknown name answers -1, which cannot be mistaken for the 0 of a bit that is clear.
    EXPECT_EQ(sm_a_bitop("nothing", BIT_TST, SM_NBIT_MDT), -1);
}

TEST_F(Bits, ValidatedAndModifiedOfAGroup)
{
    SmGroup *g = group_new(screen, GP_SINGLE_BIT);
    ASSERT_NE(g, nullptr);
    // The group gets its name through the NAMED edit. Without it the by-name calls below would
    // have nothing to find.
    ASSERT_EQ(edit_set_str(g, NAMED, "choice"), 0);
    ASSERT_EQ(group_add_member(g, field(1, "r", 4, 2, WT_RADIO_BUTTON)), 0);
    EXPECT_EQ(sm_n_bitop("choice", BIT_SET, SM_NBIT_MDT), 0);
    // For a group the modified bit is kept in the group's own flags. REQD has no such place and is
    // refused with -3, as bits that do not suit a field are.
    EXPECT_EQ(g->flags & GP_MODIFIED_BIT, GP_MODIFIED_BIT);
    EXPECT_EQ(sm_n_bitop("choice", BIT_SET, SM_NBIT_REQD), -3);
    EXPECT_EQ(sm_n_novalbit("choice"), 0);
}

// The bit 0x02 is the tab protection. Changing it sends one request 0x0703, setting it again sends
// nothing, and taking it off sends a second request. Field numbers 0 and 99 name no field and
// answer -1.
TEST_F(Bits, ProtectFamiliesAndTabProtectionReports)
{
    SmWidget *w = field(1, "a", 4, 3);
    record_requests();
    EXPECT_EQ(sm_protect(0), -1);
    EXPECT_EQ(sm_protect(99), -1);
    EXPECT_EQ(sm_1protect(1, 0x02), 0);
    EXPECT_EQ(requests, (std::vector<int>{0x0703}));
    EXPECT_EQ(sm_1protect(1, 0x02), 0); // already set: nothing reported
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(sm_n_unprotect("a"), 0);
    EXPECT_EQ(requests.size(), 2u);
    // Field 2 is the middle of the array, and all three elements end with exactly 0x04. The first
    // one shows no 0x02 any more because the unprotect above removed it.
    EXPECT_EQ(sm_aprotect(2, 0x04), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(w->first[i].bits[2] & 0x0f, 0x04) << i;
    EXPECT_EQ(sm_n_aunprotect("a", 0x0f), 0);
    EXPECT_EQ(w->first[1].bits[2] & 0x0f, 0);
}

// A request goes out when the attribute really changes. Giving the field the 0x0207 it already has
// answers 0, the same as a change does, but leaves the list of requests empty.
TEST_F(Bits, ChangingTheAttributeToItselfSendsNothing)
{
    SmWidget *w = field(1, "f", 5);
    sm_elem_set_attr(w->first, 0x0207);
    record_requests();
    EXPECT_EQ(sm_chg_attr(1, 0x0207), 0);
    EXPECT_TRUE(requests.empty());
    // The bits under the mask are replaced and the rest is kept: 0x0207 without 0x0300 is 0x0007,
    // and adding 0x0100 gives 0x0107.
    EXPECT_EQ(sm_mod_attr(1, 0x0100, 0x0300), 0);
    EXPECT_EQ(w->first->attr, 0x0107u);
    EXPECT_EQ(requests, (std::vector<int>{0x0708}));
    EXPECT_EQ(sm_n_chg_attr("none", 1), -1);
}

// An element that inherits its background from the screen shows more than it stores: the
// attribute changes compare with and keep what it shows.
TEST_F(Bits, AttributeChangesWorkOnTheAttributeInEffect)
{
    SmWidget *w = field(1, "f", 5);
    screen->default_attr = 0x0207;
    // The element stores 0x4007 and the screen supplies the background 0x0200, so it shows 0x4207.
    // The rows work from the shown value: 0x4207 without 0x000f plus 0x0001 is 0x4201, and 0x4207
    // without 0x4700 plus 0x0100 is 0x0107. The second row comes back to 0x4207, so nothing is
    // reported.
    const unsigned inherits = 0x4007, shown = 0x4207;
    struct Row {
        int attribute, mask;
        unsigned stored;
        bool reported;
    } rows[] = {
        {0x4207, 0xffff, shown, false},    // already in effect
        {0x0200, 0x0700, shown, false},    // the inherited background asked for again
        {0x0001, 0x000f, 0x4201, true},    // a new foreground keeps the background shown
        {0x0100, 0x4700, 0x0107, true},    // its own background instead of the inherited one
    };
    for (const Row &row : rows) {
        // Each row starts again from the inheriting attribute. The requests are emptied after
        // that, so that what is counted comes from the change under test alone.
        sm_elem_set_attr(w->first, inherits);
        requests.clear();
        record_requests();
        EXPECT_EQ(sm_mod_attr(1, row.attribute, row.mask), 0);
        EXPECT_EQ(sm_elem_effective_attr(w->first), row.stored) << std::hex << row.attribute;
        EXPECT_EQ(requests, row.reported ? std::vector<int>{0x0708} : std::vector<int>{}) << std::hex << row.attribute;
    }
    sm_elem_set_attr(w->first, inherits);
    requests.clear();
    // Asking for the shown value in full must not store it. Had the background been written into
    // the element, the new screen background below could not show through.
    EXPECT_EQ(sm_chg_attr(1, static_cast<int>(shown)), 0);
    EXPECT_TRUE(requests.empty());
    // It still inherits: a new body background shows through.
    screen->default_attr = 0x0107;
    sm_screen_recolor(screen);
    // The stored 0x4007 now takes its background from 0x0107, which gives 0x4107.
    EXPECT_EQ(sm_elem_effective_attr(w->first), 0x4107u);
}

TEST_F(Bits, ModifiedDataSweeps)
{
    field(1, "f", 5);
    SmWidget *a = field(2, "a", 3, 3);
    int occurrence = -1;
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 0);
    // Fields 2 to 4 are the array, so marking its second element makes the sweep answer field 3
    // and put 2 into the occurrence. A screen without marks answers 0, which is no field number.
    a->first[1].bits[0] |= 0x40;
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 3);
    EXPECT_EQ(occurrence, 2);
    sm_cl_all_mdts();
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 0);
}

TEST_F(Bits, ClearingKeepsClearProtectedFieldsAndRefillsRadioGroups)
{
    SmWidget *kept = field(1, "kept", 5);
    SmWidget *gone = field(2, "gone", 5);
    put(kept, 0, "abc");
    put(gone, 0, "xyz");
    // The bit 0x04 protects from clearing. Both fields hold text, so that the blank one afterwards
    // shows the clearing and the other shows the protection.
    kept->first->bits[2] |= 0x04;
    SmGroup *g = group_new(screen, GP_SINGLE_BIT);
    ASSERT_EQ(edit_set_str(g, NAMED, "radio"), 0);
    SmWidget *r = field(3, "r", 4, 3, WT_RADIO_BUTTON);
    ASSERT_EQ(group_add_member(g, r), 0);
    // The third button is selected first, so that finding the first one selected afterwards proves
    // that clearing moved the selection.
    EXPECT_EQ(sm_select("radio", 3), 0);
    EXPECT_EQ(sm_cl_unprot(), 0);
    EXPECT_EQ(data(kept), "abc  ");
    EXPECT_EQ(data(gone), "     ");
    EXPECT_EQ(sm_isselected("radio", 1), 1);
    EXPECT_EQ(sm_isselected("radio", 3), 0);
}

// Radio buttons of no group form one radio group, which clearing never leaves empty either.
TEST_F(Bits, ClearingKeepsOneLoneRadioButtonSelected)
{
    SmWidget *a = field(1, "a", 4, 1, WT_RADIO_BUTTON);
    SmWidget *b = field(2, "b", 4, 1, WT_RADIO_BUTTON);
    SmWidget *check = field(3, "c", 4, 1, WT_CHECK_BOX);
    struct Row {
        bool b_protected;
        const char *after; // a, b and the check box selected ('x') or not ('.')
    } cases[] = {{false, "x.."}, {true, ".x."}};
    for (const Row &row : cases) {
        // Toggling a selected check box would deselect it, so a widget is toggled only while its
        // bit 0x10 is clear. The second case needs this because it starts from what the first one
        // left.
        for (SmWidget *w : {b, check}) {
            if (!(w->first->bits[2] & 0x10)) {
                ASSERT_EQ(group_toggle_field(w->first->field_no, 1), 0);
            }
        }
        // Clearing in the first case selects button a. Toggling b must take that selection over
        // before the second case can begin.
        ASSERT_EQ(a->first->bits[2] & 0x10, 0);
        // The protection is written both ways, set or removed, so that neither case depends on the
        // other. With b protected its selection survives and a is not needed; the check box loses
        // its selection in both cases.
        b->first->bits[2] = static_cast<unsigned char>(row.b_protected ? b->first->bits[2] | 0x04 : b->first->bits[2] & ~0x04);
        EXPECT_EQ(sm_cl_unprot(), 0);
        std::string marks;
        for (SmWidget *w : {a, b, check})
            marks += (w->first->bits[2] & 0x10) ? 'x' : '.';
        EXPECT_EQ(marks, row.after) << row.b_protected;
    }
}

// The sweep finds modified occurrences kept off screen: before the window it answers the array's
// first element, after it the last; on screen the element that shows the occurrence.
TEST_F(Bits, TheModifiedDataSweepReachesOccurrencesOutOfView)
{
    field(1, "f", 5);
    SmWidget *rows = field(2, "rows", 5, 3); // fields 2-4
    ASSERT_NE(widget_scroll_record(rows, 20), nullptr);
    ASSERT_EQ(sm_scroll_store_init(rows->scroll), 0);
    for (int k = 1; k <= 12; k++)
        ASSERT_EQ(sm_o_putfield(2, k, ("r" + std::to_string(k)).c_str()), 0);
    // Marks left by filling the array are dropped here, so that the cases below see just the one
    // they set.
    sm_cl_all_mdts();
    ASSERT_EQ(sm_array_scroll(2, 5, -1), 0); // shows 5 to 7
    struct Case {
        int modified, field;
    };
    // With 5 to 7 on screen, 6 is on the second element, field 3. Occurrence 2 lies before the
    // window and answers field 2; 10 and 12 lie after it and answer field 4.
    const Case cases[] = {{10, 4}, {2, 2}, {6, 3}, {12, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.modified);
        // The mark of the case before is removed first. As occurrences 10 and 2 are off screen
        // when this runs, the 0 that follows also shows that clearing the marks reaches the stored
        // occurrences.
        sm_cl_all_mdts();
        int occurrence = -1;
        EXPECT_EQ(sm_tst_all_mdts(&occurrence), 0);
        ASSERT_EQ(sm_o_bitop(2, c.modified, BIT_SET, SM_NBIT_MDT), 0);
        EXPECT_EQ(sm_tst_all_mdts(&occurrence), c.field);
        EXPECT_EQ(occurrence, c.modified);
    }
}

// Clearing reaches the occurrences of an array scrolled out of view, keeping those protected
// from clearing, and takes the selections of every occurrence of an array of check boxes.
TEST_F(Bits, ClearingReachesOccurrencesOutOfView)
{
    SmWidget *rows = field(1, "rows", 5, 2);
    ASSERT_NE(widget_scroll_record(rows, 10), nullptr);
    ASSERT_EQ(sm_scroll_store_init(rows->scroll), 0);
    SmWidget *boxes = field(3, "boxes", 4, 2, WT_CHECK_BOX);
    ASSERT_NE(widget_scroll_record(boxes, 10), nullptr);
    ASSERT_EQ(sm_scroll_store_init(boxes->scroll), 0);
    for (int k = 1; k <= 6; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("r" + std::to_string(k)).c_str()), 0);
    // Occurrences 5 and 6 selected while shown, 2 after scrolling back.
    ASSERT_EQ(sm_array_scroll(3, 5, -1), 0);
    for (int k : {5, 6})
        ASSERT_EQ(sm_o_bitop(3, k, BIT_SET, SM_NBIT_SELECTED), 0);
    // Scrolling back takes occurrences 5 and 6 off screen with their selections, while 2 is
    // selected on an element. Clearing then meets both kinds.
    ASSERT_EQ(sm_array_scroll(3, 1, -1), 0);
    ASSERT_EQ(sm_o_bitop(3, 2, BIT_SET, SM_NBIT_SELECTED), 0);
    // This checks that the three selections exist before clearing. Otherwise the zeros at the end
    // would prove nothing.
    for (int k : {2, 5, 6})
        ASSERT_EQ(sm_o_bitop(3, k, BIT_TST, SM_NBIT_SELECTED), 1) << k;
    ASSERT_GE(sm_o_bitop(1, 4, BIT_SET, SM_NBIT_CPROTECT), 0);
    // The rows now show 3 and 4, so the protected occurrence is on screen while 1, 2, 5 and 6 are
    // cleared out of view.
    ASSERT_EQ(sm_array_scroll(1, 3, -1), 0);
    EXPECT_EQ(sm_cl_unprot(), 0);
    auto value = [](int k) {
        char buffer[64] = "";
        sm_o_getfield(buffer, 1, k);
        return std::string(buffer);
    };
    for (int k = 1; k <= 6; k++)
        EXPECT_EQ(value(k), k == 4 ? "r4" : "") << k;
    for (int k : {2, 5, 6})
        EXPECT_EQ(sm_o_bitop(3, k, BIT_TST, SM_NBIT_SELECTED), 0) << k;
}

} // namespace

namespace {

// Records what is announced when a run-time attribute changes, so that the tests can check both
// the stored value and the messages. The list is static because the hook captures nothing and
// could not reach a member of the fixture object. SetUp empties it, since it outlives a single
// test.
struct OccurrenceAttributes : RulesFixture {
    static inline std::vector<std::pair<int, long>> sent; // request, argument
    void SetUp() override
    {
        RulesFixture::SetUp();
        sent.clear();
        // Only the run-time attribute's announcements are looked at here, not the store's own
        // nor the colours the screen's recolouring tells.
        pi_set_control_hook([](int request, long argument, void *data) {
            // In what is recorded, the argument is 0 for an element and the occurrence number for
            // an occurrence in the store, as the expectations below show.
            if (request == 0x0708 && static_cast<ElementAnnouncement *>(data)->extra == 1)
                sent.emplace_back(request, argument);
            return 0;
        });
    }
    // Makes an array of a few elements that can scroll up to the given maximum. The store has to
    // be set up before an occurrence beyond the elements is written.
    SmWidget *scrolling(int n, int rows, int maximum, const char *name)
    {
        SmWidget *made = field(n, name, 6, rows);
        ScrollRecord *scroll = widget_scroll_record(made, maximum);
        EXPECT_NE(scroll, nullptr);
        EXPECT_EQ(sm_scroll_store_init(scroll), 0);
        return made;
    }
    // Reads the attribute kept in the array's store, which can differ from what the element on
    // screen carries. The number is taken from the record after its release, so this relies on the
    // release leaving it in place.
    static int stored_attribute(SmWidget *w, int occurrence)
    {
        ScrollOccurrence stored{};
        stored.occurrence = occurrence;
        EXPECT_EQ(sm_scroll_get_occ(array_store_of(w->scroll), &stored), 0);
        sm_scroll_occ_free(&stored);
        return stored.attribute;
    }
};

TEST_F(OccurrenceAttributes, AFieldChangesItsOverrideOnce)
{
    SmWidget *w = field(1, "f", 5);
    EXPECT_EQ(sm_achg(1, 0x0207), 0);
    EXPECT_EQ(w->first->run_attr, 0x0207u);
    EXPECT_EQ(sent, (std::vector<std::pair<int, long>>{{0x0708, 0}}));
    // The same value given by name answers 0 but announces nothing, so the count stays at 1.
    EXPECT_EQ(sm_n_achg("f", 0x0207), 0);
    EXPECT_EQ(sent.size(), 1u);
    // The masked form turns 0x0207 into 0x0107 by replacing the bits under 0x0300.
    EXPECT_EQ(occurrence_attr_change(nullptr, 1, 0, 0, 0x0100, 0x0300), 0); // masked form
    EXPECT_EQ(w->first->run_attr, 0x0107u);
    EXPECT_EQ(sm_n_achg("none", 1), -1);
    EXPECT_EQ(sm_achg(0, 1), -1);
}

// Every naming of the masked occurrence-attribute change and of the modified-data companions
// reaches the same element.
TEST_F(OccurrenceAttributes, EveryNamingReachesTheElement)
{
    SmWidget *w = field(1, "f", 5, 3);
    // A form without an occurrence takes the field itself: field 2 is element 1, and the name
    // alone is element 0. With an occurrence counted from 1, the index is one less.
    struct Row {
        const char *form;
        std::function<int()> change;
        int element;
    } rows[] = {
        {"mod", [] { return sm_mod_achg(2, 0x0100, 0x0300); }, 1},
        {"e", [] { return sm_e_mod_achg("f", 3, 0x0100, 0x0300); }, 2},
        {"i", [] { return sm_i_mod_achg("f", 1, 0x0100, 0x0300); }, 0},
        {"n", [] { return sm_n_mod_achg("f", 0x0100, 0x0300); }, 0},
        {"o", [] { return sm_o_mod_achg(1, 2, 0x0100, 0x0300); }, 1},
    };
    for (const Row &row : rows) {
        // All three elements start from 0x0207 in each row, so a change that reached the wrong
        // element, or more than one, would show.
        for (int i = 0; i < 3; i++)
            sm_elem_set_attr_override(w->first + i, 0x0207);
        EXPECT_EQ(row.change(), 0) << row.form;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(w->first[i].run_attr, i == row.element ? 0x0107u : 0x0207u) << row.form << " " << i;
    }
    EXPECT_EQ(sm_n_mod_achg("none", 1, 0xffff), -1);
    EXPECT_EQ(sm_e_mod_achg(nullptr, 1, 1, 0xffff), -1);

    struct Mdt {
        const char *form;
        std::function<int()> clear, test;
        int element;
    } mdts[] = {
        {"e", [] { return sm_e_mdtclear("f", 3); }, [] { return sm_e_mdttest("f", 3); }, 2},
        {"i", [] { return sm_i_mdtclear("f", 2); }, [] { return sm_i_mdttest("f", 2); }, 1},
    };
    // All marks are set before each row. The clear answers the previous state, 1, and the other
    // two elements must keep their marks.
    for (const Mdt &row : mdts) {
        for (int i = 0; i < 3; i++)
            w->first[i].bits[0] |= 0x40;
        EXPECT_EQ(row.test(), 1) << row.form;
        EXPECT_EQ(row.clear(), 1) << row.form;
        EXPECT_EQ(row.test(), 0) << row.form;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(w->first[i].bits[0] & 0x40, i == row.element ? 0 : 0x40) << row.form << " " << i;
    }
}

// The colour belongs to the element, the run-time attribute to the occurrence: scrolling and
// clearing the array take the one along or away and leave the other where it is.
TEST_F(OccurrenceAttributes, AColourStaysWithTheElementWhenTheArrayScrollsOrClears)
{
    SmWidget *rows = scrolling(1, 3, 10, "rows");
    for (int k = 1; k <= 7; k++)
        ASSERT_EQ(sm_o_putfield(1, k, std::to_string(k).c_str()), 0);
    ASSERT_EQ(sm_chg_attr(1, 0x0402), 0);
    ASSERT_EQ(sm_achg(2, 0x0301), 0);
    // The steps build on each other. Scrolling to 4 takes occurrence 2 and its 0x0301 away,
    // scrolling back returns it to the second element, and clearing removes it for good. The
    // colour 0x0402 of the first element stays through all three.
    struct Step {
        const char *what;
        std::function<int()> action;
        unsigned colour, first_run_time, second_run_time;
    } steps[] = {
        {"scrolled on", [] { return sm_array_scroll(1, 4, -1); }, 0x0402, 0, 0},
        {"scrolled back", [] { return sm_array_scroll(1, 1, -1); }, 0x0402, 0, 0x0301},
        {"cleared", [] { return sm_clear_array(1); }, 0x0402, 0, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.action(), 0);
        EXPECT_EQ(sm_elem_effective_attr(rows->first), step.colour);
        EXPECT_EQ(rows->first[0].run_attr, step.first_run_time);
        EXPECT_EQ(rows->first[1].run_attr, step.second_run_time);
        // The store is looked at in the one step where occurrence 2 is on screen with its
        // attribute. Later, clearing has removed it.
        if (step.second_run_time) {
            EXPECT_EQ(stored_attribute(rows, 1), 0) << "the colour is no occurrence's";
            EXPECT_EQ(stored_attribute(rows, 2), 0x0301);
        }
    }
}

TEST_F(OccurrenceAttributes, TheAttributeTravelsWithTheDataWhenTheArrayScrolls)
{
    SmWidget *rows = scrolling(1, 3, 10, "rows");
    for (int k = 1; k <= 7; k++)
        ASSERT_EQ(sm_o_putfield(1, k, std::to_string(k).c_str()), 0);
    // Filling the array may announce changes of its own, so the list is emptied to leave just
    // those of the calls below.
    sent.clear();
    // A shown occurrence: the element's override and the stored occurrence.
    EXPECT_EQ(sm_o_achg(1, 2, 0x0301), 0);
    EXPECT_EQ(rows->first[1].run_attr, 0x0301u);
    EXPECT_EQ(stored_attribute(rows, 2), 0x0301);
    EXPECT_EQ(sent, (std::vector<std::pair<int, long>>{{0x0708, 0}, {0x0708, 2}}));
    // An occurrence off screen: only the store, the elements keep theirs.
    sent.clear();
    EXPECT_EQ(sm_i_achg("rows", 6, 0x0505), 0);
    EXPECT_EQ(stored_attribute(rows, 6), 0x0505);
    EXPECT_EQ(sent, (std::vector<std::pair<int, long>>{{0x0708, 6}}));
    for (int i = 0; i < 3; i++)
        EXPECT_NE(rows->first[i].run_attr, 0x0505u) << i;
    EXPECT_EQ(sm_i_achg("rows", 9, 0x0505), -1); // not held by the store
    // Scrolling shows each attribute with its data.
    ASSERT_EQ(sm_array_scroll(1, 5, -1), 0);
    EXPECT_EQ(rows->first[1].run_attr, 0x0505u);
    EXPECT_NE(rows->first[0].run_attr, 0x0301u);
    ASSERT_EQ(sm_array_scroll(1, 1, -1), 0);
    EXPECT_EQ(rows->first[1].run_attr, 0x0301u);
}

TEST_F(OccurrenceAttributes, ObjectIdFormsNameAWidgetOfTheCurrentScreen)
{
    SmWidget *rows = scrolling(1, 3, 10, "rows");
    for (int k = 1; k <= 5; k++)
        ASSERT_EQ(sm_o_putfield(1, k, "x"), 0);
    int id = pr_obj_id(0, rows);
    static int entext_seen;
    // The value -1 means that the hook has not run, which keeps a missing announcement apart from
    // an option that is off.
    entext_seen = -1;
    // This replaces the hook installed by SetUp. It reads the option while the change is being
    // announced, because the option is 1 just for that time and has its former value again once
    // the call returns.
    pi_set_control_hook([](int request, long, void *) {
        if (request == 0x0708)
            entext_seen = sm_option(ENTEXT_OPTION, SM_OPTION_QUERY);
        return 0;
    });
    int before = sm_option(ENTEXT_OPTION, SM_OPTION_QUERY);
    EXPECT_EQ(id_attr_change(id, 5, 0x0404, 0xffff, true), 0);
    EXPECT_EQ(stored_attribute(rows, 5), 0x0404);
    EXPECT_EQ(entext_seen, 1);
    EXPECT_EQ(sm_option(ENTEXT_OPTION, SM_OPTION_QUERY), before);
    // Occurrence 0 with the last argument false changes the attribute of the element itself, not
    // the run-time attribute of an occurrence.
    EXPECT_EQ(id_attr_change(id, 0, 0x0102, 0xffff, false), 0);
    EXPECT_EQ(rows->first[0].attr, 0x0102u);
    EXPECT_EQ(id_bitop(id, 4, BIT_SET, SM_NBIT_VPROTECT), 0);
    // Two protections are asked for and the one that is set comes back. Occurrence 3 stays free,
    // so the off-screen change went to occurrence 4 alone.
    EXPECT_EQ(id_occ_protected(id, 4, PROT_VALID | PROT_ENTRY), PROT_VALID);
    EXPECT_EQ(id_occ_protected(id, 3, PROT_VALID), 0);
    // Unknown ids and objects that are no widgets.
    EXPECT_EQ(id_attr_change(12345, 0, 1, 0xffff, true), -1);
    EXPECT_EQ(id_bitop(12345, 1, BIT_SET, SM_NBIT_VPROTECT), -1);
    EXPECT_EQ(id_bitop(pr_obj_id(0, screen), 1, BIT_SET, SM_NBIT_VPROTECT), -1);
    // The answer is a set of protection bits, so an unknown id gives 0, no protection, where the
    // other id forms give -1.
    EXPECT_EQ(id_occ_protected(12345, 1, PROT_ALL), 0);
}

// The result is the highest occurrence protected from clearing, or 0 when there is none or no
// scroll record. Occurrence 6 has the entry protection, which does not count, so 5 is the answer
// after 2 and 5 were protected.
TEST_F(OccurrenceAttributes, LastClearProtectedOccurrenceOfAnArray)
{
    SmWidget *rows = scrolling(1, 3, 10, "rows");
    for (int k = 1; k <= 7; k++)
        ASSERT_EQ(sm_o_putfield(1, k, "x"), 0);
    EXPECT_EQ(array_last_clear_protected(rows->scroll), 0);
    EXPECT_EQ(sm_o_bitop(1, 2, BIT_SET, SM_NBIT_CPROTECT), 0);
    EXPECT_EQ(sm_o_bitop(1, 5, BIT_SET, SM_NBIT_CPROTECT), 0);
    EXPECT_EQ(sm_o_bitop(1, 6, BIT_SET, SM_NBIT_EPROTECT), 0);
    EXPECT_EQ(array_last_clear_protected(rows->scroll), 5);
    EXPECT_EQ(array_last_clear_protected(nullptr), 0);
    // A blank occurrence past the data may be protected too: clearing the array keeps it.
    EXPECT_EQ(sm_o_bitop(1, 9, BIT_SET, SM_NBIT_CPROTECT), 0);
    EXPECT_EQ(array_last_clear_protected(rows->scroll), 9);
    ASSERT_EQ(sm_clear_array(1), 0);
    EXPECT_EQ(sm_o_bitop(1, 9, BIT_TST, SM_NBIT_CPROTECT), 1);
    EXPECT_STREQ(sm_o_fptr(1, 2), ""); // its own elements are cleared all the same
    // Occurrence 5 is off screen and protected, so its text stays. Occurrence 7 is off screen
    // without protection and is emptied.
    EXPECT_STREQ(sm_o_fptr(1, 5), "x");
    EXPECT_STREQ(sm_o_fptr(1, 7), "");
}

} // namespace
