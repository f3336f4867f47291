// Processes that die: a child killed with SIGKILL at random moments while it runs transactions,
// and one stopped at each of its writes in turn. On reopen the database holds the rows of
// every transaction the child saw committed (and perhaps of the one in flight), nothing else,
// and takes the next transaction. Also: a second process's open is refused while one writes.
//
// VNT_QDB_KILL_ROUNDS sets how many kills the random test makes (default 12), for a longer run:
//   VNT_QDB_KILL_ROUNDS=500 ./tests/test_qdb --gtest_filter='StoreKill.*'
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "tests/qdb/store_support.h"
#include "tests/support/child_process.h"
#include "vnt/sm_memory.h"

namespace {

using namespace store_test;
using test_support::Channel;
using test_support::ChildProcess;

// Transaction i: inserts three rows; every fourth deletes the rows of transaction i - 2, every
// third raises the amounts of transaction i - 1; every fifth is rolled back.
bool rolled_back(int i) { return i % 5 == 0; }

int run_transaction(QdbDatabase *db, int i)
{
    std::vector<Row> rows;
    for (int k = 0; k < 3; ++k)
        rows.push_back({i * 10 + k, "k" + std::to_string(i), i + k * 0.5, false});
    if (int error = insert_rows(db, "t", rows))
        return error;
    if (int error = change_rows(db, "t", [&](Row &row) {
            int from = row.id / 10;
            if (i % 4 == 0 && from == i - 2)
                return 2;
            if (i % 3 == 0 && from == i - 1) {
                row.amount += 100;
                return 1;
            }
            return 0;
        }))
        return error;
    return rolled_back(i) ? rollback(db) : commit(db);
}

std::map<int, Row> state_after(int n)
{
    std::map<int, Row> rows;
    for (int i = 1; i <= n; ++i) {
        if (rolled_back(i))
            continue;
        for (int k = 0; k < 3; ++k)
            rows[i * 10 + k] = {i * 10 + k, "k" + std::to_string(i), i + k * 0.5, false};
        for (auto it = rows.begin(); it != rows.end();) {
            int from = it->first / 10;
            if (i % 4 == 0 && from == i - 2) {
                it = rows.erase(it);
                continue;
            }
            if (i % 3 == 0 && from == i - 1)
                it->second.amount += 100;
            ++it;
        }
    }
    return rows;
}

// A writes budget for the child that stops at a write: the process ends on the spot there.
long writes_left = -1;
struct Stopping {
    KFILE head;
    KFILE *inner;
};
const KFILE_OPS &stopping_ops()
{
    static const KFILE_OPS table = {
        [](KFILE *, int) { return -1; },
        [](KFILE *f) { return kw_mode(reinterpret_cast<Stopping *>(f)->inner); },
        [](KFILE *f, void *b, long n) { return kw_read(reinterpret_cast<Stopping *>(f)->inner, b, n); },
        [](KFILE *f, const void *b, long n) -> long {
            if (writes_left == 0)
                std::_Exit(3); // no destructors, nothing more written
            if (writes_left > 0)
                --writes_left;
            return kw_write(reinterpret_cast<Stopping *>(f)->inner, b, n);
        },
        [](KFILE *f, long o, int w) { return kw_seek(reinterpret_cast<Stopping *>(f)->inner, o, w); },
        [](KFILE *f) { return kw_size(reinterpret_cast<Stopping *>(f)->inner); },
        [](KFILE *, int) { return 0; },
        [](KFILE *f) {
            if (writes_left == 0)
                std::_Exit(3); // a sync counts as a step too
            return kw_disk_commit(reinterpret_cast<Stopping *>(f)->inner);
        },
        [](KFILE *f, int remove) { kw_close(reinterpret_cast<Stopping *>(f)->inner, remove); },
        [](KFILE *, char *buffer) {
            std::snprintf(buffer, KW_NAME_MAX + 1, "%s", "*STOPPING*");
            return buffer;
        },
        [](KFILE *f, long length) { return kw_truncate(reinterpret_cast<Stopping *>(f)->inner, length); },
        [](KFILE *, KFILE *) { return 0; },
    };
    return table;
}
KFILE *stopping_opener(const char *path, int how)
{
    int flags = how == QDB_OPEN_READ ? 0 : how == QDB_OPEN_WRITE ? KF_WRITE : KF_WRITE | KF_CREATE;
    KFILE *inner = kw_disk_open(path, flags);
    if (!inner)
        return nullptr;
    auto *file = static_cast<Stopping *>(sm_zalloc(sizeof(Stopping)));
    kw_file_init(&file->head, &stopping_ops(), 11);
    file->inner = inner;
    return &file->head;
}

// Child: prefix, name, first transaction, count, kill delay in microseconds (0 none), write
// budget (-1 none). Sends 'c' after every transaction ends, 'd' when all are done.
int transactions_child(Channel &parent, const std::vector<std::string> &arguments)
{
    const std::string prefix = arguments.at(0), name = arguments.at(1);
    const int first = std::stoi(arguments.at(2)), count = std::stoi(arguments.at(3));
    const long delay = std::stol(arguments.at(4));
    writes_left = std::stol(arguments.at(5));
    if (writes_left >= 0)
        qdb_set_file_opener(stopping_opener);
    if (delay > 0)
        std::thread([delay] {
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            std::raise(SIGKILL);
        }).detach();
    qdb_clear_error();
    QdbDatabase *db = qdb_open_database_files(name.c_str(), prefix.c_str());
    if (!db)
        return 2;
    qdb_journal_begin(db);
    for (int i = first; i < first + count; ++i) {
        if (run_transaction(db, i) != 0)
            return 4;
        parent.send('c');
    }
    close_db(db);
    parent.send('d');
    return 0;
}
[[maybe_unused]] const bool transactions_role = test_support::register_child_role("qdb_transactions", transactions_child);

// Reopens after a death: which of the two states (n or n + 1 transactions) the file holds, or
// -1 with a failure recorded.
int verify_after_death(TestDatabase &t, int n, const std::string &what)
{
    QdbDatabase *db = t.open();
    EXPECT_NE(db, nullptr) << what << ": error " << qdb_error();
    if (!db)
        return -1;
    qdb_journal_begin(db);
    int error = 0;
    auto rows = by_id(read_rows(db, "t", &error));
    close_db(db);
    EXPECT_EQ(error, 0) << what;
    if (rows == state_after(n))
        return n;
    if (rows == state_after(n + 1))
        return n + 1;
    ADD_FAILURE() << what << ": " << rows.size() << " rows, neither after " << n << " nor " << n + 1;
    return -1;
}

TEST(StoreKill, ChildKilledAtRandomMoments)
{
    const char *rounds_text = std::getenv("VNT_QDB_KILL_ROUNDS");
    const int rounds = rounds_text && *rounds_text ? std::atoi(rounds_text) : 12;
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(close_db(db), 0);
    std::mt19937 random(31);
    int done = 0; // transactions the database holds
    for (int round = 0; round < rounds; ++round) {
        long delay = std::uniform_int_distribution<long>(200, 60000)(random);
        ChildProcess child("qdb_transactions", {t.prefix, t.name, std::to_string(done + 1), "400",
                                                std::to_string(delay), "-1"});
        ASSERT_TRUE(child.started());
        int seen = 0, c;
        while ((c = child.channel().receive()) == 'c')
            ++seen;
        child.wait();
        int held = verify_after_death(t, done + seen, "round " + std::to_string(round));
        ASSERT_GE(held, 0);
        done = held;
    }
    // The next transaction works.
    db = t.open();
    ASSERT_NE(db, nullptr);
    qdb_journal_begin(db);
    EXPECT_EQ(run_transaction(db, done + 1), 0);
    EXPECT_EQ(by_id(read_rows(db, "t")), state_after(done + 1));
    close_db(db);
}

TEST(StoreKill, ChildStoppedAtEachWrite)
{
    for (long budget = 0;; ++budget) {
        TestDatabase t;
        QdbDatabase *db = t.create_with_table();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(run_transaction(db, 1), 0);
        ASSERT_EQ(close_db(db), 0);
        ChildProcess child("qdb_transactions", {t.prefix, t.name, "2", "3", "0", std::to_string(budget)});
        ASSERT_TRUE(child.started());
        int seen = 0, c;
        bool finished = false;
        while ((c = child.channel().receive()) > 0) {
            if (c == 'c')
                ++seen;
            finished = c == 'd';
        }
        int status = child.wait();
        EXPECT_TRUE(status == 3 || (finished && status == 0)) << budget << " " << status;
        int held = verify_after_death(t, 1 + seen, "stopped at write " + std::to_string(budget));
        ASSERT_GE(held, 0);
        db = t.open();
        ASSERT_NE(db, nullptr);
        qdb_journal_begin(db);
        EXPECT_EQ(run_transaction(db, held + 1), 0) << budget;
        close_db(db);
        if (finished)
            break;
        ASSERT_LT(budget, 400);
    }
}

// Child: tries to open the database; sends 'r' when refused with error 20 naming it, 'o' when
// it opened, 'x' otherwise.
int open_child(Channel &parent, const std::vector<std::string> &arguments)
{
    qdb_clear_error();
    QdbDatabase *db = qdb_open_database_files(arguments.at(1).c_str(), arguments.at(0).c_str());
    if (db) {
        parent.send('o');
        close_db(db);
    } else {
        parent.send(qdb_error() == QDB_EOPEN && arguments.at(1) == qdb_context() ? 'r' : 'x');
    }
    return 0;
}
[[maybe_unused]] const bool open_role = test_support::register_child_role("qdb_open", open_child);

TEST(StoreKill, SecondProcessIsRefused)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 5)), 0);
    {
        ChildProcess child("qdb_open", {t.prefix, t.name});
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.channel().receive(), 'r');
        EXPECT_EQ(child.wait(), 0);
    }
    ASSERT_EQ(commit(db), 0);
    EXPECT_EQ(by_id(read_rows(db, "t")), by_id(numbered_rows(1, 5)));
    ASSERT_EQ(close_db(db), 0);
    // Once closed, another process may open it.
    ChildProcess child("qdb_open", {t.prefix, t.name});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.channel().receive(), 'o');
    EXPECT_EQ(child.wait(), 0);
}

} // namespace
