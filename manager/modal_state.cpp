// The screen manager's modal display states (help, message, zoom); see modal_state.h.
#include "manager/modal_state.h"

namespace {

int g_states[3];

bool known(SmModalState which)
{
    return which >= SM_MODAL_HELP && which <= SM_MODAL_ZOOM;
}

} // namespace

int sm_modal_get(SmModalState which)
{
    return known(which) ? g_states[which] : 0;
}

int sm_modal_set(SmModalState which, int value)
{
    if (!known(which))
        return -1;
    int previous = g_states[which];
    g_states[which] = value;
    return previous;
}

bool sm_modal_any()
{
    return g_states[SM_MODAL_HELP] || g_states[SM_MODAL_ERROR] || g_states[SM_MODAL_ZOOM];
}
