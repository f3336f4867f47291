// Fuzz target for the executor of the built-in engine: statements run against a small database
// of three tables with rows, nulls and dates, through the engine's interface.
//
// The first byte chooses how the rest is read: bit 0 clear, the rest is SQL text, statements
// separated by ";"; bit 0 set, each further byte picks one word of a vocabulary, so that the
// statements nearly parse and reach resolution and execution. At most four statements run, each
// SELECT fetched for at most 200 rows; the input's changes are rolled back after it.
// Whatever the statement, the engine answers a code, never a crash or a read outside memory.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "vnt/qdb.h"

namespace {

const char *const vocabulary[] = {
    "select", "distinct", "*", "from", "where", "group by", "having", "order by", "desc", "union",
    "insert into", "values", "update", "set", "delete from", "create table", "not", "null",
    "int", "char(4)", "double", "datetime", "and", "or", "between", "like", "is", "in", "exists", "any",
    "all", "count(*)", "count", "avg", "max", "min", "sum", "(", ")", ",", ".", "=", "<>", "<", ">",
    "+", "-", "*", "/", ";", "p", "v", "e", "a", "b", "id", "name", "pid", "fee", "born", "x", "1", "0",
    "2.5", "'a%'", "'ann'", "'2024/02/29 10:00:00'", ":q",
};

QdbDatabase *db;

void run(const std::string &sql)
{
    QdbStatement *statement = nullptr;
    if (qdb_new_statement(db, &statement, "fuzz") != 0)
        return;
    if (qdb_prepare(statement, sql.c_str()) == 0 && qdb_execute(statement, nullptr) == 0) {
        QdbColumnArray probe{0, 0, nullptr};
        qdb_describe(statement, &probe);
        if (probe.count > 0) {
            QdbColumnArray *targets = qdb_new_column_array(probe.count);
            qdb_describe(statement, targets);
            std::vector<std::vector<char>> buffers(static_cast<size_t>(probe.count), std::vector<char>(64));
            std::vector<short> indicators(static_cast<size_t>(probe.count));
            for (int i = 0; i < probe.count; ++i) {
                QdbColumnEntry &t = targets->entries[i];
                if (t.type < QDB_SMALLINT || t.type > QDB_CHAR)
                    t.type = QDB_CHAR;
                t.length = t.type == QDB_CHAR ? 40 : 8;
                t.value = buffers[static_cast<size_t>(i)].data();
                t.indicator = &indicators[static_cast<size_t>(i)];
            }
            for (int rows = 0; rows < 200 && qdb_fetch(statement, targets) == 0; ++rows) {
            }
            qdb_free_column_array(targets);
        }
    }
    if (qdb_free_statement(statement) != 0)
        std::abort();
}

bool set_up()
{
    static char dir[] = "/tmp/qdb_exec_fuzz_XXXXXX";
    if (!mkdtemp(dir))
        return false;
    setenv("QDBDIR", (std::string(dir) + "/").c_str(), 1);
    QdbDatabase *system = nullptr;
    qdb_open(&system, "@SYSTEM");
    QdbStatement *create = nullptr;
    qdb_new_statement(system, &create, "");
    qdb_prepare(create, "CREATE DATABASE fuzz");
    qdb_execute(create, nullptr);
    qdb_free_statement(create);
    if (qdb_open(&db, "fuzz") != 0)
        return false;
    const char *setup[] = {
        "CREATE TABLE p (id INT NOT NULL, name CHAR(8), age INT, born DATETIME)",
        "CREATE TABLE v (pid INT, fee DOUBLE, doc CHAR(4))",
        "CREATE TABLE e (x INT)",
        "INSERT INTO p VALUES (1, 'ann', 34, '1990/05/01 00:00:00')",
        "INSERT INTO p VALUES (2, 'bob', NULL, NULL)",
        "INSERT INTO p VALUES (3, NULL, 51, '1901/02/03 04:05:06')",
        "INSERT INTO v VALUES (1, 20.5, 'gp')",
        "INSERT INTO v VALUES (1, NULL, 'ent')",
        "INSERT INTO v VALUES (3, 75, NULL)",
        "INSERT INTO v VALUES (NULL, 1, 'x')",
    };
    for (const char *sql : setup)
        run(sql);
    qdb_commit(db);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = set_up();
    if (!ready || size == 0 || size > 2000)
        return 0;
    std::string text;
    if (data[0] & 1) {
        for (size_t i = 1; i < size; ++i)
            text += std::string(vocabulary[data[i] % std::size(vocabulary)]) + " ";
    } else {
        text.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    }
    size_t start = 0;
    for (int n = 0; n < 4 && start <= text.size(); ++n) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string sql = text.substr(start, end - start);
        std::string lower = sql;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Dropping the tables (or databases) would leave later inputs nothing to run against.
        if (sql.find('\0') == std::string::npos && lower.find("drop") == std::string::npos &&
            lower.find("database") == std::string::npos)
            run(sql);
        start = end + 1;
    }
    qdb_rollback(db);
    return 0;
}
