// Editing keys of word-wrapped fields: typing a character at the cursor, the deleting keys,
// visible control characters, deleting a range, placing the cursor at a text offset, the line
// test of field entry (the word-wrapped fields of older screens are upgraded as they load,
// screen/arrays/array_records.cpp).
//
// The cursor is the current screen's current element and cursor column; its text offset comes
// from the laid-out line the element shows. Every edit changes the text first and re-wraps from
// the edited line; an edit that would need more lines than the array may hold is taken back, so
// a refused key leaves the text as it was.
#include <cstring>
#include <string>

#include "screen/arrays/array_scroll.h"
#include "manager/windows/window_stack.h"
#include "screen/stores/wrap_engine.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_array.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "manager/input/edit_modes.h"
#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "screen/field/field_text.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_screen_event.h"

namespace {

constexpr int kNullEdit = 52;      // NULLFLD
constexpr int kNoChanges = 0x1;    // field-state flags of the input loop
constexpr int kNoErase = 0x4;
constexpr int kFirstLineOnly = 0x080; // motion flag of the line test

ScrollStoreRecord *wrap_store_of(const SmElement *element)
{
    SmWidget *widget = element ? element->widget : nullptr;
    if (!widget || !widget->scroll || !(widget->scroll->store.attributes[1] & ATTR1_WRAP))
        return nullptr;
    ScrollStoreRecord *core = array_store_of(widget->scroll);
    return ww_record(core) ? core : nullptr;
}

struct WrapCursor {
    SmScreen *screen;
    SmElement *element;
    ScrollStoreRecord *core;
    int line;
    int column;
};

// The cursor of the current screen when it stands in a word-wrapped field.
bool current_cursor(WrapCursor *cursor)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    ScrollStoreRecord *core = wrap_store_of(element);
    if (!core)
        return false;
    cursor->screen = screen;
    cursor->element = element;
    cursor->core = core;
    cursor->line = core->first_displayed + static_cast<int>(element - element->widget->first);
    cursor->column = static_cast<int>(screen->cursor_col) - element->col;
    return true;
}

// The blank after a word that fills its line has no cell of its own: its offset shows at the
// start of the next line, which is also the offset of the character there. Right after a key put
// the cursor on such a blank (a typed character completed the line), the next key acts at the
// blank, so that typing goes on after the character typed; anywhere else the cursor stands on
// what it shows.
struct HangingCursor {
    const SmScreen *screen = nullptr;
    const SmElement *element = nullptr;
    int row = -1, column = -1;
    int offset = -1;
};
HangingCursor hanging;

int cursor_text_offset(const WrapCursor &cursor)
{
    const HangingCursor was = hanging;
    hanging = HangingCursor{};
    if (was.screen == cursor.screen && was.element == cursor.element && was.row == cursor.screen->cursor_row &&
        was.column == cursor.screen->cursor_col)
        return was.offset;
    return ww_text_offset(cursor.core, cursor.line, cursor.column);
}

// Puts the cursor at a text offset and notes when it stands for a blank without a cell.
void place_after_key(SmElement *element, ScrollStoreRecord *core, int offset)
{
    ww_place_cursor(element, offset);
    WrapCursor cursor;
    if (current_cursor(&cursor) && ww_text_offset(core, cursor.line, cursor.column) != offset)
        hanging = HangingCursor{cursor.screen, cursor.element, cursor.screen->cursor_row, cursor.screen->cursor_col, offset};
}

int used_lines(const WrapRecord *wrap)
{
    int count = static_cast<int>(wrap->lines.size());
    return count > 0 && wrap->lines.back() == 0 ? count - 1 : count;
}

void announce(const ScrollStoreRecord *core, int start, int end, int inserted)
{
    auto *widget = static_cast<SmWidget *>(core->widget);
    WrapRangeAnnouncement what{widget ? widget->first : nullptr, start, end, inserted};
    pi_control(PI_CTL_WRAP_RANGE_CHANGED, 0, &what);
}

void mark_modified(SmElement *element)
{
    element->bits[0] = static_cast<unsigned char>((element->bits[0] | ATTR0_MDT) & ~ATTR0_VALIDED);
}

// Deletes the characters at the cursor's offset; the cursor stays there.
int delete_at(SmElement *element, ScrollStoreRecord *core, int offset, int count)
{
    if (count <= 0)
        return 1;
    sm_screen_event(SM_EVENT_FIELD_CHANGING, 0, 0, 0, element->data);
    if (ww_delete_text(core, offset, count) < 0)
        return -1;
    mark_modified(element->widget->first);
    place_after_key(element, core, offset);
    return 1;
}

