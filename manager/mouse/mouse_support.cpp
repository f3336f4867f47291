// Mouse support (see mouse_support.h): the driver of list 24, the mouse state, and the mouse
// hook's requests as the key reader and the field input loop make them.
//
// The state of one event is worked out once, when the key reader classifies the key
// (request 14): the cell, the buttons that went down or up, and the window, element and hit
// type under the pointer. Acting on the key later (request 15) reads that state. Double clicks
// are judged here, in character mode, on the event times: two presses of button 1 on the same
// cell within CLICK_TIME milliseconds; after a double click the events are dropped until
// button 1 is up again, so a third press starts a new pair.
#include <algorithm>
#include "manager/mouse/mouse_support.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "manager/term/keysets.h"
#include "manager/menu/charmenu.h"
#include "manager/mouse/mouse_state.h"
#include "manager/mouse/mouse_internal.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/term_attrs.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_io.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_timer.h"

namespace {

constexpr int kButtons = 3;
constexpr int kPopupButton = 2; // the right button
constexpr int kHelpMessageMode = 7;
constexpr int kSoftKeyCapability = 50;
constexpr int kPacketFirst = 4128, kPacketLast = 4159;
constexpr unsigned kPointerAttribute = SM_ATTR_REVERSE;

struct MouseState {
    SmMouseDriver driver = nullptr;
    int driver_flags = 0;
    bool disabled = false;
    bool starting = false;

    int row_units = 16, column_units = 8;
    int x = 0, y = 0;
    int row = 0, column = 0;
    int raw_buttons = 0;
    bool down[kButtons] = {}, pressed[kButtons] = {}, released[kButtons] = {};
    int shift = 0, ctrl = 0, alt = 0;
    unsigned int time = 0;

    SmScreen *window = nullptr;
    SmElement *element = nullptr;
    int hit = MOUSE_HIT_NONE;
    int window_row = -1, window_column = -1;

    bool have_first_press = false;
    unsigned int first_time = 0;
    int first_row = 0, first_column = 0;
    bool double_pending = false;
    // The right button went up over a window: the key reader opens the popup menu after the
    // click (in character mode; a presentation layer opens its own).
    bool popup_click = false;

    bool pointer_shown = false;
    bool pointer_confined = false;
    bool remembered = false;

    bool help_mode = false;
    bool help_wait_release = false;
    std::string help_saved_text;

    std::vector<SmSoftKeyColumn> soft_keys;
};

MouseState state;

// The key set that turns the driver's raw reports into MOUS: not owned by the key-set list
// (it survives a new key file), linked at the end of the list while the driver runs.
KeyTranslation mouse_translation[1];
KeySet *mouse_keyset = nullptr;

bool character_mode() { return !pi_control_installed(); }

int call_driver(int request, void *data)
{
    if (!state.driver || state.disabled)
        return -1;
    return state.driver(request, data);
}

void mirror_state()
{
    sm_mouse.line = state.row;
    sm_mouse.col = state.column;
    sm_mouse.modifiers[0] = static_cast<unsigned char>(state.shift != 0);
    sm_mouse.modifiers[1] = static_cast<unsigned char>(state.ctrl != 0);
    sm_mouse.modifiers[2] = static_cast<unsigned char>(state.alt != 0);
    for (int b = 0; b < kButtons; b++) {
        sm_mouse.buttons[b * 3] = state.down[b];
        sm_mouse.buttons[b * 3 + 1] = state.pressed[b];
        sm_mouse.buttons[b * 3 + 2] = state.released[b];
    }
    sm_mouse.screen = state.window;
    sm_mouse.field = state.element ? state.element->field_no : -1;
    sm_mouse.form_line = state.window ? state.window_row : -1;
    sm_mouse.form_col = state.window ? state.window_column : -1;
    sm_mouse.time = state.time;
}

void clear_buttons()
{
    for (int b = 0; b < kButtons; b++)
        state.down[b] = state.pressed[b] = state.released[b] = false;
    state.raw_buttons = 0;
}

int display_last_row() { return sm_display_status_line() - 1; }

void mark_pointer_cell()
{
    if (character_mode() && !(state.driver_flags & MOUSE_DRIVER_DRAWS_POINTER))
        sm_dirty_span(state.row, state.column, 1);
}

void link_keyset(const SmMouseKeySequence &sequence)
{
    if (!mouse_keyset) {
        mouse_keyset = static_cast<KeySet *>(sm_zalloc(sizeof(KeySet)));
        if (!mouse_keyset)
            return;
    }
    KeyTranslation &entry = mouse_translation[0];
    std::memset(&entry, 0, sizeof entry);
    for (size_t i = 0; i < sizeof entry.sequence && sequence.sequence[i]; i++)
        entry.sequence[i] = sequence.sequence[i];
    entry.key = MOUS;
    mouse_keyset->flags = KEYSET_ACTIVE; // the blocks are this module's
    mouse_keyset->entries = mouse_translation;
    mouse_keyset->count = mouse_keyset->capacity = 1;
    sm_keyset_link_last(mouse_keyset);
}

void unlink_keyset()
{
    if (mouse_keyset && sm_keyset_unlink(mouse_keyset)) {
        sm_ffree(mouse_keyset);
    }
    mouse_keyset = nullptr;
}

void stop_driver()
{
    if (state.driver && !state.disabled)
        state.driver(MOUSE_REQ_STOP, nullptr);
    state.driver = nullptr;
    state.driver_flags = 0;
    unlink_keyset();
}

// The window-relative cell of a display cell in a window.
void window_cell(SmScreen *window, int row, int column, int *window_row, int *window_column)
{
    *window_row = row - window->display_row_offset;
    *window_column = column - window->display_col_offset;
}

// The device row of the pointer: the driver counts device rows, which differ from the screen's
// rows where the message line is drawn elsewhere than below the windows.
int device_row_of_pointer() { return sm_row_to_device(state.row); }

} // namespace

