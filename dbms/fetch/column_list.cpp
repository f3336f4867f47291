// The result columns of a cursor's statement and the set-up of a delivery: the column list the
// engine describes (or the script, through DESCRIBE entries), where each column's values go,
// how many rows are wanted, and the per-column buffers a fetch fills. Buffers are made once per
// execution for rows_per_fetch rows; a CONTINUE reuses the nodes and makes them again.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dbms/blob/dm_blob_internal.h"
#include "dbms/blob/dm_blob_vars.h"
#include "dbms/engine/dm_engine_internal.h"
#include "vnt/sm_messages.h"
#include "dbms/fetch/dm_fetch.h"
#include "dbms/statement/dm_statement_internal.h"
#include "screen/field/field_array.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"

namespace {

int max_rows_per_fetch_limit = 1000;
// More result columns than any engine we know allows (SQLite 2,000 by default, PostgreSQL
// 1,664): a count past it comes from a broken engine and is refused before it is allocated.
constexpr int kMostColumns = 4096;
// Has two uses: the bound on rows per fetch for an engine that fetches several at once, and the
// number of occurrences assumed when no column has a target.
int max_fetches_limit = 1000;

// Two unrelated types share the target pointer, and target_kind tells them apart. The kind must
// therefore still be right when the object is deleted and may be reset only afterwards.
void free_target(DmColumn *column)
{
    if (const DmVarTarget *variable = dm_var_target(column)) {
        delete variable;
    } else if (FieldRef *ref = dm_field_target(column)) {
        fref_release(ref, 0);
        delete ref;
    }
    column->target = nullptr;
    column->target_kind = DM_TARGET_NONE;
    column->target_width = 0;
}

// Sets each pointer to null after freeing it, because the node may live on: dm_build_column_list
// in mode 2 keeps the nodes, and make_buffers frees the same pointers again.
void free_buffers(DmColumn *column)
{
    std::free(column->values);
    std::free(column->nulls);
    std::free(column->previous);
    std::free(column->row_lengths);
    std::free(column->format);
    column->values = nullptr;
    column->nulls = nullptr;
    column->previous = nullptr;
    column->row_lengths = nullptr;
    column->format = nullptr;
    free_target(column);
}

DmColumn *new_column(const char *name, int length)
{
    // The name is stored in the same block behind the structure, so one free releases both. The
    // zeroed memory leaves next and the buffer pointers null.
    auto *column = static_cast<DmColumn *>(std::calloc(1, sizeof(DmColumn) + length + 1));
    if (!column)
        return nullptr;
    std::memcpy(column->name, name, length);
    column->name[length] = '\0';
    column->target_kind = DM_TARGET_NONE;
    return column;
}

// One column described by request 82 (a DESCRIBE entry) or 32; null with *status set on
// failure, null with status 0 at the end of the list.
DmColumn *describe_column(DmEngine *e, DmCursor *cursor, int number, int *status)
{
    *status = 0;
    DmDelivery *d = static_cast<DmDelivery *>(cursor->delivery);
    char *buffer = dm_statement_buffer();
    bool answered = false;
    // Entries of a DESCRIBE count from 1 like the columns. An entry whose type begins with "?" or
    // whose length is -1 is passed over, and the engine describes that column itself.
    if (d && number <= static_cast<int>(d->describe.size())) {
        const DmDescribeEntry &entry = d->describe[number - 1];
        if (entry.type.empty() || entry.type[0] != '?') {
            if (entry.length != -1) {
                std::snprintf(buffer, 256, "%s", entry.name.c_str());
                e->req_text = buffer;
                e->req_length = static_cast<int>(std::strlen(buffer));
                e->req_index = entry.length;
                e->req_arg = const_cast<char *>(entry.type.c_str());
                e->req_type = 0;
                e->req_width = 0;
                *status = dm_callsup(DM_REQ_DESCRIBE_DECLARED);
                if (*status)
                    return nullptr;
                // req_type was set to 0 before the request, so a value still 0 means that the
                // engine did not answer it. dm_qdbsup, for one, returns 0 for requests it does not
                // handle, and the ordinary describe below then takes over.
                answered = e->req_type != 0;
            }
        }
    }
    if (!answered) {
        buffer[0] = '\0';
        e->req_index = number;
        e->req_text = buffer;
        e->req_length = 31;
        e->req_arg = nullptr;
        e->req_width = 0;
        e->req_type = 0;
        *status = dm_callsup(DM_REQ_DESCRIBE);
        if (*status)
            return nullptr;
    }
    if (e->req_length <= 0 || !e->req_text)
        return nullptr;
    // The engine's text need not end in a zero byte, so the search is bounded by the length it
    // reported and by 255.
    int length = static_cast<int>(strnlen(e->req_text, e->req_length > 255 ? 255 : e->req_length));
    // An engine that does not describe columns leaves the name empty: the list ends there
    // (its length slot still holds the room we offered).
    if (length == 0)
        return nullptr;
    DmColumn *column = new_column(e->req_text, length);
    if (!column) {
        *status = SM_MALLOC;
        return nullptr;
    }
    column->length = e->req_index;
    column->display_width = e->req_width;
    column->type = e->req_type;
    int name_case = cursor->conn ? cursor->conn->name_case : 0;
    // Case 3 turns names to upper case and case 2 to lower; other values leave them alone. Only
    // the ASCII letters are changed.
    for (char *p = column->name; *p; p++) {
        if (name_case == 3 && *p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 32);
        else if (name_case == 2 && *p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + 32);
    }
    return column;
}

// The reference a column's values go to; null when the name resolves to nothing.
FieldRef *resolve_target(const std::string &name)
{
    if (name.empty())
        return nullptr;
    // The caller owns the reference and must both release and delete it, as free_target does. When
    // fref_make fails, only the object itself is deleted.
    auto *ref = new (std::nothrow) FieldRef;
    if (!ref)
        return nullptr;
    fref_init(ref);
    if (!fref_make(ref, name.c_str(), 0, 0, 0, FREF_WRITE)) {
        delete ref;
        return nullptr;
    }
    return ref;
}

bool wrapped_text(FieldRef *ref)
{
    return fref_is_element(ref) && attrs_wrapped(ref->attrs) &&
           (fref_number_format(ref, nullptr, nullptr) & 0x1f) == 2;
}

// Occurrences a target can take; width through *width.
int target_occurrences(FieldRef *ref, int *width)
{
    *width = ref->length;
    // A name that already picks an occurrence can take one row only, however large its array is.
    if (ref->flags & FREF_OCC_GIVEN)
        return 1;
    int occurrences = fref_max_occurs(ref);
    if (occurrences <= 0)
        occurrences = 1;
    // A wrapped text field takes one value across all its occurrences: length 40 with 5
    // occurrences is one row of width 200. The product is formed as a long and cut to INT_MAX.
    if (wrapped_text(ref)) {
        long whole = static_cast<long>(ref->length) * occurrences;
        *width = whole > INT_MAX ? INT_MAX : static_cast<int>(whole);
        return 1;
    }
    return occurrences;
}

int tee_width(DmCursor *cursor, DmColumn *column, int number)
{
    std::string alias = dm_column_target_name(cursor, column, number);
    // "%12" as an alias gives the width directly, here 12; if no number can be read after the
    // sign, the width is 0. Any other alias that differs from the column's name is looked up as a
    // field, and the display width is the last resort.
    if (alias.size() > 1 && alias[0] == '%') {
        int width = 0;
        return dm_read_int(std::string_view(alias).substr(1), &width) ? width : 0;
    }
    if (alias != column->name) {
        FieldRef ref;
        fref_init(&ref);
        if (fref_make(&ref, alias.c_str(), 0, 0, 0, FREF_INQUIRE)) {
            int width = ref.length;
            fref_release(&ref, 0);
            return width;
        }
    }
    return column->display_width;
}

int rows_wanted(DmCursor *cursor, DmDelivery *d)
{
    // Output to the tee file alone has no array to fill, so the number of rows is unbounded. The
    // tee width also becomes target_width, which make_buffers needs to size the buffers.
    bool tee_only = d->tee_file && !(cursor->tee_flags & 0x2);
    int number = 1;
    if (tee_only) {
        d->tee_widths.clear();
        for (DmColumn *c = cursor->columns; c; c = c->next, number++) {
            c->target_width = tee_width(cursor, c, number);
            d->tee_widths.push_back(c->target_width);
        }
        return INT_MAX;
    }
    if (d->tee_file || d->into) {
        d->tee_widths.clear();
        for (DmColumn *c = cursor->columns; c; c = c->next, number++)
            d->tee_widths.push_back(tee_width(cursor, c, number));
    }
    if (d->into) {
        int most = fref_max_occurs(d->into);
        // Counts the occurrences from the start to the end of the array: 10 occurrences from
        // number 3 leave 8 rows. Tee flag 0x1 takes one of them away, giving 7, unless the target
        // has a single occurrence.
        long rows = static_cast<long>(most) - d->start_occ + 1;
        if ((cursor->tee_flags & 0x1) && most > 1)
            rows--;
        if (rows <= 0)
            return 0;
        for (DmColumn *c = cursor->columns; c; c = c->next)
            c->target_width = d->into->length ? d->into->length : c->display_width;
        return rows < d->max_rows ? static_cast<int>(rows) : d->max_rows;
    }
    // The target with the fewest occurrences limits the rows for all columns: targets of 10 and 4,
    // starting at 2, give 4 - 2 + 1 = 3 rows.
    int fewest = INT_MAX;
    number = 1;
    DmEngine *e = cursor->conn->engine;
    for (DmColumn *c = cursor->columns; c; c = c->next, number++) {
        // Drops the target of an earlier set-up before a new one is stored, and resets the width
        // to 0.
        free_target(c);
        std::string name = dm_column_target_name(cursor, c, number);
        // A binary variable of the name comes first, then a blob variable of the engine.
        bool binary = dm_bin_exists(name.c_str());
        DmBlobVar *blob = binary ? nullptr : dm_blob_find(name.c_str());
        if ((binary || (blob && e->blob_width > 0)) && name.size() < sizeof(DmVarTarget::name)) {
            auto *variable = new (std::nothrow) DmVarTarget();
            if (!variable)
                continue;
            std::memcpy(variable->name, name.c_str(), name.size() + 1);
            c->target = variable;
            c->target_kind = binary ? DM_TARGET_BINARY : DM_TARGET_BLOB;
            c->target_width = binary ? dm_bin_length(name.c_str()) : e->blob_width;
            if (c->target_width <= 0)
                c->target_width = 1;
            int occurrences = binary ? dm_bin_max_occur(name.c_str()) : blob->occurrences;
            if (occurrences < fewest)
                fewest = occurrences;
            continue;
        }
        FieldRef *ref = resolve_target(name);
        // A column whose name resolves to nothing keeps width 0 and does not limit the rows.
        // make_buffers gives it stride 0 and so no value buffer.
        if (!ref)
            continue;
        int width = 0;
        int occurrences = target_occurrences(ref, &width);
        c->target = ref;
        c->target_kind = fref_kind(ref);
        c->target_width = width > 0 ? width : 1;
        if (occurrences < fewest)
            fewest = occurrences;
    }
    if (fewest == INT_MAX)
        fewest = max_fetches_limit;
    long rows = static_cast<long>(fewest) - d->start_occ + 1;
    if (rows <= 0)
        return 0;
    // Browsing fetches a single row at a time, whatever room the targets have.
    if (cursor->mode_flags & DM_CURSOR_BROWSE)
        return 1;
    return rows < d->max_rows ? static_cast<int>(rows) : d->max_rows;
}

// For each column the order matters: work out the stride, let the engine correct it through
// DM_REQ_FETCH_LENGTH, allocate by the result, and only then pass the addresses with
// DM_REQ_BIND_TARGET. On failure it returns at once and leaves the clearing up to
// dm_prepare_fetch.
int make_buffers(DmCursor *cursor, DmDelivery *d)
{
    DmEngine *e = cursor->conn->engine;
    int rows = d->rows_per_fetch > 0 ? d->rows_per_fetch : 1;
    int number = 1;
    for (DmColumn *c = cursor->columns; c; c = c->next, number++) {
        std::free(c->values);
        std::free(c->nulls);
        std::free(c->previous);
        std::free(c->row_lengths);
        std::free(c->format);
        c->values = nullptr;
        c->nulls = nullptr;
        c->previous = nullptr;
        c->row_lengths = nullptr;
        c->format = nullptr;
        c->fetch_type = c->type;
        FieldRef *field = dm_field_target(c);
        // Binary variables and fields with number format 13 are fetched as type 20, and blob
        // variables as type 21. The bit that allows nulls is carried over from the described type.
        bool hex = field && (fref_number_format(field, nullptr, nullptr) & 0x1f) == 13;
        if (hex || c->target_kind == DM_TARGET_BINARY)
            c->fetch_type = 20 | (c->type & DM_COL_MAY_BE_NULL);
        else if (c->target_kind == DM_TARGET_BLOB)
            c->fetch_type = 21 | (c->type & DM_COL_MAY_BE_NULL);
        int kind = c->type & 0x1f;
        // No target means no room. Text takes the smaller of target and display width and one byte
        // for the terminator: target 20 and display 30 give 21. Types without a width limit take
        // the described length unchanged.
        if (c->target_width == 0)
            c->stride = 0;
        else if (kind == 2)
            c->stride = (c->target_width < c->display_width ? c->target_width : c->display_width) + 1;
        else if (c->type & DM_COL_WIDTH_LIMIT)
            c->stride = (c->target_width < c->length ? c->target_width : c->length) + 1;
        else
            c->stride = c->length;
        e->req_index = number;
        e->req_arg = c;
        if (int status = dm_callsup(DM_REQ_FETCH_LENGTH))
            return status;
        if ((c->fetch_type & 0x1f) == 20) {
            c->row_lengths = static_cast<unsigned short *>(std::calloc(rows, sizeof(unsigned short)));
            if (!c->row_lengths)
                return SM_MALLOC;
            // Each row starts with the full room of the value, less the engine's value_offset; a
            // result below zero is stored as 0.
            int each = (c->stride ? c->stride : c->length) - e->value_offset;
            for (int r = 0; r < rows; r++)
                c->row_lengths[r] = static_cast<unsigned short>(each > 0 ? each : 0);
        }
        // The engine may have changed the stride, so it is tested again before use. The division
        // finds a product of rows and stride beyond INT_MAX without computing it.
        if (c->stride < 0 || (c->stride > 0 && rows > INT_MAX / c->stride))
            return SM_MALLOC;
        if (c->stride > 0) {
            c->values = static_cast<char *>(std::calloc(static_cast<size_t>(rows), c->stride));
            if (!c->values)
                return SM_MALLOC;
        }
        // Columns that cannot be null have no indicator array, so readers of nulls must expect a
        // null pointer.
        if (c->type & DM_COL_MAY_BE_NULL) {
            c->nulls = static_cast<short *>(std::calloc(rows, sizeof(short)));
            if (!c->nulls)
                return SM_MALLOC;
        }
        std::string format = dm_column_format(cursor, c, number);
        if (!format.empty()) {
            c->format = static_cast<char *>(std::malloc(format.size() + 1));
            if (!c->format)
                return SM_MALLOC;
            std::strcpy(c->format, format.c_str());
        }
        c->unique = dm_column_unique(c->name, number) ? 1 : 0;
        e->req_index = number;
        e->req_arg = c;
        if (int status = dm_callsup(DM_REQ_BIND_TARGET))
            return status;
        c->value_length = c->stride;
    }
    return 0;
}

} // namespace

