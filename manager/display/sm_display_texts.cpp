// Display texts and boxes of a shown screen (see sm_display_texts.h).
#include "manager/display/sm_display_texts.h"

#include "manager/grid/grid.h"
#include "manager/grid/grid_events.h"
#include "screen/objects/ext_chain.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "manager/display/colour_map_file.h"
#include "manager/display/font_objects.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_image.h"
#include "manager/widgets/tab_deck_edit.h"
#include "screen/objects/tab_deck_layout.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_messages.h"

namespace {

// Creates, copies, moves, resizes and frees the labels and areas of a screen, and lays background
// rectangles under its contents. Both lists are singly linked and hang on the owning screen;
// position changes go through the unlink and insert helpers, which keep them sorted for the
// lookups. A move marks the old cells, unlinks the object, changes its position, links it again,
// tells pi_control and marks the new cells. A copy is announced only once all its parts are in
// place, so a failed one can be dropped quietly.
constexpr unsigned kShapeBits = AREA_VLINE | AREA_BOX;
constexpr int kEditTitle = 70;
constexpr const char *kUnnamedLayoutArea = "^ Unnamed Layout Area ^";
constexpr std::uint32_t kWindowClearPending = 0x400; // the window waits to be cleared

// Walks the links rather than the labels, so the first label needs no case of its own. The owner
// must be set; a label that is not in the list leaves the list unchanged.
void unlink_label(SmLabel *label)
{
    for (SmLabel **link = &label->head.owner->labels; *link; link = &(*link)->next)
        if (*link == label) {
            *link = label->next;
            break;
        }
    label->next = nullptr;
}

// The label must be off the list and already hold its new row and column. It goes behind labels on
// the same cell, so equal positions keep the order of insertion.
void insert_label(SmLabel *label)
{
    SmLabel **link = &label->head.owner->labels;
    while (*link && ((*link)->row < label->row || ((*link)->row == label->row && (*link)->col <= label->col)))
        link = &(*link)->next;
    label->next = *link;
    *link = label;
}

void unlink_area(SmArea *area)
{
    for (SmArea **link = &area->head.owner->areas; *link; link = &(*link)->next)
        if (*link == area) {
            *link = area->next;
            break;
        }
    area->next = nullptr;
}

// Sorted by first row, then first column; on the same cell an enclosing area comes first.
void insert_area(SmArea *area)
{
    SmArea **link = &area->head.owner->areas;
    auto before = [area](const SmArea *other) {
        if (other->first_row != area->first_row)
            return other->first_row < area->first_row;
        if (other->first_col != area->first_col)
            return other->first_col < area->first_col;
        // With an area from 2,3 to 10,20 in the list, a new one from 2,3 to 5,8 goes behind it. Of
        // two equal rectangles the new one also goes behind.
        return other->last_row >= area->last_row && other->last_col >= area->last_col;
    };
    while (*link && before(*link))
        link = &(*link)->next;
    area->next = *link;
    *link = area;
}

int clamp_byte(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

// The copy takes the source's whole edit list.
int copy_edits(void *target, void *source)
{
    const unsigned char *run = edit_list_data(obj_head(source)->ext);
    // A run of length 1 or less counts as nothing to copy, which is success and not a failure.
    const long length = edit_run_length(run);
    return length <= 1 ? 0 : edit_list_attach(target, run, length);
}

} // namespace

SmLabel *sm_label_new(SmScreen *screen, int row, int column, int length, unsigned attribute, const char *text)
{
    if (!screen || length < 0)
        return nullptr;
    std::string padded(text ? text : "");
    // Fits the text to the length: "Name" at length 6 gets two blanks, a longer text is cut, and
    // null gives blanks only. The limit of 255 is there because a label keeps its length in one
    // byte.
    padded.resize(static_cast<size_t>(length > 255 ? 255 : length), ' ');
    SmLabel *label = label_insert(screen, row, column, padded.c_str(), attribute);
    if (!label)
        return nullptr;
    pi_control(PI_CTL_LABEL_SHOW, 0, label);
    sm_label_mark_dirty(label);
    return label;
}

SmLabel *sm_label_at(SmScreen *screen, int row, int column)
{
    if (!screen)
        return nullptr;
    // A label at column 10 with length 5 covers columns 10 to 14, and one of length 0 covers none.
    // Where labels overlap, the first in list order is found.
    for (SmLabel *label = screen->labels; label; label = label->next)
        if (label->row == row && column >= label->col && column < label->col + label->length &&
            !obj_on_hidden_card(label))
            return label;
    return nullptr;
}

void sm_label_free(SmLabel *label)
{
    if (!label)
        return;
    // Marked while the label still has its owner and position. The record is freed last, because
    // the calls in between are handed its pointer.
    sm_label_mark_dirty(label);
    unlink_label(label);
    pi_control(PI_CTL_LABEL_DROP, 0, label);
    sm_rw_ctrl(RW_OP_OBJECT_FREED, 0, label, 0);
    // Every extension goes with it (edits, property lists, callbacks), not only the edits.
    label_free_record(label);
}

SmLabel *sm_label_copy(SmScreen *screen, SmLabel *label)
{
    if (!screen || !label)
        return nullptr;
    std::string text(label->text ? label->text : "", label->length);
    SmLabel *copy = label_insert(screen, label->row, label->col, text.c_str(), label->attr);
    if (!copy)
        return nullptr;
    copy->kind = label->kind;
    copy->flags = label->flags;
    const char *name = obj_name(label);
    // Tested before the edits are copied: afterwards the copy would carry the name itself and
    // could be the object found.
    const bool taken = name && screen_has_object(name, screen);
    if (copy_edits(copy, label) != 0 || (taken && edit_set_paired(copy, 1, nullptr) != 0)) {
        // The copy has not been announced yet, so it is unlinked and freed directly; sm_label_free
        // would report the drop of a label that was never shown.
        unlink_label(copy);
        label_free_record(copy);
        return nullptr;
    }
    pi_control(PI_CTL_LABEL_SHOW, 0, copy);
    sm_obj_font_refresh(copy); // it may now inherit from another screen or layout area
    sm_label_mark_dirty(copy);
    return copy;
}

void sm_label_move(SmLabel *label, int row, int column)
{
    if (!label)
        return;
    // This marks the cells being left; the second call below marks those the label moves to.
    sm_label_mark_dirty(label);
    unlink_label(label);
    // Clamped before the cast, since a byte would wrap: 300 becomes 255 and not 44, and -3 becomes
    // 0.
    label->row = static_cast<unsigned char>(clamp_byte(row));
    label->col = static_cast<unsigned char>(clamp_byte(column));
    insert_label(label);
    pi_control(PI_CTL_LABEL_FORM_CHANGED, 0, label);
    sm_label_mark_dirty(label);
    sm_tabcard_reassign(label, 0); // moved off its card's deck, it leaves the card
}

void sm_label_set_length(SmLabel *label, int length)
{
    if (!label || length < 0 || length > 255)
        return;
    if (length > label->length) {
        // The old buffer is released only after the new one is filled, so a failed allocation
        // leaves the label as it was. Going from 3 to 5 characters copies 3 and adds 2 blanks.
        auto *text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
        if (!text)
            return; // the length stays
        std::memcpy(text, label->text, label->length);
        std::memset(text + label->length, ' ', static_cast<size_t>(length - label->length));
        text[length] = '\0';
        sm_ffree(label->text);
        label->text = text;
    } else {
        // A shorter label has to be marked at its old length, or the cells it gives up would not
        // be redrawn. A longer one needs no such call, because its new span covers the old. The
        // buffer is kept and only ended earlier.
        sm_label_mark_dirty(label);
        label->text[length] = '\0';
    }
    label->length = static_cast<unsigned char>(length);
    pi_control(PI_CTL_LABEL_CHANGED_2, 0, label);
    sm_label_mark_dirty(label);
}

void sm_label_mark_dirty(SmLabel *label)
{
    // With a control function installed nothing is marked here; the pi_control calls of the
    // operations carry the change instead.
    if (label && !pi_control_installed())
        sm_win_dirty_span(label->head.owner, label->row, label->col, label->length);
}

SmLabel *sm_label_by_name(const char *name, SmScreen *screen)
{
    if (!name || !screen)
        return nullptr;
    // Unnamed labels are passed over and case counts. If two labels share a name, the one nearer
    // the top left is returned. Labels on hidden cards are found too, unlike in sm_label_at.
    for (SmLabel *label = screen->labels; label; label = label->next)
        if (const char *own = obj_name(label); own && std::strcmp(own, name) == 0)
            return label;
    return nullptr;
}

SmArea *sm_area_new(SmScreen *screen, int first_row, int first_col, int last_row, int last_col, unsigned attribute)
{
    SmArea *area = area_insert(screen, first_row, first_col, last_row, last_col, attribute);
    if (!area) {
        sm_fquiet_err(SM_MALLOC, nullptr);
        return nullptr;
    }
    // Put it in its place among areas starting on the same cell.
    unlink_area(area);
    // area_insert has already linked the area, so it must be unlinked first or it would be in the
    // list twice.
    insert_area(area);
    pi_control(PI_CTL_GRAPH_SHOW, 0, area);
    // This also marks the area for redraw, so no separate call is needed.
    sm_area_style_refresh(area);
    return area;
}

void sm_area_move(SmArea *area, int row, int column)
{
    if (!area)
        return;
    SmScreen *screen = area->head.owner;
    sm_area_mark_dirty(area);
    unlink_area(area);
    // The extents are taken before the first row and column are overwritten. Rows 5 to 9 moved to
    // row 20 become 20 to 24; moved to 252 they become 252 to 255, so clamping at the edge makes
    // the area smaller.
    const int rows = area->last_row - area->first_row;
    const int columns = area->last_col - area->first_col;
    area->first_row = static_cast<unsigned char>(clamp_byte(row));
    area->last_row = static_cast<unsigned char>(clamp_byte(row + rows));
    // The column asked for is ignored here: on a screen of 80 columns a layout area runs from 0 to
    // 79 wherever it is moved.
    if (area->flags & AREA_LAYOUT) {
        area->first_col = 0;
        area->last_col = static_cast<unsigned char>(screen->cols - 1);
    } else {
        area->first_col = static_cast<unsigned char>(clamp_byte(column));
        area->last_col = static_cast<unsigned char>(clamp_byte(column + columns));
    }
    insert_area(area);
    pi_control(PI_CTL_GRAPH_FORM_CHANGED, 0, area);
    sm_area_mark_dirty(area);
    if (sm_grid_of(area))
        sm_grid_move_columns(area); // the columns stand on the grid's cells
}

int sm_area_resize(SmArea *area, int rows, int columns)
{
    if (!area || rows < 1 || columns < 1)
        return -1;
    // Marks the old rectangle, so that cells given up by a smaller size are redrawn as well.
    sm_area_mark_dirty(area);
    if (sm_grid_of(area)) {
        // A grid takes the data rows and width that fit the new rectangle.
        SmArea wanted = *area;
        // Only this local copy gets the wanted rectangle, to be measured by sm_grid_data_size. The
        // real area is left to sm_grid_resize, which gets data rows and a width instead of
        // corners. The last row is inclusive: first row 3 with 4 rows ends at row 6.
        wanted.last_row = static_cast<unsigned char>(clamp_byte(area->first_row + rows - 1));
        wanted.last_col = static_cast<unsigned char>(clamp_byte(area->first_col + columns - 1));
        int data_rows = 0, width = 0;
        sm_grid_data_size(&wanted, &data_rows, &width);
        if (sm_grid_resize(area, data_rows, width) != 0)
            return -1;
        pi_control(PI_CTL_GRAPH_FORM_CHANGED_2, 0, area);
        sm_area_mark_dirty(area);
        return 0;
    }
    const unsigned kinds = AREA_BOX | AREA_LAYOUT | AREA_GRID | AREA_CHART | AREA_TAB_DECK;
    // A plain area one column wide and more than one row high becomes a vertical line; more than
    // one column ends that. A single cell keeps the flag it had, and the kinds listed above are
    // never turned into lines.
    if (columns > 1)
        area->flags &= ~AREA_VLINE;
    else if (rows > 1 && !(area->flags & kinds))
        area->flags |= AREA_VLINE;
    area->last_row = static_cast<unsigned char>(clamp_byte(area->first_row + rows - 1));
    area->last_col = static_cast<unsigned char>(clamp_byte(area->first_col + columns - 1));
    pi_control(PI_CTL_GRAPH_FORM_CHANGED_2, 0, area);
    sm_area_mark_dirty(area);
    (void)kShapeBits;
    if (sm_tabdeck_ext(area)) {
        // What lies outside the new rectangle is no longer on its cards (not while the
        // window waits to be cleared); the tabs and cards take the new size.
        if (!area->head.owner || !(area->head.owner->flags & kWindowClearPending))
            sm_tabdeck_reassign_members(area);
        // Laid out after the members are sorted, and also when that step was skipped, since the
        // rectangle has changed either way.
        sm_tabdeck_layout(area);
    }
    return 0;
}

void sm_area_free(SmArea *area)
{
    if (!area)
        return;
    if (sm_grid_of(area)) {
        // The grid's events end first; its columns stay on the screen as plain widgets.
        sm_grid_area_release(area);
        // Asks for column 1 again each time, because detaching a column changes the numbering of
        // the rest. The loop ends when the grid has none left, and only then is the grid extension
        // removed.
        while (SmWidget *column = sm_grid_column(area, 1))
            sm_grid_attach_column(nullptr, column, 0);
        ext_detach(area, EXT_GRID, true);
    }
    // The deck is freed with the area, so a card still pointing to it would be left with a
    // dangling pointer. Empty slots are skipped, and a card that names another deck keeps it.
    if (auto *deck = reinterpret_cast<TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK))) {
        // The cards stay on the screen without their deck.
        for (int c = 0; c < deck->card_count; c++)
            if (auto *card = deck->cards[c] ? reinterpret_cast<TabCard *>(ext_find(deck->cards[c]->head.ext, EXT_TAB_CARD)) : nullptr;
                card && card->deck == deck)
                card->deck = nullptr;
    }
    sm_area_mark_dirty(area);
    unlink_area(area);
    pi_control(PI_CTL_GRAPH_DROP, 0, area);
    sm_rw_ctrl(RW_OP_OBJECT_FREED, 0, area, 0);
    // Done after the area has left the screen's list but before its record is freed, as the call
    // still needs the area.
    if (area->flags & AREA_LAYOUT)
        sm_font_apply_down(area); // what it held inherits from elsewhere now
    // Every extension goes with it (deck, chart, property lists, callbacks), not only the edits.
    area_free_record(area);
}

