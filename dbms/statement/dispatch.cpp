// The dispatcher: reads the keyword (and, for DECLARE and CLOSE, the kind and the name), tells
// the statement trace, checks the engine's keyword support and the connection, and hands the
// rest of the statement to the keyword's handler. Keywords whose handlers come with the
// statements not built yet answer DM_BAD_CMD.
#include <cstring>
#include <string>

#include "dbms/blob/dm_blob_internal.h"
#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_unique.h"
#include "dbms/sql/dm_sql_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"
#include "dbms/subcmd/dm_subcmd.h"

namespace {

// DECLARE: the kind before or after the name. 48-50, or -1 without a kind word.
int declare_kind(const char **cursor, DmStatementState &st, int *result)
{
    *result = 0;
    const char *p = *cursor;
    // Each of the three tables holds one word, and the lookups follow one another from the same
    // place, which relies on a lookup that finds nothing leaving q where it was.
    auto kind_here = [](const char **q) -> int {
        if (dm_token_lookup(q, kDmKindCursor, 1) == 0)
            return KW_DECLARE_CURSOR;
        if (dm_token_lookup(q, kDmKindConnection, 1) == 0)
            return KW_DECLARE_CONNECTION;
        if (dm_token_lookup(q, kDmKindTransaction, 1) == 0)
            return KW_DECLARE_TRANSACTION;
        return -1;
    };
    // The kind may stand on either side of the name. DECLARE CURSOR c1 matches here and then reads
    // c1 as the name; DECLARE c1 CURSOR gives -1 here, reads c1, and finds the kind in the second
    // try below. A kind word in front is therefore never taken as the name.
    int code = kind_here(&p);
    if (!dm_read_word(&p, st.name)) {
        *result = DM_NO_NAME;
        *cursor = p;
        return code;
    }
    if (code < 0)
        code = kind_here(&p);
    *cursor = p;
    return code;
}

// Returns -1 for a keyword that installs no handler. The dispatcher asks this before it connects,
// so handlers can be set while no connection exists.
int handler_type_of(int code)
{
    switch (code) {
    case KW_ONERROR: return DM_H_ONERROR;
    case KW_RETVAR: return DM_H_RETVAR;
    case KW_RETURN: return DM_H_RETURN;
    case KW_ERROR: return DM_H_ERROR;
    case KW_ERROR_CONTINUE: return DM_H_ERROR_CONTINUE;
    case KW_WARN: return DM_H_WARN;
    case KW_COUNT: return DM_H_COUNT;
    case KW_SERIAL: return DM_H_SERIAL;
    case KW_ONENTRY: return DM_H_ONENTRY;
    case KW_ONEXIT: return DM_H_ONEXIT;
    default: return -1;
    }
}

// Keywords that need a connected connection, with their handlers.
int run_connected(int code, const char *rest, const char *whole)
{
    DmStatementState &st = dm_statement();
    switch (code) {
    case KW_BEGIN: case KW_COMMIT: case KW_SAVE: case KW_ROLLBACK: case KW_PREPARE_COMMIT:
    case KW_TRANSACTION:
        return dm_transaction_statement(code, rest);
    case KW_SAVEPOINT:
        // In DBI4 mode SAVEPOINT is run as SAVE; otherwise the keyword is refused.
        return dm_dbi4_mode() ? dm_transaction_statement(KW_SAVE, rest) : DM_BAD_CMD;
    case KW_DECLARE_TRANSACTION: return dm_declare_transaction(st.name, rest);
    case KW_DECLARE_CURSOR: {
        DmEngine *e = dm_current_engine();
        // The companion_running test keeps a DECLARE CURSOR that arrives during a companion
        // statement from going to the companion again; it is declared directly instead.
        if (dm_dbi4_mode() && e && (e->option_flags & DM_OPT_DBI4_DECLARE_CURSOR) &&
            !st.companion_running)
            return dm_companion_statement(KW_DECLARE_CURSOR, rest, whole);
        return dm_declare_cursor_statement(st.name, rest);
    }
    case KW_CLOSE_CURSOR: return dm_close_cursor_statement(rest);
    case KW_AUTOCOMMIT: return dm_autocommit_statement(rest);
    case KW_CONNECT: case KW_PROC: case KW_CREATE_PROC: case KW_CREATE_TRIGGER:
    case KW_DROP_PROC: case KW_DROP_TRIGGER: case KW_CHECKPT_INTERVAL: case KW_LOCKLEVEL:
    case KW_LOCKTIMEOUT: case KW_DISCONNECT:
        return dm_companion_statement(code, rest, whole);
    case KW_SET_NULL: {
        if (!dm_dbi4_mode())
            return DM_BAD_CMD;
        // No null test is needed, since the dispatcher has already answered DM_NODATABASE when
        // there was no engine.
        DmEngine *e = dm_current_engine();
        e->req_arg = const_cast<char *>(rest);
        return dm_callsup(DM_REQ_SET_NULL);
    }
    case KW_USE: return dm_use_statement(rest);
    case KW_EXEC: return dm_exec_statement(rest);
    case KW_NEXT: return dm_next_statement(rest);
    case KW_CANCEL: case KW_FLUSH: return dm_cancel_flush_statement(code, rest);
    case KW_BROWSE: case KW_UPDATE: return dm_browse_update_statement(code, rest);
    case KW_SET_BUFFER: return dm_set_buffer_statement(rest);
    case KW_BUFFER_DEFAULT: return dm_buffer_default_statement(rest);
    case KW_EXECUTE: return dm_execute_statement(rest);
    case KW_UNIQUE: return dm_unique(rest);
    case KW_SUPREPS: return dm_supreps(rest);
    // A keyword without a case above is not refused here but passed on, so a new keyword that
    // needs its own handler must get a case.
    default: return dm_subcommand(code, rest);
    }
}

} // namespace

