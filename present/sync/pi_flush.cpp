// The flush of deferred changes: a form's change lists become driver operations, node by node
// from the head of the list. Each step compares what was recorded with what the screen manager
// holds now, so a change that has undone itself by flush time sends nothing. A list's redrawing
// is suspended around each run of text, selection and attribute changes and around row
// insertions; a scroll runs once per object, after its other changes. A driver refusal is not
// reported: the change is freed and the next one is sent.
#include "present/sync/pi_changes.h"

#include "manager/term/term_attrs.h"
#include "present/core/pi_access.h"
#include "present/input/pi_caret.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_grid.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

int call(int operation, intptr_t argument, void *data) { return pi_driver_call(operation, argument, data); }

// Row changes carry bit 0x80 in their kind (131 is 0x83). A null change counts as no row change,
// so the end of a list can be passed in.
bool is_row(const PiChange *change) { return change && (change->kind & 0x80); }

// The data length capped at 255. Callers send positions 0 to length - 1, so a 300-character field
// is sent as 0 to 254.
int data_length(const SmElement *element)
{
    const int length = qi_elem_length(element);
    return length > 255 ? 255 : length;
}

// The text of an occurrence (0: the element's own), copied out of the scratch ring.
std::string text_of(PiObject *obj, int occurrence)
{
    return pi_elem_text(QI_VALUE_ELEMENT_OCC, obj->element, occurrence);
}

// The object alone when it shows the whole array, else every shown object of its array.
std::vector<PiObject *> each_object(PiObject *obj)
{
    std::vector<PiObject *> all;
    // An object that shows its whole array has the one window, and an object without an array or
    // widget has no siblings to visit. Otherwise only elements that have both a screen element and
    // a driver object are returned, so callers can use either without testing.
    if (pi_obj_shows_array(obj) || !obj->array || !obj->array->widget) {
        all.push_back(obj);
        return all;
    }
    for (int i = 0; i < obj->array->widget->element_count; i++)
        if (PiObject *each = &obj->array->objects[i]; each->element && each->driver_object)
            all.push_back(each);
    return all;
}

// Asks the screen manager for the selection as it is now, through a temporary reference that must
// be released after use. When no reference can be made, the occurrence counts as not selected.
int selected_of(PiObject *obj, int occurrence)
{
    FieldRef ref{};
    FieldRef *made = fref_of_element(&ref, obj->element, 0, FREF_INQUIRE);
    const int selected = made ? pi_occ_selected(made, occurrence, obj->kind) : 0;
    if (made)
        fref_release(made, 0);
    return selected;
}

void send_text(PiObject *obj, const std::string &text, int start, int end, int occurrence)
{
    // The record borrows the text's buffer, so it is good only for the duration of this call. The
    // positions are 0-based and the end is inclusive.
    PiTextOp op{obj, text.c_str(), start, end, occurrence};
    call(PI_OP_FIELD_TEXT, obj->kind, &op);
}

// Sends the part of the text that really differs. The recorded range is clipped to the present
// text, then narrowed from both ends against the snapshot, which is indexed by the same absolute
// positions. With snapshot "abcde", present text "abXYe" and range 0 to 4, start stops at 2 and
// end at 3, so only "XY" is marked as changed.
void pi_flush_text(PiObject *obj, const PiChange *change)
{
    const std::string now = text_of(obj, change->occurrence);
    const int length = static_cast<int>(now.size());
    int start = std::max(0, change->a);
    int end = std::min(change->b, length - 1);
    const auto *snapshot = reinterpret_cast<const char *>(change->value);
    if (!change->whole && snapshot) {
        while (start <= end && now[static_cast<std::size_t>(start)] == snapshot[start])
            start++;
        if (start > end)
            return; // the text ends as it began
        // The character at start is already known to differ, so this loop needs no test for an
        // empty range and leaves at least one position.
        while (end > start && now[static_cast<std::size_t>(end)] == snapshot[end])
            end--;
    }
    // Only a change without a usable snapshot can get here with an empty range. An empty text is
    // still sent then, as 0 to -1, so that the window hears of it; a range that starts beyond a
    // non-empty text is dropped.
    if (start > end && length > 0)
        return;
    send_text(obj, now, start, end, change->occurrence);
}

