// Running a report from a request text: the exported call, the script statements "rwrun" and
// "runreport" (through the control hook), requests handed to a middleware server, and the
// playing of a page metafile. A run sets the running mark for its duration and puts the previous
// one back, so that nested runs leave it set.
#include "vnt/sm_rw.h"

#include "report/metafile/rw_metafile.h"
#include "manager/display/sm_display.h"
#include "report/run/rw_run.h"
#include "report/services/rw_services.h"
#include "screen/objects/open_screens.h"
#include "report/viewer/rw_viewer.h"
#include "vnt/sm_chart.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_middleware.h"

namespace {

constexpr RwStatus kNoMiddleware = 0x01010052; // "Remote arg specified when not in 3-tier version."
constexpr RwStatus kNoViewer = 0x01010055;     // "Could not open printer."

// Frees the request with the words on every way out.
struct Parsed {
    std::vector<std::string> words;
    RwRunRequest request{};
    Parsed() { rw_request_free(&request); }
    ~Parsed() { rw_request_free(&request); }
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
};

RwSessionRequest session_request(RwRunRequest *request, RwDeviceRequest *device)
{
    *device = rw_request_device(request);
    return RwSessionRequest{device, request->view, request->print, request->printtofile};
}

} // namespace

int rw_apply_warnings(int warnings)
{
    if (warnings == 0)
        return rw_error_set_level(RW_SEVERITY_WARNING);
    if (warnings == 1)
        return rw_error_set_level(1);
    const int level = rw_error_set_level(1);
    rw_error_set_level(level);
    return level;
}

int rw_run_text(int mode, const char *text, int select_open)
{
    const int previous = rw_run_mark(1);
    Parsed parsed;
    int result = -1;
    const int flags = mode == RW_MODE_RWRUN ? (RW_SPLIT_REQUEST | RW_SPLIT_OPTIONS | RW_SPLIT_ONE) : RW_SPLIT_REQUEST;
    if (rw_args_split(text, flags, parsed.words) == 0 && rw_args_parse(parsed.words, &parsed.request, 0) == 0) {
        const int run = parsed.request.remote ? rw_run_via_hook(&parsed.request, mode)
                                              : rw_run_parsed(&parsed.request, mode, select_open);
        result = run == 0 ? 0 : -1;
    }
    rw_run_mark(previous);
    if (result != -1)
        rw_error_set_text(nullptr);
    return result;
}

int rw_run_parsed(RwRunRequest *request, int mode, int select_open)
{
    const int cursor = sm_delay_cursor(1);
    // The screen the run came from (the outermost run's, for a report that a report runs).
    SmScreen *outer_caller = rw_calling_screen_set(nullptr);
    rw_calling_screen_set(outer_caller ? outer_caller : sm_cur_screen);
    // A graph in the report may start the chart library; it is put back as it was found.
    int charts_started = 0;
    sm_chart_hook(3, 0, &charts_started);
    rw_error_reset();
    RwDeviceRequest device{};
    const RwSessionRequest wanted = session_request(request, &device);
    const RwHandle session = rw_output_open(0, &wanted);
    if (session) {
        RwCellStack *values = rw_args_list(request->args);
        rw_error_context(RW_SLOT_REPORT_FILE, request->file);
        RwHandle run = 0;
        if (rw_error_worst() == 0)
            run = rw_run_new(request->file, mode, select_open, 0, session);
        if (run) {
            if (const RwHandle selected = rw_run_select(run, request->report)) {
                const int level = rw_apply_warnings(request->warnings);
                rw_exec_report(selected, values);
                rw_run_end(selected);
                rw_error_set_level(level);
            }
            rw_run_free(run);
        }
        rw_error_context(RW_SLOT_REPORT_FILE, nullptr);
        rw_args_free(values);
        rw_output_close(session);
    }
    const int result = rw_error_run_outcome() == 0 ? 0 : 2;
    sm_chart_hook(charts_started ? 1 : 0, 0, nullptr);
    rw_calling_screen_set(outer_caller);
    sm_delay_cursor(cursor);
    return result;
}

int rw_run_via_hook(RwRunRequest *request, int)
{
    const int cursor = sm_delay_cursor(1);
    rw_error_reset();
    int result = 0;
    if (SmMiddlewareHook hook = sm_get_middleware_hook()) {
        SmMwReportRun record{request->service ? request->service : "sm_run_report", request->request,
                             request->output_options, request->layout_options, request->async};
        hook(SM_MW_RUN_REPORT, 0, &record);
    } else {
        rw_error(kNoMiddleware);
        result = 2;
    }
    rw_error_flush();
    sm_delay_cursor(cursor);
    return result;
}

extern "C" int sm_rw_runreport(const char *text) { return rw_run_text(RW_MODE_EXPORTED, text, 0); }

extern "C" int sm_rw_play_metafile(const char *text)
{
    Parsed parsed;
    rw_error_reset();
    if (rw_args_split(text, RW_SPLIT_REQUEST, parsed.words) != 0 || rw_args_parse(parsed.words, &parsed.request, 0) != 0)
        return -1;
    RwRunRequest &request = parsed.request;
    int failed = 0;
    if (request.view) {
        failed = rw_view_open(request.file, 0, &request) != 0;
    } else if (RwmView *view = rw_mtf_open_view(request.file)) {
        const int first = request.frompage;
        const int last = request.topage;
        request.frompage = request.topage = -1;
        RwDeviceRequest device = rw_request_device(&request);
        const int printing = request.printtofile ? 2 : request.print ? 1 : 0;
        const RwHandle out = printing ? rw_view_output_open(printing, &device) : rw_device_open(0, &device);
        if (rw_mtf_scan(view) != 0) {
            failed = 1;
        } else if (out) {
            failed = rw_mtf_play_to_device(out, view, first > 0 ? first : 1, last > 0 ? last : rw_mtf_page_info(view, 0));
        } else {
            if (printing == 1 && rw_error_worst() == 0)
                rw_error(kNoViewer);
            failed = 1;
        }
        if (out)
            rw_device_release(out);
        if (out && printing == 1)
            rw_view_print_finish();
        rw_mtf_close_view(view);
    } else {
        rw_error_context(RW_SLOT_FILE, request.file);
        rw_error(rw_status(RW_SEVERITY_ERROR, RW_CONTEXT_FILE, 4)); // "Cannot open binary file for input."
        failed = 1;
    }
    const int result = failed || rw_error_shown() ? -1 : 0;
    rw_error_flush();
    if (result != -1)
        rw_error_set_text(nullptr);
    return result;
}