FieldRef *dm_field_target(const DmColumn *column)
{
    if (!column || column->target_kind == DM_TARGET_BINARY || column->target_kind == DM_TARGET_BLOB)
        return nullptr;
    return static_cast<FieldRef *>(column->target);
}

const DmVarTarget *dm_var_target(const DmColumn *column)
{
    if (!column || (column->target_kind != DM_TARGET_BINARY && column->target_kind != DM_TARGET_BLOB))
        return nullptr;
    return static_cast<const DmVarTarget *>(column->target);
}

int dm_max_rows_per_fetch() { return max_rows_per_fetch_limit; }
int dm_max_fetches() { return max_fetches_limit; }

int dm_set_max_rows_per_fetch(int rows)
{
    // Larger values are cut to 1000, while 0 and negative ones change nothing. Because the limit
    // in force is returned, a call with 0 simply reads it.
    if (rows > 1000)
        rows = 1000;
    if (rows > 0)
        max_rows_per_fetch_limit = rows;
    return max_rows_per_fetch_limit;
}

int dm_set_max_fetches(int fetches)
{
    if (fetches > 0)
        max_fetches_limit = fetches;
    return max_fetches_limit;
}

void dm_free_columns(DmColumn *list)
{
    while (list) {
        // Read before the node is freed, since next is part of it.
        DmColumn *next = list->next;
        free_buffers(list);
        std::free(list);
        list = next;
    }
}

