// The character display image and its refresh (see sm_display_image.h).
//
// Every visible change is first a mark: flags on elements and windows, and per display line a
// closed span of dirty columns (lowest..highest; 255..0 is clean). The refresh turns the window
// flags into spans, rebuilds each dirty line from the base form (or from the current window
// alone when it covers the whole span) upwards, and writes the span as runs of one attribute:
// the attribute is set first (terminal attribute output) and the run's characters follow as one
// span request. The image of what was sent is kept so that a screen print and the tests can
// read the display as the terminal shows it.
#include "manager/display/sm_display_image.h"
#include "manager/display/model_slots.h"

#include "manager/grid/grid_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_draw.h"
#include "manager/input/edit_modes.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/display/sm_display_output.h"
#include "manager/display/sm_display_texts.h"
#include "manager/mouse/mouse_support.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/term_attrs.h"
#include "manager/term/term_charset.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_io.h"
#include "vnt/sm_install.h"

namespace {

constexpr int kMaxLines = 256;
constexpr int kMaxColumns = 256;
constexpr unsigned kNormalAttr = 7;
constexpr int kLongSpan = 5;
constexpr int kCapLastCell = 49;
constexpr int kCapDisplayFlags = 52;
constexpr int kWrapsAtMargin = 0x8;       // display flag: the cursor goes on at the next line
constexpr int kGraphicsKeepCells = 0x1;   // graphics flag: cells drawn by the terminal stay
constexpr int kMouseCleared = MOUSE_REQ_HIDE, kMouseSpanWritten = MOUSE_REQ_CONFINE;
// Element display mark: attribute overlays lie over it.
constexpr unsigned char kElemHasOverlays = 0x80;

unsigned char lowest[kMaxLines];
unsigned char highest[kMaxLines];
bool lines_ready;
bool full_repaint;
bool display_changed;
bool clears_pending;
constexpr std::uint32_t kClearPending = 0x400; // window flag: its rectangle waits to be cleared
int cursor_setting = 1;
int parked_row = -1, parked_col = 0; // the cursor's place while a window's cursor row is 255
int cursor_shown = 1; // -1: unknown (the terminal was someone else's)
int cursor_style_sent = 0; // the terminal starts with its plain (overwrite) cursor
constexpr int kCapCursorInsert = 53, kCapCursorOverwrite = 54;
int tracked_row = -1, tracked_col = -1;
std::vector<DisplayCell> shown; // kMaxLines x kMaxColumns

void ensure_lines()
{
    if (lines_ready)
        return;
    std::memset(lowest, 255, sizeof lowest);
    std::memset(highest, 0, sizeof highest);
    shown.assign(static_cast<size_t>(kMaxLines) * kMaxColumns, DisplayCell{' ', kNormalAttr});
    lines_ready = true;
}

int status_line() { return sm_display_rows(); }
// Without a status line of its own (capability 29) the terminal shows the status line as its
// last screen line.
bool status_line_inside() { return sm_video_string_length(PI_VCAP_STATUS_LINE) == 0; }
// The terminal's last screen line: the status line's row is one of its lines unless the
// terminal has a status line of its own.
int last_device_row() { return status_line_inside() ? status_line() : status_line() - 1; }
int columns() { return sm_display_cols() < kMaxColumns ? sm_display_cols() : kMaxColumns; }

bool character_mode() { return !pi_control_installed(); }

unsigned body_attr(const SmScreen *w) { return w->default_attr; }

bool window_drawn(const SmScreen *w)
{
    return w->view_first_row != 255 && !(body_attr(w) & SM_ATTR_BLANK);
}

// The visible rectangle of a window on the display.
struct Rect {
    int first_line, first_col, last_line, last_col;
};

Rect visible(const SmScreen *w)
{
    return Rect{w->view_first_row + w->display_row_offset, w->view_first_col + w->display_col_offset,
                w->view_last_row + w->display_row_offset, w->view_last_col + w->display_col_offset};
}

// Element-level marks of one window: bits of its widgets and elements. An element's redraw
// mark is bit 0x10 of its fourth attribute byte, where the field layer sets it too when it
// changes a value, an attribute or a selection.
constexpr unsigned char kElemNeedsRedraw = 0x10;
constexpr unsigned char kElemAttrCurrent = 0x40; // the drawn attribute is computed again

bool element_flagged(const SmElement *e) { return (e->bits[3] & kElemNeedsRedraw) != 0; }
// Widget state bits that ask for a redraw: the whole widget, the cells beside its elements,
// its indicators (0x20, and 0x100 when its data changed).
constexpr std::uint16_t kWidgetRedrawMarks = 0x13f;

// Markers and thumbs asked for are recomputed before anything is marked: a ring's arrays ask
// for their redraws from whichever member recomputes them.
void recompute_indicators(SmScreen *w)
{
    SmScreen *previous = nullptr;
    bool made_current = false;
    for (int i = 0; i < w->element_count; i++) {
        SmElement *e = w->elements[i];
        if (!element_is_first(e))
            continue;
        SmWidget *widget = e->widget;
        if (widget->state & IND_RECOMPUTE_SHIFT)
            sm_shift_indicators_update(widget);
        if (widget->state & IND_RECOMPUTE_SCROLL) {
            if (!made_current) {
                previous = screen_set_current(w);
                made_current = true;
            }
            sm_scroll_indicators_redraw(widget);
            widget->state = static_cast<std::uint16_t>(widget->state & ~IND_RECOMPUTE_SCROLL);
        }
    }
    if (made_current)
        screen_set_current(previous);
}

int flush_window(SmScreen *w, int whole)
{
    int result = 0;
    if (w->flags & (SCR_RECOMPUTE_CURSOR | SCR_REDRAW_ALL))
        sm_win_cursor_update(w);
    if (w->flags & SCR_REDRAW_ALL) {
        // A window drawn whole works its elements' attributes out again: what decides them
        // (the current item, menu mode) may have changed without marking each element.
        for (int i = 0; i < w->element_count; i++)
            if (SmElement *e = w->elements[i])
                e->bits[3] &= static_cast<unsigned char>(~kElemAttrCurrent);
        if (whole == 0) {
            sm_win_mark_dirty(w);
            result = 1;
        }
        whole = 1;
    }
    if (w->flags & SCR_WIDGETS_MARKED) {
        recompute_indicators(w);
        for (int i = 0; i < w->element_count; i++) {
            SmElement *e = w->elements[i];
            if (!e)
                continue;
            if (element_is_first(e) && (e->widget->state & kWidgetRedrawMarks) != 0) {
                if (!whole) {
                    sm_fld_mark_dirty(e->widget);
                    result = 1;
                }
                e->widget->state &= static_cast<std::uint16_t>(~kWidgetRedrawMarks);
            }
            if (element_flagged(e)) {
                if (!whole)
                    result = 1;
                sm_elem_flush_marks(e, whole);
            }
        }
    }
    w->flags &= ~(SCR_WIDGETS_MARKED | SCR_REDRAW_ALL | SCR_RECOMPUTE_CURSOR);
    return result;
}

// The mouse support hears of what the display does to the terminal (7 cleared, 8 a span is
// about to be written, 16 a line was rebuilt), so that a pointer it shows is kept right.
int tell_mouse(int code, void *data)
{
    SmMouseNotify notify = sm_install_mouse_notify(nullptr);
    sm_install_mouse_notify(notify);
    return notify ? notify(code, data) : 0;
}

// The terminal draws in the cell's attribute (a BLANK cell goes out as a blank in the rest of
// it) and in its character's set.
void term_cell_mode(unsigned attribute, int set)
{
    sm_term_set_attr(static_cast<int>(attribute & ~SM_ATTR_BLANK));
    sm_term_charset_select(set);
}

// The runs of cells lo..end-1 that share an attribute and a character set go out as span
// requests: the attribute is set, the set selected, then the run's characters as the
// translation table gives them.
void sm_line_write_span(int line, int lo, int end, const DisplayLine &buffer)
{
    if (sm_output_suspended())
        return; // screen mode was left: the return repaints everything
    if (end - lo > kLongSpan && cursor_shown) {
        pi_io(PI_IO_TERMINAL, PI_VCAP_CURSOR_OFF, nullptr);
        cursor_shown = 0;
    }
    const int device = sm_row_to_device(line);
    int cells[4] = {device, lo, device, end - 1};
    tell_mouse(kMouseSpanWritten, cells);
    unsigned char text[kMaxColumns];
    TermChar out[kMaxColumns];
    for (int c = lo; c < end; c++)
        out[c] = sm_char_translate(buffer.cells[c].ch, buffer.cells[c].attr);
    int start = lo;
    while (start < end) {
        unsigned attr = buffer.cells[start].attr;
        int set = out[start].set;
        int stop = start;
        while (stop < end && buffer.cells[stop].attr == attr && out[stop].set == set) {
            text[stop - start] = out[stop].code;
            stop++;
        }
        term_cell_mode(attr, set);
        PiTermSpan span{device, start, stop - start, text};
        pi_io(PI_IO_TERMINAL, PI_VCAP_SPAN, &span);
        start = stop;
    }
    tracked_row = line;
    tracked_col = end;
    for (int c = lo; c < end; c++)
        shown[static_cast<size_t>(line) * kMaxColumns + c] = buffer.cells[c];
}

// The status line follows the message line's shown image.
void mark_status_line_changes()
{
    int line = status_line();
    std::string text = sm_msgline_shown_text();
    for (int c = 0; c < columns(); c++) {
        unsigned char ch = c < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[c]) : ' ';
        int attr = sm_msgline_shown_attr(c);
        const DisplayCell &was = shown[static_cast<size_t>(line) * kMaxColumns + c];
        if (was.ch != ch || (attr >= 0 && was.attr != static_cast<unsigned>(attr)))
            sm_dirty_rect(line, c, line, c);
    }
}

