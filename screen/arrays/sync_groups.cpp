// Synchronised groups: arrays that scroll together, hold the same number of occurrences and
// share their maximum, page step and circular mode. The members of a group form the ring of
// their scroll records in rising order of first field number; the group's first member is the
// one with the lowest. The group keeps its settings in its scrolling words: element count,
// maximum, page step and flags (0 while it has none).
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "screen/arrays/array_slots.h"
#include "screen/objects/open_screens.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/property_slots.h"
#include "vnt/sm_options.h"
#include "vnt/pr_compat.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/rules/rules.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"

namespace {


// The ring runs through the store records; these step along it by scroll records.
ScrollRecord *next_of(const ScrollRecord *scroll)
{
    const ScrollStoreRecord *next = scroll->store.ring;
    SmWidget *widget = next ? static_cast<SmWidget *>(next->widget) : nullptr;
    return widget && widget->scroll ? widget->scroll : const_cast<ScrollRecord *>(scroll);
}

void set_next(ScrollRecord *scroll, ScrollRecord *next)
{
    scroll->store.ring = &next->store;
}

enum { kElements = 0, kMaximum = 1, kPageStep = 2, kFlags = 3 };

bool has_settings(const SyncGroup *group)
{
    return group->sync_words[kElements] > 0;
}

// Takes a scroll record out of its ring, leaving it alone.
void unlink_ring(ScrollRecord *scroll)
{
    if (!next_of(scroll) || next_of(scroll) == scroll) {
        set_next(scroll, scroll);
        return;
    }
    ScrollRecord *before = next_of(scroll);
    int guard = 0;
    while (next_of(before) != scroll && guard++ < 4096)
        before = next_of(before);
    if (next_of(before) == scroll)
        set_next(before, next_of(scroll));
    set_next(scroll, scroll);
}

// Links a lone scroll record into a group's ring in rising order of first field number.
void link_ring(SyncGroup *group, ScrollRecord *scroll)
{
    ScrollRecord *first = group->first_member;
    int field = widget_first_field(scroll->widget);
    if (!first) {
        group->first_member = scroll;
        set_next(scroll, scroll);
        return;
    }
    // The member after which it goes: the last one whose field number is below it.
    ScrollRecord *after = nullptr;
    ScrollRecord *member = first;
    do {
        if (widget_first_field(member->widget) < field)
            after = member;
        member = next_of(member);
    } while (member != first);
    if (!after) {
        // It becomes the first: it goes after the last member.
        ScrollRecord *last = first;
        while (next_of(last) != first)
            last = next_of(last);
        set_next(last, scroll);
        set_next(scroll, first);
        group->first_member = scroll;
    } else {
        set_next(scroll, next_of(after));
        set_next(after, scroll);
    }
}

// The most rows an array can show: a grid column as many as its grid can show, another array
// the rows of its screen from its first row on (unlimited with a presentation driver, which lays
// the widget out itself).
int array_rows_room(const SmWidget *widget)
{
    if (SmArea *grid = array_view_widget_grid(widget))
        return array_view_grid_max_rows(grid);
    if (pi_control_installed())
        return INT_MAX;
    const SmScreen *screen = widget->head.owner;
    return screen && widget->first ? screen->rows - widget->first->row : 0;
}

bool array_has_rows(const SmWidget *widget, int rows)
{
    return rows <= array_rows_room(widget);
}

// The member widgets of a group in ring order.
std::vector<SmWidget *> group_members(const SyncGroup *group)
{
    std::vector<SmWidget *> members;
    if (ScrollRecord *first = group->first_member) {
        ScrollRecord *member = first;
        do {
            members.push_back(member->widget);
            member = next_of(member);
        } while (member != first && members.size() < 4096);
    }
    return members;
}

} // namespace

SyncGroup *sm_sync_group_new(SmScreen *screen, const char *name)
{
    if (!screen)
        return nullptr;
    SyncGroup *group = sync_group_new(screen);
    if (!group)
        return nullptr;
    const char *chosen = name && *name ? name : screen_unique_name(screen, "sync");
    if (chosen)
        edit_set_str(group, 1, chosen);
    return group;
}

