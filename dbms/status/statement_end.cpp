// The end of a DBMS statement: its result code goes into the status variables and the
// targets, the ONEXIT handler and the statement-event function are called, and a failure is
// shown or handed to the ONERROR handler. Also the entry of a statement (event time, trace box,
// ONENTRY handler) and the calling of handlers.
//
// A handler gets the statement's text as a back-quoted KSL string. Every character KSL treats
// as special is escaped, and the text is cut only between whole escaped characters, so that a
// statement ending in a backslash or holding quotes reaches the handler as it was written.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/status/dm_status.h"
#include "dbms/status/status_internal.h"
#include "foundation/hooks/find_function.h"
#include "ksl/calls/ksl_invoke.h"
#include "ksl/source/ksl_script.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_os.h"

namespace {

// Frames each statement with an entry step and an end step, and decides from the result code and
// the handlers what the script receives. The entry notes the time, shows the trace box and calls
// the ONENTRY handler. The end posts the code to the status variables and targets, then calls the
// ONEXIT handler, the event function and, for a failure, the ONERROR handler or the message
// display, in that order. Handlers receive a call text of limited length, and the last handler's
// context and value are kept for later queries.
constexpr size_t kHandlerTextMax = 255;

typedef int (*DmEventFunction)(const char *keyword, const char *text, const char *sql, long ms);

const DmHandlerSlot &slot_of(int type)
{
    DmStatusState &s = dm_status_state();
    return type == DM_H_ONENTRY ? s.onentry : type == DM_H_ONEXIT ? s.onexit : s.onerror;
}

int context_of(int type)
{
    return type == DM_H_ONENTRY ? DM_CONTEXT_ONENTRY
           : type == DM_H_ONEXIT ? DM_CONTEXT_ONEXIT
                                 : DM_CONTEXT_ONERROR;
}

// Runs after the ONEXIT handler and before any error is shown. The sql argument stays null when
// the engine has no current cursor, so the event function has to accept null.
void call_event_function_at_exit()
{
    DmStatusState &s = dm_status_state();
    if (!s.onevent_set || !s.onevent.function)
        return;
    DmEngine *e = dm_current_engine();
    const char *sql = nullptr;
    if (e && e->cur_cursor && (dm_statement().prefix_flags & DM_PREFIX_CURSOR))
        sql = e->cur_cursor->sql_text;
    else if (e && e->cur_cursor && e->cur_cursor->sql_text)
        sql = e->cur_cursor->sql_text;
    // The entry time is used once. An end without a matching entry, or one whose event function
    // was set after the entry, reports 0 ms.
    long ms = s.entry_time_kept ? static_cast<long>(sm_tick_count() - s.entry_ticks) : 0;
    s.entry_time_kept = false;
    auto fn = reinterpret_cast<DmEventFunction>(s.onevent.function);
    fn(dm_statement().label.c_str(), dm_statement().full_text.c_str(), sql, ms);
}

// The statement text for the trace box, the PASSWORD value of a connection hidden.
std::string traced_text()
{
    std::string text = dm_statement().full_text;
    const DmStatementState &st = dm_statement();
    if (st.password_pos >= 0 && static_cast<size_t>(st.password_pos) < text.size())
        text.replace(static_cast<size_t>(st.password_pos), static_cast<size_t>(st.password_length),
                     static_cast<size_t>(st.password_length), '*');
    return text;
}

void show_trace()
{
    DmStatusState &s = dm_status_state();
    if (!s.trace)
        return;
    int button = sm_message_box(traced_text().c_str(), "Transaction Trace", SM_MB_OKALL, nullptr);
    // This button ends tracing for good: the installed sm_tm_trace, if there is one, is told with
    // argument 0, and the flag is cleared whether or not it was found.
    if (button == SM_IDOKALL) {
        if (FuncEntry *entry = sm_find_function(SM_LIST_PROTO, "sm_tm_trace"))
            invoke_installed_fn(SM_LIST_PROTO, entry, 0, "sm_tm_trace 0");
        s.trace = false;
    }
}

// Answers 0 without touching the kept result when the slot names no handler (STOP or CONTINUE). A
// CALL handler that is not installed also gives 0 but is recorded as having run.
int call_handler(int type)
{
    DmStatusState &s = dm_status_state();
    const DmHandlerSlot &slot = slot_of(type);
    if (slot.kind != DM_KIND_CALL && slot.kind != DM_KIND_KSL)
        return 0;
    DmEngine *e = dm_current_engine();
    int context = context_of(type);
    std::string call = dm_handler_call_text(slot.name, dm_statement().full_text,
                                            e ? e->name : nullptr, context);
    int value = 0;
    if (slot.kind == DM_KIND_KSL) {
        value = sm_kslcall(call.c_str());
    } else {
        FuncEntry *entry = sm_find_function(SM_LIST_CONTROL, slot.name.c_str());
        if (entry) {
            FuncEntry copy = *entry;
            value = invoke_installed_fn(SM_LIST_CONTROL, &copy, 0, call.c_str());
        }
        sm_set_inksl(1);
    }
    // Stored after the call, because a statement run inside the handler resets handler_ran in its
    // own dm_statement_end.
    s.handler_ran = context;
    s.handler_value = value;
    return value;
}

// The detailed message shown, with the database manager's error prefix in place of the
// runtime's quiet-error prefix while it is shown.
void show_error(int code)
{
    std::string detail = dm_error_detail(code);
    const char *found = sm_msgfind(SM_ERROR);
    // Copied before the message is replaced, since the found pointer may not outlive the change.
    std::string previous = found ? found : "";
    sm_msg_set(SM_ERROR, sm_msg_get(DM_ERROR));
    sm_quiet_err(detail.c_str());
    // Setting null drops the replacement. The earlier prefix is set again only if the text now in
    // force differs from it.
    sm_msg_set(SM_ERROR, nullptr);
    const char *now = sm_msgfind(SM_ERROR);
    if (found && (!now || previous != now))
        sm_msg_set(SM_ERROR, previous.c_str());
}

bool engine_prompting = false;

// Tells whether a failure is left to the script or the caller. A RETVAR target means the script
// checks the code itself; in DBI4 mode dm_post_error does its own showing of engine errors.
bool display_off(int code)
{
    DmStatusState &s = dm_status_state();
    DmEngine *e = dm_current_engine();
    if (!s.retvar_code.empty())
        return true;
    if (dm_dbi4_mode() && e && e->err_code != 0)
        return true;
    // While the connection screens ask through the engine's own prompt, an engine that cannot
    // prompt (or a prompt given up) is theirs to handle: they open their own dialog.
    if (engine_prompting && (code == DM_NATIVE_NO_SUPPORT || code == DM_NATIVE_CANCEL))
        return true;
    return false;
}

} // namespace

