// One case of the built-in engine's scale benchmark in a process of its own, the engine or
// SQLite (its C API, rollback journal, synchronous FULL), so that each figure's memory is the
// case's alone. bench/qdb_scale.sh runs the cases side by side and prints medians and ratios.
//   vnt_qdb_scale ENGINE CASE ROWS DIR
// ENGINE is vnt or sqlite; the database is DIR/scale-ROWS.qdb (or .sqlite). The cases:
//   insert  a new database, ROWS visits inserted in one transaction, committed, closed
//   reopen  opening the database insert left (closed cleanly)
//   order   SELECT id, fee FROM visits ORDER BY fee, every row fetched
//   lookup  SELECT id FROM visits WHERE pid = ?, 20 values, every row fetched (no index)
//   sum     SELECT SUM(id), SUM(pid * did) FROM visits (the answer is printed, not timed)
//   whole   SELECT MIN(fee), MAX(fee), SUM(fee), SUM(did), MIN(pid), MAX(did), COUNT(*) FROM visits:
//           the aggregates over the whole table, without GROUP BY (its answer is the detail)
//   grouped SELECT did, MIN(fee), MAX(fee), SUM(fee), COUNT(*) FROM visits GROUP BY did, every row
//           fetched
// Printed: "ENGINE CASE ROWS seconds peak_kb detail", peak_kb being how far the process's
// peak resident size rose during the case. VNT_QDB_TX_MEMORY and VNT_QDB_SORT_MEMORY set the
// engine's memory settings (bytes) for a case.
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vnt/qdb.h"

namespace {

namespace fs = std::filesystem;

int visit_patient(int i) { return (i * 7919) % 10000; }
int visit_doctor(int i) { return (i * 31) % 100; }
double visit_fee(int i) { return static_cast<double>((i * 37) % 200) + 0.5; }

long resident_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

long peak_kb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long file_size(const std::string &path)
{
    std::error_code error;
    auto size = fs::file_size(path, error);
    return error ? -1 : static_cast<long>(size);
}

struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long rss = resident_kb();
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    long rise() const { return peak_kb() - rss; }
};

// SUM(id) passes 2^31 past 65,536 rows, which the engine refuses (error 29): the sums here stay within.
const char *const kWholeTable = "SELECT MIN(fee), MAX(fee), SUM(fee), SUM(did), MIN(pid), MAX(did), COUNT(*) FROM visits";
const char *const kGrouped = "SELECT did, MIN(fee), MAX(fee), SUM(fee), COUNT(*) FROM visits GROUP BY did";

// A row of numbers as "answer=a,b,..." (null as NULL), so that both engines' answers show.
std::string answer_text(const std::vector<double> &values, const std::vector<short> &nulls)
{
    std::string text = "answer=";
    for (size_t i = 0; i < values.size(); ++i) {
        char number[64];
        std::snprintf(number, sizeof number, "%.10g", values[i]);
        text += (i ? "," : "") + (nulls[i] < 0 ? std::string("NULL") : std::string(number));
    }
    return text;
}

// ---- the engine ----

int run(QdbDatabase *db, const std::string &sql)
{
    QdbStatement *s = nullptr;
    int code = qdb_new_statement(db, &s, "");
    if (!code)
        code = qdb_prepare(s, sql.c_str());
    if (!code)
        code = qdb_execute(s, nullptr);
    if (s)
        qdb_free_statement(s);
    return code;
}

// Every row of a prepared and executed statement fetched; the count, and the first column of
// the last row in *last.
long fetch_all(QdbStatement *s, double *last = nullptr)
{
    QdbColumnArray probe{0, 0, nullptr};
    qdb_describe(s, &probe);
    QdbColumnArray *targets = qdb_new_column_array(probe.count);
    std::vector<double> values(static_cast<size_t>(probe.count));
    for (int i = 0; i < probe.count; ++i)
        targets->entries[i] = {QDB_DOUBLE, 8, &values[static_cast<size_t>(i)], nullptr, ""};
    long rows = 0;
    while (qdb_fetch(s, targets) == 0)
        ++rows;
    if (last && !values.empty())
        *last = values[0];
    qdb_free_column_array(targets);
    return rows;
}

