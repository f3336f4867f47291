// The database manager's two start-up steps, its script functions and the database-interface
// hook through which the script statements `dbms` and `sql` arrive.
//
// Step 1 (before the screen manager starts) makes the statement buffer, installs the script
// functions and the hook, and asks the screen manager's start-up to load the DM message class.
// Step 2 (after the application's functions) creates the status variables.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/sql/dm_sql_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_install.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_startup.h"

namespace {

char *statement_buffer = nullptr;
bool trace_import = false;

int is_connection(const char *name) { return dm_conn_find(name) ? 1 : 0; }
int get_trace_import() { return dm_get_trace_import(); }
int set_trace_import(int on) { return dm_set_trace_import(on); }
int is_engine(const char *name) { return dm_is_engine(name); }
int set_onevent(const char *name) { return dm_set_onevent(name); }
const char *getdbitext() { return dm_getdbitext(); }
int convert_empty(int flag) { return dm_convert_empty(flag); }
int blob_set_mlt(const char *field, const char *blob) { return dm_blob_set_mlt(field, blob); }

constexpr unsigned char kEval = SM_FN_EVAL_ARGS;

void install_functions()
{
    const FuncEntry functions[] = {
        {"dm_set_max_fetches(i)", SM_FUNC(dm_set_max_fetches), SM_LANG_C, kEval, 0, 0},
        {"dm_set_max_rows_per_fetch(i)", SM_FUNC(dm_set_max_rows_per_fetch), SM_LANG_C, kEval, 0, 0},
        {"dm_get_trace_import()", SM_FUNC(get_trace_import), SM_LANG_C, kEval, 0, 0},
        {"dm_set_trace_import(i)", SM_FUNC(set_trace_import), SM_LANG_C, kEval, 0, 0},
        {"dm_is_engine(s)", SM_FUNC(is_engine), SM_LANG_C, kEval, 0, 0},
        {"dm_is_connection(s)", SM_FUNC(is_connection), SM_LANG_C, kEval, 0, 0},
        {"dm_set_driver_option(s,s,i)", SM_FUNC(dm_set_driver_option), SM_LANG_C, kEval, 0, 0},
        {"dm_get_driver_option(s,s)", SM_FUNC(dm_get_driver_option), SM_LANG_C, kEval, 0, 0},
        {"dm_set_connection_option(s,s,i)", SM_FUNC(dm_set_connection_option), SM_LANG_C, kEval, 0, 0},
        {"dm_get_connection_option(s,s)", SM_FUNC(dm_get_connection_option), SM_LANG_C, kEval, 0, 0},
        {"dm_convert_empty(i)", SM_FUNC(convert_empty), SM_LANG_C, kEval, 0, 0},
        {"dm_blob_set_mlt(s,s)", SM_FUNC(blob_set_mlt), SM_LANG_C, kEval, 0, 0},
        {"dm_set_onevent(s)", SM_FUNC(set_onevent), SM_LANG_C, kEval | SM_FN_VOID, 0, 0},
        {"dm_getdbitext()", SM_FUNC(getdbitext), SM_LANG_C, kEval | SM_FN_STRING, 0, 0},
    };
    int count = static_cast<int>(sizeof functions / sizeof functions[0]);
    sm_install(SM_LIST_PROTO, functions, &count);
}


} // namespace

void dm_tell_debugger(int event, const char *text) { sm_ksl_tell_debugger(DM_DEBUG_CLASS, event, text); }

void dm_tell_debugger_outcome(int result)
{
    if (result == DM_NO_MORE_ROWS)
        dm_tell_debugger(DM_DEBUG_NO_MORE_ROWS, sm_msg_get(result));
    else if (result != 0)
        dm_tell_debugger(DM_DEBUG_FAILED, sm_msg_get(result));
}

