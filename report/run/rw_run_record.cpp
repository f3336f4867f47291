// Run records: one for each invocation of a report. rw_run_new opens the report file (or reuses
// one a run above has open) and is the root record; rw_run_select copies it with a format
// selected and pushes the copy on the output session while the format runs. Parameter values
// come from the invocation's argument text and go into the fields the report names.
#include "report/run/rw_run.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "ksl/calls/ksl_engine.h"
#include "report/geometry/rw_geometry.h"
#include "report/items/rw_items.h"
#include "report/tree/rw_tree.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_setup.h"

namespace {

constexpr RwStatus kNoFormat = 0x0102000c;     // "Named report not found."
constexpr RwStatus kBadParameter = 0x01040051; // "Error occurred in report parameter evaluation."
constexpr RwStatus kNoField = 0x01020031;      // "Parameter destination field not found."
// Open flags for rw_report_open. The alternate value is the plain one with bit 2 added, and the
// 4096 and 8192 bits are or-ed in on top of either.
constexpr int kReadFlags = 2048;
constexpr int kReadAlternate = 2050;
constexpr int kRead4096 = 4096;
constexpr int kRead8192 = 8192;

// The RWOPTIONS text the run in progress applied (mode 5); owned.
char *current_options;

char *copy_of(const char *text) { return text ? rw_strndup(text, -1) : nullptr; }

// Takes ownership of text and frees the text it replaces. A caller that still needs the old text
// has to move the pointer out first, as rw_run_select does.
void set_current_options(char *text)
{
    sm_ffree(current_options);
    current_options = text;
}

// The height of one line in twips. A line height that is not positive counts as unset and gives
// 240 twips, a sixth of an inch.
int cell_height(const RwRunRecord *run)
{
    return run->layout.line_height > 0 ? run->layout.line_height : 240;
}

} // namespace

// Returns a pointer into the handle table. Several methods below look the record up again after
// calling the output or report code instead of holding the pointer across the call, and new code
// should do the same.
RwRunRecord *rw_run_get(RwHandle run) { return static_cast<RwRunRecord *>(rw_handle_get(RW_HANDLE_RUN, run)); }

const char *rw_rwoptions_current() { return current_options; }

// Falls through to the environment on a null pointer alone, so an empty string from the field is
// returned as it is. The text is not the caller's to free; the run code copies it before keeping
// it.
const char *rw_rwoptions()
{
    if (const char *field = sm_n_fptr("RWOPTIONS"))
        return field;
    return sm_getenv("RWOPTIONS");
}

// Returns 0 on failure, with the new record freed again. A record that is returned must be
// released with rw_run_free, while the copies rw_run_select makes of it end with rw_run_end.
RwHandle rw_run_new(const char *name, int mode, int alternate, RwHandle parent, RwHandle session)
{
    const RwHandle handle = rw_handle_alloc(RW_HANDLE_RUN, sizeof(RwRunRecord));
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return 0;
    // Copies made by rw_run_select carry this value along, so a nested run can get from its
    // caller's copy to the record whose list of opened reports is kept up to date.
    run->root = handle;
    run->mode = mode;
    // -1 means no height limit, while 0 means a limit that has been used up.
    run->budget = -1;
    run->layout = rw_layout_unset();
    run->layout.unit_flags = 0;
    // A run without a parent owns its own list of opened reports; a nested run uses the list of
    // its parent's root. If the parent handle does not resolve there is no owner, and the report
    // is then opened without being listed.
    const RwHandle list_owner = parent ? rw_run_get(parent) ? rw_run_get(parent)->root : 0 : handle;
    RwRunRecord *owner = rw_run_get(list_owner);
    // A report file already open under the same root is used again, matched by exact file name. It
    // is resumed here and not pushed a second time, so the root closes it once.
    for (RwCellStack *cell = owner ? owner->opened : nullptr; cell; cell = cell->next) {
        std::int32_t report = 0;
        rw_cell_next(cell, &report, sizeof report);
        const char *file = rw_report_file_name(static_cast<RwHandle>(report));
        if (file && name && std::strcmp(file, name) == 0) {
            run->report = static_cast<RwHandle>(report);
            rw_report_resume(run->report);
            break;
        }
    }
    if (!run->report) {
        int flags = alternate ? kReadAlternate : kReadFlags;
        if (rw_output_query_12(session))
            flags |= kRead4096;
        if (rw_output_query_13(session))
            flags |= kRead8192;
        run->report = rw_report_open(name, flags, parent);
        run = rw_run_get(handle);
        owner = rw_run_get(list_owner);
        // The root's list decides when the report is closed: rw_run_free on the root closes
        // everything listed there, long after the nested run itself has gone.
        if (run->report && owner)
            owner->opened = rw_cell_push_int(owner->opened, static_cast<std::int32_t>(run->report));
    }
    if (!run->report) {
        // The screen manager says why the screen did not open; without an error of the report
        // writer's own the run would count as a success.
        if (rw_error_worst() == 0)
            rw_error(kNoFormat);
        rw_handle_free(handle);
        return 0;
    }
    RwNode *tree = rw_report_tree(run->report);
    run->formats = tree ? tree->formats : nullptr;
    run->session = session;
    // The copies made by rw_run_select share this pointer and rw_run_end leaves it alone. It is
    // released in rw_run_free, so the selected runs must have ended by then.
    run->layout.webdata = rw_report_webdata(rw_report_screen(run->report));
    if (RwItemTable *items = rw_report_items(run->report)) {
        // Units that are not positive are stored as unset, so that they do not pass for real cell
        // sizes.
        run->layout.column_width = items->column_unit > 0 ? items->column_unit : kRwUnset;
        run->layout.line_height = items->line_unit > 0 ? items->line_unit : kRwUnset;
    }
    if (mode == RW_MODE_RWRUN)
        set_current_options(copy_of(rw_rwoptions()));
    return handle;
}

