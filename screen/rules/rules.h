// Field rules inside the runtime: attribute bits and protection, edit masks and character
// masks, validation of occurrences, groups and screens, group selections, and scale values.
// The exported functions are in vnt/sm_rules.h; these are the workers that the screen manager,
// the local data block and the property handlers call directly.
#pragma once

#include "screen/field/field_ref.h"
#include "screen/objects/sm_screen.h"

// Attribute bytes (bits[0..3] of an element, attrs[0..3] of a reference).
enum : unsigned char {
    B0_CLASS = 0x0f, B0_REQD = 0x10, B0_VALIDED = 0x20, B0_MDT = 0x40, B0_CLRINP = 0x80,
    B1_MENU = 0x01, B1_UPPER = 0x02, B1_LOWER = 0x04, B1_NONAME = 0x08, B1_FILLED = 0x10,
    B1_NOTAB = 0x20, B1_WRAP = 0x40,
    B2_PROTECTION = 0x0f, B2_SELECTED = 0x10, B2_USRFLAG = 0x20, B2_RTJUST = 0x40,
    B2_OPROTECT = 0x80,
    B3_PROTECTION = 0x0f,
};
enum { CLASS_FCMASK = 6, CLASS_EDMASK = 7 };
// The validated and modified marks as they travel in validation flags.
enum { VF_VALIDED = 32, VF_MDT = 64 };
// Protection bits
enum { PROT_ENTRY = 0x1, PROT_TAB = 0x2, PROT_CLEAR = 0x4, PROT_VALID = 0x8, PROT_ALL = 0xf };

// ---- Cursor and redraw (what the rules ask of the screen manager) ----
// Puts the cursor on occurrence k of field n of the current screen (scrolling an array the least
// that shows it) at a data position of the field, or at its entry position when the position is
// RULES_ENTRY_POSITION; -1 when there is no such field or occurrence.
constexpr int RULES_ENTRY_POSITION = -1;
int rules_goto(int field_no, int occurrence, int column);
// Puts the cursor on a field whose value the validation under way refused: at its entry position,
// unless the cursor already stands on that occurrence and the screen is not being checked whole.
int rules_goto_refused(int field_no, int occurrence);
// Marks an element for redraw.
void rules_mark_redraw(SmElement *element);

// ---- Bits and protection ----
// One bit operation on a reference; occurrence_mode 1 for the o_/i_ forms.
int fref_bitop(FieldRef *ref, int operation, int bit, int occurrence_mode);
// The asked protection bits set on occurrence k (0: the element) of field n.
int screen_occ_protected(SmScreen *screen, int field_no, int occurrence, int bits);
int occ_protected(int field_no, int occurrence, int bits);
// The sm_achg worker with a mask of the attribute bits to change (0xffff: all).
int occurrence_attr_change(const char *name, int field_no, int element, int occurrence, int attribute, int mask);
// The same through the object id of a widget of the current screen: a bit operation in
// occurrence mode, a protection test, and a display-attribute change of the element
// (with_occurrence false) or of the data occurrence; ENTEXT_OPTION is 1 while it changes.
int id_bitop(int object_id, int occurrence, int operation, int bit);
int id_occ_protected(int object_id, int occurrence, int bits);
int id_attr_change(int object_id, int occurrence, int attribute, int mask, bool with_occurrence);
// The highest occurrence the array's store holds that is protected from clearing (a word-wrapped
// array: all it holds when its first element is); 0 when none.
int array_last_clear_protected(ScrollRecord *scroll);
// The clearing-protection mask honoured by clearing (initially PROT_CLEAR).
extern int rules_clear_protect_mask;
// Clears every field not protected from clearing (mask 0: everything).
int screen_clear_unprotected(int mask);

// ---- Edit masks ----
int mask_position_count(const char *mask);
int mask_apply(const char *mask, const char *data, char *output, int length, int right);
int mask_strip(const char *mask, const char *display, char *output, int length, int right);
// 1 when every literal position of the display text holds its literal (the text is shown
// merged), 0 when one holds something else (the text is data alone).
int mask_is_merged(const char *mask, const char *display, int length, int right);
// The EDITMASK edit of an element of class SM_NBIT_EDMASK, null otherwise.
const char *element_edit_mask(const SmElement *element);
int fref_strip_mask(FieldRef *ref);
int fref_apply_mask(FieldRef *ref);
int mask_data_check(const FieldRef *ref);
int mask_literal_count(const SmElement *element, int n);
int mask_data_pos(const SmElement *element, int column);
int element_mask_pos(const SmElement *element, int column);
// Whether the display column of a masked element holds a literal of its edit mask (never for an
// element without a mask, nor for a column beyond the mask).
bool is_mask_literal(const SmElement *element, int column);
int mask_cursor_pos(const SmElement *element, int data_position);
int element_char_ok(const SmElement *element, int data_position);
// Whether a character may stand at a display position of a masked field: a blank anywhere, else
// a character of the position's kind. Unmasked fields take anything.
bool mask_position_takes(const SmElement *element, int position, unsigned char c);
int fref_filled(const FieldRef *ref);
bool is_punct_char(int c);
bool element_class_restricted(const SmElement *element);
int occ_is_blank(int field_no, int occurrence, int reason);

// ---- Character masks ----
// The matcher over a compiled mask of at most mask_length bytes; 0 match, 1 a character does
// not match, 2 the text ended early, 3 text left over; -1 a malformed mask.
int cmask_match(const char *text, const unsigned char *mask, int mask_length, int *stop,
                int whole);