// --- State update --------------------------------------------------------------------------

bool sm_mouse_state_update()
{
    SmMouseDecode event{};
    event.x = state.x;
    event.y = state.y;
    event.buttons = state.raw_buttons;
    event.shift = state.shift;
    event.ctrl = state.ctrl;
    event.alt = state.alt;
    event.row_units = state.row_units;
    event.column_units = state.column_units;
    event.screen = state.window;
    event.element = state.element;
    if (call_driver(MOUSE_REQ_DECODE, &event) < 0)
        return false; // a broken report, or a window that is gone: the event is dropped
    // A driver that finds window and element answers for this event, not the last one.
    if (state.driver_flags & MOUSE_DRIVER_FINDS_WINDOW)
        state.window = event.screen;
    if (state.driver_flags & MOUSE_DRIVER_FINDS_ELEMENT)
        state.element = event.element;
    int row = event.x / state.row_units;
    int column = event.y / state.column_units;
    if (character_mode()) {
        int last_row = display_last_row();
        int last_column = sm_display_columns() - 1;
        row = row < 0 ? 0 : row > last_row + 1 ? last_row + 1 : row;
        column = column < 0 ? 0 : column > last_column ? last_column : column;
    }
    row = sm_row_from_device(row);
    bool moved = row != state.row || column != state.column;
    if (moved) {
        mark_pointer_cell();
        state.row = row;
        state.column = column;
        mark_pointer_cell();
    }
    state.x = event.x;
    state.y = event.y;
    bool changed = moved || event.shift != state.shift || event.ctrl != state.ctrl;
    state.shift = event.shift;
    state.ctrl = event.ctrl;
    state.alt = event.alt;
    for (int b = 0; b < kButtons; b++) {
        state.pressed[b] = state.released[b] = false;
        if (b > 0 && sm_mouse_drag_running())
            continue; // only button 1 matters while a drag selection runs
        bool now = (event.buttons >> b) & 1;
        if (state.down[b] && !now) {
            state.down[b] = false;
            state.released[b] = true;
            changed = true;
        } else if (!state.down[b] && now) {
            state.down[b] = true;
            state.pressed[b] = true;
            changed = true;
            if (!character_mode())
                pi_control(PI_CTL_MOUSE_SET_FIELD, state.element ? state.element->field_no : 0, nullptr);
        }
    }
    state.raw_buttons = event.buttons;
    state.time = event.has_time ? event.time : sm_timer_now();
    mirror_state();
    return changed;
}

