// Deleting objects of a loaded screen and repairing the screen's derived tables afterwards.
//
// The element table is the one order every field-number user relies on: after any change of
// widgets, screen_refresh_tables sorts it by position and renumbers, and the screen's current
// field and default and cancel buttons follow their elements, never their old numbers. Group
// slots follow their first members; one-selection groups keep only their first selection.
#include "screen/objects/obj_lifecycle.h"

#include "screen/objects/manager_slots.h"

#include "screen/arrays/array_scroll.h"
#include "screen/display/display_marks.h"
#include "screen/objects/tab_deck_layout.h"
#include "screen/objects/open_screens.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/ldb/ldb.h"
#include "screen/objects/edit_fields.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/pi_hooks.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_splitter.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Edit keys: 13 and 21 are the edits of the screen that store_button_edit writes after each
// renumbering; 55 is looked up on a group and turns on its GP_BOX_BIT.
constexpr int kEditDefaultButton = 13;
constexpr int kEditCancelButton = 21;
constexpr int kEditCheckBoxGroup = 55;

// The first element of the table that still carries an old field number.
SmElement *element_numbered(SmScreen *screen, int field_no)
{
    // Zero stands for no button, so it must not match an element that happens to carry number 0.
    if (field_no <= 0)
        return nullptr;
    // The match is on the number stored in the element, not on its index. After a sort the two
    // differ: the element that was field 3 may now sit at index 0, and asking for 3 still finds
    // it.
    for (int i = 0; i < screen->element_count; i++)
        if (screen->elements[i] && screen->elements[i]->field_no == field_no)
            return screen->elements[i];
    return nullptr;
}

// Tells whether one occurrence, counted from 1, is selected. The value comes from a read-only
// field reference; an occurrence flagged as missing counts as not selected. Only a reference that
// was resolved is released.
bool occurrence_selected(SmWidget *widget, int occurrence)
{
    FieldRef ref;
    fref_init(&ref);
    if (!fref_of_widget_elem(&ref, widget, occurrence, FREF_INQUIRE))
        return false;
    bool selected = !(ref.flags & FREF_MISSING) && (ref.attrs[2] & B2_SELECTED);
    fref_release(&ref, 0);
    return selected;
}

// Sets or clears the selected bit of one occurrence through a field reference opened for writing.
// An occurrence that cannot be resolved is left alone without any report to the caller.
void occurrence_select(SmWidget *widget, int occurrence, bool on)
{
    FieldRef ref;
    fref_init(&ref);
    if (!fref_of_widget_elem(&ref, widget, occurrence, FREF_WRITE))
        return;
    fref_bitop(&ref, on ? BIT_SET : BIT_CLR, SM_NBIT_SELECTED, 1);
    fref_release(&ref, 0);
}

// The occurrences a member offers its group: those its store holds for a scrolling array.
int member_occurrences(SmWidget *widget)
{
    if (widget->scroll) {
        // A store without a positive maximum falls back to the number of elements on the screen.
        int held = widget->scroll->store.maximum;
        return held > 0 ? held : widget->element_count;
    }
    return widget->element_count;
}

// Counts the occurrences that exist now, where member_occurrences counts what could exist. A
// scrolling array with maximum 100 and 3 stored occurrences offers 100 to its group, but only 3
// are scanned for selections.
int held_occurrences(SmWidget *widget)
{
    if (widget->scroll)
        return std::max(widget->scroll->store.count, 0);
    return widget->element_count;
}

// Keeps only the first selection of a one-selection group in field and occurrence order.
void normalise_member(SmWidget *widget, unsigned char *group_flags)
{
    // GP_MARK_BIT in the caller's flags carries the fact that a selection was already met from one
    // member to the next, so members must be passed in field order. With occurrences 2 and 4
    // selected and the bit clear, the first loop stops at 2, sets the bit and moves k to 3, and
    // the second loop clears 4. With the bit already set, k stays 1 and every selection in this
    // widget is cleared.
    int held = held_occurrences(widget);
    int k = 1;
    if (!(*group_flags & GP_MARK_BIT)) {
        for (; k <= held; k++)
            if (occurrence_selected(widget, k)) {
                *group_flags |= GP_MARK_BIT;
                k++;
                break;
            }
    }
    for (; k <= held; k++)
        if (occurrence_selected(widget, k))
            occurrence_select(widget, k, false);
}

