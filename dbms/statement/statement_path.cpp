// The statement path: colon expansion (twice when the first expansion changed the text, so
// that the statement's own prefix decides in whose context its colon variables expand), the
// prefix, the reset of the engine status, the dispatch, and the statement end that turns the
// result into what the caller sees. A prefix applies to its own statement: the engine current
// before it is current again afterwards, whatever the statement did.
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/sql/dm_sql_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"
#include "ksl/calc/colon_expand.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_startup.h"

namespace {

// The connection's default cursor, made current. It is not made here: one closed by CLOSE CURSOR
// stays closed until a statement that declares it (SQL, DECLARE CURSOR) or a new connect.
void select_default_cursor(DmEngine *e)
{
    e->cur_cursor = e->cur_conn ? e->cur_conn->default_cursor : nullptr;
}

int run_expanded(const char *text, bool expand)
{
    DmStatementState &st = dm_statement();
    DmEngine *original = dm_current_engine();
    char *expanded = nullptr;
    if (expand) {
        int status = colon_expand(&expanded, text, 0, 0, -1, 0);
        if (status != 0) {
            st.full_text = text;
            return dm_statement_end(status);
        }
        if (expanded) {
            // The prefix of the expanded text sets the context of the expansion that runs.
            dm_read_prefix(expanded);
            sm_ffree(expanded);
            expanded = nullptr;
            status = colon_expand(&expanded, text, 0, 0, -1, 0);
            dm_set_current_engine(original);
            if (status != 0) {
                st.full_text = text;
                return dm_statement_end(status);
            }
        }
    }
    const char *statement = expanded ? expanded : text;
    st.full_text = statement;
    dm_tell_debugger(DM_DEBUG_BEGIN, statement);
    int result = dm_read_prefix(statement);
    if (result == 0 && !dm_current_engine())
        result = DM_NODATABASE;
    if (result != 0) {
        dm_set_current_engine(st.before ? st.before : original);
        dm_tell_debugger_outcome(result);
        result = dm_statement_end(result);
        dm_tell_debugger(DM_DEBUG_END, statement);
        sm_ffree(expanded);
        return result;
    }
    dm_reset_status();
    std::string modified;
    result = dm_modify_statement(statement, st.prefix_length, &modified);
    if (result == 0 && !modified.empty())
        st.full_text = std::string(statement, static_cast<std::size_t>(st.prefix_length)) + modified;
    if (result == 0)
        result = dm_dbms_dispatch(modified.empty() ? statement + st.prefix_length : modified.c_str());
    dm_set_current_engine(st.before);
    st.prefix_length = 0;
    dm_tell_debugger_outcome(result);
    result = dm_statement_end(result);
    dm_tell_debugger(DM_DEBUG_END, statement);
    sm_ffree(expanded);
    return result;
}

} // namespace

int dm_dbms(const char *text)
{
    if (!sm_db_hook())
        return SM_DBI_NOT_INST;
    return run_expanded(text ? text : "", true);
}

int dm_dbms_noexp(const char *text)
{
    if (!sm_db_hook())
        return SM_DBI_NOT_INST;
    return run_expanded(text ? text : "", false);
}

int dm_read_prefix(const char *text)
{
    DmStatementState &st = dm_statement();
    st.prefix_flags = 0;
    st.prefix_length = 0;
    st.before = dm_current_engine();
    const char *p = dm_skip_white(text ? text : "");
    const char *after_with = p;
    int length = 0;
    const char *word = dm_token_get(&after_with, &length);
    if (std::strcmp(word, "WITH") != 0 || length == 0) {
        if (DmEngine *e = dm_current_engine()) {
            e->cur_conn = e->default_conn;
            e->cur_trans = e->default_trans;
            select_default_cursor(e);
        }
        return 0;
    }
    p = after_with;
    int form = dm_token_lookup(&p, kDmPrefixWords, 3);
    char name[32];
    switch (form) {
    case 0: { // ENGINE
        dm_read_word(&p, name);
        DmEngine *e = name[0] ? dm_find_engine(name) : nullptr;
        if (!e)
            return DM_NODATABASE;
        dm_set_current_engine(e);
        e->cur_conn = e->default_conn;
        e->cur_trans = e->default_trans;
        select_default_cursor(e);
        st.prefix_flags = DM_PREFIX_ANY | DM_PREFIX_ENGINE;
        break;
    }
    case 2: { // CONNECTION
        dm_read_word(&p, name);
        DmConnection *conn = dm_conn_find(name);
        if (!conn)
            return DM_BAD_ARGS;
        DmEngine *e = conn->engine;
        dm_set_current_engine(e);
        e->cur_conn = conn;
        select_default_cursor(e);
        st.prefix_flags = DM_PREFIX_ANY | DM_PREFIX_ENGINE;
        break;
    }
    case 1: { // CURSOR
        dm_read_word(&p, name);
        if (!name[0] || !dm_select_cursor(name))
            return DM_NO_CURSOR;
        st.prefix_flags = DM_PREFIX_CURSOR | DM_PREFIX_ANY;
        break;
    }
    default: return DM_KEYWORD;
    }
    st.prefix_length = static_cast<int>(p - text);
    return 0;
}
