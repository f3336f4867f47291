// The built-in SQL engine against SQLite: visits (100,000 rows), patients (10,000) and doctors
// (100), the same rows in both, written and read through each one's own interface (qdb prepared
// once and bound per row). SQLite keeps its defaults: a rollback journal, synchronous FULL,
// automatic indexes; no CREATE INDEX. Both live in VNT_BENCH_DIR, on the disk under test.
//
// Cases: 100,000 inserts in one transaction; 1,000 transactions of one row; a three-table join
// with a condition; GROUP BY over the visits; ORDER BY over the visits; UPDATE and DELETE of
// half the visits (rolled back after each, outside the time). The counters give the
// engine allocator's peak bytes and the process's peak resident size.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qdb/qdb_alloc.h"
#include "vnt/qdb.h"

namespace {

namespace fs = std::filesystem;

// Later code leans on these sizes: ids run from 0 to one below their count, each patient gets 10
// visits and each doctor 1,000. The statements below hold literals such as did < 50, so a new
// kDoctors alone would no longer split the visits in halves. The row functions multiply in plain
// int: the largest product, 99,999 * 7919 = 791,892,081, fits 32 bits, but more than about 271,000
// visits would overflow.
constexpr int kVisits = 100000;
constexpr int kPatients = 10000;
constexpr int kDoctors = 100;

// An unset and an empty VNT_BENCH_DIR both mean the current directory, giving "./qdb". The result
// has no closing slash, so callers add their own.
std::string bench_dir()
{
    const char *dir = std::getenv("VNT_BENCH_DIR");
    std::string path = dir && *dir ? dir : ".";
    return path + "/qdb";
}

// The rows: visit i of patient i % 10,000 with doctor i % 100 and a fee.
int visit_patient(int i) { return (i * 7919) % kPatients; }
// 31 and 100 share no factor, so 100 visits in a row name each doctor once, in scattered order:
// visit 7 goes to doctor 217 % 100 = 17.
int visit_doctor(int i) { return (i * 31) % kDoctors; }
// Fees run from 0.5 to 199.5 in steps of 1, with 500 visits to each: visit 3 costs 111 + 0.5 =
// 111.5. Halves are exact in binary, so summing them brings in no rounding.
double visit_fee(int i) { return static_cast<double>((i * 37) % 200) + 0.5; }

// Called after the timing loop. The resident size is a high-water mark of the whole process
// (kilobytes on Linux) and never falls, so it includes what earlier cases used. The engine's own
// peak can be restarted, which the read and change cases do before their loops.
void counters(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
    state.counters["qdb_peak_bytes"] = static_cast<double>(qdb_alloc_peak());
}

// ---- qdb ----

struct Qdb {
    QdbDatabase *db = nullptr;
    std::string name;
    explicit Qdb(const std::string &file, bool fresh)
    {
        fs::create_directories(bench_dir());
        // Set before the opens below and for the whole process; the last argument replaces a value
        // left by an earlier user of the variable.
        setenv("QDBDIR", (bench_dir() + "/").c_str(), 1);
        name = file;
        QdbDatabase *system = nullptr;
        qdb_open(&system, "@SYSTEM");
        if (fresh) {
            // The result is ignored, as on a first run there may be no such database to drop.
            run_on(system, "DROP DATABASE '" + name + "'");
            run_on(system, "CREATE DATABASE '" + name + "'");
        }
        qdb_open(&db, name.c_str());
    }
    ~Qdb() { qdb_close(db); }
    // Runs one statement without binds. Each step is taken only while the code is still 0, so the
    // first failure is what the caller gets, and the statement is freed on either path.
    static int run_on(QdbDatabase *on, const std::string &sql)
    {
        QdbStatement *s = nullptr;
        int code = qdb_new_statement(on, &s, "");
        if (!code)
            code = qdb_prepare(s, sql.c_str());
        if (!code)
            code = qdb_execute(s, nullptr);
        if (s)
            qdb_free_statement(s);
        return code;
    }
    int run(const std::string &sql) { return run_on(db, sql); }
    void schema()
    {
        run("CREATE TABLE visits (id INT, pid INT, did INT, fee DOUBLE)");
        run("CREATE TABLE patients (id INT, name CHAR(20))");
        run("CREATE TABLE doctors (id INT, name CHAR(20))");
    }
    // Visits from..to, one prepared statement bound per row; a commit every `per` rows (0: none).
    void insert_visits(int from, int to, int per)
    {
        QdbStatement *s = nullptr;
        qdb_new_statement(db, &s, "insert");
        qdb_prepare(s, "INSERT INTO visits VALUES (:id, :pid, :did, :fee)");
        // The entries hold the addresses of the four locals, so the loop only assigns new values
        // and executes again. The locals must therefore outlive the last execute, and the lengths
        // 4 and 8 must match int and double.
        QdbColumnArray *binds = qdb_new_column_array(4);
        int id = 0, pid = 0, did = 0;
        double fee = 0;
        binds->entries[0] = {QDB_INTEGER, 4, &id, nullptr, "id"};
        binds->entries[1] = {QDB_INTEGER, 4, &pid, nullptr, "pid"};
        binds->entries[2] = {QDB_INTEGER, 4, &did, nullptr, "did"};
        binds->entries[3] = {QDB_DOUBLE, 8, &fee, nullptr, "fee"};
        for (int i = from; i < to; ++i) {
            id = i;
            pid = visit_patient(i);
            did = visit_doctor(i);
            fee = visit_fee(i);
            qdb_execute(s, binds);
            // Counted from the start of the range: with per = 1 each row is committed. With per =
            // 0, or for rows left after the last full batch, the commit is up to the caller.
            if (per && (i - from + 1) % per == 0)
                qdb_commit(db);
        }
        qdb_free_column_array(binds);
        qdb_free_statement(s);
    }
    // Fills patients or doctors with ids from 0 and names such as "patient42". It does not commit;
    // qdb_data does that once for all three tables.
    void insert_names(const char *table, int count, const char *prefix)
    {
        QdbStatement *s = nullptr;
        qdb_new_statement(db, &s, "names");
        qdb_prepare(s, (std::string("INSERT INTO ") + table + " VALUES (:id, :name)").c_str());
        QdbColumnArray *binds = qdb_new_column_array(2);
        int id = 0;
        char name[24];
        binds->entries[0] = {QDB_INTEGER, 4, &id, nullptr, "id"};
        binds->entries[1] = {QDB_CHAR, 20, name, nullptr, "name"};
        // The loop counter is itself the bound variable, so only the name has to be rewritten for
        // each row.
        for (id = 0; id < count; ++id) {
            std::snprintf(name, sizeof name, "%s%d", prefix, id);
            qdb_execute(s, binds);
        }
        qdb_free_column_array(binds);
        qdb_free_statement(s);
    }
    // Rows a query gives, fetched into typed targets.
    long count_rows(const char *sql)
    {
        QdbStatement *s = nullptr;
        qdb_new_statement(db, &s, "query");
        qdb_prepare(s, sql);
        qdb_execute(s, nullptr);
        // Described twice: the empty probe only learns the number of columns, then an array of
        // that size receives their types and lengths.
        QdbColumnArray probe{0, 0, nullptr};
        qdb_describe(s, &probe);
        QdbColumnArray *targets = qdb_new_column_array(probe.count);
        qdb_describe(s, targets);
        std::vector<std::vector<char>> buffers(static_cast<size_t>(probe.count), std::vector<char>(64));
        for (int i = 0; i < probe.count; ++i) {
            QdbColumnEntry &t = targets->entries[i];
            // Limits text to 40 bytes, well inside the 64-byte buffer given to each column. The
            // outer vector is not resized afterwards, so the pointers stored in the targets stay
            // valid during the fetches.
            if (t.type == QDB_CHAR)
                t.length = 40;
            t.value = buffers[static_cast<size_t>(i)].data();
        }
        long rows = 0;
        // Any nonzero answer ends the count, whether it means the end of the rows or an error.
        while (qdb_fetch(s, targets) == 0)
            ++rows;
        qdb_free_column_array(targets);
        qdb_free_statement(s);
        return rows;
    }
};

// The shared data set of the read cases, made once.
Qdb &qdb_data()
{
    // Built on the first call and never deleted. Callers fetch it before their timing loop, so the
    // load is not in any measured time.
    static Qdb *data = [] {
        auto *q = new Qdb("read.qdb", true);
        q->schema();
        q->insert_visits(0, kVisits, 0);
        q->insert_names("patients", kPatients, "patient");
        q->insert_names("doctors", kDoctors, "doctor");
        // Makes the loaded rows permanent. Without it the rollback in change_vnt would take them
        // away together with the change.
        qdb_commit(q->db);
        return q;
    }();
    return *data;
}

// ---- SQLite ----

struct Lite {
    sqlite3 *db = nullptr;
    explicit Lite(const std::string &file, bool fresh)
    {
        fs::create_directories(bench_dir());
        std::string path = bench_dir() + "/" + file;
        if (fresh) {
            fs::remove(path);
            // A rollback journal left by an interrupted run could otherwise be played back into
            // the new file by SQLite. Removing a file that does not exist is no error here.
            fs::remove(path + "-journal");
        }
        sqlite3_open(path.c_str(), &db);
    }
    // sqlite3_close refuses while statements are open, so the methods below finalize theirs before
    // they return.
    ~Lite() { sqlite3_close(db); }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    void schema()
    {
        exec("CREATE TABLE visits (id INTEGER, pid INTEGER, did INTEGER, fee REAL)");
        exec("CREATE TABLE patients (id INTEGER, name TEXT)");
        exec("CREATE TABLE doctors (id INTEGER, name TEXT)");
    }
    void insert_visits(int from, int to, int per)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO visits VALUES (?, ?, ?, ?)", -1, &s, nullptr);
        // With per = 0 the whole range is one transaction; without BEGIN, SQLite would commit each
        // row on its own.
        if (!per)
            exec("BEGIN");
        for (int i = from; i < to; ++i) {
            // BEGIN and COMMIT use the same count from the start of the range, so with per = 1
            // both fall on the same row. The number of rows must be a multiple of per, or the last
            // batch stays open.
            if (per && (i - from) % per == 0)
                exec("BEGIN");
            sqlite3_bind_int(s, 1, i);
            sqlite3_bind_int(s, 2, visit_patient(i));
            sqlite3_bind_int(s, 3, visit_doctor(i));
            sqlite3_bind_double(s, 4, visit_fee(i));
            sqlite3_step(s);
            // A statement that was stepped must be reset before it can take new values.
            sqlite3_reset(s);
            if (per && (i - from + 1) % per == 0)
                exec("COMMIT");
        }
        if (!per)
            exec("COMMIT");
        sqlite3_finalize(s);
    }
    void insert_names(const char *table, int count, const char *prefix)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, (std::string("INSERT INTO ") + table + " VALUES (?, ?)").c_str(), -1, &s, nullptr);
        exec("BEGIN");
        for (int id = 0; id < count; ++id) {
            char name[24];
            std::snprintf(name, sizeof name, "%s%d", prefix, id);
            sqlite3_bind_int(s, 1, id);
            // SQLITE_TRANSIENT makes SQLite copy the text, as the binding survives the reset while
            // the buffer ends with the loop pass.
            sqlite3_bind_text(s, 2, name, -1, SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        exec("COMMIT");
        sqlite3_finalize(s);
    }
    long count_rows(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        long rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Reads each column as text, numbers included, so that the cost of fetching the values
            // is part of the time; DoNotOptimize keeps the unused results from being dropped.
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(s, i));
            ++rows;
        }
        sqlite3_finalize(s);
        return rows;
    }
};

