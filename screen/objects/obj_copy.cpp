// Creating and copying objects while the program runs: scrolling arrays made from plain ones,
// copies of widgets, groups, table views, display texts and boxes into a screen or container,
// moving objects, and the exported copy and delete operations by object id or name.
//
// A copy either comes out whole or not at all: every record made for a failed copy is freed.
// Copies keep a source's group and table-view membership by name in the target screen, so
// members copied one after the other stay together.
#include "screen/objects/obj_lifecycle.h"

#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/tab_deck_layout.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/property_slots.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/oprop.h"
#include "screen/rules/rules.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_options.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The copy and delete calls by name turn names into ids, and copy_object and delete_object do the
// work. A copy passes through placement (does the container take it), fit (where it goes),
// obj_copy_by_kind (the copy itself) and last the joining to a card, grid or deck. widget_copy
// builds in a fixed order, because later steps need the edits, buffers and scroll record of
// earlier ones. The current screen is shared state: code that switches it puts the previous one
// back on its way out.
constexpr int kGroupNameMax = 252;
constexpr int kTableViewNameMax = 31;
constexpr std::uint16_t kStateMovedByPresentation = 0x200;
constexpr int kNoDestroy = -10;

// Deletes objects of the kinds that obj_kind_is_foreign names; while it is null, deleting one
// answers kNoDestroy.
ObjForeignDestroy foreign_destroy;

int copy_edit_list(void *target, void *source)
{
    const unsigned char *run = edit_list_data(obj_head(source)->ext);
    long length = edit_run_length(run);
    // A run of length 1 or less holds no edits to carry over, which counts as success.
    if (length <= 1)
        return 0;
    return edit_list_attach(target, run, length) == 0 ? 0 : -1;
}

SmGroup *group_named(SmScreen *screen, const char *name)
{
    // Starts at 1 because slot 0 holds no group, and passes over empty slots.
    for (int g = 1; g < screen->group_count; g++)
        if (screen->groups[g]) {
            const char *own = obj_name(screen->groups[g]);
            if (own && std::strcmp(own, name) == 0)
                return screen->groups[g];
        }
    return nullptr;
}

// Removes a widget made for a copy that failed: it is the last in the element table.
void drop_copy(SmScreen *screen, SmWidget *copy)
{
    if (!copy)
        return;
    widget_remove(copy);
    (void)screen;
}

} // namespace

int widget_make_scrolling(SmWidget *widget, int maximum, int flags, int increment)
{
    if (!widget || !widget->first)
        return -1;
    // Without this, widget_scroll_record would answer the record already there, and the new
    // maximum would be lost.
    if (widget->scroll)
        sm_scroll_store_release(widget->scroll);
    // A maximum of 0 or less becomes the number of elements here, whereas widget_scroll_record
    // itself would take it as no limit.
    ScrollRecord *scroll = widget_scroll_record(widget, maximum > 0 ? maximum : widget->element_count);
    if (!scroll)
        return -1;
    // The flags may come from another array, as in widget_copy, whose last-used count says nothing
    // about this store; the mark that it is valid is dropped.
    scroll->store.flags = static_cast<unsigned char>(flags & ~SCROLL_LAST_USED_VALID);
    if (increment <= 0)
        increment = widget->element_count > 1 ? widget->element_count - 1 : 1;
    // The increment is stored in one byte, so 300 becomes 255.
    scroll->increment = static_cast<unsigned char>(std::min(increment, 255));
    // The store is set up with the widget's own screen as the current one; the previous screen
    // comes back whether or not this succeeds.
    SmScreen *previous = screen_set_current(widget->head.owner);
    int result = sm_scroll_store_init(scroll);
    screen_set_current(previous);
    if (result != 0) {
        sm_scroll_store_release(scroll);
        return -1;
    }
    return 0;
}

