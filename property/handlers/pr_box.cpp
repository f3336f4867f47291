// The box part of the built-in set (kind 4: boxes, lines, layout areas, grids, charts and tab
// decks): four class rows. The typed rows carry an area-sort mask (one bit per sort, below);
// the grid settings are kept in the grid's record and the chart settings by the chart
// support, each answering the object-type error where the box has no such record.
//
// Geometry: a horizontal line, layout area, grid or tab deck keeps its height when a row
// moves, a vertical line or grid keeps its width when a column moves; boxes, charts and
// vertical lines stretch instead.
#include "property/handlers/pr_handlers.h"

#include "screen/arrays/array_scroll.h"
#include "property/handlers/chart_props.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/grid_record.h"
#include "property/core/manager_slots.h"
#include "screen/field/field_array.h"
#include "screen/objects/obj_model.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/tab_deck_layout.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_members.h"
#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Area-sort bits.
enum : unsigned {
    // pr_box_kind_bit answers exactly one of these bits for an area, so a row's mask is tested
    // with a single AND. S_BOX | S_CHART, for example, is 0x11 and lets in those two sorts.
    S_BOX = 0x1, S_HLINE = 0x2, S_VLINE = 0x4, S_GRID = 0x8, S_CHART = 0x10, S_LAYOUT = 0x20, S_DECK = 0x40,
};
// The OR of the seven bits above; a new sort has to be added here too, or the rows open to all
// sorts would refuse it.
constexpr unsigned kAllSorts = 0x7f;
constexpr int kLabelKey = 70;
// Closes each descriptor table below, which carry no length of their own.
constexpr PropDescriptor kEnd{0, 0, 0, nullptr, nullptr};

// The cast is unchecked. It holds because the four class rows at the end of the file are entered
// for SM_OBJ_AREA.
SmArea *area_of(PropRequest *request) { return static_cast<SmArea *>(request->object); }
unsigned sort_of(PropRequest *request) { return pr_box_kind_bit(request->object); }

int answer_int(PropRequest *request, int value)
{
    request->type = PR_TYPE_INT;
    request->ival = value;
    return 0;
}

// A row with mask 0 is refused for all sorts. The grid and chart tables have such masks, so their
// getters test the sort themselves and do not come through here.
bool admitted(PropRequest *request)
{
    return request->desc && (request->desc->mask & pr_box_kind_bit(request->object));
}

// Serves both as the getter of the whole edit-text class and as the getter of the status line row.
// The mask is tested before the text is looked up, so a box asked for a grid-only text answers
// PR_E_PROP.
int area_edit_text_get(PropRequest *request)
{
    return admitted(request) ? pr_edit_text_get(request) : PR_E_PROP;
}

// The message line is cleared whether or not the text could be set, and the answer of the set is
// passed on unchanged.
int status_text_set(PropRequest *request)
{
    int answer = pr_edit_text_set(request);
    manager_msgline_clear();
    return answer;
}

// Position: r1, c1, r2, c2 the first and last row and column, 0-based.
int position_get(PropRequest *request)
{
    // Rows and columns are stored from 0 and reported from 1, so a first_row of 4 is answered as
    // 5. position_set takes the 1 off again.
    SmArea *area = area_of(request);
    bool grid = sort_of(request) == S_GRID;
    switch (request->prop) {
    case PR_START_ROW: return answer_int(request, area->first_row + 1);
    case PR_START_COLUMN: return answer_int(request, area->first_col + 1);
    case PR_END_ROW:
        // An interactive request may read where a grid starts but not where it ends; the end
        // column below follows the same rule.
        if (grid && (request->flags & PR_REQ_INTERACTIVE))
            return PR_E_PROP;
        return answer_int(request, area->last_row + 1);
    default:
        if (grid && (request->flags & PR_REQ_INTERACTIVE))
            return PR_E_PROP;
        return answer_int(request, area->last_col + 1);
    }
}

