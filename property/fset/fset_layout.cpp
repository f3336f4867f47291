// Layout changes of field settings: moving and re-spacing an array, growing and shrinking its
// elements, new on-screen and data lengths, scale ends and widget types.
//
// Every change that can fail makes its allocations and saves the field's data before it
// touches anything; the screen's current element, field and group are put back on every path.
// Element rows and columns are single bytes: positions past 255 stop there instead of wrapping.
#include "property/fset/fset_layout.h"

#include "screen/arrays/array_scroll.h"
#include "property/core/manager_slots.h"
#include "screen/display/display_marks.h"
#include "screen/objects/tab_deck_layout.h"
#include "foundation/hooks/pi_hooks.h"
#include "property/fset/fset.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Key of the edit record in which fset_scale_end keeps the height of a vertical scale.
constexpr int kScaleKey = 14;
constexpr std::uint16_t kStateScrollResized = 0x20;

// Distance in rows and columns from one element of an array to the next.
struct Steps {
    int row, col;
};

Steps steps_of(const SmWidget *widget)
{
    // A lone element has no neighbour to measure, so growth goes straight down: one at row 5 gets
    // its second at row 6.
    if (widget->element_count < 2)
        return {1, 0};
    // Measured on the first two elements only; the array is taken to be evenly spaced.
    return {widget->first[1].row - widget->first[0].row, widget->first[1].col - widget->first[0].col};
}

bool is_scale(const SmWidget *widget)
{
    return widget->type == WT_HORIZONTAL_SCALE || widget->type == WT_VERTICAL_SCALE;
}

// These types hold 4 columns beyond the length a caller gives, which fset_length and
// fset_widget_type add or take off.
bool is_button_cell(const SmWidget *widget)
{
    return widget->type == WT_RADIO_BUTTON || widget->type == WT_CHECK_BOX;
}

ShiftRecord *shift_of(SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

// The record ends in one indicator byte per element plus 15 spare bytes, so 3 elements need 18
// bytes after the fixed part. Its size depends on the element count, which is why a resize has to
// build a new record.
std::size_t shift_record_size(int count) { return offsetof(ShiftRecord, indicator) + static_cast<std::size_t>(count) + 15; }

// Tests whether the pointer lies inside the widget's present element block, so it has to be asked
// before first or element_count is replaced. Null is not owned.
bool owns_element(const SmWidget *widget, const SmElement *element)
{
    return element && element >= widget->first && element < widget->first + widget->element_count;
}

// The screen's current element, field and group, taken away while a widget's elements are
// replaced and given back afterwards (to the same index, limited to the new count).
struct CurrentKeeper {
    SmScreen *screen;
    SmWidget *widget;
    // Set only when something was taken away; give_back clears it, so a second call does nothing.
    bool held = false;
    // A position rather than a pointer, because the element block is freed and replaced in the
    // meantime.
    int index = 0;
    int field = 0;
    int group_no = 0;
    SmGroup *group = nullptr;

    CurrentKeeper(SmScreen *s, SmWidget *w) : screen(s), widget(w) {}
    void take()
    {
        // A current element in another widget is not affected by the change and stays where it is.
        if (!screen || !owns_element(widget, screen->current_element))
            return;
        held = true;
        index = static_cast<int>(screen->current_element - widget->first);
        field = screen->current_field;
        group_no = screen->current_group_no;
        group = screen->current_group;
        screen->current_element = nullptr;
        screen->current_field = 0;
        screen->current_group_no = 0;
        screen->current_group = nullptr;
    }
    void give_back()
    {
        if (!held)
            return;
        held = false;
        int last = widget->element_count - 1;
        // With index 6 held and 4 elements left, the current element becomes the last one, index
        // 3.
        SmElement *element = &widget->first[std::min(index, last)];
        screen->current_element = element;
        // Read from the element as it is now, since the fields have been sorted again; a field of
        // 0 stays 0.
        screen->current_field = field ? element->field_no : 0;
        screen->current_group_no = group_no;
        screen->current_group = group;
        screen->flags |= SCR_RECOMPUTE_CURSOR;
    }
};

// Drawn again where it is now; the cells its indicators may use are laid out anew.
void mark(SmWidget *widget)
{
    // Callers mark before and after a change, so the cells left behind are redrawn as well as the
    // new ones.
    manager_scroll_indicator_update(widget);
    display_mark_widget(widget);
}

// Group members that do not scroll lose the selections of the occurrences that go: a group
// kept as one number moves its selection to the new last occurrence.
void settle_selections(SmWidget *widget, int count)
{
    GroupMember *member = widget_group_member(widget);
    // A scrolling array is skipped: its occurrences live on in the store when elements go.
    if (!member || !member->group || widget->scroll)
        return;
    SmGroup *group = member->group;
    // True for a group that has to keep exactly one selection, not zero or one.
    bool as_number = (group->flags & GP_SINGLE_BIT) && !(group->flags & GP_ZERO_OR_ONE_BIT);
    for (int k = widget->element_count; k > count; k--) {
        SmElement *element = &widget->first[k - 1];
        if (!(element->bits[2] & B2_SELECTED))
            continue;
        element->bits[2] &= static_cast<unsigned char>(~B2_SELECTED);
        group_member_note(widget, k, false);
        // Shrinking from 5 to 3 with occurrence 5 selected clears 5, reports it, then selects and
        // reports 3. The loop can stop, as such a group has no second selection.
        if (as_number) {
            widget->first[count - 1].bits[2] |= B2_SELECTED;
            group_member_note(widget, count, true);
            break;
        }
        // At most one selection exists here too, and it may simply disappear.
        if (group->flags & GP_ZERO_OR_ONE_BIT)
            break;
    }
}

// The highest occurrence in use, counting down from the last used one: an occurrence that
// does not exist, or holds no text, no element word and no OPROTECT mark, is passed over.
int highest_in_use(SmWidget *widget)
{
    ScrollRecord *scroll = widget->scroll;
    int k = sm_array_last_used(scroll);
    // Occurrence 1 is never examined; it is the answer when nothing above it is in use. If 9 was
    // last used but 9 and 8 are blank, and 7 holds text, the result is 7.
    for (; k > 1; k--) {
        FieldRef ref;
        fref_init(&ref);
        if (!fref_of_widget_elem(&ref, widget, k, FREF_READ))
            continue;
        char text[257];
        int length = (ref.flags & FREF_MISSING) ? 0 : fref_get_text(text, &ref);
        bool used = length > 0 || ref.element_word != 0 || (ref.attrs[2] & B2_OPROTECT);
        // Released before the loop is left, so no pass keeps its reference.
        fref_release(&ref, 0);
        if (used)
            break;
    }
    return k < 1 ? 1 : k;
}

} // namespace

