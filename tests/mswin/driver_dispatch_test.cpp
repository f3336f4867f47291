// The MS-Windows driver entry over recording routines: for every operation, which routine it
// reaches, in which order the argument and data arrive, and what the driver answers; empty
// slots answer -1; unknown codes and notifications answer 0; the operations with two routines,
// the inline answers and the tab-card sub-operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/input/wc_keys.h"
#include "vnt/sm_keys.h"

namespace {

// One recorded call. Pointers and integers are both stored as intptr_t, so a single vector shows
// which value came first: a routine given data and then argument 7 leaves {address, 7}, and
// swapped parameters compare unequal.
struct Call {
    int routine;
    std::vector<intptr_t> words; // the parameters in the order received
    // EXPECT_EQ needs this both for a single Call and for vectors of them. Comparing words as
    // vectors also catches a missing or extra parameter, since the lengths must agree.
    bool operator==(const Call &other) const
    {
        return routine == other.routine && words == other.words;
    }
};

// The log shared by all recorders, in call order. Recorders only append to it, so a test clears it
// before each driver call whose trace it wants to see alone.
std::vector<Call> calls;
// Returned by each recorder that answers an int. 42 differs from the driver's fixed answers 0, 1
// and -1, so an answer passed through can be told from one the driver made itself.
int routine_answer = 42;
// Returned by the recorders of lookup routines. Null plays a lookup that finds nothing; a test
// sets it to an object's address to let the driver go on to the next step.
void *pointer_answer = nullptr;
// Set by the NAD recorder to 1 when the name it got was a non-null empty string, and to 0 for null
// or for any text.
intptr_t empty_name_seen = 0;

intptr_t word(const void *pointer) { return reinterpret_cast<intptr_t>(pointer); }

// The driver's slots are plain function pointers, which cannot carry an id of their own.
// Instantiating the template per routine id gives each slot a distinct function that knows its id.
// The method names spell the parameter order: D is data, A the argument, N a name, V nothing, and
// P a lookup returning a pointer.
template <int Id> struct Recorder {
    static int V()
    {
        calls.push_back({Id, {}});
        return routine_answer;
    }
    static int D(void *data)
    {
        calls.push_back({Id, {word(data)}});
        return routine_answer;
    }
    static int A(intptr_t argument)
    {
        calls.push_back({Id, {argument}});
        return routine_answer;
    }
    static int AD(intptr_t argument, void *data)
    {
        calls.push_back({Id, {argument, word(data)}});
        return routine_answer;
    }
    // The same two values as AD in the opposite order. Keeping the received order in the log is
    // what lets a test notice a driver that swaps them.
    static int DA(void *data, intptr_t argument)
    {
        calls.push_back({Id, {word(data), argument}});
        return routine_answer;
    }
    // The name is left out of the recorded words because the test cannot know its address in
    // advance; only its being present and empty is noted, in empty_name_seen.
    static int NAD(const char *name, intptr_t argument, void *data)
    {
        // The null check comes first, so a null name is noted as 0 and is not dereferenced.
        empty_name_seen = name && !*name;
        calls.push_back({Id, {argument, word(data)}});
        return routine_answer;
    }
    // Lookup shape: the kind is recorded ahead of the data, and the answer comes from
    // pointer_answer instead of routine_answer.
    static void *P(int kind, void *data)
    {
        calls.push_back({Id, {kind, word(data)}});
        return pointer_answer;
    }
};

// Puts a recorder in every slot that WC_DRIVER_ROUTINES lists. The slots belong to the table the
// driver itself calls through, so this replaces the real routines until wc_driver_routines_reset.
void fill_recorders()
{
    WcDriverRoutines *r = wc_driver_routines();
// Expanded once per (name, signature) pair of the list. The name selects both the slot and the
// WC_R_ id, the signature selects the Recorder method, and the assignment compiles only if that
// method's type fits the slot. A routine added to the list with a new signature therefore needs a
// matching method in Recorder.
#define FILL(name, sig) r->name = &Recorder<WC_R_##name>::sig;
    WC_DRIVER_ROUTINES(FILL)
#undef FILL
}

// Assigns a value-initialised table over the current one, which removes every recorder at once.
// Tests call it after SetUp has already filled the slots.
void empty_slots() { *wc_driver_routines() = WcDriverRoutines{}; }

// Gives each test a full set of recorders, an empty log and the default answers, so no test
// depends on what an earlier one left behind.
class DriverDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        routine_answer = 42;
        pointer_answer = nullptr;
        // Filling all slots, not just those under test, means that a call to a wrong routine shows
        // up in the log instead of running real code.
        fill_recorders();
    }
    void TearDown() override
    {
        // The routine table and the globals outlive a test. Without these two resets the
        // recorders, or a pointer to a test's local timer, would still be in place for the tests
        // that run afterwards.
        wc_driver_routines_reset();
        wc_globals_reset();
    }
};

// How the driver should hand over its argument and data. V passes nothing, and the letters
// otherwise give the order. DK5 and DK0 pass the data and then a constant 5 or 0; K1 passes just
// the constant 1. In these last three the caller's argument is dropped.
enum class Form { V, D, A, AD, DA, NAD, DK5, DK0, K1 };
// What the driver should answer: the routine's own result for ITS, or a fixed 0 or 1 whatever the
// routine returned.
enum class Policy { ITS, ZERO, ONE };

// One expectation: the operation code, the routine it must reach, the parameters that routine must
// see, and the rule for the answer.
struct Row {
    int code;
    int routine;
    Form form;
    Policy policy;
};