// Checks the new value, calls the geometry hook, works out all four edges in local variables and
// then moves and resizes through the manager calls. Nothing on the area changes before the range
// check has passed.
int position_set(PropRequest *request)
{
    SmArea *area = area_of(request);
    SmScreen *screen = area->head.owner;
    unsigned sort = sort_of(request);
    // An area that stretches keeps its opposite edge, and one that does not shifts both edges by
    // the same amount. The two directions are decided apart: a tab deck keeps its height when a
    // row moves but stretches when a column moves.
    bool stretches_rows = sort & (S_BOX | S_CHART | S_VLINE);
    bool keeps_width = sort & (S_VLINE | S_GRID);
    int S = screen->rows, C = screen->cols;
    int r1 = area->first_row, c1 = area->first_col, r2 = area->last_row, c2 = area->last_col;
    // The range checks are skipped when the request is interactive and the platform driver is
    // running; either condition alone still leaves them on.
    if (!(pr_pi_running() && (request->flags & PR_REQ_INTERACTIVE))) {
        int error = 0;
        switch (request->prop) {
        // A stretching area may start no lower than its own last row, a moving one no lower than
        // leaves room for its height. On 24 rows, with r1 = 4 and r2 = 8, a grid may start at 1 to
        // 20, and start 20 puts its last row on 24.
        case PR_START_ROW: error = pr_range_check(request, 1, stretches_rows ? r2 + 1 : S - (r2 - r1)); break;
        case PR_START_COLUMN: error = pr_range_check(request, 1, keeps_width ? C - (c2 - c1) : c2 + 1); break;
        // The mirror case: the grid with r1 = 4 and r2 = 8 may end at 5 to 24, since ending at 5
        // puts its first row on 1. A stretching area may end no higher than its own first row.
        case PR_END_ROW: error = pr_range_check(request, stretches_rows ? r1 + 1 : r2 - r1 + 1, S); break;
        default: error = pr_range_check(request, keeps_width ? c2 - c1 + 1 : c1 + 1, C); break;
        }
        if (error)
            return error;
    }
    // The hook runs after the check and before any edge changes, so it still finds the old
    // geometry. The value is read from the request after it returns.
    pr_call_ext_hook(PR_HOOK_GEOMETRY, request);
    // From here on the value is 0-based like the edges. With a grid on rows 4 to 8, start row 11
    // gives v = 10, and the last row becomes 8 + (10 - 4) = 14; a box would keep its last row at
    // 8.
    int v = request->ival - 1;
    int nr1 = r1, nc1 = c1, nr2 = r2, nc2 = c2;
    switch (request->prop) {
    case PR_START_ROW:
        nr1 = v;
        if (!stretches_rows)
            nr2 = r2 + (v - r1);
        break;
    case PR_START_COLUMN:
        nc1 = v;
        if (keeps_width)
            nc2 = c2 + (v - c1);
        break;
    case PR_END_ROW:
        nr2 = v;
        if (!stretches_rows)
            nr1 = r1 + (v - r2);
        break;
    default:
        nc2 = v;
        if (keeps_width)
            nc1 = c1 + (v - c2);
        break;
    }
    // A new end row of a grid also changes nr1, so it counts as a move and not as a resize. For a
    // box it changes nr2 alone and counts as a resize.
    const bool moved = nr1 != r1 || nc1 != c1;
    // manager_tabdeck_move takes distances, while manager_area_move takes the new first row and
    // column themselves.
    if (moved && (area->flags & AREA_TAB_DECK))
        manager_tabdeck_move(area, nr1 - r1, nc1 - c1); // its tabs and what lies on its cards go along
    else if (moved)
        manager_area_move(area, nr1, nc1);
    // The size is compared with the area's edges as the move has left them, not with the values
    // saved at the top, so the order of move and resize matters. A box on rows 2 to 6 whose start
    // goes to 4 must end up 3 rows high, whatever the move did to its last row.
    const bool resized = nr2 - nr1 != area->last_row - area->first_row || nc2 - nc1 != area->last_col - area->first_col;
    if (resized)
        manager_area_resize(area, nr2 - nr1 + 1, nc2 - nc1 + 1);
    // A box moved or sized off its card's deck leaves the card.
    if (moved || resized)
        manager_tabcard_reassign(area, 0);
    return 0;
}

// Hidden state: 0x8000 hidden, both bits the second hidden state.
int hidden_state(const SmArea *area)
{
    // AREA_HIDDEN decides first: the second bit without it still counts as shown.
    if (!(area->flags & AREA_HIDDEN))
        return 0;
    return (area->flags & AREA_HIDDEN_SECOND) ? 2 : 1;
}

int hidden_get(PropRequest *request) { return answer_int(request, hidden_state(area_of(request))); }

int hidden_set(PropRequest *request)
{
    SmArea *area = area_of(request);
    // A box in the second hidden state can be changed only while its screen is being edited;
    // otherwise even a request to show it is refused.
    if (hidden_state(area) == 2 && !(area->head.owner->flags & SCR_EDITING))
        return PR_E_PROP_VAL;
    // Any value other than 1 and 2 shows the box.
    manager_area_hidden(area, request->ival == 1 || request->ival == 2 ? request->ival : 0);
    return 0;
}

int name_set(PropRequest *request) { return pr_name_set(request, area_of(request)->head.owner, request->object); }

int label_set(PropRequest *request)
{
    // The label is part of what is drawn, so a successful change marks the area dirty and tells
    // the driver. A failed one does neither.
    if (int error = pr_edit_text_set(request))
        return error;
    manager_area_mark_dirty(area_of(request));
    pr_pi_request(PI_CTL_GRAPH_DIRTY_4, 0, request->object);
    return 0;
}

int justification_get(PropRequest *request)
{
    std::uint32_t flags = area_of(request)->flags;
    // Two flag bits hold three settings: 0x2 answers 0, 0x4 answers 2 and neither answers 1.
    // Should both be set, 0x2 wins.
    return answer_int(request, (flags & 0x2) ? 0 : (flags & 0x4) ? 2 : 1);
}

int justification_set(PropRequest *request)
{
    SmArea *area = area_of(request);
    // Both bits are cleared in a local copy first, so at most one is set afterwards. A value
    // outside 0 to 2 returns before the copy is stored and leaves the area as it was.
    std::uint32_t flags = area->flags & ~static_cast<std::uint32_t>(0x6);
    switch (request->ival) {
    case 0: flags |= 0x2; break;
    case 1: break;
    case 2: flags |= 0x4; break;
    default: return PR_E_PROP_VAL;
    }
    area->flags = flags;
    manager_area_mark_dirty(area);
    pr_pi_request(PI_CTL_GRAPH_DIRTY_20, 0, area);
    return 0;
}

int sync_group_get(PropRequest *request)
{
    // With PR_REQ_SETTING set the group is not looked up: the answer is object id 0, with 1 as the
    // return value instead of 0.
    if (request->flags & PR_REQ_SETTING) {
        request->type = PR_TYPE_OBJID;
        request->ival = 0;
        return 1;
    }
    // The first column stands for the whole grid, which fits sync_group_set adding all columns to
    // the one group. A grid without columns answers PR_E_PROP, and a first column without scroll
    // data passes a null group on.
    SmWidget *first = manager_grid_column(area_of(request), 1);
    if (!first)
        return PR_E_PROP;
    SyncGroup *sync = first->scroll ? first->scroll->sync : nullptr;
    return pr_set_obj_result(request, SM_OBJ_SYNC_GROUP, sync);
}

