// Detail iterators and their data sources. A Detail repeats for every row of its source; the row
// never comes back to the report writer: each source moves the row's values straight into the
// report screen's fields (the database manager through a cursor, the transaction manager through
// its table view, a bundle, or a function the application installs), and the report's items
// then print those fields. Every source answers the same contract: start (the first row), next,
// finish. Report cursors are named "_RWC_xxxx" and report transactions "_RWT_n" by nesting
// depth, so a name is used again once its detail has closed; every started source is finished
// before the one around it, so a counter is all the naming needs.
//
// Values reach statement texts only through colon expansion, which quotes them as SQL literals.
#include "report/run/rw_run.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "report/services/rw_services.h"
#include "report/tree/rw_tree.h"
#include "vnt/sm_memory.h"

namespace {

// A source method is called with one of these operations; every method here treats whatever is
// neither start nor next as a finish.
constexpr int kSourceStart = 1;
constexpr int kSourceFinish = 2;
constexpr int kSourceNext = 4;
// A source method answers 0 when a row is in the fields and 3 when the rows have run out. A
// failure is -1, and rw_src_function may pass on other numbers, which rw_detail_status turns into
// stops.
constexpr int kRowReady = 0;
constexpr int kNoRows = 3;

// Counts the cursors rw_src_sql has started and not yet finished. The value before the increment
// makes the name, so the third nested source gets _RWC_0002.
int report_cursors = 0;
// A stack of transaction names, innermost last. Its size gives the number in the next name, and
// its last entry is what rw_report_transaction reports.
std::vector<std::string> report_transactions;

char *detail_copy(const std::string &text) { return sm_strdup(text.c_str()); }

// Called after a statement that succeeded, to tell a fetched row from the normal end of the rows.
int rows_by_fetch() { return rw_row_fetched() ? kRowReady : kNoRows; }

// Between calls the state holds the cursor's name, which the next and finish operations need to
// address the right cursor when details are nested.
int rw_src_sql(int operation, const char *text, char **state)
{
    switch (operation) {
    case kSourceStart: {
        char name[16];
        // The mask limits the number to four hex digits, so the name takes ten bytes with its
        // terminator and fits the buffer.
        std::snprintf(name, sizeof name, "_RWC_%04x", static_cast<unsigned>(report_cursors) & 0xffffu);
        report_cursors++;
        const std::string declare = std::string("DECLARE ") + name + " CURSOR FOR " + text;
        int status = rw_dbms_exec(declare.c_str());
        if (status == 0) {
            status = rw_dbms_exec((std::string("with cursor ") + name + " execute").c_str());
            // A failed start gets no finish call from rw_detail_open, so a cursor that was
            // declared but could not execute has to be closed here, before its name is given out
            // again.
            if (status != 0)
                rw_dbms_exec((std::string("CLOSE CURSOR ") + name).c_str());
        }
        if (status != 0) {
            // The name goes back: nothing will finish a source that did not start.
            report_cursors--;
            rw_error_context(RW_SLOT_STATEMENT, text);
            rw_error(RW_ERR_BAD_QUERY);
            return -1;
        }
        *state = detail_copy(name);
        return rows_by_fetch();
    }
    case kSourceNext: {
        const std::string statement =
            *state && **state ? std::string("WITH CURSOR ") + *state + " CONTINUE" : std::string("CONTINUE");
        return rw_dbms_exec(statement.c_str()) != 0 ? -1 : rows_by_fetch();
    }
    default: {
        int result = kNoRows;
        // A close that fails turns the result into -1, but the count still goes down, because the
        // source has ended either way.
        if (*state && **state) {
            if (rw_dbms_exec((std::string("CLOSE CURSOR ") + *state).c_str()) != 0)
                result = -1;
            report_cursors--;
        }
        sm_ffree(*state);
        *state = nullptr;
        return result;
    }
    }
}

// This source has no cursor of its own to name or close, so it leaves the state alone and its
// finish has nothing to undo.
int rw_src_default_cursor(int operation, const char *text, char **)
{
    switch (operation) {
    case kSourceStart: return rw_sql_exec(text) != 0 ? -1 : rows_by_fetch();
    case kSourceNext: return rw_dbms_exec("CONTINUE") != 0 ? -1 : rows_by_fetch();
    default: return kNoRows;
    }
}

int rw_src_cursor(int operation, const char *text, char **state)
{
    switch (operation) {
    case kSourceStart: {
        // The text is a cursor name, optionally followed by blanks and the values to bind. "c1 10,
        // 20" becomes "WITH CURSOR c1 EXECUTE USING 10, 20", and "c1" alone leaves out the USING
        // part.
        const char *p = text;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)))
            p++;
        const std::string name(text, static_cast<std::size_t>(p - text));
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            p++;
        const std::string statement = "WITH CURSOR " + name + " EXECUTE" + (*p ? std::string(" USING ") + p : "");
        if (rw_dbms_exec(statement.c_str()) != 0) {
            rw_error_context(RW_SLOT_STATEMENT, text);
            rw_error(RW_ERR_BAD_CURSOR);
            return -1;
        }
        *state = detail_copy("WITH CURSOR " + name + " CONTINUE");
        return rows_by_fetch();
    }
    case kSourceNext:
        // Without the stored CONTINUE statement there is nothing to run, so a missing copy counts
        // as a failure.
        if (!*state)
            return -1;
        return rw_dbms_exec(*state) != 0 ? -1 : rows_by_fetch();
    default:
        // The cursor is the application's: it stays declared.
        sm_ffree(*state);
        *state = nullptr;
        return kNoRows;
    }
}

