/* The journal: an append-only log beside each read-write database. Header "QDBJ" 1 1, then
 * records each ending with its own journal position, so the journal can be walked backwards.
 *
 * Records are gathered in memory and written out before anything reads the journal (an undo,
 * a spilled image), at every commit, statement end and when 64 KB are gathered. Blocks reach
 * the database file only at a commit, after the journal is synced, so every record reaches the
 * disk before the block it describes.
 *
 * Undo (statement or transaction rollback) walks back to the "b" or "B" and puts the old bytes
 * of "I", "U" and "D" records back into the transaction's images; "A", "F" and "M" need no
 * undo because their blocks never left the images. At open, the images ("M") of every
 * transaction that ended in "C" or "R" are redone, so a commit cut short by a crash ends as
 * if it had finished. */
#include <algorithm>
#include <cstring>
#include <vector>

#include "qdb/store/store_internal.h"

namespace {

constexpr size_t gather_limit = 64 * 1024;


// The kinds a record may have, and the fixed fields after its kind byte.
bool is_mark(int kind) { return std::strchr("BCRbcr", kind) != nullptr && kind != 0; }

int write_mark(QdbDatabase *db, int kind)
{
    std::string record(1, static_cast<char>(kind));
    qdb_append_int32(record, db->journal_end);
    qdb_journal_append(db, record);
    return 0;
}

// Checks that the handle can take transaction and statement marks: 1 for "nothing to do".
int mark_state(QdbDatabase *db)
{
    if (!db || db->read_only || db->is_work)
        return 1;
    if (!db->journal)
        return qdb_set_error(QDB_ENOJOURNAL);
    return 0;
}

// Undoes the records after position `to` (exclusive) into the transaction's images.
int undo_to(QdbDatabase *db, long to)
{
    if (qdb_flush_tables(db) != 0 || qdb_journal_write_out(db) != 0)
        return -1;
    long current;
    unsigned char field[4];
    if (qdb_journal_read_at(db, db->journal_end - 4, field, 4) != 0)
        return -1;
    current = qdb_decode_int32(field);
    int result = 0;
    std::vector<unsigned char> bytes;
    while (current > 4 && current > to) {
        unsigned char head[7];
        if (current >= db->journal_end || qdb_journal_read_at(db, current - 4, field, 4) != 0 ||
            qdb_journal_read_at(db, current, head, 1) != 0) {
            result = qdb_set_internal(30);
            break;
        }
        long previous = qdb_decode_int32(field);
        int kind = head[0];
        if (kind == 'I' || kind == 'U' || kind == 'D') {
            if (qdb_journal_read_at(db, current + 1, head + 1, 6) != 0) {
                result = -1;
                break;
            }
            long position = qdb_decode_int32(head + 1);
            int length = qdb_decode_int16(head + 5);
            if (length <= 0 || length > QDB_BLOCK_SIZE) {
                result = qdb_set_internal(31);
                break;
            }
            bytes.resize(static_cast<size_t>(length));
            // "U" carries old then new bytes, "D" old bytes; "I" new bytes, made a deleted slot.
            if (qdb_journal_read_at(db, current + 7, bytes.data(), length) != 0) {
                result = -1;
                break;
            }
            bytes[0] = kind == 'I' ? 1 : 0;
            if (qdb_db_write(db, position, bytes.data(), length) != 0) {
                result = -1;
                break;
            }
        } else if (!is_mark(kind) && kind != 'A' && kind != 'F' && kind != 'M') {
            result = qdb_set_internal(32);
            break;
        }
        if (previous >= current) {
            result = qdb_set_internal(33);
            break;
        }
        current = previous;
    }
    qdb_forget_buffers(db);
    return result;
}

} // namespace

void qdb_journal_append(QdbDatabase *db, const std::string &record)
{
    if (!db->jbuf)
        return;
    db->jbuf->pending += record;
    db->journal_end += static_cast<long>(record.size());
    if (db->jbuf->pending.size() >= gather_limit)
        qdb_journal_write_out(db);
}

int qdb_journal_write_out(QdbDatabase *db)
{
    QdbJournalBuffer *buffer = db->jbuf;
    if (!buffer || buffer->pending.empty())
        return 0;
    long n = static_cast<long>(buffer->pending.size());
    // Handed to the system only: the commit syncs what it needs.
    if (kw_seek(db->journal, buffer->file_end, SEEK_SET) < 0 || kw_write(db->journal, buffer->pending.data(), n) != n) {
        db->broken = 1;
        return qdb_set_error(QDB_EOPEN);
    }
    buffer->file_end += n;
    buffer->pending.clear();
    return 0;
}

