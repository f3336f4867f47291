// report/run/ owns running a report: the run record of each invocation of a report, top-level or
// subreport, with its page layout, group list and height budget, and the turning of an argument
// text into parameter values (rw_run_record.cpp); the output session that places the engine's
// lines on pages, runs page headers and footers and holds keep-together blocks back until they
// fit (rw_output_session.cpp, its page flow in rw_page_flow.cpp); the line buffers areas and keep
// blocks are collected in (rw_line_buffer.cpp); the execution of actions and their run-control
// statuses (rw_exec.cpp); the rows of a Detail from its data source (rw_detail.cpp), their group
// breaks and break contexts (rw_groups.cpp) and the running values tied to nodes by placement
// links (rw_links.cpp); and the exported ways to run a report (rw_run_entry.cpp).
#pragma once

#include <string>
#include <vector>

#include "report/core/rw_core.h"
#include "report/device/rw_device.h"
#include "report/drivers/rw_driver.h"
#include "report/errors/rw_errors.h"
#include "report/nodes/rw_node.h"

struct RwItemTable;

// Run modes: 5 is the script statement "rwrun" (RWOPTIONS saved and restored around each run),
// 6 the exported call (RWOPTIONS not applied), 0 the report browser.
enum : int { RW_MODE_BROWSER = 0, RW_MODE_RWRUN = 5, RW_MODE_EXPORTED = 6 };

// Run flags: inherit the parent run's page format and layout; join the parent's group list.
enum : int { RW_RUN_INHERIT_LAYOUT = 0x1, RW_RUN_JOIN_GROUPS = 0x2 };

// Action flag bits that concern a run.
enum : int {
    RW_ACTION_FLAG_SHRINK = 11,
    RW_ACTION_FLAG_CALLER_LAYOUT = 13,
    RW_ACTION_FLAG_CALLER_GROUPS = 14,
    RW_ACTION_FLAG_KEEP = 16,
};
constexpr RwAttrCode RW_ATTR_ACTION_INDENT = rw_attr(RW_NODE_ACTION, RW_ATTR_STRING, 1);
constexpr RwAttrCode RW_ATTR_ACTION_RESERVE = rw_attr(RW_NODE_ACTION, RW_ATTR_STRING, 2);
constexpr RwAttrCode RW_ATTR_ACTION_JUSTIFY = rw_attr(RW_NODE_ACTION, RW_ATTR_INT, 1);
constexpr RwAttrCode RW_ATTR_ACTION_SHRINK = rw_attr(RW_NODE_ACTION, RW_ATTR_FLAG, RW_ACTION_FLAG_SHRINK);
constexpr RwAttrCode RW_ATTR_ACTION_KEEP = rw_attr(RW_NODE_ACTION, RW_ATTR_FLAG, RW_ACTION_FLAG_KEEP);
constexpr RwAttrCode RW_ATTR_FORMAT_PAGE_SIZE = rw_attr(RW_NODE_FORMAT, RW_ATTR_STRING, 4);
constexpr RwAttrCode RW_ATTR_FORMAT_ORIENTATION = rw_attr(RW_NODE_FORMAT, RW_ATTR_INT, 1);
constexpr RwAttrCode RW_ATTR_FORMAT_FLOATING_FOOTER = rw_attr(RW_NODE_FORMAT, RW_ATTR_FLAG, 0);
constexpr RwAttrCode RW_ATTR_DETAIL_ONE_PER_PAGE = rw_attr(RW_NODE_DETAIL, RW_ATTR_FLAG, 0);
constexpr RwAttrCode RW_ATTR_DETAIL_DEFAULT_CURSOR = rw_attr(RW_NODE_DETAIL, RW_ATTR_FLAG, 1);
constexpr RwAttrCode RW_ATTR_DETAIL_BUNDLE = rw_attr(RW_NODE_DETAIL, RW_ATTR_STRING, 1);
constexpr RwAttrCode RW_ATTR_DETAIL_PRE_BREAK = rw_attr(RW_NODE_DETAIL, RW_ATTR_STRING, 2);

// Run records (handle kind 3) ---------------------------------------------------------------------

