// What handlers ask for by their answers and calls: the database status after a statement, the
// failure message of a level, requests handled by functions named on the table view, and the
// running of DBMS statements.
#include "tm/events/tm_events.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_engine.h"
#include "tm/errors/tm_errors.h"
#include "tm/props/tm_props.h"
#include "tm/trans/tm_trans.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_ksl.h"

namespace {

std::vector<std::string> dbms_log;

// The SQL-listing callback and its data; empty outside a listing run.
DmTmListingFn listing_fn = nullptr;
void *listing_data = nullptr;

// The lookup's status is ignored: when it stores nothing, the caller gets an empty string.
std::string text_item(int number)
{
    std::string text;
    sm_tm_curinfo_get(number, &text, nullptr);
    return text;
}

int int_item(int number)
{
    int value = 0;
    sm_tm_curinfo_get(number, nullptr, &value);
    return value;
}

// Returns false only when the status variable has no text at all, and then leaves out untouched.
// An empty text counts as read, so callers can tell "not available" from "empty".
bool read_status(int number, std::string *out)
{
    const char *text = dm_stvar_fptr(number, 1);
    if (!text)
        return false;
    *out = text;
    return true;
}

// The tag's text is turned into its number here. sm_tm_handling acts on 2 (a named function does
// the work) and 3 (nothing is done, and that counts as success).
int handling_of(SmTableView *view, int code)
{
    return tm_value_of(TM_VT_HANDLING, tm_view_tag(view, code, 0));
}

// Fills the directives of a message's format with the texts in order; the format comes from
// the message files, so it is never handed to printf.
std::string fill_format(const std::string &format, std::initializer_list<std::string> values)
{
    // Values are taken by position and the directive's letter does not matter, so each value must
    // already be text. In "%s %0d" the first value replaces "%s" and the second replaces all of
    // "%0d".
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < format.size(); i++) {
        // A '%' that ends the format starts no directive and is copied as it stands.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            i++;
            continue;
        }
        // A directive runs from the '%' to its first letter, so flags and widths such as the 0 of
        // "%0d" are swallowed with it.
        std::size_t j = i + 1;
        while (j < format.size() && !std::isalpha(static_cast<unsigned char>(format[j])))
            j++;
        // When the values run out, the remaining directives vanish from the text; surplus values
        // are ignored.
        if (next != values.end())
            out += *next++;
        i = j;
    }
    return out;
}

} // namespace

const std::vector<std::string> &tm_dbms_log() { return dbms_log; }
void tm_dbms_log_clear() { dbms_log.clear(); }