SmArea *sm_area_copy(SmScreen *screen, SmArea *area)
{
    if (!screen || !area)
        return nullptr;
    const bool layout = (area->flags & AREA_LAYOUT) != 0;
    const int first_col = layout ? 0 : area->first_col;
    // The width comes from the target screen, not the source: copied to a screen of 132 columns, a
    // layout area ends at column 131.
    const int last_col = layout ? screen->cols - 1 : area->last_col;
    SmArea *copy = area_insert(screen, area->first_row, first_col, area->last_row, last_col, area->attr);
    if (!copy) {
        sm_fquiet_err(SM_MALLOC, nullptr);
        return nullptr;
    }
    copy->flags = area->flags;
    copy->style = area->style;
    // Linked anew for the same reason as in sm_area_new: areas that start on one cell must stand
    // with the enclosing one first.
    unlink_area(copy);
    insert_area(copy);
    const char *name = obj_name(area);
    const bool taken = name && screen_has_object(name, screen);
    // From here each step runs only while ok holds, so any failure ends in the single cleanup
    // below.
    bool ok = copy_edits(copy, area) == 0;
    if (ok && taken) {
        ok = edit_set_paired(copy, 1, nullptr) == 0;
        if (ok && layout)
            ok = edit_set_str(copy, kEditTitle, kUnnamedLayoutArea) == 0;
    }
    // A grid takes the settings of the one copied (not its columns); a deck its flags (not
    // its cards).
    if (ok && sm_grid_of(area))
        ok = sm_grid_copy(area, copy) == 0;
    if (ok && (area->flags & AREA_TAB_DECK)) {
        auto *from = reinterpret_cast<TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK));
        // One block holds the deck and, right behind it, room for one card pointer. The cards
        // pointer leads into that block, so it must not be freed on its own.
        auto *deck = reinterpret_cast<TabDeck *>(ext_new(EXT_TAB_DECK, sizeof(TabDeck) + sizeof(SmWidget *)));
        ok = deck != nullptr;
        if (ok) {
            deck->cards = reinterpret_cast<SmWidget **>(reinterpret_cast<char *>(deck) + sizeof(TabDeck));
            deck->area = copy;
            deck->flags = from ? from->flags : 0;
            ext_attach(copy, &deck->ext);
            screen->flags |= SCR_HAS_TAB_DECKS;
        }
    }
    // pi_control has not heard of the copy yet, so it is unlinked and freed without a drop call.
    if (!ok) {
        unlink_area(copy);
        area_free_record(copy);
        sm_fquiet_err(SM_MALLOC, nullptr);
        return nullptr;
    }
    pi_control(PI_CTL_GRAPH_SHOW, 0, copy);
    sm_obj_font_refresh(copy);
    sm_area_mark_dirty(copy);
    return copy;
}

