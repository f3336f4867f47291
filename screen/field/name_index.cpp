// Field numbers: the per-screen index of field names and the field-number inquiries.
//
// The index is one block: {widget, name} pairs sorted by name (unsigned byte order, a shorter
// name first), followed by the names themselves. Count -1 means no index (lookups search the
// first elements linearly); count 0 means the screen has no named widget.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "screen/objects/open_screens.h"
#include "screen/field/field_ref.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"

namespace {

// Keeps a per-screen lookup from field name to widget and answers field-number questions from it.
// Building scans the screen's first elements, and the lookups and the walk over named widgets use
// the sorted block, or scan the elements when the count is -1. The `sm_` inquiries work on the
// current screen and answer 0 when nothing matches. The block holds its own copies of the names,
// so a renamed widget is found under its new name only after a rebuild. Each build or drop moves
// one generation count shared by all screens.
struct NameEntry {
    SmWidget *widget;
    const char *name;
};

// Field numbers start at 1, so field 1 sits in slot 0; a number outside the screen gives null.
SmElement *element_at(SmScreen *screen, int field_no)
{
    if (!screen || field_no < 1 || field_no > screen->element_count)
        return nullptr;
    return screen->elements[field_no - 1];
}

// Counts every change of any screen's index (built, dropped): a lookup answered while a screen
// had its index stays the answer until the count moves.
std::uint64_t index_generation = 1;

} // namespace

std::uint64_t screen_name_index_generation() { return index_generation; }

void screen_drop_name_index(SmScreen *screen)
{
    if (!screen)
        return;
    // Moves even when there was no index to free, so answers remembered from before this call stop
    // counting as current.
    index_generation++;
    sm_ffree(screen->name_index);
    screen->name_index = nullptr;
    screen->name_index_count = -1;
}

void screen_build_name_index(SmScreen *screen)
{
    if (!screen)
        return;
    // Dropping first frees the old block and leaves the count at -1, the state the failed
    // allocation below relies on.
    screen_drop_name_index(screen);
    int count = 0;
    size_t name_bytes = 0;
    for (int i = 0; i < screen->element_count; ++i) {
        SmElement *element = screen->elements[i];
        if (!element_is_first(element))
            continue;
        if (const char *name = obj_name(element->widget)) {
            ++count;
            name_bytes += std::strlen(name) + 1;
        }
    }
    if (count == 0) {
        screen->name_index_count = 0;
        // The drop above already moved the count; this second step retires answers obtained
        // between the drop and the finished state.
        index_generation++;
        return;
    }
    // The pairs come first so they start at the block's aligned address, with the names packed
    // behind them. Names "A", "BC" and "D" give three pairs and 2 + 3 + 2 = 7 name bytes.
    size_t pairs = sizeof(NameEntry) * static_cast<size_t>(count);
    auto *block = static_cast<char *>(sm_fmalloc(pairs + name_bytes));
    if (!block)
        return; // count stays -1: lookups search linearly
    auto *entries = reinterpret_cast<NameEntry *>(block);
    char *names = block + pairs;
    int filled = 0;
    // This pass must select exactly the elements the sizing pass did, or the copies would overrun
    // the block.
    for (int i = 0; i < screen->element_count; ++i) {
        SmElement *element = screen->elements[i];
        if (!element_is_first(element))
            continue;
        if (const char *name = obj_name(element->widget)) {
            size_t length = std::strlen(name) + 1;
            std::memcpy(names, name, length);
            entries[filled++] = NameEntry{element->widget, names};
            names += length;
        }
    }
    // The stable sort keeps equal names in element order, so the binary search lands on the
    // lowest-numbered one.
    std::stable_sort(entries, entries + count, [](const NameEntry &a, const NameEntry &b) {
        return std::strcmp(a.name, b.name) < 0; // strcmp compares bytes as unsigned
    });
    screen->name_index = block;
    screen->name_index_count = count;
    index_generation++;
}

