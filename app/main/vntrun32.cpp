// vntrun32: the Vellumcast forms runtime.
//
//   vntrun32 --version        prints the version
//   vntrun32 --headless       starts the runtime without a display and stops it again
//   vntrun32 --keys           on a terminal: shows each logical key read, by name and key-top
//                             label, on the bottom line until EXIT (a check of the terminal's
//                             key file)
//   --show [LIB] SCREEN       on a terminal: opens the screen (from the library LIB, else found
//                             by name) as a form and shows it until EXIT
//   --lib LIB                 opens the screen library LIB before the application starts (the
//                             runtime's own vntrun4.lib as a system library); may repeat
//   --app SCREEN              runs the application: starts in QEL mode, opens SCREEN as its
//                             first form and runs the control loop until the application
//                             closes (headless: until the input ends)
//   --pi-record LOG           runs with the recording presentation driver instead of a
//                             display, writing every driver operation to LOG, one a line; the
//                             input ends at once (no script)
//   -ini FILE (or /ini FILE)  names the runtime's ini file
//
// The runtime needs a display path to start: the presentation interface's I/O hook, installed
// before start-up. On a terminal (standard input and output both one) the terminal device is
// that path and the runtime runs in character mode, with the key and video files that the
// setup names for the terminal type; --headless takes the headless driver instead, and
// --pi-record the recording presentation driver. Without any, start-up ends with an
// initialisation error and exit status 2. Until the control loop runs screens, a successful
// start shuts the runtime down again and ends with status 0.
// With --app the control loop runs screens; the program ends with status 0 when the application
// closes, 1 when a library cannot be opened.
// The program's own directory is the start-up path, searched before SMPATH.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/functions/app_functions.h"
#include "ksl/ksl_engine.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_output.h"
#include "manager/windows/window_open.h"
#include "vnt/sm_libs.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_qel.h"

#include "manager/widgets/chart_render.h"
#include "platform/chartlib/chartlib.h"
#include "platform/term/term_device.h"
#include "platform/term/term_mouse.h"
#include "present/pi_headless.h"
#include "present/record/pi_record.h"
#include "property/handlers/pr_handlers.h"
#include "vnt/sm_startup.h"
#include "vnt/version.h"

