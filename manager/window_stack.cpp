// Window-stack globals. Opening and closing windows keep them; until a window is opened all
// three are null, and every reader treats null as "no screen".
#include "manager/window_stack.h"

SmScreen *sm_cur_screen = nullptr;
SmScreen *sm_top_window = nullptr;
SmScreen *sm_base_form = nullptr;