SmGroup *group_copy(SmScreen *screen, SmGroup *group)
{
    if (!screen || !group)
        return nullptr;
    const char *name = obj_name(group);
    if (name) {
        // A group of that name is reused as it is, without comparing its flags or edits. This is
        // how members copied one by one end up in one group.
        if (SmGroup *same = group_named(screen, name))
            return same;
        // The name belongs to an object of another kind, so a group cannot have it; this failure
        // gives no message.
        if (screen_has_object(name, screen))
            return nullptr;
    }
    SmGroup *made = group_new(screen, group->flags);
    if (!made) {
        sm_quiet_err(sm_msg_get(SM_MALLOC));
        return nullptr;
    }
    made->flags = group->flags;
    // The new group starts empty: group_add_member counts the copies as they join, not the members
    // of the source.
    made->member_count = 0;
    made->total_occurrences = 0;
    if (copy_edit_list(made, group) != 0) {
        group_delete(made);
        sm_quiet_err(sm_msg_get(SM_MALLOC));
        return nullptr;
    }
    return made;
}

SmGroup *group_by_name(SmScreen *screen, const char *name)
{
    if (!screen || !name)
        return nullptr;
    // The name is cut before the search, so a longer name finds the group that an earlier call
    // made under the cut name.
    std::string cut(name, strnlen(name, kGroupNameMax));
    if (SmGroup *same = group_named(screen, cut.c_str()))
        return same;
    if (screen_has_object(cut.c_str(), screen))
        return nullptr;
    SmGroup *made = group_new(screen, 0);
    // Edit 1 holds the name; a group that could not be given it is deleted again.
    if (!made || edit_set_str(made, 1, cut.c_str()) != 0) {
        if (made)
            group_delete(made);
        sm_quiet_err(sm_msg_get(SM_MALLOC));
        return nullptr;
    }
    return made;
}

SmTableView *table_view_copy(SmScreen *screen, SmTableView *view)
{
    if (!screen || !view)
        return nullptr;
    const char *name = obj_name(view);
    if (name) {
        // As with groups, an existing view of that name is answered instead of a second one; a
        // view without a name gets a new copy each time.
        if (SmTableView *same = screen_find_table_view(name, screen))
            return same;
        if (screen_has_object(name, screen))
            return nullptr;
    }
    SmTableView *made = table_view_new(screen);
    if (!made || copy_edit_list(made, view) != 0) {
        table_view_free(made);
        sm_quiet_err(sm_msg_get(SM_MALLOC));
        return nullptr;
    }
    return made;
}

SmTableView *table_view_copy_unique(SmScreen *screen, SmTableView *view)
{
    if (!screen || !view)
        return nullptr;
    SmTableView *made = table_view_new(screen);
    if (!made)
        return nullptr;
    const char *unique = screen_unique_name(screen, "tview");
    // The edits bring the source's name along, so the unique name has to be set after them to
    // replace it. It was chosen before, while the new view had no name yet.
    if (copy_edit_list(made, view) != 0 || !unique || edit_set_str(made, 1, unique) != 0) {
        table_view_free(made);
        return nullptr;
    }
    return made;
}

SmTableView *table_view_by_name(SmScreen *screen, const char *name)
{
    if (!screen || !name)
        return nullptr;
    // Cut to 31 characters before both searches, so that the lookup and the stored name agree.
    std::string cut(name, strnlen(name, kTableViewNameMax));
    if (SmTableView *same = screen_find_table_view(cut.c_str(), screen))
        return same;
    if (screen_has_object(cut.c_str(), screen))
        return nullptr;
    SmTableView *made = table_view_new(screen);
    if (!made || edit_set_str(made, 1, cut.c_str()) != 0) {
        table_view_free(made);
        return nullptr;
    }
    return made;
}

