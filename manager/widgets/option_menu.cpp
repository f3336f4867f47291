// The item lists of option menus and combo boxes (see option_menu.h): building them from their
// source, finding the item that matches the field, and dropping them.
//
// A list filled from another screen opens that screen as a window, walks its fields in cursor
// order and closes it again. The source screen may itself hold option menus filled at opening,
// so fills nest; a screen already being filled is refused (a screen naming itself, or two
// naming each other, would otherwise open windows without end).
#include "manager/widgets/option_menu.h"

#include <cstring>
#include <string>
#include <vector>

#include "manager/display/sm_display.h"
#include "manager/input/motion.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_ids.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"

namespace {

constexpr int kListSourceKey = 87;
constexpr int kItemKey = 26;
constexpr int kScreenNameLimit = 251;
constexpr int kOutputTable = 1;
// Cursor order over every occurrence, empty ones and protected-from-entry ones included, the
// next-field edits ignored.
constexpr int kFillMotion = MF_EMPTY_OK | MF_NO_EDITS | MF_OCCURRENCES;
// Fills nest no deeper than this.
constexpr std::size_t kFillDepthLimit = 8;

int filling_id = 0;
// A fill from a screen that is not shown: the fills inside it are not shown either.
bool fill_undisplayed = false;
constexpr int kPreviewNoDisplay = 0x4 | 0x8; // report-preview bits that keep source screens unseen
std::vector<std::string> screens_filling;
SmWidget *widget_filling = nullptr;

bool is_option_type(const SmWidget *widget)
{
    return widget && (widget->type == WT_OPTION_MENU || widget->type == WT_COMBO_BOX);
}

// The source as the list is built from it: the name within its limit, without trailing blanks.
OptListSource list_source(SmWidget *widget)
{
    OptListSource source = sm_optmnu_list_source(widget);
    if (source.screen.size() > static_cast<std::size_t>(kScreenNameLimit))
        source.screen.resize(static_cast<std::size_t>(kScreenNameLimit));
    while (!source.screen.empty() && source.screen.back() == ' ')
        source.screen.pop_back();
    return source;
}

void clear_items(OptionList *list)
{
    for (int i = 0; i < list->count; i++)
        sm_ffree(list->items[i]);
    list->count = 0;
}

bool add_item(OptionList *list, const char *text, std::size_t length)
{
    if (list->count == list->capacity) {
        int capacity = list->capacity ? list->capacity * 2 : 8;
        auto *grown = static_cast<char **>(sm_fmalloc(sizeof(char *) * static_cast<std::size_t>(capacity)));
        if (!grown)
            return false;
        if (list->count)
            std::memcpy(grown, list->items, sizeof(char *) * static_cast<std::size_t>(list->count));
        sm_ffree(list->items);
        list->items = grown;
        list->capacity = capacity;
    }
    auto *copy = static_cast<char *>(sm_fmalloc(length + 1));
    if (!copy)
        return false;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    // A window system shows the items in its own character set.
    if (pi_control_installed())
        if (const unsigned char *table = sm_xlate_get(kOutputTable))
            for (std::size_t i = 0; i < length; i++)
                copy[i] = static_cast<char>(table[static_cast<unsigned char>(copy[i])]);
    list->items[list->count++] = copy;
    return true;
}

bool add_text(OptionList *list, const char *text) { return add_item(list, text, std::strlen(text)); }

bool fill_fixed(SmWidget *widget, OptionList *list)
{
    int length = 0;
    if (!edit_find_nth(widget->head.ext, kItemKey, -1, 1, &length))
        return false;
    for (int n = 1;; n++) {
        const unsigned char *data = edit_find_nth(widget->head.ext, kItemKey, -1, n, &length);
        if (!data)
            return true;
        std::size_t used = 0;
        while (used < static_cast<std::size_t>(length) && data[used])
            used++;
        if (!add_item(list, reinterpret_cast<const char *>(data), used))
            return false;
    }
}

// The text of an occurrence of the element's array on the current screen (0: the element's own).
std::string occurrence_text(SmElement *element, int occurrence)
{
    char buffer[300] = "";
    if (occurrence > 0)
        sm_o_getfield(buffer, element->widget->first->field_no, occurrence);
    else
        sm_getfield(buffer, element->field_no);
    return buffer;
}

bool walk_source_screen(OptionList *list)
{
    SmScreen *source = sm_cur_screen;
    int first_occurrence = 0;
    const int first = sm_motion_next_field(-1, &first_occurrence, kFillMotion, 1);
    if (first < 0)
        return true;
    int index = first, occurrence = first_occurrence;
    // Each position is visited once; the count bounds a walk that never comes back.
    long limit = 0;
    for (int i = 0; i < source->element_count; i++)
        if (SmElement *e = source->elements[i])
            limit += 1 + (e->widget->scroll && e == e->widget->first ? e->widget->scroll->store.maximum : 0);
    for (long visited = 0; visited <= limit; visited++) {
        if (!add_text(list, occurrence_text(source->elements[index], occurrence).c_str()))
            return false;
        index = sm_motion_next_field(index, &occurrence, kFillMotion, 1);
        if (index < 0 || (index == first && occurrence == first_occurrence))
            break;
    }
    return true;
}

bool fill_from_screen(SmWidget *widget, const std::string &name, OptionList *list)
{
    if (name.empty() || screens_filling.size() >= kFillDepthLimit)
        return false;
    for (const std::string &open : screens_filling)
        if (open == name)
            return false;
    SmScreen *caller = sm_cur_screen;
    const int saved_id = filling_id;
    filling_id = pr_obj_id(0, widget);
    screens_filling.push_back(name);
    // The source screen is not shown under a window system, while a report preview runs, or
    // inside a fill that is not shown; only a window system's user, outside a preview, hears
    // that it could not be opened.
    const bool previewing = (rw_preview_mode & kPreviewNoDisplay) != 0;
    const bool undisplayed = pi_control_installed() || previewing || fill_undisplayed;
    const bool was_undisplayed = fill_undisplayed;
    fill_undisplayed = undisplayed;
    const int display = undisplayed ? sm_display_suppress(1) : 0;
    const bool quiet = window_open_failures_quiet(!pi_control_installed() || previewing);
    bool ok = false;
    const int opened = sm_r_window(name.c_str(), 0, 0);
    window_open_failures_quiet(quiet);
    if (opened == 0) {
        SmScreen *source = sm_cur_screen;
        ok = source != caller && walk_source_screen(list);
        if (source != caller && sm_cur_screen == source)
            sm_close_screen();
    }
    if (undisplayed)
        sm_display_suppress(display);
    fill_undisplayed = was_undisplayed;
    screens_filling.pop_back();
    filling_id = saved_id;
    return ok;
}

bool fill_occurrences(SmWidget *widget, OptionList *list)
{
    if (!widget->first)
        return false;
    SmScreen *previous = screen_set_current(widget->head.owner);
    const int field_no = widget->first->field_no;
    const int count = sm_num_occurs(field_no);
    bool ok = true;
    for (int occurrence = 1; ok && occurrence <= count; occurrence++) {
        char buffer[300] = "";
        sm_o_getfield(buffer, field_no, occurrence);
        ok = add_text(list, buffer);
    }
    screen_set_current(previous);
    return ok;
}

} // namespace

