// The keys of an option-menu field and its drop-down list (see option_menu.h).
//
// On an option menu the arrows and typed characters step through the items in the field
// itself; OPTDN and ZOOM drop the list down. In character mode the list is the window
// "qmoptmnu", made for each opening to the list's size, one menu field per shown line over a
// scrolling array of every item, run by the field input loop in menu mode; with a presentation
// driver the window system's own list is driven through control requests.
#include "manager/widgets/option_menu.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/hooks_internal.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

// Handles keys on an option-menu or combo-box field. sm_optmnu_key fetches the list, then either
// steps the field's item through sm_optmnu_select or drops the list down through open_and_run.
// That uses control requests when a presentation driver is installed, and otherwise builds a
// window, runs it and closes it. In both cases a chosen item reaches the field through put_item.
// The window's field-entry function finds its list through running_list, which is set just before
// the cursor is placed in the window and cleared when the run ends.
constexpr int kEditCodeBase = 768;
constexpr int kMinLines = 5;
constexpr unsigned kBorderInherited = 0x4000;
constexpr unsigned kFieldAttrCleared = 0x4020;
constexpr const char *kListWindow = "qmoptmnu";

// The values match the answers of sm_optmnu_key, so open_and_run can return them unchanged. The
// exception is kRunNothing, which it turns into IN_DROPPED. kRunKey is 0, not handled, so the
// caller goes on to act on the key left in k->key.
enum RunResult { kRunKey = 0, kRunHandled = 1, kRunNothing = -2, kRunLeaveScreen = 2 };

OptionList *list_of(SmWidget *widget)
{
    // Only looks the extension up and never builds it, so the answer is null once the list has
    // been freed.
    return reinterpret_cast<OptionList *>(ext_find(widget->head.ext, EXT_ITEM_LIST));
}

// Writes a text into the option menu's field on its own screen.
void put_item(SmElement *element, OptionList *list, int item)
{
    SmWidget *widget = element->widget;
    // Field numbers count on the current screen, and while the list window is open that is the
    // list's own screen. The owner is therefore made current for the write and the earlier screen
    // put back afterwards.
    SmScreen *previous = screen_set_current(widget->head.owner);
    // When the items are the widget's own occurrences the text is already in the array, so the
    // array scrolls to the item instead of being overwritten. A widget that does not scroll is
    // left as it is.
    if (list->source == OPT_SOURCE_OCCURRENCES) {
        if (widget->scroll)
            sm_ascroll(element->field_no, item);
    } else {
        sm_putfield(element->field_no, list->items[item - 1]);
    }
    screen_set_current(previous);
}

// ---- The character-mode list window ----

struct ListWindow {
    int row = 0, column = 0; // display position of the window's corner
    int lines = 0, width = 0;
    SmScreen *screen = nullptr;
};

// The display position of an element.
void element_display_position(const SmElement *element, int *row, int *column)
{
    const SmScreen *screen = element->widget->head.owner;
    *row = screen->display_row_offset + element->row - screen->view_first_row;
    *column = screen->display_col_offset + element->col - screen->view_first_col;
}

void size_list_window(const SmElement *element, const OptionList *list, ListWindow *window)
{
    int row = 0, column = 0;
    element_display_position(element, &row, &column);
    // The list starts on the line below the field. One column to the left leaves room for the
    // border, so the items line up with the field's text.
    window->row = row + 1;
    window->column = column > 0 ? column - 1 : 0;
    const int display_lines = sm_display_status_line();
    const int display_columns = sm_display_columns();
    // A line count of zero, or one above the number of items, means that every item gets a line.
    int lines = list->lines;
    if (lines <= 0 || lines > list->count)
        lines = list->count;
    // Lines are cut only when there are more than five and they, with two border rows, pass the
    // end of the display. With 24 display lines, window row 10 and 20 items, 10 + 20 + 2 is 32, so
    // 24 - 10 - 2 leaves 12. At row 20 only 2 would remain, so the list keeps 5 lines although
    // they no longer fit below the field.
    if (lines > kMinLines && window->row + lines + 2 > display_lines) {
        if (display_lines - window->row - 2 >= kMinLines)
            lines = display_lines - window->row - 2;
        else
            lines = display_lines <= 6 ? display_lines - 2 : kMinLines;
    }
    window->lines = std::max(lines, 1);
    SmWidget *widget = element->widget;
    int width = 0;
    for (int i = 0; i < list->count; i++)
        width = std::max(width, static_cast<int>(std::strlen(list->items[i])));
    // The widest item counts, but the list is at least as wide as the field and at most as wide as
    // its data. It is then cut at the display's edge: on 80 columns, from column 60, a width of 30
    // becomes 80 - 60 - 2 = 18. open_list_window makes up for the cut by letting the field shift.
    width = std::max(width, static_cast<int>(widget->length));
    width = std::min(width, widget_data_length(widget));
    if (window->column + width + 2 > display_columns)
        width = display_columns - window->column - 2;
    window->width = std::max(width, 1);
}

