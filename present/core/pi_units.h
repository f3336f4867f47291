// Three small services of the presentation layer: the help hook that shows a topic of a help
// book through the driver (with the help paths it needs and the switch of the help viewer),
// the conversion of a measured length into pixels on a form, and the hand-over of a control
// string to the screen manager.
#pragma once

#include "present/objects/pi_attr.h"

struct PiForm;

// The help paths (pointed to by the globals): both owned copies, null when unset.
struct PiHelpPaths {
    char *default_book;
    char *directory;
};

extern "C" {
// Shows a topic ("book!topic", or a topic of the default book) through PI_OP_HELP_SHOW; the
// driver's answer, 0 for a null topic. A help hook (type 105).
int sm_dynatext_help_hook(const char *topic);
}

// The topic a help text asks for when it names none.
constexpr const char *PI_HELP_DEFAULT_TOPIC = "edBasics";
// The topic that tells a help viewer to close.
constexpr const char *PI_HELP_QUIT_TOPIC = "SM_RESERVED_QUIT_TAG";

void pi_help_set_default_book(const char *book);
// Stores the help directory derived from a path: one trailing separator or ":" and a last part
// "books" dropped, "$SMBASE" replaced by the runtime's base directory, slashes for backslashes.
void pi_help_set_dir(const char *path);
const char *pi_help_default_book();
const char *pi_help_dir();
// PI_CTL_HELP_VIEWER: switches the help viewer's hook on (1) or off (0); answers 0.
int pi_help_viewer_switch(int on);
// Forgets the help paths and any viewer switched on (tests, shut-down).
void pi_help_reset();

// The pixels of a measure along an axis (vertical 1) on a form, for a widget or label record
// (either may be null): 0, -1 for a measure without unit (pixels 0), or the driver's failure.
// A result outside 0..32767 becomes 32767.
int pi_measure_to_pixels(PiForm *form, void *widget, void *label, const PiMeasure *measure,
                         int vertical, int *pixels);

// Hands a control string to the screen manager's control-string hook, which runs it as the key
// QCTL; the hook's answer.
int qi_run_control_string(const char *text);