// Operations served by exactly one routine; those that call two, or choose by argument or data,
// have tests of their own. Two codes may share a routine: form show and form hide both reach
// mw_form_show and differ in the constant passed, 5 or 0. As an example, the frame title row
// expects wc_frame_title to receive 7 and then the data address, and the driver to answer 1 even
// if the routine returned -3. A new single-routine operation is covered by adding its row here.
const Row table[] = {
        {PI_OP_START, WC_R_mw_startup, Form::D, Policy::ITS},
        {PI_OP_ALIAS_OPEN, WC_R_wc_alias_section_open, Form::AD, Policy::ITS},
        {PI_OP_ALIAS_NEXT, WC_R_wc_alias_section_next, Form::AD, Policy::ITS},
        {PI_OP_ALIAS_FREE, WC_R_wc_alias_entry_free, Form::D, Policy::ZERO},
        {PI_OP_ALIAS_CLOSE, WC_R_wc_alias_section_close, Form::D, Policy::ZERO},
        {PI_OP_BASIC_COLORS, WC_R_wc_read_basic_colors, Form::AD, Policy::ZERO},
        {PI_OP_DEFAULT_FONT, WC_R_mw_default_font_init, Form::V, Policy::ZERO},
        {PI_OP_OPTIONS, WC_R_wc_read_window_options, Form::D, Policy::ZERO},
        {PI_OP_DEFAULT_CHAR_SIZE, WC_R_wc_default_char_size, Form::D, Policy::ZERO},
        {PI_OP_BASIC_RGB16, WC_R_wc_palette_rgb16, Form::DA, Policy::ZERO},
        {PI_OP_KEY_NAMES, WC_R_wc_key_name_table, Form::D, Policy::ITS},
        {PI_OP_KEY_NAMES_WORDWRAP, WC_R_wc_key_name_table_extra, Form::D, Policy::ITS},
        {PI_OP_TOOLTIP_STYLE, WC_R_wc_tooltip_get_style, Form::D, Policy::ITS},
        {PI_OP_TOOLTIP_ACTIVATE, WC_R_wc_tooltip_activate, Form::A, Policy::ITS},
        {PI_OP_FRAME_TITLE, WC_R_wc_frame_title, Form::AD, Policy::ONE},
        {PI_OP_EVENTS, WC_R_wc_event_flush, Form::A, Policy::ITS},
        {PI_OP_TIMER, WC_R_wc_app_timer_set, Form::A, Policy::ITS},
        {PI_OP_PASTE_GET, WC_R_mw_clipboard_paste_text, Form::D, Policy::ITS},
        {PI_OP_SELECTION_FREE, WC_R_wc_edit_free_selection, Form::D, Policy::ZERO},
        {PI_OP_COPY, WC_R_mw_clipboard_copy_field, Form::D, Policy::ITS},
        {PI_OP_SELECTION_GET, WC_R_wc_edit_get_selection, Form::D, Policy::ITS},
        {PI_OP_SELECTION_SET, WC_R_wc_edit_set_selection, Form::D, Policy::ZERO},
        {PI_OP_SELECTION_CLEAR, WC_R_wc_edit_clear_selection, Form::D, Policy::ZERO},
        {PI_OP_SELECT_ALL, WC_R_wc_edit_select_all, Form::D, Policy::ZERO},
        {PI_OP_DROP_GET, WC_R_mw_drop_text_get, Form::D, Policy::ITS},
        {PI_OP_DROP_FREE, WC_R_mw_drop_text_free, Form::D, Policy::ZERO},
        {PI_OP_FORM_ACTIVATE, WC_R_mw_form_activate, Form::D, Policy::ITS},
        {PI_OP_FORM_SHOW, WC_R_mw_form_show, Form::DK5, Policy::ZERO},
        {PI_OP_FORM_HIDE, WC_R_mw_form_show, Form::DK0, Policy::ZERO},
        {PI_OP_FORM_HAS_WINDOW, WC_R_wc_form_has_window, Form::D, Policy::ITS},
        {PI_OP_FORM_POSITION, WC_R_wc_form_get_position, Form::AD, Policy::ITS},
        {PI_OP_FORM_CHAR_SIZE, WC_R_wc_form_char_size, Form::D, Policy::ITS},
        {PI_OP_FORM_WINDOW_SIZE, WC_R_wc_form_get_window_size, Form::D, Policy::ITS},
        {PI_OP_FORM_STORED_SIZE, WC_R_wc_form_get_stored_size, Form::D, Policy::ITS},
        {PI_OP_FORM_CLIENT_SIZE, WC_R_wc_form_get_client_size, Form::D, Policy::ITS},
        {PI_OP_FORM_SCROLL_OFFSET, WC_R_wc_form_get_scroll_offset, Form::D, Policy::ZERO},
        {PI_OP_DISPLAY_SIZE, WC_R_wc_get_display_size, Form::AD, Policy::ITS},
        {PI_OP_DISPLAY_ORIGIN, WC_R_wc_get_display_origin, Form::D, Policy::ITS},
        {PI_OP_FORM_MOVE, WC_R_mw_form_move, Form::D, Policy::ITS},
        {PI_OP_FORM_SCROLL_TO, WC_R_wc_form_scroll_to, Form::D, Policy::ZERO},
        {PI_OP_FORM_COLORS, WC_R_wc_form_update_colors, Form::D, Policy::ITS},
        {PI_OP_FORM_TITLE, WC_R_wc_form_set_title, Form::D, Policy::ITS},
        {PI_OP_FORM_STYLE, WC_R_mw_form_update_style, Form::D, Policy::ITS},
        {PI_OP_FORM_CURSOR, WC_R_wc_form_update_cursor, Form::D, Policy::ITS},
        {PI_OP_FORM_FONT, WC_R_wc_form_update_font, Form::D, Policy::ITS},
        {PI_OP_FORM_SET_STORED_SIZE, WC_R_wc_form_set_stored_size, Form::D, Policy::ITS},
        {PI_OP_FORM_FIT_SIZE, WC_R_mw_form_fit_size, Form::D, Policy::ITS},
        {PI_OP_FORM_PLACE, WC_R_wc_form_place_window, Form::D, Policy::ITS},
        {PI_OP_FORM_ICON, WC_R_wc_form_update_icon, Form::D, Policy::ITS},
        {PI_OP_FORM_3D, WC_R_wc_form_update_3d, Form::D, Policy::ITS},
        {PI_OP_FORM_PIXMAP, WC_R_wc_form_update_pixmap, Form::D, Policy::ITS},
        {PI_OP_FORM_RESTACK, WC_R_wc_tabcard_restack_widgets, Form::D, Policy::ZERO},
        {PI_OP_FORM_PARK, WC_R_mw_form_park_window, Form::D, Policy::ZERO},
        {PI_OP_FIELD_CREATE, WC_R_mw_field_create, Form::AD, Policy::ITS},
        {PI_OP_FIELD_DESTROY, WC_R_wc_field_destroy_window, Form::AD, Policy::ZERO},
        {PI_OP_FIELD_DATA_CREATE, WC_R_wc_field_ext_create, Form::D, Policy::ITS},
        {PI_OP_FIELD_DATA_FREE, WC_R_wc_field_ext_destroy, Form::D, Policy::ZERO},
        {PI_OP_ARRAY_DATA_CREATE, WC_R_wc_array_data_create, Form::D, Policy::ITS},
        {PI_OP_ARRAY_DATA_FREE, WC_R_wc_array_data_destroy, Form::D, Policy::ZERO},
        {PI_OP_FIELD_ROWS, WC_R_wc_field_insert_delete_rows, Form::AD, Policy::ZERO},
        {PI_OP_FIELD_COMPUTE_SIZE, WC_R_mw_field_compute_size, Form::AD, Policy::ITS},
        {PI_OP_FIELD_SIZE, WC_R_wc_field_get_size, Form::D, Policy::ITS},
        {PI_OP_FIELD_POSITION, WC_R_wc_field_get_position, Form::AD, Policy::ITS},
        {PI_OP_FIELD_SCROLL_ROWS, WC_R_wc_field_get_scroll_rows, Form::D, Policy::ITS},
        {PI_OP_FIELD_ROW_HEIGHT, WC_R_wc_field_get_row_height, Form::AD, Policy::ITS},
        {PI_OP_FIELD_MOVE, WC_R_wc_field_move, Form::D, Policy::ITS},
        {PI_OP_FIELD_TEXT, WC_R_wc_field_put_text, Form::AD, Policy::ZERO},
        {PI_OP_FIELD_SELECT, WC_R_wc_field_set_selected, Form::AD, Policy::ZERO},
        {PI_OP_FIELD_FREEZE, WC_R_wc_field_list_freeze, Form::AD, Policy::ZERO},
        {PI_OP_FIELD_TOP_ROW, WC_R_wc_field_set_top_row, Form::AD, Policy::ITS},
        {PI_OP_FIELD_SHOW_ROW, WC_R_wc_field_show_row, Form::AD, Policy::ITS},
        {PI_OP_FIELD_COLORS, WC_R_wc_field_update_colors, Form::AD, Policy::ZERO},
        {PI_OP_FIELD_RESIZE, WC_R_wc_field_resize, Form::D, Policy::ITS},
        {PI_OP_FIELD_KIND_UPDATE, WC_R_wc_field_kind_update, Form::D, Policy::ITS},
        {PI_OP_FIELD_SHOW, WC_R_wc_field_show, Form::AD, Policy::ITS},
        {PI_OP_FIELD_UNHIDE, WC_R_wc_field_unhide, Form::D, Policy::ITS},
        {PI_OP_OPTMENU_LIST, WC_R_wc_optmenu_show_list, Form::AD, Policy::ITS},
        {PI_OP_OPTMENU_SELECT, WC_R_wc_optmenu_set_selection, Form::AD, Policy::ITS},
        {PI_OP_FIELD_REFRESH_TEXT, WC_R_wc_field_refresh_text, Form::AD, Policy::ZERO},
        {PI_OP_FIELD_READONLY, WC_R_wc_field_set_readonly, Form::AD, Policy::ITS},
        {PI_OP_FIELD_ATTRS_CHANGED, WC_R_wc_field_kind_update_attrs, Form::D, Policy::ITS},
        {PI_OP_FIELD_FREEZE_2, WC_R_wc_field_list_freeze, Form::AD, Policy::ZERO},
        {PI_OP_GRID_CELL_REPAINT, WC_R_wc_grid_invalidate_cell, Form::D, Policy::ZERO},
        {PI_OP_LIST_SELECTION, WC_R_wc_list_get_selection, Form::AD, Policy::ZERO},
        {PI_OP_WRAP_REPLACE, WC_R_wc_wrap_replace_text, Form::D, Policy::ZERO},
        {PI_OP_FIELD_SCROLL_POS, WC_R_wc_field_sync_scroll_pos, Form::AD, Policy::ITS},
        {PI_OP_LABEL_CREATE, WC_R_wc_label_create, Form::D, Policy::ITS},
        {PI_OP_LABEL_DESTROY, WC_R_wc_label_destroy, Form::AD, Policy::ZERO},
        {PI_OP_LABEL_DATA_CREATE, WC_R_wc_label_data_create, Form::D, Policy::ITS},
        {PI_OP_LABEL_DATA_FREE, WC_R_wc_label_data_destroy, Form::AD, Policy::ZERO},
        {PI_OP_LABEL_SIZE, WC_R_wc_label_get_size, Form::D, Policy::ITS},
        {PI_OP_LABEL_POSITION, WC_R_wc_label_get_position, Form::D, Policy::ITS},
        {PI_OP_LABEL_MOVE, WC_R_wc_label_move, Form::D, Policy::ITS},
        {PI_OP_LABEL_UPDATE, WC_R_wc_label_update, Form::D, Policy::ITS},
        {PI_OP_GRAPH_CREATE, WC_R_wc_graph_create_object, Form::AD, Policy::ITS},
        {PI_OP_GRAPH_WINDOW, WC_R_wc_graph_create_window, Form::AD, Policy::ITS},
        {PI_OP_GRAPH_DESTROY, WC_R_wc_graph_destroy_object, Form::AD, Policy::ZERO},
        {PI_OP_GRAPH_BORDER, WC_R_wc_graph_border_width, Form::D, Policy::ITS},
        {PI_OP_GRAPH_RECT, WC_R_wc_graph_set_rect, Form::AD, Policy::ITS},
        {PI_OP_GRAPH_APPLY, WC_R_wc_graph_apply_changes, Form::D, Policy::ITS},
        {PI_OP_GRAPH_GEOMETRY, WC_R_wc_graph_get_geometry, Form::D, Policy::ITS},
        {PI_OP_FIELD_GRAPH_CREATE, WC_R_wc_graph_create_field_object, Form::D, Policy::ITS},
        {PI_OP_FIELD_GRAPH_DESTROY, WC_R_wc_graph_destroy_field_object, Form::D, Policy::ZERO},
        {PI_OP_FIELD_ORIGIN, WC_R_wc_field_get_origin, Form::D, Policy::ITS},
        {PI_OP_FIELD_GRAPH_RECT, WC_R_wc_graph_set_field_rect, Form::D, Policy::ITS},
        {PI_OP_POPUP_MENU, WC_R_mw_popup_menu_show, Form::AD, Policy::ITS},
        {PI_OP_TOOLBAR_CREATE, WC_R_mw_toolbar_create, Form::D, Policy::ZERO},
        {PI_OP_TOOLBAR_DESTROY, WC_R_mw_toolbar_destroy, Form::D, Policy::ZERO},
        {PI_OP_TOOLBAR_SET_CURRENT, WC_R_mw_toolbar_set_current, Form::D, Policy::ZERO},
        {PI_OP_TOOLBAR_ADD, WC_R_mw_toolbar_add_button, Form::D, Policy::ZERO},
        {PI_OP_TOOLBAR_REMOVE, WC_R_mw_toolbar_remove_button, Form::D, Policy::ZERO},
        {PI_OP_TOOLBAR_UPDATE, WC_R_mw_toolbar_update_button, Form::D, Policy::ZERO},
        {PI_OP_TOOLBAR_IDLE, WC_R_mw_toolbar_idle_update, Form::V, Policy::ZERO},
        {PI_OP_MENU_DELETE_ITEM, WC_R_wc_menu_delete_item, Form::D, Policy::ZERO},
        {PI_OP_MENU_DESTROY, WC_R_wc_menu_destroy, Form::AD, Policy::ZERO},
        {PI_OP_MENU_INSERT, WC_R_wc_menu_insert_item, Form::D, Policy::ITS},
        {PI_OP_MENUBAR_SET, WC_R_wc_menu_set_menubar, Form::D, Policy::ZERO},
        {PI_OP_MENU_CHANGE, WC_R_wc_menu_change_item, Form::D, Policy::ZERO},
        {PI_OP_TOOLBAR_OPTIONS, WC_R_mw_toolbar_set_flags, Form::A, Policy::ZERO},
        {PI_OP_TOOLBAR_GET, WC_R_mw_toolbar_get_setting, Form::NAD, Policy::ITS},
        {PI_OP_TOOLBAR_SET, WC_R_mw_toolbar_set_setting, Form::NAD, Policy::ITS},
        {PI_OP_STATUS_TEXT, WC_R_wc_statusline_set_text, Form::AD, Policy::ITS},
        {PI_OP_STATUS_LAYOUT, WC_R_wc_statusline_layout, Form::K1, Policy::ZERO},
        {PI_OP_MSGBOX, WC_R_wc_message_box, Form::AD, Policy::ZERO},
        {PI_OP_CARET_RECT, WC_R_wc_caret_get_rect, Form::D, Policy::ITS},
        {PI_OP_CARET_DESTROY, WC_R_wc_caret_destroy, Form::A, Policy::ITS},
        {PI_OP_CARET_STATE, WC_R_wc_caret_ignore, Form::A, Policy::ITS},
        {PI_OP_CARET_PLACE, WC_R_wc_caret_place, Form::AD, Policy::ITS},
        {PI_OP_SPAWN, WC_R_wc_spawn_command, Form::DA, Policy::ITS},
        {PI_OP_FILE_BOX, WC_R_mw_file_box, Form::AD, Policy::ITS},
        {PI_OP_UNITS_TO_PIXELS, WC_R_mw_units_to_pixels, Form::AD, Policy::ITS},
        {PI_OP_WAIT_CURSOR, WC_R_wc_cursor_set_wait, Form::A, Policy::ITS},
        {PI_OP_BUTTON_DEFAULT, WC_R_wc_button_set_default, Form::AD, Policy::ITS},
        {PI_OP_WIDGET_ENABLE, WC_R_wc_button_enable, Form::AD, Policy::ITS},
        {PI_OP_CLIENT_ORIGIN, WC_R_wc_get_mdi_client_origin, Form::D, Policy::ITS},
        {PI_OP_COLOR_NAME_VALID, WC_R_wc_color_name_valid, Form::D, Policy::ITS},
        {PI_OP_HELP_SHOW, WC_R_mw_html_help, Form::D, Policy::ITS},
        {PI_OP_HELP_HOOK, WC_R_wc_help_hook_record, Form::D, Policy::ITS},
        {PI_OP_POINT_TO_CELL, WC_R_wc_point_to_cell, Form::D, Policy::ZERO},
        {PI_OP_FONT_ENUM, WC_R_wc_font_enumerate, Form::AD, Policy::ITS},
        {PI_OP_FONT_NORMALIZE, WC_R_wc_font_normalize, Form::AD, Policy::ITS},
        {PI_OP_WRAP_LINE_BOUNDS, WC_R_wc_wrap_line_bounds, Form::AD, Policy::ITS},
        {PI_OP_WRAP_MOVE_LINES, WC_R_wc_wrap_offset_by_lines, Form::AD, Policy::ITS},
        {PI_OP_SYSTEM_ID, WC_R_mw_window_system_id, Form::V, Policy::ITS},
        {PI_OP_CHART_METAFILE, WC_R_wc_chart_export_metafile, Form::DA, Policy::ITS},
        {PI_OP_HELP_CURSOR, WC_R_wc_cursor_set_help, Form::A, Policy::ITS},
        {PI_OP_FOLDER_BOX, WC_R_mw_folder_box, Form::D, Policy::ITS},
        {PI_OP_GRID_ROWS, WC_R_wc_grid_insert_delete_rows, Form::AD, Policy::ZERO},
        {PI_OP_GRID_TOP_ROW, WC_R_wc_grid_scroll_to_row, Form::AD, Policy::ZERO},
        {PI_OP_GRID_EDIT, WC_R_wc_grid_start_edit, Form::D, Policy::ZERO},
        {PI_OP_GRID_CELL_RECT, WC_R_wc_grid_cell_rect, Form::AD, Policy::ZERO},
        {PI_OP_CHART_DRAW, WC_R_wc_chart_draw, Form::AD, Policy::ITS},
        {PI_OP_CHARTS_SUPPORTED, WC_R_wc_chart_available, Form::V, Policy::ITS},
        {PI_OP_GRAPH_COLORS, WC_R_wc_graph_color_request, Form::D, Policy::ITS},
        {PI_OP_SPLITTER_PANES, WC_R_wc_splitter_build_panes, Form::D, Policy::ITS},
        {PI_OP_SPLITTER_RELEASE, WC_R_wc_splitter_release_panes, Form::AD, Policy::ZERO},
        {PI_OP_SPLITTER_CREATE, WC_R_wc_splitter_create, Form::D, Policy::ITS},
        {PI_OP_SPLITTER_DESTROY, WC_R_wc_splitter_destroy, Form::D, Policy::ZERO},
        {PI_OP_SPLITTER_HIT, WC_R_wc_splitter_hit_pane, Form::D, Policy::ITS},
        {PI_OP_SPLITTER_RELAYOUT, WC_R_wc_splitter_relayout_all, Form::D, Policy::ZERO},
        {PI_OP_SPLITTER_SYNC, WC_R_wc_splitter_sync_sizes, Form::D, Policy::ITS},
        {PI_OP_SPLITTER_APPLY, WC_R_wc_splitter_apply_sizes, Form::D, Policy::ITS},
        {PI_NOTE_SPLASH_NAME, WC_R_mw_intro_pixmap_name, Form::D, Policy::ITS},
};

