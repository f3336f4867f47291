// Merging an included report screen into the report that includes it: the included screen is
// appended below the including one (after a copy of its first layout area, which separates the
// two), so that one screen holds every format of the report.
//
// The target is grown first and the merge refused when it would pass the largest screen, so a
// report too long leaves both screens as they were. Copies are made with the presentation
// interface and the report writer's hook held back: nothing is shown, and the writer hears
// nothing of objects it is itself making. A failure after the growth leaves the target partly
// merged; the report open then gives the report up.
#include "report/merge/rw_merge.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/hooks/pi_hooks.h"
#include "ksl/modules/ksl_module.h"
#include "manager/windows/window_viewport.h"
#include "report/errors/rw_errors.h"
#include "report/props/rw_props.h"
#include "report/tree/rw_tree.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_rw.h"

namespace {

constexpr int kMaxLines = 254;
constexpr int kProcedureKey = KSLTEXT;
constexpr int kSplitProcedureKey = 53;
constexpr int kTreeKey = 61;
constexpr int kBoxLabelKey = BOXLABEL;
constexpr RwStatus kTooLong = rw_status(RW_SEVERITY_ERROR, RW_CONTEXT_NONE, 84);
constexpr int kNameTries = 100;

// Holds back the presentation interface and the report writer's own hook for a scope.
class QuietCopies {
public:
    QuietCopies() : pi_(pi_set_control_hook(nullptr)), rw_(sm_rw_set_ctrl_hook(nullptr)) {}
    ~QuietCopies()
    {
        pi_set_control_hook(pi_);
        sm_rw_set_ctrl_hook(rw_);
    }
    QuietCopies(const QuietCopies &) = delete;
    QuietCopies &operator=(const QuietCopies &) = delete;

private:
    PiControlHook pi_;
    RwCtrlHook rw_;
};

struct Objects {
    std::vector<SmArea *> areas;
    std::vector<SmWidget *> widgets;
    std::vector<SmLabel *> labels;
};

int collect_objects(int kind, void *object, void *data)
{
    auto *objects = static_cast<Objects *>(data);
    if (kind == SM_OBJ_WIDGET)
        objects->widgets.push_back(static_cast<SmWidget *>(object));
    else if (kind == SM_OBJ_LABEL)
        objects->labels.push_back(static_cast<SmLabel *>(object));
    else if (kind == SM_OBJ_AREA)
        objects->areas.push_back(static_cast<SmArea *>(object));
    return 0;
}

SmArea *first_layout_area(SmScreen *screen)
{
    for (SmArea *area = screen->areas; area; area = area->next)
        if (area->flags & AREA_LAYOUT)
            return area;
    return nullptr;
}

// Display texts and boxes stay in screen-position order after the copies were moved.
template <typename T> void sort_by_position(T **head, int (*row)(const T *), int (*col)(const T *))
{
    std::vector<T *> all;
    for (T *item = *head; item; item = item->next)
        all.push_back(item);
    std::stable_sort(all.begin(), all.end(), [&](const T *a, const T *b) {
        return row(a) != row(b) ? row(a) < row(b) : col(a) < col(b);
    });
    T **link = head;
    for (T *item : all) {
        *link = item;
        link = &item->next;
    }
    *link = nullptr;
}
int area_row(const SmArea *area) { return area->first_row; }
int area_col(const SmArea *area) { return area->first_col; }
int label_row(const SmLabel *label) { return label->row; }
int label_col(const SmLabel *label) { return label->col; }

// The records of one key of an edit list as a run without terminator.
std::vector<unsigned char> records_of(const unsigned char *run, int key)
{
    std::vector<unsigned char> out;
    for (const unsigned char *p = run; *p; p += *p)
        if (p[1] == key)
            out.insert(out.end(), p, p + *p);
    return out;
}

// A screen's report-structure records: its key-61 records, else those its older key-40 form
// gives.
std::vector<unsigned char> tree_records(SmScreen *screen)
{
    const unsigned char *run = edit_list_data(screen->head.ext);
    std::vector<unsigned char> records = records_of(run, kTreeKey);
    if (records.empty()) {
        const std::vector<unsigned char> old = rw_tree_old_records(run);
        records = records_of(old.data(), kTreeKey);
    }
    return records;
}

// Replaces the object's records of the keys by the run given (records without terminator),
// put after the others.
bool replace_records(void *object, int key, int companion, const std::vector<unsigned char> &records)
{
    std::vector<unsigned char> list;
    for (const unsigned char *p = edit_list_data(obj_head(object)->ext); *p; p += *p)
        if (p[1] != key && p[1] != companion && !(p[0] == 2 && p[1] == 0))
            list.insert(list.end(), p, p + *p);
    list.insert(list.end(), records.begin(), records.end());
    if (key == kTreeKey && !records.empty()) {
        list.push_back(2); // the tree's run ends with its marker record
        list.push_back(0);
    }
    list.push_back(0);
    return edit_list_attach(object, list.data(), static_cast<long>(list.size())) == EDIT_OK;
}

bool merge_procedures(SmScreen *target, SmScreen *included)
{
    const unsigned char *from = edit_list_data(included->head.ext);
    std::vector<unsigned char> added = records_of(from, kProcedureKey);
    if (added.empty())
        return true;
    std::vector<unsigned char> text = records_of(edit_list_data(target->head.ext), kProcedureKey);
    if (text.empty()) {
        // The included text comes with its pre-split form.
        text = added;
        const std::vector<unsigned char> split = records_of(from, kSplitProcedureKey);
        text.insert(text.end(), split.begin(), split.end());
    } else {
        // The pre-split form of the target's text no longer matches it: it goes and is made again.
        text.insert(text.end(), added.begin(), added.end());
    }
    if (!replace_records(target, kProcedureKey, kSplitProcedureKey, text))
        return false;
    SmScreen *previous = screen_set_current(target);
    ksl_screen_module(nullptr, 0);
    const unsigned char *run = edit_list_data(target->head.ext);
    ksl_screen_module(run, static_cast<std::size_t>(edit_run_length(run)));
    screen_set_current(previous);
    return true;
}

bool merge_tree_records(SmScreen *target, SmScreen *included)
{
    std::vector<unsigned char> records = tree_records(target);
    const std::vector<unsigned char> added = tree_records(included);
    if (added.empty())
        return true;
    records.insert(records.end(), added.begin(), added.end());
    return replace_records(target, kTreeKey, kTreeKey, records);
}

// A counter copied from a screen that a run higher up already runs becomes a copy of it.
bool convert_counter(SmWidget *source, SmWidget *copy, SmScreen *included)
{
    RwPlacement placement;
    rw_placement_read(source, &placement);
    if (placement.role != PV_RW_PAGE_NUMBER)
        return true;
    const char *screen_name = included->name ? included->name : "";
    const char *name = obj_name(source);
    char text[300];
    if (name && *name)
        std::snprintf(text, sizeof text, "%s!%s", screen_name, name);
    else
        std::snprintf(text, sizeof text, "%s!@field_num(%d)", screen_name, source->first->field_no);
    RwPlacement converted{placement.alignment, PV_RW_COPY, placement.group_link, text, "", ""};
    return rw_placement_write(copy, &converted) == 0;
}

// A copy that lost its source's name (the target bears it) is named "name.N".
int name_copy(SmScreen *target, SmWidget *source, SmWidget *copy)
{
    const char *name = obj_name(source);
    if (!name || !*name || obj_name(copy))
        return RW_MERGE_OK;
    for (int n = 1; n <= kNameTries; n++) {
        const std::string candidate = std::string(name) + "." + std::to_string(n);
        if (screen_has_object(candidate.c_str(), target))
            continue;
        return edit_set_str(copy, NAMED, candidate.c_str()) == EDIT_OK ? RW_MERGE_OK : RW_MERGE_NO_MEMORY;
    }
    return RW_MERGE_NO_NAME;
}

int merge(SmScreen *target, SmScreen *included, int convert_counters)
{
    SmArea *layout = first_layout_area(target);
    const int lines = target->rows;
    const int cell_height = rw_pixel_screens() ? std::max(rw_geom_get_int(target, RW_GEOM_CELL_HEIGHT), 1) : 1;
    const int added = included->rows;
    const int rows = lines + added + (layout ? 1 : 0);
    const int cols = std::max(target->cols, included->cols);
    if (rows > kMaxLines || sm_screen_resize(target, rows, cols) < 0) {
        rw_error(kTooLong);
        return RW_MERGE_TOO_LONG;
    }
    const int broken = rw_merge_is_broken() ? 1 : 0;
    int start = lines;
    if (layout) {
        auto *separator = static_cast<SmArea *>(obj_copy_by_kind(SM_OBJ_AREA, layout, target));
        if (!separator)
            return RW_MERGE_AREA;
        obj_move_to(SM_OBJ_AREA, separator, lines, 0);
        rw_geom_set_real(separator, RW_GEOM_START_ROW, lines);
        rw_geom_set_real(separator, RW_GEOM_START_COLUMN, 0);
        rw_geom_set_real(separator, RW_GEOM_END_ROW, lines + broken);
        rw_geom_set_real(separator, RW_GEOM_END_COLUMN, 0);
        rw_geom_set_int(separator, RW_GEOM_TOP, lines * cell_height);
        rw_geom_set_int(separator, RW_GEOM_LEFT, 0);
        rw_geom_set_int(separator, RW_GEOM_BOTTOM, cell_height * (lines + broken));
        rw_geom_set_int(separator, RW_GEOM_RIGHT, 0);
        // The separator is no area anybody names.
        if (edit_set_paired(separator, NAMED, nullptr) != EDIT_OK ||
            edit_set_paired(separator, kBoxLabelKey, nullptr) != EDIT_OK)
            return RW_MERGE_NO_MEMORY;
        start = lines + 1;
    }
    Objects objects;
    screen_walk_objects(included, collect_objects, &objects);
    for (SmArea *area : objects.areas) {
        auto *copy = static_cast<SmArea *>(obj_copy_by_kind(SM_OBJ_AREA, area, target));
        if (!copy)
            return RW_MERGE_AREA;
        obj_move_to(SM_OBJ_AREA, copy, start + area->first_row, area->first_col);
        rw_geom_add_real(copy, RW_GEOM_START_ROW, start);
        rw_geom_add_real(copy, RW_GEOM_END_ROW, start + broken);
        rw_geom_add_int(copy, RW_GEOM_TOP, start * cell_height);
        rw_geom_add_int(copy, RW_GEOM_BOTTOM, cell_height * (start + broken));
    }
    for (SmWidget *widget : objects.widgets) {
        SmWidget *copy = widget_copy(target, widget);
        if (!copy)
            return RW_MERGE_WIDGET;
        obj_move_to(SM_OBJ_WIDGET, copy, start + widget->first->row, widget->first->col);
        rw_geom_add_real(copy, RW_GEOM_START_ROW, start);
        rw_geom_add_int(copy, RW_GEOM_TOP, start * cell_height);
        if (int named = name_copy(target, widget, copy); named != RW_MERGE_OK)
            return named;
        if (convert_counters && !convert_counter(widget, copy, included))
            return RW_MERGE_NO_MEMORY;
    }
    screen_build_name_index(target);
    for (SmLabel *label : objects.labels) {
        auto *copy = static_cast<SmLabel *>(obj_copy_by_kind(SM_OBJ_LABEL, label, target));
        if (!copy)
            return RW_MERGE_AREA;
        obj_move_to(SM_OBJ_LABEL, copy, start + label->row, label->col);
        rw_geom_add_real(copy, RW_GEOM_START_ROW, start);
        rw_geom_add_int(copy, RW_GEOM_TOP, start * cell_height);
    }
    sort_by_position(&target->areas, area_row, area_col);
    sort_by_position(&target->labels, label_row, label_col);
    if (!merge_procedures(target, included) || !merge_tree_records(target, included))
        return RW_MERGE_NO_MEMORY;
    screen_refresh_tables(target);
    return RW_MERGE_OK;
}

} // namespace

int rw_merge_include(SmScreen *target, SmScreen *included, int convert_counters)
{
    if (!target || !included)
        return RW_MERGE_NO_MEMORY;
    QuietCopies quiet;
    return merge(target, included, convert_counters);
}
