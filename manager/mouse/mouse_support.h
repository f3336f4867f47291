// manager/mouse/ owns the mouse: the installed driver and the state of the last event, what lies
// under the pointer, and acting on mouse keys in the field input loop.
//
// Mouse support: the installed mouse driver (an entry of function list 24), the state of the
// mouse, and the mouse hook through which the key reader and the field input loop reach it.
//
// Mouse events reach the screen manager as the key MOUS, or MDBL for a double click; the state
// that goes with the key (position, buttons, modifiers, the window and element under the
// pointer) is kept here. A driver is called as driver(request, data); it may deliver its
// events as raw key sequences (the terminal's reports), which the key file's translation turns
// into MOUS through a key set the driver fills, or as keys of its own (the recording driver of
// the tests). Without a driver every request answers as "no mouse" and mouse keys are
// ordinary keys.
#pragma once

#include "vnt/sm_keys.h"
#include "vnt/sm_mouse.h" // sm_mouse_init, sm_mouse_divisors, sm_set_help

struct SmScreen;
struct SmElement;

// Requests of the mouse hook (and, 0-17 where marked, of a driver).
enum SmMouseRequest {
    MOUSE_REQ_START = 0,     // hook: sm_mouse_init; driver: start, data the setting text
    MOUSE_REQ_STOP = 1,      // stop the driver
    MOUSE_REQ_DISABLE = 2,
    MOUSE_REQ_ENABLE = 3,
    MOUSE_REQ_FLAGS = 4,     // driver: its capability flags
    MOUSE_REQ_KEYS = 5,      // driver: fill an SmMouseKeySequence
    MOUSE_REQ_SHOW = 6,      // show the pointer
    MOUSE_REQ_HIDE = 7,
    MOUSE_REQ_CONFINE = 8,   // data: int[4] rectangle in cells {row, column, last row, last column}
    MOUSE_REQ_SHOW_AFTER = 9,
    MOUSE_REQ_READY = 10,    // data: int wait in tenths; MOUS when an event is ready
    MOUSE_REQ_READ = 11,     // the event's key
    MOUSE_REQ_DECODE = 12,   // driver: fill an SmMouseDecode
    MOUSE_REQ_SOFT_KEYS = 13, // hook: data an SmSoftKeyList, copied
    MOUSE_REQ_CLASSIFY = 14, // hook: data int *key; the key, 0 to drop it
    MOUSE_REQ_ACT = 15,      // hook: data int *key (may be replaced); 0, 1, 2 or 3
    MOUSE_REQ_LINE_BUILT = 16, // hook: data an SmMouseLineBuilt
    MOUSE_REQ_RESET = 17,
};

// Request 16: the display line just rebuilt and its cells (the line number comes first, so
// the record reads as the line number alone too).
struct DisplayLine;
struct SmMouseLineBuilt {
    int line;
    DisplayLine *cells;
};

// Capability flags of a driver (request 4).
enum : int {
    MOUSE_DRIVER_DRAWS_POINTER = 0x1,
    MOUSE_DRIVER_KEY_SEQUENCES = 0x2,
    MOUSE_DRIVER_FINDS_WINDOW = 0x4,
    MOUSE_DRIVER_FINDS_ELEMENT = 0x8,
};

// Answers of request 15 to the field input loop.
enum : int {
    MOUSE_ACT_NOTHING = 0,   // nothing was done
    MOUSE_ACT_HANDLED = 1,   // the mouse support acted on the key
    MOUSE_ACT_RETURN = 2,    // consumed; *key (unless 0) is pushed back and read again
    MOUSE_ACT_GO_ON = 3,     // not a mouse key: the input loop goes on with it
};