int sync_group_set(PropRequest *request)
{
    SmArea *area = area_of(request);
    // The id is looked up in the id space named by the request's flags. Id 0, an unknown id and an
    // object of another kind all end in PR_E_OBJID.
    ObjIdNode *node = request->ival ? pr_id_lookup(static_cast<int>(request->flags & PR_ID_SPACE_MASK), request->ival)
                                    : nullptr;
    if (!node || node->kind != SM_OBJ_SYNC_GROUP)
        return PR_E_OBJID;
    // A group synchronises arrays of one screen, so a group owned by another screen is refused
    // before any column is touched.
    if (obj_head(node->object)->owner != area->head.owner)
        return PR_E_BEYOND_SCREEN;
    auto *group = static_cast<SyncGroup *>(node->object);
    int count = manager_grid_column_count(area);
    for (int n = 1; n <= count; n++) {
        // Columns count from 1. An answer of -1 is reported as lack of memory and any other
        // negative one as a bad value; zero and positive answers let the loop go on.
        int answer = sm_sync_add_array(group, manager_grid_column(area, n));
        if (answer == -1)
            return PR_E_MALLOC;
        if (answer < 0)
            return PR_E_PROP_VAL;
    }
    return 0;
}

int member_get(PropRequest *request)
{
    unsigned sort = sort_of(request);
    int kind = -1;
    void *member = pr_member_nth(SM_OBJ_AREA, request->object, request->item, &kind);
    // For a grid the item is a column number and the generic member found above is not used. An
    // item with no column answers PR_E_PROP_ITEM, while a tab deck without that member answers
    // PR_E_OBJECT.
    if (sort == S_GRID) {
        SmWidget *column = manager_grid_column(area_of(request), request->item);
        if (!column)
            return PR_E_PROP_ITEM;
        return pr_set_obj_result(request, SM_OBJ_WIDGET, column);
    }
    if (!member)
        return PR_E_OBJECT;
    return pr_set_obj_result(request, kind, member);
}

// The deck record hangs in the area's extension chain. Callers must test for null, which they
// answer with PR_E_OBJ_TYPE.
TabDeck *deck_of(PropRequest *request)
{
    return reinterpret_cast<TabDeck *>(ext_find(area_of(request)->head.ext, EXT_TAB_DECK));
}

int deck_get(PropRequest *request)
{
    TabDeck *deck = deck_of(request);
    if (!deck)
        return PR_E_OBJ_TYPE;
    switch (request->prop) {
    case PR_CONCEAL_TABS:
        request->type = PR_TYPE_FLAG;
        request->ival = (deck->flags & 0x1) ? 1 : 0;
        return 0;
    case PR_NUMBER_OF_CARDS: return answer_int(request, deck->card_count);
    default: {
        // The index is tested against the card array before use, so a deck without cards or with
        // current at -1 passes a null widget on instead of reading outside the array.
        SmWidget *current = deck->cards && deck->current >= 0 && deck->current < deck->card_count
                                ? deck->cards[deck->current]
                                : nullptr;
        return pr_set_obj_result(request, SM_OBJ_WIDGET, current);
    }
    }
}

// When the cursor stands on a card that is no longer current, it leaves it: to no field when
// the deck conceals its tabs, else to the first field of the new current card.
void leave_hidden_card(SmScreen *screen, TabDeck *deck)
{
    // deck_set calls this after it has changed deck->current and laid the deck out, so the test
    // for a hidden card sees the new state. A cursor that is on no element, or on a card still in
    // view, stays where it is.
    SmElement *element = screen->current_element;
    if (!element || !element->widget || !obj_on_hidden_card(element->widget))
        return;
    // The field calls below work with this screen as the current one; the previous screen is put
    // back at the end on both paths.
    SmScreen *previous = screen_set_current(screen);
    if (deck->flags & 0x1) {
        manager_field_leave_enter(screen, nullptr);
    } else {
        SmWidget *card = deck->cards[deck->current];
        // The card's own field number is the fallback for a card with no fields on it. The loop
        // replaces it with the first element, in the screen's element order, that lies on the
        // card. If the target stays 0 the cursor is not moved.
        int target = card->first ? card->first->field_no : 0;
        for (int i = 0; i < screen->element_count; i++) {
            SmElement *candidate = screen->elements[i];
            // Empty slots and elements without a widget are passed over here, as is whatever lies
            // on no card.
            TabCard *on = candidate && candidate->widget ? obj_card(candidate->widget) : nullptr;
            if (on && on->widget == card) {
                target = candidate->field_no;
                break;
            }
        }
        if (target)
            manager_gofield(target);
    }
    screen_set_current(previous);
}

