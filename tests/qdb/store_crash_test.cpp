// Crash safety of the database: power cuts at every write and every sync of the database file
// and its journal (the library tests' power-cut file object under both, several sector subsets
// each), writes failing from the Nth byte (a full disk) during commits. After every cut the
// database must open, hold exactly the rows of the last commit before the cut or those of the
// commit in flight, and take a further transaction.
//
// VNT_QDB_POWER_CUT_TRANSACTIONS sets how many random transactions the sweep runs (default 8)
// and VNT_QDB_POWER_CUT_IMAGES how many images a cut just before a sync tries (default 8; an
// eighth of that before a write), for a longer run:
//   VNT_QDB_POWER_CUT_TRANSACTIONS=400 ./tests/test_qdb --gtest_filter='StoreCrash.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "tests/foundation/power_cut_file.h"
#include "tests/qdb/store_support.h"
#include "vnt/qdb.h"

namespace {

using namespace store_test;
using test_support::read_file;
using test_support::write_file;

long env_number(const char *name, long fallback)
{
    const char *text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

// Opens an image pair as the next start after a power cut would, and checks it.
std::string check_images(const std::string &db_image, const std::string &journal_image,
                         const std::vector<std::map<int, Row>> &accepted)
{
    TestDatabase t;
    write_file(t.path(), db_image);
    write_file(t.prefix + "j1" + t.name, journal_image);
    QdbFileOpener previous = qdb_set_file_opener(nullptr);
    std::string fault;
    QdbDatabase *db = t.open();
    if (!db) {
        fault = "does not open: error " + std::to_string(qdb_error());
    } else {
        qdb_journal_begin(db);
        int error = 0;
        auto rows = by_id(read_rows(db, "t", &error));
        if (error)
            fault = "reading fails: error " + std::to_string(error);
        else if (std::find(accepted.begin(), accepted.end(), rows) == accepted.end())
            fault = "holds " + std::to_string(rows.size()) + " rows, neither the old nor the new state";
        else if (insert_rows(db, "t", {{999999, "next", 1, false}}) != 0 || commit(db) != 0)
            fault = "the next transaction fails: error " + std::to_string(qdb_error());
        close_db(db);
    }
    qdb_set_file_opener(previous);
    return fault;
}

// The scenario the power-cut opener serves: the database's committed image and the two
// power-cut files while the database is open.
struct CutScenario {
    std::string db_path, journal_path, db_image;
    power_cut::State *db = nullptr, *journal = nullptr;
    std::mt19937 random{17};
    size_t images = 24;      // images of a cut just before a sync
    size_t write_images = 3; // of a cut before a write
    std::vector<std::pair<std::string, std::string>> pending; // images to check
    void collect(power_cut::State &trigger, size_t limit)
    {
        power_cut::State *other = &trigger == db ? journal : db;
        std::vector<std::string> mine, theirs;
        trigger.cuts(limit, random, [&](std::string_view v) { mine.emplace_back(v); });
        if (other)
            other->cuts(2, random, [&](std::string_view v) { theirs.emplace_back(v); });
        else
            theirs.emplace_back();
        for (const std::string &a : mine)
            for (const std::string &b : theirs)
                pending.emplace_back(&trigger == db ? a : b, &trigger == db ? b : a);
    }
    void watch(power_cut::State *state)
    {
        state->before_change = [this](power_cut::State &s) { collect(s, write_images); };
        state->before_flush = [this](power_cut::State &s) {
            if (!s.pending.empty())
                collect(s, images);
        };
    }
};
CutScenario *scenario;

KFILE *cut_opener(const char *path, int how)
{
    std::string name = path;
    if (name == scenario->db_path && how == QDB_OPEN_WRITE) {
        KFILE *file = power_cut::open(scenario->db_image, &scenario->db);
        scenario->watch(scenario->db);
        return file;
    }
    if (name == scenario->journal_path && how == QDB_OPEN_CREATE) {
        KFILE *file = power_cut::open("", &scenario->journal);
        scenario->watch(scenario->journal);
        return file;
    }
    return nullptr; // no live journal, no other file
}

// Runs `transactions` transactions (body(db, model, k) changes the database and the model of
// its rows) under the power-cut files, and checks every image a cut could leave on the way.
template <typename Body> void power_cuts(long transactions, Body body)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 50)), 0);
    ASSERT_EQ(commit(db), 0);
    std::map<int, Row> model = by_id(numbered_rows(1, 50));
    ASSERT_EQ(close_db(db), 0);

    CutScenario cut;
    cut.images = static_cast<size_t>(env_number("VNT_QDB_POWER_CUT_IMAGES", 8));
    cut.write_images = std::max<size_t>(2, cut.images / 8);
    cut.db_path = t.path();
    cut.journal_path = t.prefix + "j1" + t.name;
    cut.db_image = read_file(t.path());
    scenario = &cut;
    QdbFileOpener previous = qdb_set_file_opener(cut_opener);
    db = t.open();
    ASSERT_NE(db, nullptr);
    qdb_journal_begin(db);
    long checked = 0;
    for (long k = 0; k < transactions; ++k) {
        std::map<int, Row> before = model;
        ASSERT_EQ(body(db, model, k), 0);
        bool roll_back = k % 4 == 3;
        ASSERT_EQ(roll_back ? rollback(db) : commit(db), 0);
        if (roll_back)
            model = before;
        // Images taken from the start of this transaction to the end of its commit.
        std::vector<std::pair<std::string, std::string>> images;
        images.swap(cut.pending);
        qdb_set_file_opener(previous);
        for (const auto &[db_image, journal_image] : images) {
            std::string fault = check_images(db_image, journal_image, {before, model});
            ASSERT_EQ(fault, "") << "transaction " << k << ", image " << checked;
            ++checked;
        }
        qdb_set_file_opener(cut_opener);
        ASSERT_EQ(by_id(read_rows(db, "t")), model);
    }
    EXPECT_GT(checked, transactions * 4);
    close_db(db);
    qdb_set_file_opener(previous);
    scenario = nullptr;
}

