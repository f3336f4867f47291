// Laying objects onto a screen record (see obj_build.h). Failures leave the screen as it was.
#include "screen/objects/obj_build.h"

#include "screen/objects/edit_fields.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace {

// Makes objects with obj_new, fills them in and only then links them into the screen's element
// table, position-ordered lists, group table or extension lists. Element slots must exist before a
// widget is made: screen_elements_reserve grows the table and widget_new takes free entries in it.
// Memberships are extension records hung on the widget, while the group, view or scroll ring is
// updated beside them. A scroll record has to be there before sync_group_link, and
// group_add_member counts differently once it exists.
int position(int row, int col) { return row * 256 + col; }

// Clamps instead of wrapping, since positions are stored in one byte: 300 becomes 255 and -4
// becomes 0.
unsigned char byte_of(int value) { return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value); }

} // namespace

// The count is the total wanted, not the number to add, and a smaller one leaves the table as it
// is. After growth the table may lie elsewhere, so pointers into the old one must not be kept.
int screen_elements_reserve(SmScreen *screen, int count)
{
    if (!screen || count < 0)
        return -1;
    if (count <= screen->element_count)
        return 0;
    auto *table = static_cast<SmElement **>(sm_resize_block(
        screen->elements, sizeof(SmElement *) * static_cast<std::size_t>(screen->element_count),
        sizeof(SmElement *) * static_cast<std::size_t>(count)));
    if (!table)
        return -1;
    // A null entry is what widget_new_fields takes for a free field number, so the added part has
    // to be cleared.
    for (int i = screen->element_count; i < count; i++)
        table[i] = nullptr;
    screen->elements = table;
    screen->element_count = count;
    return 0;
}

SmWidget *widget_new(SmScreen *screen, int first_field, int count, int row, int col,
                     int row_step, int col_step, int length, int type)
{
    // The last number taken must still lie in the table: with 10 entries and 3 elements,
    // first_field may be at most 8, giving 8, 9 and 10.
    if (!screen || count < 1 || count > 255 || first_field < 1 ||
        first_field > screen->element_count - count + 1)
        return nullptr;
    int fields[255];
    for (int i = 0; i < count; i++)
        fields[i] = first_field + i;
    return widget_new_fields(screen, fields, count, row, col, row_step, col_step, length, type);
}

SmWidget *widget_new_fields(SmScreen *screen, const int *fields, int count, int row, int col,
                            int row_step, int col_step, int length, int type)
{
    if (!screen || !fields || count < 1 || count > 255 || length < 1 || length > 255)
        return nullptr;
    // All numbers are checked before anything is allocated. The inner loop is needed because the
    // table is filled only at the end, so 5 given twice would pass the test for a free entry both
    // times.
    for (int i = 0; i < count; i++) {
        if (fields[i] < 1 || fields[i] > screen->element_count || screen->elements[fields[i] - 1])
            return nullptr;
        for (int j = 0; j < i; j++)
            if (fields[j] == fields[i])
                return nullptr;
    }
    auto *widget = static_cast<SmWidget *>(obj_new(SM_OBJ_WIDGET, screen));
    if (!widget)
        return nullptr;
    // The elements of a widget are one block, so element i + 1 directly follows element i whatever
    // field numbers they have.
    widget->first = static_cast<SmElement *>(sm_zalloc(sizeof(SmElement) * count));
    bool ok = widget->first != nullptr;
    for (int i = 0; ok && i < count; i++) {
        SmElement &element = widget->first[i];
        element.data = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(length)));
        if (!element.data) {
            ok = false;
            break;
        }
        // The buffer is exactly length bytes without a terminating zero, so it has to be read and
        // copied by length, not as a string.
        std::memset(element.data, ' ', static_cast<std::size_t>(length));
        // Steps count from the first element: row 3 with a row_step of 2 gives rows 3, 5 and 7.
        element.row = byte_of(row + i * row_step);
        element.col = byte_of(col + i * col_step);
        element.field_no = fields[i];
        element.widget = widget;
    }
    // No table entry points at the new elements yet, so a failure here is undone by freeing the
    // buffers, the block and the widget.
    if (!ok) {
        if (widget->first)
            for (int i = 0; i < count; i++)
                sm_ffree(widget->first[i].data);
        sm_ffree(widget->first);
        sm_ffree(widget);
        return nullptr;
    }
    // Both casts keep the value, as length and count were limited to 255 on entry.
    widget->length = static_cast<unsigned char>(length);
    widget->element_count = static_cast<unsigned char>(count);
    widget->type = static_cast<unsigned char>(type);
    // The entries point into the widget's own block, which therefore must not move or be freed
    // while they stand.
    for (int i = 0; i < count; i++)
        screen->elements[fields[i] - 1] = &widget->first[i];
    screen_name_index_invalidate(screen); // a name index no longer covers every widget
    return widget;
}

