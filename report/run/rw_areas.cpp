// The areas of an open report: which screen lines each named area prints, with its top and
// bottom space and height in hundredths of a line, built once when the report opens (from the
// screen's layout areas, or from "<<name" markers on older screens); printing an area line by
// line into the output session; measuring one (shrinking lines included) for page footers.
#include "report/run/rw_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "report/items/rw_items.h"
#include "report/props/rw_props.h"
#include "report/tree/rw_tree.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_field.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_rw.h"

struct RwAreaLine {
    int line;
    int limit; // the right column limit; 0 an empty line
};

struct RwAreaEntry {
    int top = 0;
    int bottom = 0;
    int height = 0;
    std::vector<RwAreaLine> lines;
};

struct RwAreaIndex {
    std::map<std::string, RwAreaEntry> areas;
};

namespace {

constexpr int kFullLine = 255;

// The records of each screen line, in reading order.
std::map<int, std::vector<int>> records_by_line(RwItemTable *items)
{
    std::map<int, std::vector<int>> lines;
    for (int i = 0; items && i < items->count; i++)
        lines[rw_item_info(items, i, 2, nullptr)].push_back(i);
    return lines;
}

std::string record_text(RwItemTable *items, int index)
{
    const char *text = nullptr;
    rw_item_info(items, index, 5, &text);
    const int length = rw_item_info(items, index, 3, nullptr);
    if (!text || length <= 0)
        return std::string();
    return std::string(text, static_cast<std::size_t>(length));
}

// Leading empty lines become top space, trailing ones bottom space.
void carve_spaces(RwAreaEntry &area)
{
    while (!area.lines.empty() && area.lines.front().limit == 0) {
        area.lines.erase(area.lines.begin());
        area.top += 100;
    }
    while (!area.lines.empty() && area.lines.back().limit == 0) {
        area.lines.pop_back();
        area.bottom += 100;
    }
}

const RwAreaEntry *find_area(RwHandle run, const char *name)
{
    const auto *index = static_cast<const RwAreaIndex *>(rw_report_area_index(rw_run_report(run)));
    if (!index || !name)
        return nullptr;
    const auto found = index->areas.find(name);
    return found == index->areas.end() ? nullptr : &found->second;
}

// Before a field of role 2 prints, it takes the text of its source: a property reference when
// the name holds "!", else the field of that name at the same occurrence.
void copy_source(RwItemTable *items, int index)
{
    const int field = rw_item_info(items, index, 9, nullptr);
    if (field <= 0 || rw_item_info(items, index, PR_RW_VALUE, nullptr) != 2)
        return;
    const char *source = nullptr;
    rw_item_info(items, index, PR_RW_VALUE_SOURCE, &source);
    if (!source || !*source)
        return;
    const int base = sm_base_fldno(field);
    const int occurrence = field - base + 1;
    if (std::strchr(source, '!')) {
        // An object of another screen ("screen!name"): its text, as the property system finds it.
        const int id = sm_prop_id(source);
        FieldRef ref;
        fref_init(&ref);
        char text[256];
        if (id > 0 && fref_of_id(&ref, 0, id, 0, FREF_READ) &&
            fref_get_text(text, &ref) >= 0)
            sm_putfield(field, text);
        fref_release(&ref, 0);
        return;
    }
    const int from = sm_n_fldno(source);
    if (from <= 0)
        return;
    const char *text = sm_o_fptr(from, occurrence);
    sm_putfield(field, text ? text : "");
}

// The field a break mark looks at: a copy's source when it has one.
int marked_field(RwItemTable *items, int index)
{
    const int field = rw_item_info(items, index, 9, nullptr);
    if (field > 0 && rw_item_info(items, index, PR_RW_VALUE, nullptr) == 2) {
        const char *source = nullptr;
        rw_item_info(items, index, PR_RW_VALUE_SOURCE, &source);
        if (source && *source && !std::strchr(source, '!')) {
            const int from = sm_n_fldno(source);
            if (from > 0)
                return from;
        }
    }
    return field;
}

// Makes the items of one screen line; each goes to add(item).
template <typename Add>
void rw_line_print(RwHandle run, RwItemTable *items, int line, int limit, Add add)
{
    if (!items || limit <= 0)
        return;
    SmScreen *previous = rw_item_screen(items);
    for (int i = 0; i < items->count; i++) {
        if (rw_item_info(items, i, 2, nullptr) != line)
            continue;
        copy_source(items, i);
        if (RwItem *item = rw_item_make(items, i, limit)) {
            item->flags |= static_cast<std::uint32_t>(rw_break_mark(run, marked_field(items, i)));
            add(item);
        }
    }
    screen_set_current(previous);
}

} // namespace

void *rw_areas_build(RwItemTable *items, int old_compatible)
{
    auto *index = new RwAreaIndex;
    const auto lines = records_by_line(items);
    if (SmArea *area = rw_first_layout_area()) {
        int start_line = 0;
        int previous_end = 0;
        for (; area; area = rw_next_layout_area(area)) {
            const char *name = rw_layout_area_name(area);
            const int own_line = rw_layout_area_line(area, 2, nullptr);
            int position = 0;
            rw_layout_area_line(area, 11, &position);
            RwAreaEntry entry;
            const bool own_items = lines.count(own_line) > 0;
            for (int line = start_line; line <= own_line; line++) {
                const bool filled = lines.count(line) > 0;
                if (line == own_line && !filled)
                    break;
                entry.lines.push_back({line, filled ? kFullLine : 0});
            }
            entry.height = position - previous_end + (old_compatible && own_items ? 100 : 0);
            previous_end = position + 100;
            start_line = own_line + 1;
            carve_spaces(entry);
            if (name && *name)
                index->areas[name] = entry;
        }
        return index;
    }
    // Older screens: a line belongs to the area its "<<name" marker names.
    for (const auto &[line, records] : lines) {
        for (auto at = records.rbegin(); at != records.rend(); ++at) {
            const std::string text = record_text(items, *at);
            const std::size_t marker = text.find("<<");
            if (marker == std::string::npos)
                continue;
            std::string name = text.substr(marker + 2);
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            // The marker itself never prints: the line is cut where it starts.
            const int limit = rw_item_info(items, *at, 1, nullptr) + static_cast<int>(marker);
            RwAreaEntry &entry = index->areas[name];
            entry.lines.push_back({line, std::max(limit, 1)});
            entry.height += 100;
            break;
        }
    }
    return index;
}