int qdb_journal_read_at(QdbDatabase *db, long offset, void *bytes, long n)
{
    if (!db->journal || offset < 0 || offset + n > (db->jbuf ? db->jbuf->file_end : 0))
        return qdb_set_internal(34);
    if (kw_seek(db->journal, offset, SEEK_SET) < 0 || kw_read(db->journal, bytes, n) != n)
        return qdb_set_error(QDB_EOPEN);
    return 0;
}

int qdb_journal_recover(KFILE *journal, KFILE *file, bool apply, bool *differs)
{
    *differs = false;
    unsigned char head[8];
    static const unsigned char magic[8] = {'Q', 'D', 'B', 'J', 0, 1, 0, 1};
    long size = kw_size(journal);
    if (size < 8 || kw_seek(journal, 0, SEEK_SET) < 0 || kw_read(journal, head, 8) != 8 ||
        std::memcmp(head, magic, 8) != 0)
        return 0; // no header (a header of zeros included): nothing was committed here
    std::vector<std::pair<long, long>> images; // block position, journal offset of its bytes
    long at = 8;
    unsigned char block[QDB_BLOCK_SIZE], current[QDB_BLOCK_SIZE];
    for (;;) {
        unsigned char fields[7];
        if (at + 5 > size || kw_seek(journal, at, SEEK_SET) < 0 || kw_read(journal, fields, 1) != 1)
            break;
        int kind = fields[0];
        long body; // bytes between the kind byte and the self-position
        long target = 0;
        int length = 0;
        if (is_mark(kind))
            body = 0;
        else if (kind == 'A')
            body = 4;
        else if (kind == 'F')
            body = 8;
        else if (kind == 'I' || kind == 'M' || kind == 'U' || kind == 'D') {
            if (at + 7 > size || kw_read(journal, fields + 1, 6) != 6)
                break;
            target = qdb_decode_int32(fields + 1);
            length = qdb_decode_int16(fields + 5);
            if (length <= 0 || length > QDB_BLOCK_SIZE)
                break; // a torn tail: nothing after it was committed
            body = 6 + (kind == 'U' ? 2L * length : length);
        } else {
            break;
        }
        long end = at + 1 + body + 4;
        if (end > size || kw_seek(journal, end - 4, SEEK_SET) < 0 || kw_read(journal, fields, 4) != 4 ||
            qdb_decode_int32(fields) != at)
            break;
        if (kind == 'B') {
            images.clear();
        } else if (kind == 'M' && length == QDB_BLOCK_SIZE) {
            // A whole block: the image a commit logs. The small "M" records of counts and links
            // only describe changes these images hold.
            if (target < 0 || target % QDB_BLOCK_SIZE != 0 || target > 0x7FFFFC00L)
                return qdb_set_error(QDB_EBADFILE);
            images.emplace_back(target, at + 7);
        } else if (kind == 'C' || kind == 'R') {
            for (auto [position, offset] : images) {
                if (kw_seek(journal, offset, SEEK_SET) < 0 || kw_read(journal, block, QDB_BLOCK_SIZE) != QDB_BLOCK_SIZE)
                    return qdb_set_error(QDB_EBADFILE);
                std::memset(current, 0, sizeof current);
                if (kw_seek(file, position, SEEK_SET) >= 0)
                    kw_read(file, current, QDB_BLOCK_SIZE);
                kw_clear_error(file);
                if (std::memcmp(current, block, QDB_BLOCK_SIZE) == 0 && kw_size(file) >= position + QDB_BLOCK_SIZE)
                    continue;
                *differs = true;
                if (apply && (kw_seek(file, position, SEEK_SET) < 0 ||
                              kw_write(file, block, QDB_BLOCK_SIZE) != QDB_BLOCK_SIZE))
                    return qdb_set_error(QDB_EOPEN);
            }
            images.clear();
        }
        at = end;
    }
    if (apply && *differs && qdb_sync_file(file) != 0)
        return qdb_set_error(QDB_EOPEN);
    return 0;
}

