// Modal display states of the screen manager: help shown, a message shown, a zoom open.
//
// These are the variables behind the global parameters I_INHELP, I_INERROR and I_INZOOM: the
// help display, the message display and the zoom set them while they run, and anything that
// must not interrupt them (the timer table, for one) reads them here.
#pragma once

enum SmModalState : int {
    SM_MODAL_HELP = 0,  // I_INHELP: help display in progress
    SM_MODAL_ERROR = 1, // I_INERROR: a message is being shown
    SM_MODAL_ZOOM = 2,  // I_INZOOM: a zoom is in progress
};

// The state's value; 0 for an unknown state.
int sm_modal_get(SmModalState which);
// Stores a value and answers the previous one; -1 for an unknown state.
int sm_modal_set(SmModalState which, int value);
// Nonzero while any of them is set: the runtime is showing help, a message or a zoomed view.
bool sm_modal_any();
