// Key reading, sequence translation and the key option table (see sm_keys.h).
//
// A read goes: wait until some source is ready (sm_key_poll, which services the timers while
// it waits), fetch from that source (sm_key_fetch, which translates device characters and
// applies the filters), and repeat until a key lands on the push-back stack; the top of the
// stack is the answer. Every key passes through the stack, so a key pushed back while a
// sequence is open comes out before the sequence's own key.
//
// The first 32 places of the push-back stack are static: a message about exhausted memory
// waits for its acknowledgement through here, and reading that key must not need memory.
#include "manager/term/sm_keys.h"

#include <algorithm>
#include <cstring>

#include "manager/input/edit_modes.h"
#include "manager/widgets/field_timers.h"
#include "manager/term/keysets.h"
#include "manager/menu/charmenu.h"
#include "manager/mouse/mouse_state.h"
#include "manager/mouse/mouse_support.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "manager/display/sm_display_image.h"
#include "foundation/hooks/hooks_internal.h"
#include "foundation/hooks/pi_hooks.h"
#include "foundation/os/os_runtime_lock.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_install.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_timer.h"

int sm_input_busy = 0;

namespace {

constexpr int kCodes = SM_KEY_OPTION_CODES;
constexpr int kNamed = SM_NAMED_KEY_COUNT;
constexpr int kFirstNamed = 256;
constexpr int kInlineStack = 32;
constexpr int kStackGrowth = 10;
constexpr int kSequenceMax = 6;

// Sources, in priority order.
enum Source { kNone = 0, kAll = 1, kAbort = 2, kStack = 3, kPlayback = 5, kDevice = 6 };

// Default option bytes of the named keys 256-324, in code order.
constexpr unsigned char kNamedDefaults[kNamed] = {
    0x02, 0x01, 0x02, 0x03, 0x03, 0x01, 0x01, 0x01, // CLWIN SYSMN CLAPP EXIT XMIT HELP FHLP CSHLP
    0x15, 0x81, 0x11, 0x81, 0x01, 0x01, 0x01, 0x01, // BKSP TAB NL BACK HOME NCARD DELE INS
    0x01, 0x01, 0x11, 0x11, 0x11, 0x01, 0x01, 0x01, // LP FERA CLR SPGU SPGD PCARD LSHF RSHF
    0x01, 0x01, 0x11, 0x11, 0x01, 0x01, 0x01, 0x01, // LARR RARR DARR UARR LWRD RWRD REFR EMOH
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x03, // INSL DELL ZOOM SFTS MTGL VWPT MOUS MNBR
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, // CYCL DBUG WMODE WTAB WNL ITSEL BOLN EOLN
    0x00, 0x03, 0x01, 0x01, 0x01, 0x01, 0x01,       // 304 MDBL OPTDN BOFD EOFD ADDM EXT
    0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,       // EXTD EXTU EXTL EXTR EXTWL EXTWR EXTLB
    0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,       // EXTLE EXTPU EXTPD EXTFB EXTFE SLWRD SLALL
};
static_assert(sizeof(kNamedDefaults) == kNamed);

// Option tables: defaults first, the current table after them.
unsigned char option_block[2 * kCodes];
unsigned char *current_options = option_block + kCodes;
unsigned char *pushed_copy = nullptr;
unsigned short remap_block[2 * kNamed];
bool tables_built = false;

// Push-back stack.
int stack_inline[kInlineStack];
int *stack = stack_inline;
int stack_count = 0;
int stack_capacity = kInlineStack;

// Translation state.
int position = 0;
unsigned char pending[kSequenceMax + 2];
int pending_count = 0;
int replay = -1;
int best = 0;
int best_position = 0;   // where the best match so far ended (0: the opening character alone)
int sequence_first = 0;  // the character that opened the sequence
bool burst = false;      // the sequence's second character came with its first, as a terminal sends
long wait_count = 0;     // waits for a key so far
long read_count = 0;     // keys read so far
constexpr int kEsc = 0x1b;
// translate(): an escape sequence matching no entry was read up to here and dropped.
constexpr int kUnknownSequence = 3;

// Device.
SmKeyDevice key_device = nullptr;
int lookahead = 0;            // a key the key device answered while asked whether one is ready
bool device_blocking = false; // the device source was chosen to block (wait without limit)

// Other state.
int abort_flag = -1;
int filter_setting = 1;
bool filter_effective = false;
int playback_key = 0;

using IntOfInt = int (*)(int);

// Timers serviced while waiting, in tenths of a second. Each keeps its own copy of the
// function: the list's array belongs to the hook layer, which replaces it on every change.
struct TimerFunction {
    IntOfInt function;
    int period;
    int remaining;
    int state; // 0 counting, 1 running, -1 stopped
    bool fired;
};
TimerFunction *timer_functions = nullptr;
int timer_function_count = 0;
int timeout_remaining = 0;
int timeout_state = -1;

using IntOfVoid = int (*)(void);

template <typename F> F hook(int type) { return reinterpret_cast<F>(sm_hook_function(type)); }

void ensure_tables()
{
    if (!tables_built)
        sm_keyopt_init();
}

bool stack_push(int key)
{
    if (stack_count == stack_capacity) {
        int capacity = stack_capacity + kStackGrowth;
        auto *grown = static_cast<int *>(sm_fmalloc(sizeof(int) * static_cast<size_t>(capacity)));
        if (!grown)
            return false;
        std::memcpy(grown, stack, sizeof(int) * static_cast<size_t>(stack_count));
        if (stack != stack_inline)
            sm_ffree(stack);
        stack = grown;
        stack_capacity = capacity;
    }
    stack[stack_count++] = key;
    return true;
}

int stack_pop() { return stack_count > 0 ? stack[--stack_count] : 0; }

int option_of(int key)
{
    ensure_tables();
    return key >= 0 && key < kCodes ? current_options[key] : 0;
}

// --- The device ---------------------------------------------------------------------------

int key_timeout_tenths() { return sm_video_byte(PI_VCAP_KEY_TIMEOUT, 0); }

// Whether the device has a character or key within `wait` tenths (-1: the read will block).
bool device_ready(int wait)
{
    device_blocking = false;
    if (replay >= 0 || lookahead)
        return true;
    if (wait == -1) {
        device_blocking = true;
        return true;
    }
    // The mouse driver is asked first: 1 an event is ready, 0 nothing is (this poll ends),
    // anything else leaves the question to the device.
    int mouse = sm_mouse_hook(MOUSE_REQ_READY, &wait);
    if (mouse == 0 || mouse == 1)
        return mouse == 1;
    // While the device waits, another thread (a Java native) may run runtime code.
    OsRuntimeWait waiting;
    if (key_device) {
        lookahead = key_device(wait);
        return lookahead != 0;
    }
    return pi_io_installed() && pi_io(PI_IO_WAIT, wait, nullptr) > 0;
}

// The next character or key of the device: 0 none, PI_IO_INPUT_ENDED when nothing can come.
int device_read(int mode)
{
    bool blocking = device_blocking;
    device_blocking = false;
    if (lookahead) {
        int key = lookahead;
        lookahead = 0;
        return key;
    }
    int key = sm_mouse_hook(MOUSE_REQ_READ, nullptr);
    if (key > 0)
        return key;
    key = 0;
    if (!key_device && !pi_io_installed())
        return PI_IO_INPUT_ENDED;
    {
        OsRuntimeWait waiting;
        if (key_device)
            key = key_device(blocking ? -1 : 0);
        else
            key = pi_io(mode == 1 ? PI_IO_READ_INPUT : PI_IO_READ, blocking ? -1 : 0, nullptr);
    }
    if (key == 0 && blocking)
        return PI_IO_INPUT_ENDED; // a read that had to wait for ever came back empty
    return key < 0 ? PI_IO_INPUT_ENDED : key; // PI_IO_ZERO_BYTE stays: the caller takes it
}

// --- Sequence translation -----------------------------------------------------------------

bool key_char_class(int c) { return (c & 0x60) && c != 127 && c != 255; }

void reset_windows()
{
    for (KeySet *set = sm_keyset_first(); set; set = set->next) {
        set->low = 0;
        set->high = set->count - 1;
        set->matched = 0;
    }
}

// 1 a key was pushed; 2 a sequence is open and a provisional key was pushed; 0 no key yet.
int translate(int c)
{
    if (!sm_keyset_first() || c > 255) {
        position = 0;
        return stack_push(c) ? 1 : 0;
    }
    if (position == 0) {
        if (key_char_class(c))
            return stack_push(c) ? 1 : 0;
        reset_windows();
        sequence_first = c;
        burst = false;
    }
    int match = 0;
    bool longer = false;
    for (KeySet *set = sm_keyset_first(); set; set = set->next) {
        if (!(set->flags & KEYSET_ACTIVE) || set->matched != position || set->count == 0 ||
            set->low > set->high)
            continue;
        const KeyTranslation *first = set->entries + set->low;
        const KeyTranslation *last = set->entries + set->high + 1;
        auto byte_at = [](const KeyTranslation &entry) {
            return static_cast<unsigned char>(entry.sequence[position]);
        };
        const KeyTranslation *low = std::partition_point(
            first, last, [&](const KeyTranslation &e) { return byte_at(e) < c; });
        const KeyTranslation *end = std::partition_point(
            low, last, [&](const KeyTranslation &e) { return byte_at(e) <= c; });
        if (low == end || byte_at(*low) != c)
            continue; // the set drops out of this sequence
        set->low = static_cast<int>(low - set->entries);
        set->high = static_cast<int>(end - set->entries) - 1;
        set->matched = position + 1;
        bool ends_here = position == kSequenceMax - 1 || low->sequence[position + 1] == 0;
        if (!ends_here) {
            longer = true;
        } else {
            if (!match)
                match = low->key;
            if (set->high > set->low && position < kSequenceMax - 1)
                longer = true;
        }
    }
    if (match || position == 0) {
        if (!match)
            match = c;
        if (replay >= 0) {
            // The replayed characters consumed so far belong to this match.
            int rest = pending_count - replay;
            std::memmove(pending, pending + replay, static_cast<size_t>(std::max(rest, 0)));
            pending_count = std::max(rest, 0);
            replay = pending_count > 0 ? 0 : -1;
        } else {
            pending_count = 0;
        }
        if (!stack_push(match)) {
            position = 0;
            return 0;
        }
        if (longer) {
            best_position = position;
            position++;
            best = match;
            return 2;
        }
        position = 0;
        return 1;
    }
    if (replay < 0 && pending_count < static_cast<int>(sizeof pending))
        pending[pending_count++] = static_cast<unsigned char>(c);
    if (longer && position < kSequenceMax - 1) {
        position++;
        return 0;
    }
    position = 0;
    // A terminal's escape sequence that the key file does not know (Ctrl-Up, Alt-1, another
    // terminal's F2) is not Esc and stray characters: it is dropped whole. A person's Esc then
    // a key comes with a pause between them, and stays the two keys.
    if (best && best_position == 0 && sequence_first == kEsc && burst && replay < 0 &&
        !(pending_count == 1 && c == kEsc)) {
        best = 0;
        return kUnknownSequence;
    }
    if (best) {
        int key = best;
        best = 0;
        if (pending_count > 0 && replay < 0)
            replay = 0;
        return stack_push(key) ? 1 : 0;
    }
    pending_count = 0;
    replay = -1;
    return 0;
}

// Whether the characters after an ESC make a whole escape sequence: CSI ("[", parameters,
// a final character; the Linux console's "[[" and a letter), SS3 ("O" and one character), or
// ESC and one character.
bool sequence_whole(const unsigned char *text, int count)
{
    if (count == 0)
        return false;
    if (text[0] == 'O')
        return count >= 2;
    if (text[0] != '[')
        return true;
    if (count >= 2 && text[1] == '[')
        return count >= 3;
    for (int i = 1; i < count; i++)
        if (text[i] < 0x20 || text[i] >= 0x40)
            return true; // the final character (or one that breaks the sequence off)
    return false;
}

// The rest of an unknown escape sequence, as far as it has arrived, is read and dropped with
// the bell. An ESC met on the way starts the next sequence.
void drop_unknown_sequence(int mode)
{
    unsigned char text[16];
    static_assert(sizeof text >= sizeof pending, "the sequence read so far fits");
    int count = std::clamp(pending_count, 0, static_cast<int>(sizeof pending));
    std::memcpy(text, pending, static_cast<size_t>(count));
    pending_count = 0;
    replay = -1;
    bool next_sequence = count > 0 && text[count - 1] == kEsc;
    while (!next_sequence && !sequence_whole(text, count) && count < static_cast<int>(sizeof text) &&
           device_ready(0)) {
        int c = device_read(mode);
        if (c <= 0 || c > 255)
            break;
        text[count++] = static_cast<unsigned char>(c);
        next_sequence = c == kEsc;
    }
    if (next_sequence) {
        pending[0] = kEsc;
        pending_count = 1;
        replay = 0;
    }
    sm_bel();
}

// --- Timers -------------------------------------------------------------------------------

int timeout_period()
{
    int count = -1;
    FuncEntry *entry = sm_install(SM_HOOK_TIMEOUT, nullptr, &count);
    return entry && entry->function ? entry->options : 0;
}

void arm_timers()
{
    if (timeout_state != 0) {
        int period = timeout_period();
        timeout_state = period > 0 ? 0 : -1;
        timeout_remaining = period;
    }
    for (int i = 0; i < timer_function_count; i++) {
        TimerFunction &timer = timer_functions[i];
        timer.fired = false;
        if (timer.state != 0) {
            timer.state = timer.period > 0 ? 0 : -1;
            timer.remaining = timer.period;
        }
    }
    field_timers_arm();
}

int min_wait(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

int next_wait(int wait)
{
    int result = wait;
    if (timeout_state == 0)
        result = min_wait(result, std::max(timeout_remaining, 0));
    for (int i = 0; i < timer_function_count; i++)
        if (timer_functions[i].state == 0)
            result = min_wait(result, std::max(timer_functions[i].remaining, 0));
    int field_wait = field_timers_next();
    if (field_wait >= 0)
        result = min_wait(result, field_wait);
    int milliseconds = 0;
    if (sm_timer_next(&milliseconds) == 0)
        result = min_wait(result, (std::max(milliseconds, 0) + 99) / 100);
    return result;
}

// Calls a timer-like function; its key is pushed, -1 stops it until the next arming. Answers
// whether a key was pushed.
bool take_timer_result(int result, int &state)
{
    if (result == -1) {
        state = -1;
        return false;
    }
    state = 0;
    return result != 0 && stack_push(result);
}

// Runs the timers after waiting `waited` tenths; answers the source that became ready.
int run_timers(int waited, int source)
{
    if (source != kNone) {
        for (int i = 0; i < timer_function_count; i++)
            if (timer_functions[i].fired)
                timer_functions[i].function(1);
        return source;
    }
    if (timeout_state == 0) {
        timeout_remaining -= waited;
        if (timeout_remaining <= 0) {
            timeout_state = 1;
            auto function = hook<IntOfVoid>(SM_HOOK_TIMEOUT);
            int result = function ? function() : -1;
            timeout_remaining = timeout_period();
            if (take_timer_result(result, timeout_state))
                source = kStack;
        }
    }
    for (int i = 0; i < timer_function_count; i++) {
        TimerFunction &timer = timer_functions[i];
        if (timer.state != 0)
            continue;
        timer.remaining -= waited;
        if (timer.remaining > 0)
            continue;
        timer.state = 1;
        int result = timer.function(0);
        timer.remaining = timer.period;
        timer.fired = true;
        if (take_timer_result(result, timer.state))
            source = kStack;
    }
    sm_timer_dispatch();
    field_timers_run(waited);
    return source;
}

// --- Sources ------------------------------------------------------------------------------

int source_ready(int first, int wait)
{
    if (first <= kAbort && abort_flag == 1)
        return kAbort;
    if (first <= kStack && stack_count > 0)
        return kStack;
    if (first <= kPlayback) {
        if (playback_key)
            return kPlayback;
        auto playback = hook<IntOfVoid>(SM_HOOK_PLAYBACK);
        if (filter_effective && playback) {
            bool ask = true;
            if (auto ready = hook<IntOfInt>(SM_HOOK_PLAYBACK_AVAIL)) {
                int answer = ready(wait);
                if (answer == 0)
                    return kNone;
                ask = answer == 1;
            }
            if (ask && (playback_key = playback()) != 0)
                return kPlayback;
        }
    }
    if (first <= kDevice && device_ready(wait))
        return kDevice;
    return kNone;
}

// Brings the display and the device's output up to date before a wait.
void repaint()
{
    // The field being typed in is kept in view: a terminal smaller than the form scrolls it, a
    // window system is asked to scroll the form. A cursor parked off the window (on a question
    // of the message line) stays there.
    if (sm_cur_screen && sm_cur_screen->cursor_row != 255)
        sm_viewport_follow_cursor(sm_cur_screen);
    sm_display_update();
    sm_mouse_hook(MOUSE_REQ_SHOW, nullptr);
    pi_io(PI_IO_FLUSH, 0, nullptr);
}

int key_poll(int first, int wait)
{
    int source = source_ready(first, 0);
    if (source != kNone || wait == 0)
        return source;
    arm_timers();
    wait_count++;
    for (;;) {
        repaint();
        int this_wait = next_wait(wait);
        unsigned int start = sm_timer_now();
        source = source_ready(first, this_wait);
        unsigned int elapsed = (sm_timer_now() - start) / 100;
        // A device that says nothing came has waited the time it was given.
        int waited = source != kNone ? static_cast<int>(elapsed)
                                     : std::max(static_cast<int>(elapsed), this_wait);
        source = run_timers(waited, source);
        if (source != kNone)
            return source;
        if (wait != -1) {
            wait -= std::max(waited, 1);
            if (wait <= 0)
                return kNone;
        }
    }
}

// Whether a key counts as new (it did not come back from the push-back stack).
int apply_filters(int key, bool is_new)
{
    SmScreen *screen = sm_cur_screen;
    // Menus take keys only outside stacked dialogs (or in the screen editor); a dialog with a
    // menu bar of its own takes its bar's keys.
    const bool menus_may_act = !screen || !(screen->flags & SCR_DIALOG) || (screen->flags & SCR_EDITING);
    if (sm_input_busy == 0 && (menus_may_act || sm_menu_bar_is_screens(screen)))
        key = sm_menu_key_filter(key);
    int option = option_of(key);
    SmMenuDriver driver = sm_menu_driver();
    const bool driver_ready = driver && sm_menu_state() == -1 && sm_charmenu_has_bar();
    if (key == MNBR && (option & EXECUTE)) {
        if (driver_ready && sm_input_busy == 0 && menus_may_act) {
            int *answer = driver(1, 0, nullptr);
            key = answer ? *answer : 0;
        } else if (sm_input_busy != 0 || !driver || !sm_charmenu_has_bar()) {
            key = 0;
        }
        is_new = true;
    } else if (key == POPUP_MENU) {
        if (driver_ready && sm_input_busy == 0 && menus_may_act) {
            int *answer = driver(8, 0, nullptr);
            key = answer ? *answer : 0;
        } else if (sm_input_busy == 0 && sm_menu_hook_installed() && pi_control_installed()) {
            pi_control(PI_CTL_POPUP_MENU, 0, nullptr);
            key = 0;
        } else if (!(sm_input_busy == 0 && driver && sm_charmenu_has_bar())) {
            key = 0;
        }
        is_new = true;
    }
    if ((key == SFTS && (option & EXECUTE)) || (key > 0 && (key & 0xe0ff) == 0x6005))
        sm_menu_softkey_key(key);
    if (key == SFTS && (option & EXECUTE)) {
        key = 0;
    } else if (key > 0 && (key & 0xe0ff) == 0x6005) {
        key -= 4; // SFT n reaches the application as PF n
        is_new = true;
    }
    if (key == 0)
        return 0;
    if (is_new) {
        if (auto change = hook<IntOfInt>(SM_HOOK_KEY_CHANGE))
            key = change(key);
        if (key == 0)
            return 0;
        if (filter_effective)
            if (auto record = hook<IntOfInt>(SM_HOOK_RECORD))
                record(key);
    }
    option = option_of(key);
    switch (key) {
    case INS:
        if (option & EXECUTE)
            sm_toggle_insert();
        break;
    case ADDM:
        if (option & EXECUTE)
            sm_toggle_addmode();
        break;
    case LP:
        if (option & EXECUTE)
            sm_local_print();
        break;
    case REFR:
        // The whole display again, at the terminal's size when that changed (the device sends
        // REFR itself after a resize and after the program was stopped and continued).
        if (option & EXECUTE)
            if (!sm_display_follow_terminal())
                sm_rescreen();
        break;
    case ABORT:
        if (abort_flag == -1)
            return 0;
        abort_flag = 1;
        return stack_push(ABORT) ? 1 : 0;
    default:
        break;
    }
    bool only_when_returned = key == INS || key == LP || key == REFR || key == SFTS ||
                              key == ADDM || key == DBUG;
    if (only_when_returned && !(option & RETURN))
        return 0;
    return stack_push(key) ? 1 : 0;
}

// 1 when a key was pushed on the stack.
int key_fetch(int source, int mode)
{
    int key = 0;
    bool is_new = true;
    switch (source) {
    case kAbort:
        return stack_push(ABORT) ? 1 : 0;
    case kStack:
        key = stack_pop();
        if (key == SM_KEY_DEFERRED_CLICK) {
            // A click queued while its field was being entered: it counts only while that
            // field is still the current one, and is then the click again.
            if (!sm_mouse_deferred_click_holds())
                return 0;
            key = MOUS;
        }
        is_new = false;
        break;
    case kPlayback:
        key = playback_key;
        playback_key = 0;
        break;
    case kDevice: {
        int c;
        if (replay >= 0) {
            c = pending[replay++];
            if (replay >= pending_count) {
                replay = -1;
                pending_count = 0;
            }
        } else {
            c = device_read(mode);
            if (c == PI_IO_INPUT_ENDED) {
                position = 0;
                return stack_push(ABORT) ? 1 : 0;
            }
            if (c == 0)
                return 0;
            if (c == PI_IO_ZERO_BYTE)
                c = 0; // a real zero byte: it begins a key sequence
        }
        int translated = translate(c);
        if (translated == kUnknownSequence) {
            drop_unknown_sequence(mode);
            return 0;
        }
        if (translated == 0)
            return 0;
        if (translated == 2) {
            int timeout = key_timeout_tenths();
            if (position == 1 && device_ready(0)) {
                burst = true; // the rest is there already: no time-out to wait
                stack_pop();
                return 0;
            }
            if (timeout > 0 && !device_ready(timeout)) {
                position = 0;
                best = 0;
            } else {
                stack_pop();
                return 0;
            }
        }
        key = stack_pop();
        break;
    }
    default:
        return 0;
    }
    if (source == kPlayback || source == kDevice) {
        // The mouse support works out the event behind a mouse key, and may drop or replace it.
        key = sm_mouse_hook(MOUSE_REQ_CLASSIFY, &key);
        // A click of the popup button opens the popup menu once the click itself was read:
        // POPUP_MENU goes beneath it. A presentation layer opens its popups itself.
        const bool popup = sm_mouse_take_popup_click();
        if (key == 0)
            return 0;
        if (popup && key == MOUS && (option_of(MOUS) & EXECUTE) && !pi_control_installed())
            stack_push(POPUP_MENU);
    }
    return apply_filters(key, is_new);
}

int key_wait(int wait, int mode)
{
    // A click is placed on what the display is to show, the menu bar included.
    sm_charmenu_show_bar();
    for (;;) {
        int source = key_poll(kAll, wait);
        if (source == kNone)
            return 0;
        if (key_fetch(source, mode))
            return 1;
    }
}

// Keys that edit or move within a field: the busy cursor stays off after them.
bool keeps_busy_cursor_off(int key)
{
    return key == BKSP || key == DELE || key == LARR || key == RARR || key == DARR || key == UARR ||
           key == INSL || key == DELL;
}

int read_key(int mode)
{
    // A busy status line says "ready" while the key is awaited; a busy cursor ends here.
    const int status = sm_status_flag();
    const bool was_busy = sm_busy_flag_set(0) != 0;
    if (status == -1)
        sm_status_flag_set(1);
    if (status == -1 || was_busy)
        sm_statline_refresh();
    while (!key_wait(-1, mode)) {
    }
    int key = stack_pop();
    read_count++;
    if (key >= 0 && key < 256)
        if (const unsigned char *table = sm_xlate_get(0))
            key = table[key];
    if (status == -1 || was_busy) {
        if (status == -1)
            sm_status_flag_set(status);
        sm_statline_refresh();
        if (!pi_control_installed())
            sm_m_flush();
        else if (key > 255 && !keeps_busy_cursor_off(key))
            sm_delay_cursor(2); // the work the key starts shows the busy cursor again
    }
    return key;
}

int keyfilter_notify(int setting) { return sm_keyfilter(setting); }

void timer_notify(const FuncEntry *entries, int count) { sm_timer_funcs_install(entries, count); }

// The key reader hears of hooks 7-9 and list 21 from sm_install.
struct RegisterFollowUps {
    RegisterFollowUps()
    {
        sm_install_keyfilter_notify(keyfilter_notify);
        sm_install_timer_notify(timer_notify);
    }
} register_follow_ups;

} // namespace

extern "C" {

SmKeyDevice sm_key_device(SmKeyDevice new_device)
{
    SmKeyDevice previous = key_device;
    key_device = new_device;
    lookahead = 0;
    return previous;
}

int sm_getkey(void) { return read_key(0); }

int sm_getkey_input(void) { return read_key(1); }

int sm_ungetkey(int key) { return stack_push(key) ? key : -1; }

int sm_keyhit(int interval) { return key_poll(kAll, interval) != kNone ? 1 : 0; }

long sm_key_wait_count(void) { return wait_count; }
long sm_key_read_count(void) { return read_count; }

void sm_key_reset(void)
{
    stack_count = 0;
    position = 0;
    pending_count = 0;
    replay = -1;
    best = 0;
    burst = false;
    wait_count++; // what was typed ahead is gone: the next key starts afresh
    lookahead = 0;
    playback_key = 0;
    sm_mouse_hook(MOUSE_REQ_RESET, nullptr);
    pi_io(PI_IO_RESET_INPUT, 0, nullptr);
}

int sm_keyopt_init(void)
{
    unsigned char *defaults = option_block;
    bool table = sm_video_string_length(PI_VCAP_CHAR_TABLE) > 0;
    for (int c = 0; c < kFirstNamed; c++) {
        if (table)
            defaults[c] = sm_video_byte(PI_VCAP_CHAR_TABLE, 2 * c + 1) ? EXECUTE : 0;
        else
            defaults[c] = c == 0 ? 0 : EXECUTE;
    }
    defaults[0x20] = 0x15; // the space
    std::memcpy(defaults + kFirstNamed, kNamedDefaults, kNamed);
    if (pushed_copy) {
        sm_ffree(pushed_copy);
        pushed_copy = nullptr;
    }
    current_options = option_block + kCodes;
    std::memcpy(current_options, defaults, kCodes);
    for (int i = 0; i < kNamed; i++) {
        remap_block[i] = static_cast<unsigned short>(kFirstNamed + i);
        remap_block[kNamed + i] = remap_block[i];
    }
    tables_built = true;
    return 0;
}

int sm_keyopt_push_defaults(void)
{
    ensure_tables();
    auto *copy = static_cast<unsigned char *>(sm_fmalloc(kCodes));
    if (!copy)
        return -1;
    std::memcpy(copy, option_block, kCodes);
    if (pushed_copy)
        sm_ffree(pushed_copy);
    pushed_copy = copy;
    current_options = copy;
    return 0;
}

void sm_keyopt_free_current(void)
{
    if (pushed_copy && current_options == pushed_copy)
        current_options = option_block + kCodes;
    sm_ffree(pushed_copy);
    pushed_copy = nullptr;
}

unsigned char *sm_keyopt_current(void)
{
    ensure_tables();
    return current_options;
}

void sm_keyopt_set_current(unsigned char *table)
{
    current_options = table ? table : option_block + kCodes;
}

int sm_keyoption(int key, int mode, int value)
{
    ensure_tables();
    if (key < 0 || key >= kCodes)
        return -1;
    unsigned char &option = current_options[key];
    switch (mode) {
    case KEY_ROUTING: {
        int previous = option & KEY_ROUTE_BITS;
        if (value >= 0)
            option = static_cast<unsigned char>((option & ~KEY_ROUTE_BITS) | (value & KEY_ROUTE_BITS));
        return previous;
    }
    case KEY_GROUP: {
        int previous = option & 0xfc;
        option = static_cast<unsigned char>((option & KEY_ROUTE_BITS) | (value & 0xfc));
        return previous;
    }
    case KEY_XLATE: {
        if (key < kFirstNamed)
            return -1;
        unsigned short &entry = remap_block[kNamed + key - kFirstNamed];
        int previous = entry;
        entry = static_cast<unsigned short>(value);
        return previous;
    }
    default:
        return -1;
    }
}

int sm_key_option_byte(int key) { return option_of(key); }

int sm_key_remap(int key)
{
    ensure_tables();
    if (key < kFirstNamed || key >= kCodes)
        return key;
    return remap_block[kNamed + key - kFirstNamed];
}

int sm_isabort(int value)
{
    int previous = abort_flag;
    if (value != -2)
        abort_flag = value;
    return previous;
}

int sm_keyfilter(int setting)
{
    int previous = filter_setting;
    if (setting >= 0)
        filter_setting = setting;
    filter_effective = filter_setting && (sm_hook_function(SM_HOOK_PLAYBACK) ||
                                          sm_hook_function(SM_HOOK_RECORD) ||
                                          sm_hook_function(SM_HOOK_PLAYBACK_AVAIL));
    return previous;
}

void sm_timer_funcs_install(const FuncEntry *entries, int count)
{
    sm_ffree(timer_functions);
    timer_functions = nullptr;
    timer_function_count = 0;
    if (!entries || count <= 0)
        return;
    auto *made = static_cast<TimerFunction *>(
        sm_zalloc(sizeof(TimerFunction) * static_cast<size_t>(count)));
    if (!made)
        return;
    int n = 0;
    for (int i = 0; i < count; i++) {
        const FuncEntry &entry = entries[i];
        if (!entry.function)
            continue;
        int interval = entry.interval | (entry.argument_mask << 8);
        char unit = entry.name ? entry.name[0] : '\0';
        int period = unit == 's' ? interval * 10 : unit == 'm' ? interval * 600 : interval;
        made[n++] = TimerFunction{reinterpret_cast<IntOfInt>(entry.function), period, period, -1, false};
    }
    timer_functions = made;
    timer_function_count = n;
}

// The button flags live in the mouse layer's record; this is their bit-mask view.
int sm_mouse_buttons(void)
{
    int flags = 0;
    for (int i = 0; i < SM_MOUSE_BUTTON_FLAGS; i++)
        if (sm_mouse.buttons[i])
            flags |= 1 << i;
    return flags;
}

void sm_mouse_buttons_set(int flags)
{
    for (int i = 0; i < SM_MOUSE_BUTTON_FLAGS; i++)
        sm_mouse.buttons[i] = (flags >> i) & 1;
}

} // extern "C"

void sm_keys_forget(void)
{
    sm_key_reset();
    tables_built = false;
    sm_keyopt_init();
    abort_flag = -1;
    filter_setting = 1;
    sm_keyfilter(-1);
    sm_timer_funcs_install(nullptr, 0);
    field_timers_forget();
    timeout_state = -1;
    sm_input_busy = 0;
    key_device = nullptr;
}
