// The application's native pieces handed to the runtime: its script-callable functions (list
// 20), placeholder entries of the lists it does not use, the key hook that feeds an outside
// practice-management program's widget to a script, and the screen-lock and message timers.
#pragma once

#include <ctime>
#include <string>

extern "C" {

// Installs everything above once per process; later calls do nothing.
void app_install_functions(void);

// Key hook (hook 5): called with every logical key before the field input handles it; answers
// the key to go on with, 0 to swallow it.
int key_intercept_hook(int key);
// The last key the key hook saw, 0 before any.
int get_current_key(void);

// Idle timers (list 21, one call per idle minute): event 0 a minute passed, 1 input arrived.
// Both answer 0.
int timeout_lock_timer(int event);
int message_check_timer(int event);

// Script functions (list 20), by their script prototypes.
int mkdirs(const char *path);
int kvn_rmdir(const char *path);
int splitTif(const char *file, const char *prefix);
const char *findExecutable(const char *document);
const char *getEnvVar(const char *name);
const char *getIniVar(const char *section, const char *key);
int setIniVar(const char *section, const char *key, const char *value);
int listDirectory(const char *directory, const char *field);
int cleanTempDirectory(const char *directory, const char *prefix, int days);
int kvn_sleep(int milliseconds);
int getODBCDataSourceNames(const char *prefix, const char *field);
int kvn_CreateProcess(const char *command_line, const char *mode);
const char *int_to_ascii(int code);
const char *kvn_WinHelp(const char *context);
int modulus(int a, int b);
int pdummy(int value);

}

// What the key hook and the timers reach of the running screens. The defaults read the current
// widget's PR_MEMO1 property and named values (fields, the local data block), open windows
// with sm_qwindow and call KSL with sm_kslcall; tests put recorders in their place.
struct AppScreenServices {
    const char *(*current_widget_memo)();
    const char *(*named_value)(const char *name);
    int (*open_window)(const char *name);
    int (*ksl_call)(const char *call_text);
};
// Installs services (null: the defaults); answers the previous ones.
AppScreenServices app_screen_services(const AppScreenServices *services);
// Forgets the key and the timers' counts; with app_install_forget, also that the functions
// were installed (tests, after sm_install_forget_all).
void app_key_timers_reset();
void app_install_forget();

// Where cleanTempDirectory takes today's date and a file's creation time from. The defaults:
// the system clock, and the file's birth time where the file system keeps one, else its last
// change. A time source answers false when the file's time is unknown.
using AppClock = std::time_t (*)();
using AppFileTimeSource = bool (*)(const char *path, std::time_t *created);
AppClock app_set_clock(AppClock clock);
AppFileTimeSource app_set_file_time_source(AppFileTimeSource source);

// What kvn_WinHelp opens the help file with: the default starts the platform's help viewer
// (WinHelp on Windows; on other hosts the desktop's opener, xdg-open, without waiting); the
// context 0 means the contents. Answers 0 when started.
using AppHelpViewer = int (*)(const char *help_file, int context);
AppHelpViewer app_set_help_viewer(AppHelpViewer viewer);

// The application ini file's full name: "TOVRA.ini" in the folder named by windir, else in the
// folder of the runtime's own ini file when that exists; empty with neither.
std::string app_ini_file();
