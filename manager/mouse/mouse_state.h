// What the mouse layer knows about the last mouse event.
#pragma once

struct SmScreen;

#define SM_MOUSE_MODIFIERS 3
#define SM_MOUSE_BUTTON_FLAGS 9

struct SmMouseState {
    int line, col;                                    // position on the display
    unsigned char modifiers[SM_MOUSE_MODIFIERS];      // shift, control, alt: 0 or 1 each
    unsigned char buttons[SM_MOUSE_BUTTON_FLAGS];     // button-state flags: 0 or 1 each
    int field;                                        // field number under the mouse, -1 none
    SmScreen *screen;                                 // screen under the mouse, null none
    int form_line, form_col;                          // position relative to that screen
    double time;                                      // time of the event
};

// The mouse layer updates this record on every mouse event; readers only read it.
extern SmMouseState sm_mouse;

// Forgets every event (start-up and shut-down of the mouse layer).
void sm_mouse_state_reset(void);
