// Initialisation errors: the report of something essential missing at start-up, and the end of
// the process with exit status 2.
//
// A code's text is its message when the message files are loaded far enough to have it, with
// the name in parentheses; otherwise a built-in text. Message texts come from outside files and
// are never used as formats; only the built-in texts below are.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/startup/startup_internal.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_messages.h"

namespace {

constexpr int kExitStatus = 2;

struct InitErrorRow {
    int code;
    int message;         // 0: none
    const char *builtin; // a format with at most one conversion taking the name; null: none
};

const InitErrorRow kInitErrors[] = {
    {SM_INIT_NO_VARIABLE, 0, "%s: Environment variable missing"},
    {SM_INIT_NO_SECTION, 32851, "section '%2.2s' not found"},
    {SM_INIT_NO_FILE, 32850, nullptr},
    {SM_INIT_READ, 32853, nullptr},
    {SM_INIT_FORMAT, 32852, "%s: Bad file format"},
    {SM_INIT_MEMORY, SM_MALLOC, "Insufficient memory"},
    {SM_INIT_VERSION, 32843, "%s: File version number not current"},
    {SM_INIT_NO_DISPLAY, 0, "Neither PI nor character initialization was performed in qmain/qxmain"},
    {SM_INIT_ARGUMENT, 32849, "Bad argument"},
    {SM_INIT_NO_LIBRARY, 32850, "%s: Cannot find library"},
};

char text_buffer[1024];
SmInitErrorPrint print_routine;
SmInitErrorHandler handler = sm_init_error_print;

const InitErrorRow *row_of(int code)
{
    for (const InitErrorRow &row : kInitErrors)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The built-in texts hold "%s" or "%2.2s" once, or nothing: each formats with the name alone.
const char *format_builtin(const char *format, const char *name)
{
    std::snprintf(text_buffer, sizeof text_buffer, format, name ? name : "");
    return text_buffer;
}

} // namespace

extern "C" {

const char *sm_init_error_text(int code, const char *name)
{
    const InitErrorRow *row = row_of(code);
    if (!row)
        return nullptr;
    const char *message = row->message ? sm_msgfind(row->message) : nullptr;
    if (message && *message) {
        if (name)
            std::snprintf(text_buffer, sizeof text_buffer, "%s (%s)", message, name);
        else
            std::snprintf(text_buffer, sizeof text_buffer, "%s", message);
        return text_buffer;
    }
    return row->builtin ? format_builtin(row->builtin, name) : nullptr;
}

const char *sm_init_file_error_text(int component_bit, int code)
{
    const char *name = nullptr;
    switch (component_bit) {
    case 8: name = "SMMSGS"; break;
    case 16: name = "SMVIDEO"; break;
    case 32: name = "SMKEY"; break;
    default: break;
    }
    return sm_init_error_text(code, name);
}

void sm_init_error_print(int code, const char *name)
{
    const char *text = sm_init_error_text(code, name);
    if (print_routine) {
        print_routine(text, name);
        return;
    }
    if (text) {
        sm_err_print(text, 1);
        return;
    }
    // No text for the code: the name with the system's reason for the last failure.
    const char *reason = errno ? std::strerror(errno) : nullptr;
    char line[1024];
    if (reason && *reason)
        std::snprintf(line, sizeof line, "%s: %s", name ? name : "", reason);
    else
        std::snprintf(line, sizeof line, "%s", name ? name : "");
    sm_err_print(line, 1);
}

void sm_init_error(int code, const char *name)
{
    handler(code, name);
    std::exit(kExitStatus);
}

SmInitErrorPrint sm_set_init_error_print(SmInitErrorPrint print)
{
    SmInitErrorPrint previous = print_routine;
    print_routine = print;
    return previous;
}

SmInitErrorHandler sm_set_init_error_handler(SmInitErrorHandler new_handler)
{
    SmInitErrorHandler previous = handler;
    handler = new_handler ? new_handler : sm_init_error_print;
    return previous;
}

} // extern "C"
