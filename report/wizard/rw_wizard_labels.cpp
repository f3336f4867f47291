// Label arrays of the report wizard: the arrays of a widget's synchronised group hold the labels
// of a wizard page. wz_sort_labels turns an order that runs across rows into one that runs down
// columns; wz_fetch_labels pages through the occurrences by copying the next page into the
// occurrences shown.
#include "report/wizard/rw_wizard.h"

#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/open_screens.h"
#include "vnt/sm_field.h"
#include "vnt/sm_prop.h"

namespace {

constexpr int kLastPage = 3;

// The page offset of wz_fetch_labels: how many occurrences were paged past.
int fetch_offset;

struct LabelGroup {
    std::vector<int> fields; // the first field number of each array of the group
    int array_size = 0;
    int max_occurrences = 0;
};

// The synchronised group of the named widget on the current screen; false without one.
bool find_group(const char *name, LabelGroup &group)
{
    if (!name || !sm_cur_screen)
        return false;
    void *object = screen_find_object(name, sm_cur_screen);
    if (!object || obj_kind(object) != SM_OBJ_WIDGET)
        return false;
    auto *widget = static_cast<SmWidget *>(object);
    if (!widget->scroll || !widget->scroll->sync)
        return false;
    for (ScrollRecord *member : scroll_ring_members(widget->scroll))
        if (member->widget)
            group.fields.push_back(widget_first_field(member->widget));
    const int id = pr_obj_id(0, widget);
    group.array_size = sm_prop_get_int(id, PR_ARRAY_SIZE);
    group.max_occurrences = sm_prop_get_int(id, PR_MAX_OCCURRENCES);
    return true;
}

// An occurrence's text; false when it cannot be read.
bool read_occurrence(int field, int occurrence, std::string &text)
{
    const char *data = sm_o_fptr(field, occurrence);
    if (!data)
        return false;
    text = data;
    return true;
}

void exchange(int field, int first, int second)
{
    std::string a, b;
    if (!read_occurrence(field, first, a) || !read_occurrence(field, second, b))
        return;
    sm_o_putfield(field, first, b.c_str());
    sm_o_putfield(field, second, a.c_str());
}

} // namespace

extern "C" int wz_sort_labels(const char *name)
{
    LabelGroup group;
    if (!find_group(name, group) || group.array_size <= 0 || group.max_occurrences <= 0)
        return 0;
    const int rows = group.array_size;
    const int columns = group.max_occurrences / rows;
    // Position i takes what position P(i) held; following P back past i finds where that value
    // is now, the positions before i having been filled already.
    auto source = [rows, columns](int i) { return i / rows + columns * (i % rows); };
    for (int i = 0; i < rows * columns; i++) {
        int j = source(i);
        while (j < i)
            j = source(j);
        if (j == i)
            continue;
        for (int field : group.fields)
            exchange(field, i + 1, j + 1);
    }
    return 0;
}

extern "C" int wz_fetch_labels(const char *name)
{
    LabelGroup group;
    if (!find_group(name, group)) {
        fetch_offset = 0;
        return -1;
    }
    const int page = group.array_size;
    // A group showing no occurrence would never page past its maximum: a script's loop asking
    // for the next page would not end.
    if (page <= 0) {
        fetch_offset = 0;
        return kLastPage;
    }
    if (fetch_offset > 0) {
        for (int field : group.fields)
            for (int i = 1; i <= page; i++) {
                std::string text;
                if (!read_occurrence(field, i + fetch_offset, text))
                    text.clear();
                sm_o_putfield(field, i, text.c_str());
            }
    }
    fetch_offset += page;
    // More follow while the paged-past occurrences stay within the maximum; the call that pages
    // past it says so, and the next one starts again at the first.
    if (group.max_occurrences >= fetch_offset)
        return 0;
    fetch_offset = 0;
    return kLastPage;
}

int rw_wizard_fetch_offset() { return fetch_offset; }

void rw_wizard_reset() { fetch_offset = 0; }
