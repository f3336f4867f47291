/* The image store: how a transaction's changes are kept out of the database file until its
 * commit, and how the commit makes them durable.
 *
 * Reads of a block see its image when the transaction changed it, else the file. A commit:
 * 1. one "M" record a changed block (its whole new image) into the journal, then sync it;
 * 2. "C" (or "R" for a rollback, whose undo changed the images), then sync the journal: from
 *    here the transaction survives anything, since open redoes it;
 * 3. the images into the database file, then sync the file.
 * A failure before 2 is done leaves the file as it was (the handle is broken until the journal
 * drops the transaction); a failure after it is mended by the next open's redo, and until then
 * the images, read from the journal, stand for the file. */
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
    size_t slot = cache_slot(block);
    bool cached = !store->cached_at.empty() && store->cached_at[slot] == block;
    auto it = store->blocks.find(block);
    if (it != store->blocks.end()) {
        if (it->second.bytes)
            return it->second.bytes.get();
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
    // Past the committed end the file holds nothing of this transaction's: a new block.
    if (block >= store->file_size)
        return scratch;
    // The blocks that follow come in the same read: a table's chain mostly runs forward
    // through the file, so a scan makes one read a run of blocks rather than one a block.
    ensure_cache(store);
    unsigned char ahead[QdbImageStore::kReadAhead * QDB_BLOCK_SIZE];
    if (kw_seek(db->file, block, SEEK_SET) < 0) {
        qdb_set_error(QDB_EBADFILE);
        return nullptr;
    }
    long got = kw_read(db->file, ahead, std::min<long>(sizeof ahead, store->file_size - block));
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

// Writes the images held in memory into the journal as "M" records and lets them go.
int spill(QdbDatabase *db)
{
    QdbImageStore *store = db->images;
    for (auto &[block, entry] : store->blocks) {
        if (!entry.bytes)
            continue;
        std::string record(1, 'M');
        unsigned char field[4];
        qdb_put_int32(field, block);
        record.append(reinterpret_cast<char *>(field), 4);
        qdb_put_int16(field, QDB_BLOCK_SIZE);
        record.append(reinterpret_cast<char *>(field), 2);
        long bytes_at = db->journal_end + 7;
        record.append(reinterpret_cast<char *>(entry.bytes.get()), QDB_BLOCK_SIZE);
        qdb_put_int32(field, db->journal_end);
        record.append(reinterpret_cast<char *>(field), 4);
        qdb_journal_append(db, record);
        entry.journal_offset = bytes_at;
        entry.bytes.reset();
    }
    store->in_memory = 0;
    return qdb_journal_write_out(db);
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

int qdb_images_init(QdbDatabase *db)
{
    db->images = new (std::nothrow) QdbImageStore;
    if (!db->images)
        return qdb_set_error(QDB_ENOMEM);
    long size = kw_size(db->file);
    db->images->file_size = db->images->logical_size = size < 0 ? 0 : size;
    return 0;
}

// Lets every image of the transaction go: reads see the file again.
void qdb_images_drop(QdbDatabase *db)
{
    QdbImageStore *store = db->images;
    if (!store)
        return;
    store->blocks.clear();
    store->in_memory = 0;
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
        auto found = store->blocks.find(start);
        if (found == store->blocks.end() || !found->second.bytes) {
            if (store->in_memory >= QDB_IMAGES_IN_MEMORY && spill(db) != 0)
                return -1;
            std::unique_ptr<unsigned char[]> image(new (std::nothrow) unsigned char[QDB_BLOCK_SIZE]);
            if (!image)
                return qdb_set_error(QDB_ENOMEM);
            // From the spilled image or the file, before the entry exists.
            if (load_block(db, start, image.get()) != 0)
                return -1;
            auto &entry = store->blocks[start];
            entry.bytes = std::move(image);
            entry.journal_offset = -1;
            store->in_memory++;
            found = store->blocks.find(start);
        }
        std::memcpy(found->second.bytes.get() + offset, in, static_cast<size_t>(take));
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
    unsigned char field[4];
    std::string end_record(1, static_cast<char>(end_kind));
    if (!store || store->blocks.empty()) {
        qdb_put_int32(field, db->journal_end);
        end_record.append(reinterpret_cast<char *>(field), 4);
        qdb_journal_append(db, end_record);
        return qdb_journal_write_out(db);
    }
    // 1. Every image into the journal, then the journal onto the disk.
    if (spill(db) != 0 || qdb_sync_file(db->journal) != 0) {
        db->broken = 1;
        return qdb_set_error(QDB_EOPEN);
    }
    // 2. The end record, on the disk before the file is touched.
    qdb_put_int32(field, db->journal_end);
    end_record.append(reinterpret_cast<char *>(field), 4);
    qdb_journal_append(db, end_record);
    if (qdb_journal_write_out(db) != 0 || qdb_sync_file(db->journal) != 0) {
        db->broken = 1;
        return qdb_set_error(QDB_EOPEN);
    }
    // 3. The images into the file. A failure here loses nothing: the next open redoes them.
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
    store->in_memory = 0;
    store->file_size = store->logical_size;
    return 0;
}
