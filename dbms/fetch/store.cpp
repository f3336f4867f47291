// The continuation store: a file per cursor that keeps the rows already fetched, so that
// CONTINUE_UP, CONTINUE_TOP and CONTINUE_BOTTOM can go back without asking the engine again.
//
// A row is, for every column in order, a 4-byte length n, a 2-byte NULL indicator and n value
// bytes, then a 4-byte total (the sum of n + 6 over the columns, plus 4) that lets a reader
// step backwards. Integers are in the machine's byte order: the file lives only as long as its
// cursor, in this process. Nothing in it is trusted when read back: a length that does not fit
// its column, a total that does not match its row or a short read ends the delivery with
// DM_FETCH, and the position never leaves the rows written.
//
// STORE FILE creates the file exclusively, so a name taken from statement text can never
// truncate a file that exists; the store removes only a file it created itself.
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "vnt/sm_messages.h"
#include "dbms/fetch/dm_fetch.h"
#include "dbms/statement/dm_statement_internal.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_os.h"

namespace {

DmStore *store_of(DmCursor *cursor)
{
    auto *d = static_cast<DmDelivery *>(cursor->delivery);
    return d ? &d->store : nullptr;
}

int value_bytes(const DmColumn *c, int row)
{
    if (!c->values || c->stride <= 0)
        return 0;
    if (c->row_lengths) {
        int bytes = c->row_lengths[row] + dm_current_engine()->value_offset;
        return bytes < c->stride ? bytes : c->stride;
    }
    return c->stride;
}

bool read_exact(std::FILE *file, void *out, std::size_t size)
{
    return size == 0 || std::fread(out, 1, size, file) == size;
}

} // namespace

int dm_store_append_row(DmCursor *cursor, int row)
{
    DmStore *s = store_of(cursor);
    if (!s || !s->file)
        return 0;
    if (std::fseek(s->file, s->end, SEEK_SET) != 0)
        return DM_FETCH;
    std::int32_t total = 4;
    for (const DmColumn *c = cursor->columns; c; c = c->next) {
        std::int32_t n = value_bytes(c, row);
        std::int16_t null = c->nulls ? c->nulls[row] : 0;
        if (std::fwrite(&n, 4, 1, s->file) != 1 || std::fwrite(&null, 2, 1, s->file) != 1 ||
            (n > 0 && std::fwrite(c->values + static_cast<long>(row) * c->stride, 1, n, s->file) !=
                          static_cast<std::size_t>(n)))
            return DM_FETCH;
        total += n + 6;
    }
    if (std::fwrite(&total, 4, 1, s->file) != 1 || std::fflush(s->file) != 0)
        return DM_FETCH;
    s->end += total;
    s->pos = s->end;
    s->rows++;
    s->row = s->rows;
    if (total > s->max_row)
        s->max_row = total;
    return 0;
}

int dm_store_read_row(DmCursor *cursor)
{
    DmStore *s = store_of(cursor);
    if (!s || !s->file || s->pos >= s->end)
        return DM_FETCH;
    // Flushing drops what was read ahead: the row is read as the file holds it now.
    if (std::fflush(s->file) != 0 || std::fseek(s->file, s->pos, SEEK_SET) != 0)
        return DM_FETCH;
    std::int32_t total = 4;
    for (DmColumn *c = cursor->columns; c; c = c->next) {
        std::int32_t n = 0;
        std::int16_t null = 0;
        if (!read_exact(s->file, &n, 4) || !read_exact(s->file, &null, 2))
            return DM_FETCH;
        int room = c->values ? c->stride : 0;
        if (n < 0 || n > room)
            return DM_FETCH;
        if (c->values) {
            std::memset(c->values, 0, c->stride);
            if (!read_exact(s->file, c->values, n))
                return DM_FETCH;
        }
        if (c->nulls)
            c->nulls[0] = null;
        if (c->row_lengths) {
            int bytes = n - dm_current_engine()->value_offset;
            c->row_lengths[0] = static_cast<unsigned short>(bytes > 0 ? bytes : 0);
        }
        total += n + 6;
    }
    std::int32_t stored = 0;
    if (!read_exact(s->file, &stored, 4) || stored != total || s->pos + total > s->end)
        return DM_FETCH;
    s->pos += total;
    s->row++;
    return 0;
}

