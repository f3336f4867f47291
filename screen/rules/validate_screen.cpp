// Validation of screens, tab cards, groups and named objects, and the entry and exit
// processing of fields and groups: which elements are validated in which order, and which
// functions run when the cursor enters or leaves a field.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/options/active_call.h"
#include "foundation/hooks/find_function.h"
#include "screen/rules/script_slots.h"
#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/obj_ids.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

// Presentation request: an element's current-button or selection state changed.

// The reason of the last exit, for the input loop.
int last_exit_reason = K_OTHER;
// The occurrence recorded at entry, for the exit of the same field.
SmScreen *recorded_screen = nullptr;
int recorded_occurrence = 0;
// The field whose entry ran last and the window it is on: its exit is pending until it runs.
int recorded_field = 0;
int recorded_window = -1;

// Whether the entry record is this screen's: a freed screen's record must not pass for a new
// screen allocated at the same address, which has another window id.
bool recorded_on(const SmScreen *screen)
{
    return screen && recorded_screen == screen && recorded_window == screen->window_id;
}

int flags_of_ref(int flags, const FieldRef *ref)
{
    flags &= ~(VF_VALIDED | VF_MDT);
    if (ref->attrs[0] & B0_VALIDED)
        flags |= VF_VALIDED;
    if (ref->attrs[0] & B0_MDT)
        flags |= VF_MDT;
    return flags;
}

bool on_card(void *object) { return obj_card(object) != nullptr; }

bool grid_on_card(const SmWidget *widget)
{
    auto *column = reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN));
    return column && column->grid && on_card(column->grid);
}

int tab_card_validate(SmScreen *screen, SmWidget *card, int flags);

bool validated_as_field(const SmWidget *widget)
{
    if (pr_qel7_word() & PR_QEL7_VALIDATE_PUSHBUTTONS)
        return true;
    if (widget->type == WT_PUSH_BUTTON)
        return false;
    if (widget->type == WT_LIST_BOX && widget_select_kind(widget) < 0)
        return false;
    return true;
}

struct CardCollect {
    TabCard *card;
    std::vector<int> fields;
};

void collect_widget_fields(CardCollect *collect, const SmWidget *widget)
{
    for (int i = 0; i < widget->element_count; i++)
        collect->fields.push_back(widget->first[i].field_no);
}

int collect_card_member(int kind, void *object, void *data)
{
    auto *collect = static_cast<CardCollect *>(data);
    if (obj_card(object) != collect->card)
        return 0;
    if (kind == SM_OBJ_WIDGET) {
        collect_widget_fields(collect, static_cast<SmWidget *>(object));
    } else if (kind == SM_OBJ_AREA) {
        // A grid on the card brings all its cells, whether or not its columns are recorded
        // on the card themselves.
        auto *area = static_cast<SmArea *>(object);
        if (manager_grid_has_record(area))
            for (int c = 1, n = manager_grid_column_count(area); c <= n; c++)
                if (SmWidget *column = manager_grid_column(area, c))
                    collect_widget_fields(collect, column);
    }
    return 0;
}

int tab_card_validate(SmScreen *screen, SmWidget *card, int flags)
{
    auto *record = reinterpret_cast<TabCard *>(ext_find(card->head.ext, EXT_TAB_CARD));
    if (!record)
        return 0;
    CardCollect collect{record, {}};
    screen_walk_objects(screen, collect_card_member, &collect);
    screen_walk_boxes(screen, collect_card_member, &collect);
    std::sort(collect.fields.begin(), collect.fields.end());
    collect.fields.erase(std::unique(collect.fields.begin(), collect.fields.end()), collect.fields.end());
    for (int n : collect.fields) {
        if (n < 1 || n > screen->element_count || !screen->elements[n - 1])
            continue;
        if (element_validate(screen, screen->elements[n - 1], flags) != 0)
            return -1;
    }
    return fval_occ(card->first->field_no, 0, flags) < 0 ? -1 : 0;
}

// The group function (list 19) or the default group function (hook 103).
int call_group_function(const char *name, bool default_hook, SmGroup *group, int flags)
{
    const char *group_name = obj_name(group);
    if (!group_name)
        group_name = "";
    if (default_hook) {
        int count = -1;
        FuncEntry *entry = sm_install(SM_HOOK_GROUP_DEFAULT, nullptr, &count);
        if (!entry || count <= 0)
            return 0;
        if (entry->name && *entry->name)
            return script_invoke(SM_LIST_GROUP, entry, flags, group_name);
        if (!entry->function)
            return 0;
        SmActiveCall outer = sm_active_call_begin_group(flags);
        int r = reinterpret_cast<int (*)(const char *, int)>(entry->function)(group_name, flags);
        sm_active_call_end(outer);
        return r;
    }
    FuncEntry *entry = sm_find_function(SM_LIST_GROUP, name);
    return entry ? script_invoke(SM_LIST_GROUP, entry, flags, group_name) : 0;
}

