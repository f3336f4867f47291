// Fuzz target for the DBMS statement reader: the bytes are one statement (values from fields
// reach statement text, so the reader meets what users type), run without colon expansion
// against a recording engine with a connected connection, in DBI4-compatible mode or not (the
// first byte). The statement must end with a result, never a crash, and the handler call text
// made of it must give back a prefix of the statement, cut between whole characters.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_unique.h"
#include "dbms/status/dm_status.h"
#include "tests/support/recording_engine.h"
#include "vnt/dm.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

int swallow(const char *, int) { return 1; }

// Reads the back-quoted text of a handler call back as KSL reads a string.
std::string unquoted_statement(const std::string &call)
{
    size_t open = call.find('`');
    require(open != std::string::npos);
    std::string out;
    size_t at = open + 1;
    for (; at < call.size() && call[at] != '`'; at++) {
        if (call[at] == '\\') {
            at++;
            require(at < call.size());
        }
        out += call[at];
    }
    require(at < call.size());
    return out;
}

bool writes_files(const std::string &statement)
{
    std::string upper = statement;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char *word : {"REDIRECT", "CATQUERY", "STORE"})
        if (upper.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        started = true;
        sm_set_msg_hook(swallow);
        dm_dbi_init();
        dm_dbi_init_2();
    }
    if (size == 0)
        return 0;
    sm_option(DBI4COMPATIBLE, data[0] & 1);
    std::string statement(reinterpret_cast<const char *>(data) + 1, size - 1);
    statement = statement.substr(0, statement.find('\0'));
    // Statements that create files (REDIRECT, CATQUERY, STORE) stay in the folder the target
    // runs in (a scratch folder of the fuzz run).
    if (statement.find_first_of("/\\") != std::string::npos && writes_files(statement))
        return 0;

    recording::Engine &engine = recording::Engine::slot(0);
    require(engine.register_as("rec") == 0);
    engine.connect();
    dm_handler_statement(DM_H_ONERROR, "CONTINUE");
    int result = dm_dbms_noexp(statement.c_str());
    require(result == 0 || result == -1 || result > 0);

    std::string call = dm_handler_call_text("h", statement, "rec", 2);
    std::string back = unquoted_statement(call);
    require(statement.compare(0, back.size(), back) == 0);

    dm_reset(nullptr);
    recording::Engine::forget_all();
    dm_status_forget_all();
    dm_supreps_forget();
    return 0;
}