// A terminal rectangle clear: capability 25 with the background colour, or erase-to-end-of-line
// per row for a plain rectangle reaching the right edge. The shown image follows. 0, or -1 when
// the terminal cannot clear it that way (the caller draws the cells instead).
int clear_rect(int line, int column, int rows, int cols, unsigned attr)
{
    if (rows <= 0 || cols <= 0 || !pi_io_installed() || sm_output_suspended())
        return -1;
    const bool plain = ((attr ^ kNormalAttr) & static_cast<unsigned>(sm_term_lmask | sm_term_amask)) == 0;
    if (sm_video_string_length(PI_VCAP_CLEAR_RECT) > 0 &&
        (!(attr & SM_ATTR_REVERSE) || (sm_video_byte(PI_VCAP_CLEAR_FLAGS, 0) & 0x2))) {
        tell_mouse(kMouseCleared, nullptr);
        sm_term_set_attr(static_cast<int>(attr));
        int extra = 0;
        if (attr & SM_ATTR_B_HILIGHT)
            extra = (sm_term_lmask & SM_ATTR_B_HILIGHT) ? sm_video_byte(PI_VCAP_ATTR_WORD, 12)
                                                         : sm_video_byte(PI_VCAP_ATTR_WORD2, 12);
        const int background = sm_video_byte(PI_VCAP_COLOURS, static_cast<int>((attr >> 8) & 7));
        // One rectangle per run of adjacent device rows: the status line may be shown among
        // the window lines (SMSGPOS), and it is not cleared with them.
        for (int first = line; first < line + rows;) {
            int count = 1;
            while (first + count < line + rows && sm_row_to_device(first + count) == sm_row_to_device(first) + count)
                count++;
            PiTermRect rect{sm_row_to_device(first), column, count, cols, background, extra};
            pi_io(PI_IO_TERMINAL, PI_VCAP_CLEAR_RECT, &rect);
            first += count;
        }
    } else if (plain && cols >= 4 && column + cols >= columns() && sm_video_string_length(PI_VCAP_ERASE_EOL) > 0 &&
               sm_video_word(PI_VCAP_ATTR_WORD2, 0) == 0) {
        tell_mouse(kMouseCleared, nullptr);
        sm_term_set_attr(static_cast<int>(kNormalAttr));
        for (int r = line; r < line + rows; r++) {
            PiTermMove to{sm_row_to_device(r), column};
            pi_io(PI_IO_TERMINAL, PI_VCAP_MOVE, &to);
            pi_io(PI_IO_TERMINAL, PI_VCAP_ERASE_EOL, nullptr);
        }
    } else {
        return -1;
    }
    tracked_row = tracked_col = -1;
    for (int r = line; r < line + rows && r < kMaxLines; r++)
        for (int c = column; c < column + cols && c < kMaxColumns; c++)
            shown[static_cast<size_t>(r) * kMaxColumns + c] = DisplayCell{' ', attr};
    return 0;
}

