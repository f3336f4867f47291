// Attribute bits of elements, occurrences and groups: the one bit operation that tests and
// changes any of them (the bitop family), protection, the modified-data sweeps and display
// attributes.
//
// An element keeps four attribute bytes; a reference copies them and its store writes them
// back, so every change goes through a FieldRef and fref_store. Every visible change is told
// to the presentation layer through its control hook before the record changes, so the layer
// sees the previous state with the request.
#include <algorithm>
#include <cstring>

#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/obj_ids.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/never_shown.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

// Tests and changes the attribute bits, protection and display attributes of fields, stored
// occurrences and groups. A bit request is resolved to a FieldRef; fref_bitop finds the bit's row
// in kBits, row_test reads the present state, tell_bit announces the change, row_set alters the
// reference's copy of the bytes and fref_store writes them back. Groups have no such copy: their
// flags byte changes in place. The plain protection calls write element bytes directly, and the
// array-wide ones also the nibble in the scroll record. The sweeps near the end work on
// sm_cur_screen, and screen_clear_unprotected lends its mask to rules_clear_protect_mask while it
// runs.
int rules_clear_protect_mask = PROT_CLEAR;

namespace {


// Decides which test and which change a bit gets. A class row compares the whole class value, a
// byte row tests one mask in one byte, a protection row needs all bits of its mask, and an edits
// row can only be read.
enum RowKind { ROW_CLASS, ROW_BYTE, ROW_PROTECT, ROW_EDITS };
// For a group reference just the mask is used, applied straight to the group's flags byte;
// fref_bitop lets no bit but VALIDED and MDT get that far.
struct BitRow {
    RowKind kind;
    // Protection rows carry 2 here, but protection_of and row_set choose between bytes 2 and 3
    // themselves.
    int byte;        // attribute byte (0-based) of a byte row
    int mask;        // mask of a byte or protection row, value of a class row
    // False makes fref_bitop answer -3 once a change is asked for, while a plain test still works.
    // In kBits this holds for the word-wrap row and the edits row.
    bool settable;
};

// Indexed by the bit number of the N_ constants.
const BitRow kBits[29] = {
    {ROW_CLASS, 0, 0, true},    {ROW_CLASS, 0, 1, true},      {ROW_CLASS, 0, 2, true},
    {ROW_CLASS, 0, 3, true},    {ROW_CLASS, 0, 4, true},      {ROW_CLASS, 0, 5, true},
    {ROW_CLASS, 0, CLASS_FCMASK, true},
    {ROW_BYTE, 2, B2_RTJUST, true},
    {ROW_BYTE, 0, B0_REQD, true}, {ROW_BYTE, 0, B0_VALIDED, true}, {ROW_BYTE, 0, B0_MDT, true},
    {ROW_BYTE, 0, B0_CLRINP, true},
    {ROW_BYTE, 1, B1_MENU, true}, {ROW_BYTE, 1, B1_UPPER, true},  {ROW_BYTE, 1, B1_LOWER, true},
    {ROW_BYTE, 1, B1_NONAME, true}, {ROW_BYTE, 1, B1_FILLED, true}, {ROW_BYTE, 1, B1_NOTAB, true},
    {ROW_BYTE, 1, B1_WRAP, false},
    {ROW_EDITS, 0, 0, false},
    {ROW_PROTECT, 2, PROT_ENTRY, true}, {ROW_PROTECT, 2, PROT_TAB, true},
    {ROW_PROTECT, 2, PROT_CLEAR, true}, {ROW_PROTECT, 2, PROT_VALID, true},
    {ROW_PROTECT, 2, PROT_ALL, true},
    {ROW_BYTE, 2, B2_SELECTED, true}, {ROW_BYTE, 2, B2_OPROTECT, true},
    {ROW_BYTE, 2, B2_USRFLAG, true},
    {ROW_CLASS, 0, CLASS_EDMASK, true},
};

// A scrolling field with one on-screen element counts as an array too, since its scroll record can
// hold further occurrences. A null widget is no array.
bool is_array(const SmWidget *widget)
{
    return widget && (widget->element_count > 1 || widget->scroll);
}

// The widget types on which SELECTED may be set. row_set asks this for setting only, so a
// selection can be cleared on other types as well. The widget must not be null.
bool selection_widget(const SmWidget *widget)
{
    switch (widget->type) {
    case WT_FIELD: case WT_TOGGLE_BUTTON: case WT_RADIO_BUTTON: case WT_CHECK_BOX: case WT_LIST_BOX:
        return true;
    default:
        return false;
    }
}

// Presence of the edit is all that counts; its content is not looked at. row_set uses this to
// refuse a class that leans on an edit the field lacks.
bool has_edit(const SmWidget *widget, int key)
{
    return edit_find_raw(widget->head.ext, key) != nullptr;
}

// The protection nibble a reference reads: its own occurrence's in occurrence mode when it has
// one, else the element's.
int protection_of(const unsigned char attrs[4], bool occurrence_mode)
{
    // B2_OPROTECT is the switch: while it is set the nibble in byte 3 counts and the one in byte 2
    // is ignored, even when byte 3 has no protection bit at all. That is how a single occurrence
    // can be open inside a protected array.
    if (occurrence_mode && (attrs[2] & B2_OPROTECT))
        return attrs[3] & B3_PROTECTION;
    return attrs[2] & B2_PROTECTION;
}

// Answers 1 or 0 from the bytes copied into the reference and changes nothing. In occurrence mode
// a protection row reads the occurrence's own nibble when it has one.
int row_test(const BitRow &row, const FieldRef *ref, bool occurrence_mode)
{
    if (fref_kind(ref) == FREF_GROUP) {
        auto *group = static_cast<const SmGroup *>(ref->target);
        return (group->flags & row.mask) ? 1 : 0;
    }
    const unsigned char *attrs = ref->attrs;
    switch (row.kind) {
    // Equality and not a mask test, because the class is one value. A field of class 3 must not
    // read as class 2, though 3 & 2 is non-zero.
    case ROW_CLASS: return (attrs[0] & B0_CLASS) == row.mask;
    case ROW_BYTE: return (attrs[row.byte] & row.mask) ? 1 : 0;
    // Every bit of the mask has to be there. ALLPROTECT on a field protected from entry alone
    // therefore reads 0, a case fref_bitop has to allow for when it clears.
    case ROW_PROTECT: return (protection_of(attrs, occurrence_mode) & row.mask) == row.mask;
    // Reads 1 when the first byte of the field's edit data is non-zero, and 0 for a reference
    // without an element.
    case ROW_EDITS: {
        SmElement *element = fref_element(ref);
        return element && edit_list_data(element->widget->head.ext)[0] != 0 ? 1 : 0;
    }
    }
    return 0;
}

// Silent without a hook, for a reference with no element and for an element that is never shown.
// The record handed over lives in this stack frame, so a hook has to copy whatever it wants to
// keep after returning.
void tell_bit(FieldRef *ref, int bit, int previous)
{
    PiControlHook hook = pi_get_control_hook();
    SmElement *element = fref_element(ref);
    if (!hook || !element || element_never_shown(element))
        return;
    ElementAnnouncement data{element, ref->occurrence, previous};
    hook(PI_CTL_ELEM_STATE_CHANGED, bit, &data);
}

// Runs the row's change; false when refused.
bool row_set(const BitRow &row, int bit, FieldRef *ref, int target, bool occurrence_mode)
{
    // The flags byte is the group's own, not a copy, so the change is final here; fref_bitop skips
    // both the announcement and fref_store for groups.
    if (fref_kind(ref) == FREF_GROUP) {
        auto *group = static_cast<SmGroup *>(ref->target);
        group->flags = static_cast<unsigned char>(target ? group->flags | row.mask
                                                         : group->flags & ~row.mask);
        return true;
    }
    unsigned char *attrs = ref->attrs;
    SmElement *element = fref_element(ref);
    SmWidget *widget = element ? element->widget : nullptr;
    switch (row.kind) {
    case ROW_CLASS:
        // Two classes need an edit to work from: CLASS_FCMASK needs CCMASK and CLASS_EDMASK needs
        // EDITMASK. Setting them without it is refused; clearing is not held back.
        if (target && row.mask == CLASS_FCMASK && !has_edit(widget, CCMASK))
            return false;
        if (target && row.mask == CLASS_EDMASK && !has_edit(widget, EDITMASK))
            return false;
        // The old class value is wiped before the new one goes in, or the two would mix: class 3
        // with 4 merely added would read as 7. Clearing leaves value 0, so the first row of kBits
        // then reads as set.
        attrs[0] = static_cast<unsigned char>((attrs[0] & ~B0_CLASS) | (target ? row.mask : 0));
        return true;
    case ROW_PROTECT: {
        bool own = occurrence_mode && is_array(widget);
        // The first protection of an occurrence's own starts as a copy of the nibble in force, and
        // only then does B2_OPROTECT switch reading over to byte 3. Without the copy, adding tab
        // protection to an occurrence of an entry-protected array would lose the entry protection.
        if (own && !(attrs[2] & B2_OPROTECT)) {
            attrs[3] = static_cast<unsigned char>((attrs[3] & ~B3_PROTECTION) | (attrs[2] & B2_PROTECTION));
            attrs[2] |= B2_OPROTECT;
        }
        // Byte 3 is changed only for an occurrence that has a nibble of its own by now. Field
        // mode, and a single field in occurrence mode without such a nibble, change byte 2.
        int at = (occurrence_mode && (attrs[2] & B2_OPROTECT)) ? 3 : 2;
        attrs[at] = static_cast<unsigned char>(target ? attrs[at] | row.mask : attrs[at] & ~row.mask);
        return true;
    }
    case ROW_BYTE:
        // This refusal reaches the caller of fref_bitop as -1, where other refused rows give -3.
        if (bit == SM_NBIT_SELECTED && target && !selection_widget(widget))
            return false;
        // Upper and lower case exclude each other, so setting either clears both and the next
        // statement puts the wanted one in. Clearing one leaves the other as it is.
        if (target && (bit == SM_NBIT_UPPER || bit == SM_NBIT_LOWER))
            attrs[1] &= static_cast<unsigned char>(~(B1_UPPER | B1_LOWER));
        attrs[row.byte] = static_cast<unsigned char>(target ? attrs[row.byte] | row.mask
                                                            : attrs[row.byte] & ~row.mask);
        if (bit == SM_NBIT_SELECTED) {
            SmScreen *screen = fref_screen(ref);
            // A changed selection counts as changed data: the field becomes modified and is no
            // longer validated, and so does its group when it has one. With SCR_OPENING set this
            // is left out, so selections made while a screen opens do not leave it looking edited.
            if (!screen || !(screen->flags & SCR_OPENING)) {
                attrs[0] = static_cast<unsigned char>((attrs[0] | B0_MDT) & ~B0_VALIDED);
                if (GroupMember *member = widget_group_member(widget)) {
                    member->group->flags |= GP_MODIFIED_BIT;
                    member->group->flags &= static_cast<unsigned char>(~GP_VALIDATED_BIT);
                }
            }
            // Outside the SCR_OPENING test, because the group's note of its selected member has to
            // follow the bit during opening too.
            group_member_note(widget, ref->occurrence, target != 0);
        }
        return true;
    case ROW_EDITS:
        return false;
    }
    return false;
}

} // namespace