std::string dm_handler_call_text(const std::string &handler, const std::string &statement,
                                 const char *engine_name, int context)
{
    std::string quoted;
    for (char c : statement) {
        // A special character costs two places, for its backslash and itself. With 254 places used
        // it no longer fits and the text stops there, so a lone backslash can never end up before
        // the closing back quote.
        size_t width = ksl_is_special_char(static_cast<unsigned char>(c)) ? 2 : 1;
        if (quoted.size() + width > kHandlerTextMax)
            break;
        if (width == 2)
            quoted += '\\';
        quoted += c;
    }
    std::string engine = engine_name ? engine_name : "UNDEFINED";
    std::string escaped_engine;
    for (char c : engine) {
        if (ksl_is_special_char(static_cast<unsigned char>(c)))
            escaped_engine += '\\';
        escaped_engine += c;
    }
    return handler + "(`" + quoted + "`, \"" + escaped_engine + "\", " + std::to_string(context) + ")";
}

// The time is taken first, so the milliseconds given to the event function include the trace box
// and the ONENTRY handler.
int dm_statement_entry()
{
    DmStatusState &s = dm_status_state();
    if (s.onevent_set) {
        s.entry_ticks = sm_tick_count();
        s.entry_time_kept = true;
    }
    show_trace();
    return call_handler(DM_H_ONENTRY);
}