namespace {

// Operations 0 and 1: the statement after the prefix that operation 4 read.
int run_from_hook(int operation, const char *text)
{
    DmStatementState &st = dm_statement();
    if (st.pending) {
        st.pending = false;
        st.prefix_length = 0;
        return st.pending_result;
    }
    st.full_text = text;
    if (st.prefix_length == 0) {
        if (int status = dm_read_prefix(text)) {
            dm_set_current_engine(st.before);
            return dm_statement_end(status);
        }
    }
    if (!dm_current_engine()) {
        st.prefix_length = 0;
        return dm_statement_end(DM_NODATABASE);
    }
    dm_reset_status();
    size_t skip = static_cast<size_t>(st.prefix_length);
    if (skip > std::strlen(text))
        skip = std::strlen(text);
    dm_tell_debugger(DM_DEBUG_BEGIN, text);
    // Operation 1 is the script's sql statement: the whole text is SQL.
    std::string modified;
    int result = dm_modify_statement(text, static_cast<int>(skip), &modified);
    const char *rest = modified.empty() ? text + skip : modified.c_str();
    if (!modified.empty())
        st.full_text = std::string(text, skip) + modified;
    if (result != 0) {
    } else if (operation == 0) {
        result = dm_dbms_dispatch(rest);
    } else {
        st.label = "SQL";
        result = dm_sql_statement(KW_SQL, rest);
    }
    dm_tell_debugger_outcome(result);
    int processed = dm_statement_end(result);
    dm_set_current_engine(st.before);
    st.prefix_length = 0;
    dm_tell_debugger(DM_DEBUG_END, text);
    return processed;
}

// Operation 4: the prefix of the statement KSL is about to run, read before its colon
// variables are expanded for it.
int check_prefix(const char *text)
{
    DmStatementState &st = dm_statement();
    st.pending = false;
    st.full_text = text;
    DmEngine *before = dm_current_engine();
    if (!before) {
        int processed = dm_statement_end(DM_NODATABASE);
        if (processed == -1)
            return -2;
        st.pending = true;
        st.pending_result = processed;
        return processed == 0 ? 0 : 1;
    }
    int status = dm_read_prefix(text);
    if (status != 0) {
        // The statement will not run: its prefix changes nothing.
        dm_set_current_engine(before);
        st.prefix_length = 0;
        dm_tell_debugger(DM_DEBUG_BEGIN, text);
        dm_tell_debugger_outcome(status);
        int processed = dm_statement_end(status);
        dm_tell_debugger(DM_DEBUG_END, text);
        if (processed == -1)
            return -2;
        st.pending = true;
        st.pending_result = processed;
        return processed == 0 ? 0 : 1;
    }
    return dm_current_engine() != before ? 0 : -3;
}

} // namespace

char *dm_statement_buffer() { return statement_buffer; }

int dm_get_trace_import(void) { return trace_import ? 1 : 0; }

int dm_set_trace_import(int on)
{
    trace_import = on != 0;
    return on;
}

int dm_dbi_init(void)
{
    if (!statement_buffer) {
        statement_buffer = static_cast<char *>(std::calloc(1, kDmStatementBufferSize));
        if (!statement_buffer)
            sm_init_error(SM_INIT_MEMORY, nullptr);
    }
    dm_stvar_clear_all();
    if (std::getenv("DMTRACEIMPORT"))
        trace_import = true;
    install_functions();
    sm_component_flag_set(SM_COMPONENT_DBMS);
    return sm_set_db_hook(dm_dbi_callback);
}

int dm_dbi_init_2(void)
{
    int status = dm_stvar_create();
    // The engines and the default engine named in the runtime's ini file; each failure is
    // shown and skips that engine.
    dm_load_ini_engines();
    return status;
}

int dm_dbi_callback(int operation, long integer, void *data)
{
    const char *text = static_cast<const char *>(data);
    switch (operation) {
    case 0:
    case 1: return run_from_hook(operation, text ? text : "");
    case 2:
        // ":+" and ":=" values become literals of the current engine, quoted or checked.
        return dm_colon_value(data);
    case 4: return check_prefix(text ? text : "");
    case 6:
        // Parked connections are disconnected properly before their engines go.
        dm_set_conn_pool_size(0);
        dm_reset(nullptr);
        return 0;
    case 7: case 8: case 9: case 10: case 11: case 12: case 18: case 19: case 24:
        if (DmDbiSlot slot = dm_first_dbi_slot())
            return slot(operation, integer, data);
        return 0;
    case 25:
    case 26:
        if (DmDbiSlot slot = dm_second_dbi_slot())
            return slot(operation, integer, data);
        return -1;
    case DM_DBI_JAVA_NATIVES:
        // The Java bridge hands over its hook and lock object: the natives get registered.
        return dm_java_register(static_cast<const SmJniRegistration *>(data));
    default: return -2;
    }
}
