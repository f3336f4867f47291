// vntrun32: the Vellumcast forms runtime. `vntrun32 --help` lists the options (kUsage below).
//
// The runtime needs a display path to start: the presentation interface's I/O hook, installed
// before start-up. On a terminal (standard input and output both one) the terminal device is
// that path and the runtime runs in character mode, with the key and video files that the
// setup names for the terminal type; --headless takes the headless driver instead, which reads
// keys from standard input and ends the run when that input ends, and --pi-record the
// recording presentation driver. Without a terminal and without either, the program says so
// and ends with exit status 2.
//
// Without --app, --show or --keys the program opens the start screen "kvn_start_screen" from
// the libraries the setup names (SMFLIBS) or along SMPATH; when none holds it, it says so and
// prints the usage.
//
// Exit status: 0 when the run ended as asked (the application closed, the input ended); 1 when
// a library or the first screen cannot be opened; 2 for a bad command line or a failed
// start-up (the system library vntrun4.lib missing, no start screen, no terminal). Every failure is told on standard error in words, after the terminal is given
// back: messages the runtime would show while no screen is open (a library that cannot be
// opened, a first screen that cannot be read) are kept and printed then.
// The program's own directory is the start-up path, searched before SMPATH.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/functions/app_functions.h"
#include "ksl/calls/ksl_engine.h"
#include "manager/control/qel_mode.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_output.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "vnt/dm.h"
#include "vnt/dm_qdb.h"
#include "vnt/sm_libs.h"
#include "foundation/hooks/pi_hooks.h"
#include "foundation/os/os_charset.h"
#include "foundation/os/os_runtime_lock.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_rw.h"
#include "vnt/sm_setup.h"
#include "vnt/sm_tm.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_mouse.h"
#include "tm/model/tm_model.h"

#include "manager/widgets/chart_render.h"
#include "platform/chartlib/chartlib.h"
#include "platform/term/term_device.h"
#include "platform/term/term_mouse.h"
#include "present/core/pi_headless.h"
#include "present/record/pi_record.h"
#include "property/handlers/pr_handlers.h"
#include "vnt/sm_java.h"
#include "vnt/sm_startup.h"
#include "vnt/version.h"
#ifdef _WIN32
#include "mswin/win32/wc_install.h"
#include "vnt/sm_mw.h"
#endif

