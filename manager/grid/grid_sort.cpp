// Sorting the occurrences of an array (a grid column or any array widget) by its values, with
// every array synchronised with it moved the same way, so that the rows of a grid stay together.
//
// Each occurrence is read into a fixed-size record: its text, and in the last byte its
// validated and modified marks. A separate array of record pointers is sorted; since it keeps
// pointing at record positions, the same permutation is then applied to each member's texts
// and marks (read into the same records) and to the per-occurrence properties of a row. A row
// that moves keeps its marks: moving it is no edit.
#include "vnt/sm_objects.h"

#include "foundation/hooks/find_function.h"
#include "ksl/calls/ksl_invoke.h"
#include "screen/arrays/array_scroll.h"
#include "manager/grid/grid.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include "screen/field/field_number.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_date.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_screen_event.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A stable bottom-up merge sort. Every index is bounded by the run ends, so a script comparison
// that contradicts itself can disorder the rows but never make the sort leave the array (the
// library's sorts may walk past the start when the order they are given is inconsistent).
template <typename Item, typename Less>
bool merge_sort(std::vector<Item> &items, Less less)
{
    const std::size_t count = items.size();
    std::vector<Item> spare;
    try {
        spare.resize(count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t start = 0; start < count; start += 2 * width) {
            const std::size_t middle = std::min(start + width, count);
            const std::size_t end = std::min(start + 2 * width, count);
            std::size_t left = start, right = middle, out = start;
            while (left < middle && right < end)
                spare[out++] = less(items[right], items[left]) ? items[right++] : items[left++];
            while (left < middle)
                spare[out++] = items[left++];
            while (right < end)
                spare[out++] = items[right++];
        }
        items.swap(spare);
    }
    return true;
}

constexpr int kEditSystemDate = 45, kEditUserDate = 46, kEditAmount = 47;
constexpr int kArrowUp = 1, kArrowDown = 0;

// The per-occurrence properties that travel with their row, in this order.
constexpr int kCarried[] = {PR_CONTROL_STRING, PR_ACTIVE,           PR_SELECTED,       PR_REQUIRED,
                            PR_SELECT_ON_ENTRY, PR_MUST_FILL,       PR_INPUT_PROTECTION, PR_FOCUS_PROTECTION,
                            PR_CLEARING_PROTECT, PR_NO_VALIDATION, PR_AUTOTAB,        PR_ATTRIB};

struct SortContext {
    int order = 0;
    std::string date_format;
    unsigned char amount[AMT_SIZE]{};
    const char *function = nullptr;
    bool stop = false;
};

constexpr unsigned char kMarks = ATTR_VALIDED | ATTR_MDT;

// The records of one sort: count records of `size` bytes, the text first, the marks last.
struct SortRecords {
    int size = 4;
    int count = 0;
    std::vector<unsigned char> block;
    std::vector<unsigned char *> order; // sorted record pointers
    unsigned char *record(int i) { return block.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(size); }
    const char *text(const unsigned char *r) const { return reinterpret_cast<const char *>(r); }
    unsigned char &marks(unsigned char *r) const { return r[size - 1]; }
    // The record index that goes to occurrence i (from 1) in the direction asked.
    int source(int i, int direction) const
    {
        const unsigned char *r = order[static_cast<std::size_t>(direction ? i - 1 : count - i)];
        return static_cast<int>((r - block.data()) / size);
    }
};

// The record size: the longest data among the arrays plus the terminator and the marks byte,
// at least 4 and a multiple of 4.
int record_size(const std::vector<SmWidget *> &arrays)
{
    int longest = 0;
    for (SmWidget *array : arrays)
        longest = std::max(longest, widget_length(array));
    int size = std::max(longest + 2, 4);
    return (size + 3) / 4 * 4;
}

// Reads occurrences 1..count of an array into the records; -1 when one cannot be read.
int read_records(SmWidget *widget, SortRecords &records)
{
    for (int i = 0; i < records.count; i++) {
        unsigned char *r = records.record(i);
        std::memset(r, 0, static_cast<std::size_t>(records.size));
        FieldRef ref;
        fref_init(&ref);
        if (!fref_of_widget_elem(&ref, widget, i + 1, FREF_READ)) {
            fref_release(&ref, 0);
            return -1;
        }
        // The text goes straight into the record when it fits, else through a buffer of its size.
        const int length = fref_get_text(nullptr, &ref);
        if (length >= 0 && length <= records.size - 2) {
            fref_get_text(reinterpret_cast<char *>(r), &ref);
        } else if (length > 0) {
            std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
            fref_get_text(buffer.data(), &ref);
            std::memcpy(r, buffer.data(), static_cast<std::size_t>(records.size - 2));
        }
        records.marks(r) = static_cast<unsigned char>(ref.attrs[0] & kMarks);
        fref_release(&ref, 0);
    }
    return 0;
}