// Must differ from the constants 5, 0 and 1 of the DK5, DK0 and K1 forms; otherwise a driver that
// passed the caller's argument in their place would go unnoticed.
constexpr intptr_t kArgument = 7;

// Builds the words a recorder should have logged for a call made with kArgument and this data
// pointer. It must list them in the order the matching Recorder method records them.
std::vector<intptr_t> expected_words(Form form, void *data)
{
    switch (form) {
    case Form::V:
        return {};
    case Form::D:
        return {word(data)};
    case Form::A:
        return {kArgument};
    case Form::AD:
    // Shares the AD result because the name is not among the recorded words; the test checks it
    // separately through empty_name_seen.
    case Form::NAD:
        return {kArgument, word(data)};
    case Form::DA:
        return {word(data), kArgument};
    case Form::DK5:
        return {word(data), 5};
    case Form::DK0:
        return {word(data), 0};
    case Form::K1:
        return {1};
    }
    // Reached by none of the listed forms; it gives the function a return value after the switch.
    return {};
}

// Runs each row of the table against the recorders and checks three things: a single call was
// made, it went to the right routine with the right words, and the answer follows the row's
// policy.
TEST_F(DriverDispatch, EveryOperationReachesItsRoutineInItsOrder)
{
    int data_word = 0;
    for (const Row &row : table) {
        // One positive and one negative result per row. A ZERO or ONE row must hide both, and an
        // ITS row must return both unchanged, so a driver that reduced results to success or
        // failure would fail here.
        for (int answer : {42, -3}) {
            calls.clear();
            routine_answer = answer;
            // Cleared for each call so that a 1 left by an earlier row cannot satisfy the name
            // check below.
            empty_name_seen = 0;
            const int result = wc_driver(row.code, kArgument, &data_word);
            // An ASSERT because the next check reads calls[0], which does not exist if the driver
            // called nothing.
            ASSERT_EQ(calls.size(), 1u) << std::hex << row.code;
            // The extra parentheses around Call{...} are required: the preprocessor does not treat
            // braces as grouping, so the comma inside would split the macro's arguments.
            EXPECT_EQ(calls[0], (Call{row.routine, expected_words(row.form, &data_word)}))
                << std::hex << row.code;
            // With the routine answering -3, this gives -3 for ITS, 1 for ONE and 0 for ZERO.
            const int wanted = row.policy == Policy::ITS ? answer : row.policy == Policy::ONE ? 1 : 0;
            EXPECT_EQ(result, wanted) << std::hex << row.code;
            if (row.form == Form::NAD) {
                EXPECT_EQ(empty_name_seen, 1) << std::hex << row.code;
            }
        }
    }
}

