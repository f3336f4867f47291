// The built-in engine's transaction model: the engine keeps no unique keys, so after each
// insert (and each update that changes the key) a generated SELECT counts the rows of every key
// value and a key found twice stops the save with a message that names the table view and the
// occurrence. An application that wants other words adds them from its table view's hook
// (event 9903 follows the check, with TM_EMSG_USED set when a key was found twice).
#include "tm/model/tm_model.h"

#include <cstdio>
#include <string>

#include "tm/commands/tm_commands.h"
#include "tm/images/tm_images.h"
#include "tm/sqlgen/tm_sqlgen.h"
#include "dbms/engine/dm_engine_internal.h"
#include "vnt/dm.h"
#include "vnt/sm_messages.h"

namespace {

enum { QDB_DUP_GEN = 9901, QDB_DUP_CHECK = 9902, QDB_DUP_CLOSE = 9903 };

std::string cursor; // the duplicate-key select's, empty when none is open

int close_cursor()
{
    int answer = 0;
    if (!cursor.empty() && dm_is_cursor(cursor.c_str())) {
        std::string statement = "WITH CURSOR " + cursor + " CLOSE CURSOR";
        sm_tm_iset(TM_PROPOSE_STATUS, dm_dbms(statement.c_str()));
        answer = TM_CHECK;
    }
    return answer;
}

void push_check()
{
    for (int event : {QDB_DUP_CLOSE, QDB_DUP_CHECK, QDB_DUP_GEN})
        sm_tm_push_model_event(event);
}

int generate()
{
    if (sm_tm_inquire(TM_STATUS) != 0) {
        close_cursor();
        cursor.clear();
        return 0;
    }
    if (cursor.empty())
        for (int n = 0; n < 0x7fff && cursor.empty(); ++n) {
            std::string name = "dm_qdb1_" + std::to_string(n);
            if (!dm_is_cursor(name.c_str()))
                cursor = name;
        }
    int result = dm_gen_sql_info(16, cursor.c_str());
    if (result != 0) {
        sm_tm_msg_count_error("tmqdb1: dup_gen", DM_TM_CANNOT_GEN_SQL, result);
        close_cursor();
        cursor.clear();
        return TM_FAILURE;
    }
    return 0;
}

int check()
{
    if (cursor.empty())
        return 0;
    int result = dm_exec_sql(11, cursor.c_str());
    if (result == 0)
        result = dm_exec_sql(12, cursor.c_str());
    dm_free_sql_info(1);
    if (result != 0 && result != DM_NO_MORE_ROWS) {
        sm_tm_msg_count_error("tmqdb1: dup_build_perform", DM_TM_CANNOT_EXEC_SQL, result);
        return TM_FAILURE;
    }
    const char *rows = dm_stvar_fptr(DM_SV_ROWCOUNT, 1);
    if (!rows) {
        sm_tm_msg_error("tmqdb1: dup_build_perform", DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    if (std::string(rows) == "0")
        return TM_CHECK;
    const char *view = sm_tm_pinquire(TM_TV_NAME);
    char message[256];
    std::snprintf(message, sizeof message, "%s %s %s %d", "Duplicate Key Found in Table View", view ? view : "",
                  "When Inserting or Updating Occurrence", sm_tm_inquire(TM_OCC));
    sm_fquiet_err(0, message);
    sm_tm_iset(TM_EMSG_USED, 1);
    return TM_FAILURE;
}

} // namespace

void tm_qdb_model_reset() { cursor.clear(); }

extern "C" int dm_qdb1(int event)
{
    switch (event) {
    case TM_INSERT_EXEC: push_check(); return TM_PROCEED;
    case TM_UPDATE_EXEC:
        if (sm_tm_update_pkey() == 1 && sm_bi_compare() == BI_KEY_CHANGED)
            push_check();
        return TM_PROCEED;
    case QDB_DUP_GEN: return generate();
    case QDB_DUP_CHECK: return check();
    case QDB_DUP_CLOSE: return close_cursor();
    case TM_FINISH: {
        int answer = close_cursor();
        cursor.clear();
        return answer;
    }
    default: return TM_PROCEED;
    }
}