SyncGroup *sm_sync_group_find(const char *name, SmScreen *screen)
{
    if (!name || !screen)
        return nullptr;
    for (SyncGroup *group = screen_sync_groups(screen); group; group = group->next) {
        const char *own = obj_name(group);
        if (own && std::strcmp(own, name) == 0)
            return group;
    }
    return nullptr;
}

void sm_sync_remove_array(SmWidget *widget)
{
    ScrollRecord *scroll = widget ? widget->scroll : nullptr;
    if (!scroll)
        return;
    if (SyncGroup *group = scroll->sync) {
        pi_control(PI_CTL_ARRAY_CHANGED_10, 0, widget);
        if (group->first_member == scroll)
            group->first_member = next_of(scroll) != scroll ? next_of(scroll) : nullptr;
        scroll->sync = nullptr;
        if (group->member_count > 0)
            group->member_count--;
    }
    unlink_ring(scroll);
}

int sm_sync_add_array(SyncGroup *group, SmWidget *widget)
{
    if (!group || !widget)
        return -1;
    switch (widget->type) {
    case WT_OPTION_MENU:
    case WT_COMBO_BOX:
    case WT_HORIZONTAL_SCALE:
    case WT_VERTICAL_SCALE:
        return -1;
    default:
        break;
    }
    if (group->head.owner != widget->head.owner)
        return -1;
    bool settled = has_settings(group);
    if (settled && widget->element_count != group->sync_words[kElements]) {
        // The array takes the group's height when its screen has the rows for it.
        int wanted = group->sync_words[kElements];
        if (!array_has_rows(widget, wanted))
            return -2;
        if (prop_fset_widget(widget, FD_ASIZE, wanted) != 0 || widget->element_count != wanted)
            return -2;
    }
    ScrollRecord *scroll = widget->scroll;
    if (!scroll) {
        scroll = widget_scroll_record(widget, widget->element_count);
        if (!scroll)
            return -1;
        if (group->first_member) {
            scroll->store.flags = group->first_member->store.flags;
            scroll->increment = group->first_member->increment;
        }
    }
    if (!scroll->store.store_private && sm_scroll_store_init(scroll) < 0)
        return -1;
    if (scroll->sync || next_of(scroll) != scroll)
        sm_sync_remove_array(widget);

    if (settled) {
        scroll->increment = static_cast<unsigned char>(group->sync_words[kPageStep]);
        scroll->store.flags = static_cast<unsigned char>((scroll->store.flags & ~SCROLL_CIRCULAR) |
                                                   (group->sync_words[kFlags] & SCROLL_CIRCULAR));
        // The array keeps the occurrences it holds; the group's maximum grows to them, so that
        // every member shares one maximum (a saved and reloaded group is the same group).
        if (scroll->store.count > group->sync_words[kMaximum]) {
            group->sync_words[kMaximum] = scroll->store.count;
            for (SmWidget *member : group_members(group))
                if (member->scroll && member->scroll->store.maximum != scroll->store.count)
                    sm_array_set_maximum(member->scroll, scroll->store.count);
        }
        if (scroll->store.maximum != group->sync_words[kMaximum])
            sm_array_set_maximum(scroll, group->sync_words[kMaximum]);
        if (ScrollRecord *first = group->first_member) {
            // The smaller count grows to the larger, and the array shows what the group shows.
            if (scroll->store.count < first->store.count)
                sm_sync_set_count(scroll, first->store.count);
            else if (first->store.count < scroll->store.count)
                sm_sync_set_count(first, scroll->store.count);
            sm_array_scroll_on(widget->head.owner, widget_first_field(widget), first->store.first_displayed, -1);
        }
    } else {
        group->sync_words[kElements] = widget->element_count;
        group->sync_words[kMaximum] = scroll->store.maximum;
        // A word-wrapped array scrolls with a page step of 0 (a screen file stores no other
        // array so); a group pages by at least one, as setting its page step says, or the
        // plain arrays joining it would take a step no file can hold for them.
        if (scroll->increment < 1)
            scroll->increment = static_cast<unsigned char>(widget->element_count > 1 ? widget->element_count - 1 : 1);
        group->sync_words[kPageStep] = scroll->increment;
        group->sync_words[kFlags] = scroll->store.flags & SCROLL_CIRCULAR;
    }
    link_ring(group, scroll);
    scroll->sync = group;
    group->member_count++;
    return 0;
}