int vnt_case(const std::string &what, int rows, const std::string &dir)
{
    setenv("QDBDIR", (dir + "/").c_str(), 1);
    // VNT_QDB_TX_MEMORY: the transaction's memory in bytes, to compare settings.
    if (const char *memory = std::getenv("VNT_QDB_TX_MEMORY"))
        qdb_set_transaction_memory(std::atol(memory));
    // VNT_QDB_SORT_MEMORY: the memory of an ordered result, the same way.
    if (const char *memory = std::getenv("VNT_QDB_SORT_MEMORY"))
        qdb_set_sort_memory(std::atol(memory));
    const std::string name = "scale-" + std::to_string(rows) + ".qdb";
    const std::string journal = dir + "/j1" + name;
    QdbDatabase *db = nullptr;
    if (what == "insert") {
        QdbDatabase *system = nullptr;
        qdb_open(&system, "@SYSTEM");
        run(system, "DROP DATABASE '" + name + "'");
        if (run(system, "CREATE DATABASE '" + name + "'") || qdb_open(&db, name.c_str()) ||
            run(db, "CREATE TABLE visits (id INT, pid INT, did INT, fee DOUBLE)") || qdb_commit(db))
            return 1;
        Timer timer;
        QdbStatement *s = nullptr;
        qdb_new_statement(db, &s, "insert");
        qdb_prepare(s, "INSERT INTO visits VALUES (:id, :pid, :did, :fee)");
        QdbColumnArray *binds = qdb_new_column_array(4);
        int id = 0, pid = 0, did = 0;
        double fee = 0;
        binds->entries[0] = {QDB_INTEGER, 4, &id, nullptr, "id"};
        binds->entries[1] = {QDB_INTEGER, 4, &pid, nullptr, "pid"};
        binds->entries[2] = {QDB_INTEGER, 4, &did, nullptr, "did"};
        binds->entries[3] = {QDB_DOUBLE, 8, &fee, nullptr, "fee"};
        for (int i = 0; i < rows; ++i) {
            id = i;
            pid = visit_patient(i);
            did = visit_doctor(i);
            fee = visit_fee(i);
            if (qdb_execute(s, binds))
                return 1;
        }
        qdb_free_column_array(binds);
        qdb_free_statement(s);
        if (qdb_commit(db))
            return 1;
        double seconds = timer.seconds();
        long committed = file_size(journal);
        qdb_close(db);
        std::printf("vnt insert %d %.6f %ld journal_after_commit=%ld journal_after_close=%ld file=%ld\n", rows,
                    seconds, timer.rise(), committed, file_size(journal), file_size(dir + "/" + name));
        return 0;
    }
    if (what == "reopen") {
        Timer timer;
        if (qdb_open(&db, name.c_str()))
            return 1;
        double seconds = timer.seconds();
        long rise = timer.rise();
        qdb_close(db);
        std::printf("vnt reopen %d %.6f %ld\n", rows, seconds, rise);
        return 0;
    }
    if (qdb_open(&db, name.c_str()))
        return 1;
    Timer timer;
    long fetched = 0;
    double last = 0;
    QdbStatement *s = nullptr;
    qdb_new_statement(db, &s, "query");
    if (what == "order") {
        qdb_prepare(s, "SELECT id, fee FROM visits ORDER BY fee");
        qdb_execute(s, nullptr);
        fetched = fetch_all(s, &last);
    } else if (what == "lookup") {
        qdb_prepare(s, "SELECT id FROM visits WHERE pid = :pid");
        QdbColumnArray *binds = qdb_new_column_array(1);
        int pid = 0;
        binds->entries[0] = {QDB_INTEGER, 4, &pid, nullptr, "pid"};
        for (int k = 0; k < 20; ++k) {
            pid = k * 499;
            qdb_execute(s, binds);
            fetched += fetch_all(s);
        }
        qdb_free_column_array(binds);
    } else if (what == "whole" || what == "grouped") {
        int code = qdb_prepare(s, what == "whole" ? kWholeTable : kGrouped);
        if (code == 0)
            code = qdb_execute(s, nullptr);
        QdbColumnArray probe{0, 0, nullptr};
        qdb_describe(s, &probe);
        QdbColumnArray *targets = qdb_new_column_array(probe.count);
        std::vector<double> values(static_cast<size_t>(probe.count));
        std::vector<short> nulls(static_cast<size_t>(probe.count));
        for (int i = 0; i < probe.count; ++i)
            targets->entries[i] = {QDB_DOUBLE, 8, &values[static_cast<size_t>(i)], &nulls[static_cast<size_t>(i)], ""};
        while (code == 0 && (code = qdb_fetch(s, targets)) == 0)
            ++fetched;
        qdb_free_column_array(targets);
        qdb_free_statement(s);
        std::printf("vnt %s %d %.6f %ld rows=%ld error=%d %s\n", what.c_str(), rows, timer.seconds(), timer.rise(),
                    fetched, code == 6 ? 0 : code, what == "whole" ? answer_text(values, nulls).c_str() : "");
        qdb_close(db);
        return 0;
    } else if (what == "sum") {
        qdb_prepare(s, "SELECT SUM(id), SUM(pid * did) FROM visits");
        int code = qdb_execute(s, nullptr);
        QdbColumnArray *targets = qdb_new_column_array(2);
        double a = 0, b = 0;
        targets->entries[0] = {QDB_DOUBLE, 8, &a, nullptr, ""};
        targets->entries[1] = {QDB_DOUBLE, 8, &b, nullptr, ""};
        if (code == 0)
            code = qdb_fetch(s, targets);
        std::printf("vnt sum %d 0 0 error=%d sum_id=%.0f sum_products=%.0f\n", rows, code, a, b);
        qdb_free_column_array(targets);
        qdb_free_statement(s);
        qdb_close(db);
        return 0;
    } else {
        return 2;
    }
    qdb_free_statement(s);
    std::printf("vnt %s %d %.6f %ld rows=%ld\n", what.c_str(), rows, timer.seconds(), timer.rise(), fetched);
    qdb_close(db);
    return 0;
}

