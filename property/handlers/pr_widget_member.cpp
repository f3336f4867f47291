// Widget properties of belonging: the grid-column settings (sort order, click action, arrow,
// title, position) and the memberships of a widget in a grid, a selection group, a table
// view, a synchronised-array group and, for tab cards, a deck. Membership properties answer
// and take object ids; their setters check the other object's kind and screen before
// anything changes.
//
// Column edits, one byte after the key, absent meaning the default: 114 sort order (absent 2
// lexicographic; stored 2 numeric 4, 3 date 1, 4 custom 10), 113 click action (absent 0;
// 1 sort, 2 custom 10), 111 arrow hidden (absent 1; stored 1 shown 0, 2 hidden 1), 112 arrow
// direction (absent 0; stored 1 is 1, 2 is 0).
#include "vnt/pi_driver.h"
#include "property/handlers/pr_widget.h"

#include "property/handlers/pr_field_settings.h"

#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/grid_record.h"
#include "screen/arrays/array_slots.h"
#include "property/core/manager_slots.h"
#include "screen/display/display_marks.h"
#include "screen/objects/tab_deck_layout.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_members.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/rules/rules.h"

#include <algorithm>

namespace {

// Keys in the widget's edit list. Keys 114 and 113 each hold a one-byte choice; 115 and 110 hold
// the text that goes with the custom choice of the sort order and of the click action.
constexpr int kSortKey = 114, kSortFuncKey = 115, kClickKey = 113, kClickFuncKey = 110;
constexpr int kArrowHiddenKey = 111;
// These are property values, not stored bytes. The same custom value 10 is stored as 4 under the
// sort key but as 2 under the click key, so the two must not share a conversion.
constexpr int kLexicographic = 2, kCustom = 10;

// The stored byte of a column edit, -1 when absent.
int column_byte(SmWidget *widget, int key)
{
    // The payload byte sits at index 2, so the record's leading count must exceed 2 before it is
    // read. A record without a payload therefore counts as absent, while a stored 0 still comes
    // back as 0.
    const unsigned char *record = edit_find_raw(widget->head.ext, key);
    return record && record[0] > 2 ? record[2] : -1;
}

// A negative byte takes the edit out instead of storing it, which is how the setters return a
// property to its default. The answer is 0 or an error code, so callers can test it directly.
int put_column_byte(SmWidget *widget, int key, int byte)
{
    unsigned char value = static_cast<unsigned char>(byte);
    int answer = byte < 0 ? edit_put(widget, key, -1, 0, nullptr, 0) : edit_put(widget, key, -1, 0, &value, 1);
    return answer < 0 ? PR_E_MALLOC : 0;
}

bool column_type(const SmWidget *widget) { return manager_grid_column_type_ok(widget->type) != 0; }

// Used by the arrow and title setters once their edit is stored. The widget is always announced
// for repainting; the grid is marked dirty only when the widget stands in one.
void column_changed(SmWidget *widget)
{
    pr_pi_request(PI_CTL_ARRAY_CELL_REPAINT, 0, widget);
    if (SmArea *grid = array_view_widget_grid(widget))
        manager_area_mark_dirty(grid);
}

// Here -1 has two meanings: as input it is an absent edit and gives 2, as a result it is a byte
// with no known meaning. A stored 1, for example, falls to the default case and the getter reports
// PR_E_RANGE.
int sort_value(int byte)
{
    switch (byte) {
    case -1: return kLexicographic;
    case 2: return 4;
    case 3: return 1;
    case 4: return kCustom;
    default: return -1;
    }
}

// The object of a kind that an id names: PR_E_OBJID when it names none of that kind,
// PR_E_BEYOND_SCREEN when it lies on another screen than the widget.
int object_of_kind(PropRequest *request, int kind, void **object)
{
    // The request carries the id in ival and the space it belongs to in the masked flags; both are
    // needed for the lookup.
    ObjIdNode *node = pr_id_lookup(static_cast<int>(request->flags & PR_ID_SPACE_MASK), request->ival);
    if (!node || node->kind != kind)
        return PR_E_OBJID;
    // A membership must not link a widget to an object of another screen. The caller's pointer is
    // written only after this check, so it is untouched on error.
    if (obj_head(node->object)->owner != pr_widget(request)->head.owner)
        return PR_E_BEYOND_SCREEN;
    *object = node->object;
    return 0;
}

// True when the value is wanted for setting or by an interactive caller. Some getters then refuse
// with PR_E_NO_SET where a plain read would still get an answer.
bool setting(const PropRequest *request) { return (request->flags & (PR_REQ_SETTING | PR_REQ_INTERACTIVE)) != 0; }

} // namespace