TEST(StoreCrash, PowerCutAtEveryWriteAndSync)
{
    std::mt19937 random(23);
    int next_id = 1000;
    power_cuts(env_number("VNT_QDB_POWER_CUT_TRANSACTIONS", 8), [&](QdbDatabase *db, std::map<int, Row> &model, long) {
        return random_transaction(db, model, next_id, random);
    });
}

// Transactions larger than the memory a transaction keeps (their new blocks go into the file
// early, the others into the journal), all of one shape, so that each one's records land on
// the offsets where the last one's stood before the journal was cut back.
TEST(StoreCrash, PowerCutsOfTransactionsPastTheirMemory)
{
    qdb_set_transaction_memory(16 * 1024);
    struct Restore {
        ~Restore() { qdb_set_transaction_memory(1L << 20); }
    } restore;
    int next_id = 1000;
    power_cuts(std::max(2L, env_number("VNT_QDB_POWER_CUT_TRANSACTIONS", 8) / 3), [&](QdbDatabase *db,
                                                                                   std::map<int, Row> &model, long k) {
        std::vector<Row> rows;
        for (int i = 0; i < 35 * 24; ++i, ++next_id)
            rows.push_back({next_id, "p" + std::to_string(next_id % 1000), next_id * 0.5, false});
        if (int error = insert_rows(db, "t", rows))
            return error;
        for (const Row &r : rows)
            model[r.id] = r;
        // The rows of the first table blocks change too: images of blocks the file had.
        return change_rows(db, "t", [&](Row &row) {
            if (row.id > 60 || row.id % 3 != k % 3)
                return 0;
            row.amount += 1;
            model[row.id] = row;
            return 1;
        });
    });
}