void sm_area_mark_dirty(SmArea *area)
{
    if (!area || pi_control_installed())
        return;
    // Both corners are inclusive, hence the added 1: columns 5 to 9 are a span of 5 cells.
    for (int row = area->first_row; row <= area->last_row; row++)
        sm_win_dirty_span(area->head.owner, row, area->first_col, area->last_col - area->first_col + 1);
}

void sm_area_style_refresh(SmArea *area)
{
    if (!area)
        return;
    int size = 0;
    const unsigned char *edit = edit_find_sub(area->head.ext, LB_STYLE, -1, &size);
    int code = -1;
    if (edit) {
        // The name is read up to the size of the edit at most, so it need not end in a null byte.
        const std::string name(reinterpret_cast<const char *>(edit), strnlen(reinterpret_cast<const char *>(edit), static_cast<size_t>(size)));
        code = sm_colormap_style(name.c_str());
    }
    // A missing edit leaves the code at -1, which fails the same range test as a number that is
    // too high, and both give 1.
    area->style = static_cast<unsigned char>(code >= 0 && code <= 9 ? code : 1);
    sm_area_mark_dirty(area);
    pi_control(PI_CTL_GRAPH_DIRTY_2, 0, area);
}

SmArea *sm_area_by_name(const char *name, SmScreen *screen)
{
    if (!name || !screen)
        return nullptr;
    for (SmArea *area = screen->areas; area; area = area->next)
        if (const char *own = obj_name(area); own && std::strcmp(own, name) == 0)
            return area;
    return nullptr;
}