SmLabel *label_insert(SmScreen *screen, int row, int col, const char *text, unsigned attr)
{
    if (!screen)
        return nullptr;
    std::size_t length = text ? std::strlen(text) : 0;
    // The length is kept in one byte, so longer text is cut to 255 characters.
    if (length > 255)
        length = 255;
    auto *label = static_cast<SmLabel *>(obj_new(SM_OBJ_LABEL, screen));
    if (!label)
        return nullptr;
    label->text = static_cast<char *>(sm_fmalloc(length + 1));
    if (!label->text) {
        sm_ffree(label);
        return nullptr;
    }
    std::memcpy(label->text, text ? text : "", length);
    label->text[length] = '\0';
    label->row = byte_of(row);
    label->col = byte_of(col);
    label->length = static_cast<unsigned char>(length);
    label->attr = attr;
    SmLabel **link = &screen->labels;
    // The key is row * 256 + column, so row 2, column 5 (517) sorts before row 3, column 0 (768).
    // Because of the <=, a text at an occupied position goes behind those already there.
    while (*link && position((*link)->row, (*link)->col) <= position(label->row, label->col))
        link = &(*link)->next;
    label->next = *link;
    *link = label;
    return label;
}

SmArea *area_insert(SmScreen *screen, int first_row, int first_col, int last_row, int last_col,
                    unsigned attr)
{
    if (!screen)
        return nullptr;
    auto *area = static_cast<SmArea *>(obj_new(SM_OBJ_AREA, screen));
    if (!area)
        return nullptr;
    area->first_row = byte_of(first_row);
    area->first_col = byte_of(first_col);
    area->last_row = byte_of(last_row);
    area->last_col = byte_of(last_col);
    area->attr = attr;
    area->style = 1;
    // With a single row neither branch applies, and the flags stay as obj_new left them.
    if (first_row != last_row && first_col != last_col)
        area->flags = AREA_BOX;
    else if (first_row != last_row)
        area->flags = AREA_VLINE;
    SmArea **link = &screen->areas;
    int at = position(area->first_row, area->first_col);
    // Ordered by the first corner alone; areas that share it keep the order in which they were
    // inserted.
    while (*link && position((*link)->first_row, (*link)->first_col) <= at)
        link = &(*link)->next;
    area->next = *link;
    *link = area;
    return area;
}

SmGroup *group_new(SmScreen *screen, unsigned char flags)
{
    // Slot 0 of the table is counted but never given to a group, so a usable screen has a
    // group_count of at least 1.
    if (!screen || screen->group_count < 1)
        return nullptr;
    auto *group = static_cast<SmGroup *>(obj_new(SM_OBJ_GROUP, screen));
    if (!group)
        return nullptr;
    // The table may not exist although group_count is already 1; the old size is then 0 and the
    // earlier slots are cleared below.
    auto *table = static_cast<SmGroup **>(sm_resize_block(
        screen->groups, sizeof(SmGroup *) * static_cast<std::size_t>(screen->groups ? screen->group_count : 0),
        sizeof(SmGroup *) * static_cast<std::size_t>(screen->group_count + 1)));
    if (!table) {
        sm_ffree(group);
        return nullptr;
    }
    if (!screen->groups)
        for (int g = 0; g < screen->group_count; g++)
            table[g] = nullptr;
    screen->groups = table;
    // A group's number is its index in the table, so the slot and the number have to stay in step.
    group->number = screen->group_count;
    group->flags = flags;
    // One past the last element index, so the index of a member that joins is lower.
    group->first_index = screen->element_count;
    table[screen->group_count++] = group;
    return group;
}

int group_add_member(SmGroup *group, SmWidget *widget)
{
    // A widget carries at most one group membership; a second one is refused before anything
    // changes.
    if (!group || !widget || ext_find(widget->head.ext, EXT_GROUP_MEMBER))
        return -1;
    auto *member = reinterpret_cast<GroupMember *>(ext_new(EXT_GROUP_MEMBER, sizeof(GroupMember)));
    if (!member)
        return -1;
    member->group = group;
    // A scrolling array counts with its maximum, a plain one with its elements: 5 lines on screen
    // over 100 occurrences count as 100.
    member->occurrences = widget->scroll ? widget->scroll->store.maximum : widget->element_count;
    ext_attach(widget, &member->ext);
    // Field numbers start at 1, the group's index range at 0: fields 4 to 6 extend the range to 3
    // to 5.
    int first = widget_first_field(widget) - 1;
    int last = widget_last_element(widget)->field_no - 1;
    if (group->member_count == 0 || first < group->first_index)
        group->first_index = first;
    if (last > group->last_index)
        group->last_index = last;
    group->member_count++;
    long total = static_cast<long>(group->total_occurrences) + member->occurrences;
    group->total_occurrences = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    return 0;
}

SmTableView *screen_table_views(SmScreen *screen)
{
    if (!screen)
        return nullptr;
    // The same extension type has two uses: on a screen it is the head of the list of views, on a
    // widget its membership in one view.
    auto *list = reinterpret_cast<TableViewList *>(ext_find(screen->head.ext, EXT_TABLE_VIEW));
    return list ? list->first : nullptr;
}