SmWidget *widget_copy(SmScreen *screen, SmWidget *source)
{
    if (!screen || !source || !source->first)
        return nullptr;
    // The target is the current screen during the copy; each way out from here on has to restore
    // the previous one.
    SmScreen *previous = screen_set_current(screen);
    int count = source->element_count;
    // The spacing is taken from the first two elements and used for the rest: rows 4 and 6 give a
    // step of 2. A single element has no spacing, so 1 and 0 stand in.
    int row_step = count > 1 ? source->first[1].row - source->first[0].row : 1;
    int col_step = count > 1 ? source->first[1].col - source->first[0].col : 0;
    int first_field = screen->element_count + 1;
    const char *source_name = obj_name(source);
    // Asked before the copy exists; afterwards the copy itself could be found under the name.
    bool taken = source_name && screen_has_object(source_name, screen);
    SmWidget *copy = nullptr;
    // widget_new takes only free entries inside the table, so the room has to be made first. The
    // copy's field numbers follow the highest one of the target.
    bool ok = screen_elements_reserve(screen, screen->element_count + count) == 0;
    if (ok) {
        copy = widget_new(screen, first_field, count, source->first[0].row, source->first[0].col, row_step,
                          col_step, source->length, source->type);
        ok = copy != nullptr;
    }
    if (!ok) {
        // Slots reserved for the copy go again.
        while (screen->element_count > 0 && !screen->elements[screen->element_count - 1])
            screen->element_count--;
        screen_set_current(previous);
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        SmElement &element = copy->first[i];
        element.attr = source->first[i].attr;
        element.base_attr = source->first[i].base_attr;
        std::memcpy(element.bits, source->first[i].bits, sizeof element.bits);
        element.bits[3] &= static_cast<unsigned char>(~0x60); // its colour and look are its own to compute
        // Only the on-screen length is copied here; longer data follows once the buffers have
        // grown.
        std::memcpy(element.data, source->first[i].data, source->length);
    }
    ok = copy_edit_list(copy, source) == 0;
    // A name another object of the target carries is not copied: the copy is unnamed.
    if (ok && taken)
        ok = edit_set_paired(copy, 1, nullptr) == 0;
    if (ok) {
        if (auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(source->head.ext, EXT_SHIFT))) {
            // Data longer than the elements: the copy gets buffers of the shift length.
            ok = prop_fset_widget(copy, FD_SHLENG, shift->shift_length) == 0;
            if (ok) {
                auto *made = reinterpret_cast<ShiftRecord *>(ext_find(copy->head.ext, EXT_SHIFT));
                if (made) {
                    made->increment = shift->increment;
                    made->flags = shift->flags;
                }
                for (int i = 0; i < count; i++)
                    std::memcpy(copy->first[i].data, source->first[i].data, shift->shift_length);
            }
        }
    }
    if (ok) {
        if (GroupMember *member = widget_group_member(source)) {
            // In the source's own screen a named group finds itself, so the copy joins the same
            // group; in another screen the group is found or made by name.
            SmGroup *group = member->group ? group_copy(screen, member->group) : nullptr;
            ok = group && group_add_member(group, copy) == 0;
        }
    }
    if (ok) {
        if (auto *member = reinterpret_cast<TableViewMember *>(ext_find(source->head.ext, EXT_TABLE_VIEW))) {
            SmTableView *view = table_view_copy(screen, member->view);
            ok = view && table_view_add_member(view, copy) == 0;
            if (ok && view->first_member != copy) {
                // The copy goes first in its table view's list.
                SmWidget **link = &view->first_member;
                // table_view_add_member put the copy at the end, so the walk finds the link that
                // leads to it. A, B, copy becomes copy, A, B; the copy is unlinked before its own
                // next_member is overwritten.
                while (*link != copy) {
                    auto *next = reinterpret_cast<TableViewMember *>(ext_find((*link)->head.ext, EXT_TABLE_VIEW));
                    link = &next->next_member;
                }
                auto *own = reinterpret_cast<TableViewMember *>(ext_find(copy->head.ext, EXT_TABLE_VIEW));
                *link = own->next_member;
                own->next_member = view->first_member;
                view->first_member = copy;
            }
        }
    }
    if (ok && source->scroll) {
        ScrollRecord *from = source->scroll;
        // Comes before the occurrences are restored, since those beyond the elements on screen
        // need the scrolling store.
        ok = widget_make_scrolling(copy, from->store.maximum, from->store.flags, from->increment) == 0;
        if (ok && from->sync) {
            // Within one screen the copy joins the source's own synchronised group; for another
            // screen the group is obtained from the target.
            SyncGroup *group = source->head.owner == screen ? from->sync : sm_sync_group_get(screen, from->sync);
            ok = group && sm_sync_add_array(group, copy) == 0;
        }
    }
    if (ok && source->scroll) {
        // Every occurrence the source holds, through the save queue of field settings.
        SmScreen *inner = screen_set_current(source->head.owner);
        OccQueue *saved = prop_save_occurrences(source);
        screen_set_current(inner);
        ok = saved && prop_restore_occurrences(copy, saved) == 0;
    }
    // The chain may hold several of these lists under different keys, so the walk goes to its end
    // and rebuilds each one under its key.
    for (ExtRecord *record = source->head.ext; ok && record; record = record->next) {
        if (record->type != EXT_OPROP)
            continue;
        auto *list = reinterpret_cast<OpropList *>(record);
        OpropList *made = oprop_new(copy, list->key);
        ok = made != nullptr;
        char item[OPROP_ITEM_WIDTH + 1];
        for (int n = 1; ok && n <= list->count; n++)
            if (oprop_get_text(list, n, item) >= 0)
                ok = oprop_set_text(made, n, item) >= 0;
    }
    // The column record is taken over only inside the same screen; a copy in another screen is no
    // grid column.
    if (ok && source->head.owner == screen) {
        if (auto *column = reinterpret_cast<GridColumnMember *>(ext_find(source->head.ext, EXT_GRID_COLUMN))) {
            auto *made = reinterpret_cast<GridColumnMember *>(ext_new(EXT_GRID_COLUMN, sizeof(GridColumnMember)));
            ok = made != nullptr;
            if (ok) {
                *made = *column;
                // The structure copy also took the source's chain pointer, which would tie the
                // copy to the source's further extensions.
                made->ext.next = nullptr;
                ext_attach(copy, &made->ext);
            }
        }
    }
    // The one exit for a failure after the widget was made: each step above tests ok, so nothing
    // is added to a copy that has already failed.
    if (!ok) {
        drop_copy(screen, copy);
        screen_set_current(previous);
        return nullptr;
    }
    // The presentation side and the font come last, so that neither sees a copy that may still be
    // dropped.
    pi_control(PI_CTL_ARRAY_REGISTER, 0, copy);
    manager_copy_font_refresh(copy);
    screen_set_current(previous);
    return copy;
}