int dm_dbms_dispatch(const char *text)
{
    DmStatementState &st = dm_statement();
    const char *whole = text ? text : "";
    // In SQL mode the text is not searched for a keyword: all of it goes to the SQL handler, ahead
    // of the trace call and the checks below.
    if (dm_sql_mode_take()) {
        st.label = "SQL";
        return dm_sql_statement(KW_SQL, whole);
    }
    const char *p = whole;
    int count = 0;
    const DmOptionName *table = dm_keyword_table(&count);
    int code = dm_token_lookup(&p, table, count);
    const char *name = dm_keyword_name(code);
    st.label = name ? name : "";
    int early = 0;
    switch (code) {
    case KW_DECLARE:
        // The SQL handler gets the text from its start, because DECLARE is itself part of the
        // schema statement.
        if (dm_dbi4_mode() && dm_token_lookup(&p, kDmSchema, 1) == 0)
            return dm_sql_statement(KW_SQL, whole);
        code = declare_kind(&p, st, &early);
        if (early)
            return early;
        break;
    case KW_CLOSE:
        // Only the kind is read here; the name stays in p for the handler, unlike DECLARE, which
        // has already stored it in st.name. Without a kind word the code becomes -1 and ends as
        // DM_BAD_CMD after the trace call.
        if (dm_token_lookup(&p, kDmKindConnection, 1) == 0)
            code = KW_CLOSE_CONNECTION;
        else if (dm_token_lookup(&p, kDmKindCursor, 1) == 0)
            code = KW_CLOSE_CURSOR;
        else if (dm_token_lookup(&p, kDmKindTransaction, 1) == 0)
            code = KW_CLOSE_TRANSACTION;
        else
            code = -1;
        break;
    case KW_SQL: case KW_QUERY: case KW_RUN:
        return dm_sql_statement(code, p);
    default: break;
    }
    // The label set earlier covers only the first word, so the two-word statements get their full
    // one here. The test needs these codes to stay contiguous in the enumeration.
    if (code >= KW_DECLARE_CONNECTION && code <= KW_CLOSE_TRANSACTION)
        st.label = dm_keyword_name(code);
    // This must precede dm_statement_entry, or the trace would receive the readable password. The
    // offset places p within st.full_text: with a prefix of 10 characters and p 22 characters into
    // whole, it is 32.
    if (code == KW_DECLARE_CONNECTION)
        dm_conn_mask_password(p, st.prefix_length + static_cast<int>(p - whole));
    if (!st.companion_running)
        dm_statement_entry();
    if (*dm_skip_white(whole) == '\0') {
        // An engine prefix with nothing behind it is a command of its own: the engine is stored in
        // st.before and its current connection becomes its default. The test stands before the one
        // for a negative code, which would refuse the empty text.
        if (st.prefix_flags & DM_PREFIX_ENGINE) {
            DmEngine *e = dm_current_engine();
            st.before = e;
            e->default_conn = e->cur_conn;
            dm_stvar_engine_start_values();
            return 0;
        }
        return DM_BAD_CMD;
    }
    if (code < 0)
        return DM_BAD_CMD;
    if (!dm_keyword_supported(code))
        return DM_NOTSUPPORTED;
    // PRINT and BINARY are answered before the engine test, so that test never stops them.
    if (code == KW_PRINT)
        return dm_print_statement(p);
    if (code == KW_BINARY)
        return dm_binary_statement(p);
    // Outside DBI4 mode SUPREPS reaches the same handler through run_connected, and then needs a
    // connected connection.
    if (dm_dbi4_mode() && code == KW_SUPREPS)
        return dm_supreps(p);
    if (dm_dbi4_mode() && (code == KW_ALIAS || code == KW_SELECT_ALIASES || code == KW_START ||
                           code == KW_OCCUR))
        return dm_subcommand(code, p);
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    // These statements need an engine but no connection. They must come before dm_auto_connect and
    // its checks, or DECLARE CONNECTION could be refused for lack of the connection it is meant to
    // make.
    switch (code) {
    case KW_LOGOFF:
        if (!dm_dbi4_mode())
            return DM_BAD_CMD;
        return dm_close_all_connections();
    case KW_CLOSE_ALL_CONNECTIONS:
        return dm_close_all_connections();
    case KW_LOGON: return dm_companion_statement(KW_LOGON, p, whole);
    case KW_DECLARE_CONNECTION: return dm_declare_connection(p);
    case KW_CLOSE_CONNECTION: return dm_close_connection_statement(p);
    case KW_CLOSE_ALL_TRANSACTIONS: case KW_DESCRIBE:
        return dm_subcommand(code, p);
    default: break;
    }
    int type = handler_type_of(code);
    if (type >= 0)
        return dm_handler_statement(type, p);
    // The current connection is tested only after this call, which may change it.
    if (int status = dm_auto_connect(e))
        return status;
    if (!e->cur_conn)
        return DM_NOCONNECTION;
    // A connection can be current without being connected: dm_connect sets this flag only once the
    // engine has accepted the connect request.
    if (!(e->cur_conn->flags & DM_CONN_CONNECTED))
        return DM_NOTLOGGEDON;
    return run_connected(code, p, whole);
}