// A missing routine must be told apart from a routine that ran, so -1 is expected even from rows
// whose policy is a fixed 0 or 1.
TEST_F(DriverDispatch, AnEmptySlotAnswersFailureNeverSuccess)
{
    empty_slots();
    int data_word = 0;
    for (const Row &row : table)
        EXPECT_EQ(wc_driver(row.code, kArgument, &data_word), -1) << std::hex << row.code;
    // These operations use more than one routine and are not in the table, so they are checked
    // here by code.
    for (int code : {PI_OP_QUIT, PI_OP_FORM_CREATE, PI_OP_FORM_DESTROY, PI_OP_CHARTS_CHANGED})
        EXPECT_EQ(wc_driver(code, 0, &data_word), -1) << std::hex << code;
    // The data must be null: with a record the status paint answers 0 without using a routine, and
    // the empty slot would not be noticed.
    EXPECT_EQ(wc_driver(PI_OP_STATUS_PAINT, 0, nullptr), -1);
    // Arguments 2 and 8 select the field and the label routine, so each of the two slots needs its
    // own call.
    EXPECT_EQ(wc_driver(PI_OP_NATURAL_SIZE, 2, &data_word), -1);
    EXPECT_EQ(wc_driver(PI_OP_NATURAL_SIZE, 8, &data_word), -1);
    // Stops at 7 because sub-operations from 8 on reach no routine and answer 0, as
    // TabCardSubOperations shows with 8 and 99.
    for (int sub = 0; sub <= 7; sub++) {
        PiTabCardRecord pair{1, &data_word};
        EXPECT_EQ(wc_driver(PI_OP_TABCARD, sub, &pair), -1) << "sub-operation " << sub;
    }
}

