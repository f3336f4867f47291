// Deferred change lists: the screen manager reports every change of a shown field as it
// happens (control requests of class 7, and the array requests 0xd03-0xd0c); nothing reaches
// the window system then. Each change becomes a PiChange queued on its presentation object's
// node in the form's change list, in occurrence order, folded with related changes while it
// waits (inserted rows absorb the texts of their rows, adjacent insertions merge, deletions
// cancel what they cover, adjacent word-wrap edits merge, repeated reports keep one change).
// Recording registers the form for the next synchronisation, whose form update flushes the
// lists (pi_flush.cpp) into the fewest driver operations.
//
// A list-shown array (list box, multi-line text, grid column) has one window, on its first
// object: its changes are queued there, keyed by occurrence. Other arrays queue on the
// element's own object at occurrence 0.
#pragma once

#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "vnt/pi_changes.h"

#include <cstdint>

enum PiChangeKind : std::int32_t {
    PI_CHG_TEXT = 0,
    PI_CHG_SELECTION = 1,
    PI_CHG_WRAP = 2,
    PI_CHG_CARET = 4,
    PI_CHG_SCROLL = 5,
    PI_CHG_ATTR = 6,
    PI_CHG_SIZE = 7,
    PI_CHG_LENGTH = 8,
    PI_CHG_STATES = 9,
    PI_CHG_10 = 10,
    PI_CHG_11 = 11,
    PI_CHG_HIDDEN = 12,
    PI_CHG_TEXT_REFRESH = 13,
    PI_CHG_READONLY = 14,
    PI_CHG_ATTR_REFRESH = 15,
    PI_CHG_CELL = 16,
    PI_CHG_CARD_PICTURE = 17,
    PI_CHG_ROWS = 131, // bit 0x80 marks row changes
};

// Word-wrap range operations (b of a kind-2 change)
enum : std::int32_t { PI_WRAP_MERGED = 0, PI_WRAP_INSERT = 1, PI_WRAP_DELETE = 2 };

struct PiChange {
    std::int32_t kind;
    std::int32_t occurrence; // 1-based; 0 for the object as a whole
    intptr_t value;          // kind 0: the owned snapshot (char *); else by kind
    std::int32_t a;          // kind 0 first position; 1 force; 2 position; 6 all; 7 width | height << 16
    std::int32_t b;          // kind 0 last position; 2 operation
    std::uint32_t whole;     // kind 0: no snapshot, the range is sent as it is
    PiChange *next;
};

struct PiChangeNode {
    PiObject *object;
    PiChange *first;
    PiChange *last;
    PiChangeNode *next;
};

// Hold bits: while either is set, changes of list-shown objects are not recorded.
void pi_hold_list_changes(int flag);
void pi_hold_list_changes2(int flag);
int pi_hold_bits();

// List operations
PiChange *pi_change_new(int occurrence, int kind);
void pi_change_free(PiChange *change);
PiChangeNode *pi_change_node(PiForm *form, const PiObject *object);
PiChange *pi_change_find(PiForm *form, const PiObject *object, int occurrence, int kind);
PiChange *pi_change_get_or_add(PiObject *object, int kind);
// 0; -1 when no node can be made (the change is then neither queued nor freed). A change that
// folds into the queued ones is freed here.
int pi_change_add(PiForm *form, PiObject *object, PiChange *change);
// Every queued change of the kind, or of any kind for -1.
void pi_change_drop(PiObject *object, int kind);
void pi_change_lists_free(PiForm *form);

// Class 7 of the control hook (0x700-0x70e, less the option-menu requests).
int pi_change_request(int request, long argument, void *data);

// Recorders
int pi_field_changed(int occurrence, const PiElementChange *what);
int pi_rows_count_changed(int count, SmElement *element);
int pi_rows_inserted(int count, FieldRef *ref);
int pi_elem_state_changed(int bit, const PiElementChange *what);
int pi_elem_flags_changed(SmElement *element);
int pi_value_word_changed(const PiElementChange *what);
int pi_list_scroll_request(const PiElementChange *what);
int pi_attr_changed(int occurrence, const PiElementChange *what);
int pi_elem_text_changed(SmElement *element);
int pi_elem_kind15_changed(SmElement *element);
int pi_wrap_range_changed(const PiWrapChange *what);
// The array requests, on the array's first object.
int pi_size_changed(PiObject *first);
int pi_length_changed(long value, PiObject *first);
int pi_kind10_changed(long value, PiObject *first);
int pi_kind11_changed(long value, PiObject *first);
int pi_hidden_changed(long value, PiObject *first);
int pi_readonly_changed(long value, PiObject *first);
int pi_cell_changed(PiObject *first);
int pi_card_picture_changed(PiObject *first);

// Direct recorders
int pi_obj_refresh_text(PiObject *object, int occurrence);
int pi_obj_sync_selection(PiObject *object, int occurrence);
int pi_occ_selected(FieldRef *ref, int occurrence, int kind);

// The flush (pi_flush.cpp)
void pi_flush_changes(PiForm *form);
void pi_list_refresh_selections(PiObject *object, int first, int count);
void pi_list_retext(PiObject *object, int first, int count);

// Fills the slots through which the change lists serve the rest of the layer (the array
// requests, the key filter, grid row texts); done by sm_pi_setup. The first queued change fills
// the form update's slot, so that only forms with queued changes are ever read by it.
void pi_changes_install();
// Forgets the hold bits (tests, shut-down).
void pi_changes_reset();
// Test seam: the next n allocations of the change lists succeed, then they fail (-1: never).
void pi_changes_fail_alloc_after(int successes);

// Field sizes, synchronised scrolling and list selections (pi_field_size.cpp)
int pi_field_size(PiObject *object, std::int16_t *width, std::int16_t *height);
void pi_sync_scroll_arrays(PiObject *object, int offset);
void pi_list_selection_apply(SmScreen *screen, PiObject *object, const PiListSelection *selection);
// The key filter's 4130 for another screen and 4140.
void pi_array_scroll_to(PiObject *object, int occurrence);