// Draws nothing itself. It leaves a mark on three levels, the element, its widget and the screen's
// SCR_WIDGETS_MARKED flag. A null element, one without a widget and one that is never shown are
// passed over; a widget with no owner gets the first two marks only.
void rules_mark_redraw(SmElement *element)
{
    if (!element || !element->widget || element_never_shown(element))
        return;
    element->bits[3] = static_cast<unsigned char>((element->bits[3] & ~0x40) | 0x10);
    element->widget->state |= 0x100;
    if (SmScreen *screen = element->widget->head.owner)
        screen->flags |= SCR_WIDGETS_MARKED;
}

// A negative column asks for a plain move to the field, while 0 and above is an offset inside it.
// Any negative answer of the move becomes -1, any other 0.
int rules_goto(int field_no, int occurrence, int column)
{
    // Through the screen manager's own moves, so that the cursor drawn and the place typing goes
    // are one: the widget's cursor offset, the current group and the redraw marks all follow.
    if (column < 0)
        return manager_o_gofield(field_no, occurrence) < 0 ? -1 : 0;
    return manager_o_off_gofield(field_no, occurrence, column) < 0 ? -1 : 0;
}

// Returns the state before the change, 1 or 0, so a caller can tell whether anything was altered.
// Negative answers are refusals: -1 for an unusable reference or a refused selection, -2 for a bit
// number outside 0 to 28, -3 for a bit the target or its row does not allow. The reference stays
// the caller's to release.
int fref_bitop(FieldRef *ref, int operation, int bit, int occurrence_mode)
{
    if (!ref)
        return -1;
    // kBits has 29 rows and is indexed with this number further down without another check.
    if (bit < 0 || bit > 28)
        return -2;
    int kind = fref_kind(ref);
    // The bits that can be read or changed for an occurrence out of view: validated, modified and
    // the run from EPROTECT to OPROTECT, which takes in ALLPROTECT and SELECTED. The rest are
    // refused with -3 there.
    bool occ_bit = bit == SM_NBIT_VALIDED || bit == SM_NBIT_MDT || (bit >= SM_NBIT_EPROTECT && bit <= SM_NBIT_OPROTECT);
    if (kind == FREF_GROUP) {
        if (bit != SM_NBIT_VALIDED && bit != SM_NBIT_MDT)
            return -3;
    } else if (kind == FREF_OFFSCREEN) {
        if (!occ_bit)
            return -3;
    } else if (kind != FREF_ELEMENT && kind != FREF_SHOWN) {
        return -1;
    }
    bool sets = (operation & BIT_SET) != 0;
    // Only an operation with BIT_SET in occurrence mode goes on with a missing occurrence. The
    // others answer -1 and not 0, which keeps "not there" apart from "not set"; array_bitop relies
    // on this to find the end of an array.
    if ((ref->flags & FREF_MISSING) && !(sets && occurrence_mode))
        return -1;
    // Setting a bit on an occurrence the store does not hold yet makes that occurrence, as
    // writing a text there does; otherwise the change would be reported and then lost.
    if ((ref->flags & FREF_MISSING) && !ref->data && kind == FREF_OFFSCREEN && sm_occbuf_blank(ref) < 0)
        return -1;
    const BitRow &row = kBits[bit];
    const bool mode = occurrence_mode != 0;
    int current = row_test(row, ref, mode);
    if (bit == SM_NBIT_SELECTED && kind != FREF_GROUP) // the state read keeps the member's cache
        group_member_note(fref_element(ref)->widget, ref->occurrence, current != 0);
    // BIT_TST may be joined with a change and is taken off to see which change is meant. What then
    // matches none of the three cases is a test and returns the state just read.
    int base = operation & ~BIT_TST;
    int target;
    switch (base) {
    case BIT_CLR: target = 0; break;
    case BIT_SET: target = 1; break;
    case BIT_TOGL: target = !current; break;
    default: return current;
    }
    if (!row.settable)
        return -3;
    // A change to the state already there normally ends here, with no announcement and no store.
    // The two conditions below pick out the cases where equal states still leave work to do.
    if (target == current) {
        // ALLPROTECT reads 0 as soon as one protection bit is missing, so clearing it would stop
        // with the others still on. With entry protection alone, current and target are both 0 but
        // the nibble is not, and the change goes on to empty it. PR_QEL7_CLR_ALLPROTECT in the
        // compatibility word turns this off.
        bool clear_all = bit == SM_NBIT_ALLPROTECT && target == 0 &&
                         !(pr_qel7_word() & PR_QEL7_CLR_ALLPROTECT) &&
                         protection_of(ref->attrs, mode) != 0;
        SmElement *element = fref_element(ref);
        // An occurrence without a nibble of its own may match the target only because the array's
        // nibble says so. Going on lets row_set copy that nibble and set B2_OPROTECT, so a later
        // change of the array's nibble no longer alters this occurrence.
        bool own_first = mode && row.kind == ROW_PROTECT && element &&
                         (kind == FREF_SHOWN || kind == FREF_OFFSCREEN) &&
                         !(ref->attrs[2] & B2_OPROTECT);
        if (!clear_all && !own_first)
            return current;
    }
    if (kind != FREF_GROUP)
        tell_bit(ref, bit, current);
    if (!row_set(row, bit, ref, target, mode))
        return bit == SM_NBIT_SELECTED ? -1 : -3;
    if (kind != FREF_GROUP) {
        // Up to here the change exists only in the reference's copy of the bytes; without this
        // call it would be lost at release.
        fref_store(ref, 1);
        if (bit == SM_NBIT_SELECTED)
            rules_mark_redraw(fref_element(ref));
    }
    return current;
}

