// Rows and group breaks. Each row of a Detail is processed here: the pre-break calls, the break
// check that prints the footers of the groups whose value ended and the headers of those whose
// value starts, the running values, the row's actions. A footer runs after the next row is
// already in the fields, so every group keeps a break context: the values its footer prints,
// saved at the end of each row and swapped into the fields while the footer runs. Two swaps put
// everything back. Headers and the first row after them, and every row with the footers that
// follow it, are held together in keep blocks through the run's keep bits 1 and 2.
#include "report/run/rw_run.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vnt/sm_calc.h"
#include "report/items/rw_items.h"
#include "report/props/rw_props.h"
#include "report/services/rw_services.h"
#include "report/tree/rw_tree.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_prop.h"

namespace {

// Group run flags.
enum : int {
    // Set once the header has run; while it is set the group is owed a footer and its header is
    // not run again.
    kGroupOpen = 1,
    // Set when the header produced output, which makes the footer run even if no row was counted.
    kGroupHeaderWrote = 2,
    // rw_group_changed reports no change while this is set, so output made during a break cannot
    // start another one.
    kGroupSuspended = 4,
    // Marks the groups whose running header rw_running_headers may repeat.
    kGroupActive = 8,
    // Set while one of the group's own actions runs; rw_break_mark passes over the group then.
    kGroupInAction = 16,
};
constexpr RwAttrCode kGroupOnePerPage = rw_attr(RW_NODE_GROUP, RW_ATTR_FLAG, 0);
constexpr RwAttrCode kGroupKeepOnPage = rw_attr(RW_NODE_GROUP, RW_ATTR_FLAG, 5);
constexpr RwAttrCode kGroupRunningHeader = rw_attr(RW_NODE_GROUP, RW_ATTR_FLAG, 6);
constexpr RwAttrCode kGroupCallsOnly = rw_attr(RW_NODE_GROUP, RW_ATTR_FLAG, 7);
constexpr RwAttrCode kGroupNoOneDetailFooter = rw_attr(RW_NODE_GROUP, RW_ATTR_FLAG, 8);
constexpr RwAttrCode kGroupCustomSpace = rw_attr(RW_NODE_GROUP, RW_ATTR_STRING, 1);
constexpr RwAttrCode kGroupRepeat = rw_attr(RW_NODE_GROUP, RW_ATTR_INT, 0);
// Bits of the run's keep mask: the first holds headers together with the first row, the second
// holds a row together with its footers.
constexpr int kKeepHeaders = 1;
constexpr int kKeepRow = 2;
// Compared with an item's PR_RW_CONTEXT value to decide which kind of context saves its field.
constexpr int kScopeGroup = 1;
constexpr int kScopeFormat = 2;
constexpr std::size_t kBreakNameMax = 32;
constexpr std::uint32_t kBreakFieldNotFound = 0x0102002f;

struct SavedValue {
    char *text; // owned
    int id;     // a field number, or minus a property id
};

// Filled for format contexts only. The group is not owned, so the context must not outlive the
// node.
struct SavedFlags {
    int flags;
    RwNode *group;
};

// The record behind a break-context handle.
struct BreakContext {
    // The record lives in memory from rw_handle_alloc, where no constructor runs. That is why the
    // vectors are held by pointer, created in rw_context_new and deleted in rw_context_free.
    int scope;
    SmScreen *screen;
    std::vector<SavedValue> *values;
    std::vector<SavedFlags> *flags;
};

BreakContext *context_get(RwHandle handle)
{
    return static_cast<BreakContext *>(rw_handle_get(RW_HANDLE_BREAK, handle));
}

RwHandle group_session(RwHandle run) { return rw_run_session(run); }
int group_rows(RwHandle run) { return rw_iter_count(rw_run_iterator(run)); }

RwBreakField *break_field(RwNode *group) { return static_cast<RwBreakField *>(group->break_field); }

// A nested group without a field of its own breaks only with the groups around it.
bool follows_outer(RwNode *group)
{
    // The outermost group does not follow anything, even without a field: it opens at the first
    // row and closes when the detail ends.
    const RwBreakField *field = break_field(group);
    return group->previous_group && (!field || !field->name[0]);
}

void set_last(RwNode *group, const char *text)
{
    // The old text is freed before the new one is copied, so the argument must not point into
    // last_value. A null value means that nothing has been seen yet, which rw_group_changed takes
    // as a break.
    sm_ffree(group->last_value);
    group->last_value = text ? sm_strdup(text) : nullptr;
}

// The current value of the break field: the occurrence's text, or for an array of two or more
// occurrences its word-wrapped text; false when there is none.
bool break_value(const RwBreakField *field, std::string &out)
{
    if (!field || field->field <= 0)
        return false;
    if (field->wrapped) {
        // Room for all occurrences and a terminator: a length of 20 with 5 occurrences needs 101
        // bytes. An empty wrapped text counts as no value.
        std::vector<char> buffer(static_cast<std::size_t>(field->length) * static_cast<std::size_t>(field->wrapped) + 1);
        if (sm_gwrap(buffer.data(), field->field, static_cast<int>(buffer.size())) < 0 || !buffer[0])
            return false;
        out = buffer.data();
        return true;
    }
    const char *text = sm_o_fptr(field->field, field->occurrence);
    if (!text)
        return false;
    out = text;
    return true;
}

void write_break_value(const RwBreakField *field, const char *text)
{
    // A wrapped array is left alone here; just a single occurrence is written back.
    if (field && field->field > 0 && !field->wrapped)
        sm_o_putfield(field->field, field->occurrence, text ? text : "");
}

// Runs one action of a group: marked as running (a repeat mark leaves its field alone then),
// and a row stop it leaves stops the detail's rows.
int rw_group_action(RwHandle run, RwNode *group, RwNode *action)
{
    group->run_flags |= kGroupInAction;
    const int result = rw_exec_action(run, action);
    group->run_flags &= ~kGroupInAction;
    // rw_iter_row wipes a row group stop once the row is done, so a stop raised by a group's
    // action has to become a detail stop to end the rows.
    if (rw_error_worst() == RW_STOP_ROW_GROUP) {
        rw_error_clear_worst();
        rw_error(rw_stop(RW_STOP_DETAIL));
    }
    return result;
}

bool is_call(RwNode *action)
{
    const int type = rw_node_get_int(action, RW_ATTR_ACTION_TYPE);
    return type == RW_ACTION_CALL || type == RW_ACTION_CALL_STATUS;
}

int group_actions(RwHandle run, RwNode *group, RwNode *actions, bool calls_only)
{
    int result = 0;
    // With calls_only set, printing actions and subreports are passed over, so calls still take
    // effect. The first nonzero result ends the list.
    for (RwNode *action = actions; action && result == 0; action = action->next)
        if (!calls_only || is_call(action))
            result = rw_group_action(run, group, action);
    return result;
}

void clear_row_statuses()
{
    // These two stops concern the current row, so they must be gone before rw_detail_next looks at
    // the worst status.
    const int worst = rw_error_worst();
    if (worst == RW_STOP_ROW_GROUP || worst == RW_STOP_ROW)
        rw_error_clear_worst();
}

void context_save(BreakContext *context, int id)
{
    if (id == 0)
        return;
    // A field may be shown by several items but must be saved once. With two entries holding "A"
    // and "B" in the field, the first swap would save "B" and then "A", and the second swap would
    // leave "A" in the field instead of "B".
    for (const SavedValue &saved : *context->values)
        if (saved.id == id)
            return;
    context->values->push_back({rw_value_get(id), id});
}

struct SaveScope {
    BreakContext *context;
    int scope;
};

int save_item(RwItemTable *items, int index, void *data)
{
    auto *save = static_cast<SaveScope *>(data);
    // Items without a field are skipped. The field is saved when the item's context setting equals
    // the scope now being collected.
    const int field = rw_item_info(items, index, 9, nullptr);
    if (field > 0 && rw_item_info(items, index, PR_RW_CONTEXT, nullptr) == save->scope)
        context_save(save->context, field);
    return 0;
}

// Recreates the group's context from the fields as they are.
void context_renew(RwHandle run, RwNode *group)
{
    rw_context_free(group->break_context);
    group->break_context = rw_context_new(run, group);
}

// The context of a group whose inner group just printed its footer: its running values (the
// histories and totals the inner footer's end updated) are taken from the fields, every other
// value stays the one of the group's own last row, which its footer is still to print.
void context_refresh_running(RwHandle run, RwNode *group)
{
    // A group without a context, or a report without items, has nothing to refresh.
    BreakContext *context = context_get(group->break_context);
    RwItemTable *items = rw_report_items(rw_run_report(run));
    if (!context || !items)
        return;
    SmScreen *previous = screen_set_current(context->screen);
    for (SavedValue &saved : *context->values) {
        // Negative ids are properties, which no item holds as its field.
        if (saved.id <= 0)
            continue;
        for (int i = 0; i < items->count; i++) {
            if (rw_item_info(items, i, 9, nullptr) != saved.id)
                continue;
            const int role = rw_item_info(items, i, PR_RW_VALUE, nullptr);
            // Only items with value role 3 or 4 are taken from the fields again. The first item
            // found for a field decides, and the search for that field ends there.
            if (role == 3 || role == 4) {
                sm_ffree(saved.text);
                saved.text = rw_value_get(saved.id);
            }
            break;
        }
    }
    screen_set_current(previous);
}

// Footers and headers -------------------------------------------------------------------------

int rw_group_footer(RwHandle run, RwNode *group)
{
    const RwHandle session = group_session(run);
    RwBreakField *field = break_field(group);
    int rows = group_rows(run);
    int result = 0;
    bool wrote = false;
    const bool no_one_detail = rw_node_get_int(group, kGroupNoOneDetailFooter) != 0;
    // The footer's actions are skipped only when the header wrote nothing, the one-detail option
    // is on and the row count is below the count at the header.
    if ((group->run_flags & kGroupHeaderWrote) || !no_one_detail || rows >= group->header_row) {
        std::string kept;
        // The fields already hold the next row, so its break value is kept aside. Then the saved
        // values and the group's last value go in, and the footer's actions see the row that
        // ended.
        const bool has_current = break_value(field, kept);
        rw_context_swap(group->break_context);
        write_break_value(field, group->last_value);
        bool calls_only = false;
        rw_run_written(run, 0);
        // With the option on, a group of at most one row gets no printed footer, just its calls.
        // If the header was at count 5 and the count is now 6, a blank space takes the footer's
        // place, by default "1c"; at 5 there is no space either.
        if (no_one_detail && rows - group->header_row <= 1) {
            if (rows > group->header_row) {
                const char *space = rw_node_get_str(group, kGroupCustomSpace);
                rw_output_blank(session, rw_output_measure(session, space && *space ? space : "1c", 1));
            }
            calls_only = true;
        }
        result = group_actions(run, group, group->footer_actions, calls_only);
        wrote = rw_run_written(run, 0) != 0;
        // The second swap must come after the actions and before anything else reads the fields.
        // It brings the new row back, and its break value then becomes the one later rows are
        // compared with.
        rw_context_swap(group->break_context);
        write_break_value(field, has_current ? kept.c_str() : nullptr);
        set_last(group, has_current ? kept.c_str() : nullptr);
    }
    group->run_flags &= ~(kGroupOpen | kGroupHeaderWrote);
    // Closes the block rw_group_header opened. This comes before the early return below, so a
    // failing footer does not leave it open.
    if (rw_node_get_int(group, kGroupKeepOnPage))
        rw_output_keep_block(session, 0);
    // Read again because a subreport in the footer may have moved the count. A footer that wrote
    // although no row was counted since the header counts as one: header at 5, count still 5, now
    // 6.
    rows = group_rows(run);
    if (group->header_row >= rows && wrote)
        rw_iter_count_up(rw_run_iterator(run));
    if (result != 0)
        return result;
    // The links are updated first, since they change the running values that the enclosing group's
    // context then picks up.
    rw_links_update(rw_run_report(run), group, 0);
    if (group->previous_group)
        context_refresh_running(run, group->previous_group);
    return 0;
}

// From the innermost group back to the given one.
int rw_groups_footers(RwHandle run, RwNode *from)
{
    // Groups are chained from outer to inner, so they are collected first and walked backwards.
    // When a region group around a city group breaks, the city's footer comes before the region's.
    std::vector<RwNode *> list;
    for (RwNode *group = from; group; group = group->next)
        list.push_back(group);
    for (auto at = list.rbegin(); at != list.rend(); ++at) {
        RwNode *group = *at;
        // A group that was not opened owes no footer, and one that follows its outer group is
        // passed over here just as it is for headers.
        if (!(group->run_flags & kGroupOpen) || follows_outer(group))
            continue;
        if (const int result = rw_group_footer(run, group))
            return result;
    }
    return 0;
}

int rw_group_header(RwHandle run, RwNode *group, bool calls_only)
{
    const RwHandle session = group_session(run);
    // The block stays open beyond this method, until the group's footer closes it.
    if (rw_node_get_int(group, kGroupKeepOnPage))
        rw_output_keep_block(session, 1);
    bool mark = false;
    // A header reduced to its calls is flagged on its lines when a group around it has a running
    // header. The flag is taken off again before the result is looked at.
    if (calls_only)
        for (RwNode *outer = group->previous_group; outer && !mark; outer = outer->previous_group)
            mark = rw_node_get_int(outer, kGroupRunningHeader) != 0;
    if (mark)
        rw_output_set_line_flag(session, 1);
    rw_run_written(run, 0);
    const int result = group_actions(run, group, group->header_actions, calls_only);
    if (mark)
        rw_output_set_line_flag(session, 0);
    if (rw_run_written(run, 0))
        group->run_flags |= kGroupHeaderWrote;
    // The group counts as open even when an action failed.
    group->run_flags |= kGroupOpen;
    // After a break the footer has already stored the new value. This fills it in where no footer
    // did, as at the first row.
    if (!group->last_value) {
        std::string current;
        if (break_value(break_field(group), current))
            set_last(group, current.c_str());
    }
    return result;
}

int rw_groups_headers(RwHandle run, RwNode *from)
{
    const int rows = group_rows(run);
    bool one_per_page = false;
    for (RwNode *group = from; group; group = group->next)
        one_per_page |= rw_node_get_int(group, kGroupOnePerPage) != 0;
    // One group asking for its own page is enough, whether it is the breaking one or a group
    // inside it. At count 0 no page is ended, so the report does not begin with an empty one.
    if (rows > 0 && one_per_page)
        rw_output_finish_page(group_session(run), 1);
    for (RwNode *group = from; group; group = group->next) {
        if ((group->run_flags & kGroupOpen) || follows_outer(group))
            continue;
        rw_links_update(rw_run_report(run), group, 1);
        // Taken before the header runs. Comparing it with the later row count tells how many rows
        // the group has had and whether its value is being repeated.
        group->header_row = group_rows(run);
        // The group that broke runs its header in full; the reduction to calls applies to groups
        // nested inside it.
        const bool calls_only = group != from && rw_node_get_int(group, kGroupCallsOnly);
        if (const int result = rw_group_header(run, group, calls_only))
            return result;
    }
    return 0;
}

void set_flags(RwNode *from, int flags, bool on)
{
    for (RwNode *group = from; group; group = group->next)
        group->run_flags = on ? group->run_flags | flags : group->run_flags & ~flags;
}

RwNode *own_groups(RwHandle run)
{
    const RwRunRecord *record = rw_run_get(run);
    if (!record)
        return nullptr;
    // When the chain is joined to groups of an enclosing run, this run's own start after the join.
    // Starting, finishing and releasing use them alone, whereas rw_run_areas also serves the break
    // check.
    return record->joined ? record->joined->next : record->groups;
}

} // namespace

