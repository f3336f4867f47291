// Sorting the occurrences of an array (a grid column or any array widget) by its values, with
// every array synchronised with it moved the same way, so that the rows of a grid stay together.
// One permutation is worked out on the sorted array's texts and then applied to each member's
// texts and to the per-occurrence properties that travel with a row.
#include "vnt/sm_objects.h"

#include "ksl/ksl_find_function.h"
#include "ksl/ksl_invoke.h"
#include "manager/array_scroll.h"
#include "manager/grid/grid.h"
#include "manager/window_stack.h"
#include "property/core/obj_ids.h"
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

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

std::string text_of(SmWidget *widget, int occurrence)
{
    FieldRef ref;
    fref_init(&ref);
    std::string text;
    if (fref_of_widget_elem(&ref, widget, occurrence, FREF_READ)) {
        char buffer[512] = "";
        fref_get_text(buffer, &ref);
        text = buffer;
    }
    fref_release(&ref, 0);
    return text;
}

bool parse_date(const SortContext &context, const std::string &text, SmDateTime *out)
{
    if (sm_date_parse(context.date_format.c_str(), text.c_str()) != 0)
        return false;
    *out = *sm_date_state();
    return true;
}

int compare_dates(const SortContext &context, const std::string &a, const std::string &b)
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

double number_of(const SortContext &context, const std::string &text)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    strip_amount(copy.data(), context.amount);
    return std::strtod(copy.data(), nullptr);
}

// A value handed to a custom comparison: quoted, with colons, backslashes and quotes escaped.
std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == ':' || c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

int compare_custom(SortContext &context, const std::string &a, const std::string &b)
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

int compare(SortContext &context, const std::string &a, const std::string &b)
{
    switch (context.order) {
    case PV_DATE_TIME: return compare_dates(context, a, b);
    case PV_NUMERIC: {
        double x = number_of(context, a), y = number_of(context, b);
        return x > y ? 1 : x == y ? 0 : -1;
    }
    case PV_CUSTOM: return compare_custom(context, a, b);
    default: return std::strcoll(a.c_str(), b.c_str());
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

// Puts every occurrence i of an array to the value the permutation brings there.
int apply_order(SmWidget *widget, const std::vector<int> &order, int direction)
{
    const int count = static_cast<int>(order.size());
    std::vector<std::string> texts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; i++)
        texts[static_cast<std::size_t>(i)] = text_of(widget, i + 1);
    int result = 0;
    for (int i = 1; i <= count; i++) {
        int at = direction ? i - 1 : count - i;
        if (widget_put_text(widget, i, texts[static_cast<std::size_t>(order[static_cast<std::size_t>(at)])].c_str()) < 0)
            result = -1;
    }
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
            auto from = static_cast<std::size_t>(order[static_cast<std::size_t>(direction ? i - 1 : count - i)]);
            if (text)
                pr_set_str(0, id, i, prop, 0, strings[from].c_str());
            else
                pr_set_int(0, id, i, prop, 0, values[from]);
        }
    }
    return result;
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
    SmScreen *previous = screen_set_current(screen);
    std::vector<std::string> keys(static_cast<std::size_t>(count));
    for (int i = 0; i < count; i++)
        keys[static_cast<std::size_t>(i)] = text_of(widget, i + 1);
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; i++)
        order[static_cast<std::size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return compare(context, keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]) < 0;
    });
    int result = 0;
    if (context.stop) {
        result = PR_E_SORT_FUNC; // the custom function asked to stop: nothing changes
    } else {
        for (SmWidget *array : arrays)
            if (apply_order(array, order, direction) != 0)
                result = -1;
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
