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
    // Plain calls, and every action in RW_MODE_RWRUN, use a coarser scale: -1 is an error, a lower
    // value stops the report, a positive one stops the row group. A 4 from a plain call therefore
    // stops the row group, while a 4 from a status call in another mode gives RW_STOP_REPORT_TOO.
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
    // Results outside the agreed numbers, such as 1 or 7, become an error instead of a stop.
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
    // A failed expansion is handled like a result of -1, so which status it raises still depends
    // on the action's kind and the run's mode.
    if (rw_colon_expand(text, &expanded) != 0) {
        result = -1;
    } else {
        // The expanded text stays null when there was nothing to replace; the original is used
        // then, and the release below covers both cases.
        const char *call = expanded ? expanded : text;
        switch (kind) {
        // Printing, ending the page and subreports only tell success from failure. Failure is
        // turned into 4, so it goes through the same mapping as a function's own result.
        case RW_ACTION_PRINT: result = rw_area_print(run, action, call) ? 4 : 0; break;
        case RW_ACTION_CALL: result = rw_call_ksl(call); break;
        case RW_ACTION_CALL_STATUS: result = rw_call_function(call); break;
        case RW_ACTION_END_PAGE: result = rw_output_finish_page(rw_run_session(run), 0) ? 4 : 0; break;
        case RW_ACTION_SUBREPORT: result = rw_exec_subreport(run, action, call) ? 4 : 0; break;
        default: result = -1; break;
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

// Reports, formats, instances ------------------------------------------------------------------------

namespace {

// Clears the worst status when it is one of the given run-control severities.
void clear_status(int a, int b)
{
    // Only the worst status is compared, so a status other than the two given stays in place and
    // keeps stopping the callers.
    const int worst = rw_error_worst();
    if (worst == a || worst == b)
        rw_error_clear_worst();
}

} // namespace

int rw_exec_report(RwHandle run, RwCellStack *values)
{
    RwNode *report = rw_run_format(run);
    rw_error_context(RW_SLOT_REPORT_NODE, report);
    // When the arguments cannot be assigned, no format runs at all.
    int stopped = rw_args_assign(values, report ? report->entries : nullptr);
    for (RwNode *format = report ? report->formats : nullptr; format && !stopped; format = format->next) {
        rw_run_apply_format(run, format);
        rw_exec_details(run, format);
        // The error state decides here, not the value rw_exec_details returns.
        stopped = rw_error_worst() != 0;
    }
    // The stop is cleared after it has been noted in stopped. The caller still gets a nonzero
    // answer, while the enclosing report no longer sees the status.
    clear_status(RW_STOP_REPORT, RW_STOP_REPORT_TOO);
    rw_error_context(RW_SLOT_REPORT_NODE, nullptr);
    return stopped;
}

int rw_exec_details(RwHandle run, RwNode *format)
{
    rw_error_context(RW_SLOT_NODE, format);
    int result = 0;
    // Both kinds of detail answer with the worst status, so the first one that leaves a status
    // standing ends the format.
    for (RwNode *detail = format ? format->details : nullptr; detail && result == 0; detail = detail->next) {
        if (rw_node_get_int(detail, RW_ATTR_DETAIL_VARIANT) == RW_DETAIL_VARIANT_INSTANCE)
            result = rw_exec_instance(run, detail);
        else
            result = rw_exec_detail(run, detail);
    }
    rw_error_context(RW_SLOT_NODE, nullptr);
    return result;
}

int rw_exec_instance(RwHandle run, RwNode *instance)
{
    rw_error_context(RW_SLOT_NODE, instance);
    rw_run_set_areas(run, instance->groups);
    // An instance has no source and no rows: its actions run once, between the start and the
    // finish of its groups.
    int result = rw_groups_start(run);
    for (RwNode *action = instance->actions; action && result == 0 && rw_error_worst() == 0; action = action->next)
        result = rw_exec_action(run, action);
    if (rw_error_worst() == 0) {
        rw_groups_finish(run);
        if (rw_node_get_int(instance, RW_ATTR_DETAIL_ONE_PER_PAGE))
            rw_output_finish_page(rw_run_session(run), 1);
    }
    rw_groups_release(run);
    // A row or row group stop ends just this instance. Anything else stays and keeps
    // rw_exec_details from running the next detail.
    clear_status(RW_STOP_ROW_GROUP, RW_STOP_ROW);
    rw_error_context(RW_SLOT_NODE, nullptr);
    return rw_error_worst();
}

// Subreports ------------------------------------------------------------------------------------------

int rw_run_invocation(RwHandle current, const char *text, RwNode *action)
{
    // This is the value returned at the end, whatever happens in between.
    const int worst_before = rw_error_worst();
    if (!text || !*text)
        text = rw_node_get_str(action, RW_ATTR_ACTION_TEXT);
    std::vector<std::string> words;
    RwRunRequest request{};
    rw_request_free(&request);
    const int mode = rw_run_mode(current);
    // Options are recognised while splitting only in RW_MODE_RWRUN.
    if (rw_args_split(text, RW_SPLIT_NESTED | (mode == RW_MODE_RWRUN ? RW_SPLIT_OPTIONS : 0), words) == 0 &&
        rw_args_parse(words, &request, 1) == 0) {
        RwDeviceRequest device = rw_request_device(&request);
        const RwSessionRequest wanted{&device, request.view, request.print, request.printtofile};
        // The subreport prints through a session opened from the current run's session. Without
        // one nothing is run, and only the request is released.
        if (const RwHandle session = rw_output_open(rw_run_session(current), &wanted)) {
            RwCellStack *values = rw_args_list(request.args);
            RwHandle made = 0;
            RwHandle selected = 0;
            if (rw_error_worst() == 0) {
                // A report in another file needs a run of its own, with the current run set as its
                // parent; that link lets the subreport's detail take over the row count and hand
                // it back.
                if (request.file) {
                    made = rw_run_new(request.file, mode, 0, current, session);
                    selected = made ? rw_run_select(made, request.report) : 0;
                    rw_run_set_parent(selected, current);
                } else {
                    // A report of the same file: the current run's record, copied.
                    selected = rw_run_select(current, request.report);
                }
            }
            if (selected) {
                // The warning level of the request holds for this subreport only; the previous
                // level is put back after the run has ended.
                const int level = rw_apply_warnings(request.warnings);
                rw_run_set_flags(selected, action ? action->flags : 0);
                rw_run_set_budget(selected, rw_node_get_str(action, RW_ATTR_ACTION_INDENT),
                                  rw_node_get_str(action, RW_ATTR_ACTION_RESERVE));
                rw_exec_report(selected, values);
                rw_run_end(selected);
                rw_error_set_level(level);
            }
            // The new run is freed only after the selected one has ended, and the error context is
            // then pointed back at the current run's file.
            if (made) {
                rw_run_free(made);
                rw_error_context(RW_SLOT_REPORT_FILE, rw_report_file_name(rw_run_report(current)));
            }
            rw_args_free(values);
            rw_output_close(session);
        }
    }
    rw_request_free(&request);
    // A request that fails says so itself (or quietly, as a missing value does): the caller's
    // instance goes on unless a status or error of its own stops it.
    return worst_before;
}

int rw_exec_subreport(RwHandle run, RwNode *action, const char *text)
{
    const RwHandle session = rw_run_session(run);
    // A reserve makes the subreport a keep block just as the keep flag does. Otherwise a barrier
    // is set around it. The same test picks the closing call, so each opening call gets its
    // counterpart whatever the invocation returns.
    const bool keep = rw_node_get_int(action, RW_ATTR_ACTION_KEEP) || rw_node_get_str(action, RW_ATTR_ACTION_RESERVE);
    if (keep)
        rw_output_keep_block(session, 1);
    else
        rw_output_keep_barrier(session, 1);
    const int result = rw_run_invocation(run, text, action);
    if (keep)
        rw_output_keep_block(session, 0);
    else
        rw_output_keep_barrier(session, 0);
    return result;
}
