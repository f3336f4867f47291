/* Scans: the cursors through which the executor reads, inserts, updates and deletes rows of a
 * table, in storage order or sorted by key columns through the disk sort. An ordered scan
 * keeps its sorted row positions in linked blocks of the work database (254 a block) and reads
 * each row from the table by position. Work tables ("@" and a counter) live in the work
 * database and are dropped when their scan closes. */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qdb/store/store_internal.h"
#include "vnt/sm_os.h"

namespace {

// Head of the doubly linked list of open scans, newest first. qdb_open_scan links in,
// qdb_close_scan unlinks, and the in-use test and the release of a database walk it.
QdbScan *scan_list;
long work_table_counter;
// One counter shared by the sorts of every scan, so no two sorts get the same number and a saved
// position can be tied to the exact list it came from.
long sort_generations;

constexpr int positions_per_block = (QDB_BLOCK_SIZE - QDB_BLOCK_HEADER - 1) / 4; // 254


// Sort record: each key's value and indicator in key order, then the row's position.
int compare_records(const unsigned char *a, const unsigned char *b, void *context)
{
    // The record carries no layout of its own. The offsets come from the scan's keys, so both
    // sides must have been written by qdb_sort_add for this same scan.
    const QdbScan *scan = static_cast<const QdbScan *>(context);
    int offset = 0;
    for (int k = 0; k < scan->key_count; ++k) {
        const QdbSortKey &key = scan->keys[k];
        const unsigned char *va = a + offset, *vb = b + offset;
        offset += key.width + QDB_INDICATOR_WIDTH;
        // NULL ranks below every value and equal to another NULL, so NULLs come first in an
        // ascending key. The comparator is not called when either side is NULL, because the value
        // bytes mean nothing then.
        bool null_a = qdb_decode_int16(va + key.width) == -1, null_b = qdb_decode_int16(vb + key.width) == -1;
        int c = null_a && null_b ? 0 : null_a ? -1 : null_b ? 1 : key.compare(va, vb, key.width);
        // The first key that differs decides. Any direction other than 1 reverses the result,
        // which also moves NULLs to the end.
        if (c != 0)
            return key.direction == 1 ? c : -c;
    }
    return 0;
}


// Gives the sorted list back to the work database. If that database is no longer open the list is
// just forgotten, and the zero left behind makes a second call harmless.
void free_position_list(QdbScan *scan)
{
    if (scan->position_list && qdb_work_database())
        qdb_free_chain(qdb_work_database(), scan->position_list);
    scan->position_list = 0;
}

// The gate before any insert, update or delete: the table must exist, neither its database nor the
// table itself may be read-only, and reserved tables are refused with their name as the error
// context.
int check_table_changeable(QdbTable *table)
{
    if (!table)
        return qdb_set_error(QDB_ENOFILE);
    if (table->db->read_only || (table->flags & QDB_TABLE_READONLY))
        return qdb_set_error(QDB_EREADONLY);
    if (table->flags & QDB_TABLE_RESERVED) {
        qdb_set_context(table->name);
        return qdb_set_error(QDB_ECATALOG);
    }
    return 0;
}

int check_changeable(QdbScan *scan)
{
    if (!scan || !scan->table)
        return qdb_set_error(QDB_ENOFILE);
    return check_table_changeable(scan->table);
}

// The sort work file: one at a time, as the engine sorts one scan at a time.
struct SortWork {
    KFILE *file = nullptr;
    // Set by the first qdb_sort_add. It supplies the key layout to the comparator and to
    // qdb_sort_next, so the scan must outlive the sort.
    const QdbScan *scan = nullptr;
    // The same for every record: the sum of key widths and indicators plus 4 for the position.
    // Keys of width 4 and 2 give 6 + 4 + 4 = 14.
    int record_length = 0;
    long count = 0;
    // Index of the record qdb_sort_next reads next, set back to 0 by qdb_sort_run.
    long next = 0;
    // One record's bytes, reused for every write and read so that rows cause no allocation of
    // their own.
    std::vector<unsigned char> record;
} sort_work;

// Sorts the live rows and writes their positions into a chain of work blocks.
int build_position_list(QdbScan *scan)
{
    QdbTable *table = scan->table;
    QdbDatabase *work = qdb_work_database();
    if (!work || qdb_sort_open() != 0)
        return qdb_set_error(QDB_EOPEN);
    QdbChainCursor cursor;
    long position;
    const unsigned char *row;
    int got = qdb_chain_start(cursor, scan->db, table->first_block, table->row_length);
    // A positive answer means a row was delivered. It is set back to 0 to keep the loop running,
    // so afterwards 0 means the chain ended and -1 that reading or adding a row failed.
    while (got == 0 && (got = qdb_chain_next(cursor, &position, &row)) > 0) {
        got = 0;
        if (row[0] == 0 && qdb_sort_add(row, table->row_length, position, scan) != 0)
            got = -1;
    }
    if (got < 0 || qdb_sort_run() != 0) {
        qdb_sort_close();
        return -1;
    }
    // The old list goes back before the new one is allocated, so the new list may take over the
    // same blocks. That is why saved positions carry a sort generation.
    free_position_list(scan);
    long block = 0;
    int in_block = 0;
    unsigned char field[4];
    int pending = qdb_error(); // an earlier end of rows must not read as a failure here
    qdb_put_error(0);
    // qdb_sort_next answers 0 both at the end and on a failed read. The error word cleared above
    // tells the two apart after the loop.
    while (qdb_sort_next(nullptr, &position) == 1) {
        // A block is allocated only when a position needs it, so a table without live rows leaves
        // the list at 0. With 600 live rows the blocks hold 254, 254 and 92 positions.
        if (block == 0 || in_block == positions_per_block) {
            long fresh = qdb_alloc_block(work);
            if (fresh < 0) {
                qdb_sort_close();
                return -1;
            }
            // The first block becomes the head of the list. Each later one is linked from the
            // first 4 bytes of the block before it, where next_row looks for the link.
            if (block == 0) {
                scan->position_list = fresh;
            } else {
                qdb_put_int32(field, fresh);
                qdb_db_write(work, block, field, 4);
            }
            block = fresh;
            in_block = 0;
        }
        qdb_put_int32(field, position);
        qdb_db_write(work, block + QDB_BLOCK_HEADER + 4L * in_block, field, 4);
        ++in_block;
        // The count at offset 4 is rewritten after each position, so it covers just the slots
        // already filled.
        qdb_put_int16(field, in_block);
        qdb_db_write(work, block + 4, field, 2);
    }
    int result = qdb_error() ? -1 : 0;
    if (result == 0)
        qdb_put_error(pending);
    qdb_sort_close();
    // Every rebuild that gets this far takes a new number, a failed one included, since the old
    // list is gone either way.
    ++sort_generations;
    scan->sort_generation = sort_generations;
    return result;
}

// Loads the block the scan stands in and its slot count.
int load_scan_block(QdbScan *scan, long block)
{
    // A scan with a position list walks blocks of the work database, any other scan the table's
    // own blocks. Both kinds keep the link at offset 0 and the count at offset 4.
    QdbDatabase *db = scan->position_list ? qdb_work_database() : scan->db;
    unsigned char head[6];
    // Block 64 is accepted without the validity test. Any other number must pass it, as it may
    // come from a link read from disk.
    if (block != 64 && !qdb_valid_block(db, block))
        return qdb_set_error(QDB_EBADFILE);
    if (qdb_db_read(db, block, head, 6) != 0)
        return -1;
    int count = qdb_decode_int16(head + 4);
    int capacity = scan->position_list ? positions_per_block : qdb_block_capacity(block, scan->table->row_length);
    // The bound keeps next_row from computing a slot beyond the block when the stored count is
    // damaged.
    if (count < 0 || count > capacity)
        return qdb_set_error(QDB_EBADFILE);
    // Set only after all checks, so a failed load leaves the scan where it stood.
    scan->block = block;
    scan->slot = 0;
    scan->slot_count = count;
    return 0;
}

// Moves the scan to its next live row, copied into scan->row: 0 or -1 with the error word.
int next_row(QdbScan *scan)
{
    if (!scan)
        return qdb_set_error(QDB_ENOFILE);
    QdbTable *table = scan->table;
    const bool ordered = scan->position_list != 0;
    QdbDatabase *list_db = ordered ? qdb_work_database() : scan->db;
    // A block of 0 means the last rewind found nothing to read, as with an ordered scan of a table
    // whose rows are all deleted.
    if (table->first_block == 0 || scan->block == 0)
        return qdb_set_error(QDB_ENOROWS);
    for (;;) {
        // The current block is used up, so follow its link. The loop then tests the new block from
        // the start, which also passes over blocks with no slots.
        if (scan->slot >= scan->slot_count) {
            unsigned char link[4];
            if (qdb_db_read(list_db, scan->block, link, 4) != 0)
                return -1;
            long next = qdb_decode_int32(link);
            if (next == 0)
                return qdb_set_error(QDB_ENOROWS);
            // The budget set at rewind exceeds the number of blocks the file could hold, so
            // running out means the links form a loop. Without it a damaged chain would be read
            // forever.
            if (--scan->links_left < 0)
                return qdb_set_error(QDB_EBADFILE);
            if (load_scan_block(scan, next) != 0)
                return -1;
            continue;
        }
        long position;
        if (ordered) {
            unsigned char field[4];
            if (qdb_db_read(list_db, scan->block + QDB_BLOCK_HEADER + 4L * scan->slot, field, 4) != 0)
                return -1;
            position = qdb_decode_int32(field);
            // The position was noted at sort time, so the whole row is checked to lie within the
            // table's database before it is read.
            if (position < 64 || position + table->row_length > qdb_db_size(scan->db))
                return qdb_set_error(QDB_EBADFILE);
        } else {
            position = scan->block + QDB_BLOCK_HEADER + static_cast<long>(scan->slot) * table->row_length;
        }
        // Advanced before the row is read, so the deleted-row case below can simply continue, and
        // the slot always names the row after the current one.
        scan->slot++;
        const unsigned char *row;
        if (!ordered && scan->block_copy) {
            // The rows of a block from one copy of it, taken again after any write.
            if (scan->copy_position != scan->block || scan->copy_writes != scan->db->writes) {
                long n = scan->block == 64 ? 960 : QDB_BLOCK_SIZE;
                // Marked invalid during the read, so a failure cannot leave half-read bytes that
                // pass for a good copy of this block.
                scan->copy_position = -1;
                if (qdb_db_read(scan->db, scan->block, scan->block_copy, n) != 0)
                    return -1;
                scan->copy_position = scan->block;
                scan->copy_writes = scan->db->writes;
            }
            // The copy starts at the block's own position, so the difference is the offset within
            // it. For block 64 the 960 bytes end at 1024 in the file.
            row = scan->block_copy + (position - scan->block);
        } else if (!(row = qdb_read_row(scan->db, position, table))) {
            return -1;
        }
        if (row[0] != 0)
            continue; // deleted (also a row deleted since an ordered scan sorted)
        // The scan needs its own copy, because the shared row buffer and the block copy are both
        // reused. Update and delete take their old image from here.
        std::memcpy(scan->row, row, static_cast<size_t>(table->row_length));
        scan->row_position = position;
        scan->row_length = table->row_length;
        return 0;
    }
}

// The current row replaced by the image built in the shared row buffer (journalled first).
int rewrite_current(QdbScan *scan, const unsigned char *image, int length)
{
    // The builder has already set the error and its context.
    if (!image)
        return -1;
    // The image lies in the shared row buffer, so it is copied out before the journal and the
    // store are called.
    std::vector<unsigned char> fresh(image, image + length);
    if (qdb_journal_change(scan->db, 'U', scan->row_position, length, scan->row, fresh.data()) != 0)
        return -1;
    return qdb_store_bytes(scan->db, scan->row_position, fresh.data(), length);
}

} // namespace