int deck_set(PropRequest *request)
{
    TabDeck *deck = deck_of(request);
    if (!deck)
        return PR_E_OBJ_TYPE;
    if (request->prop == PR_CONCEAL_TABS) {
        std::uint32_t flags = request->ival ? deck->flags | 0x1 : deck->flags & ~0x1u;
        // The deck is laid out again only when the bit really changes, so setting the same value
        // twice costs nothing.
        if (flags != deck->flags) {
            deck->flags = flags;
            sm_tabdeck_layout(area_of(request));
        }
        return 0;
    }
    // What remains is PR_TOPMOST_CARD, as the number of cards has no setter. The value is the
    // object id of a card, not its index.
    ObjIdNode *node = request->ival ? pr_id_lookup(static_cast<int>(request->flags & PR_ID_SPACE_MASK), request->ival)
                                    : nullptr;
    if (!node || node->kind != SM_OBJ_WIDGET)
        return PR_E_OBJ_TYPE;
    auto *card = static_cast<SmWidget *>(node->object);
    int index = -1;
    // The card must belong to this very deck, so it is searched by address; the index found is
    // what the record keeps.
    for (int i = 0; deck->cards && i < deck->card_count; i++)
        if (deck->cards[i] == card)
            index = i;
    // A hidden card cannot be brought to the top. All refusals come before deck->current is
    // written, so a failed request leaves the deck alone.
    if (index < 0 || card->type != WT_TAB_CARD || (card->ext_mask & WIDGET_HIDDEN_MASK))
        return PR_E_OBJ_TYPE;
    // The order counts: the new current card, then the layout, and last the cursor, which can be
    // judged only once the new card is in place.
    deck->current = index;
    sm_tabdeck_layout(area_of(request));
    leave_hidden_card(area_of(request)->head.owner, deck);
    return 0;
}

// Grid settings live in the grid's record (manager/grid); a box without one answers the
// object-type error.
int answer_flag(PropRequest *request, int value)
{
    // Any value other than 0 is answered as 1, so callers can compare flags directly.
    request->type = PR_TYPE_FLAG;
    request->ival = value ? 1 : 0;
    return 0;
}

// The longest column decides: columns with 3, 7 and 5 occurrences in use give 7, and a grid
// without columns gives 0.
int grid_rows_in_use(SmArea *area)
{
    int most = 0;
    int count = manager_grid_column_count(area);
    for (int n = 1; n <= count; n++) {
        SmWidget *column = manager_grid_column(area, n);
        // widget_num_occurs is called with the column's own screen as the current one, which is
        // put back after each column.
        SmScreen *previous = screen_set_current(column->head.owner);
        most = std::max(most, widget_num_occurs(column));
        screen_set_current(previous);
    }
    return most;
}

int grid_setting_get(PropRequest *request)
{
    // The rows of the grid table have mask 0, so the sort is tested here. An area of another sort
    // answers PR_E_PROP, a grid that has no record PR_E_OBJ_TYPE.
    if (sort_of(request) != S_GRID)
        return PR_E_PROP;
    SmArea *area = area_of(request);
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return PR_E_OBJ_TYPE;
    switch (request->prop) {
    case PR_FOCUS_PROTECTION: return answer_flag(request, grid->focus_protection);
    case PR_NO_VALIDATION: return answer_flag(request, grid->no_validation);
    case PR_LENGTH: return answer_int(request, grid->width);
    case PR_HOR_SCROLL_BAR: return answer_flag(request, grid->hor_scroll_bar);
    case PR_ONSCREEN_ROWS: return answer_int(request, grid->onscreen_rows);
    case PR_MAX_OCCURRENCES: return answer_int(request, grid->max_occurrences);
    // This count is worked out from the columns and not kept in the record. Like the on-screen
    // column count, it returns 1 instead of 0 when PR_REQ_SETTING is set, with the value still
    // filled in.
    case PR_NUM_OCCURRENCES:
        answer_int(request, grid_rows_in_use(area));
        return request->flags & PR_REQ_SETTING ? 1 : 0;
    case PR_SCROLL_INCREMENT: return answer_int(request, grid->scroll_increment);
    case PR_VERT_SCROLL_BAR: return answer_flag(request, grid->vert_scroll_bar);
    case PR_CIRCULAR: return answer_flag(request, grid->circular);
    case PR_ONSCREEN_COLUMNS:
        answer_int(request, grid->onscreen_columns);
        return request->flags & PR_REQ_SETTING ? 1 : 0;
    case PR_ROW_SEPARATORS: return answer_flag(request, grid->row_separators);
    case PR_COLUMN_SEPARATORS: return answer_flag(request, grid->column_separators);
    case PR_ROW_TITLES: return answer_int(request, grid->row_titles);
    case PR_COLUMN_TITLES: return answer_int(request, grid->column_titles);
    case PR_FROZEN_COLUMNS: return answer_int(request, grid->frozen_columns);
    case PR_STRIPE_CURRENT_ROW: return answer_flag(request, grid->stripe_current_row);
    case PR_COLUMN_MOVE_RESIZE: return answer_flag(request, grid->column_move_resize);
    case PR_GRID_CURRENT_OCC: return answer_int(request, grid->current_occ);
    default: return PR_E_PROP;
    }
}