// Releases attachments and extensions while the record still exists, then the record itself.
// Unlinking it from the group table and from its members is the caller's job.
void free_group_record(SmGroup *group)
{
    obj_release_attachments(group);
    ext_free_chain(&group->head.ext);
    sm_ffree(group);
}

void store_button_edit(SmScreen *screen, int key, int field_no, int occurrence)
{
    if (field_no <= 0)
        return;
    // Both numbers are stored as two bytes, high byte first: field 300, occurrence 2 becomes 1,
    // 44, 0, 2.
    unsigned char data[4] = {static_cast<unsigned char>(field_no >> 8), static_cast<unsigned char>(field_no),
                             static_cast<unsigned char>(occurrence >> 8), static_cast<unsigned char>(occurrence)};
    edit_set(screen, key, data, 4);
}

// Takes a widget out of its table view's member list. The list is singly linked through the
// members' own extensions, so the walk keeps the address of the link to change, which is either
// the view's head or some member's next_member.
void unlink_table_view_member(SmWidget *widget)
{
    auto *member = reinterpret_cast<TableViewMember *>(ext_find(widget->head.ext, EXT_TABLE_VIEW));
    if (!member || !member->view)
        return;
    SmWidget **link = &member->view->first_member;
    while (*link && *link != widget) {
        auto *next = reinterpret_cast<TableViewMember *>(ext_find((*link)->head.ext, EXT_TABLE_VIEW));
        if (!next)
            return;
        link = &next->next_member;
    }
    // The successor is read from the widget's extension, so the relinking has to come before the
    // extension is detached.
    if (*link == widget)
        *link = member->next_member;
    ext_detach(widget, EXT_TABLE_VIEW, true);
}

} // namespace

void screen_renumber_specials(SmScreen *screen)
{
    if (!screen)
        return;
    // Both buttons are looked up before the loop below overwrites the old numbers; afterwards the
    // stored numbers could name different elements.
    SmElement *default_button = element_numbered(screen, screen->default_button_field);
    SmElement *cancel_button = element_numbered(screen, screen->cancel_button_field);
    for (int i = 0; i < screen->element_count; i++)
        if (screen->elements[i])
            screen->elements[i]->field_no = i + 1;
    // The current element is compared by address with the table entries, and its number is read
    // only once it is found there. An element no longer in the table gives current field 0.
    bool current_kept = false;
    for (int i = 0; i < screen->element_count && screen->current_element; i++)
        current_kept = current_kept || screen->elements[i] == screen->current_element;
    screen->current_field = current_kept ? screen->current_element->field_no : 0;
    // A button that vanished or is no longer a push button loses its field number and its
    // occurrence together. One that moved keeps its occurrence.
    auto follow = [](SmElement *element, int *field, int *occurrence) {
        if (element && element->widget->type == WT_PUSH_BUTTON) {
            *field = element->field_no;
        } else {
            *field = 0;
            *occurrence = 0;
        }
    };
    follow(default_button, &screen->default_button_field, &screen->default_button_occ);
    follow(cancel_button, &screen->cancel_button_field, &screen->cancel_button_occ);
}