// Judged like a field function, by the current group instead of the cursor.
int group_fn_call(const char *name, bool default_hook, SmGroup *group, int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    if (default_hook && (screen->flags & SCR_SYSTEM_WINDOW))
        return 0;
    int window_id = screen->window_id;
    SmGroup *current = screen->current_group;
    int answer = call_group_function(name, default_hook, group, flags);
    if (sm_cur_screen != screen || screen->window_id != window_id)
        return -1;
    if (answer == 0)
        return 0;
    bool changed = screen->current_group != current;
    if (answer == 1)
        return changed ? 1 : 0;
    if (group->first_index >= 0 && group->first_index < screen->element_count && screen->elements[group->first_index])
        rules_goto(screen->elements[group->first_index]->field_no, 0, RULES_ENTRY_POSITION);
    return changed ? -1 : -2;
}

// The field-event hook with a reference to the group.
int group_event(int event, SmGroup *group, int flags)
{
    FieldRef ref;
    fref_init(&ref);
    if (!fref_of_object(&ref, group, 1, FREF_READ, 0))
        return 0;
    int answer = rules_tell_field_event(event, &ref, flags);
    fref_release(&ref, 0);
    return answer;
}

int group_flags(const SmGroup *group, int flags)
{
    flags &= ~(VF_VALIDED | VF_MDT);
    if (group->flags & GP_VALIDATED_BIT)
        flags |= VF_VALIDED;
    if (group->flags & GP_MODIFIED_BIT)
        flags |= VF_MDT;
    return flags;
}

SmGroup *group_of_number(SmScreen *screen, int group_no)
{
    if (!screen || group_no < 1 || group_no >= screen->group_count)
        return nullptr;
    SmGroup *group = screen->groups[group_no];
    return group && group->head.kind == SM_OBJ_GROUP ? group : nullptr;
}

// Push-button default tracking: while another push button holds the cursor, the screen's
// default button is drawn without its default look; the presentation layer is told of both
// buttons, and the button is remembered so the next field entry gives the look back.
void track_default_button(SmScreen *screen, SmElement *element)
{
    PiControlHook hook = pi_get_control_hook();
    if (!screen || !element || !hook || element->widget->type != WT_PUSH_BUTTON ||
        screen->default_button_field < 1 || screen->default_button_field > screen->element_count ||
        !screen->elements[screen->default_button_field - 1])
        return;
    hook(PI_CTL_ELEM_FLAGS_CHANGED, 0, element);
    SmWidget *default_widget = screen->elements[screen->default_button_field - 1]->widget;
    int shown = widget_element_showing(default_widget, screen->default_button_occ > 0 ? screen->default_button_occ : 1);
    SmElement *default_element = shown > 0 ? screen->elements[shown - 1] : nullptr;
    if (!default_element || default_element == element)
        return;
    hook(PI_CTL_ELEM_FLAGS_CHANGED, 0, default_element);
    screen->tracked_button_field = element->field_no;
    screen->tracked_button_occ = element_shown_occurrence(element);
}

// The tracking of the button remembered at the last entry runs again, and it is forgotten.
void untrack_default_button(SmScreen *screen)
{
    int field_no = screen->tracked_button_field;
    int occurrence = screen->tracked_button_occ;
    if (!field_no)
        return;
    SmElement *element = field_no <= screen->element_count ? screen->elements[field_no - 1] : nullptr;
    if (element) {
        int shown = widget_element_showing(element->widget, occurrence);
        element = shown > 0 ? screen->elements[shown - 1] : nullptr;
    }
    track_default_button(screen, element);
    screen->tracked_button_field = screen->tracked_button_occ = 0;
}