void rw_areas_free(void *index) { delete static_cast<RwAreaIndex *>(index); }

int rw_area_print(RwHandle run, RwNode *action, const char *name)
{
    if (!name)
        name = rw_node_get_str(action, RW_ATTR_ACTION_TEXT);
    if (!name || !*name)
        return 0;
    const RwAreaEntry *area = find_area(run, name);
    if (!area) {
        // Said, and the run goes on: the loops around stop on a recorded error, so it is not
        // recorded as one.
        const int worst = rw_error_worst();
        rw_error_context(RW_SLOT_EXTRA, name);
        rw_error(RW_ERR_NO_AREA);
        if (worst == 0)
            rw_error_clear_worst();
        return 0;
    }
    const RwHandle session = rw_run_session(run);
    const RwHandle report = rw_run_report(run);
    RwItemTable *items = rw_report_items(report);
    int failed = rw_output_area_begin(session, action, area->top);
    const bool uniform = rw_output_query_12(session) || rw_screen_old_miravel_compatible(rw_report_screen(report));
    int remaining = area->height - area->top - area->bottom;
    for (std::size_t i = 0; i < area->lines.size() && !failed; i++) {
        const RwAreaLine &line = area->lines[i];
        const int share = uniform ? 100 : std::clamp(remaining, 0, 100);
        remaining -= share;
        int tallest = 0;
        for (int r = 0; items && r < items->count; r++) {
            if (rw_item_info(items, r, 2, nullptr) != line.line)
                continue;
            int bottom = 0;
            rw_item_info(items, r, 12, &bottom);
            tallest = std::max(tallest, bottom);
        }
        failed = rw_output_space_left(session, tallest);
        rw_line_print(run, items, line.line, line.limit, [&](RwItem *item) { rw_output_add_item(session, item); });
        if (!failed)
            failed = rw_output_put_area_line(session, action, share);
    }
    failed |= rw_output_area_end(session, action, area->bottom);
    return failed ? 1 : 0;
}

int rw_area_measure(RwHandle run, RwNode *action, const char *name, int *top, int *bottom)
{
    if (!name)
        name = rw_node_get_str(action, RW_ATTR_ACTION_TEXT);
    const RwAreaEntry *area = find_area(run, name);
    if (top)
        *top = area ? area->top : 0;
    if (bottom)
        *bottom = area ? area->bottom : 0;
    if (!area)
        return 0;
    if (!rw_node_get_int(action, RW_ATTR_ACTION_SHRINK))
        return area->height;
    RwItemTable *items = rw_report_items(rw_run_report(run));
    const RwHandle buffer = rw_buffer_new();
    for (const RwAreaLine &line : area->lines) {
        rw_line_print(run, items, line.line, line.limit, [&](RwItem *item) {
            item->column_unit = 100;
            item->line_unit = 100;
            if (rw_buffer_add_item(buffer, item) != 0)
                rw_item_free(item);
        });
        // Every line shrinks from a whole line: what the line before shrank to is not its size.
        int height = 100;
        rw_buffer_end_line(buffer, 0, 0, &height, 0, 1);
    }
    const RwLineBuffer *lines = rw_buffer_get(buffer);
    const int largest = lines ? lines->largest : 0;
    rw_buffer_free(buffer);
    return area->top + area->bottom + largest;
}

void rw_page_counters_bump(RwItemTable *items)
{
    if (!items)
        return;
    std::set<int> done;
    SmScreen *previous = rw_item_screen(items);
    for (int i = 0; i < items->count; i++) {
        const int field = rw_item_info(items, i, 9, nullptr);
        if (field <= 0 || rw_item_info(items, i, 2050, nullptr) != 1 || !done.insert(field).second)
            continue;
        const char *text = sm_fptr(field);
        const long value = text ? std::strtol(text, nullptr, 10) : 0;
        sm_putfield(field, std::to_string(value + 1).c_str());
    }
    screen_set_current(previous);
}

int rw_area_items_each(RwHandle report, RwNode *action, int (*function)(RwItemTable *, int, void *), void *data)
{
    RwItemTable *items = rw_report_items(report);
    if (!items || !function)
        return 0;
    if (!action) {
        const auto lines = records_by_line(items);
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            for (const int index : line->second)
                if (const int answer = function(items, index, data))
                    return answer;
        return 0;
    }
    const auto *index = static_cast<const RwAreaIndex *>(rw_report_area_index(report));
    const char *name = rw_node_get_str(action, RW_ATTR_ACTION_TEXT);
    const auto found = index && name ? index->areas.find(name) : decltype(index->areas.end()){};
    if (!index || !name || found == index->areas.end())
        return 0;
    for (const RwAreaLine &line : found->second.lines) {
        for (int i = 0; i < items->count; i++) {
            if (rw_item_info(items, i, 2, nullptr) != line.line)
                continue;
            // Past the column limit a marker line's records belong to no area.
            if (line.limit < kFullLine && rw_item_info(items, i, 1, nullptr) >= line.limit)
                continue;
            if (const int answer = function(items, i, data))
                return answer;
        }
    }
    return 0;
}