// Rebuilds the group table in one pass over the elements, which must already be sorted and
// renumbered because last_index is derived from field numbers. Groups are moved to the front of
// the table as their first members turn up, selections are normalised on the way, and whatever was
// not met is freed at the end.
void screen_build_groups(SmScreen *screen)
{
    if (!screen)
        return;
    SmScreen *previous = screen_set_current(screen);
    // Each group's number must equal its slot before the pass starts, since both the test for a
    // first meeting and the swap rely on it.
    for (int g = 1; g < screen->group_count; g++)
        if (screen->groups[g])
            screen->groups[g]->number = g;
    // Slots 1 to met hold the groups already met, in order of their first members; higher slots
    // hold the rest.
    int met = 0;
    std::vector<SmWidget *> visited;
    std::vector<SmWidget *> first_members(static_cast<std::size_t>(screen->group_count), nullptr);
    // Radio buttons outside a group share this one set of flags, so across the whole screen only
    // the first selected one stays selected. It may also end with none selected.
    unsigned char implicit_flags = GP_SINGLE_BIT | GP_ZERO_OR_ONE_BIT;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element)
            continue;
        SmWidget *widget = element->widget;
        // An array has several elements in the table but must be counted and normalised once, at
        // its first element.
        if (std::find(visited.begin(), visited.end(), widget) != visited.end())
            continue;
        visited.push_back(widget);
        auto *member = reinterpret_cast<GroupMember *>(ext_find(widget->head.ext, EXT_GROUP_MEMBER));
        if (!member || !member->group) {
            if (widget->type == WT_RADIO_BUTTON)
                normalise_member(widget, &implicit_flags);
            continue;
        }
        SmGroup *group = member->group;
        // A number above met means this is the group's first member. With A, B, C in slots 1 to 3
        // and a member of C coming first, C swaps with A: C becomes 1, A becomes 3 and B stays 2.
        // C's later members then fail this test and only add to its counts.
        if (group->number > met) {
            int slot = ++met;
            int old = group->number;
            std::swap(screen->groups[slot], screen->groups[old]);
            if (screen->groups[old])
                screen->groups[old]->number = old;
            group->number = slot;
            first_members[static_cast<std::size_t>(slot)] = widget;
            group->first_index = i;
            group->last_index = i;
            group->member_count = 0;
            group->total_occurrences = 0;
            // The mark has to start clear, or normalise_member would take the first member's
            // selection for a second one and drop it.
            group->flags &= static_cast<unsigned char>(~GP_MARK_BIT);
            if (edit_find_raw(group->head.ext, kEditCheckBoxGroup))
                group->flags |= GP_BOX_BIT;
        }
        group->member_count++;
        // Field numbers are table index plus one, so subtracting one gives the index. Taking the
        // largest covers members whose elements are interleaved with those of other widgets.
        int last = widget_last_element(widget)->field_no - 1;
        if (last > group->last_index)
            group->last_index = last;
        member->occurrences = member_occurrences(widget);
        long total = static_cast<long>(group->total_occurrences) + member->occurrences;
        group->total_occurrences = total > INT_MAX ? INT_MAX : static_cast<int>(total);
        if (group->flags & GP_SINGLE_BIT)
            normalise_member(widget, &group->flags);
    }
    // The mark served only the pass above and is cleared here. A group that ended without a mark
    // has no selection; unless it allows zero or one, the first occurrence of its first member is
    // selected.
    for (int g = 1; g <= met; g++) {
        SmGroup *group = screen->groups[g];
        if (!(group->flags & GP_SINGLE_BIT))
            continue;
        if (group->flags & GP_MARK_BIT)
            group->flags &= static_cast<unsigned char>(~GP_MARK_BIT);
        else if (!(group->flags & GP_ZERO_OR_ONE_BIT) && first_members[static_cast<std::size_t>(g)])
            occurrence_select(first_members[static_cast<std::size_t>(g)], 1, true);
    }
    // Slots above met hold groups without any member in the table. The screen's current group is
    // dropped before its record is freed, so no pointer to it remains there.
    for (int g = met + 1; g < screen->group_count; g++)
        if (screen->groups[g]) {
            if (screen->current_group == screen->groups[g]) {
                screen->current_group = nullptr;
                screen->current_group_no = 0;
            }
            free_group_record(screen->groups[g]);
            screen->groups[g] = nullptr;
        }
    // Slot 0 is not used for a group, so the count is one more than the number of groups.
    screen->group_count = met + 1;
    for (int g = 1; g <= met; g++) {
        SmGroup *group = screen->groups[g];
        // Each member's share is capped so that the sum cannot pass INT_MAX. With 3 members the
        // cap is 715827882 occurrences each. This total replaces the one accumulated in the first
        // pass.
        long cap = group->member_count > 0 ? INT_MAX / group->member_count : INT_MAX;
        long total = 0;
        for (SmWidget *widget : visited)
            if (GroupMember *member = widget_group_member(widget); member && member->group == group)
                total += std::min<long>(member->occurrences, cap);
        group->total_occurrences = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    }
    // The current group may have changed slots above, so its number is taken afresh from the
    // record.
    if (screen->current_group)
        screen->current_group_no = screen->current_group->number;
    screen_set_current(previous);
}

