// SQL, QUERY and RUN, and dm_sql. An engine that executes immediately (request 9) gets the
// text directly when the keyword allows it: SQL unless the text is a SELECT, RUN always,
// QUERY never; everything else runs through the connection's default cursor, where a SELECT
// delivers its rows.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/sql/dm_sql_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"
#include "vnt/sm_messages.h"

namespace {

bool sql_mode = false;

bool starts_with_select(const char *text)
{
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        p++;
    static const char kSelect[] = "SELECT";
    for (int k = 0; k < 6; k++)
        if (std::toupper(static_cast<unsigned char>(p[k])) != kSelect[k])
            return false;
    return !std::isalnum(static_cast<unsigned char>(p[6])) && p[6] != '_';
}

int run_sql(int code, const char *text)
{
    DmStatementState &st = dm_statement();
    if (st.prefix_flags & DM_PREFIX_CURSOR)
        return DM_KEYWORD;
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    if (int status = dm_auto_connect(e))
        return status;
    if (!e->cur_conn)
        return DM_NOCONNECTION;
    if (!(e->cur_conn->flags & DM_CONN_CONNECTED))
        return DM_NOTLOGGEDON;
    bool immediate = code == KW_RUN || (code == KW_SQL && !starts_with_select(text));
    int status = -1;
    if (immediate && (e->caps & DM_CAP_EXEC_IMMEDIATE)) {
        char *copy = static_cast<char *>(std::malloc(std::strlen(text) + 1));
        if (!copy)
            return SM_MALLOC;
        std::strcpy(copy, text);
        // The default cursor shows the statement to the statement-event function meanwhile.
        DmCursor *shown = e->cur_conn->default_cursor;
        char *kept = nullptr;
        if (shown) {
            kept = shown->sql_text;
            shown->sql_text = copy;
        }
        e->req_arg = copy;
        status = dm_callsup(DM_REQ_EXEC_IMMEDIATE);
        e->req_arg = nullptr;
        if (status == 0 && e->autocommit)
            status = dm_callsup(DM_REQ_AUTO_COMMIT);
        if (shown && shown->sql_text == copy)
            shown->sql_text = kept;
        else
            std::free(kept);
        std::free(copy);
    }
    if (status == -1 || status == 11) {
        status = dm_declare_cursor("", text);
        if (status == 0)
            status = dm_execute_cursor(nullptr);
    }
    return status == DM_END_OF_PROC ? 0 : status;
}

} // namespace

int dm_auto_connect(DmEngine *e)
{
    if (!dm_dbi4_mode() || !e->auto_connect || e->cur_conn)
        return 0;
    // The default connection, declared as DECLARE CONNECTION with neither name nor options.
    DmStatementState &st = dm_statement();
    char name[sizeof st.name];
    std::memcpy(name, st.name, sizeof name);
    st.name[0] = '\0';
    int status = dm_declare_connection(nullptr);
    std::memcpy(st.name, name, sizeof name);
    return status;
}

bool dm_sql_mode_take()
{
    bool was = sql_mode;
    sql_mode = false;
    return was;
}

int dm_sql_statement(int code, const char *text)
{
    DmStatementState &st = dm_statement();
    if (!st.companion_running)
        dm_statement_entry();
    return run_sql(code, text ? text : "");
}

int dm_modify_statement(const char *statement, int prefix_length, std::string *out)
{
    (void)statement;
    (void)prefix_length;
    out->clear();
    return 0;
}

int dm_sql(const char *text)
{
    sql_mode = true;
    int status = dm_dbms(text);
    sql_mode = false;
    return status;
}

int dm_sql_noexp(const char *text)
{
    sql_mode = true;
    int status = dm_dbms_noexp(text);
    sql_mode = false;
    return status;
}
