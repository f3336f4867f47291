// What the widget property handlers share: the small answers every getter gives, the
// current-screen guard that handlers taking field numbers use, the element an occurrence
// number names, and the handlers that the widget class rows (pr_widget.cpp) list.
//
// Occurrence numbers: with a plain widget id a request's number counts data occurrences,
// with an element id it counts on-screen elements. Every handler turns them into an element
// the same way (pr_request_element), so no property reads the two the other way round.
#pragma once

#include "property/core/pr_shared.h"
#include "screen/objects/obj_model.h"

inline SmWidget *pr_widget(PropRequest *request) { return static_cast<SmWidget *>(request->object); }

int pr_answer_int(PropRequest *request, int value);
int pr_answer_flag(PropRequest *request, bool value);
int pr_answer_str(PropRequest *request, const char *text);
// Whether the first element carries the word-wrapped bit.
bool pr_widget_wrapped(const SmWidget *widget);
// The grid the widget is a column of, null when none.
SmArea *pr_widget_grid(const SmWidget *widget);
// Whether the request was made through an element id.
inline bool pr_element_id(const PropRequest *request) { return (request->flags & PR_ID_ELEMENT) != 0; }
// The element a request names: the first for occurrence 0; the element index of an element
// id; the element showing the occurrence of a plain id (null when scrolled out of view or out
// of range).
SmElement *pr_request_element(PropRequest *request);
// The data occurrence a request names: 0 for none; the occurrence an element of an element
// id shows; the number itself for a plain id. -1 for an element number out of range.
int pr_request_occurrence(PropRequest *request);

// Makes the widget's (or object's) screen current for the life of the guard and puts the
// previous current screen back on every path.
class PrScreenGuard {
  public:
    explicit PrScreenGuard(void *object) : previous_(screen_set_current(obj_head(object)->owner)) {}
    ~PrScreenGuard() { screen_set_current(previous_); }
    PrScreenGuard(const PrScreenGuard &) = delete;
    PrScreenGuard &operator=(const PrScreenGuard &) = delete;

  private:
    SmScreen *previous_;
};

// Class getter of the widget's edit-text rows (and of typed rows reading an edit text): the
// row's type mask, then the edit text of the row's key.
int pr_widget_edit_text_get(PropRequest *request);

// Texts, names, hidden state, tab stops, help screens, buttons, list boxes and borders.
int pr_wt_status_text_set(PropRequest *request);
int pr_wt_password_set(PropRequest *request);
int pr_wt_popup_script_set(PropRequest *request);
int pr_wt_name_get(PropRequest *request);
int pr_wt_name_set(PropRequest *request);
int pr_wt_hidden_get(PropRequest *request);
int pr_wt_hidden_set(PropRequest *request);
int pr_wt_tab_stop_get(PropRequest *request);
int pr_wt_tab_stop_set(PropRequest *request);
int pr_wt_help_get(PropRequest *request);
int pr_wt_help_set(PropRequest *request);
int pr_wt_default_cancel_get(PropRequest *request);
int pr_wt_default_cancel_set(PropRequest *request);
int pr_wt_listbox_type_get(PropRequest *request);
int pr_wt_listbox_type_set(PropRequest *request);
int pr_wt_border_get(PropRequest *request);
int pr_wt_border_set(PropRequest *request);

// Geometry, shifting, scrolling and occurrences.
int pr_wg_position_get(PropRequest *request);
int pr_wg_position_set(PropRequest *request);
int pr_wg_scale_position_get(PropRequest *request);
int pr_wg_scale_position_set(PropRequest *request);
int pr_wg_scale_value_set(PropRequest *request);
int pr_wg_shift_get(PropRequest *request);
int pr_wg_shift_set(PropRequest *request);
int pr_wg_scroll_get(PropRequest *request);
int pr_wg_scroll_set(PropRequest *request);
int pr_wg_num_occurrences_get(PropRequest *request);
int pr_wg_first_occurrence_get(PropRequest *request);
int pr_wg_first_occurrence_set(PropRequest *request);
int pr_wg_fldnum_get(PropRequest *request);
int pr_wg_label_get(PropRequest *request);
int pr_wg_label_set(PropRequest *request);
int pr_wg_active_get(PropRequest *request);
int pr_wg_active_set(PropRequest *request);
int pr_wg_selected_get(PropRequest *request);
int pr_wg_selected_set(PropRequest *request);
int pr_wg_occ_text_get(PropRequest *request);
int pr_wg_occ_text_set(PropRequest *request);
// The horizontal flag of an array, its spacing stored through the pointer.
bool widget_spacing(const SmWidget *widget, int *spacing);
// The element a position getter reports on: the first without an occurrence number; with one,
// the element it selects for start_row, start_column and length when read; else null.
SmElement *widget_request_element(PropRequest *request);
// The range checks before a position set; 0 or the range or beyond-screen error.
int widget_geometry_check(PropRequest *request, SmWidget *widget);
// The same for a scale's position rows (start_row, start_column, end_row, end_column).
int scale_geometry_check(PropRequest *request, SmWidget *widget);
// The scrolling setters that need no new scroll record.
int pr_wg_scroll_change(PropRequest *request);
// The max_data_length worker: the elements' data length becomes length.
int widget_set_data_length(SmWidget *widget, int length);

