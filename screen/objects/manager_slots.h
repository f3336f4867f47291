// What the screen model asks of the screen manager beyond the display marks and the arrays'
// view (screen/display/display_marks.h, screen/arrays/array_slots.h): drawing and colouring
// elements, the cursor and the field order, opening and closing windows (the local data block's
// screens, zoom windows left by validation), and the grids and tab decks the manager lays out
// (a grid's record, columns, row validation; the cards of a deck); and the manager's exported
// entry points it calls (scrolling and the cursor, field timers, the line formatter, chart
// records, libraries). The screen manager sits above the model and fills these slots before
// anything runs (manager/display/model_slots.h); with a slot empty the model does as without a
// display: nothing is drawn, no window opens (-1), a screen has no grid and no tab deck, every
// check passes, an entry point fails (-1, null).
#pragma once

struct SmArea;
struct SmElement;
struct SmFmtState;
struct SmLineRequest;
struct SmScreen;
struct SmWidget;
struct TabCard;

struct ScreenManagerSlots {
    // Drawing and colours (manager/display/, manager/messages/)
    bool (*elem_drawn_blank)(SmElement *element); // sm_elem_draw & SM_ATTR_BLANK
    unsigned (*elem_effective_attr)(SmElement *element); // sm_elem_effective_attr
    void (*elem_set_attr)(SmElement *element, unsigned attribute); // sm_elem_set_attr
    // sm_elem_set_attr_override
    void (*elem_set_attr_override)(SmElement *element, unsigned attribute);
    void (*screen_recolor)(SmScreen *screen); // sm_screen_recolor
    int (*display_suppress)(int on); // sm_display_suppress
    void (*statline_refresh)(void); // sm_statline_refresh
    void (*msgline_clear)(void); // sm_msgline_clear

    // The cursor and field order (manager/input/)
    int (*input_cursor_pos)(void); // sm_input_cursor_pos
    void (*place_cursor)(SmScreen *screen, SmElement *element, int offset); // motion_place_cursor
    void (*field_entry_offset)(SmWidget *widget); // sm_field_entry_offset
    void (*field_entered_again)(void); // sm_input_set_entered
    bool (*screen_sort_fields)(SmScreen *screen); // sm_screen_sort_fields
    // table_lookup_check
    int (*table_lookup_check)(int field_no, int occurrence, const char *text,
                              const char *screen_name, int length);

    // Windows (manager/windows/, manager/widgets/)
    int (*r_window)(const char *name, int row, int column); // sm_r_window
    int (*l_window)(int library, const char *name, int row, int column); // sm_l_window
    int (*close_top_window)(int normal); // sm_close_top_window
    void (*window_push)(SmScreen *window); // window_push
    void (*window_pop)(SmScreen *window); // window_pop
    bool (*window_internal_open)(bool on); // window_internal_open
    SmWidget *(*zoom_owner_widget)(SmWidget *widget); // sm_zoom_owner_widget
    int (*zoom_step_out)(void); // sm_zoom_step_out
    int (*zoom_unwind)(void); // sm_zoom_unwind
    void (*optmnu_list_invalidate)(SmWidget *widget, int free_it); // sm_optmnu_list_invalidate

    // Grids and tab decks (manager/grid/, manager/widgets/, manager/libraries/)
    bool (*grid_has_record)(const SmArea *area); // sm_grid_of != null
    void (*grid_new_all)(SmScreen *screen); // sm_screen_grids_new
    int (*grid_copy)(const SmArea *from, SmArea *to); // sm_grid_copy
    void (*grid_area_release)(SmArea *area); // sm_grid_area_release
    int (*grid_attach_column)(SmArea *area, SmWidget *widget, int n); // sm_grid_attach_column
    int (*grid_column_type_ok)(int type); // sm_grid_column_type_ok
    int (*grid_column_count)(SmArea *area); // sm_grid_column_count
    SmWidget *(*grid_column)(SmArea *area, int n); // sm_grid_column
    int (*grid_settings_edit)(const SmArea *area, unsigned char *out); // sm_grid_settings_edit
    int (*grid_row_validate)(SmElement *element, int flags); // sm_grid_row_validate
    int (*grid_fld_validate)(int field_no, int flags); // sm_grid_fld_validate
    bool (*grid_last_column)(const SmWidget *widget); // sm_grid_last_column
    int (*grid_column_exempt)(const SmElement *element); // grid_column_exempt
    int (*tabdeck_add_card)(SmArea *area, SmWidget *widget, int position); // sm_tabdeck_add_card
    // sm_tabcard_assign
    int (*tabcard_assign)(SmArea *deck_area, SmWidget *card_widget, TabCard *card, void *object);
    void (*tabcard_reassign)(void *object, int flags); // sm_tabcard_reassign
    void (*tabcard_destroy)(SmWidget *card_widget); // sm_tabcard_destroy
    int (*font_upgrade_edits)(int kind, void *object); // sm_font_upgrade_edits
    void (*screen_font_apply)(SmScreen *screen); // sm_screen_font_apply
    int (*obj_font_refresh)(void *object); // sm_obj_font_refresh