SmTableView *table_view_new(SmScreen *screen)
{
    if (!screen)
        return nullptr;
    // The list head stays on the screen even when the view cannot be made; an empty list then
    // reads as no views.
    auto *list = reinterpret_cast<TableViewList *>(
        ext_get_or_add(screen, EXT_TABLE_VIEW, sizeof(TableViewList)));
    if (!list)
        return nullptr;
    auto *view = static_cast<SmTableView *>(obj_new(SM_OBJ_TABLE_VIEW, screen));
    if (!view)
        return nullptr;
    SmTableView **link = &list->first;
    while (*link)
        link = &(*link)->next;
    *link = view;
    return view;
}

int table_view_add_member(SmTableView *view, SmWidget *widget)
{
    if (!view || !widget || ext_find(widget->head.ext, EXT_TABLE_VIEW))
        return -1;
    auto *member =
        reinterpret_cast<TableViewMember *>(ext_new(EXT_TABLE_VIEW, sizeof(TableViewMember)));
    if (!member)
        return -1;
    member->view = view;
    ext_attach(widget, &member->ext);
    // Members are chained through their own extension records, not through the widgets. Each
    // widget on the list must therefore keep its record until it is unlinked, or this walk has
    // nothing to follow.
    SmWidget **link = &view->first_member;
    while (*link) {
        auto *next = reinterpret_cast<TableViewMember *>(ext_find((*link)->head.ext, EXT_TABLE_VIEW));
        link = &next->next_member;
    }
    *link = widget;
    return 0;
}

SyncGroup *screen_sync_groups(SmScreen *screen)
{
    if (!screen)
        return nullptr;
    auto *list = reinterpret_cast<SyncGroupList *>(ext_find(screen->head.ext, EXT_SYNC_GROUPS));
    return list ? list->first : nullptr;
}

SyncGroup *sync_group_new(SmScreen *screen)
{
    if (!screen)
        return nullptr;
    auto *list = reinterpret_cast<SyncGroupList *>(
        ext_get_or_add(screen, EXT_SYNC_GROUPS, sizeof(SyncGroupList)));
    if (!list)
        return nullptr;
    auto *sync = static_cast<SyncGroup *>(obj_new(SM_OBJ_SYNC_GROUP, screen));
    if (!sync)
        return nullptr;
    SyncGroup **link = &list->first;
    while (*link)
        link = &(*link)->next;
    *link = sync;
    return sync;
}

ScrollRecord *widget_scroll_record(SmWidget *widget, int maximum)
{
    if (!widget)
        return nullptr;
    if (widget->scroll)
        return widget->scroll;
    // The record ends in a part sized by the element count, so it is allocated for this widget's
    // number of elements and does not fit a larger one.
    std::size_t size = offsetof(ScrollRecord, per_element) + widget->element_count + 52;
    auto *scroll = reinterpret_cast<ScrollRecord *>(ext_new(EXT_SCROLL, size));
    if (!scroll)
        return nullptr;
    // A maximum of 0 or less means no limit and is stored as INT_MAX.
    sm_scroll_record_init(&scroll->store, widget->element_count, widget_data_length(widget),
                          maximum > 0 ? maximum : INT_MAX);
    // A ring of one stands for an array that is in no group; sync_group_link later splices it into
    // a larger ring.
    scroll->store.ring = &scroll->store;
    scroll->store.first_displayed = 1;
    scroll->store.field_number = widget->first->field_no;
    scroll->store.widget = widget;
    scroll->widget = widget;
    std::memcpy(scroll->store.attributes, widget->first->bits, sizeof scroll->store.attributes);
    // One less than the elements shown, 5 giving 4, but at least 1 so that a single line can still
    // advance.
    int increment = widget->element_count > 1 ? widget->element_count - 1 : 1;
    scroll->increment = static_cast<unsigned char>(increment);
    ext_attach(widget, &scroll->ext);
    widget->scroll = scroll;
    return scroll;
}

int sync_group_link(SyncGroup *group, SmWidget *widget)
{
    // The scroll record is a precondition, and an array in a group has to leave it before it can
    // join another.
    if (!group || !widget || !widget->scroll || widget->scroll->sync)
        return -1;
    ScrollRecord *scroll = widget->scroll;
    scroll->sync = group;
    if (!group->first_member) {
        group->first_member = scroll;
        scroll->store.ring = &scroll->store;
    } else {
        // Ring order is joining order: the new array goes just before the first one.
        ScrollStoreRecord *first = &group->first_member->store;
        // The walk stops at the array whose ring leads back to the first: A, B with C joining
        // becomes A, B, C and back to A.
        ScrollStoreRecord *last = first;
        while (last->ring && last->ring != first)
            last = last->ring;
        last->ring = &scroll->store;
        scroll->store.ring = first;
    }
    group->member_count++;
    return 0;
}