extern "C" {

int qdb_journal_begin(QdbDatabase *db)
{
    if (int state = mark_state(db))
        return state > 0 ? 0 : -1;
    db->journal_begin = db->journal_end;
    write_mark(db, 'B');
    return qdb_journal_write_out(db);
}

int qdb_journal_commit(QdbDatabase *db)
{
    if (int state = mark_state(db))
        return state > 0 ? 0 : -1;
    if (db->broken)
        return qdb_set_error(QDB_EOPEN);
    if (qdb_flush_tables(db) != 0)
        return -1;
    return qdb_images_commit(db, 'C');
}

int qdb_journal_rollback(QdbDatabase *db)
{
    if (int state = mark_state(db))
        return state > 0 ? 0 : -1;
    if (db->broken)
        return qdb_journal_abandon(db) == 0 ? 1 : -1; // begun again already
    if (undo_to(db, db->journal_begin) != 0)
        return -1;
    return qdb_images_commit(db, 'R');
}

// After a failed write the transaction cannot end well: its images go, and the journal is cut
// back to its "B" (nothing after it was committed; what a torn write left there must not be
// redone at open), so the handle goes on as if the transaction had been rolled back. The next
// transaction's "B" waits with the records that follow it, so a disk still full fails nothing
// more until something is written.
int qdb_journal_abandon(QdbDatabase *db)
{
    if (!db->broken || !db->jbuf)
        return 0;
    long back = std::min(db->journal_begin, db->jbuf->file_end);
    kw_clear_error(db->journal); // the failed write's error is spent
    if (kw_truncate(db->journal, back) != 0)
        return qdb_set_error(QDB_EOPEN);
    db->jbuf->pending.clear();
    db->jbuf->file_end = back;
    db->journal_end = db->journal_begin = db->statement_begin = back;
    qdb_images_drop(db);
    db->broken = 0;
    qdb_forget_buffers(db);
    return write_mark(db, 'B');
}

int qdb_statement_begin(QdbDatabase *db)
{
    int pending = qdb_error();
    qdb_put_error(0);
    int state = mark_state(db);
    if (state == 0) {
        db->statement_begin = db->journal_end;
        write_mark(db, 'b');
    }
    if (qdb_error() == 0)
        qdb_put_error(pending);
    return state < 0 ? -1 : 0;
}

int qdb_statement_commit(QdbDatabase *db)
{
    int pending = qdb_error();
    qdb_put_error(0);
    int state = mark_state(db);
    // Gathered with the rest: an undo writes what is pending before it reads the journal, and
    // nothing before "C" needs to be on the disk.
    if (state == 0)
        write_mark(db, 'c');
    int own = qdb_error();
    if (own == 0)
        qdb_put_error(pending);
    return own ? -1 : 0;
}

int qdb_statement_rollback(QdbDatabase *db)
{
    int pending = qdb_error();
    qdb_put_error(0);
    int state = mark_state(db);
    if (state == 0 && undo_to(db, db->statement_begin) == 0) {
        write_mark(db, 'r');
        qdb_journal_write_out(db);
    }
    int own = qdb_error();
    if (own == 0)
        qdb_put_error(pending);
    return own ? -1 : 0;
}

int qdb_journal_change(QdbDatabase *db, int kind, long position, int length, const void *old_bytes,
                       const void *new_bytes)
{
    if (!db || db->read_only || db->is_work || !db->journal)
        return 0;
    bool wants_new = kind == 'I' || kind == 'M' || kind == 'U';
    bool wants_old = kind == 'U' || kind == 'D';
    if ((!wants_new && !wants_old) || (wants_new && !new_bytes) || (wants_old && !old_bytes))
        return qdb_set_internal(35);
    // One record a changed row: built in a buffer kept between calls, not allocated each time.
    static std::string record;
    record.assign(1, static_cast<char>(kind));
    qdb_append_int32(record, position);
    unsigned char len[2];
    if (qdb_put_int16_checked(len, length) != 0)
        return -1;
    record.append(reinterpret_cast<char *>(len), 2);
    if (wants_old)
        record.append(static_cast<const char *>(old_bytes), static_cast<size_t>(length));
    if (wants_new && kind != 'D')
        record.append(static_cast<const char *>(new_bytes), static_cast<size_t>(length));
    qdb_append_int32(record, db->journal_end);
    qdb_journal_append(db, record);
    return 0;
}

int qdb_journal_alloc(QdbDatabase *db, long block)
{
    if (!db || db->read_only || db->is_work || !db->journal)
        return 0;
    std::string record(1, 'A');
    qdb_append_int32(record, block);
    qdb_append_int32(record, db->journal_end);
    qdb_journal_append(db, record);
    return 0;
}

int qdb_journal_free_link(QdbDatabase *db, long link_position, long value)
{
    if (!db || db->read_only || db->is_work || !db->journal)
        return 0;
    std::string record(1, 'F');
    qdb_append_int32(record, link_position);
    qdb_append_int32(record, value);
    qdb_append_int32(record, db->journal_end);
    qdb_journal_append(db, record);
    return 0;
}

} // extern "C"