// Codes this driver has nothing to do for must be quiet: answer 0 and touch no routine. That
// differs from the -1 of a known operation whose slot is empty.
TEST_F(DriverDispatch, UnknownCodesAndNotificationsAnswerZeroAndCallNothing)
{
    // Mixes named operations, notifications and bare numbers, including a negative one, since all
    // share one expectation. PI_NOTE_SPLASH_NAME is absent because that notification does reach a
    // routine and has its row in the table.
    const int codes[] = {
        PI_OP_MOUSE_START, PI_OP_MOUSE_STOP, PI_OP_KEY_NAMES_OPTIONMENU, PI_OP_FORM_BATCH,
        PI_OP_FORM_WIDGETS_PLACED, PI_OP_GRAPH_DESTROY_2, PI_OP_FIELD_PLACE_QUERY,
        PI_OP_MENU_TITLE, PI_OP_MSGBOX_END, PI_OP_MSGBOX_QUERY, PI_OP_MSGBOX_REQUEST,
        PI_OP_DEVICE, PI_OP_VIDEO, PI_OP_C0D, PI_OP_CLOSE_LAST_QUERY, PI_OP_TOP_FORM,
        PI_OP_CHART_PREPARE, PI_OP_FORM_COLORS_DONE, PI_OP_HELP_VIEWER, 0x13, 0x2FF, 0x7777,
        0xFFFF, -1, PI_NOTE_CONTROL_CREATED, PI_NOTE_FORM_PAINT, PI_NOTE_WIDGET_WINDOW,
        PI_NOTE_FORM_WINDOW, PI_NOTE_LABEL_WINDOW, PI_NOTE_SHUTDOWN, PI_NOTE_CHART_SHOWN,
        PI_NOTE_GRAPH_DESTROYED, PI_NOTE_FILES_DROPPED, PI_NOTE_GREY_QUERY, PI_NOTE_ICON_QUERY,
        PI_NOTE_CHART_WINDOW, PI_NOTE_GRID_WINDOW,
    };
    // Nonzero, so that a code wrongly forwarded to a routine with an ITS policy fails on the
    // answer as well as on the log.
    routine_answer = -5;
    int data_word = 0;
    for (int code : codes) {
        EXPECT_EQ(wc_driver(code, kArgument, &data_word), 0) << std::hex << code;
        EXPECT_TRUE(calls.empty()) << std::hex << code;
        // Done after the checks so that one code that wrongly calls a routine does not make the
        // codes after it fail too.
        calls.clear();
    }
}