// 0 when acceptable; mode 0 while typing, 1 and 2 a complete check.
int cmask_check(int field_no, const char *text, const unsigned char *mask, int mask_length,
                int mode, int occurrence);
// The character to store for a typed character, 0 when refused.
int field_type_char(int c, int from_data);

// ---- Validation ----
int fref_validate(FieldRef *ref, int flags);
int fval_occ(int field_no, int occurrence, int flags);
int validate_current_element(int flags);
int screen_validate(SmScreen *screen, int flags);
int element_validate(SmScreen *screen, SmElement *element, int flags);
int group_validate(int group_no, int flags);
int field_run_entry(int flags);
int field_run_exit(int flags, int validate);
// The field and occurrence whose exit processing is pending on a screen (its entry ran and its
// exit has not); 0 when none. field_run_exit works on the screen's current field, so a caller
// leaving a field the cursor has already left makes that field current for the call.
int field_exit_pending(const SmScreen *screen, int *occurrence);
// A window put back on the stack (a zoom window held aside) gets a new number: the field
// entered in it under the old number keeps its exit pending. A record of another window, or
// one a freed screen left at the same address, stays what it was.
void field_entry_renumbered(const SmScreen *window, int old_number);
int group_run_entry(int flags);
int group_run_exit(int flags);
// Validation asked for in a zoom window of an array works on the window below the zoom, whose
// widgets carry the edits and functions the zoom's copies lack: for the lifetime of this
// record the zoom windows are held aside, and afterwards they come back when the cursor is on
// what they show (else they close).
struct ZoomStepOut {
    int acted;
    ZoomStepOut();
    ~ZoomStepOut();
    ZoomStepOut(const ZoomStepOut &) = delete;
    ZoomStepOut &operator=(const ZoomStepOut &) = delete;
};
// Range check of a text against the RANGEL/RANGEH edits of a field: 0 inside, -1 outside.
int range_compare(int char_class, const char *text, const char *low, const char *high);

// The hooks validation tells (each may be absent).
typedef int (*RulesDebugHook)(int cls, int event, void *data, int reserved);
typedef int (*RulesFieldEventHook)(int event, FieldRef *ref, int flags);
typedef int (*RulesTmFieldHook)(int event, int flags, int field_no, int occurrence,
                                const char *text);
RulesDebugHook rules_set_debug_hook(RulesDebugHook hook);
// Tell the installed hooks (0 when a hook is absent).
void rules_tell_debugger(int cls, int event, void *data);
int rules_tell_field_event(int event, FieldRef *ref, int flags);
int rules_tell_tm(int event, int flags, int field_no, int occurrence, const char *text);
// A field function (list 15) by name, or the default field function (hook 100) when the name
// is null, with the field-function arguments; its answer unjudged.
int rules_call_field_function(const char *name, int field_no, const char *text, int occurrence,
                              int flags);
RulesFieldEventHook rules_set_field_event_hook(RulesFieldEventHook hook);
RulesTmFieldHook rules_set_tm_field_hook(RulesTmFieldHook hook);

// ---- Groups ----
int widget_select_kind(const SmWidget *widget);
GroupMember *widget_group_member(const SmWidget *widget);
int group_kind(const SmGroup *group);
// Callback of a walk: field number and occurrence; non-zero ends the walk.
typedef int (*GroupWalkFn)(int field_no, int occurrence, void *data);
enum { GW_SELECTED = 1, GW_ONE_PER_MEMBER = 2 };
int group_walk_on_screen(SmScreen *screen, int group_no, GroupWalkFn callback, void *data,
                         int flags);
int group_walk(int group_no, GroupWalkFn callback, void *data, int flags);
int group_nth_occurrence(int group_no, int position, int *occurrence);
int group_first_selected(int group_no, int *occurrence);
int group_selected_count(int group_no);
int field_occ_selected(int field_no, int occurrence);
int group_toggle_field(int field_no, int occurrence);
int group_clear_selection(int group_no);
int group_number_by_name(SmScreen *screen, const char *name);
// The cache of a member's lowest and highest selected occurrence.
void group_member_note(SmWidget *widget, int occurrence, bool selected);
void group_shift_range(SmWidget *widget, int position, int count);
// A member array now holds up to `occurrences`: its group's total and its selection range follow.
void group_member_resize(SmWidget *widget, int occurrences);
// Group value as a field: read occurrence k into buffer, write a text.
int group_value_read(SmGroup *group, int occurrence, char *buffer);
int group_value_write(SmGroup *group, int occurrence, const char *text);
bool element_in_radio_group(const SmElement *element);
bool element_in_check_group(const SmElement *element);
// Around changes of the current screen's layout: indicator cells redrawn, then suppressed.
void group_indicators_suppress(void);
void group_indicators_restore(void);
// The same pair for a whole relayout of the current screen: show marks the indicator cells for
// redraw and suppresses them (screen flag 0x80); hide marks them again and lifts the flag. 0.
int screen_groups_show(void);
int screen_groups_hide(void);

// ---- Scales ----
struct ScaleInfo {
    unsigned char length, key;
    unsigned char values[8];
    unsigned char decimals;
    unsigned char width;
};
const ScaleInfo *widget_scale_info(SmWidget *widget);
int widget_decimals(SmWidget *widget);
long widget_min_value(SmWidget *widget);
long widget_max_value(SmWidget *widget);
int scale_width(SmWidget *widget);
long scale_current_value(SmElement *element);
int scale_put_value(SmElement *element, long value);
int scale_value_pos(SmElement *element);
long scale_step(SmWidget *widget);
int scale_text_width(SmWidget *widget);
long scale_parse(const char *text, int decimals);
char *scale_format(char *buffer, int decimals, long value);
