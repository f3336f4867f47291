// docdb: writes the sample practice database of the document controls with SQLite's library,
// or prints it as SQL, or prints the sample's folder statements.
//   docdb [--seed N] [--size N] FILE   the database (fixed rows, and N generated patients)
//   docdb --sql [--seed N] [--size N]  its statements, each ending in ";" on a line of its own
//   docdb --statements                 the host's folder statements, one a line
// The file is written beside its place and renamed over it once complete: a build stopped
// half-way leaves the previous database or none, never a part of one.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/docdb/docdb_rows.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: docdb [--seed N] [--size N] FILE | docdb --sql [--seed N] [--size N] | docdb --statements\n");
    return 2;
}

bool exec(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "docdb: %s\n  in: %.200s\n", error ? error : "?", sql.c_str());
    sqlite3_free(error);
    return false;
}

// Tables by their statements, rows through one prepared insert per table.
bool write_database(const DocDb &rows, const std::string &path)
{
    const std::string part = path + ".part";
    std::remove(part.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open(part.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "docdb: cannot create %s: %s\n", part.c_str(), db ? sqlite3_errmsg(db) : "?");
        sqlite3_close(db);
        return false;
    }
    bool ok = exec(db, "BEGIN");
    for (const std::string &statement : docdb_create_tables(rows))
        ok = ok && exec(db, statement);
    for (const DocDbTable &t : rows.tables) {
        std::string sql = "INSERT INTO " + t.name + " VALUES (";
        for (size_t i = 0; i < t.columns.size(); i++)
            sql += i ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt *insert = nullptr;
        ok = ok && sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) == SQLITE_OK;
        for (size_t r = 0; ok && r < t.rows.size(); r++) {
            const auto &row = t.rows[r];
            for (size_t i = 0; i < row.size(); i++) {
                const int at = static_cast<int>(i + 1);
                if (row[i].null)
                    sqlite3_bind_null(insert, at);
                else if (row[i].integer)
                    sqlite3_bind_int64(insert, at, row[i].number);
                else
                    sqlite3_bind_text(insert, at, row[i].text.c_str(), static_cast<int>(row[i].text.size()),
                                      SQLITE_TRANSIENT);
            }
            ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
        if (!ok)
            std::fprintf(stderr, "docdb: %s: %s\n", t.name.c_str(), sqlite3_errmsg(db));
        sqlite3_finalize(insert);
    }
    for (const std::string &index : rows.indexes)
        ok = ok && exec(db, index);
    ok = ok && exec(db, "COMMIT");
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    if (ok && std::rename(part.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "docdb: cannot rename %s to %s\n", part.c_str(), path.c_str());
        ok = false;
    }
    if (!ok)
        std::remove(part.c_str());
    return ok;
}

// The number after an option, at least 0.
bool number_argument(int argc, char **argv, int *at, long *out)
{
    if (*at + 1 >= argc)
        return false;
    char *end = nullptr;
    *out = std::strtol(argv[++*at], &end, 10);
    return *end == '\0' && *out >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    long seed = 1, size = 0;
    bool sql = false, statements = false;
    std::string file;
    for (int at = 1; at < argc; at++) {
        const std::string arg = argv[at];
        if (arg == "--sql")
            sql = true;
        else if (arg == "--statements")
            statements = true;
        else if (arg == "--seed" || arg == "--size") {
            if (!number_argument(argc, argv, &at, arg == "--seed" ? &seed : &size))
                return usage();
        } else if (arg[0] == '-' || !file.empty())
            return usage();
        else
            file = arg;
    }
    if (statements) {
        for (const std::string &statement : docdb_folder_statements())
            std::printf("%s\n", statement.c_str());
        return 0;
    }
    const DocDb rows = docdb_make(static_cast<unsigned>(seed), static_cast<int>(size));
    if (sql) {
        for (const std::string &statement : docdb_sql(rows))
            std::printf("%s;\n", statement.c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (file.empty())
        return usage();
    return write_database(rows, file) ? 0 : 1;
}
