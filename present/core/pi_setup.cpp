// sm_pi_setup: starts the window system through the installed driver, then installs the
// presentation layer's hooks and builds its shared state, in a fixed order. Without a driver it
// does nothing at all, so the character display and the terminal device run as before.
#include "present/core/pi_setup.h"

#include "present/core/pi_alias.h"
#include "present/objects/pi_array.h"
#include "present/sync/pi_changes.h"
#include "present/core/pi_control.h"
#include "present/objects/pi_colors.h"
#include "present/core/pi_ext.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_formwin.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/core/pi_indtbl.h"
#include "present/input/pi_input_requests.h"
#include "present/input/pi_mouse.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "present/menus/pi_menu.h"
#include "present/menus/pi_msgdlg.h"
#include "present/layout/pi_place.h"
#include "present/layout/pi_resize.h"
#include "present/input/pi_optmenu.h"
#include "present/layout/pi_viewport.h"
#include "present/layout/pi_splitter.h"
#include "present/menus/pi_status.h"
#include "present/core/pi_units.h"
#include "manager/display/sm_display.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_install.h"
#include "vnt/sm_options.h"

#include <iterator>

namespace {

int index_tables_left = -1;

PiIndexTable *new_menu_table(int record_size)
{
    if (index_tables_left == 0)
        return nullptr;
    if (index_tables_left > 0)
        index_tables_left--;
    return pi_indtbl_new(PI_MENU_TABLE_BLOCK, record_size);
}

int upd_select_fn(int field_no) { return sm_upd_select(field_no); }
int n_upd_select_fn(const char *name) { return sm_n_upd_select(name); }

// The layer's script functions: they need the window system, so they come with it.
const FuncEntry kScriptFunctions[] = {
    {"sm_adjust_area()", SM_FUNC(sm_adjust_area), SM_LANG_C, SM_FN_VOID | SM_FN_EVAL_ARGS, 0, 0},
    {"sm_upd_select(i)", SM_FUNC(upd_select_fn), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0},
    {"sm_n_upd_select(s)", SM_FUNC(n_upd_select_fn), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0},
    {"sm_win_shrink()", SM_FUNC(sm_win_shrink), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0},
};

} // namespace

void pi_setup_fail_index_table_after(int successes) { index_tables_left = successes; }

extern "C" int sm_pi_setup(int *argc, char ***argv)
{
    PiGlobals *globals = pi_globals();
    if (!globals->driver)
        return -1;
    int no_count = 0;
    char **no_vector = nullptr;
    char ***no_vector_word = &no_vector;
    PiStartRecord start{argc ? argc : &no_count, argv ? argv : no_vector_word};
    const int status = pi_driver_call(PI_OP_START, 0, &start);
    if (status != 0)
        return status;
    pi_mouse_install();
    if (argc && start.argc)
        *argc = *start.argc;
    if (argv && start.argv)
        *argv = *start.argv;

    pi_set_control_hook(pi_control_hook);
    pi_set_io_hook(pi_io_hook);
    // Splitter windows are the driver's from now on; the screen manager's hook stays behind ours.
    pi_splitter_install();
    pi_msgdlg_steps_install();
    pi_status_steps_install();
    pi_input_install();
    // The form update creates and refreshes the arrays and graphics objects of changed forms.
    pi_array_steps_install();
    pi_graph_steps_install();
    pi_place_install();
    pi_viewport_install();
    // Presentation records on objects are freed through this layer from now on.
    ext_free_register(EXT_PRESENTATION, pi_ext_free);
    sm_delay_cursor(2); // the busy cursor as the screen manager has it, now on the window system

    pi_alias_free(*globals->font_aliases);
    *globals->font_aliases = pi_alias_build(PI_ALIAS_FONTS);

    pi_colors_init();
    pi_driver_call(PI_OP_DEFAULT_FONT, 0, nullptr);
    pi_driver_call(PI_OP_OPTIONS, 0, globals->options);

    PiMenuState *menus = globals->menus;
    pi_menu_reset();
    pi_indtbl_free(menus->menus);
    pi_indtbl_free(menus->items);
    pi_indtbl_free(menus->links);
    menus->menus = new_menu_table(PI_MENU_RECORD_SIZE);
    menus->items = menus->menus ? new_menu_table(PI_MENU_ITEM_RECORD_SIZE) : nullptr;
    menus->links = menus->items ? new_menu_table(PI_MENU_LINK_RECORD_SIZE) : nullptr;
    if (!menus->links)
        return -1; // the hooks stay installed
    menus->last_popup_install_id = -1;
    pi_menu_steps_install();
    pi_changes_install();

    const int toolbar_display = sm_option(TOOLBAR_DISPLAY, SM_OPTION_QUERY) & 1;
    menus->flags &= ~(PI_MENU_TOOLBAR_DISPLAY | PI_MENU_TOOLBAR_SHOWN);
    if (toolbar_display)
        menus->flags |= PI_MENU_TOOLBAR_DISPLAY | PI_MENU_TOOLBAR_SHOWN;
    pi_colors_default_rule();
    int count = static_cast<int>(std::size(kScriptFunctions));
    sm_install(SM_LIST_PROTO, kScriptFunctions, &count);
    return status;
}

void pi_setup_reset()
{
    PiGlobals *globals = pi_globals();
    pi_alias_free(*globals->font_aliases);
    *globals->font_aliases = nullptr;
    PiMenuState *menus = globals->menus;
    pi_indtbl_free(menus->menus);
    pi_indtbl_free(menus->items);
    pi_indtbl_free(menus->links);
    *menus = PiMenuState{nullptr, nullptr, nullptr, -1, 0};
    pi_inq_release();
    pi_keychg_reset();
    pi_packet_clear();
    pi_menu_reset();
    pi_changes_reset();
    pi_help_reset();
    pi_msgdlg_reset();
    pi_status_reset();
    pi_splitter_uninstall();
    pi_colors_reset();
    pi_formwin_reset();
    pi_viewport_reset();
    pi_input_reset();
    pi_globals_reset();
    globals->driver = nullptr;
    globals->driver_state = nullptr;
    index_tables_left = -1;
}