// Break fields -----------------------------------------------------------------------------------

int rw_break_field_parse(RwNode *group, RwBreakField *field)
{
    const char *text = rw_node_get_str(group, RW_ATTR_GROUP_BREAK_ON);
    // The record is cleared first, so a group without a break reference ends with an empty name
    // and field 0, which is a valid result and returns 0.
    std::memset(field, 0, sizeof *field);
    field->occurrence = 1;
    char *expanded = nullptr;
    if (rw_colon_expand(text, &expanded) != 0)
        return 1;
    // A reference built by colon expansion can name another field later, so rw_group_changed
    // parses it again at each check.
    field->reresolve = expanded != nullptr;
    const std::string reference = expanded ? expanded : (text ? text : "");
    sm_ffree(expanded);
    if (reference.find_first_not_of(' ') == std::string::npos)
        return 0;
    RefSpec parsed{};
    const char *cursor = reference.c_str();
    int status = calc_parse_ref(&parsed, &cursor, 0, 0, 0, nullptr);
    int number = 0;
    if (status == 0) {
        while (*cursor == ' ')
            cursor++;
        const std::size_t name_length = std::strlen(parsed.name);
        // Text left after the reference, an empty or overlong name, and qualified, object or
        // property references are refused: a break watches a plain field.
        if (*cursor || (parsed.kind == REF_NAME && (name_length == 0 || name_length > kBreakNameMax)) ||
            parsed.qualifier_kind || parsed.object_id || parsed.property_id)
            status = -1;
        else if (parsed.kind == REF_FIELD_NUMBER)
            number = sm_base_fldno(parsed.field_number);
        else
            number = sm_n_fldno(std::string(reference.c_str(), std::strcspn(reference.c_str(), "[( ")).c_str());
    }
    // The reference names a field of the report screen, by name no longer than a field name,
    // at an occurrence the field has.
    const char *raw = reference.c_str();
    const std::size_t raw_name = std::strcspn(raw, "[( ");
    // Without an explicit occurrence the first one is used.
    const int occurrence = (parsed.subscript_kind & ~1) == 8 ? parsed.occurrence : 1;
    if (status != 0 || number <= 0 || raw_name > kBreakNameMax || occurrence < 1 ||
        occurrence > sm_max_occur(number)) {
        rw_error_context(RW_SLOT_EXTRA, reference.c_str());
        rw_error(kBreakFieldNotFound);
        return 1;
    }
    // A field given by number gets "#" as its name, because follows_outer takes an empty name to
    // mean that there is no field.
    std::snprintf(field->name, sizeof field->name, "%s", parsed.kind == REF_NAME ? parsed.name : "#");
    field->field = number;
    field->occurrence = occurrence;
    field->length = sm_length(number);
    // An array is compared as one wrapped text only when the reference names no occurrence and the
    // field has at least two.
    field->wrapped = (parsed.subscript_kind & ~1) != 8 && sm_max_occur(number) >= 2 ? sm_max_occur(number) : 0;
    field->start = parsed.substring_start > 0 ? parsed.substring_start : 0;
    field->compared = parsed.substring_start > 0 && parsed.substring_length > 0 ? parsed.substring_length : field->length;
    if (field->start >= field->length) {
        field->start = field->length > 0 ? field->length - 1 : 0;
        field->compared = 0;
    } else if (field->start + field->compared > field->length) {
        field->compared = field->length - field->start;
    }
    return 0;
}