namespace {

// Shared by the calls that address one field, by name or by number. The bit number is checked
// before the field is looked up, so a bad bit gives -2 even for an unknown field. The reference is
// released after every successful fref_make, whatever the operation answers.
int bitop_of(const char *name, int field_no, int element, int occurrence, int operation, int bit,
             int occurrence_mode)
{
    if (bit < 0 || bit > 28)
        return -2;
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, field_no, element, occurrence, FREF_WRITE))
        return -1;
    int result = fref_bitop(&ref, operation, bit, occurrence_mode);
    fref_release(&ref, 0);
    return result;
}

// Every occurrence of the array holding the reference's field.
int array_bitop(FieldRef *ref, int operation, int bit)
{
    if (bit < 0 || bit > 28)
        return -2;
    SmElement *element = fref_element(ref);
    // A reference without an element, such as one to a group, has no occurrences to walk. It gets
    // the one operation, and any success is reported as 1, not as the earlier state.
    if (!element)
        return fref_bitop(ref, operation, bit, 0) < 0 ? -1 : 1;
    SmWidget *widget = element->widget;
    bool occ_bit = bit == SM_NBIT_VALIDED || bit == SM_NBIT_MDT || (bit >= SM_NBIT_EPROTECT && bit <= SM_NBIT_OPROTECT);
    // The walk below ends where the store ends, so this nibble is what protects occurrences the
    // array does not hold yet; screen_occ_protected reads it for them. SELECTED and OPROTECT lie
    // beyond ALLPROTECT and are left out, not being protection bits of the nibble.
    if (bit >= SM_NBIT_EPROTECT && bit <= SM_NBIT_ALLPROTECT && widget->scroll) {
        // The array-wide nibble covers occurrences without protection of their own.
        unsigned char &nibble = widget->scroll->store.attributes[2];
        int mask = kBits[bit].mask;
        switch (operation & ~BIT_TST) {
        case BIT_CLR: nibble = static_cast<unsigned char>(nibble & ~mask); break;
        case BIT_SET: nibble = static_cast<unsigned char>(nibble | mask); break;
        case BIT_TOGL: nibble = static_cast<unsigned char>(nibble ^ mask); break;
        default: break;
        }
    }
    // Stays 1 only if every occurrence reached had the bit set before the operation.
    int all_set = 1;
    // Bits kept per occurrence are walked from occurrence 1. The others exist only on screen, so
    // the walk starts at the occurrence the element shows. In an array of three elements showing 4
    // to 6, UPPER is applied to 4, 5 and 6, and the off-screen 7 answers -3, which ends the loop.
    int occurrence = occ_bit ? 1 : element_shown_occurrence(element);
    for (int k = occurrence;; k++) {
        FieldRef step;
        fref_init(&step);
        if (!fref_of_widget_elem(&step, widget, k, FREF_WRITE))
            break;
        // Field mode matters here. In occurrence mode a set would create each missing occurrence
        // and the loop would have no end of data to stop at; in field mode a missing one answers
        // -1. It also means an occurrence's own protection nibble is left alone.
        int r = fref_bitop(&step, operation, bit, 0);
        fref_release(&step, 0);
        if (r < 0) {
            // A refusal at the very first occurrence means the operation failed as a whole. Later
            // on it just marks the end of the array.
            if (k == occurrence)
                return -1;
            break;
        }
        if (r == 0)
            all_set = 0;
    }
    return all_set;
}

