// Walking a screen's objects in the fixed merged order, object geometry and containment.
//
// The walk order is what screen files, listings and property enumerations rely on: the
// screen; groups and synchronised groups without members; widgets, display texts and boxes
// merged by screen position (a widget before a label or box at the same position, a label
// before a box), each group just before its first member and each synchronised group just
// before its first array; table views; then objects of the report writer and the splitter.
#include "screen/objects/obj_model.h"

#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_splitter.h"

namespace {

// Visits the objects of a screen in one merged order and answers where an object lies and what
// contains it. visit_widgets runs through the element table while two cursors follow the label and
// box lists, all compared by a position packed as row * 256 + col, so row 2, column 5 is 517. The
// merge relies on the lists being in position order already. obj_rect gathers the geometry answers
// into a rectangle, and the containment tests compare such rectangles in presentation units where
// both sides have them and in cells otherwise.
int position(int row, int col) { return row * 256 + col; }

SmLabel *saved_label(SmLabel *label)
{
    // Any flag at all makes a label be passed over, whereas a box is skipped for AREA_UNSAVED
    // alone.
    while (label && label->flags)
        label = label->next;
    return label;
}

SmArea *saved_area(SmArea *area)
{
    while (area && (area->flags & AREA_UNSAVED))
        area = area->next;
    return area;
}

// Visits the labels and boxes placed strictly before limit (all of them for -1), a label
// before a box at the same position.
int visit_before(SmLabel *&label, SmArea *&area, int limit, ObjWalkFn callback, void *data)
{
    for (;;) {
        // label and area are the caller's own cursors, so the next call resumes where this one
        // stopped.
        label = saved_label(label);
        area = saved_area(area);
        if (!label && !area)
            return 0;
        int label_pos = label ? position(label->row, label->col) : 0;
        int area_pos = area ? position(area->first_row, area->first_col) : 0;
        bool take_area = area && (!label || area_pos < label_pos);
        int pos = take_area ? area_pos : label_pos;
        // A position equal to the limit waits, which puts the widget first: for a widget at 517, a
        // label at 516 is visited now and one at 517 after the widget.
        if (limit >= 0 && pos >= limit)
            return 0;
        int answer;
        if (take_area) {
            answer = callback(SM_OBJ_AREA, area, data);
            // The link is read after the callback, so a callback must not free the object it is
            // given.
            area = area->next;
        } else {
            answer = callback(SM_OBJ_LABEL, label, data);
            label = label->next;
        }
        if (answer)
            return answer;
    }
}

int visit_widgets(SmScreen *screen, ObjWalkFn callback, void *data)
{
    SmLabel *label = screen->labels;
    SmArea *area = screen->areas;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        // An array occupies several slots but is visited once, at its first element; empty slots
        // are passed over too.
        if (!element_is_first(element))
            continue;
        SmWidget *widget = element->widget;
        if (int answer = visit_before(label, area, position(element->row, element->col),
                                      callback, data))
            return answer;
        auto *member = reinterpret_cast<GroupMember *>(
            ext_find(widget->head.ext, EXT_GROUP_MEMBER));
        // first_index counts from 0 and field numbers from 1: a group with first_index 4 is
        // announced at field 5, its first member.
        if (member && member->group && element->field_no == member->group->first_index + 1)
            if (int answer = callback(SM_OBJ_GROUP, member->group, data))
                return answer;
        ScrollRecord *scroll = widget->scroll;
        // Only the array whose scroll record is first_member announces the group, so it is not
        // visited once per member.
        if (scroll && scroll->sync && scroll->sync->first_member == scroll)
            if (int answer = callback(SM_OBJ_SYNC_GROUP, scroll->sync, data))
                return answer;
        if (int answer = callback(SM_OBJ_WIDGET, widget, data))
            return answer;
    }
    // With the limit off, this takes the labels and boxes left over after the last widget.
    return visit_before(label, area, -1, callback, data);
}

int hook_walk(SmScreen *screen, ObjWalkFn callback, void *data)
{
    // The hooks report through result, not by return value. A non-zero answer from the report
    // writer keeps the splitter from being asked.
    int result = 0;
    ObjWalkRequest request{screen, callback, data, &result};
    sm_rw_ctrl(RW_OP_WALK, 0, &request, 0);
    if (result)
        return result;
    if (SmSplitterHook hook = sm_splitter_get_hook())
        hook(10, 0, &request);
    return result;
}