int rw_group_changed(RwNode *group)
{
    auto *field = break_field(group);
    if (!field)
        return 0;
    // A reference that no longer resolves has raised its own error and does not count as a change.
    if (field->reresolve && rw_break_field_parse(group, field) != 0)
        return 0;
    if ((group->run_flags & kGroupSuspended) || follows_outer(group))
        return 0;
    std::string current;
    const bool has_current = break_value(field, current);
    // With no last value the group always breaks, which is how the first row gets its headers. If
    // the field has no value either, an empty text is stored so that the next row does not break
    // again.
    if (!group->last_value) {
        if (!has_current)
            set_last(group, "");
        return 1;
    }
    // A field without a value at the moment is not a change; the stored value stays for later
    // rows.
    if (!has_current)
        return 0;
    const std::string last = group->last_value;
    const auto start = static_cast<std::size_t>(field->start);
    // A value shorter than the start position has no part to compare. Two such values are equal,
    // and one against a longer value is a change. This also keeps the offset below inside both
    // strings, where std::string::compare would otherwise throw.
    const bool current_short = current.size() < start;
    const bool last_short = last.size() < start;
    if (current_short && last_short)
        return 0;
    if (current_short != last_short)
        return 1;
    // Positions count from 1 and 0 means the whole value. With start 1 and length 2, "NY-100" and
    // "NY-200" both give "NY", so there is no break.
    const std::size_t from = start > 0 ? start - 1 : 0;
    if (field->wrapped)
        return current.compare(from, std::string::npos, last, from, std::string::npos) != 0;
    const auto length = static_cast<std::size_t>(field->compared);
    return current.compare(from, length, last, from, length) != 0;
}

