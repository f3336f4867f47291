// SET (the execution mode, or an engine option statement), START (the first row delivered),
// OCCUR (the occurrence the first row goes to and the most rows per delivery), the closing of
// named transactions, and the routing of the sub-command and fetch statements to their
// handlers.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dbms/engine/dm_engine_internal.h"
#include "vnt/sm_messages.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/subcmd/dm_subcmd.h"

// These handlers are defined in output.cpp and lists.cpp and are not declared in dm_subcmd.h, so
// the signatures must be kept in step by hand.
int dm_catquery_statement(const char *rest);
int dm_redirect_statement(const char *rest);
int dm_list_statement(int code, const char *rest);

namespace {

using namespace dm_words;

// DBI4-compatible mode: START and OCCUR also set what every new cursor starts with.
struct Dbi4Defaults {
    // Delivery starts at row 1, goes to occurrence 1 and has no practical row limit.
    int start_row = 1, first_occ = 1, max_rows = INT_MAX;
};
Dbi4Defaults dbi4_defaults;

// START and OCCUR in DBI4-compatible mode reach the current cursor when there is one and every
// named cursor of every engine; other default cursors keep theirs.
template <typename Set> int for_named_cursors(Set set)
{
    DmEngine *current = dm_current_engine();
    // The current cursor is handled first because it may be a default cursor, which the walk below
    // does not promise to reach. If the walk meets it again, the same values are simply assigned
    // twice.
    if (current && current->cur_cursor) {
        DmDelivery *d = dm_delivery(current->cur_cursor);
        if (!d)
            return SM_MALLOC;
        set(d);
    }
    for (DmEngine *e = dm_engine_list(); e; e = e->next)
        for (DmConnection *conn = e->conns; conn; conn = conn->next)
            for (DmCursor *c = conn->cursors; c; c = c->next) {
                DmDelivery *d = dm_delivery(c);
                // Stops at the first cursor without a record; cursors already visited keep the new
                // values.
                if (!d)
                    return SM_MALLOC;
                set(d);
            }
    return 0;
}

// Sets *status to 0 only when the returned record is usable; otherwise it is DM_NO_CURSOR or
// SM_MALLOC.
DmDelivery *settings_delivery(int *status)
{
    DmEngine *e = dm_current_engine();
    DmCursor *cursor = e ? e->cur_cursor : nullptr;
    *status = cursor ? 0 : DM_NO_CURSOR;
    if (!cursor)
        return nullptr;
    DmDelivery *d = dm_delivery(cursor);
    if (!d)
        *status = SM_MALLOC;
    return d;
}

// An empty text restores the stop-at-fetch mode, a lone mode name sets that mode, and anything
// else goes to the engine as an option statement.
int set_statement(const char *rest)
{
    // The index of a name is stored as exec_mode, so the order here must match the numbering of
    // the modes. The names must be upper case, because keyword raises only the statement's
    // letters.
    static const char *const kModes[] = {"STOP_AT_FETCH", "EXECUTE_ALL", "SINGLE_STEP",
                                         "KEEP_WITH_LOCKS", "KEEP_WITH_NOLOCKS"};
    DmEngine *e = dm_current_engine();
    DmCursor *cursor = e ? e->cur_cursor : nullptr;
    if (!cursor)
        return DM_NO_CURSOR;
    const char *p = skip(rest);
    if (!*p) {
        cursor->exec_mode = DM_EXEC_STOP_AT_FETCH;
        return 0;
    }
    for (int mode = 0; mode < 5; mode++) {
        const char *q = p;
        // A mode name followed by more text is not a mode; the whole text then goes to the engine.
        // The copy q keeps p at its start for that.
        if (keyword(&q, kModes[mode]) && !*skip(q)) {
            cursor->exec_mode = mode;
            return 0;
        }
    }
    std::string text = p;
    e->req_arg = const_cast<char *>(text.c_str());
    // Preset so that an engine which reports success without storing a result yields DM_BAD_CMD.
    e->req_length = DM_BAD_CMD;
    int answer = dm_callsup(DM_REQ_ENGINE_OPTION);
    // The pointer refers to the local string and would dangle after the return.
    e->req_arg = nullptr;
    return answer ? answer : e->req_length;
}

// Without a number the start row goes back to 1; text behind the number is refused.
int start_statement(const char *rest)
{
    const char *p = skip(rest);
    int row = 1;
    if (*p) {
        std::string number = word(&p);
        if (!dm_read_whole_int(number, &row) || *skip(p))
            return DM_BAD_ARGS;
    }
    if (dm_dbi4_mode()) {
        // The default is stored before the cursors are visited, so it holds for new cursors even
        // if the walk ends with SM_MALLOC.
        dbi4_defaults.start_row = row;
        return for_named_cursors([row](DmDelivery *d) { d->start_row = row; });
    }
    int status = 0;
    DmDelivery *d = settings_delivery(&status);
    if (status)
        return status;
    d->start_row = row;
    return 0;
}

// OCCUR [+|-]n | CURRENT [MAX m] | MAX m.
int occur_statement(const char *rest)
{
    const char *p = skip(rest);
    int first = 1;
    long most = INT_MAX;
    bool max_given = false;
    if (keyword(&p, "MAX")) {
        // MAX alone and CURRENT both store -1 as the first occurrence, the same value as "OCCUR
        // -1".
        first = -1;
        max_given = true;
    } else if (keyword(&p, "CURRENT")) {
        first = -1;
    } else {
        int sign = 1;
        if (*p == '+' || *p == '-') {
            sign = *p == '-' ? -1 : 1;
            p = skip(p + 1);
        }
        if (*p < '0' || *p > '9')
            return DM_BAD_ARGS;
        long value = 0;
        while (*p >= '0' && *p <= '9') {
            // Keeps the value within an int: once it reaches INT_MAX / 10, further digits are read
            // but dropped. Ten nines therefore give 999999999, and the largest possible result is
            // 2147483639.
            if (value < INT_MAX / 10)
                value = value * 10 + (*p - '0');
            p++;
        }
        // A fraction is read and ignored, so "2.7" counts as 2.
        if (*p == '.')
            for (p++; *p >= '0' && *p <= '9'; p++) {
            }
        first = static_cast<int>(sign * value);
    }
    p = skip(p);
    if (!max_given && *p) {
        if (!keyword(&p, "MAX"))
            return DM_KEYWORD;
        max_given = true;
    }
    if (max_given) {
        std::string number = word(&p);
        char *end = nullptr;
        most = std::strtol(number.c_str(), &end, 10);
        // The count must be a whole positive number with nothing behind it; a MAX without a number
        // fails here as well.
        if (number.empty() || *end || most <= 0 || *skip(p))
            return DM_BAD_ARGS;
    }
    // Where long is wider than int, a larger count is cut to INT_MAX, which is also the value for
    // no limit.
    int rows = most > INT_MAX ? INT_MAX : static_cast<int>(most);
    if (dm_dbi4_mode()) {
        dbi4_defaults.first_occ = first;
        dbi4_defaults.max_rows = rows;
        return for_named_cursors([first, rows](DmDelivery *d) {
            d->first_occ = first;
            d->max_rows = rows;
        });
    }
    int status = 0;
    DmDelivery *d = settings_delivery(&status);
    if (status)
        return status;
    d->first_occ = first;
    d->max_rows = rows;
    return 0;
}

// Request 20 for a transaction, then its record is unlinked and freed.
int close_transaction(DmEngine *e, DmTransaction *t)
{
    // The request works on the engine's current transaction, so t takes that place for the call.
    // Afterwards the previous one returns, or none if t itself was current.
    DmTransaction *previous = e->cur_trans;
    e->cur_trans = t;
    int status = dm_callsup(DM_REQ_CLOSE_TRANS);
    e->cur_trans = previous == t ? nullptr : previous;
    // If the engine refuses, the record stays linked and allocated, so the transaction can still
    // be found by name.
    if (status)
        return status;
    for (DmTransaction **link = &e->transactions; *link; link = &(*link)->next)
        if (*link == t) {
            *link = t->next;
            break;
        }
    // The engine's other pointers to t are cleared before the record is freed, or they would
    // dangle.
    if (e->default_trans == t)
        e->default_trans = nullptr;
    if (e->cur_trans == t)
        e->cur_trans = nullptr;
    if (e->last_trans == t)
        e->last_trans = nullptr;
    if (t->options) {
        // The array has one slot for each of the engine's transaction options; unset slots may be
        // null, which free accepts.
        for (int i = 0; i < e->trans_opt_count; i++)
            std::free(t->options[i]);
        std::free(t->options);
    }
    std::free(t);
    return 0;
}

int close_transaction_statement(const char *rest)
{
    const char *p = skip(rest);
    std::string name = word(&p);
    DmTransaction *t = name.empty() ? nullptr : dm_trans_find(name.c_str());
    if (!t)
        return DM_NO_TRANSACTION;
    // The transaction may belong to an engine other than the current one, and its own engine must
    // do the closing; the current one serves only when none is recorded.
    return close_transaction(t->engine ? t->engine : dm_current_engine(), t);
}

// A failure does not stop the loop: the remaining transactions are still closed, and the status of
// the last failure is returned.
int close_all_transactions()
{
    DmEngine *e = dm_current_engine();
    int last_failure = 0;
    DmTransaction *t = e->transactions;
    while (t) {
        // Read beforehand, because a successful close frees t.
        DmTransaction *next = t->next;
        if (int status = close_transaction(e, t))
            last_failure = status;
        t = next;
    }
    return last_failure;
}

} // namespace