SmArea *card_deck_area(const SmWidget *widget)
{
    if (widget->type != WT_TAB_CARD)
        return nullptr;
    auto *card = reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD));
    return card && card->deck ? card->deck->area : nullptr;
}

GridColumnMember *grid_column(const SmWidget *widget)
{
    return reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN));
}

int element_height(SmWidget *widget)
{
    if (widget->type != WT_VERTICAL_SCALE)
        return 1;
    const unsigned char *scale = edit_find_raw(widget->head.ext, 14);
    // Byte 11 is read only when the first byte is at least 12; a smaller first byte or a 0 in byte
    // 11 gives height 1.
    return scale && scale[0] >= 12 && scale[11] ? scale[11] : 1;
}

enum Query { FIRST_ROW, LAST_ROW, FIRST_COL, LAST_COL, WIDTH, HEIGHT };

int widget_geometry(SmWidget *widget, Query query)
{
    // Without a position or elements there is nothing to measure, and the -1 makes obj_rect fail
    // as well.
    if (widget->type == WT_NO_POSITION || !widget->first)
        return -1;
    SmArea *deck = card_deck_area(widget);
    GridColumnMember *column = grid_column(widget);
    SmElement *last = widget_last_element(widget);
    switch (query) {
    // A tab card takes the rows inside its deck's box: a box on rows 3 to 10 gives 4 here and 9
    // for the last row.
    case FIRST_ROW: return deck ? deck->first_row + 1 : widget->first->row;
    case LAST_ROW: return deck ? deck->last_row - 1 : last->row + element_height(widget) - 1;
    case FIRST_COL:
        if (column)
            return column->first_cell_col;
        return deck ? deck->first_col + 1 : widget->first->col;
    case LAST_COL:
        if (column)
            return column->last_cell_col;
        return deck ? deck->last_col - 1 : last->col + widget->length - 1;
    case WIDTH:
        if (column) {
            int width = column->last_cell_col - column->first_cell_col;
            return width < 1 ? 1 : width;
        }
        return widget->length;
    case HEIGHT: return element_height(widget);
    }
    return -1;
}

// The casts follow the kind argument and not the record's own head, so callers must pass the
// object's true kind.
int geometry(int kind, void *object, Query query)
{
    if (!object)
        return -1;
    switch (kind) {
    case SM_OBJ_SCREEN: {
        auto *screen = static_cast<SmScreen *>(object);
        switch (query) {
        case FIRST_ROW:
        case FIRST_COL: return 0;
        case LAST_ROW: return screen->rows;
        case LAST_COL: return screen->cols;
        default: return -1;
        }
    }
    case SM_OBJ_WIDGET: return widget_geometry(static_cast<SmWidget *>(object), query);
    case SM_OBJ_LABEL: {
        auto *label = static_cast<SmLabel *>(object);
        switch (query) {
        case FIRST_ROW:
        case LAST_ROW: return label->row;
        case FIRST_COL: return label->col;
        case LAST_COL: return label->col + label->length - 1;
        case WIDTH: return label->length;
        case HEIGHT: return 1;
        }
        return -1;
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        switch (query) {
        case FIRST_ROW: return area->first_row;
        case LAST_ROW: return area->last_row;
        case FIRST_COL: return area->first_col;
        case LAST_COL: return area->last_col;
        // Both edges belong to the box, so columns 10 to 14 are 5 wide.
        case WIDTH: return area->last_col - area->first_col + 1;
        case HEIGHT: return area->last_row - area->first_row + 1;
        }
        return -1;
    }
    default: return -1;
    }
}

// Edges may coincide, so equal rectangles enclose each other. The units are never mixed: if one
// side lacks presentation units, both are compared in cells.
bool rect_encloses(const ObjRect &outer, const ObjRect &inner)
{
    if (outer.pu_valid && inner.pu_valid)
        return inner.pu_first_col >= outer.pu_first_col &&
               inner.pu_first_row >= outer.pu_first_row &&
               inner.pu_last_row <= outer.pu_last_row && inner.pu_last_col <= outer.pu_last_col;
    return inner.first_col >= outer.first_col && inner.first_row >= outer.first_row &&
           inner.last_row <= outer.last_row && inner.last_col <= outer.last_col;
}

} // namespace