void pi_flush_selection(PiObject *obj, const PiChange *change)
{
    const int selected = selected_of(obj, change->occurrence);
    // The value holds the recorded selection state: recorded 1 and still 1 means nothing to send.
    // A non-zero a forces the operation even when the two agree.
    if (!change->a && selected == change->value)
        return;
    PiRowOp op{obj, change->occurrence, nullptr};
    call(PI_OP_FIELD_SELECT, selected, &op);
}

// Compares the recorded attribute word with the present ones. The blank bit is checked against the
// element's attributes, the reverse bit and the grid cell's colours against the occurrence's own.
// One change can therefore send texts, a selection and colours, in that order.
void pi_flush_attr(PiObject *obj, const PiChange *change)
{
    SmElement *element = obj->element;
    const unsigned now = qi_elem_attr(element);
    unsigned flags = 0;
    qi_elem_value(&flags, QI_VALUE_ELEMENT_OCC, element, change->occurrence);
    const auto recorded = static_cast<unsigned>(change->value);
    // The exclusive or leaves just the bits that differ, and the mask picks one of them. When
    // blanking was switched on or off, the whole text goes out again, for every occurrence if a is
    // set and otherwise for the one recorded.
    if ((recorded ^ now) & SM_ATTR_BLANK) {
        const int length = data_length(element);
        const int from = change->a ? 1 : change->occurrence;
        const int to = change->a ? qi_elem_count(element) : change->occurrence;
        for (int k = from; k <= to; k++)
            send_text(obj, text_of(obj, k), 0, length - 1, k);
    }
    if (obj->kind == PI_KIND_LIST_BOX && ((recorded ^ flags) & SM_ATTR_REVERSE)) {
        PiRowOp op{obj, change->occurrence, nullptr};
        call(PI_OP_FIELD_SELECT, selected_of(obj, change->occurrence), &op);
    }
    // A grid column is coloured by cell, so the occurrence is passed. When the change covers all
    // occurrences, the column is handled like any other object, through its colour record.
    if (obj->kind == PI_KIND_GRID_COLUMN && !change->a) {
        if (flags != recorded)
            call(PI_OP_FIELD_COLORS, change->occurrence, obj);
    } else if (obj->colours) {
        // The window takes its colours from the record: it is brought up to date first, and
        // the window repaints only when it changed.
        int changed = 0;
        if (pi_obj_colors_refresh(obj, &changed) == 0 && changed)
            call(PI_OP_FIELD_COLORS, 0, obj);
    }
}

// Kind 2: an insert or delete, with the edits that continue it folded in.
void pi_flush_ww_range(PiObject *obj, PiChange *change, PiChange *rest)
{
    // An earlier change of this node has already taken this edit in, so sending it again would
    // apply it twice.
    if (change->b == PI_WRAP_MERGED)
        return;
    const int position = change->a;
    int end, inserted = 0, deleted = 0;
    // The variable end is where the next edit must start to continue this one: behind the inserted
    // text after an insertion, at the same place after a deletion, since the following text has
    // moved up.
    if (change->b == PI_WRAP_INSERT) {
        inserted = static_cast<int>(change->value);
        end = position + inserted;
    } else {
        deleted = static_cast<int>(change->value);
        end = position;
    }
    // Changes that do not continue the edit are skipped and the search goes on behind them.
    // Inserting 3 at 10, inserting 2 at 13 and deleting 4 at 15 become one operation: positions 10
    // to 14 are replaced by 5 characters.
    for (PiChange *c = rest; c; c = c->next) {
        if (c->kind != PI_CHG_WRAP || c->occurrence != change->occurrence || c->b == PI_WRAP_MERGED || c->a != end)
            continue;
        if (c->b == PI_WRAP_INSERT) {
            end += static_cast<int>(c->value);
            inserted += static_cast<int>(c->value);
        } else {
            deleted += static_cast<int>(c->value);
        }
        // The folded change stays in the list, where the flush loop still reaches and frees it;
        // this mark makes it send nothing.
        c->b = PI_WRAP_MERGED;
    }
    std::string text;
    if (inserted > 0) {
        int length = inserted;
        // The inserted characters were not recorded, only counted, so they are read from the
        // present text. If fewer than that can be read, no replacement is sent.
        const char *read = qi_wrap_text(obj->element, position, &length);
        if (!read || length < inserted)
            return;
        text.assign(read, static_cast<std::size_t>(inserted));
    }
    PiWrapOp op{obj, text.c_str(), position, position + deleted, inserted};
    call(PI_OP_WRAP_REPLACE, 0, &op);
}

