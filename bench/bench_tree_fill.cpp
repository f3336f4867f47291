// The document tree's fill: 100,000 patient folders (the sample database with that many
// generated patients, the host's patients statement) read by the background fetch through
// unixODBC and SQLite's ODBC driver and inserted into the in-memory tree batch by batch, as the
// control's window does; against SQLite's own interface reading the same statement's rows as
// text. The counters give the time from the fill's start to its first batch message and the
// rows per second of the whole fill.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/tree/tree_control.h"
#include "controls/tree/tree_services_memory.h"
#include "controls/tree/tree_view_memory.h"
#include "tools/docdb/docdb_rows.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPatients = 100000;

// The database and the driver manager's ini files, made once in VNT_BENCH_DIR/tree.
const std::string &database()
{
    static const std::string file = [] {
        const char *dir = std::getenv("VNT_BENCH_DIR");
        const fs::path folder = fs::path(dir && *dir ? dir : ".") / "tree";
        fs::create_directories(folder);
        const std::string path = (folder / "vndocs.db").string();
        fs::remove(path);
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const std::string &statement : docdb_sql(docdb_make(1, kPatients)))
            sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::ofstream(folder / "odbcinst.ini") << "[SQLite3]\nDriver=" VNT_BENCH_SQLITE_ODBC "\n";
        std::ofstream(folder / "odbc.ini") << "[vnbench]\nDriver=SQLite3\nDatabase=" << path << "\n";
        setenv("ODBCSYSINI", folder.string().c_str(), 1);
        setenv("ODBCINI", (folder / "odbc.ini").string().c_str(), 1);
        return path;
    }();
    return file;
}

void fill_vnt(benchmark::State &state)
{
    database();
    MemoryTreeView tree;
    RecordingTreeServices services;
    TreeControlData control(tree, services);
    services.on_sql_request = [&control] { control.SqlInit(0, docdb_folder_statements()[0]); };
    control.Init("vnbench", "", "", "");
    if (!control.fetch_session().odbc_session_is_open()) {
        state.SkipWithError(("no connection: " + control.fetch_session().last_error()).c_str());
        return;
    }
    double first_ms = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        control.Requery();
        bool first = true;
        while (control.fill_running()) {
            FetchMessage message;
            if (!services.sink.take(&message, 60000)) {
                state.SkipWithError("no batch message within a minute");
                return;
            }
            if (first) {
                first_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                first = false;
            }
            TreeCommand command;
            command.wparam = kFetchBatchWparam;
            command.lparam = fetch_message_lparam(message);
            control.OnCommand(command);
        }
        rows = control.folder_list().size();
    }
    state.counters["first_message_ms"] = first_ms / static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

void fill_sqlite(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string sql = docdb_folder_statements()[0];
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<std::string> texts;
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        for (rows = 0; sqlite3_step(statement) == SQLITE_ROW; rows++)
            for (int i = 0; i < 4; i++) {
                const unsigned char *text = sqlite3_column_text(statement, i);
                texts.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
            }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(texts.data());
    }
    sqlite3_close(db);
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// One fill: the fetch waits 10 ms after every batch of 10 rows, so a fill takes close to two minutes.
BENCHMARK(fill_vnt)->Name("tree_fill_100000/vnt")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(fill_sqlite)->Name("tree_fill_100000/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
