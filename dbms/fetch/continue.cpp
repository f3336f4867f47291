// The CONTINUE family: paging through the rows of a cursor's last execution, forwards from the
// engine, and back, to the top or to the bottom either through the continuation store or
// through an engine that positions its rows itself (requests 62 and 63).
#include "dbms/engine/dm_engine_internal.h"
#include "vnt/sm_messages.h"
#include "dbms/fetch/dm_fetch.h"
#include "dbms/prepared/dm_prepared.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"

namespace {

// The cursor a CONTINUE statement names, or its failure.
int continue_cursor(const char *rest, DmCursor **out)
{
    *out = nullptr;
    DmEngine *e = dm_current_engine();
    if (!e || !e->cur_cursor)
        return DM_NO_CURSOR;
    DmStatementState &st = dm_statement();
    const char *p = rest;
    char name[32];
    bool named = dm_read_word(&p, name);
    if (st.prefix_flags & DM_PREFIX_CURSOR) {
        if (named)
            return DM_BAD_ARGS;
        *out = e->cur_cursor;
    } else if (named) {
        if (st.prefix_flags & DM_PREFIX_ENGINE)
            return DM_KEYWORD;
        *out = dm_select_cursor(name);
    } else {
        *out = e->cur_conn ? e->cur_conn->default_cursor : nullptr;
    }
    if (!*out)
        return DM_NO_CURSOR;
    dm_cursor_make_current(*out);
    return 0;
}

// Engine positioning: request 63 for the earliest row (raised to the start row and to
// `floor`), or request 62 to a row; the cursor then delivers from the row reached.
int earliest_row(DmEngine *e, DmDelivery *d, long floor, long *row)
{
    e->req_position = 1;
    if (int status = dm_callsup(DM_REQ_GET_POSITION))
        return status;
    long earliest = e->req_position;
    if (earliest < d->start_row)
        earliest = d->start_row;
    if (earliest < floor)
        earliest = floor;
    *row = earliest;
    return 0;
}

int position_at(DmCursor *cursor, DmEngine *e, DmDelivery *d, long row)
{
    e->req_position = static_cast<int>(row);
    if (int status = dm_callsup(DM_REQ_SET_POSITION))
        return status;
    d->store.pos = e->req_position - 1;
    cursor->flags &= ~DM_CURSOR_NO_MORE_ROWS;
    cursor->flags |= DM_CURSOR_POSITIONED;
    return 0;
}

// Fetches to the end of the rows for CONTINUE_BOTTOM. An engine may mark the end with the
// no-more-rows flag alone, so that ends the loop as well as every row being stored.
int run_to_end(DmCursor *cursor, bool delivering)
{
    int guard = 0;
    auto *d = static_cast<DmDelivery *>(cursor->delivery);
    // A delivery that wants no rows (targets too short) would never reach the end.
    if (delivering && d->rows_wanted == 0)
        return 0;
    while (!(cursor->flags & (DM_CURSOR_ALL_STORED | DM_CURSOR_NO_MORE_ROWS))) {
        int status = delivering ? dm_fetch_rows(cursor)
                                : dm_fetch_block(1, cursor);
        if (status == DM_NO_MORE_ROWS)
            break;
        if (status)
            return status;
        if (!delivering && cursor->conn->engine->row_count == 0 && ++guard > 1)
            break;
    }
    cursor->flags |= DM_CURSOR_ALL_STORED | DM_CURSOR_NO_MORE_ROWS;
    return 0;
}

} // namespace

int dm_continue(const char *rest, int code)
{
    DmCursor *cursor = nullptr;
    if (int status = continue_cursor(rest, &cursor))
        return status;
    DmDelivery *d = dm_delivery(cursor);
    if (!d)
        return SM_MALLOC;
    if (!(cursor->flags & DM_CURSOR_RESULT_SET) || !(cursor->flags & DM_CURSOR_DELIVERED) ||
        (d->tee_file && !(cursor->tee_flags & 0x2)))
        return DM_BAD_CMD;
    if (int status = dm_prepare_fetch(cursor, 2))
        return status;
    if (!cursor->columns)
        return 0;
    d->targets_cleared = false;
    DmEngine *e = cursor->conn->engine;
    bool stored = d->store.file != nullptr;
    long row = 0;
    switch (code) {
    case KW_CONTINUE:
    case KW_CONTINUE_DOWN:
        if (cursor->flags & DM_CURSOR_NO_MORE_ROWS)
            return DM_NO_MORE_ROWS;
        break;
    case KW_CONTINUE_UP:
        if (stored) {
            if (d->store.last_fetch_rows >= d->store.row)
                return DM_NO_MORE_ROWS;
            dm_store_step_back(cursor, d->store.last_fetch_rows + d->rows_wanted);
            break;
        }
        if (!(e->caps & DM_CAP_SCROLL_UP) || cursor->buffer_rows <= 0)
            return DM_BAD_CMD;
        if (int status = earliest_row(e, d, 0, &row))
            return status;
        {
            long back = d->store.pos - row;
            long span = static_cast<long>(d->store.last_fetch_rows) + d->rows_wanted - 1;
            if (back < d->store.last_fetch_rows)
                return DM_NO_MORE_ROWS;
            if (back >= span)
                row = d->store.pos - span;
        }
        if (int status = position_at(cursor, e, d, row))
            return status;
        break;
    case KW_CONTINUE_TOP:
        if (stored) {
            dm_store_to_top(cursor);
            break;
        }
        if (!(e->caps & DM_CAP_SCROLL_TOP) || cursor->buffer_rows <= 0)
            return DM_BAD_CMD;
        if (int status = earliest_row(e, d, 0, &row))
            return status;
        if (int status = position_at(cursor, e, d, row))
            return status;
        break;
    case KW_CONTINUE_BOTTOM:
    case KW_CONTINUE_BOT:
        if (stored) {
            if (!(cursor->flags & DM_CURSOR_ALL_STORED))
                if (int status = run_to_end(cursor, true))
                    return status;
            dm_store_to_end(cursor);
            dm_store_step_back(cursor, d->rows_wanted);
            d->targets_cleared = false;
            break;
        }
        if (!(e->caps & DM_CAP_SCROLL_BOTTOM) || cursor->buffer_rows <= 0)
            return DM_BAD_CMD;
        if (int status = run_to_end(cursor, false))
            return status;
        if (int status = earliest_row(e, d, d->store.end - d->rows_wanted + 1, &row))
            return status;
        if (int status = position_at(cursor, e, d, row))
            return status;
        break;
    default: return DM_BAD_CMD;
    }
    int result = dm_fetch_rows(cursor);
    // A procedure's return values come with the rows that end it.
    if (result == 0 || result == DM_NO_MORE_ROWS)
        if (int returned = dm_deliver_return_values(cursor))
            return returned;
    return result;
}