Lite &lite_data()
{
    // The SQLite twin of qdb_data, from the same row functions. No closing commit is needed, since
    // each insert method commits its own transaction.
    static Lite *data = [] {
        auto *l = new Lite("read.sqlite", true);
        l->schema();
        l->insert_visits(0, kVisits, 0);
        l->insert_names("patients", kPatients, "patient");
        l->insert_names("doctors", kDoctors, "doctor");
        return l;
    }();
    return *data;
}

// Each visit has exactly one patient and one doctor, so the condition on the fee alone sets the
// result: 20 fees from 180.5 to 199.5 with 500 visits each give 10,000 rows.
const char *const kJoin = "SELECT p.name, d.name, v.fee FROM visits v, patients p, doctors d "
                          "WHERE v.pid = p.id AND v.did = d.id AND v.fee > 180";
// Gives 100 rows, one for each doctor.
const char *const kGroup = "SELECT did, COUNT(*), SUM(fee) FROM visits GROUP BY did";
// Gives all 100,000 rows. 500 visits share each fee, and their order among themselves is left
// open.
const char *const kOrder = "SELECT id, fee FROM visits ORDER BY fee";
// This and the DELETE below touch 50 doctors of 1,000 visits each, so 50,000 rows apiece.
const char *const kUpdate = "UPDATE visits SET fee = fee + 1 WHERE did < 50";
const char *const kDelete = "DELETE FROM visits WHERE did >= 50";