void pi_flush_scroll(PiObject *obj, const PiChange *change)
{
    const int occurrence = static_cast<int>(change->value);
    // Occurrences count from 1 and top rows from 0, hence the - 1.
    if (obj->kind == PI_KIND_GRID_COLUMN)
        if (PiGraph *grid = pi_array_grid(obj->array))
            call(PI_OP_GRID_TOP_ROW, occurrence - 1, grid);
    PiShownRows shown{obj, 0, 0};
    // The driver fills in the rows now in view; if it refuses, the scroll ends here. The first row
    // is 0-based, so a value of 4 means occurrence 5 is at the top.
    if (call(PI_OP_FIELD_SCROLL_ROWS, 0, &shown) != 0)
        return;
    const int n = obj->array && obj->array->widget ? obj->array->widget->element_count : 1;
    if (shown.first + 1 <= occurrence && occurrence + n <= shown.first + shown.count)
        return; // already in view
    call(PI_OP_FIELD_TOP_ROW, occurrence - 1, obj);
}

void flush_size(PiObject *obj, const PiChange *change)
{
    // The recorded size is packed as width | height << 16: 0x00140050 gives width 80 and height
    // 20.
    const auto recorded_width = static_cast<std::int16_t>(change->a & 0xffff);
    const auto recorded_height = static_cast<std::int16_t>((static_cast<std::uint32_t>(change->a) >> 16) & 0xffff);
    for (PiObject *each : each_object(obj)) {
        PiPairRecord has{each, 0, 0};
        call(PI_OP_FIELD_SIZE, 0, &has);
        std::int16_t width = 0, height = 0;
        pi_field_size(each, &width, &height);
        // For a grid column the value holds the recorded on-screen length. A different length now
        // calls for a resize even if the pixel size is unchanged.
        const bool column_changed = each->kind == PI_KIND_GRID_COLUMN && each->array &&
                                    qi_widget_onscreen_len(each->array->widget) != change->value;
        if (has.x != width || has.y != height || column_changed) {
            PiResizeOp op{each, static_cast<std::int32_t>(change->value), recorded_width, recorded_height};
            call(PI_OP_FIELD_RESIZE, 0, &op);
        }
    }
}

void pi_flush_rows(PiObject *obj, const PiChange *change)
{
    // The sign tells the direction: positive for inserted rows, negative for deleted ones. Zero
    // means there is nothing left to do.
    const int count = static_cast<int>(change->value);
    if (count == 0)
        return;
    if (obj->kind == PI_KIND_GRID_COLUMN) {
        // The grid inserts or deletes for all its columns; the columns then send their rows.
        if (obj->array && pi_grid_is_first_column(obj->array))
            if (PiGraph *grid = pi_array_grid(obj->array))
                pi_grid_rows_inserted(grid, change->occurrence, count);
        return;
    }
    if (count < 0) {
        PiRowOp op{obj, change->occurrence, nullptr};
        call(PI_OP_FIELD_ROWS, count, &op);
        return;
    }
    call(PI_OP_FIELD_FREEZE_2, 1, obj);
    // Rows go in one at a time and in ascending order, each with its present text: occurrence 4
    // with count 3 inserts rows 4, 5 and 6. Each row thus lands directly behind the one before it.
    for (int i = change->occurrence; i < change->occurrence + count; i++) {
        const std::string text = text_of(obj, i);
        PiRowOp op{obj, i, text.c_str()};
        call(PI_OP_FIELD_ROWS, 1, &op);
    }
    call(PI_OP_FIELD_FREEZE_2, 0, obj);
    // Inserting passes texts only, so the selection marks of the new rows follow separately. The
    // count is above zero here; zero would refresh the whole list.
    if (obj->kind == PI_KIND_LIST_BOX)
        pi_list_refresh_selections(obj, change->occurrence, count);
}

