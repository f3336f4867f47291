// Groups of selection widgets: selection kinds, walking a group's members and occurrences,
// group positions and field occurrences in both directions, selecting and deselecting, the
// group's value read and written as a field, and clearing.
//
// A selection is the SM_NBIT_SELECTED bit of an occurrence; every change goes through the bit
// operation, which also marks the occurrence and its group modified and keeps each member's
// cache of its lowest and highest selected occurrence. Group number 0 is the implicit group
// of the radio buttons that belong to no group.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen/objects/open_screens.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rules.h"

namespace {

// A list of types rather than a check for group membership, so a plain field passes here even
// though widget_select_kind gives it no kind while it is in no group.
bool selection_type(const SmWidget *widget)
{
    switch (widget->type) {
    case WT_FIELD: case WT_TOGGLE_BUTTON: case WT_RADIO_BUTTON: case WT_CHECK_BOX: case WT_LIST_BOX:
        return true;
    default:
        return false;
    }
}

// Whether a widget (given by its first element) is a member of group g on the screen.
bool member_of(const SmWidget *widget, const SmGroup *group, int group_no)
{
    // Membership rests on the widget's extension record, not on where its element stands in the
    // group's index range. Group 0 has no record to compare with, so callers pass a null group and
    // a radio button without a member record qualifies.
    GroupMember *member = widget_group_member(widget);
    if (group_no == 0)
        return !member && widget->type == WT_RADIO_BUTTON;
    return member && member->group == group;
}

// The occurrences a member contributes to its group.
int member_count(const SmWidget *widget)
{
    // A positive count in the member record wins. A count of 0 falls through to the stored
    // occurrences of a scrolling widget, then to its on-screen elements, so group positions still
    // advance past such a member.
    if (GroupMember *member = widget_group_member(widget); member && member->occurrences > 0)
        return member->occurrences;
    if (widget->scroll)
        return widget->scroll->store.count > 0 ? widget->scroll->store.count : widget->element_count;
    return widget->element_count;
}

// Whether occurrence k of a widget is selected, read through a reference (which holds the
// stored occurrence's bits when no element shows it).
int occurrence_bit(SmWidget *widget, int occurrence)
{
    // A reference that can't be made and an occurrence flagged missing both read as not selected,
    // so callers can't tell those cases from a clear bit.
    FieldRef ref;
    fref_init(&ref);
    if (!fref_of_widget_elem(&ref, widget, occurrence, FREF_READ))
        return 0;
    int bit = (ref.flags & FREF_MISSING) ? 0 : (ref.attrs[2] & B2_SELECTED ? 1 : 0);
    fref_release(&ref, 0);
    return bit;
}

// Field number of the element showing occurrence k (the first element when it is off screen).
int field_showing(SmWidget *widget, int occurrence)
{
    // Because an off-screen occurrence is given the first element's field number, the field number
    // alone does not identify it. Callers must carry the occurrence number along with it.
    int shown = widget_element_showing(widget, occurrence);
    return shown > 0 ? shown : widget_first_field(widget);
}

SmGroup *group_record(SmScreen *screen, int group_no)
{
    // Slot 0 is refused because 0 stands for the implicit group, so valid numbers run from 1 to
    // group_count - 1. A slot holding an object of another kind counts as no group.
    if (!screen || group_no < 1 || group_no >= screen->group_count)
        return nullptr;
    SmGroup *group = screen->groups[group_no];
    return group && group->head.kind == SM_OBJ_GROUP ? group : nullptr;
}

// Takes a field number without a screen, so callers first make the group's screen current. Returns
// -1 when no writable reference can be made, otherwise the result of the bit operation.
int set_selected(int field_no, int occurrence, int operation)
{
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, nullptr, field_no, 0, occurrence, FREF_WRITE))
        return -1;
    int result = fref_bitop(&ref, operation, SM_NBIT_SELECTED, 1);
    fref_release(&ref, 0);
    return result;
}

struct FirstFound {
    int field_no;
    int occurrence;
};

