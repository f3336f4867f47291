// Help hook, measuring units and control-string hand-over (see pi_units.h).
//
// The help viewer switch keeps what it replaced (the help directory, the default book, the help
// hook and the busy-cursor mode) and puts each back when the viewer is switched off again.
#include "present/core/pi_units.h"

#include "manager/display/sm_display.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_setup.h"

#include <cstring>
#include <string>

namespace {

// Longest book name taken from a "book!topic" text; further characters are cut off.
constexpr std::size_t kBookMax = 31;
constexpr int kViewerCursorMode = 4;

PiHelpPaths help_paths;

// Each access points the globals at this record again, so the pointer is in place as soon as one
// of the help path functions has run.
PiHelpPaths &paths()
{
    pi_globals()->help_paths = &help_paths;
    return help_paths;
}

// What switching the viewer on replaced.
struct ViewerState {
    bool on = false;
    bool routine_taken = false; // the driver offered a help routine
    FuncEntry routine{};        // filled by the driver
    bool had_hook = false;
    FuncEntry previous_hook{};
    // The saved entry holds only a pointer to its name, so the text is copied here and does not
    // depend on the earlier string staying alive.
    std::string previous_hook_name;
    char *kept_directory = nullptr;
    char *kept_book = nullptr;
    int previous_cursor_mode = 0;
};
ViewerState viewer;

// Copies before it frees, so the text may be the slot's own string. A null text clears the slot.
void replace(char **slot, const char *text)
{
    char *copy = text ? sm_strdup(text) : nullptr;
    if (text && !copy)
        return; // a failed copy leaves the text unset as it was
    sm_ffree(*slot);
    *slot = copy;
}

bool all_blanks(const char *text)
{
    for (; *text; text++)
        if (*text != ' ')
            return false;
    return true;
}

using HelpRoutine = int (*)(const char *topic);

void call_routine(const FuncEntry &entry, const char *topic)
{
    if (entry.function)
        reinterpret_cast<HelpRoutine>(entry.function)(topic);
}

// A null entry is passed with a count of 0, used where no help hook is to remain.
void install_help_hook(const FuncEntry *entry)
{
    int count = entry ? 1 : 0;
    sm_install(SM_HOOK_HELP, entry, &count);
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

} // namespace

void pi_help_set_default_book(const char *book) { replace(&paths().default_book, book); }
const char *pi_help_default_book() { return paths().default_book; }
const char *pi_help_dir() { return paths().directory; }

// The old directory is freed before the path is read, so the path must not be the string
// pi_help_dir returned. With a base of "/opt/app", the path "$SMBASE\help\books\" loses its last
// separator, then "\books", and ends as "/opt/app/help". A null or empty path leaves the directory
// unset.
void pi_help_set_dir(const char *path)
{
    PiHelpPaths &help = paths();
    sm_ffree(help.directory);
    help.directory = nullptr;
    if (!path || !*path)
        return;
    std::string dir(path);
    if (is_separator(dir.back()) || dir.back() == ':')
        dir.pop_back();
    constexpr std::size_t kBooks = 5; // "books"
    // The size test comes first so that the index of the character before "books" is valid. A bare
    // "books" stays, and so does "/mybooks", where that character is no separator.
    if (dir.size() > kBooks && dir.compare(dir.size() - kBooks, kBooks, "books") == 0 &&
        is_separator(dir[dir.size() - kBooks - 1]))
        dir.erase(dir.size() - kBooks - 1);
    // Replaces the first occurrence only; 7 is the length of "$SMBASE". Without a base directory
    // the name is simply removed.
    const std::string::size_type base_at = dir.find("$SMBASE");
    if (base_at != std::string::npos) {
        const char *base = sm_smbase();
        dir.replace(base_at, 7, base ? base : "");
    }
    // Runs after the base is inserted, so backslashes in the base are turned as well.
    for (char &c : dir)
        if (c == '\\')
            c = '/';
    help.directory = sm_strdup(dir.c_str());
}

extern "C" int sm_dynatext_help_hook(const char *topic)
{
    if (!topic)
        return 0;
    std::string text(topic);
    // An empty topic or one of up to three blanks counts as none; four blanks are passed on as
    // they are.
    if (text.empty() || (text.size() <= 3 && all_blanks(text.c_str())))
        text = PI_HELP_DEFAULT_TOPIC;
    if (text[0] == '@')
        text.erase(0, 1);
    const char *book = pi_help_default_book();
    // Declared outside the block below because book may point into it until the driver call
    // returns.
    std::string book_name;
    const std::string::size_type bang = text.find('!');
    if (bang != std::string::npos) {
        book_name = text.substr(0, std::min(bang, kBookMax));
        // The names "rw" and "web" select no book: "web!intro" asks for "intro" in the default
        // book.
        if (book_name != "rw" && book_name != "web")
            book = book_name.c_str();
        text.erase(0, bang + 1);
        if (text.empty())
            text = PI_HELP_DEFAULT_TOPIC;
    }
    PiHelpRequest request{pi_help_dir(), book, text.c_str()};
    return pi_driver_call(PI_OP_HELP_SHOW, 0, &request);
}

int pi_help_viewer_switch(int on)
{
    if (on) {
        if (viewer.on)
            pi_help_viewer_switch(0); // a second switch-on replaces the first
        viewer.on = true;
        // The call answers the mode it replaces, which switching off puts back.
        viewer.previous_cursor_mode = sm_delay_cursor(kViewerCursorMode);
        viewer.routine = FuncEntry{};
        // The routine counts only if the driver both answers non-zero and fills in a function.
        viewer.routine_taken = pi_driver_call(PI_OP_HELP_HOOK, 0, &viewer.routine) != 0 &&
                               viewer.routine.function;
        // The count of -1 asks for the installed hook without replacing it. This must come before
        // either install below, or the earlier hook would be lost.
        int query = -1;
        const FuncEntry *previous = sm_install(SM_HOOK_HELP, nullptr, &query);
        viewer.had_hook = previous != nullptr;
        if (previous) {
            viewer.previous_hook = *previous;
            viewer.previous_hook_name = previous->name ? previous->name : "";
        }
        if (viewer.routine_taken) {
            PiHelpPaths &help = paths();
            // Copies are needed because the two setters below free the current strings.
            viewer.kept_directory = help.directory ? sm_strdup(help.directory) : nullptr;
            viewer.kept_book = help.default_book ? sm_strdup(help.default_book) : nullptr;
            const PiOptions *options = pi_globals()->options;
            pi_help_set_dir(options ? options->editor_help_path : nullptr);
            pi_help_set_default_book("vanr4");
            install_help_hook(&viewer.routine);
            call_routine(viewer.routine, PI_HELP_QUIT_TOPIC);
        } else {
            install_help_hook(nullptr);
        }
        pi_driver_call(PI_OP_HELP_VIEWER, 1, nullptr);
        return 0;
    }
    // The driver is told even when no viewer is on here; only the restoring below is skipped.
    pi_driver_call(PI_OP_HELP_VIEWER, 0, nullptr);
    if (!viewer.on)
        return 0;
    if (viewer.routine_taken) {
        PiHelpPaths &help = paths();
        // Ownership of the kept copies moves back to the paths, so the kept pointers are cleared
        // rather than freed.
        sm_ffree(help.directory);
        sm_ffree(help.default_book);
        help.directory = viewer.kept_directory;
        help.default_book = viewer.kept_book;
        viewer.kept_directory = viewer.kept_book = nullptr;
        call_routine(viewer.routine, PI_HELP_QUIT_TOPIC);
    }
    if (viewer.had_hook) {
        // The name points into the viewer state, so that state may be cleared only after the
        // install. An empty name goes back as null.
        FuncEntry previous = viewer.previous_hook;
        previous.name = viewer.previous_hook_name.empty() ? nullptr : viewer.previous_hook_name.c_str();
        install_help_hook(&previous);
    } else {
        install_help_hook(nullptr);
    }
    sm_delay_cursor(viewer.previous_cursor_mode);
    viewer = ViewerState{};
    return 0;
}

void pi_help_reset()
{
    // Must precede the frees: switching off hands the kept strings back to the paths, and they are
    // then released below.
    if (viewer.on)
        pi_help_viewer_switch(0); // puts the help hook and the cursor mode back
    PiHelpPaths &help = paths();
    sm_ffree(help.directory);
    sm_ffree(help.default_book);
    help = PiHelpPaths{};
}

int pi_measure_to_pixels(PiForm *form, void *widget, void *label, const PiMeasure *measure,
                         int vertical, int *pixels)
{
    int dummy = 0;
    // Lets the code below write a result even when the caller passes no place for one.
    int &out = pixels ? *pixels : dummy;
    out = 0;
    if (!measure || measure->unit == PI_MEASURE_NONE)
        return -1;
    double result;
    if (measure->unit == PI_MEASURE_PIXELS) {
        result = measure->value;
    } else if (measure->unit == PI_MEASURE_CELLS ||
               (measure->unit == PI_MEASURE_CHARACTERS && !widget && !label)) {
        std::uint16_t width = 0, height = 0;
        pi_form_cell_size(form, &width, &height);
        // Adding 0.5 rounds a positive result once it is truncated below: 2.5 cells of width 7
        // give 17.5, then 18. Plain pixel measures get no such addition, so 7.9 becomes 7.
        result = measure->value * (vertical ? height : width) + 0.5;
    } else {
        PiUnitRequest request{form, widget, label, measure->value, measure->unit, 0};
        // On a failure the pixels stay at the 0 set above.
        if (int answer = pi_driver_call(PI_OP_UNITS_TO_PIXELS, vertical ? 1 : 0, &request))
            return answer;
        result = request.pixels;
    }
    // Truncated toward zero; checked before converting so that no value overflows an int.
    out = result > -1.0 && result < PI_ATTR_PIXEL_MAX + 1.0 ? static_cast<int>(result) : PI_ATTR_PIXEL_MAX;
    return 0;
}

int qi_run_control_string(const char *text) { return text ? sm_ctrl_hook_qctl(text) : 0; }