// The reference made here serves to find the widget; array_bitop makes and releases one of its own
// for each occurrence.
int array_bitop_of(const char *name, int field_no, int operation, int bit)
{
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, field_no, 0, 0, FREF_WRITE))
        return -1;
    int result = array_bitop(&ref, operation, bit);
    fref_release(&ref, 0);
    return result;
}

// The record is built for the element with occurrence 0, and nothing happens when no hook is
// installed.
void tell_tab_protection(SmElement *element, int value)
{
    PiControlHook hook = pi_get_control_hook();
    if (!hook)
        return;
    ElementAnnouncement data{element, 0, value};
    hook(PI_CTL_ELEM_STATE_CHANGED, SM_NBIT_TPROTECT, &data);
}

// Sets or clears protection bits on one element.
void protect_element(SmElement *element, int bits, bool on)
{
    // Works on the element's byte 2 without a FieldRef, so B2_OPROTECT and the nibble in byte 3
    // stay as they are: an occurrence with protection of its own keeps it. Of the protection bits
    // only the tab bit is announced, and that before the byte changes.
    int before = element->bits[2] & B2_PROTECTION;
    if ((bits & PROT_TAB)) {
        if (on && !(before & bits))
            tell_tab_protection(element, 1);
        else if (!on && (before & bits))
            tell_tab_protection(element, 0);
    }
    // Cutting bits down to B2_PROTECTION keeps a caller's other bits away from the selected,
    // own-protection and user flags that share this byte.
    element->bits[2] = static_cast<unsigned char>(on ? element->bits[2] | (bits & B2_PROTECTION)
                                                     : element->bits[2] & ~(bits & B2_PROTECTION));
}

// Changes the one element found and not the rest of its array, nor the array-wide nibble;
// aprotect_of is the form for those.
int protect_of(const char *name, int field_no, int element, int bits, bool on)
{
    // Without a name the number must lie between 1 and the element count of the current screen.
    // With a name this test is skipped and fref_make decides.
    if (!name && (field_no < 1 || !sm_cur_screen || field_no > sm_cur_screen->element_count))
        return -1;
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, field_no, element, 0, FREF_INQUIRE))
        return -1;
    // The reference is needed only to find the element. The element belongs to its screen, so the
    // pointer outlives the release.
    SmElement *target = fref_element(&ref);
    fref_release(&ref, 0);
    if (!target)
        return -1;
    protect_element(target, bits, on);
    return 0;
}

// Protects or frees a whole array. In a scrolling array of three elements holding ten occurrences,
// this changes the scroll record's nibble and byte 2 of the three elements; a field that does not
// scroll has only the elements to change.
int aprotect_of(const char *name, int field_no, int bits, bool on)
{
    if (!name && (field_no < 1 || !sm_cur_screen || field_no > sm_cur_screen->element_count))
        return -1;
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, field_no, 0, 0, FREF_INQUIRE))
        return -1;
    SmElement *target = fref_element(&ref);
    fref_release(&ref, 0);
    if (!target)
        return -1;
    SmWidget *widget = target->widget;
    if (ScrollRecord *scroll = widget->scroll) {
        // The array-wide nibble covers occurrences without their own protection.
        unsigned char &nibble = scroll->store.attributes[2];
        nibble = static_cast<unsigned char>(on ? nibble | (bits & B2_PROTECTION) : nibble & ~(bits & B2_PROTECTION));
    }
    // The elements of a widget lie next to each other from widget->first, so counting up reaches
    // each one.
    for (int i = 0; i < widget->element_count; i++)
        protect_element(widget->first + i, bits, on);
    return 0;
}

int mod_attr_of(const char *name, int field_no, int element, int occurrence, int attribute,
                int mask)
{
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, field_no, element, occurrence, FREF_INQUIRE))
        return -1;
    SmElement *target = fref_element(&ref);
    int kind = fref_kind(&ref);
    fref_release(&ref, 0);
    // A scrolled-out occurrence has no element whose attribute could be set;
    // occurrence_attr_change is the call that reaches those.
    if (!target || kind == FREF_OFFSCREEN)
        return -1;
    // The masked-out bits keep what the element shows now: its colour edits and the background
    // it inherits from the screen, not merely the attribute it stores.
    unsigned int current = manager_elem_effective_attr(target);
    // The mask names the bits to replace. With 0x0137 shown, mask 0x00f0 and attribute 0x0020, the
    // kept part is 0x0107 and the result 0x0127. The attribute is not cut to the mask, so bits
    // outside it are added as well. An unchanged result skips both the setting and the redraw
    // mark.
    unsigned int now = static_cast<unsigned int>(attribute) | (current & ~static_cast<unsigned int>(mask));
    if (now == current)
        return 0;
    manager_elem_set_attr(target, now);
    rules_mark_redraw(target);
    return 0;
}