int note_first(int field_no, int occurrence, void *data)
{
    auto *found = static_cast<FirstFound *>(data);
    found->field_no = field_no;
    found->occurrence = occurrence;
    // A nonzero answer stops the walk, which leaves the first occurrence reported in the record.
    return 1;
}

int count_one(int, int, void *data)
{
    ++*static_cast<int *>(data);
    return 0;
}

// Runs a position operation on the group the name refers to (a group of the local data block
// while the screen binds to it), with the group's screen current.
struct GroupCall {
    // Saved before the constructor can switch screens and put back by the destructor, so each
    // early return in a caller restores the screen, even when the lookup failed.
    SmScreen *previous;
    SmGroup *group;
    int group_no;
    bool ok;
    explicit GroupCall(const char *name) : previous(sm_cur_screen), group(nullptr), group_no(-1), ok(false)
    {
        if (!name || !sm_cur_screen)
            return;
        FieldRef ref;
        fref_init(&ref);
        if (fref_make(&ref, name, 0, 0, 0, FREF_INQUIRE) && fref_kind(&ref) == FREF_GROUP && ref.target) {
            group = static_cast<SmGroup *>(ref.target);
            SmScreen *screen = group->head.owner;
            // The reference's group is accepted when its owner screen holds that same object in
            // the slot of its number. Later calls look the group up again by number, so the two
            // must agree.
            if (screen && group->number > 0 && group->number < screen->group_count &&
                screen->groups[group->number] == group) {
                group_no = group->number;
                sm_cur_screen = screen;
                ok = true;
            }
        }
        fref_release(&ref, 0);
    }
    ~GroupCall() { sm_cur_screen = previous; }
};

} // namespace

GroupMember *widget_group_member(const SmWidget *widget)
{
    if (!widget)
        return nullptr;
    return reinterpret_cast<GroupMember *>(ext_find(widget->head.ext, EXT_GROUP_MEMBER));
}

// Gives 0 for at most one selection, 1 for exactly one and 2 for any number. The zero-or-one bit
// is tested first, so it decides when both bits are set.
int group_kind(const SmGroup *group)
{
    if (group->flags & GP_ZERO_OR_ONE_BIT)
        return 0;
    if (group->flags & GP_SINGLE_BIT)
        return 1;
    return 2;
}

int widget_select_kind(const SmWidget *widget)
{
    if (!widget || !selection_type(widget))
        return -1;
    // A group's rule overrides the widget's own type: a check box in a group of kind 1 behaves as
    // a radio button. The type decides for widgets outside a group.
    if (GroupMember *member = widget_group_member(widget); member && member->group)
        return group_kind(member->group);
    switch (widget->type) {
    case WT_TOGGLE_BUTTON: case WT_CHECK_BOX: return 2;
    case WT_RADIO_BUTTON: return 1;
    // A list box outside a group has a selection kind when it carries the style extension; without
    // it the answer is -1, as for a plain field.
    case WT_LIST_BOX: return ext_find(widget->head.ext, EXT_LISTBOX_STYLE) ? 2 : -1;
    default: return -1;
    }
}

// Keeps words[0] and words[1] as the lowest and highest selected occurrence, with 0 and 0 for
// none. The range may be wider than the real selection but must not be narrower, since walks skip
// what lies outside it.
void group_member_note(SmWidget *widget, int occurrence, bool selected)
{
    GroupMember *member = widget_group_member(widget);
    if (!member || occurrence <= 0)
        return;
    int &lowest = member->words[0];
    int &highest = member->words[1];
    if (selected) {
        if (lowest == 0 || lowest > occurrence)
            lowest = occurrence;
        if (highest < occurrence)
            highest = occurrence;
        return;
    }
    // A bound on the cleared occurrence moves in by one step without looking for the next selected
    // one. Clearing 5 in 2..5 leaves 2..4 even if 3 and 4 are clear, which is why walkers still
    // test each bit.
    if (highest == occurrence)
        highest--;
    if (lowest == occurrence)
        lowest++;
    // Clearing the sole occurrence of 3..3 gives highest 2 and lowest 4; crossed bounds mean
    // nothing is left, so both return to 0.
    if (static_cast<unsigned>(highest) < static_cast<unsigned>(lowest))
        lowest = highest = 0;
}