SmWidget *widget_new_blank(SmScreen *screen)
{
    if (!screen)
        return nullptr;
    if (screen_elements_reserve(screen, screen->element_count + 1) != 0)
        return nullptr;
    // The slot just reserved is the last one, and its field number equals the new element_count.
    SmWidget *made = widget_new(screen, screen->element_count, 1, 0, 0, 1, 0, 1, WT_FIELD);
    if (!made) {
        // Gives the reserved slot back, so the table does not end in an empty entry.
        screen->element_count--;
        return nullptr;
    }
    made->first->attr = made->first->base_attr = 7;
    return made;
}

namespace {

// What makes a copied box a grid, a chart or a tab deck: a grid copies its settings (it has no
// columns yet), a chart its whole record, a deck its flags (its cards are not copied with it).
int copy_area_records(const SmArea *from, SmArea *to)
{
    // A grid that has no record yet has nothing to copy and counts as success.
    if ((from->flags & AREA_GRID) && manager_grid_has_record(from) && manager_grid_copy(from, to) != 0)
        return -1;
    // The chart call takes a pointer that is not const, hence the cast.
    auto *chart_from = const_cast<SmArea *>(from);
    if ((from->flags & AREA_CHART) && ext_find(from->head.ext, EXT_CHART) && manager_chart_copy(chart_from, to) != 0)
        return -1;
    if (auto *deck = reinterpret_cast<TabDeck *>(ext_find(from->head.ext, EXT_TAB_DECK))) {
        // The record and room for one card pointer are a single block, and cards points just
        // behind the record. The pointer array must therefore not be freed on its own.
        auto *made = reinterpret_cast<TabDeck *>(ext_new(EXT_TAB_DECK, sizeof(TabDeck) + sizeof(SmWidget *)));
        if (!made)
            return -1;
        made->cards = reinterpret_cast<SmWidget **>(reinterpret_cast<char *>(made) + sizeof(TabDeck));
        made->area = to;
        made->flags = deck->flags;
        ext_attach(to, &made->ext);
        // The screen carries a mark that it holds decks, which has to be set for a deck that
        // arrives by copying too.
        if (to->head.owner)
            to->head.owner->flags |= SCR_HAS_TAB_DECKS;
    }
    return 0;
}

} // namespace