// The journal is cut back after each commit and written again from its start. A power cut
// in the middle can leave the new transaction's first records, an image among them, before the
// last transaction's later records, "C" included, at the same offsets (two transactions of one
// shape): open must redo nothing of that mixture.
TEST(StoreCrash, HalfRewrittenJournalRedoesNothingOfTheNewTransaction)
{
    qdb_set_transaction_memory(16 * 1024);
    struct Restore {
        ~Restore() { qdb_set_transaction_memory(1L << 20); }
    } restore;
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 10)), 0);
    ASSERT_EQ(commit(db), 0);
    ASSERT_EQ(close_db(db), 0);
    CutScenario cut;
    cut.db_path = t.path();
    cut.journal_path = t.prefix + "j1" + t.name;
    cut.db_image = read_file(t.path());
    scenario = &cut;
    QdbFileOpener previous = qdb_set_file_opener(cut_opener);
    db = t.open();
    ASSERT_NE(db, nullptr);
    std::string synced; // the journal as its last sync left it
    cut.db->before_change = cut.db->before_flush = nullptr;
    cut.journal->before_change = nullptr;
    cut.journal->before_flush = [&](power_cut::State &s) { synced = s.current; };
    qdb_journal_begin(db);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(100, 35 * 24)), 0);
    ASSERT_EQ(commit(db), 0);
    const std::string last = synced, last_file = cut.db->current;
    ASSERT_NE(last.find('K'), std::string::npos);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(2000, 35 * 24)), 0);
    const std::string next = cut.journal->current, next_file = cut.db->current;
    close_db(db);
    qdb_set_file_opener(previous);
    scenario = nullptr;
    // The end of the new transaction's first image: the records up to there, then the last
    // transaction's from there on.
    long at = 8, cut_at = -1;
    while (cut_at < 0 && at + 7 <= static_cast<long>(next.size())) {
        auto *p = reinterpret_cast<const unsigned char *>(next.data()) + at;
        int kind = p[0];
        long body = std::strchr("BCRbcr", kind) ? 0 : kind == 'A' ? 4 : kind == 'F' ? 8 : -1;
        if (body < 0) {
            int length = qdb_decode_int16(p + 5);
            body = 6 + (kind == 'U' ? 2 * length : length);
            if (kind == 'M' && length == QDB_BLOCK_SIZE)
                cut_at = at + 1 + body + 4;
        }
        at += 1 + body + 4;
    }
    ASSERT_GT(cut_at, 0);
    ASSERT_LT(cut_at, static_cast<long>(last.size()));
    ASSERT_EQ(next.substr(0, 13), last.substr(0, 13));
    const std::string mixed = next.substr(0, static_cast<size_t>(cut_at)) + last.substr(static_cast<size_t>(cut_at));
    std::vector<Row> expected = numbered_rows(1, 10), added = numbered_rows(100, 35 * 24);
    expected.insert(expected.end(), added.begin(), added.end());
    for (const std::string *file : {&last_file, &next_file}) {
        for (const std::string *journal : {&last, &mixed}) {
            write_file(t.path(), *file);
            write_file(t.prefix + "j1" + t.name, *journal);
            db = t.open();
            ASSERT_NE(db, nullptr);
            qdb_journal_begin(db);
            int error = 0;
            EXPECT_EQ(by_id(read_rows(db, "t", &error)), by_id(expected)) << (journal == &last ? "last" : "mixed");
            EXPECT_EQ(error, 0);
            close_db(db);
        }
    }
}

