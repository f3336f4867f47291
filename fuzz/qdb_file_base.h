// The database the built-in engine's file fuzz target damages, shared with the seed maker, whose
// journal seeds are redone over this same database: a catalog and one table with a key, its
// 120 rows over several blocks, made by the engine's own writers.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "qdb/store/qdb_store.h"

namespace qdb_file_base {

inline const QdbColumnDef kColumns[] = {{"id", QDB_INTEGER, 0, 1}, {"name", QDB_CHAR, 12, 0},
                                        {"amount", QDB_DOUBLE, 0, 0}, {"day", QDB_DATE, 0, 0}};

// Inserts row i of the table's pattern through an open scan.
inline int insert_row(QdbScan *scan, int i)
{
    int id = (i * 37) % 120;
    char name[13];
    std::snprintf(name, sizeof name, "n%d", i);
    double amount = i * 0.5;
    QdbDate day{0, 0, 0, 1 + i % 28, i % 12, 90 + i, 0, 0, 0};
    QdbColumn values[4] = {};
    void *pointers[4] = {&id, name, &amount, &day};
    for (int c = 0; c < 4; ++c) {
        std::strcpy(values[c].name, kColumns[c].name);
        values[c].value = pointers[c];
    }
    QdbColumns array{4, values};
    return qdb_insert_row(scan, &array);
}

// Makes the database `name` in folder (ending in a separator); false when it cannot.
inline bool make(const std::string &folder, const char *name)
{
    qdb_create_database(name, folder.c_str());
    QdbDatabase *db = qdb_open_database_files(name, folder.c_str());
    if (!db)
        return false;
    qdb_journal_begin(db);
    const char *key[] = {"id"};
    const QdbKeyDef keys[] = {{'P', 1, key, nullptr, 0, nullptr}};
    qdb_create_table(db, "t", kColumns, 4, keys, 1);
    QdbScan *scan = qdb_open_scan(db, "t", nullptr);
    for (int i = 0; i < 120 && scan; ++i)
        insert_row(scan, i);
    if (scan)
        qdb_close_scan(scan);
    qdb_journal_commit(db);
    qdb_close_database_files(db);
    return true;
}

} // namespace qdb_file_base
