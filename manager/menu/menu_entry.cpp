// The menu manager's entry points outside the request dispatcher: start-up (sm_mncrinit6), the
// lines kept for the character-mode bar, the screen bar chosen from the window stack, the key
// filter (Alt mnemonics and accelerators) and the script name of a slot's installation.
#include <cstring>

#include "manager/input/input_loop.h"
#include "manager/menu/charmenu.h"
#include "manager/menu/menu_records.h"
#include "manager/menu/menu_services.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_startup.h"

namespace {

constexpr int kMenuBarLinesOption = 62; // MB_LINES_PROT
int reserved_lines = 0;

// Answers only request 2, and only while a menu driver is set; anything else gets null, so no
// generated screen is offered.
const void *menu_form_lookup(int request, const char *name, long *size)
{
    SmMenuDriver driver = sm_menu_driver();
    if (!driver || request != 2)
        return nullptr;
    return sm_charmenu_image(name, size);
}

} // namespace

extern "C" {

// The character driver, its cleared state and the form hook are set only without a presentation
// driver; the manager hook and the registration below are needed in both cases.
int sm_mncrinit6(void)
{
    if (!pi_control_installed()) {
        sm_menu_driver_set(sm_charmenu_driver);
        sm_charmenu_reset();
        sm_menu_form_hook(menu_form_lookup);
    }
    sm_menu_hook_set(sm_menu_manager);
    SmMenuManager registration{};
    registration.take_menubar_option = sm_menu_lines_init;
    sm_menu_manager_register(&registration);
    return 0;
}

void sm_menu_lines_init(void)
{
    // Leaving here keeps the previous count, which stays 0 if it was never set.
    if (pi_control_installed() || !sm_menu_driver())
        return;
    int lines = sm_option(kMenuBarLinesOption, SM_OPTION_QUERY);
    // Only 1 to 9 count as a reservation: 3 keeps three lines, while 10 or a negative value keeps
    // none.
    reserved_lines = lines > 0 && lines < 10 ? lines : 0;
    // Viewports and zoom windows stay below the bar's lines.
    sm_reserved_top_lines_set(reserved_lines);
}

int sm_menu_lines_reserved(void) { return reserved_lines; }

int sm_menu_bar_refresh(void)
{
    if (!sm_menu_hook_installed())
        return MNERR_NOT_SUPPORTED;
    // Cleared first, so that no slot screen remains when the walk finds no installed menu.
    mn_slot_screen_set(nullptr);
    // Walks from the top window down and stops at the first with an installed menu, so the
    // uppermost one supplies the bar.
    for (SmScreen *window = sm_top_window; window; window = window->below) {
        auto *extension = reinterpret_cast<MenuExtension *>(ext_find(obj_chain(window), EXT_MENU_SCRIPTS));
        if (extension && extension->installed) {
            extension->installed->flags |= kInstallRedisplay;
            mn_slot_screen_set(extension->installed);
            sm_menu_choose_bar();
            break;
        }
    }
    return 0;
}

int sm_menu_key_filter(int key)
{
    int base = input_alt_base(key);
    SmMenuDriver driver = sm_menu_driver();
    // With a driver, an Alt key in this range never reaches the accelerator search, even when the
    // driver answers null; without one it falls through to it.
    if (base >= 0 && base <= 255 && driver) {
        int *answer = driver(5, key, nullptr);
        return answer ? *answer : key;
    }
    if (key == 0 || !sm_menu_hook_installed())
        return key;
    SmMenuItem *item = mn_find_accelerator(key);
    // The item's control string is handed over and QCTL replaces the key; if any condition fails,
    // the key passes unchanged.
    if (item && item->control && (sm_component_flags() & SM_COMPONENT_QEL)) {
        sm_ctrl_hook_qctl(item->control);
        return QCTL;
    }
    return key;
}

char *sm_inst_script(int slot)
{
    // Set before the lookup so that an empty slot returns null with the data error already
    // recorded.
    sm_menu_last_result_set(MNERR_DATA);
    MenuInstall *install = mn_slot_top(slot);
    if (!install)
        return nullptr;
    sm_menu_last_result_set(MNERR_OK);
    // This is the installation's own pointer, not a copy, so the caller must not free it.
    return install->script_name;
}

} // extern "C"
