// The DBMS statements of a few lines each: AUTOCOMMIT, the DBI4 companion's statements, USE,
// EXEC, NEXT, CANCEL, FLUSH, BROWSE, UPDATE, SET_BUFFER, BUFFER_DEFAULT, DECLARE CURSOR,
// EXECUTE and PRINT. PRINT hands the file name to the local print command, which starts the
// print program without a shell: the name is one argument whatever it holds.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_fetch.h"
#include "dbms/sql/dm_sql_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

// Three settings share request 73, so the number alone does not tell them apart;
// dm_companion_statement passes the whole statement for them, keyword included.
int companion_request(int code)
{
    switch (code) {
    case KW_LOGON: return 2;
    case KW_CONNECT: return 45;
    case KW_PROC: return 27;
    case KW_CREATE_PROC: return 55;
    case KW_CREATE_TRIGGER: return 56;
    case KW_DROP_PROC: return 57;
    case KW_DROP_TRIGGER: return 58;
    case KW_CHECKPT_INTERVAL: case KW_LOCKLEVEL: case KW_LOCKTIMEOUT: return 73;
    case KW_DISCONNECT: return 30;
    case KW_DECLARE_CURSOR: return 24;
    case KW_BROWSE: return 40;
    case KW_UPDATE: return 41;
    default: return -1;
    }
}

// Reads an optional cursor word after the statement's own words: after WITH CURSOR it is not
// read, after WITH ENGINE or CONNECTION a word is refused with `after_prefix`.
int optional_cursor(const char **cursor, int unknown, int after_prefix)
{
    DmStatementState &st = dm_statement();
    // The prefix has already chosen the cursor, so the rest of the text stays unread.
    if (st.prefix_flags & DM_PREFIX_CURSOR)
        return 0;
    char name[32];
    const char *p = *cursor;
    if (!dm_read_word(&p, name))
        return 0;
    *cursor = p;
    // dm_read_prefix sets this flag for both the ENGINE and the CONNECTION form.
    if (st.prefix_flags & DM_PREFIX_ENGINE)
        return after_prefix;
    return dm_select_cursor(name) ? 0 : unknown;
}