int screen_walk_objects(SmScreen *screen, ObjWalkFn callback, void *data)
{
    if (!screen || !callback)
        return 0;
    if (int answer = callback(SM_OBJ_SCREEN, screen, data))
        return answer;
    // A group with members is announced by its first member in visit_widgets; one without members
    // would be missed there, so it is taken here.
    for (int g = 1; g < screen->group_count; g++) {
        SmGroup *group = screen->groups[g];
        if (group && group->member_count == 0)
            if (int answer = callback(SM_OBJ_GROUP, group, data))
                return answer;
    }
    for (SyncGroup *sync = screen_sync_groups(screen); sync; sync = sync->next)
        if (!sync->first_member)
            if (int answer = callback(SM_OBJ_SYNC_GROUP, sync, data))
                return answer;
    if (int answer = visit_widgets(screen, callback, data))
        return answer;
    for (SmTableView *view = screen_table_views(screen); view; view = view->next)
        if (int answer = callback(SM_OBJ_TABLE_VIEW, view, data))
            return answer;
    return hook_walk(screen, callback, data);
}

int screen_walk_boxes(SmScreen *screen, ObjWalkFn callback, void *data)
{
    if (!screen || !callback)
        return 0;
    // Boxes come in list order. The link is read after the callback, so the callback must not free
    // the box.
    for (SmArea *area = saved_area(screen->areas); area; area = saved_area(area->next))
        if (int answer = callback(SM_OBJ_AREA, area, data))
            return answer;
    return 0;
}

int obj_first_row(int kind, void *object) { return geometry(kind, object, FIRST_ROW); }
int obj_last_row(int kind, void *object) { return geometry(kind, object, LAST_ROW); }
int obj_first_col(int kind, void *object) { return geometry(kind, object, FIRST_COL); }
int obj_last_col(int kind, void *object) { return geometry(kind, object, LAST_COL); }
int obj_width(int kind, void *object) { return geometry(kind, object, WIDTH); }
int obj_height(int kind, void *object) { return geometry(kind, object, HEIGHT); }

int obj_rect(void *object, ObjRect *rect)
{
    if (!object || !rect)
        return 0;
    int kind = obj_kind(object);
    *rect = ObjRect{};
    rect->kind = kind;
    rect->object = object;
    rect->first_row = obj_first_row(kind, object);
    // Kind and object are already filled in when this fails, so only the return value tells
    // whether the rectangle counts.
    if (rect->first_row < 0 || (kind != SM_OBJ_SCREEN && kind != SM_OBJ_WIDGET &&
                                kind != SM_OBJ_LABEL && kind != SM_OBJ_AREA))
        return 0;
    rect->first_col = obj_first_col(kind, object);
    rect->last_row = obj_last_row(kind, object);
    rect->last_col = obj_last_col(kind, object);
    // The hook gets the record with the cell values in place and answers 0 for success. With no
    // hook pu_valid stays 0 and the call still answers 1.
    if (PiControlHook hook = pi_get_control_hook())
        rect->pu_valid = hook(PI_CTL_WIDGET_EXTENT, 0, rect) == 0;
    return 1;
}

extern "C" int sm_obj_rect_query(void *object, ObjRect *rect)
{
    if (!object || !rect)
        return 0;
    const int kind = obj_kind(object);
    if (kind != SM_OBJ_WIDGET && kind != SM_OBJ_LABEL && kind != SM_OBJ_AREA)
        return 0;
    return obj_rect(object, rect);
}

bool obj_encloses(void *outer, void *inner)
{
    ObjRect outer_rect, inner_rect;
    return obj_rect(outer, &outer_rect) && obj_rect(inner, &inner_rect) &&
           rect_encloses(outer_rect, inner_rect);
}

TabCard *obj_card(void *object)
{
    if (!object)
        return nullptr;
    auto *member = reinterpret_cast<CardMember *>(ext_find(obj_chain(object), EXT_CARD_MEMBER));
    return member ? member->card : nullptr;
}