// Whether the window covers the whole window area of the display.
bool covers_display(const SmScreen *w)
{
    Rect r = visible(w);
    return r.first_line <= 0 && r.first_col <= 0 && r.last_line >= status_line() - 1 && r.last_col >= columns() - 1;
}

bool covers(const SmScreen *upper, const SmScreen *lower)
{
    Rect u = visible(upper), l = visible(lower);
    return u.first_line <= l.first_line && u.first_col <= l.first_col && u.last_line >= l.last_line &&
           u.last_col >= l.last_col;
}

void render_windows(int line, int lo, int hi, DisplayLine &buffer)
{
    SmElemDrawing drawing;
    SmScreen *first = sm_base_form;
    SmScreen *current = sm_cur_screen;
    if (!full_repaint && current && window_drawn(current)) {
        Rect r = visible(current);
        if (line >= r.first_line && line <= r.last_line && lo >= r.first_col && hi <= r.last_col)
            first = current;
    }
    // The menu bar held off the stack lies beneath every window.
    SmScreen *held = sm_held_menu_screen();
    if (first == sm_base_form && held && window_drawn(held))
        sm_win_render_line(held, line, lo, hi, buffer);
    for (SmScreen *w = first; w; w = w->above) {
        if (!window_drawn(w))
            continue;
        sm_win_render_line(w, line, lo, hi, buffer);
        sm_win_render_shadow(w, line, lo, hi, buffer);
    }
}

} // namespace

