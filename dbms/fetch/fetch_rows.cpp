// The fetch loop: one fetch request for a block of rows, and the delivery of rows into
// consecutive occurrences from the engine, from the continuation store, or from a row the
// engine positioned; the clearing of the targets before the first delivery of an execution.
// A row count an engine answers is never taken past the rows its buffers were made for.
#include <climits>
#include <cstring>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_fetch.h"
#include "dbms/subcmd/dm_subcmd.h"
#include "screen/field/field_array.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"

namespace {

DmDelivery *delivery_of(DmCursor *cursor) { return static_cast<DmDelivery *>(cursor->delivery); }

// True when rows go to the tee file alone: a file is open and bit 0x2 of tee_flags is off.
// dm_fetch_rows then no longer stops at rows_wanted.
bool tee_only(DmCursor *cursor, DmDelivery *d) { return d->tee_file && !(cursor->tee_flags & 0x2); }

// An occurrence that fref_set_occ refuses is passed over silently, so rows beyond the target's
// size are dropped without an error.
void put_line(FieldRef *ref, int occurrence, const std::string &text)
{
    if (fref_set_occ(ref, occurrence, FREF_WRITE))
        fref_put_text(ref, text.c_str());
}

// Clears the occurrences the rows go to, once per execution.
void clear_targets(DmCursor *cursor, DmDelivery *d)
{
    // Set before the early returns below, so the heading lines are written once per execution even
    // when no field is touched.
    d->targets_cleared = true;
    if (d->tee_file && (cursor->tee_flags & 0x1)) {
        std::fprintf(d->tee_file, "%s\n", dm_heading_line(cursor, false).c_str());
        std::fprintf(d->tee_file, "%s\n", dm_heading_line(cursor, true).c_str());
    }
    if (tee_only(cursor, d))
        return;
    // The last occurrence is inclusive: start_occ 3 with 5 rows wanted gives 7.
    long last = static_cast<long>(d->start_occ) + d->rows_wanted - 1;
    if (d->into) {
        int most = fref_max_occurs(d->into);
        // The heading takes an occurrence of its own, so start_occ moves down by one and the first
        // row lands below it. A target with a single occurrence gets no heading, since no room
        // would be left for a row.
        if ((cursor->tee_flags & 0x1) && most > 1) {
            put_line(d->into, d->start_occ, dm_heading_line(cursor, false));
            d->start_occ++;
        }
        for (long k = d->start_occ; k <= last && k <= most; k++)
            put_line(d->into, static_cast<int>(k), "");
        return;
    }
    for (DmColumn *c = cursor->columns; c; c = c->next) {
        // A binary variable's occurrences lose their values; a blob's chunks are the engine's.
        if (c->target_kind == DM_TARGET_BINARY) {
            const char *name = dm_var_target(c)->name;
            int most = dm_bin_max_occur(name);
            for (long k = d->start_occ; k <= last && k <= most; k++)
                dm_bin_delete_occur(name, static_cast<int>(k));
            continue;
        }
        FieldRef *ref = dm_field_target(c);
        if (!ref)
            continue;
        int kind = fref_kind(ref);
        int most = fref_max_occurs(ref);
        // These targets are cleared in one go instead of occurrence by occurrence. The last case
        // is a range that covers the whole array: start_occ 1 and 10 rows wanted on an array of 8
        // gives last 10, which is past 8.
        if (kind == FREF_GROUP || kind == FREF_VARIABLE || kind == FREF_PROPERTY ||
            (fref_is_element(ref) && attrs_wrapped(ref->attrs)) ||
            (d->start_occ == 1 && last >= most && !(ref->flags & FREF_OCC_GIVEN))) {
            FieldRef whole = *ref;
            whole.flags &= ~FREF_OWNS_DATA;
            fref_clear(&whole, 1);
            continue;
        }
        // A target with an explicit occurrence receives only one row, in dm_put_column_values, so
        // its other occurrences keep their contents.
        if (ref->flags & FREF_OCC_GIVEN) {
            put_line(ref, ref->occurrence, "");
            continue;
        }
        for (long k = d->start_occ; k <= last && k <= most; k++)
            put_line(ref, static_cast<int>(k), "");
    }
}

} // namespace