// A wrapped widget has no sort order. For other widgets an absent edit answers 2, and an unknown
// stored byte becomes PR_E_RANGE.
int pr_wm_sort_order_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (pr_widget_wrapped(widget))
        return PR_E_PROP;
    int value = sort_value(column_byte(widget, kSortKey));
    return value < 0 ? PR_E_RANGE : pr_answer_int(request, value);
}

// The inverse of sort_value: 2 removes the edit, 4, 1 and 10 store 2, 3 and 4, and other values
// are refused before anything is written.
int pr_wm_sort_order_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int byte;
    switch (request->ival) {
    case 2: byte = -1; break; // lexicographic is the default
    case 4: byte = 2; break;
    case 1: byte = 3; break;
    case 10: byte = 4; break;
    default: return PR_E_RANGE;
    }
    if (int error = put_column_byte(widget, kSortKey, byte))
        return error;
    // An order other than custom takes the sort function's text out as well, so no old function
    // name waits to reappear when custom is chosen again.
    if (request->ival != kCustom && edit_put(widget, kSortFuncKey, -1, 0, nullptr, 0) < 0)
        return PR_E_MALLOC;
    return 0;
}

// Serves both custom functions; the descriptor's param says which one is asked for. The text is
// answered only while the matching choice byte says custom: 4 for the sort order, 2 for the click
// action.
int pr_wm_custom_func_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    bool custom = request->desc->param == kSortFuncKey ? column_byte(widget, kSortKey) == 4
                                                       : column_byte(widget, kClickKey) == 2;
    // The column type matters for the click function only. A sort function is answered for other
    // widget types too, provided the sort byte is 4.
    if (!custom || (!column_type(widget) && request->desc->param == kClickFuncKey))
        return PR_E_PROP;
    return pr_edit_text_get(request);
}

int pr_wm_click_action_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (!column_type(widget))
        return PR_E_PROP;
    int byte = column_byte(widget, kClickKey);
    // A stored byte other than 1 or 2 ends as -1 and is reported as PR_E_RANGE instead of being
    // passed off as the default.
    int value = byte == -1 ? 0 : byte == 1 ? 1 : byte == 2 ? kCustom : -1;
    return value < 0 ? PR_E_RANGE : pr_answer_int(request, value);
}

int pr_wm_click_action_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int value = request->ival;
    // -2 marks a refused value, because -1 already tells put_column_byte to remove the edit. So 0
    // gives -1, 10 gives 2, and 5 gives -2 and PR_E_RANGE.
    int byte = value == 0 ? -1 : value == 1 ? 1 : value == kCustom ? 2 : -2;
    if (byte == -2)
        return PR_E_RANGE;
    if (int error = put_column_byte(widget, kClickKey, byte))
        return error;
    // As with the sort order, leaving custom removes the function text stored under its own key.
    if (value != kCustom && edit_put(widget, kClickFuncKey, -1, 0, nullptr, 0) < 0)
        return PR_E_MALLOC;
    return 0;
}

// Answers both arrow properties, told apart by the descriptor's param, which is also the key of
// the stored edit.
int pr_wm_arrow_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (!column_type(widget))
        return PR_E_PROP;
    int byte = column_byte(widget, request->desc->param);
    int value;
    // The two keys read the same byte in opposite senses: 1 means not hidden under key 111, but
    // direction 1 under key 112. Absent is 1 for the first and 0 for the second.
    if (request->desc->param == kArrowHiddenKey)
        value = byte == -1 ? 1 : byte == 1 ? 0 : byte == 2 ? 1 : -1;
    else
        value = byte == -1 ? 0 : byte == 1 ? 1 : byte == 2 ? 0 : -1;
    return value < 0 ? PR_E_RANGE : pr_answer_int(request, value);
}