// rw_run_select makes a byte copy of the record rw_run_new made (its root). The copy owns only
// saved_options; everything else it holds is borrowed from the root, which owns the opened list,
// the layout's web data and the settings record, and outlives every copy selected from it.
struct RwRunRecord {
    RwNode *formats;
    RwNode *format;      // the selected format
    RwNode *page_format; // the format whose paper settings are in force
    RwNode *groups;      // the group list of the detail being run
    RwNode *joined;      // the parent's last node this run's list was attached after
    RwLayout layout;
    int mode;
    int keep_mask;
    int flags;
    int written;          // output placed in the body since the flag was last read
    char *saved_options;  // mode 5: the RWOPTIONS text in force before this run (owned)
    int budget;           // twips; -1 unlimited, 0 exhausted
    int left;             // twips
    RwCellStack *opened;  // reports opened under this run (integer cells of report handles)
    RwHandle root;
    RwHandle parent;
    RwHandle report;
    RwHandle session;
    RwHandle iterator;
};

RwRunRecord *rw_run_get(RwHandle run);

// A root record for the report file; a report already open under the parent's root is reused.
// 0 when the report cannot be opened.
RwHandle rw_run_new(const char *name, int mode, int alternate, RwHandle parent, RwHandle session);
// A copy of the run with the named format selected (the first for an empty name) and pushed on
// its session; 0 with "Named report not found." when the report has no such format.
RwHandle rw_run_select(RwHandle run, const char *name);
// Ends a selected run: its remaining budget output as blank space, the page finished when the
// run stands alone, RWOPTIONS put back in mode 5, the copy freed.
void rw_run_end(RwHandle run);
// Frees a root record: continuation saved, its opened reports closed.
void rw_run_free(RwHandle run);
void rw_run_set_parent(RwHandle run, RwHandle parent);
void rw_run_set_iterator(RwHandle run, RwHandle iterator);
// The invoking action's flags (only for a run with a parent).
void rw_run_set_flags(RwHandle run, std::uint32_t node_flags);
// The invoking action's indent and reserved lines (measurement texts).
void rw_run_set_budget(RwHandle run, const char *left, const char *height);
// A line of the height (twips) was placed: written flag, budgets down the parent chain.
void rw_run_consume(RwHandle run, int height, int outside_body);
void rw_run_apply_format(RwHandle run, RwNode *format);
RwNode *rw_run_page_format(RwHandle run, RwHandle *owner);
RwLayout *rw_run_layout(RwHandle run);
void rw_run_set_areas(RwHandle run, RwNode *list);
void rw_run_join_areas(RwHandle run, RwNode *list);
// Sets or clears keep bits; a keep block opens when the mask leaves 0 and closes when it goes
// back. 1 for a handle that names no run.
int rw_run_keep_mask(RwHandle run, int bits, int set);
// 1 when the run or one above it runs a report of that file name.
int rw_run_report_active(RwHandle run, const char *name);
RwNode *rw_run_find_format(const char *name, RwNode *list);

RwNode *rw_run_format(RwHandle run);
RwHandle rw_run_session(RwHandle run);
RwHandle rw_run_report(RwHandle run);
RwHandle rw_run_parent(RwHandle run);
RwHandle rw_run_iterator(RwHandle run);
RwNode *rw_run_areas(RwHandle run);
RwNode *rw_run_areas_tail(RwHandle run);
int rw_run_mode(RwHandle run);
int rw_run_keep_mask_get(RwHandle run);
int rw_run_budget(RwHandle run);
int rw_run_left(RwHandle run);
// The written flag; it stays set only when keep is non-zero.
int rw_run_written(RwHandle run, int keep);

// The RWOPTIONS text the run in progress applied (mode 5), or null.
const char *rw_rwoptions_current();
// The RWOPTIONS value: the field "RWOPTIONS" of the current screen, else the environment or
// setup variable; null when neither is set.
const char *rw_rwoptions();

// Parameter values ---------------------------------------------------------------------------------

// The values of an argument text: in parentheses each argument is an expression evaluated as
// text (a failure reports "Error occurred in report parameter evaluation." and ends the list);
// otherwise the words as written. A list of owned texts (null when there are none).
RwCellStack *rw_args_list(const char *text);
void rw_args_free(RwCellStack *values);
// Puts each value into the field the matching parameter entry names: 1 when a field was missing
// ("Parameter destination field not found.", the run stops), else 0.
int rw_args_assign(RwCellStack *values, RwNode *entries);

// Line buffers (handle kind 7) ----------------------------------------------------------------------

struct RwBufferLine {
    int value;
    int value2;
    int height; // hundredths of a line
    RwItem *first;
    RwItem *last;
    RwBufferLine *next;
};

struct RwLineBuffer {
    int height;  // summed height of the closed lines
    int largest; // largest height reached
    int lines;
    RwBufferLine *first;
    RwBufferLine *current; // the open line, 0 when none
};