int rw_src_bundle(int operation, const char *text, char **state)
{
    // Here the state is an input: rw_detail_open fills it with the bundle's name, and no operation
    // replaces it. iterator_free releases it, so the finish must not.
    const char *bundle = *state ? *state : "";
    switch (operation) {
    case kSourceStart:
        if (rw_bundle_start(bundle, text) != 0)
            return -1;
        // Starting the bundle does not count as having a row; the first row comes through the same
        // call as the later ones.
        return rw_bundle_next(bundle);
    case kSourceNext: return rw_bundle_next(bundle);
    default: return rw_bundle_finish(bundle);
    }
}

int rw_src_tm(int operation, const char *text, char **state)
{
    switch (operation) {
    case kSourceStart: {
        // Only the text up to the first blank names the view, so "orders x" uses "orders".
        std::string view(text);
        if (const std::size_t blank = view.find(' '); blank != std::string::npos)
            view.resize(blank);
        const std::string name = "_RWT_" + std::to_string(report_transactions.size());
        // The name is pushed before START runs, so rw_report_transaction already answers with it
        // during START and VIEW. A failure pops it again.
        report_transactions.push_back(name);
        int status = rw_tm_command(("START " + name + " " + view).c_str());
        if (status == 0) {
            status = rw_tm_command("VIEW");
            // START has succeeded at this point, so a failing VIEW must finish the transaction
            // here; rw_detail_open will not call finish for a failed start.
            if (status != 0)
                rw_tm_command("FINISH");
        }
        if (status != 0) {
            report_transactions.pop_back();
            rw_error(RW_ERR_TM);
            return -1;
        }
        *state = detail_copy("CONTINUE " + view);
        return rw_tm_rows() ? kRowReady : kNoRows;
    }
    case kSourceNext:
        if (!*state || rw_tm_command(*state) != 0)
            return -1;
        return rw_tm_rows() ? kRowReady : kNoRows;
    default: {
        sm_ffree(*state);
        *state = nullptr;
        int result = rw_tm_command("FINISH") != 0 ? -1 : kNoRows;
        if (!report_transactions.empty())
            report_transactions.pop_back();
        // After the inner transaction ends, the enclosing report transaction is made current
        // again; otherwise the outer detail's CONTINUE would not be sent to its own transaction.
        if (!report_transactions.empty() && rw_tm_command(("CHANGE " + report_transactions.back()).c_str()) != 0)
            result = -1;
        return result;
    }
    }
}

int rw_src_function(int operation, const char *text, char **state)
{
    switch (operation) {
    case kSourceStart:
        // rw_detail_open may have left a bundle string in the state; it is released before the
        // unexpanded call text takes its place. The start then falls through, so the first row is
        // obtained exactly like the later ones.
        sm_ffree(*state);
        *state = sm_strdup(text);
        [[fallthrough]];
    case kSourceNext: {
        char *expanded = nullptr;
        // The call is expanded again for every row, so its colon references take the values that
        // are current at that moment.
        if (rw_colon_expand(*state, &expanded) != 0)
            return -1;
        const int result = rw_call_function(expanded ? expanded : *state);
        sm_ffree(expanded);
        return result;
    }
    default:
        sm_ffree(*state);
        *state = nullptr;
        return kNoRows;
    }
}