SmWidget *screen_widget_by_name(const char *name, SmScreen *screen)
{
    if (!screen || !name || screen->name_index_count == 0)
        return nullptr;
    if (screen->name_index_count < 0) {
        for (int n = screen->element_count; n >= 1; --n) {
            SmElement *element = screen->elements[n - 1];
            if (!element_is_first(element))
                continue;
            const char *widget_name = obj_name(element->widget);
            if (widget_name && std::strcmp(widget_name, name) == 0)
                return element->widget;
        }
        return nullptr;
    }
    auto *entries = static_cast<NameEntry *>(screen->name_index);
    NameEntry *end = entries + screen->name_index_count;
    NameEntry *found = std::lower_bound(entries, end, name, [](const NameEntry &a, const char *b) {
        return std::strcmp(a.name, b) < 0;
    });
    // The search yields the first entry not less than the name, which may be a different name or
    // the end, hence both checks.
    return found != end && std::strcmp(found->name, name) == 0 ? found->widget : nullptr;
}

int screen_field_by_name(const char *name, SmScreen *screen)
{
    SmWidget *widget = screen_widget_by_name(name, screen);
    return widget && widget->first ? widget->first->field_no : 0;
}

// A nonzero answer from the function stops the walk and is returned. The order is by name with an
// index, from the last element backwards without one. The function must not drop or rebuild this
// screen's index, because the walk keeps a pointer into the block.
int screen_each_named_widget(SmScreen *screen, int (*function)(SmWidget *, const char *, void *),
                             void *data)
{
    if (!screen)
        return 0;
    if (screen->name_index_count > 0) {
        auto *entries = static_cast<NameEntry *>(screen->name_index);
        for (int i = 0; i < screen->name_index_count; ++i) {
            if (int result = function(entries[i].widget, entries[i].name, data))
                return result;
        }
        return 0;
    }
    for (int n = screen->element_count; n >= 1; --n) {
        SmElement *element = screen->elements[n - 1];
        if (!element_is_first(element))
            continue;
        if (const char *name = obj_name(element->widget)) {
            if (int result = function(element->widget, name, data))
                return result;
        }
    }
    return 0;
}

// Turns an occurrence into the field showing it, zeroing the cell when it is on screen. With three
// elements, first displayed 5 and maximum 20, occurrence 6 gives index 2: the second element, cell
// 0. Occurrence 9 gives index 5, so the last element, and occurrence 2 gives index -2, so the
// first; both leave the cell as it was.
int field_occ_element(int field_no, int *occurrence_cell)
{
    SmElement *element = element_at(sm_cur_screen, field_no);
    if (!element)
        return 0;
    if (!occurrence_cell || *occurrence_cell == 0)
        return field_no;
    SmWidget *widget = element->widget;
    int occurrence = *occurrence_cell;
    int maximum = widget->scroll ? widget->scroll->store.maximum : widget->element_count;
    if (occurrence > maximum)
        return 0;
    int first = widget->scroll && widget->scroll->store.first_displayed > 0 ? widget->scroll->store.first_displayed : 1;
    int index = occurrence - first + 1;
    if (index > widget->element_count)
        return widget_last_element(widget)->field_no;
    if (index >= 1) {
        *occurrence_cell = 0;
        return widget->first[index - 1].field_no;
    }
    return widget->first->field_no;
}

extern "C" int sm_n_fldno(const char *name)
{
    return screen_field_by_name(name, sm_cur_screen);
}

// Elements 0 and 1 both mean the first one.
extern "C" int sm_e_fldno(const char *name, int element)
{
    SmWidget *widget = screen_widget_by_name(name, sm_cur_screen);
    if (!widget || element < 0 || element > widget->element_count)
        return 0;
    return widget->first[element > 0 ? element - 1 : 0].field_no;
}

// Occurrence 0 gives the array's first field; an occurrence not showing gives 0.
extern "C" int sm_o_fldno(int field_no, int occurrence)
{
    SmElement *element = element_at(sm_cur_screen, field_no);
    if (!element || !element->widget || occurrence < 0)
        return 0;
    if (occurrence == 0)
        return element->widget->first->field_no;
    int shown = widget_element_showing(element->widget, occurrence);
    return shown > 0 ? shown : 0;
}

// An unknown name becomes field 0, which the range check rejects, so the answer is 0.
extern "C" int sm_i_fldno(const char *name, int occurrence)
{
    return sm_o_fldno(sm_n_fldno(name), occurrence);
}

extern "C" int sm_base_fldno(int field_no)
{
    SmElement *element = element_at(sm_cur_screen, field_no);
    return element && element->widget ? element->widget->first->field_no : 0;
}