int sm_sync_group_set(SyncGroup *group, int what, int value)
{
    if (!group)
        return -1;
    if (what >= 1 && what <= 3 && value < 1)
        return -1;
    switch (what) {
    case 1: {
        if (value > sm_sync_group_min(group))
            return -1;
        group->sync_words[kElements] = value;
        if (group->sync_words[kMaximum] < value)
            group->sync_words[kMaximum] = value;
        int most = value > 1 ? value - 1 : 1;
        if (group->sync_words[kPageStep] < 1 || group->sync_words[kPageStep] > most)
            group->sync_words[kPageStep] = group->sync_words[kPageStep] < 1 ? 1 : most;
        break;
    }
    case 2:
        if (value < group->sync_words[kElements])
            return -1;
        group->sync_words[kMaximum] = value;
        break;
    case 3: {
        int most = group->sync_words[kElements] > 1 ? group->sync_words[kElements] - 1 : 1;
        group->sync_words[kPageStep] = value > most ? most : value;
        break;
    }
    case 4:
        group->sync_words[kFlags] = value ? SCROLL_CIRCULAR : 0;
        break;
    default:
        return -1;
    }
    if (what == 2) {
        int counts = 0;
        for (SmWidget *widget : group_members(group))
            if (widget->scroll->store.count > counts)
                counts = widget->scroll->store.count;
        if (group->sync_words[kMaximum] < counts)
            group->sync_words[kMaximum] = counts;
    }
    int result = sm_sync_reapply(group);
    // Every grid whose columns are members takes the group's values, once.
    std::vector<SmArea *> grids;
    for (SmWidget *widget : group_members(group)) {
        SmArea *grid = array_view_widget_grid(widget);
        if (grid && std::find(grids.begin(), grids.end(), grid) == grids.end())
            grids.push_back(grid);
    }
    const int values[4] = {group->sync_words[kElements], group->sync_words[kMaximum], group->sync_words[kPageStep],
                           (group->sync_words[kFlags] & SCROLL_CIRCULAR) != 0};
    for (SmArea *grid : grids)
        array_view_grid_apply_sync(grid, values);
    return result;
}

int sm_sync_group_min(SyncGroup *group)
{
    int least = INT_MAX;
    for (SmWidget *widget : group ? group_members(group) : std::vector<SmWidget *>{})
        least = std::min(least, array_rows_room(widget));
    return least;
}

int sm_sync_reapply(SyncGroup *group)
{
    if (!group)
        return -1;
    // Every member is taken out and added again, which applies the group's values.
    std::vector<SmWidget *> members = group_members(group);
    for (SmWidget *widget : members)
        sm_sync_remove_array(widget);
    group->member_count = 0;
    int result = 0;
    for (SmWidget *widget : members)
        if (sm_sync_add_array(group, widget) != 0)
            result = -1;
    return result;
}

int sm_sync_reapply_all(SmScreen *screen)
{
    int result = 0;
    for (SyncGroup *group = screen ? screen_sync_groups(screen) : nullptr; group; group = group->next)
        if (sm_sync_reapply(group) != 0)
            result = -1;
    return result;
}

void sm_sync_order_rings(SmScreen *screen)
{
    for (SyncGroup *group = screen ? screen_sync_groups(screen) : nullptr; group; group = group->next) {
        std::vector<ScrollRecord *> ring;
        for (SmWidget *widget : group_members(group))
            ring.push_back(widget->scroll);
        if (ring.size() < 2)
            continue;
        std::stable_sort(ring.begin(), ring.end(), [](const ScrollRecord *a, const ScrollRecord *b) {
            return widget_first_field(a->widget) < widget_first_field(b->widget);
        });
        for (size_t i = 0; i < ring.size(); i++)
            set_next(ring[i], ring[(i + 1) % ring.size()]);
        group->first_member = ring.front();
    }
}