// Moves the cached range when occurrences are inserted (positive count) or deleted (negative
// count) at a position. Deleting two at 4 turns 3..6 into 3..4, because old occurrence 6 is now 4.
void group_shift_range(SmWidget *widget, int position, int count)
{
    GroupMember *member = widget_group_member(widget);
    if (!member)
        return;
    int &lowest = member->words[0];
    int &highest = member->words[1];
    // An empty range must stay 0 and 0; shifting it would make up a selection.
    if (lowest == 0 && highest == 0)
        return;
    // Only the bounds at or after the change move; one that a deletion carries in front of
    // the change stops at its edge. A bound before the change keeps covering its occurrence.
    if (lowest >= position) {
        lowest += count;
        if (lowest < position)
            lowest = position;
    }
    if (highest >= position) {
        highest += count;
        // The upper bound stops one before the change, the lower one at it, so a range deleted
        // whole crosses over. Deleting two at 4 from 4..5 gives lowest 4 and highest 3, which is
        // then reset to empty.
        if (highest < position)
            highest = position - 1;
    }
    if (static_cast<unsigned>(highest) < static_cast<unsigned>(lowest) || lowest <= 0)
        lowest = highest = 0;
}

void group_member_resize(SmWidget *widget, int occurrences)
{
    GroupMember *member = widget_group_member(widget);
    if (!member || !member->group || occurrences < 0)
        return;
    // The old count is taken out of the group's total before it is overwritten below. With a total
    // of 10, a member going from 4 to 6 occurrences makes it 12. The result is held between 0 and
    // INT_MAX.
    long total = static_cast<long>(member->group->total_occurrences) - member->occurrences + occurrences;
    member->group->total_occurrences = total > INT_MAX ? INT_MAX : total < 0 ? 0 : static_cast<int>(total);
    member->occurrences = occurrences;
    int &lowest = member->words[0];
    int &highest = member->words[1];
    if (highest > occurrences)
        highest = occurrences;
    // Shrinking can drop the whole selected range: 2..5 cut to one occurrence gives highest 1
    // below lowest 2, so the cache becomes empty.
    if (highest < lowest || lowest <= 0)
        lowest = highest = 0;
}

// Calls back for the occurrences of a group in element order until a callback returns nonzero. The
// answer is then the group position of that occurrence, 0 if the walk ran to its end, or -1
// without a screen or group.
int group_walk_on_screen(SmScreen *screen, int group_no, GroupWalkFn callback, void *data, int flags)
{
    if (!screen)
        return -1;
    SmGroup *group = nullptr;
    int first = 0, last = screen->element_count - 1;
    if (group_no != 0) {
        group = group_record(screen, group_no);
        if (!group)
            return -1;
        first = group->first_index;
        last = group->last_index;
    }
    SmScreen *previous = sm_cur_screen;
    // Callbacks work with bare field numbers, so the walked screen must be current while they run.
    // The loop leaves by break or its condition, so the restore after it is reached.
    sm_cur_screen = screen;
    int position = 0;
    int answer = 0;
    for (int i = first; i <= last && i < screen->element_count && !answer; i++) {
        SmElement *element = screen->elements[i];
        // The index range may also hold elements of other widgets, and a widget may have several
        // elements. Testing membership and taking the first element alone counts each member once.
        if (!element || !element_is_first(element) || !member_of(element->widget, group, group_no))
            continue;
        SmWidget *widget = element->widget;
        int count = member_count(widget);
        int from = 1, to = count;
        if (flags & GW_SELECTED) {
            if (GroupMember *member = widget_group_member(widget)) {
                if (member->words[0] == 0) {
                    // A skipped member still uses up its positions; without this the positions
                    // reported for later members would be too low.
                    position += count;
                    continue;
                }
                // The bounds are copied before the callbacks run, so a callback that clears bits,
                // and thereby narrows the member's cache, does not cut this loop short.
                from = member->words[0];
                to = member->words[1] < count ? member->words[1] : count;
            }
        }
        for (int k = from; k <= to; k++) {
            if ((flags & GW_SELECTED) && !occurrence_bit(widget, k))
                continue;
            if (callback(field_showing(widget, k), k, data)) {
                // With members of 3 and 4 occurrences, stopping at the second one's occurrence 2
                // answers 3 + 2 = 5.
                answer = position + k;
                break;
            }
            // Reached after a callback, so combined with GW_SELECTED this reports the member's
            // first selected occurrence, not simply occurrence 1.
            if (flags & GW_ONE_PER_MEMBER)
                break;
        }
        position += count;
    }
    sm_cur_screen = previous;
    return answer;
}

