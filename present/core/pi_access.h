// The accessors through which the presentation layer and the window-system driver read the
// screen manager's records: fields by screen and number, field references, elements, widgets,
// display texts, groups and scrolling. None keeps state except the buffer of qi_wrap_text;
// each tolerates an absent record and answers null, 0 or -2 as it says. Texts handed out live in
// the scratch ring (valid for ten further scratch uses), except qi_wrap_text's own buffer.
#pragma once

#include "screen/field/field_ref.h"
#include "screen/objects/sm_screen.h"

// Field queries by screen and field number
int qi_field_query(SmScreen *screen, int field_no, int code);
int qi_field_elem_query(SmScreen *screen, int field_no, int element, int code);
int qi_field_bitop(SmScreen *screen, int field_no, int operation, int bit);
int qi_field_enterable(SmScreen *screen, int field_no, int menu_flag);
int qi_field_occ_fldno(SmScreen *screen, int field_no, int occurrence);
int qi_mouse_goto_field(int window_id, int field_no, int occurrence, int motion);
int qi_optmenu_refresh(int field_no);

// Field references
FieldRef *qi_fref_make(FieldRef *ref, SmScreen *screen, const char *name, int field_no, int element,
                       int occurrence, int mode);
FieldRef *qi_fref_new(SmScreen *screen, const char *name, int field_no, int element, int occurrence, int mode);
void qi_fref_free(FieldRef *ref);
SmElement *qi_fref_elem(const FieldRef *ref);
SmWidget *qi_fref_widget(const FieldRef *ref);
int qi_fref_occ(const FieldRef *ref);
unsigned qi_fref_attr(const FieldRef *ref);
char *qi_fref_data(const FieldRef *ref);
int qi_fref_len_byte(const FieldRef *ref);
int qi_fref_num_occurs(const FieldRef *ref);
int qi_fref_text_length(FieldRef *ref);
const char *qi_fref_group_name(const FieldRef *ref);

// Elements
SmElement *qi_screen_elem(SmScreen *screen, int field_no, int occurrence);
SmElement *qi_desc_elem(SmWidget *widget, int n);
SmElement *qi_current_elem();
int qi_elem_fldno(const SmElement *element);
int qi_elem_index(const SmElement *element);
SmWidget *qi_elem_descriptor(const SmElement *element);
int qi_elem_row(const SmElement *element);
int qi_elem_col(const SmElement *element);
int qi_elem_onscreen_len(const SmElement *element);
int qi_elem_length(const SmElement *element);
int qi_elem_occ_dlength(const SmElement *element, int occurrence);
int qi_elem_occ_no(const SmElement *element);
int qi_elem_count(const SmElement *element);
int qi_elem_num_occurs(const SmElement *element);
unsigned qi_elem_attr(SmElement *element);

