// What the property layer asks of the screen manager: drawing and laying out what a property
// changed (display texts, boxes, grids, tab decks, scroll indicators, colours), the font
// properties (kept with the manager's font objects), the default and cancel buttons and the
// hidden state of shown objects, screen sizes and viewports, leaving and entering a field, the
// mouse, menus and menu scripts, control strings, option-menu lists, arrays' scrolling. The
// screen manager sits above the property layer and fills these slots before anything runs
// (manager/display/model_slots.cpp); with a slot empty the property layer does as without a
// display: nothing is drawn or laid out, a change that needs the manager fails (-1), a query
// answers nothing (0, null), a font property answers the property error.
#pragma once

struct OptionList;
struct PropRequest;
struct SmArea;
struct SmElement;
struct SmGroup;
struct SmLabel;
struct SmScreen;
struct SmWidget;
using SyncGroup = struct SmGroup;

struct PropertyManagerSlots {
    // Display (manager/display/)
    int (*display_rows)(void); // sm_display_rows
    int (*display_cols)(void); // sm_display_cols
    void (*scroll_indicator_update)(SmWidget *widget); // sm_scroll_indicator_update
    void (*area_mark_dirty)(SmArea *area); // sm_area_mark_dirty
    void (*area_move)(SmArea *area, int row, int column); // sm_area_move
    int (*area_resize)(SmArea *area, int rows, int columns); // sm_area_resize
    void (*widget_color_invalidate)(SmWidget *widget); // sm_widget_color_invalidate
    void (*label_move)(SmLabel *label, int row, int column); // sm_label_move
    void (*label_set_length)(SmLabel *label, int length); // sm_label_set_length
    // Fonts of widgets, display texts and screens; of boxes; of the application (manager/display/)
    int (*font_prop_get)(PropRequest *request); // sm_font_prop_get
    int (*font_prop_set)(PropRequest *request); // sm_font_prop_set
    int (*area_font_prop_get)(PropRequest *request); // sm_area_font_prop_get
    int (*area_font_prop_set)(PropRequest *request); // sm_area_font_prop_set
    int (*app_font_prop_get)(PropRequest *request); // sm_app_font_prop_get
    int (*app_font_prop_set)(PropRequest *request); // sm_app_font_prop_set
    int (*obj_font_refresh)(void *object); // sm_obj_font_refresh
    // The states a shown screen keeps about its objects (manager/windows/)
    int (*default_button_set)(SmScreen *screen, int field_no, int occurrence); // sm_default_button_set
    int (*cancel_button_set)(SmScreen *screen, int field_no, int occurrence); // sm_cancel_button_set
    void (*default_button_clear)(SmScreen *screen); // sm_default_button_clear
    void (*cancel_button_clear)(SmScreen *screen); // sm_cancel_button_clear
    int (*widget_hidden)(SmWidget *widget, int request); // sm_widget_hidden
    int (*area_hidden)(SmArea *area, int request); // sm_area_hidden
    // Screen sizes and viewports (manager/windows/)
    void (*screen_min_size)(SmScreen *window, int *rows, int *columns); // sm_screen_min_size
    int (*screen_resize)(SmScreen *window, int rows, int columns); // sm_screen_resize
    // sm_viewport_set
    int (*viewport_set)(SmScreen *window, int row, int column,
                        int rows, int columns, int row_offset, int column_offset);
    // Input, the mouse, menus and control strings (manager/input/, mouse/, menu/, control/)
    void (*field_leave_enter)(SmScreen *screen, SmElement *element); // sm_field_leave_enter
    SmScreen *(*mouse_screen)(int *field); // sm_mouse.screen, its field in sm_mouse.field
    int (*mnscript_unload)(int scope, const char *file); // sm_mnscript_unload
    int (*ctrl_largest_key)(const SmScreen *screen); // qm_ctrl_largest_key
    // Option menus and combo boxes (manager/widgets/)
    OptionList *(*optmnu_build_list)(SmWidget *widget, int at_open); // sm_optmnu_build_list
    int (*optmnu_find_item)(SmElement *element); // sm_optmnu_find_item
    // Grids and tab decks (manager/grid/, manager/widgets/)
    int (*widget_grid_column_no)(const SmWidget *widget); // sm_widget_grid_column_no
    int (*grid_row_select)(const SmWidget *widget); // sm_grid_row_select
    SyncGroup *(*grid_sync_group)(SmArea *area); // sm_grid_sync_group
    int (*grid_visible_columns)(SmArea *area); // sm_grid_visible_columns
    void (*grid_set_current_occ)(SmArea *area, SmWidget *column, int occurrence); // sm_grid_set_current_occ
    int (*grid_extent)(SmArea *area, int *last_row, int *last_column); // sm_grid_extent
    int (*grid_set_sync_value)(SmArea *area, int what, int value); // sm_grid_set_sync_value
    int (*grid_move_columns)(SmArea *area); // sm_grid_move_columns
    int (*grid_resize)(SmArea *area, int rows, int width); // sm_grid_resize
    int (*grid_layout)(SmArea *area); // sm_grid_layout
    int (*tabdeck_move)(SmArea *area, int rows, int columns); // sm_tabdeck_move