// Validates an object of the current screen; -2 when it is none of the kinds validated.
int object_validate(void *object, int occurrence)
{
    SmScreen *screen = sm_cur_screen;
    if (!object || !screen || obj_head(object)->owner != screen)
        return -2;
    switch (obj_kind(object)) {
    case SM_OBJ_SCREEN:
        return screen_validate(screen, K_USER);
    case SM_OBJ_GROUP:
        return group_validate(static_cast<SmGroup *>(object)->number, K_USER) < 0 ? -1 : 0;
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        if (widget->type == WT_TAB_CARD)
            return tab_card_validate(screen, widget, K_USER);
        return fval_occ(widget->first->field_no, occurrence, K_USER) < 0 ? -1 : 0;
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        if (auto *deck = reinterpret_cast<TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK))) {
            for (int i = 0; i < deck->card_count; i++)
                if (deck->cards[i] && tab_card_validate(screen, deck->cards[i], K_USER) != 0)
                    return -1;
            return 0;
        }
        if (manager_grid_has_record(area)) {
            SmWidget *column = manager_grid_column(area, 1);
            return column && manager_grid_row_validate(column->first, K_USER) != 0 ? -1 : 0;
        }
        return -2;
    }
    default:
        return -2;
    }
}

} // namespace

ZoomStepOut::ZoomStepOut() : acted(manager_zoom_step_out()) {}
ZoomStepOut::~ZoomStepOut()
{
    if (acted)
        manager_zoom_unwind();
}

int element_validate(SmScreen *screen, SmElement *element, int flags)
{
    SmWidget *widget = element->widget;
    int field_no = element->field_no;
    if (widget->type == WT_TAB_CARD)
        return tab_card_validate(screen, widget, flags);
    if (GroupMember *member = widget_group_member(widget)) {
        SmGroup *group = member->group;
        if (group && group->first_index >= 0 && group->first_index < screen->element_count &&
            screen->elements[group->first_index] == element)
            return group_validate(group->number, flags) < 0 ? -1 : 0;
        return 0;
    }
    bool array = widget->element_count > 1 || widget->scroll;
    int occurrence = element_shown_occurrence(element);
    if (array && (element->bits[1] & B1_WRAP) && sm_option(WW_COMPATIBLE, SM_OPTION_QUERY) != 1) {
        if (!element_is_first(element))
            return 0;
        return fval_occ(field_no, 0, flags) < 0 ? -1 : 0;
    }
    if (array && widget->scroll && !element_is_first(element) &&
        occurrence < widget->scroll->store.first_displayed)
        return 0; // a wrapped occurrence of circular scrolling
    // The occurrences scrolled out above the window come before the first element's own.
    if (array && widget->scroll && element_is_first(element) && occurrence > 1 &&
        sm_sync_validate(widget->scroll, 1, occurrence - 1) != 0)
        return -1;
    bool skip = (element->bits[1] & B1_MENU) || !validated_as_field(widget);
    if (!skip && fval_occ(field_no, occurrence, flags) < 0)
        return -1;
    // Those below the window, up to the last one holding data in any array of the ring,
    // follow the last element's; blank occurrences a store made room for are not the user's.
    if (array && widget->scroll && element == widget_last_element(widget)) {
        int held = sm_sync_max_occurs(widget->scroll);
        if (occurrence < held && sm_sync_validate(widget->scroll, occurrence + 1, held) != 0)
            return -1;
    }
    // The last element of a grid's last column closes the row: the grid validates it.
    if (element == widget_last_element(widget) && manager_grid_last_column(widget) &&
        manager_grid_row_validate(element, flags) != 0)
        return -1;
    return 0;
}

int screen_validate(SmScreen *screen, int flags)
{
    if (!screen)
        return 0;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element)
            continue;
        if (on_card(element->widget) || grid_on_card(element->widget))
            continue;
        if (element_validate(screen, element, flags) != 0)
            return -1;
        if (sm_cur_screen != screen)
            return -1;
    }
    return 0;
}

int group_validate(int group_no, int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || (screen->flags & SCR_EDITING))
        return 0;
    SmGroup *group = group_of_number(screen, group_no);
    if (!group)
        return -1;
    rules_tell_debugger(8, 2, group);
    flags = group_flags(group, flags);
    int running = group_event(7, group, flags);
    if (running < 0)
        return -1;
    if (running == 0)
        if (const char *name = edit_text_raw(group->head.ext, CPROG))
            running = group_fn_call(name, false, group, flags);
    if (running == 0)
        running = group_fn_call(nullptr, true, group, flags);
    if (running < 0)
        return -1;
    if (sm_cur_screen == screen)
        group->flags |= GP_VALIDATED_BIT;
    return running;
}

