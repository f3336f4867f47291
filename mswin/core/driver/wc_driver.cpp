// The MS-Windows driver entry: one table over the operation codes gives, per code, the routine
// slot, the order in which the operation's argument and data reach it, and whether the driver
// answers with the routine's result or with a fixed value. The few operations that call two
// routines, choose by their argument or answer without any routine are handled before the table.
//
// A slot not yet filled answers -1: the presentation layer then sees a failure, never a success
// for work that was not done. Codes the table does not name (the operations this driver leaves
// alone, the notifications other than the splash name) answer 0.
#include "mswin/core/driver/wc_driver.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>

#include "mswin/core/driver/wc_globals.h"

namespace {

// Each value stands for one parameter list and selects one case in call_row. A value that calls a
// routine also needs a SignatureOf specialization; NONE has none, so a ROW written with NONE does
// not compile and such rows have to be built with FIXED.
enum class Pass : unsigned char {
    V,   // ()
    D,   // (data)
    A,   // (argument)
    AD,  // (argument, data)
    DA,  // (data, argument)
    NAD, // ("", argument, data)
    DK,  // (data, the row's constant)
    K,   // (the row's constant)
    NONE // no routine: the row's constant is the answer
};

// Applied only after the routine has run. A row marked ZERO or ONE still answers -1 while its slot
// is empty, because call_row returns before it looks at this value.
enum class Answer : unsigned char {
    ITS,  // the routine's result
    ZERO, // 0 whatever the routine returned
    ONE,  // 1 whatever the routine returned
};

// Maps a pass order to the function pointer type its slot must have. The primary template is left
// undefined, so an order without a specialization stops the build.
template <Pass P> struct SignatureOf;
template <> struct SignatureOf<Pass::V> { using type = WcRoutineV; };
template <> struct SignatureOf<Pass::D> { using type = WcRoutineD; };
template <> struct SignatureOf<Pass::A> { using type = WcRoutineA; };
template <> struct SignatureOf<Pass::AD> { using type = WcRoutineAD; };
template <> struct SignatureOf<Pass::DA> { using type = WcRoutineDA; };
template <> struct SignatureOf<Pass::NAD> { using type = WcRoutineNAD; };
// DK and K reuse the types of DA and A: the routine has the same parameters, and only the source
// of the number differs, the row's constant instead of the caller's argument.
template <> struct SignatureOf<Pass::DK> { using type = WcRoutineDA; };
template <> struct SignatureOf<Pass::K> { using type = WcRoutineA; };

// A row holds the place of a slot and not the routine itself, so the table can be a compile-time
// constant while the slots are filled, replaced or cleared at run time. The constant is read for
// DK, K and NONE; ROW sets it to 0 for the other orders.
struct Row {
    int code;
    std::size_t slot; // offset of the slot in WcDriverRoutines
    Pass pass;
    Answer answer;
    int constant;
};

// A row whose pass order is checked against the slot's type at compile time.
template <Pass P, typename Slot>
constexpr Row routine_row(int code, std::size_t slot, Answer answer, int constant, Slot)
{
    // The unnamed last parameter exists only to carry the slot's type. The check matters because
    // slot_at casts raw memory to the type implied by the pass order; a mismatch would call the
    // routine with the wrong parameters.
    static_assert(std::is_same_v<Slot, typename SignatureOf<P>::type>,
                  "the pass order disagrees with the routine's parameters");
    return Row{code, slot, P, answer, constant};
}

// Offset and type both come from the same member name, so they can't point at different slots. For
// example, the PI_OP_FRAME_TITLE row calls wc_frame_title(argument, data) and then answers 1
// whatever came back.
#define ROW(code, name, pass, answer)                                                           \
    routine_row<Pass::pass>(code, offsetof(WcDriverRoutines, name), Answer::answer, 0,          \
                            decltype(WcDriverRoutines::name){})
// For routines that take a fixed number where the caller's argument would go. The answer is 0 once
// the routine has run: PI_OP_FORM_SHOW calls mw_form_show(data, 5), ignores the caller's argument
// and drops the result.
#define ROWK(code, name, pass, constant)                                                        \
    routine_row<Pass::pass>(code, offsetof(WcDriverRoutines, name), Answer::ZERO, constant,     \
                            decltype(WcDriverRoutines::name){})
// Slot offset 0 is only a filler here: call_row returns the value for NONE before it reads a slot
// or the answer kind. PI_OP_FORM_ORIGIN_KNOWN, for instance, answers 1 without a call.
#define FIXED(code, value) Row{code, 0, Pass::NONE, Answer::ITS, value}

// Rows must stand in strictly ascending order of code, so a new operation goes in at its numeric
// place and not simply at the end. Several codes may share a slot, as show and hide do with
// mw_form_show. A code that special() handles must not be listed here, since its row would never
// be reached.
constexpr Row rows[] = {
    ROW(PI_OP_START, mw_startup, D, ITS),
    ROW(PI_OP_ALIAS_OPEN, wc_alias_section_open, AD, ITS),
    ROW(PI_OP_ALIAS_NEXT, wc_alias_section_next, AD, ITS),
    ROW(PI_OP_ALIAS_FREE, wc_alias_entry_free, D, ZERO),
    ROW(PI_OP_ALIAS_CLOSE, wc_alias_section_close, D, ZERO),
    ROW(PI_OP_BASIC_COLORS, wc_read_basic_colors, AD, ZERO),
    ROW(PI_OP_DEFAULT_FONT, mw_default_font_init, V, ZERO),
    ROW(PI_OP_OPTIONS, wc_read_window_options, D, ZERO),
    ROW(PI_OP_DEFAULT_CHAR_SIZE, wc_default_char_size, D, ZERO),
    ROW(PI_OP_BASIC_RGB16, wc_palette_rgb16, DA, ZERO),
    ROW(PI_OP_KEY_NAMES, wc_key_name_table, D, ITS),
    ROW(PI_OP_KEY_NAMES_WORDWRAP, wc_key_name_table_extra, D, ITS),
    ROW(PI_OP_TOOLTIP_STYLE, wc_tooltip_get_style, D, ITS),
    ROW(PI_OP_TOOLTIP_ACTIVATE, wc_tooltip_activate, A, ITS),
    ROW(PI_OP_FRAME_TITLE, wc_frame_title, AD, ONE),
    ROW(PI_OP_EVENTS, wc_event_flush, A, ITS),
    ROW(PI_OP_TIMER, wc_app_timer_set, A, ITS),
    ROW(PI_OP_PASTE_GET, mw_clipboard_paste_text, D, ITS),
    ROW(PI_OP_SELECTION_FREE, wc_edit_free_selection, D, ZERO),
    ROW(PI_OP_COPY, mw_clipboard_copy_field, D, ITS),
    ROW(PI_OP_SELECTION_GET, wc_edit_get_selection, D, ITS),
    ROW(PI_OP_SELECTION_SET, wc_edit_set_selection, D, ZERO),
    ROW(PI_OP_SELECTION_CLEAR, wc_edit_clear_selection, D, ZERO),
    ROW(PI_OP_SELECT_ALL, wc_edit_select_all, D, ZERO),
    ROW(PI_OP_DROP_GET, mw_drop_text_get, D, ITS),
    ROW(PI_OP_DROP_FREE, mw_drop_text_free, D, ZERO),
    ROW(PI_OP_FORM_ACTIVATE, mw_form_activate, D, ITS),
    ROWK(PI_OP_FORM_SHOW, mw_form_show, DK, 5), // SW_SHOW
    ROWK(PI_OP_FORM_HIDE, mw_form_show, DK, 0), // SW_HIDE
    FIXED(PI_OP_FORM_KEEP_REFUSED, 0),
    ROW(PI_OP_FORM_HAS_WINDOW, wc_form_has_window, D, ITS),
    ROW(PI_OP_FORM_POSITION, wc_form_get_position, AD, ITS),
    ROW(PI_OP_FORM_CHAR_SIZE, wc_form_char_size, D, ITS),
    ROW(PI_OP_FORM_WINDOW_SIZE, wc_form_get_window_size, D, ITS),
    ROW(PI_OP_FORM_STORED_SIZE, wc_form_get_stored_size, D, ITS),
    ROW(PI_OP_FORM_CLIENT_SIZE, wc_form_get_client_size, D, ITS),
    ROW(PI_OP_FORM_SCROLL_OFFSET, wc_form_get_scroll_offset, D, ZERO),
    ROW(PI_OP_DISPLAY_SIZE, wc_get_display_size, AD, ITS),
    ROW(PI_OP_DISPLAY_ORIGIN, wc_get_display_origin, D, ITS),
    ROW(PI_OP_FORM_MOVE, mw_form_move, D, ITS),
    ROW(PI_OP_FORM_SCROLL_TO, wc_form_scroll_to, D, ZERO),
    ROW(PI_OP_FORM_COLORS, wc_form_update_colors, D, ITS),
    ROW(PI_OP_FORM_TITLE, wc_form_set_title, D, ITS),
    ROW(PI_OP_FORM_STYLE, mw_form_update_style, D, ITS),
    ROW(PI_OP_FORM_CURSOR, wc_form_update_cursor, D, ITS),
    ROW(PI_OP_FORM_FONT, wc_form_update_font, D, ITS),
    ROW(PI_OP_FORM_SET_STORED_SIZE, wc_form_set_stored_size, D, ITS),
    ROW(PI_OP_FORM_FIT_SIZE, mw_form_fit_size, D, ITS),
    ROW(PI_OP_FORM_PLACE, wc_form_place_window, D, ITS),
    ROW(PI_OP_FORM_ICON, wc_form_update_icon, D, ITS),
    FIXED(PI_OP_FORM_ORIGIN_KNOWN, 1),
    ROW(PI_OP_FORM_3D, wc_form_update_3d, D, ITS),
    ROW(PI_OP_FORM_PIXMAP, wc_form_update_pixmap, D, ITS),
    ROW(PI_OP_FORM_RESTACK, wc_tabcard_restack_widgets, D, ZERO),
    ROW(PI_OP_FORM_PARK, mw_form_park_window, D, ZERO),
    ROW(PI_OP_FIELD_CREATE, mw_field_create, AD, ITS),
    ROW(PI_OP_FIELD_DESTROY, wc_field_destroy_window, AD, ZERO),
    ROW(PI_OP_FIELD_DATA_CREATE, wc_field_ext_create, D, ITS),
    ROW(PI_OP_FIELD_DATA_FREE, wc_field_ext_destroy, D, ZERO),
    ROW(PI_OP_ARRAY_DATA_CREATE, wc_array_data_create, D, ITS),
    ROW(PI_OP_ARRAY_DATA_FREE, wc_array_data_destroy, D, ZERO),
    ROW(PI_OP_FIELD_ROWS, wc_field_insert_delete_rows, AD, ZERO),
    ROW(PI_OP_FIELD_COMPUTE_SIZE, mw_field_compute_size, AD, ITS),
    ROW(PI_OP_FIELD_SIZE, wc_field_get_size, D, ITS),
    ROW(PI_OP_FIELD_POSITION, wc_field_get_position, AD, ITS),
    ROW(PI_OP_FIELD_SCROLL_ROWS, wc_field_get_scroll_rows, D, ITS),
    ROW(PI_OP_FIELD_ROW_HEIGHT, wc_field_get_row_height, AD, ITS),
    ROW(PI_OP_FIELD_MOVE, wc_field_move, D, ITS),
    ROW(PI_OP_FIELD_TEXT, wc_field_put_text, AD, ZERO),
    ROW(PI_OP_FIELD_SELECT, wc_field_set_selected, AD, ZERO),
    ROW(PI_OP_FIELD_FREEZE, wc_field_list_freeze, AD, ZERO),
    ROW(PI_OP_FIELD_TOP_ROW, wc_field_set_top_row, AD, ITS),
    ROW(PI_OP_FIELD_SHOW_ROW, wc_field_show_row, AD, ITS),
    ROW(PI_OP_FIELD_COLORS, wc_field_update_colors, AD, ZERO),
    ROW(PI_OP_FIELD_RESIZE, wc_field_resize, D, ITS),
    ROW(PI_OP_FIELD_KIND_UPDATE, wc_field_kind_update, D, ITS),
    FIXED(PI_OP_FIELD_416, PI_ERR_UNSUPPORTED),
    FIXED(PI_OP_FIELD_417, PI_ERR_UNSUPPORTED),
    ROW(PI_OP_FIELD_SHOW, wc_field_show, AD, ITS),
    ROW(PI_OP_FIELD_UNHIDE, wc_field_unhide, D, ITS),
    ROW(PI_OP_OPTMENU_LIST, wc_optmenu_show_list, AD, ITS),
    ROW(PI_OP_OPTMENU_SELECT, wc_optmenu_set_selection, AD, ITS),
    FIXED(PI_OP_FIELD_CHANGE_SUPPORTED, 0),
    ROW(PI_OP_FIELD_REFRESH_TEXT, wc_field_refresh_text, AD, ZERO),
    ROW(PI_OP_FIELD_READONLY, wc_field_set_readonly, AD, ITS),
    ROW(PI_OP_FIELD_ATTRS_CHANGED, wc_field_kind_update_attrs, D, ITS),
    ROW(PI_OP_FIELD_FREEZE_2, wc_field_list_freeze, AD, ZERO),
    ROW(PI_OP_GRID_CELL_REPAINT, wc_grid_invalidate_cell, D, ZERO),
    ROW(PI_OP_LIST_SELECTION, wc_list_get_selection, AD, ZERO),
    ROW(PI_OP_WRAP_REPLACE, wc_wrap_replace_text, D, ZERO),
    ROW(PI_OP_FIELD_SCROLL_POS, wc_field_sync_scroll_pos, AD, ITS),
    ROW(PI_OP_LABEL_CREATE, wc_label_create, D, ITS),
    ROW(PI_OP_LABEL_DESTROY, wc_label_destroy, AD, ZERO),
    ROW(PI_OP_LABEL_DATA_CREATE, wc_label_data_create, D, ITS),
    ROW(PI_OP_LABEL_DATA_FREE, wc_label_data_destroy, AD, ZERO),
    ROW(PI_OP_LABEL_SIZE, wc_label_get_size, D, ITS),
    ROW(PI_OP_LABEL_POSITION, wc_label_get_position, D, ITS),
    ROW(PI_OP_LABEL_MOVE, wc_label_move, D, ITS),
    ROW(PI_OP_LABEL_UPDATE, wc_label_update, D, ITS),
    ROW(PI_OP_GRAPH_CREATE, wc_graph_create_object, AD, ITS),
    ROW(PI_OP_GRAPH_WINDOW, wc_graph_create_window, AD, ITS),
    ROW(PI_OP_GRAPH_DESTROY, wc_graph_destroy_object, AD, ZERO),
    ROW(PI_OP_GRAPH_BORDER, wc_graph_border_width, D, ITS),
    ROW(PI_OP_GRAPH_RECT, wc_graph_set_rect, AD, ITS),
    ROW(PI_OP_GRAPH_APPLY, wc_graph_apply_changes, D, ITS),
    ROW(PI_OP_GRAPH_GEOMETRY, wc_graph_get_geometry, D, ITS),
    ROW(PI_OP_FIELD_GRAPH_CREATE, wc_graph_create_field_object, D, ITS),
    ROW(PI_OP_FIELD_GRAPH_DESTROY, wc_graph_destroy_field_object, D, ZERO),
    ROW(PI_OP_FIELD_ORIGIN, wc_field_get_origin, D, ITS),
    ROW(PI_OP_FIELD_GRAPH_RECT, wc_graph_set_field_rect, D, ITS),
    ROW(PI_OP_POPUP_MENU, mw_popup_menu_show, AD, ITS),
    ROW(PI_OP_TOOLBAR_CREATE, mw_toolbar_create, D, ZERO),
    ROW(PI_OP_TOOLBAR_DESTROY, mw_toolbar_destroy, D, ZERO),
    ROW(PI_OP_TOOLBAR_SET_CURRENT, mw_toolbar_set_current, D, ZERO),
    ROW(PI_OP_TOOLBAR_ADD, mw_toolbar_add_button, D, ZERO),
    ROW(PI_OP_TOOLBAR_REMOVE, mw_toolbar_remove_button, D, ZERO),
    ROW(PI_OP_TOOLBAR_UPDATE, mw_toolbar_update_button, D, ZERO),
    ROW(PI_OP_TOOLBAR_IDLE, mw_toolbar_idle_update, V, ZERO),
    ROW(PI_OP_MENU_DELETE_ITEM, wc_menu_delete_item, D, ZERO),
    ROW(PI_OP_MENU_DESTROY, wc_menu_destroy, AD, ZERO),
    ROW(PI_OP_MENU_INSERT, wc_menu_insert_item, D, ITS),
    ROW(PI_OP_MENUBAR_SET, wc_menu_set_menubar, D, ZERO),
    ROW(PI_OP_MENU_CHANGE, wc_menu_change_item, D, ZERO),
    ROW(PI_OP_TOOLBAR_OPTIONS, mw_toolbar_set_flags, A, ZERO),
    ROW(PI_OP_TOOLBAR_GET, mw_toolbar_get_setting, NAD, ITS),
    ROW(PI_OP_TOOLBAR_SET, mw_toolbar_set_setting, NAD, ITS),
    ROW(PI_OP_STATUS_TEXT, wc_statusline_set_text, AD, ITS),
    ROWK(PI_OP_STATUS_LAYOUT, wc_statusline_layout, K, 1),
    ROW(PI_OP_MSGBOX, wc_message_box, AD, ZERO),
    ROW(PI_OP_CARET_RECT, wc_caret_get_rect, D, ITS),
    ROW(PI_OP_CARET_DESTROY, wc_caret_destroy, A, ITS),
    ROW(PI_OP_CARET_STATE, wc_caret_ignore, A, ITS),
    ROW(PI_OP_CARET_PLACE, wc_caret_place, AD, ITS),
    ROW(PI_OP_SPAWN, wc_spawn_command, DA, ITS),
    ROW(PI_OP_BELL, wc_bell, V, ZERO),
    ROW(PI_OP_FILE_BOX, mw_file_box, AD, ITS),
    ROW(PI_OP_UNITS_TO_PIXELS, mw_units_to_pixels, AD, ITS),
    ROW(PI_OP_WAIT_CURSOR, wc_cursor_set_wait, A, ITS),
    ROW(PI_OP_BUTTON_DEFAULT, wc_button_set_default, AD, ITS),
    ROW(PI_OP_WIDGET_ENABLE, wc_button_enable, AD, ITS),
    ROW(PI_OP_CLIENT_ORIGIN, wc_get_mdi_client_origin, D, ITS),
    ROW(PI_OP_COLOR_NAME_VALID, wc_color_name_valid, D, ITS),
    ROW(PI_OP_HELP_SHOW, mw_html_help, D, ITS),
    ROW(PI_OP_HELP_HOOK, wc_help_hook_record, D, ITS),
    ROW(PI_OP_POINT_TO_CELL, wc_point_to_cell, D, ZERO),
    ROW(PI_OP_FONT_ENUM, wc_font_enumerate, AD, ITS),
    ROW(PI_OP_FONT_NORMALIZE, wc_font_normalize, AD, ITS),
    ROW(PI_OP_WRAP_LINE_BOUNDS, wc_wrap_line_bounds, AD, ITS),
    ROW(PI_OP_WRAP_MOVE_LINES, wc_wrap_offset_by_lines, AD, ITS),
    ROW(PI_OP_SYSTEM_ID, mw_window_system_id, V, ITS),
    ROW(PI_OP_CHART_METAFILE, wc_chart_export_metafile, DA, ITS),
    ROW(PI_OP_HELP_CURSOR, wc_cursor_set_help, A, ITS),
    ROW(PI_OP_FOLDER_BOX, mw_folder_box, D, ITS),
    ROW(PI_OP_GRID_ROWS, wc_grid_insert_delete_rows, AD, ZERO),
    ROW(PI_OP_GRID_TOP_ROW, wc_grid_scroll_to_row, AD, ZERO),
    ROW(PI_OP_GRID_EDIT, wc_grid_start_edit, D, ZERO),
    ROW(PI_OP_GRID_CELL_RECT, wc_grid_cell_rect, AD, ZERO),
    ROW(PI_OP_CHART_DRAW, wc_chart_draw, AD, ITS),
    ROW(PI_OP_CHARTS_SUPPORTED, wc_chart_available, V, ITS),
    ROW(PI_OP_GRAPH_COLORS, wc_graph_color_request, D, ITS),
    ROW(PI_OP_SPLITTER_PANES, wc_splitter_build_panes, D, ITS),
    ROW(PI_OP_SPLITTER_RELEASE, wc_splitter_release_panes, AD, ZERO),
    ROW(PI_OP_SPLITTER_CREATE, wc_splitter_create, D, ITS),
    ROW(PI_OP_SPLITTER_DESTROY, wc_splitter_destroy, D, ZERO),
    ROW(PI_OP_SPLITTER_HIT, wc_splitter_hit_pane, D, ITS),
    ROW(PI_OP_SPLITTER_RELAYOUT, wc_splitter_relayout_all, D, ZERO),
    ROW(PI_OP_SPLITTER_SYNC, wc_splitter_sync_sizes, D, ITS),
    ROW(PI_OP_SPLITTER_APPLY, wc_splitter_apply_sizes, D, ITS),
    ROW(PI_NOTE_SPLASH_NAME, mw_intro_pixmap_name, D, ITS),
};

#undef ROW
#undef ROWK
#undef FIXED

// Compares each row with the one before it. Equal codes fail as well as descending ones, so a code
// entered twice is also caught when building.
constexpr bool sorted_by_code()
{
    for (std::size_t i = 1; i < std::size(rows); i++)
        if (rows[i - 1].code >= rows[i].code)
            return false;
    return true;
}
// Without this order the search could miss a row that exists, and wc_driver would answer 0 as if
// the operation were one it leaves alone.
static_assert(sorted_by_code(), "rows are looked up by binary search");

// The single set of slots that every driver call reads. A null slot means the routine has not been
// supplied.
WcDriverRoutines routines;
// Tells a table that was never filled from one in use. It goes up on the first reset and stays up,
// so lazy filling happens once and later changes to slots are kept.
bool routines_ready = false;

// Reads the function pointer stored at a byte offset in the table. F must be exactly the slot's
// declared type; nothing is checked here, and callers rely on the compile-time check made when the
// row was built.
template <typename F> F slot_at(std::size_t offset)
{
    return *reinterpret_cast<F *>(reinterpret_cast<char *>(&routines) + offset);
}

// Callers can't tell this value from a routine's own -1, and PI_OP_TIMER_PENDING uses -1 for a
// plain yes, so its meaning depends on the operation.
constexpr int kNotBuilt = -1;

// Works in two steps: the pass order picks the slot's type and the arguments, then the answer kind
// decides what the caller sees. Each case tests its slot for null before calling, so an empty slot
// leaves through kNotBuilt and skips the second step.
int call_row(const Row &row, intptr_t argument, void *data)
{
    int result = 0;
    switch (row.pass) {
    case Pass::NONE:
        return row.constant;
    case Pass::V: {
        auto routine = slot_at<WcRoutineV>(row.slot);
        if (!routine)
            return kNotBuilt;
        result = routine();
        break;
    }
    case Pass::D: {
        auto routine = slot_at<WcRoutineD>(row.slot);
        if (!routine)
            return kNotBuilt;
        result = routine(data);
        break;
    }
    // Both orders use the same one-number signature, so they share a slot read and differ only in
    // which number is handed over.
    case Pass::A:
    case Pass::K: {
        auto routine = slot_at<WcRoutineA>(row.slot);
        if (!routine)
            return kNotBuilt;
        // For PI_OP_STATUS_LAYOUT this is wc_statusline_layout(1), whatever argument came in; for
        // PI_OP_BELL's neighbours with order A, such as PI_OP_WAIT_CURSOR, it is the caller's
        // argument.
        result = routine(row.pass == Pass::K ? row.constant : argument);
        break;
    }
    case Pass::AD: {
        auto routine = slot_at<WcRoutineAD>(row.slot);
        if (!routine)
            return kNotBuilt;
        result = routine(argument, data);
        break;
    }
    case Pass::DA:
    case Pass::DK: {
        auto routine = slot_at<WcRoutineDA>(row.slot);
        if (!routine)
            return kNotBuilt;
        // The data comes first here, the reverse of AD. PI_OP_FORM_HIDE passes its constant 0,
        // while PI_OP_SPAWN passes the caller's argument.
        result = routine(data, row.pass == Pass::DK ? row.constant : argument);
        break;
    }
    case Pass::NAD: {
        auto routine = slot_at<WcRoutineNAD>(row.slot);
        if (!routine)
            return kNotBuilt;
        result = routine("", argument, data);
        break;
    }
    }
    // Reached only when a routine was called. ZERO and ONE hide its return value, so a failure
    // reported by such a routine does not reach the caller of the driver.
    switch (row.answer) {
    case Answer::ITS:
        return result;
    case Answer::ZERO:
        return 0;
    case Answer::ONE:
        return 1;
    }
    // The switch above returns for every named answer kind; this return covers a value outside the
    // enumeration.
    return result;
}

// PI_OP_TABCARD: the argument chooses; sub-operations 0, 1 and 3 get the pair (index, card)
// with the card first.
int tabcard(intptr_t sub, void *data)
{
    const WcDriverRoutines &r = routines;
    // The cast is made before the sub-operation is known. Only insert, delete and move read the
    // data as this record; the others pass the raw pointer on.
    auto *pair = static_cast<PiTabCardRecord *>(data);
    // Turns the record around into (card, index) for the routine and drops its result. The slot is
    // tested before the record: an empty slot answers -1 even with null data, and a filled slot
    // with null data answers 0 without a call.
    auto card_and_index = [&](WcRoutineDA routine) {
        if (!routine)
            return kNotBuilt;
        if (!pair)
            return 0;
        routine(pair->card, pair->tab_index);
        return 0;
    };
    // 6: the deck's graphics object is marked changed.
    auto mark_deck = [&]() {
        // Both routines are required before either is called, so the graphics object is not looked
        // up when it could not be marked.
        if (!r.wc_tabcard_deck_graph || !r.pi_graph_mark_dirty)
            return kNotBuilt;
        // The lookup gets PI_TAB_CARD_DIRTY even when the caller asked for PI_TAB_CARD_STATE,
        // because both sub-operations share this step.
        void *graph = r.wc_tabcard_deck_graph(PI_TAB_CARD_DIRTY, data);
        // No graphics object means there is nothing to mark, which still counts as done and
        // answers 0.
        if (graph)
            r.pi_graph_mark_dirty(graph, WC_TABCARD_DIRTY_BIT);
        return 0;
    };
    switch (sub) {
    case PI_TAB_INSERT:
        return card_and_index(r.wc_tabcard_insert);
    case PI_TAB_DELETE:
        return card_and_index(r.wc_tabcard_delete);
    case PI_TAB_MOVE:
        return card_and_index(r.wc_tabcard_move);
    case PI_TAB_SELECT:
        if (!r.wc_tabcard_select)
            return kNotBuilt;
        r.wc_tabcard_select(data);
        return 0;
    case PI_TAB_HIT:
        // The only sub-operation that hands back its routine's own result; the other ones answer 0
        // once their routines have run.
        return r.wc_tabcard_hit_test ? r.wc_tabcard_hit_test(data) : kNotBuilt;
    case PI_TAB_CARD_STATE:
        if (!r.wc_tabcard_card_objects || !r.wc_tabcard_show_hide_objects)
            return kNotBuilt;
        // The objects found for the card go straight into the show-or-hide routine. Only after
        // that is the deck marked changed, and the marking step supplies the answer.
        r.wc_tabcard_show_hide_objects(r.wc_tabcard_card_objects(PI_TAB_CARD_STATE, data));
        return mark_deck();
    case PI_TAB_CARD_DIRTY:
        return mark_deck();
    case PI_TAB_CARD_SHOW:
        if (!r.wc_tabcard_show_card_widgets)
            return kNotBuilt;
        r.wc_tabcard_show_card_widgets(data);
        return 0;
    // An unknown sub-operation answers 0, just as an unknown operation code does in wc_driver.
    default:
        return 0;
    }
}

// The operations that call two routines, read state, or choose a routine by their argument.
bool special(int operation, intptr_t argument, void *data, int *answer)
{
    const WcDriverRoutines &r = routines;
    // A handled case must both write the answer and return true. The default leaves the answer
    // untouched and returns false, which sends wc_driver on to the table.
    switch (operation) {
    case PI_OP_QUIT:
        if (!r.mw_request_quit)
            *answer = kNotBuilt;
        else {
            r.mw_request_quit();
            // This second routine is optional: it runs after the quit request if its slot is
            // filled, and an empty slot does not change the answer of 0.
            if (r.wc_chart_init)
                r.wc_chart_init();
            *answer = 0;
        }
        return true;
    case PI_OP_TIMER_PENDING: {
        // A missing timer record and an id of 0 both count as no timer and answer 0. The -1 here
        // means that a timer is set, not that a routine is absent.
        const WcAppTimer *timer = wc_globals()->timer;
        *answer = timer && timer->id != 0 ? -1 : 0;
        return true;
    }
    case PI_OP_FORM_CREATE:
        // Both slots are tested before the first call, so no record is created when there is no
        // routine to make the window. A non-zero result from the record step becomes the answer
        // and the window step is skipped.
        if (!r.mw_form_data_create || !r.wc_form_create_window)
            *answer = kNotBuilt;
        else {
            // Without its window-layer record no window is made.
            const int first = r.mw_form_data_create(data);
            *answer = first != 0 ? first : r.wc_form_create_window(data);
        }
        return true;
    case PI_OP_FORM_DESTROY:
        if (!r.mw_form_destroy_window || !r.wc_form_data_destroy)
            *answer = kNotBuilt;
        else {
            // The reverse of creation: the window goes first, while its record still exists, and
            // the record is freed after it. Both results are dropped.
            r.mw_form_destroy_window(data);
            r.wc_form_data_destroy(data);
            *answer = 0;
        }
        return true;
    case PI_OP_CHARTS_CHANGED:
        if (!r.pi_form_of || !r.wc_chart_mark_all_changed)
            *answer = kNotBuilt;
        else {
            // When no form is found for the data, nothing is marked and the operation still
            // answers 0.
            if (void *form = r.pi_form_of(10, data))
                r.wc_chart_mark_all_changed(form);
            *answer = 0;
        }
        return true;
    // Given data, the answer is 0 before the slot is even tested, so an empty slot is reported
    // only for the global line.
    case PI_OP_STATUS_PAINT:
        // Only the global status line is painted at once; a form's own waits for its repaint.
        if (data)
            *answer = 0;
        else if (!r.wc_statusline_paint_now)
            *answer = kNotBuilt;
        else {
            r.wc_statusline_paint_now();
            *answer = 0;
        }
        return true;
    case PI_OP_NATURAL_SIZE: {
        // A null routine can mean two things here: an argument other than 2 or 8, or an empty slot
        // for one of those two.
        WcRoutineD routine = argument == 2   ? r.wc_field_natural_size
                             : argument == 8 ? r.wc_label_natural_size
                                             : nullptr;
        // Separates the two meanings by testing the argument again. Argument 5 answers 0 as not
        // applicable, while argument 8 with an empty label slot answers -1.
        if (argument != 2 && argument != 8)
            *answer = 0;
        else
            *answer = routine ? routine(data) : kNotBuilt;
        return true;
    }
    // Answered from the argument alone, without any slot: 4 gives 1 and every other value gives 0.
    case PI_OP_DRIVER_DRAWS_KIND:
        *answer = argument == 4 ? 1 : 0;
        return true;
    // The argument is the sub-operation, and each one has its own slots and its own rule for the
    // answer.
    case PI_OP_TABCARD:
        *answer = tabcard(argument, data);
        return true;
    default:
        return false;
    }
}

} // namespace