// Kind 4: the caret hears that the value under it may have changed.
void pi_flush_caret(PiObject *obj) { pi_caret_note(PI_CARET_EV_VALUE, pi_array_first_obj(obj->array)); }

// Turns one change into driver operations without freeing it; the caller does that. The rest is
// what is still queued behind the change, which only word-wrap edits look at, to fold in their
// continuations.
void flush_one(PiObject *obj, PiChange *change, PiChange *rest)
{
    SmElement *element = obj->element;
    switch (change->kind) {
    case PI_CHG_TEXT: pi_flush_text(obj, change); return;
    case PI_CHG_SELECTION: pi_flush_selection(obj, change); return;
    case PI_CHG_ATTR: pi_flush_attr(obj, change); return;
    case PI_CHG_WRAP: pi_flush_ww_range(obj, change, rest); return;
    case PI_CHG_CARET: pi_flush_caret(obj); return;
    case PI_CHG_SIZE: flush_size(obj, change); return;
    case PI_CHG_LENGTH:
        if (qi_elem_length(element) != change->value)
            for (PiObject *each : each_object(obj))
                call(PI_OP_FIELD_KIND_UPDATE, qi_elem_length(element), each);
        return;
    case PI_CHG_STATES: {
        call(PI_OP_BUTTON_DEFAULT, qi_elem_default_look(element), obj);
        const int enabled = qi_elem_enabled(element) ? 1 : 0;
        // Bit 2 of the recorded value is the old enabled state, so enabling is sent only on a
        // difference. The default look is sent regardless.
        if (enabled != ((change->value & 2) ? 1 : 0))
            call(PI_OP_WIDGET_ENABLE, enabled, obj);
        return;
    }
    case PI_CHG_10: call(PI_OP_FIELD_416, change->value ? 1 : 0, obj); return;
    case PI_CHG_11: call(PI_OP_FIELD_417, change->value ? 1 : 0, obj); return;
    case PI_CHG_HIDDEN: {
        const int hidden = pi_obj_is_hidden(obj);
        if (hidden == change->value)
            return;
        // Each object gets its enabled state again along with its visibility, read from its own
        // element as the members of an array may differ.
        for (PiObject *each : each_object(obj)) {
            call(PI_OP_FIELD_SHOW, hidden, each);
            call(PI_OP_WIDGET_ENABLE, qi_elem_enabled(each->element), each);
        }
        return;
    }
    case PI_CHG_TEXT_REFRESH: call(PI_OP_FIELD_REFRESH_TEXT, change->value, obj); return;
    case PI_CHG_READONLY:
        for (PiObject *each : each_object(obj))
            call(PI_OP_FIELD_READONLY, change->value, each);
        return;
    case PI_CHG_ATTR_REFRESH: call(PI_OP_FIELD_ATTRS_CHANGED, 1, obj); return;
    case PI_CHG_CELL: call(PI_OP_GRID_CELL_REPAINT, 0, obj); return;
    case PI_CHG_CARD_PICTURE: {
        PiTextOp op{obj, nullptr, 0, 0, 0};
        call(PI_OP_FIELD_TEXT, -1, &op);
        return;
    }
    case PI_CHG_ROWS: pi_flush_rows(obj, change); return;
    default: return;
    }
}

} // namespace

