// Database files and journals: the bootstrap file and a fresh journal byte for byte, journal
// rotation, refusal of damaged headers, one handle a path, CREATE and DROP DATABASE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "qdb/store/store_internal.h"
#include "tests/qdb/store_support.h"
#include "vnt/qdb.h"
#include "vnt/sm_memory.h"

namespace {

using namespace store_test;
using test_support::read_file;
using test_support::write_file;

std::string i16(int v) { return std::string(reinterpret_cast<const char *>(qdb_encode_int16(v)), 2); }
std::string i32(long v) { return std::string(reinterpret_cast<const char *>(qdb_encode_int32(v)), 4); }
std::string name32(const std::string &n) { return n + std::string(32 - n.size(), '\0') + i16(0); }

// The new-database file built field by field from the documented layout.
std::string golden_new_database()
{
    std::string image(3072, '\0');
    std::string header = "QDB " + i16(1) + i16(1) + i16(0) + i16(1024) + i32(0) + i32(64);
    image.replace(0, header.size(), header);
    std::string systabs = i32(0) + i16(5);
    struct {
        const char *name;
        int ncols;
        long seek;
    } tabs[] = {{"systabs", 4, 64}, {"syscols", 4, 1024}, {"syskeys", 6, 0}, {"syskeycols", 4, 0}, {"sysrkeycols", 4, 0}};
    for (auto &t : tabs)
        systabs += std::string(1, '\0') + name32(t.name) + i16(0) + i16(0) + i16(t.ncols) + i16(0) + i32(t.seek) + i16(0);
    image.replace(64, systabs.size(), systabs);
    struct {
        const char *table, *column;
        int type, length;
    } cols[] = {{"systabs", "tname", 106, 32},     {"systabs", "ttype", 101, 2},        {"systabs", "ncols", 101, 2},
                {"systabs", "seek", 102, 4},        {"syscols", "tname", 106, 32},       {"syscols", "cname", 106, 32},
                {"syscols", "ctype", 101, 2},       {"syscols", "length", 101, 2},       {"syskeys", "tname", 106, 32},
                {"syskeys", "keyno", 102, 4},       {"syskeys", "resolved", 106, 1},     {"syskeys", "hasreflist", 106, 1},
                {"syskeys", "rtname", 106, 32},     {"syskeys", "keytype", 106, 1},      {"syskeycols", "tname", 106, 32},
                {"syskeycols", "keyno", 102, 4},    {"syskeycols", "position", 102, 4},  {"syskeycols", "cname", 106, 32},
                {"sysrkeycols", "tname", 106, 32},  {"sysrkeycols", "keyno", 102, 4},    {"sysrkeycols", "position", 102, 4},
                {"sysrkeycols", "cname", 106, 32}};
    for (int b = 0; b < 2; ++b) {
        std::string block = i32(b == 0 ? 2048 : 0) + i16(b == 0 ? 13 : 9);
        for (int i = b * 13; i < (b == 0 ? 13 : 22); ++i)
            block += std::string(1, '\0') + name32(cols[i].table) + name32(cols[i].column) + i16(cols[i].type) + i16(0) +
                     i16(cols[i].length) + i16(0);
        image.replace(static_cast<size_t>(1024 * (b + 1)), block.size(), block);
    }
    return image;
}

TEST(StoreFile, NewDatabaseIsTheBootstrapFile)
{
    TestDatabase t;
    qdb_clear_error();
    ASSERT_EQ(qdb_create_database(t.name.c_str(), t.prefix.c_str()), 0);
    std::string image = read_file(t.path());
    std::string golden = golden_new_database();
    EXPECT_EQ(image.size(), 3072u);
    EXPECT_EQ(image.substr(0, 18), golden.substr(0, 18));
    EXPECT_EQ(image, golden);
    // A second create of the same name is refused.
    EXPECT_EQ(qdb_create_database(t.name.c_str(), t.prefix.c_str()), -1);
    EXPECT_EQ(qdb_error(), QDB_EDBEXISTS);
}

TEST(StoreFile, FreshJournalAndRotation)
{
    TestDatabase t;
    ASSERT_EQ(qdb_create_database(t.name.c_str(), t.prefix.c_str()), 0);
    const std::string j1 = t.prefix + "j1" + t.name, j0 = t.prefix + "j0" + t.name;
    QdbDatabase *db = t.open();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(qdb_journal_begin(db), 0);
    std::string fresh = std::string("QDBJ\0\1\0\1", 8) + "B" + i32(8);
    EXPECT_EQ(read_file(j1), fresh);
    EXPECT_EQ(close_db(db), 0);
    std::string first = read_file(j1);
    db = t.open();
    ASSERT_NE(db, nullptr);
    qdb_journal_begin(db);
    EXPECT_EQ(read_file(j0), first);
    EXPECT_EQ(read_file(j1), fresh);
    EXPECT_EQ(close_db(db), 0);
    // Closed cleanly, the journal is cut back to its header: nothing in it to redo.
    EXPECT_EQ(read_file(j1), fresh.substr(0, 8));
}

// A disk file that counts the bytes read from the journal past its header.
struct CountingFile {
    KFILE head;
    KFILE *inner;
    long position;
};
long journal_record_bytes_read;

const KFILE_OPS &counting_ops()
{
    static const KFILE_OPS table = {
        [](KFILE *, int) { return -1; },
        [](KFILE *f) { return kw_mode(reinterpret_cast<CountingFile *>(f)->inner); },
        [](KFILE *f, void *b, long n) {
            auto *c = reinterpret_cast<CountingFile *>(f);
            long got = kw_read(c->inner, b, n);
            if (got > 0) {
                journal_record_bytes_read += std::max(0L, c->position + got - std::max(c->position, 8L));
                c->position += got;
            }
            return got;
        },
        [](KFILE *f, const void *b, long n) { return kw_write(reinterpret_cast<CountingFile *>(f)->inner, b, n); },
        [](KFILE *f, long o, int w) {
            auto *c = reinterpret_cast<CountingFile *>(f);
            long at = kw_seek(c->inner, o, w);
            if (at >= 0)
                c->position = at;
            return at;
        },
        [](KFILE *f) { return kw_size(reinterpret_cast<CountingFile *>(f)->inner); },
        [](KFILE *, int) { return 0; },
        [](KFILE *f) { return kw_flush(reinterpret_cast<CountingFile *>(f)->inner); },
        [](KFILE *f, int remove) { kw_close(reinterpret_cast<CountingFile *>(f)->inner, remove); },
        [](KFILE *, char *buffer) {
            std::snprintf(buffer, KW_NAME_MAX + 1, "%s", "*COUNTING*");
            return buffer;
        },
        [](KFILE *f, long length) { return kw_truncate(reinterpret_cast<CountingFile *>(f)->inner, length); },
        [](KFILE *, KFILE *) { return 0; },
    };
    return table;
}

// The disk, with the live journal read at open through a counting file.
KFILE *counting_opener(const char *path, int how)
{
    int flags = how == QDB_OPEN_READ ? 0 : how == QDB_OPEN_WRITE ? KF_WRITE : KF_WRITE | KF_CREATE;
    KFILE *inner = kw_disk_open(path, flags);
    std::string name = std::filesystem::path(path).filename().string();
    if (!inner || how != QDB_OPEN_READ || name.rfind("j1", 0) != 0)
        return inner;
    auto *file = static_cast<CountingFile *>(sm_zalloc(sizeof(CountingFile)));
    kw_file_init(&file->head, &counting_ops(), 12);
    file->inner = inner;
    return &file->head;
}

// A commit whose blocks are in the file, and a clean close, leave nothing in the journal to
// redo: the journal is cut back to its header, and the next open reads nothing past it.
TEST(StoreFile, NothingToRedoAfterACommitOrACleanClose)
{
    TestDatabase t;
    const std::string j1 = t.prefix + "j1" + t.name;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 3000)), 0);
    ASSERT_EQ(commit(db), 0);
    EXPECT_EQ(read_file(j1), std::string("QDBJ\0\1\0\1", 8) + "B" + i32(8));
    ASSERT_EQ(change_rows(db, "t", [](Row &row) { return row.id % 2 ? 2 : 0; }), 0);
    ASSERT_EQ(close_db(db), 0);
    EXPECT_EQ(read_file(j1).size(), 8u);
    QdbFileOpener previous = qdb_set_file_opener(counting_opener);
    journal_record_bytes_read = 0;
    db = t.open();
    qdb_set_file_opener(previous);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(journal_record_bytes_read, 0);
    qdb_journal_begin(db);
    EXPECT_EQ(read_rows(db, "t").size(), 1500u);
    close_db(db);
    // The count is real: the records of a journal are read.
    write_file(j1, std::string("QDBJ\0\1\0\1", 8) + "B" + i32(8) + "C" + i32(13));
    qdb_set_file_opener(counting_opener);
    journal_record_bytes_read = 0;
    db = t.open();
    qdb_set_file_opener(previous);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(journal_record_bytes_read, 10);
    close_db(db);
}