// Tests a value against the present record before grid_setting_set writes to it. An upper bound of
// -1 is passed where there is no limit to give.
int grid_range_check(PropRequest *request, SmArea *area, const SmGrid *grid)
{
    const SmScreen *screen = area->head.owner;
    const bool hook = pi_control_installed();
    const int rows = screen ? screen->rows : 0, cols = screen ? screen->cols : 0;
    switch (request->prop) {
    // Without the control hook the width leaves two columns of the space from first_col to the
    // right edge: on 80 columns with first_col 10 the most is 68.
    case PR_LENGTH: return pr_range_check(request, 1, hook ? 250 - area->first_col : cols - area->first_col - 2);
    case PR_ONSCREEN_ROWS: {
        // With columns, as many rows as every column of the grid's group can show.
        if (SyncGroup *group = manager_grid_column_count(area) > 0 ? manager_grid_sync_group(area) : nullptr) {
            // INT_MAX from the group means that no array in it sets a limit. Otherwise the limit
            // is raised to at least 1, so that the range 1 to limit is never empty.
            int least = sm_sync_group_min(group);
            return pr_range_check(request, 1, least == INT_MAX ? -1 : std::max(1, least));
        }
        // Without columns the screen sets the limit. On 24 rows with first_row 3 that is 19;
        // column titles take one row off, or two with row separators, which leaves 17. The number
        // of title lines makes no difference here.
        int most = hook ? 252 : rows - area->first_row - 2;
        if (grid->column_titles)
            most -= grid->row_separators ? 2 : 1;
        return pr_range_check(request, 1, std::max(1, most));
    }
    // 0 passes unchecked because the setter turns it into GRID_UNLIMITED. Any other maximum must
    // fill at least the rows on screen.
    case PR_MAX_OCCURRENCES: return request->ival == 0 ? 0 : pr_range_check(request, grid->onscreen_rows, -1);
    case PR_SCROLL_INCREMENT:
        // A scroll step must be smaller than the number of occurrences: with a maximum of 10 it
        // may be 1 to 9.
        return pr_range_check(request, 1, grid->max_occurrences == GRID_UNLIMITED ? -1 : grid->max_occurrences - 1);
    // The setter walks columns 1 to this value without testing them for null, so this limit has to
    // stay in step with the column count.
    case PR_ONSCREEN_COLUMNS: return pr_range_check(request, 0, manager_grid_column_count(area));
    case PR_ROW_TITLES: return pr_range_check(request, 0, 2);
    case PR_COLUMN_TITLES: return pr_range_check(request, 0, 3);
    case PR_FROZEN_COLUMNS: return pr_range_check(request, 0, manager_grid_visible_columns(area));
    case PR_GRID_CURRENT_OCC:
        return pr_range_check(request, 1, grid->max_occurrences == GRID_UNLIMITED ? -1 : grid->max_occurrences);
    // On/off settings need no range, as the setter turns any value other than 0 into 1.
    default: return 0;
    }
}

// Grid settings: stored in the record, then re-laid out, resized or handed to the grid's
// synchronised group as the setting needs; a change that would not fit on the screen puts the
// record back.
int grid_setting_set(PropRequest *request)
{
    SmArea *area = area_of(request);
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return PR_E_OBJ_TYPE;
    if (int error = grid_range_check(request, area, grid))
        return error;
    const int v = request->ival;
    // A full copy of the record, used to undo a change that does not fit or that the group
    // refuses, and to give the resize its starting sizes.
    const SmGrid saved = *grid;
    // The switch only notes what has to follow: width and height ask for the fit test, relayout
    // and resize for the matching manager call, replace for the columns to be placed again, and
    // update for a message to the driver.
    bool width = false, height = false, relayout = false, resize = false, replace = false, update = false;
    // group_what picks the value that manager_grid_set_sync_value changes. These four settings are
    // not written to the record here, because the group has to agree on them.
    int group_value = 0, group_what = 0;
    switch (request->prop) {
    case PR_FOCUS_PROTECTION: grid->focus_protection = v ? 1 : 0; break;
    case PR_NO_VALIDATION: grid->no_validation = v ? 1 : 0; break;
    case PR_COLUMN_MOVE_RESIZE: grid->column_move_resize = v ? 1 : 0; update = true; break;
    case PR_STRIPE_CURRENT_ROW: grid->stripe_current_row = v ? 1 : 0; update = true; break;
    case PR_FROZEN_COLUMNS: grid->frozen_columns = v; update = relayout = true; break;
    case PR_LENGTH: grid->width = v; width = relayout = resize = true; break;
    case PR_HOR_SCROLL_BAR: grid->hor_scroll_bar = v ? 1 : 0; height = true; break;
    case PR_COLUMN_TITLES: grid->column_titles = v; height = replace = resize = true; break;
    case PR_VERT_SCROLL_BAR: grid->vert_scroll_bar = v ? 1 : 0; width = true; break;
    case PR_ROW_SEPARATORS: grid->row_separators = v ? 1 : 0; height = replace = resize = true; break;
    case PR_COLUMN_SEPARATORS: grid->column_separators = v ? 1 : 0; width = true; break;
    case PR_ROW_TITLES: grid->row_titles = v; width = relayout = true; break;
    case PR_ONSCREEN_COLUMNS: {
        grid->onscreen_columns = v;
        // The width follows from the columns shown, each with one column for its separator.
        // Lengths 10, 8 and 12 give 33, row titles of width 4 add 5, and dropping the last
        // separator leaves 37. With 0 the number is stored and the width stays as it is.
        if (v > 0) {
            int sum = 0;
            for (int n = 1; n <= v; n++)
                sum += manager_grid_column(area, n)->length + 1;
            if (grid->row_titles)
                sum += grid->row_title_width + 1;
            if (sum - 1 > 0) {
                grid->width = sum - 1;
                width = relayout = resize = true;
            }
        }
        break;
    }
    case PR_ONSCREEN_ROWS: group_what = 1, group_value = v; break;
    case PR_MAX_OCCURRENCES: group_what = 2, group_value = v == 0 ? GRID_UNLIMITED : v; break;
    case PR_SCROLL_INCREMENT: group_what = 3, group_value = v; break;
    case PR_CIRCULAR: group_what = 4, group_value = v ? 1 : 0; break;
    // The number of occurrences in use comes from the data, so nothing is stored and the area is
    // just marked for redrawing.
    case PR_NUM_OCCURRENCES: manager_area_mark_dirty(area); return 0;
    case PR_GRID_CURRENT_OCC: manager_grid_set_current_occ(area, nullptr, v); return 0;
    default: return PR_E_PROP;
    }
    // The record already holds the new value, so the extent computed here is that of the changed
    // grid.
    if (width || height) {
        const SmScreen *screen = area->head.owner;
        const bool hook = pi_control_installed();
        int last_row = 0, last_column = 0;
        manager_grid_extent(area, &last_row, &last_column);
        // No case above sets both width and height, so testing one direction is enough. The last
        // row and column are 0-based: on an 80-column screen a last column of 79 fits and 80 does
        // not.
        const bool fits = width ? last_column < (hook ? 252 : screen->cols) : last_row < (hook ? 252 : screen->rows);
        if (!fits) {
            *grid = saved;
            return PR_E_BEYOND_SCREEN;
        }
    }
    // Column moving, the striped row and frozen columns reach the driver through this message;
    // without the hook it is left out.
    if (update && pi_control_installed()) {
        PiKindObject which{SM_OBJ_AREA, area};
        pi_control(PI_CTL_PROP_CHANGED_KIND, 4, &which);
    }
    if (group_what) {
        // The group settings end here, so the resize, layout and dirty mark further down are not
        // run for them.
        if (manager_grid_set_sync_value(area, group_what, group_value) != 0) {
            *grid = saved;
            return PR_E_PROP_VAL;
        }
        return 0;
    }
    // manager_grid_resize takes the new sizes as arguments and must find the old ones in the
    // record. When the width goes from 40 to 50, the record is set back to 40 and 50 is passed.
    // For titles and row separators both sizes are equal.
    if (resize) {
        const int rows = grid->onscreen_rows, new_width = grid->width;
        grid->onscreen_rows = saved.onscreen_rows;
        grid->width = saved.width;
        // Column titles and row separators shift the place where the data rows stand, so the
        // columns are moved before the grid is resized.
        if (replace)
            manager_grid_move_columns(area);
        if (manager_grid_resize(area, rows, new_width) != 0)
            return PR_E_PROP_VAL;
        // The last row is taken from the extent after the resize, since title lines and separators
        // add to the height. The area keeps it in one byte, hence the cast.
        int last_row = 0;
        manager_grid_extent(area, &last_row, nullptr);
        area->last_row = static_cast<unsigned char>(last_row);
        return 0;
    }
    // Reached for the horizontal scroll bar alone, as the other height settings also ask for a
    // resize and have returned above.
    if (height) {
        int last_row = 0;
        manager_grid_extent(area, &last_row, nullptr);
        area->last_row = static_cast<unsigned char>(last_row);
    }
    if (relayout)
        manager_grid_layout(area);
    // All settings that have not returned earlier end here, including plain flags such as focus
    // protection, so the grid is redrawn even if its size is the same.
    manager_area_mark_dirty(area);
    return 0;
}

