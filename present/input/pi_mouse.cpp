// Mouse input on a window system (see pi_mouse.h).
//
// A button held on one object gives a packet for the first move (numbered with the press
// counter) and none after, unless the object is a selection list, where every move extends the
// selection. The decoder then takes such a continued press from the stored event, so the screen
// manager sees the press where it went down.
#include "present/input/pi_mouse.h"

#include "manager/mouse/mouse_support.h"
#include "manager/windows/window_stack.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_array.h"
#include "present/input/pi_caret.h"
#include "present/sync/pi_changes.h"
#include "present/input/pi_edit.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "present/core/pi_screens.h"
#include "present/layout/pi_placement_facts.h"
#include "screen/field/field_array.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"

#include <algorithm>
#include <cstring>

// Carries mouse events from the window system to the screen manager in two halves joined by the
// input queue. pi_mouse_event compares each event with the previous one, decides whether it is
// worth a packet and queues it; later the screen manager asks pi_mouse_driver to decode, and the
// packet's words become a screen, an element and a position in cells. Both halves share the mouse
// state: the stored event, the press counter and the held mark let the decoder recognise a press
// that is still going on. pi_mouse_install has to register the driver first, and its start request
// clears the state and enables events.
PiMouseState pi_mouse_state;

namespace {

PiMouseState &mouse = pi_mouse_state;
PiArray *press_array; // the array of the object where the last press happened

constexpr int kFlagsAnswer = MOUSE_DRIVER_DRAWS_POINTER | MOUSE_DRIVER_FINDS_WINDOW | MOUSE_DRIVER_FINDS_ELEMENT;
// The row reported when there is no screen or form to convert for, as with a packet whose window
// id is 0; the column is then 0.
constexpr int kNoPosition = 255;

bool any_button(const PiMouseEvent &event) { return event.button[0] || event.button[1] || event.button[2]; }

// Compares whole events byte for byte, so a change of a modifier key alone already makes a new
// event.
bool same(const PiMouseEvent &a, const PiMouseEvent &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

SmElement *element_of(const PiObject *object) { return object ? object->element : nullptr; }

int kind_of(const PiObject *object) { return pi_obj_shown_kind(object); }

bool text_kind(int kind) { return kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_SINGLE_LINE_TEXT; }

bool one_window_kind(int kind)
{
    return kind == PI_KIND_LIST_BOX || kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_GRID_COLUMN;
}

// A click in a text control: the character offset gives the line of wrapped text, and the
// column becomes a data position counted from 1.
void text_position(PiMouseEvent &event)
{
    SmElement *element = element_of(event.object);
    if (!element || !text_kind(kind_of(event.object)))
        return;
    int line = 0, column = 0;
    if (qi_elem_is_wordwrap(element) && qi_ww_offset_to_line(element, event.offset, &line, &column) == 0) {
        event.occurrence = line;
        event.column = column + 1;
    }
    // In a right-justified field in insert mode the position is one less. The clamp then keeps it
    // within the data: with length 10, column 0 becomes 1 and 14 becomes 10. The inner max keeps
    // the upper bound at 1 or more, which std::clamp needs.
    if (sm_inquire(I_INSMODE) > 0 && qi_elem_right_justified(element))
        event.column--;
    event.column = std::clamp(event.column, 1, std::max(1, qi_elem_length(element)));
}

int packet_bits(const PiMouseEvent &event)
{
    int bits = event.double_click ? PI_MOUSE_DOUBLE : 0;
    if (event.button[0])
        bits |= PI_MOUSE_BUTTON_1;
    if (event.button[1])
        bits |= PI_MOUSE_BUTTON_2;
    if (event.button[2])
        bits |= PI_MOUSE_BUTTON_3;
    if (event.shift)
        bits |= PI_MOUSE_SHIFT;
    if (event.control)
        bits |= PI_MOUSE_CONTROL;
    if (event.third)
        bits |= PI_MOUSE_THIRD;
    return bits;
}

// The window system's own control changed its selection or took the focus: the layer follows.
void act_on_control(const PiMouseEvent &event)
{
    SmElement *element = element_of(event.object);
    if (!element)
        return;
    const int kind = kind_of(event.object);
    const bool single = qi_widget_single_select(element->widget) != 0;
    auto sync_selection = [&] { pi_obj_sync_selection(event.object, event.occurrence); };
    // Without a button, the change was made by the control itself or is a release, and for lists,
    // menus and text the pending activation is reset as well. A single-selection list box is left
    // alone in both halves of this method.
    if (!any_button(event)) {
        switch (kind) {
        case PI_KIND_CHECK_BOX:
        case PI_KIND_RADIO_BUTTON:
        case PI_KIND_TOGGLE_BUTTON:
            sync_selection();
            break;
        case PI_KIND_LIST_BOX:
            if (!single) {
                pi_activation_reset();
                sync_selection();
            }
            break;
        case PI_KIND_OPTION_MENU:
            pi_activation_reset();
            sync_selection();
            break;
        case PI_KIND_MULTILINE_TEXT:
        case PI_KIND_SCALE:
        case PI_KIND_SINGLE_LINE_TEXT:
        case PI_KIND_COMBO_BOX:
            pi_activation_reset();
            break;
        default:
            break;
        }
        return;
    }
    switch (kind) {
    case PI_KIND_CHECK_BOX:
    case PI_KIND_OPTION_MENU:
    case PI_KIND_RADIO_BUTTON:
    case PI_KIND_TOGGLE_BUTTON:
        sync_selection();
        break;
    case PI_KIND_LIST_BOX:
        if (!single)
            sync_selection();
        break;
    default:
        break;
    }
}

// The row of a list window that shows the clicked occurrence, and the first occurrence the
// window must show for it. The visible row count is kept within the elements the widget has:
// a count of 0 would give row -1, a larger one a row without an element.
struct RowOfOccurrence {
    int row;
    int first;
};
RowOfOccurrence row_of_occurrence(const PiObject *object, SmElement *element, int clicked)
{
    SmWidget *widget = element->widget;
    const int elements = std::max(1, static_cast<int>(widget->element_count));
    int visible = elements;
    if (object->array && (object->array->flags & PI_ARRAY_ROWS_KNOWN))
        visible = object->array->shown_row_count;
    visible = std::clamp(visible, 1, elements);
    SmElement *top = qi_desc_elem(widget, 1);
    // With 5 visible rows starting at occurrence 10, a click on 12 gives row 2 and leaves 10
    // first. A click on 17 gives row 4 with 13 first, so the window moves just far enough. A click
    // on 8 gives row 0 with 8 first.
    const int first_shown = top ? element_occ_no(top) : 1;
    if (first_shown >= clicked)
        return {0, clicked};
    if (clicked < first_shown + visible - 1)
        return {clicked - first_shown, first_shown};
    return {visible - 1, clicked - (visible - 1)};
}

// The element of the tab card that an element's widget lies on, or null.
SmElement *card_element(SmElement *element)
{
    TabCard *card = element && element->widget ? obj_card(element->widget) : nullptr;
    SmWidget *widget = card ? card->widget : nullptr;
    return widget && widget->element_count > 0 ? widget->first : nullptr;
}

struct Decoded {
    SmScreen *screen = nullptr;
    SmElement *element = nullptr;
    int row = kNoPosition, column = 0;
};

// Converts a packet's element-relative position into screen cells, bringing the clicked
// occurrence and character into the window of the current screen.
Decoded convert(SmScreen *screen, SmElement *element, int row, int column, int occurrence)
{
    Decoded out;
    out.screen = screen;
    out.element = element;
    PiForm *form = pi_screen_form(screen);
    if (!form)
        return out;
    PiObject *object = pi_obj_of_elem(element);
    if (object && !object->element)
        object = nullptr; // released: no window shows the element
    const int kind = kind_of(object);
    if (object && element) {
        // Only the current screen is scrolled or shifted below; for another screen the position is
        // worked out but its fields stay as they are.
        const bool current = screen == sm_cur_screen;
        const bool selection_list = pi_obj_is_selection_list(object) != 0;
        int first = 0, shift = -1;
        if (one_window_kind(kind) && occurrence > 0) {
            const RowOfOccurrence at = row_of_occurrence(object, element, occurrence);
            row = at.row;
            first = at.first;
            // The row's own element: the position is within it from now on.
            if (SmElement *shown = qi_desc_elem(element->widget, at.row + 1)) {
                out.element = element = shown;
                row = 0;
            }
        }
        const bool shifting_kind = kind == PI_KIND_OPTION_MENU || kind == PI_KIND_SCALE ||
                                   kind == PI_KIND_SINGLE_LINE_TEXT || kind == PI_KIND_COMBO_BOX ||
                                   (one_window_kind(kind) && !selection_list);
        if (shifting_kind) {
            // Here column is a data position counted from 1 and becomes a cell counted from 0.
            // With 5 characters shifted out and 10 shown, column 8 is cell 2; column 3 needs shift
            // 2 and lands on cell 0; column 20 needs shift 10 and lands on cell 9.
            const int shifted = qi_elem_shift_offset(element);
            const int shown = qi_elem_onscreen_len(element);
            if (shifted >= column) {
                shift = std::max(0, column - 1);
                column = 0;
            } else if (column < shifted + shown) {
                column = column - (shifted + 1);
            } else {
                shift = column - shown;
                column = shown - 1;
            }
            // The last visible position also takes the final branch above: column 15 in that
            // example gives shift 5, which is already in effect, so -1 marks that nothing has to
            // move.
            if (shift == shifted)
                shift = -1;
        }
        if (current && one_window_kind(kind) && first > 0) {
            // A selection list is moved by going to the clicked occurrence; other array controls
            // are scrolled until the computed first occurrence is on top, together with any
            // sideways shift.
            if (selection_list)
                qi_mouse_goto_field(screen->window_id, sm_base_fldno(element->field_no), occurrence, 0);
            else
                sm_array_scroll(sm_base_fldno(element->field_no), first, shift);
        } else if (current && shift >= 0) {
            // sm_oshift gets the difference and not the target: from shift 5 to shift 2 it is
            // given -3.
            sm_oshift(element->field_no, shift - qi_elem_shift_offset(element));
        }
        row += element->row;
        column += element->col;
    } else if (SmElement *card = card_element(element)) {
        // A field without a window of its own on a tab card: the card is where the click went.
        row += card->row;
        column += card->col;
    }
    out.row = row + screen->display_row_offset;
    out.column = column + screen->display_col_offset;
    return out;
}

} // namespace

int pi_mouse_driver(int request, void *data)
{
    switch (request) {
    case MOUSE_REQ_START:
        // A refusal comes back before the state is touched, so a failed start leaves the earlier
        // state and the enabled mark as they were.
        if (int refused = pi_driver_call(PI_OP_MOUSE_START, 0, nullptr))
            return refused;
        mouse = PiMouseState{};
        press_array = nullptr;
        mouse.flags |= PI_MOUSE_ENABLED;
        sm_mouse_divisors(1, 1); // positions come in cells already
        return 0;
    case MOUSE_REQ_STOP:
        if (int refused = pi_driver_call(PI_OP_MOUSE_STOP, 0, nullptr))
            return refused;
        mouse.flags &= ~PI_MOUSE_ENABLED;
        return 0;
    case MOUSE_REQ_DISABLE:
        // Disabling only clears the mark: packets already queued can still be decoded, and
        // controls still keep their selections in step through pi_mouse_event.
        mouse.flags &= ~PI_MOUSE_ENABLED;
        return 0;
    case MOUSE_REQ_ENABLE:
        mouse.flags |= PI_MOUSE_ENABLED;
        return 0;
    case MOUSE_REQ_FLAGS:
        return kFlagsAnswer;
    case MOUSE_REQ_READY:
    case MOUSE_REQ_READ:
        return -1; // mouse keys come through the input queue
    case MOUSE_REQ_DECODE:
        return pi_mouse_packet_decode(static_cast<SmMouseDecode *>(data));
    default:
        return 0;
    }
}

void pi_mouse_event(const PiMouseEvent *given)
{
    if (!given)
        return;
    const PiMouseEvent original = *given;
    PiMouseEvent event = original;
    if ((mouse.flags & PI_MOUSE_ENABLED) && !same(event, mouse.previous)) {
        const PiMouseEvent &previous = mouse.previous;
        bool new_press = false;
        for (int b = 0; b < 3; b++)
            if (event.button[b] && !previous.button[b])
                new_press = true;
        if (event.double_click)
            new_press = false;
        const bool same_spot = event.form == previous.form && event.object == previous.object &&
                               any_button(event) && any_button(previous);
        // The untouched event is stored, because text_position and the drag rule below change the
        // copy; comparing with a changed one would make a repeated event look new.
        mouse.previous = original;
        bool send = true;
        int press = 0;
        if (same_spot) {
            // A press raises the counter, say to 7, and is sent with press 0. The first move on
            // the same object sets the mark and is sent with press 7; further moves are dropped
            // while the mark stands. Once the decoder has used that packet it clears the mark, and
            // the next move is sent again. A release raises the counter to 8, so a waiting packet
            // with 7 no longer counts as held.
            if ((mouse.flags & PI_MOUSE_HELD) && !pi_obj_is_selection_list(event.object)) {
                send = false;
            } else {
                mouse.flags |= PI_MOUSE_HELD;
                press = mouse.press_counter;
            }
        } else {
            mouse.flags &= ~PI_MOUSE_HELD;
            mouse.press_counter++;
        }
        if (send) {
            text_position(event);
            if (new_press)
                press_array = event.object ? event.object->array : nullptr;
            else if (event.object && event.object->array != press_array)
                event.object = nullptr; // a drag does not reach into another array
            pi_put_pkt_mouse(&event, press);
        }
    }
    // Runs even when no packet was sent, and with the original event, since the copy may have lost
    // its object.
    act_on_control(original);
}

int pi_put_pkt_mouse(const PiMouseEvent *event, int press)
{
    if (!event)
        return -1;
    SmScreen *screen = pi_form_screen(event->form);
    // A form whose screen is gone gives no packet. An event without a form is still sent, with
    // window id 0.
    if (event->form && !screen)
        return -2;
    const std::int32_t id = screen ? pi_screen_window_id(screen) : 0;
    SmElement *element = element_of(event->object);
    // Row and column share one word with 8 bits each: row 3 and column 10 give 3 * 256 + 10 = 778.
    const int position = ((event->row & 0xff) << 8) | (event->column & 0xff);
    const int key = event->double_click ? MDBL : MOUS;
    return pi_inq_put_words(8, key, static_cast<int>((static_cast<std::uint32_t>(id) >> 16) & 0xffff),
                            static_cast<int>(id & 0xffff), element ? element->field_no : 0, position,
                            event->occurrence & 0xffff, packet_bits(*event), press & 0xffff);
}

int pi_mouse_packet_decode(SmMouseDecode *decode)
{
    int high = 0, low = 0, field = 0, position = 0, occurrence = 0, bits = 0, press = 0;
    // The key word has already been taken by the reader, so seven of the eight words are left.
    // Their order must match pi_put_pkt_mouse.
    if (pi_inq_get_words(7, &high, &low, &field, &position, &occurrence, &bits, &press) != 0)
        return -2;
    const std::int32_t id = static_cast<std::int32_t>((static_cast<std::uint32_t>(high) << 16) |
                                                      static_cast<std::uint32_t>(low & 0xffff));
    SmScreen *screen = nullptr;
    SmElement *element = nullptr;
    if (id != 0) {
        screen = pi_find_screen(PI_FIND_BY_WINDOW_ID, id);
        // The window may have closed while the packet waited. Its words are already taken, so the
        // next word in the queue is again the start of a key or packet.
        if (!screen)
            return -6;
        if (field > 0)
            element = pi_screen_field(screen, field);
    }
    int row = (position >> 8) & 0xff;
    int column = position & 0xff;
    bool down[3] = {(bits & PI_MOUSE_BUTTON_1) != 0, (bits & PI_MOUSE_BUTTON_2) != 0, (bits & PI_MOUSE_BUTTON_3) != 0};
    bool shift = (bits & PI_MOUSE_SHIFT) != 0, control = (bits & PI_MOUSE_CONTROL) != 0,
         third = (bits & PI_MOUSE_THIRD) != 0;
    const PiMouseEvent &previous = mouse.previous;
    // The stored event replaces the packet's words only while the press numbers agree; after a
    // release or a new press the packet speaks for itself. Selection lists are left out because
    // each move there has to act where the pointer is.
    if (!pi_obj_is_selection_list(pi_obj_of_elem(element)) && press != 0 && (mouse.flags & PI_MOUSE_HELD) &&
        press == mouse.press_counter) {
        // The button is still held where it went down: that is where the screen manager acts.
        mouse.flags &= ~PI_MOUSE_HELD;
        screen = pi_form_screen(previous.form);
        element = element_of(previous.object);
        row = previous.row;
        column = previous.column;
        occurrence = previous.occurrence;
        for (int b = 0; b < 3; b++)
            down[b] = previous.button[b] != 0;
        shift = previous.shift != 0;
        control = previous.control != 0;
        third = previous.third != 0;
    }
    Decoded at;
    if (screen)
        at = convert(screen, element, row, column, occurrence);
    if (decode) {
        decode->screen = at.screen;
        decode->element = at.element;
        // x carries the row and y the column.
        decode->x = at.row;
        decode->y = at.column;
        decode->buttons = (down[0] ? MOUSE_BUTTON_1 : 0) | (down[1] ? MOUSE_BUTTON_2 : 0) |
                          (down[2] ? MOUSE_BUTTON_3 : 0);
        decode->shift = shift;
        decode->ctrl = control;
        decode->alt = third;
    }
    if (!down[0] && !down[1] && !down[2] && at.element && at.screen &&
        pi_field_edit_active(at.element->field_no - 1, at.screen))
        pi_caret_set_native(1);
    return 0;
}

void pi_mouse_set_field(int field_no) { mouse.field = field_no; }

int pi_mouse_same_field(int field_no, SmElement *element)
{
    // Different field numbers still count as the same field when one control shows the whole
    // array: its elements share a base field number. Field 0 means that none is set.
    if (field_no == mouse.field)
        return 1;
    if (mouse.field == 0 || !element)
        return 0;
    if (!one_window_kind(kind_of(pi_obj_of_elem(element))))
        return 0;
    return sm_base_fldno(field_no) == sm_base_fldno(mouse.field) ? 1 : 0;
}

int pi_is_list_packet(int key) { return key == PI_PKT_GOTO ? 1 : 0; }

int pi_obj_shown_kind(const PiObject *object)
{
    if (!object)
        return 0;
    // When the first object of an array shows all of it, that object's kind stands for each of the
    // others, whatever kind they carry themselves.
    const PiObject *first = object->array ? pi_array_first_obj(object->array) : nullptr;
    if (first && first->element && pi_obj_shows_array(first))
        return first->kind;
    return object->kind;
}

int pi_obj_is_selection_list(const PiObject *object)
{
    SmElement *element = element_of(object);
    const int kind = kind_of(object);
    if (!element || (kind != PI_KIND_LIST_BOX && kind != PI_KIND_GRID_COLUMN))
        return 0;
    return qi_widget_single_select(element->widget) || qi_widget_multi_select(element->widget) ? 1 : 0;
}

int pi_form_point_to_pos(PiForm *form, int x, int y, PiMouseEvent *event)
{
    SmScreen *screen = pi_form_screen(form);
    if (!screen || !event || x < 0 || y < 0)
        return -1;
    int line = 0, column = 0;
    // The conversion works on the local copies of x and y. Cells outside the screen are refused,
    // and the event is filled only on success.
    pi_pixel_to_cell(form, &x, &y, &line, &column);
    if (line >= screen->rows || column >= screen->cols)
        return -1;
    event->row = line;
    event->column = column;
    return 0;
}

int pi_post_click(const PiMouseEvent *given)
{
    if (!given)
        return -1;
    // Works on a copy reduced to the middle entry of the button array, so exactly one button goes
    // down and up. The two events are queued before POPUP_MENU, so the click is handled before the
    // menu key.
    PiMouseEvent event = *given;
    event.button[0] = event.button[2] = 0;
    event.button[1] = 1;
    pi_mouse_event(&event);
    event.button[1] = 0;
    pi_mouse_event(&event);
    return pi_inq_put(POPUP_MENU);
}

int pi_mouse_button_held() { return any_button(mouse.previous) ? 1 : 0; }

void pi_mouse_install()
{
    pi_globals()->mouse_state = &mouse;
    // The layer's driver is the only one: whatever driver the terminal left goes first.
    sm_mouse_hook(MOUSE_REQ_STOP, nullptr);
    // A count of 0 empties the list of mouse functions before the single entry is added.
    int none = 0;
    sm_install(SM_LIST_MOUSE, nullptr, &none);
    FuncEntry entry{};
    entry.name = "PI";
    entry.function = reinterpret_cast<SmFunc>(pi_mouse_driver);
    int one = 1;
    sm_install(SM_LIST_MOUSE, &entry, &one);
}

void pi_mouse_reset()
{
    // Asked before anything is cleared: the state is always emptied, but the driver is taken off
    // the list only if this module had installed it.
    const bool ours = pi_globals()->mouse_state == &mouse;
    mouse = PiMouseState{};
    press_array = nullptr;
    if (!ours)
        return;
    pi_globals()->mouse_state = nullptr;
    sm_mouse_forget();
    int none = 0;
    sm_install(SM_LIST_MOUSE, nullptr, &none);
}