namespace {

// The soft key of a click on the rows below the windows, or 0.
int soft_key_at(int row, int column)
{
    int status = sm_display_status_line();
    bool went_up = state.released[0] || state.released[1] || state.released[2];
    if (row == status || (!character_mode() && row == 255)) {
        if (!went_up)
            return 0;
        int key = 0;
        for (const SmSoftKeyColumn &entry : state.soft_keys)
            if (entry.first_column <= column) {
                key = entry.key;
                break;
            }
        return key;
    }
    if (row > status && sm_video_string_length(kSoftKeyCapability) >= 2) {
        int per_group = sm_video_byte(kSoftKeyCapability, 0);
        int width = sm_video_byte(kSoftKeyCapability, 1);
        if (per_group <= 0 || width <= 0)
            return 0;
        int label;
        if (sm_display_columns() == 80 && per_group == 8 && width == 8) {
            // The fixed layout: two groups of four labels, each group nine columns a label.
            label = column / 9;
        } else {
            int group_width = per_group * width + 1;
            label = (column / group_width) * per_group + (column % group_width) / width;
        }
        return SM_SFT(label + 1);
    }
    return 0;
}

// A click that the character-mode menu bar takes: MNBR is the answer and the click is pushed
// behind it, so that the bar opens (or the running menu ends) before the click is acted on.
int menu_bar_click()
{
    sm_ungetkey(MOUS);
    return MNBR;
}

bool menu_running() { return sm_menu_state() != -1; }

void record_first_press()
{
    state.have_first_press = true;
    state.first_time = state.time;
    state.first_row = state.row;
    state.first_column = state.column;
}

bool button_went_up() { return state.released[0] || state.released[1] || state.released[2]; }

bool button_changed() { return button_went_up() || state.pressed[0] || state.pressed[1] || state.pressed[2]; }

// Classifies a MOUS or MDBL key: the key to hand on, or 0 to drop it.
int classify_mouse_key(int key)
{
    if (state.help_mode && state.pressed[0])
        state.help_wait_release = true;
    if (!sm_mouse_state_update())
        return 0;
    if (state.help_mode && (state.pressed[0] || state.pressed[1] || state.pressed[2]))
        state.help_wait_release = true;
    if (state.double_pending) {
        if (!state.down[0])
            state.double_pending = false;
        return 0;
    }
    SmScreen *window = (state.driver_flags & MOUSE_DRIVER_FINDS_WINDOW) ? state.window
                                                                        : sm_window_at(state.row, state.column);
    state.window = window;
    const bool element_found = (state.driver_flags & MOUSE_DRIVER_FINDS_ELEMENT) != 0;
    if (!element_found || !window)
        state.element = nullptr;
    state.hit = element_found && state.element ? MOUSE_HIT_DATA : MOUSE_HIT_NONE;
    if (!window) {
        state.window_row = state.window_column = -1;
        mirror_state();
        if (int soft = soft_key_at(state.row, state.column))
            return soft;
        // A click beside every window ends a running menu.
        if (character_mode() && sm_charmenu_has_bar() && menu_running() && button_changed())
            return menu_bar_click();
        return MOUS;
    }
    window_cell(window, state.row, state.column, &state.window_row, &state.window_column);
    if (character_mode() && (window->style & 0x80) && window->view_last_row - window->view_first_row >= 2) {
        // The border rows count as the first and last rows inside the viewport: a drag over a
        // list goes on at its edge.
        state.window_row = std::clamp(state.window_row, window->view_first_row + 1, window->view_last_row - 1);
    }
    if (!(state.driver_flags & MOUSE_DRIVER_FINDS_ELEMENT))
        state.element = sm_mouse_hit(window, state.window_row, state.window_column, &state.hit);
    mirror_state();
    if (!character_mode())
        return key;
    // The release, as a window system does, so that the popup's own clicks start afresh.
    if (state.released[kPopupButton] && !state.help_mode && !menu_running() && window != sm_charmenu_bar_window())
        state.popup_click = true;
    if (sm_charmenu_has_bar()) {
        // A press on the bar opens it; while a menu runs, a press or a release outside its
        // windows ends it.
        const bool in_chain = sm_charmenu_in_chain(window);
        if (state.pressed[0] && (menu_running() ? !in_chain : window == sm_charmenu_bar_window())) {
            // The press that opens the bar counts as the first of a double click (on the
            // system item a double click closes the application).
            if (!menu_running())
                record_first_press();
            return menu_bar_click();
        }
        if (menu_running() && state.released[0] && !in_chain)
            return menu_bar_click();
    }
    bool other_button = state.down[1] || state.down[2] || state.pressed[1] || state.pressed[2] ||
                        state.released[1] || state.released[2];
    bool indicator = state.hit >= MOUSE_HIT_SCROLL_UP && state.hit <= MOUSE_HIT_HSCROLL_BAR;
    if (state.pressed[0] && !other_button && !indicator) {
        unsigned int click_time = static_cast<unsigned int>(sm_option(CLICK_TIME, SM_OPTION_QUERY));
        if (state.have_first_press && state.first_row == state.row && state.first_column == state.column &&
            state.time - state.first_time < click_time) {
            state.have_first_press = false;
            state.double_pending = true;
            return MDBL;
        }
        record_first_press();
    }
    return MOUS;
}

int classify(int key)
{
    if (key == MOUS || key == MDBL)
        return classify_mouse_key(key);
    if (key >= kPacketFirst && key <= kPacketLast)
        return key;
    if (state.help_mode) {
        sm_mouse_help_leave();
        return 0;
    }
    state.have_first_press = false;
    return key;
}

// --- Pointer -------------------------------------------------------------------------------

int show_pointer(int request)
{
    if (state.pointer_shown && !state.pointer_confined)
        return 0;
    const bool confined = state.pointer_confined;
    state.pointer_shown = true; // before the refresh, which draws it into the line
    state.pointer_confined = false;
    if (state.driver_flags & MOUSE_DRIVER_DRAWS_POINTER) {
        call_driver(confined ? MOUSE_REQ_SHOW_AFTER : MOUSE_REQ_SHOW, nullptr);
    } else if (character_mode()) {
        sm_dirty_span(state.row, state.column, 1);
        sm_line_refresh(state.row);
        sm_cursor_flush(); // writing the line moved the terminal's cursor
    }
    (void)request;
    return 0;
}

// A driver that does not draw its own pointer has it drawn into the line buffer: the cell
// under it keeps its character and shows in reverse.
int draw_pointer(SmMouseLineBuilt *built)
{
    if (!built || !built->cells || !character_mode() || (state.driver_flags & MOUSE_DRIVER_DRAWS_POINTER) ||
        !state.pointer_shown || built->line != state.row || state.column < 0 || state.column > 255)
        return 0;
    built->cells->cells[state.column].attr ^= kPointerAttribute;
    return 0;
}

int hide_pointer()
{
    if (state.driver_flags & MOUSE_DRIVER_DRAWS_POINTER) {
        if (state.pointer_shown)
            call_driver(MOUSE_REQ_HIDE, nullptr);
    } else {
        mark_pointer_cell();
    }
    state.pointer_shown = false;
    return 0;
}

int confine(const int *rect)
{
    if (!rect || !(state.driver_flags & MOUSE_DRIVER_DRAWS_POINTER) || !state.pointer_shown)
        return 0;
    const int row = device_row_of_pointer();
    if (row >= rect[0] && row <= rect[2] && state.column >= rect[1] && state.column <= rect[3]) {
        int scaled[4] = {rect[0] * state.row_units, rect[1] * state.column_units, rect[2] * state.row_units,
                         rect[3] * state.column_units};
        call_driver(MOUSE_REQ_CONFINE, scaled);
        state.pointer_confined = true;
    }
    return 0;
}

int reset()
{
    state.remembered = false;
    state.popup_click = false;
    call_driver(MOUSE_REQ_RESET, nullptr);
    clear_buttons();
    state.double_pending = false;
    state.have_first_press = false;
    if (state.help_mode)
        sm_mouse_help_leave();
    mirror_state();
    return 0;
}

int register_hook()
{
    sm_install_mouse_notify(sm_mouse_hook);
    return 0;
}
[[maybe_unused]] int registered = register_hook();

} // namespace