// Writes the records back in sorted order: each occurrence takes its record's text and marks.
// The screen-event slot is told before and after. -1 when an occurrence could not be written.
int write_records(SmWidget *widget, SortRecords &records, int direction)
{
    FieldRef first;
    fref_init(&first);
    fref_of_widget_elem(&first, widget, 1, FREF_WRITE);
    SmSortEvent event{&first, records.order.data(), records.block.data()};
    const int told = sm_screen_event(SM_EVENT_SORT_WRITING, records.size, direction, records.count, &event);
    fref_release(&first, 0);
    int result = 0;
    for (int i = 1; i <= records.count; i++) {
        unsigned char *r = records.record(records.source(i, direction));
        FieldRef ref;
        fref_init(&ref);
        if (!fref_of_widget_elem(&ref, widget, i, FREF_WRITE) || fref_put_text(&ref, records.text(r)) < 0) {
            fref_release(&ref, 0);
            result = -1;
            continue;
        }
        if ((ref.attrs[0] & kMarks) != records.marks(r)) {
            ref.attrs[0] = static_cast<unsigned char>((ref.attrs[0] & ~kMarks) | records.marks(r));
            if (fref_store(&ref, 1) < 0)
                result = -1;
        }
        fref_release(&ref, 0);
    }
    sm_screen_event(SM_EVENT_SORT_WRITTEN, told, 0, 0, nullptr);
    return result;
}

bool parse_date(const SortContext &context, const char *text, SmDateTime *out)
{
    if (sm_date_parse(context.date_format.c_str(), text) != 0)
        return false;
    *out = *sm_date_state();
    return true;
}

int compare_dates(const SortContext &context, const char *a, const char *b)
{
    SmDateTime x{}, y{};
    bool ok_a = parse_date(context, a, &x), ok_b = parse_date(context, b, &y);
    if (!ok_a || !ok_b)
        return ok_a == ok_b ? 0 : ok_a ? 1 : -1; // what does not parse sorts first
    const int fields_a[] = {x.year, x.yday, x.mon, x.mday, x.wday, x.hour, x.min, x.sec};
    const int fields_b[] = {y.year, y.yday, y.mon, y.mday, y.wday, y.hour, y.min, y.sec};
    for (int i = 0; i < 8; i++)
        if (fields_a[i] != fields_b[i])
            return fields_a[i] < fields_b[i] ? -1 : 1;
    return 0;
}

double number_of(const SortContext &context, const char *text)
{
    std::vector<char> copy(text, text + std::strlen(text));
    copy.push_back(0);
    strip_amount(copy.data(), context.amount);
    return std::strtod(copy.data(), nullptr);
}

