// Statement handlers that hand their text to the rest of the system: messages and line
// questions, operating-system commands, the database manager (through its hook), the report
// writer (through its control hook), bundles, and an outside transaction monitor (through the
// middleware and argument hooks that such an integration installs). A missing hook is an error
// of its own, never a silent success.
//
// Statuses go to the frame's return target when one is set. A database status that is not 0,
// and a positive answer of the transaction monitor, end the procedure with that status as its
// integer result; a negative monitor answer is the statement's error.
#include <cstring>

#include "ksl/exec/ksl_exec_stmts.h"
#include "ksl/exec/ksl_ref.h"
#include "ksl/source/ksl_script.h"
#include "ksl/exec/ksl_screen_slots.h"
#include "foundation/messages/yes_no_decimal.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_startup.h"

namespace {

constexpr int kMessageAttribute = 7;
constexpr int kQuestionLimit = 2047;
constexpr int kDbRun = 0;
constexpr int kSqlRun = 1;
constexpr int kDbColonCheck = 4;

SmTpMiddlewareHook middleware_hook;
SmTpArgumentHook argument_hook;
KslScreenSlots screen_slots;

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char *skip(const char *p)
{
    while (*p && is_blank(*p))
        p++;
    return p;
}

int store_status(KslExecContext *ctx, long status)
{
    KslResult value;
    value.type = KSL_TYPE_INT;
    value.integer = status;
    return ksl_store_return_target(ctx->frame, value);
}

// Ends the procedure after this statement with the status as its integer result.
void end_with(KslExecContext *ctx, long status)
{
    ksl_result_set_int(ctx->result, status);
    ksl_unwind();
}

bool designing() { return sm_inquire(I_INXFORM) != 0; }

} // namespace

// Sends the statement to the transaction monitor: its answer goes to the return target; a
// positive answer ends the procedure with it, a negative one is the statement's error.
int ksl_tp_forward(KslExecContext *ctx, int code, const char *text)
{
    if (designing())
        return 0;
    if (!middleware_hook)
        return SM_TPI_NOT_INST;
    int answer = middleware_hook(code, text);
    if (int stored = store_status(ctx, answer))
        return stored;
    if (answer > 0)
        end_with(ctx, answer);
    return answer < 0 ? answer : 0;
}

namespace {

// The rest of the statement as one string, its operands joined as by "##".
int message_text(KslExecContext *ctx, std::string *out)
{
    const char *p = ctx->cursor;
    KslResult value;
    if (int status = ksl_eval_expr_flags(&value, KSL_TYPE_STRING, &p, &ctx->errpos, CALC_CONCAT))
        return status;
    p = skip(p);
    if (*p) {
        ctx->errpos = p;
        return SM_EXCESS;
    }
    *out = ksl_result_text(value);
    return 0;
}

int message_statement(KslExecContext *ctx, int type)
{
    std::string text;
    if (int status = message_text(ctx, &text))
        return status;
    switch (type) {
    case 21: // msg
    case 22: // msg d_msg
        if (screen_slots.message_line)
            screen_slots.message_line(text.c_str(), kMessageAttribute);
        if (screen_slots.flush_with_bell)
            screen_slots.flush_with_bell();
        break;
    case 23:
        sm_emsg(text.c_str());
        break;
    case 24:
        sm_err_reset(text.c_str());
        break;
    case 26:
        sm_qui_msg(text.c_str());
        break;
    case 27:
        sm_quiet_err(text.c_str());
        break;
    case 28:
        if (screen_slots.background_status) {
            int attribute = screen_slots.background_attribute ? screen_slots.background_attribute() : 0;
            screen_slots.background_status(text.c_str(), attribute);
        }
        break;
    default:
        break;
    }
    return 0;
}

// "msg query": a question, an optional "!" inverting the answer, an optional reference that
// receives the yes or no letter. Without a reference a no ends the procedure.
int query_statement(KslExecContext *ctx)
{
    const char *p = ctx->cursor;
    std::string question;
    int used = ksl_scan_value(p, &question);
    if (used <= 0 || question.size() > static_cast<std::size_t>(kQuestionLimit)) {
        ctx->errpos = p;
        return SM_FNUM;
    }
    p = skip(p + used);
    bool invert = false;
    if (*p == '!') {
        invert = true;
        p = skip(p + 1);
    }
    bool yes = screen_slots.question && screen_slots.question(question.c_str()) == 'y';
    if (invert)
        yes = !yes;
    if (!*p) {
        if (!yes)
            ksl_unwind();
        return 0;
    }
    const char *target = p;
    RefSpec ref{};
    const char *at = nullptr;
    if (calc_parse_ref(&ref, &p, ctx->frame->context_field, ctx->frame->context_occurrence,
                       CALC_SPACE_ENDS, &at) != 0) {
        ctx->errpos = at ? at : target;
        return SM_FNUM;
    }
    p = skip(p);
    if (*p) {
        ctx->errpos = p;
        return SM_EXCESS;
    }
    std::string letter(1, yes ? sm_yes_letters()[0] : sm_no_letters()[0]);
    if (ksl_ref_put(&ref, ctx->frame->context_occurrence, letter) != 0) {
        ctx->errpos = target;
        return SM_FNUM;
    }
    return 0;
}

int command_statement(KslExecContext *ctx, int wait)
{
    int status = sm_shell(ctx->cursor, wait);
    return store_status(ctx, status);
}

int database_statement(KslExecContext *ctx, int mode)
{
    SmDbHook hook = sm_db_hook();
    if (!hook)
        return SM_DBI_NOT_INST;
    int status = hook(mode, 0, const_cast<char *>(ctx->cursor));
    if (int stored = store_status(ctx, status))
        return stored;
    if (status != 0)
        end_with(ctx, status);
    return 0;
}

int report_statement(KslExecContext *ctx, int flag)
{
    if (designing())
        return 0;
    RwCtrlHook hook = sm_rw_get_ctrl_hook();
    if (!hook)
        return SM_RW_NOT_INST;
    int status = hook(RW_OP_RUN, flag, const_cast<char *>(ctx->cursor));
    return store_status(ctx, status);
}

bool begins_with_word(const char *text, const char *word)
{
    std::size_t n = std::strlen(word);
    if (sm_nistrcmp(text, word, static_cast<int>(n)) != 0)
        return false;
    char after = text[n];
    return after == 0 || !(sm_isalnum(static_cast<unsigned char>(after)) || after == '_');
}

int bundle_statement(KslExecContext *ctx, bool send)
{
    const char *text = ctx->cursor;
    if (!send) {
        bool arguments = begins_with_word(text, "ARGUMENTS") || begins_with_word(text, "ARGS");
        if (arguments || begins_with_word(text, "MESSAGE") || begins_with_word(text, "MSGS")) {
            if (arguments && argument_hook) {
                int answer = argument_hook(SM_TP_ARGS_RECEIVE, 0, text);
                if (answer == 1)
                    return 0;
                if (answer < 0)
                    return answer;
            }
            return ksl_tp_forward(ctx, 47, text);
        }
    }
    const char *at = nullptr;
    int status = send ? bundle_send_at(text, &at) : bundle_receive_at(text, &at);
    if (status != 0 && at)
        ctx->errpos = at;
    return status;
}

// receive_args, return_args, raise_exception: the argument hook alone.
int argument_statement(KslExecContext *ctx, int request)
{
    if (designing())
        return 0;
    if (!argument_hook)
        return SM_TPI_NOT_INST;
    int answer = argument_hook(request, 0, ctx->cursor);
    if (answer != 0 && answer != 1)
        return answer;
    if (request == SM_TP_ARGS_EXCEPTION && answer == 1)
        ksl_unwind();
    return 0;
}

int service_return_statement(KslExecContext *ctx)
{
    if (argument_hook && !designing()) {
        int answer = argument_hook(SM_TP_ARGS_RETURN, 0, ctx->cursor);
        if (answer == 1)
            return 0;
        if (answer < 0)
            return answer;
    }
    return ksl_tp_forward(ctx, 56, ctx->cursor);
}

int log_statement(KslExecContext *ctx)
{
    if (argument_hook && !designing() &&
        (!middleware_hook || argument_hook(SM_TP_ARGS_LOG, 0, nullptr) == 1)) {
        std::string text;
        if (int status = message_text(ctx, &text))
            return status;
        int answer = argument_hook(SM_TP_ARGS_LOG, 0, text.c_str());
        return answer < 0 ? answer : 0;
    }
    return ksl_tp_forward(ctx, 66, ctx->cursor);
}

} // namespace

