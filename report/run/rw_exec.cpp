// Executing actions: printing an area, running a subreport, calling a function, ending the page;
// and what an action's result means for the run (the run-control statuses, never shown, that stop
// a row, a detail, a report or the run).
#include "report/run/rw_run.h"

#include "report/services/rw_services.h"
#include "vnt/sm_memory.h"

RwStatus rw_action_status(int kind, int mode, int result)
{
    if (result == 0)
        return 0;
    if (kind == RW_ACTION_CALL || mode == RW_MODE_RWRUN) {
        if (result == -1)
            return RW_ERR_ABNORMAL;
        return rw_stop(result < 0 ? RW_STOP_REPORT : RW_STOP_ROW_GROUP);
    }
    switch (result) {
    case 2: return rw_stop(RW_STOP_ROW);
    case 3: return rw_stop(RW_STOP_DETAIL);
    case 4: return rw_stop(RW_STOP_REPORT_TOO);
    case 5: return rw_stop(RW_STOP_ALL_OK);
    case -1: return rw_stop(RW_STOP_RUN);
    default: return RW_ERR_UNEXPECTED_CALL;
    }
}

int rw_exec_action(RwHandle run, RwNode *action)
{
    rw_error_context(RW_SLOT_NODE, action);
    const char *text = rw_node_get_str(action, RW_ATTR_ACTION_TEXT);
    char *expanded = nullptr;
    const int kind = rw_node_get_int(action, RW_ATTR_ACTION_TYPE);
    int result;
    if (rw_colon_expand(text, &expanded) != 0) {
        result = -1;
    } else {
        const char *call = expanded ? expanded : text;
        switch (kind) {
        case RW_ACTION_PRINT: result = rw_area_print(run, action, call) ? 4 : 0; break;
        case RW_ACTION_CALL: result = rw_call_ksl(call); break;
        case RW_ACTION_CALL_STATUS: result = rw_call_function(call); break;
        case RW_ACTION_END_PAGE: result = rw_output_finish_page(rw_run_session(run), 0) ? 4 : 0; break;
        default: result = -1; break; // subreports run once requests are parsed here
        }
    }
    sm_ffree(expanded);
    if (result != 0) {
        // Reported in the context of the action that gave it.
        rw_error_context(RW_SLOT_NODE, action);
        rw_error(rw_action_status(kind, rw_run_mode(run), result));
    }
    rw_error_context(RW_SLOT_NODE, nullptr);
    return result;
}
