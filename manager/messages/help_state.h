// The help state that nested help (and every modal run of a control string) saves and restores:
// the nesting depth and the system menu's "sm_options" item, which is switched inactive while
// a nested run lasts so that the system menu cannot start a second one.
#pragma once

struct SmHelpState {
    int depth;
    int options_was_active; // 1 when "sm_options" was active and has been switched off
};

void sm_help_state_save(SmHelpState *saved);
void sm_help_state_restore(const SmHelpState *saved);
// The nesting depth of help and modal runs (0 outside).
int sm_help_depth();
