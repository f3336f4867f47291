// The caret and the busy cursor. The screen manager keeps a cursor (a line and column on the
// current screen, shown or not, insert or overstrike); a window system shows a caret inside the
// native control of the current field instead. Cursor requests only set bits here; events that
// make the caret's place stale are noted; at the end of every synchronisation the driver hears
// once where the caret belongs (pi_caret_update). The busy cursor of sm_delay_cursor goes to
// the driver at once, and a busy cursor meant to last until the next input goes off before the
// next wait.
#pragma once

#include <cstdint>

struct SmScreen;

// What the screen manager asked for since the last synchronisation.
struct PiCaretRequest {
    std::int32_t line, column; // last cursor move
    std::int32_t field;        // current field at that move; -1 none
    std::int32_t offset;       // cursor offset in that field; -1 none
    std::uint32_t flags;       // PI_CARQ_ bits
};
enum : std::uint32_t {
    PI_CARQ_SHOW_CHANGE = 0x1,   // a show/hide change waits
    PI_CARQ_SHOW = 0x2,          // the caret is to be shown
    PI_CARQ_INSERT_CHANGE = 0x4, // an insert-mode change waits
    PI_CARQ_INSERT = 0x8,        // insert mode wanted
    PI_CARQ_REPLACE = 0x10,      // place the caret again
    PI_CARQ_MOVED = 0x20,        // the position moved
    PI_CARQ_WINDOWS = 0x40,      // a window was opened or closed
};

// Bits of PiCaretState::flags.
enum : std::uint32_t {
    PI_CARET_SHOWN = 0x1,
    PI_CARET_INSERT = 0x2,
    PI_CARET_BUSY_MASK = 0xc,   // busy-cursor mode << 2: 0 off, 1 on, 2 on until the next wait
    PI_CARET_NATIVE = 0x10,     // the field's own edit control keeps its selection
    PI_CARET_DEFERRED = 0x20,   // a deferred selection is armed
};

// Events of pi_caret_note.
enum PiCaretEvent : int {
    PI_CARET_EV_KEY = 256,            // a key was read
    PI_CARET_EV_OPENED = 768,         // a screen was opened
    PI_CARET_EV_CLOSED = 769,         // a screen was closed
    PI_CARET_EV_MSGBOX_CLOSED = 1537, // a message dialog closed
    PI_CARET_EV_TEXT = 1792,          // an element's text changed (data: the element)
    PI_CARET_EV_VALUE = 1798,         // a value changed (data: the PiObject)
    PI_CARET_EV_SCROLL = 1799,        // a list's scroll position changed (data: the PiObject)
    PI_CARET_EV_MOVED = 2050,         // the cursor moved (data: int {line, column}, or null)
    PI_CARET_EV_ARRAY_SHOWN = 3328,   // an array was shown
};

PiCaretRequest &pi_caret_request();
void pi_caret_note(int event, void *data);
// Control requests 2048 (show 1 / hide 0) and 2049 (insert 1 / overstrike 0).
void pi_caret_show_request(int show);
void pi_caret_insert_request(int insert);
// The end of every synchronisation: tells the driver what changed, at most once each.
void pi_caret_update();
// Places the caret in the current field of the screen (op 0xb03).
void pi_caret_place(SmScreen *screen);
// Forgets the window the caret was on and asks for a placement.
void pi_activation_reset();
void pi_caret_set_native(int on);
int pi_caret_native();
void pi_caret_set_deferred(int on);

// sm_delay_cursor's request: mode 0 off, 1 on, 2 on until the next wait, -1 only reads. The
// previous mode, where 2 reads as 1.
int pi_busy_cursor(int mode);
// Before every wait for input and before a popup menu: a busy cursor of mode 2 goes off.
void pi_busy_until_input();

// Fills the synchronisation and key-filter slots of the caret.
void pi_caret_install();
void pi_caret_reset();