// The list window's screen: a bordered window with one menu field, a scrolling array when the
// items outnumber the lines. Null when memory runs out.
SmScreen *make_list_screen(const SmElement *element, const OptionList *list, const ListWindow &window)
{
    const SmScreen *owner = element->widget->head.owner;
    SmScreen *screen = screen_new(kListWindow, window.lines + 2, window.width + 2);
    if (!screen)
        return nullptr;
    screen->style = 0x80 | 1;
    const unsigned border = (owner->style & 0x80) ? owner->border_attr : owner->default_attr;
    screen->border_attr = border & ~kBorderInherited;
    screen->default_attr = screen->border_attr;
    // Fixed: neither moved nor sized nor zoomed.
    screen->flags |= SCR_NOT_RESIZEABLE | IN_SCR_FIXED;
    SmWidget *widget = nullptr;
    // One element per shown line is reserved first. If that fails widget stays null, so the test
    // below covers both failures and frees the half-built screen.
    if (screen_elements_reserve(screen, window.lines) == 0)
        widget = widget_new(screen, 1, window.lines, 1, 1, 1, 0, window.width, WT_FIELD);
    if (!widget || (list->count > window.lines && !widget_scroll_record(widget, list->count))) {
        screen_free(screen);
        return nullptr;
    }
    const unsigned attr = element->attr & ~kFieldAttrCleared;
    for (int i = 0; i < widget->element_count; i++) {
        SmElement *e = &widget->first[i];
        e->attr = e->base_attr = attr;
        e->bits[1] |= B1_MENU;
    }
    return screen;
}

// The list window running now, for its field-entry function.
struct RunningList {
    SmElement *element = nullptr;
    OptionList *list = nullptr;
    // Points at a local variable of open_and_run, so the record must be cleared before that
    // function returns.
    const ListWindow *window = nullptr;
    bool first_entry = false;
};
RunningList running_list;
constexpr int kEntryNotTaken = 0x100;
constexpr char kEntryFunction[] = "fentry";

void install_entry_function()
{
    static bool installed = false;
    // The flag alone is not enough, because the entry may have left the function list since. A
    // failed lookup installs it again.
    if (installed && hooks_list_find(SM_LIST_FIELD, kEntryFunction))
        return;
    const FuncEntry entry{kEntryFunction, SM_FUNC(sm_optmnu_fentry), SM_LANG_C, 0, 0, 0};
    int count = 1;
    installed = sm_install(SM_LIST_FIELD, &entry, &count) != nullptr && count > 0;
}

void take(SmElement *element, OptionList *list, const ListWindow &window);

bool open_list_window(SmElement *element, OptionList *list, int current, ListWindow *window)
{
    size_list_window(element, list, window);
    SmScreen *screen = make_list_screen(element, list, *window);
    if (!screen)
        return false;
    // The screen is written to a memory file and opened from there like any stored window. The
    // window that comes up is therefore a different SmScreen from the one built here, which can be
    // freed as soon as it is written.
    KFILE *file = kw_mem_new();
    bool written = file && screen_write(screen, file, 0) == 0;
    screen_free(screen);
    SmScreen *caller = sm_cur_screen;
    if (written) {
        kw_seek(file, 0, SEEK_SET);
        written = sm_window_from_file(file, window->row, window->column, kListWindow) == 0;
    }
    if (file)
        kw_close(file, 0);
    // If the current screen has not changed no window came up, and a later sm_close_screen would
    // close the caller's screen instead.
    if (!written || sm_cur_screen == caller)
        return false;
    window->screen = sm_cur_screen;
    // The field takes the option field's help, and a text longer than the window shifts.
    if (const char *help = edit_text_raw(element->widget->head.ext, EXTERNAL_HELP))
        sm_edit_set(1, kEditCodeBase + EXTERNAL_HELP, help);
    if (window->width < widget_data_length(element->widget) &&
        sm_fset(1, FD_SHLENG, widget_data_length(element->widget)) != 0) {
        sm_close_screen();
        return false;
    }
    for (int n = 1; n <= list->count; n++)
        sm_o_putfield(1, n, list->items[n - 1]);
    // The option field follows the list's cursor, from the first move on.
    install_entry_function();
    sm_edit_set(1, kEditCodeBase + FE_CPROG, kEntryFunction);
    // Must be set before the cursor is placed, so that the entry for the starting item finds the
    // record and is used up by first_entry. Otherwise merely opening the list would write an item
    // into the field. A current of 0 starts on item 1.
    running_list = RunningList{element, list, window, true};
    sm_o_gofield(1, current > 0 ? current : 1);
    return true;
}