int pr_wm_arrow_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int value = request->ival;
    if (value != 0 && value != 1)
        return PR_E_RANGE;
    int byte;
    // Only the value that differs from the default is stored. Hidden 0 writes byte 1 and hidden 1
    // removes the edit; direction 1 writes byte 1 and direction 0 removes it. Byte 2, which the
    // getter accepts, is not written here.
    if (request->desc->param == kArrowHiddenKey)
        byte = value == 0 ? 1 : -1;
    else
        byte = value == 1 ? 1 : -1;
    if (int error = put_column_byte(widget, request->desc->param, byte))
        return error;
    column_changed(widget);
    return 0;
}

int pr_wm_column_title_get(PropRequest *request)
{
    if (!column_type(pr_widget(request)))
        return PR_E_PROP;
    return pr_edit_text_get(request);
}

int pr_wm_column_title_set(PropRequest *request)
{
    // The repaint below is requested only after the text has been stored; a failed set leaves the
    // display alone.
    if (int error = pr_edit_text_set(request))
        return error;
    column_changed(pr_widget(request));
    return 0;
}

int pr_wm_grid_column_get(PropRequest *request)
{
    // Positions count from 1, so 0 is free to mean that the widget is not a grid column.
    int position = manager_widget_grid_column_no(pr_widget(request));
    return position ? pr_answer_int(request, position) : PR_E_PROP;
}

// Moving a column re-attaches it at its new place in the grid's column order.
int pr_wm_grid_column_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    SmArea *grid = array_view_widget_grid(widget);
    // A move stays within the columns the grid already has: with four columns, 4 is the last place
    // and 5 is refused.
    if (int error = pr_range_check(request, 1, manager_grid_column_count(grid)))
        return error;
    // Asking for the present position succeeds without re-attaching the column or refreshing the
    // screen's tables.
    if (request->ival == manager_widget_grid_column_no(widget))
        return 0;
    if (manager_grid_attach_column(grid, widget, request->ival) != 0)
        return PR_E_MALLOC;
    screen_refresh_tables(widget->head.owner);
    return 0;
}

int pr_wm_grid_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // The type is checked only when the answer is meant for setting or interactive use. A plain
    // read of a widget outside a grid goes on and answers with no object.
    if (setting(request) && !column_type(widget))
        return PR_E_NO_SET;
    return pr_set_obj_result(request, SM_OBJ_AREA, array_view_widget_grid(widget));
}

// Attaching a widget to a grid (as its last column) and taking it out again, which puts it back
// into the screen's layout.
int pr_wm_grid_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // Id 0 takes the widget out of its grid, and is a successful no-op when it is in none. This
    // comes before the type check, so removal does not depend on the widget's type.
    if (request->ival == 0) {
        if (array_view_widget_grid(widget)) {
            manager_grid_attach_column(nullptr, widget, 0);
            screen_refresh_tables(widget->head.owner);
        }
        return 0;
    }
    if (!column_type(widget))
        return PR_E_PROP;
    // The lookup is done here and not through object_of_kind because an area qualifies only if it
    // is also a grid, and a wrong object is answered with PR_E_OBJ_TYPE.
    ObjIdNode *node = pr_id_lookup(static_cast<int>(request->flags & PR_ID_SPACE_MASK), request->ival);
    // The kind must be tested before the flags: only an SM_OBJ_AREA node may be cast to SmArea.
    if (!node || node->kind != SM_OBJ_AREA || !(static_cast<SmArea *>(node->object)->flags & AREA_GRID))
        return PR_E_OBJ_TYPE;
    if (obj_head(node->object)->owner != widget->head.owner)
        return PR_E_BEYOND_SCREEN;
    if (manager_grid_attach_column(static_cast<SmArea *>(node->object), widget, 0) != 0)
        return PR_E_MALLOC;
    screen_refresh_tables(widget->head.owner);
    return 0;
}

int pr_wm_group_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // For setting, only fields, list boxes and the types from WT_TOGGLE_BUTTON through
    // WT_CHECK_BOX can belong to a group.
    if (setting(request) && !(widget->type == WT_FIELD || (widget->type >= WT_TOGGLE_BUTTON && widget->type <= WT_CHECK_BOX) ||
                              widget->type == WT_LIST_BOX))
        return PR_E_NO_SET;
    // Having no membership record, or one without a group, is not an error: the answer is an empty
    // group object.
    GroupMember *member = widget_group_member(widget);
    if (!member || !member->group)
        return pr_set_obj_result(request, SM_OBJ_GROUP, nullptr);
    SmGroup *group = member->group;
    const char *name = obj_name(group);
    // The group is looked up again by name on its own screen, and the object found there is
    // answered with its own kind. A group whose name is missing or finds nothing gives
    // PR_E_OBJECT.
    void *found = name ? screen_find_object(name, group->head.owner) : nullptr;
    if (!found)
        return PR_E_OBJECT;
    return pr_set_obj_result(request, obj_kind(found), found);
}