// Groups of a Detail or Instance ------------------------------------------------------------------

int rw_groups_start(RwHandle run)
{
    for (RwNode *group = own_groups(run); group; group = group->next) {
        // No header has run yet, and the missing last value makes the first check report a break.
        group->run_flags = 0;
        group->header_row = -1;
        set_last(group, nullptr);
        // The record is allocated once and reused until rw_groups_release; a bad reference ends
        // the start and so keeps the detail's rows from running.
        if (!group->break_field)
            group->break_field = sm_fmalloc(sizeof(RwBreakField));
        if (!group->break_field || rw_break_field_parse(group, break_field(group)) != 0)
            return 1;
        // The first row of a detail is already in the fields, so the context starts with its
        // values.
        context_renew(run, group);
    }
    rw_run_keep_mask(run, kKeepHeaders | kKeepRow, 0);
    return 0;
}

int rw_groups_finish(RwHandle run)
{
    rw_run_keep_mask(run, kKeepHeaders, 0);
    RwNode *own = own_groups(run);
    // No break may be detected while the last footers print, and no running header is to be
    // repeated for groups that are ending.
    set_flags(own, kGroupSuspended, true);
    set_flags(own, kGroupActive, false);
    std::vector<RwNode *> list;
    for (RwNode *group = own; group; group = group->next)
        list.push_back(group);
    int result = 0;
    for (auto at = list.rbegin(); at != list.rend() && result == 0; ++at) {
        RwNode *group = *at;
        if (!(group->run_flags & kGroupOpen) || follows_outer(group))
            continue;
        result = rw_group_footer(run, group);
        // There is no next row to compare with, so the value and the context go as soon as the
        // footer has used them.
        set_last(group, nullptr);
        rw_context_free(group->break_context);
        group->break_context = 0;
    }
    // The row's keep bit is dropped only now, so the last row stays together with the closing
    // footers.
    rw_run_keep_mask(run, kKeepRow, 0);
    set_flags(own, kGroupSuspended, false);
    return result;
}