// The records of a journal from its header on, each as its kind and the position it names
// ("I", "M" and the like; 0 for marks).
std::vector<std::pair<char, long>> journal_records(const std::string &journal)
{
    std::vector<std::pair<char, long>> records;
    for (size_t at = 8; at + 5 <= journal.size();) {
        auto *p = reinterpret_cast<const unsigned char *>(journal.data()) + at;
        char kind = static_cast<char>(p[0]);
        size_t body = std::strchr("BCRbcr", kind) ? 0 : kind == 'A' ? 4 : kind == 'F' ? 8 : kind == 'K' ? 12 : 0;
        long position = body ? qdb_decode_int32(p + 1) : 0;
        if (std::strchr("IMUD", kind)) {
            size_t length = static_cast<size_t>(qdb_decode_int16(p + 5));
            body = 6 + (kind == 'U' ? 2 * length : length);
            position = qdb_decode_int32(p + 1);
        }
        records.emplace_back(kind, position);
        at += 1 + body + 4;
    }
    return records;
}

// Through the interface: a table created and two rows inserted. A catalog row is journalled
// after the count that takes it in, a table's row before it; the first row of a table brings
// its block ("A") and the table's first block position.
TEST(StoreFile, JournalRecordsOfARowAndOfACatalogRow)
{
    TestDatabase t;
    setenv("QDBDIR", t.prefix.c_str(), 1);
    auto run = [](QdbDatabase *on, const char *sql) {
        QdbStatement *statement = nullptr;
        int code = qdb_new_statement(on, &statement, "");
        if (code == 0)
            code = qdb_prepare(statement, sql);
        if (code == 0)
            code = qdb_execute(statement, nullptr);
        if (statement)
            qdb_free_statement(statement);
        return code;
    };
    QdbDatabase *system = nullptr, *db = nullptr;
    ASSERT_EQ(qdb_open(&system, "@SYSTEM"), 0);
    ASSERT_EQ(run(system, "CREATE DATABASE seq"), 0);
    ASSERT_EQ(qdb_open(&db, "seq"), 0);
    ASSERT_EQ(run(db, "CREATE TABLE seq_t (n INT, label CHAR(8))"), 0);
    ASSERT_EQ(run(db, "INSERT INTO seq_t VALUES (1, 'one')"), 0);
    ASSERT_EQ(run(db, "INSERT INTO seq_t VALUES (2, 'two')"), 0);
    ASSERT_EQ(qdb_journal_write_out(db), 0);
    auto records = journal_records(read_file(t.prefix + "j1seq"));
    std::string kinds;
    for (const auto &record : records)
        kinds += record.first;
    EXPECT_EQ(kinds, "BCBbMIMIMIcbAIMMcbIMc");
    // The counts: the systabs block's before its row, the table's block's after each row.
    ASSERT_EQ(records.size(), 21u);
    EXPECT_EQ(records[4].second, 64 + 4);
    const long block = records[12].second;
    EXPECT_EQ(records[13].second, block + 6);
    EXPECT_EQ(records[14].second, block + 4);
    EXPECT_EQ(records[18].second, records[13].second + 1 + (4 + 2) + (8 + 2));
    EXPECT_EQ(records[19].second, block + 4);
    EXPECT_EQ(qdb_close(db), 0);
}