// A text emptied by a deleting key is cleared as a field is, so that it takes its null text or
// its system date when it has one.
void clear_emptied(SmWidget *widget)
{
    FieldRef ref;
    fref_init(&ref);
    if (fref_of_element(&ref, widget->first, 0, FREF_WRITE)) {
        char work[257];
        fref_clear_text(&ref, 0, work, 0);
    }
    fref_release(&ref, 0);
}

} // namespace

int ww_cursor_offset(const SmElement *element)
{
    WrapCursor cursor;
    if (!current_cursor(&cursor) || cursor.element != element)
        return -1;
    return ww_text_offset(cursor.core, cursor.line, cursor.column);
}

int ww_place_cursor(SmElement *element, int offset)
{
    ScrollStoreRecord *core = wrap_store_of(element);
    if (!core)
        return -1;
    SmWidget *widget = element->widget;
    SmScreen *screen = widget->head.owner;
    int line = 1;
    int column = ww_offset_to_line(core, offset, &line);
    if (column < 0 || !screen)
        return -1;
    int first = core->first_displayed;
    int rows = widget->element_count;
    int target = first;
    if (line < first)
        target = line;
    else if (line >= first + rows)
        target = line - rows + 1;
    if (target != first && sm_array_scroll_on(screen, widget_first_field(widget), target, -1) < 0)
        return -1;
    int index = line - core->first_displayed;
    if (index < 0 || index >= rows)
        return -1;
    SmElement *shown = widget->first + index;
    screen->current_element = shown;
    screen->current_field = shown->field_no;
    screen->cursor_row = static_cast<unsigned char>(shown->row);
    screen->cursor_col = static_cast<unsigned char>(shown->col + column);
    widget->cursor_offset = static_cast<short>(column); // where the display puts the cursor
    return 0;
}

int ww_type_char(int c, int first_key)
{
    WrapCursor cursor;
    if (!current_cursor(&cursor))
        return -1;
    ScrollStoreRecord *core = cursor.core;
    SmElement *element = cursor.element;
    SmWidget *widget = element->widget;
    int offset = cursor_text_offset(cursor);
    if (offset < 0)
        return -1;
    sm_screen_event(SM_EVENT_FIELD_CHANGING, 0, 0, 0, element->data);
    if (first_key && element == widget->first) {
        // The first key typed into the field replaces what it held.
        widget_clear_occurrences(widget, 1);
        if (edit_find_raw(widget->head.ext, kNullEdit))
            ww_write_text(core, " ", 1);
        offset = 0;
        element = widget->first;
    }
    WrapRecord *wrap = ww_record(core);
    int line = 1;
    int column = ww_offset_to_line(core, offset, &line);
    WrapLine laid;
    ww_layout(wrap, ww_line_offset(core, line), &laid);
    unsigned char code = column >= 0 ? laid.codes[column] : 0;
    bool insert = sm_insert_mode() || code == WRAP_COL_TAB || code == WRAP_COL_BREAK || c == '\t' ||
                  c == '\n' || c == '\r';
    char old = 0;
    if (!insert && ww_text_read(core, offset, &old, 1) != 1)
        insert = true;
    char typed = static_cast<char>(c);
    TextRequest request{wrap->text_handle, &typed, 1, offset};
    if (wrap->text_store(insert ? TEXT_INSERT : TEXT_WRITE, &request) < 0 || request.count != 1)
        return -1;
    if (insert)
        wrap->lines.add(static_cast<size_t>(line - 1), 1);
    ww_rewrap(wrap, line);
    // The text must fit, and so must the line a new line starts: typed at the end of the last
    // line it would leave the cursor on a line the array does not have, and what is typed next
    // would run on into the last line.
    int after_line = 0;
    const bool new_line = c == '\n' || c == '\r';
    if (core->maximum <= 0 ||
        (used_lines(wrap) <= core->maximum &&
         (!new_line || (ww_offset_to_line(core, offset + 1, &after_line) >= 0 && after_line <= core->maximum)))) {
        announce(core, offset, insert ? offset : offset + 1, 1);
        place_after_key(element, core, offset + 1);
        return 1;
    }
    // More lines than the array may hold: the character is taken back, and the key refused with
    // the reason (the bell alone went unnoticed).
    if (insert) {
        TextRequest undo{wrap->text_handle, nullptr, 1, offset};
        wrap->text_store(TEXT_DELETE, &undo);
    } else {
        TextRequest undo{wrap->text_handle, &old, 1, offset};
        wrap->text_store(TEXT_WRITE, &undo);
    }
    ww_wrap_all(wrap);
    // The cursor stays where the key found it: after a character that filled the last line it
    // stands for the blank without a cell, and the next character would otherwise overwrite
    // the last one typed.
    place_after_key(element, core, offset);
    std::string text = sm_msg_get(SM_WRAP_FULL);
    if (std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, std::to_string(core->maximum));
    sm_input_refused_because(text.c_str());
    return -1;
}

