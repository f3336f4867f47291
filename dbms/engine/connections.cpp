// Connection, cursor and transaction records as far as the statement language needs them:
// made, found by name, selected and freed. A connection belongs to one engine and keeps its
// named cursors and its default cursor; cursor numbers come from the engine's bitmap. Every
// record is freed by the module that made it (here), with what it owns.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_unique.h"
#include "dbms/fetch/dm_fetch.h"
#include "dbms/outerjoin/dm_outer_join.h"
#include "dbms/status/dm_status.h"
#include "dbms/subcmd/dm_subcmd.h"
#include "dbms/statement/dm_statement_internal.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

// Builds a tree of records, from engine to connections to cursors, and keeps the current and
// default pointers valid as records come and go. The _find lookups go through all engines, and
// some functions also select what they find. Creation links a record only once its allocations
// have succeeded. Freeing works from the leaves up: dm_conn_free frees its cursors while the
// connection can still be read, because dm_cursor_free reaches the engine through it. Cursor
// numbers and counts live on the engine, so taking and giving back must stay paired.
bool number_taken(const DmEngine *e, int n) { return (e->cursor_numbers[n / 8] >> (n % 8)) & 1u; }

void mark_number(DmEngine *e, int n)
{
    // Number 10 is bit 2 of byte 1, as 10 / 8 is 1 and 10 % 8 is 2.
    e->cursor_numbers[n / 8] = static_cast<unsigned char>(e->cursor_numbers[n / 8] | (1u << (n % 8)));
}

// A named cursor takes the lowest free number from 1 up to the engine's limit, at most 256; a
// default cursor the lowest free one from 0. With all of them taken, 0 when it is free, else
// the number past the last one looked at, which is not recorded (it is given up on close
// without freeing anybody's number).
constexpr int kLastCursorNumber = 256;
int take_cursor_number(DmEngine *e, bool named)
{
    // With max_cursors 5 the last number tried is 5; a negative limit or one above 256 gives 256.
    int last = e->max_cursors >= 0 && e->max_cursors < kLastCursorNumber ? e->max_cursors : kLastCursorNumber;
    for (int n = named ? 1 : 0; n <= last; n++)
        if (!number_taken(e, n)) {
            mark_number(e, n);
            return n;
        }
    // Matters for named cursors, whose search began at 1; a default cursor has already tried 0
    // above.
    if (!number_taken(e, 0)) {
        mark_number(e, 0);
        return 0;
    }
    return last + 1;
}

void give_cursor_number(DmEngine *e, int n)
{
    if (n >= 0 && n <= kDmCursorNumbers)
        e->cursor_numbers[n / 8] = static_cast<unsigned char>(e->cursor_numbers[n / 8] & ~(1u << (n % 8)));
}

// The engine's limit counts every cursor it has, the default cursors among them.
bool cursor_limit_reached(const DmEngine *e)
{
    // A max_cursors of 5 allows 6 cursors, one more than the setting; 0x7fff is used as it is.
    int limit = e->max_cursors == 0x7fff ? 0x7fff : e->max_cursors + 1;
    return e->cursor_count >= limit;
}

DmCursor *new_cursor(DmConnection *conn, bool named)
{
    DmEngine *e = conn->engine;
    auto *c = static_cast<DmCursor *>(std::calloc(1, sizeof(DmCursor)));
    if (!c)
        return nullptr;
    if (e->cursor_data_size > 0) {
        c->engine_data = std::calloc(1, static_cast<size_t>(e->cursor_data_size));
        if (!c->engine_data) {
            std::free(c);
            return nullptr;
        }
    }
    c->conn = conn;
    if (dm_dbi4_cursor_defaults(c) != 0) {
        dm_delivery_free(c);
        std::free(c->engine_data);
        std::free(c);
        return nullptr;
    }
    // Number and count are taken last, so the failure paths above have nothing to give back to the
    // engine.
    c->number = take_cursor_number(e, named);
    e->cursor_count++;
    return c;
}

} // namespace