namespace {

// The field a zoom window's field shows on the window below the zoom chain, once the zoom has
// stepped out to it: the field number of the element that shows the occurrence there (the
// array's first element when it is out of view). 0 when it is none of the owner's.
int owner_field_of(SmWidget *zoom_widget, int occurrence)
{
    SmWidget *widget = zoom_widget;
    for (SmWidget *next = manager_zoom_owner_widget(widget); next != widget; next = manager_zoom_owner_widget(widget))
        widget = next;
    SmScreen *owner = sm_cur_screen;
    if (widget == zoom_widget || !owner || widget->head.owner != owner || !widget->first)
        return 0;
    int shown = widget_element_showing(widget, occurrence);
    return shown > 0 ? shown : widget->first->field_no;
}

// The functions run when the cursor enters an element (of the current screen).
int run_entry_functions(SmElement *element, int flags)
{
    int field_no = element->field_no;
    int occurrence = element_shown_occurrence(element);
    if (element->widget->type == WT_LIST_BOX && element_in_radio_group(element))
        group_toggle_field(field_no, occurrence);
    if (element->widget->scroll && !(element->bits[1] & B1_WRAP))
        sm_elem_save(element);
    rules_tell_debugger(7, 0, element);
    FieldRef ref;
    fref_init(&ref);
    if (!fref_of_element(&ref, element, occurrence, FREF_WRITE))
        return 0;
    flags = flags_of_ref(flags | K_ENTRY, &ref);
    char text[257];
    fref_get_text(text, &ref);
    int running = rules_tell_tm(8, flags, field_no, occurrence, nullptr);
    if (!(sm_inquire(I_INXFORM) & 0x4)) {
        int answer = rules_tell_field_event(2, &ref, flags);
        if (answer == 0)
            answer = rules_call_field_function(nullptr, field_no, text, occurrence, flags);
        if (answer == 0)
            if (const char *name = edit_text_raw(element->widget->head.ext, FE_CPROG))
                answer = rules_call_field_function(name, field_no, text, occurrence, flags);
        running |= answer;
    }
    fref_release(&ref, 0);
    return running;
}

// Whether occurrence k of field n is still there after a function ran: shown by an element,
// or, with anywhere, held by the array out of view (the owner of a zoom shows the part of the
// array where the cursor went, which need not hold the occurrence left).
bool field_found(int field_no, int occurrence, bool anywhere)
{
    if (sm_o_fldno(field_no, occurrence) > 0)
        return true;
    SmScreen *screen = sm_cur_screen;
    if (!anywhere || !screen || field_no < 1 || field_no > screen->element_count || !screen->elements[field_no - 1])
        return false;
    return widget_element_showing(screen->elements[field_no - 1]->widget, occurrence) == 0;
}

// The field recorded as entered on a screen is forgotten: its exit has gone through.
void forget_entered(SmScreen *entered)
{
    entered->current_field = 0;
    recorded_screen = nullptr;
}

// Validation and exit functions of occurrence k of field n of the current screen, the field
// the cursor leaves (recorded as entered on the screen `entered`); *left gets the element of
// it that was found last. With anywhere the occurrence may lie out of view.
int run_exit_functions(SmScreen *entered, int field_no, int occurrence, int flags, int validate, bool anywhere,
                       SmElement **left)
{
    SmScreen *screen = sm_cur_screen;
    SmWidget *widget = screen->elements[field_no - 1]->widget;
    *left = nullptr;
    int result = 0;
    if (validate && !(screen->flags & SCR_HAS_QEL_MENU) && !widget_group_member(widget)) {
        switch (widget->type) {
        case WT_PUSH_BUTTON: case WT_TOGGLE_BUTTON: case WT_RADIO_BUTTON: case WT_CHECK_BOX:
        case WT_LIST_BOX:
            break;
        default:
            result = fval_occ(field_no, occurrence, flags);
            if (sm_cur_screen != screen)
                return -1;
            if (result >= 0 && !field_found(field_no, occurrence, anywhere))
                return -1;
        }
    }
    if (result != 0)
        return result;
    forget_entered(entered);
    int shown = sm_o_fldno(field_no, occurrence);
    SmElement *element = shown > 0 ? screen->elements[shown - 1] : screen->elements[field_no - 1];
    rules_tell_debugger(7, 1, element);
    FieldRef ref;
    fref_init(&ref);
    if (!fref_of_element(&ref, element, occurrence, FREF_WRITE))
        return -1;
    int exit_flags = flags_of_ref(flags | K_EXIT, &ref);
    char text[257];
    fref_get_text(text, &ref);
    // Each exit function runs whatever the others answered; the first non-zero answer counts.
    int answers[3] = {rules_tell_field_event(3, &ref, exit_flags), 0, 0};
    fref_release(&ref, 0);
    if (!field_found(field_no, occurrence, anywhere))
        return -1;
    if (const char *name = edit_text_raw(widget->head.ext, FX_CPROG))
        answers[1] = rules_call_field_function(name, field_no, text, occurrence, exit_flags);
    if (sm_cur_screen != screen || !field_found(field_no, occurrence, anywhere))
        return -1;
    answers[2] = rules_call_field_function(nullptr, field_no, text, occurrence, exit_flags);
    for (int answer : answers)
        if (answer != 0) {
            result = answer;
            break;
        }
    if (result >= 0 && (sm_cur_screen != screen || !field_found(field_no, occurrence, anywhere)))
        return -1;
    // What was chosen may change what an option menu lists: its list is read afresh next time.
    if (result >= 0)
        manager_optmnu_list_invalidate(widget, 0);
    *left = element;
    return result;
}

} // namespace