// Modes of qi_elem_value
enum QiValueMode : int {
    QI_VALUE_ELEMENT = 5,      // an element: its own data
    QI_VALUE_REF = 6,          // a field reference: its occurrence
    QI_VALUE_REF_OCC = 7,      // a reference and an occurrence (0: the reference's own)
    QI_VALUE_ELEMENT_OCC = 9,  // an element and an occurrence (0: the element's own data)
};
// The display text of an element or occurrence and its attribute in *flags: a non-display
// (BLANK) occurrence shows its fill character where it holds data, and loses BLANK when that
// character is not a blank. Null for another mode or an occurrence that cannot be reached.
const char *qi_elem_value(unsigned *flags, int mode, void *object, int occurrence = 0);
int qi_elem_right_justified(const SmElement *element);
int qi_elem_is_wordwrap(const SmElement *element);
int qi_elem_has_length_ext(const SmElement *element);
int qi_elem_shift_offset(const SmElement *element);
int qi_elem_display_start(const SmElement *element);
// The first data position (no literal of the edit mask) within the shown part of the element,
// counted from the start of that part; the last one, counted from the start of the data.
int qi_elem_first_data_pos(const SmElement *element);
int qi_elem_last_data_pos(const SmElement *element);
// The data characters among length display positions from position: the punctuation of a digit,
// letter or alphanumeric field and the literals of an edit mask are no data.
int qi_elem_mask_count(const SmElement *element, int position, int length);
int qi_elem_default_look(SmElement *element);
int qi_elem_enabled(SmElement *element);
// 1 when the element may be used or entered, 0 when it is tab-protected (labels and buttons
// by the occurrence they show, option menus and combo boxes by their first) or has no screen.
int qi_elem_active(SmElement *element);
const unsigned char *qi_elem_help_edit(const SmElement *element);
const char *qi_elem_group_name(const SmElement *element);
int qi_group_first_selected(const SmElement *element, int *occurrence);
// Applies a list of selected occurrences to the element's field (the screen made current for
// it) in set mode, through the mouse support's selection routine; 1 when it took them all.
int qi_group_select(SmScreen *screen, SmElement *element, int count, const int *occurrences);
int qi_elem_text_edge(SmElement *element, int length);
int qi_ww_text_length(SmElement *element);
int qi_ww_offset_to_line(SmElement *element, int offset, int *line, int *column);
// The cursor's offset in the field of the element (its widget's cursor offset); -1 without one.
int qi_field_cursor_offset(const SmElement *element);
// The character offset of the cursor in a word-wrapped element's text; 0 for other elements.
int qi_elem_cursor_offset(SmElement *element);
// Moves a caret position (line 0-based, position in the line) onto where the field can hold
// the caret: the last line of a wrapped text, the element showing the line, the data edge of
// justified data.
void qi_caret_pos_adjust(SmElement *element, int *line, int *position);
// The text from a character position of a word-wrapped element, at most *length characters
// (the count read comes back in *length); the module's own buffer, null on failure.
const char *qi_wrap_text(SmElement *element, int position, int *length);
void qi_wrap_text_release();

// Widgets
int qi_widget_type(const SmWidget *widget);
int qi_widget_elem_count(const SmWidget *widget);
int qi_widget_onscreen_len(const SmWidget *widget);
int qi_widget_length(const SmWidget *widget);
int qi_widget_max_occurs(const SmWidget *widget);
int qi_widget_hidden(SmWidget *widget);
int qi_widget_hidden_state(SmWidget *widget);
int qi_widget_customer_drawn(SmWidget *widget);
int qi_widget_multi_select(const SmWidget *widget);
int qi_widget_single_select(const SmWidget *widget);
int qi_widget_is_horizontal(const SmWidget *widget);
double qi_widget_min(SmWidget *widget);
double qi_widget_max(SmWidget *widget);
int qi_widget_decimals(SmWidget *widget);
int qi_scale_geometry(const SmWidget *widget, int *horizontal, int *rows, int *columns);
int qi_widget_scroll_flag(const SmWidget *widget);
int qi_widget_shift_flag(const SmWidget *widget);
void qi_widget_set_anchor(SmElement *element, int occurrence);
int qi_widget_anchor(const SmWidget *widget);
int qi_elem_size_to_contents(SmElement *element);
const char *qi_attr1_value(SmWidget *widget);
int qi_optmenu_no_source(const SmWidget *widget);
int qi_optmenu_item_count(SmElement *element);
struct QiOptIterator;
QiOptIterator *qi_optmenu_iter_new(SmWidget *widget, int all, int current_only);
// The next item's text; at the end the iterator is freed and null answered.
const char *qi_optmenu_iter_next(QiOptIterator *iterator);
int qi_optmenu_iter_count(const QiOptIterator *iterator);

// Screens
int pi_screen_cur_fldno(SmScreen *screen);

// Display texts
SmLabel *qi_label_first(SmScreen *screen);
SmLabel *qi_label_next(SmLabel *label);
int qi_label_count(SmScreen *screen);
const char *qi_label_text(SmLabel *label);
int qi_label_length(const SmLabel *label);
int qi_label_pos(const SmLabel *label, int *row, int *column);
unsigned qi_label_attr(const SmLabel *label);
int qi_label_is_plain(const SmLabel *label);
const unsigned char *qi_label_edit(SmLabel *label, int key);
int qi_label_size_to_contents(SmLabel *label);

// Groups and scrolling
int qi_group_query(SmScreen *screen, const char *group, int code);
ScrollRecord *qi_scroll_next(const ScrollRecord *record);
int qi_field_scroll(int field_no, int first_occurrence, int flag);