bool obj_on_hidden_card(void *object)
{
    // Cards nest; a bounded climb keeps a damaged membership cycle from looping.
    TabCard *card = obj_card(object);
    for (int depth = 0; card && depth < 64; depth++) {
        TabDeck *deck = card->deck;
        // A deck whose current index is out of range hides nothing. With cards A and B and current
        // 0, an object on B is hidden; one on A is hidden only if a card further out is.
        if (deck && deck->cards && deck->current >= 0 && deck->current < deck->card_count &&
            deck->cards[deck->current] != card->widget)
            return true;
        card = card->widget ? obj_card(card->widget) : nullptr;
    }
    return false;
}

SmArea *obj_find_container(void *object, unsigned flags)
{
    if (!object)
        return nullptr;
    int kind = obj_kind(object);
    // A grid column record names its grid directly, so geometry is not consulted.
    if ((flags & AREA_GRID) && kind == SM_OBJ_WIDGET)
        if (GridColumnMember *column = grid_column(static_cast<SmWidget *>(object)))
            return column->grid;
    SmScreen *screen = obj_head(object)->owner;
    ObjRect rect;
    if (!screen || !obj_rect(object, &rect))
        return nullptr;
    TabCard *card = obj_card(object);
    bool card_walk = card && flags == 0x150;
    SmArea *start = screen->areas;
    // An object on a card is tested only against boxes that follow its deck's box in the list;
    // without a deck box nothing is tested and the answer is null.
    if (card_walk)
        start = card->deck && card->deck->area ? card->deck->area->next : nullptr;
    SmArea *container = nullptr;
    for (SmArea *box = start; box && box != object; box = box->next) {
        // The list is taken to be in position order: once a box starts after the object, no later
        // one can enclose it and the search ends.
        if (box->first_row > rect.first_row ||
            (box->first_row == rect.first_row && box->first_col > rect.first_col))
            break;
        if (!(box->flags & flags))
            continue;
        if (flags == 0x150) {
            if (box->flags & AREA_UNSAVED)
                continue;
            // Boxes on another card are passed over. Two null cards match, so an object on no card
            // is tested only against boxes on none.
            TabCard *box_card = obj_card(box);
            bool is_deck = card && card->deck && card->deck->area == box;
            if (box_card != card && !is_deck)
                continue;
        } else if (obj_on_hidden_card(box)) {
            continue;
        }
        ObjRect box_rect;
        // Later matches replace earlier ones, which gives the inner of two nested boxes: with
        // boxes starting at (2,2) and (4,4) around an object at (5,5), the second wins.
        if (obj_rect(box, &box_rect) && rect_encloses(box_rect, rect))
            container = box;
    }
    return container;
}

SmArea *screen_area_at(SmScreen *screen, unsigned flags, int first_row, int first_col,
                       int last_row, int last_col)
{
    if (!screen)
        return nullptr;
    // The rectangle in presentation units too, when the presentation interface can tell them.
    ObjRect wanted{};
    wanted.first_row = first_row;
    wanted.first_col = first_col;
    wanted.last_row = last_row;
    wanted.last_col = last_col;
    if (PiControlHook hook = pi_get_control_hook())
        wanted.pu_valid = hook(PI_CTL_WIDGET_EXTENT, 0, &wanted) == 0;
    // Ranges include both ends: 3 to 5 and 5 to 8 overlap, while 3 to 5 and 6 to 8 are apart.
    auto apart = [](int first_a, int last_a, int first_b, int last_b) { return last_a < first_b || first_a > last_b; };
    SmArea *found = nullptr;
    for (SmArea *box = screen->areas; box; box = box->next) {
        if (!(box->flags & flags) || obj_on_hidden_card(box))
            continue;
        ObjRect rect{};
        // Presentation units decide only when both rectangles have them; otherwise this box is
        // compared in cells.
        if (wanted.pu_valid && obj_rect(box, &rect) && rect.pu_valid) {
            if (apart(rect.pu_first_row, rect.pu_last_row, wanted.pu_first_row, wanted.pu_last_row) ||
                apart(rect.pu_first_col, rect.pu_last_col, wanted.pu_first_col, wanted.pu_last_col))
                continue;
        } else if (apart(box->first_row, box->last_row, first_row, last_row) ||
                   apart(box->first_col, box->last_col, first_col, last_col)) {
            continue;
        }
        // The search goes on after a match, so the last overlapping box in the list is the answer.
        found = box;
    }
    return found;
}
