// Argument packets and the key filter: the decoder fills the current-packet record from a
// packet's words when the I/O hook hands the packet's code out; after the screen manager has
// read the code, the key filter (PI_CTL_KEY_FILTER) carries out what the packet asks: scroll an
// array, move the cursor, select a stacked window, store a text, hand a control string over.
// It also keeps the paste bracket: the keys of a paste go into the field where it began, line
// breaks move on to the next occurrence, and a paste that leaves its field is discarded.
//
// Steps that belong to other modules (option menus, list selections, menu help, the caret and
// scrolling into view) are slots of pi_key_filter_steps(); an unfilled slot does nothing.
#pragma once

#include <cstdint>

struct SmScreen;

// The paste bracket's state.
constexpr std::uint32_t PI_KEYCHG_PASTE = 0x1;           // a paste is in progress
constexpr std::uint32_t PI_KEYCHG_ORIGIN = 0x2;          // its origin is recorded
constexpr std::uint32_t PI_KEYCHG_INSERT_WAS_OFF = 0x4;  // insert mode goes off at the end
constexpr std::uint32_t PI_KEYCHG_INSERT_WAS_ON = 0x8;   // insert mode goes on at the end
struct PiKeyChangeState {
    std::uint32_t flags;
    std::int32_t origin_window_id;
    std::int32_t origin_field;
    std::int32_t origin_occurrence;
};
extern PiKeyChangeState pi_key_change_state;

// The last decoded argument packet: its code and argument words. A text (4134, 4137) is a copy
// the record owns, kept in the last word.
struct PiPacketRecord {
    std::int32_t code;
    intptr_t args[4];
};
extern PiPacketRecord pi_packet_record;

// Puts insert mode back as it was before the paste and forgets the paste.
void pi_keychg_reset();
// 1 switches insert mode on, 2 off, anything else only reads; answers 1 when it was on, else 2.
int pi_insert_mode_set(int mode);

// 0, or nonzero when the packet's words could not be read (the record is then clear).
int pi_packet_decode(int code);
// The argument words when the record holds a packet of that code, else null.
intptr_t *pi_packet_args(int code);
void pi_packet_clear();

// Carries out and removes the internal packets at the head of the queue; 1 when a word other
// than an internal packet waits, else 0.
int pi_inq_eat_internal();

// PI_CTL_KEY_FILTER: the key to act on, or 0.
int pi_key_filter(int key);
// PI_CTL_PASTE_SKIP: skips the rest of the pasted line; 1 when it did.
int pi_paste_skip();

struct PiKeyFilterSteps {
    // 4130 for a screen that is not the current one: bring the field's presentation to the
    // occurrence the screen manager shows.
    void (*scroll_other)(SmScreen *screen, int field, std::int32_t value);
    // 4138: the key the option menu's release gives (EXIT or 0).
    int (*optmenu_release)(SmScreen *screen, int field);
    // 4140: read the list control's selection into the array's selection.
    void (*list_selection)(SmScreen *screen, int field);
    // 4141 and 4142: menu-item help begins and ends.
    void (*menu_help_begin)();
    void (*menu_help_end)();
    // The cursor moved or the field changed: scroll the current field into view at the next
    // synchronisation.
    void (*arm_scroll)();
    // An editing key is handed to the screen manager: the caret takes note.
    void (*caret_key)(int key);
};
PiKeyFilterSteps &pi_key_filter_steps();
