// What the storage rooms share among themselves and nobody else uses: the image store of an
// open transaction, the journal's gathering buffer, and the hooks between rooms.
#pragma once

#include <cstdint>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "qdb/store/qdb_store.h"

// The changed blocks of the open transaction, by block position. An image lives in memory, or,
// once more than the transaction's memory holds (qdb_set_transaction_memory), goes out early:
// the image of a block the committed file has into the journal as an "M" record
// (journal_offset: where its 1024 bytes start), that of a block past the committed end straight
// into the file, where nothing committed refers to it (its entry then goes). Memory stays
// bounded: the images it holds, and one small entry a changed block of the committed file.
size_t qdb_images_limit(void);

struct QdbImageStore {
    struct Entry {
        std::unique_ptr<unsigned char[]> bytes;
        long journal_offset = -1;
    };
    std::map<long, Entry> blocks;
    size_t in_memory = 0;
    // The entries whose image is in memory (what a spill writes), and buffers a spill freed.
    std::vector<std::pair<long, Entry *>> held;
    std::vector<std::unique_ptr<unsigned char[]>> spare;
    std::vector<unsigned char> run; // new blocks gathered for one write into the file
    // The image written or read last, while it is held in memory: a row at a time goes to the
    // same block again and again.
    long last_block = -1;
    unsigned char *last_bytes = nullptr;
    long file_size = 0;    // size of the file as committed
    long logical_size = 0; // with the blocks this transaction added
    long direct_end = 0;   // end of the new blocks written straight into the file (0: none)
    // Blocks read from the file as committed, direct-mapped by position: a scan reads each
    // block once rather than once a row. Only a commit writes the file, and it forgets them.
    static constexpr int kCachedBlocks = 64;
    static constexpr int kReadAhead = 16; // blocks a read from the file brings, at most
    // A slot may also hold a spilled image: cached_from is then the journal offset it was read
    // from (-1: the file's copy), so a block spilled again at another offset is never mistaken.
    std::vector<long> cached_at;
    std::vector<long> cached_from;
    std::vector<unsigned char> cached;
};

// A running check of journal bytes (64 bits, order-sensitive): a commit's "K" record holds the
// check of everything from its "B" on, so that open redoes only a transaction whose records all
// reached the disk, never one patched together from a torn write and an older transaction's
// bytes at the same offsets (the journal is cut back and written again after each checkpoint).
struct QdbJournalSum {
    uint64_t h = 0;
    uint64_t length = 0;
    unsigned char tail[8] = {};
    int tail_n = 0;
    void reset() { *this = QdbJournalSum{}; }
    void add(const void *bytes, size_t n);
    uint64_t value() const;
};

struct QdbJournalBuffer {
    std::string pending;    // records gathered, not yet written
    long file_end = 0;      // end of what is written to the journal file
    QdbJournalSum sum;      // of the bytes written from sum_from (the current "B") on
    long sum_from = 0;
    // The journal holds a committed transaction whose blocks may not all be in the file yet (a
    // failed write after its "C"): it must not be cut back until a later commit writes them.
    bool redo_pending = false;
    bool directory_synced = false; // the new journal's name is on the disk
};

// Journal gathering (journal.cpp).
void qdb_journal_append(QdbDatabase *db, const std::string &record);
int qdb_journal_write_out(QdbDatabase *db);
// Walks a live journal and redoes (apply) or compares the images of every transaction that
// ends in a checked "K" and "C" or "R". 0, or -1 with error 18 for a damaged record; *differs
// tells whether the file lacked any of them.
int qdb_journal_recover(KFILE *journal, KFILE *file, bool apply, bool *differs);
// Appends the "K" record of the transaction begun at the last "B".
void qdb_journal_check(QdbDatabase *db);
// Appends an "L" record (the file's committed length, and the check of the transaction's bytes
// with it) and syncs the journal: 0 or -1.
int qdb_journal_length_mark(QdbDatabase *db, long committed_length);
// Writes out what is gathered and syncs the journal (its name made durable first): 0 or -1.
int qdb_journal_sync(QdbDatabase *db);
// Cuts the journal back to the transaction's "B": once it ends, its records are needed no more,
// and a commit whose images are all in memory syncs them alone.
void qdb_journal_drop_records(QdbDatabase *db);
// Cuts the journal back to its header once nothing in it is needed (a checkpoint): 0 or -1.
int qdb_journal_checkpoint(QdbDatabase *db);
// Reads n bytes of the journal file at an offset; 0 or -1.
int qdb_journal_read_at(QdbDatabase *db, long offset, void *bytes, long n);