int sm_sync_max_occurs(ScrollRecord *scroll)
{
    if (!scroll)
        return 0;
    int most = 0;
    ScrollRecord *member = scroll;
    int guard = 0;
    do {
        int used = sm_array_last_used(member);
        if (used > most)
            most = used;
        member = next_of(member);
    } while (member != scroll && guard++ < 4096);
    return most;
}

SyncGroup *sm_sync_group_get(SmScreen *screen, const SyncGroup *model)
{
    if (!screen || !model)
        return nullptr;
    const char *name = obj_name(const_cast<SyncGroup *>(model));
    SyncGroup *same_name = name ? sm_sync_group_find(name, screen) : nullptr;
    if (!same_name && name) {
        void *object = screen_find_object(name, screen);
        if (object && obj_kind(object) != SM_OBJ_SYNC_GROUP)
            return nullptr; // the name belongs to another object of the screen
    }
    if (same_name && std::memcmp(same_name->sync_words, model->sync_words, sizeof model->sync_words) == 0)
        return same_name;
    SyncGroup *group = sync_group_new(screen);
    if (!group)
        return nullptr;
    if (const unsigned char *run = edit_list_data(model->head.ext)) {
        if (edit_list_attach(group, run, edit_run_length(run)) != 0) {
            sm_sync_group_free(group);
            return nullptr;
        }
    }
    if (same_name || !name) {
        const char *unique = screen_unique_name(screen, "sync");
        if (!unique || edit_set_str(group, 1, unique) != 0) {
            sm_sync_group_free(group);
            return nullptr;
        }
    }
    std::memcpy(group->sync_words, model->sync_words, sizeof group->sync_words);
    return group;
}

namespace {

// The arrays collected for one group: process-wide, one collection at a time.
struct SyncCollection {
    std::vector<SmWidget *> widgets;
    SyncGroup *join = nullptr;
};
SyncCollection collection;

bool collected(const SmWidget *widget)
{
    for (const SmWidget *each : collection.widgets)
        if (each == widget)
            return true;
    return false;
}

// Adds a widget to a group together with the other arrays of its ring, or of its group.
int bring_over(SyncGroup *group, SmWidget *widget)
{
    ScrollRecord *scroll = widget->scroll;
    if (scroll && scroll->sync == group)
        return 0;
    std::vector<SmWidget *> arrays;
    if (scroll && scroll->sync) {
        arrays = group_members(scroll->sync);
    } else if (scroll) {
        ScrollRecord *member = scroll;
        do {
            arrays.push_back(member->widget);
            member = next_of(member);
        } while (member != scroll && arrays.size() < 4096);
    } else {
        arrays.push_back(widget);
    }
    int result = 0;
    for (SmWidget *each : arrays)
        if (sm_sync_add_array(group, each) != 0)
            result = -1;
    return result;
}

} // namespace

int sm_sync_collect(SmWidget *widget)
{
    if (!widget || !widget->first)
        return -1;
    if (collected(widget))
        return 0;
    ScrollRecord *scroll = widget->scroll;
    if (collection.widgets.empty()) {
        if (!scroll) {
            scroll = widget_scroll_record(widget, widget->element_count);
            if (!scroll)
                return -1;
            if (!scroll->store.store_private && sm_scroll_store_init(scroll) < 0)
                return -1;
        }
        collection.widgets.push_back(widget);
        collection.join = scroll->sync;
        return 0;
    }
    SmWidget *first = collection.widgets.front();
    if (widget->element_count != first->element_count)
        return -2;
    if (scroll && first->scroll &&
        ((scroll->store.flags ^ first->scroll->store.flags) & SCROLL_CIRCULAR))
        return -2;
    collection.widgets.push_back(widget);
    return 0;
}

int sm_sync_commit(int discard)
{
    std::vector<SmWidget *> widgets;
    widgets.swap(collection.widgets);
    SyncGroup *group = collection.join;
    collection.join = nullptr;
    if (discard || widgets.empty())
        return 0;
    if (!group) {
        group = sm_sync_group_new(widgets.front()->head.owner, nullptr);
        if (!group)
            return -1;
    }
    int result = 0;
    for (SmWidget *widget : widgets)
        if (bring_over(group, widget) != 0)
            result = -1;
    return result;
}