RwHandle rw_buffer_new();
RwLineBuffer *rw_buffer_get(RwHandle buffer);
// Appends to the open line (made, with a marker item, when there is none).
int rw_buffer_add_item(RwHandle buffer, RwItem *item);
int rw_buffer_add_marker(RwHandle buffer, int flags);
// Closes the open line with the height (after shrinking it when asked; the shrunk height comes
// back through *height); marking sets the running-line flag on its first item.
int rw_buffer_end_line(RwHandle buffer, int value, int value2, int *height, int mark, int shrink);
int rw_buffer_lines(RwHandle buffer);
int rw_buffer_height(RwHandle buffer);
void rw_buffer_free(RwHandle buffer);
// Moves the line up by the blank space between its hidden and visible items; the new height.
int rw_line_shrink(RwBufferLine *line, int height);

// Output sessions (handle kind 5) -------------------------------------------------------------------

// The request flags a session keeps.
struct RwSessionFlags {
    int overwrite;
    int append;
    int closepage;
};

struct RwOutputSession {
    RwHandle run;          // current run record
    RwHandle device;
    RwHandle area_buffer;  // lines of the area being output
    RwHandle format_run;   // the run record owning the format node in force
    RwCellStack *stack;    // saved {run, format_run} pairs
    RwLayout layout;       // in twips
    RwSessionFlags flags;
    int keep_start;        // twips, -1 no keep block has started
    int keep_blank;        // blank lines added to the keep block since its last item
    RwHandle keep_buffer;
    void *keep_context;
    int keep_threshold;
    RwCellStack *thresholds;
    RwNode *format;
    int state; // 0 body, 1 page header, 2 page footer
    int references;
    int keep_level;
    int mark;
    int line_flag;
    int page_begun;
    int overflow_warned;
    int print_at_close;
    int blank;             // blank lines output since the last item, outside keep blocks
    int after_header;      // device position just after the page header
};
enum : int { RW_STATE_BODY = 0, RW_STATE_HEADER = 1, RW_STATE_FOOTER = 2 };

// What an output session needs of a run request.
struct RwSessionRequest {
    const RwDeviceRequest *device;
    int view;
    int print;
    int printtofile;
};

RwOutputSession *rw_output_get(RwHandle session);
RwHandle rw_output_open(RwHandle parent, const RwSessionRequest *request);
void rw_output_init(RwOutputSession *session, RwHandle device, const RwSessionRequest *request);
void rw_output_close(RwHandle session);
void rw_output_save_position(RwHandle session);
int rw_output_push_run(RwHandle session, RwHandle run);
void rw_output_layout(RwHandle session);
int rw_output_available(RwHandle session, int *footer_top);
int rw_output_footer_height(RwHandle session, int *footer_top);
int rw_output_emit_line(RwHandle session, RwNode *node, int height);
int rw_output_fit_page(RwHandle session, int available, int footer_top);
int rw_output_fit_keep(RwHandle session, int available, int footer_top);
int rw_output_flush_keep(RwHandle session);
int rw_output_finish_page(RwHandle session, int only_if_begun);
int rw_output_keep_block(RwHandle session, int open);
int rw_output_keep_barrier(RwHandle session, int raise);
int rw_output_area_begin(RwHandle session, RwNode *area, int position);
int rw_output_area_end(RwHandle session, RwNode *area, int position);
// Takes the item (it is the session's from then on, freed when dropped).
int rw_output_add_item(RwHandle session, RwItem *item);
int rw_output_put_area_line(RwHandle session, RwNode *node, int height);
void rw_output_mark(RwHandle session);
void rw_output_set_line_flag(RwHandle session, int value);
int rw_output_measure(RwHandle session, const char *text, int vertical);
int rw_output_skip(RwHandle session, int amount, int by_position);
int rw_output_space_left(RwHandle session, int needed);
int rw_output_advance_to(RwHandle session, int position);
int rw_output_advance_by(RwHandle session, int position);
int rw_output_blank(RwHandle session, int height);
int rw_output_page_header(RwHandle session);
int rw_output_page_footer(RwHandle session);
int rw_output_query_12(RwHandle session);
int rw_output_query_13(RwHandle session);

// Execution --------------------------------------------------------------------------------------

