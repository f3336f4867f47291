// Reporting problems of the screen libraries, and the configuration-management check.
//
// Every problem is reported once, in the runtime's words: while the screen manager's display is
// active, in a message box through the message display (which asks the presentation layer for
// a box, or uses the message line in character mode); otherwise printed through the error-print
// routine in the fixed pieces that scripts and logs rely on.
//
// The configuration-management check attaches a library's routine through the configuration-
// management layer. That layer is not part of this runtime yet, so no routine can be attached:
// a library under management is then made read-only with a warning, exactly as when its routine
// is missing, and never written behind its routine's back.
#include <cstdio>
#include <cstring>
#include <string>

#include "manager/libraries/screen_lib_internal.h"
#include "manager/display/sm_display.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_cm.h"

namespace {

bool check_after_open = false;

// Attaches the configuration-management routine of that name to the library: 1 when the
// routine accepts.
int attach_cm_routine(const std::string &routine, int library_number)
{
    return sm_cm_hook_call(routine.c_str(), library_number);
}

void print_pieces(const char *first, const char *name, const char *last)
{
    sm_err_print(first, 0);
    sm_err_print(name, 0);
    sm_err_print(last, 1);
}

} // namespace

std::string screen_lib_escaped(const char *text)
{
    std::string out;
    for (const char *p = text ? text : ""; *p; p++) {
        out += *p;
        if (*p == '%')
            out += '%';
    }
    return out;
}

std::string screen_lib_format(int message, const char *argument)
{
    const std::string format = sm_msg_get(message); // a copy: the scratch ring moves on
    std::string out;
    bool substituted = false;
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                i++;
                continue;
            }
            if (format[i + 1] == 's') {
                if (!substituted)
                    out += screen_lib_escaped(argument);
                substituted = true;
                i++;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::string screen_lib_heading(int message, const char *name)
{
    return std::string(sm_msg_get(message)) + " " + screen_lib_escaped(name) + "%N";
}

std::string screen_lib_error_text(const LibError &error)
{
    char text[256];
    kw_lib_error_text(&error, text);
    return text;
}

std::string screen_lib_stored_name(KLIB *library)
{
    char name[256];
    if (!kw_lib_info(library, 4, name) || !*name)
        return "???";
    return name;
}

bool screen_lib_display_active() { return sm_display_active() != 0; }

void screen_lib_box(int title, const std::string &text)
{
    // "%W" asks for a window (a box with the presentation layer), "%T(...)" gives its title.
    const std::string message = "%W%T(" + std::string(sm_msg_get(title)) + ")" + text;
    sm_emsg(message.c_str());
}

void screen_lib_report(bool error, const char *name, const std::string &text)
{
    if (screen_lib_display_active()) {
        screen_lib_box(error ? SM_LOPEN_ERR : SM_LOPEN_WARN, text);
        return;
    }
    if (error)
        print_pieces("Error: library ", name, " could not be opened.");
    else
        print_pieces("Warning: library ", name, " opened read-only.");
}

bool screen_lib_check_after_open() { return check_after_open; }

extern "C" {

char *sm_l_error_text(const char *name, char *buffer)
{
    if (!buffer)
        return nullptr;
    const std::string text = screen_lib_heading(SM_ERRLIB, name) + sm_msg_get(SM_NOFILE);
    std::snprintf(buffer, SM_L_TEXT_SIZE, "%s", text.c_str());
    return buffer;
}

int sm_l_report_error(KLIB *library)
{
    LibError error{};
    if (kw_lib_error(library, &error) <= 0)
        return 0;
    const std::string name = screen_lib_stored_name(library);
    if (screen_lib_display_active())
        screen_lib_box(SM_LOPEN_ERR, screen_lib_heading(SM_ERRLIB, name.c_str()) + screen_lib_error_text(error));
    else
        print_pieces("Error: library ", name.c_str(), " could not be opened");
    return -1;
}

void sm_l_check(KLIB *library)
{
    if (kw_lib_error(library, nullptr) != 0) {
        sm_l_report_error(library);
        return;
    }
    const int state = kw_lib_state(library, 0, 0);
    if (!(state & KLIB_CAP_WRITABLE) || !(state & KLIB_CAP_CM))
        return;
    char text[KLIB_CM_TEXT_MAX + 1];
    if (!kw_lib_info(library, 2, text)) {
        sm_l_report_error(library);
        return;
    }
    const std::string routine(text, std::strcspn(text, " "));
    if (attach_cm_routine(routine, kw_lib_number(library)) == 1)
        return;

    kw_lib_make_readonly(library);
    sm_l_sync_flags(library);
    const std::string name = screen_lib_stored_name(library);
    if (screen_lib_display_active())
        screen_lib_box(SM_LOPEN_WARN, screen_lib_heading(SM_WARNLIB, name.c_str()) + sm_msg_get(SM_LIB_READONLY) +
                                          "%N" + screen_lib_format(SM_LIB_BADCM, routine.c_str()));
    else
        print_pieces("Warning: library ", name.c_str(), " opened read-only due to CM failure.");
}

void sm_l_check_all(void)
{
    if (KLITER *iterator = kw_liter_new()) {
        while (KLIB *library = kw_liter_next(iterator))
            sm_l_check(library);
        kw_liter_free(iterator);
    }
    check_after_open = true;
}

} // extern "C"