// The list window's current item (its current occurrence); 0 when the window is not current.
int list_window_item(const ListWindow &window)
{
    SmScreen *screen = sm_cur_screen;
    if (screen != window.screen || !screen->current_element)
        return 0;
    return element_shown_occurrence(screen->current_element);
}

void take(SmElement *element, OptionList *list, const ListWindow &window)
{
    // An answer of 0, when the list window is not current, fails the range test, so the field is
    // left alone and items is never indexed below its start.
    int item = list_window_item(window);
    if (item >= 1 && item <= list->count)
        put_item(element, list, item);
}

struct SavedRouting {
    int key;
    int routing;
};

int run_character_mode(SmElement *element, OptionList *list, const ListWindow &window, int *key_out)
{
    // TAB and BACK leave the list; NL and XMIT come back here instead of pressing the item.
    std::vector<SavedRouting> saved;
    // sm_keyoption answers with the routing it replaces, which is kept here. Each way out of the
    // loop below is a break, so the routing is restored whatever ended the list.
    for (int key : {TAB, BACK, NL, XMIT})
        saved.push_back({key, sm_keyoption(key, 0, RETURN)});
    int result = kRunHandled;
    int key = 0;
    for (;;) {
        key = sm_input(1);
        // If another screen has become current the list can no longer be run, so such a key is
        // turned into CLWIN and ends it without a choice.
        if (sm_cur_screen != window.screen && key <= 324) {
            key = CLWIN;
        }
        // These keys are not meant for the list: the key is pushed back for the next read and the
        // list ends.
        if (key > 324 && key != ACTIVATE) {
            sm_ungetkey(key);
            key = 0;
            result = kRunHandled;
            break;
        }
        // Nothing is taken here, but the field keeps whatever sm_optmnu_fentry wrote while the
        // cursor moved through the list.
        if (key == CLWIN || key == EXIT) {
            result = kRunNothing;
            key = 0;
            break;
        }
        if (key == CLAPP) {
            result = kRunLeaveScreen;
            break;
        }
        if (key == XMIT || key == NL || key == ACTIVATE || (key >= 1 && key <= 255)) {
            take(element, list, window);
            result = kRunHandled;
            key = 0;
            break;
        }
        // No take is needed: the field has followed the cursor through sm_optmnu_fentry. The key
        // itself goes back to the caller to move on from the field.
        if (key == TAB || key == BACK) {
            result = kRunKey;
            break;
        }
    }
    for (const SavedRouting &s : saved)
        sm_keyoption(s.key, 0, s.routing);
    *key_out = key;
    return result;
}

int run_presentation(SmElement *element, OptionList *list, int current, int *key_out)
{
    SmScreen *screen = sm_cur_screen;
    int item = current > 0 ? current : 1;
    for (;;) {
        int key = sm_getkey();
        key = pi_control(PI_CTL_KEY_FILTER, key, nullptr, key);
        if (sm_cur_screen != screen)
            key = CLWIN;
        if (key > 324 && key != ACTIVATE) {
            sm_ungetkey(key);
            *key_out = 0;
            return kRunHandled;
        }
        switch (key) {
        case CLWIN:
        case EXIT: *key_out = 0; return kRunNothing;
        case CLAPP: *key_out = key; return kRunLeaveScreen;
        case XMIT:
        case NL:
        case ACTIVATE:
            // Each step has already written its item into the field through sm_optmnu_select, so
            // accepting only asks for the refill.
            pi_control(PI_CTL_OPTMENU_REFILL, 0, element);
            *key_out = 0;
            return kRunHandled;
        case TAB:
        case BACK:
            pi_control(PI_CTL_OPTMENU_REFILL, 0, element);
            *key_out = key;
            return kRunKey;
        default: break;
        }
        // Space must become a down arrow before the range test below, or it would be matched as a
        // typed character.
        int step = key;
        if (key == ' ' || key == RARR)
            step = DARR;
        else if (key == BKSP || key == LARR)
            step = UARR;
        if (step == SPGU || step == SPGD || step == DARR || step == UARR || (step >= 1 && step <= 255)) {
            // The position is read back from the field after a step, and the old number stays when
            // the field's text matches no item.
            if (sm_optmnu_select(element, list, step, item) < 0)
                sm_bel();
            else
                item = sm_optmnu_find_item(element) > 0 ? sm_optmnu_find_item(element) : item;
        }
    }
}

