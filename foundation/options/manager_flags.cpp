// Storage of the screen manager's integer state flags. Each flag is written by the module
// that owns the state it describes and by sm_iset; nothing here acts on a change.
#include "foundation/options/manager_flags.h"

int sm_display_touched = 0;
int sm_inxform = 0;
int sm_no_widget_select = 0;
int sm_cursor_visible = 1; // the cursor shows until sm_c_off hides it

int sm_in_help = 0;
int sm_in_zoom = 0;
int sm_manager_running = 0;
int sm_suppress_flag = 0;
