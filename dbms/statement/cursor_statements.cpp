// CLOSE CURSOR, the release of a cursor with the statement its engine holds for it, its reset
// for a new statement, and the names of a cursor's connection and engine.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_fetch.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"
#include "vnt/sm_memory.h"

namespace {

bool is_default_name(const char *name) { return !*name || std::strcmp(name, "default_cursor") == 0; }

} // namespace

void dm_free_cursor_held(DmCursor *cursor)
{
    if (!cursor)
        return;
    if (cursor->flags & DM_CURSOR_HELD) {
        // The engine lets go of its statement with the cursor current, then all is as before.
        DmEngine *e = cursor->conn->engine;
        DmEngine *previous = dm_current_engine();
        DmConnection *previous_conn = e->cur_conn;
        DmCursor *previous_cursor = e->cur_cursor;
        dm_set_current_engine(e);
        e->cur_conn = cursor->conn;
        e->cur_cursor = cursor;
        dm_callsup(DM_REQ_CLOSE_CURSOR);
        e->cur_conn = previous_conn;
        e->cur_cursor = previous_cursor;
        dm_set_current_engine(previous);
    }
    dm_cursor_free(cursor);
}

int dm_close_cursor(const char *name)
{
    DmStatementState &st = dm_statement();
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    char own[32] = {};
    const char *given = name ? name : "";
    if (st.prefix_flags & DM_PREFIX_ANY) {
        if (*given)
            return DM_BAD_ARGS;
        if (!e->cur_cursor)
            return DM_NO_CURSOR;
        // The cursor the prefix selected is the one closed, named or default.
        DmCursor *c = e->cur_cursor;
        if (c->conn && c->conn->default_cursor == c) {
            dm_free_cursor_held(c);
            return 0;
        }
        std::memcpy(own, c->name, sizeof own);
        given = own;
    }
    if (is_default_name(given)) {
        DmConnection *conn = e->cur_conn;
        if (!conn || !conn->default_cursor)
            return DM_NO_CURSOR;
        dm_free_cursor_held(conn->default_cursor);
        return 0;
    }
    for (DmEngine *engine = dm_engine_list(); engine; engine = engine->next)
        for (DmConnection *conn = engine->conns; conn; conn = conn->next)
            for (DmCursor *c = conn->cursors; c; c = c->next)
                if (std::strcmp(c->name, given) == 0) {
                    dm_free_cursor_held(c);
                    return 0;
                }
    return DM_NO_CURSOR;
}

int dm_close_cursor_statement(const char *rest)
{
    char name[32];
    const char *p = rest;
    dm_read_word(&p, name);
    if (*p)
        return DM_BAD_ARGS;
    return dm_close_cursor(name);
}

void dm_reset_cursor_release(void)
{
    DmEngine *e = dm_current_engine();
    DmCursor *c = e ? e->cur_cursor : nullptr;
    if (!c)
        return;
    // Request 29 frees buffers only: the engine still holds the statement until the next
    // request 24 replaces it or request 30 closes it, so the mark stays for the close.
    c->flags &= DM_CURSOR_HELD;
    dm_free_binds(c->binds);
    c->binds = nullptr;
    c->bind_count = 0;
    dm_delivery_reset(c);
    std::free(c->sql_text);
    c->sql_text = nullptr;
}

int dm_reset_cursor(void)
{
    DmEngine *e = dm_current_engine();
    DmCursor *c = e ? e->cur_cursor : nullptr;
    if (!c)
        return 0;
    int status = 0;
    if (c->flags & DM_CURSOR_HELD)
        status = dm_callsup(DM_REQ_FREE_BUFFERS);
    dm_reset_cursor_release();
    return status;
}

const char *dm_cursor_connection(const char *name)
{
    char *out = sm_scratch_buf();
    out[0] = '\0';
    DmConnection *conn = nullptr;
    if (!name || !*name) {
        DmEngine *e = dm_current_engine();
        conn = e ? e->default_conn : nullptr;
    } else if (DmCursor *c = dm_find_cursor(name)) {
        conn = c->conn;
    }
    if (conn)
        std::snprintf(out, SM_SCRATCH_SIZE, "%s", conn->name);
    return out;
}

const char *dm_cursor_engine(const char *name)
{
    char *out = sm_scratch_buf();
    out[0] = '\0';
    DmEngine *e = nullptr;
    if (!name || !*name)
        e = dm_current_engine();
    else if (DmCursor *c = dm_find_cursor(name))
        e = c->conn->engine;
    if (e)
        std::snprintf(out, SM_SCRATCH_SIZE, "%s", e->name);
    return out;
}