// Input and validation.
int pr_wi_filter_get(PropRequest *request);
int pr_wi_filter_set(PropRequest *request);
int pr_wi_mask_get(PropRequest *request);
int pr_wi_mask_set(PropRequest *request);
int pr_wi_regex_get(PropRequest *request);
int pr_wi_regex_set(PropRequest *request);
int pr_wi_range_get(PropRequest *request);
int pr_wi_range_set(PropRequest *request);
int pr_wi_null_get(PropRequest *request);
int pr_wi_null_set(PropRequest *request);
int pr_wi_case_get(PropRequest *request);
int pr_wi_case_set(PropRequest *request);
int pr_wi_justify_get(PropRequest *request);
int pr_wi_justify_set(PropRequest *request);
int pr_wi_mnemonic_get(PropRequest *request);
int pr_wi_mnemonic_set(PropRequest *request);
int pr_wi_word_wrap_get(PropRequest *request);
int pr_wi_word_wrap_set(PropRequest *request);
// Edit bits (class rows 7 and 8): the descriptor's param is the bit number.
int pr_widget_bit_get(PropRequest *request);
int pr_widget_bit_set(PropRequest *request);
int pr_widget_bit_inverted_get(PropRequest *request);
int pr_widget_bit_inverted_set(PropRequest *request);
// The keystroke_filter setter's work: the character class of every element, the character
// mask and edit mask dropped. 0 or a property error.
int widget_set_char_class(SmWidget *widget, int char_class);
// The justification setter's work (0 left, 2 right).
int widget_set_justification(SmWidget *widget, int justification);

// Numeric, check-digit and date formats.
int pr_wf_formatting_get(PropRequest *request);
int pr_wf_formatting_set(PropRequest *request);
int pr_wf_numeric_get(PropRequest *request);
int pr_wf_numeric_set(PropRequest *request);
int pr_wf_check_digit_get(PropRequest *request);
int pr_wf_check_digit_set(PropRequest *request);
int pr_wf_date_get(PropRequest *request);
int pr_wf_date_set(PropRequest *request);

// Grid columns, groups and memberships.
int pr_wm_sort_order_get(PropRequest *request);
int pr_wm_sort_order_set(PropRequest *request);
int pr_wm_custom_func_get(PropRequest *request);
int pr_wm_click_action_get(PropRequest *request);
int pr_wm_click_action_set(PropRequest *request);
int pr_wm_arrow_get(PropRequest *request);
int pr_wm_arrow_set(PropRequest *request);
int pr_wm_column_title_get(PropRequest *request);
int pr_wm_column_title_set(PropRequest *request);
int pr_wm_grid_column_get(PropRequest *request);
int pr_wm_grid_column_set(PropRequest *request);
int pr_wm_grid_get(PropRequest *request);
int pr_wm_grid_set(PropRequest *request);
int pr_wm_group_get(PropRequest *request);
int pr_wm_group_set(PropRequest *request);
int pr_wm_tableview_get(PropRequest *request);
int pr_wm_tableview_set(PropRequest *request);
int pr_wm_sync_group_get(PropRequest *request);
int pr_wm_sync_group_set(PropRequest *request);
int pr_wm_deck_get(PropRequest *request);
int pr_wm_card_number_get(PropRequest *request);
int pr_wm_card_number_set(PropRequest *request);
int pr_wm_member_get(PropRequest *request);