// Run-control severities of statuses that are never shown.
enum : int {
    RW_STOP_RUN = 2,
    RW_STOP_REPORT = 3,
    RW_STOP_ALL_OK = 4,
    RW_STOP_REPORT_TOO = 5,
    RW_STOP_DETAIL = 6,
    RW_STOP_ROW_GROUP = 7,
    RW_STOP_ROW = 8,
};
constexpr RwStatus rw_stop(int severity) { return static_cast<RwStatus>(severity) << 24; }
constexpr std::uint32_t RW_ERR_UNEXPECTED_CALL = 0x0102004d; // "Unexpected value returned by CALL."
constexpr std::uint32_t RW_ERR_NO_AREA = 0x0102002e;         // "Area not found in report-format screen."
constexpr std::uint32_t RW_WARN_HEADER_FIT = 0x10010016;     // "Page header or footer cannot fit on page."

// The status an action's non-zero result maps to (for kind 22, and every kind in mode 5, the
// narrower mapping); 0 for a result of 0.
RwStatus rw_action_status(int kind, int mode, int result);
// Runs an action: its result (0 carry on); a non-zero result is reported as its status.
int rw_exec_action(RwHandle run, RwNode *action);
// The height of an area in hundredths of a line, with its top and bottom space.
int rw_area_measure(RwHandle run, RwNode *action, const char *name, int *top, int *bottom);
// Every field whose item has placement role 1 (a page number) goes up by 1.
void rw_page_counters_bump(RwItemTable *items);
// Prints the named area (the action's call text when null): 1 when anything failed; a name not
// in the area index reports "Area not found in report-format screen." and answers 0.
int rw_area_print(RwHandle run, RwNode *action, const char *name);
// The area index of a report's item table (the current screen's layout areas, or its "<<name"
// markers); rw_areas_free releases it.
void *rw_areas_build(RwItemTable *items, int old_compatible);
void rw_areas_free(void *index);

// Report requests ----------------------------------------------------------------------------------

// A parsed request: texts are owned copies (null when absent); integers -1 when not given unless
// said. The layout's settings record (made for the named driver) is owned too.
struct RwRunRequest {
    int view;
    char *file;
    char *report;
    char *args;
    char *device;
    char *output;
    char *service;
    int remote;
    int async;
    char *driver;
    char *spool;
    char *printer;
    RwLayout layout;
    int overwrite;
    int append;
    int closepage;
    int warnings; // 0 "showwarnings", 1 "nowarnings"
    int print;
    int printtofile;
    int frompage;
    int topage;
    int nocancel;
    char *request;        // the first word as written
    char *output_options; // the words that concern the output, each " word" or ` key "value"`
    char *layout_options;
};

// Split flags.
enum : int {
    RW_SPLIT_PLAIN = 0x1,   // no first-word rule
    RW_SPLIT_REQUEST = 0x4, // a request of a run
    RW_SPLIT_NESTED = 0x8,  // a subreport's request
    RW_SPLIT_OPTIONS = 0x10, // RWOPTIONS goes in after the first word
    RW_SPLIT_ONE = 0x20,    // at most one word after the first ("rwrun")
    RW_SPLIT_COMMAS = 0x40, // commas separate, words kept raw
};

// The words of a text: 0, or -1 when memory runs out.
int rw_args_split(const char *text, int flags, std::vector<std::string> &words);
// 0 parsed; 1 an unrecognized word ("Unrecognized argument." shown) or a bad value; 2 no words,
// a missing value or conflicting options. The request is filled as far as it got; free it.
int rw_args_parse(const std::vector<std::string> &words, RwRunRequest *request, int single_is_report);
void rw_request_free(RwRunRequest *request);
// The device request of a parsed request (texts borrowed from it).
RwDeviceRequest rw_request_device(RwRunRequest *request);

// Runs a request text: 0 or -1.
int rw_run_text(int mode, const char *text, int select_open);
// 0 success, 2 failure.
int rw_run_parsed(RwRunRequest *request, int mode, int select_open);
int rw_run_via_hook(RwRunRequest *request, int mode);
// A subreport of the running report (action kind 21): 0, or the worst status as it stood.
int rw_run_invocation(RwHandle run, const char *text, RwNode *action);
// The subreport action: inside a keep block of the session when the action keeps on page or
// reserves lines, else inside a keep barrier. Non-zero when it failed.
int rw_exec_subreport(RwHandle run, RwNode *action, const char *text);
// Runs the selected run's report with the parameter values: non-zero when stopped.
int rw_exec_report(RwHandle run, RwCellStack *values);
int rw_exec_details(RwHandle run, RwNode *format);
int rw_exec_detail(RwHandle run, RwNode *detail);
int rw_exec_instance(RwHandle run, RwNode *instance);
// The warning level a request asks for (showwarnings 16, nowarnings 1, else kept): the previous.
int rw_apply_warnings(int warnings);