// --- Help mode -----------------------------------------------------------------------------

void sm_mouse_help_leave()
{
    if (!state.help_mode)
        return;
    state.help_mode = false;
    state.help_wait_release = false;
    sm_msg_bottom(state.help_saved_text.c_str(), kHelpMessageMode);
    sm_flush();
    if (!character_mode())
        pi_control(PI_CTL_HELP_CURSOR, 0, nullptr);
}

bool sm_mouse_help_mode() { return state.help_mode; }

bool sm_mouse_take_popup_click()
{
    const bool recorded = state.popup_click;
    state.popup_click = false;
    return recorded;
}

SmMouseButtons sm_mouse_button_state()
{
    SmMouseButtons b{};
    for (int i = 0; i < kButtons; i++) {
        b.down[i] = state.down[i];
        b.pressed[i] = state.pressed[i];
        b.released[i] = state.released[i];
    }
    b.shift = state.shift;
    b.ctrl = state.ctrl;
    return b;
}

extern "C" int sm_set_help(void)
{
    int previous = state.help_mode ? 1 : 0;
    if (state.help_mode)
        return previous;
    state.help_saved_text = sm_msgline_shown_text();
    state.help_mode = true;
    state.help_wait_release = false;
    sm_msg_bottom("HELP mode", kHelpMessageMode);
    sm_flush();
    if (!character_mode())
        pi_control(PI_CTL_HELP_CURSOR, 1, nullptr);
    return previous;
}

