// A database of the engine in a temporary folder (QDBDIR), reached through its interface only:
// run a statement, or collect a query's rows as cells (null, number or text).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/foundation/test_support.h"
#include "vnt/qdb.h"

namespace qdb_test {

// Wraps a database session for tests and turns query results into cells that can be compared and
// printed. Constructing a session points QDBDIR at a temporary folder, creates the database
// through "@SYSTEM" and normally opens it. Statements then go through new, prepare and execute,
// and a query goes on to describe and fetch before its statement is freed. Fetched columns land in
// buffers that outlive the fetch loop, and each row is copied out of them into cells. Tests
// compare those cells with expected ones, numbers within a relative tolerance of one millionth.
struct Cell {
    enum Kind { NUL, NUMBER, TEXT } kind = NUL;
    double number = 0;
    std::string text;
    bool operator==(const Cell &o) const
    {
        if (kind != o.kind)
            return false;
        // Exact equality comes first because equal infinities would subtract to NaN. Otherwise
        // 1000000 equals 1000000.5, as 0.5 is within 1.0, while 0 equals no other finite number.
        if (kind == NUMBER)
            return number == o.number ||
                   std::fabs(number - o.number) <= 1e-6 * std::max(std::fabs(number), std::fabs(o.number));
        return kind == NUL || text == o.text;
    }
    bool operator<(const Cell &o) const
    {
        // Sorting puts nulls first, then numbers, then texts, following the order of the enum.
        if (kind != o.kind)
            return kind < o.kind;
        return kind == NUMBER ? number < o.number : text < o.text;
    }
    std::string show() const
    {
        if (kind == NUL)
            return "NULL";
        if (kind == TEXT)
            return "'" + text + "'";
        char b[64];
        std::snprintf(b, sizeof b, "%.10g", number);
        return b;
    }
};
using Row = std::vector<Cell>;
using Rows = std::vector<Row>;

inline std::string show(const Rows &rows)
{
    std::string out;
    for (const Row &row : rows) {
        out += "(";
        for (size_t i = 0; i < row.size(); ++i)
            out += (i ? ", " : "") + row[i].show();
        out += ") ";
    }
    return out;
}

struct QdbSession {
    test_support::TempDir dir;
    QdbDatabase *db = nullptr;
    std::string name = "practice.qdb";

    explicit QdbSession(bool open_now = true)
    {
        // Must precede the opens below. The setting holds for the whole process, so a later
        // session replaces it.
        setenv("QDBDIR", (dir.path() + "/").c_str(), 1);
        QdbDatabase *system = nullptr;
        EXPECT_EQ(qdb_open(&system, "@SYSTEM"), 0);
        EXPECT_EQ(run_on(system, "CREATE DATABASE '" + name + "'"), 0);
        // With false, db stays null until the test opens it, and the destructor then skips the
        // close.
        if (open_now) {
            EXPECT_EQ(qdb_open(&db, name.c_str()), 0);
        }
    }
    ~QdbSession()
    {
        if (db)
            qdb_close(db);
    }
    static int run_on(QdbDatabase *on, const std::string &sql, QdbColumnArray *binds = nullptr)
    {
        QdbStatement *statement = nullptr;
        int code = qdb_new_statement(on, &statement, "");
        // Each step runs only if the ones before it returned 0, so the caller gets the first
        // error; the statement is freed either way.
        if (code == 0)
            code = qdb_prepare(statement, sql.c_str());
        if (code == 0)
            code = qdb_execute(statement, binds);
        if (statement)
            qdb_free_statement(statement);
        return code;
    }
    int run(const std::string &sql, QdbColumnArray *binds = nullptr) { return run_on(db, sql, binds); }

    // Every row of a prepared and executed SELECT.
    static int fetch_all(QdbStatement *statement, Rows &rows)
    {
        // With no entries to fill, the first describe serves to learn the column count. The second
        // fills an array of that size.
        QdbColumnArray probe{0, 0, nullptr};
        int code = qdb_describe(statement, &probe);
        if (code)
            return code;
        QdbColumnArray *described = qdb_new_column_array(probe.count);
        qdb_describe(statement, described);
        QdbColumnArray *targets = qdb_new_column_array(probe.count);
        // These vectors must not be resized after this point, since the targets keep pointers into
        // their elements.
        std::vector<double> numbers(static_cast<size_t>(probe.count));
        std::vector<std::string> texts(static_cast<size_t>(probe.count), std::string(301, '\0'));
        std::vector<short> indicators(static_cast<size_t>(probe.count));
        for (int i = 0; i < probe.count; ++i) {
            QdbColumnEntry &t = targets->entries[i];
            int type = described->entries[i].type;
            // Dates are fetched as text and any type other than char or date as a double, so an
            // integer 7 becomes the number 7.0.
            bool text = type == QDB_CHAR || type == QDB_DATE;
            t.type = text ? QDB_CHAR : QDB_DOUBLE;
            t.length = text ? 300 : 8;
            t.value = text ? static_cast<void *>(texts[static_cast<size_t>(i)].data()) : &numbers[static_cast<size_t>(i)];
            t.indicator = &indicators[static_cast<size_t>(i)];
        }
        while ((code = qdb_fetch(statement, targets)) == 0) {
            Row row;
            for (int i = 0; i < probe.count; ++i) {
                Cell cell;
                size_t at = static_cast<size_t>(i);
                // An indicator of -1 means null and is tested first, so whatever the buffer holds
                // is ignored.
                if (indicators[at] == -1) {
                    cell.kind = Cell::NUL;
                } else if (targets->entries[i].type == QDB_CHAR) {
                    cell.kind = Cell::TEXT;
                    // Going through c_str() stops at the first zero byte; assigning the string
                    // itself would copy all 301 bytes.
                    cell.text = texts[at].c_str();
                } else {
                    cell.kind = Cell::NUMBER;
                    cell.number = numbers[at];
                }
                row.push_back(cell);
            }
            rows.push_back(row);
        }
        qdb_free_column_array(described);
        qdb_free_column_array(targets);
        // Code 6 is the normal end of the rows and becomes success.
        return code == 6 ? 0 : code;
    }
    // The rows of a query; *code gets the error of the first failing call (0 when none).
    Rows query(const std::string &sql, int *code = nullptr, QdbColumnArray *binds = nullptr)
    {
        Rows rows;
        QdbStatement *statement = nullptr;
        int result = qdb_new_statement(db, &statement, "");
        if (result == 0)
            result = qdb_prepare(statement, sql.c_str());
        if (result == 0)
            result = qdb_execute(statement, binds);
        if (result == 0)
            result = fetch_all(statement, rows);
        if (statement)
            qdb_free_statement(statement);
        // A caller that passes code expects to inspect errors itself; without it an error fails
        // the test. Rows fetched before the error are returned in both cases.
        if (code)
            *code = result;
        else
            EXPECT_EQ(result, 0) << sql;
        return rows;
    }
};

inline Cell num(double v)
{
    Cell c;
    c.kind = Cell::NUMBER;
    c.number = v;
    return c;
}
inline Cell txt(const std::string &s)
{
    Cell c;
    c.kind = Cell::TEXT;
    c.text = s;
    return c;
}
inline Cell nul() { return Cell{}; }

} // namespace qdb_test