// Drops the list down and runs it; the answer as sm_optmnu_key's.
int open_and_run(InputKey *k, SmElement *element, OptionList *list, int current)
{
    int key = 0;
    int result;
    if (pi_control_installed()) {
        if (pi_control(PI_CTL_OPTMENU_LIST, 1, element) == 0)
            return kRunHandled;
        pi_control(PI_CTL_OPTMENU_SELECT, current, element);
        result = run_presentation(element, list, current, &key);
        pi_control(PI_CTL_OPTMENU_LIST, 0, element);
    } else {
        ListWindow window;
        SmScreen *caller = sm_cur_screen;
        if (!open_list_window(element, list, current, &window)) {
            running_list = RunningList{};
            return IN_NOT_HANDLED;
        }
        result = run_character_mode(element, list, window, &key);
        // Cleared before the window closes, so a field-entry call during closing finds no window
        // and does nothing. The window is closed only if it is still the current screen, as it may
        // have gone during input.
        running_list = RunningList{};
        if (sm_cur_screen == window.screen)
            sm_close_screen();
        (void)caller;
    }
    // After a choice the cursor moves on, unless the field asks otherwise.
    if (key == 0 && result == kRunHandled && !(element->bits[1] & B1_NOTAB)) {
        // XMIT in the list, for example, comes back as key 0 with kRunHandled, and leaves here as
        // TAB with kRunKey.
        key = TAB;
        result = kRunKey;
    }
    if (result == kRunNothing)
        return IN_DROPPED;
    k->key = key;
    return result;
}

// SPGU and SPGD are missing on purpose of this test: on a closed menu they are not handled, and
// they page only in a driver's open list.
bool is_stepping_key(int key) { return key == DARR || key == UARR || (key >= 1 && key <= 255); }

} // namespace

extern "C" int sm_optmnu_fentry(int, const char *, int, int flags)
{
    RunningList &run = running_list;
    if (!run.window || sm_cur_screen != run.window->screen)
        return 0;
    if (run.first_entry) {
        run.first_entry = false;
        return 0;
    }
    if (!(flags & kEntryNotTaken))
        take(run.element, run.list, *run.window);
    return 0;
}

int sm_optmnu_select(SmElement *element, OptionList *list, int key, int current)
{
    if (!element || !list || list->count < 1)
        return -1;
    int item;
    int step = 0;
    switch (key) {
    case SPGU:
    case SPGD: {
        // A page is one less than the shown lines, so one item carries over: 6 lines step by 5, 1
        // line by 1, and an unset count by 10. SPGU counts up through the items and SPGD down.
        int page = list->lines == 0 ? 10 : list->lines == 1 ? 1 : list->lines - 1;
        step = key == SPGU ? page : -page;
        break;
    }
    case DARR: step = 1; break;
    case UARR: step = -1; break;
    default: break;
    }
    if (step != 0) {
        // Wrapping happens only from an end; a longer step first stops there. With 12 items and a
        // page of 5, item 10 goes to 12 and the next step to 1. A current of 0 gives item 1 for
        // DARR and the last item for UARR.
        if (step < 0 && current <= 1)
            item = list->count;
        else if (step > 0 && current >= list->count)
            item = 1;
        else
            item = std::clamp(current + step, 1, list->count);
    } else {
        std::vector<const char *> items(list->items, list->items + list->count);
        // Goes in as the current item and comes back as the match; a nonzero answer leaves the
        // field unchanged.
        item = current;
        if (sm_match_items(key, &item, items.data(), list->count) != 0)
            return -1;
    }
    put_item(element, list, item);
    pi_control(PI_CTL_OPTMENU_SELECT, item, element);
    return 1;
}

int sm_optmnu_key(InputKey *k)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    if (!element)
        return IN_NOT_HANDLED;
    SmWidget *widget = element->widget;
    if (widget->type != WT_OPTION_MENU && widget->type != WT_COMBO_BOX)
        return IN_NOT_HANDLED;
    const int key = k->key;
    if (key == ACTIVATE)
        return IN_HANDLED;
    // An option menu's text can only be one of its items, so deleting is refused with a bell. A
    // combo box leaves the key to the caller.
    if (key == DELE) {
        if (widget->type != WT_OPTION_MENU)
            return IN_NOT_HANDLED;
        sm_bel();
        return IN_DROPPED;
    }
    const bool opening = key == OPTDN || key == ZOOM;
    if (!opening && !(widget->type == WT_OPTION_MENU && is_stepping_key(key)))
        return IN_NOT_HANDLED;
    OptionList *list = sm_optmnu_build_list(widget, 0);
    if (!list)
        return IN_NOT_HANDLED;
    int current = sm_optmnu_find_item(element);
    // Without a matching item, DARR and typed characters keep 0, so that DARR lands on item 1 and
    // not on item 2. The other keys start from item 1.
    if (current == 0 && key > 255 && key != DARR)
        current = 1;
    int answer;
    if (opening)
        answer = open_and_run(k, element, list, current);
    else
        answer = sm_optmnu_select(element, list, key, current) < 0 ? IN_REFUSED : IN_HANDLED;
    // The list is read afresh next time: the field or the source may change meanwhile.
    if (OptionList *still = list_of(widget))
        still->stale = true;
    return answer;
}