// The override an element or stored occurrence shows: its own, else the element's colour.
unsigned int effective_override(unsigned int own, SmElement *element)
{
    // Zero stands for "no override", which is why the element's effective attribute takes over
    // then.
    return own ? own : manager_elem_effective_attr(element);
}

} // namespace

// Works in two stages: the element showing the occurrence gets an override, then the copy in the
// scroll store gets the same change. For an occurrence out of view the first stage falls away, so
// failing to read the store is -1 there, while for one in view it still counts as success.
int occurrence_attr_change(const char *name, int field_no, int element, int occurrence, int attribute, int mask)
{
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, field_no, element, occurrence, FREF_INQUIRE))
        return -1;
    SmElement *target = fref_element(&ref);
    int kind = fref_kind(&ref);
    // Everything needed later is taken out of the reference before it is released.
    int k = ref.occurrence;
    bool missing = (ref.flags & FREF_MISSING) != 0;
    SmScreen *screen = ref.screen;
    fref_release(&ref, 0);
    // A missing occurrence is refused and not created. The comparison relies on the kinds with an
    // element being numbered up to FREF_OFFSCREEN.
    if (!target || kind > FREF_OFFSCREEN || missing)
        return -1;
    // Limited to the low 16 bits, as the attribute is below, so an override never carries higher
    // bits. With mask 0xffff nothing is kept and the attribute replaces the whole.
    const unsigned int keep = ~static_cast<unsigned int>(mask) & 0xffff;
    if (kind != FREF_OFFSCREEN) {
        unsigned int current = effective_override(target->run_attr, target);
        unsigned int now = (static_cast<unsigned int>(attribute) & 0xffff) | (current & keep);
        if (now != current) {
            manager_elem_set_attr_override(target, now);
            if (screen)
                manager_screen_recolor(screen);
            rules_mark_redraw(target);
        }
    }
    // The stored occurrence keeps its attribute, so it travels with the data when the array
    // scrolls; a non-scrolling field has nothing more to change.
    ScrollRecord *scroll = target->widget->scroll;
    ScrollStoreRecord *core = scroll ? array_store_of(scroll) : nullptr;
    // Nothing stored to change for a plain element reference, a widget without a store, or an
    // occurrence number below 1.
    if (kind == FREF_ELEMENT || !core || k < 1)
        return 0;
    ScrollOccurrence stored{};
    stored.occurrence = k;
    if (sm_scroll_get_occ(core, &stored) < 0)
        return kind == FREF_OFFSCREEN ? -1 : 0;
    unsigned int current = effective_override(static_cast<unsigned int>(stored.attribute), target);
    unsigned int now = (static_cast<unsigned int>(attribute) & 0xffff) | (current & keep);
    int result = 0;
    if (now != current) {
        // Told before sm_scroll_put_occ runs, with the attribute in force until now; the code
        // passed is the occurrence number.
        if (PiControlHook hook = pi_get_control_hook()) {
            ElementAnnouncement data{target, static_cast<long>(current), 1};
            hook(PI_CTL_ATTR_CHANGED, k, &data);
        }
        stored.attribute = static_cast<int>(now);
        result = sm_scroll_put_occ(core, &stored) < 0 ? -1 : 0;
    }
    // Needed after every successful read, whether or not the occurrence was written back.
    sm_scroll_occ_free(&stored);
    return result;
}

namespace {

// The field number of a widget given by object id on the current screen; 0 when it is none.
int field_of_object(int object_id)
{
    void *object = pr_id_to_obj(0, object_id);
    SmScreen *screen = sm_cur_screen;
    // Callers go on with a bare field number on the current screen. Without the owner test, a
    // widget of another open screen would lead them to whatever field has the same number here.
    if (!object || !screen || obj_head(object)->owner != screen || obj_kind(object) != SM_OBJ_WIDGET)
        return 0;
    auto *widget = static_cast<SmWidget *>(object);
    return widget->first && widget->element_count > 0 ? widget->first->field_no : 0;
}

} // namespace

// Uses occurrence mode, so a protection change gives an array occurrence its own nibble. An id
// that names no widget of the current screen answers -1.
int id_bitop(int object_id, int occurrence, int operation, int bit)
{
    int field_no = field_of_object(object_id);
    return field_no > 0 ? bitop_of(nullptr, field_no, 0, occurrence, operation, bit, 1) : -1;
}

// An id that cannot be used answers 0, the same as an occurrence without protection.
int id_occ_protected(int object_id, int occurrence, int bits)
{
    int field_no = field_of_object(object_id);
    return field_no > 0 ? occ_protected(field_no, occurrence, bits) : 0;
}

// With with_occurrence the change also goes into the scroll store and can reach occurrences out of
// view; without it only an element on view is changed, and an occurrence out of view is refused.
int id_attr_change(int object_id, int occurrence, int attribute, int mask, bool with_occurrence)
{
    int field_no = field_of_object(object_id);
    if (field_no <= 0)
        return -1;
    // Changes made through an object id keep their attribute as entered text would.
    int previous = sm_option(ENTEXT_OPTION, 1);
    int result = with_occurrence ? occurrence_attr_change(nullptr, field_no, 0, occurrence, attribute, mask)
                                 : mod_attr_of(nullptr, field_no, 0, occurrence, attribute, mask);
    // Both ways through the change come past here, so the option holds 1 only for this one call.
    sm_option(ENTEXT_OPTION, previous);
    return result;
}