extern "C" {

// Judges the last statement by the status variables: 0 means it passed, -1 that a command error
// has been set. The row count matters only for the two row-testing events and only when the return
// code is no error.
int sm_tm_dbi_checker(int event)
{
    const char *caller = "tmsubs: sm_tm_dbi_checker";
    std::string code_text, msg, engcode, engmsg, rows;
    if (!read_status(DM_SV_RETCODE, &code_text)) {
        sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
        return -1;
    }
    long code = code_text.empty() ? 0 : std::strtol(code_text.c_str(), nullptr, 10);
    // Running out of rows or reaching the end of a procedure is a normal end, so it joins the
    // success path, where the row count is still tested.
    if (code == DM_NO_MORE_ROWS || code == DM_END_OF_PROC)
        code = 0;
    if (code == 0) {
        if (event != TM_TEST_ONE_ROW && event != TM_TEST_SOME_ROWS)
            return 0;
        if (!read_status(DM_SV_ROWCOUNT, &rows)) {
            sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
            return -1;
        }
        // The count is compared as text. "0" fails both row events with the same error, "3" passes
        // TM_TEST_SOME_ROWS but fails TM_TEST_ONE_ROW, and "1" passes both.
        if (rows == "0") {
            sm_tm_command_errset(caller, DM_TM_ERR_SOME_ROWS);
            return -1;
        }
        if (event == TM_TEST_ONE_ROW && rows != "1") {
            sm_tm_command_errset(caller, DM_TM_ERR_ONE_ROW);
            return -1;
        }
        return 0;
    }
    // The details are read before the message is built, so a missing one gives the general error
    // and not a half-filled report.
    if (!read_status(DM_SV_RETMSG, &msg) || !read_status(DM_SV_ENGERRCODE, &engcode) ||
        !read_status(DM_SV_ENGERRMSG, &engmsg)) {
        sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
        return -1;
    }
    std::string text = tm_msg_text(DM_TM_DBI_ERROR) + " @dmretcode=" + code_text + ", @dmretmsg=\"" + msg +
                       "\", @dmengerrcode=" + engcode + ", @dmengerrmsg=\"" + engmsg + "\"";
    // The full detail goes to the error report, while the command itself gets the short
    // DM_TM_ERR_DBI.
    sm_tm_error(caller, text.c_str(), nullptr, TM_ERROR);
    sm_tm_command_errset(caller, DM_TM_ERR_DBI);
    return -1;
}

// Runs as the handling of an event that follows the failed one, so the level, hook and event it
// names come from the "previous" items that sm_tm_trans_model stores after each delivery.
int sm_tm_failure_message(int event, const char *caller, const char *text)
{
    sm_tm_iset(TM_PROPOSE_STATUS, -1);
    int message = event == TM_NOTE_FAILURE ? DM_TM_HOOK_MODEL_ERROR : DM_TM_UNSUPPORTED;
    int previous = int_item(TM_PREVIOUS_HOOK_IN_USE);
    const char *label = previous == TM_MODEL_PREV_IN_USE ? "transaction model"
                        : previous == TM_UHOOK_PREV_IN_USE ? "hook function" : "common model";
    std::string body = text ? text : tm_msg_text(message);
    std::string who, proposed;
    std::string hook = text_item(TM_PREVIOUS_HOOK);
    // Copied into a string at once, because the name is returned in a scratch buffer that later
    // calls may overwrite.
    std::string name = sm_tm_event_name(int_item(TM_PREVIOUS_EVENT));
    if (caller) {
        who = caller;
        if (who.size() > 252)
            who.resize(252);
        // With a caller given, its name (cut to 252 characters) stands directly before the body in
        // the proposed message; otherwise the level, hook and event introduce it.
        proposed = who;
    } else {
        who = std::string("tmsubs: sm_tm_failure_message ") + label + " " + hook + " [" + name + "])  ";
        proposed = std::string(label) + " " + hook + " event " + name + ": ";
    }
    sm_tm_error(who.c_str(), body.c_str(), nullptr, TM_ERROR);
    proposed += body;
    // The cut comes after the body is added, so a long body loses its end and the introduction
    // survives.
    if (proposed.size() > 254)
        proposed.resize(254);
    sm_tm_pset(TM_PROPOSE_MSG_TEXT, proposed.c_str());
    return 0;
}

// Answers 0 when the request is done or needs nothing, -1 when it failed and a message was set,
// and -2 when no named function is in charge, which includes having no current table view.
int sm_tm_handling(int request)
{
    TmTransaction *t = tm_current_transaction();
    SmTableView *view = t && t->current ? t->current->view : nullptr;
    if (!view)
        return -2;
    int handling = -1;
    switch (request) {
    case DM_SEL_FUNC_NAME: case DM_CONTINUE_FUNC_NAME: handling = handling_of(view, DM_SELECT_HANDLING); break;
    case DM_INS_FUNC_NAME: handling = handling_of(view, DM_INSERT_HANDLING); break;
    case DM_UPD_FUNC_NAME: handling = handling_of(view, DM_UPDATE_HANDLING); break;
    case DM_DEL_FUNC_NAME: handling = handling_of(view, DM_DELETE_HANDLING); break;
    case DM_SAVE_FUNC_NAME:
        // A save concerns insert, update and delete together: one of them set to 2 is enough to
        // call the save function, and with none the request is done.
        for (int code : {DM_INSERT_HANDLING, DM_UPDATE_HANDLING, DM_DELETE_HANDLING})
            if (handling_of(view, code) == 2)
                handling = 2;
        if (handling != 2)
            return 0;
        break;
    default: break;
    }
    if (handling == 3)
        return 0;
    if (handling != 2)
        return -2;
    const char *function = tm_view_tag(view, request, 0);
    int failure = 0, number = 0;
    // The continue and save functions are optional, so a missing name is success for them. For the
    // other requests handling 2 promises a function, and its absence is an error.
    if (!function || !*function) {
        if (request == DM_CONTINUE_FUNC_NAME || request == DM_SAVE_FUNC_NAME)
            return 0;
        failure = DM_NO_NAME;
    } else {
        KslResult result; // any type: a text answer is told apart below
        int called = ksl_call_failure(ksl_call_by_name(function, &result), result);
        if (called == SM_MALLOC) {
            failure = SM_MALLOC;
        } else if (called == SM_NOFILE || called == SM_NOFUNC) {
            // A missing script file and a missing function are reported alike, as a missing
            // function.
            failure = SM_NOFUNC;
        } else if (called) {
            failure = DM_TM_INTERNAL;
            number = called;
        } else if (result.type != KSL_TYPE_INT) {
            failure = DM_TM_CALL_TYPE2;
        } else if (result.integer != 0) {
            // The function ran but answered non-zero: its answer becomes both the number in the
            // message and the proposed status.
            failure = DM_TM_INVOKE_ERROR;
            number = static_cast<int>(result.integer);
            sm_tm_iset(TM_PROPOSE_STATUS, number);
        } else {
            return 0;
        }
    }
    std::string format = tm_msg_text(DM_TM_INVOKED_MSG);
    if (format.empty())
        format = "Invoked function %s %s %0d for request %s, table view %s";
    // The order of these values must match the format's directives. With the fallback format,
    // function f, failure text "failed" and number 5 give "Invoked function f failed 5 for request
    // ...".
    std::string text = fill_format(format, {function ? function : "", tm_msg_text(failure), std::to_string(number),
                                            sm_tm_event_name(int_item(TM_CURRENT_REQUEST)), text_item(TM_TV_NAME)});
    if (text.size() > 256)
        text.resize(256);
    sm_tm_command_msgset("tmsubs: sm_tm_handling", -1, TM_EMSG, text.c_str());
    return -1;
}

int dm_tm_listing_sql(void) { return listing_fn ? 1 : 0; }

// A null callback ends the listing and drops the data with it, so stale data is not kept.
void dm_tm_set_listing_sql(DmTmListingFn callback, void *data)
{
    listing_fn = callback;
    listing_data = callback ? data : nullptr;
}

int sm_tm_dbms(const char *statement)
{
    const char *text = statement ? statement : "";
    // Dropping the oldest entry before the append keeps the log at 200 at most.
    if (dbms_log.size() >= 200)
        dbms_log.erase(dbms_log.begin());
    // Logged ahead of the listing callback, so a statement that is held back appears in the log as
    // well. A null statement is logged and run as an empty one.
    dbms_log.emplace_back(text);
    // The listing sees each statement before it runs and may hold it back: its answer is then
    // the statement's result, so the command stops as on a statement that failed.
    if (listing_fn)
        if (int answer = listing_fn(text, listing_data))
            return answer;
    return dm_dbms(text);
}

} // extern "C"