// Fetches one block into the cursor's buffers. The return value is only the status; callers read
// the number of rows from e->row_count, which may be above zero even when the status is not 0.
int dm_fetch_block(int rows, DmCursor *cursor)
{
    DmEngine *e = cursor->conn->engine;
    DmDelivery *d = delivery_of(cursor);
    // With rows_per_fetch 10, a request for 25 rows asks for 10, and the caller loops for the
    // rest.
    int asked = d->rows_per_fetch < rows ? d->rows_per_fetch : rows;
    if (asked < 1)
        asked = 1;
    e->req_index = asked;
    long before = e->row_count;
    // Cleared so that an engine that reports nothing counts as having fetched no rows. An engine
    // that keeps a running total must find its count untouched.
    if (!(e->caps & DM_CAP_TOTAL_ROWCOUNT))
        e->row_count = 0;
    int status = dm_callsup(DM_REQ_FETCH);
    long got = e->row_count;
    if (e->caps & DM_CAP_TOTAL_ROWCOUNT) {
        // The block's share is what the total gained: 30 now, less 20 already counted, gives 10.
        // If the request failed and the count did not move, the difference means nothing and is
        // taken as 0.
        got = e->row_count - d->rows_total;
        if (status != 0 && e->row_count == before && status != DM_NO_MORE_ROWS)
            got = 0;
    }
    if (got < 0)
        got = 0;
    if (got > asked)
        got = asked; // the buffers hold no more
    d->rows_total += static_cast<int>(got);
    e->row_count = got;
    // Without a store file, pos and end count rows, and end is the furthest row reached. With a
    // file they are byte offsets, which dm_store_append_row advances.
    if (!d->store.file) {
        d->store.pos += got;
        if (d->store.end < d->store.pos)
            d->store.end = d->store.pos;
    }
    // A successful but empty block is turned into the end of the rows; otherwise the loops in
    // dm_fetch_rows would ask again forever.
    if (got == 0 && status == 0)
        return DM_NO_MORE_ROWS;
    return status;
}

// Takes the rows in buffer slots 0 to rows - 1 to the store, then the tee file, then the targets.
// The first failure ends the work, so a row that could not be stored reaches no field.
int dm_put_fetched_rows(DmCursor *cursor, int occurrence, int rows)
{
    DmEngine *e = cursor->conn->engine;
    DmDelivery *d = delivery_of(cursor);
    bool reading = cursor->flags & DM_CURSOR_READING_STORE;
    for (int r = 0; r < rows; r++) {
        if (cursor->flags & DM_CURSOR_APPENDING_STORE)
            if (int status = dm_store_append_row(cursor, r))
                return status;
        if (d->tee_file)
            std::fprintf(d->tee_file, "%s\n", dm_row_line(cursor, r).c_str());
    }
    if (d->tee_file)
        std::fflush(d->tee_file);
    if (tee_only(cursor, d))
        return 0;
    if (d->into) {
        for (int r = 0; r < rows; r++)
            put_line(d->into, occurrence + r, dm_row_line(cursor, r));
        return 0;
    }
    int number = 1;
    for (DmColumn *c = cursor->columns; c; c = c->next, number++) {
        // Rows read back from the store are already in the buffers, so the engine is not asked to
        // prepare them.
        if (!reading) {
            // The occurrence the block's first row goes to: an engine that moves a blob
            // column's values itself puts them there.
            e->req_arg = c;
            e->req_index = number;
            e->req_position = occurrence;
            if (int status = dm_callsup(DM_REQ_PREPARE_VALUE))
                return status;
        }
        if (c->target)
            if (int status = dm_put_column_values(c, occurrence, rows))
                return status;
    }
    return 0;
}