// Number of the last occurrence protected from clearing, 0 when there is none. The search runs
// down from the count, so the first hit is the answer: with five occurrences, of which 2 and 4 are
// protected, it returns 4.
int array_last_clear_protected(ScrollRecord *scroll)
{
    ScrollStoreRecord *core = scroll ? array_store_of(scroll) : nullptr;
    if (!core)
        return 0;
    // A word-wrapped array is one text, so the protection of its first element decides for all of
    // it: the answer is the full count or 0.
    if (core->attributes[1] & B1_WRAP) {
        SmElement *first = sm_array_first_elem(scroll);
        return first && (protection_of(first->bits, true) & PROT_CLEAR) ? core->count : 0;
    }
    for (int k = core->count; k >= 1; k--) {
        ScrollOccurrence stored{};
        stored.occurrence = k;
        // An occurrence that cannot be read counts as not protected. The test is finished before
        // the copy is freed, since it reads the copy's bytes.
        bool kept = sm_scroll_get_occ(core, &stored) == 0 && (protection_of(stored.attributes, true) & PROT_CLEAR);
        sm_scroll_occ_free(&stored);
        if (kept)
            return k;
    }
    return 0;
}

extern "C" {

// The last argument handed on is the occurrence mode. The o and i forms pass 1, so protection set
// through them becomes the occurrence's own; the others pass 0 and change the nibble the field or
// array goes by.
int sm_bitop(int n, int op, int bit) { return bitop_of(nullptr, n, 0, 0, op, bit, 0); }
int sm_o_bitop(int n, int k, int op, int bit) { return bitop_of(nullptr, n, 0, k, op, bit, 1); }
// A null name is turned away in each name form, because further down null means "use the field
// number", and the 0 passed with it is no field.
int sm_n_bitop(const char *name, int op, int bit) { return name ? bitop_of(name, 0, 0, 0, op, bit, 0) : -1; }
int sm_e_bitop(const char *name, int e, int op, int bit) { return name ? bitop_of(name, 0, e, 0, op, bit, 0) : -1; }
int sm_i_bitop(const char *name, int k, int op, int bit) { return name ? bitop_of(name, 0, 0, k, op, bit, 1) : -1; }
int sm_a_bitop(const char *name, int op, int bit) { return name ? array_bitop_of(name, 0, op, bit) : -1; }
int sm_t_bitop(int n, int op, int bit) { return array_bitop_of(nullptr, n, op, bit); }

// This family hands back the answer of the bit operation, which is the state before clearing: 1
// says the field was validated, or modified, until now.
int sm_novalbit(int n) { return sm_bitop(n, BIT_CLR, SM_NBIT_VALIDED); }
int sm_o_novalbit(int n, int k) { return sm_o_bitop(n, k, BIT_CLR, SM_NBIT_VALIDED); }
int sm_n_novalbit(const char *name) { return sm_n_bitop(name, BIT_CLR, SM_NBIT_VALIDED); }
int sm_e_novalbit(const char *name, int e) { return sm_e_bitop(name, e, BIT_CLR, SM_NBIT_VALIDED); }
int sm_i_novalbit(const char *name, int k) { return sm_i_bitop(name, k, BIT_CLR, SM_NBIT_VALIDED); }
int sm_mdtclear(int n) { return sm_bitop(n, BIT_CLR, SM_NBIT_MDT); }
int sm_o_mdtclear(int n, int k) { return sm_o_bitop(n, k, BIT_CLR, SM_NBIT_MDT); }
int sm_n_mdtclear(const char *name) { return sm_n_bitop(name, BIT_CLR, SM_NBIT_MDT); }
int sm_e_mdtclear(const char *name, int e) { return sm_e_bitop(name, e, BIT_CLR, SM_NBIT_MDT); }
int sm_i_mdtclear(const char *name, int k) { return sm_i_bitop(name, k, BIT_CLR, SM_NBIT_MDT); }
int sm_mdttest(int n) { return sm_bitop(n, BIT_TST, SM_NBIT_MDT); }
int sm_o_mdttest(int n, int k) { return sm_o_bitop(n, k, BIT_TST, SM_NBIT_MDT); }
int sm_n_mdttest(const char *name) { return sm_n_bitop(name, BIT_TST, SM_NBIT_MDT); }
int sm_e_mdttest(const char *name, int e) { return sm_e_bitop(name, e, BIT_TST, SM_NBIT_MDT); }
int sm_i_mdttest(const char *name, int k) { return sm_i_bitop(name, k, BIT_TST, SM_NBIT_MDT); }

int sm_protect(int n) { return protect_of(nullptr, n, 0, PROT_ALL, true); }
int sm_n_protect(const char *name) { return name ? protect_of(name, 0, 0, PROT_ALL, true) : -1; }
int sm_e_protect(const char *name, int e) { return name ? protect_of(name, 0, e, PROT_ALL, true) : -1; }
int sm_unprotect(int n) { return protect_of(nullptr, n, 0, PROT_ALL, false); }
int sm_n_unprotect(const char *name) { return name ? protect_of(name, 0, 0, PROT_ALL, false) : -1; }
int sm_e_unprotect(const char *name, int e) { return name ? protect_of(name, 0, e, PROT_ALL, false) : -1; }
int sm_1protect(int n, int bits) { return protect_of(nullptr, n, 0, bits, true); }
int sm_n_1protect(const char *name, int bits) { return name ? protect_of(name, 0, 0, bits, true) : -1; }
int sm_e_1protect(const char *name, int e, int bits) { return name ? protect_of(name, 0, e, bits, true) : -1; }
int sm_1unprotect(int n, int bits) { return protect_of(nullptr, n, 0, bits, false); }
int sm_n_1unprotect(const char *name, int bits) { return name ? protect_of(name, 0, 0, bits, false) : -1; }
int sm_e_1unprotect(const char *name, int e, int bits) { return name ? protect_of(name, 0, e, bits, false) : -1; }
// Unlike the forms above, which touch one element, the a forms cover the whole array, including
// what is scrolled out of view.
int sm_aprotect(int n, int bits) { return aprotect_of(nullptr, n, bits, true); }
int sm_n_aprotect(const char *name, int bits) { return name ? aprotect_of(name, 0, bits, true) : -1; }
int sm_aunprotect(int n, int bits) { return aprotect_of(nullptr, n, bits, false); }
int sm_n_aunprotect(const char *name, int bits) { return name ? aprotect_of(name, 0, bits, false) : -1; }

// The chg forms are the mod forms with mask 0xffff, so all 16 attribute bits are replaced.
int sm_chg_attr(int n, int a) { return mod_attr_of(nullptr, n, 0, 0, a, 0xffff); }
int sm_e_chg_attr(const char *name, int e, int a) { return name ? mod_attr_of(name, 0, e, 0, a, 0xffff) : -1; }
int sm_i_chg_attr(const char *name, int k, int a) { return name ? mod_attr_of(name, 0, 0, k, a, 0xffff) : -1; }
int sm_n_chg_attr(const char *name, int a) { return name ? mod_attr_of(name, 0, 0, 0, a, 0xffff) : -1; }
int sm_o_chg_attr(int n, int k, int a) { return mod_attr_of(nullptr, n, 0, k, a, 0xffff); }
int sm_mod_attr(int n, int a, int m) { return mod_attr_of(nullptr, n, 0, 0, a, m); }
int sm_e_mod_attr(const char *name, int e, int a, int m) { return name ? mod_attr_of(name, 0, e, 0, a, m) : -1; }
int sm_i_mod_attr(const char *name, int k, int a, int m) { return name ? mod_attr_of(name, 0, 0, k, a, m) : -1; }
int sm_n_mod_attr(const char *name, int a, int m) { return name ? mod_attr_of(name, 0, 0, 0, a, m) : -1; }
int sm_o_mod_attr(int n, int k, int a, int m) { return mod_attr_of(nullptr, n, 0, k, a, m); }

// The achg forms put the attribute on the occurrence, so it moves with the data when the array
// scrolls; the chg forms above put it on the element and it stays in its place.
int sm_achg(int n, int a) { return occurrence_attr_change(nullptr, n, 0, 0, a, 0xffff); }
int sm_e_achg(const char *name, int e, int a) { return name ? occurrence_attr_change(name, 0, e, 0, a, 0xffff) : -1; }
int sm_i_achg(const char *name, int k, int a) { return name ? occurrence_attr_change(name, 0, 0, k, a, 0xffff) : -1; }
int sm_n_achg(const char *name, int a) { return name ? occurrence_attr_change(name, 0, 0, 0, a, 0xffff) : -1; }
int sm_o_achg(int n, int k, int a) { return occurrence_attr_change(nullptr, n, 0, k, a, 0xffff); }
int sm_mod_achg(int n, int a, int m) { return occurrence_attr_change(nullptr, n, 0, 0, a, m); }
int sm_e_mod_achg(const char *name, int e, int a, int m) { return name ? occurrence_attr_change(name, 0, e, 0, a, m) : -1; }
int sm_i_mod_achg(const char *name, int k, int a, int m) { return name ? occurrence_attr_change(name, 0, 0, k, a, m) : -1; }
int sm_n_mod_achg(const char *name, int a, int m) { return name ? occurrence_attr_change(name, 0, 0, 0, a, m) : -1; }
int sm_o_mod_achg(int n, int k, int a, int m) { return occurrence_attr_change(nullptr, n, 0, k, a, m); }

void sm_cl_all_mdts(void)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element)
            continue;
        // Cleared straight in the element, with no reference and no announcement.
        element->bits[0] &= static_cast<unsigned char>(~B0_MDT);
        // Occurrences out of view keep their bits in the store, which the line above does not
        // reach. The array form walks them all, so once per array, at its first element, is
        // enough.
        if (ScrollRecord *scroll = element->widget->scroll; scroll && element_is_first(element))
            sm_t_bitop(element->field_no, BIT_CLR, SM_NBIT_MDT);
    }
}