extern "C" {

void sm_dirty_rect(int r1, int c1, int r2, int c2)
{
    ensure_lines();
    const int last_line = status_line();
    if (r2 < 0 || c2 < 0 || r1 > last_line || c1 >= columns())
        return;
    if (r1 < 0)
        r1 = 0;
    if (r2 > last_line)
        r2 = last_line;
    if (c1 < 0)
        c1 = 0;
    if (c2 > columns() - 1)
        c2 = columns() - 1;
    // A terminal with graphics attributes keeps no dirty spans.
    if (sm_video_word(PI_VCAP_ATTR_WORD2, 0) != 0)
        return;
    for (int r = r1; r <= r2; r++) {
        if (c1 < lowest[r])
            lowest[r] = static_cast<unsigned char>(c1);
        if (c2 > highest[r])
            highest[r] = static_cast<unsigned char>(c2);
    }
}

void sm_dirty_span(int line, int column, int length)
{
    sm_dirty_rect(line, column, line, column + length - 1);
}

void sm_line_clean(int line)
{
    ensure_lines();
    if (line < 0 || line >= kMaxLines)
        return;
    lowest[line] = 255;
    highest[line] = 0;
}

int sm_line_is_dirty(int line)
{
    ensure_lines();
    if (line < 0 || line > status_line())
        return 0;
    if (line < status_line()) {
        if (!character_mode())
            return 0;
        sm_windows_flush_marks(0);
    }
    return lowest[line] <= highest[line] ? 1 : 0;
}

void sm_rescreen(void)
{
    ensure_lines();
    SmScreen *w = sm_cur_screen;
    const unsigned char cursor_row = w ? w->cursor_row : 0, cursor_col = w ? w->cursor_col : 0;
    // A repaint is asked for when the terminal may show anything: the attribute is sent again
    // whatever was sent last.
    sm_term_attr_forget();
    sm_screen_clear();
    // The cursor stays where it is; a pending recomputation is done with.
    if (w) {
        sm_win_cursor_update(w);
        w->cursor_row = cursor_row;
        w->cursor_col = cursor_col;
    }
    for (int line = 0; line <= status_line(); line++) {
        lowest[line] = 0;
        highest[line] = static_cast<unsigned char>(columns() - 1);
    }
    full_repaint = true;
}

void sm_c_on(void)
{
    cursor_setting = 1;
    if (sm_cur_screen)
        sm_cur_screen->flags &= ~SCR_HIDDEN;
}

void sm_cursor_park(int row, int column)
{
    parked_row = row;
    parked_col = column;
}

int sm_cursor_setting(void) { return cursor_setting; }

int sm_full_repaint_pending(void) { return full_repaint ? 1 : 0; }

int sm_status_line_row(void) { return status_line(); }

void sm_c_off(void)
{
    cursor_setting = 0;
    if (sm_cur_screen)
        sm_cur_screen->flags |= SCR_HIDDEN;
}

void sm_cursor_put(int row, int column)
{
    if (row < 0)
        row = 0;
    if (column < 0)
        column = 0;
    if (character_mode()) {
        if (row > status_line())
            row = status_line();
        if (column > columns() - 1)
            column = columns() - 1;
    }
    if (row == tracked_row && column == tracked_col)
        return;
    if (character_mode()) {
        if (sm_output_suspended())
            return;
        PiTermMove to{sm_row_to_device(row), column};
        pi_io(PI_IO_TERMINAL, PI_VCAP_MOVE, &to);
    } else {
        int position[2] = {row, column};
        pi_control(PI_CTL_CARET_EVENT, 0, position);
    }
    tracked_row = row;
    tracked_col = column;
}

void sm_cursor_forget(void)
{
    tracked_row = tracked_col = -1;
    cursor_shown = -1;
    cursor_style_sent = -1;
}

void sm_cell_put(int c, int line, int column, unsigned attribute)
{
    ensure_lines();
    if (sm_output_suspended() || line < 0 || line > status_line() || column < 0 || column >= columns())
        return;
    sm_cursor_put(line, column);
    // A cell that a graphics terminal drew itself is kept when the terminal asks for it.
    if (sm_video_word(PI_VCAP_ATTR_WORD2, 0) != 0 && (sm_video_byte(PI_VCAP_ATTR_WORD2, 8) & kGraphicsKeepCells) &&
        sm_graphics_cell_marked(line, column))
        return;
    const TermChar out = sm_char_translate(static_cast<unsigned char>(c), attribute);
    term_cell_mode(attribute, out.set);
    sm_put_char_hooked(out.code);
    shown[static_cast<size_t>(line) * kMaxColumns + column] = DisplayCell{static_cast<unsigned char>(c), attribute};
    tracked_row = line;
    tracked_col = column + 1;
    if (tracked_col < columns())
        return;
    if (sm_video_byte(kCapDisplayFlags, 0) & kWrapsAtMargin) {
        int device = sm_row_to_device(line) + 1;
        if (device > last_device_row())
            device = 0;
        tracked_row = sm_row_from_device(device);
        tracked_col = 0;
    } else {
        tracked_row = tracked_col = -1; // the terminal's own business where the cursor is now
    }
}

int sm_cursor_flush(void)
{
    if (sm_bell_take())
        sm_bel();
    SmScreen *w = sm_cur_screen;
    if (w) {
        sm_win_cursor_update(w);
        if (w->cursor_row != 255) {
            int column = w->cursor_col + w->display_col_offset;
            // On a plain field of a group with an indicator column the cursor sits on the
            // indicator.
            SmElement *e = w->current_element;
            int distance = 0;
            unsigned attribute = 0;
            if (e && !(w->flags & (SCR_EDITING | SCR_NO_GROUP_INDICATORS)) &&
                sm_group_indicator(e, &distance, &attribute))
                column -= distance;
            sm_cursor_put(w->cursor_row + w->display_row_offset, column);
        } else if (parked_row >= 0) {
            sm_cursor_put(parked_row, parked_col);
        }
    }
    sm_cursor_state_update();
    return pi_io(PI_IO_FLUSH, 0, nullptr);
}

// The terminal cursor's visibility and shape follow the current window's cursor setting and
// the insert mode; nothing is sent while both are what was sent last. With a presentation
// driver the driver hears of both whenever a capability went out.
void sm_cursor_state_update(void)
{
    SmScreen *w = sm_cur_screen;
    // With no window open the cursor belongs to whoever writes on the terminal (the message
    // line, a start-up text): it is left as it is.
    if (!w || sm_output_suspended())
        return;
    const int wanted = !(w->flags & SCR_HIDDEN) ? 1 : 0;
    const int style = sm_insert_mode() ? 1 : 0;
    if (wanted == cursor_shown && style == cursor_style_sent)
        return;
    bool sent = false;
    auto send = [&](int capability) {
        if (sm_video_string_length(capability) == 0 && capability != PI_VCAP_CURSOR_ON &&
            capability != PI_VCAP_CURSOR_OFF)
            return;
        pi_io(PI_IO_TERMINAL, capability, nullptr);
        sent = true;
    };
    if (sm_video_string_length(kCapCursorOverwrite) != 0) {
        if (style != cursor_style_sent) {
            send(style ? kCapCursorInsert : kCapCursorOverwrite);
            if (!character_mode())
                pi_control(PI_CTL_CARET_INSERT, style, nullptr);
        }
        if (wanted != cursor_shown)
            send(wanted ? PI_VCAP_CURSOR_ON : PI_VCAP_CURSOR_OFF);
    } else if (!wanted) {
        if (cursor_shown)
            send(PI_VCAP_CURSOR_OFF);
    } else if (wanted != cursor_shown || style != cursor_style_sent) {
        send(style && sm_video_string_length(kCapCursorInsert) != 0 ? kCapCursorInsert : PI_VCAP_CURSOR_ON);
    }
    if (sent && !character_mode()) {
        pi_control(PI_CTL_CARET_ON, wanted, nullptr);
        pi_control(PI_CTL_CARET_INSERT, style, nullptr);
    }
    cursor_shown = wanted;
    cursor_style_sent = style;
}

} // extern "C"