void *obj_copy_by_kind(int kind, void *object, SmScreen *screen)
{
    if (!object || !screen)
        return nullptr;
    void *copy = nullptr;
    switch (kind) {
    case SM_OBJ_WIDGET:
    case SM_OBJ_WIDGET_LIKE: copy = widget_copy(screen, static_cast<SmWidget *>(object)); break;
    case SM_OBJ_GROUP: copy = group_copy(screen, static_cast<SmGroup *>(object)); break;
    case SM_OBJ_LABEL: {
        auto *label = static_cast<SmLabel *>(object);
        // The text is taken by its stored length, and a null text becomes an empty one.
        std::string text(label->text ? label->text : "", label->length);
        auto *made = label_insert(screen, label->row, label->col, text.c_str(), label->attr);
        if (made && copy_edit_list(made, label) != 0) {
            label_delete(made);
            made = nullptr;
        }
        copy = made;
        break;
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        auto *made = area_insert(screen, area->first_row, area->first_col, area->last_row, area->last_col, area->attr);
        if (made) {
            // Replaces the shape that area_insert worked out from the corners, so the marks for a
            // grid, chart or deck come along as well.
            made->flags = area->flags;
            made->style = area->style;
            if (copy_edit_list(made, area) != 0 || copy_area_records(area, made) != 0) {
                area_delete(made);
                made = nullptr;
            }
        }
        copy = made;
        break;
    }
    case SM_OBJ_TABLE_VIEW: copy = table_view_copy(screen, static_cast<SmTableView *>(object)); break;
    case SM_OBJ_SYNC_GROUP: copy = sm_sync_group_get(screen, static_cast<SyncGroup *>(object)); break;
    case SM_OBJ_REPORT: {
        // The result starts as null, so a request that nobody fills in counts as a failed copy.
        RwCopyRequest request{screen, object, nullptr};
        sm_rw_ctrl(RW_OP_COPY_NODE, 0, &request, 0);
        copy = request.result;
        break;
    }
    default: return nullptr;
    }
    // The splitter's placement of the object goes with it.
    if (copy && kind != SM_OBJ_REPORT)
        if (auto *place = reinterpret_cast<SplitPlacement *>(ext_find(obj_chain(object), EXT_SPLIT_PLACE))) {
            // When there is no memory for the placement the copy is still answered, only without
            // it.
            auto *made = reinterpret_cast<SplitPlacement *>(ext_get_or_add(copy, EXT_SPLIT_PLACE, sizeof(SplitPlacement)));
            if (made)
                std::memcpy(made->words, place->words, sizeof made->words);
        }
    return copy;
}

int obj_move_to(int kind, void *object, int row, int column)
{
    if (!object)
        return -1;
    switch (kind) {
    case SM_OBJ_WIDGET:
    case SM_OBJ_WIDGET_LIKE: {
        auto *widget = static_cast<SmWidget *>(object);
        // A tab card is not moved by row and column; the call reports success and changes nothing.
        if (widget->type == WT_TAB_CARD)
            return 0;
        // The mark stands just while the two settings run and is cleared on failure too.
        widget->state |= kStateMovedByPresentation;
        int result = prop_fset_widget(widget, FD_LINE, row);
        // The column is not tried when the row was refused, and the first error is the one
        // answered.
        if (result == 0)
            result = prop_fset_widget(widget, FD_COLM, column);
        widget->state &= static_cast<std::uint16_t>(~kStateMovedByPresentation);
        return result;
    }
    case SM_OBJ_LABEL: {
        auto *label = static_cast<SmLabel *>(object);
        label->row = static_cast<unsigned char>(std::clamp(row, 0, 255));
        label->col = static_cast<unsigned char>(std::clamp(column, 0, 255));
        return 0;
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        // The size is taken before the corners change: rows 2 to 5 moved to row 10 become 10 to
        // 13.
        int height = area->last_row - area->first_row;
        int width = area->last_col - area->first_col;
        area->first_row = static_cast<unsigned char>(std::clamp(row, 0, 255));
        area->first_col = static_cast<unsigned char>(std::clamp(column, 0, 255));
        // Both corners are clamped separately, so at the edge an area gets smaller: the same four
        // rows moved to 254 become 254 to 255.
        area->last_row = static_cast<unsigned char>(std::clamp(row + height, 0, 255));
        area->last_col = static_cast<unsigned char>(std::clamp(column + width, 0, 255));
        return 0;
    }
    default: return 0; // groups, table views and synchronised groups have no position
    }
}