extern "C" {

int qdb_sort_open(void)
{
    // Drops whatever an earlier sort left behind, so the count starts at 0 and the next
    // qdb_sort_add fixes a new record layout.
    qdb_sort_close();
    char name[1024];
    if (!qdb_temp_name(name) || !(sort_work.file = kw_disk_open(name, KF_WRITE | KF_CREATE)))
        return qdb_set_error(QDB_EOPEN);
    return 0;
}

int qdb_sort_add(const unsigned char *row, int row_length, long row_position, const QdbScan *scan)
{
    if (!sort_work.file)
        return qdb_set_internal(50);
    // The first row fixes the scan and the record length for the whole sort. Later calls must pass
    // the same scan, or their keys would not fit the record.
    if (sort_work.count == 0) {
        sort_work.scan = scan;
        sort_work.record_length = 4;
        for (int k = 0; k < scan->key_count; ++k)
            sort_work.record_length += scan->keys[k].width + QDB_INDICATOR_WIDTH;
        sort_work.record.assign(static_cast<size_t>(sort_work.record_length), 0);
    }
    int offset = 0;
    for (int k = 0; k < scan->key_count; ++k) {
        const QdbSortKey &key = scan->keys[k];
        // A key that would reach past the row is refused before its bytes are copied.
        if (key.offset + key.width + QDB_INDICATOR_WIDTH > row_length)
            return qdb_set_error(QDB_EBADFILE);
        std::memcpy(sort_work.record.data() + offset, row + key.offset,
                    static_cast<size_t>(key.width + QDB_INDICATOR_WIDTH));
        offset += key.width + QDB_INDICATOR_WIDTH;
    }
    int32_t position = static_cast<int32_t>(row_position); // machine order: the file is ours alone
    std::memcpy(sort_work.record.data() + offset, &position, 4);
    if (kw_write(sort_work.file, sort_work.record.data(), sort_work.record_length) != sort_work.record_length)
        return qdb_set_error(QDB_EOPEN);
    ++sort_work.count;
    return 0;
}

int qdb_sort_run(void)
{
    if (!sort_work.file)
        return qdb_set_internal(51);
    sort_work.next = 0;
    // No record or a single one is already in order. With none, the scan has not been set either,
    // so the comparator would have nothing to work with.
    if (sort_work.count < 2)
        return 0;
    return qdb_disk_sort(sort_work.file, sort_work.record_length, sort_work.count, compare_records,
                         const_cast<QdbScan *>(sort_work.scan));
}

// Answers 1 with a record, or 0 at the end and on a failed read, which sets the error word.
// Callers that must tell them apart clear that word first, as build_position_list does.
int qdb_sort_next(unsigned char *row_out, long *position_out)
{
    if (!sort_work.file || sort_work.next >= sort_work.count)
        return 0;
    long at = sort_work.next++ * sort_work.record_length;
    if (kw_seek(sort_work.file, at, SEEK_SET) < 0 ||
        kw_read(sort_work.file, sort_work.record.data(), sort_work.record_length) != sort_work.record_length) {
        qdb_set_error(QDB_EOPEN);
        return 0;
    }
    int offset = 0;
    // On request, a partial row is rebuilt: the key columns return to their offsets and everything
    // else stays zero. The caller's buffer must hold the table's full row length.
    if (row_out) {
        std::memset(row_out, 0, static_cast<size_t>(sort_work.scan->table->row_length));
        for (int k = 0; k < sort_work.scan->key_count; ++k) {
            const QdbSortKey &key = sort_work.scan->keys[k];
            std::memcpy(row_out + key.offset, sort_work.record.data() + offset,
                        static_cast<size_t>(key.width + QDB_INDICATOR_WIDTH));
            offset += key.width + QDB_INDICATOR_WIDTH;
        }
    }
    // The position is always the last 4 bytes of the record, whatever the keys before it.
    int32_t position;
    std::memcpy(&position, sort_work.record.data() + sort_work.record_length - 4, 4);
    if (position_out)
        *position_out = position;
    return 1;
}

void qdb_sort_close(void)
{
    if (sort_work.file)
        kw_close(sort_work.file, 1);
    // Resets every field, so that a later add, run or next finds no file and stops at its first
    // test.
    sort_work = SortWork{};
}

int qdb_table_in_use(QdbDatabase *db, const char *name)
{
    (void)db; // a table of that name in any open database
    // Only tables with an open scan count, and the first match is enough.
    for (QdbScan *s = scan_list; s; s = s->next)
        if (s->table && std::strcmp(s->table->name, name) == 0)
            return 1;
    return 0;
}

// Order entries with a nonzero direction become sort keys, ranked by key_position. Entries naming
// no column of the table are skipped, and without any key the scan runs in storage order.
QdbScan *qdb_open_scan(QdbDatabase *db, const char *name, const QdbColumns *order)
{
    QdbTable *table = qdb_open_table(db, name);
    if (!table)
        return nullptr;
    auto *scan = static_cast<QdbScan *>(qdb_engine_alloc(sizeof(QdbScan)));
    if (!scan)
        return nullptr;
    scan->row = static_cast<unsigned char *>(qdb_engine_alloc(QDB_BLOCK_SIZE));
    scan->keys = static_cast<QdbSortKey *>(qdb_engine_alloc(sizeof(QdbSortKey) * static_cast<size_t>(table->ncols)));
    scan->block_copy = static_cast<unsigned char *>(qdb_engine_alloc(QDB_BLOCK_SIZE));
    // No block starts at -1, so the first row read in storage order has to fill the copy.
    scan->copy_position = -1;
    if (!scan->row || !scan->keys || !scan->block_copy) {
        qdb_free(scan->row);
        qdb_free(scan->keys);
        qdb_free(scan->block_copy);
        qdb_free(scan);
        return nullptr;
    }
    scan->db = db;
    scan->table = table;
    int highest = -1;
    for (int i = 0; order && i < order->count; ++i) {
        const QdbColumn &entry = order->columns[i];
        if (entry.direction == 0)
            continue;
        int column = -1;
        for (int c = 0; c < table->ncols; ++c)
            if (std::strcmp(table->columns[c].name, entry.name) == 0)
                column = c;
        if (column < 0)
            continue;
        QdbComparator compare = qdb_comparator_for_type(table->columns[column].type);
        // key_position indexes an array of ncols keys, so it is checked before use. The scan is
        // not yet in the list here, so its parts are freed directly.
        if (entry.key_position < 0 || entry.key_position >= table->ncols || !compare) {
            qdb_set_error(QDB_EKEYPOS);
            qdb_free(scan->row);
            qdb_free(scan->keys);
            qdb_free(scan->block_copy);
            qdb_free(scan);
            return nullptr;
        }
        QdbSortKey &key = scan->keys[entry.key_position];
        key = {compare, table->columns[column].offset, table->columns[column].width, entry.direction};
        highest = std::max(highest, entry.key_position);
    }
    // Keys in key order, without the gaps of positions no entry took.
    int n = 0;
    // Closes the gaps in place: keys at positions 0 and 2 become keys 0 and 1. n never passes k,
    // so no key is overwritten before it has been read. A free slot is known by direction 0, so
    // the array must start zeroed.
    for (int k = 0; k <= highest; ++k)
        if (scan->keys[k].direction != 0)
            scan->keys[n++] = scan->keys[k];
    scan->key_count = n;
    // Linked in before the rewind, so that qdb_close_scan can undo everything if the rewind fails.
    scan->next = scan_list;
    if (scan_list)
        scan_list->previous = scan;
    scan_list = scan;
    if (qdb_rewind_scan(scan, 0, 0) != 0) {
        qdb_close_scan(scan);
        return nullptr;
    }
    return scan;
}

// Puts the scan before its first row, then passes over skip live rows: with skip 3 the next fetch
// gives the fourth. An ordered scan is sorted again, so it picks up rows inserted or changed
// since. A nonzero flag is refused.
int qdb_rewind_scan(QdbScan *scan, long skip, int flag)
{
    if (!scan)
        return qdb_set_error(QDB_ENOFILE);
    if (skip < 0 || flag != 0)
        return qdb_set_error(QDB_EUNSUPPORTED);
    scan->block = 0;
    scan->slot = scan->slot_count = 0;
    // Length 0 means there is no current row. Update and delete test it before they touch
    // anything.
    scan->row_length = 0;
    // More links than the file has blocks: a database of 10240 bytes allows 11.
    scan->links_left = qdb_db_size(scan->db) / QDB_BLOCK_SIZE + 1;
    if (scan->table->first_block == 0)
        return skip > 0 ? qdb_set_error(QDB_ENOROWS) : 0;
    if (scan->key_count > 0) {
        if (build_position_list(scan) != 0)
            return -1;
        if (scan->position_list == 0)
            return skip > 0 ? qdb_set_error(QDB_ENOROWS) : 0;
        // The list lies in the work database, so its size sets the budget, measured after the sort
        // because building the list may have made it grow.
        scan->links_left = qdb_db_size(qdb_work_database()) / QDB_BLOCK_SIZE + 1;
        if (load_scan_block(scan, scan->position_list) != 0)
            return -1;
    } else if (load_scan_block(scan, scan->table->first_block) != 0) {
        return -1;
    }
    // Fetching with no target moves the scan without decoding, so deleted rows are passed over and
    // not counted.
    for (long i = 0; i < skip; ++i)
        if (qdb_fetch_row(scan, nullptr) != 0)
            return -1;
    return 0;
}

int qdb_fetch_row(QdbScan *scan, QdbColumns *target)
{
    if (next_row(scan) != 0)
        return -1;
    return qdb_decode_row(scan->row, scan->table, target);
}

// As qdb_fetch_row, but the target entries come from positions worked out beforehand, one per
// table column with -1 for none, which spares the name lookup for each row.
int qdb_fetch_row_at(QdbScan *scan, QdbColumns *target, const int *positions)
{
    if (next_row(scan) != 0)
        return -1;
    return qdb_decode_row_at(scan->row, scan->table, target, positions);
}

// Hands out the scan's own row, not a copy. The bytes hold until the next fetch or restored
// position, and go when the scan is closed.
int qdb_fetch_row_image(QdbScan *scan, const unsigned char **row)
{
    if (next_row(scan) != 0)
        return -1;
    *row = scan->row;
    return 0;
}

QdbTable *qdb_scan_table(QdbScan *scan) { return scan ? scan->table : nullptr; }

// The scan only names the table here. Its position and current row stay as they are.
int qdb_insert_row(QdbScan *scan, const QdbColumns *values)
{
    if (check_changeable(scan) != 0)
        return -1;
    return qdb_insert_values(scan->table, values, nullptr);
}

int qdb_insert_values(QdbTable *table, const QdbColumns *values, const int *positions)
{
    if (check_table_changeable(table) != 0)
        return -1;
    int length = 0;
    // With no old row, a column not given becomes NULL, or the insert fails if the column is
    // declared not null. Without positions the values are matched by column name.
    unsigned char *image = positions ? qdb_build_row_at(values, table, nullptr, &length, positions)
                                     : qdb_build_row(values, table, nullptr, &length);
    if (!image)
        return -1;
    // The image leaves the shared row buffer, which the insert may use again.
    unsigned char copy[QDB_BLOCK_SIZE];
    std::memcpy(copy, image, static_cast<size_t>(length));
    return qdb_insert_image(table, copy);
}

int qdb_update_row(QdbScan *scan, const QdbColumns *values)
{
    if (check_changeable(scan) != 0)
        return -1;
    if (scan->row_length == 0)
        return qdb_set_error(QDB_ENOCURRENT);
    int length = 0;
    // The current row serves as the old image, so columns the caller does not give keep their
    // stored bytes.
    unsigned char *image = qdb_build_row(values, scan->table, scan->row, &length);
    return rewrite_current(scan, image, length);
}

int qdb_update_row_at(QdbScan *scan, const QdbColumns *values, const int *positions)
{
    if (check_changeable(scan) != 0)
        return -1;
    if (scan->row_length == 0)
        return qdb_set_error(QDB_ENOCURRENT);
    int length = 0;
    unsigned char *image = qdb_build_row_at(values, scan->table, scan->row, &length, positions);
    return rewrite_current(scan, image, length);
}

int qdb_delete_row(QdbScan *scan)
{
    if (check_changeable(scan) != 0)
        return -1;
    if (scan->row_length == 0)
        return qdb_set_error(QDB_ENOCURRENT);
    // The whole old row is journalled before the table is touched, and a journal failure leaves
    // the row live.
    if (qdb_journal_change(scan->db, 'D', scan->row_position, scan->row_length, scan->row, nullptr) != 0)
        return -1;
    // Deleting sets only the status byte. The row keeps its slot, so positions held by ordered
    // scans stay valid, and next_row passes over it.
    unsigned char deleted = 1;
    return qdb_store_bytes(scan->db, scan->row_position, &deleted, 1);
}

int qdb_close_scan(QdbScan *scan)
{
    if (!scan)
        return qdb_set_error(QDB_ENOFILE);
    if (scan->previous)
        scan->previous->next = scan->next;
    else if (scan_list == scan)
        scan_list = scan->next;
    if (scan->next)
        scan->next->previous = scan->previous;
    // Flushed while the table still exists. A failure here or in the drop below is remembered, but
    // the scan is released all the same.
    int result = qdb_flush_block(scan->table->buffer);
    free_position_list(scan);
    if (scan->table->flags & QDB_TABLE_WORK) {
        // Copied because the name is stored in the table that is about to be dropped.
        std::string name = scan->table->name;
        if (qdb_drop_work_table(scan->db, name.c_str()) != 0)
            result = -1;
    }
    // Must come before the scan is freed, since each saved position is unlinked through its scan.
    qdb_free_positions(scan);
    qdb_free(scan->row);
    qdb_free(scan->keys);
    qdb_free(scan->block_copy);
    qdb_free(scan);
    return result;
}

void qdb_release_database_tables(QdbDatabase *db)
{
    for (QdbScan *s = scan_list, *next; s; s = next) {
        // Taken first, because closing frees the scan. The tables are released only after the
        // loop, as closing a scan still uses its table.
        next = s->next;
        if (s->db == db)
            qdb_close_scan(s);
    }
    qdb_release_tables_only(db);
}

// The column list serves twice: it defines the table and, through its directions and key
// positions, the scan's order. An ordered scan sorts on opening, when the table is still empty, so
// it must be rewound after the inserts to see the rows.
QdbScan *qdb_create_work_table(const QdbColumns *columns)
{
    QdbDatabase *work = qdb_work_database();
    if (!work || !columns || columns->count <= 0) {
        qdb_set_error(QDB_EWORKDB);
        return nullptr;
    }
    char name_text[24];
    std::snprintf(name_text, sizeof name_text, "@%ld", ++work_table_counter);
    std::string name = name_text;
    std::vector<QdbColumnDef> defs(static_cast<size_t>(columns->count));
    for (int i = 0; i < columns->count; ++i) {
        qdb_copy_text(defs[i].name, columns->columns[i].name, sizeof defs[i].name);
        defs[i].type = columns->columns[i].type;
        defs[i].length = columns->columns[i].length;
    }
    if (qdb_create_table_typed(work, name.c_str(), defs.data(), columns->count, nullptr, 0, 2) != 0)
        return nullptr;
    return qdb_open_scan(work, name.c_str(), columns);
}

QdbSavedPosition *qdb_save_position(QdbScan *scan)
{
    auto *saved = static_cast<QdbSavedPosition *>(qdb_engine_alloc(sizeof(QdbSavedPosition)));
    if (!saved)
        return nullptr;
    saved->scan = scan;
    saved->block = scan->block;
    saved->slot = scan->slot;
    saved->slot_count = scan->slot_count;
    saved->row_position = scan->row_position;
    saved->row_length = scan->row_length;
    saved->sort_generation = scan->sort_generation;
    // With no current row the length is 0 and nothing is copied; restoring then brings back that
    // same state.
    std::memcpy(saved->row, scan->row, static_cast<size_t>(scan->row_length));
    // Kept in a list on the scan, so closing the scan frees positions the caller did not. A saved
    // pointer must not be used after that.
    saved->next = scan->saved;
    scan->saved = saved;
    return saved;
}

int qdb_restore_position(QdbSavedPosition *saved)
{
    QdbScan *scan = saved->scan;
    // A position of an earlier sort names blocks that may hold another list now.
    if (saved->sort_generation != scan->sort_generation)
        return qdb_set_internal(61);
    scan->block = saved->block;
    scan->slot = saved->slot;
    scan->slot_count = saved->slot_count;
    scan->row_position = saved->row_position;
    scan->row_length = saved->row_length;
    // The row comes back as it was when saved and is not read again, so changes made to the table
    // in between do not show in it.
    std::memcpy(scan->row, saved->row, static_cast<size_t>(saved->row_length));
    return 0;
}

// Every fetched row advances the slot or changes the block, so equal values mean the scan stands
// where it was saved. It compares the position and the sort, not the row's bytes.
int qdb_position_unchanged(QdbSavedPosition *saved)
{
    QdbScan *scan = saved->scan;
    return scan->block == saved->block && scan->slot == saved->slot && scan->slot_count == saved->slot_count &&
           scan->sort_generation == saved->sort_generation;
}

void qdb_free_position(QdbSavedPosition *saved)
{
    if (!saved)
        return;
    // Walks the links themselves rather than the entries, so the head and a middle entry are
    // unlinked in the same way.
    for (QdbSavedPosition **link = &saved->scan->saved; *link; link = &(*link)->next)
        if (*link == saved) {
            *link = saved->next;
            break;
        }
    qdb_free(saved);
}

void qdb_free_positions(QdbScan *scan)
{
    // Each call takes the head off the list, which is what ends the loop.
    while (scan->saved)
        qdb_free_position(scan->saved);
}

} // extern "C"