// Brings a value into the range of a byte: -3 becomes 0 and 300 becomes 255. Increments and shift
// lengths go through it as well as positions.
unsigned char fset_position_byte(long value)
{
    return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Fails with the widget untouched. Callers first check that it has no shift record, as this adds
// one without looking.
int fset_attach_shift(SmWidget *widget, int shift_length, int increment)
{
    auto *shift = reinterpret_cast<ShiftRecord *>(fset_alloc(shift_record_size(widget->element_count)));
    if (!shift)
        return -1;
    // Starts the offset at 0 and clears the indicator bytes.
    std::memset(shift, 0, shift_record_size(widget->element_count));
    shift->ext.type = EXT_SHIFT;
    shift->shift_length = fset_position_byte(shift_length);
    shift->increment = fset_position_byte(increment);
    ext_attach(widget, &shift->ext);
    return 0;
}

int fset_move(SmWidget *widget, int code, int value, int internal)
{
    // A tab card is not moved through its own row and column; the request counts as done.
    if (widget->type == WT_TAB_CARD)
        return 0;
    SmScreen *screen = widget->head.owner;
    int count = widget->element_count;
    int length = widget->length;
    long row = widget->first[0].row, col = widget->first[0].col;
    // Taken before any element moves, so FD_LINE and FD_COLM shift the whole array with its
    // spacing intact.
    Steps steps = steps_of(widget);
    long row_step = steps.row, col_step = steps.col;
    switch (code) {
    case FD_LINE: row = value; break;
    case FD_COLM: col = value; break;
    case FD_HOFF:
        // The value is the gap between elements: length 10 and value 2 give columns 12 apart, all
        // on one row.
        col_step = static_cast<long>(value) + length;
        row_step = 0;
        break;
    case FD_VOFF:
        // A step of zero rows would put all the elements on the same cells.
        if (value == 0)
            return -1;
        row_step = value;
        col_step = 0;
        break;
    default: return -1;
    }
    bool hook = pi_control_installed();
    // With the interface installed it is told of the change and the screen bounds are not tested
    // here.
    if (hook) {
        pi_control(PI_CTL_ARRAY_FORM_CHANGED, code, widget);
    } else if (!internal && screen) {
        if ((code == FD_LINE || code == FD_VOFF) && row + (count - 1) * row_step >= screen->rows)
            return -1;
        // Compares the column just past the last element, so reaching the width exactly is
        // allowed: column 70 with length 10 fits 80 columns.
        if ((code == FD_COLM || code == FD_HOFF) && col + (count - 1) * col_step + length > screen->cols)
            return -1;
    }
    mark(widget);
    for (int i = 0; i < count; i++) {
        // Each position is worked out from the first element, so one that stops at the byte limit
        // does not distort those after it.
        widget->first[i].row = fset_position_byte(row + i * row_step);
        widget->first[i].col = fset_position_byte(col + i * col_step);
    }
    // The cursor is derived again because the element it belongs to may have moved.
    if (screen && owns_element(widget, screen->current_element))
        screen->flags |= SCR_RECOMPUTE_CURSOR;
    mark(widget);
    return 0;
}

int fset_resize(SmWidget *widget, int count, int internal)
{
    int old_count = widget->element_count;
    // Asking for the present size succeeds before any bound is tested or the interface is told.
    if (count == old_count)
        return 0;
    if (count < 1 || count > 255)
        return -1;
    SmScreen *screen = widget->head.owner;
    Steps steps = steps_of(widget);
    long row = widget->first[0].row, col = widget->first[0].col;
    bool hook = pi_control_installed();
    if (hook) {
        pi_control(PI_CTL_ARRAY_REBUILD, old_count, widget);
    } else if (!internal && screen) {
        if (row + static_cast<long>(count - 1) * steps.row >= screen->rows ||
            col + static_cast<long>(count - 1) * steps.col + widget->length > screen->cols)
            return -1;
    }
    // Everything that can fail comes first: nothing has changed when it does.
    int data_length = widget_data_length(widget);
    // A screen of 30 elements whose array grows from 5 to 8 needs a table of 33.
    int table_count = screen ? screen->element_count - old_count + count : 0;
    auto **table = screen ? static_cast<SmElement **>(fset_alloc(sizeof(SmElement *) * static_cast<std::size_t>(std::max(table_count, 1)))) : nullptr;
    auto *elements = static_cast<SmElement *>(fset_alloc(sizeof(SmElement) * static_cast<std::size_t>(count)));
    std::vector<char *> buffers;
    bool ok = elements && (table || !screen);
    // Runs only when the array grows and stops at the first failed allocation; the buffers made so
    // far are in the vector for the cleanup below.
    for (int j = old_count; ok && j < count; j++) {
        char *buffer = static_cast<char *>(fset_alloc(static_cast<std::size_t>(data_length)));
        if (!buffer)
            ok = false;
        else
            buffers.push_back(buffer);
    }
    ShiftRecord *old_shift = shift_of(widget);
    ShiftRecord *new_shift = nullptr;
    if (ok && old_shift) {
        new_shift = reinterpret_cast<ShiftRecord *>(fset_alloc(shift_record_size(count)));
        ok = new_shift != nullptr;
    }
    if (!ok) {
        for (char *buffer : buffers)
            sm_ffree(buffer);
        sm_ffree(table);
        sm_ffree(elements);
        sm_ffree(new_shift);
        return -1;
    }

    // No step from here on returns early, so give_back at the end is reached once the current
    // element has been taken away.
    CurrentKeeper current(screen, widget);
    current.take();
    // Texts typed on screen go to the store before the elements holding them are replaced.
    if (widget->scroll)
        sm_array_save_visible(widget->scroll);
    mark(widget);

    if (count < old_count) {
        // Has to precede the copy: it moves the selection bit within the old elements, and the
        // copy carries that over.
        settle_selections(widget, count);
        // Copies the data pointers, not the texts. The kept buffers pass to the new block, so only
        // those of the dropped elements are freed.
        std::memcpy(elements, widget->first, sizeof(SmElement) * static_cast<std::size_t>(count));
        for (int j = count; j < old_count; j++)
            sm_ffree(widget->first[j].data);
    } else {
        std::memcpy(elements, widget->first, sizeof(SmElement) * static_cast<std::size_t>(old_count));
        for (int j = old_count; j < count; j++) {
            SmElement &element = elements[j];
            // A new element starts as a copy of the first, then gets its own position and buffer.
            // Until data is replaced it points at the first element's text, so the blank fill has
            // to come after. Selection, protection and changed marks and the field number are not
            // inherited.
            element = widget->first[0];
            element.row = fset_position_byte(row + static_cast<long>(j) * steps.row);
            element.col = fset_position_byte(col + static_cast<long>(j) * steps.col);
            element.data = buffers[static_cast<std::size_t>(j - old_count)];
            std::memset(element.data, ' ', static_cast<std::size_t>(data_length));
            element.bits[0] &= static_cast<unsigned char>(~(B0_VALIDED | B0_MDT));
            element.bits[2] &= static_cast<unsigned char>(~(B2_SELECTED | B2_OPROTECT));
            element.bits[3] &= static_cast<unsigned char>(~B3_PROTECTION);
            element.field_no = 0;
        }
    }
    if (screen) {
        // Other widgets' elements keep their order and this widget's go to the end; the sort below
        // puts them in place. This runs while the widget still has its old block, which
        // owns_element needs to recognise the old entries.
        int n = 0;
        for (int i = 0; i < screen->element_count; i++) {
            SmElement *element = screen->elements[i];
            if (!owns_element(widget, element))
                table[n++] = element;
        }
        for (int j = 0; j < count; j++)
            table[n++] = &elements[j];
        sm_ffree(screen->elements);
        screen->elements = table;
        screen->element_count = table_count;
    }
    sm_ffree(widget->first);
    widget->first = elements;
    widget->element_count = static_cast<unsigned char>(count);
    for (int j = 0; j < count; j++)
        elements[j].widget = widget;
    // The elements are in field order again; groups and synchronised groups are the caller's
    // (a full rebuild here would re-align the group that may be adding this array).
    if (screen)
        screen_sort_fields(screen);

    if (ScrollRecord *scroll = widget->scroll) {
        // Done while the scroll record still has its old element count.
        sm_sync_remove_array(widget);
        SmScreen *previous = screen_set_current(screen);
        // The store can never hold fewer occurrences than are shown.
        if (scroll->store.maximum < count)
            scroll->store.maximum = count;
        scroll->store.element_count = count;
        int first = highest_in_use(widget);
        // Keeps the last page full: with a maximum of 20 and 6 elements, the first displayed is at
        // most 15, showing 15 to 20.
        if (first > scroll->store.maximum - count + 1)
            first = std::max(1, scroll->store.maximum - count + 1);
        // The view moves only backwards: an array displayed from 4 stays at 4, one displayed from
        // 17 goes back to the limit found above.
        first = std::min(first, std::max(1, scroll->store.first_displayed));
        scroll->store.first_displayed = first;
        // Fills the new elements from the store, starting at the first occurrence set just before.
        sm_ring_load_visible(scroll);
        screen_set_current(previous);
        widget->state |= kStateScrollResized;
        if (screen)
            screen->flags |= SCR_REDRAW_ALL;
    }
    if (old_shift) {
        // The indicator bytes start clear, as they belonged to the old elements; length, offset,
        // increment and flags are carried over before the old record is detached.
        std::memset(new_shift, 0, shift_record_size(count));
        new_shift->ext.type = EXT_SHIFT;
        new_shift->shift_length = old_shift->shift_length;
        new_shift->offset = old_shift->offset;
        new_shift->increment = old_shift->increment;
        new_shift->flags = old_shift->flags;
        ext_detach(widget, EXT_SHIFT, true);
        ext_attach(widget, &new_shift->ext);
    }
    mark(widget);
    // Comes after the block has been replaced and sorted, so index and field number refer to the
    // new elements.
    current.give_back();
    (void)hook;
    return 0;
}

// New data buffers of length d for every element, the texts carried across. Saving comes
// first: when the texts cannot be kept, nothing changes.
static int reallocate_buffers(SmWidget *widget, int data_length)
{
    // Lengths are kept in one byte.
    if (data_length < 1 || data_length > 255)
        return -1;
    int count = widget->element_count;
    std::vector<char *> buffers;
    for (int i = 0; i < count; i++) {
        char *buffer = static_cast<char *>(fset_alloc(static_cast<std::size_t>(data_length)));
        if (!buffer) {
            for (char *made : buffers)
                sm_ffree(made);
            return -1;
        }
        // Blanks the whole buffer, so a text carried into a longer one is padded with spaces.
        std::memset(buffer, ' ', static_cast<std::size_t>(data_length));
        buffers.push_back(buffer);
    }
    // The store has to match the screen before the occurrences are read out.
    if (widget->scroll)
        sm_array_save_visible(widget->scroll);
    OccQueue *saved = widget_save_occurrences(widget);
    if (!saved) {
        for (char *made : buffers)
            sm_ffree(made);
        return -1;
    }
    ScrollRecord *scroll = widget->scroll;
    // A scrolling array's store keeps occurrences of one length: a new record and store.
    int maximum = 0, flags = 0, increment = 0, first = 1;
    SyncGroup *group = nullptr;
    // Copied out now because the store is released below and a new one is made from these values.
    if (scroll) {
        maximum = scroll->store.maximum;
        flags = scroll->store.flags;
        increment = scroll->increment;
        first = scroll->store.first_displayed;
        group = scroll->sync;
    }
    // Read before the lengths below change; it limits how much of each old buffer is copied.
    int old_length = widget_data_length(widget);
    pi_control(PI_CTL_ARRAY_LENGTH_CHANGED, old_length, widget);
    for (int i = 0; i < count; i++) {
        // Copies the shorter of the two lengths: 10 to 6 keeps 6 characters, 6 to 10 keeps 6 and
        // leaves 4 spaces.
        std::memcpy(buffers[static_cast<std::size_t>(i)], widget->first[i].data,
                    static_cast<std::size_t>(std::min(old_length, data_length)));
        sm_ffree(widget->first[i].data);
        widget->first[i].data = buffers[static_cast<std::size_t>(i)];
    }
    // With a shift record the data length lives there and the on-screen length is left alone;
    // without one the two are the same. Callers wanting them to differ therefore attach the record
    // first.
    if (ShiftRecord *shift = shift_of(widget))
        shift->shift_length = static_cast<unsigned char>(data_length);
    else
        widget->length = static_cast<unsigned char>(data_length);
    if (scroll) {
        pi_control(PI_CTL_ROWS_COUNT_CHANGED, count, widget->first);
        sm_scroll_store_release(scroll);
        if (widget_make_scrolling(widget, maximum, flags, increment) == 0) {
            widget->scroll->increment = static_cast<unsigned char>(increment);
            // The view position is put back before the array rejoins its synchronised group.
            widget->scroll->store.first_displayed = first;
            if (group)
                sm_sync_add_array(group, widget);
        }
    }
    // The store was made anew, so the texts of occurrences that are not on screen come back only
    // through the queue.
    return widget_restore_occurrences(widget, saved);
}

// Sets how much text each occurrence holds. Except for a scale, that may not be less than what is
// shown, and a shift record exists just as long as the two lengths differ.
int fset_data_length(SmWidget *widget, int length)
{
    bool scale = is_scale(widget);
    int current = widget_data_length(widget);
    if (length < 1 || length > 255)
        return -1;
    if (!scale && length < widget->length)
        return -1;
    // The buffers already have this length; at most a shift record that no longer has anything to
    // shift is removed.
    if (!scale && length == current) {
        if (length == widget->length)
            ext_detach(widget, EXT_SHIFT, true);
        return 0;
    }
    bool attached = false;
    // The record has to exist before the buffers change: for a field showing 10 with 30 wanted, it
    // is attached with 10 and reallocate_buffers raises it to 30. Without it the on-screen length
    // would become 30.
    if (length != widget->length && !shift_of(widget)) {
        if (fset_attach_shift(widget, widget->length, scale ? 0 : 1) != 0)
            return -1;
        attached = true;
    }
    if (reallocate_buffers(widget, length) != 0) {
        if (attached)
            ext_detach(widget, EXT_SHIFT, true);
        return -1;
    }
    // The data has shrunk back to the shown length, so there is nothing left to shift.
    if (length == widget->length && !scale)
        ext_detach(widget, EXT_SHIFT, true);
    return 0;
}

// Sets the on-screen length. What happens to the data depends on the shift record: without one the
// buffers follow the display, with one they usually keep their length.
int fset_length(SmWidget *widget, int length, int internal)
{
    (void)internal;
    // The caller's length leaves out the cell's own 4 columns: 6 is stored as 10.
    if (is_button_cell(widget))
        length += 4;
    if (is_scale(widget))
        return fset_data_length(widget, length);
    if (length == widget->length)
        return 0;
    if (length < 1 || length > 255)
        return -1;
    pi_control(PI_CTL_ARRAY_SIZE_CHANGED, length, widget);
    mark(widget);
    ShiftRecord *shift = shift_of(widget);
    int result = 0;
    // The display has caught up with the data: a field showing 10 of 30 and set to 30 or more gets
    // buffers of the new length and stops shifting. The on-screen length is set separately because
    // reallocate_buffers writes to the shift record while there is one.
    if (shift && shift->increment && length >= shift->shift_length) {
        if (reallocate_buffers(widget, length) != 0)
            return -1;
        widget->length = static_cast<unsigned char>(length);
        ext_detach(widget, EXT_SHIFT, true);
    } else if (shift && attrs_right_justified(widget->first->bits)) {
        // Right-justified texts are read out under the old on-screen length and written back under
        // the new one.
        OccQueue *saved = widget_save_occurrences(widget);
        if (!saved)
            return -1;
        widget->length = static_cast<unsigned char>(length);
        result = widget_restore_occurrences(widget, saved);
    } else if (shift) {
        // Only the number of columns shown changes; the buffers keep their data length.
        widget->length = static_cast<unsigned char>(length);
    } else {
        int old = widget->length;
        if (reallocate_buffers(widget, length) != 0) {
            widget->length = static_cast<unsigned char>(old);
            return -1;
        }
        widget->length = static_cast<unsigned char>(length);
    }
    mark(widget);
    // A tab card's tab width follows its length: its deck places the tabs again.
    if (widget->type == WT_TAB_CARD)
        if (auto *card = reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD)); card && card->deck)
            sm_tabdeck_layout(card->deck->area);
    return result;
}