SmArea *sm_area_at(SmScreen *screen, int bit, int row, int column)
{
    SmArea *found = nullptr;
    if (!screen)
        return nullptr;
    // The last match wins. An area inside another stands later in the list, so of nested areas the
    // inner one is found: with 0,0 to 20,70 and 5,5 to 10,30, cell 6,6 gives the second. The bit
    // must be 0 or 1, as it is compared with a single flag.
    for (SmArea *area = screen->areas; area; area = area->next)
        if (static_cast<int>(area->flags & 0x1) == bit && row >= area->first_row && row <= area->last_row &&
            column >= area->first_col && column <= area->last_col && !obj_on_hidden_card(area))
            found = area;
    return found;
}

namespace {

constexpr unsigned kBackgroundBits = 0xC700; // background colour, B_INHERITED, B_HILIGHT

// A background label of blanks over columns first..last of a row, not saved with the screen.
bool background_label(SmScreen *screen, int row, int first, int last, unsigned attribute)
{
    // An empty range is a success, so the caller can pass the remains on either side without
    // testing whether there are any.
    if (last < first)
        return true;
    SmLabel *label = sm_label_new(screen, row, first, last - first + 1, attribute, "");
    if (!label)
        return false;
    label->kind = SM_LABEL_BACKGROUND;
    label->flags = 1;
    return true;
}

unsigned with_background(unsigned attribute, unsigned background)
{
    // Only the background bits are exchanged: 0x0207 with background 0x4102 gives 0x4107, so the
    // low byte stays that of the attribute.
    return (attribute & ~kBackgroundBits) | (background & kBackgroundBits);
}

} // namespace