// Gives a new cursor the values last set by START and OCCUR; cursors that already exist get them
// through for_named_cursors instead.
int dm_dbi4_cursor_defaults(DmCursor *cursor)
{
    if (!dm_dbi4_mode())
        return 0;
    DmDelivery *d = dm_delivery(cursor);
    if (!d)
        return SM_MALLOC;
    d->start_row = dbi4_defaults.start_row;
    d->first_occ = dbi4_defaults.first_occ;
    d->max_rows = dbi4_defaults.max_rows;
    return 0;
}

void dm_dbi4_defaults_forget() { dbi4_defaults = Dbi4Defaults(); }

int dm_subcommand(int code, const char *rest)
{
    switch (code) {
    case KW_CATQUERY: return dm_catquery_statement(rest);
    case KW_REDIRECT: return dm_redirect_statement(rest);
    case KW_ALIAS: case KW_SELECT_ALIASES: case KW_FORMAT: case KW_TYPE: case KW_COLUMN_NAMES:
    case KW_DESCRIBE:
        return dm_list_statement(code, rest);
    case KW_SET: return set_statement(rest);
    case KW_START: return start_statement(rest);
    case KW_OCCUR: return occur_statement(rest);
    case KW_CLOSE_TRANSACTION: return close_transaction_statement(rest);
    case KW_CLOSE_ALL_TRANSACTIONS: return close_all_transactions();
    case KW_CONTINUE: case KW_CONTINUE_UP: case KW_CONTINUE_DOWN: case KW_CONTINUE_TOP:
    case KW_CONTINUE_BOTTOM: case KW_CONTINUE_BOT:
        // The CONTINUE forms share one handler, which needs the code to tell them apart.
        return dm_continue(rest, code);
    case KW_STORE: return dm_store_statement(rest);
    default: return DM_BAD_CMD;
    }
}
