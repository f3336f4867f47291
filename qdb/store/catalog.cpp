/* The catalog and the table cache: the five catalog tables (systabs at 64, syscols at 1024,
 * the three key tables), opening a table from its systabs and syscols rows, CREATE TABLE and
 * DROP TABLE as catalog edits, and the walk over a table's block chain.
 *
 * Every value read from the catalog is checked before use: links on block boundaries inside
 * the file, chains no longer than the file, counts within their block, type codes 101-106
 * with their widths, syscols rows matching ncols, row lengths up to 1018 (error 18). */
#include <cstring>
#include <string>
#include <vector>

#include "qdb/store/store_internal.h"

namespace {

// Head of one doubly linked list that holds the open tables of every database, so each search
// through it must also compare db. The list owns its descriptors; free_table is what unlinks and
// releases them.
QdbTable *table_cache;
// Goes up whenever a descriptor is cached or freed. A caller that keeps a QdbTable pointer can
// compare values to learn that the pointer may be stale.
long table_generation;

// systabs and syscols row layouts (offsets of the values in a row image).
constexpr int systabs_length = 49, syscols_length = 77;
// Byte 0 of a row is its status (0 live, 1 deleted), and each value is followed by a 2-byte
// indicator. So the 32-byte name at 1 ends at 33, its indicator at 35, and ttype starts at 35.
constexpr int st_name = 1, st_ttype = 35, st_ncols = 39, st_seek = 43;
constexpr int sc_tname = 1, sc_cname = 35, sc_ctype = 69, sc_length = 73;
constexpr long systabs_block = 64, syscols_block = 1024;

const char *const catalog_names[] = {"systabs", "syscols", "syskeys", "syskeycols", "sysrkeycols"};
const char *const reserved_names[] = {"sysindexes", "sysviews"};

bool is_catalog_name(const char *name)
{
    for (const char *n : catalog_names)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

std::string name_of(const unsigned char *field)
{
    // A name that fills the whole field has no terminating zero, so the length must be bounded by
    // the field.
    return std::string(reinterpret_cast<const char *>(field), strnlen(reinterpret_cast<const char *>(field), QDB_NAME_LEN));
}

bool name_is(const unsigned char *field, const char *name)
{
    // The catalog keeps only the first QDB_NAME_LEN bytes of a name, so the name sought is cut the
    // same way before comparing.
    return name_of(field) == std::string(name).substr(0, QDB_NAME_LEN);
}

void put_name(unsigned char *field, const char *name)
{
    std::memset(field, 0, QDB_NAME_LEN);
    std::memcpy(field, name, strnlen(name, QDB_NAME_LEN));
}

void free_table(QdbTable *table)
{
    // Also used for a descriptor that never reached the cache, as when qdb_open_table fails half
    // way. Such a table has no neighbours and is not the head, so the list stays as it was. The
    // buffer is released without a flush, so a change still waiting in it is lost.
    ++table_generation;
    if (table->previous)
        table->previous->next = table->next;
    else if (table_cache == table)
        table_cache = table->next;
    if (table->next)
        table->next->previous = table->previous;
    qdb_free(table->buffer);
    qdb_free(table->columns);
    qdb_free(table);
}


// Finds the live systabs row of a table: its position, or 0 (none) or -1 (damage).
long find_systabs_row(QdbDatabase *db, const char *name, long *first_free)
{
    QdbChainCursor cursor;
    if (qdb_chain_start(cursor, db, systabs_block, systabs_length) != 0)
        return -1;
    long position;
    const unsigned char *row;
    int got;
    while ((got = qdb_chain_next(cursor, &position, &row)) > 0) {
        if (row[0] == 0 && name_is(row + st_name, name))
            return position;
        // Keeps the earliest deleted slot met before the search ends. The caller must set the
        // variable to 0 first, since a nonzero value is taken as already found.
        if (row[0] == 1 && first_free && *first_free == 0)
            *first_free = position;
    }
    // The chain walk has already set the error when it returns a negative value; 0 means the walk
    // reached the end without a match.
    return got < 0 ? -1 : 0;
}

// Appends a row after the last used slot of a chain (allocating and linking a block when the
// last one is full); the chain must exist. *hint: a block of the chain to start from. A table's
// row is journalled ("I") before the count that takes it in ("M"); a systabs or syscols row
// after it, as CREATE TABLE writes them.
int append_to_chain(QdbDatabase *db, long first_block, long *hint, const unsigned char *row, int row_length,
                    bool count_first)
{
    // The hint only shortens the walk. Links are still followed from there, so a hint that is no
    // longer the last block works, as long as it belongs to this chain.
    long block = *hint ? *hint : first_block;
    // Bounds the walk so that a chain looping back on itself ends in an error. A file of 3072
    // bytes allows 3072 / 1024 + 1 = 4 links.
    long links_left = qdb_db_size(db) / QDB_BLOCK_SIZE + 1;
    unsigned char head[6];
    for (;;) {
        if (qdb_db_read(db, block, head, 6) != 0)
            return -1;
        long next = qdb_decode_int32(head);
        if (next == 0)
            break;
        if (!qdb_valid_block(db, next) || --links_left < 0)
            return qdb_set_error(QDB_EBADFILE);
        block = next;
    }
    int count = qdb_decode_int16(head + 4);
    // The count gives the write position below, so a damaged one must be refused before it can
    // send the row outside the block.
    if (count < 0 || count > qdb_block_capacity(block, row_length))
        return qdb_set_error(QDB_EBADFILE);
    if (count == qdb_block_capacity(block, row_length)) {
        // qdb_alloc_block returns a zeroed block, which is already a valid empty tail: link 0 and
        // count 0. It is linked in only after that, so the chain never points at a block that has
        // not been prepared.
        long fresh = qdb_alloc_block(db);
        if (fresh < 0)
            return -1;
        unsigned char link[4];
        qdb_put_int32(link, fresh);
        if (qdb_change(db, 'M', block, nullptr, link, 4) != 0)
            return -1;
        block = fresh;
        count = 0;
    }
    *hint = block;
    // For example, the sixth systabs row of a new database has count 5 and goes to 64 + 6 + 5 * 49
    // = 315.
    long position = block + QDB_BLOCK_HEADER + static_cast<long>(count) * row_length;
    unsigned char count_field[2];
    qdb_put_int16(count_field, count + 1);
    auto count_change = [&] { return qdb_change(db, 'M', block + 4, nullptr, count_field, 2); };
    if (count_first && count_change() != 0)
        return -1;
    if (qdb_change(db, 'I', position, nullptr, row, row_length) != 0)
        return -1;
    return count_first ? 0 : count_change();
}

// A systabs or syscols row goes into the first deleted slot, else after the last.
int place_catalog_row(QdbDatabase *db, long first_block, long *hint, const unsigned char *row, int row_length)
{
    // The scan starts at the hint and takes the first deleted slot, so successive calls with the
    // same hint place rows at rising positions. CREATE TABLE depends on this for syscols, because
    // qdb_open_table takes the column order from the order of the rows in the chain.
    QdbChainCursor cursor;
    if (qdb_chain_start(cursor, db, *hint ? *hint : first_block, row_length) != 0)
        return -1;
    long position;
    const unsigned char *slot;
    int got;
    while ((got = qdb_chain_next(cursor, &position, &slot)) > 0) {
        if (slot[0] == 1) {
            unsigned char count_field[2];
            // Refilling a deleted slot does not change the count, since deleted rows are still
            // counted. The same value is written anyway, which gives the journal the same "M" then
            // "I" pair as an append.
            qdb_put_int16(count_field, cursor.count);
            if (qdb_change(db, 'M', cursor.block + 4, nullptr, count_field, 2) != 0)
                return -1;
            *hint = cursor.block;
            return qdb_change(db, 'I', position, nullptr, row, row_length);
        }
    }
    if (got < 0)
        return -1;
    return append_to_chain(db, first_block, hint, row, row_length, true);
}

QdbTable *new_table(QdbDatabase *db, const char *name, int ncols)
{
    auto *table = static_cast<QdbTable *>(qdb_engine_alloc(sizeof(QdbTable)));
    if (!table)
        return nullptr;
    // Room for at least one column is requested, so the size is never zero.
    table->columns = static_cast<QdbTableColumn *>(qdb_engine_alloc(sizeof(QdbTableColumn) * static_cast<size_t>(ncols > 0 ? ncols : 1)));
    table->buffer = static_cast<QdbBlockBuffer *>(qdb_engine_alloc(sizeof(QdbBlockBuffer)));
    if (!table->columns || !table->buffer) {
        qdb_free(table->columns);
        qdb_free(table->buffer);
        qdb_free(table);
        return nullptr;
    }
    // A negative position means the buffer holds no block. qdb_store_bytes skips such buffers, and
    // qdb_read_block cannot mistake them for a block already loaded.
    table->buffer->position = -QDB_BLOCK_SIZE;
    table->db = db;
    table->ncols = ncols;
    qdb_copy_text(table->name, name, sizeof table->name);
    return table;
}

// Offsets and the row length from the columns; error 18 (or 36) when they cannot be stored.
int lay_out(QdbTable *table)
{
    // Starts after the status byte. The systabs widths 32, 2, 2 and 4 give offsets 1, 35, 39 and
    // 43 and a row length of 49, the same as the constants at the top.
    int offset = 1;
    for (int i = 0; i < table->ncols; ++i) {
        QdbTableColumn &c = table->columns[i];
        int width = qdb_stored_width(c.type, c.width);
        // The width in the catalog must be exactly the one its type is stored with; otherwise
        // every later column would be read from the wrong offset.
        if (width <= 0 || width != c.width || width > QDB_MAX_ROW_LENGTH)
            return qdb_set_error(QDB_EBADFILE);
        c.offset = offset;
        offset += width + QDB_INDICATOR_WIDTH;
        if (offset > QDB_MAX_ROW_LENGTH)
            return qdb_set_error(QDB_EBADFILE);
    }
    table->row_length = offset;
    return 0;
}

void cache_table(QdbTable *table)
{
    // Inserts at the head, so the most recently opened table is found first.
    ++table_generation;
    table->next = table_cache;
    table->previous = nullptr;
    if (table_cache)
        table_cache->previous = table;
    table_cache = table;
}

} // namespace

// How many rows fit after the block header, deleted ones included. A syscols block holds (1024 -
// 6) / 77 = 13 rows, and the shorter systabs block at 64 holds (960 - 6) / 49 = 19. A row too long
// for the block gives 0.
int qdb_block_capacity(long block, int row_length)
{
    // A slot ends at the block's end at the latest, so a row of 1018 bytes fills a block.
    int end = block == systabs_block ? 960 : QDB_BLOCK_SIZE;
    if (row_length <= 0)
        return 0;
    return (end - QDB_BLOCK_HEADER) / row_length;
}

// Loads the first block into the cursor's own copy. Changes made during a walk therefore do not
// show in rows of the block already loaded. A first block of 0 is a table without rows: the call
// succeeds and qdb_chain_next then returns 0 at once.
int qdb_chain_start(QdbChainCursor &cursor, QdbDatabase *db, long first_block, int row_length)
{
    cursor.db = db;
    cursor.row_length = row_length;
    cursor.links_left = qdb_db_size(db) / QDB_BLOCK_SIZE + 1;
    cursor.block = 0;
    cursor.count = cursor.slot = 0;
    if (first_block == 0)
        return 0;
    // The systabs block at 64 is not on a block boundary, so qdb_valid_block would refuse it; it
    // is let through by its position.
    if (row_length <= 0 || (first_block != systabs_block && !qdb_valid_block(db, first_block)))
        return qdb_set_error(QDB_EBADFILE);
    long n = first_block == systabs_block ? 960 : QDB_BLOCK_SIZE;
    if (qdb_db_read(db, first_block, cursor.data, n) != 0)
        return -1;
    cursor.block = first_block;
    cursor.count = qdb_decode_int16(cursor.data + 4);
    // With the count inside the capacity, every slot that qdb_chain_next hands out lies within
    // cursor.data.
    if (cursor.count < 0 || cursor.count > qdb_block_capacity(first_block, row_length))
        return qdb_set_error(QDB_EBADFILE);
    return 0;
}

// Returns 1 with a row, 0 at the end, or a negative value on damage or a failed read. Deleted rows
// are returned too, so callers must test the status byte. The row pointer aims into the cursor and
// holds only until a later call loads the next block.
int qdb_chain_next(QdbChainCursor &cursor, long *position, const unsigned char **row)
{
    // A loop rather than a single test, because a block in the middle of the chain may hold no
    // rows.
    while (cursor.block != 0 && cursor.slot >= cursor.count) {
        long next = qdb_decode_int32(cursor.data);
        if (next == 0) {
            // Clearing the block makes further calls after the end return 0 again.
            cursor.block = 0;
            return 0;
        }
        if (!qdb_valid_block(cursor.db, next) || --cursor.links_left < 0)
            return qdb_set_error(QDB_EBADFILE);
        if (qdb_db_read(cursor.db, next, cursor.data, QDB_BLOCK_SIZE) != 0)
            return -1;
        cursor.block = next;
        cursor.slot = 0;
        cursor.count = qdb_decode_int16(cursor.data + 4);
        if (cursor.count < 0 || cursor.count > qdb_block_capacity(next, cursor.row_length))
            return qdb_set_error(QDB_EBADFILE);
    }
    if (cursor.block == 0)
        return 0;
    long offset = QDB_BLOCK_HEADER + static_cast<long>(cursor.slot) * cursor.row_length;
    *position = cursor.block + offset;
    *row = cursor.data + offset;
    cursor.slot++;
    return 1;
}

QdbTable *qdb_cached_tables(void) { return table_cache; }

long qdb_table_generation(void) { return table_generation; }

// Writes to the image store and then copies the same bytes into any table buffer that holds the
// block, so a buffer filled earlier does not go on showing old data.
int qdb_store_bytes(QdbDatabase *db, long position, const void *bytes, long n)
{
    if (qdb_db_write(db, position, bytes, n) != 0)
        return -1;
    for (QdbTable *t = table_cache; t; t = t->next) {
        QdbBlockBuffer *b = t->buffer;
        if (t->db != db || !b || b->position < 0)
            continue;
        // The buffer for position 64 stands for all of block 0, but its data starts at 64. A write
        // at 358 is copied to data offset 294, while a write to the header gives a negative offset
        // and is not copied.
        long base = b->position == systabs_block ? 0 : b->position;
        if (position >= base && position + n <= base + QDB_BLOCK_SIZE) {
            long from = position - b->position;
            if (from >= 0)
                std::memcpy(b->data + from, bytes, static_cast<size_t>(n));
        }
    }
    return 0;
}

// The journal entry comes first: if it fails, the stored block is left unchanged. A kind of 'D' is
// journalled but stores no bytes of the row here.
int qdb_change(QdbDatabase *db, int kind, long position, const void *old_bytes, const void *new_bytes, int length)
{
    if (db->read_only)
        return qdb_set_error(QDB_EREADONLY);
    if (qdb_journal_change(db, kind, position, length, old_bytes, new_bytes) != 0)
        return -1;
    return qdb_store_bytes(db, position, kind == 'D' ? nullptr : new_bytes, kind == 'D' ? 0 : length);
}

// Moves changed buffers into the image store, not to the file. It stops at the first failure, and
// the buffers not yet written keep their dirty mark.
int qdb_flush_tables(QdbDatabase *db)
{
    for (QdbTable *t = table_cache; t; t = t->next)
        if (t->db == db && qdb_flush_block(t->buffer) != 0)
            return -1;
    return 0;
}

void qdb_forget_buffers(QdbDatabase *db)
{
    for (QdbTable *t = table_cache, *next; t; t = next) {
        // Read ahead, because free_table may release t below.
        next = t->next;
        if (t->db != db)
            continue;
        if (t->buffer)
            t->buffer->position = -QDB_BLOCK_SIZE;
        // An undone CREATE TABLE leaves its systabs row deleted: the descriptor goes too.
        unsigned char status = 0;
        // seek_position points at the seek value inside the systabs row, so subtracting its offset
        // gives the status byte: 358 - 43 = 315. A table in use keeps its descriptor, as does one
        // whose status cannot be read.
        if (qdb_db_read(db, t->seek_position - st_seek, &status, 1) == 0 && status != 0 &&
            !qdb_table_in_use(db, t->name))
            free_table(t);
    }
}

extern "C" {

// Matches the five catalog tables and two further names that have no table in the bootstrap
// catalog. Case matters in the comparison.
int qdb_is_reserved_name(const char *name)
{
    if (!name)
        return 0;
    if (is_catalog_name(name))
        return 1;
    for (const char *n : reserved_names)
        if (std::strcmp(n, name) == 0)
            return 1;
    return 0;
}

// Returns the cached descriptor, or builds one from the catalog. The cache owns the result and
// callers must not free it. The catalog is read through fixed offsets, not through descriptors,
// which is why the catalog tables themselves can be opened this way.
QdbTable *qdb_open_table(QdbDatabase *db, const char *name)
{
    if (!db || !db->file) {
        qdb_set_error(QDB_ENOFILE);
        return nullptr;
    }
    for (QdbTable *t = table_cache; t; t = t->next)
        if (t->db == db && std::strcmp(t->name, name) == 0)
            return t;
    long row_position = find_systabs_row(db, name, nullptr);
    if (row_position <= 0) {
        // Only a missing row is reported as an unknown table; for a negative result the error set
        // by the chain walk is kept.
        if (row_position == 0) {
            qdb_set_error(QDB_ENOTABLE);
            qdb_set_context(name);
        }
        return nullptr;
    }
    unsigned char row[systabs_length];
    if (qdb_db_read(db, row_position, row, systabs_length) != 0)
        return nullptr;
    int ttype = qdb_decode_int16(row + st_ttype);
    int ncols = qdb_decode_int16(row + st_ncols);
    long seek = qdb_decode_int32(row + st_seek);
    // A column takes at least 3 bytes of a row, one for the value and two for its indicator, which
    // caps ncols before memory is requested for the columns. A seek of 0 is a table with no block
    // yet, and 64 is systabs itself.
    if (ncols <= 0 || ncols > QDB_MAX_ROW_LENGTH / 3 || ttype < 0 || ttype > 2 ||
        (seek != 0 && seek != systabs_block && !qdb_valid_block(db, seek))) {
        qdb_set_error(QDB_EBADFILE);
        return nullptr;
    }
    QdbTable *table = new_table(db, name, ncols);
    if (!table)
        return nullptr;
    table->flags = (ttype == 1 ? QDB_TABLE_KEYS : 0) | (ttype == 2 ? QDB_TABLE_WORK : 0) |
                   (db->read_only ? QDB_TABLE_READONLY : 0) | (qdb_is_reserved_name(name) ? QDB_TABLE_RESERVED : 0);
    // The place in the file of this table's seek value. qdb_insert_image writes the first block
    // number there, and drop_table works back from it to the start of the row.
    table->seek_position = row_position + st_seek;
    table->first_block = seek;
    QdbChainCursor cursor;
    int found = 0, got = qdb_chain_start(cursor, db, syscols_block, syscols_length);
    long position;
    const unsigned char *col;
    while (got == 0 && (got = qdb_chain_next(cursor, &position, &col)) > 0) {
        // Reset so that the loop condition asks for the next row; an error from the start or from
        // a step leaves it negative and ends the loop.
        got = 0;
        if (col[0] != 0 || !name_is(col + sc_tname, name))
            continue;
        if (found >= ncols) {
            got = qdb_set_error(QDB_EBADFILE);
            break;
        }
        QdbTableColumn &c = table->columns[found++];
        std::string cname = name_of(col + sc_cname);
        qdb_copy_text(c.name, cname.c_str(), sizeof c.name);
        int ctype = qdb_decode_int16(col + sc_ctype);
        // The type code and the not-null flag share one stored number, and CREATE TABLE adds them
        // together.
        c.not_null = (ctype & QDB_NOT_NULL_BIT) != 0;
        c.type = ctype & ~QDB_NOT_NULL_BIT;
        c.width = qdb_decode_int16(col + sc_length);
    }
    // Both too few and too many syscols rows count as damage. The table is cached only after these
    // checks, so the cache never holds a half-built descriptor.
    if (got < 0 || found != ncols || lay_out(table) != 0) {
        qdb_set_error(QDB_EBADFILE);
        qdb_set_context(name);
        free_table(table);
        return nullptr;
    }
    cache_table(table);
    return table;
}

int qdb_table_column_count(QdbDatabase *db, const char *name)
{
    QdbTable *table = qdb_open_table(db, name);
    return table ? table->ncols : -1;
}

int qdb_describe_table(QdbDatabase *db, const char *name, QdbColumns *array)
{
    QdbTable *table = qdb_open_table(db, name);
    if (!table)
        return -1;
    // With a null array this only tests that the table exists. Otherwise it fills no more entries
    // than the caller provided, even if the table has more columns.
    for (int i = 0; array && i < table->ncols && i < array->count; ++i) {
        QdbColumn &c = array->columns[i];
        const QdbTableColumn &t = table->columns[i];
        qdb_copy_text(c.name, t.name, sizeof c.name);
        c.type = t.type;
        // This is not always the stored width: types other than the three named report 4, whatever
        // t.width is.
        c.length = t.type == QDB_DOUBLE ? 8 : t.type == QDB_DATE ? 36 : t.type == QDB_CHAR ? t.width : 4;
        c.not_null = static_cast<short>(t.not_null);
    }
    return 0;
}

int qdb_create_table_typed(QdbDatabase *db, const char *name, const QdbColumnDef *columns, int column_count,
                           const QdbKeyDef *keys, int key_count, int ttype);

int qdb_create_table(QdbDatabase *db, const char *name, const QdbColumnDef *columns, int column_count,
                     const QdbKeyDef *keys, int key_count)
{
    // Type 1 makes qdb_open_table set QDB_TABLE_KEYS, which in turn makes drop_table search the
    // key tables.
    return qdb_create_table_typed(db, name, columns, column_count, keys, key_count, 1);
}

// Column names, types and the row length are checked before the first catalog change. A failure
// after that returns with the earlier changes still in the image store, so the caller has to undo
// them.
int qdb_create_table_typed(QdbDatabase *db, const char *name, const QdbColumnDef *columns, int column_count,
                           const QdbKeyDef *keys, int key_count, int ttype)
{
    if (!db || !db->file)
        return qdb_set_error(QDB_ENOFILE);
    if (db->read_only)
        return qdb_set_error(QDB_EREADONLY);
    if (!name || !*name || column_count <= 0)
        return qdb_set_error(QDB_ESYNTAX);
    qdb_set_context(name);
    int row_length = 1;
    for (int i = 0; i < column_count; ++i) {
        for (int j = 0; j < i; ++j)
            if (std::strcmp(columns[i].name, columns[j].name) == 0) {
                qdb_set_context(columns[i].name);
                return qdb_set_error(QDB_EDUPNAME);
            }
        int width = qdb_stored_width(columns[i].type, columns[i].length);
        if (width <= 0) {
            qdb_set_context(columns[i].name);
            return qdb_set_error(QDB_ECOLTYPE);
        }
        // Must add up the same way as lay_out, or a table could be created that cannot be opened
        // again. Columns stored in 4 and 20 bytes give 1 + 6 + 22 = 29.
        row_length += width + QDB_INDICATOR_WIDTH;
        if (row_length > QDB_MAX_ROW_LENGTH)
            return qdb_set_error(QDB_EROWTOOLONG);
    }
    if (column_count > 32767)
        return qdb_set_error(QDB_EROWTOOLONG);
    long first_free = 0;
    long existing = find_systabs_row(db, name, &first_free);
    if (existing < 0)
        return -1;
    if (existing > 0)
        return qdb_set_error(QDB_ETABLEEXISTS);
    // One buffer serves both row kinds, since a syscols row is the longer. Clearing it also sets
    // the status to live and the indicators to 0.
    unsigned char row[syscols_length];
    std::memset(row, 0, sizeof row);
    put_name(row + st_name, name);
    qdb_put_int16(row + st_ttype, ttype);
    if (qdb_put_int16_checked(row + st_ncols, column_count) != 0)
        return -1;
    // No block is allocated yet; the first insert does that and fills in this value.
    qdb_put_int32(row + st_seek, 0);
    long hint = 0;
    if (place_catalog_row(db, systabs_block, &hint, row, systabs_length) != 0)
        return -1;
    // Kept across the loop so that each column is placed after the one before it.
    long col_hint = 0;
    for (int i = 0; i < column_count; ++i) {
        std::memset(row, 0, sizeof row);
        put_name(row + sc_tname, name);
        put_name(row + sc_cname, columns[i].name);
        int ctype = columns[i].type + (columns[i].not_null ? QDB_NOT_NULL_BIT : 0);
        if (qdb_put_int16_checked(row + sc_ctype, ctype) != 0 ||
            qdb_put_int16_checked(row + sc_length, qdb_stored_width(columns[i].type, columns[i].length)) != 0)
            return -1;
        if (place_catalog_row(db, syscols_block, &col_hint, row, syscols_length) != 0)
            return -1;
    }
    // Reads back the rows just written, which checks them and puts the new table in the cache.
    if (!qdb_open_table(db, name))
        return -1;
    // Key rows: the columns of each key, then its syskeys row.
    for (int k = 0; k < key_count; ++k) {
        const QdbKeyDef &key = keys[k];
        if (key.kind != 'P' && key.kind != 'U' && key.kind != 'F')
            return qdb_set_internal(40);
        QdbTable *keycols = qdb_open_table(db, "syskeycols");
        QdbTable *rkeycols = qdb_open_table(db, "sysrkeycols");
        QdbTable *syskeys = qdb_open_table(db, "syskeys");
        if (!keycols || !rkeycols || !syskeys)
            return -1;
        // Adds one row per key column, with keys and positions numbered from 1. A first key on
        // columns a and b gives (table, 1, 1, a) and (table, 1, 2, b).
        auto add_columns = [&](QdbTable *table, int count, const char *const *names) -> int {
            for (int c = 0; c < count; ++c) {
                int keyno = k + 1, position = c + 1;
                QdbColumn values[4] = {};
                const void *pointers[4] = {name, &keyno, &position, names[c]};
                const char *column_names[4] = {"tname", "keyno", "position", "cname"};
                for (int v = 0; v < 4; ++v) {
                    qdb_copy_text(values[v].name, column_names[v], sizeof values[v].name);
                    values[v].value = const_cast<void *>(pointers[v]);
                }
                QdbColumns array = {4, values};
                int length = 0;
                unsigned char *image = qdb_build_row(&array, table, nullptr, &length);
                if (!image)
                    return -1;
                // The insert works from its own copy, so it does not depend on the buffer
                // qdb_build_row returned staying unchanged.
                std::vector<unsigned char> copy(image, image + length);
                if (qdb_insert_image(table, copy.data()) != 0)
                    return -1;
            }
            return 0;
        };
        if (add_columns(keycols, key.column_count, key.columns) != 0)
            return -1;
        // A foreign key declared without referenced columns adds no rows here, and its hasreflist
        // below is then "n".
        if (key.kind == 'F' && key.ref_count > 0 && add_columns(rkeycols, key.ref_count, key.ref_columns) != 0)
            return -1;
        int keyno = k + 1;
        const char *no = "n", *yes = "y";
        char kind[2] = {static_cast<char>(key.kind), 0};
        QdbColumn values[6] = {};
        const char *column_names[6] = {"tname", "keyno", "resolved", "hasreflist", "rtname", "keytype"};
        const void *pointers[6] = {name, &keyno, no, key.kind == 'F' && key.ref_count > 0 ? yes : no,
                                   key.kind == 'F' ? key.ref_table : nullptr, kind};
        for (int v = 0; v < 6; ++v) {
            qdb_copy_text(values[v].name, column_names[v], sizeof values[v].name);
            values[v].value = const_cast<void *>(pointers[v]);
            // An indicator of -1 marks a null value; of these six only rtname can be null, for a
            // key that is not foreign.
            values[v].indicator = pointers[v] ? 0 : -1;
        }
        QdbColumns array = {6, values};
        int length = 0;
        unsigned char *image = qdb_build_row(&array, syskeys, nullptr, &length);
        if (!image)
            return -1;
        std::vector<unsigned char> copy(image, image + length);
        if (qdb_insert_image(syskeys, copy.data()) != 0)
            return -1;
    }
    return 0;
}

static int drop_table(QdbDatabase *db, const char *name, bool check_use);

int qdb_drop_table(QdbDatabase *db, const char *name) { return drop_table(db, name, true); }

// Skips the in-use test; the checks for reserved names and read-only databases still apply.
int qdb_drop_work_table(QdbDatabase *db, const char *name) { return drop_table(db, name, false); }

// Marks the systabs row, any key rows and the syscols rows as deleted, then gives the block chain
// to the free list and drops the descriptor. Rows are only marked, so their slots stay counted and
// place_catalog_row can reuse them in systabs and syscols.
static int drop_table(QdbDatabase *db, const char *name, bool check_use)
{
    if (!db || !db->file)
        return qdb_set_error(QDB_ENOFILE);
    qdb_set_context(name);
    if (qdb_is_reserved_name(name))
        return qdb_set_error(QDB_ECATALOG);
    if (db->read_only)
        return qdb_set_error(QDB_EREADONLY);
    if (check_use && qdb_table_in_use(db, name))
        return qdb_set_error(QDB_EINUSE);
    // The descriptor is needed for the place of the systabs row, the flags and the first block, so
    // it must outlive all the steps below.
    QdbTable *table = qdb_open_table(db, name);
    if (!table)
        return -1;
    long row_position = table->seek_position - st_seek;
    unsigned char deleted = 1;
    if (qdb_change(db, 'M', row_position, nullptr, &deleted, 1) != 0)
        return -1;
    if (table->flags & QDB_TABLE_KEYS) {
        for (const char *key_table : {"syskeys", "syskeycols", "sysrkeycols"}) {
            QdbTable *keys = qdb_open_table(db, key_table);
            if (!keys)
                return -1;
            QdbChainCursor cursor;
            if (qdb_chain_start(cursor, db, keys->first_block, keys->row_length) != 0)
                return -1;
            long position;
            const unsigned char *row;
            int got;
            while ((got = qdb_chain_next(cursor, &position, &row)) > 0) {
                // In all three key tables tname is the first column, so it starts right after the
                // status byte.
                if (row[0] != 0 || !name_is(row + 1, name))
                    continue;
                std::vector<unsigned char> old(row, row + keys->row_length);
                // Not done through qdb_change, which would not store the mark: the journal gets
                // the whole old row, while only the status byte is written.
                if (qdb_journal_change(db, 'D', position, keys->row_length, old.data(), nullptr) != 0 ||
                    qdb_store_bytes(db, position, &deleted, 1) != 0)
                    return -1;
            }
            if (got < 0)
                return -1;
        }
    }
    QdbChainCursor cursor;
    if (qdb_chain_start(cursor, db, syscols_block, syscols_length) != 0)
        return -1;
    long position;
    const unsigned char *row;
    int got;
    while ((got = qdb_chain_next(cursor, &position, &row)) > 0)
        if (row[0] == 0 && name_is(row + sc_tname, name) && qdb_change(db, 'M', position, nullptr, &deleted, 1) != 0)
            return -1;
    if (got < 0)
        return -1;
    // Done after the rows are marked, since the freed blocks can be handed out again by
    // qdb_alloc_block. A table that never had a row has first block 0, and nothing is freed.
    if (qdb_free_chain(db, table->first_block) != 0)
        return -1;
    // Freed before qdb_forget_buffers, which then makes the remaining tables of this database load
    // their blocks afresh.
    free_table(table);
    qdb_forget_buffers(db);
    return 0;
}

void qdb_release_tables_only(QdbDatabase *db)
{
    for (QdbTable *t = table_cache, *next; t; t = next) {
        next = t->next;
        if (t->db == db)
            free_table(t);
    }
}

void qdb_forget_table(QdbTable *table) { free_table(table); }

// The row must be a complete image of table->row_length bytes. Slots of deleted rows are not
// reused here; a new row always goes after the last counted one.
int qdb_insert_image(QdbTable *table, const unsigned char *row)
{
    QdbDatabase *db = table->db;
    if (db->read_only || (table->flags & QDB_TABLE_READONLY))
        return qdb_set_error(QDB_EREADONLY);
    if (table->first_block == 0) {
        long block = qdb_alloc_block(db);
        if (block < 0)
            return -1;
        unsigned char field[4];
        qdb_put_int16(field, 1);
        // The row goes in first, then the count, and last the seek value that makes the block part
        // of the table. A failure before that last step leaves the table still without a block.
        if (qdb_change(db, 'I', block + QDB_BLOCK_HEADER, nullptr, row, table->row_length) != 0 ||
            qdb_change(db, 'M', block + 4, nullptr, field, 2) != 0)
            return -1;
        qdb_put_int32(field, block);
        if (qdb_change(db, 'M', table->seek_position, nullptr, field, 4) != 0)
            return -1;
        // The descriptor is updated only after the catalog change succeeds. append_position then
        // serves as the hint, so later inserts start near the end of the chain.
        table->first_block = block;
        table->append_position = block;
        return 0;
    }
    return append_to_chain(db, table->first_block, &table->append_position, row, table->row_length, false);
}

} // extern "C"