int dm_build_column_list(DmCursor *cursor, int mode)
{
    // Mode 2 keeps the nodes with their names and types and drops only buffers and targets, so the
    // engine is not asked to describe again. Without a list, it is built as in the other modes.
    if (mode == 2 && cursor->columns) {
        for (DmColumn *c = cursor->columns; c; c = c->next)
            free_buffers(c);
        return 0;
    }
    dm_free_columns(cursor->columns);
    cursor->columns = nullptr;
    DmEngine *e = cursor->conn->engine;
    DmDelivery *d = static_cast<DmDelivery *>(cursor->delivery);
    int count;
    if (d && !d->describe.empty()) {
        count = static_cast<int>(d->describe.size());
    } else {
        // INT_MAX marks the count as unknown. If the engine leaves it, the loop below runs until
        // describe_column returns no column.
        e->req_index = INT_MAX;
        if (int status = dm_callsup(DM_REQ_COLUMN_COUNT))
            return status;
        count = e->req_index;
        // An engine that leaves the count alone is described until it names no column.
        if (count != INT_MAX && count > kMostColumns)
            return DM_DESC_COL;
    }
    // Points to the link that receives the next node. This keeps the columns in order and every
    // finished node reachable from cursor->columns, so the failure paths can free the whole list.
    DmColumn **tail = &cursor->columns;
    for (int number = 1; number <= count; number++) {
        // Needed besides the test above, which covers neither an unknown count nor the number of
        // DESCRIBE entries.
        if (number > kMostColumns) {
            dm_free_columns(cursor->columns);
            cursor->columns = nullptr;
            return DM_DESC_COL;
        }
        int status = 0;
        DmColumn *column = describe_column(e, cursor, number, &status);
        if (status) {
            dm_free_columns(cursor->columns);
            cursor->columns = nullptr;
            return status;
        }
        if (!column)
            break;
        *tail = column;
        tail = &column->next;
    }
    return 0;
}