void sm_sync_group_free(SyncGroup *group)
{
    if (!group)
        return;
    while (group->first_member)
        sm_sync_remove_array(group->first_member->widget);
    SmScreen *screen = group->head.owner;
    auto *list = reinterpret_cast<SyncGroupList *>(ext_find(screen->head.ext, EXT_SYNC_GROUPS));
    if (list) {
        SyncGroup **link = &list->first;
        while (*link && *link != group)
            link = &(*link)->next;
        if (*link)
            *link = group->next;
        if (!list->first)
            ext_detach(screen, EXT_SYNC_GROUPS, true);
    }
    obj_release_attachments(group);
    ext_free_chain(&group->head.ext);
    sm_ffree(group);
}

namespace {

// Whether validation leaves a whole array alone: its template is protected from validation, or
// it is a member of a selection group (which validates as a group).
bool array_skips_validation(const ScrollRecord *scroll)
{
    return (scroll->store.attributes[3] & PROT_VALID) || widget_group_member(scroll->widget);
}

// Whether an array's occurrences are left out by field validation.
bool array_not_validated(const SmWidget *widget)
{
    if (widget->first->bits[1] & B1_MENU)
        return true;
    bool button_or_list = widget->type == WT_PUSH_BUTTON || widget->type == WT_LIST_BOX;
    return button_or_list && !(pr_qel7_word() & PR_QEL7_VALIDATE_PUSHBUTTONS) && !widget_group_member(widget);
}

// An occurrence on screen is judged by its element; one in the store by its own protection
// when it has one, else by the array-wide nibble.
bool protected_from_validation(ScrollRecord *array, int field_no, int k)
{
    if (widget_element_showing(array->widget, k) != 0)
        return occ_protected(field_no, k, PROT_VALID) != 0;
    ScrollStoreRecord *core = array_store_of(array);
    if (!core || k > core->count)
        return (array->store.attributes[2] & PROT_VALID) != 0;
    ScrollOccurrence occurrence{};
    occurrence.occurrence = k;
    if (sm_scroll_get_occ(core, &occurrence) < 0)
        return false;
    sm_scroll_occ_free(&occurrence);
    const unsigned char *attributes = occurrence.attributes;
    int protection = (attributes[2] & ATTR2_OPROTECT) ? attributes[3] & ATTR3_PROTECTION : attributes[2] & 0x0f;
    return (protection & PROT_VALID) != 0;
}

} // namespace

int sm_sync_validate(ScrollRecord *scroll, int from, int to)
{
    if (!scroll || !scroll->widget || from < 1)
        return 0;
    std::vector<ScrollRecord *> ring;
    ScrollRecord *member = scroll;
    do {
        ring.push_back(member);
        member = next_of(member);
    } while (member != scroll && ring.size() < 4096);
    std::sort(ring.begin(), ring.end(), [](const ScrollRecord *a, const ScrollRecord *b) {
        return widget_first_field(a->widget) < widget_first_field(b->widget);
    });
    // One call per ring does the work: the first array's for a walk from the top, else the last's.
    if (scroll != (from == 1 ? ring.front() : ring.back()))
        return 0;
    bool all_skip = std::all_of(ring.begin(), ring.end(), array_skips_validation);
    if (all_skip) {
        int last_shown = sm_last_displayed(scroll);
        if (from != 1 || last_shown >= to)
            return 0;
        to = last_shown;
    }
    SmScreen *screen = scroll->widget->head.owner;
    SmScreen *previous = sm_cur_screen;
    if (screen)
        sm_cur_screen = screen;
    int result = 0;
    for (int k = from; k <= to && result == 0; k++) {
        for (ScrollRecord *array : ring) {
            SmWidget *widget = array->widget;
            if (array_not_validated(widget))
                continue;
            int field_no = widget_first_field(widget);
            if (protected_from_validation(array, field_no, k))
                continue;
            if (fval_occ(field_no, k, 3) < 0) {
                result = -1;
                break;
            }
        }
    }
    sm_cur_screen = previous;
    return result;
}