// The chart rows have mask 0 as well, so other sorts are turned away here before the chart support
// is asked.
int chart_get(PropRequest *request)
{
    return sort_of(request) == S_CHART ? chart_prop_get(request) : PR_E_PROP;
}

int chart_set(PropRequest *request) { return chart_prop_set(request); }

// The second column is the edit key of the text and the third the sorts that may have it. The
// handlers are null because the class row at the end of the file names one getter and one setter
// for the whole table.
const PropDescriptor edit_text_rows[] = {
    {PR_MEMO1, 27, kAllSorts, nullptr, nullptr}, {PR_MEMO2, 28, kAllSorts, nullptr, nullptr},
    {PR_MEMO3, 29, kAllSorts, nullptr, nullptr}, {PR_MEMO4, 30, kAllSorts, nullptr, nullptr},
    {PR_MEMO5, 31, kAllSorts, nullptr, nullptr}, {PR_MEMO6, 32, kAllSorts, nullptr, nullptr},
    {PR_MEMO7, 33, kAllSorts, nullptr, nullptr}, {PR_MEMO8, 34, kAllSorts, nullptr, nullptr},
    {PR_MEMO9, 35, kAllSorts, nullptr, nullptr}, {PR_COMMENTS, 58, kAllSorts, nullptr, nullptr},
    {PR_ENTRY_FUNCTION, 37, S_GRID, nullptr, nullptr},
    {PR_EXIT_FUNCTION, 50, S_GRID, nullptr, nullptr},
    {PR_HELP_SCREEN, 9, S_GRID, nullptr, nullptr},
    {PR_EXTERNAL_HELP_TAG, 71, S_GRID, nullptr, nullptr},
    {PR_ROW_ENTRY_FUNC, 94, S_GRID, nullptr, nullptr},
    {PR_ROW_EXIT_FUNC, 95, S_GRID, nullptr, nullptr},
    {PR_VALIDATION_FUNC, 7, S_GRID, nullptr, nullptr},
    {PR_CALCULATION, 10, S_GRID, nullptr, nullptr},
    {PR_JAVA_TAG, 109, S_GRID, nullptr, nullptr},
    {PR_TOOLTIP, 119, S_CHART, nullptr, nullptr},
    kEnd,
};

// Tab decks take no foreground colour; this mask is 0x3f. The next one, 0x5f, keeps layout areas
// from the start column and the hidden state.
constexpr unsigned kNotDeck = kAllSorts & ~S_DECK;
constexpr unsigned kNotLayout = kAllSorts & ~S_LAYOUT;