namespace {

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

// Writes a text on the display's bottom line, cell by cell, and erases the rest of the line.
void show_on_bottom_line(const std::string &text)
{
    constexpr unsigned kNormalAttribute = 7;
    const int line = sm_display_rows();
    const int width = static_cast<int>(std::min(text.size(), static_cast<size_t>(sm_display_cols()) - 1));
    sm_cursor_put(line, 0);
    for (int column = 0; column < width; column++)
        sm_cell_put(static_cast<unsigned char>(text[static_cast<size_t>(column)]), line, column, kNormalAttribute);
    pi_io(PI_IO_TERMINAL, PI_VCAP_ERASE_EOL, nullptr);
    pi_io(PI_IO_FLUSH, 0, nullptr);
}

// The key check of --keys: every key read is shown until EXIT, or until the input ends.
void show_keys()
{
    show_on_bottom_line("Press keys; EXIT ends.");
    for (;;) {
        int key = sm_getkey();
        if (key == ABORT || key == EXIT)
            return;
        std::string name = sm_key_name(key);
        std::string label = sm_keylabel(key);
        std::string shown = "Key " + std::to_string(key) + " " + name;
        if (label != name)
            shown += " [" + label + "]";
        show_on_bottom_line(shown);
    }
}

// Shows one screen until EXIT (a check of screens and the display until the control loop runs
// them). 0, or the opener's failure.
int show_screen(const char *library, const char *screen)
{
    int status;
    if (library) {
        int number = sm_l_open(library);
        if (number < 0)
            return number;
        status = sm_l_form(number, screen);
    } else {
        status = sm_r_form(screen);
    }
    if (status != 0)
        return status;
    for (;;) {
        sm_flush();
        int key = sm_getkey();
        if (key == ABORT || key == EXIT)
            return 0;
    }
}

// Opens the libraries named with --lib; the runtime's own library as a system library.
bool open_libraries(const std::vector<const char *> &libraries)
{
    for (const char *library : libraries) {
        std::string base = std::filesystem::path(library).filename().string();
        int number = base == "vntrun4.lib" ? sm_l_open_syslib(library) : sm_l_open(library);
        if (number < 0) {
            std::fprintf(stderr, "vntrun32: %s cannot be opened (%d)\n", library, number);
            return false;
        }
    }
    return true;
}

// The application in QEL mode: its libraries, its first form and the control loop.
int run_application(const std::string &startup_path, const std::vector<const char *> &libraries,
                    const char *screen)
{
    sm_mncrinit6();
    if (sm_qinitcrt(startup_path.c_str()) != 0)
        return 2;
    int status = open_libraries(libraries) ? 0 : 1;
    if (status == 0) {
        app_install_functions(); // the application's script functions, key hook and timers
        // The local data block's start-up screens (found in the libraries just opened too).
        sm_ldb_init();
        // The system menu script is a member of the system library; without it the menus
        // are simply empty.
        sm_mnscript_load(MNL_APPLIC, "smsysmen");
        sm_qtop(screen);
    }
    sm_qresetcrt();
    ksl_globals_clear(); // the program ends: KSL's global variables go with it
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // The web-deployment property set is the first thing the program registers.
    web_prop_install();
    web_prop_hook_install();
    // Charts are drawn by the chart library linked into this build.
    sm_chart_support_install();
    chartlib_install();
    bool headless = false;
    const char *pi_record_log = nullptr;
    bool keys = false;
    const char *show_library = nullptr;
    const char *show = nullptr;
    const char *application = nullptr;
    std::vector<const char *> libraries;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("vntrun32 %s\n", VNT_VERSION_TEXT);
            return 0;
        }
        if (std::strcmp(argv[i], "--headless") == 0)
            headless = true;
        else if (std::strcmp(argv[i], "--pi-record") == 0 && i + 1 < argc)
            pi_record_log = argv[++i];
        else if (std::strcmp(argv[i], "--keys") == 0)
            keys = true;
        else if (std::strcmp(argv[i], "--show") == 0 && i + 1 < argc) {
            show = argv[++i];
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                show_library = show;
                show = argv[++i];
            }
        }
        else if (std::strcmp(argv[i], "--lib") == 0 && i + 1 < argc)
            libraries.push_back(argv[++i]);
        else if (std::strcmp(argv[i], "--app") == 0 && i + 1 < argc)
            application = argv[++i];
        else if (is_ini_option(argv[i]) && i + 1 < argc)
            sm_set_ini_file_name(argv[++i]);
    }

    program_arguments = ProgramArguments{argc, argv};
    sm_set_saved_ptr1(&program_arguments);
    if (pi_record_log) {
        headless = true; // nothing is shown on the terminal
        if (!pi_record_install(pi_record_log)) {
            std::fprintf(stderr, "vntrun32: %s cannot be created\n", pi_record_log);
            return 2;
        }
    } else if (headless) {
        pi_headless_install();
    } else {
        term_device_install(); // nothing when not on a terminal: start-up then reports it
    }
    if (!headless && term_device_usable())
        term_mouse_install(); // the terminal's mouse reports, in list 24
    // The presentation layer starts on the installed driver; without one (the terminal,
    // --headless) it does nothing and the character display runs as it is.
    int pi_status = sm_pi_setup(&argc, &argv);
    if (pi_status != 0 && pi_status != -1) {
        std::fprintf(stderr, "vntrun32: the window system cannot start (%d)\n", pi_status);
        return 2;
    }
    program_arguments = ProgramArguments{argc, argv}; // the driver may have taken its options

    std::string startup_path = program_directory(argc > 0 ? argv[0] : nullptr);
    if (application)
        return run_application(startup_path, libraries, application);
    if (sm_initcrt(startup_path.c_str()) != 0)
        return 2;
    if (keys && !headless)
        show_keys();
    int status = 0;
    if (show && !headless) {
        status = show_screen(show_library, show);
        while (sm_close_screen() == 0) {
        }
    }
    sm_reset_runtime();
    ksl_globals_clear();
    if (status != 0) {
        std::fprintf(stderr, "vntrun32: %s cannot be shown (%d)\n", show, status);
        return 1;
    }
    return 0;
}