// --- Driver choice -------------------------------------------------------------------------

extern "C" int sm_mouse_init(void)
{
    if (state.starting)
        return 0;
    if (state.driver)
        return 0;
    const char *capability = sm_video_string(PI_VCAP_MOUSE_DRIVER);
    int length = sm_video_string_length(PI_VCAP_MOUSE_DRIVER);
    std::string text = capability && length > 0 ? std::string(capability, static_cast<size_t>(length)) : "";
    size_t end = text.find_first_of(" \t");
    std::string name = text.substr(0, end);
    std::string rest = end == std::string::npos ? "" : text.substr(text.find_first_not_of(" \t", end) == std::string::npos
                                                                        ? text.size()
                                                                        : text.find_first_not_of(" \t", end));
    // Of entries installed under one name the newest counts; one whose function is null is
    // switched off.
    auto usable = [](const FuncEntry *entry) -> const FuncEntry * {
        if (!entry)
            return nullptr;
        const FuncEntry *newest = hooks_list_find(SM_LIST_MOUSE, entry->name ? entry->name : "");
        return newest && newest->function ? newest : nullptr;
    };
    hooks_list_find(SM_LIST_MOUSE, ""); // sorts the list first: the walk below must not move
    FuncList *list = hooks_list(SM_LIST_MOUSE);
    const FuncEntry *chosen = nullptr;
    if (!name.empty())
        chosen = usable(hooks_list_find(SM_LIST_MOUSE, name.c_str()));
    for (int i = 0; !chosen && list && list->entries && i < list->count; i++) {
        const FuncEntry &entry = list->entries[i];
        bool empty_name = !entry.name || !*entry.name;
        if (name.empty() || empty_name)
            chosen = usable(&entry);
    }
    if (!chosen)
        return -1;
    auto driver = reinterpret_cast<SmMouseDriver>(chosen->function);
    state.starting = true;
    int answer = driver(MOUSE_REQ_START, const_cast<char *>(rest.c_str()));
    state.starting = false;
    if (answer != 0)
        return answer;
    state.driver = driver;
    state.disabled = false;
    state.driver_flags = driver(MOUSE_REQ_FLAGS, nullptr);
    if (state.driver_flags < 0)
        state.driver_flags = 0;
    if (state.driver_flags & MOUSE_DRIVER_KEY_SEQUENCES) {
        SmMouseKeySequence sequence{};
        sequence.key = MOUS;
        driver(MOUSE_REQ_KEYS, &sequence);
        if (sequence.sequence[0])
            link_keyset(sequence);
    }
    state.row = display_last_row() / 2;
    state.column = sm_display_columns() / 2;
    state.x = device_row_of_pointer() * state.row_units;
    state.y = state.column * state.column_units;
    mark_pointer_cell();
    mirror_state();
    return 0;
}

extern "C" int sm_mouse_divisors(int row_units, int column_units)
{
    if (row_units <= 0 || column_units <= 0)
        return -1;
    state.row_units = row_units;
    state.column_units = column_units;
    state.x = device_row_of_pointer() * row_units;
    state.y = state.column * column_units;
    return 0;
}

