/* The image store: how a transaction's changes are kept out of the database file until its
 * commit, and how the commit makes them durable.
 *
 * Reads of a block see its image when the transaction changed it, else the file. Images wait
 * in memory up to the transaction's memory; past it they go out early: a block the committed
 * file has into the journal ("M", the whole block), a new block past the committed end straight
 * into the file, where nothing committed refers to it (the first time, after an "L" record with
 * the committed length is synced, so an open after a crash cuts the file back). A commit:
 * 1. the images still held out the same way (a transaction that wrote no new block into the
 *    file yet puts its new blocks into the journal), the file synced when new blocks went
 *    there, then the "K" check of the transaction's records, "C" (or "R" for a rollback,
 *    whose undo changed the images), and the journal synced: from here the transaction
 *    survives anything, since open redoes it, and a sync cut short leaves a check that fails,
 *    so that open redoes nothing of it;
 * 2. the journal's images into the database file, then sync the file;
 * 3. the journal cut back to its header: its records are needed no more.
 * A failure before 1 is done leaves the committed file as it was (the handle is broken until
 * the journal drops the transaction and the file's new blocks are cut off); a failure after it
 * is mended by the next open's redo, and until then the images, read from the journal, stand
 * for the file (the journal is not cut back). */
#include <algorithm>
#include <cstring>
#include <new>

#include "qdb/store/store_internal.h"