// ---- SQLite ----

long step_all(sqlite3_stmt *s)
{
    long rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            (void)sqlite3_column_double(s, i);
        ++rows;
    }
    return rows;
}

int sqlite_case(const std::string &what, int rows, const std::string &dir)
{
    const std::string path = dir + "/scale-" + std::to_string(rows) + ".sqlite";
    sqlite3 *db = nullptr;
    if (what == "insert") {
        fs::remove(path);
        fs::remove(path + "-journal");
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            return 1;
        sqlite3_exec(db, "CREATE TABLE visits (id INTEGER, pid INTEGER, did INTEGER, fee REAL)", nullptr, nullptr,
                     nullptr);
        Timer timer;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO visits VALUES (?, ?, ?, ?)", -1, &s, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < rows; ++i) {
            sqlite3_bind_int(s, 1, i);
            sqlite3_bind_int(s, 2, visit_patient(i));
            sqlite3_bind_int(s, 3, visit_doctor(i));
            sqlite3_bind_double(s, 4, visit_fee(i));
            if (sqlite3_step(s) != SQLITE_DONE)
                return 1;
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 1;
        double seconds = timer.seconds();
        sqlite3_close(db);
        std::printf("sqlite insert %d %.6f %ld file=%ld\n", rows, seconds, timer.rise(), file_size(path));
        return 0;
    }
    if (what == "reopen") {
        Timer timer;
        // SQLite reads its header on first use: the open and a first statement.
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "SELECT 1 FROM visits LIMIT 0", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 1;
        double seconds = timer.seconds();
        std::printf("sqlite reopen %d %.6f %ld\n", rows, seconds, timer.rise());
        sqlite3_close(db);
        return 0;
    }
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return 1;
    Timer timer;
    long fetched = 0;
    sqlite3_stmt *s = nullptr;
    if (what == "order") {
        sqlite3_prepare_v2(db, "SELECT id, fee FROM visits ORDER BY fee", -1, &s, nullptr);
        fetched = step_all(s);
    } else if (what == "lookup") {
        sqlite3_prepare_v2(db, "SELECT id FROM visits WHERE pid = ?", -1, &s, nullptr);
        for (int k = 0; k < 20; ++k) {
            sqlite3_bind_int(s, 1, k * 499);
            fetched += step_all(s);
            sqlite3_reset(s);
        }
    } else if (what == "whole" || what == "grouped") {
        sqlite3_prepare_v2(db, what == "whole" ? kWholeTable : kGrouped, -1, &s, nullptr);
        std::vector<double> values;
        std::vector<short> nulls;
        while (sqlite3_step(s) == SQLITE_ROW) {
            values.assign(static_cast<size_t>(sqlite3_column_count(s)), 0);
            nulls.assign(values.size(), 0);
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                values[static_cast<size_t>(i)] = sqlite3_column_double(s, i);
                nulls[static_cast<size_t>(i)] = sqlite3_column_type(s, i) == SQLITE_NULL ? -1 : 0;
            }
            ++fetched;
        }
        sqlite3_finalize(s);
        std::printf("sqlite %s %d %.6f %ld rows=%ld error=0 %s\n", what.c_str(), rows, timer.seconds(), timer.rise(),
                    fetched, what == "whole" ? answer_text(values, nulls).c_str() : "");
        sqlite3_close(db);
        return 0;
    } else if (what == "sum") {
        sqlite3_prepare_v2(db, "SELECT SUM(id), SUM(pid * did) FROM visits", -1, &s, nullptr);
        sqlite3_step(s);
        std::printf("sqlite sum %d 0 0 sum_id=%lld sum_products=%lld\n", rows,
                    static_cast<long long>(sqlite3_column_int64(s, 0)), static_cast<long long>(sqlite3_column_int64(s, 1)));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return 0;
    } else {
        return 2;
    }
    sqlite3_finalize(s);
    std::printf("sqlite %s %d %.6f %ld rows=%ld\n", what.c_str(), rows, timer.seconds(), timer.rise(), fetched);
    sqlite3_close(db);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: vnt_qdb_scale vnt|sqlite insert|reopen|order|lookup|sum|whole|grouped ROWS DIR\n");
        return 2;
    }
    const std::string engine = argv[1], what = argv[2], dir = argv[4];
    const int rows = std::atoi(argv[3]);
    fs::create_directories(dir);
    int code = engine == "vnt" ? vnt_case(what, rows, dir) : engine == "sqlite" ? sqlite_case(what, rows, dir) : 2;
    if (code)
        std::fprintf(stderr, "%s %s %d failed\n", engine.c_str(), what.c_str(), rows);
    return code;
}