// Operations the driver answers by itself. The log must stay empty, which proves that the value
// does not come from a recorder.
TEST_F(DriverDispatch, InlineAnswers)
{
    // The argument is part of the case because some answers depend on it. For
    // PI_OP_DRIVER_DRAWS_KIND, 4 gives 1 while its neighbours 3 and 5 give 0; for
    // PI_OP_NATURAL_SIZE, 1 and 9 lie just beside the handled 2 and 8 and give 0.
    struct Case {
        int code;
        intptr_t argument;
        int answer;
    } cases[] = {
        {PI_OP_FORM_KEEP_REFUSED, 0, 0},     {PI_OP_FORM_ORIGIN_KNOWN, 0, 1},
        {PI_OP_FIELD_416, 3, -14},            {PI_OP_FIELD_417, 3, -14},
        {PI_OP_FIELD_CHANGE_SUPPORTED, 10, 0}, {PI_OP_DRIVER_DRAWS_KIND, 4, 1},
        {PI_OP_DRIVER_DRAWS_KIND, 3, 0},      {PI_OP_DRIVER_DRAWS_KIND, 5, 0},
        {PI_OP_NATURAL_SIZE, 1, 0},           {PI_OP_NATURAL_SIZE, 9, 0},
        {PI_OP_STATUS_PAINT, 0, 0}, // with a form's record: nothing
    };
    int data_word = 0;
    for (const Case &c : cases) {
        calls.clear();
        EXPECT_EQ(wc_driver(c.code, c.argument, &data_word), c.answer) << std::hex << c.code;
        EXPECT_TRUE(calls.empty()) << std::hex << c.code;
    }
}

// The pending state is derived from the timer record in the globals, not from a routine. Three
// states are tried: no record, a record with id 0, and a record with a nonzero id.
TEST_F(DriverDispatch, TimerPendingReadsTheTimerRecord)
{
    EXPECT_EQ(wc_driver(PI_OP_TIMER_PENDING, 0, nullptr), 0); // no record at all
    WcAppTimer timer{};
    // The driver looks at the record again on each call, so changing timer.id below is enough to
    // change its answer.
    wc_globals()->timer = &timer;
    EXPECT_EQ(wc_driver(PI_OP_TIMER_PENDING, 0, nullptr), 0);
    // A nonzero id means that a timer is running, and the driver reports that as -1, not 1. The
    // value 9 itself has no part in the answer.
    timer.id = 9;
    EXPECT_EQ(wc_driver(PI_OP_TIMER_PENDING, 0, nullptr), -1);
    EXPECT_TRUE(calls.empty());
}

// For operations made of several steps, the log shows both the order of the steps and whether a
// later one still runs when an earlier one fails or finds nothing.
TEST_F(DriverDispatch, OperationsOfTwoRoutines)
{
    // Only its address is used, to recognise the form in the recorded words.
    int form = 0;
    // Quit: the request, then the chart start; answers 0.
    EXPECT_EQ(wc_driver(PI_OP_QUIT, 3, &form), 0);
    // Both routines appear with no words, so neither the argument 3 nor the form is handed on. The
    // answer is 0 although both recorders returned 42.
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_mw_request_quit, {}}, {WC_R_wc_chart_init, {}}}));

    // Form creation: the window only when the record was made, and the first failure wins.
    calls.clear();
    // The default 42 will not do here: creation goes on to the window when the record routine
    // answers 0, and that 0 is also what the driver returns.
    routine_answer = 0;
    EXPECT_EQ(wc_driver(PI_OP_FORM_CREATE, 3, &form), 0);
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_mw_form_data_create, {word(&form)}},
                                        {WC_R_wc_form_create_window, {word(&form)}}}));
    calls.clear();
    // With the record routine answering -1, the log must hold that one call and the driver must
    // return the -1. The window routine must not run for a form that has no record.
    routine_answer = -1;
    EXPECT_EQ(wc_driver(PI_OP_FORM_CREATE, 3, &form), -1);
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_mw_form_data_create, {word(&form)}}}));

    // Form destruction: window, then record; the argument is not passed; answers 0.
    calls.clear();
    // Both routines now answer -2, yet both must be called and the result must be 0: a failure to
    // destroy the window does not keep the record from being destroyed.
    routine_answer = -2;
    EXPECT_EQ(wc_driver(PI_OP_FORM_DESTROY, 77, &form), 0);
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_mw_form_destroy_window, {word(&form)}},
                                        {WC_R_wc_form_data_destroy, {word(&form)}}}));

    // Charts of a form: the form looked up with kind 10; nothing marked without one.
    calls.clear();
    // Stands for the screen, distinct from form, so the log shows that the lookup gets the screen
    // while the marking gets the form the lookup returned.
    int screen = 0;
    EXPECT_EQ(wc_driver(PI_OP_CHARTS_CHANGED, 1, &screen), 0);
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_pi_form_of, {10, word(&screen)}}}));
    calls.clear();
    // The lookup now succeeds, so the second step must follow with this address and not with the
    // screen's.
    pointer_answer = &form;
    EXPECT_EQ(wc_driver(PI_OP_CHARTS_CHANGED, 1, &screen), 0);
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_pi_form_of, {10, word(&screen)}},
                                        {WC_R_wc_chart_mark_all_changed, {word(&form)}}}));
}