int group_walk(int group_no, GroupWalkFn callback, void *data, int flags)
{
    return group_walk_on_screen(sm_cur_screen, group_no, callback, data, flags);
}

// Turns a group position into a field number and an occurrence. It returns 0 and leaves the
// occurrence untouched when the position or the group does not exist.
int group_nth_occurrence(int group_no, int position, int *occurrence)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || position <= 0)
        return 0;
    SmGroup *group = group_no ? group_record(screen, group_no) : nullptr;
    if (group_no && !group)
        return 0;
    int first = group ? group->first_index : 0;
    int last = group ? group->last_index : screen->element_count - 1;
    for (int i = first; i <= last && i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element) || !member_of(element->widget, group, group_no))
            continue;
        int count = member_count(element->widget);
        if (position <= count) {
            if (occurrence)
                *occurrence = position;
            return field_showing(element->widget, position);
        }
        // The position becomes relative to the next member: position 5 over members of 3 and 4
        // occurrences becomes 2, so occurrence 2 of the second member is found.
        position -= count;
    }
    return 0;
}

int group_first_selected(int group_no, int *occurrence)
{
    FirstFound found{0, 0};
    int position = group_walk(group_no, note_first, &found, GW_SELECTED);
    if (position > 0 && occurrence)
        *occurrence = found.occurrence;
    // A missing group makes the walk return -1, which ends up as 0 here, the same answer as a
    // group with nothing selected.
    return position > 0 ? found.field_no : 0;
}

int group_selected_count(int group_no)
{
    int count = 0;
    if (group_walk(group_no, count_one, &count, GW_SELECTED) < 0)
        return -1;
    return count;
}

int field_occ_selected(int field_no, int occurrence)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || field_no < 1 || field_no > screen->element_count || !screen->elements[field_no - 1])
        return -1;
    SmElement *element = screen->elements[field_no - 1];
    SmWidget *widget = element->widget;
    // A plain field outside a group has no selection kind but can still hold the bit, so it is let
    // through; types that can't be selected give -1.
    if (widget_select_kind(widget) < 0 && !selection_type(widget))
        return -1;
    if (occurrence <= 0)
        occurrence = element_shown_occurrence(element);
    // For a group member the cached range answers first: an occurrence outside it is reported
    // clear without reading its bit.
    if (GroupMember *member = widget_group_member(widget))
        if (occurrence < member->words[0] || occurrence > member->words[1])
            return 0;
    const int shown = widget_element_showing(widget, occurrence);
    if (shown < 0)
        return 0;
    const int bit = occurrence_bit(widget, occurrence);
    // The element's bit is the truth: the member's cache of its selected range follows it.
    if (shown > 0)
        group_member_note(widget, occurrence, bit != 0);
    return bit;
}