    // The screen manager's entry points the model calls (include/vnt/): scrolling an array and
    // moving the cursor (validation), field timers, laying out a line of text (the word-wrap
    // engine), the chart record of a chart box, opening and closing libraries
    int (*ascroll)(int field_no, int occurrence); // sm_ascroll
    int (*gofield)(int field_no); // sm_gofield
    int (*o_gofield)(int field_no, int occurrence); // sm_o_gofield
    int (*o_off_gofield)(int field_no, int occurrence, int offset); // sm_o_off_gofield
    int (*fld_timer_set)(int window, int field_no, int seconds); // sm_fld_timer_set
    int (*fld_timer_clear)(int window, int field_no); // sm_fld_timer_clear
    int (*format_line)(SmLineRequest *request); // sm_format_line
    SmLineRequest *(*fmtline_request)(SmFmtState *state); // sm_fmtline_request
    int (*chart_new)(SmArea *area, const unsigned char *block, int length, int fill); // sm_chart_new
    int (*chart_copy)(SmArea *from, SmArea *to); // sm_chart_copy
    unsigned char *(*chart_serialize)(SmArea *area, int *length); // sm_chart_serialize
    int (*l_open)(const char *name); // sm_l_open
    int (*l_close)(int number); // sm_l_close
};

// Fills the slots (a copy is kept); answers the slots filled before.
ScreenManagerSlots screen_manager_slots_install(const ScreenManagerSlots &slots);

// The calls through the slots.
// Drawing and colours (manager/display/, manager/messages/)
bool manager_elem_drawn_blank(SmElement *element);
unsigned manager_elem_effective_attr(SmElement *element);
void manager_elem_set_attr(SmElement *element, unsigned attribute);
void manager_elem_set_attr_override(SmElement *element, unsigned attribute);
void manager_screen_recolor(SmScreen *screen);
int manager_display_suppress(int on);
void manager_statline_refresh(void);
// The pending message state cleared and the status line redrawn.
void manager_msgline_clear(void);
// The cursor and field order (manager/input/)
int manager_input_cursor_pos(void);
void manager_place_cursor(SmScreen *screen, SmElement *element, int offset);
void manager_field_entry_offset(SmWidget *widget);
// The current field counts as entered afresh (a field that selects its text on entry shows it
// selected, and what is typed next replaces it).
void manager_field_entered_again(void);
bool manager_screen_sort_fields(SmScreen *screen);
int manager_table_lookup_check(int field_no, int occurrence, const char *text, const char *screen_name,
                               int length);
// Windows (manager/windows/, manager/widgets/)
int manager_r_window(const char *name, int row, int column);
int manager_l_window(int library, const char *name, int row, int column);
int manager_close_top_window(int normal);
void manager_window_push(SmScreen *window);
void manager_window_pop(SmScreen *window);
bool manager_window_internal_open(bool on);
SmWidget *manager_zoom_owner_widget(SmWidget *widget);
int manager_zoom_step_out(void);
int manager_zoom_unwind(void);
void manager_optmnu_list_invalidate(SmWidget *widget, int free_it);
// Grids and tab decks (manager/grid/, manager/widgets/, manager/libraries/)
bool manager_grid_has_record(const SmArea *area);
void manager_grid_new_all(SmScreen *screen);
int manager_grid_copy(const SmArea *from, SmArea *to);
void manager_grid_area_release(SmArea *area);
int manager_grid_attach_column(SmArea *area, SmWidget *widget, int n);
int manager_grid_column_type_ok(int type);
int manager_grid_column_count(SmArea *area);
SmWidget *manager_grid_column(SmArea *area, int n);
int manager_grid_settings_edit(const SmArea *area, unsigned char *out);
int manager_grid_row_validate(SmElement *element, int flags);
int manager_grid_fld_validate(int field_no, int flags);
bool manager_grid_last_column(const SmWidget *widget);
int manager_grid_column_exempt(const SmElement *element);
int manager_tabdeck_add_card(SmArea *area, SmWidget *widget, int position);
int manager_tabcard_assign(SmArea *deck_area, SmWidget *card_widget, TabCard *card, void *object);
void manager_tabcard_reassign(void *object, int flags);
void manager_tabcard_destroy(SmWidget *card_widget);
int manager_font_upgrade_edits(int kind, void *object);
// Applies a screen's font to the objects that inherit it, when it was changed.
void manager_screen_font_apply(SmScreen *screen);
// Computes an object's font from its edits (and what it inherits).
void manager_copy_font_refresh(void *object);
// The screen manager's entry points (include/vnt/)
int manager_ascroll(int field_no, int occurrence);
int manager_gofield(int field_no);
int manager_o_gofield(int field_no, int occurrence);
int manager_o_off_gofield(int field_no, int occurrence, int offset);
int manager_fld_timer_set(int window, int field_no, int seconds);
int manager_fld_timer_clear(int window, int field_no);
int manager_format_line(SmLineRequest *request);
SmLineRequest *manager_fmtline_request(SmFmtState *state);
int manager_chart_new(SmArea *area, const unsigned char *block, int length, int fill);
int manager_chart_copy(SmArea *from, SmArea *to);
unsigned char *manager_chart_serialize(SmArea *area, int *length);
int manager_l_open(const char *name);
int manager_l_close(int number);
