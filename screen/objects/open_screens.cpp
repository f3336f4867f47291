// The open screens (see open_screens.h): the stack is the SmScreen records' below/above links
// from sm_base_form to sm_top_window.
#include "screen/objects/open_screens.h"

#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"

SmScreen *sm_cur_screen = nullptr;
SmScreen *sm_top_window = nullptr;
SmScreen *sm_base_form = nullptr;

int window_position(const SmScreen *window)
{
    int position = 0;
    for (SmScreen *w = sm_base_form; w; w = w->above, position++)
        if (w == window)
            return position;
    return position;
}

SmScreen *window_find_open(const char *name)
{
    if (!name)
        return nullptr;
    for (SmScreen *w = sm_top_window; w; w = w->below)
        if (w->name && sm_name_cmp(w->name, name) == 0)
            return w;
    return nullptr;
}

bool window_on_stack(int number)
{
    for (SmScreen *w = sm_top_window; w; w = w->below)
        if (w->window_id == number)
            return true;
    return false;
}

bool screen_stack_has_id(int window_id)
{
    for (SmScreen *w = sm_cur_screen; w; w = w->below)
        if (w->window_id == window_id)
            return true;
    return false;
}

namespace {
// -1: no group; every window opened takes this value as its group.
int window_group_value = -1;
} // namespace

int sm_window_group() { return window_group_value; }
void sm_window_group_set(int group) { window_group_value = group; }