// A value handed to a custom comparison: quoted, with colons, backslashes and quotes escaped.
std::string quoted(const char *text)
{
    std::string out = "\"";
    for (; *text; text++) {
        char c = *text;
        if (c == ':' || c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

int compare_custom(SortContext &context, const char *a, const char *b)
{
    if (context.stop)
        return 0;
    std::string call = std::string(context.function) + "(" + quoted(a) + ", " + quoted(b) + ")";
    FuncEntry *entry = sm_find_function(SM_LIST_CONTROL, call.c_str());
    int answer = entry ? invoke_installed_fn(SM_LIST_CONTROL, entry, 0, call.c_str()) : 0;
    if (answer == -1) {
        context.stop = true;
        return 0;
    }
    return answer;
}

int compare(SortContext &context, const char *a, const char *b)
{
    switch (context.order) {
    case PV_DATE_TIME: return compare_dates(context, a, b);
    case PV_NUMERIC: {
        double x = number_of(context, a), y = number_of(context, b);
        return x > y ? 1 : x == y ? 0 : -1;
    }
    case PV_CUSTOM: return compare_custom(context, a, b);
    default: return std::strcoll(a, b);
    }
}

// The arrays that move together: the array itself first, then the others of its ring.
std::vector<SmWidget *> moving_arrays(SmWidget *widget)
{
    std::vector<SmWidget *> arrays{widget};
    if (widget->scroll)
        for (ScrollRecord *scroll : scroll_ring_members(widget->scroll))
            if (scroll->widget && scroll->widget != widget)
                arrays.push_back(scroll->widget);
    return arrays;
}

// Carries the per-occurrence properties of an array with its rows, in the sorted order.
void carry_properties(SmWidget *widget, const SortRecords &records, int direction)
{
    const int count = records.count;
    const int id = pr_obj_id(0, widget);
    for (int prop : kCarried) {
        const bool text = prop == PR_CONTROL_STRING;
        std::vector<int> values;
        std::vector<std::string> strings;
        bool read = true;
        for (int i = 1; i <= count && read; i++) {
            if (text) {
                char *value = pr_get_str(0, id, i, prop, 0);
                read = value != nullptr;
                strings.push_back(value ? value : "");
            } else {
                int value = pr_get_int(0, id, i, prop, 0);
                read = value >= 0 || prop == PR_ATTRIB;
                values.push_back(value);
            }
        }
        if (!read)
            continue;
        for (int i = 1; i <= count; i++) {
            auto from = static_cast<std::size_t>(records.source(i, direction));
            if (text)
                pr_set_str(0, id, i, prop, 0, strings[from].c_str());
            else
                pr_set_int(0, id, i, prop, 0, values[from]);
        }
    }
}

int sort_worker(int id, int direction)
{
    SortContext context;
    context.order = pr_get_int(0, id, 0, PR_SORT_ORDER, 0);
    if (context.order < 0)
        return context.order;
    ObjIdNode *node = pr_id_lookup(0, id);
    if (!node || node->kind != SM_OBJ_WIDGET)
        return PR_E_OBJID;
    auto *widget = static_cast<SmWidget *>(node->object);
    SmScreen *screen = widget->head.owner;
    std::vector<SmWidget *> arrays = moving_arrays(widget);
    // The current field is validated first when it is one of the arrays that move.
    if (sm_option(IN_VALID, SM_OPTION_QUERY) && screen && screen == sm_cur_screen && screen->current_element &&
        std::find(arrays.begin(), arrays.end(), screen->current_element->widget) != arrays.end() &&
        sm_fval(screen->current_element->field_no) < 0)
        return -5;
    int length = 0;
    switch (context.order) {
    case PV_DATE_TIME: {
        const unsigned char *format = edit_find_sub(widget->head.ext, kEditUserDate, -1, &length);
        if (!format)
            format = edit_find_sub(widget->head.ext, kEditSystemDate, -1, &length);
        if (!format || length <= 2)
            return PR_E_DATA_FORMAT;
        context.date_format.assign(reinterpret_cast<const char *>(format) + 2,
                                   strnlen(reinterpret_cast<const char *>(format) + 2, static_cast<std::size_t>(length - 2)));
        break;
    }
    case PV_LEXICOGRAPHIC: break;
    case PV_NUMERIC: {
        const unsigned char *amount = edit_find_sub(widget->head.ext, kEditAmount, -1, &length);
        if (!amount)
            return PR_E_DATA_FORMAT;
        std::memcpy(context.amount, amount, static_cast<std::size_t>(std::min<int>(length, AMT_SIZE)));
        break;
    }
    case PV_CUSTOM:
        context.function = pr_get_str(0, id, 0, PR_SORT_ORDER_FUNC, 0);
        if (!context.function || !*context.function)
            return PR_E_NO_SORT_FUNC;
        break;
    default: return -1;
    }
    std::string function = context.function ? context.function : "";
    context.function = function.c_str();
    const int count = pr_get_int(0, id, 0, PR_NUM_OCCURRENCES, 0);
    if (count <= 0)
        return count;
    SortRecords records;
    records.count = count;
    records.size = record_size(arrays);
    try {
        records.block.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(records.size));
        records.order.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        return PR_E_MALLOC;
    }
    SmScreen *previous = screen_set_current(screen);
    if (read_records(widget, records) != 0) {
        screen_set_current(previous);
        return -1;
    }
    for (int i = 0; i < count; i++)
        records.order[static_cast<std::size_t>(i)] = records.record(i);
    if (!merge_sort(records.order, [&](const unsigned char *a, const unsigned char *b) {
            return compare(context, records.text(a), records.text(b)) < 0;
        })) {
        screen_set_current(previous);
        return PR_E_MALLOC;
    }
    int result = 0;
    if (context.stop) {
        result = PR_E_SORT_FUNC; // the custom function asked to stop: nothing changes
    } else {
        for (SmWidget *array : arrays) {
            // The sorted array's records are read already; every other member is read into the
            // same records, so the sorted pointers move its rows the same way.
            if (array != widget && read_records(array, records) != 0) {
                result = -1;
                continue;
            }
            if (write_records(array, records, direction) != 0) {
                result = -1;
                continue;
            }
            carry_properties(array, records, direction);
        }
    }
    screen_set_current(previous);
    return result;
}

} // namespace

extern "C" int sm_obj_sort(int id, int direction)
{
    int result = sort_worker(id, direction ? 1 : 0);
    if (result < 0 && result != PR_E_SORT_FUNC)
        if (int message = pr_error_msg_no(result))
            sm_fquiet_err(message, nullptr);
    return result;
}

extern "C" int sm_obj_sort_auto(int id)
{
    const bool ascending = pr_get_int(0, id, 0, PR_COLUMN_ARROW_HIDDEN, 0) == 1 ||
                           pr_get_int(0, id, 0, PR_COLUMN_ARROW_DIRECTION, 0) != kArrowUp;
    int result = sm_obj_sort(id, ascending ? 1 : 0);
    if (result != 0)
        return result;
    pr_set_int(0, id, 0, PR_COLUMN_ARROW_DIRECTION, 0, ascending ? kArrowUp : kArrowDown);
    pr_set_int(0, id, 0, PR_COLUMN_ARROW_HIDDEN, 0, 0);
    // The other arrays of the rows show no arrow.
    if (ObjIdNode *node = pr_id_lookup(0, id); node && node->kind == SM_OBJ_WIDGET)
        for (SmWidget *other : moving_arrays(static_cast<SmWidget *>(node->object)))
            if (other != node->object)
                pr_set_int(0, pr_obj_id(0, other), 0, PR_COLUMN_ARROW_HIDDEN, 0, 1);
    return result;
}