int field_run_entry(int flags)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    if (!element)
        return 0;
    // The first character typed replaces a clear-on-input field's text.
    manager_field_entered_again();
    last_exit_reason = K_OTHER;
    // The entry is recorded on the window the cursor is in, where the input loop looks for it.
    screen->current_field = element->field_no;
    recorded_screen = screen;
    recorded_occurrence = element_shown_occurrence(element);
    recorded_field = element->field_no;
    recorded_window = screen->window_id;
    int running;
    {
        // A zoom window's columns copy the zoomed arrays without their functions: the
        // functions run on the window below, on the field and occurrence the zoom shows.
        ZoomStepOut zoom;
        SmElement *target = zoom.acted ? (sm_cur_screen ? sm_cur_screen->current_element : nullptr) : element;
        running = target ? run_entry_functions(target, flags) : 0;
    }
    if (running >= 0 && sm_cur_screen == screen && screen->current_element) {
        untrack_default_button(screen);
        if (!(flags & K_EXPOSE))
            track_default_button(screen, screen->current_element);
    }
    return running;
}

int field_run_exit(int flags, int validate)
{
    last_exit_reason = flags & K_KEYS;
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_field)
        return 0;
    int field_no = screen->current_field;
    int occurrence = recorded_on(screen) ? recorded_occurrence : 0;
    if (sm_inquire(I_INXFORM) & 0x4) {
        screen->current_field = 0;
        recorded_screen = nullptr;
        return 0;
    }
    if (field_no > screen->element_count || !screen->elements[field_no - 1])
        return -1;
    if (occurrence <= 0)
        occurrence = element_shown_occurrence(screen->elements[field_no - 1]);
    // In a zoom window the occurrence is validated and its exit functions run on the window
    // below, whose widgets carry the edits and functions the zoom's copies lack.
    ZoomStepOut zoom;
    int target = field_no;
    if (zoom.acted) {
        target = owner_field_of(screen->elements[field_no - 1]->widget, occurrence);
        if (target == 0) {
            forget_entered(screen); // the zoom's own element: it has no functions
            return 0;
        }
    }
    SmScreen *below = sm_cur_screen;
    if (!below || target > below->element_count || !below->elements[target - 1])
        return -1;
    SmElement *left = nullptr;
    // The lines of a word-wrapped text are one field: the line it was entered on may have
    // scrolled out of view while the text was typed.
    const bool wrapped = (below->elements[target - 1]->bits[1] & B1_WRAP) != 0;
    int result = run_exit_functions(screen, target, occurrence, flags, validate, zoom.acted || wrapped, &left);
    if (left && result >= 0 && !(flags & K_EXPOSE) && sm_cur_screen == below) {
        rules_mark_redraw(left);
        track_default_button(below, left);
    }
    return result;
}

int field_exit_pending(const SmScreen *screen, int *occurrence)
{
    if (!recorded_on(screen))
        return 0;
    if (occurrence)
        *occurrence = recorded_occurrence;
    return recorded_field;
}

void field_entry_renumbered(const SmScreen *window, int old_number)
{
    if (window && recorded_screen == window && recorded_window == old_number)
        recorded_window = window->window_id;
}