void rw_groups_release(RwHandle run)
{
    // Runs whether or not rw_groups_finish did, so it also cleans up after an error. Pointers and
    // handles are reset so that a later start begins afresh.
    for (RwNode *group = own_groups(run); group; group = group->next) {
        set_last(group, nullptr);
        rw_context_free(group->break_context);
        group->break_context = 0;
        sm_ffree(group->break_field);
        group->break_field = nullptr;
        group->run_flags = 0;
    }
}

int rw_break_check(RwHandle run)
{
    RwNode *breaking = nullptr;
    // The search runs from the outside in and stops at the first change. That group and all groups
    // inside it end together, even if the inner values stayed the same.
    for (RwNode *group = rw_run_areas(run); group && !breaking; group = group->next)
        if (rw_group_changed(group))
            breaking = group;
    RwNode *all = rw_run_areas(run);
    const RwHandle session = group_session(run);
    rw_run_keep_mask(run, kKeepHeaders, 0);
    int result = 0;
    bool footers = false;
    if (breaking) {
        // The breaking groups are suspended for the whole break, and no group is active during the
        // footers, so a page change there repeats no running headers.
        set_flags(breaking, kGroupSuspended, true);
        set_flags(all, kGroupActive, false);
        rw_run_written(run, 0);
        result = rw_groups_footers(run, breaking);
        footers = rw_run_written(run, 0) != 0;
        // For the headers the enclosing groups are active again, but the breaking ones are not,
        // since their own headers are just being printed.
        set_flags(all, kGroupActive, true);
        // The old row's keep ends after its footers, then the keep for the new headers begins.
        // Swapping these steps would tie the old row to the new group.
        rw_run_keep_mask(run, kKeepRow, 0);
        set_flags(breaking, kGroupActive, false);
        rw_run_keep_mask(run, kKeepHeaders, 1);
        if (result == 0)
            result = rw_groups_headers(run, breaking);
        set_flags(breaking, kGroupActive, true);
        set_flags(breaking, kGroupSuspended, false);
    } else {
        rw_run_keep_mask(run, kKeepRow, 0);
    }
    rw_output_mark(session);
    // The new row's keep starts after the headers, and not at all when the break failed.
    if (result == 0 && rw_error_worst() == 0)
        rw_run_keep_mask(run, kKeepRow, 1);
    // Tells rw_iter_row whether footers produced output, and with it whether the row count reached
    // during the break is to stand.
    return footers ? 1 : 0;
}

