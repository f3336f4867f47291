// Fuzz target for the built-in engine's file reader: database and journal bytes.
//
// A valid database (catalog, a table with keys, rows over several blocks; fuzz/qdb_file_base.h)
// is made once by the engine's own writers. Each input then damages it: the first byte chooses the form (low bit
// set: the input after it is the whole database file; otherwise triples of offset (2 bytes) and
// byte patch the valid file, up to the first 0xFF 0xFF, and the rest is the live journal, with
// a valid journal header put in front when bit 1 is set). The database is opened (with the
// journal's redo), every table of the catalog is scanned in storage order and sorted by its
// first column, a row is inserted and committed. Any of it may fail with an error; nothing may
// crash, hang or read outside its buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qdb/qdb_alloc.h"
#include "qdb/store/qdb_store.h"
#include "fuzz/qdb_file_base.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_os.h"

namespace {

std::string folder;
std::string base_image;

std::string read_all(const std::string &path)
{
    std::string out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

void make_base()
{
    char pattern[] = "/tmp/qdbfuzz-XXXXXX";
    folder = std::string(mkdtemp(pattern)) + "/";
    if (!qdb_file_base::make(folder, "base.db"))
        std::abort();
    base_image = read_all(folder + "base.db");
    for (const char *prefix : {"j1", "j0", "jl", ""})
        std::remove((folder + prefix + "base.db").c_str());
}

void scan_everything(QdbDatabase *db)
{
    // The names of every table the catalog holds.
    std::vector<std::string> names;
    QdbScan *tables = qdb_open_scan(db, "systabs", nullptr);
    char tname[33] = {};
    QdbColumn target = {};
    std::strcpy(target.name, "tname");
    target.value = tname;
    target.length = 32;
    QdbColumns targets{1, &target};
    for (int guard = 0; tables && guard < 10000 && qdb_fetch_row(tables, &targets) == 0; ++guard)
        names.emplace_back(tname);
    if (tables)
        qdb_close_scan(tables);
    for (const std::string &name : names) {
        qdb_clear_error();
        QdbTable *table = qdb_open_table(db, name.c_str());
        if (!table)
            continue;
        for (int ordered = 0; ordered < 2; ++ordered) {
            QdbColumn order = {};
            qdb_copy_text(order.name, table->columns[0].name, sizeof order.name);
            order.direction = 1;
            QdbColumns order_array{1, &order};
            qdb_clear_error();
            QdbScan *scan = qdb_open_scan(db, name.c_str(), ordered ? &order_array : nullptr);
            for (int guard = 0; scan && guard < 100000 && qdb_fetch_row(scan, nullptr) == 0; ++guard) {
            }
            if (scan)
                qdb_close_scan(scan);
        }
    }
}

// The input's files as memory file objects: the engine reads and writes them as it would the
// disk, without the syncs that would slow every run.
std::string fuzz_db_path, fuzz_journal_path, fuzz_db_image, fuzz_journal_image;

KFILE *memory_opener(const char *path, int how)
{
    std::string name = path;
    const std::string *image = name == fuzz_db_path ? &fuzz_db_image : name == fuzz_journal_path ? &fuzz_journal_image : nullptr;
    if (!image || (how == QDB_OPEN_READ && image->empty()))
        return nullptr;
    KFILE *file = kw_mem_new();
    if (file && how != QDB_OPEN_CREATE) {
        kw_write(file, image->data(), static_cast<long>(image->size()));
        kw_seek(file, 0, SEEK_SET);
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (base_image.empty())
        make_base();
    if (size < 1)
        return 0;
    std::string db_image, journal;
    if (data[0] & 1) {
        db_image.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    } else {
        db_image = base_image;
        size_t at = 1;
        while (at + 3 <= size && !(data[at] == 0xFF && data[at + 1] == 0xFF)) {
            size_t offset = (static_cast<size_t>(data[at]) << 8 | data[at + 1]) % db_image.size();
            db_image[offset] = static_cast<char>(data[at + 2]);
            at += 3;
        }
        at = at + 2 <= size ? at + 2 : size;
        if (data[0] & 2)
            journal = std::string("QDBJ\0\1\0\1", 8);
        journal.append(reinterpret_cast<const char *>(data + at), size - at);
    }
    fuzz_db_path = folder + "f.db";
    fuzz_journal_path = folder + "j1f.db";
    fuzz_db_image = db_image;
    fuzz_journal_image = journal;
    qdb_set_file_opener(memory_opener);
    qdb_clear_error();
    if (QdbDatabase *db = qdb_open_database_files("f.db", folder.c_str())) {
        qdb_journal_begin(db);
        scan_everything(db);
        qdb_clear_error();
        if (QdbScan *scan = qdb_open_scan(db, "t", nullptr)) {
            int id = 7;
            QdbColumn value = {};
            std::strcpy(value.name, "id");
            value.value = &id;
            QdbColumns values{1, &value};
            qdb_insert_row(scan, &values);
            qdb_close_scan(scan);
        }
        qdb_clear_error();
        qdb_journal_commit(db);
        qdb_close_database_files(db);
    }
    qdb_set_file_opener(nullptr);
    std::remove((folder + "jlf.db").c_str());
    return 0;
}