int group_run_entry(int flags)
{
    SmScreen *screen = sm_cur_screen;
    SmGroup *group = screen ? screen->current_group : nullptr;
    if (!group)
        return 0;
    if (screen->flags & SCR_EDITING) {
        screen->current_group_no = group->number;
        return 0;
    }
    rules_tell_debugger(8, 0, group);
    flags = group_flags(group, flags | K_ENTRY);
    int running = group_event(5, group, flags);
    if (running == 0)
        running = group_fn_call(nullptr, true, group, flags);
    if (running == 0)
        if (const char *name = edit_text_raw(group->head.ext, FE_CPROG))
            running = group_fn_call(name, false, group, flags);
    if (running == 1)
        running = -1;
    if (running != -1 && sm_cur_screen == screen)
        screen->current_group_no = group->number;
    return running;
}

int group_run_exit(int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_group_no || (screen->flags & SCR_EDITING))
        return 0;
    SmGroup *group = group_of_number(screen, screen->current_group_no);
    if (group)
        rules_tell_debugger(8, 1, group);
    screen->current_group_no = 0;
    if (!group)
        return 0;
    flags = group_flags(group, flags | K_EXIT);
    int running = 0;
    if (const char *name = edit_text_raw(group->head.ext, FX_CPROG))
        running |= group_fn_call(name, false, group, flags);
    if (sm_cur_screen != screen)
        return -1;
    running |= group_fn_call(nullptr, true, group, flags);
    if (sm_cur_screen != screen)
        return -1;
    running |= group_event(6, group, flags);
    return running < 0 ? -1 : running;
}

extern "C" {

int sm_o_fval(int field_no, int occurrence)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || field_no < 1 || field_no > screen->element_count || occurrence < 0 ||
        !screen->elements[field_no - 1])
        return -2;
    SmElement *element = screen->elements[field_no - 1];
    if (element->widget->type == WT_TAB_CARD)
        return tab_card_validate(screen, element->widget, K_USER);
    if (fval_occ(field_no, occurrence, K_USER) < 0)
        return -1;
    // A grid cell that passes closes its row: the grid validates the row.
    return manager_grid_fld_validate(field_no, K_USER);
}

int sm_fval(int field_no) { return sm_o_fval(field_no, 0); }

static int fval_named(const char *name, int element, int occurrence)
{
    if (!name)
        return -2;
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, 0, element, occurrence, FREF_INQUIRE))
        return -2;
    SmElement *target = fref_element(&ref);
    int k = ref.occurrence;
    fref_release(&ref, 0);
    if (!target)
        return -2;
    return sm_o_fval(target->field_no, occurrence || element ? k : 0);
}

int sm_n_fval(const char *name) { return fval_named(name, 0, 0); }
int sm_e_fval(const char *name, int element) { return fval_named(name, element, 0); }
int sm_i_fval(const char *name, int occurrence) { return fval_named(name, 0, occurrence); }

int sm_s_val(void)
{
    ZoomStepOut zoom;
    if (!sm_cur_screen)
        return 0;
    return screen_validate(sm_cur_screen, K_SVAL);
}

int sm_n_gval(const char *name)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !name)
        return -2;
    int group_no = group_number_by_name(screen, name);
    if (group_no <= 0)
        return -2;
    return group_validate(group_no, K_USER) < 0 ? -1 : 0;
}

int sm_validate(int object_id)
{
    ZoomStepOut zoom;
    constexpr int kCurrentScreenOrLdb = 0x7ffffffd, kCurrentScreen = 0x7ffffffe;
    void *object = object_id == kCurrentScreen || object_id == kCurrentScreenOrLdb
                       ? static_cast<void *>(sm_cur_screen)
                       : pr_id_to_obj(0, object_id);
    if (!object)
        return -2;
    return object_validate(object, 0);
}

int sm_n_validate(const char *name)
{
    ZoomStepOut zoom;
    SmScreen *screen = sm_cur_screen;
    if (!screen || !name)
        return -2;
    if (screen->name && std::strcmp(screen->name, name) == 0)
        return object_validate(screen, 0);
    if (void *object = screen_find_object(name, screen))
        return object_validate(object, 0);
    // A widget name with a subscript: name[k] an occurrence, name[[k]] an element.
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, 0, 0, 0, FREF_INQUIRE))
        return -2;
    SmElement *target = fref_element(&ref);
    int occurrence = ref.occurrence;
    fref_release(&ref, 0);
    if (!target)
        return -2;
    return fval_occ(target->field_no, occurrence, K_USER) < 0 ? -1 : 0;
}

} // extern "C"
