// Insert and add modes. Typing replaces characters until insert mode is switched on; add mode
// lets a selection grow instead of being replaced. The modes are flipped, never stored, so
// that the toggles stay the single place where a change happens and the insert-mode hook
// hears of every change.
#include "manager/input/edit_modes.h"

#include "manager/messages/status_bar.h"
#include "vnt/sm_install.h"

namespace {
int insert_mode = 0;
int add_mode = 0;
} // namespace

int sm_insert_mode(void) { return insert_mode; }
int sm_add_mode(void) { return add_mode; }

void sm_toggle_insert(void)
{
    insert_mode ^= 1;
    sm_sb_overstrike_refresh();
    using InsertModeHook = int (*)(int);
    if (auto hook = reinterpret_cast<InsertModeHook>(sm_hook_function(SM_HOOK_INSERT_MODE)))
        hook(insert_mode);
}
void sm_toggle_addmode(void) { add_mode ^= 1; }
