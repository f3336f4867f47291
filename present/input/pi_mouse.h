// Mouse input on a window system. The window-system layer builds a mouse event record for every
// mouse message it reports and hands it to pi_mouse_event, which drops repeats, numbers held
// presses, turns text positions into rows and columns and queues the mouse packet (the key MOUS
// or MDBL and seven words). When the screen manager reads the key, its mouse support asks the
// installed mouse driver to decode it: pi_mouse_driver, the only entry "PI" of function list 24
// while the presentation layer runs, reads the packet's words and fills the decode record with
// the position in screen cells, the buttons, the modifiers, and the screen and element, which
// it finds itself.
#pragma once

#include <cstdint>

struct PiForm;
struct PiObject;
struct PiArray;
struct SmElement;
struct SmMouseDecode;

// One mouse message, compared and copied as a whole.
struct PiMouseEvent {
    std::int32_t row;        // within the element, 0-based; 255 without a position
    std::int32_t column;     // within the element, 0-based
    PiForm *form;
    PiObject *object;        // under the pointer, or null
    void *tab_card;          // under the pointer, or null
    std::int32_t occurrence; // lists and grids, 1-based
    std::int32_t offset;     // character offset in a text control
    std::int32_t double_click;
    std::int32_t button[3];  // left, middle, right down
    std::int32_t shift, control, third;
    std::int32_t spare;
};

// Bits of the mouse packet's sixth argument word.
enum : int {
    PI_MOUSE_DOUBLE = 0x1,
    PI_MOUSE_BUTTON_1 = 0x2,
    PI_MOUSE_BUTTON_2 = 0x4,
    PI_MOUSE_BUTTON_3 = 0x8,
    PI_MOUSE_SHIFT = 0x10,
    PI_MOUSE_CONTROL = 0x20,
    PI_MOUSE_THIRD = 0x40,
};

struct PiMouseState {
    PiMouseEvent previous;
    std::int32_t press_counter;
    std::uint32_t flags;     // PI_MOUSE_ENABLED, PI_MOUSE_HELD
    std::int32_t field;      // remembered by PI_CTL_MOUSE_SET_FIELD
};
enum : std::uint32_t { PI_MOUSE_ENABLED = 0x1, PI_MOUSE_HELD = 0x2 };
extern PiMouseState pi_mouse_state;

// The screen manager's mouse driver (function list 24, "PI").
int pi_mouse_driver(int request, void *data);
void pi_mouse_event(const PiMouseEvent *event);
// The packet of an event with its press number; 0, -1 when the queue cannot take it (nothing
// stays), -2 when the event's form has no screen.
int pi_put_pkt_mouse(const PiMouseEvent *event, int press);
// Reads the packet after a mouse key into the decode record: 0, -2 when its words are missing,
// -6 when its window no longer exists.
int pi_mouse_packet_decode(SmMouseDecode *decode);
void pi_mouse_set_field(int field_no);
int pi_mouse_same_field(int field_no, SmElement *element);
int pi_is_list_packet(int key);
// The widget kind of the window that shows an object's element: for an array in one window the
// window's kind (its other elements have none of their own).
int pi_obj_shown_kind(const PiObject *object);
// Lists and grids whose element belongs to a single- or multiple-selection group.
int pi_obj_is_selection_list(const PiObject *object);
// A pixel point of a form (its contents' coordinates, the scroll offset included) as the event's
// row and column of the form grid: 0, or -1 when it lies outside the grid (nothing is set).
int pi_form_point_to_pos(PiForm *form, int x, int y, PiMouseEvent *event);
// A click of the second button where the event says, then the popup key at the cursor.
int pi_post_click(const PiMouseEvent *event);
// Whether the last event had a button down (the caret's placement tells the driver).
int pi_mouse_button_held();

// Installs the driver as the only entry of list 24; forgets it again.
void pi_mouse_install();
void pi_mouse_reset();