namespace {

// The bytes of a block: its image, its cached copy, or `scratch` filled from the journal or
// the file. The answer points into the store, so a read takes only the bytes it wants rather
// than a copy of the whole block; it stays valid until the store changes.
void ensure_cache(QdbImageStore *store)
{
    if (store->cached_at.empty()) {
        store->cached_at.assign(QdbImageStore::kCachedBlocks, -1);
        store->cached_from.assign(QdbImageStore::kCachedBlocks, -1);
        store->cached.assign(static_cast<size_t>(QdbImageStore::kCachedBlocks) * QDB_BLOCK_SIZE, 0);
    }
}

size_t cache_slot(long block)
{
    return static_cast<size_t>(block / QDB_BLOCK_SIZE) % QdbImageStore::kCachedBlocks;
}

void cache_put(QdbImageStore *store, long block, long from, const unsigned char *bytes)
{
    ensure_cache(store);
    size_t s = cache_slot(block);
    store->cached_at[s] = block;
    store->cached_from[s] = from;
    std::memcpy(&store->cached[s * QDB_BLOCK_SIZE], bytes, QDB_BLOCK_SIZE);
}

// The bytes of a block: its image, its cached copy, or `scratch` filled from the journal or
// the file. The answer points into the store, so a read takes only the bytes it wants rather
// than a copy of the whole block; it stays valid until the store changes.
const unsigned char *block_bytes(QdbDatabase *db, long block, unsigned char *scratch)
{
    QdbImageStore *store = db->images;
    if (!store) {
        std::memset(scratch, 0, QDB_BLOCK_SIZE);
        if (kw_seek(db->file, block, SEEK_SET) < 0 || kw_read(db->file, scratch, QDB_BLOCK_SIZE) < 0) {
            qdb_set_error(QDB_EBADFILE);
            return nullptr;
        }
        return scratch;
    }
    if (block == store->last_block && store->last_bytes)
        return store->last_bytes;
    size_t slot = cache_slot(block);
    bool cached = !store->cached_at.empty() && store->cached_at[slot] == block;
    auto it = store->blocks.find(block);
    if (it != store->blocks.end()) {
        if (it->second.bytes) {
            store->last_block = block;
            store->last_bytes = it->second.bytes.get();
            return store->last_bytes;
        }
        // A spilled image: a large transaction touches the same few blocks (a table's first and
        // last, the header) again and again, so they are kept rather than read once a row.
        long from = it->second.journal_offset;
        if (cached && store->cached_from[slot] == from)
            return &store->cached[slot * QDB_BLOCK_SIZE];
        if (qdb_journal_read_at(db, from, scratch, QDB_BLOCK_SIZE) != 0)
            return nullptr;
        cache_put(store, block, from, scratch);
        return scratch;
    }
    if (cached && store->cached_from[slot] == -1)
        return &store->cached[slot * QDB_BLOCK_SIZE];
    std::memset(scratch, 0, QDB_BLOCK_SIZE);
    // Past the committed end the file holds only the new blocks written into it early; past
    // those, a block not in the store is one nothing wrote yet.
    const long readable = std::max(store->file_size, store->direct_end);
    if (block >= readable)
        return scratch;
    // The blocks that follow come in the same read: a table's chain mostly runs forward
    // through the file, so a scan makes one read a run of blocks rather than one a block.
    ensure_cache(store);
    unsigned char ahead[QdbImageStore::kReadAhead * QDB_BLOCK_SIZE];
    if (kw_seek(db->file, block, SEEK_SET) < 0) {
        qdb_set_error(QDB_EBADFILE);
        return nullptr;
    }
    long got = kw_read(db->file, ahead, std::min<long>(sizeof ahead, readable - block));
    if (got < 0) {
        qdb_set_error(QDB_EBADFILE);
        return nullptr;
    }
    std::memcpy(scratch, ahead, static_cast<size_t>(std::min<long>(got, QDB_BLOCK_SIZE)));
    for (long i = 0; (i + 1) * QDB_BLOCK_SIZE <= got; ++i)
        cache_put(store, block + i * QDB_BLOCK_SIZE, -1, ahead + i * QDB_BLOCK_SIZE);
    return scratch;
}

int load_block(QdbDatabase *db, long block, unsigned char *out)
{
    const unsigned char *bytes = block_bytes(db, block, out);
    if (!bytes)
        return -1;
    if (bytes != out)
        std::memcpy(out, bytes, QDB_BLOCK_SIZE);
    return 0;
}

void forget_cached_blocks(QdbImageStore *store)
{
    std::fill(store->cached_at.begin(), store->cached_at.end(), -1L);
}

// Writes the images held in memory out, in block order, and lets them go (their buffers kept
// for the next images): those of blocks the committed file has into the journal as "M"
// records, those of new blocks straight into the file (runs of neighbours in one write). A
// commit whose transaction wrote no new block into the file yet puts its few into the journal
// too: the file's length then needs no "L" record and no sync of its own.
int spill(QdbDatabase *db, bool at_commit)
{
    QdbImageStore *store = db->images;
    std::sort(store->held.begin(), store->held.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    std::string record;
    constexpr long run_limit = 64 * QDB_BLOCK_SIZE;
    store->run.resize(static_cast<size_t>(run_limit));
    long run_at = -1, run_length = 0;
    auto write_run = [&]() {
        long n = run_length;
        bool ok = n == 0 || (kw_seek(db->file, run_at, SEEK_SET) >= 0 && kw_write(db->file, store->run.data(), n) == n);
        if (ok && n > 0)
            store->direct_end = std::max(store->direct_end, run_at + n);
        run_length = 0;
        return ok;
    };
    // A write that fails leaves the images half out: the transaction cannot go on, and the
    // entries already let go must not be seen again.
    auto fail = [&]() {
        db->broken = 1;
        store->held.clear();
        store->in_memory = 0;
        store->last_block = -1;
        store->last_bytes = nullptr;
        return qdb_error() ? -1 : qdb_set_error(QDB_EOPEN);
    };
    for (auto &[block, entry] : store->held) {
        if (!entry->bytes)
            continue;
        if (block >= store->file_size && (!at_commit || store->direct_end > 0)) {
            // Before the transaction's first new block reaches the file, the journal holds the
            // file's committed length, on the disk: an open after a crash cuts the file back.
            if (store->direct_end == 0 && run_length == 0 && qdb_journal_length_mark(db, store->file_size) != 0)
                return fail();
            if (run_length > 0 && (block != run_at + run_length || run_length == run_limit) && !write_run())
                return fail();
            if (run_length == 0)
                run_at = block;
            std::memcpy(store->run.data() + run_length, entry->bytes.get(), QDB_BLOCK_SIZE);
            run_length += QDB_BLOCK_SIZE;
            // The file's copy is the block now: no cached copy of an older one may stand for it.
            size_t slot = cache_slot(block);
            if (!store->cached_at.empty() && store->cached_at[slot] == block)
                store->cached_at[slot] = -1;
            store->spare.push_back(std::move(entry->bytes));
            store->blocks.erase(block);
            continue;
        }
        record.assign(1, 'M');
        unsigned char field[4];
        qdb_put_int32(field, block);
        record.append(reinterpret_cast<char *>(field), 4);
        qdb_put_int16(field, QDB_BLOCK_SIZE);
        record.append(reinterpret_cast<char *>(field), 2);
        long bytes_at = db->journal_end + 7;
        record.append(reinterpret_cast<char *>(entry->bytes.get()), QDB_BLOCK_SIZE);
        qdb_put_int32(field, db->journal_end);
        record.append(reinterpret_cast<char *>(field), 4);
        qdb_journal_append(db, record);
        entry->journal_offset = bytes_at;
        store->spare.push_back(std::move(entry->bytes));
    }
    store->held.clear();
    store->in_memory = 0;
    store->last_block = -1;
    store->last_bytes = nullptr;
    if (!write_run() || qdb_journal_write_out(db) != 0)
        return fail();
    return 0;
}

// Copies every image of the store from the journal into the database file.
bool write_images(QdbDatabase *db)
{
    constexpr long kWindow = 64 * 1024;
    constexpr long kRun = 64; // blocks a write, at most
    std::vector<unsigned char> window(static_cast<size_t>(kWindow)), run(static_cast<size_t>(kRun * QDB_BLOCK_SIZE));
    long window_at = -1, window_length = 0;
    long run_at = -1, run_blocks = 0;
    const long journal_end = db->jbuf ? db->jbuf->file_end : 0;
    auto write_run = [&]() {
        long n = run_blocks * QDB_BLOCK_SIZE;
        bool ok = run_blocks == 0 ||
                  (kw_seek(db->file, run_at, SEEK_SET) >= 0 && kw_write(db->file, run.data(), n) == n);
        run_blocks = 0;
        return ok;
    };
    for (auto &[position, entry] : db->images->blocks) {
        long from = entry.journal_offset;
        if (window_at < 0 || from < window_at || from + QDB_BLOCK_SIZE > window_at + window_length) {
            window_length = std::min(kWindow, journal_end - from);
            if (window_length < QDB_BLOCK_SIZE || qdb_journal_read_at(db, from, window.data(), window_length) != 0)
                return false;
            window_at = from;
        }
        if (run_blocks == kRun || (run_blocks > 0 && position != run_at + run_blocks * QDB_BLOCK_SIZE))
            if (!write_run())
                return false;
        if (run_blocks == 0)
            run_at = position;
        std::memcpy(run.data() + run_blocks * QDB_BLOCK_SIZE, window.data() + (from - window_at), QDB_BLOCK_SIZE);
        ++run_blocks;
    }
    return write_run();
}

} // namespace

namespace {
size_t images_limit = (1L << 20) / QDB_BLOCK_SIZE;
}

size_t qdb_images_limit(void) { return images_limit; }

extern "C" void qdb_set_transaction_memory(long bytes)
{
    images_limit = static_cast<size_t>(std::max(16L, bytes / QDB_BLOCK_SIZE));
}

int qdb_images_init(QdbDatabase *db)
{
    db->images = new (std::nothrow) QdbImageStore;
    if (!db->images)
        return qdb_set_error(QDB_ENOMEM);
    long size = kw_size(db->file);
    db->images->file_size = db->images->logical_size = size < 0 ? 0 : size;
    return 0;
}

// Lets every image of the transaction go: reads see the file again, and the new blocks
// written into it early are cut off.
void qdb_images_drop(QdbDatabase *db)
{
    QdbImageStore *store = db->images;
    ++db->writes;
    if (!store)
        return;
    if (store->direct_end > store->file_size) {
        kw_clear_error(db->file);
        kw_truncate(db->file, store->file_size);
    }
    store->direct_end = 0;
    store->blocks.clear();
    store->held.clear();
    store->in_memory = 0;
    store->last_block = -1;
    store->last_bytes = nullptr;
    store->logical_size = store->file_size;
    forget_cached_blocks(store);
}

void qdb_images_free(QdbDatabase *db)
{
    delete db->images;
    db->images = nullptr;
}

extern "C" long qdb_db_size(QdbDatabase *db)
{
    if (db->images)
        return db->images->logical_size;
    long size = kw_size(db->file);
    return size < 0 ? 0 : size;
}

extern "C" int qdb_db_read(QdbDatabase *db, long position, void *bytes, long n)
{
    auto *out = static_cast<unsigned char *>(bytes);
    unsigned char block[QDB_BLOCK_SIZE];
    while (n > 0) {
        long start = position - position % QDB_BLOCK_SIZE;
        long offset = position - start;
        long take = std::min(n, QDB_BLOCK_SIZE - offset);
        const unsigned char *from = block_bytes(db, start, block);
        if (!from)
            return -1;
        std::memcpy(out, from + offset, static_cast<size_t>(take));
        out += take;
        position += take;
        n -= take;
    }
    return 0;
}

extern "C" int qdb_db_write(QdbDatabase *db, long position, const void *bytes, long n)
{
    ++db->writes;
    if (db->read_only)
        return qdb_set_error(QDB_EREADONLY);
    if (db->broken)
        return qdb_set_error(QDB_EOPEN);
    if (position < 0)
        return qdb_set_internal(20);
    QdbImageStore *store = db->images;
    if (!store) {
        // The work database: nothing to keep safe, written straight through.
        if (kw_seek(db->file, position, SEEK_SET) < 0 || kw_write(db->file, bytes, n) != n)
            return qdb_set_error(QDB_EOPEN);
        return 0;
    }
    auto *in = static_cast<const unsigned char *>(bytes);
    while (n > 0) {
        long start = position - position % QDB_BLOCK_SIZE;
        long offset = position - start;
        long take = std::min(n, QDB_BLOCK_SIZE - offset);
        if (start == store->last_block && store->last_bytes) {
            std::memcpy(store->last_bytes + offset, in, static_cast<size_t>(take));
            in += take;
            position += take;
            n -= take;
            continue;
        }
        auto found = store->blocks.find(start);
        if (found == store->blocks.end() || !found->second.bytes) {
            if (store->in_memory >= qdb_images_limit() && spill(db, false) != 0)
                return -1;
            std::unique_ptr<unsigned char[]> image;
            if (!store->spare.empty()) {
                image = std::move(store->spare.back());
                store->spare.pop_back();
            } else {
                image.reset(new (std::nothrow) unsigned char[QDB_BLOCK_SIZE]);
                if (!image)
                    return qdb_set_error(QDB_ENOMEM);
            }
            // From the spilled image or the file, before the entry exists.
            if (load_block(db, start, image.get()) != 0)
                return -1;
            auto &entry = store->blocks[start];
            entry.bytes = std::move(image);
            entry.journal_offset = -1;
            store->in_memory++;
            store->held.emplace_back(start, &entry);
            found = store->blocks.find(start);
        }
        std::memcpy(found->second.bytes.get() + offset, in, static_cast<size_t>(take));
        store->last_block = start;
        store->last_bytes = found->second.bytes.get();
        if (start + QDB_BLOCK_SIZE > store->logical_size)
            store->logical_size = start + QDB_BLOCK_SIZE;
        in += take;
        position += take;
        n -= take;
    }
    return 0;
}

int qdb_images_commit(QdbDatabase *db, int end_kind)
{
    QdbImageStore *store = db->images;
    QdbJournalBuffer *journal = db->jbuf;
    unsigned char field[4];
    std::string end_record(1, static_cast<char>(end_kind));
    if (!store || (store->blocks.empty() && store->held.empty() && store->direct_end == 0)) {
        qdb_put_int32(field, db->journal_end);
        end_record.append(reinterpret_cast<char *>(field), 4);
        qdb_journal_append(db, end_record);
        if (qdb_journal_write_out(db) != 0)
            return -1;
        // Marks alone need no redo: the journal is cut back only to keep it small.
        if (db->journal_end > 64 * 1024)
            qdb_journal_checkpoint(db);
        return 0;
    }
    // Nothing of the transaction went out yet: its undo records, ended with it, are dropped,
    // and the journal synced below holds its images alone.
    if (store->held.size() == store->blocks.size() && store->direct_end == 0)
        qdb_journal_drop_records(db);
    // 1. Every image out: new blocks into the file, which is synced, the others into the
    //    journal; then the check of the transaction's bytes, the end record, and the journal
    //    onto the disk: from here the transaction survives anything.
    if (spill(db, true) != 0 || (store->direct_end > 0 && qdb_sync_file(db->file) != 0)) {
        db->broken = 1;
        return qdb_set_error(QDB_EOPEN);
    }
    qdb_journal_check(db);
    qdb_put_int32(field, db->journal_end);
    end_record.append(reinterpret_cast<char *>(field), 4);
    qdb_journal_append(db, end_record);
    if (qdb_journal_sync(db) != 0) {
        db->broken = 1;
        return qdb_set_error(QDB_EOPEN);
    }
    if (journal)
        journal->redo_pending = true;
    // 2. The images into the file. A failure here loses nothing: the next open redoes them.
    forget_cached_blocks(store);
    // The commit stands whatever happens here: the images, now in the journal, keep serving reads
    // and go into the file again at the next commit. The journal is read a window at a time
    // (the images of neighbouring blocks mostly lie side by side there) and blocks that follow
    // each other go into the file in one write.
    if (!write_images(db)) {
        kw_clear_error(db->file);
        return 0;
    }
    if (qdb_sync_file(db->file) != 0) {
        kw_clear_error(db->file);
        return 0;
    }
    store->blocks.clear();
    store->held.clear();
    store->in_memory = 0;
    store->last_block = -1;
    store->last_bytes = nullptr;
    store->file_size = store->logical_size;
    store->direct_end = 0;
    // 3. Nothing in the journal is needed any more: it is cut back (a checkpoint).
    if (journal)
        journal->redo_pending = false;
    return qdb_journal_checkpoint(db);
}
