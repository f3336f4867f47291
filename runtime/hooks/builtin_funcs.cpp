// The runtime's own script-callable functions (function list 20).
//
// One row per function, each naming the script prototype and the C function behind it; the
// result kind decides the options byte. A row is added together with the function it names:
// no row may point at a function that does not really do its work. Rows keep the order of
// their result groups (string, double, none, int) so that an addition lands in one place.
#include "foundation/hooks/hooks_internal.h"
#include "runtime/hooks/builtin_funcs.h"
#include "manager/messages/help_screens.h"
#include "manager/widgets/option_menu.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_texts.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_open.h"
#include "vnt/sm_os.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_kept.h"
#include "vnt/sm_fio.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_statbar.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_mouse.h"
#include "vnt/sm_mswin.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_setup.h"

#include <iterator>
#include <vector>

namespace {

// Scripts call sm_flush for its effect; its answer is the runtime's.
void flush_display() { sm_flush(); }

// The macro sets a row's result kind, not its place: sm_sb_push and sm_sb_pop are VOID_FN rows
// kept among the int ones, beside the other sm_sb_ functions. The script's name and the C function
// may differ, and three rows depend on it: sm_pset runs sm_pset_script, sm_msgread runs
// sm_msgread_script, and sm_flush runs flush_display, which drops the answer so that the row can
// be a VOID_FN. The letters in brackets give the arguments in order, so sm_calc(i,i,s) passes two
// integers and then a text; change them together with the C signature.
const FuncEntry kLibFunctions[] = {
    // String results
    STR_FN("sm_pinquire(i)", sm_pinquire),
    STR_FN("sm_pset(i,s)", sm_pset_script),
    STR_FN("sm_mus_form()", sm_mus_form),
    STR_FN("sm_name(i)", sm_name),
    STR_FN("sm_msg_get(i)", sm_msg_get),
    STR_FN("sm_msgfind(i)", sm_msgfind),
    STR_FN("sm_soption(i,s)", sm_soption),
    STR_FN("sm_sb_gettext(i)", sm_sb_gettext),
    STR_FN("sm_fio_gets(i,i)", sm_fio_gets),
    STR_FN("sm_fi_path(s)", sm_fi_path),
    STR_FN("sm_menu_get_str(i,s,s,i)", sm_menu_get_str),
    STR_FN("sm_mnitem_get_str(i,s,s,i,i)", sm_mnitem_get_str),
    STR_FN("sm_n_mnitem_get_str(i,s,s,s,i)", sm_n_mnitem_get_str),
    STR_FN("sm_inst_script(i)", sm_inst_script),
    // Double results
    // No result
    VOID_FN("sm_d_msg_line(s,i)", sm_d_msg_line),
    VOID_FN("sm_setbkstat(s,i)", sm_setbkstat),
    VOID_FN("sm_setstatus(i)", sm_setstatus),
    VOID_FN("sm_bel()", sm_bel),
    VOID_FN("sm_c_off()", sm_c_off),
    VOID_FN("sm_c_on()", sm_c_on),
    VOID_FN("sm_c_vis(i)", sm_c_vis),
    VOID_FN("sm_cancel(i)", sm_cancel),
    VOID_FN("sm_flush()", flush_display),
    VOID_FN("sm_m_flush()", sm_m_flush),
    VOID_FN("sm_rescreen()", sm_rescreen),
    VOID_FN("sm_setsibling()", sm_setsibling),
    VOID_FN("sm_sibling(i)", sm_sibling),
    VOID_FN("sm_viewport(i,i,i,i,i,i)", sm_viewport),
    VOID_FN("sm_backtab()", sm_backtab),
    VOID_FN("sm_last()", sm_last),
    VOID_FN("sm_list_objects_end(i)", sm_list_objects_end),
    VOID_FN("sm_msg(i,i,s)", sm_msg),
    VOID_FN("sm_nl()", sm_nl),
    VOID_FN("sm_set_help()", sm_set_help),
    VOID_FN("sm_shrink_to_fit()", sm_shrink_to_fit),
    VOID_FN("sm_tab()", sm_tab),
    // Int results
    INT_FN("sm_option(i,i)", sm_option),
    INT_FN("sm_mnscript_load(i,s)", sm_mnscript_load),
    INT_FN("sm_mnscript_unload(i,s)", sm_mnscript_unload),
    INT_FN("sm_menu_create(i,s,s)", sm_menu_create),
    INT_FN("sm_menu_change(i,s,s,i,i,s)", sm_menu_change),
    INT_FN("sm_menu_get_int(i,s,s,i)", sm_menu_get_int),
    INT_FN("sm_menu_delete(i,s,s)", sm_menu_delete),
    INT_FN("sm_mnitem_create(i,s,s,i,i,s)", sm_mnitem_create),
    INT_FN("sm_mnitem_get_int(i,s,s,i,i)", sm_mnitem_get_int),
    INT_FN("sm_n_mnitem_get_int(i,s,s,s,i)", sm_n_mnitem_get_int),
    INT_FN("sm_mnitem_delete(i,s,s,i)", sm_mnitem_delete),
    INT_FN("sm_n_mnitem_delete(i,s,s,s)", sm_n_mnitem_delete),
    INT_FN("sm_menu_install(i,i,s,s)", sm_menu_install),
    INT_FN("sm_menu_remove(i)", sm_menu_remove),
    INT_FN("sm_popup_at_cur()", sm_popup_at_cur),
    INT_FN("sm_menu_bar_error()", sm_menu_bar_error),
    INT_FN("sm_mnitem_change_i_app(s,s,i,i,i)", sm_mnitem_change_i_app),
    INT_FN("sm_mnitem_change_s_app(s,s,i,i,s)", sm_mnitem_change_s_app),
    INT_FN("sm_n_mnitem_change_i_app(s,s,s,i,i)", sm_n_mnitem_change_i_app),
    INT_FN("sm_n_mnitem_change_s_app(s,s,s,i,s)", sm_n_mnitem_change_s_app),
    INT_FN("sm_mnitem_change_i_screen(s,s,i,i,i)", sm_mnitem_change_i_screen),
    INT_FN("sm_mnitem_change_s_screen(s,s,i,i,s)", sm_mnitem_change_s_screen),
    INT_FN("sm_n_mnitem_change_i_screen(s,s,s,i,i)", sm_n_mnitem_change_i_screen),
    INT_FN("sm_n_mnitem_change_s_screen(s,s,s,i,s)", sm_n_mnitem_change_s_screen),
    INT_FN("sm_mnitem_change_i_field(s,s,i,i,i)", sm_mnitem_change_i_field),
    INT_FN("sm_mnitem_change_s_field(s,s,i,i,s)", sm_mnitem_change_s_field),
    INT_FN("sm_n_mnitem_change_i_field(s,s,s,i,i)", sm_n_mnitem_change_i_field),
    INT_FN("sm_n_mnitem_change_s_field(s,s,s,i,s)", sm_n_mnitem_change_s_field),
    INT_FN("sm_mnitem_change_i_any(s,s,i,i,i)", sm_mnitem_change_i_any),
    INT_FN("sm_mnitem_change_s_any(s,s,i,i,s)", sm_mnitem_change_s_any),
    INT_FN("sm_n_mnitem_change_i_any(s,s,s,i,i)", sm_n_mnitem_change_i_any),
    INT_FN("sm_n_mnitem_change_s_any(s,s,s,i,s)", sm_n_mnitem_change_s_any),
    INT_FN("sm_bkrect(i,i,i,i,i)", sm_bkrect),
    INT_FN("sm_close_window()", sm_close_window),
    INT_FN("sm_close_screen()", sm_close_screen),
    INT_FN("sm_l_at_cur(i,s)", sm_l_at_cur),
    INT_FN("sm_r_at_cur(s)", sm_r_at_cur),
    INT_FN("sm_qfilebox(s,s,s,s,i)", sm_qfilebox),
    INT_FN("sm_l_form(i,s)", sm_l_form),
    INT_FN("sm_r_form(s)", sm_r_form),
    INT_FN("sm_resize(i,i)", sm_resize),
    INT_FN("sm_wcount()", sm_wcount),
    INT_FN("sm_wdeselect()", sm_wdeselect),
    INT_FN("sm_l_window(i,s,i,i)", sm_l_window),
    INT_FN("sm_r_window(s,i,i)", sm_r_window),
    INT_FN("sm_wrotate(i)", sm_wrotate),
    INT_FN("sm_wselect(i)", sm_wselect),
    INT_FN("sm_n_wselect(s)", sm_n_wselect),
    INT_FN("sm_inquire(i)", sm_inquire),
    INT_FN("sm_iset(i,i)", sm_iset),
    INT_FN("sm_ms_inquire(i)", sm_ms_inquire),
    INT_FN("sm_gp_inquire(s,i)", sm_gp_inquire),
    INT_FN("sm_isalnum(i)", sm_isalnum),
    INT_FN("sm_isalpha(i)", sm_isalpha),
    INT_FN("sm_iscntrl(i)", sm_iscntrl),
    INT_FN("sm_islower(i)", sm_islower),
    INT_FN("sm_ispunct(i)", sm_ispunct),
    INT_FN("sm_isupper(i)", sm_isupper),
    INT_FN("sm_tolower(i)", sm_tolower),
    INT_FN("sm_toupper(i)", sm_toupper),
    INT_FN("sm_slib_error()", sm_slib_error),
    INT_FN("sm_slib_install(s,i,i)", sm_slib_install),
    INT_FN("sm_slib_load(s)", sm_slib_load),
    INT_FN("sm_msg_set(i,s)", sm_msg_set),
    INT_FN("sm_msg_hastype(i)", sm_msg_hastype),
    INT_FN("sm_n_msg_read(s,i,i,s)", sm_n_msg_read),
    INT_FN("sm_d_msg_read(s,i,i)", sm_d_msg_read),
    INT_FN("sm_msg_del(i)", sm_msg_del),
    // A script's text is no memory image and no open stream: those modes are refused.
    INT_FN("sm_msgread(s,i,i,s)", sm_msgread_script),
    INT_FN("sm_mwindow(s,i,i)", sm_mwindow),
    INT_FN("sm_l_open(s)", sm_l_open),
    INT_FN("sm_l_open_syslib(s)", sm_l_open_syslib),
    INT_FN("sm_l_close(i)", sm_l_close),
    INT_FN("sm_list_objects_start(i)", sm_list_objects_start),
    INT_FN("sm_list_objects_next(i)", sm_list_objects_next),
    INT_FN("sm_list_objects_count(i)", sm_list_objects_count),
    INT_FN("sm_prop_id(s)", sm_prop_id),
    INT_FN("sm_prop_id_app()", sm_prop_id_app),
    INT_FN("sm_prop_id_screen(s,i)", sm_prop_id_screen),
    INT_FN("sm_prop_id_screen_num(i)", sm_prop_id_screen_num),
    INT_FN("sm_prop_id_widget(i,s)", sm_prop_id_widget),
    INT_FN("sm_prop_id_widget_num(i,i)", sm_prop_id_widget_num),
    INT_FN("sm_prop_id_element(i,s)", sm_prop_id_element),
    INT_FN("sm_prop_id_element_num(i,i)", sm_prop_id_element_num),
    INT_FN("sm_size_of_array(i)", sm_size_of_array),
    INT_FN("sm_n_size_of_array(s)", sm_n_size_of_array),
    INT_FN("sm_max_occur(i)", sm_max_occur),
    INT_FN("sm_n_max_occur(s)", sm_n_max_occur),
    INT_FN("sm_num_occurs(i)", sm_num_occurs),
    INT_FN("sm_n_num_occurs(s)", sm_n_num_occurs),
    INT_FN("sm_clear_array(i)", sm_clear_array),
    INT_FN("sm_n_clear_array(s)", sm_n_clear_array),
    INT_FN("sm_1clear_array(i)", sm_1clear_array),
    INT_FN("sm_n_1clear_array(s)", sm_n_1clear_array),
    INT_FN("sm_o_ioccur(i,i,i)", sm_o_ioccur),
    INT_FN("sm_i_ioccur(s,i,i)", sm_i_ioccur),
    INT_FN("sm_o_doccur(i,i,i)", sm_o_doccur),
    INT_FN("sm_i_doccur(s,i,i)", sm_i_doccur),
    INT_FN("sm_copyarray(i,i)", sm_copyarray),
    INT_FN("sm_n_copyarray(s,s)", sm_n_copyarray),
    INT_FN("sm_ww_length(i)", sm_ww_length),
    INT_FN("sm_n_ww_length(s)", sm_n_ww_length),
    INT_FN("sm_ww_write(i,s,i)", sm_ww_write),
    INT_FN("sm_n_ww_write(s,s,i)", sm_n_ww_write),
    INT_FN("sm_sh_off()", sm_sh_off),
    INT_FN("sm_disp_off()", sm_disp_off),
    INT_FN("sm_t_scroll(i)", sm_t_scroll),
    INT_FN("sm_sc_max(i,i)", sm_sc_max),
    INT_FN("sm_sb_insert(i,i,i)", sm_sb_insert),
    INT_FN("sm_sb_delete(i)", sm_sb_delete),
    INT_FN("sm_sb_format(i,s)", sm_sb_format),
    INT_FN("sm_sb_settext(i,s)", sm_sb_settext),
    VOID_FN("sm_sb_push()", sm_sb_push),
    VOID_FN("sm_sb_pop()", sm_sb_pop),
    INT_FN("sm_n_sc_max(s,i)", sm_n_sc_max),
    INT_FN("sm_rscroll(i,i)", sm_rscroll),
    INT_FN("sm_obj_sort(i,i)", sm_obj_sort),
    INT_FN("sm_obj_sort_auto(i)", sm_obj_sort_auto),
    INT_FN("sm_n_rscroll(s,i)", sm_n_rscroll),
    INT_FN("sm_ascroll(i,i)", sm_ascroll),
    INT_FN("sm_n_ascroll(s,i)", sm_n_ascroll),
    INT_FN("sm_next_sync(i)", sm_next_sync),
    INT_FN("sm_home()", sm_home),
    INT_FN("sm_gofield(i)", sm_gofield),
    INT_FN("sm_o_gofield(i,i)", sm_o_gofield),
    INT_FN("sm_n_gofield(s)", sm_n_gofield),
    INT_FN("sm_e_gofield(s,i)", sm_e_gofield),
    INT_FN("sm_i_gofield(s,i)", sm_i_gofield),
    INT_FN("sm_off_gofield(i,i)", sm_off_gofield),
    INT_FN("sm_o_off_gofield(i,i,i)", sm_o_off_gofield),
    INT_FN("sm_n_off_gofield(s,i)", sm_n_off_gofield),
    INT_FN("sm_e_off_gofield(s,i,i)", sm_e_off_gofield),
    INT_FN("sm_i_off_gofield(s,i,i)", sm_i_off_gofield),
    INT_FN("sm_fset(i,i,i)", sm_fset),
    INT_FN("sm_o_fset(i,i,i,i)", sm_o_fset),
    INT_FN("sm_n_fset(s,i,i)", sm_n_fset),
    INT_FN("sm_e_fset(s,i,i,i)", sm_e_fset),
    INT_FN("sm_i_fset(s,i,i,i)", sm_i_fset),
    INT_FN("sm_obj_delete_id(i)", sm_obj_delete_id),
    INT_FN("sm_obj_delete(s)", sm_obj_delete),
    INT_FN("sm_obj_copy_id(i,i)", sm_obj_copy_id),
    INT_FN("sm_obj_copy(s,s)", sm_obj_copy),
    INT_FN("sm_issv(s)", sm_issv),
    INT_FN("sm_load_screen(s)", sm_load_screen),
    INT_FN("sm_unload_screen(s)", sm_unload_screen),
    INT_FN("sm_shell(s,i)", sm_shell),
    INT_FN("sm_query_msg(s)", sm_query_msg),
    INT_FN("sm_calc(i,i,s)", sm_calc),
    INT_FN("sm_fio_open(s,s)", sm_fio_open),
    INT_FN("sm_fio_close(i)", sm_fio_close),
    INT_FN("sm_fio_puts(s,i)", sm_fio_puts),
    INT_FN("sm_fio_putc(i,i)", sm_fio_putc),
    INT_FN("sm_fio_getc(i)", sm_fio_getc),
    INT_FN("sm_fio_rewind(i)", sm_fio_rewind),
    INT_FN("sm_fio_error()", sm_fio_error),
    INT_FN("sm_fio_error_set(i)", sm_fio_error_set),
    INT_FN("sm_fio_f2a(s,s)", sm_fio_f2a),
    INT_FN("sm_fio_a2f(s,s)", sm_fio_a2f),
    INT_FN("sm_fio_editor(s)", sm_fio_editor),
    INT_FN("sm_mouse_divisors(i,i)", sm_mouse_divisors),
    INT_FN("sm_winsize()", sm_winsize),
    INT_FN("sm_optmnu_id()", sm_optmnu_id),
    INT_FN("sm_hlp_by_name(s)", sm_hlp_by_name),
    INT_FN("sm_transfer(s)", sm_transfer),
    INT_FN("sm_delay_cursor(i)", sm_delay_cursor),
    INT_FN("sm_filetypes(s,s)", sm_filetypes),
};

// True from a successful sm_install until hooks_lib_functions_forget clears it. It starts false,
// having static storage, so the first start-up does install. It records only that the rows were
// merged into list 20, not that the combined table was built; that table has its own once-only
// initialisation and outlives a reset of this flag.
bool lib_functions_installed;

} // namespace