// Starts from a copy of the record, so mode, session, report, layout and root carry over, and then
// resets what belongs to a single selection. Returns 0 if no report matches or the session refuses
// the run; otherwise the caller must finish with rw_run_end.
RwHandle rw_run_select(RwHandle from, const char *name)
{
    const RwHandle handle = rw_handle_dup(RW_HANDLE_RUN, from);
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return 0;
    // A record with a format selected is itself a running copy, so it becomes the parent.
    // Selecting from a fresh record keeps the parent that rw_run_set_parent may have given it.
    if (run->format)
        run->parent = from;
    run->keep_mask = 0;
    run->flags = 0;
    run->groups = nullptr;
    run->joined = nullptr;
    run->saved_options = nullptr;
    RwNode *tree = rw_report_tree(run->report);
    // A name picks a report of the file; its formats run in order.
    RwNode *report = rw_run_find_format(name, tree);
    if (!report) {
        rw_error(kNoFormat);
        rw_handle_free(handle);
        return 0;
    }
    // Until now formats held the list of reports in the file; from here on it holds the formats of
    // the chosen report.
    run->formats = report->formats;
    run->format = report;
    // If the push fails the run is not on the session, so freeing the copy is enough and
    // rw_run_end must not be called.
    if (rw_output_push_run(run->session, handle) != 0) {
        rw_handle_free(handle);
        return 0;
    }
    run = rw_run_get(handle);
    run->written = 0;
    if (run->mode == RW_MODE_RWRUN) {
        // The pointer is moved, not copied. Going through set_current_options here would free the
        // text that rw_run_end has to put back.
        run->saved_options = current_options;
        current_options = copy_of(rw_rwoptions());
    }
    return handle;
}

// Ends a run started by rw_run_select. The order matters: leftover height and the page are dealt
// with while the run is still on its session, then it is taken off, then the options are restored,
// and the copy is freed last.
void rw_run_end(RwHandle handle)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return;
    int worst = rw_error_worst();
    // A stop that concerns just this report is cleared here, so the caller carries on as after a
    // normal end. Other stops and errors stay recorded for the runs above.
    if (worst == RW_STOP_REPORT || worst == RW_STOP_REPORT_TOO) {
        rw_error_clear_worst();
        worst = 0;
    }
    const bool failed = worst != 0 && worst != RW_STOP_ALL_OK;
    // A run with a height limit fills its whole area. With a budget of 1440 twips and 1000
    // consumed, the remaining 440 are skipped so that what follows starts below the area.
    if (!failed && run->budget > 0)
        rw_output_skip(run->session, run->budget, 0);
    run = rw_run_get(handle);
    RwRunRecord *parent = rw_run_get(run->parent);
    if (parent && (run->flags & RW_RUN_JOIN_GROUPS))
        rw_run_join_areas(handle, nullptr);
    // The page is finished while the run is still on its session, so that its own footer runs
    // with it. A subreport of the same report, or one taking its caller's layout, goes on on the
    // caller's page.
    if (!failed && (!parent || (!(run->flags & RW_RUN_INHERIT_LAYOUT) && run->report != parent->report)))
        rw_output_finish_page(run->session, 1);
    // The run comes off the session it was pushed on: a subreport with an output of its own has
    // a session of its own.
    run = rw_run_get(handle);
    rw_output_push_run(run->session, 0);
    run = rw_run_get(handle);
    if (run->mode == RW_MODE_RWRUN) {
        // Frees this run's options and takes over the saved ones, so saved_options must be cleared
        // to leave a single owner. The field is then set to match.
        set_current_options(run->saved_options);
        run->saved_options = nullptr;
        sm_n_putfield("RWOPTIONS", current_options ? current_options : "");
    }
    rw_handle_free(handle);
}