int dm_fetch_rows(DmCursor *cursor)
{
    DmDelivery *d = delivery_of(cursor);
    if (!d || d->rows_wanted == 0)
        return 0;
    DmEngine *e = cursor->conn->engine;
    // The end was reached by an earlier call; the engine is not asked again until this flag is
    // cleared, as stepping back in the store does.
    if (cursor->flags & DM_CURSOR_NO_MORE_ROWS) {
        e->row_count = 0;
        return DM_NO_MORE_ROWS;
    }
    int status = 0;
    if (d->rows_total == 0 && !(cursor->flags & DM_CURSOR_READING_STORE)) {
        if (!d->targets_cleared)
            clear_targets(cursor, d);
        // Rows before start_row are fetched and dropped: start_row 26 with blocks of 10 skips 10,
        // 10 and 5. If the rows run out here, the status keeps the delivery loop from starting.
        for (int skip = d->start_row - 1; skip > 0 && status == 0;) {
            status = dm_fetch_block(skip, cursor);
            skip -= static_cast<int>(e->row_count);
        }
    }
    bool only_tee = tee_only(cursor, d);
    int delivered = 0;
    int occurrence = d->start_occ;
    while (status == 0 && (only_tee || delivered < d->rows_wanted)) {
        if (cursor->flags & DM_CURSOR_READING_STORE) {
            if (!d->targets_cleared)
                clear_targets(cursor, d);
            // The stored rows are used up. Unless the store holds the whole result,
            // dm_store_to_end switches to appending and the loop goes on with the engine: with 3
            // rows left in the store and 10 wanted, the other 7 are fetched.
            if (d->store.pos >= d->store.end) {
                cursor->flags &= ~DM_CURSOR_READING_STORE;
                if (cursor->flags & DM_CURSOR_ALL_STORED) {
                    status = DM_NO_MORE_ROWS;
                    break;
                }
                dm_store_to_end(cursor);
                continue;
            }
            // One row per pass, because dm_store_read_row fills only the first buffer slot.
            status = dm_store_read_row(cursor);
            if (status == 0)
                status = dm_put_fetched_rows(cursor, occurrence, 1);
            occurrence++;
            delivered++;
            continue;
        }
        int rows;
        // The cursor stands before rows it has already fetched, and no file holds them, so the
        // engine is moved back to them one row at a time. Its positions start at 1: pos 4 asks for
        // row 5. Once pos reaches end, whole blocks are fetched again.
        if (!d->store.file && (e->caps & DM_CAP_POSITION) && cursor->buffer_rows > 0 &&
            !(cursor->flags & DM_CURSOR_POSITIONED) && d->store.pos < d->store.end) {
            e->req_position = static_cast<int>(d->store.pos) + 1;
            status = dm_callsup(DM_REQ_SET_POSITION);
            if (status)
                break;
            // The position is read back from the request, so pos follows the row the engine
            // reports.
            d->store.pos = e->req_position - 1;
            status = dm_fetch_block(1, cursor);
        } else if (cursor->flags & DM_CURSOR_POSITIONED) {
            // The flag serves for one row only; left set, it would hold every later pass to
            // single-row fetches.
            cursor->flags &= ~DM_CURSOR_POSITIONED;
            status = dm_fetch_block(1, cursor);
        } else {
            status = dm_fetch_block(only_tee ? INT_MAX : d->rows_wanted - delivered, cursor);
        }
        rows = static_cast<int>(e->row_count);
        // Rows are delivered even when the status is already DM_NO_MORE_ROWS, so a short last
        // block is not lost.
        if (rows > 0) {
            int put = dm_put_fetched_rows(cursor, occurrence, rows);
            if (put)
                status = put;
            occurrence += rows;
            if (!only_tee)
                delivered += rows;
        }
        // An engine may mark the end of its rows itself.
        if (status == 0 && (cursor->flags & DM_CURSOR_NO_MORE_ROWS))
            break;
    }
    // Replaces the last block's count with the total for this call.
    e->row_count = delivered;
    if (delivered)
        d->store.last_fetch_rows = delivered;
    // ALL_STORED outlasts a step back in the store, so reading forward again ends there without
    // another engine request.
    if (status == DM_NO_MORE_ROWS)
        cursor->flags |= DM_CURSOR_NO_MORE_ROWS | DM_CURSOR_ALL_STORED;
    return status;
}

int dm_deliver_result(DmCursor *cursor)
{
    if (!(cursor->flags & DM_CURSOR_RESULT_SET))
        return 0;
    DmDelivery *d = dm_delivery(cursor);
    if (!d)
        return SM_MALLOC;
    // Zero also tells dm_fetch_rows that this is the first fetch, when targets are cleared and
    // start_row applies.
    d->rows_total = 0;
    d->targets_cleared = false;
    cursor->flags &= ~(DM_CURSOR_NO_MORE_ROWS | DM_CURSOR_READING_STORE | DM_CURSOR_POSITIONED |
                       DM_CURSOR_ALL_STORED);
    dm_store_empty(cursor);
    if (int status = dm_prepare_fetch(cursor, 1))
        return status;
    if (!cursor->columns)
        return 0;
    dm_write_column_names(cursor);
    cursor->flags |= DM_CURSOR_DELIVERED;
    return dm_fetch_rows(cursor);
}
