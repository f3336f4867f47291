// Saving and restoring the help state around nested help and modal control strings (see
// help_state.h). The "sm_options" item lives in the menu "sm_main_menu" of the system menu
// script "smsysmen"; without a menu manager there is no item to switch.
#include "manager/messages/help_state.h"

#include "vnt/sm_menu.h"

namespace {

int depth = 0;

const char kScript[] = "smsysmen";
const char kMenu[] = "sm_main_menu";
const char kOptions[] = "sm_options";

} // namespace

void sm_help_state_save(SmHelpState *saved)
{
    saved->depth = depth;
    saved->options_was_active = 0;
    depth = saved->depth + 1;
    if (sm_n_mnitem_get_int(MNL_APPLIC, kScript, kMenu, kOptions, SM_MNI_ACTIVE) == 1 &&
        sm_menu_bar_error() == MNERR_OK &&
        sm_n_mnitem_change(MNL_APPLIC, kScript, kMenu, kOptions, SM_MNI_ACTIVE, 0, nullptr) == MNERR_OK)
        saved->options_was_active = 1;
}

void sm_help_state_restore(const SmHelpState *saved)
{
    depth = saved->depth;
    if (saved->options_was_active)
        sm_n_mnitem_change(MNL_APPLIC, kScript, kMenu, kOptions, SM_MNI_ACTIVE, 1, nullptr);
}

int sm_help_depth() { return depth; }