// Releases a record from rw_run_new. The opened list is filled on root records, so freeing a
// nested run closes no report and leaves its file open for reuse.
void rw_run_free(RwHandle handle)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return;
    rw_output_save_position(run->session);
    run = rw_run_get(handle);
    // A subreport's screen stays open under the root run, but its caller's screen is current
    // again for the caller's own calls and fields.
    rw_report_suspend(run->report);
    while (run->opened) {
        std::int32_t report = 0;
        // The shortened list is stored before the report is closed, so the record does not point
        // at a popped cell while the close runs. The run's own report handle is cleared for the
        // same reason.
        run->opened = rw_cell_pop(run->opened, &report, sizeof report);
        if (static_cast<RwHandle>(report) == run->report)
            run->report = 0;
        rw_report_close(static_cast<RwHandle>(report));
        run = rw_run_get(handle);
    }
    if (run->mode == RW_MODE_RWRUN)
        set_current_options(nullptr);
    rw_webdata_free(run->layout.webdata);
    run->layout.webdata = nullptr;
    rw_handle_free(handle);
}

void rw_run_set_parent(RwHandle handle, RwHandle parent)
{
    if (RwRunRecord *run = rw_run_get(handle))
        run->parent = parent;
}

void rw_run_set_iterator(RwHandle handle, RwHandle iterator)
{
    if (RwRunRecord *run = rw_run_get(handle))
        run->iterator = iterator;
}

// Has no effect until the run has a parent, so rw_run_set_parent must come first unless
// rw_run_select has already set one. Flags are added and not removed.
void rw_run_set_flags(RwHandle handle, std::uint32_t node_flags)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run || !run->parent)
        return;
    if (node_flags & (1u << RW_ACTION_FLAG_CALLER_GROUPS))
        run->flags |= RW_RUN_JOIN_GROUPS;
    if (node_flags & (1u << RW_ACTION_FLAG_CALLER_LAYOUT))
        run->flags |= RW_RUN_INHERIT_LAYOUT;
}

// Sets the height limit and left offset of a run from measurement texts. The parent must be set
// beforehand, since both results depend on it.
void rw_run_set_budget(RwHandle handle, const char *left, const char *height)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return;
    const RwOutputSession *session = rw_output_get(run->session);
    const int line = session ? session->layout.line_height : cell_height(run);
    // Without a session a column counts as 144 twips, a tenth of an inch.
    const int column = session ? session->layout.column_width : 144;
    int budget = height ? rw_measure_twips(height, line) : 0;
    if (budget <= 0)
        budget = -1;
    const RwRunRecord *parent = rw_run_get(run->parent);
    // A nested run cannot get more room than its caller has left. With 3000 left in the parent, a
    // request for 5000 or for no limit gives 3000, a request for 2000 stays 2000, and a parent at
    // 0 gives 0.
    if (parent && parent->budget >= 0 && (budget < 0 || budget > parent->budget))
        budget = parent->budget;
    run->budget = budget;
    // Offsets add up through nesting: a run 300 twips in, under a parent at 700, starts at 1000.
    run->left = (left ? rw_measure_twips(left, column) : 0) + (parent ? parent->left : 0);
}

// Charges output to the run and to every run above it, since a subreport also uses up its callers'
// room. Output outside the body lowers the budgets but does not mark the runs as written.
void rw_run_consume(RwHandle handle, int height, int outside_body)
{
    for (RwRunRecord *run = rw_run_get(handle); run; run = rw_run_get(run->parent)) {
        if (height > 0 && !outside_body)
            run->written = 1;
        // A budget of 500 drops to 300 after 200 twips and to 0 once 300 or more follow. Budgets
        // of -1 and 0 are left alone, and a negative height takes nothing off.
        if (run->budget > 0)
            run->budget = height >= run->budget ? 0 : run->budget - std::max(height, 0);
    }
}