// One code can lead to different routines, depending on the argument for the natural size and on
// null data for the status paint.
TEST_F(DriverDispatch, ChoicesByArgumentOrData)
{
    int object = 0;
    routine_answer = 12;
    EXPECT_EQ(wc_driver(PI_OP_NATURAL_SIZE, 2, &object), 12);
    EXPECT_EQ(wc_driver(PI_OP_NATURAL_SIZE, 8, &object), 12);
    // Argument 2 goes to the field routine and 8 to the label routine. The selecting argument is
    // used up by the driver: each routine sees just the object.
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_wc_field_natural_size, {word(&object)}},
                                        {WC_R_wc_label_natural_size, {word(&object)}}}));
    calls.clear();
    // The paint routine answers 12 as well, but here the driver returns 0, unlike the two size
    // queries above.
    EXPECT_EQ(wc_driver(PI_OP_STATUS_PAINT, 0, nullptr), 0);
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_wc_statusline_paint_now, {}}}));
}

// PI_OP_TABCARD uses its argument as a sub-operation number, and that number decides what the data
// points to: a PiTabCardRecord for 0, 1 and 3, and the object itself for the others tried here.
TEST_F(DriverDispatch, TabCardSubOperations)
{
    int card = 0, deck_graph = 0, objects = 0, hit = 0;
    // The record holds the number first and the card second, while the routines receive the card
    // first. For {3, &card} the log must therefore read card address, then 3.
    PiTabCardRecord pair{3, &card};
    // Not 0, so the table below can show that the hit test, sub-operation 4, returns its routine's
    // 2 while the other sub-operations answer 0.
    routine_answer = 2;

    // An empty wanted list, as for 8 and 99, means that the sub-operation must call nothing at all
    // and still answer 0.
    struct Case {
        int sub;
        void *data;
        std::vector<Call> wanted;
        int answer;
    } cases[] = {
        {0, &pair, {{WC_R_wc_tabcard_insert, {word(&card), 3}}}, 0},
        {1, &pair, {{WC_R_wc_tabcard_delete, {word(&card), 3}}}, 0},
        {2, &card, {{WC_R_wc_tabcard_select, {word(&card)}}}, 0},
        {3, &pair, {{WC_R_wc_tabcard_move, {word(&card), 3}}}, 0},
        {4, &hit, {{WC_R_wc_tabcard_hit_test, {word(&hit)}}}, 2},
        {7, &card, {{WC_R_wc_tabcard_show_card_widgets, {word(&card)}}}, 0},
        {8, &card, {}, 0},
        {99, &card, {}, 0},
    };
    for (const Case &c : cases) {
        calls.clear();
        EXPECT_EQ(wc_driver(PI_OP_TABCARD, c.sub, c.data), c.answer) << "sub-operation " << c.sub;
        EXPECT_EQ(calls, c.wanted) << "sub-operation " << c.sub;
    }

    // 6 marks the deck's graphics object with 0x4000; 5 shows or hides the card's objects first.
    WcDriverRoutines *r = wc_driver_routines();
    // Static because the lambdas below must convert to plain function pointers, which is possible
    // only without captures; statics can be used inside them without being captured. They are
    // assigned separately so that they get this run's addresses each time.
    static void *graph_of_deck;
    static void *objects_of_card;
    graph_of_deck = &deck_graph;
    objects_of_card = &objects;
    // The stock P recorder gives every lookup the same pointer_answer. Sub-operation 5 makes two
    // lookups that need different results, so these two slots get recorders of their own that
    // still write to the common log.
    r->wc_tabcard_deck_graph = [](int kind, void *data) -> void * {
        calls.push_back({WC_R_wc_tabcard_deck_graph, {kind, word(data)}});
        return graph_of_deck;
    };
    r->wc_tabcard_card_objects = [](int kind, void *data) -> void * {
        calls.push_back({WC_R_wc_tabcard_card_objects, {kind, word(data)}});
        return objects_of_card;
    };
    calls.clear();
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, 6, &card), 0);
    // The deck lookup is made with kind 6, and its result, not the card, is what gets marked.
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_wc_tabcard_deck_graph, {6, word(&card)}},
                                        {WC_R_pi_graph_mark_dirty, {word(&deck_graph), 0x4000}}}));
    calls.clear();
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, 5, &card), 0);
    // Sub-operation 5 looks up the card's objects with kind 5, passes them to the show or hide
    // routine, and then makes the same two calls as sub-operation 6. The marking has to come last.
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_wc_tabcard_card_objects, {5, word(&card)}},
                                        {WC_R_wc_tabcard_show_hide_objects, {word(&objects)}},
                                        {WC_R_wc_tabcard_deck_graph, {6, word(&card)}},
                                        {WC_R_pi_graph_mark_dirty, {word(&deck_graph), 0x4000}}}));
    // A card whose deck has no graphics object yet: nothing to mark.
    graph_of_deck = nullptr;
    calls.clear();
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, 6, &card), 0);
    // The lookup alone is logged: a null result must not be passed on to pi_graph_mark_dirty, and
    // the answer is still 0.
    EXPECT_EQ(calls, (std::vector<Call>{{WC_R_wc_tabcard_deck_graph, {6, word(&card)}}}));
}