extern "C" int sm_bkrect(int row, int column, int rows, int columns, int attribute)
{
    SmScreen *screen = sm_cur_screen;
    if (screen && (screen->flags & SCR_EDITING))
        return 2;
    if (!screen || row < 0 || column < 0 || row >= screen->rows || column >= screen->cols)
        return -1;
    int result = 0;
    // The ends are exclusive, and a negative count is taken as 0. On 24 rows, row 20 with 10 rows
    // ends at 30, which is cut to 24 and answered with 1.
    int end_row = row + (rows > 0 ? rows : 0), end_column = column + (columns > 0 ? columns : 0);
    if (end_row > screen->rows) {
        end_row = screen->rows;
        result = 1;
    }
    if (end_column > screen->cols) {
        end_column = screen->cols;
        result = 1;
    }
    const unsigned attr = static_cast<unsigned>(attribute);
    screen->flags |= SCR_REDRAW_ALL;
    for (int r = row; r < end_row; r++) {
        // An earlier background under the range keeps its parts left and right of it.
        for (bool again = true; again;) {
            again = false;
            // An old background over columns 5 to 20 under a new one over 10 to 14 is replaced by
            // pieces over 5 to 9 and 15 to 20. Freeing and inserting change the list, so the walk
            // starts again from its head. The pieces lie outside the range and do not match again,
            // so the loop ends.
            for (SmLabel *label = screen->labels; label; label = label->next) {
                const int first = label->col, last = label->col + label->length - 1;
                if (label->kind != SM_LABEL_BACKGROUND || label->row != r || last < column || first >= end_column)
                    continue;
                // Read before the label is freed, as both pieces need it.
                const unsigned old = label->attr;
                sm_label_free(label);
                if (!background_label(screen, r, first, column - 1, old) ||
                    !background_label(screen, r, end_column, last, old))
                    return -5;
                again = true;
                break;
            }
        }
        // Failure here ends the call with the rows already done left in place and the texts and
        // fields not yet recoloured.
        if (!background_label(screen, r, column, end_column - 1, attr))
            return -5;
    }
    // A text that only partly overlaps the rectangle takes the background over its whole length,
    // as a label has a single attribute.
    for (SmLabel *label = screen->labels; label; label = label->next)
        if (label->kind == SM_LABEL_TEXT && label->length != 0 && label->row >= row && label->row < end_row &&
            label->col < end_column && label->col + label->length > column)
            label->attr = with_background(label->attr, attr);
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *e = screen->elements[i];
        // Unlike a text, an element is judged by its first cell alone: one that starts left of the
        // rectangle and reaches into it is not changed.
        if (!e || e->row < row || e->row >= end_row || e->col < column || e->col >= end_column)
            continue;
        // The element's own colour stays; the background goes into its run-time attribute.
        const unsigned shown = e->run_attr ? e->run_attr : sm_elem_effective_attr(e);
        // Built on the run-time attribute when there is one, so what an earlier override set
        // outside the background bits is kept.
        sm_elem_set_attr_override(e, with_background(shown, attr));
        sm_elem_mark_redraw(e);
    }
    return result;
}