// Returns the state before the call: 0 if the occurrence was clear, 1 if it was selected, -1 if
// the field can't be toggled.
int group_toggle_field(int field_no, int occurrence)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || field_no < 1 || field_no > screen->element_count || !screen->elements[field_no - 1])
        return -1;
    SmWidget *widget = screen->elements[field_no - 1]->widget;
    int kind = widget_select_kind(widget);
    if (kind < 0)
        return -1;
    if (occurrence <= 0)
        occurrence = element_shown_occurrence(screen->elements[field_no - 1]);
    if (!occurrence_bit(widget, occurrence)) {
        if (kind == 0 || kind == 1) {
            GroupMember *member = widget_group_member(widget);
            int group_no = member ? member->group->number : (widget->type == WT_RADIO_BUTTON ? 0 : -1);
            int first_occ = 0;
            if (group_no >= 0) {
                // Groups that allow one selection give up the old one before the new one is set,
                // so two are not selected in between. A lone radio button looks for its rival in
                // group 0.
                if (int first = group_first_selected(group_no, &first_occ))
                    set_selected(first, first_occ, BIT_TOGL);
            }
        }
        set_selected(field_no, occurrence, BIT_TOGL);
        return 0;
    }
    // In a group of kind 1 a selected occurrence stays selected, as turning it off would leave the
    // group empty.
    if (kind != 1)
        set_selected(field_no, occurrence, BIT_TOGL);
    return 1;
}

int group_clear_selection(int group_no)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    int kind = 1; // the lone radio buttons of group 0 are one radio group
    SmElement *first = nullptr;
    if (group_no == 0) {
        for (int i = 0; i < screen->element_count && !first; i++) {
            SmElement *element = screen->elements[i];
            if (element && element_is_first(element) && member_of(element->widget, nullptr, 0))
                first = element;
        }
    } else {
        SmGroup *group = group_record(screen, group_no);
        if (!group || group->member_count == 0)
            return 0;
        kind = group_kind(group);
        first = group->first_index < screen->element_count ? screen->elements[group->first_index] : nullptr;
    }
    if (!first)
        return 0;
    // Clearing a group of kind 1 means going back to the first occurrence of its first member. If
    // that one is already selected there is nothing to do.
    if (kind == 1 && occurrence_bit(first->widget, 1))
        return 0;
    struct Clear {
        int mask;
        bool kept;
    } clear{rules_clear_protect_mask, false};
    group_walk(
        group_no,
        [](int field_no, int occurrence, void *data) {
            auto *c = static_cast<Clear *>(data);
            // A zero mask turns the protection test off. Otherwise an occurrence protected from
            // clearing keeps its bit, and the walk goes on with the others.
            if (c->mask && occ_protected(field_no, occurrence, PROT_CLEAR & c->mask)) {
                c->kept = true;
                return 0;
            }
            set_selected(field_no, occurrence, BIT_CLR);
            return 0;
        },
        &clear, GW_SELECTED);
    // The default is set once the old selection has gone. If a protected one was kept, setting the
    // default too would leave two selections in a group that allows one.
    if (kind == 1 && !clear.kept)
        set_selected(first->field_no, 1, BIT_SET);
    return 0;
}

int group_number_by_name(SmScreen *screen, const char *name)
{
    if (!screen || !name)
        return 0;
    // Slots are searched upward, so the lowest number wins if a name occurs twice, and case
    // matters. The 0 for no match is also the number of the implicit group, so callers must test
    // it before using it.
    for (int g = 1; g < screen->group_count; g++) {
        SmGroup *group = group_record(screen, g);
        const char *group_name = group ? obj_name(group) : nullptr;
        if (group_name && std::strcmp(group_name, name) == 0)
            return g;
    }
    return 0;
}