RwDetailIter *iterator_get(RwHandle handle)
{
    // Callers look the record up again by handle after calls that can run other report code,
    // instead of holding on to the pointer.
    return static_cast<RwDetailIter *>(rw_handle_get(RW_HANDLE_ITERATOR, handle));
}

void iterator_free(RwHandle handle)
{
    // Releases the record and its strings but does not end the source: a started source must get
    // its finish operation first.
    if (RwDetailIter *iter = iterator_get(handle)) {
        sm_ffree(iter->source);
        sm_ffree(iter->state);
    }
    rw_handle_free(handle);
}

} // namespace

RwSourceMethod rw_source_method(RwNode *detail)
{
    switch (rw_node_get_int(detail, RW_ATTR_DETAIL_TYPE)) {
    case RW_SOURCE_CURSOR: return rw_src_cursor;
    case RW_SOURCE_RECEIVE: return rw_src_bundle;
    case RW_SOURCE_TM: return rw_src_tm;
    case RW_SOURCE_FUNCTION: return rw_src_function;
    // Any other detail type is an SQL statement, and the flag decides whether it runs on the
    // default cursor or on a named one.
    default: return rw_node_get_int(detail, RW_ATTR_DETAIL_DEFAULT_CURSOR) ? rw_src_default_cursor : rw_src_sql;
    }
}

RwDetailIter *rw_detail_get(RwHandle iterator) { return iterator_get(iterator); }

RwHandle rw_detail_open(RwHandle run, RwNode *detail)
{
    // A handle comes back only when the first row is already in the fields. Zero covers failure
    // and absence of rows alike, so the caller has to look at rw_error_worst to tell them apart.
    const RwHandle handle = rw_handle_alloc(RW_HANDLE_ITERATOR, sizeof(RwDetailIter));
    if (!handle)
        return 0;
    const int kind = rw_node_get_int(detail, RW_ATTR_DETAIL_TYPE);
    const char *source = rw_node_get_str(detail, RW_ATTR_DETAIL_SOURCE);
    const char *state = rw_node_get_str(detail, RW_ATTR_DETAIL_BUNDLE);
    rw_links_update(rw_run_report(run), detail, 1);
    char *source_expanded = nullptr;
    char *state_expanded = nullptr;
    // Statements and cursor values take what is put into them as SQL literals.
    const bool sql = kind != RW_SOURCE_RECEIVE && kind != RW_SOURCE_TM && kind != RW_SOURCE_FUNCTION;
    // A function source is left unexpanded, because rw_src_function expands the text itself before
    // each call.
    if (kind != RW_SOURCE_FUNCTION &&
        ((sql ? rw_colon_expand_sql(source, &source_expanded) : rw_colon_expand(source, &source_expanded)) != 0 ||
         rw_colon_expand(state, &state_expanded) != 0)) {
        sm_ffree(source_expanded);
        rw_handle_free(handle);
        return 0;
    }
    RwDetailIter *iter = iterator_get(handle);
    iter->run = run;
    iter->detail = detail;
    // A subreport's detail goes on counting from the parent's row count, and rw_detail_close hands
    // the result back. A parent at 4 whose subreport counts three rows stands at 7 afterwards.
    iter->row_count = rw_iter_count(rw_run_iterator(rw_run_parent(run)));
    // The record takes over the expanded strings, or makes its own copies, so that iterator_free
    // can release both fields in the same way.
    iter->source = source_expanded ? source_expanded : sm_strdup(source ? source : "");
    iter->state = state_expanded ? state_expanded : (state ? sm_strdup(state) : nullptr);
    iter->method = rw_source_method(detail);
    const bool statement = iter->method == rw_src_sql || iter->method == rw_src_default_cursor ||
                           iter->method == rw_src_cursor;
    if (!iter->source || (statement && !*iter->source)) {
        // An empty statement: a detail without rows, and nothing to say about it.
        iterator_free(handle);
        return 0;
    }
    const int result = iter->method(kSourceStart, iter->source, &iter->state);
    iter = iterator_get(handle);
    if (result == kRowReady)
        return handle;
    if (result == kNoRows) {
        // The warning is for an outermost run; a subreport that finds no rows ends quietly.
        if (!rw_run_parent(run)) {
            rw_error_context(RW_SLOT_STATEMENT, iter->source);
            rw_error(RW_WARN_NO_ROWS);
            rw_error_context(RW_SLOT_STATEMENT, nullptr);
        }
        // A source without rows has still started and may hold a cursor or transaction, so it is
        // finished before its record goes.
        iter->method(kSourceFinish, iter->source, &iter->state);
    }
    iterator_free(handle);
    return 0;
}