void rw_run_apply_format(RwHandle handle, RwNode *format)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run || !format)
        return;
    rw_layout_parse(&run->layout, rw_node_get_int(format, RW_ATTR_FORMAT_ORIENTATION),
                    rw_node_get_str(format, RW_ATTR_FORMAT_PAGE_SIZE), nullptr, nullptr, nullptr, nullptr);
    // The unit of the page height sits in two bits of unit_flags. With a height given in cells the
    // bottom value is set to 0.
    if (((run->layout.unit_flags >> RW_UNITS_HEIGHT) & 3) == RW_UNIT_CELLS)
        run->layout.bottom = 0;
    run->page_format = format;
    rw_output_layout(run->session);
}

// Climbs to the caller while a run has no page format of its own or takes its caller's layout.
// owner receives the run that supplied the answer, and is left untouched if no run resolves.
RwNode *rw_run_page_format(RwHandle handle, RwHandle *owner)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return nullptr;
    if (run->parent && (!run->page_format || (run->flags & RW_RUN_INHERIT_LAYOUT)))
        return rw_run_page_format(run->parent, owner);
    if (owner)
        *owner = handle;
    return run->page_format;
}

// Unlike rw_run_page_format, this climbs on the inherit flag alone, so a nested run that has no
// page format yet still gets its own layout. The pointer leads into the run record and should not
// be kept.
RwLayout *rw_run_layout(RwHandle handle)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return nullptr;
    if (run->parent && (run->flags & RW_RUN_INHERIT_LAYOUT))
        return rw_run_layout(run->parent);
    return &run->layout;
}

void rw_run_set_areas(RwHandle handle, RwNode *list)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return;
    if (run->flags & RW_RUN_JOIN_GROUPS)
        rw_run_join_areas(handle, list);
    else
        run->groups = list;
}

void rw_run_join_areas(RwHandle handle, RwNode *list)
{
    RwRunRecord *run = rw_run_get(handle);
    RwRunRecord *parent = run ? rw_run_get(run->parent) : nullptr;
    if (!parent)
        return;
    RwNode *tail = rw_run_areas_tail(run->parent);
    // The caller has no areas to append to, so the list stands on its own.
    if (!tail) {
        run->groups = list;
        return;
    }
    // What this run attached before is cut off again.
    if (tail->next)
        tail->next->previous_group = nullptr;
    tail->next = list;
    if (list)
        list->previous_group = tail;
    run->groups = parent->groups;
    run->joined = list ? tail : nullptr;
}

// Each bit is a separate reason to keep output together, and the session hears of the first and
// the last alone. Setting 1 and then 2 opens one block; clearing 1 leaves it open, and clearing 2
// closes it. Returns 1 if the run does not resolve.
int rw_run_keep_mask(RwHandle handle, int bits, int set)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return 1;
    const int before = run->keep_mask;
    run->keep_mask = set ? before | bits : before & ~bits;
    if (before == 0 && run->keep_mask != 0)
        rw_output_keep_block(run->session, 1);
    else if (before != 0 && run->keep_mask == 0)
        rw_output_keep_block(run->session, 0);
    return 0;
}

// Looks through the run and its callers for a report file of this exact name. Null names do not
// match.
int rw_run_report_active(RwHandle handle, const char *name)
{
    for (RwRunRecord *run = rw_run_get(handle); run; run = rw_run_get(run->parent)) {
        const char *file = rw_report_file_name(run->report);
        if (file && name && std::strcmp(file, name) == 0)
            return 1;
    }
    return 0;
}

// An empty or null name gives the head of the list, which is null for an empty list, so callers
// have to check the result in either case.
RwNode *rw_run_find_format(const char *name, RwNode *list)
{
    if (!name || !*name)
        return list;
    for (RwNode *node = list; node; node = node->next)
        if (node->name && std::strcmp(node->name, name) == 0)
            return node;
    return nullptr;
}

RwNode *rw_run_format(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->format : nullptr; }
RwHandle rw_run_session(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->session : 0; }
RwHandle rw_run_report(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->report : 0; }
RwHandle rw_run_parent(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->parent : 0; }
RwHandle rw_run_iterator(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->iterator : 0; }
RwNode *rw_run_areas(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->groups : nullptr; }
int rw_run_mode(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->mode : 0; }
int rw_run_keep_mask_get(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->keep_mask : 0; }
// A handle that does not resolve gives -1, no limit, because 0 would read as a used-up budget.
int rw_run_budget(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->budget : -1; }
int rw_run_left(RwHandle run) { return rw_run_get(run) ? rw_run_get(run)->left : 0; }

