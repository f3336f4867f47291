// The functions the viewer's, the printer dialogs' and the browser's screens and menus call by
// name: script functions (list 20) and the screens' entry functions (list 16).
#include "report/viewer/rw_viewer.h"

#include "vnt/sm_install.h"

namespace {

// Flags shared by the rows of both tables; toolbar_config is the one row that adds SM_FN_NO_EDITOR
// to them.
constexpr unsigned char kInteger = SM_FN_EVAL_ARGS;

// The parentheses in a string carry the parameter list: (s,s) declares two arguments, (i,i,i,i)
// four and () none. The compiler does not compare the string with the function beside it, so a
// change to a function's parameters has to be made here by hand too.
const FuncEntry kScriptFunctions[] = {
    {"sm_rw_view_menu(s)", SM_FUNC(sm_rw_view_menu), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_update()", SM_FUNC(sm_rw_view_update), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_resize_func(i,i,i,i)", SM_FUNC(sm_rw_view_resize_func), SM_LANG_C, kInteger, 0, 0},
    {"toolbar_config()", SM_FUNC(toolbar_config), SM_LANG_C, kInteger | SM_FN_NO_EDITOR, 0, 0},
    {"sm_rw_view_printer_dialog(s)", SM_FUNC(sm_rw_view_printer_dialog), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_print()", SM_FUNC(sm_rw_view_print), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_printer_getoutput()", SM_FUNC(sm_rw_view_printer_getoutput), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_printer_ok()", SM_FUNC(sm_rw_view_printer_ok), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_printer_setup_ok()", SM_FUNC(sm_rw_view_printer_setup_ok), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_page_setup()", SM_FUNC(sm_rw_view_page_setup), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_page_setup_ok()", SM_FUNC(sm_rw_view_page_setup_ok), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_browse_menu(s)", SM_FUNC(sm_rw_browse_menu), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_browse_filebox(s,s)", SM_FUNC(sm_rw_browse_filebox), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_browse_run()", SM_FUNC(sm_rw_browse_run), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_browse_start(i)", SM_FUNC(sm_rw_browse_start), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_browse_dropdown()", SM_FUNC(sm_rw_browse_dropdown), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_browse_list()", SM_FUNC(sm_rw_browse_list), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_browse_args_restore()", SM_FUNC(sm_rw_browse_args_restore), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_browse_args_save()", SM_FUNC(sm_rw_browse_args_save), SM_LANG_C, kInteger, 0, 0},
};

// These names have no parentheses or argument letters, unlike the rows above, because they go into
// SM_LIST_SCREEN and not SM_LIST_PROTO.
const FuncEntry kScreenFunctions[] = {
    {"sm_rw_view_screen_func", SM_FUNC(sm_rw_view_screen_func), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_printer_entry", SM_FUNC(sm_rw_view_printer_entry), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_printer_setup_entry", SM_FUNC(sm_rw_view_printer_setup_entry), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_view_page_setup_entry", SM_FUNC(sm_rw_view_page_setup_entry), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_brwbin_entry", SM_FUNC(sm_rw_brwbin_entry), SM_LANG_C, kInteger, 0, 0},
};

} // namespace

// Has to run before a screen, menu or script calls one of these names: both tables are private to
// this file and are handed over nowhere else.
void rw_viewer_functions_install()
{
    // Counted from the table itself, so a new row needs no other change.
    int count = static_cast<int>(sizeof kScriptFunctions / sizeof kScriptFunctions[0]);
    sm_install(SM_LIST_PROTO, kScriptFunctions, &count);
    // Set afresh for the second table, which has 5 rows against 19; sm_install takes the count by
    // address, so its old value is not relied on.
    count = static_cast<int>(sizeof kScreenFunctions / sizeof kScreenFunctions[0]);
    sm_install(SM_LIST_SCREEN, kScreenFunctions, &count);
}