    // The screen manager's entry points (include/vnt/): an array's scrolling and its most
    // occurrences, the control strings of the application and of a screen, menus and menu
    // scripts, a key pushed back
    int (*array_scroll)(int field_no, int first, int shift); // sm_array_scroll
    int (*sc_max)(int field_no, int maximum); // sm_sc_max
    char *(*getqctrl)(int key, int flag); // sm_getqctrl
    char *(*getqctrl_screen)(SmScreen *screen, int key); // sm_getqctrl_screen
    int (*putqctrl)(int key, const char *text, int flag); // sm_putqctrl
    int (*putqctrl_screen)(SmScreen *screen, int key, const char *text); // sm_putqctrl_screen
    int (*menu_install)(int slot, int locations, const char *script, const char *menu); // sm_menu_install
    int (*menu_remove)(int slot); // sm_menu_remove
    int (*mnscript_load)(int location, const char *file); // sm_mnscript_load
    int (*ungetkey)(int key); // sm_ungetkey
};

// Fills the slots (a copy is kept); answers the slots filled before.
PropertyManagerSlots property_manager_slots_install(const PropertyManagerSlots &slots);

// The calls through the slots.
// Display (manager/display/)
int manager_display_rows(void);
int manager_display_cols(void);
void manager_scroll_indicator_update(SmWidget *widget);
void manager_area_mark_dirty(SmArea *area);
void manager_area_move(SmArea *area, int row, int column);
int manager_area_resize(SmArea *area, int rows, int columns);
void manager_widget_color_invalidate(SmWidget *widget);
// A display text moved (kept in screen order, redrawn, told, its tab card re-evaluated), or given
// a new length; false when no screen manager fills the slot.
bool manager_label_move(SmLabel *label, int row, int column);
bool manager_label_set_length(SmLabel *label, int length);
// Fonts of widgets, display texts and screens; of boxes; of the application (manager/display/)
int manager_font_prop_get(PropRequest *request);
int manager_font_prop_set(PropRequest *request);
int manager_area_font_prop_get(PropRequest *request);
int manager_area_font_prop_set(PropRequest *request);
int manager_app_font_prop_get(PropRequest *request);
int manager_app_font_prop_set(PropRequest *request);
// The object's font computed again from its edits and what it inherits (1 when it changed).
int manager_obj_font_refresh(void *object);
// The states a shown screen keeps about its objects (manager/windows/)
int manager_default_button_set(SmScreen *screen, int field_no, int occurrence);
int manager_cancel_button_set(SmScreen *screen, int field_no, int occurrence);
void manager_default_button_clear(SmScreen *screen);
void manager_cancel_button_clear(SmScreen *screen);
int manager_widget_hidden(SmWidget *widget, int request);
int manager_area_hidden(SmArea *area, int request);
// Screen sizes and viewports (manager/windows/)
void manager_screen_min_size(SmScreen *window, int *rows, int *columns);
int manager_screen_resize(SmScreen *window, int rows, int columns);
int manager_viewport_set(SmScreen *window, int row, int column,
                         int rows, int columns, int row_offset, int column_offset);
// Input, the mouse, menus and control strings (manager/input/, mouse/, menu/, control/)
void manager_field_leave_enter(SmScreen *screen, SmElement *element);
SmScreen *manager_mouse_screen(int *field);
int manager_mnscript_unload(int scope, const char *file);
int manager_ctrl_largest_key(const SmScreen *screen);
// Option menus and combo boxes (manager/widgets/)
OptionList *manager_optmnu_build_list(SmWidget *widget, int at_open);
int manager_optmnu_find_item(SmElement *element);
// Grids and tab decks (manager/grid/, manager/widgets/)
int manager_widget_grid_column_no(const SmWidget *widget);
int manager_grid_row_select(const SmWidget *widget);
SyncGroup *manager_grid_sync_group(SmArea *area);
int manager_grid_visible_columns(SmArea *area);
void manager_grid_set_current_occ(SmArea *area, SmWidget *column, int occurrence);
int manager_grid_extent(SmArea *area, int *last_row, int *last_column);
int manager_grid_set_sync_value(SmArea *area, int what, int value);
int manager_grid_move_columns(SmArea *area);
int manager_grid_resize(SmArea *area, int rows, int width);
int manager_grid_layout(SmArea *area);
int manager_tabdeck_move(SmArea *area, int rows, int columns);
// The screen manager's entry points (include/vnt/)
int manager_array_scroll(int field_no, int first, int shift);
int manager_sc_max(int field_no, int maximum);
char *manager_getqctrl(int key, int flag);
char *manager_getqctrl_screen(SmScreen *screen, int key);
int manager_putqctrl(int key, const char *text, int flag);
int manager_putqctrl_screen(SmScreen *screen, int key, const char *text);
int manager_menu_install(int slot, int locations, const char *script, const char *menu);
int manager_menu_remove(int slot);
int manager_mnscript_load(int location, const char *file);
int manager_ungetkey(int key);