// Writes the group position of the nth selected occurrence as right-aligned text. The width is the
// number of digits in the group's total, so the buffer needs that many characters plus one.
// Returns the width, or -1 with the buffer untouched when the occurrence exceeds the maximum.
int group_value_read(SmGroup *group, int occurrence, char *buffer)
{
    SmScreen *screen = group->head.owner;
    int digits = 1;
    for (int total = group->total_occurrences; total >= 10; total /= 10)
        digits++;
    if (occurrence <= 0)
        occurrence = 1;
    int maximum = (group->flags & GP_SINGLE_BIT) ? 1 : group->total_occurrences;
    if (occurrence > maximum)
        return -1;
    struct Nth {
        int wanted, seen;
    } nth{occurrence, 0};
    int position = group_walk_on_screen(
        screen, group->number,
        [](int, int, void *data) {
            auto *n = static_cast<Nth *>(data);
            return ++n->seen == n->wanted ? 1 : 0;
        },
        &nth, GW_SELECTED);
    // Precision 0 prints the value 0 as no digits, so no selection reads as blanks. With 12
    // occurrences in the group, position 5 gives a space and then 5.
    std::snprintf(buffer, static_cast<size_t>(digits) + 1, "%*.0d", digits, position > 0 ? position : 0);
    return digits;
}

int group_value_write(SmGroup *group, int occurrence, const char *text)
{
    char old_text[16];
    if (group_value_read(group, occurrence, old_text) < 0)
        return -1;
    // The blanks of an empty selection convert to 0, as does a null text, so writing blanks over
    // no selection counts as unchanged.
    int a = std::atoi(old_text);
    int b = text ? std::atoi(text) : 0;
    if (a == b)
        return 0;
    SmScreen *previous = sm_cur_screen;
    sm_cur_screen = group->head.owner;
    bool selected = false;
    if (b > 0) {
        int k = 0;
        int field_no = group_nth_occurrence(group->number, b, &k);
        selected = field_no > 0 && set_selected(field_no, k, BIT_SET) >= 0;
    }
    // The old selection goes only after the new one was set, or when 0 is written to a group that
    // may be empty. Writing 5 over 2 sets 5, then clears 2; a position past the group's end leaves
    // 2 selected.
    if (a > 0 && (selected || (b == 0 && group_kind(group) != 1))) {
        int k = 0;
        if (int field_no = group_nth_occurrence(group->number, a, &k))
            set_selected(field_no, k, BIT_CLR);
    }
    sm_cur_screen = previous;
    return 1;
}

namespace {

bool has_groups(const SmScreen *screen)
{
    // A null screen ends the loop at once and gives false, so callers need no null test of their
    // own before using the screen.
    for (int g = 1; screen && g < screen->group_count; g++)
        if (screen->groups[g] && screen->groups[g]->head.kind == SM_OBJ_GROUP)
            return true;
    return false;
}

} // namespace

void group_indicators_suppress(void)
{
    SmScreen *screen = sm_cur_screen;
    if (!has_groups(screen))
        return;
    // Each member element of a group with indicators is redrawn, and with it its indicator.
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        GroupMember *member = element ? widget_group_member(element->widget) : nullptr;
        if (member && member->group && (member->group->flags & GP_BOX_BIT))
            rules_mark_redraw(element);
    }
    screen->flags |= SCR_NO_GROUP_INDICATORS;
}

void group_indicators_restore(void)
{
    SmScreen *screen = sm_cur_screen;
    if (has_groups(screen))
        screen->flags &= ~SCR_NO_GROUP_INDICATORS;
}

int screen_groups_show(void)
{
    group_indicators_suppress();
    return 0;
}

// The order matters: suppressing marks the members for redraw but also sets the flag, and
// restoring then clears it without marking anything itself.
int screen_groups_hide(void)
{
    group_indicators_suppress(); // marks every indicator cell for redraw
    group_indicators_restore();
    return 0;
}

bool element_in_radio_group(const SmElement *element)
{
    return element && widget_select_kind(element->widget) == 1 && (element->widget->state & 0x80);
}

bool element_in_check_group(const SmElement *element)
{
    return element && widget_select_kind(element->widget) == 2 && (element->widget->state & 0x80);
}

