// Library files: members written, rewritten, read and looked up, against SQLite (one table of
// name and content, default settings, one transaction per member) and against plain files (one
// file per member, written with an fsync each). Each side does the same work with the same
// 4 KB contents; the stores live in VNT_BENCH_DIR (default: the current folder), which should be
// on the disk under test.
//
// The CPU cost of a write as a library grows is measured apart, in a memory file system
// (/dev/shm) where a flush costs nothing: 100 members rewritten in a store of 100 members and
// in one of 10,000.
//
// The first lookup after opening a store of 100, 1,000 and 10,000 members (in memory too): what
// opening a library costs as its directory grows.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vnt/sm_kfile.h"
#include "vnt/sm_lib8.h"
#include "vnt/sm_library.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 1000;
constexpr long kContentSize = 4096;

// Zero padding keeps the names equally long up to 99999, for example member00042, so the name
// length does not vary with the store size.
std::string member_name(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "member%05d", i);
    return name;
}

const std::string &content()
{
    // Built once and returned by reference, so each write passes the same 4096 bytes and no time
    // goes into making them. The letters repeat every 26 bytes; the last byte, at 4095, is 'n'
    // because 4095 % 26 = 13.
    static const std::string data = [] {
        std::string s(kContentSize, '\0');
        for (long i = 0; i < kContentSize; i++)
            s[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
        return s;
    }();
    return data;
}

// A fresh folder for one benchmark's stores, below the disk folder or the memory folder.
std::string fresh_folder(bool memory, const std::string &name)
{
    std::string base;
    if (memory) {
        if (!fs::is_directory("/dev/shm"))
            return "";
        base = "/dev/shm";
    } else {
        const char *dir = std::getenv("VNT_BENCH_DIR");
        // A variable that is set but empty counts as unset; otherwise the path below would start
        // at the root folder.
        base = dir && *dir ? dir : ".";
    }
    // The process id keeps two runs at the same time apart, while the name separates benchmarks
    // and sides, as in ./vnt_bench_1234_write_vnt.
    std::string folder = base + "/vnt_bench_" + std::to_string(getpid()) + "_" + name;
    std::error_code ignored;
    // Leftovers under the same name are removed first, so a store never starts with old members.
    // Errors are ignored in both calls because the directory check below decides the result, and
    // an empty string reports failure.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    return fs::is_directory(folder) ? folder : "";
}

void remove_folder(const std::string &folder)
{
    std::error_code ignored;
    // An empty name is what fresh_folder returns on failure, so there is nothing to remove.
    if (!folder.empty())
        fs::remove_all(folder, ignored);
}

// --- The three stores behind one small interface ---------------------------------------------

class Store {
public:
    // Must be virtual: OpenStore and first_lookup delete stores through a Store pointer, and the
    // derived destructors are what close the library or database.
    virtual ~Store() = default;
    // True only when the whole content was accepted; fill stops at the first false.
    virtual bool write(const std::string &name, const std::string &data) = 0;
    // True only when a full kContentSize bytes came back, so a short read counts as a failure in
    // each of the stores.
    virtual bool read(const std::string &name, std::string *data) = 0;
    virtual bool exists(const std::string &name) = 0;
};

// Keeps one library open for the life of the object and opens and closes a member for each read or
// write. The constructor cannot return a failure, so callers must test ok() before using the
// store.
class LibraryStore : public Store {
public:
    // A new library, or (reading) the one already in the folder, as the runtime opens one.
    explicit LibraryStore(const std::string &folder, bool reading = false)
    {
        kw_lib_install();
        LibError error{};
        // Flags of 0 open the existing library for reading, which first_lookup uses; the other
        // flags allow creating it and writing members.
        library_ = kw_lib_open((folder + "/bench.lib").c_str(), reading ? 0 : KF_WRITE | KF_CREATE, &error);
    }
    ~LibraryStore() override
    {
        if (library_)
            kw_lib_close(library_);
    }
    bool ok() const { return library_ != nullptr; }
    bool write(const std::string &name, const std::string &data) override
    {
        // The size is given when the member is opened and must match what is written below; read
        // passes -1 in its place.
        KFILE *member = kw_lib_open_member(library_, name.c_str(), KF_WRITE | KF_CREATE,
                                           static_cast<long>(data.size()));
        if (!member)
            return false;
        bool written = kw_write(member, data.data(), static_cast<long>(data.size())) ==
                       static_cast<long>(data.size());
        kw_close(member, 0);
        LibError error{};
        // The library's error is asked for after the member is closed, so a failure it records
        // during the close also makes the write fail.
        return written && kw_lib_error(library_, &error) == 0;
    }
    bool read(const std::string &name, std::string *data) override
    {
        KFILE *member = kw_lib_open_member(library_, name.c_str(), 0, -1);
        if (!member)
            return false;
        data->resize(static_cast<size_t>(kContentSize));
        long got = kw_read(member, data->data(), kContentSize);
        kw_close(member, 0);
        return got == kContentSize;
    }
    bool exists(const std::string &name) override
    {
        return kw_lib_find(library_, name.c_str()) != nullptr;
    }

private:
    KLIB *library_ = nullptr;
};

// Prepares its three statements once and reuses them, so SQL parsing is part of opening and not of
// each operation. No transaction is opened explicitly, so SQLite commits each write by itself.
class SqliteStore : public Store {
public:
    explicit SqliteStore(const std::string &folder)
    {
        if (sqlite3_open((folder + "/bench.db").c_str(), &db_) != SQLITE_OK)
            return;
        // IF NOT EXISTS lets the same constructor open a database that already holds members, as
        // first_lookup does in each iteration.
        if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS member(name TEXT PRIMARY KEY, data BLOB)",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        // Stops at the first statement that fails to prepare. The later pointers then stay null,
        // which sqlite3_finalize accepts, so the destructor works for a partly opened store too.
        ok_ = prepare("INSERT OR REPLACE INTO member VALUES(?1, ?2)", &write_) &&
              prepare("SELECT data FROM member WHERE name = ?1", &read_) &&
              prepare("SELECT 1 FROM member WHERE name = ?1", &exists_);
    }
    ~SqliteStore() override
    {
        // The statements go before the connection, because sqlite3_close refuses to close while
        // prepared statements remain.
        sqlite3_finalize(write_);
        sqlite3_finalize(read_);
        sqlite3_finalize(exists_);
        sqlite3_close(db_);
    }
    bool ok() const { return ok_; }
    bool write(const std::string &name, const std::string &data) override
    {
        // SQLITE_STATIC means SQLite keeps the pointers without copying, so name and data must
        // stay unchanged until the step is done. Both are the caller's strings and outlive this
        // call.
        sqlite3_bind_text(write_, 1, name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_blob(write_, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        bool done = sqlite3_step(write_) == SQLITE_DONE;
        // The reset makes the statement ready for the next write. It keeps the old bindings, but
        // each call binds both parameters again before stepping.
        sqlite3_reset(write_);
        return done;
    }
    bool read(const std::string &name, std::string *data) override
    {
        sqlite3_bind_text(read_, 1, name.c_str(), -1, SQLITE_STATIC);
        bool found = sqlite3_step(read_) == SQLITE_ROW;
        // The blob belongs to SQLite and is valid only until the statement is stepped or reset, so
        // it is copied before the reset below.
        if (found)
            data->assign(static_cast<const char *>(sqlite3_column_blob(read_, 0)),
                         static_cast<size_t>(sqlite3_column_bytes(read_, 0)));
        sqlite3_reset(read_);
        return found && data->size() == static_cast<size_t>(kContentSize);
    }
    bool exists(const std::string &name) override
    {
        sqlite3_bind_text(exists_, 1, name.c_str(), -1, SQLITE_STATIC);
        bool found = sqlite3_step(exists_) == SQLITE_ROW;
        sqlite3_reset(exists_);
        return found;
    }

private:
    bool prepare(const char *sql, sqlite3_stmt **statement)
    {
        return sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) == SQLITE_OK;
    }
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *write_ = nullptr, *read_ = nullptr, *exists_ = nullptr;
    // Becomes true only once the table exists and all three statements are prepared.
    bool ok_ = false;
};

// Holds no open file between calls: each operation opens or looks up its path again. Creating the
// object touches nothing on disk, so a bad folder first shows up as a failed write.
class FileStore : public Store {
public:
    explicit FileStore(const std::string &folder) : folder_(folder) {}
    bool write(const std::string &name, const std::string &data) override
    {
        int fd = open(path(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        // A short write counts as a failure, and fsync runs only after a full one. The :: is
        // needed because the member function write hides the system call of that name.
        bool written = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()) &&
                       fsync(fd) == 0;
        // close comes first in the condition so that the descriptor is released even when the
        // write failed.
        return close(fd) == 0 && written;
    }
    bool read(const std::string &name, std::string *data) override
    {
        int fd = open(path(name).c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        data->resize(static_cast<size_t>(kContentSize));
        ssize_t got = ::read(fd, data->data(), data->size());
        close(fd);
        return got == kContentSize;
    }
    bool exists(const std::string &name) override
    {
        struct stat info;
        return stat(path(name).c_str(), &info) == 0;
    }

private:
    std::string path(const std::string &name) const { return folder_ + "/" + name; }
    std::string folder_;
};

// The values are indexes into kSideNames, so both lists must keep the same order.
enum Side { kVnt, kSqlite, kFiles };
const char *const kSideNames[] = {"vnt", "sqlite", "files"};

// Owns a store and its folder. The destructor deletes the store first, so its files are closed
// before the folder is removed; both steps also cope with a store that was never opened.
struct OpenStore {
    std::string folder;
    Store *store = nullptr;
    ~OpenStore()
    {
        delete store;
        remove_folder(folder);
    }
};

// Opens a fresh store of a side; false (and the reason) when it cannot.
bool open_store(Side side, bool memory, const std::string &name, OpenStore *out,
                std::string *problem)
{
    // Recorded in out before anything can fail, so the destructor of OpenStore removes the folder
    // on each path.
    out->folder = fresh_folder(memory, name + "_" + kSideNames[side]);
    if (out->folder.empty()) {
        *problem = memory ? "no memory file system" : "cannot make the work folder";
        return false;
    }
    if (side == kVnt) {
        auto *library = new LibraryStore(out->folder);
        // Handed over before the ok() check, so a store that failed to open is still deleted by
        // its owner.
        out->store = library;
        if (!library->ok())
            *problem = "cannot create the library";
        return library->ok();
    }
    if (side == kSqlite) {
        auto *sqlite = new SqliteStore(out->folder);
        out->store = sqlite;
        if (!sqlite->ok())
            *problem = "cannot create the database";
        return sqlite->ok();
    }
    out->store = new FileStore(out->folder);
    return true;
}

// Writes the members first to first + count - 1 and stops at the first failure. On names that
// already exist it replaces the contents, so the same function serves for filling and for
// rewriting.
bool fill(Store *store, int first, int count)
{
    for (int i = first; i < first + count; i++)
        if (!store->write(member_name(i), content()))
            return false;
    return true;
}

// --- Benchmarks -------------------------------------------------------------------------------

// 1000 new members into an empty store; a fresh store for every iteration.
void write_new(benchmark::State &state, Side side)
{
    // Declared outside the loop so that the last store is removed when the function returns, after
    // the timing has ended.
    std::unique_ptr<OpenStore> open;
    for (auto _ : state) {
        // The store of the previous iteration is removed and a fresh one made off the clock.
        state.PauseTiming();
        // The assignment destroys the previous store and its folder. This must happen before
        // open_store, because each iteration uses the same folder name and a later removal would
        // delete the new store's files.
        open = std::make_unique<OpenStore>();
        std::string problem;
        bool opened = open_store(side, false, "write", open.get(), &problem);
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError(problem.c_str());
            break;
        }
        if (!fill(open->store, 0, kMembers)) {
            state.SkipWithError("a write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// Every member of a store of 1000 written again with new content of the same size.
void rewrite(benchmark::State &state, Side side)
{
    OpenStore open;
    std::string problem;
    // The first fill is not timed; it makes sure that each timed write replaces an existing
    // member. If problem is still empty here, the store opened and the filling failed.
    if (!open_store(side, false, "rewrite", &open, &problem) || !fill(open.store, 0, kMembers)) {
        state.SkipWithError(problem.empty() ? "filling failed" : problem.c_str());
        return;
    }
    for (auto _ : state) {
        if (!fill(open.store, 0, kMembers)) {
            state.SkipWithError("a write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

void read_all(benchmark::State &state, Side side)
{
    OpenStore open;
    std::string problem;
    if (!open_store(side, false, "read", &open, &problem) || !fill(open.store, 0, kMembers)) {
        state.SkipWithError(problem.empty() ? "filling failed" : problem.c_str());
        return;
    }
    // The names are made before the loop so that formatting them is not timed.
    std::vector<std::string> names;
    for (int i = 0; i < kMembers; i++)
        names.push_back(member_name(i));
    std::string data;
    for (auto _ : state) {
        for (const std::string &name : names) {
            if (!open.store->read(name, &data)) {
                state.SkipWithError("a read failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// 1000 names looked up, half of them present.
void lookup(benchmark::State &state, Side side)
{
    OpenStore open;
    std::string problem;
    if (!open_store(side, false, "lookup", &open, &problem) || !fill(open.store, 0, kMembers)) {
        state.SkipWithError(problem.empty() ? "filling failed" : problem.c_str());
        return;
    }
    std::vector<std::string> names;
    for (int i = 0; i < kMembers; i++)
        names.push_back(member_name(i % 2 ? i : kMembers + i));
    for (auto _ : state) {
        int found = 0;
        for (const std::string &name : names)
            found += open.store->exists(name);
        // Exactly 500 names must be found. The check also uses the answers, so the lookups cannot
        // be optimized away.
        if (found != kMembers / 2) {
            state.SkipWithError("wrong lookup answers");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// 100 members rewritten in a store of held members, in memory: the CPU cost of a write.
void rewrite_in_memory(benchmark::State &state, Side side, int held)
{
    OpenStore open;
    std::string problem;
    if (!open_store(side, true, "cpu" + std::to_string(held), &open, &problem) ||
        !fill(open.store, 0, held)) {
        state.SkipWithError(problem.empty() ? "filling failed" : problem.c_str());
        return;
    }
    for (auto _ : state) {
        // Spread over the store, so that the rewritten members lie all over the file.
        for (int i = 0; i < 100; i++) {
            // The stride is held / 100: 1 for 100 members, and 100 for 10,000, which rewrites
            // members 0, 100, up to 9900. With fewer than 100 held the stride would be 0 and one
            // member would be rewritten each time.
            if (!open.store->write(member_name(i * (held / 100)), content())) {
                state.SkipWithError("a write failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

// A store of held members opened afresh and one member looked up, each iteration.
void first_lookup(benchmark::State &state, Side side, int held)
{
    OpenStore open;
    std::string problem;
    if (!open_store(side, true, "first" + std::to_string(held), &open, &problem) ||
        !fill(open.store, 0, held)) {
        state.SkipWithError(problem.empty() ? "filling failed" : problem.c_str());
        return;
    }
    // A name from the middle of the store, such as member00050 of 100.
    const std::string name = member_name(held / 2);
    std::string data;
    for (auto _ : state) {
        state.PauseTiming();
        // Closing the previous store is kept off the clock. The pointer is cleared so that the
        // destructor of OpenStore cannot delete it a second time; the folder stays, since the next
        // open needs its files.
        delete open.store;
        open.store = nullptr;
        state.ResumeTiming();
        if (side == kVnt) {
            auto *library = new LibraryStore(open.folder, true);
            open.store = library;
            if (!library->ok()) {
                state.SkipWithError("the library does not open again");
                return;
            }
        } else {
            // A side other than kVnt gets a SqliteStore, so only kVnt and kSqlite may be
            // registered for this function. The timed part includes the table check and the three
            // prepares of the constructor.
            open.store = new SqliteStore(open.folder);
        }
        // Reads the whole member and not just its entry, so the time covers opening, finding and
        // reading 4096 bytes.
        if (!open.store->read(name, &data)) {
            state.SkipWithError("the member is not found");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

const bool registered = [] {
    // The two write benchmarks run one iteration in each of three repetitions, and each repetition
    // calls the function again with a fresh store. The read and lookup benchmarks leave the
    // iteration count to the library.
    for (Side side : {kVnt, kSqlite, kFiles}) {
        std::string name = kSideNames[side];
        benchmark::RegisterBenchmark(("lib_write_1000_new/" + name).c_str(), write_new, side)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
        benchmark::RegisterBenchmark(("lib_rewrite_1000/" + name).c_str(), rewrite, side)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
        benchmark::RegisterBenchmark(("lib_read_1000/" + name).c_str(), read_all, side)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("lib_lookup_1000/" + name).c_str(), lookup, side)
            ->Unit(benchmark::kMillisecond);
    }
    // These run in the memory folder and are skipped with an error where /dev/shm does not exist.
    // The held counts for the rewrite should stay multiples of 100 so that its stride covers the
    // whole store.
    for (Side side : {kVnt, kSqlite}) {
        for (int held : {100, 10000}) {
            std::string work = "lib_rewrite_100_cpu_at_" + std::to_string(held);
            benchmark::RegisterBenchmark((work + "/" + kSideNames[side]).c_str(), rewrite_in_memory,
                                         side, held)
                ->Unit(benchmark::kMillisecond);
        }
        for (int held : {100, 1000, 10000}) {
            std::string work = "lib_first_lookup_at_" + std::to_string(held);
            benchmark::RegisterBenchmark((work + "/" + kSideNames[side]).c_str(), first_lookup, side,
                                         held)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