std::string trimmed(const char *text)
{
    std::string out = dm_skip_white(text);
    // Inner spaces stay; just the ends are cut.
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' ||
                            out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace

int dm_autocommit_statement(const char *rest)
{
    DmEngine *e = dm_current_engine();
    const char *p = dm_skip_white(rest);
    // AUTOCOMMIT without a word means ON.
    int on = 1;
    if (*p) {
        on = dm_token_lookup(&p, kDmOnOff, 2);
        if (on < 0)
            return DM_BAD_ARGS;
    }
    // Refused while a cursor on one of the engine's connections still has a result set, before the
    // engine or the flag is touched.
    for (DmConnection *conn = e->conns; conn; conn = conn->next)
        for (DmCursor *c = conn->cursors; c; c = c->next)
            if (c->flags & DM_CURSOR_RESULT_SET)
                return DM_BAD_CMD;
    // An engine with the capability is asked to switch and its status is returned; for the others
    // the setting is just kept in the engine record.
    if (e->caps & DM_CAP_AUTOCOMMIT)
        return dm_callsup(on ? DM_REQ_AUTOCOMMIT_ON : DM_REQ_AUTOCOMMIT_OFF);
    e->autocommit = on;
    return 0;
}

int dm_companion_statement(int code, const char *rest, const char *whole)
{
    if (!dm_dbi4_mode())
        return DM_BAD_CMD;
    DmStatementState &st = dm_statement();
    DmEngine *e = dm_current_engine();
    std::string companion_name = std::string(e->name) + "dbi4";
    // While this is set, a BROWSE or UPDATE inside the companion's answer goes to the engine's own
    // request and does not come back here. Each return below must clear it.
    st.companion_running = true;
    DmEngine *companion = dm_find_engine(companion_name.c_str());
    if (!companion) {
        st.companion_running = false;
        return -1;
    }
    // These statements go over with their keyword, the others with just the text after it.
    bool whole_text = code == KW_CHECKPT_INTERVAL || code == KW_LOCKLEVEL ||
                      code == KW_LOCKTIMEOUT || code == KW_DECLARE_CURSOR;
    DmEngine *previous = e;
    // The companion is current for the request alone. The previous engine is put back before the
    // answer runs, so that the answer acts on the engine the statement was meant for.
    dm_set_current_engine(companion);
    companion->req_arg = const_cast<char *>(whole_text ? whole : rest);
    companion->req_length = 0;
    companion->req_index = 0;
    int status = dm_callsup(companion_request(code));
    dm_set_current_engine(previous);
    // A nonzero req_length means the answer is a statement to run, and its status replaces that of
    // the request. A nonzero req_index means the text must be freed here, so it is copied first.
    if (companion->req_length && companion->req_text) {
        std::string again = companion->req_text;
        if (companion->req_index) {
            std::free(companion->req_text);
            companion->req_text = nullptr;
        }
        status = dm_dbms(again.c_str());
    } else if (companion->req_index) {
        std::free(companion->req_text);
        companion->req_text = nullptr;
    }
    st.companion_running = false;
    return status;
}

int dm_use_statement(const char *rest)
{
    DmStatementState &st = dm_statement();
    const char *p = rest;
    char database[32];
    if (!dm_read_word(&p, database))
        return DM_BAD_ARGS;
    char cursor_name[32];
    // A second word names a cursor, which is refused when a prefix has already set the context.
    if (dm_read_word(&p, cursor_name)) {
        if ((st.prefix_flags & DM_PREFIX_ANY) || !dm_select_cursor(cursor_name))
            return DM_BAD_ARGS;
    }
    DmEngine *e = dm_current_engine();
    DmConnection *conn = e->cur_conn;
    // The copy is made before the old name is freed, so a failed allocation leaves the
    // connection's database name as it was.
    char *copy = static_cast<char *>(std::malloc(std::strlen(database) + 1));
    if (!copy)
        return SM_MALLOC;
    std::strcpy(copy, database);
    std::free(conn->database);
    conn->database = copy;
    if (!e->cur_cursor)
        e->cur_cursor = dm_default_cursor(conn);
    if (!e->cur_cursor)
        return DM_NO_CURSOR;
    int status = 0;
    // The server is opened just for a cursor that has no engine data yet, and the database is
    // opened only if that step succeeded.
    if (!e->cur_cursor->engine_data)
        status = dm_callsup(DM_REQ_OPEN_SERVER);
    if (status == 0)
        status = dm_callsup(DM_REQ_OPEN_DATABASE);
    return status;
}

int dm_exec_statement(const char *rest)
{
    DmStatementState &st = dm_statement();
    // The prefix has done its work by making a cursor current; EXEC declares that cursor anew
    // under its own name and runs it at once.
    st.prefix_flags &= ~DM_PREFIX_ANY;
    DmEngine *e = dm_current_engine();
    if (!e->cur_cursor)
        return DM_NO_CURSOR;
    // A copy, so that the name does not depend on the cursor record while that cursor is being
    // declared again.
    std::string name = e->cur_cursor->name;
    int status = dm_declare_cursor(name.c_str(), rest);
    if (status == 0)
        status = dm_execute_cursor(nullptr);
    // Reaching the end of the procedure is a normal finish for EXEC; NEXT reports the same code to
    // its caller.
    return status == DM_END_OF_PROC ? 0 : status;
}

int dm_next_statement(const char *rest)
{
    DmStatementState &st = dm_statement();
    DmEngine *e = dm_current_engine();
    const char *p = rest;
    DmCursor *c = nullptr;
    // The cursor comes from the prefix, else from the word, else from the connection's default. A
    // word after WITH ENGINE or WITH CONNECTION is a keyword error.
    if (st.prefix_flags & DM_PREFIX_CURSOR) {
        c = e->cur_cursor;
    } else {
        char name[32];
        if (dm_read_word(&p, name)) {
            if (st.prefix_flags & DM_PREFIX_ENGINE)
                return DM_KEYWORD;
            c = dm_select_cursor(name);
            if (!c)
                return DM_NO_CURSOR;
        } else {
            c = e->cur_conn ? e->cur_conn->default_cursor : nullptr;
        }
    }
    if (!c)
        return DM_NO_CURSOR;
    dm_cursor_make_current(c);
    // With no results pending the engine is not called; the end code tells a loop of NEXT
    // statements to stop.
    if (!(c->flags & DM_CURSOR_MORE_RESULTS))
        return DM_END_OF_PROC;
    return dm_execute_cursor(nullptr);
}

int dm_cancel_flush_statement(int code, const char *rest)
{
    DmStatementState &st = dm_statement();
    const char *p = rest;
    DmEngine *e = dm_current_engine();
    // Without a prefix the statement picks its own cursor: the one named, else the connection's
    // default.
    if (!(st.prefix_flags & DM_PREFIX_ANY)) {
        char name[32];
        if (dm_read_word(&p, name)) {
            if (!dm_select_cursor(name))
                return DM_NO_CURSOR;
        } else if (e->cur_conn) {
            e->cur_cursor = e->cur_conn->default_cursor;
        }
        // Read again, because choosing a cursor by name can change the current engine.
        e = dm_current_engine();
    }
    e->req_arg = const_cast<char *>(p);
    int status = dm_callsup(code == KW_CANCEL ? DM_REQ_CANCEL : DM_REQ_FLUSH);
    // The flags are dropped whatever status came back. CANCEL also gives up the pending results,
    // so a later NEXT ends at once, while FLUSH discards just the current set and leaves NEXT able
    // to go on.
    if (DmCursor *c = e->cur_cursor) {
        if (code == KW_CANCEL)
            c->flags &= ~DM_CURSOR_MORE_RESULTS;
        c->flags &= ~(DM_CURSOR_RESULT_SET | DM_CURSOR_NO_MORE_ROWS);
    }
    return status;
}

int dm_browse_update_statement(int code, const char *rest)
{
    DmStatementState &st = dm_statement();
    DmEngine *e = dm_current_engine();
    DmConnection *conn = e->cur_conn;
    e->req_arg = const_cast<char *>(rest);
    // On a connection without this flag the request itself does the work. In DBI4 mode it goes
    // through the companion first, unless the companion is already running, which would otherwise
    // loop.
    if (!(conn->flags & DM_CONN_CURSORS_2)) {
        if (dm_dbi4_mode() && !st.companion_running)
            return dm_companion_statement(code, rest, rest);
        return dm_callsup(code == KW_BROWSE ? DM_REQ_BROWSE : DM_REQ_UPDATE);
    }
    DmCursor *c = nullptr;
    if (int status = dm_new_default_cursor(conn, &c))
        return status;
    // BROWSE marks the cursor it is given; UPDATE is refused unless its cursor carries that mark.
    if (code == KW_BROWSE)
        c->mode_flags |= DM_CURSOR_BROWSE;
    else if (!(c->mode_flags & DM_CURSOR_BROWSE))
        return DM_BAD_ARGS;
    // An UPDATE runs beside the browsing cursor: its result set and scrolling place are put back
    // afterwards, so that CONTINUE goes on where it was.
    DmCursor *browsing = e->cur_cursor;
    int saved_flags = browsing ? browsing->flags : 0;
    DmStore saved_store;
    DmDelivery *delivery = code == KW_UPDATE && browsing ? dm_delivery(browsing) : nullptr;
    if (delivery)
        saved_store = delivery->store;
    // Hidden while the UPDATE runs; the saved flags bring it back below.
    if (code == KW_UPDATE && browsing)
        browsing->flags &= ~DM_CURSOR_RESULT_SET;
    // Cleared so that text left by an earlier request is not taken for this answer.
    e->req_length = 0;
    e->req_text = nullptr;
    int status = dm_callsup(code == KW_BROWSE ? DM_REQ_BROWSE : DM_REQ_UPDATE);
    std::string sql = status == 0 && e->req_text ? e->req_text : "";
    // A req_length of 1 means the text is to be freed here, which is why sql took a copy first.
    if (e->req_length == 1 && e->req_text) {
        std::free(e->req_text);
        e->req_text = nullptr;
    }
    // The engine answers with the SQL that browses or updates: it runs on the SQL path.
    if (status == 0) {
        status = dm_sql_statement(KW_SQL, sql.c_str());
        if (status == DM_END_OF_PROC)
            status = 0;
    }
    if (code == KW_UPDATE && browsing) {
        browsing->flags = saved_flags;
        // The delivery is looked up again, since the SQL has run in between. Just the place and
        // row counts go back, not the whole store, and this happens after a failed UPDATE too.
        if (DmDelivery *after = dm_delivery(browsing)) {
            after->store.pos = saved_store.pos;
            after->store.end = saved_store.end;
            after->store.row = saved_store.row;
            after->store.rows = saved_store.rows;
            after->store.last_fetch_rows = saved_store.last_fetch_rows;
        }
    }
    return status;
}

int dm_set_buffer_statement(const char *rest)
{
    const char *p = rest;
    char number[32];
    // A missing number counts as 0. A word such as "10x" or a negative number is refused before
    // the engine is called.
    if (!dm_read_word(&p, number))
        std::strcpy(number, "0");
    int rows = 0;
    if (!dm_read_whole_int(number, &rows) || rows < 0)
        return DM_BAD_ARGS;
    if (int status = optional_cursor(&p, DM_BAD_ARGS, DM_BAD_ARGS))
        return status;
    DmEngine *e = dm_current_engine();
    // The engine gets the number as text in a local buffer, so the pointer is cleared again before
    // this function returns.
    e->req_arg = number;
    int status = dm_callsup(DM_REQ_SET_BUFFER);
    e->req_arg = nullptr;
    // The cursor takes the new size only once the engine has accepted it.
    if (status == 0 && e->cur_cursor)
        e->cur_cursor->buffer_rows = rows;
    return status;
}

int dm_buffer_default_statement(const char *rest)
{
    const char *p = rest;
    char number[32];
    int value = 0;
    // No number sets 0. The value is kept on the connection without a request to the engine,
    // unlike SET_BUFFER.
    if (dm_read_word(&p, number) && !dm_read_whole_int(number, &value))
        return DM_BAD_ARGS;
    if (value < 0)
        return DM_BAD_ARGS;
    dm_current_engine()->cur_conn->buffer_default = value;
    return 0;
}

int dm_declare_cursor_statement(const char *name, const char *rest)
{
    DmStatementState &st = dm_statement();
    const char *p = dm_skip_white(rest);
    // The statement text may be left out, but if anything follows the name it must begin with FOR.
    // The lookup moves p past that word to the text itself.
    if (*p && dm_token_lookup(&p, kDmFor, 1) != 0)
        return DM_KEYWORD;
    // A WITH CURSOR prefix keeps its flags; those of WITH ENGINE and WITH CONNECTION are dropped
    // before the declaration.
    if (!(st.prefix_flags & DM_PREFIX_CURSOR))
        st.prefix_flags &= ~DM_PREFIX_ANY;
    std::string copy = name;
    int status = dm_declare_cursor(copy.c_str(), p);
    if (status != 0) {
        DmEngine *e = dm_current_engine();
        // The name is compared so that a failed declaration removes its own cursor and not another
        // that happens to be current. The close request comes first, while the cursor record still
        // exists.
        if (e && e->cur_cursor && std::strcmp(e->cur_cursor->name, copy.c_str()) == 0) {
            dm_callsup(DM_REQ_CLOSE_CURSOR);
            dm_cursor_free(e->cur_cursor);
        }
    }
    return status;
}

int dm_execute_statement(const char *rest)
{
    DmStatementState &st = dm_statement();
    const char *p = rest;
    if (!(st.prefix_flags & DM_PREFIX_CURSOR)) {
        if (st.prefix_flags & DM_PREFIX_ENGINE)
            return DM_KEYWORD;
        // The test runs on a copy, so USING stays in place for the check further down. In "EXECUTE
        // c1 USING 5" the word c1 selects the cursor; in "EXECUTE USING 5" the current cursor is
        // run.
        const char *peek = p;
        if (*p && dm_token_lookup(&peek, kDmUsing, 1) != 0) {
            char name[32];
            dm_read_word(&p, name);
            if (!dm_select_cursor(name))
                return DM_NO_CURSOR;
        }
    }
    DmEngine *e = dm_current_engine();
    if (!e->cur_cursor)
        return DM_NO_CURSOR;
    // What remains must start with USING. After WITH CURSOR no name is read, so one written there
    // ends here as a keyword error.
    if (*p && dm_token_lookup(&p, kDmUsing, 1) != 0)
        return DM_KEYWORD;
    // Results pending from an earlier run are forgotten, so that NEXT follows this run alone.
    e->cur_cursor->flags &= ~DM_CURSOR_MORE_RESULTS;
    int status = dm_execute_cursor(trimmed(p).c_str());
    return status == DM_END_OF_PROC ? 0 : status;
}

int dm_print_statement(const char *rest)
{
    // A line end after the name would otherwise become part of it, while a name such as "a b.txt"
    // keeps its inner space.
    std::string file = trimmed(rest);
    sm_local_print_cmd(file.c_str());
    return 0;
}