int dm_prepare_fetch(DmCursor *cursor, int mode)
{
    DmDelivery *d = dm_delivery(cursor);
    if (!d)
        return SM_MALLOC;
    if (int status = dm_build_column_list(cursor, mode))
        return status;
    // A statement without result columns is no error: there is nothing to set up, and the
    // delivery's row counts stay as they were.
    if (!cursor->columns)
        return 0;
    // A negative first_occ means the current occurrence, as sm_occur_no gives it. Whatever comes
    // out below 1 becomes 1.
    int start = d->first_occ;
    if (start < 0)
        start = sm_occur_no();
    d->start_occ = start > 0 ? start : 1;
    d->rows_wanted = rows_wanted(cursor, d);
    DmEngine *e = cursor->conn->engine;
    // A fetch takes the smallest of the rows wanted, the fetch limit and the row limit; an engine
    // without multi-row fetch gets 1. With unbounded rows and the default limits that is 1000.
    // When no rows are wanted, rows_per_fetch is left alone, and make_buffers uses at least 1.
    if (d->rows_wanted > 0) {
        int rows = d->rows_wanted;
        int fetches = (e->caps & DM_CAP_MULTI_ROW_FETCH) ? max_fetches_limit : 1;
        if (fetches < rows)
            rows = fetches;
        if (max_rows_per_fetch_limit < rows)
            rows = max_rows_per_fetch_limit;
        d->rows_per_fetch = rows;
    }
    int status = make_buffers(cursor, d);
    // Some columns may already have buffers and others not, so the whole list goes and the cursor
    // never keeps a partly prepared one.
    if (status) {
        dm_free_columns(cursor->columns);
        cursor->columns = nullptr;
    }
    return status;
}
