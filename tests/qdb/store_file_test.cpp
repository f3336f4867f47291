// Database files and journals: the bootstrap file and a fresh journal byte for byte, journal
// rotation, refusal of damaged headers, one handle a path, CREATE and DROP DATABASE.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/qdb/store_support.h"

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
    EXPECT_EQ(close_db(db), 0);
    EXPECT_EQ(read_file(j1).substr(0, 13), fresh);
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