extern "C" {

// Returns 0 or 1 for the bit, or -1 when the name gives no group or the position lies outside it.
int sm_isselected(const char *name, int position)
{
    GroupCall call(name);
    if (!call.ok || position <= 0)
        return -1;
    int k = 0;
    int field_no = group_nth_occurrence(call.group_no, position, &k);
    if (!field_no)
        return -1;
    return occurrence_bit(sm_cur_screen->elements[field_no - 1]->widget, k);
}

int sm_select(const char *name, int position)
{
    GroupCall call(name);
    if (!call.ok || position <= 0)
        return -1;
    int k = 0;
    int field_no = group_nth_occurrence(call.group_no, position, &k);
    if (!field_no)
        return -1;
    SmWidget *widget = sm_cur_screen->elements[field_no - 1]->widget;
    int previous = occurrence_bit(widget, k);
    // Where one selection at most is allowed, the current one is cleared before the new one is
    // set. An occurrence that is already selected skips this, so it does not clear itself.
    if (!previous && group_kind(call.group) != 2) {
        int first_occ = 0;
        if (int first = group_first_selected(call.group_no, &first_occ))
            set_selected(first, first_occ, BIT_CLR);
    }
    if (set_selected(field_no, k, BIT_SET) < 0)
        return -1;
    return previous;
}

int sm_deselect(const char *name, int position)
{
    GroupCall call(name);
    // A group of kind 1 must keep a selection, so deselecting is refused; it changes by selecting
    // another position.
    if (!call.ok || position <= 0 || group_kind(call.group) == 1)
        return -1;
    int k = 0;
    int field_no = group_nth_occurrence(call.group_no, position, &k);
    if (!field_no)
        return -1;
    int previous = occurrence_bit(sm_cur_screen->elements[field_no - 1]->widget, k);
    if (set_selected(field_no, k, BIT_CLR) < 0)
        return -1;
    return previous;
}

int sm_i_gtof(const char *name, int position, int *occurrence)
{
    GroupCall call(name);
    if (!call.ok)
        return 0;
    // A position of 0 or less is taken as 1. The field number belongs to the group's screen,
    // although the caller's screen is current again on return.
    return group_nth_occurrence(call.group_no, position > 0 ? position : 1, occurrence);
}

static const char *ftog(const char *name, int field_no, int element, int occurrence, int *position)
{
    if (position)
        *position = 0;
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, field_no, element, occurrence, FREF_INQUIRE))
        return nullptr;
    SmElement *target = fref_element(&ref);
    // The occurrence and screen are copied out before the reference is released, since the
    // position is worked out from them afterwards.
    int k = ref.occurrence;
    SmScreen *screen = ref.screen;
    fref_release(&ref, 0);
    if (!target || !screen)
        return nullptr;
    SmWidget *widget = target->widget;
    GroupMember *member = widget_group_member(widget);
    if (!member || !member->group || k < 0 || k > member_count(widget))
        return nullptr;
    SmGroup *group = member->group;
    int before = 0;
    for (int i = group->first_index; i <= group->last_index && i < screen->element_count; i++) {
        SmElement *e = screen->elements[i];
        if (!e || !element_is_first(e) || !member_of(e->widget, group, group->number))
            continue;
        if (e->widget == widget)
            break;
        // Adds up the members in front of the target, the reverse of group_nth_occurrence:
        // occurrence 2 after a member of 3 gives position 5. Both must use the same member test
        // and count to agree.
        before += member_count(e->widget);
    }
    if (position)
        *position = before + k;
    return obj_name(group);
}

const char *sm_ftog(int n, int *position) { return ftog(nullptr, n, 0, 0, position); }
const char *sm_o_ftog(int n, int k, int *position) { return ftog(nullptr, n, 0, k, position); }
// The named variants reject a null name themselves, because ftog takes a null name to mean lookup
// by field number, which they pass as 0.
const char *sm_n_ftog(const char *name, int *position) { return name ? ftog(name, 0, 0, 0, position) : nullptr; }
const char *sm_e_ftog(const char *name, int e, int *position) { return name ? ftog(name, 0, e, 0, position) : nullptr; }
const char *sm_i_ftog(const char *name, int k, int *position) { return name ? ftog(name, 0, 0, k, position) : nullptr; }

} // extern "C"