void screen_sort_fields(SmScreen *screen)
{
    if (!screen)
        return;
    // Compact first: slots emptied by a removal must not sort between fields.
    int kept = 0;
    for (int i = 0; i < screen->element_count; i++)
        if (screen->elements[i])
            screen->elements[kept++] = screen->elements[i];
    // The count is lowered before sorting so that the sort meets live elements only.
    screen->element_count = kept;
    // The screen manager's field order, the one the loader and the motion keys use too.
    manager_screen_sort_fields(screen);
    // Renumbering comes last because it finds the default and cancel buttons by the old numbers
    // that the elements still carry after the move.
    screen_renumber_specials(screen);
}

void screen_refresh_tables(SmScreen *screen)
{
    if (!screen)
        return;
    // Sorting goes first: the button edits, group ranges and table view lists below are all
    // derived from the new order and numbers.
    screen_sort_fields(screen);
    store_button_edit(screen, kEditDefaultButton, screen->default_button_field, screen->default_button_occ);
    store_button_edit(screen, kEditCancelButton, screen->cancel_button_field, screen->cancel_button_occ);
    screen_build_groups(screen);
    table_view_rebuild_members(screen);
    screen_build_name_index(screen);
    manager_screen_recolor(screen);
    sm_sync_reapply_all(screen);
    screen->flags |= SCR_REDRAW_ALL;
    display_mark_window_rect(screen);
}

void widget_free(SmWidget *widget)
{
    if (!widget)
        return;
    SmScreen *screen = widget->head.owner;
    if (widget->type == WT_TAB_CARD) {
        // The card leaves its deck (its exit and hide functions run while its objects are still
        // there, the deck's indices close up) and the objects on it go.
        manager_tabcard_destroy(widget);
    }
    // This and the following steps run while the widget's record is still whole, because they need
    // its address, name, elements or extensions.
    pi_control(PI_CTL_ARRAY_UNREGISTER, 0, widget);
    if (screen && screen->pi_last_widget == widget)
        screen->pi_last_widget = nullptr;
    if (screen && obj_name(widget)) {
        // The index is only invalidated here; screen_refresh_tables builds it again.
        if (screen->name_index_count >= 0)
            screen_name_index_invalidate(screen);
    }
    // A block screen's bindings point at its widgets: they are looked up again.
    ldb_widget_renamed(widget);
    obj_release_attachments(widget);
    // The widget's elements lie in one array starting at first. If the cursor's element is among
    // them, the screen forgets it and asks for the cursor to be recomputed, since the element goes
    // away with the widget.
    for (int i = 0; i < widget->element_count; i++) {
        SmElement *element = &widget->first[i];
        if (screen && screen->current_element == element) {
            screen->current_element = nullptr;
            screen->current_field = 0;
            screen->flags |= SCR_RECOMPUTE_CURSOR;
        }
        sm_ffree(element->data);
        element->data = nullptr;
    }
    // Has to run while the extension chain is intact, as the links of the view's list are stored
    // there.
    unlink_table_view_member(widget);
    if (widget->scroll)
        sm_scroll_store_release(widget->scroll);
    ext_detach(widget, EXT_GRID_COLUMN, true);
    ext_detach(widget, EXT_GROUP_MEMBER, true);
    sm_rw_ctrl(RW_OP_OBJECT_FREED, 0, widget, 0);
    widget_free_record(widget); // the record's own memory (its callbacks were told above)
}