namespace {

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

// The runtime's own library (the built-in windows and the system menus); without it the
// application cannot run.
constexpr char kSystemLibrary[] = "vntrun4.lib";
// The screen a run without --app starts at; nothing changes the name.
constexpr char kStartScreen[] = "kvn_start_screen";

constexpr char kUsage[] =
    "Usage: vntrun32 [OPTION]...\n"
    "Runs Vellumcast screens in the terminal it is started from. Without --app,\n"
    "--show or --keys it opens the start screen kvn_start_screen, found in the\n"
    "libraries the setup names (SMFLIBS) or along SMPATH.\n"
    "\n"
    "  --app SCREEN       run an application: open SCREEN (found in the libraries\n"
    "                     named with --lib, else along SMPATH) as the first form\n"
    "                     under the runtime's menu bar (the terminal's top row)\n"
    "                     and run the control loop until the application closes\n"
    "  --lib LIBRARY      open a screen library first (vntrun4.lib, the runtime's\n"
    "                     own windows, as the system library: when no --lib names\n"
    "                     it, it is looked for along SMPATH); may be repeated\n"
    "  --show [LIBRARY] SCREEN\n"
    "                     show one screen until EXIT (Esc), to look at its layout:\n"
    "                     no menu bar, and keys do nothing else (no typing,\n"
    "                     control strings or scripts); with --headless the screen\n"
    "                     is only read, a check\n"
    "  --keys             show the name of each key read, until EXIT (Esc): a\n"
    "                     check of the terminal's key file\n"
    "  --headless         run without a display: keys come from standard input\n"
    "                     and the run ends when that input ends.\n"
    "                     Each byte of the input is one key, as typed with no key\n"
    "                     file: characters type themselves, control characters\n"
    "                     are their keys (Tab, Enter, Esc, Ctrl-letters); escape\n"
    "                     sequences are not translated\n"
    "  --pi-record LOG    run with the recording presentation driver instead of a\n"
    "                     display, writing every driver operation to LOG\n"
    "  -ini FILE          the runtime's ini file\n"
    "  --java             start the Java bridge after start-up, so that screens'\n"
    "                     Java handlers run: the Java virtual machine's library is\n"
    "                     named by SMJAVALIBRARY (the JDK's libjvm.so, on Windows\n"
    "                     its jvm.dll; without it the library of that name on the\n"
    "                     search path), classes are found along CLASSPATH, then in\n"
    "                     config/vnt4.jar under SMBASE\n"
#ifdef _WIN32
    "  --gui-log LOG      (Windows) write the windows shown to LOG at every wait\n"
    "                     for input\n"
#endif
    "  --version          print the version and exit\n"
    "  --help             print this help and exit\n"
    "\n"
    "Environment:\n"
    "  SMVARS     the setup file read first (build/data/setup/smvars.bin in a\n"
    "             build tree); it names the message, key and video files\n"
    "  SMPATH     folders searched for screens, libraries and the runtime's files,\n"
    "             separated by ';' (the program's own folder is searched first);\n"
    "             in a build tree build/data/msg;build/data/term;build/data/chart;\n"
    "             build/data/report (the chart library's device list is in\n"
    "             build/data/chart, the report writer's library in build/data/report)\n"
    "  SMFLIBS    libraries opened at start-up\n"
    "  SMINITKSL  KSL modules made public at start-up, before the first screen\n"
    "  SMBASE     the folder of the installation's own setup file\n"
    "  TERM       the terminal type: it chooses the key and video files\n"
    "  LINES, COLUMNS\n"
    "             when set, fix the display's size; otherwise the display takes\n"
    "             the terminal's size at start and whenever it is resized\n"
    "\n"
    "Exit status: 0 done, 1 a library or the first screen cannot be opened, 2 a\n"
    "bad command line or a failed start-up (no terminal, no system library, no\n"
    "start screen).\n";

// Said after a start-up that failed for want of the runtime's own files: where they are looked
// for, and what to set from the top of a build tree.
constexpr char kSetupHint[] =
    "vntrun32: SMVARS names the runtime's setup file and SMPATH the folders of its\n"
    "files; from the top of a build tree that is\n"
    "  SMVARS=build/data/setup/smvars.bin\n"
    "  SMPATH='build/data/msg;build/data/term;build/data/chart;build/data/report'\n"
    "(vntrun32 --help lists every setting).\n";

// A start-up error about the runtime's own files (the setup file, the message, key and video
// files) is told as the runtime tells it, then what to set: alone, "SMVARS: Environment variable
// missing" does not say where the files are.
void init_error_with_hint(int code, const char *name)
{
    sm_init_error_print(code, name);
    switch (code) {
    case SM_INIT_NO_VARIABLE:
    case SM_INIT_NO_SECTION:
    case SM_INIT_NO_FILE:
    case SM_INIT_READ:
    case SM_INIT_FORMAT:
    case SM_INIT_VERSION:
        std::fputs(kSetupHint, stderr);
        break;
    default:
        break;
    }
}

// The program entry's arguments, kept for the whole run (engine libraries read them).
struct ProgramArguments {
    int argc;
    char **argv;
};
ProgramArguments program_arguments;

bool is_ini_option(const char *argument)
{
    return (argument[0] == '-' || argument[0] == '/') && std::strcmp(argument + 1, "ini") == 0;
}

std::string program_directory(const char *program)
{
    try {
        return std::filesystem::path(program ? program : "").parent_path().string();
    } catch (...) {
        return std::string();
    }
}

// --- Messages kept for standard error ----------------------------------------------------

// Messages the runtime shows while it starts, before any screen is open, would stand alone on
// an empty display, and the program ends right after them: they are kept and printed once the
// terminal is back.
std::vector<std::string> kept_messages;

// The text without the leading escapes that ask for a bell, a window, a title or a mode.
std::string plain_message(const char *text)
{
    std::string shown = text ? text : "";
    for (;;) {
        if (shown.rfind("%B", 0) == 0 || shown.rfind("%W", 0) == 0) {
            std::size_t end = 2;
            if (shown[1] == 'W' && shown.size() > 2 && shown[2] == '(')
                end = shown.find(')') == std::string::npos ? shown.size() : shown.find(')') + 1;
            shown.erase(0, end);
        } else if (shown.rfind("%M", 0) == 0 && shown.size() > 2) {
            shown.erase(0, 3);
        } else if (shown.rfind("%T(", 0) == 0) {
            // A window's title says less than the text does: "Library Error" before "Error in
            // library ..." only repeats it.
            std::size_t close = shown.find(')');
            shown.erase(0, close == std::string::npos ? shown.size() : close + 1);
        } else if (shown.rfind("%T", 0) == 0 && shown.size() > 2) {
            shown.erase(0, 3);
        } else {
            break;
        }
    }
    // The lines of a message window are joined into one.
    for (std::size_t at = shown.find("%N"); at != std::string::npos; at = shown.find("%N", at)) {
        const bool sentence_ended = at > 0 && std::strchr(".:!?", shown[at - 1]);
        shown.replace(at, 2, sentence_ended ? " " : ": ");
    }
    return shown;
}

// True until the first screen is open: only the start-up's messages are kept.
bool starting = true;

int keep_message_without_screen(const char *text, int number)
{
    // Once a screen or a form of the application was open, messages are shown there (a
    // command's "press a key" too, while the windows are set aside).
    if (!starting || sm_cur_screen || qel_state().newest) {
        starting = false;
        return 0;
    }
    std::string shown = plain_message(text ? text : sm_msg_get(number));
    if (!shown.empty())
        kept_messages.push_back(shown);
    return 1;
}

// Prints the kept messages behind "vntrun32: " and the program's own account of the failure.
void report_failure(const std::string &what)
{
    std::string reasons;
    for (const std::string &message : kept_messages)
        reasons += (reasons.empty() ? "" : "; ") + message;
    kept_messages.clear();
    if (reasons.empty())
        std::fprintf(stderr, "vntrun32: %s\n", what.c_str());
    else
        std::fprintf(stderr, "vntrun32: %s: %s\n", what.c_str(), reasons.c_str());
}

// Prints what was kept on a run that did not fail (a warning, such as a library opened
// read-only), so that nothing shown at start-up is lost.
void report_kept_messages()
{
    for (const std::string &message : kept_messages)
        std::fprintf(stderr, "vntrun32: %s\n", message.c_str());
    kept_messages.clear();
}

// The opener's result in words, for when it showed no message of its own.
const char *open_failure_text(int status)
{
    switch (status) {
    case -1: return "refused or not readable";
    case -2: return "not found";
    case -3: return "damaged, or its window could not be set up";
    case -5: return "out of memory";
    case -6: return "not a screen, or damaged";
    default: return "cannot be opened";
    }
}

// --- The runs ------------------------------------------------------------------------------

// Lays a text into the message line, where it stays until the next one. The line is blanked
// first, so that the terminal gets each text whole (a check of the terminal reads it there).
void show_on_message_line(const std::string &text)
{
    sm_d_msg_line("", 7);
    sm_flush();
    sm_d_msg_line(text.c_str(), 7);
    sm_flush();
}

// The key check of --keys: every key read is shown until EXIT, or until the input ends.
void show_keys()
{
    show_on_message_line("Press keys; EXIT (Esc) ends.");
    for (;;) {
        int key = sm_getkey();
        if (key == ABORT || key == EXIT)
            return;
        std::string name = sm_key_name(key);
        std::string label = sm_keylabel(key);
        std::string shown = "Key " + std::to_string(key) + " " + name;
        if (label != name)
            shown += " [" + label + "]";
        show_on_message_line(shown + "    (EXIT ends)");
    }
}

// Opens one screen as a form; 0, or the opener's failure.
int open_screen(const char *library, const char *screen)
{
    if (!library)
        return sm_r_form(screen);
    int number = sm_l_open(library);
    if (number < 0)
        return number;
    return sm_l_form(number, screen);
}

// Shows one screen until EXIT (a check of screens and the display); headless it is only opened
// and closed. 0, or the opener's failure.
int show_screen(const char *library, const char *screen, bool headless)
{
    int status = open_screen(library, screen);
    if (status != 0 || headless)
        return status;
    for (;;) {
        sm_flush();
        int key = sm_getkey();
        if (key == ABORT || key == EXIT)
            return 0;
    }
}

bool is_system_library(const char *library)
{
    return std::filesystem::path(library).filename().string() == kSystemLibrary;
}

// Set when the system library could not be opened: the failure is followed by where it is.
bool system_library_missing = false;
constexpr char kSystemLibraryHint[] =
    "vntrun32: name the system library with --lib (build/data/system/vntrun4.lib in a\n"
    "build tree), or put its folder in SMPATH (vntrun32 --help lists the options).\n";

// Opens the other libraries named with --lib.
bool open_libraries(const std::vector<const char *> &libraries, std::string &failed)
{
    for (const char *library : libraries) {
        if (is_system_library(library))
            continue;
        int number = sm_l_open(library);
        if (number < 0) {
            failed = std::string("library ") + library + " cannot be opened";
            if (kept_messages.empty())
                failed += number == -1 ? ": not found or not readable" : ": damaged";
            return false;
        }
    }
    return true;
}

// --- The start-up order --------------------------------------------------------------------
//
// app_main runs the application in the runtime's fixed order: the web-deployment property
// names, the presentation set-up (app_pi_init), the runtime's initialisation (app_init: the
// database manager, the screen manager, the system library, the engines of the engine table,
// the report writer), the libraries named with --lib, the application's functions, the local
// data block, the engines of the ini file, the transaction manager, the web module's hook, the
// setup's KSL modules, and the first screen with the control loop; app_exit at the end, whatever
// happened. What the command line chose (libraries, first screen) is kept in `startup`.

struct StartupChoice {
    std::string startup_path;
    std::vector<const char *> libraries;
    const char *first_screen = nullptr; // null: the start screen
    bool window_system = false;
    bool java = false; // --java: the Java bridge starts before the first screen
};
StartupChoice startup;

// The engine table app_db_engines gave, kept for the registration in app_init.
const DmEngineRow *engine_table = nullptr;

// What ended start-up, in words for standard error; the usage follows when no start screen
// was found.
std::string startup_failure;
bool no_start_screen = false;

// The built-in engine's transaction model is a script function; the table lists the engines
// app_init registers.
const DmEngineRow *app_db_engines()
{
    const FuncEntry model[] = {{"dm_qdb1(i)", SM_FUNC(dm_qdb1), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0}};
    int count = 1;
    sm_install(SM_LIST_PROTO, model, &count);
    return dm_engine_table();
}

// "%s (%s)": "File not found." when the opener found no library of the name (its -1; -3 is a
// library found but damaged, an input/output error), and the library.
void app_syslib_error(const char *library, int result)
{
    std::string text = std::string(sm_msg_get(result == -1 ? SM_NOFILE : SM_FILEIO)) + " (" + library + ")";
    sm_qui_msg(text.c_str());
}

// The system library: the one named with --lib, else vntrun4.lib along SMPATH. 0, or 1 after
// its message.
int app_open_syslib()
{
    const char *system = kSystemLibrary;
    for (const char *library : startup.libraries)
        if (is_system_library(library))
            system = library;
    int result = sm_l_open_syslib(system);
    if (result >= 0)
        return 0;
    startup_failure = std::string("the system library ") + system + " cannot be opened";
    if (kept_messages.empty())
        startup_failure += ": not found";
    system_library_missing = true;
    app_syslib_error(system, result);
    return 1;
}

// The presentation set-up on the driver main() installed; without one (the terminal,
// --headless) sm_pi_setup answers -1, which is no failure there.
int app_pi_init(int *argc, char ***argv)
{
    int status = sm_pi_setup(argc, argv);
    if (status == -1 && !startup.window_system)
        return 0;
    return status;
}

// The runtime's initialisation: 0, or 2 for a failure that ends start-up.
int app_init()
{
    dm_dbi_init(); // the database manager before the screen manager: its messages load with it
    engine_table = app_db_engines();
    sm_mncrinit6();
    if (sm_qinitcrt(startup.startup_path.c_str()) != 0)
        return 2;
    sm_display_follow_terminal();
    if (app_open_syslib() != 0)
        return 2;
    // The system menu script is a member of the system library.
    sm_mnscript_load(MNL_APPLIC, "smsysmen");
    sm_mouse_init();
    if (int refused = dm_register_engines(engine_table)) {
        startup_failure = "the database engines cannot be registered";
        std::string text = std::string(sm_msg_get(DM_INIT_ERROR)) + " " + sm_msg_get(refused);
        sm_qui_msg(text.c_str());
        return 2;
    }
    // The report writer starts once the engines are registered (its reports read them):
    // sm_rw_init opens its library vntrw4.lib; without it the report writer says so once and the
    // run goes on. With the window system its window part comes first, so that its drivers
    // register with it; a headless run has no printer dialog to wait on and keeps the text driver.
#ifdef _WIN32
    if (startup.window_system)
        sm_rw_gui_init();
#endif
    sm_rw_init();
    return 0;
}

void app_exit()
{
    sm_java_end();
    sm_qresetcrt(); // the terminal is given back here
    sm_l_close_all();
    ksl_globals_clear(); // the program ends: KSL's global variables go with it
}

int app_main(int argc, char **argv)
{
    web_prop_install();
    int status = app_pi_init(&argc, &argv);
    if (status != 0) {
        startup_failure = "the window system cannot start (" + std::to_string(status) + ")";
        status = kStatusUsage;
    } else {
        program_arguments = ProgramArguments{argc, argv}; // the driver may have taken its options
        sm_set_msg_hook(keep_message_without_screen);
        status = app_init();
    }
    if (status == 0 && !open_libraries(startup.libraries, startup_failure))
        status = kStatusFailed;
    if (status == 0) {
        app_install_functions(); // the application's script functions, key hook and timers
        sm_ldb_init();           // the local data block's start-up screens
        dm_dbi_init_2();         // the status variables, the engines of the ini file
        dm_dbi6_init();          // the transaction manager
        web_prop_hook_install(); // the web module's handler before the screen editor's
        sm_load_init_ksl();      // the modules SMINITKSL names, public before the first screen
        // The Java bridge is the program's choice, not start-up's: a bridge that cannot start
        // has said why, and the screens run without their Java handlers.
        if (startup.java)
            sm_java_init();
        const char *screen = startup.first_screen ? startup.first_screen : kStartScreen;
        int opened = sm_qtop(screen);
        if (opened != 0 && !startup.first_screen) {
            startup_failure = std::string("no application was given with --app, and the start screen ") + screen +
                              " is in none of the setup's libraries (SMFLIBS) nor along SMPATH";
            kept_messages.clear(); // "Screen not found." says less than that
            no_start_screen = true;
            status = kStatusUsage;
        } else if (opened != 0) {
            startup_failure = std::string("the first screen ") + screen + " cannot be opened";
            if (kept_messages.empty())
                startup_failure += std::string(": ") + open_failure_text(opened);
            status = kStatusFailed;
        }
    }
    app_exit();
    if (status != 0)
        report_failure(startup_failure);
    else
        report_kept_messages();
    if (system_library_missing)
        std::fputs(kSystemLibraryHint, stderr);
    if (no_start_screen)
        std::fprintf(stderr, "\n%s", kUsage);
    return status;
}

int usage_error(const char *text, const char *argument)
{
    std::fprintf(stderr, "vntrun32: %s %s\n\n%s", text, argument, kUsage);
    return kStatusUsage;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // The window layer keeps the entry's arguments before anything else runs.
    sm_mw_save_main_args(wc_entry_instance(), nullptr, wc_entry_command_line(), wc_entry_show_command());
#endif
    // The main thread runs runtime code holding the runtime lock; it frees it only while it
    // waits for input, so Java threads calling natives never run beside it.
    OsRuntimeScope runtime;
#ifndef _WIN32
    // The arguments come in the locale's character set (file names typed in a shell); the
    // runtime holds its text in Windows-1252.
    static std::vector<std::string> runtime_arguments;
    static std::vector<char *> runtime_argv;
    for (int i = 0; i < argc; i++)
        runtime_arguments.push_back(os_text_from_system(argv[i]));
    for (std::string &argument : runtime_arguments)
        runtime_argv.push_back(argument.data());
    runtime_argv.push_back(nullptr);
    argv = runtime_argv.data();
#endif
    // Charts are drawn by the chart library linked into this build.
    sm_chart_support_install();
    chartlib_install();
    bool headless = false;
    const char *pi_record_log = nullptr;
    bool keys = false;
    bool java = false;
    const char *show_library = nullptr;
    const char *show = nullptr;
    const char *application = nullptr;
    const char *ini_name = nullptr;
    const char *gui_log = nullptr;
    std::vector<const char *> libraries;
    for (int i = 1; i < argc; i++) {
        const char *option = argv[i];
        const bool has_value = i + 1 < argc;
        if (std::strcmp(option, "--version") == 0 || std::strcmp(option, "-v") == 0) {
            std::printf("vntrun32 %s\n", VNT_VERSION_TEXT);
            return 0;
        }
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(option, "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(option, "--pi-record") == 0) {
            if (!has_value)
                return usage_error("a value is missing after", option);
            pi_record_log = argv[++i];
#ifdef _WIN32
        } else if (std::strcmp(option, "--gui-log") == 0) {
            if (!has_value)
                return usage_error("a value is missing after", option);
            gui_log = argv[++i];
#endif
        } else if (std::strcmp(option, "--keys") == 0) {
            keys = true;
        } else if (std::strcmp(option, "--java") == 0) {
            java = true;
        } else if (std::strcmp(option, "--show") == 0 || std::strcmp(option, "--lib") == 0 ||
                   std::strcmp(option, "--app") == 0 || is_ini_option(option)) {
            if (!has_value)
                return usage_error("a value is missing after", option);
            const char *value = argv[++i];
            if (option[2] == 's') {
                show = value;
                if (i + 1 < argc && argv[i + 1][0] != '-') {
                    show_library = show;
                    show = argv[++i];
                }
            } else if (option[2] == 'l') {
                libraries.push_back(value);
            } else if (option[2] == 'a') {
                application = value;
            } else {
                ini_name = value;
            }
        } else {
            return usage_error("unknown option", option);
        }
    }
    (void)gui_log;
    bool window_system = false;
    if (keys && headless)
        return usage_error("--keys reads keys from a terminal; it cannot be used with", "--headless");
#ifndef _WIN32
    // On Windows the window system is the display; here it is the terminal.
    if (!headless && !pi_record_log && !term_device_usable()) {
        std::fprintf(stderr, "vntrun32: standard input and output are not a terminal, so there is nothing to "
                             "show the screens on; --headless runs without a display, its keys read from "
                             "standard input\n");
        return kStatusUsage;
    }
#endif

    program_arguments = ProgramArguments{argc, argv};
    sm_set_saved_ptr1(&program_arguments);
    sm_set_init_error_handler(init_error_with_hint);
    if (pi_record_log) {
        headless = true; // nothing is shown on the terminal
        if (!pi_record_install(pi_record_log)) {
            std::fprintf(stderr, "vntrun32: %s cannot be created\n", pi_record_log);
            return 2;
        }
        // Nothing is scripted: the run ends as a headless one does at the end of its input.
        pi_record_script_is_all_input(true);
    } else if (headless) {
        pi_headless_install();
    } else {
#ifdef _WIN32
        // The window system is the display. Its start-up settles the ini file from the
        // arguments (-ini FILE included), once.
        window_system = true;
        wc_win32_install();
        if (gui_log)
            wc_gui_log_open(gui_log);
#else
        term_device_install(); // nothing when not on a terminal: start-up then reports it
#endif
    }
    if (ini_name && !window_system)
        sm_set_ini_file_name(ini_name);
    if (!headless && !window_system && term_device_usable())
        term_mouse_install(); // the terminal's mouse reports, in list 24
    std::string startup_path = program_directory(argc > 0 ? argv[0] : nullptr);
    if (application || (!show && !keys)) {
        startup.startup_path = startup_path;
        startup.libraries = libraries;
        startup.first_screen = application;
        startup.window_system = window_system;
        startup.java = java;
        return app_main(argc, argv);
    }

    // One screen, or the key check: the least of the start-up.
    web_prop_install();
    web_prop_hook_install();
    // The presentation layer starts on the installed driver; without one (the terminal,
    // --headless) it does nothing and the character display runs as it is.
    int pi_status = sm_pi_setup(&argc, &argv);
    // -1 is "no driver", except where the window system was installed and could not start.
    if (pi_status != 0 && (pi_status != -1 || window_system)) {
        std::fprintf(stderr, "vntrun32: the window system cannot start (%d)\n", pi_status);
        return 2;
    }
    program_arguments = ProgramArguments{argc, argv}; // the driver may have taken its options
    sm_set_msg_hook(keep_message_without_screen);
    if (sm_initcrt(startup_path.c_str()) != 0)
        return kStatusUsage;
    sm_display_follow_terminal();
    if (keys) {
        starting = false;
        show_keys();
    }
    int status = 0;
    bool library_failed = false;
    if (show) {
        // The recording driver shows the screen as a form window until its input ends.
        status = show_screen(show_library, show, headless && !pi_record_log);
        library_failed = status != 0 && show_library && sm_l_number_of(show_library) < 0;
        while (sm_close_screen() == 0) {
        }
    }
    sm_reset_runtime(); // the terminal is given back here
    ksl_globals_clear();
    if (status != 0) {
        std::string what = library_failed ? std::string("library ") + show_library + " cannot be opened"
                                          : std::string("screen ") + show + " cannot be shown";
        if (kept_messages.empty())
            what += std::string(": ") + open_failure_text(status);
        report_failure(what);
        return kStatusFailed;
    }
    report_kept_messages();
    if (show && headless && !pi_record_log)
        std::printf("vntrun32: screen %s read and closed again (headless: nothing is shown)\n", show);
    return 0;
}