// Gives the combined table and stores its length in *count, which must not be null. The
// function-local static is built by the lambda on the first call; later calls skip the building
// and give the same array, while *count is written on every call. The order is fixed: the rows
// above first, then the script rows, then the bridge rows. The table belongs to this function, so
// a caller must neither free nor change it.
const FuncEntry *hooks_lib_function_table(int *count)
{
    // This file's rows, then those of script_functions.cpp and bridge_functions.cpp, as one
    // table.
    static const std::vector<FuncEntry> table = [] {
        // The constant array cannot grow, so its rows are copied into a vector that can take the
        // other two groups. Its length comes from the array's bounds, and rows added above are
        // picked up without a change here.
        std::vector<FuncEntry> rows(std::begin(kLibFunctions), std::end(kLibFunctions));
        // One variable serves both row sources in turn: each call stores its own length here, and
        // that length is good only until the next call.
        int more = 0;
        // The call has to stand before the insert as a statement of its own, because the insert
        // reads both the pointer and the length it delivers.
        const FuncEntry *others = hooks_lib_function_rows(&more);
        // The end of the range is one past the last row, so a length of 0 gives an empty range and
        // appends nothing.
        rows.insert(rows.end(), others, others + more);
        // This overwrites the script rows' length, so it must stay after their insert; moved above
        // it, the script rows would be measured with the bridge count. hooks_bridge_function_rows
        // works its count out from its array: 12 string rows, 1 without result and 25 int rows
        // make 38.
        const FuncEntry *bridges = hooks_bridge_function_rows(&more);
        // Appending at the end keeps the rows already gathered in their places, so the first
        // bridge row lands at the index that was the vector's size before this line.
        rows.insert(rows.end(), bridges, bridges + more);
        // The vector becomes the static table, which is const from then on. Nothing can make it
        // grow and move its storage, and that is what keeps the pointers given out below valid
        // between calls.
        return rows;
    }();
    *count = static_cast<int>(table.size());
    // A borrowed pointer to the first row; there is no end marker added here, so it is of use only
    // together with *count.
    return table.data();
}