int obj_move_by(void *object, int row_delta, int column_delta)
{
    if (!object)
        return -1;
    int kind = obj_kind(object);
    int row = obj_first_row(kind, object), col = obj_first_col(kind, object);
    // A negative row or column marks a kind without a position, which is success with nothing
    // moved.
    if (row < 0 || col < 0)
        return 0;
    return obj_move_to(kind, object, row + row_delta, col + column_delta);
}

namespace {

bool is_tab_card(int kind, void *object)
{
    return (kind == SM_OBJ_WIDGET || kind == SM_OBJ_WIDGET_LIKE) && static_cast<SmWidget *>(object)->type == WT_TAB_CARD;
}

// The values start at 0, so placement can answer either one of these or a negative error in the
// same int.
enum Placement { PLACE_INSIDE, PLACE_ON_CARD, PLACE_GRID_COLUMN, PLACE_DECK_CARD };

// -10 refused, -3 a card without its record, else the placement.
int placement(int container_kind, void *container, int kind, void *object)
{
    // A screen (or the application, a listing...) is never copied into anything.
    if (kind == SM_OBJ_SCREEN || (kind >= 10 && kind <= 14))
        return -10;
    switch (container_kind) {
    case SM_OBJ_SCREEN:
        if (kind == SM_OBJ_GROUP || kind == SM_OBJ_SCREEN || (kind >= 10 && kind <= 14) || is_tab_card(kind, object))
            return -10;
        return PLACE_INSIDE;
    case SM_OBJ_WIDGET:
    case SM_OBJ_WIDGET_LIKE: {
        auto *card = static_cast<SmWidget *>(container);
        // The only widget that can contain others is a tab card.
        if (card->type != WT_TAB_CARD)
            return -10;
        bool widget = kind == SM_OBJ_WIDGET || kind == SM_OBJ_WIDGET_LIKE;
        // A card takes widgets, display texts and areas, but not another card.
        if (!(widget && !is_tab_card(kind, object)) && kind != SM_OBJ_LABEL && kind != SM_OBJ_AREA)
            return -10;
        if (!ext_find(card->head.ext, EXT_TAB_CARD))
            return -3;
        return PLACE_ON_CARD;
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(container);
        bool widget = kind == SM_OBJ_WIDGET || kind == SM_OBJ_WIDGET_LIKE;
        // The special kinds are tested first, so a grid or deck that also has AREA_BOX set is held
        // to its own rules and not to those of a plain box.
        if (area->flags & AREA_GRID) {
            int type = widget ? static_cast<SmWidget *>(object)->type : -1;
            return widget && manager_grid_column_type_ok(type) ? PLACE_GRID_COLUMN : -10;
        }
        if (area->flags & AREA_TAB_DECK)
            return is_tab_card(kind, object) ? PLACE_DECK_CARD : -10;
        if (area->flags & AREA_BOX)
            return PLACE_INSIDE;
        return -10;
    }
    default: return -10;
    }
}

// The rectangle of a container: a screen from (0, 0) to its rows and columns.
bool container_rect(int kind, void *container, int *r1, int *c1, int *r2, int *c2)
{
    if (kind == SM_OBJ_SCREEN) {
        auto *screen = static_cast<SmScreen *>(container);
        *r1 = 0;
        *c1 = 0;
        *r2 = screen->rows - 1;
        *c2 = screen->cols - 1;
        return true;
    }
    ObjRect rect{};
    // Without a rectangle there is nothing to fit into, and the caller leaves the copy where the
    // source stood.
    if (!obj_rect(container, &rect))
        return false;
    *r1 = rect.first_row;
    *c1 = rect.first_col;
    *r2 = rect.last_row;
    *c2 = rect.last_col;
    return true;
}

// Moves a span [first, last] into [low, high]: down to low when it starts above, up so that it
// ends one before high when it reaches it. -103 when it is longer than the container.
int fit(int first, int last, int low, int high, int container_kind, int *moved_first)
{
    *moved_first = first;
    // Both spans are inclusive, so the differences compare directly; an object exactly as long as
    // the container still passes.
    if (last - first > high - low)
        return -103;
    int length = last - first;
    if (first < low)
        *moved_first = low;
    int end = *moved_first + length;
    // A screen can be used up to its last position, other containers keep theirs free. An object
    // on rows 13 to 16 in a box of rows 5 to 15 has the limit 14 and moves to 11; one on rows 22
    // to 25 in a screen ending at 23 moves to 20.
    int limit = container_kind == SM_OBJ_SCREEN ? high : high - 1;
    // The lower bound wins: an object as long as the box starts at low, even though it then
    // reaches the last row.
    if (end > limit)
        *moved_first = std::max(low, limit - length);
    return 0;
}

int copy_object(int object_id, int container_id)
{
    ObjIdNode *object_node = pr_id_lookup(0, object_id);
    ObjIdNode *container_node = pr_id_lookup(0, container_id);
    if (!object_node || !container_node || !object_node->object || !container_node->object)
        return -3;
    int kind = object_node->kind;
    int container_kind = container_node->kind;
    void *object = object_node->object;
    void *container = container_node->object;
    int place = placement(container_kind, container, kind, object);
    if (place < 0)
        return place;
    // A container that is not a screen stands for the screen that owns it, and the copy is made
    // there.
    SmScreen *screen = container_kind == SM_OBJ_SCREEN ? static_cast<SmScreen *>(container) : obj_head(container)->owner;
    if (!screen)
        return -3;
    int new_row = -1, new_col = -1;
    int pu_row = 0, pu_col = 0;
    bool move = false, pu_move = false;
    ObjRect rect{};
    // Grid columns and deck cards skip this part, since the container lays them out itself.
    if (place == PLACE_INSIDE || place == PLACE_ON_CARD) {
        int r1, c1, r2, c2;
        if (container_rect(container_kind, container, &r1, &c1, &r2, &c2) && obj_rect(object, &rect)) {
            // The fit is checked before the copy is made, so an object that is too large leaves
            // nothing to undo.
            if (fit(rect.first_row, rect.last_row, r1, r2, container_kind, &new_row) != 0 ||
                fit(rect.first_col, rect.last_col, c1, c2, container_kind, &new_col) != 0)
                return -103;
            move = new_row != rect.first_row || new_col != rect.first_col;
            // The same check and move in the presentation's own units when it knows both.
            ObjRect outer{};
            // Both rectangles need valid presentation units; with only one of them known, just the
            // rows and columns decide.
            if (rect.pu_valid && obj_rect(container, &outer) && outer.pu_valid) {
                if (fit(rect.pu_first_row, rect.pu_last_row, outer.pu_first_row, outer.pu_last_row, container_kind,
                        &pu_row) != 0 ||
                    fit(rect.pu_first_col, rect.pu_last_col, outer.pu_first_col, outer.pu_last_col, container_kind,
                        &pu_col) != 0)
                    return -103;
                pu_move = pu_row != rect.pu_first_row || pu_col != rect.pu_first_col;
            }
        }
    }
    void *copy = obj_copy_by_kind(kind, object, screen);
    if (!copy)
        return -2;
    // The copy starts at the source's position, so it is moved only when fit gave another one.
    if (move)
        obj_move_to(kind, copy, new_row, new_col);
    if (pu_move) {
        ObjRect moved{};
        if (obj_rect(copy, &moved)) {
            // The last corners come from the source's size, so the move keeps height and width in
            // these units: 100 to 140 moved to 60 ends at 100.
            moved.pu_last_row = pu_row + (rect.pu_last_row - rect.pu_first_row);
            moved.pu_last_col = pu_col + (rect.pu_last_col - rect.pu_first_col);
            moved.pu_first_row = pu_row;
            moved.pu_first_col = pu_col;
            moved.pu_valid = 1;
            pi_control(PI_CTL_WIDGET_MOVE, 0, &moved);
        }
    }
    if (place == PLACE_ON_CARD) {
        // Joins the card's member list too, so that it goes and comes with the card.
        if (manager_tabcard_assign(nullptr, static_cast<SmWidget *>(container), nullptr, copy) != 0) {
            // A copy that cannot join its container must not stay on the screen; it is deleted and
            // the tables are brought up to date before the error is answered.
            obj_delete_by_kind(kind, copy);
            screen_refresh_tables(screen);
            return -2;
        }
    } else if (place == PLACE_INSIDE) {
        manager_tabcard_reassign(copy, 1); // landing inside a deck, it goes onto the deck's current card
    } else if (place == PLACE_GRID_COLUMN) {
        // The new last column joins the grid's synchronised group and is laid out in its cells.
        if (manager_grid_attach_column(static_cast<SmArea *>(container), static_cast<SmWidget *>(copy), 0) != 0) {
            obj_delete_by_kind(kind, copy);
            screen_refresh_tables(screen);
            return -2;
        }
    } else if (place == PLACE_DECK_CARD) {
        // Failure is a negative answer here, unlike the card and grid calls above, where anything
        // but 0 is one.
        if (manager_tabdeck_add_card(static_cast<SmArea *>(container), static_cast<SmWidget *>(copy), -1) < 0) {
            obj_delete_by_kind(kind, copy);
            screen_refresh_tables(screen);
            return -2;
        }
        // Laid out after the card has joined, so that the layout includes it.
        sm_tabdeck_layout(static_cast<SmArea *>(container));
    }
    screen_refresh_tables(screen);
    int flags = 0;
    int id = pr_obj_id(flags, copy);
    return id > 0 ? id : -2;
}

int delete_object(int object_id)
{
    ObjIdNode *node = pr_id_lookup(0, object_id);
    if (!node || !node->object || node->kind == SM_OBJ_SCREEN)
        return -3;
    // Parts of a splitter are not deleted through this call.
    if (node->kind == SM_OBJ_SPLIT_FRAME || node->kind == SM_OBJ_SPLIT_PANE)
        return kNoDestroy;
    int kind = node->kind;
    void *object = node->object;
    // Comes before obj_head is used, so that objects of foreign kinds are not read as records of
    // the model.
    if (obj_kind_is_foreign(kind))
        return foreign_destroy ? foreign_destroy(object) : kNoDestroy;
    // The owner is read now, because the object may be gone after the delete.
    SmScreen *screen = obj_head(object)->owner;
    // An answer of 1 is what calls for a refresh of the screen's tables; with other answers the
    // call still returns 0.
    if (obj_delete_by_kind(kind, object) == 1 && screen)
        screen_refresh_tables(screen);
    return 0;
}

} // namespace

