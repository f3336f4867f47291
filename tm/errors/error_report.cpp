// Reporting a transaction-manager failure: the debugger trace, the error message for severe
// reports, the log; and the functions built on it that also record the failure in the current
// transaction.
#include "tm/errors/tm_errors.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "tm/trans/tm_trans.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_messages.h"

namespace {

// Turns failures into reports and result codes. Reports normally pass through sm_tm_error, which
// offers them to the debug hook, then to the message display if severe enough, then to the log.
// The sm_tm_msg_ functions report a message number, the sm_tm_command_ functions also propose a
// failed status to the current transaction, and the two check functions reduce a result number to
// 0 or a negative code. The hook is a single pointer shared by all callers.
TmDebugHook debug_hook = nullptr;

struct CodeText {
    int code;
    int message;
};

// A code without an entry has no default text, so sm_tm_command_msgset reports bad arguments for
// it unless the caller supplies a text.
constexpr CodeText kCodeTexts[] = {
    {-1, DM_TM_GENERAL},        {-2, DM_TM_DBI_ERROR},     {-3, SM_MALLOC},
    {-4, DM_BAD_CMD},           {-5, DM_TM_IN_PROGRESS},   {-6, DM_TM_NO_TRANSACTION},
    {-7, DM_TM_BAD_MODE},       {-8, DM_TM_CANNOT_GEN_SQL}, {-9, DM_TM_CANNOT_EXEC_SQL},
    {-10, DM_BAD_ARGS},         {-11, DM_MODALITY_NOT_FOUND}, {-12, DM_NO_CHILD},
    {-13, DM_NO_PARENT},        {-14, DM_MAX_DEPTH},       {-15, DM_TM_COL_NOT_FOUND},
    {-16, DM_TM_TV_INVALID},    {-17, DM_TM_TBLNAME},      {-18, DM_TM_PRIMARY_KEY},
    {-19, DM_TM_BAD_MEMBER},    {-20, DM_TM_INCOMPLETE_KEY}, {-21, DM_TM_ONE_ROW},
    {-22, DM_TM_SOME_ROWS},     {-23, DM_TM_WRONG_FORM},   {-24, DM_TM_VC_FIELD},
    {-25, DM_TM_VC_DATE},       {-26, DM_TM_VC_TYPE},
};

// "<message text> <number>"
std::string with_number(const std::string &text, int number)
{
    return text + " " + std::to_string(number);
}

} // namespace

TmDebugHook tm_debug_hook() { return debug_hook; }

std::string tm_msg_text(int number)
{
    // An unknown number gives an empty string, so callers can join the result without a null
    // check.
    const char *text = sm_msgfind(number);
    return text ? text : "";
}