KslScreenSlots ksl_screen_slots_install(const KslScreenSlots &slots)
{
    KslScreenSlots previous = screen_slots;
    screen_slots = slots;
    return previous;
}

const KslScreenSlots &ksl_screen_slots() { return screen_slots; }

extern "C" SmTpMiddlewareHook sm_set_tp_middleware_hook(SmTpMiddlewareHook hook)
{
    SmTpMiddlewareHook previous = middleware_hook;
    middleware_hook = hook;
    return previous;
}

extern "C" SmTpArgumentHook sm_set_tp_argument_hook(SmTpArgumentHook hook)
{
    SmTpArgumentHook previous = argument_hook;
    argument_hook = hook;
    return previous;
}

int ksl_dbms_check(const char *text, bool *keep_expanded)
{
    *keep_expanded = false;
    SmDbHook hook = sm_db_hook();
    if (!hook)
        return 0;
    int answer = hook(kDbColonCheck, 0, const_cast<char *>(text));
    switch (answer) {
    case -3:
        *keep_expanded = true;
        return 0;
    case -1:
        return 0;
    case -2:
        return -1;
    default:
        return answer;
    }
}

int ksl_run_service_statement(KslExecContext *ctx, int type)
{
    switch (type) {
    case 21:
    case 22:
    case 23:
    case 24:
    case 26:
    case 27:
    case 28:
        return message_statement(ctx, type);
    case 25:
        return query_statement(ctx);
    case 34:
        if (screen_slots.flush)
            screen_slots.flush();
        return 0;
    case KSL_SYSTEM:
        return command_statement(ctx, 0);
    case 38: // shell
        return command_statement(ctx, 1);
    case KSL_SQL:
        return database_statement(ctx, kSqlRun);
    case KSL_DBMS:
        return database_statement(ctx, kDbRun);
    case 37: // rwrun
        return report_statement(ctx, 0);
    case 44: // runreport
        return report_statement(ctx, 1);
    case 46:
        return bundle_statement(ctx, true);
    case 47:
        return bundle_statement(ctx, false);
    case 43: // tpi
        return ksl_tp_forward(ctx, SM_TP_TPI_CODE, ctx->cursor);
    case 56:
        return service_return_statement(ctx);
    case 66:
        return log_statement(ctx);
    case 74:
        return argument_statement(ctx, SM_TP_ARGS_RECEIVE);
    case 75:
        return argument_statement(ctx, SM_TP_ARGS_RETURN);
    case 76:
        return argument_statement(ctx, SM_TP_ARGS_EXCEPTION);
    default:
        if (type >= 50 && type <= 73)
            return ksl_tp_forward(ctx, type, ctx->cursor);
        return SM_VERB_UNKNOWN;
    }
}