// A process killed before its commit leaves new blocks written past the committed end: the
// next open cuts them off, and the rows are those of the last commit.
TEST(StoreCrash, KillBeforeCommitLeavesNoNewBlocks)
{
    qdb_set_transaction_memory(16 * 1024);
    struct Restore {
        ~Restore() { qdb_set_transaction_memory(1L << 20); }
    } restore;
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 100)), 0);
    ASSERT_EQ(commit(db), 0);
    ASSERT_EQ(close_db(db), 0);
    const std::string committed = read_file(t.path());
    CutScenario cut;
    cut.db_path = t.path();
    cut.journal_path = t.prefix + "j1" + t.name;
    cut.db_image = committed;
    scenario = &cut;
    QdbFileOpener previous = qdb_set_file_opener(cut_opener);
    db = t.open();
    ASSERT_NE(db, nullptr);
    cut.db->before_change = cut.db->before_flush = nullptr;
    cut.journal->before_change = cut.journal->before_flush = nullptr;
    qdb_journal_begin(db);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1000, 35 * 40)), 0);
    // What a kill leaves: everything written so far, nothing more.
    const std::string db_image = cut.db->current, journal_image = cut.journal->current;
    EXPECT_GT(db_image.size(), committed.size() + 20 * 1024); // the new blocks went out early
    close_db(db);
    qdb_set_file_opener(previous);
    scenario = nullptr;
    write_file(t.path(), db_image);
    write_file(t.prefix + "j1" + t.name, journal_image);
    db = t.open();
    ASSERT_NE(db, nullptr);
    qdb_journal_begin(db);
    EXPECT_EQ(by_id(read_rows(db, "t")), by_id(numbered_rows(1, 100)));
    EXPECT_EQ(qdb_db_size(db), static_cast<long>(committed.size()));
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(5000, 3)), 0);
    ASSERT_EQ(commit(db), 0);
    close_db(db);
}

// A disk file whose writes fail once a byte budget is spent, as on a full disk.
struct FullDisk {
    KFILE head;
    KFILE *inner;
};
long bytes_left;

const KFILE_OPS &full_disk_ops()
{
    static const KFILE_OPS table = {
        [](KFILE *, int) { return -1; },
        [](KFILE *f) { return kw_mode(reinterpret_cast<FullDisk *>(f)->inner); },
        [](KFILE *f, void *b, long n) { return kw_read(reinterpret_cast<FullDisk *>(f)->inner, b, n); },
        [](KFILE *f, const void *b, long n) -> long {
            if (bytes_left < n) {
                f->error = 28; // ENOSPC
                return -1;
            }
            bytes_left -= n;
            return kw_write(reinterpret_cast<FullDisk *>(f)->inner, b, n);
        },
        [](KFILE *f, long o, int w) { return kw_seek(reinterpret_cast<FullDisk *>(f)->inner, o, w); },
        [](KFILE *f) { return kw_size(reinterpret_cast<FullDisk *>(f)->inner); },
        [](KFILE *, int) { return 0; },
        [](KFILE *f) { return kw_disk_commit(reinterpret_cast<FullDisk *>(f)->inner); },
        [](KFILE *f, int remove) {
            kw_close(reinterpret_cast<FullDisk *>(f)->inner, remove);
        },
        [](KFILE *, char *buffer) {
            std::snprintf(buffer, KW_NAME_MAX + 1, "%s", "*FULL-DISK*");
            return buffer;
        },
        [](KFILE *f, long length) { return kw_truncate(reinterpret_cast<FullDisk *>(f)->inner, length); },
        [](KFILE *, KFILE *) { return 0; },
    };
    return table;
}

KFILE *full_disk_opener(const char *path, int how)
{
    int flags = how == QDB_OPEN_READ ? 0 : how == QDB_OPEN_WRITE ? KF_WRITE : KF_WRITE | KF_CREATE;
    KFILE *inner = kw_disk_open(path, flags);
    if (!inner)
        return nullptr;
    auto *file = static_cast<FullDisk *>(sm_zalloc(sizeof(FullDisk)));
    kw_file_init(&file->head, &full_disk_ops(), 10);
    file->inner = inner;
    return &file->head;
}

void full_disk_cases(int rows, long last_budget, long step);

TEST(StoreCrash, FullDiskDuringCommit)
{
    full_disk_cases(400, 40000, 997);
}

// The same with images going out before the commit (into the journal and, new blocks, into the
// file): a write that fails there breaks the transaction, which is then dropped whole.
TEST(StoreCrash, FullDiskWhileImagesGoOutEarly)
{
    qdb_set_transaction_memory(16 * 1024);
    struct Restore {
        ~Restore() { qdb_set_transaction_memory(1L << 20); }
    } restore;
    full_disk_cases(35 * 36, 160000, 4999);
}