// Items of an area ----------------------------------------------------------------------------------

// Calls function(items, index, data) for every record of the action's area, or of every screen
// line from the last to the first without an action, until it answers non-zero; that answer.
int rw_area_items_each(RwHandle report, RwNode *action, int (*function)(RwItemTable *, int, void *), void *data);
// The text of a field of the current screen (a positive id) or of a property of the current
// screen (minus its id), as a new text (sm_ffree); and the write of one.
char *rw_value_get(int id);
int rw_value_put(int id, const char *text);

// Detail iterators (handle kind 4) ----------------------------------------------------------------

// A data source's method: operation 1 start (the first row into the fields), 4 the next row,
// 2 finish. Start and next answer 0 a row, 3 no (more) rows, -1 a failure already reported, or
// a run-control request (2, 4, 5); finish answers 3, or -1 when finishing failed.
using RwSourceMethod = int (*)(int operation, const char *text, char **state);

struct RwDetailIter {
    RwHandle run;
    RwNode *detail;
    int row_count;
    char *source; // the source text, colon-expanded (owned)
    char *state;  // the method's state (owned)
    RwSourceMethod method;
};

RwSourceMethod rw_source_method(RwNode *detail);
RwDetailIter *rw_detail_get(RwHandle iterator);
// An iterator whose first row is in the fields; 0 when the detail has no rows or failed.
RwHandle rw_detail_open(RwHandle run, RwNode *detail);
// Processes the current row, then fetches the next: 0 another row, 1 the end.
int rw_detail_next(RwHandle iterator);
// 1 when the source's finish failed.
int rw_detail_close(RwHandle iterator);
// Raises the run-control status a source's answer asks for: 1 when it was one.
int rw_detail_status(int result);
int rw_iter_count(RwHandle iterator);
void rw_iter_count_up(RwHandle iterator);
void rw_iter_count_set(RwHandle iterator, int count);
// The innermost report transaction in progress ("_RWT_n"), or null.
const char *rw_report_transaction();
// Forgets the report cursor and transaction names (tests).
void rw_detail_names_reset();

// Groups and break contexts (handle kind 8) --------------------------------------------------------

struct RwBreakField {
    char name[33];
    int reresolve;  // 1 when break_on holds colon variables
    int field;      // 0 for a group without a field
    int occurrence;
    int length;
    int start;      // 1-based substring start; 0 none
    int compared;   // characters compared from the start
    int wrapped;    // the array's occurrences (2 or more) when its whole text is compared
};

// 1 with "Break field not found." when break_on does not name a field occurrence of the screen.
int rw_break_field_parse(RwNode *group, RwBreakField *field);
int rw_group_changed(RwNode *group);
// Resets the own groups for a new Detail or Instance: 1 when a break field is not found.
int rw_groups_start(RwHandle run);
// The footers of every open own group, innermost first: non-zero on failure.
int rw_groups_finish(RwHandle run);
// Frees what the own groups hold for a run (break fields, last values, contexts).
void rw_groups_release(RwHandle run);
// Footers of the groups whose value ended, headers of those that start: 1 when footers wrote.
int rw_break_check(RwHandle run);
int rw_pre_break_calls(RwHandle run, RwNode *detail);
void rw_iter_row(RwHandle iterator);
// The header actions of the active groups that repeat on a new page: the first non-zero result.
int rw_running_headers(RwHandle run);
// 0, 1 (print only in a running header) or 2 (suppressed) for an item showing the field.
int rw_break_mark(RwHandle run, int field);
RwHandle rw_context_new(RwHandle run, RwNode *node);
void rw_context_swap(RwHandle context);
void rw_context_adjust_totals(RwHandle context, RwHandle run, RwNode *node);
void rw_context_free(RwHandle context);

// Running values -----------------------------------------------------------------------------------

// Link 2052 (reset) or 2053 (second): for a history or total widget a stack holding its node;
// for a node the widgets linked to it. Empty (null) otherwise. The caller frees the stack.
RwCellStack *rw_link_objects(RwHandle report, void *object, int link);
void rw_links_update(RwHandle report, RwNode *node, int reset);
void rw_link_values_update(RwHandle report, RwNode *node, int reset, int role);
void rw_total_adjust(RwHandle report, int field, RwNode *node, const char *text);
int rw_field_put_double(int field, int occurrence, double value);