RwNode *rw_run_areas_tail(RwHandle handle)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return nullptr;
    RwNode *node = run->joined ? run->joined : run->groups;
    while (node && node->next)
        node = node->next;
    return node;
}

// Reads the mark and clears it unless keep is set, so that repeated calls can tell whether body
// output came in between.
int rw_run_written(RwHandle handle, int keep)
{
    RwRunRecord *run = rw_run_get(handle);
    if (!run)
        return 0;
    const int written = run->written;
    if (!keep)
        run->written = 0;
    return written;
}

// Parameter values -------------------------------------------------------------------------------

RwCellStack *rw_args_list(const char *text)
{
    // Values are pushed on the front of the list and so collect backwards; both forms of the text
    // reverse the list before returning it.
    RwCellStack *values = nullptr;
    if (!text)
        return nullptr;
    const char *start = text + std::strspn(text, " \t");
    std::size_t length = std::strlen(start);
    while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\t'))
        length--;
    if (length >= 2 && start[0] == '(' && start[length - 1] == ')') {
        // Expressions, evaluated as text; the evaluator stops at the comma or the parenthesis.
        const std::string inner(start + 1, length - 2);
        const char *cursor = inner.c_str();
        while (*(cursor + std::strspn(cursor, " \t"))) {
            KslResult value;
            const char *argument = cursor;
            const char *error = nullptr;
            // An evaluator that succeeds without moving the cursor also counts as an error, since
            // the loop would otherwise go round on the same text. The values read before the error
            // are still returned, and the caller learns of it from the error state.
            if (ksl_eval_expr(&value, KSL_TYPE_STRING, &cursor, &error) != 0 || cursor == argument) {
                rw_error_context(RW_SLOT_EXTRA, argument);
                rw_error(kBadParameter);
                break;
            }
            values = rw_cell_push_ptr(values, copy_of(value.text.c_str()));
            cursor += std::strspn(cursor, " \t");
            // A comma at the very end adds no empty value: "(1,)" gives one value, because the
            // loop condition then finds nothing left.
            if (*cursor == ',')
                cursor++;
            else if (*cursor)
                break;
        }
        return rw_cell_reverse(values);
    }
    // The plain form is split at blanks and not evaluated: 10 "New York" gives the two values 10
    // and New York.
    const std::string words(start, length);
    for (const char *at = words.c_str(); *at;) {
        at += std::strspn(at, " \t");
        if (!*at)
            break;
        const char *end = at;
        while (*end && *end != ' ' && *end != '\t') {
            // A quote may also start inside a word. The scan then looks for the next space outside
            // quotes, so that quoted blanks do not split the value.
            if (*end == '\'' || *end == '"') {
                end = rw_scan_unquoted(end, ' ');
                break;
            }
            end++;
        }
        std::string word(at, static_cast<std::size_t>(end - at));
        // Quotes come off when the same mark stands at both ends, so 'ab" keeps its marks. The
        // length check leaves a lone quote as it is, and '' becomes an empty value.
        if (word.size() >= 2 && (word[0] == '\'' || word[0] == '"') && word.back() == word[0])
            word = word.substr(1, word.size() - 2);
        values = rw_cell_push_ptr(values, copy_of(word.c_str()));
        at = end;
    }
    return rw_cell_reverse(values);
}

// The cells hold pointers to separately allocated texts, so the texts are freed before the cells
// that lead to them.
void rw_args_free(RwCellStack *values)
{
    for (RwCellStack *cell = values; cell; cell = cell->next)
        sm_ffree(static_cast<char *>(rw_cell_ptr(cell)));
    rw_cell_free(values);
}

// Matches values to entries by position. An entry without a name still uses up its value: for A,
// unnamed, C and the values 1 2 3, A gets 1 and C gets 3. Surplus values are ignored.
int rw_args_assign(RwCellStack *values, RwNode *entries)
{
    RwCellStack *value = values;
    for (RwNode *entry = entries; entry; entry = entry->next) {
        const char *text = value ? static_cast<const char *>(rw_cell_ptr(value)) : nullptr;
        if (value)
            value = value->next;
        if (!entry->name)
            continue;
        // An entry with no value left has its field emptied, so nothing remains from an earlier
        // run. The first field that cannot be written ends the assignment, and fields set before
        // it keep their new values.
        if (sm_n_putfield(entry->name, text ? text : "") < 0) {
            rw_error_context(RW_SLOT_EXTRA, entry->name);
            rw_error(kNoField);
            return 1;
        }
    }
    return 0;
}