// Uses the driver's own routines in place of recorders, for operations whose results can be
// checked without any window.
TEST(DriverCoreRoutines, AnswerWithoutTheWindowSystem)
{
    // This is a plain TEST without the fixture, so it puts the built-in routines in place itself
    // and does not rely on what ran before.
    wc_driver_routines_reset();
    EXPECT_EQ(wc_driver(PI_OP_SYSTEM_ID, 0, nullptr), PI_SYSTEM_MSWINDOWS);
    // The const_cast is there because the driver takes its data as a non-const pointer. This
    // colour, three numbers split by slashes, is accepted with blanks around a slash.
    EXPECT_EQ(wc_driver(PI_OP_COLOR_NAME_VALID, 0, const_cast<char *>("255/0 / 0")), 1);
    EXPECT_EQ(wc_driver(PI_OP_COLOR_NAME_VALID, 0, const_cast<char *>("ButtonFace")), 1);
    // Differs from the accepted name above in letter case alone: the names are matched
    // case-sensitively.
    EXPECT_EQ(wc_driver(PI_OP_COLOR_NAME_VALID, 0, const_cast<char *>("buttonface")), 0);
    EXPECT_EQ(wc_driver(PI_OP_COLOR_NAME_VALID, 0, nullptr), 0);
    const PiKeyRow *rows = nullptr;
    // The answer is the number of rows, and the address of the first one is stored through the
    // data pointer. Adding or removing a built-in key name changes this count, and the 4 below is
    // the count of the word wrap table.
    EXPECT_EQ(wc_driver(PI_OP_KEY_NAMES, 0, &rows), 77);
    EXPECT_NE(rows, nullptr);
    EXPECT_EQ(wc_driver(PI_OP_KEY_NAMES_WORDWRAP, 0, &rows), 4);
    EXPECT_EQ(wc_driver(PI_OP_KEY_NAMES_OPTIONMENU, 0, &rows), 0);

    // Cleared first, so that the quit flag found afterwards can only have been set by the quit
    // operation.
    wc_globals()->flags = 0;
    EXPECT_EQ(wc_driver(PI_OP_QUIT, 0, nullptr), 0);
    EXPECT_EQ(wc_globals()->flags & WC_FLAG_QUIT, WC_FLAG_QUIT);
    // No TearDown runs for this test, so the flag has to be cleared here or it would still be set
    // for the next one.
    wc_globals_reset();
}

} // namespace

namespace {

// A substitute for the system timer that notes the interval of each start and counts the stops.
// Time does not pass in it, so the test sees just what the driver asks for. The members are static
// because WcTimerOps takes plain function pointers.
struct DriverTimer {
    static inline std::vector<uint32_t> arms;
    static inline int stops = 0;
    static uintptr_t start(void *, uintptr_t id, uint32_t ms)
    {
        arms.push_back(ms);
        // Keeps an id it is given and makes up 31 for 0. Either way the result is nonzero, which
        // is what the pending query takes as a running timer.
        return id ? id : 31;
    }
    static void stop(void *, uintptr_t) { ++stops; }
};

// Follows one timer through its states: no record, started, second start refused, bad argument,
// stopped. The order matters, since each answer depends on the state the previous call left.
TEST(DriverCoreRoutines, TheApplicationTimerRunsOnTheGluesTimer)
{
    wc_driver_routines_reset();
    wc_globals_reset();
    EXPECT_EQ(wc_driver(PI_OP_TIMER, 10, nullptr), -1); // no timer yet: not done

    WcAppTimer timer{};
    const WcTimerOps ops{&DriverTimer::start, &DriverTimer::stop, nullptr};
    // Both the record and the start and stop functions are reached through the globals, so both
    // must be set before the first start that is to succeed.
    wc_globals()->timer = &timer;
    wc_globals()->timer_ops = &ops;
    // The list is static and keeps its contents between tests, and the check below compares the
    // whole of it.
    DriverTimer::arms.clear();
    // The argument is scaled by 100 to milliseconds: 1500 becomes 150000. The system timer is
    // armed for 60000 of these at first, not for the full time, and the whole amount is kept in
    // timer.remaining.
    EXPECT_EQ(wc_driver(PI_OP_TIMER, 1500, nullptr), 0);
    EXPECT_EQ(DriverTimer::arms, std::vector<uint32_t>{60000});
    EXPECT_EQ(wc_driver(PI_OP_TIMER_PENDING, 0, nullptr), -1);
    // Had this start been accepted, remaining would have become 20 * 100 = 2000; the next check
    // expects the earlier 150000.
    EXPECT_EQ(wc_driver(PI_OP_TIMER, 20, nullptr), -7); // one runs already
    EXPECT_EQ(timer.remaining, 150000u); // the refused start left it alone
    // A negative argument is refused with its own code, -2 and not -7, even though a timer is
    // running at this point.
    EXPECT_EQ(wc_driver(PI_OP_TIMER, -1, nullptr), -2);
    // An argument of 0 stops the running timer, so it is not refused as a second start would be.
    // The pending query then changes from -1 to 0.
    EXPECT_EQ(wc_driver(PI_OP_TIMER, 0, nullptr), 0);
    EXPECT_EQ(wc_driver(PI_OP_TIMER_PENDING, 0, nullptr), 0);
    // The globals point at the locals timer and ops, so they must be reset before this function
    // returns.
    wc_globals_reset();
}

// The presentation layer sorts the driver's key rows where they lie (pi_load_key_tables): the
// rows handed out must be writable, and sorting them leaves the built-in table as it was.
TEST(DriverCoreRoutines, KeyRowsHandedOutMayBeSortedInPlace)
{
    wc_driver_routines_reset();
    // Both tables are tried because each operation hands out rows of its own.
    for (int operation : {PI_OP_KEY_NAMES, PI_OP_KEY_NAMES_WORDWRAP}) {
        PiKeyRow *rows = nullptr;
        const int count = wc_driver(operation, 0, &rows);
        // An ASSERT because rows + count below is a usable range only if the driver reported rows;
        // a failure code such as -1 would put the end before the start.
        ASSERT_GT(count, 0);
        // The sort moves whole rows within the memory the driver returned, so this step itself is
        // the test that the rows are writable. Being stable, it keeps rows with equal key_text in
        // the order the driver gave them.
        std::stable_sort(rows, rows + count, [](const PiKeyRow &a, const PiKeyRow &b) {
            // Compares the complete key_text array as raw bytes, so the order does not depend on a
            // terminator or on the locale.
            return std::memcmp(a.key_text, b.key_text, sizeof a.key_text) < 0;
        });
        // Must use the same comparison as the sort; a different one could reject a correctly
        // sorted table.
        EXPECT_TRUE(std::is_sorted(rows, rows + count, [](const PiKeyRow &a, const PiKeyRow &b) {
            return std::memcmp(a.key_text, b.key_text, sizeof a.key_text) < 0;
        }));
    }
    // Read through wc_key_name_table directly and not through the driver, to look at the source of
    // the rows just sorted. If the driver had handed out that table itself, the sort would have
    // rearranged it.
    const PiKeyRow *builtin = nullptr;
    wc_key_name_table(&builtin);
    EXPECT_EQ(builtin[0].logical_key, CLAPP); // the table's own order is untouched
}

} // namespace