// Hit types of an element under the pointer.
enum : int {
    MOUSE_HIT_NONE = -1,
    MOUSE_HIT_DATA = 0,
    MOUSE_HIT_GROUP_MARK = 1,
    MOUSE_HIT_SCROLL_UP = 2,
    MOUSE_HIT_SCROLL_DOWN = 3,
    MOUSE_HIT_SHIFT_LEFT = 4,
    MOUSE_HIT_SHIFT_RIGHT = 5,
    MOUSE_HIT_VSCROLL_BAR = 6,
    MOUSE_HIT_HSCROLL_BAR = 7,
    MOUSE_HIT_DROP_BUTTON = 8,
};

// Raw button bits of a driver.
enum : int { MOUSE_BUTTON_1 = 0x1, MOUSE_BUTTON_2 = 0x2, MOUSE_BUTTON_3 = 0x4 };

// What a driver's decode (request 12) fills: position in device units, raw buttons, modifiers,
// the event time in milliseconds when the driver knows it, and the window and element under the
// pointer when the driver finds them itself (flags MOUSE_DRIVER_FINDS_WINDOW and _ELEMENT). A
// negative answer drops the event.
struct SmMouseDecode {
    int x, y; // x counts rows, y columns (units per row and per column: the divisors)
    int buttons;
    int shift, ctrl, alt;
    unsigned int time;
    int has_time;
    int row_units, column_units; // the divisors, filled in before the call
    SmScreen *screen;
    SmElement *element;
};

// Request 5: the raw sequence that starts the driver's reports and the key it stands for.
struct SmMouseKeySequence {
    char sequence[7]; // NUL terminated, at most six characters
    LogicalKey key;
};

// Request 13: the soft-key columns of the row below the display, searched in order.
struct SmSoftKeyColumn {
    int first_column;
    LogicalKey key;
};
struct SmSoftKeyList {
    int count;
    const SmSoftKeyColumn *columns;
};

typedef int (*SmMouseDriver)(int request, void *data);

extern "C" {

// The mouse hook (requests above).
int sm_mouse_hook(int request, void *data);

// The selection routine for lists (mode bits 0x1 anchor, 0x2 apply, 0x4 show, 0x10 single,
// 0x20 add, 0x40 extend), also used by the keyboard.
int sm_mouse_select(SmElement *element, int mode);
// Applies BIT_SET (2) or BIT_CLR (1) of the selected bit to occurrences of a list: count -1 a
// range occurrences[0]..occurrences[1], else an ascending list; replace: every other
// occurrence gets the opposite. 1 when everything was applied, else 0.
int sm_mouse_apply_range(SmElement *element, int operation, int replace, int count,
                         const int *occurrences);

} // extern "C"

// Whether an element shows an occurrence inside a running drag selection (drawn selected until
// the release applies it).
bool sm_mouse_sweep_covers(const SmElement *element);
// The hit type of a window-relative cell on an element; MOUSE_HIT_NONE when not on it.
int sm_mouse_hit_type(SmElement *element, int row, int column);
// The element of a window under a window-relative cell and its hit type: every element but the
// current widget's, then the current widget's; the last hit wins, the current widget's first.
SmElement *sm_mouse_hit(SmScreen *window, int row, int column, int *hit_type);

// Whether a deferred click (SM_KEY_DEFERRED_CLICK, queued when a click had to enter a field
// first) still applies: the current screen and element are the ones clicked. The key reader
// then reads it as MOUS, acted on with the state of that click.
bool sm_mouse_deferred_click_holds();

// Whether the key just classified was a release of the popup button (the right button) over a
// window in character mode; the record is cleared by asking.
bool sm_mouse_take_popup_click();

// A window is being freed: the mouse state forgets it as the window under the pointer.
void sm_mouse_window_freed(SmScreen *window);

// State for tests and the layers beside the mouse support.
struct SmMouseView {
    int running;       // a driver is running
    int help_mode;
    int double_pending;
    SmScreen *window;  // window under the pointer, null none
    SmElement *element;
    int hit_type;
    int row, column;   // display cell
};
SmMouseView sm_mouse_view();
// Stops the driver and forgets every state (tests).
void sm_mouse_forget();
