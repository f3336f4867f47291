// Cursor motion inside the screen manager: the motion engine that decides which field (and
// which array occurrence) the cursor goes to next, the enterability test it shares with the
// arrow keys and the type-ahead search, field lookup by screen position, the order of the
// element table, and the operations that put the cursor into a field.
//
// Field indexes here are 0-based positions in the current screen's element table (field number
// less one); the exported functions in vnt/sm_motion.h take field numbers.
#pragma once

#include <cstdint>

#include "screen/objects/sm_screen.h"

// Motion flags: what the engine and the enterability test allow.
enum : int {
    MF_MENU = 0x001,           // motion in menu mode
    MF_ANY_CARD = 0x002,       // a tab card may be entered when it is not its deck's current card
    MF_GROUP = 0x004,          // a field of a group other than the current group is refused
    MF_LEAVE_GROUP = 0x008,    // with MF_GROUP: the current group must be left
    MF_OCCURRENCES = 0x010,    // step through the occurrences of scrolling arrays
    MF_BOTH_PROTECT = 0x020,   // skip only occurrences protected from entry and tabbing
    MF_LABELS = 0x040,         // a dynamic label is a stop when the field after it is one
    MF_WRAP_ONE_STOP = 0x080,  // a word-wrapped text is one stop, entered at its first line
    MF_SAME_CARD = 0x100,      // only fields on the starting field's tab card
    MF_HIDDEN_CARDS = 0x200,   // only hidden cards or decks refuse (not merely non-current ones)
    MF_NO_EDITS = 0x400,       // ignore the next-field and previous-field edits
    MF_EMPTY_OK = 0x800,       // empty group members and list boxes of type 3 may be entered
};

// Screen flag bits read and written here.
enum : std::uint32_t {
    SCR_MENU_MODE = 0x2,              // QEL menu mode: the cursor keeps to menu fields
    SCR_CURSOR_MOVED = SCR_RECOMPUTE_CURSOR, // the display must place the cursor again
};

// The motion engine: from element index (and occurrence in/out) in direction +1/-1, or +2/-2
// for one step whose single candidate is only tested. The index of the element to enter (its
// occurrence stored, 0 for the element's own), or -1 when nothing can be entered.
int sm_motion_next_field(int index, int *occurrence, int flags, int direction);
// 1 enterable, 0 not a stop (out of range, protected, empty), -1 never enterable under these
// flags (hidden, wrong card, group or mode).
int sm_fld_can_enter(int index, int occurrence, int flags);
// The field number of the element covering a screen position, or the complement (~) of the
// table index where such an element would be inserted.
int sm_field_at_pos(SmScreen *screen, int row, int column);
// The index of the first enterable field at or after a position; -1 when none.
int sm_next_field_from_pos(int row, int column, int flags);
// The engine forward from an index without occurrence stepping.
int sm_next_field_from(int index, int flags);
// The number of the first enterable field after the widget's first element (the widget's first
// element itself when the search wraps to an earlier field); -1 when none.
int sm_widget_next_field(SmWidget *widget, int flags);
// Sorts the element table by row, then column; true when anything moved. The caller re-derives
// the field numbers.
bool sm_screen_sort_fields(SmScreen *screen);

// Whether BACK with these motion flags goes to the start of the current field first (an
// unprotected plain field with the cursor past its start) rather than to the previous field.
bool sm_backtab_to_start(int flags);
// TAB and BACK with given motion flags (the field input loop passes a key's own bits).
int sm_tab_flags(int flags);
int sm_backtab_flags(int flags);

// The motion bits of TAB and BACK from their key option bytes, with the menu bit when the
// current screen is in menu mode.
int motion_flags_for_key(int key);
// Number of occurrences the motion steps through in a widget: what its store holds (at least
// its elements), the element count for an array that does not scroll.
int motion_occurrence_count(const SmWidget *widget);
// The maximum occurrence of a field (its store's maximum, else its element count).
int motion_max_occurrence(const SmWidget *widget);
// Whether an occurrence (0: the element's own) of element index holds no data.
bool motion_occurrence_empty(int index, int occurrence);

// ---- Going to a field ----
// Makes an element (or none) current: current group, grid row and tab cards follow.
void sm_field_leave_enter(SmScreen *screen, SmElement *element);
// Sets the widget's cursor offset to its entry offset (shifting it to its start first).
void sm_field_entry_offset(SmWidget *widget);
// The cursor at a screen position, the field covering it (or none) made current; -1 when the
// position lies outside the screen.
int sm_cursor_to_pos(int row, int column);
struct FieldRef;
// The field or group occurrence a reference names; -1 unless it lies on the current screen.
int sm_fref_gofield(FieldRef *ref, int occurrence);
int sm_elem_gofield(SmElement *element);
int sm_widget_o_gofield(SmWidget *widget, int occurrence);
// First and last data position inside the on-screen window that is not a literal.
int sm_elem_first_pos(const SmElement *element);
int sm_elem_last_pos(const SmElement *element);
// The same moves for a field named by object id (occurrence 0: the element itself).
int sm_id_gofield(int object_id, int item, int occurrence);
int sm_id_off_gofield(int object_id, int item, int occurrence, int offset);
// Places the screen's cursor on an element at a column offset relative to its on-screen window
// and records the offset in the widget.
void motion_place_cursor(SmScreen *screen, SmElement *element, int offset);

// ---- Type-ahead ----
// The matcher: candidates are visited from *position through advance until the search comes
// back; text gives a candidate's text and its mnemonic position (-1 none). 0 for a match
// (position and occurrence set), 128 for none, plus 4 when more than one candidate matched.
typedef const char *(*MatchTextFn)(int position, int occurrence, int *mnemonic, void *context);
typedef int (*MatchAdvanceFn)(int *position, int *occurrence, void *context);
int sm_match_key(int key, int *position, int *occurrence, MatchTextFn text, MatchAdvanceFn advance,
                 void *context);
// The matcher over a list of texts (items 1..count): 0 on a match (position set), -1 when none.
int sm_match_items(int key, int *position, const char *const *items, int count);
// The case folding of the matcher forced to OK_UPPER_OR_LOWER while a character-mode menu runs.
void motion_menu_fold_force(bool on);
// Validation's table-lookup check (field validation calls it for a field with a TABLOOK edit).
int table_lookup_check(int field_no, int occurrence, const char *text, const char *screen_name,
                       int length);
// The field and occurrence whose table lookup is in progress (0 when none).
int table_lookup_field(int *occurrence);
