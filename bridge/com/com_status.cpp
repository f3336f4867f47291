// The COM status: the last HRESULT or negative status of a COM operation and its text, and the
// reporting of a negative one to the COM error handler, the generic object error handler or a
// message window.
//
// A handler runs as "name status `0xhex` `text`" within SM_COM_TEXT_SIZE bytes, the text
// escaped (obj_handler.h), so a server's exception text can neither end the argument early nor
// have ":name" expanded. A handler that fails a COM call itself stores that status unreported:
// reports do not nest.
#include "bridge/com/com_status.h"

#include "bridge/objects/obj_handler.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_com.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_options.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int current_status;
std::string current_text;                // a copy of the text
bool has_text;                           // false: the text is null
std::string com_error_handler;           // the COM error handler's name, empty for none
int quiet_flag;
bool report_running;

// The hook's text of a status (operation 9) into *text: false when there is no hook or it
// gave none.
bool hook_text(int code, std::string *text)
{
    SmComHook hook = sm_get_com_hook();
    if (!hook)
        return false;
    char buffer[SM_COM_TEXT_SIZE] = {};
    ComHookRequest request{};
    request.object_id = code;
    request.buffer = buffer;
    if (hook(SM_COM_STATUS_TEXT, 0, &request) != 0)
        return false;
    buffer[sizeof buffer - 1] = '\0';
    *text = buffer;
    return true;
}

// The status in the text of message 33138 (or its built-in form): "%x" the status in hex,
// "%d" in decimal, "%s" the text; any other "%" sequence stays for the message window (%N).
// The message file's text is never a printf format.
std::string message_text(int code, const char *text)
{
    const char *format = sm_msgfind(SM_COM_ERR_MESSAGE);
    if (!format || !*format)
        format = "%NCOM status return  0x%x%N%s";
    std::string out;
    for (const char *p = format; *p; p++) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        char kind = *++p;
        char number[16];
        if (kind == 'x' || kind == 'X' || kind == 'd') {
            std::snprintf(number, sizeof number, kind == 'd' ? "%d" : kind == 'x' ? "%x" : "%X",
                          kind == 'd' ? code : static_cast<int>(static_cast<unsigned>(code)));
            out += number;
        } else if (kind == 's') {
            out += text ? text : "";
        } else if (kind == '%') {
            out += '%';
        } else {
            out += '%';
            out += kind;
        }
    }
    return out;
}

// Step 6: the COM error handler. false when there is none.
bool run_error_handler(int code, const char *text)
{
    if (com_error_handler.empty())
        return false;
    char head[SM_COM_TEXT_SIZE];
    std::snprintf(head, sizeof head, "%s %d `0x%x` `", com_error_handler.c_str(), code, static_cast<unsigned>(code));
    std::string call = head;
    obj_handler_escape(call, text, SM_COM_TEXT_SIZE - 2); // room for the closing "`" and the NUL
    call += '`';
    if (obj_handler_call(call.c_str()) == OBJ_HANDLER_MISSING)
        com_error_handler.clear();
    return true;
}

void report(int code, const char *text)
{
    report_running = true;
    if (!run_error_handler(code, text) && sm_obj_report_error(SM_OBJSYS_COM, code, text) == 0)
        sm_qui_msg(message_text(code, text).c_str());
    report_running = false;
}

} // namespace

void com_status_clear()
{
    current_status = 0;
    current_text.clear();
    has_text = false;
}

void com_status_refuse(int code) { current_status = code; }

void com_status_reset()
{
    com_status_clear();
    com_error_handler.clear();
    quiet_flag = 0;
    report_running = false;
}

extern "C" void sm_com_set_status_text(int code, const char *text)
{
    // The text of a success is asked for once, not again for every success after it.
    if (code == 0 && current_status == 0 && has_text)
        return;
    current_status = code;
    current_text.clear();
    if (text) {
        current_text = text;
        has_text = true;
    } else {
        has_text = hook_text(code, &current_text);
    }
    if (code >= 0 || quiet_flag || report_running || sm_inquire(I_INXFORM) != 0)
        return;
    // The handler may change the status: it reports what was set here.
    std::string kept = current_text;
    report(code, has_text ? kept.c_str() : nullptr);
}

extern "C" void sm_com_set_status(int code) { sm_com_set_status_text(code, nullptr); }

extern "C" int sm_com_set_quiet(int flag)
{
    quiet_flag = flag;
    return quiet_flag;
}

int com_status_quiet() { return quiet_flag; }

extern "C" int sm_com_result(void) { return current_status; }
extern "C" int sm_ax_result(void) { return current_status; }

extern "C" const char *sm_com_result_msg(void) { return has_text ? current_text.c_str() : nullptr; }

extern "C" void sm_com_onerror(const char *name)
{
    com_error_handler = name ? name : "";
}