// The callback handed to sm_install_forget_notify, which is why it takes no arguments and returns
// nothing. It undoes only the record of the installation: the combined table stays built, and the
// next sm_install_lib_functions passes the same rows again. Calling it when nothing is installed
// changes nothing.
void hooks_lib_functions_forget()
{
    // Without this the next sm_install_lib_functions would return at its first test and the rows
    // would not be merged again.
    lib_functions_installed = false;
}

// Merges the combined table into list 20 once, until a forget allows it again. The steps run in
// order: test the flag, register the callback, fetch the table, install it, and set the flag only
// on success. There is no return value, so a caller cannot tell a failed merge from a good one by
// the call itself. The C linkage gives it an unmangled name.
extern "C" void sm_install_lib_functions(void)
{
    // A repeated call ends here, before the callback is registered again or the rows are merged a
    // second time. After a failure the flag is still false, so the whole sequence below runs anew.
    if (lib_functions_installed)
        return;
    // Registered ahead of the install, so that the flag is never true without a callback in place
    // that can clear it.
    sm_install_forget_notify(hooks_lib_functions_forget);
    // A variable and not a constant, since sm_install takes its address. It is local and filled
    // afresh by hooks_lib_function_table, so each attempt starts from the full number of rows
    // whatever an earlier one left in its own copy.
    int count = 0;
    // The rows lie in static storage and not in this call's frame, so the pointer passed to
    // sm_install still refers to live rows after this function returns.
    const FuncEntry *table = hooks_lib_function_table(&count);
    // A failed merge leaves list 20 as it was and the flag clear, so a later start-up retries.
    if (sm_install(SM_LIST_PROTO, table, &count))
        lib_functions_installed = true;
}