void sm_win_dirty_span(SmScreen *w, int row, int column, int length)
{
    if (!w || w->view_first_row == 255)
        return;
    if (sm_win_bordered(w)) {
        if (row == 0)
            row = w->view_first_row;
        else if (row == w->rows - 1)
            row = w->view_last_row;
    }
    if (column < w->view_first_col) {
        length -= w->view_first_col - column;
        column = w->view_first_col;
    }
    if (column + length > w->view_last_col)
        length = w->view_last_col - column + 1;
    if (length > 0 && row >= w->view_first_row && row <= w->view_last_row)
        sm_dirty_span(row + w->display_row_offset, column + w->display_col_offset, length);
}

void sm_win_mark_rect(SmScreen *w)
{
    if (!w || w->view_first_row == 255)
        return;
    Rect r = visible(w);
    sm_dirty_rect(r.first_line, r.first_col, r.last_line, r.last_col);
    // The drop shadow lies right of and below the window.
    sm_dirty_rect(r.first_line + 1, r.last_col + 1, r.last_line + 1, r.last_col + 2);
    sm_dirty_rect(r.last_line + 1, r.first_col + 1, r.last_line + 1, r.last_col + 2);
}

void sm_win_mark_dirty(SmScreen *w)
{
    if (!w)
        return;
    sm_win_mark_rect(w);
    if (sm_win_is_emphasised(w))
        w->flags |= SCR_ACTIVE;
}

// The cells of a check box's or radio button's mark.
constexpr int kSelectionMarkWidth = 4;

ElemBounds sm_elem_bounds(const SmElement *e)
{
    ElemBounds b{e->row, e->row, e->col, e->col};
    const SmWidget *widget = e->widget;
    int length = widget ? widget->length : 1;
    int height = 1;
    int right = 0, left = 0, top = 0, bottom = 0;
    const bool first = element_is_first(e);
    const bool last = widget && e == widget_last_element(widget);
    if (SmArea *grid = widget ? sm_widget_grid(widget) : nullptr) {
        // A cell's row of its grid, border to border (row titles, stripes, the bar).
        return ElemBounds{e->row, e->row, grid->first_col, grid->last_col};
    }
    if (!widget) {
    } else if (widget->type == WT_CHECK_BOX || widget->type == WT_RADIO_BUTTON) {
        if (length < kSelectionMarkWidth)
            length = kSelectionMarkWidth; // "[X] " and "(x) " are drawn whatever the length
    } else if (widget->type == WT_HORIZONTAL_SCALE) {
        // The value text above, centred on the marker.
        const int data = widget_data_length(widget);
        top = -1;
        left = std::min(-data / 2 + 1, 0);
        right = std::max((data - 1) / 2 - 1, 0);
    } else if (widget->type == WT_VERTICAL_SCALE) {
        left = -widget_data_length(widget); // the value text left of the bar
        height = scale_width(const_cast<SmWidget *>(widget));
    } else if (sm_field_border_of(widget)) {
        const SmElement *second = widget->element_count > 1 ? widget->first + 1 : nullptr;
        if (second && second->row == widget->first->row) {
            const int gap = second->col - widget->first->col - widget->length;
            top = -1, bottom = 1, left = -gap, right = gap;
            if (first)
                left = -1;
            if (last)
                right = 1;
        } else {
            const int gap = second ? second->row - widget->first->row - 1 : 0;
            top = -gap, bottom = gap, left = -1, right = 1;
            if (first)
                top = -1;
            if (last)
                bottom = 1;
        }
    } else {
        const bool beside = sm_scroll_bar_beside(widget);
        if (first && (widget->type == WT_OPTION_MENU || widget->type == WT_COMBO_BOX))
            right = 1; // the drop-down mark
        else if (first && sm_scroll_indicators_on(widget) && !beside)
            top = -1;
        if (sm_shift_indicators_on(widget) && !sm_shift_bar_below(widget))
            left = -1, right = 1;
        else if (beside)
            right = 1;
        if (last && sm_scroll_indicators_on(widget) && !beside)
            bottom = 1;
        else if (last && sm_shift_bar_below(widget))
            bottom = 1;
    }
    b.first_row = e->row + top > 0 ? e->row + top : 0;
    b.last_row = e->row + height + bottom - 1;
    b.first_col = e->col + left > 0 ? e->col + left : 0;
    b.last_col = e->col + length + right - 1;
    return b;
}

ElemBounds sm_fld_bounds(const SmWidget *widget)
{
    ElemBounds all = sm_elem_bounds(widget->first);
    for (int i = 1; i < widget->element_count; i++) {
        ElemBounds b = sm_elem_bounds(widget->first + i);
        all.first_row = b.first_row < all.first_row ? b.first_row : all.first_row;
        all.last_row = b.last_row > all.last_row ? b.last_row : all.last_row;
        all.first_col = b.first_col < all.first_col ? b.first_col : all.first_col;
        all.last_col = b.last_col > all.last_col ? b.last_col : all.last_col;
    }
    return all;
}