OptionList *sm_optmnu_build_list(SmWidget *widget, int at_open)
{
    if (!is_option_type(widget))
        return nullptr;
    auto *list = reinterpret_cast<OptionList *>(ext_find(widget->head.ext, EXT_ITEM_LIST));
    if (list && !list->stale)
        return list;
    OptListSource source = list_source(widget);
    if (at_open && (!source.present || source.mode != OPT_SOURCE_AT_OPEN))
        return nullptr;
    if (!list) {
        // Whoever frees the widget's chain frees the items with the list.
        ext_free_register(EXT_ITEM_LIST, sm_optmnu_list_free);
        list = reinterpret_cast<OptionList *>(ext_get_or_add(widget, EXT_ITEM_LIST, sizeof(OptionList)));
    }
    if (!list)
        return nullptr;
    clear_items(list);
    list->source = source.present ? source.mode : OPT_SOURCE_OCCURRENCES;
    list->lines = source.lines;
    list->stale = false;
    SmWidget *enclosing = widget_filling;
    widget_filling = widget;
    bool ok;
    switch (list->source) {
    case OPT_SOURCE_FIXED: ok = fill_fixed(widget, list); break;
    case OPT_SOURCE_AT_OPEN:
    case OPT_SOURCE_AT_POPUP: ok = fill_from_screen(widget, source.screen, list); break;
    case OPT_SOURCE_OCCURRENCES: ok = fill_occurrences(widget, list); break;
    default: ok = false; break;
    }
    widget_filling = enclosing;
    if (ok && list->count == 0)
        ok = add_text(list, "");
    if (!ok) {
        list->stale = true;
        return nullptr;
    }
    return list;
}

void sm_optmnu_fill_at_open(SmScreen *screen)
{
    if (!screen)
        return;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (element && element == element->widget->first && is_option_type(element->widget))
            sm_optmnu_build_list(element->widget, 1);
    }
}

void sm_optmnu_list_invalidate(SmWidget *widget, int free_it)
{
    if (!widget || widget == widget_filling)
        return;
    auto *list = reinterpret_cast<OptionList *>(ext_find(widget->head.ext, EXT_ITEM_LIST));
    if (!list)
        return;
    if (free_it)
        ext_detach(widget, EXT_ITEM_LIST, true);
    else
        list->stale = true;
}

void sm_optmnu_free_all(SmScreen *screen)
{
    if (!screen)
        return;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (element && element == element->widget->first && is_option_type(element->widget))
            sm_optmnu_list_invalidate(element->widget, 1);
    }
}

int sm_optmnu_find_item(SmElement *element)
{
    if (!element)
        return 0;
    auto *list = reinterpret_cast<OptionList *>(ext_find(element->widget->head.ext, EXT_ITEM_LIST));
    if (!list || list->count == 0)
        return 0;
    SmScreen *previous = screen_set_current(element->widget->head.owner);
    char text[300] = "";
    sm_getfield(text, element->field_no);
    screen_set_current(previous);
    const std::size_t length = static_cast<std::size_t>(widget_data_length(element->widget));
    std::string field(text);
    field.resize(length, ' ');
    for (int n = 1; n <= list->count; n++) {
        std::string item(list->items[n - 1]);
        item.resize(length, ' ');
        if (item == field)
            return n;
    }
    return 0;
}

bool sm_optmnu_has_no_source(const SmWidget *widget)
{
    return is_option_type(widget) &&
           !edit_find_raw(const_cast<SmWidget *>(widget)->head.ext, kListSourceKey);
}

void sm_optmnu_list_free(ExtRecord *record)
{
    auto *list = reinterpret_cast<OptionList *>(record);
    clear_items(list);
    sm_ffree(list->items);
    sm_ffree(list);
}

extern "C" int sm_optmnu_id(void) { return filling_id; }

extern "C" int sm_optmnu_is_plain(const void *widget)
{
    const auto *w = static_cast<const SmWidget *>(widget);
    return w && (w->type == WT_OPTION_MENU || w->type == WT_COMBO_BOX) && sm_optmnu_has_no_source(w) ? 1 : 0;
}