int pr_wm_group_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    SmScreen *screen = widget->head.owner;
    if (request->ival == 0) {
        display_mark_widget(widget);
        if (ext_find(widget->head.ext, EXT_GROUP_MEMBER))
            ext_detach(widget, EXT_GROUP_MEMBER, true);
        display_mark_widget(widget);
    } else {
        void *object = nullptr;
        if (int error = object_of_kind(request, SM_OBJ_GROUP, &object))
            return error;
        auto *group = static_cast<SmGroup *>(object);
        // The group's first element stands for all its members when types are compared. The index
        // is checked against the screen's element count before it is used, and an empty group
        // accepts a widget of any type that gets here.
        SmElement *first = group->member_count > 0 && group->first_index >= 0 && group->first_index < screen->element_count
                               ? screen->elements[group->first_index]
                               : nullptr;
        if (first && first->widget && first->widget->type != widget->type)
            return PR_E_OBJ_TYPE;
        // An existing membership record is reused, so joining another group simply overwrites the
        // pointer. Nothing has been changed before this point, which lets the checks above return
        // at once.
        auto *member = reinterpret_cast<GroupMember *>(ext_get_or_add(widget, EXT_GROUP_MEMBER, sizeof(GroupMember)));
        if (!member)
            return PR_E_MALLOC;
        member->group = group;
    }
    // Runs after joining and after leaving; a refused request returns earlier and does not rebuild
    // the groups.
    screen_build_groups(screen);
    return 0;
}

int pr_wm_tableview_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    auto *member = reinterpret_cast<TableViewMember *>(ext_find(widget->head.ext, EXT_TABLE_VIEW));
    if (!member || !member->view)
        return pr_set_obj_result(request, SM_OBJ_TABLE_VIEW, nullptr);
    const char *name = obj_name(member->view);
    // As for groups, the view is found again by name on its own screen, and PR_E_OBJECT means that
    // the stored membership no longer leads to one.
    SmTableView *view = name ? screen_find_table_view(name, member->view->head.owner) : nullptr;
    if (!view)
        return PR_E_OBJECT;
    return pr_set_obj_result(request, SM_OBJ_TABLE_VIEW, view);
}

int pr_wm_tableview_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (request->ival == 0) {
        // Leaving is harmless when there is no membership: the detach is skipped, the members are
        // still rebuilt and the answer is 0.
        if (ext_find(widget->head.ext, EXT_TABLE_VIEW))
            ext_detach(widget, EXT_TABLE_VIEW, true);
    } else {
        void *object = nullptr;
        if (int error = object_of_kind(request, SM_OBJ_TABLE_VIEW, &object))
            return error;
        // The record is added or reused only after the view passed the kind and screen checks, so
        // a refused id leaves the old membership in place.
        auto *member = reinterpret_cast<TableViewMember *>(ext_get_or_add(widget, EXT_TABLE_VIEW, sizeof(TableViewMember)));
        if (!member)
            return PR_E_MALLOC;
        member->view = static_cast<SmTableView *>(object);
    }
    table_view_rebuild_members(widget->head.owner);
    return 0;
}

int pr_wm_sync_group_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (setting(request) && widget->type > WT_CHECK_BOX && widget->type != WT_LIST_BOX)
        return PR_E_NO_SET;
    // Stricter than the test above in one way and looser in another: a widget of any type inside a
    // grid is refused, but only for a setting request, not for an interactive one.
    if ((request->flags & PR_REQ_SETTING) && array_view_widget_grid(widget))
        return PR_E_NO_SET;
    // The synchronised group hangs on the scroll record, so a widget that does not scroll answers
    // with no group.
    SyncGroup *sync = widget->scroll ? widget->scroll->sync : nullptr;
    if (!sync)
        return pr_set_obj_result(request, SM_OBJ_SYNC_GROUP, nullptr);
    const char *name = obj_name(sync);
    void *found = name ? screen_find_object(name, sync->head.owner) : nullptr;
    // The lookup by name can find objects of other kinds, so the kind is checked before the result
    // is answered as a synchronised group.
    if (!found || obj_kind(found) != SM_OBJ_SYNC_GROUP)
        return PR_E_OBJECT;
    return pr_set_obj_result(request, SM_OBJ_SYNC_GROUP, found);
}