DmConnection *dm_conn_create(DmEngine *engine, const char *name)
{
    if (!engine)
        return nullptr;
    auto *conn = static_cast<DmConnection *>(std::calloc(1, sizeof(DmConnection)));
    // A null or empty name becomes "default_conn". Duplicates are not looked for here, so a caller
    // that needs unique names has to check first.
    const char *given = name && *name ? name : "default_conn";
    char *copy = static_cast<char *>(std::malloc(std::strlen(given) + 1));
    if (!conn || !copy) {
        std::free(conn);
        std::free(copy);
        return nullptr;
    }
    std::strcpy(copy, given);
    conn->name = copy;
    conn->engine = engine;
    conn->timeout = -1;
    conn->name_case = engine->name_case;
    if (engine->conn_data_size > 0) {
        conn->engine_handle = std::calloc(1, static_cast<size_t>(engine->conn_data_size));
        if (!conn->engine_handle) {
            std::free(copy);
            std::free(conn);
            return nullptr;
        }
    }
    // From here on nothing can fail, so the engine's list and count do not show a half-made
    // connection.
    conn->next = engine->conns;
    engine->conns = conn;
    engine->conn_count++;
    // Fills empty places only: a later connection does not displace the default or current one.
    if (!engine->default_conn)
        engine->default_conn = conn;
    if (!engine->cur_conn)
        engine->cur_conn = conn;
    return conn;
}

// Engines are searched in list order and the first match wins. Unlike dm_find_connection, this
// selects nothing.
DmConnection *dm_conn_find(const char *name)
{
    if (!name || !*name)
        return nullptr;
    for (DmEngine *e = dm_engine_list(); e; e = e->next)
        for (DmConnection *c = e->conns; c; c = c->next)
            if (std::strcmp(c->name, name) == 0)
                return c;
    return nullptr;
}

DmConnPool &dm_conn_pool()
{
    static DmConnPool pool;
    return pool;
}

DmConnection *dm_find_connection(const char *name)
{
    if (!name || !*name) {
        DmEngine *e = dm_current_engine();
        return e ? e->cur_conn : nullptr;
    }
    DmConnection *conn = dm_conn_find(name);
    // Selects the connection within its own engine; which engine is current does not change.
    if (conn)
        conn->engine->cur_conn = conn;
    return conn;
}

// Not a pure test: a connection found by name also becomes its engine's current one.
int dm_is_connection(const char *name) { return dm_find_connection(name) ? 1 : 0; }

void dm_conn_free(DmConnection *conn)
{
    if (!conn)
        return;
    DmEngine *e = conn->engine;
    // dm_cursor_free unlinks the head it is given, so the loop ends. It must run before the
    // connection's own memory goes, as it reads conn and conn->engine.
    while (conn->cursors)
        dm_cursor_free(conn->cursors);
    if (conn->default_cursor)
        dm_cursor_free(conn->default_cursor);
    for (DmConnection **link = &e->conns; *link; link = &(*link)->next)
        if (*link == conn) {
            *link = conn->next;
            break;
        }
    e->conn_count--;
    // The flags tell which counters include this connection, so a flag and its counter have to
    // change together.
    if (conn->flags & DM_CONN_PARKED)
        dm_conn_pool().parked--;
    if (conn->flags & DM_CONN_CONNECTED)
        e->connected_count--;
    // Cleared before the next test, which falls back to default_conn; in the other order cur_conn
    // could be left pointing at the freed record.
    if (e->default_conn == conn)
        e->default_conn = nullptr;
    if (e->cur_conn == conn)
        e->cur_conn = e->default_conn;
    std::free(conn->name);
    std::free(conn->server);
    std::free(conn->database);
    std::free(conn->interfaces);
    std::free(conn->dictionary);
    if (conn->std_options) {
        for (int i = 0; i < DM_CONN_STD_OPTIONS; i++)
            if (char *v = conn->std_options[i]) {
                // The password among them is wiped before its memory goes back.
                std::memset(v, 0, std::strlen(v));
                std::free(v);
            }
        std::free(conn->std_options);
    }
    if (conn->engine_options) {
        for (int i = 0; i < e->conn_opt_count; i++)
            std::free(conn->engine_options[i]);
        std::free(conn->engine_options);
    }
    std::free(conn->engine_handle);
    std::free(conn);
}