int rw_detail_status(int result)
{
    // Answers 1 when the result raised a stop. The end of the rows, 3, takes the default branch
    // and raises nothing.
    switch (result) {
    case 2: rw_error(rw_stop(RW_STOP_ROW)); return 1;
    case 4: rw_error(rw_stop(RW_STOP_REPORT_TOO)); return 1;
    case 5: rw_error(rw_stop(RW_STOP_ALL_OK)); return 1;
    case -1: rw_error(rw_stop(RW_STOP_RUN)); return 1;
    default: return 0;
    }
}

int rw_detail_next(RwHandle handle)
{
    RwDetailIter *iter = iterator_get(handle);
    if (!iter)
        return 1;
    // The row already in the fields is processed before the next one is fetched, since
    // rw_detail_open has loaded the first. An error or stop during the row leaves the source where
    // it is.
    rw_iter_row(handle);
    if (rw_error_worst() != 0)
        return 1;
    iter = iterator_get(handle);
    const int result = iter->method(kSourceNext, iter->source, &iter->state);
    if (result == kRowReady)
        return 0;
    rw_detail_status(result);
    return 1;
}

int rw_detail_close(RwHandle handle)
{
    RwDetailIter *iter = iterator_get(handle);
    if (!iter)
        return 0;
    const int result = iter->method(kSourceFinish, iter->source, &iter->state);
    iter = iterator_get(handle);
    // The row count moves up to the parent's iterator before this record is freed. An outermost
    // run has no such iterator, and its count ends here.
    if (RwDetailIter *parent = iterator_get(rw_run_iterator(rw_run_parent(iter->run))))
        parent->row_count = iter->row_count;
    iterator_free(handle);
    return result == -1 ? 1 : 0;
}

int rw_iter_count(RwHandle handle)
{
    const RwDetailIter *iter = iterator_get(handle);
    return iter ? iter->row_count : 0;
}

void rw_iter_count_up(RwHandle handle)
{
    if (RwDetailIter *iter = iterator_get(handle))
        iter->row_count++;
}

void rw_iter_count_set(RwHandle handle, int count)
{
    if (RwDetailIter *iter = iterator_get(handle))
        iter->row_count = count;
}

const char *rw_report_transaction()
{
    // The pointer refers to the string in the list, so it holds only until a transaction is
    // started or finished.
    return report_transactions.empty() ? nullptr : report_transactions.back().c_str();
}

void rw_detail_names_reset()
{
    // This only restarts the naming; it sends no CLOSE or FINISH for sources that are still open.
    report_cursors = 0;
    report_transactions.clear();
}

int rw_exec_detail(RwHandle run, RwNode *detail)
{
    rw_error_context(RW_SLOT_NODE, detail);
    const RwHandle iterator = rw_detail_open(run, detail);
    // No iterator can simply mean no rows. The worst status is then still 0, and the caller goes
    // on to the next detail.
    if (!iterator) {
        rw_error_context(RW_SLOT_NODE, nullptr);
        return rw_error_worst();
    }
    // A run has one current iterator. The outer one is kept so that it can be put back once this
    // detail has closed.
    const RwHandle outer = rw_run_iterator(run);
    rw_run_set_iterator(run, iterator);
    rw_run_set_areas(run, detail->groups);
    int ended = rw_groups_start(run);
    while (!ended && rw_error_worst() == 0)
        ended = rw_detail_next(iterator);
    // The closing footers are printed only when the rows ended without an error or stop.
    if (rw_error_worst() == 0)
        rw_groups_finish(run);
    // A detail stop has done its work here, so it is cleared and the format's next detail can run.
    // Other statuses stay and reach the caller.
    if (rw_error_worst() == RW_STOP_DETAIL)
        rw_error_clear_worst();
    // The groups are released on every path from here, including after errors, while the iterator
    // is still open.
    rw_groups_release(run);
    rw_detail_close(iterator);
    rw_run_set_iterator(run, outer);
    rw_error_context(RW_SLOT_NODE, nullptr);
    return rw_error_worst();
}