void widget_remove(SmWidget *widget)
{
    if (!widget)
        return;
    SmScreen *screen = widget->head.owner;
    ext_detach(widget, EXT_GRID_COLUMN, true);
    display_mark_widget(widget);
    if (screen) {
        // Resolves a stored button number through the element table, so both checks must be made
        // before this widget's elements are taken out.
        auto owns = [&](int field_no) {
            SmWidget *owner = field_no > 0 ? screen_widget_of_field(screen, field_no) : nullptr;
            return owner == widget;
        };
        if (owns(screen->default_button_field))
            screen->default_button_field = screen->default_button_occ = 0;
        if (owns(screen->cancel_button_field))
            screen->cancel_button_field = screen->cancel_button_occ = 0;
        // Closes the gaps in place and keeps the order of the remaining elements. An array widget
        // loses all of its elements in this single pass.
        int kept = 0;
        for (int i = 0; i < screen->element_count; i++) {
            SmElement *element = screen->elements[i];
            if (element && element->widget == widget) {
                // The timer is cleared under the number of the slot held before compaction, i + 1,
                // not under the index the remaining elements move to.
                if (screen->window_id)
                    manager_fld_timer_clear(screen->window_id, i + 1);
                continue;
            }
            screen->elements[kept++] = element;
        }
        // Clears the leftover tail, which would otherwise repeat pointers already moved down or
        // point at elements about to be freed.
        for (int i = kept; i < screen->element_count; i++)
            screen->elements[i] = nullptr;
        // The remaining elements keep their old field numbers here. The later refresh needs them
        // to find the default and cancel buttons again.
        screen->element_count = kept;
    }
    widget_free(widget);
}

void group_delete(SmGroup *group)
{
    if (!group)
        return;
    SmScreen *screen = group->head.owner;
    // Looking only at first elements visits each widget once. Memberships are detached before the
    // group is freed, so no widget in the table still refers to it.
    for (int i = 0; screen && i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element))
            continue;
        auto *member = reinterpret_cast<GroupMember *>(ext_find(element->widget->head.ext, EXT_GROUP_MEMBER));
        if (member && member->group == group) {
            ext_detach(element->widget, EXT_GROUP_MEMBER, true);
            display_mark_widget(element->widget);
        }
    }
    if (screen) {
        if (screen->current_group == group) {
            screen->current_group = nullptr;
            screen->current_group_no = 0;
        }
        // Slot 0 means the group is not in the table; then nothing is shifted, but the record is
        // still freed below.
        int slot = 0;
        for (int g = 1; g < screen->group_count; g++)
            if (screen->groups[g] == group)
                slot = g;
        if (slot) {
            // With 5 as count and slot 2 deleted, slots 3 and 4 move to 2 and 3 and take those
            // numbers, the count becomes 4 and slot 4 is emptied.
            for (int g = slot; g + 1 < screen->group_count; g++) {
                screen->groups[g] = screen->groups[g + 1];
                if (screen->groups[g])
                    screen->groups[g]->number = g;
            }
            screen->groups[--screen->group_count] = nullptr;
            // The current group may have been one of those shifted down.
            if (screen->current_group)
                screen->current_group_no = screen->current_group->number;
        }
    }
    free_group_record(group);
}

void table_view_detach_members(SmTableView *view)
{
    if (!view)
        return;
    // The head is cleared first and the chain followed from a local pointer. Each successor is
    // read before the extension that holds it is detached.
    SmWidget *widget = view->first_member;
    view->first_member = nullptr;
    while (widget) {
        auto *member = reinterpret_cast<TableViewMember *>(ext_find(widget->head.ext, EXT_TABLE_VIEW));
        SmWidget *next = member ? member->next_member : nullptr;
        ext_detach(widget, EXT_TABLE_VIEW, true);
        widget = next;
    }
}

void table_view_free(SmTableView *view)
{
    if (!view)
        return;
    SmScreen *screen = view->head.owner;
    // Unlinks the view from its screen's list through the address of the link that points at it,
    // so the first view needs no special case. A view without an owner or not in the list is
    // simply freed.
    if (auto *list = screen ? reinterpret_cast<TableViewList *>(ext_find(screen->head.ext, EXT_TABLE_VIEW)) : nullptr) {
        SmTableView **link = &list->first;
        while (*link && *link != view)
            link = &(*link)->next;
        if (*link)
            *link = view->next;
    }
    obj_release_attachments(view);
    // Members keep a pointer to the view in their extensions, so they must be detached before the
    // record goes.
    table_view_detach_members(view);
    ext_free_chain(&view->head.ext);
    sm_ffree(view);
}

