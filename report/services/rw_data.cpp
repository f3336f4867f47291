// The report writer's ways to the database manager, the transaction manager and bundles. DBMS
// and SQL statements go through the database-interface hook the database manager installs,
// which checks a statement before it runs it; the transaction manager is reached through its
// script functions by name, so that a runtime without it reports the missing function instead
// of failing to link. Bundles are received row by row: each step moves the next occurrences of
// the bundle's items into the detail's targets.
#include "report/services/rw_services.h"

#include <string>

#include "foundation/hooks/find_function.h"
#include "report/errors/rw_errors.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_startup.h"

namespace {

constexpr int kCheckStatement = 4;
constexpr int kRunDbms = 0;
constexpr int kRunSql = 1;
// Answers of the check that let the statement run.
constexpr int kCheckPassed = 0;
constexpr int kCheckNotMine = -3;
constexpr int kRowsAvailable = 17;
constexpr int kRowReady = 0;
constexpr int kNoMoreRows = 3;

int run_statement(int request, const char *text)
{
    SmDbHook hook = sm_db_hook();
    if (!hook) {
        rw_error(RW_ERR_NO_DBI);
        return -1;
    }
    char *statement = const_cast<char *>(text ? text : "");
    const int checked = hook(kCheckStatement, 0, statement);
    if (checked != kCheckPassed && checked != kCheckNotMine)
        return checked;
    return hook(request, 0, statement);
}

// A transaction-manager script function by name; null, with "Function not installed." naming
// it, when it is not installed.
SmFunc tm_function(const char *name)
{
    FuncEntry *entry = sm_find_function(SM_LIST_PROTO, name);
    if (entry && entry->language != SM_LANG_KSL && entry->function)
        return entry->function;
    rw_error_context(RW_SLOT_EXTRA, name);
    rw_error(RW_ERR_NO_FUNCTION);
    return nullptr;
}

// A quoted name for the bundle command, whose names are script texts.
std::string quoted(const char *name)
{
    std::string text = "\"";
    for (const char *p = name ? name : ""; *p; p++) {
        if (*p == '"' || *p == '\\')
            text += '\\';
        text += *p;
    }
    return text + "\"";
}

} // namespace

int rw_dbms_exec(const char *text) { return run_statement(kRunDbms, text); }

int rw_sql_exec(const char *text)
{
    const int status = run_statement(kRunSql, text);
    if (status != 0 && sm_db_hook()) {
        rw_error_context(RW_SLOT_STATEMENT, text);
        rw_error(RW_ERR_BAD_QUERY);
    }
    return status;
}

int rw_row_fetched() { return sm_n_intval("@dmrowcount") > 0 ? 1 : 0; }

int rw_tm_command(const char *text)
{
    SmFunc function = tm_function("sm_tm_command");
    if (!function)
        return -1;
    return reinterpret_cast<int (*)(const char *)>(function)(text ? text : "");
}

int rw_tm_rows()
{
    SmFunc function = tm_function("sm_tm_inquire");
    if (!function)
        return 0;
    return reinterpret_cast<int (*)(int)>(function)(kRowsAvailable) > 0 ? 1 : 0;
}

int rw_bundle_start(const char *bundle, const char *targets)
{
    const std::string command = "bundle " + quoted(bundle) + " data " + (targets ? targets : "");
    rw_error_context(RW_SLOT_STATEMENT, command.c_str());
    if (bundle_receive_start(command.c_str()) != 0) {
        rw_error(RW_ERR_BAD_BUNDLE);
        return -1;
    }
    return 0;
}

int rw_bundle_next(const char *bundle)
{
    const char *name = bundle ? bundle : "";
    // A bundle that is gone (a procedure of a row freed it) has no more rows to give.
    if (!sm_is_bundle(name))
        return kNoMoreRows;
    const int moved = bundle_receive_step(name);
    if (const int failure = bundle_last_error()) {
        sm_emsg(sm_msg_get(failure));
        return -1;
    }
    return moved > 0 ? kRowReady : kNoMoreRows;
}

int rw_bundle_finish(const char *bundle) { return sm_free_bundle(bundle ? bundle : "") < 0 ? -1 : kNoMoreRows; }