static SmScreen *element_window(const SmElement *e)
{
    return e && e->widget ? e->widget->head.owner : nullptr;
}

void sm_elem_mark_dirty(SmElement *e)
{
    SmScreen *w = element_window(e);
    if (!w)
        return;
    ElemBounds b = sm_elem_bounds(e);
    for (int r = b.first_row; r <= b.last_row; r++)
        sm_win_dirty_span(w, r, b.first_col, b.last_col - b.first_col + 1);
    // The group's indicator column shows the element's selection left of it.
    int distance = 0;
    unsigned attribute = 0;
    if (sm_group_indicator(e, &distance, &attribute) && e->col >= distance)
        sm_win_dirty_span(w, e->row, e->col - distance, 1);
}

void sm_fld_mark_dirty(SmWidget *widget)
{
    if (!widget || !widget->first)
        return;
    ElemBounds b = sm_fld_bounds(widget);
    for (int r = b.first_row; r <= b.last_row; r++)
        sm_win_dirty_span(widget->head.owner, r, b.first_col, b.last_col - b.first_col + 1);
    int distance = 0;
    unsigned attribute = 0;
    for (int i = 0; i < widget->element_count; i++) {
        const SmElement *e = widget->first + i;
        if (sm_group_indicator(e, &distance, &attribute) && e->col >= distance)
            sm_win_dirty_span(widget->head.owner, e->row, e->col - distance, 1);
    }
}

void sm_elem_flush_marks(SmElement *e, int whole)
{
    SmScreen *w = element_window(e);
    if (!w)
        return;
    if (!whole)
        sm_elem_mark_dirty(e);
    e->bits[3] &= static_cast<unsigned char>(~kElemNeedsRedraw);
    if (!(e->display_marks & kElemHasOverlays))
        return;
    // The field is drawn anew: the attribute overlays laid over it go.
    const int end = e->col + (e->widget ? e->widget->length : 1);
    for (SmLabel *label = w->labels; label;) {
        SmLabel *next = label->next;
        if (label->row > e->row || (label->row == e->row && label->col >= end))
            break;
        if (label->row == e->row && label->col >= e->col && label->kind == SM_LABEL_OVERLAY)
            sm_label_free(label);
        label = next;
    }
    e->display_marks &= static_cast<unsigned char>(~kElemHasOverlays);
}

void sm_elem_mark_overlaid(SmElement *e)
{
    if (e)
        e->display_marks |= kElemHasOverlays;
}

void sm_elem_mark_redraw(SmElement *e)
{
    SmScreen *w = element_window(e);
    if (!w)
        return;
    e->bits[3] = static_cast<unsigned char>((e->bits[3] & ~kElemAttrCurrent) | kElemNeedsRedraw);
    w->flags |= SCR_WIDGETS_MARKED;
}

void sm_display_changed() { display_changed = true; }

int sm_windows_flush_marks(int whole)
{
    int result = 0;
    for (SmScreen *w = sm_cur_screen; w; w = w->below)
        result |= flush_window(w, whole);
    if (SmScreen *held = sm_held_menu_screen())
        result |= flush_window(held, whole);
    return result;
}

void sm_win_cursor_update(SmScreen *w)
{
    if (!w || !(w->flags & (SCR_RECOMPUTE_CURSOR | SCR_REDRAW_ALL)))
        return;
    w->flags &= ~SCR_RECOMPUTE_CURSOR;
    SmElement *e = w->current_element;
    if (!e || (w->flags & SCR_EDITING))
        return;
    if (e->widget && sm_widget_grid(e->widget)) { // a grid cell shows where the grid's layout puts it
        sm_grid_follow_cursor(e);
        w->cursor_row = e->row;
        w->cursor_col = static_cast<unsigned char>(std::max(0, sm_grid_cell_column(e, std::max<int>(0, e->widget->cursor_offset))));
        return;
    }
    const int type = e->widget ? e->widget->type : 0;
    const bool scale = type == WT_HORIZONTAL_SCALE || type == WT_VERTICAL_SCALE;
    // A cursor already inside the current field (put there by typing) stays where it is.
    if (e->widget && !scale && w->cursor_row == e->row && w->cursor_col > e->col &&
        w->cursor_col < e->col + e->widget->length && type != WT_CHECK_BOX && type != WT_RADIO_BUTTON) {
        e->widget->cursor_offset = static_cast<short>(w->cursor_col - e->col);
        return;
    }
    w->cursor_row = e->row;
    w->cursor_col = e->col;
    if (type == WT_CHECK_BOX || type == WT_RADIO_BUTTON)
        w->cursor_col = static_cast<unsigned char>(e->col + 1); // on the mark
    else if (scale) { // on the marker of the value
        const int position = std::max(0, scale_value_pos(e));
        if (type == WT_HORIZONTAL_SCALE)
            w->cursor_col = static_cast<unsigned char>(std::min(e->col + position, 254));
        else
            w->cursor_row = static_cast<unsigned char>(std::min(e->row + position, 254));
    }
    else if (e->widget && e->widget->cursor_offset > 0 && e->widget->cursor_offset < e->widget->length &&
             e->col + e->widget->cursor_offset < w->cols)
        w->cursor_col = static_cast<unsigned char>(e->col + e->widget->cursor_offset); // where motion left it
}