int rw_pre_break_calls(RwHandle run, RwNode *detail)
{
    const char *text = rw_node_get_str(detail, RW_ATTR_DETAIL_PRE_BREAK);
    if (!text || !*text)
        return 0;
    // One temporary action node serves all the calls. As a status call, its results can stop a
    // row, a detail, a report or the run.
    RwNode *action = rw_node_new(RW_NODE_ACTION, nullptr);
    if (!action)
        return -1;
    rw_node_set_int(action, RW_ATTR_ACTION_TYPE, RW_ACTION_CALL_STATUS);
    int result = 0;
    for (const char *piece = text; result == 0;) {
        // A semicolon inside quotes does not split: "a(); b(';')" gives two calls.
        const char *end = rw_scan_unquoted(piece, ';');
        std::string call(piece, static_cast<std::size_t>(end - piece));
        // Blanks are trimmed at both ends. A piece of blanks only becomes empty and is skipped, so
        // a trailing semicolon does no harm.
        call.erase(0, call.find_first_not_of(' '));
        call.erase(call.find_last_not_of(' ') + 1);
        if (!call.empty()) {
            rw_node_set_str(action, RW_ATTR_ACTION_TEXT, call.c_str());
            result = rw_exec_action(run, action);
        }
        if (!*end)
            break;
        piece = end + 1;
    }
    rw_node_free(action);
    return result;
}