extern "C" int sm_mouse_hook(int request, void *data)
{
    bool no_driver = !state.driver || state.disabled;
    switch (request) {
    case MOUSE_REQ_START:
        return sm_mouse_init();
    case MOUSE_REQ_STOP:
        stop_driver();
        return 0;
    case MOUSE_REQ_DISABLE:
    case MOUSE_REQ_ENABLE:
        // Without a driver there is nothing to switch (sm_return answers -1 only without the
        // mouse support itself).
        if (!state.driver)
            return 0;
        state.driver(request, nullptr);
        state.disabled = request == MOUSE_REQ_DISABLE;
        return 0;
    case MOUSE_REQ_SOFT_KEYS: {
        state.soft_keys.clear();
        auto *list = static_cast<const SmSoftKeyList *>(data);
        try {
            for (int i = 0; list && list->columns && i < list->count; i++)
                state.soft_keys.push_back(list->columns[i]);
        } catch (const std::bad_alloc &) {
            // The columns copied so far stand; the rest give plain clicks.
        }
        return 0;
    }
    default:
        break;
    }
    if (no_driver) {
        switch (request) {
        case MOUSE_REQ_READY:
        case MOUSE_REQ_READ:
            return -1;
        case MOUSE_REQ_CLASSIFY:
            return data ? *static_cast<int *>(data) : 0;
        case MOUSE_REQ_ACT:
            return MOUSE_ACT_GO_ON;
        default:
            return 0;
        }
    }
    switch (request) {
    case MOUSE_REQ_SHOW:
    case MOUSE_REQ_SHOW_AFTER:
        return show_pointer(request);
    case MOUSE_REQ_HIDE:
        return hide_pointer();
    case MOUSE_REQ_CONFINE:
        return confine(static_cast<const int *>(data));
    case MOUSE_REQ_READY: {
        if (state.remembered)
            return 1;
        int answer = state.driver(MOUSE_REQ_READY, data);
        if (answer == MOUS) {
            state.remembered = true;
            return 1;
        }
        return answer;
    }
    case MOUSE_REQ_READ:
        if (state.remembered) {
            state.remembered = false;
            return MOUS;
        }
        return state.driver(MOUSE_REQ_READ, data);
    case MOUSE_REQ_CLASSIFY:
        return data ? classify(*static_cast<int *>(data)) : 0;
    case MOUSE_REQ_ACT:
        return sm_mouse_act(static_cast<int *>(data));
    case MOUSE_REQ_LINE_BUILT:
        return draw_pointer(static_cast<SmMouseLineBuilt *>(data));
    case MOUSE_REQ_RESET:
        return reset();
    default:
        return 0;
    }
}

// --- Views for the rest of the mouse support and the tests ---------------------------------

MouseEventView sm_mouse_event()
{
    MouseEventView v{};
    v.window = state.window;
    v.element = state.element;
    v.hit = state.hit;
    v.row = state.row;
    v.column = state.column;
    v.window_row = state.window_row;
    v.window_column = state.window_column;
    v.x = state.x;
    v.y = state.y;
    v.row_units = state.row_units;
    v.column_units = state.column_units;
    return v;
}

bool sm_mouse_help_waiting_release() { return state.help_wait_release; }

SmMouseView sm_mouse_view()
{
    SmMouseView v{};
    v.running = state.driver != nullptr;
    v.help_mode = state.help_mode;
    v.double_pending = state.double_pending;
    v.window = state.window;
    v.element = state.element;
    v.hit_type = state.hit;
    v.row = state.row;
    v.column = state.column;
    return v;
}

void sm_mouse_forget()
{
    stop_driver();
    state.help_mode = false;
    MouseState fresh;
    state = fresh;
    sm_mouse_drag_forget();
    sm_mouse_state_reset();
}

bool sm_mouse_deferred_click_holds()
{
    return state.driver && state.window && state.window == sm_cur_screen && state.element &&
           sm_cur_screen->current_element == state.element;
}

void sm_mouse_window_freed(SmScreen *window)
{
    if (!window || state.window != window)
        return;
    state.window = nullptr;
    state.element = nullptr;
    state.hit = MOUSE_HIT_NONE;
    state.window_row = state.window_column = -1;
    mirror_state();
}

void sm_mouse_refresh_hit()
{
    if (!state.window)
        return;
    state.element = sm_mouse_hit(state.window, state.window_row, state.window_column, &state.hit);
    mirror_state();
}