void dm_conn_free_all(DmEngine *engine)
{
    // A connected connection is disconnected first, with its default cursor current.
    DmEngine *previous = dm_current_engine();
    dm_set_current_engine(engine);
    for (DmConnection *conn = engine->conns; conn; conn = conn->next)
        if (conn->flags & DM_CONN_CONNECTED) {
            // dm_callsup is given only the request, so connection and cursor are selected
            // beforehand. dm_default_cursor makes the cursor if there is none and can give null.
            engine->cur_conn = conn;
            engine->cur_cursor = dm_default_cursor(conn);
            dm_callsup(DM_REQ_DISCONNECT);
        }
    dm_set_current_engine(previous);
    while (engine->conns)
        dm_conn_free(engine->conns);
    engine->cur_conn = engine->default_conn = nullptr;
}

int dm_new_default_cursor(DmConnection *conn, DmCursor **out)
{
    *out = conn ? conn->default_cursor : nullptr;
    if (!conn || conn->default_cursor)
        return conn ? 0 : DM_NOCONNECTION;
    if (cursor_limit_reached(conn->engine))
        return DM_MANY_CURSORS;
    DmCursor *c = new_cursor(conn, false);
    if (!c)
        return SM_MALLOC;
    // Cursor 0 has the empty name; the others are named after their numbers.
    if (c->number != 0)
        std::snprintf(c->name, sizeof c->name, "default_cursor%d", c->number);
    conn->default_cursor = c;
    *out = c;
    return 0;
}

// The status is dropped: null can mean no connection, too many cursors or no memory.
DmCursor *dm_default_cursor(DmConnection *conn)
{
    DmCursor *c = nullptr;
    dm_new_default_cursor(conn, &c);
    return c;
}

// Looks through a connection's named cursors before its default one. A default cursor with number
// 0 has an empty name and so is not found here.
DmCursor *dm_cursor_find(const char *name)
{
    if (!name || !*name)
        return nullptr;
    for (DmEngine *e = dm_engine_list(); e; e = e->next)
        for (DmConnection *conn = e->conns; conn; conn = conn->next) {
            for (DmCursor *c = conn->cursors; c; c = c->next)
                if (std::strcmp(c->name, name) == 0)
                    return c;
            if (conn->default_cursor && std::strcmp(conn->default_cursor->name, name) == 0)
                return conn->default_cursor;
        }
    return nullptr;
}

int dm_cursor_make(DmConnection *conn, const char *name, DmCursor **out)
{
    *out = nullptr;
    // A name already held in this connection gives back that cursor as it stands, with its
    // statement and binds. The limit is tested only after that, so reuse works with the engine
    // full.
    if (conn->default_cursor && std::strcmp(conn->default_cursor->name, name) == 0) {
        *out = conn->default_cursor;
        return 0;
    }
    for (DmCursor *c = conn->cursors; c; c = c->next)
        if (std::strcmp(c->name, name) == 0) {
            *out = c;
            return 0;
        }
    if (cursor_limit_reached(conn->engine))
        return DM_MANY_CURSORS;
    DmCursor *c = new_cursor(conn, true);
    if (!c)
        return SM_MALLOC;
    std::snprintf(c->name, sizeof c->name, "%s", name);
    c->next = conn->cursors;
    conn->cursors = c;
    *out = c;
    return 0;
}