// Gives out the live table, so a routine stored through the pointer is used from the next driver
// call on. The table is filled before it is handed out; otherwise the first driver call would
// reset it and wipe what had just been stored.
WcDriverRoutines *wc_driver_routines(void)
{
    if (!routines_ready)
        wc_driver_routines_reset();
    return &routines;
}

// Returns to the starting state: slots set from elsewhere are lost and have to be stored again
// afterwards. Pointers obtained earlier stay valid, since the same object is overwritten in place.
void wc_driver_routines_reset(void)
{
    routines = WcDriverRoutines{};
    // Raised before the fill, so that a call to wc_driver_routines() made during the fill would
    // get the table back instead of starting another reset.
    routines_ready = true;
    wc_driver_fill_core(&routines);
}

// Tries the special operations first, then the table, and answers 0 when neither knows the code.
// The meaning of argument and data depends on the operation; they are passed on without being
// checked here.
int wc_driver(int operation, intptr_t argument, void *data)
{
    // Makes the driver usable without a set-up call: whichever comes first, this function or
    // wc_driver_routines(), fills the slots.
    if (!routines_ready)
        wc_driver_routines_reset();
    int answer = 0;
    if (special(operation, argument, data, &answer))
        return answer;
    const Row *end = std::end(rows);
    // Finds the first row whose code is not below the operation. With codes 10, 12 and 15, for
    // example, a search for 12 stops on its own row and a search for 13 stops on 15.
    const Row *row = std::lower_bound(std::begin(rows), end, operation,
                                      [](const Row &a, int code) { return a.code < code; });
    // The end test must come first, because a code above the last row yields a position that can't
    // be read. The second test rejects a code that falls in a gap, where the search stopped on the
    // next higher row.
    if (row == end || row->code != operation)
        return 0;
    return call_row(*row, argument, data);
}