TEST(StoreFile, DamagedHeadersAreRefused)
{
    struct Case {
        const char *what;
        long offset;
        std::string bytes;
    } cases[] = {
        {"magic", 0, "QDBX"},
        {"block size", 10, i16(512)},
        {"too short", -1, ""},
    };
    for (const Case &c : cases) {
        TestDatabase t;
        ASSERT_EQ(qdb_create_database(t.name.c_str(), t.prefix.c_str()), 0);
        std::string image = read_file(t.path());
        if (c.offset < 0)
            image.resize(100);
        else
            image.replace(static_cast<size_t>(c.offset), c.bytes.size(), c.bytes);
        write_file(t.path(), image);
        EXPECT_EQ(t.open(), nullptr) << c.what;
        EXPECT_EQ(qdb_error(), QDB_EBADFILE) << c.what;
    }
}

TEST(StoreFile, SecondOpenOfAPathIsRefused)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 3)), 0);
    EXPECT_EQ(t.open(), nullptr);
    EXPECT_EQ(qdb_error(), QDB_EOPEN);
    EXPECT_STREQ(qdb_context(), t.name.c_str());
    // The first handle's work goes on.
    ASSERT_EQ(commit(db), 0);
    EXPECT_EQ(read_rows(db, "t").size(), 3u);
    EXPECT_EQ(close_db(db), 0);
}

TEST(StoreFile, DropDatabase)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    qdb_clear_error();
    EXPECT_EQ(qdb_drop_database(t.name.c_str(), t.prefix.c_str()), -1);
    EXPECT_EQ(qdb_error(), QDB_EDBOPEN);
    EXPECT_EQ(close_db(db), 0);
    // Names that leave the folder are refused; a file that is no database is left alone.
    for (const char *name : {"../x", "a/b", "a\\b", "..", ""}) {
        qdb_clear_error();
        EXPECT_EQ(qdb_drop_database(name, t.prefix.c_str()), -1) << name;
    }
    write_file(t.prefix + "notes.txt", std::string(4000, 'x'));
    qdb_clear_error();
    EXPECT_EQ(qdb_drop_database("notes.txt", t.prefix.c_str()), -1);
    EXPECT_EQ(qdb_error(), QDB_EBADFILE);
    EXPECT_TRUE(std::filesystem::exists(t.prefix + "notes.txt"));
    qdb_clear_error();
    EXPECT_EQ(qdb_drop_database(t.name.c_str(), t.prefix.c_str()), 0);
    for (const char *prefix : {"", "j0", "j1", "jl"})
        EXPECT_FALSE(std::filesystem::exists(t.prefix + prefix + t.name)) << prefix;
}

} // namespace