// ---- the cases ----

void insert_100k_vnt(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            Qdb q("insert.qdb", true);
            q.schema();
            // The clock runs again before the inserts and until the block ends, so the commit and
            // the closing of the database are timed as well.
            state.ResumeTiming();
            q.insert_visits(0, kVisits, 0);
            qdb_commit(q.db);
        }
    }
    counters(state);
}
void insert_100k_sqlite(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Lite l("insert.sqlite", true);
        l.schema();
        state.ResumeTiming();
        l.insert_visits(0, kVisits, 0);
    }
}

void commits_1000_vnt(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Qdb q("commits.qdb", true);
        q.schema();
        // Commits the tables outside the time, so that the first timed commit carries only its own
        // row.
        qdb_commit(q.db);
        state.ResumeTiming();
        q.insert_visits(0, 1000, 1);
    }
}
void commits_1000_sqlite(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Lite l("commits.sqlite", true);
        l.schema();
        state.ResumeTiming();
        l.insert_visits(0, 1000, 1);
    }
}

// Data is any type with a count_rows taking the SQL text, here Qdb or Lite. Preparing the
// statement is timed along with running it. The row count goes into the output, where both sides
// should show the same number.
template <typename Data>
void query(benchmark::State &state, Data &data, const char *sql)
{
    long rows = 0;
    for (auto _ : state)
        rows = data.count_rows(sql);
    state.counters["rows"] = static_cast<double>(rows);
}

