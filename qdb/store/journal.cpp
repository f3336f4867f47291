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
 * undo because their blocks never left the images.
 *
 * A commit that changed blocks ends with its images ("M", whole blocks), a "K" record holding
 * a check of every byte from its "B" on, and "C" (or "R"). Before a transaction writes its
 * first new block into the file (blocks past the file's committed end, which nothing committed
 * refers to, go there rather than into the journal), an "L" record holding the committed
 * length, with a check of the bytes before it, is synced: an open after a crash cuts off what
 * the transaction wrote past that length. Once its blocks are in the file and
 * synced, nothing in the journal is needed any more: it is cut back to its header (the
 * checkpoint), so the journal stays small and a clean close leaves nothing to redo. At open,
 * the images of a transaction are redone only when its "K" matches its bytes: a commit cut
 * short, or a journal whose cut and rewrite a power cut left half done (new records over the
 * last checkpointed transaction's), redoes nothing, and the last checkpointed transaction,
 * whose blocks are in the file already, changes nothing when it is redone. */
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "qdb/store/store_internal.h"

namespace {

constexpr size_t gather_limit = 64 * 1024;
// A journal of marks alone is cut back at a commit once it is this long.
constexpr long marks_limit = 64 * 1024;
constexpr long header_length = 8;
constexpr long check_body = 12;  // "K": bytes covered (4), check (8)
constexpr long length_body = 12; // "L": the file's committed length (4), check (8)

const unsigned char journal_magic[header_length] = {'Q', 'D', 'B', 'J', 0, 1, 0, 1};

// The kinds a record may have, and the fixed fields after its kind byte.
bool is_mark(int kind) { return std::strchr("BCRbcr", kind) != nullptr && kind != 0; }

// A stretch of the journal file held in memory, so that walking records (forwards at open,
// backwards in an undo) takes a few large reads rather than several small ones a record.
class JournalWindow {
  public:
    JournalWindow(KFILE *file, long end, long capacity) : file_(file), end_(end), capacity_(capacity) {}
    // The bytes [offset, offset + n): null when they lie outside the journal or a read fails.
    // Backward: a new window ends with them, for a walk towards the start.
    const unsigned char *at(long offset, long n, bool backward = false)
    {
        if (offset < 0 || n <= 0 || offset + n > end_)
            return nullptr;
        if (offset >= start_ && offset + n <= start_ + length_)
            return bytes_.data() + (offset - start_);
        long size = std::max(capacity_, n);
        long from = backward ? std::max(0L, offset + n - size) : offset;
        long length = std::min(size, end_ - from);
        bytes_.resize(static_cast<size_t>(length));
        length_ = 0;
        if (kw_seek(file_, from, SEEK_SET) < 0 || kw_read(file_, bytes_.data(), length) != length)
            return nullptr;
        start_ = from;
        length_ = length;
        return bytes_.data() + (offset - start_);
    }

  private:
    KFILE *file_;
    long end_, capacity_;
    std::vector<unsigned char> bytes_;
    long start_ = 0, length_ = 0;
};

// Appends a record of `size` bytes, built in place by fill(bytes, self_position) at the end of
// the gathered records: one a row, so nothing is allocated for it.
template <typename Fill> void append_record(QdbDatabase *db, size_t size, Fill fill)
{
    QdbJournalBuffer *buffer = db->jbuf;
    if (!buffer)
        return;
    std::string &pending = buffer->pending;
    const size_t at = pending.size();
    pending.resize(at + size);
    auto *bytes = reinterpret_cast<unsigned char *>(&pending[at]);
    fill(bytes);
    qdb_put_int32(bytes + size - 4, db->journal_end);
    db->journal_end += static_cast<long>(size);
    if (pending.size() >= gather_limit)
        qdb_journal_write_out(db);
}

// A check's 8 bytes, big-endian.
void put_check(unsigned char *bytes, uint64_t check)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(check >> (8 * (7 - i)));
}

uint64_t read_check(const unsigned char *bytes)
{
    uint64_t check = 0;
    for (int i = 0; i < 8; ++i)
        check = check << 8 | bytes[i];
    return check;
}

int write_mark(QdbDatabase *db, int kind)
{
    append_record(db, 5, [kind](unsigned char *bytes) { bytes[0] = static_cast<unsigned char>(kind); });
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
    JournalWindow window(db->journal, db->jbuf ? db->jbuf->file_end : 0, 64 * 1024);
    const unsigned char *field = window.at(db->journal_end - 4, 4, true);
    if (!field)
        return qdb_set_internal(34);
    long current = qdb_decode_int32(field);
    int result = 0;
    std::vector<unsigned char> bytes;
    while (current > 4 && current > to) {
        const unsigned char *head = current < db->journal_end ? window.at(current - 4, 5, true) : nullptr;
        if (!head) {
            result = qdb_set_internal(30);
            break;
        }
        long previous = qdb_decode_int32(head);
        int kind = head[4];
        if (kind == 'I' || kind == 'U' || kind == 'D') {
            const unsigned char *fields = window.at(current, 7, true);
            if (!fields) {
                result = qdb_set_internal(30);
                break;
            }
            long position = qdb_decode_int32(fields + 1);
            int length = qdb_decode_int16(fields + 5);
            if (length <= 0 || length > QDB_BLOCK_SIZE) {
                result = qdb_set_internal(31);
                break;
            }
            // "U" carries old then new bytes, "D" old bytes; "I" new bytes, made a deleted slot.
            const unsigned char *old = window.at(current + 7, length, true);
            if (!old) {
                result = qdb_set_internal(30);
                break;
            }
            bytes.assign(old, old + length);
            bytes[0] = kind == 'I' ? 1 : 0;
            if (qdb_db_write(db, position, bytes.data(), length) != 0) {
                result = -1;
                break;
            }
        } else if (!is_mark(kind) && kind != 'A' && kind != 'F' && kind != 'M' && kind != 'K' && kind != 'L') {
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

// Redoes (or, without apply, compares) the images of one committed transaction: block by
// block in file order, runs of neighbouring blocks read and written whole.
int redo_images(JournalWindow &window, KFILE *file, const std::map<long, long> &images, bool apply, bool *differs)
{
    constexpr long run_blocks = 64;
    std::vector<unsigned char> current(static_cast<size_t>(run_blocks * QDB_BLOCK_SIZE)),
        wanted(current.size());
    long file_size = kw_size(file);
    for (auto it = images.begin(); it != images.end();) {
        long first = it->first, count = 0;
        for (; it != images.end() && count < run_blocks && it->first == first + count * QDB_BLOCK_SIZE; ++it, ++count) {
            const unsigned char *image = window.at(it->second, QDB_BLOCK_SIZE);
            if (!image)
                return qdb_set_error(QDB_EBADFILE);
            std::memcpy(wanted.data() + count * QDB_BLOCK_SIZE, image, QDB_BLOCK_SIZE);
        }
        long n = count * QDB_BLOCK_SIZE;
        std::fill(current.begin(), current.begin() + n, 0);
        if (first < file_size && kw_seek(file, first, SEEK_SET) >= 0)
            kw_read(file, current.data(), std::min(n, file_size - first));
        kw_clear_error(file);
        if (first + n <= file_size && std::memcmp(current.data(), wanted.data(), static_cast<size_t>(n)) == 0)
            continue;
        *differs = true;
        if (apply && (kw_seek(file, first, SEEK_SET) < 0 || kw_write(file, wanted.data(), n) != n))
            return qdb_set_error(QDB_EOPEN);
    }
    return 0;
}

} // namespace

void QdbJournalSum::add(const void *bytes, size_t n)
{
    auto mix = [this](uint64_t word) { h = (std::rotl(h, 23) ^ word) * 0x9E3779B97F4A7C15ULL; };
    // The bytes as a little-endian word, whatever the machine.
    auto word_of = [](const unsigned char *p) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        return word;
    };
    const auto *p = static_cast<const unsigned char *>(bytes);
    length += n;
    while (n > 0 && tail_n > 0) {
        tail[tail_n++] = *p++;
        --n;
        if (tail_n == 8) {
            mix(word_of(tail));
            tail_n = 0;
        }
    }
    for (; n >= 8; p += 8, n -= 8)
        mix(word_of(p));
    while (n > 0) {
        tail[tail_n++] = *p++;
        --n;
    }
}

uint64_t QdbJournalSum::value() const
{
    QdbJournalSum last = *this;
    unsigned char zeros[8] = {};
    if (last.tail_n > 0)
        last.add(zeros, static_cast<size_t>(8 - last.tail_n));
    uint64_t v = (std::rotl(last.h, 23) ^ length) * 0x9E3779B97F4A7C15ULL;
    return v ^ (v >> 31);
}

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
    // The check takes the bytes as they go out, in large pieces: those of the current
    // transaction, from its "B" on.
    long skip = std::clamp(buffer->sum_from - buffer->file_end, 0L, n);
    buffer->sum.add(buffer->pending.data() + skip, static_cast<size_t>(n - skip));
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

int qdb_journal_length_mark(QdbDatabase *db, long committed_length)
{
    QdbJournalBuffer *buffer = db->jbuf;
    if (!buffer)
        return 0;
    if (qdb_journal_write_out(db) != 0)
        return -1;
    QdbJournalSum with_length = buffer->sum;
    unsigned char length[4];
    qdb_put_int32(length, committed_length);
    with_length.add(length, 4);
    const uint64_t check = with_length.value();
    append_record(db, 1 + length_body + 4, [&](unsigned char *bytes) {
        bytes[0] = 'L';
        std::memcpy(bytes + 1, length, 4);
        put_check(bytes + 5, check);
    });
    if (qdb_journal_sync(db) != 0) {
        db->broken = 1;
        return qdb_set_error(QDB_EOPEN);
    }
    return 0;
}

int qdb_journal_sync(QdbDatabase *db)
{
    QdbJournalBuffer *buffer = db->jbuf;
    if (buffer && !buffer->directory_synced) {
        // The journal made at open must be found under its name after a power cut.
        qdb_sync_directory(db->path);
        buffer->directory_synced = true;
    }
    if (qdb_journal_write_out(db) != 0 || qdb_sync_file(db->journal) != 0)
        return -1;
    return 0;
}

void qdb_journal_check(QdbDatabase *db)
{
    if (!db->jbuf)
        return;
    if (qdb_journal_write_out(db) != 0)
        return; // the handle is broken: the commit fails
    const long covered = db->journal_end - db->journal_begin;
    const uint64_t check = db->jbuf->sum.value();
    append_record(db, 1 + check_body + 4, [&](unsigned char *bytes) {
        bytes[0] = 'K';
        qdb_put_int32(bytes + 1, covered);
        put_check(bytes + 5, check);
    });
}

void qdb_journal_drop_records(QdbDatabase *db)
{
    QdbJournalBuffer *buffer = db->jbuf;
    const long after_begin = db->journal_begin + 5; // the "B" record's end
    if (!buffer || db->broken || buffer->redo_pending || db->journal_end <= after_begin ||
        buffer->file_end < after_begin)
        return;
    if (buffer->file_end > after_begin && kw_truncate(db->journal, after_begin) != 0) {
        kw_clear_error(db->journal); // they only stay
        return;
    }
    buffer->pending.clear();
    buffer->file_end = db->journal_end = after_begin;
    db->statement_begin = std::min(db->statement_begin, db->journal_begin);
    // The check starts again from the "B" alone.
    unsigned char begin[5] = {'B'};
    qdb_put_int32(begin + 1, db->journal_begin);
    buffer->sum.reset();
    buffer->sum.add(begin, 5);
    buffer->sum_from = after_begin;
}

int qdb_journal_checkpoint(QdbDatabase *db)
{
    QdbJournalBuffer *buffer = db->jbuf;
    if (!buffer || buffer->redo_pending || db->broken || buffer->file_end < header_length ||
        db->journal_end == header_length)
        return 0;
    // The records gathered since the last write out are as useless as the rest.
    if (kw_truncate(db->journal, header_length) != 0) {
        kw_clear_error(db->journal); // it only stays longer
        return 0;
    }
    buffer->pending.clear();
    buffer->file_end = header_length;
    db->journal_end = db->journal_begin = db->statement_begin = header_length;
    buffer->sum.reset();
    buffer->sum_from = header_length;
    return 0;
}

int qdb_journal_recover(KFILE *journal, KFILE *file, bool apply, bool *differs)
{
    *differs = false;
    long size = kw_size(journal);
    JournalWindow window(journal, size, 1L << 20);
    const unsigned char *head = size >= header_length ? window.at(0, header_length) : nullptr;
    if (!head || std::memcmp(head, journal_magic, header_length) != 0)
        return 0; // no header (a header of zeros included): nothing was committed here
    std::map<long, long> images; // block position, journal offset of its latest image
    QdbJournalSum sum;
    long begun = -1;      // where the transaction's "B" is
    bool checked = false; // its "K" matched
    long committed_length = -1; // its "L": the file's length before it wrote new blocks
    for (long at = header_length;;) {
        const unsigned char *fields = window.at(at, 1);
        if (!fields)
            break;
        int kind = fields[0];
        long body; // bytes between the kind byte and the self-position
        long target = 0;
        int length = 0;
        if (is_mark(kind)) {
            body = 0;
        } else if (kind == 'A') {
            body = 4;
        } else if (kind == 'F') {
            body = 8;
        } else if (kind == 'K') {
            body = check_body;
        } else if (kind == 'L') {
            body = length_body;
        } else if (kind == 'I' || kind == 'M' || kind == 'U' || kind == 'D') {
            if (!(fields = window.at(at, 7)))
                break;
            target = qdb_decode_int32(fields + 1);
            length = qdb_decode_int16(fields + 5);
            if (length <= 0 || length > QDB_BLOCK_SIZE)
                break; // a torn tail: nothing after it was committed
            body = 6 + (kind == 'U' ? 2L * length : length);
        } else {
            break;
        }
        const long end = at + 1 + body + 4;
        const unsigned char *record = window.at(at, end - at);
        if (!record || qdb_decode_int32(record + (end - at) - 4) != at)
            break;
        if (kind == 'B') {
            sum.reset();
            images.clear();
            begun = at;
            checked = false;
            committed_length = -1;
        } else if (kind == 'L') {
            QdbJournalSum with_length = sum;
            with_length.add(record + 1, 4);
            if (begun < 0 || read_check(record + 5) != with_length.value())
                break;
            committed_length = qdb_decode_int32(record + 1);
        } else if (kind == 'K') {
            checked = begun >= 0 && qdb_decode_int32(record + 1) == at - begun && read_check(record + 5) == sum.value();
            if (!checked)
                break; // bytes of another transaction, or a torn write
        } else if (kind == 'M' && length == QDB_BLOCK_SIZE) {
            // A whole block: the image a commit logs. The small "M" records of counts and links
            // only describe changes these images hold.
            if (target < 0 || target % QDB_BLOCK_SIZE != 0 || target > 0x7FFFFC00L)
                return qdb_set_error(QDB_EBADFILE);
            images[target] = at + 7;
        } else if (kind == 'C' || kind == 'R') {
            if (!images.empty()) {
                if (!checked)
                    break; // images no check vouches for: nothing here was committed
                if (redo_images(window, file, images, apply, differs) != 0)
                    return -1;
            }
            images.clear();
            checked = false;
            committed_length = -1;
        }
        sum.add(record, static_cast<size_t>(end - at));
        at = end;
    }
    if (apply && *differs && qdb_sync_file(file) != 0)
        return qdb_set_error(QDB_EOPEN);
    // A transaction that did not commit may have written new blocks past the file's committed
    // length: they are cut off.
    if (apply && committed_length >= 3 * QDB_BLOCK_SIZE && committed_length % QDB_BLOCK_SIZE == 0 &&
        kw_size(file) > committed_length) {
        if (kw_truncate(file, committed_length) != 0 || qdb_sync_file(file) != 0)
            kw_clear_error(file); // the blocks past it only stay unused
    }
    return 0;
}

extern "C" {

int qdb_journal_begin(QdbDatabase *db)
{
    if (int state = mark_state(db))
        return state > 0 ? 0 : -1;
    db->journal_begin = db->journal_end;
    if (db->jbuf) {
        db->jbuf->sum.reset();
        db->jbuf->sum_from = db->journal_end;
    }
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
    db->jbuf->sum.reset();
    db->jbuf->sum_from = back;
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
    unsigned char len[2];
    if (qdb_put_int16_checked(len, length) != 0)
        return -1;
    const size_t n = static_cast<size_t>(length);
    const size_t size = 1 + 4 + 2 + (wants_old ? n : 0) + (wants_new ? n : 0) + 4;
    append_record(db, size, [&](unsigned char *bytes) {
        bytes[0] = static_cast<unsigned char>(kind);
        qdb_put_int32(bytes + 1, position);
        std::memcpy(bytes + 5, len, 2);
        unsigned char *p = bytes + 7;
        if (wants_old) {
            std::memcpy(p, old_bytes, n);
            p += n;
        }
        if (wants_new)
            std::memcpy(p, new_bytes, n);
    });
    return 0;
}

int qdb_journal_alloc(QdbDatabase *db, long block)
{
    if (!db || db->read_only || db->is_work || !db->journal)
        return 0;
    append_record(db, 9, [block](unsigned char *bytes) {
        bytes[0] = 'A';
        qdb_put_int32(bytes + 1, block);
    });
    return 0;
}

int qdb_journal_free_link(QdbDatabase *db, long link_position, long value)
{
    if (!db || db->read_only || db->is_work || !db->journal)
        return 0;
    append_record(db, 13, [&](unsigned char *bytes) {
        bytes[0] = 'F';
        qdb_put_int32(bytes + 1, link_position);
        qdb_put_int32(bytes + 5, value);
    });
    return 0;
}

} // extern "C"