// Answers the handler installed before, so a caller can put it back.
ObjForeignDestroy obj_set_foreign_destroy(ObjForeignDestroy destroy)
{
    ObjForeignDestroy previous = foreign_destroy;
    foreign_destroy = destroy;
    return previous;
}

extern "C" {

int sm_obj_delete_id(int id) { return delete_object(id); }

int sm_obj_delete(const char *name)
{
    if (!name)
        return PR_E_OBJECT;
    int id = pr_obj_id_by_name(0, name);
    // A negative id is the lookup's own error code and goes to the caller unchanged.
    return id < 0 ? id : delete_object(id);
}

int sm_obj_copy_id(int id, int container) { return copy_object(id, container); }

int sm_obj_copy(const char *name, const char *container)
{
    if (!name || !container)
        return PR_E_OBJECT;
    int id = pr_obj_id_by_name(0, name);
    if (id < 0)
        return id;
    // The container is looked up only after the object, so with both names unknown the object's
    // error is the one reported.
    int target = pr_obj_id_by_name(0, container);
    if (target < 0)
        return target;
    int copy = copy_object(id, target);
    // The new id is converted before it is answered here, whereas sm_obj_copy_id returns it as
    // copy_object gave it; error codes pass through as they are.
    return copy > 0 ? pr_id_convert(0, 0, copy) : copy;
}

} // extern "C"