// The second column means what the row's handler makes of it: an edit key for colour types and
// names, an attribute mask for pr_attr_get and pr_attr_set. PR_ATTRIB's 0xD7F7 is the union of the
// colour and style masks above it. Rows with a null setter can be read but not set. A horizontal
// line has no end row, a vertical line no end column and a layout area neither, so those requests
// fail on the mask.
const PropDescriptor typed_rows[] = {
    {PR_BG_COLOR_TYPE, 84, kAllSorts, pr_color_type_get, pr_color_type_set},
    {PR_BG_COLOR_NAME, 84, kAllSorts, pr_color_name_get, pr_color_name_set},
    {PR_BG_COLOR_NUM, 0xC700, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_FG_COLOR_TYPE, 83, kNotDeck, pr_color_type_get, pr_color_type_set},
    {PR_FG_COLOR_NAME, 83, kNotDeck, pr_color_name_get, pr_color_name_set},
    {PR_FG_COLOR_NUM, 0x87, kNotDeck, pr_attr_get, pr_attr_set},
    {PR_UNDERLINE, 0x20, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_BLINK, 0x40, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_DIM, 0x1000, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_REVERSE, 0x10, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_ATTRIB, 0xD7F7, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_STATUS_LINE_TEXT, 6, S_GRID, area_edit_text_get, status_text_set},
    {PR_START_ROW, 0, kAllSorts, position_get, position_set},
    {PR_START_COLUMN, 0, kNotLayout, position_get, position_set},
    {PR_END_ROW, 0, S_BOX | S_VLINE | S_GRID | S_CHART | S_DECK, position_get, position_set},
    {PR_END_COLUMN, 0, S_BOX | S_HLINE | S_GRID | S_CHART | S_DECK, position_get, position_set},
    {PR_HIDDEN, 0, kNotLayout, hidden_get, hidden_set},
    {PR_NAME, 0, kAllSorts, pr_name_get, name_set},
    {PR_FONT_NAME, 0, kAllSorts, manager_area_font_prop_get, manager_area_font_prop_set},
    {PR_POINT_SIZE, 0, kAllSorts, manager_area_font_prop_get, manager_area_font_prop_set},
    {PR_BOLD, 0, kAllSorts, manager_area_font_prop_get, manager_area_font_prop_set},
    {PR_ITALIC, 0, kAllSorts, manager_area_font_prop_get, manager_area_font_prop_set},
    {PR_UNDERLINED, 0, kAllSorts, manager_area_font_prop_get, manager_area_font_prop_set},
    {PR_ID, 0, kAllSorts, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, kAllSorts, pr_widget_type_get, nullptr},
    {PR_LABEL, kLabelKey, S_BOX | S_GRID | S_CHART | S_LAYOUT, pr_edit_text_get, label_set},
    {PR_JUSTIFICATION, 0, S_BOX | S_CHART, justification_get, justification_set},
    {PR_SYNC_GROUP, 0, S_GRID, sync_group_get, sync_group_set},
    {PR_MEMBER, 0, S_GRID | S_DECK, member_get, nullptr},
    {PR_CARD, 0, kAllSorts, pr_card_get, pr_card_set},
    {PR_CONCEAL_TABS, 0x1, S_DECK, deck_get, deck_set},
    {PR_NUMBER_OF_CARDS, 0, S_DECK, deck_get, nullptr},
    {PR_TOPMOST_CARD, 0, S_DECK, deck_get, deck_set},
    kEnd,
};

// These rows just claim the property ids. A new grid setting also needs a case in grid_setting_get
// and grid_setting_set, and in grid_range_check if its values are limited.
const PropDescriptor grid_rows[] = {
    {PR_FOCUS_PROTECTION, 0, 0, nullptr, nullptr}, {PR_NO_VALIDATION, 0, 0, nullptr, nullptr},
    {PR_LENGTH, 0, 0, nullptr, nullptr},           {PR_HOR_SCROLL_BAR, 0, 0, nullptr, nullptr},
    {PR_ONSCREEN_ROWS, 0, 0, nullptr, nullptr},    {PR_MAX_OCCURRENCES, 0, 0, nullptr, nullptr},
    {PR_NUM_OCCURRENCES, 0, 0, nullptr, nullptr},  {PR_SCROLL_INCREMENT, 0, 0, nullptr, nullptr},
    {PR_VERT_SCROLL_BAR, 0, 0, nullptr, nullptr},  {PR_CIRCULAR, 0, 0, nullptr, nullptr},
    {PR_ONSCREEN_COLUMNS, 0, 0, nullptr, nullptr}, {PR_ROW_SEPARATORS, 0, 0, nullptr, nullptr},
    {PR_COLUMN_SEPARATORS, 0, 0, nullptr, nullptr}, {PR_ROW_TITLES, 0, 0, nullptr, nullptr},
    {PR_COLUMN_TITLES, 0, 0, nullptr, nullptr},    {PR_FROZEN_COLUMNS, 0, 0, nullptr, nullptr},
    {PR_STRIPE_CURRENT_ROW, 0, 0, nullptr, nullptr}, {PR_COLUMN_MOVE_RESIZE, 0, 0, nullptr, nullptr},
    {PR_GRID_CURRENT_OCC, 0, 0, nullptr, nullptr},
    kEnd,
};

