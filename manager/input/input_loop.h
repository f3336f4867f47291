// manager/input/ owns the user's work in the current window: the field input loop and its key
// handlers, cursor motion between and inside fields, the arrow and edge keys, going to a field,
// type-ahead, and the insert and add modes.
//
// The field input loop inside the screen manager: the key record its handlers share, the
// answers they give, the cursor-state synchronisation, and the key handlers of the field kinds
// (text, menu items and buttons, selection groups, scales, word wrap, option menus, tab cards).
//
// Every handler answers one of the InputResult values; the loop turns them into "return the
// key", "ring the bell" or "read the next key". A handler may replace the key in its record
// (a button's return key, XMIT on the last field), and the loop hands back the replaced key.
#pragma once

#include <string>

#include "screen/objects/sm_screen.h"

// Key-handler answers.
enum InputResult : int {
    IN_DROPPED = -2,     // the key is dropped silently (validation kept the cursor)
    IN_REFUSED = -1,     // the key is refused: the bell rings
    IN_NOT_HANDLED = 0,  // the next handler is asked
    IN_HANDLED = 1,      // done; returned only when its routing asks for it
    IN_RETURN = 2,       // the key goes back to the caller
};

// The key being processed: the key (handlers may replace it) and its option byte.
struct InputKey {
    int key;
    int option;
};

using InputKeyHandler = int (*)(InputKey *);

// Screen flags the input loop reads and sets.
constexpr std::uint32_t IN_SCR_MENU_MODE = 0x2;      // the window is in menu mode
constexpr std::uint32_t IN_SCR_SUBMENU = 0x4;        // the window is a submenu
constexpr std::uint32_t IN_SCR_ZOOM = 0x8;           // a zoom window
constexpr std::uint32_t IN_SCR_NO_TEXT_CURSOR = 0x800; // the current field shows no text cursor
constexpr std::uint32_t IN_SCR_FIXED = 0x1000;       // not movable, no zoom (the system menu)

// Element attribute bits the handlers read (beyond those of screen/rules/rules.h).
constexpr unsigned char IN_B0_SELECT_ON_ENTRY = 0x80;
constexpr unsigned char IN_B1_RETURN_KEY = 0x08;

// Key groups of the key option table, as the motion keys read them.
inline int input_key_groups(const InputKey *k) { return k->option & 0xfc; }

// The loop's synchronisation of the cursor state: runs the exit and entry processing of what the
// cursor left and entered since the last call. 0 nothing changed, 1 processed, -1 input must
// end (no window, or the remembered window is gone: -1 means none remembered). `key` is the
// key being processed, passed to the exit and entry steps.
int sm_input_sync_state(int remembered_window, int stay, int key);
// Forgets the saved cursor state (tests; a new application).
void sm_input_state_reset(void);
// The menu-mode state of the current screen: 2 on, 0 off.
int sm_input_menu_mode(void);
// The last key the loop read.
int sm_input_last_key(void);
// The key the loop had last read when the current field was entered (MOUS: entered by a click).
int sm_input_entry_key(void);
// Counts the keys the loop reads: a handler tells by it whether a key came between two of its own.
long sm_input_key_serial(void);

// The field-entered mark: set by field entry, cleared by the first editing key (clearing a set
// mark redraws the element, so that contents shown selected on entry lose that look).
void sm_input_set_entered(void);
void sm_input_clear_entered(void);
bool sm_input_entered(void);
// The protection bits of the current occurrence, read at each synchronisation.
int sm_input_protection(void);
// Why the key being handled is refused, told after its bell when no more keys follow at once
// (characters refused together get one message that counts them instead).
void sm_input_refused_because(const char *text);

// The handlers of the field kinds and the loop's own default handler.
int sm_input_default_key(InputKey *k);
int sm_input_text_key(InputKey *k);
int sm_input_menu_key(InputKey *k);
// The help keys in a text field or scale: help or item selection; a value brought back leaves
// the field as for TAB (not for keys routed RETURN, nor from a field without autotab).
int sm_input_help_key(InputKey *k);