int pr_wm_sync_group_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (request->ival == 0) {
        sm_sync_remove_array(widget);
        return 0;
    }
    void *object = nullptr;
    if (int error = object_of_kind(request, SM_OBJ_SYNC_GROUP, &object))
        return error;
    int answer = sm_sync_add_array(static_cast<SyncGroup *>(object), widget);
    // Only -1 stands for lack of memory; other negative answers mean the array could not join and
    // become PR_E_PROP.
    return answer == -1 ? PR_E_MALLOC : answer < 0 ? PR_E_PROP : 0;
}

namespace {

// Null when the widget has no tab card record, so callers must test the result before following it
// to the deck.
TabCard *card_of(SmWidget *widget) { return reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD)); }

// Gives the card's place counted from 0, or -1 when the deck has no card list or does not hold the
// widget. The card number property is this index plus 1.
int card_index(TabDeck *deck, SmWidget *widget)
{
    for (int i = 0; deck->cards && i < deck->card_count; i++)
        if (deck->cards[i] == widget)
            return i;
    return -1;
}

} // namespace

int pr_wm_deck_get(PropRequest *request)
{
    TabCard *card = card_of(pr_widget(request));
    // The deck is answered as its area, so a card without a deck and a deck without an area are
    // both PR_E_OBJECT.
    if (!card || !card->deck || !card->deck->area)
        return PR_E_OBJECT;
    return pr_set_obj_result(request, SM_OBJ_AREA, card->deck->area);
}

int pr_wm_card_number_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    TabCard *card = card_of(widget);
    int index = card && card->deck ? card_index(card->deck, widget) : -1;
    return index < 0 ? PR_E_OBJ_TYPE : pr_answer_int(request, index + 1);
}

int pr_wm_card_number_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    TabCard *card = card_of(widget);
    TabDeck *deck = card ? card->deck : nullptr;
    int from = deck ? card_index(deck, widget) : -1;
    // The widget must really be in its deck's list; the moves below use its index without further
    // checks.
    if (from < 0)
        return PR_E_OBJ_TYPE;
    if (int error = pr_range_check(request, 1, deck->card_count))
        return error;
    int to = request->ival - 1;
    if (to == from)
        return 0;
    SmWidget **cards = deck->cards;
    // One card moves and those between shift by one place. With A B C D, moving D from index 3 to
    // 1 gives A D B C, and moving A from index 0 to 2 gives B C A D.
    if (to < from)
        std::rotate(cards + to, cards + from, cards + from + 1);
    else
        std::rotate(cards + from, cards + from + 1, cards + to + 1);
    // The current card index follows the card it named.
    int current = deck->current;
    // Taking A from 0 to 2 pulls B from 1 to 0, so a current index of 1 drops to 0. Taking D from
    // 3 to 1 pushes B from 1 to 2, so it rises to 2. Indexes outside the moved span stay as they
    // are.
    if (current == from)
        current = to;
    else if (from < current && to >= current)
        current--;
    else if (from > current && to <= current)
        current++;
    deck->current = current;
    if (deck->area) {
        // The card is marked as being laid out again while the deck is.
        std::uint32_t flags = card->flags;
        card->flags |= 0x1;
        sm_tabdeck_layout(deck->area);
        // The whole saved word is put back, so bit 0x1 returns to its earlier state even if it was
        // already set before the layout.
        card->flags = flags;
    }
    return 0;
}

int pr_wm_member_get(PropRequest *request)
{
    int kind = -1;
    // The lookup also fills in the member's kind, since the nth member of a widget need not be of
    // one fixed kind. An item number without a member is PR_E_PROP_ITEM.
    void *member = pr_member_nth(SM_OBJ_WIDGET, pr_widget(request), request->item, &kind);
    if (!member)
        return PR_E_PROP_ITEM;
    return pr_set_obj_result(request, kind, member);
}