// The value is the last row or column the scale covers, counted from 0, not a length.
int fset_scale_end(SmWidget *widget, int code, int value)
{
    SmElement *first = widget->first;
    if (code == FD_ELINE) {
        if (value >= manager_display_rows())
            return -1;
        // The end row is included: a scale from row 3 to row 12 is 10 high. An end above the start
        // gives zero or less and is refused.
        int height = value + 1 - first->row;
        if (height <= 0 || height > 255)
            return -1;
        mark(widget);
        const unsigned char *record = edit_find_raw(widget->head.ext, kScaleKey);
        unsigned char data[10] = {};
        // A full record has a length byte, a key and 10 data bytes, hence 12. The first nine data
        // bytes are kept and the tenth takes the height; a shorter or absent record starts from
        // zeros.
        if (record && record[0] >= 12)
            std::memcpy(data, record + 2, 10);
        // An unchanged height writes nothing.
        if (!record || record[0] < 12 || data[9] != height) {
            data[9] = static_cast<unsigned char>(height);
            if (edit_set(widget, kScaleKey, data, 10) != 0)
                return -1;
        }
        mark(widget);
        return 0;
    }
    if (value >= manager_display_cols())
        return -1;
    // Counted like the height: from column 5 to column 24 is 20.
    int width = value + 1 - first->col;
    if (width <= 0 || width > 255)
        return -1;
    mark(widget);
    if (fset_data_length(widget, width) != 0)
        return -1;
    // fset_data_length puts a differing length into the shift record, so the on-screen width has
    // to be set here to match.
    widget->length = static_cast<unsigned char>(width);
    mark(widget);
    return 0;
}

int fset_widget_type(SmWidget *widget, int type)
{
    if (type == widget->type)
        return 0;
    if (type < 0 || type > 255)
        return -1;
    bool was_cell = is_button_cell(widget);
    bool becomes_cell = type == WT_RADIO_BUTTON || type == WT_CHECK_BOX;
    int length = widget->length;
    // A text field of 6 becomes a check box of 10, and back again; between the two cell types the
    // length stays.
    if (was_cell && !becomes_cell)
        length -= 4;
    else if (!was_cell && becomes_cell)
        length += 4;
    // A cell of length 4 cannot become another type, since nothing would be left to show.
    if (length < 1 || length > 255)
        return -1;
    // Told after the checks and before the change, while the widget still has its old type and
    // length.
    pi_control(PI_CTL_ARRAY_UNREGISTER, type, widget);
    // The buffers follow the on-screen length when the widget does not shift: a buffer shorter
    // than what the element shows would be read past its end.
    if (length != widget->length && !shift_of(widget)) {
        if (reallocate_buffers(widget, length) != 0)
            return -1;
    }
    widget->length = static_cast<unsigned char>(length);
    widget->type = static_cast<unsigned char>(type);
    mark(widget);
    return 0;
}