// The chart property ids; the twelve first-axis ids appear twice, and the second rows change
// nothing.
const PropDescriptor chart_rows[] = {
    {171, 0, 0, nullptr, nullptr}, {172, 0, 0, nullptr, nullptr}, {176, 0, 0, nullptr, nullptr}, {177, 0, 0, nullptr, nullptr}, {178, 0, 0, nullptr, nullptr}, 
    {179, 0, 0, nullptr, nullptr}, {30, 0, 0, nullptr, nullptr}, {181, 0, 0, nullptr, nullptr}, {182, 0, 0, nullptr, nullptr}, {183, 0, 0, nullptr, nullptr}, 
    {184, 0, 0, nullptr, nullptr}, {185, 0, 0, nullptr, nullptr}, {186, 0, 0, nullptr, nullptr}, {187, 0, 0, nullptr, nullptr}, {188, 0, 0, nullptr, nullptr}, 
    {189, 0, 0, nullptr, nullptr}, {190, 0, 0, nullptr, nullptr}, {191, 0, 0, nullptr, nullptr}, {192, 0, 0, nullptr, nullptr}, {193, 0, 0, nullptr, nullptr}, 
    {194, 0, 0, nullptr, nullptr}, {195, 0, 0, nullptr, nullptr}, {196, 0, 0, nullptr, nullptr}, {197, 0, 0, nullptr, nullptr}, {198, 0, 0, nullptr, nullptr}, 
    {199, 0, 0, nullptr, nullptr}, {200, 0, 0, nullptr, nullptr}, {201, 0, 0, nullptr, nullptr}, {202, 0, 0, nullptr, nullptr}, {203, 0, 0, nullptr, nullptr}, 
    {204, 0, 0, nullptr, nullptr}, {205, 0, 0, nullptr, nullptr}, {206, 0, 0, nullptr, nullptr}, {207, 0, 0, nullptr, nullptr}, {208, 0, 0, nullptr, nullptr}, 
    {209, 0, 0, nullptr, nullptr}, {210, 0, 0, nullptr, nullptr}, {211, 0, 0, nullptr, nullptr}, {212, 0, 0, nullptr, nullptr}, {213, 0, 0, nullptr, nullptr}, 
    {214, 0, 0, nullptr, nullptr}, {215, 0, 0, nullptr, nullptr}, {216, 0, 0, nullptr, nullptr}, {217, 0, 0, nullptr, nullptr}, {218, 0, 0, nullptr, nullptr}, 
    {219, 0, 0, nullptr, nullptr}, {220, 0, 0, nullptr, nullptr}, {221, 0, 0, nullptr, nullptr}, {222, 0, 0, nullptr, nullptr}, {223, 0, 0, nullptr, nullptr}, 
    {224, 0, 0, nullptr, nullptr}, {225, 0, 0, nullptr, nullptr}, {226, 0, 0, nullptr, nullptr}, {227, 0, 0, nullptr, nullptr}, {228, 0, 0, nullptr, nullptr}, 
    {229, 0, 0, nullptr, nullptr}, {270, 0, 0, nullptr, nullptr}, {271, 0, 0, nullptr, nullptr}, {272, 0, 0, nullptr, nullptr}, {273, 0, 0, nullptr, nullptr}, 
    {274, 0, 0, nullptr, nullptr}, {275, 0, 0, nullptr, nullptr}, {276, 0, 0, nullptr, nullptr}, {277, 0, 0, nullptr, nullptr}, {278, 0, 0, nullptr, nullptr}, 
    {279, 0, 0, nullptr, nullptr}, {280, 0, 0, nullptr, nullptr}, {281, 0, 0, nullptr, nullptr}, {282, 0, 0, nullptr, nullptr}, {283, 0, 0, nullptr, nullptr}, 
    {284, 0, 0, nullptr, nullptr}, {285, 0, 0, nullptr, nullptr}, {286, 0, 0, nullptr, nullptr}, {287, 0, 0, nullptr, nullptr}, {288, 0, 0, nullptr, nullptr}, 
    {289, 0, 0, nullptr, nullptr}, {290, 0, 0, nullptr, nullptr}, {291, 0, 0, nullptr, nullptr}, {292, 0, 0, nullptr, nullptr}, {293, 0, 0, nullptr, nullptr}, 
    {270, 0, 0, nullptr, nullptr}, {271, 0, 0, nullptr, nullptr}, {272, 0, 0, nullptr, nullptr}, {273, 0, 0, nullptr, nullptr}, {274, 0, 0, nullptr, nullptr}, 
    {275, 0, 0, nullptr, nullptr}, {276, 0, 0, nullptr, nullptr}, {277, 0, 0, nullptr, nullptr}, {278, 0, 0, nullptr, nullptr}, {279, 0, 0, nullptr, nullptr}, 
    {280, 0, 0, nullptr, nullptr}, {281, 0, 0, nullptr, nullptr},
    kEnd,
};

} // namespace

// The order of the tests decides when several flags are set: an area flagged both AREA_VLINE and
// AREA_BOX is a vertical line. A horizontal line has no flag of its own and is what remains.
unsigned pr_box_kind_bit(const void *object)
{
    std::uint32_t flags = static_cast<const SmArea *>(object)->flags;
    if (flags & AREA_VLINE)
        return S_VLINE;
    if (flags & AREA_BOX)
        return S_BOX;
    if (flags & AREA_LAYOUT)
        return S_LAYOUT;
    if (flags & AREA_GRID)
        return S_GRID;
    if (flags & AREA_CHART)
        return S_CHART;
    if (flags & AREA_TAB_DECK)
        return S_DECK;
    return S_HLINE;
}

// Tests the mask before the row's own handler is used, so handlers such as position_get need not
// check for sorts that lack the property.
int pr_area_class_get(PropRequest *request)
{
    return admitted(request) ? pr_desc_get(request) : PR_E_PROP;
}

int pr_area_class_set(PropRequest *request)
{
    return admitted(request) ? pr_desc_set(request) : PR_E_PROP;
}

// A const at namespace scope is local to its source file in C++; extern makes the table visible to
// the code that collects the class rows.
extern const PropClassRow pr_box_rows[] = {
    {SM_OBJ_AREA, edit_text_rows, 12, area_edit_text_get, pr_edit_text_set},
    {SM_OBJ_AREA, typed_rows, 20, pr_area_class_get, pr_area_class_set},
    {SM_OBJ_AREA, grid_rows, 4, grid_setting_get, grid_setting_set},
    {SM_OBJ_AREA, chart_rows, 4, chart_get, chart_set},
};