int dm_statement_end(int code)
{
    DmStatusState &s = dm_status_state();
    DmStatementState &st = dm_statement();
    // The position is cleared for the handlers and put back only around show_error, because
    // dm_error_detail reads it from the statement state.
    int error_pos = st.error_pos, error_length = st.error_length;
    st.error_pos = -1;
    st.error_length = 0;
    s.handler_ran = -1;
    // Codes -1 and 1 skip all posting, handlers and the event function; they become -1 and 0 for
    // the caller.
    if (code == -1)
        return -1;
    if (code == 1)
        return 0;
    DmEngine *e = dm_current_engine();
    const char *message = code == 0 ? "" : sm_msg_get(code);
    std::string message_text = message;
    dm_stvar_ltofield(DM_SV_RETCODE, 1, code);
    dm_stvar_putfield(DM_SV_RETMSG, 1, message_text.c_str());
    if (code == DM_NO_MORE_ROWS && e) {
        // The end of rows is no engine error, so the ERROR target would stay at its cleared value.
        // The engine is offered "100" in req_arg and may point req_arg at another code; null falls
        // back to "100".
        if (e->err_code == 0 && !s.error_code.empty()) {
            char answer[32] = "100";
            e->req_arg = answer;
            dm_callsup(DM_REQ_END_CODE);
            const char *got = static_cast<const char *>(e->req_arg);
            dm_target_put(s.error_code, 1, got ? got : "100");
        }
        // The same exchange for the text target, starting from the database manager's message.
        if ((!e->err_text || !*e->err_text) && !s.error_text.empty()) {
            std::string text = message_text;
            e->req_arg = const_cast<char *>(text.c_str());
            dm_callsup(DM_REQ_END_TEXT);
            const char *got = static_cast<const char *>(e->req_arg);
            dm_target_put(s.error_text, 1, got ? got : text);
        }
    }
    if (e) {
        dm_stvar_ltofield(DM_SV_WARNCODE, 1, e->dm_warn_code);
        dm_stvar_putfield(DM_SV_WARNMSG, 1, e->dm_warn_code ? sm_msg_get(e->dm_warn_code) : "");
        dm_stvar_ltofield(DM_SV_ROWCOUNT, 1, e->row_count);
        dm_stvar_ltofield(DM_SV_SERIAL, 1, e->serial);
        dm_target_put_long(s.count_var, 1, e->row_count);
        dm_target_put_long(s.serial_var, 1, e->serial);
    }
    dm_target_put_long(s.retvar_code, 1, code);
    dm_target_put(s.retvar_msg, 1, message_text);
    if (e && e->cur_cursor) {
        e->proc_return = 0;
        // The engine sets req_length to 1 when it has a return value. This tells a returned 0 from
        // no value at all, which is posted as an empty string.
        e->req_length = 0;
        e->req_arg = e->cur_cursor->engine_data;
        dm_callsup(DM_REQ_PROC_RETURN);
        std::string value = e->req_length == 1 ? std::to_string(e->proc_return) : std::string();
        dm_stvar_putfield(DM_SV_ENGRETURN, 1, value.c_str());
        dm_target_put(s.return_var, 1, value);
    }
    int result = code;
    bool exit_gave = false;
    // The handler's value replaces the result even for success, where the answer would otherwise
    // be 0.
    if (s.onexit.kind >= DM_KIND_CALL) {
        result = call_handler(DM_H_ONEXIT);
        exit_gave = true;
    }
    call_event_function_at_exit();
    // Without handlers a failure is shown and gives -1. An ONEXIT handler suppresses the display
    // and its value stands, but ONERROR CONTINUE still turns the result into 0, and an ONERROR
    // handler's value overrides them all.
    if (code != 0 && code != DM_NO_MORE_ROWS && code != DM_END_OF_PROC) {
        if (!exit_gave)
            result = -1;
        if (s.onerror.kind <= DM_KIND_CONTINUE) {
            if (!exit_gave && !display_off(code)) {
                st.error_pos = error_pos;
                st.error_length = error_length;
                show_error(code);
                st.error_pos = -1;
                st.error_length = 0;
            }
            if (s.onerror.kind == DM_KIND_CONTINUE)
                result = 0;
        } else {
            result = call_handler(DM_H_ONERROR);
        }
    } else if (!exit_gave) {
        result = 0;
    }
    return result;
}

// An empty or null name removes the function. Only an installed C function is accepted, because it
// is called directly through its pointer; a refused name answers -1 and leaves the earlier
// function in place.
int dm_set_onevent(const char *name)
{
    DmStatusState &s = dm_status_state();
    if (!name || !*name) {
        s.onevent_set = false;
        s.onevent = FuncEntry{};
        return 0;
    }
    FuncEntry *entry = sm_find_function(SM_LIST_PROTO, name);
    if (!entry || !entry->function || entry->language != SM_LANG_C)
        return -1;
    s.onevent = *entry;
    s.onevent.name = nullptr;
    s.onevent_set = true;
    return 0;
}

void dm_set_engine_prompting(bool on) { engine_prompting = on; }

// The pointer refers to the live statement text and is good only until that text is next changed.
const char *dm_getdbitext(void) { return dm_statement().full_text.c_str(); }

void dm_set_trace_flag(int on) { dm_status_state().trace = on != 0; }

void dm_clear_handler_result(void) { dm_status_state().handler_ran = -1; }

// Answers the context of the last handler, or -1 for none, in which case value is left untouched.
int dm_get_handler_result(int *value)
{
    DmStatusState &s = dm_status_state();
    if (s.handler_ran >= 0 && value)
        *value = s.handler_value;
    return s.handler_ran;
}