void rw_iter_row(RwHandle iterator)
{
    RwDetailIter *iter = rw_detail_get(iterator);
    if (!iter)
        return;
    const RwHandle run = iter->run;
    RwNode *detail = iter->detail;
    // The count before anything runs, against which the end of the row checks whether something
    // has already counted it.
    const int before = iter->row_count;
    const int pre = rw_pre_break_calls(run, detail);
    // The page is ended ahead of a row, not after it, so neither the first row nor the last causes
    // an empty page.
    if (rw_iter_count(iterator) > 0 && rw_node_get_int(detail, RW_ATTR_DETAIL_ONE_PER_PAGE))
        rw_output_finish_page(rw_run_session(run), 1);
    if (pre == 0) {
        // Headers and calls may run subreports that move the count. Unless a footer wrote
        // something, the count goes back to its value before the break check.
        const int counted = rw_iter_count(iterator);
        if (!rw_break_check(run))
            rw_iter_count_set(iterator, counted);
    }
    bool wrote = false;
    // After a failed call or break the row's actions are not run.
    if (rw_error_worst() == 0) {
        rw_links_update(rw_run_report(run), detail, 0);
        rw_run_written(run, 0);
        for (RwNode *action = detail->actions; action; action = action->next)
            if (rw_exec_action(run, action) != 0 || rw_error_worst() != 0)
                break;
        wrote = rw_run_written(run, 0) != 0;
    }
    clear_row_statuses();
    // A row that printed counts once, and only if nothing counted in the meantime: from 4 it goes
    // to 5, but if a subreport has already brought it to 7 it stays 7.
    if (rw_iter_count(iterator) == before && wrote)
        rw_iter_count_up(iterator);
    // The contexts are taken while the fields still hold this row, because the next fetch
    // overwrites them before a footer may need them.
    for (RwNode *group = rw_run_areas(run); group; group = group->next)
        context_renew(run, group);
}

int rw_running_headers(RwHandle run)
{
    int result = 0;
    // Groups already suspended by a break in progress must stay so afterwards, so the old bits are
    // kept in the order of the chain.
    std::vector<int> suspended;
    RwNode *all = rw_run_areas(run);
    for (RwNode *group = all; group; group = group->next)
        suspended.push_back(group->run_flags & kGroupSuspended);
    set_flags(all, kGroupSuspended, true);
    for (RwNode *group = all; group && result == 0; group = group->next)
        if ((group->run_flags & kGroupActive) && rw_node_get_int(group, kGroupRunningHeader))
            result = group_actions(run, group, group->header_actions, false);
    std::size_t i = 0;
    // Clears the bit just where it was clear before, also after an action has failed.
    for (RwNode *group = all; group; group = group->next, i++)
        if (i < suspended.size() && !suspended[i])
            group->run_flags &= ~kGroupSuspended;
    return result;
}

int rw_break_mark(RwHandle run, int field)
{
    if (field <= 0)
        return 0;
    // The break field is stored as a base field number, so an occurrence must be brought to its
    // base before the comparison.
    const int base = sm_base_fldno(field);
    const int rows = group_rows(run);
    for (RwNode *group = rw_run_areas(run); group; group = group->next) {
        const RwBreakField *watched = break_field(group);
        const int repeat = rw_node_get_int(group, kGroupRepeat);
        if (!watched || watched->field != base || (group->run_flags & kGroupInAction) || repeat == 0)
            continue;
        // A count above the one at the header means the value has been shown for an earlier row.
        // With the header at 5, the first row gives 0 and the next, at count 6, gives 2 for repeat
        // setting 1 and 1 for other nonzero settings.
        if (group->header_row < rows)
            return repeat == 1 ? 2 : 1;
    }
    return 0;
}

// Break contexts ---------------------------------------------------------------------------------