// Finds the first modified occurrence, taking fields in number order and occurrences in order
// within each. Returns a field number, or 0 when nothing is modified or no screen is current. The
// occurrence pointer may be null and is written only on a find.
int sm_tst_all_mdts(int *occurrence)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        // An array is handled in full at its first element, so its other elements are skipped.
        if (!element || !element_is_first(element))
            continue;
        SmWidget *widget = element->widget;
        ScrollStoreRecord *store = widget->scroll ? array_store_of(widget->scroll) : nullptr;
        // Occurrences in order: those before the window (found at the first element), those
        // shown, and those after it up to the last the store holds (found at the last element;
        // a word-wrapped array's lines past the window are its text, not occurrences).
        int last = widget->element_count;
        if (store && !(element->bits[1] & B1_WRAP))
            last = std::max(last, store->count);
        else if (store)
            last = std::max(last, widget->scroll->store.first_displayed + widget->element_count - 1);
        SmElement *last_element = widget->first + (widget->element_count - 1);
        for (int k = 1; k <= last; k++) {
            int shown = widget_element_showing(widget, k);
            if (shown < 0)
                break;
            bool modified = false;
            int found_at = shown;
            // An occurrence on view is judged by its element's bits; one out of view is read from
            // the store.
            if (shown > 0) {
                modified = (screen->elements[shown - 1]->bits[0] & B0_MDT) != 0;
            } else if (store && k <= store->count) {
                ScrollOccurrence stored{};
                stored.occurrence = k;
                if (sm_scroll_get_occ(store, &stored) == 0) {
                    modified = (stored.attributes[0] & B0_MDT) != 0;
                    sm_scroll_occ_free(&stored);
                }
                // An occurrence out of view is reported at the nearer end of the window. With
                // fields 11 to 13 showing occurrences 4 to 6, a modified occurrence 2 gives field
                // 11, 5 gives 12 and 9 gives 13.
                found_at = k < element_shown_occurrence(widget->first) ? element->field_no : last_element->field_no;
            }
            if (modified) {
                if (occurrence)
                    *occurrence = k;
                return found_at;
            }
        }
    }
    return 0;
}

// Goes by the mask currently in force, which starts out as PROT_CLEAR.
int sm_cl_unprot(void) { return screen_clear_unprotected(rules_clear_protect_mask); }

} // extern "C"