// Images (images.cpp).
// Ends a transaction durably with "C" or "R" (see qdb_store.h); 0 or -1.
int qdb_images_commit(QdbDatabase *db, int end_kind);
void qdb_images_free(QdbDatabase *db);
void qdb_images_drop(QdbDatabase *db);
int qdb_images_init(QdbDatabase *db);

// Tables (catalog.cpp): write every cached buffer of the database into the store, and forget
// what the buffers hold (after an undo changed blocks under them).
int qdb_flush_tables(QdbDatabase *db);
void qdb_forget_buffers(QdbDatabase *db);

// Directory of a path made durable (files.cpp).
void qdb_sync_directory(const char *path);

// Reading a 4-byte position checked to lie on a block boundary inside the file.
bool qdb_valid_block(QdbDatabase *db, long position);

// Writes bytes through the image store and into every table buffer that holds them, so the
// buffers never hold anything the store lacks.
int qdb_store_bytes(QdbDatabase *db, long position, const void *bytes, long n);
// Journals a change ("I", "M", "U" with old bytes, "D") and stores it.
int qdb_change(QdbDatabase *db, int kind, long position, const void *old_bytes, const void *new_bytes, int length);

// Walks the slots of a block chain, checking every link and count before use.
struct QdbChainCursor {
    QdbDatabase *db = nullptr;
    long block = 0;      // current block, 0 at the end
    int count = 0;       // slots used in it
    int slot = 0;        // next slot
    int row_length = 0;
    long links_left = 0; // a chain never has more blocks than the file
    unsigned char data[QDB_BLOCK_SIZE];
};
// Slots a block of rows of that length holds (the slot's end stays below the block's end).
int qdb_block_capacity(long block, int row_length);
int qdb_chain_start(QdbChainCursor &cursor, QdbDatabase *db, long first_block, int row_length);
// 1 with the next slot (position and bytes), 0 at the end, -1 on a damaged chain (error 18).
int qdb_chain_next(QdbChainCursor &cursor, long *position, const unsigned char **row);

// Row helpers (rows.cpp).
unsigned char *qdb_read_row(QdbDatabase *db, long position, QdbTable *table);
QdbTable *qdb_cached_tables(void);

// Catalog internals (catalog.cpp, scan.cpp).
extern "C" {
int qdb_insert_image(QdbTable *table, const unsigned char *row);
int qdb_create_table_typed(QdbDatabase *db, const char *name, const QdbColumnDef *columns, int column_count,
                           const QdbKeyDef *keys, int key_count, int ttype);
void qdb_release_tables_only(QdbDatabase *db);
void qdb_forget_table(QdbTable *table);
int qdb_table_in_use(QdbDatabase *db, const char *name);
}
extern "C" int qdb_drop_work_table(QdbDatabase *db, const char *name);

// Engine memory that outlives statements: from the engine's own pool.
inline void *qdb_engine_alloc(size_t size)
{
    qdb_pool_push(qdb_engine_pool());
    void *block = qdb_alloc(size);
    qdb_pool_pop();
    return block;
}

inline void qdb_append_int32(std::string &out, long value)
{
    unsigned char b[4];
    qdb_put_int32(b, value);
    out.append(reinterpret_cast<char *>(b), 4);
}
inline void qdb_append_int16(std::string &out, int value)
{
    unsigned char b[2];
    qdb_put_int16(b, value);
    out.append(reinterpret_cast<char *>(b), 2);
}