extern "C" {

TmDebugHook sm_tm_set_debug_hook(TmDebugHook hook)
{
    // The previous hook is handed back so that a caller can restore it later; a null hook turns
    // tracing off.
    TmDebugHook previous = debug_hook;
    debug_hook = hook;
    return previous;
}

int sm_tm_error(const char *caller, const char *text, const char *user, int severity)
{
    if (debug_hook) {
        std::string trace;
        // Null parts are left out. Caller "load", text "failed", no user text and severity 2 give
        // "load failed  2", with two spaces before the number.
        for (const char *part : {caller, text, user})
            if (part)
                trace += std::string(part) + " ";
        trace += " " + std::to_string(severity);
        debug_hook(11, severity >= TM_ERROR ? TM_DBG_ERROR : TM_DBG_WARNING, trace.c_str());
    }
    if (severity >= TM_EMSG)
        sm_emsg(text ? text : "");
    // Reached whether or not a message was shown; tm_log_write applies its own suppression by
    // severity.
    tm_log_write(caller, text, user, severity);
    return 0;
}

int sm_tm_msg_error(const char *caller, int message)
{
    // These two numbers produce no report, so a caller can pass a result straight in without
    // testing it.
    if (message == 0 || message == DM_TM_ALREADY)
        return 0;
    return sm_tm_error(caller, tm_msg_text(message).c_str(), nullptr, TM_ERROR);
}

int sm_tm_msg_emsg(const char *caller, int message)
{
    if (message == 0 || message == DM_TM_ALREADY)
        return 0;
    return sm_tm_error(caller, tm_msg_text(message).c_str(), nullptr, TM_EMSG);
}

int sm_tm_msg_count_error(const char *caller, int message, int number)
{
    if (message == 0 || message == DM_TM_ALREADY)
        return 0;
    std::string text;
    try {
        text = with_number(tm_msg_text(message), number);
    } catch (const std::bad_alloc &) {
        // Without memory for the text, at least its reporter's name is seen.
        sm_qui_msg("sm_tm_msg_count_error");
        return 0;
    }
    return sm_tm_error(caller, text.c_str(), nullptr, TM_ERROR);
}

const char *tm_error_text(int code)
{
    for (const CodeText &entry : kCodeTexts)
        if (entry.code == code)
            return sm_msgfind(entry.message);
    return nullptr;
}

int sm_tm_command_msgset(const char *caller, int code, int severity, const char *text)
{
    // A text from the caller takes precedence, and the code then plays no part in the report.
    if (!text)
        text = tm_error_text(code);
    // With no text or another severity, the call itself is reported as bad arguments and nothing
    // is proposed to the transaction. The caller's name is cut to 254 characters for that report.
    if (!text || (severity != TM_ERROR && severity != TM_EMSG)) {
        std::string report;
        try {
            std::string who = caller ? caller : "";
            if (who.size() > 254)
                who.resize(254);
            report = tm_msg_text(DM_BAD_ARGS) + " " + std::to_string(code) + " " + who;
        } catch (const std::bad_alloc &) {
            report = tm_msg_text(SM_MALLOC);
        }
        sm_tm_error("tmsubs: sm_tm_command_msgset", report.c_str(), nullptr, TM_EMSG);
    } else if (tm_current_transaction()) {
        if (severity == TM_EMSG)
            sm_tm_iset(TM_EMSG_USED, 1);
        else if (sm_tm_inquire(TM_STATUS) == 0)
            sm_tm_pset(TM_PROPOSE_MSG_TEXT, text);
        // Proposes -1 whatever code was given, as the code serves only to find the text.
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
        sm_tm_error(caller, text, nullptr, severity);
    } else {
        sm_tm_error(caller, text, nullptr, severity);
    }
    // The result is the transaction's status and not the code passed in.
    return sm_tm_inquire(TM_STATUS);
}

int sm_tm_command_errset(const char *caller, int code)
{
    return sm_tm_command_msgset(caller, code, TM_ERROR, nullptr);
}

int sm_tm_command_emsgset(const char *caller, int code)
{
    return sm_tm_command_msgset(caller, code, TM_EMSG, nullptr);
}

int sm_tm_sqlgen_check(int number)
{
    // Message numbers and codes can both arrive here, so most cases pair the two: DM_BAD_ARGS and
    // -10 both give -10.
    switch (number) {
    case 0: return 0;
    case SM_MALLOC: case -3: return -3;
    case DM_BAD_ARGS: case -10: return -10;
    case DM_MAX_DEPTH: case -14: return -14;
    case DM_NO_PARENT: case -13: return -13;
    case DM_NO_CHILD: case -12: return -12;
    case DM_TM_BAD_MODE: case -7: return -7;
    case DM_TM_INTERNAL: return -1;
    case DM_TM_BAD_MEMBER: case -19: return -19;
    case DM_TM_TV_INVALID: case -16: return -16;
    case DM_TM_COL_NOT_FOUND: case -15: return -15;
    case DM_TM_TBLNAME: case -17: return -17;
    case DM_TM_PRIMARY_KEY: case -18: return -18;
    case DM_TM_INCOMPLETE_KEY: case -20: return -20;
    case DM_TM_OJ_UNSUPPORTED: case DM_TM_OJ_ILLEGAL: return -27;
    case -23: case -11: case -9: case -8: case -6: case -5: case -4: return number;
    // An incoming -1 leaves as -2, which kCodeTexts pairs with DM_TM_DBI_ERROR; -1 as a result is
    // kept for internal and unknown numbers.
    case -1: return -2;
    default:
        // The text is given explicitly so that the unexpected number appears in the report.
        sm_tm_command_msgset("tmsubs: sm_tm_sqlgen_check", DM_TM_ERR_ARGS, TM_ERROR,
                             with_number(tm_msg_text(DM_BAD_ARGS), number).c_str());
        return -1;
    }
}

int sm_tm_modalities_check(int number)
{
    const char *caller = "tmsubs: sm_tm_modalities_check";
    // Unlike sm_tm_sqlgen_check, this reports the known failures too, and through functions that
    // leave the transaction's status alone.
    switch (number) {
    case 0: return 0;
    case SM_MALLOC: sm_tm_msg_error(caller, SM_MALLOC); return -3;
    case DM_MODALITY_NOT_FOUND: sm_tm_msg_error(caller, number); return -11;
    case DM_TM_BAD_MODE: sm_tm_msg_error(caller, number); return -7;
    default:
        // A number with a message of its own is reported by that text; otherwise the report is bad
        // arguments followed by the number.
        if (sm_msgfind(number))
            sm_tm_msg_error(caller, number);
        else
            sm_tm_msg_count_error(caller, DM_BAD_ARGS, number);
        return -1;
    }
}

} // extern "C"