void join3_vnt(benchmark::State &state)
{
    Qdb &q = qdb_data();
    // Comes after qdb_data, so a load made by this very call does not count in the reported peak.
    qdb_alloc_reset_peak();
    query(state, q, kJoin);
    counters(state);
}
void join3_sqlite(benchmark::State &state) { query(state, lite_data(), kJoin); }
void group_by_vnt(benchmark::State &state)
{
    Qdb &q = qdb_data();
    qdb_alloc_reset_peak();
    query(state, q, kGroup);
    counters(state);
}
void group_by_sqlite(benchmark::State &state) { query(state, lite_data(), kGroup); }
void order_by_vnt(benchmark::State &state)
{
    Qdb &q = qdb_data();
    qdb_alloc_reset_peak();
    query(state, q, kOrder);
    counters(state);
}
void order_by_sqlite(benchmark::State &state) { query(state, lite_data(), kOrder); }

// One statement changing half the visits, undone after each run.
void change_vnt(benchmark::State &state, const char *sql)
{
    Qdb &q = qdb_data();
    qdb_alloc_reset_peak();
    for (auto _ : state) {
        if (q.run(sql) != 0)
            state.SkipWithError("the statement failed");
        state.PauseTiming();
        qdb_rollback(q.db);
        state.ResumeTiming();
    }
    counters(state);
}
void change_sqlite(benchmark::State &state, const char *sql)
{
    Lite &l = lite_data();
    for (auto _ : state) {
        // Without BEGIN, SQLite would commit the change at once and the ROLLBACK would have
        // nothing to undo, leaving the next pass with altered rows.
        l.exec("BEGIN");
        l.exec(sql);
        state.PauseTiming();
        l.exec("ROLLBACK");
        state.ResumeTiming();
    }
}
void update_vnt(benchmark::State &state) { change_vnt(state, kUpdate); }
void update_sqlite(benchmark::State &state) { change_sqlite(state, kUpdate); }
void delete_vnt(benchmark::State &state) { change_vnt(state, kDelete); }
void delete_sqlite(benchmark::State &state) { change_sqlite(state, kDelete); }

// The part after the slash is the side that bench_main.cpp pairs up under the same work name. Both
// sides get the same fixed number of iterations; the insert and commit cases run once, as each
// pass builds a whole new database.
BENCHMARK(insert_100k_vnt)->Name("qdb_insert_100k/vnt")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(insert_100k_sqlite)->Name("qdb_insert_100k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(commits_1000_vnt)->Name("qdb_commits_1000/vnt")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(commits_1000_sqlite)->Name("qdb_commits_1000/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(join3_vnt)->Name("qdb_join3/vnt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(join3_sqlite)->Name("qdb_join3/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(group_by_vnt)->Name("qdb_group_by/vnt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(group_by_sqlite)->Name("qdb_group_by/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(order_by_vnt)->Name("qdb_order_by/vnt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(order_by_sqlite)->Name("qdb_order_by/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(update_vnt)->Name("qdb_update_half/vnt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(update_sqlite)->Name("qdb_update_half/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(delete_vnt)->Name("qdb_delete_half/vnt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(delete_sqlite)->Name("qdb_delete_half/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