// Returns those of the asked bits that protect the occurrence. Occurrence 0 means the element as
// it stands. A null screen, a field number out of range and an occurrence the widget cannot have
// all answer 0.
int screen_occ_protected(SmScreen *screen, int field_no, int occurrence, int bits)
{
    if (!screen || field_no < 1 || field_no > screen->element_count || !screen->elements[field_no - 1])
        return 0;
    SmElement *element = screen->elements[field_no - 1];
    SmWidget *widget = element->widget;
    int shown = occurrence > 0 ? widget_element_showing(widget, occurrence) : element->field_no;
    if (shown < 0)
        return 0;
    int protection;
    // The element decides when no occurrence was named, when the occurrence is on view, and for a
    // word-wrapped array, whose lines out of view are text without protection of their own.
    if (occurrence == 0 || shown > 0 || (element->bits[1] & B1_WRAP)) {
        SmElement *at = shown > 0 ? screen->elements[shown - 1] : element;
        protection = (at->bits[2] & B2_OPROTECT) ? at->bits[3] & B3_PROTECTION : at->bits[2] & B2_PROTECTION;
        // A hidden field counts as protected from tabbing in the answer only; the element's bits
        // are not changed.
        if (widget->ext_mask & WIDGET_HIDDEN)
            protection |= PROT_TAB;
    } else {
        // The stored occurrence's own protection; one the store does not hold yet reads as
        // the array's template, whose nibble is the array-wide protection.
        protection = 0;
        if (ScrollStoreRecord *core = widget->scroll ? array_store_of(widget->scroll) : nullptr) {
            ScrollOccurrence stored{};
            stored.occurrence = occurrence;
            sm_scroll_get_occ(core, &stored);
            sm_scroll_occ_free(&stored);
            protection = protection_of(stored.attributes, true);
        } else if (widget->scroll) {
            protection = widget->scroll->store.attributes[2] & B2_PROTECTION;
        }
        if ((widget->ext_mask & WIDGET_HIDDEN) || obj_on_hidden_card(widget))
            protection |= PROT_TAB;
    }
    return protection & bits;
}

// Fine without a current screen, since the null it then passes on answers 0.
int occ_protected(int field_no, int occurrence, int bits)
{
    return screen_occ_protected(sm_cur_screen, field_no, occurrence, bits);
}

// Empties the current screen in a fixed order: cursor, field texts, selections, then groups. A
// mask of 0 clears protected fields too. Returns -1 when there is no current screen.
int screen_clear_unprotected(int mask)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    // The mask is put in the global for the length of the run, so that code called from here finds
    // it there. The old value goes back just before the end; a new early return would have to
    // restore it too.
    int saved = rules_clear_protect_mask;
    rules_clear_protect_mask = mask;
    // The cursor goes back to the start of its field, unless that is a group member or
    // protected from entry.
    if (SmElement *current = screen->current_element;
        current && !widget_group_member(current->widget) &&
        !(protection_of(current->bits, true) & PROT_ENTRY))
        manager_gofield(current->field_no);
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element)
            continue;
        SmWidget *widget = element->widget;
        // The text of these widgets stays. Where they have selections, the later loops clear them.
        switch (widget->type) {
        case WT_TOGGLE_BUTTON: case WT_RADIO_BUTTON: case WT_CHECK_BOX: case WT_LIST_BOX:
        case WT_OPTION_MENU:
            continue;
        default: break;
        }
        if (element_is_first(element)) {
            manager_field_entry_offset(widget);
            // The occurrences scrolled out of view are cleared with the array (those protected
            // from clearing stay when the mask asks for it); the elements follow below. The
            // store judges protection, and clearing shows the whole ring again from the stores:
            // the partners' elements on view are saved too, or a protected partner would lose
            // them.
            if (widget->scroll && array_store_of(widget->scroll)) {
                if (!(element->bits[1] & B1_WRAP))
                    sm_ring_save_visible(widget->scroll);
                sm_scroll_clear_array(widget->scroll, mask ? 0x1 : 0x5);
            }
        }
        // A word-wrapped array is one text, so it is emptied through its first element alone.
        if ((element->bits[1] & B1_WRAP) && !element_is_first(element))
            continue;
        // With a mask of 0 the protection test is skipped. Otherwise the occurrence's own nibble
        // decides when it has one, and the element's when it has not.
        if (mask && (protection_of(element->bits, true) & PROT_CLEAR))
            continue;
        FieldRef ref;
        fref_init(&ref);
        if (fref_of_element(&ref, element, 0, FREF_WRITE)) {
            fref_put_text(&ref, "");
            fref_release(&ref, 0);
        }
    }
    // Selections that are not protected from clearing go; a radio group left empty gets its
    // first item back.
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element) || widget_select_kind(element->widget) < 0)
            continue;
        SmWidget *widget = element->widget;
        if (widget_group_member(widget) || widget->type == WT_RADIO_BUTTON)
            continue; // groups, and group 0 of the lone radio buttons, are cleared by their own rule below
        // Every occurrence of an array, those in its store too.
        ScrollStoreRecord *core = widget->scroll ? array_store_of(widget->scroll) : nullptr;
        // The store may hold fewer occurrences than there are elements, so the larger count is
        // taken: two stored in a window of five still walks to 5.
        int last = std::max(core ? core->count : 0, static_cast<int>(widget->element_count));
        for (int k = 1; k <= last; k++) {
            FieldRef ref;
            fref_init(&ref);
            if (!fref_of_widget_elem(&ref, widget, k, FREF_WRITE))
                break;
            bool selected = !(ref.flags & FREF_MISSING) && (ref.attrs[2] & B2_SELECTED);
            // Clearing through fref_bitop brings the announcement, the modified mark and the
            // redraw with it. A missing occurrence has no selection and is not touched.
            if (selected && !(mask && (protection_of(ref.attrs, true) & PROT_CLEAR)))
                fref_bitop(&ref, BIT_CLR, SM_NBIT_SELECTED, 0);
            fref_release(&ref, 0);
        }
    }
    // Group 0 has to be cleared by its own call, because slot 0 of the group table is null and the
    // loop starts at 1. Empty slots and entries of another kind are passed over.
    group_clear_selection(0);
    for (int g = 1; g < screen->group_count; g++)
        if (screen->groups[g] && screen->groups[g]->head.kind == SM_OBJ_GROUP)
            group_clear_selection(g);
    rules_clear_protect_mask = saved;
    return 0;
}