void sm_display_render(int line, DisplayLine &out)
{
    ensure_lines();
    const int width = columns();
    for (int c = 0; c < width; c++)
        out.cells[c] = DisplayCell{' ', kNormalAttr};
    if (line >= 0 && line < status_line())
        render_windows(line, 0, width - 1, out);
}

void sm_line_refresh(int line)
{
    ensure_lines();
    const int last = status_line();
    if (line < 0 || line > last)
        return;
    if (line < last) {
        if (!character_mode()) {
            sm_line_clean(line);
            return;
        }
        sm_windows_flush_marks(0);
    } else if (!character_mode()) {
        // The driver draws the status line whenever asked; the status-line function may keep
        // it as it is.
        auto status_function = reinterpret_cast<int (*)(void)>(sm_hook_function(SM_HOOK_STATUS_LINE));
        if (!status_function || status_function() == 0) {
            if (status_function)
                pi_control(PI_CTL_STATUS_SET, 0, nullptr);
            pi_control(PI_CTL_UPDATE_NOW, 0, nullptr);
        }
        sm_line_clean(line);
        return;
    }
    int lo = lowest[line], hi = highest[line];
    if (lo > hi)
        return;
    if (hi > columns() - 1)
        hi = columns() - 1;
    DisplayLine buffer;
    if (line == last) {
        std::string text = sm_msgline_shown_text();
        for (int c = 0; c < columns(); c++) {
            int attr = sm_msgline_shown_attr(c);
            buffer.cells[c] = DisplayCell{
                c < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[c]) : static_cast<unsigned char>(' '),
                attr >= 0 ? static_cast<unsigned>(attr) : kNormalAttr};
        }
    } else {
        for (int c = lo; c <= hi; c++)
            buffer.cells[c] = DisplayCell{' ', kNormalAttr};
        render_windows(line, lo, hi, buffer);
    }
    if (sm_term_charset_attr_used())
        for (int c = lo; c <= hi; c++)
            buffer.cells[c].attr |= sm_term_charset_attr_bits(buffer.cells[c].ch);
    // A mouse pointer that its driver does not draw goes into the line (nothing without one).
    SmMouseLineBuilt built{line, &buffer};
    tell_mouse(MOUSE_REQ_LINE_BUILT, &built);
    int end = hi + 1;
    // Writing the last cell of the terminal's last line would scroll it.
    if (sm_video_string_length(kCapLastCell) == 0 && end == columns() && sm_row_to_device(line) == last_device_row())
        end--;
    if (end > lo && pi_io_installed())
        sm_line_write_span(line, lo, end, buffer);
    else
        for (int c = lo; c < end; c++)
            shown[static_cast<size_t>(line) * kMaxColumns + c] = buffer.cells[c];
    sm_line_clean(line);
}

namespace {

// The status line follows the message line (the status-line function may keep it as it is).
void status_line_marks()
{
    // The status-line function rewrites its part of the line first (the cursor-position
    // display); a non-zero answer keeps the line as it is.
    auto status_function = reinterpret_cast<int (*)(void)>(sm_hook_function(SM_HOOK_STATUS_LINE));
    if (status_function && status_function() != 0)
        sm_line_clean(status_line());
    else
        mark_status_line_changes();
}

} // namespace

void sm_display_refresh_status_line()
{
    ensure_lines();
    if (character_mode()) {
        // A terminal with a status line of its own shows it apart from the lines: windows
        // cleared meanwhile are cleared first.
        if (sm_video_string_length(PI_VCAP_STATUS_LINE) > 0)
            sm_deferred_clears_apply();
        status_line_marks();
    }
    if (sm_line_is_dirty(status_line()))
        sm_line_refresh(status_line());
}

void sm_display_refresh()
{
    ensure_lines();
    if (character_mode())
        sm_deferred_clears_apply();
    if (character_mode())
        status_line_marks();
    for (int line = 0; line <= status_line(); line++)
        if (sm_line_is_dirty(line))
            sm_line_refresh(line);
    full_repaint = false;
    display_changed = false;
}

DisplayCell sm_display_shown_cell(int line, int column)
{
    ensure_lines();
    if (line < 0 || line >= kMaxLines || column < 0 || column >= kMaxColumns)
        return DisplayCell{' ', kNormalAttr};
    return shown[static_cast<size_t>(line) * kMaxColumns + column];
}

std::string sm_display_shown_text(int line)
{
    std::string text;
    for (int c = 0; c < columns(); c++)
        text += static_cast<char>(sm_display_shown_cell(line, c).ch);
    return text;
}

int sm_display_status_line() { return status_line(); }
int sm_display_columns() { return columns(); }