void dm_store_step_back(DmCursor *cursor, int rows)
{
    DmStore *s = store_of(cursor);
    if (!s)
        return;
    if (rows >= s->row || !s->file) {
        dm_store_to_top(cursor);
        return;
    }
    for (int i = 0; i < rows; i++) {
        std::int32_t total = 0;
        if (std::fflush(s->file) != 0 || std::fseek(s->file, s->pos - 4, SEEK_SET) != 0 || !read_exact(s->file, &total, 4) ||
            total < 4 || total > s->pos) {
            // A damaged total: start again from the first row rather than read garbage.
            dm_store_to_top(cursor);
            break;
        }
        s->pos -= total;
        s->row--;
    }
    cursor->flags &= ~(DM_CURSOR_NO_MORE_ROWS | DM_CURSOR_APPENDING_STORE);
    cursor->flags |= DM_CURSOR_READING_STORE;
}

void dm_store_to_top(DmCursor *cursor)
{
    DmStore *s = store_of(cursor);
    if (!s)
        return;
    s->pos = 0;
    s->row = 0;
    cursor->flags &= ~(DM_CURSOR_NO_MORE_ROWS | DM_CURSOR_APPENDING_STORE);
    cursor->flags |= DM_CURSOR_READING_STORE;
}

void dm_store_to_end(DmCursor *cursor)
{
    DmStore *s = store_of(cursor);
    if (!s)
        return;
    s->pos = s->end;
    s->row = s->rows;
    cursor->flags &= ~DM_CURSOR_READING_STORE;
    if (cursor->flags & DM_CURSOR_ALL_STORED)
        cursor->flags |= DM_CURSOR_NO_MORE_ROWS;
    else
        cursor->flags |= DM_CURSOR_APPENDING_STORE;
}

void dm_store_close(DmCursor *cursor)
{
    DmStore *s = store_of(cursor);
    if (!s)
        return;
    if (s->file)
        std::fclose(s->file);
    if (s->created && !s->name.empty())
        std::remove(s->name.c_str());
    *s = DmStore();
    cursor->flags &= ~(DM_CURSOR_ALL_STORED | DM_CURSOR_READING_STORE | DM_CURSOR_APPENDING_STORE |
                       DM_CURSOR_POSITIONED);
}

void dm_store_empty(DmCursor *cursor)
{
    DmStore *s = store_of(cursor);
    if (!s)
        return;
    if (s->file && (std::fflush(s->file) != 0 || sm_fd_chsize(s->file, 0) != 0 ||
                    std::fseek(s->file, 0, SEEK_SET) != 0)) {
        // The file could not be emptied: the cursor goes on without a store.
        std::fclose(s->file);
        s->file = nullptr;
        if (s->created)
            std::remove(s->name.c_str());
        s->created = false;
    }
    s->pos = s->end = 0;
    s->row = s->rows = s->last_fetch_rows = s->max_row = 0;
    cursor->flags &= ~(DM_CURSOR_ALL_STORED | DM_CURSOR_READING_STORE | DM_CURSOR_APPENDING_STORE |
                       DM_CURSOR_POSITIONED);
    if (s->file)
        cursor->flags |= DM_CURSOR_APPENDING_STORE;
}

int dm_store_statement(const char *rest)
{
    DmEngine *e = dm_current_engine();
    DmCursor *cursor = e ? e->cur_cursor : nullptr;
    if (!cursor)
        return DM_NO_CURSOR;
    DmDelivery *d = dm_delivery(cursor);
    if (!d)
        return SM_MALLOC;
    dm_store_close(cursor);
    const char *p = dm_skip_white(rest);
    if (!*p)
        return 0;
    static const DmOptionName kFile[] = {{"FILE", 0}};
    if (dm_token_lookup(&p, kFile, 1) != 0)
        return DM_KEYWORD;
    p = dm_skip_white(p);
    std::string name;
    while (*p && *p != ' ' && *p != '\t')
        name += *p++;
    if (*dm_skip_white(p))
        return DM_BAD_ARGS;
    std::FILE *file = nullptr;
    if (name.empty()) {
        // The temporary name comes with its file already made for us (mode 0600).
        const char *temporary = sm_tmpnam();
        if (!temporary || !*temporary)
            return SM_NOFILE;
        name = temporary;
        file = std::fopen(name.c_str(), "w+b");
        if (!file)
            std::remove(name.c_str());
    } else {
        file = dm_create_new_file(name.c_str(), &name);
    }
    if (!file)
        return SM_NOFILE;
    d->store.file = file;
    d->store.name = name;
    d->store.created = true;
    cursor->flags |= DM_CURSOR_APPENDING_STORE;
    return 0;
}
