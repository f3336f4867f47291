// The control requests of the caret, the busy cursor, editing in fields, the mouse and option
// menus: one entry for the control hook.
#pragma once

// True when the request is one of these; its answer goes to *answer.
bool pi_input_request(int request, long argument, void *data, int *answer);
// Fills the slots and lists these modules serve (start-up of the layer; the mouse driver is
// installed apart, before the hooks) and forgets their state.
void pi_input_install();
void pi_input_reset();