RwHandle rw_context_new(RwHandle run, RwNode *node)
{
    // Only groups and formats have contexts; for other nodes, or a report without items, the
    // answer is 0. The caller owns the handle and gives it to rw_context_free.
    const int scope = node && node->node_kind == RW_NODE_GROUP    ? kScopeGroup
                      : node && node->node_kind == RW_NODE_FORMAT ? kScopeFormat
                                                                  : 0;
    const RwHandle report = rw_run_report(run);
    RwItemTable *items = rw_report_items(report);
    if (!scope || !items)
        return 0;
    const RwHandle handle = rw_handle_alloc(RW_HANDLE_BREAK, sizeof(BreakContext));
    BreakContext *context = context_get(handle);
    if (!context)
        return 0;
    context->scope = scope;
    context->screen = rw_report_screen(report);
    context->values = new std::vector<SavedValue>;
    context->flags = new std::vector<SavedFlags>;
    // Ids are resolved against the current screen, so the report's screen is made current while
    // values are read and the previous one is put back.
    SmScreen *previous = screen_set_current(context->screen);
    SaveScope save{context, scope};
    // Two passes fill the context: first the report's items set to this scope, then the items
    // without a group link in the areas the footer prints.
    rw_area_items_each(report, nullptr, save_item, &save);
    save.scope = kRwNoGroupLink;
    for (RwNode *action = node->footer_actions; action; action = action->next)
        if (rw_node_get_int(action, RW_ATTR_ACTION_TYPE) == RW_ACTION_PRINT)
            rw_area_items_each(report, action, save_item, &save);
    screen_set_current(previous);
    // A format's context also saves the run flags of all groups, so a swap exchanges them together
    // with the values.
    if (scope == kScopeFormat)
        for (RwNode *group = rw_run_areas(run); group; group = group->next)
            context->flags->push_back({group->run_flags, group});
    return handle;
}

void rw_context_swap(RwHandle handle)
{
    BreakContext *context = context_get(handle);
    if (!context)
        return;
    SmScreen *previous = screen_set_current(context->screen);
    for (SavedValue &saved : *context->values) {
        // The field's text is read before it is overwritten and then takes the saved one's place.
        // With "B" in the field and "A" saved, one swap gives the reverse and a second restores
        // both, so swaps must come in pairs.
        char *current = rw_value_get(saved.id);
        rw_value_put(saved.id, saved.text ? saved.text : "");
        sm_ffree(saved.text);
        saved.text = current;
    }
    screen_set_current(previous);
    for (SavedFlags &saved : *context->flags) {
        const int current = saved.group->run_flags;
        saved.group->run_flags = saved.flags;
        saved.flags = current;
    }
}

void rw_context_adjust_totals(RwHandle handle, RwHandle run, RwNode *node)
{
    BreakContext *context = context_get(handle);
    if (!context)
        return;
    SmScreen *previous = screen_set_current(context->screen);
    // Hands over the saved texts without touching the fields.
    for (const SavedValue &saved : *context->values)
        rw_total_adjust(rw_run_report(run), saved.id, node, saved.text);
    screen_set_current(previous);
}

void rw_context_free(RwHandle handle)
{
    BreakContext *context = context_get(handle);
    if (!context)
        return;
    // The saved texts are plain allocations that the vectors do not release, so they go first. A
    // handle without a record is ignored, which lets callers free a context of 0.
    for (SavedValue &saved : *context->values)
        sm_ffree(saved.text);
    delete context->values;
    delete context->flags;
    rw_handle_free(handle);
}

// Values of items --------------------------------------------------------------------------------

char *rw_value_get(int id)
{
    // Reads from the current screen, so callers set it first. A negative id is a property: -5
    // reads property 5. The caller must release the copy, which is an empty string when there is
    // no value.
    if (id > 0) {
        const char *text = sm_fptr(id);
        return sm_strdup(text ? text : "");
    }
    if (id < 0) {
        const char *text = sm_prop_get_str(PR_CURSCREEN, -id);
        return sm_strdup(text ? text : "");
    }
    return sm_strdup("");
}

int rw_value_put(int id, const char *text)
{
    if (id > 0)
        return sm_putfield(id, text ? text : "");
    if (id < 0)
        return sm_prop_set_str(PR_CURSCREEN, -id, text ? text : "");
    // Id 0 names neither a field nor a property, so nothing is written and the call fails.
    return -1;
}