void dm_cursor_free(DmCursor *cursor)
{
    if (!cursor)
        return;
    DmConnection *conn = cursor->conn;
    DmEngine *e = conn->engine;
    if (conn->default_cursor == cursor) {
        conn->default_cursor = nullptr;
    } else {
        for (DmCursor **link = &conn->cursors; *link; link = &(*link)->next)
            if (*link == cursor) {
                *link = cursor->next;
                break;
            }
    }
    // Only cur_cursor is cleared and no other cursor takes its place, so code that needs one
    // afterwards must select it.
    if (e->cur_cursor == cursor)
        e->cur_cursor = nullptr;
    give_cursor_number(e, cursor->number);
    e->cursor_count--;
    dm_unique_free(cursor);
    dm_free_binds(cursor->binds);
    dm_delivery_free(cursor);
    std::free(cursor->engine_data);
    std::free(cursor->sql_text);
    std::free(cursor);
}

void dm_cursor_make_current(DmCursor *cursor)
{
    if (!cursor)
        return;
    DmEngine *e = cursor->conn->engine;
    dm_set_current_engine(e);
    e->cur_conn = cursor->conn;
    e->cur_cursor = cursor;
}

DmCursor *dm_select_cursor(const char *name)
{
    const DmStatementState &st = dm_statement();
    bool default_name = name && std::strcmp(name, "default_cursor") == 0;
    // A statement whose prefix chose its context names no other cursor in its text.
    if (name && *name && !default_name && (st.prefix_flags & DM_PREFIX_ANY))
        return nullptr;
    // "default_cursor" may be named after a prefix that chose something else, but not when the
    // prefix already chose a cursor.
    if (default_name && (st.prefix_flags & DM_PREFIX_CURSOR))
        return nullptr;
    DmCursor *c = dm_find_cursor(name);
    if (!c || !c->conn || !(c->conn->flags & DM_CONN_CONNECTED))
        return nullptr;
    dm_cursor_make_current(c);
    return c;
}

// A null name is treated as the empty one, and an existing cursor of the name is selected instead
// of a second being made. On failure cur_cursor keeps its value.
int dm_new_named_cursor(const char *name)
{
    DmEngine *e = dm_current_engine();
    if (!e || !e->cur_conn)
        return DM_NOCONNECTION;
    DmCursor *c = nullptr;
    int status = dm_cursor_make(e->cur_conn, name ? name : "", &c);
    if (status == 0)
        e->cur_cursor = c;
    return status;
}

// Works on the current connection: makes its default cursor if needed and selects it, leaving
// cur_cursor alone on failure.
int dm_new_default_cursor()
{
    DmEngine *e = dm_current_engine();
    if (!e || !e->cur_conn)
        return DM_NOCONNECTION;
    DmCursor *c = nullptr;
    int status = dm_new_default_cursor(e->cur_conn, &c);
    if (status == 0)
        e->cur_cursor = c;
    return status;
}

// More than a lookup: a match makes its engine current and becomes that engine's cur_trans and
// last_trans. Without a match nothing is changed.
DmTransaction *dm_trans_find(const char *name)
{
    if (!name || !*name)
        return nullptr;
    for (DmEngine *e = dm_engine_list(); e; e = e->next)
        for (DmTransaction *t = e->transactions; t; t = t->next)
            if (std::strcmp(t->name, name) == 0) {
                dm_set_current_engine(e);
                e->cur_trans = t;
                e->last_trans = t;
                return t;
            }
    return nullptr;
}

void dm_trans_free_all(DmEngine *engine)
{
    while (DmTransaction *t = engine->transactions) {
        engine->transactions = t->next;
        if (t->options) {
            for (int i = 0; i < engine->trans_opt_count; i++)
                std::free(t->options[i]);
            std::free(t->options);
        }
        std::free(t);
    }
    // These may still point at records just freed.
    engine->cur_trans = engine->last_trans = engine->default_trans = nullptr;
}
