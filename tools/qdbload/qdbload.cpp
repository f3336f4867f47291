// qdbload: makes a database of the built-in engine from an SQL text.
//
//   qdbload [--replace] DIRECTORY NAME SQLFILE
//
// The database NAME is made in DIRECTORY and the statements of SQLFILE run in it, each ended by
// ";" outside quotes; lines starting with "--" are comments. A database of that name that exists
// already is refused (status 1): pointed at a database in use by mistake, the tool would wipe
// it. With --replace it is dropped and made new, unless another program has it open. A load
// that fails drops the database it made. Everything is committed at the end; the first failing statement stops
// the tool with its text and the engine's message (exit status 1), and nothing is committed.
// The engine's messages are the database manager's (class "DM"), read as the runtime reads
// them: from the file SMDMMSGS names, else the main message file (SMMSGS); without either the
// engine's error code is shown alone.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vnt/qdb.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kClassDm = 13;
// The engine's error when a file cannot be opened (a database that is not there).
constexpr int kErrorOpen = 20;

void load_messages()
{
    if (sm_msgread("DM", kClassDm, MSG_ENVIRON | MSG_QUIET, "SMDMMSGS") != 0)
        sm_msgread("DM", kClassDm, MSG_DEFAULT | MSG_QUIET, nullptr);
}

// The engine's code, and its message where the message file gave one (a missing text reads
// "<class-index>").
std::string message(int code)
{
    char text[256] = "";
    qdb_error_text(code, text, sizeof text);
    std::string out = "engine error " + std::to_string(code);
    if (text[0] && text[0] != '<')
        out += std::string(": ") + text;
    return out;
}

// The statements of a text: split at ";" outside single quotes, comments and blanks dropped.
std::vector<std::string> statements(const std::string &text)
{
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t start = line.find_first_not_of(" \t\r");
        if (!quoted && start != std::string::npos && line.compare(start, 2, "--") == 0)
            continue;
        for (char c : line) {
            if (c == '\'')
                quoted = !quoted;
            if (c == ';' && !quoted) {
                if (current.find_first_not_of(" \t\r\n") != std::string::npos)
                    out.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        current += ' ';
    }
    if (current.find_first_not_of(" \t\r\n") != std::string::npos)
        out.push_back(current);
    return out;
}

// What opening the database tells of it: there (and free), held by another program, or
// not there at all. A damaged file counts as there.
enum class Found { none, free, in_use };
Found find_database(const std::string &name)
{
    QdbDatabase *db = nullptr;
    int code = qdb_open(&db, name.c_str());
    if (code == 0) {
        qdb_close(db);
        return Found::free;
    }
    if (qdb_lock_refused())
        return Found::in_use;
    return code == kErrorOpen ? Found::none : Found::free;
}

int run(QdbDatabase *db, const std::string &sql);

// A load that failed leaves no half-made database behind (the tool made it: nothing else held
// anything there).
void drop(const std::string &name)
{
    QdbDatabase *system = nullptr;
    if (qdb_open(&system, QDB_SYSTEM_NAME) != 0)
        return;
    run(system, "DROP DATABASE '" + name + "'");
    qdb_close(system);
}

int run(QdbDatabase *db, const std::string &sql)
{
    QdbStatement *statement = nullptr;
    int code = qdb_new_statement(db, &statement, "");
    if (code == 0)
        code = qdb_prepare(statement, sql.c_str());
    if (code == 0)
        code = qdb_execute(statement, nullptr);
    if (statement)
        qdb_free_statement(statement);
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    bool replace = argc > 1 && std::string(argv[1]) == "--replace";
    if (replace) {
        argv++;
        argc--;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: qdbload [--replace] DIRECTORY NAME SQLFILE\n");
        return 2;
    }
    std::string name = argv[2];
    if (name.empty() || name.find_first_of("/\\'.") != std::string::npos) {
        std::fprintf(stderr, "qdbload: %s: a database name is a plain name\n", argv[2]);
        return 2;
    }
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qdbload: %s: cannot be read\n", argv[3]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string directory = std::string(argv[1]) + "/";
    sm_setenv("QDBDIR", directory.c_str());
    load_messages();

    Found found = find_database(name);
    if (found == Found::in_use) {
        std::fprintf(stderr, "qdbload: %s: another program has the database open; close it there first\n",
                     name.c_str());
        return 1;
    }
    if (found == Found::free && !replace) {
        std::fprintf(stderr,
                     "qdbload: %s: a database of that name exists in %s; --replace makes it new, and what "
                     "it holds now is lost\n",
                     name.c_str(), argv[1]);
        return 1;
    }
    QdbDatabase *system = nullptr;
    int code = qdb_open(&system, QDB_SYSTEM_NAME);
    if (code == 0) {
        if (replace)
            run(system, "DROP DATABASE '" + name + "'");
        code = run(system, "CREATE DATABASE '" + name + "'");
        qdb_close(system);
    }
    if (code != 0) {
        std::fprintf(stderr, "qdbload: %s: cannot be made: %s\n", name.c_str(), message(code).c_str());
        return 1;
    }
    QdbDatabase *db = nullptr;
    if ((code = qdb_open(&db, name.c_str())) != 0) {
        std::fprintf(stderr, "qdbload: %s: cannot be opened: %s\n", name.c_str(), message(code).c_str());
        return 1;
    }
    for (const std::string &sql : statements(text.str()))
        if ((code = run(db, sql)) != 0) {
            std::fprintf(stderr, "qdbload: %s: %s\n  in: %s\n", argv[3], message(code).c_str(), sql.c_str());
            qdb_rollback(db);
            qdb_close(db);
            drop(name);
            return 1;
        }
    code = qdb_commit(db);
    qdb_close(db);
    if (code != 0) {
        drop(name);
        std::fprintf(stderr, "qdbload: %s: cannot be committed: %s\n", name.c_str(), message(code).c_str());
        return 1;
    }
    return 0;
}