void full_disk_cases(int rows, long last_budget, long step)
{
    // Budgets from the first byte of the transaction's writes to past its commit.
    for (long budget = 0; budget < last_budget; budget += budget < 200 ? 23 : step) {
        TestDatabase t;
        QdbDatabase *db = t.create_with_table();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 30)), 0);
        ASSERT_EQ(commit(db), 0);
        ASSERT_EQ(close_db(db), 0);
        std::map<int, Row> old_rows = by_id(numbered_rows(1, 30)), new_rows = old_rows;
        QdbFileOpener previous = qdb_set_file_opener(full_disk_opener);
        bytes_left = 1L << 30;
        db = t.open();
        ASSERT_NE(db, nullptr);
        qdb_journal_begin(db);
        bytes_left = budget;
        int error = insert_rows(db, "t", numbered_rows(100, rows));
        if (error == 0) {
            for (const Row &r : numbered_rows(100, rows))
                new_rows[r.id] = r;
            error = commit(db);
        }
        bytes_left = 1L << 30;
        close_db(db);
        qdb_set_file_opener(previous);
        db = t.open();
        ASSERT_NE(db, nullptr) << budget;
        qdb_journal_begin(db);
        auto rows = by_id(read_rows(db, "t"));
        if (error == 0)
            EXPECT_EQ(rows, new_rows) << budget;
        else
            EXPECT_TRUE(rows == old_rows || rows == new_rows) << budget << " error " << error;
        EXPECT_EQ(insert_rows(db, "t", numbered_rows(5000, 1)), 0);
        EXPECT_EQ(commit(db), 0);
        close_db(db);
    }
}

// Through the interface: a commit that cannot be written answers the journal's error (no
// success) and rolls back; while the disk is full every commit fails so, once it has room the
// same handle goes on, and a reopen shows the commits that succeeded.
TEST(StoreCrash, InterfaceCommitOnAFullDiskAnswersItsError)
{
    test_support::TempDir dir;
    setenv("QDBDIR", (dir.path() + "/").c_str(), 1);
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
    QdbDatabase *system = nullptr;
    ASSERT_EQ(qdb_open(&system, "@SYSTEM"), 0);
    ASSERT_EQ(run(system, "CREATE DATABASE full"), 0);
    QdbFileOpener previous = qdb_set_file_opener(full_disk_opener);
    bytes_left = 1L << 30;
    QdbDatabase *db = nullptr;
    ASSERT_EQ(qdb_open(&db, "full"), 0);
    ASSERT_EQ(run(db, "CREATE TABLE t (x INT)"), 0);
    ASSERT_EQ(run(db, "INSERT INTO t VALUES (1)"), 0);
    ASSERT_EQ(qdb_commit(db), 0);
    ASSERT_EQ(run(db, "INSERT INTO t VALUES (2)"), 0);
    bytes_left = 0;
    EXPECT_EQ(qdb_commit(db), QDB_EOPEN);
    EXPECT_EQ(run(db, "INSERT INTO t VALUES (3)"), 0); // gathered, not yet written
    EXPECT_EQ(qdb_commit(db), QDB_EOPEN);
    bytes_left = 1L << 30;
    ASSERT_EQ(qdb_rollback(db), 0);
    ASSERT_EQ(run(db, "INSERT INTO t VALUES (4)"), 0);
    ASSERT_EQ(qdb_commit(db), 0);
    EXPECT_EQ(qdb_close(db), 0);
    qdb_set_file_opener(previous);
    ASSERT_EQ(qdb_open(&db, "full"), 0);
    QdbStatement *count = nullptr;
    ASSERT_EQ(qdb_new_statement(db, &count, ""), 0);
    ASSERT_EQ(qdb_prepare(count, "SELECT x FROM t"), 0);
    ASSERT_EQ(qdb_execute(count, nullptr), 0);
    QdbColumnArray *target = qdb_new_column_array(1);
    int x = 0;
    target->entries[0] = {QDB_INTEGER, 4, &x, nullptr, ""};
    std::vector<int> found;
    while (qdb_fetch(count, target) == 0)
        found.push_back(x);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{1, 4}));
    qdb_free_column_array(target);
    qdb_free_statement(count);
    EXPECT_EQ(qdb_close(db), 0);
}

} // namespace