void table_view_rebuild_members(SmScreen *screen)
{
    if (!screen)
        return;
    // The view named in each widget's extension decides membership; the linked lists are derived
    // from it and rebuilt from nothing. Members are collected in element table order, so the table
    // must be sorted beforehand.
    std::vector<std::pair<SmWidget *, SmTableView *>> members;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element))
            continue;
        if (auto *member = reinterpret_cast<TableViewMember *>(ext_find(element->widget->head.ext, EXT_TABLE_VIEW)))
            members.emplace_back(element->widget, member->view);
    }
    for (SmTableView *view = screen_table_views(screen); view; view = view->next)
        view->first_member = nullptr;
    // Appending in field order keeps each list in field order.
    std::vector<SmWidget **> tails;
    for (auto &[widget, view] : members) {
        auto *member = reinterpret_cast<TableViewMember *>(ext_find(widget->head.ext, EXT_TABLE_VIEW));
        // The old link must be cut before the widget is appended. Otherwise the walk to the tail
        // would run on into the previous order, possibly in a circle.
        member->next_member = nullptr;
        SmWidget **link = &view->first_member;
        while (*link) {
            auto *next = reinterpret_cast<TableViewMember *>(ext_find((*link)->head.ext, EXT_TABLE_VIEW));
            link = &next->next_member;
        }
        *link = widget;
    }
}

void label_delete(SmLabel *label)
{
    if (!label)
        return;
    SmScreen *screen = label->head.owner;
    // Without an owning screen the link starts null and the search is skipped; the label is still
    // freed.
    for (SmLabel **link = screen ? &screen->labels : nullptr; link && *link; link = &(*link)->next)
        if (*link == label) {
            *link = label->next;
            break;
        }
    // The redraw span is taken from the label's position and length, so it is marked before the
    // record is freed.
    if (screen)
        display_mark_window_span(screen, label->row, label->col, label->length);
    label_free_record(label);
}

void area_delete(SmArea *area)
{
    if (!area)
        return;
    manager_grid_area_release(area);
    SmScreen *screen = area->head.owner;
    for (SmArea **link = screen ? &screen->areas : nullptr; link && *link; link = &(*link)->next)
        if (*link == area) {
            *link = area->next;
            break;
        }
    // A grid's columns go back into the screen's layout; a deck's cards lose their deck.
    for (int i = 0; screen && i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element))
            continue;
        SmWidget *widget = element->widget;
        auto *column = reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN));
        if (column && column->grid == area)
            ext_detach(widget, EXT_GRID_COLUMN, true);
        auto *card = reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD));
        // Cards are matched by the address of the deck extension inside the area, not by the area
        // itself, and the link is cut before that extension goes with the record.
        auto *deck = reinterpret_cast<TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK));
        if (card && deck && card->deck == deck)
            card->deck = nullptr;
    }
    // Rows and columns are inclusive, hence the plus one: columns 5 to 9 mark a span of 5.
    if (screen)
        for (int r = area->first_row; r <= area->last_row; r++)
            display_mark_window_span(screen, r, area->first_col, area->last_col - area->first_col + 1);
    area_free_record(area);
}

// An answer of 1 tells the caller that field order, numbers or groups are out of date and
// screen_refresh_tables has to run. It can be called once after several deletions. Answer 0 needs
// no refresh and also covers a null object.
int obj_delete_by_kind(int kind, void *object)
{
    if (!object)
        return 0;
    switch (kind) {
    case SM_OBJ_GROUP:
        group_delete(static_cast<SmGroup *>(object));
        return 1;
    case SM_OBJ_WIDGET:
    case SM_OBJ_WIDGET_LIKE:
        widget_remove(static_cast<SmWidget *>(object));
        return 1;
    case SM_OBJ_LABEL: label_delete(static_cast<SmLabel *>(object)); return 0;
    case SM_OBJ_AREA: area_delete(static_cast<SmArea *>(object)); return 0;
    case SM_OBJ_SYNC_GROUP: sm_sync_group_free(static_cast<SyncGroup *>(object)); return 0;
    case SM_OBJ_TABLE_VIEW: table_view_free(static_cast<SmTableView *>(object)); return 0;
    case SM_OBJ_REPORT: sm_rw_ctrl(RW_OP_DELETE_NODE, 0, object, 0); return 0;
    // A kind without a case here frees nothing, and the answer does not tell this apart from a
    // deletion that needs no refresh.
    default: return 0;
    }
}