void sm_win_clear_defer(SmScreen *w)
{
    if (!w || w->view_first_row == 255)
        return;
    ensure_lines();
    const unsigned body = body_attr(w);
    // Only a plainly drawn body can be cleared instead of drawn: no BLANK, no emphasis change.
    if ((body & SM_ATTR_BLANK) || !character_mode() || sm_emphasis_attr(body, sm_win_is_emphasised(w), 1) != (body & 0xffff)) {
        sm_win_mark_rect(w);
        return;
    }
    Rect r = visible(w);
    for (int line = std::max(r.first_line, 0); line <= r.last_line && line < status_line(); line++) {
        if (lowest[line] >= r.first_col && lowest[line] <= r.last_col)
            lowest[line] = static_cast<unsigned char>(std::min(r.last_col + 1, 255));
        if (highest[line] >= r.first_col && highest[line] <= r.last_col)
            highest[line] = static_cast<unsigned char>(std::max(r.first_col - 1, 0));
    }
    // What the clear leaves blank needs no drawing; what the window shows is marked.
    for (SmLabel *label = w->labels; label; label = label->next)
        sm_win_dirty_span(w, label->row, label->col, label->length);
    for (SmArea *area = w->areas; area; area = area->next)
        for (int row = area->first_row; row <= area->last_row; row++)
            sm_win_dirty_span(w, row, area->first_col, area->last_col - area->first_col + 1);
    for (int i = 0; i < w->element_count; i++)
        if (SmElement *e = w->elements[i]; e && e->widget && element_is_first(e))
            sm_fld_mark_dirty(e->widget);
    // The drop shadow lies outside.
    sm_dirty_rect(r.first_line + 1, r.last_col + 1, r.last_line + 1, r.last_col + 2);
    sm_dirty_rect(r.last_line + 1, r.first_col + 1, r.last_line + 1, r.last_col + 2);
    w->flags |= kClearPending;
    clears_pending = true;
}

void sm_win_clear_cancel(SmScreen *w)
{
    if (!w)
        return;
    w->flags &= ~kClearPending;
    sm_win_mark_rect(w);
}

void sm_deferred_clears_flush()
{
    if (!clears_pending || sm_output_suspended())
        return;
    clears_pending = false;
    for (SmScreen *w = sm_top_window; w; w = w->below) {
        if (!(w->flags & kClearPending))
            continue;
        const unsigned body = body_attr(w);
        if (covers_display(w) && ((body ^ kNormalAttr) & static_cast<unsigned>(sm_term_lmask | sm_term_amask)) == 0 &&
            pi_io_installed()) {
            sm_screen_clear();
            if (status_line_inside()) // cleared with the rest: it is written again
                sm_dirty_rect(status_line(), 0, status_line(), columns() - 1);
            for (SmScreen *below = w; below; below = below->below)
                below->flags &= ~kClearPending;
            for (SmScreen *upper = w->above; upper; upper = upper->above)
                upper->flags |= SCR_REDRAW_ALL; // the clear took their cells too
            return;
        }
        clears_pending = true;
    }
}

void sm_deferred_clears_drop()
{
    for (SmScreen *w = sm_top_window; w; w = w->below)
        w->flags &= ~kClearPending;
    clears_pending = false;
}

void sm_deferred_clears_apply()
{
    sm_deferred_clears_flush();
    if (!clears_pending)
        return;
    clears_pending = false;
    for (SmScreen *w = sm_base_form; w; w = w->above) {
        if (!(w->flags & kClearPending))
            continue;
        w->flags &= ~kClearPending;
        bool hidden = false;
        for (SmScreen *upper = w->above; upper && !hidden; upper = upper->above)
            hidden = window_drawn(upper) && covers(upper, w);
        if (hidden)
            continue;
        Rect r = visible(w);
        if (clear_rect(r.first_line, r.first_col, r.last_line - r.first_line + 1, r.last_col - r.first_col + 1,
                       body_attr(w)) != 0)
            w->flags |= SCR_REDRAW_ALL;
    }
}

int sm_term_clear_rect(int line, int column, int rows, int cols, unsigned attribute)
{
    ensure_lines();
    return clear_rect(line, column, rows, cols, attribute);
}

void sm_terminal_clear()
{
    ensure_lines();
    // A separate status line is no part of the screen the clear empties.
    const int cleared = status_line_inside() ? status_line() + 1 : status_line();
    if (pi_io_installed() && character_mode()) {
        tracked_row = tracked_col = -1;
        sm_term_set_attr(static_cast<int>(kNormalAttr));
        tell_mouse(kMouseCleared, nullptr);
        pi_io(PI_IO_TERMINAL, PI_VCAP_CLEAR, nullptr);
        sm_cursor_put(0, 0);
    }
    sm_graphics_cells_clear(cleared, columns());
    for (int line = 0; line < cleared && line < kMaxLines; line++)
        for (int c = 0; c < kMaxColumns; c++)
            shown[static_cast<size_t>(line) * kMaxColumns + c] = DisplayCell{' ', kNormalAttr};
}

void sm_screen_clear()
{
    if (sm_output_suspended())
        return;
    sm_terminal_clear();
    // A terminal with a status line of its own sets it up again after a clear.
    if (!status_line_inside() && pi_io_installed() && character_mode()) {
        pi_io(PI_IO_TERMINAL, PI_VCAP_STATUS_LINE, nullptr);
        pi_io(PI_IO_TERMINAL, PI_VCAP_STATUS_LINE_2, nullptr);
    }
}

void sm_screen_clear_all()
{
    if (!sm_output_suspended())
        sm_terminal_clear();
    for (int line = 0; line < kMaxLines; line++)
        sm_line_clean(line);
    sm_msgline_shown_blank();
}

void sm_display_image_reset()
{
    lines_ready = false;
    full_repaint = false;
    display_changed = false;
    clears_pending = false;
    cursor_setting = 1;
    parked_row = -1;
    cursor_shown = 1;
    cursor_style_sent = 0;
    tracked_row = tracked_col = -1;
    sm_output_suspend(false);
    ensure_lines();
}

namespace {

// The model marks the display and tells the manager of its arrays through its slots
// (manager/display/model_slots.h), filled as the display image is linked, before anything runs.
struct FillModelSlots {
    FillModelSlots() { sm_model_slots_fill(); }
} fill_model_slots;

} // namespace