// Empties the form's change list and frees every node and change in it. The head is read anew on
// each round, so nodes queued on this form during the flush are handled before it returns.
void pi_flush_changes(PiForm *form)
{
    if (!form)
        return;
    while (auto *node = static_cast<PiChangeNode *>(form->change_list)) {
        // Off the list first: what the driver records meanwhile starts a node of its own.
        form->change_list = node->next;
        PiObject *obj = node->object;
        bool frozen = false;
        PiChange *held = nullptr;
        while (PiChange *change = node->first) {
            // The change is unlinked before it is sent, so that the list head is already the rest
            // that a word-wrap edit may fold in, and the change can be freed afterwards.
            node->first = change->next;
            const bool list_run = change->kind == PI_CHG_TEXT || change->kind == PI_CHG_SELECTION ||
                                  change->kind == PI_CHG_ATTR;
            // An object that has lost its element sends nothing, but its changes are still freed.
            if (obj->element) {
                if (list_run && !frozen && pi_obj_shows_array(obj)) {
                    call(PI_OP_FIELD_FREEZE, 1, obj);
                    frozen = true;
                }
                if (change->kind == PI_CHG_SCROLL) {
                    pi_change_free(held); // a later scroll replaces an earlier one
                    held = change;
                } else {
                    flush_one(obj, change, node->first);
                }
            }
            // Redrawing resumes before a row change or at the end of the node, so each suspension
            // is matched. Text, text, rows, text gives two suspended runs with the row change
            // between them.
            if (frozen && (!node->first || is_row(node->first))) {
                call(PI_OP_FIELD_FREEZE, 0, obj);
                frozen = false;
            }
            // A held scroll must outlive the loop; it is freed when a later one replaces it or
            // after it has run.
            if (change != held)
                pi_change_free(change);
        }
        // The scroll waits until rows have been inserted or deleted and redrawing is on again, so
        // the driver's shown rows are up to date when it asks for them.
        if (held) {
            pi_flush_scroll(obj, held);
            pi_change_free(held);
        }
        sm_ffree(node);
    }
}

// Sets the marks of selected occurrences only; it does not clear the others. A count of 0 stands
// for the whole list, whatever first is.
void pi_list_refresh_selections(PiObject *object, int first, int count)
{
    if (!object || !object->element)
        return;
    if (count == 0) {
        first = 1;
        count = qi_elem_count(object->element);
    }
    call(PI_OP_FIELD_FREEZE, 1, object);
    for (int k = first; k < first + count; k++)
        if (selected_of(object, k)) {
            PiRowOp op{object, k, nullptr};
            call(PI_OP_FIELD_SELECT, 1, &op);
        }
    call(PI_OP_FIELD_FREEZE, 0, object);
}

void pi_list_retext(PiObject *object, int first, int count)
{
    if (!object || !object->element)
        return;
    call(PI_OP_FIELD_FREEZE, 1, object);
    PiShownRows shown{object, 0, 0};
    int top, rows;
    // The rows in view come from the driver. If it refuses, the element's own occurrence number
    // and the number of on-screen elements stand in for them.
    if (call(PI_OP_FIELD_SCROLL_ROWS, 0, &shown) == 0) {
        top = shown.first + 1;
        rows = shown.count;
    } else {
        top = qi_elem_occ_no(object->element);
        rows = object->array && object->array->widget ? object->array->widget->element_count : 1;
    }
    // With top 5 and 10 rows, first must lie between 5 and 14; otherwise no text is sent.
    if (first >= top && first < top + rows) {
        const int length = data_length(object->element);
        for (int k = first; k < first + count; k++) {
            const std::string text = text_of(object, k);
            // Rows that are empty or hold only spaces are passed over.
            if (text.find_first_not_of(' ') != std::string::npos)
                send_text(object, text, 0, length - 1, k);
        }
    }
    call(PI_OP_FIELD_FREEZE, 0, object);
}
