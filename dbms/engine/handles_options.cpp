// What other parts and native code may ask of a connection or cursor by name: the engine's own
// handle of it, driver and connection options passed through the support routine, and the
// cursor lookups. Each call makes the owner current for the request and then puts back the
// engine, connection and cursor that were current before.
#include <cstring>

#include "dbms/engine/dm_engine_internal.h"

namespace {

struct Current {
    DmEngine *engine;
    DmEngine *owner;
    DmConnection *conn;
    DmCursor *cursor;
};

Current take_over(DmEngine *owner, DmConnection *conn, DmCursor *cursor)
{
    Current saved{dm_current_engine(), owner, owner->cur_conn, owner->cur_cursor};
    dm_set_current_engine(owner);
    if (conn)
        owner->cur_conn = conn;
    if (cursor)
        owner->cur_cursor = cursor;
    return saved;
}

void give_back(const Current &saved)
{
    saved.owner->cur_conn = saved.conn;
    saved.owner->cur_cursor = saved.cursor;
    dm_set_current_engine(saved.engine);
}

// Request 95 or 96: the engine puts its handle's address in req_arg and its size in req_index.
int copy_handle(DmEngine *e, int request, void *buffer, int length)
{
    e->req_arg = nullptr;
    e->req_index = 0;
    if (request == DM_REQ_CURSOR_HANDLE)
        e->req_indicator = nullptr;
    dm_callsup(request);
    if (e->req_index != length)
        return -4;
    if (!e->req_arg)
        return -3;
    std::memcpy(buffer, e->req_arg, static_cast<size_t>(length));
    return 0;
}

// The option's name goes to the engine as the request's argument; the engine reads it only
// for the call.
void *as_arg(const char *option) { return const_cast<char *>(option ? option : ""); }

} // namespace

extern "C" {

int dm_get_db_conn_handle(const char *name, void *buffer, int length)
{
    if (!buffer)
        return -1;
    DmConnection *conn = dm_conn_find(name);
    if (!conn || !conn->engine)
        return -2;
    Current saved = take_over(conn->engine, conn, nullptr);
    int status = copy_handle(conn->engine, DM_REQ_CONN_HANDLE, buffer, length);
    give_back(saved);
    return status;
}

int dm_get_db_handle(const char *name, void *buffer, int length)
{
    return dm_get_db_conn_handle(name, buffer, length);
}

DmCursor *dm_find_cursor(const char *name)
{
    if (!name || !*name || std::strcmp(name, "default_cursor") == 0) {
        DmEngine *e = dm_current_engine();
        return e && e->cur_conn ? e->cur_conn->default_cursor : nullptr;
    }
    for (DmEngine *e = dm_engine_list(); e; e = e->next)
        for (DmConnection *conn = e->conns; conn; conn = conn->next)
            for (DmCursor *c = conn->cursors; c; c = c->next)
                if (std::strcmp(c->name, name) == 0)
                    return c;
    return nullptr;
}

int dm_is_cursor(const char *name) { return dm_find_cursor(name) ? 1 : 0; }

int dm_cursor_consistent(const char *name)
{
    DmCursor *c = dm_find_cursor(name);
    DmEngine *e = dm_current_engine();
    return c && e && e->default_conn && c->conn == e->default_conn ? 1 : 0;
}

int dm_get_db_cursor_handle(const char *name, void *buffer, int length)
{
    if (!buffer)
        return -1;
    DmCursor *c = dm_find_cursor(name);
    if (!c)
        return -2;
    DmEngine *owner = c->conn->engine;
    Current saved = take_over(owner, c->conn, c);
    int status = copy_handle(owner, DM_REQ_CURSOR_HANDLE, buffer, length);
    give_back(saved);
    return status;
}

int dm_set_driver_option(const char *engine, const char *option, int value)
{
    DmEngine *e = engine && *engine ? dm_find_engine(engine) : dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    Current saved = take_over(e, nullptr, nullptr);
    e->req_arg = as_arg(option);
    e->req_length = value;
    int status = dm_callsup(DM_REQ_SET_DRIVER_OPTION);
    give_back(saved);
    return status;
}

int dm_get_driver_option(const char *engine, const char *option)
{
    DmEngine *e = engine && *engine ? dm_find_engine(engine) : dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    Current saved = take_over(e, nullptr, nullptr);
    e->req_arg = as_arg(option);
    int status = dm_callsup(DM_REQ_GET_DRIVER_OPTION);
    int value = status == DM_ABORTED ? status : e->req_length;
    give_back(saved);
    return value;
}

int dm_set_connection_option(const char *connection, const char *option, int value)
{
    DmConnection *conn = connection && *connection ? dm_conn_find(connection) : nullptr;
    if (!conn && !(connection && *connection) && dm_current_engine())
        conn = dm_current_engine()->cur_conn;
    if (!conn)
        return -1;
    Current saved = take_over(conn->engine, conn, nullptr);
    conn->engine->req_arg = as_arg(option);
    conn->engine->req_length = value;
    int status = dm_callsup(DM_REQ_SET_CONN_OPTION);
    give_back(saved);
    return status;
}

int dm_get_connection_option(const char *connection, const char *option)
{
    DmConnection *conn = connection && *connection ? dm_conn_find(connection) : nullptr;
    if (!conn && !(connection && *connection) && dm_current_engine())
        conn = dm_current_engine()->cur_conn;
    if (!conn)
        return -1;
    Current saved = take_over(conn->engine, conn, nullptr);
    conn->engine->req_arg = as_arg(option);
    int status = dm_callsup(DM_REQ_GET_CONN_OPTION);
    // A support routine's -1 reaches here as its request's message.
    int value = status == DM_ABORTED ? -1 : conn->engine->req_length;
    give_back(saved);
    return value;
}

} // extern "C"