int ww_key(int key, int flags)
{
    WrapCursor cursor;
    if (!current_cursor(&cursor))
        return 0;
    // A character goes on at the blank too (typed after one that filled the last line, whose
    // next line the cursor cannot take, it would otherwise overwrite that one); any other key
    // finds the cursor on what it shows.
    const bool character = key > 0 && key < 256;
    if (!character && key != BKSP && key != WTAB && key != WNL)
        hanging = HangingCursor{};
    const bool deleting = key == BKSP || key == DELE || key == FERA;
    if (deleting && (flags & kNoChanges))
        return -1;
    ScrollStoreRecord *core = cursor.core;
    if (deleting && sm_fld_select_on_entry()) {
        // The text shown selected on entry goes from the cursor on.
        int offset = ww_text_offset(core, cursor.line, cursor.column);
        int length = ww_text_length(core);
        if (offset >= 0 && offset < length) {
            delete_at(cursor.element, core, offset, length - offset);
            if (!current_cursor(&cursor))
                return 1;
        }
    }
    if (int answer = pi_control(PI_CTL_EDIT_MOVE, key, cursor.element))
        return answer;
    switch (key) {
    case BKSP: {
        int offset = cursor_text_offset(cursor);
        if (offset < 0)
            return 0;
        if (offset == 0)
            return -1;
        // The character before the cursor goes by its offset: the blank that ends a full line
        // has no column the cursor could take first.
        int done = delete_at(cursor.element, core, offset - 1, 1);
        if (done > 0 && ww_text_length(core) == 0)
            clear_emptied(cursor.element->widget);
        return done;
    }
    case DELE:
    case FERA: {
        if (key == FERA && (flags & kNoErase))
            return -1;
        int offset = ww_text_offset(core, cursor.line, cursor.column);
        if (offset >= 0 && offset == ww_text_length(core))
            return 1;
        if (offset < 0)
            return -1;
        WrapLine laid;
        ww_layout(ww_record(core), ww_line_offset(core, cursor.line), &laid);
        int count = 0;
        if (key == DELE) {
            count = laid.counts[cursor.column];
        } else {
            int width = core->length < kScrollMaxLength ? core->length : kScrollMaxLength;
            for (int col = cursor.column; col < width; col++)
                count += laid.counts[col];
        }
        int done = delete_at(cursor.element, core, offset, count);
        if (done > 0 && ww_text_length(core) == 0)
            clear_emptied(cursor.element->widget);
        return done;
    }
    case BACK:
        // Where BACK would go to the start of the field, the start is the text's first line.
        if (!sm_backtab_to_start(motion_flags_for_key(BACK)))
            return 0;
        ww_place_cursor(cursor.element->widget->first, 0);
        return 1;
    case WMODE: {
        int offset = ww_text_offset(core, cursor.line, cursor.column);
        ww_set_visible(core, !(ww_record(core)->flags & WRAP_VISIBLE));
        if (offset >= 0)
            ww_place_cursor(cursor.element, offset);
        return 1;
    }
    case WTAB: return ww_type_char('\t', 0);
    case WNL: return ww_type_char('\n', 0);
    default: return 0;
    }
}

int ww_delete_range(SmElement *element, int line1, int column1, int line2, int column2)
{
    ScrollStoreRecord *core = wrap_store_of(element);
    if (!core)
        return -1;
    int from = ww_text_offset(core, line1, column1);
    int to = ww_text_offset(core, line2, column2);
    if (from < 0 || to < 0)
        return -1;
    if (from > to) {
        int swap = from;
        from = to;
        to = swap;
    }
    if (from == to)
        return 0;
    sm_screen_event(SM_EVENT_FIELD_CHANGING, 0, 0, 0, element->data);
    if (ww_delete_text(core, from, to - from) < 0)
        return -1;
    ww_place_cursor(element, from);
    return 0;
}

int ww_line_can_enter(const SmElement *element, int occurrence, int motion_flags)
{
    ScrollStoreRecord *core = wrap_store_of(element);
    if (!core)
        return 0;
    if (occurrence == 0)
        occurrence = core->first_displayed + static_cast<int>(element - element->widget->first);
    if (motion_flags & kFirstLineOnly)
        return occurrence == core->first_displayed ? 1 : 0;
    return occurrence >= 1 && occurrence <= ww_line_count(core) ? 1 : 0;
}
