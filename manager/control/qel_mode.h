// manager/control/ owns the QEL-mode control loop: control-string tables, running a control
// string, opening screens from control strings, and the built-in control functions.
//
// The QEL-mode top level: the control loop that reads keys through the field input loop and
// runs the control string bound to each, the control-string tables, the form stack (the history
// of base forms, used to go back when a form is closed), the built-in control functions and the
// control-string hook through which widgets and menus hand control strings to the loop.
//
// Module state is one instance for the single-threaded screen manager. Nested loops (a push
// button's control string that opens a window) run on a loop floor: a window number below which
// the nested loop returns; window numbers only grow, so the windows open before the nested loop
// started are the ones below its floor.
#pragma once

#include <cstdint>
#include <string>

#include "vnt/sm_qel.h"

struct SmScreen;

// One base form the user has passed through (newest on top).
struct FormStackNode {
    FormStackNode *newer = nullptr;
    FormStackNode *older = nullptr;
    int group = -1;
    // The screen's file name (the name expanded as screen_file_name does), which identifies the
    // form, and the name it was opened under, which opens it again (a form linked into the
    // application or a library member is found under that one).
    std::string name;
    std::string opened;
    // display row and column (viewport offset included), viewport height and width (0: the
    // whole screen in that direction), viewport offset row and column
    unsigned char placement[6] = {};
    int cursor_field = 0;
    unsigned char flags = 0; // QM_NODE_MENU_MODE
    // The presentation layer's state of the form window: word 0 the screen, words 1 and 2 start
    // at -1 and are filled by control request 774.
    std::intptr_t pi_state[7] = {0, -1, -1, 0, 0, 0, 0}; // word 0 holds a pointer
};
#define QM_NODE_MENU_MODE 0x2

struct QelState {
    int pending_key = 0;
    int loop_floor = -1;
    FormStackNode *newest = nullptr; // top of the form stack
    FormStackNode *oldest = nullptr; // the anchor
    bool builtin_window = false;
};
QelState &qel_state();

// Control-string tables.
const char *qm_find_ctrl(int key);
// Stores (text non-empty) or deletes a binding in a screen's table or, with application set,
// the application-wide one. 0, or -5 (message 32769 shown quietly) when the text and label
// take more than 254 bytes or memory runs out.
int qm_ctrl_store(SmScreen *screen, int key, const char *label, const char *text, bool application);
// Resets the application table (null with a menu manager, else the built-in defaults).
void qm_ctrl_reset_application();
// The built-in defaults, used only without a menu manager.
bool qm_ctrl_application_is_default();
// The largest key bound in a screen's table, or with a null screen in the application-wide
// one; 0 when nothing is bound.
int qm_ctrl_largest_key(const SmScreen *screen);

// Running control strings: 0, or QM_CTRL_FUNCTION_MISSING when the function a "^" string
// calls could not run at all (its KSL procedure or module not found) and no entry of its
// target list took the failure.
#define QM_CTRL_FUNCTION_MISSING (-2)
int qm_exec_ctrl(const char *text);
int qm_key_ctrl(int key, int in_submenu);
// Chooses the entry of a target list for a result: true with the text of the entry chosen.
bool qm_ctrl_target(const char *list, int result, std::string &chosen);
// Copies a parenthesised list starting at "(" (at most 256 characters); the position after ")".
const char *qm_copy_parens(const char *open, std::string &copied);
// The "!" control string: colon-expanded with each value as one word of the command, handed
// to sm_shell after the "!", waiting. The command's status, or -1 when it could not be built.
int qm_shell_ctrl(const char *text);
// The command text of a "!" control string (after the "!"), its colon references expanded and
// each value written as one word for the host's shell. 0, or a message number (nothing runs).
int qm_shell_command(const char *text, std::string &command);
// A command typed into the system-command window, ready to follow a "!": a colon that cannot
// begin a reference (a drive letter's, "C:\", a URL's, a time's) is doubled, so that it runs as
// typed; references to fields and variables are still expanded.
std::string qm_typed_command(const char *typed);

// Opening screens.
int qm_open_screen(const char *text, int mode);
int qm_select_sibling(const char *text);
// Parses an optional placement list at *cursor into six values (-1 when absent), the relative
// rules applied; advances past it.
void qm_parse_placement(const char **cursor, int values[6]);

// The form stack.
void qm_formstack_note(const char *name);
void qm_formstack_save();
void qm_formstack_pop();
void qm_formstack_select();
// The node of a form by name (compared by file name), newest first.
FormStackNode *qm_formstack_find(const char *name);
void qm_formstack_clear();

// The EXIT action and closing the application.
int qm_exit();
void qm_appclose();

// The control loop and its hook.
int qm_control_loop();
// Installs the control-string hook of the screen reader (start-up does it).
void qm_hooks_install();
// Empties the form stack and the application table, clears the pending key and the loop floor.
void qm_ctrl_reset();
int qm_ctrl_request(int request, void *data);
// Writes the name under which the current screen was opened into its field "qel_name".
void qm_put_screen_name();
// Field input with menu mode switched off.
int qm_input_keyboard();

// The built-in functions (list 20) and their installation.
void qm_install_builtins();
int qm_system(const char *call);
int qm_goform(const char *call);
int qm_keys(const char *call);
int qm_gotop(const char *call);
int qm_mnutogl(const char *call);