// Menu mode with character-mode submenus: the arrow keys by submenu depth (1 when acted on),
// opening the current item's submenu window (whether one opened), and the mark that a submenu
// was opened or closed by a key (while it is set, the cursor's item opens no submenu itself).
int sm_input_menu_arrow(int key);
bool sm_input_submenu_open_current(void);
// A submenu opened from an item of another submenu starts right of that item: when the display
// edge pushed it back over the item, its viewport is moved right (and narrowed to the display).
void sm_submenu_place_beside(const SmScreen *parent, SmScreen *submenu);
void sm_input_submenu_mark(bool open);
// Clears the mark and forgets the saved menu mode: the next synchronisation opens the current
// item's submenu again.
void sm_input_submenu_reopen(void);
// The next sm_input starts with the mark set: its first item opens no submenu by itself.
void sm_input_submenu_hold_next(void);
// SYSMN: the system menu below the current window; 1, or the opener's error.
int sm_input_sysmenu(void);
int sm_input_group_key(InputKey *k);
int sm_input_scale_key(InputKey *k);
int sm_input_wrap_key(InputKey *k);
int sm_input_optmenu_key(InputKey *k);
int sm_input_card_keys(InputKey *k);
int sm_input_default_button(InputKey *k);
int sm_input_cancel_button(InputKey *k);

// Shared steps of the handlers.
// Leaves the current field for a key (validating first when asked) and moves on.
int sm_input_motion_exit(InputKey *k, bool validate);
// Leaves the current field before a motion key: the field's exit processing with the mode.
int sm_input_field_exit(int key, int mode, int value);
// Types a character into the current field.
int sm_input_type_char(InputKey *k);
// Deletes the window-system selection in the current field (presentation request 2561): the
// number of characters removed, 0 when the selection holds nothing deletable, -1 for none.
int sm_fld_delete_selection(void);
// Whether the current field would show its contents selected (the next typed key replaces them).
bool sm_fld_select_on_entry(void);
// Presses a button occurrence: its control string, else its return key, else its first
// non-blank character becomes the key; IN_RETURN. The checked form validates first.
int sm_press_button(InputKey *k, SmElement *element, int occurrence);
int sm_press_button_checked(InputKey *k, SmElement *element, int occurrence);
// The control string of a button (object property 52, leading blanks skipped) into a buffer of
// 256; null when it has none.
const char *sm_button_ctrl(SmElement *element, char *buffer);
// The control string of the button pressed last, handed over with the key QCTL; empty when none.
const char *sm_input_qctl_text(void);
// Forgets it: a later QCTL that no button handed over must not run it again.
void sm_input_qctl_clear(void);
// Hands a control string over with the key QCTL: kept for the reader of QCTL and given to the
// control-string hook.
void sm_input_qctl_set(const char *text);

// Cursor helpers.
int sm_fld_data_end(const SmElement *element, int position);
void sm_fld_cursor_to_end(void);
void sm_fld_set_cursor_col(SmElement *element, int position);
// The cursor's data position in the current field (its shift plus the cursor offset); -1 none.
int sm_input_cursor_pos(void);

// The motion keys handed to the cursor-motion engine: TAB, NL, BACK, HOME, EMOH, the arrows,
// shift, word, line and occurrence-edge keys (IN_HANDLED, IN_REFUSED for a shift key that did
// not shift). After a field was left for a key: space and RARR go on as TAB does and BKSP and
// LARR as BACK does, with the key's own motion bits.
int input_move(int key, int motion_flags);
int input_move_after_exit(int key, int motion_flags);
// Character shifting in a field's text (given whole, changed in place): closing the text up over
// the character at a data position, and opening a gap there (false when the character pushed
// out would not be a blank). Right-justified fields run toward their start; literal positions
// of the class or the edit mask stay where they are.
void input_delete_char(const SmElement *element, std::string &text, int position);
bool input_open_gap(const SmElement *element, std::string &text, int position);
// The key an Alt-modified key stands for (Alt and Shift dropped); -1 for a key without Alt.
int input_alt_base(int key);
// The validation reason a key gives the exit and entry processing (K_NORMAL, K_BACKTAB, ...).
int input_key_reason(int key);
