// The input queue and its packets (see pi_inq.h).
//
// The queue is a ring of 16-bit words with one slot always empty. It grows by 256 words when a
// put finds it full: the words from the read index to the end move 256 places up, so unread
// words keep their order across the wrap. A put that cannot grow leaves the queue unchanged, and
// a producer that cannot put its whole packet takes back the words it put: a packet is never
// left half in the queue. Window ids and other 32-bit values travel as two words, high first.
#include "present/input/pi_inq.h"

#include "present/objects/pi_array.h"
#include "present/sync/pi_changes.h"
#include "present/input/pi_keyfilter.h"
#include "present/core/pi_screens.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_setup.h"

#include <cstdarg>
#include <cstring>
#include <string>

PiInputQueue pi_input_queue;

namespace {

constexpr int kGrowth = 256;
int suppress_select;
bool growth_fails;

PiInputQueue &q = pi_input_queue;

int high_word(std::int32_t value) { return static_cast<int>((static_cast<std::uint32_t>(value) >> 16) & 0xffff); }
int low_word(std::int32_t value) { return static_cast<int>(static_cast<std::uint32_t>(value) & 0xffff); }
std::int32_t join(int high, int low)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(high & 0xffff) << 16) |
                                     static_cast<std::uint32_t>(low & 0xffff));
}

std::int32_t window_id_of(const SmScreen *screen) { return screen ? screen->window_id : 0; }

bool grow()
{
    const std::int32_t capacity = q.capacity + kGrowth;
    if (growth_fails)
        return false;
    auto *words = static_cast<std::uint16_t *>(sm_fmalloc(sizeof(std::uint16_t) * static_cast<size_t>(capacity)));
    if (!words)
        return false;
    if (q.words) {
        std::memcpy(words, q.words, sizeof(std::uint16_t) * static_cast<size_t>(q.read));
        std::memcpy(words + q.read + kGrowth, q.words + q.read,
                    sizeof(std::uint16_t) * static_cast<size_t>(q.capacity - q.read));
        sm_ffree(q.words);
    } else {
        q.read = -1;
    }
    q.words = words;
    q.capacity = capacity;
    q.read += kGrowth;
    return true;
}

// Makes room for n more words at once, so that a packet is put whole or not at all and a
// failure leaves every byte of the queue as it was. The waiting words keep their order.
bool reserve(int n)
{
    const int room = q.capacity > 0 ? q.capacity - 1 - pi_inq_count() : 0;
    if (room >= n)
        return true;
    if (growth_fails)
        return false;
    const int steps = (n - room + kGrowth - 1) / kGrowth;
    const std::int32_t capacity = q.capacity + steps * kGrowth;
    auto *words = static_cast<std::uint16_t *>(sm_fmalloc(sizeof(std::uint16_t) * static_cast<size_t>(capacity)));
    if (!words)
        return false;
    const int waiting = pi_inq_count();
    for (int i = 1; i <= waiting; i++)
        words[i] = q.words[(q.read + i) % q.capacity];
    sm_ffree(q.words);
    q.words = words;
    q.capacity = capacity;
    q.read = 0;
    q.write = waiting;
    return true;
}

// Puts words given as a list; all or nothing.
int put_list(std::initializer_list<int> words)
{
    if (!reserve(static_cast<int>(words.size())))
        return -1;
    int put = 0;
    for (int word : words) {
        if (pi_inq_put(word) != 0) {
            pi_inq_unput(put);
            return -1;
        }
        put++;
    }
    return 0;
}

// The words after a header, taken only when all wait.
bool take(int n, int *out)
{
    if (pi_inq_count() < n)
        return false;
    for (int i = 0; i < n; i++)
        out[i] = pi_inq_get();
    return true;
}

// Whether a control string can reach a command: a "!" string, or a call string whose targets
// hold one.
bool reaches_command(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    return *p == '!' || (*p == '^' && std::strchr(p, '!'));
}

bool outside_commands_allowed()
{
    const char *value = sm_getenv("SMEXTCMDS");
    return value && (*value == 'y' || *value == 'Y' || *value == 't' || *value == 'T' || *value == '1');
}

} // namespace

int pi_inq_count()
{
    int n = q.write - q.read;
    return n < 0 ? n + q.capacity : n;
}

int pi_inq_put(int word)
{
    const std::int32_t old_write = q.write;
    q.write = q.write + 1 >= q.capacity ? 0 : q.write + 1;
    if (q.write == q.read && !grow()) {
        q.write = old_write;
        return -1;
    }
    q.words[q.write] = static_cast<std::uint16_t>(word);
    return 0;
}

int pi_inq_peek()
{
    if (q.read == q.write)
        return 0;
    return q.words[q.read + 1 >= q.capacity ? 0 : q.read + 1];
}

int pi_inq_get()
{
    if (q.read == q.write)
        return 0;
    q.read = q.read + 1 >= q.capacity ? 0 : q.read + 1;
    return q.words[q.read];
}

int pi_inq_unput(int n)
{
    for (int i = 0; i < n; i++) {
        if (q.read == q.write)
            return -1;
        q.write = q.write == 0 ? q.capacity - 1 : q.write - 1;
    }
    return 0;
}

void pi_inq_reset()
{
    q.read = q.write = 0;
    pi_keychg_reset(); // a paste cut off here must not hold insert mode
}

void pi_inq_release()
{
    sm_ffree(q.words);
    q = PiInputQueue{};
    suppress_select = 0;
    growth_fails = false;
}

int pi_inq_put_words(int n, ...)
{
    if (!reserve(n))
        return -1;
    va_list words;
    va_start(words, n);
    int put = 0;
    for (; put < n; put++)
        if (pi_inq_put(va_arg(words, int)) != 0)
            break;
    va_end(words);
    if (put == n)
        return 0;
    pi_inq_unput(put);
    return -1;
}

int pi_inq_get_words(int n, ...)
{
    if (pi_inq_count() < n)
        return -1;
    va_list targets;
    va_start(targets, n);
    for (int i = 0; i < n; i++)
        *va_arg(targets, int *) = pi_inq_get();
    va_end(targets);
    return 0;
}

int pi_inq_put_chars(const char *text, int length)
{
    if (!reserve(length))
        return -1;
    for (int i = 0; i < length; i++)
        if (pi_inq_put(static_cast<unsigned char>(text[i])) != 0) {
            pi_inq_unput(i);
            return -1;
        }
    return 0;
}

int pi_inq_put_array(const std::int32_t *values, int n)
{
    if (!reserve(n))
        return -1;
    for (int i = 0; i < n; i++)
        if (pi_inq_put(values[i]) != 0) {
            pi_inq_unput(i);
            return -1;
        }
    return 0;
}

void pi_inq_fail_growth(bool fail) { growth_fails = fail; }

int pi_inq_suppress_select(int on)
{
    int previous = suppress_select;
    suppress_select = on ? 1 : 0;
    return previous;
}

// --- Producers ----------------------------------------------------------------------------

int pi_put_pkt_4128() { return pi_inq_put(PI_PKT_PASTE_BEGIN); }
int pi_put_pkt_4129() { return pi_inq_put(PI_PKT_PASTE_END); }
int pi_put_pkt_4133() { return pi_inq_put(PI_PKT_PASTE_NEWLINE); }
int pi_put_pkt_4136() { return pi_inq_put(PI_PKT_INSERT_ON); }
int pi_put_pkt_4139() { return pi_inq_put(PI_PKT_INSERT_OFF); }

int pi_put_pkt_4130(SmScreen *screen, int field, std::int32_t value, int mode)
{
    const std::int32_t id = window_id_of(screen);
    return put_list({PI_PKT_SCROLL, high_word(id), low_word(id), field, high_word(value), low_word(value), mode});
}

int pi_put_pkt_4131_at(SmScreen *screen, int field, int occurrence, int value)
{
    const std::int32_t id = window_id_of(screen);
    return put_list({PI_PKT_GOTO, high_word(id), low_word(id), field, occurrence, value});
}

int pi_put_pkt_4132(SmScreen *screen)
{
    if (suppress_select)
        return 0;
    const std::int32_t id = window_id_of(screen);
    return put_list({PI_PKT_SELECT_WINDOW, high_word(id), low_word(id)});
}

int pi_put_pkt_4134(SmScreen *screen, int field, int occurrence, const char *text)
{
    const std::int32_t id = window_id_of(screen);
    const int length = text ? static_cast<int>(std::strlen(text)) : 0;
    if (length > 0xffff || !reserve(6 + length))
        return -1;
    // The text was typed into a window: which window is active is for the window system to say.
    if (PiControlHook hook = pi_get_control_hook())
        hook(PI_CTL_ACTIVATION_RESET, 0, nullptr);
    if (put_list({PI_PKT_PUT_TEXT, high_word(id), low_word(id), field, occurrence, length}) != 0)
        return -1;
    if (pi_inq_put_chars(text, length) != 0) {
        pi_inq_unput(6);
        return -1;
    }
    // The window shows what was typed until the screen manager has taken it: the whole text is
    // sent again at the next synchronisation, whatever the field then holds.
    pi_obj_refresh_text(pi_obj_of_elem(pi_screen_field(screen, field)), occurrence);
    return 0;
}

int pi_put_pkt_4135(SmScreen *screen, int field, int occurrence)
{
    const std::int32_t id = window_id_of(screen);
    return put_list({PI_PKT_CHOOSE, high_word(id), low_word(id), field, occurrence});
}

int pi_pkt_4137_refused(const char *text, int origin)
{
    return origin != PI_ORIGIN_OWN && text && reaches_command(text) && !outside_commands_allowed() ? 1 : 0;
}

int pi_put_pkt_4137(const char *text, int origin)
{
    if (!text)
        text = "";
    if (origin != PI_ORIGIN_OWN && reaches_command(text) && !outside_commands_allowed()) {
        // Another program's execute request must not run commands on this machine unless the
        // installation says so.
        sm_quiet_err((std::string("A command sent by another program was refused: ") + text).c_str());
        return -3;
    }
    const int length = static_cast<int>(std::strlen(text));
    if (length > 0xffff || !reserve(2 + length))
        return -1; // the length travels in one word
    if (put_list({PI_PKT_CONTROL_STRING, length}) != 0)
        return -1;
    if (pi_inq_put_chars(text, length) != 0) {
        pi_inq_unput(2);
        return -1;
    }
    return 0;
}

namespace {

// A list or grid of a window the user cannot be working in is not acted on.
int put_current_window_field(int code, SmScreen *screen, int field)
{
    SmScreen *current = pi_current_screen();
    if (!screen || (screen != current && !pi_screens_stacked_together(screen, current)))
        return -1;
    const std::int32_t id = window_id_of(screen);
    return put_list({code, high_word(id), low_word(id), field});
}

} // namespace

int pi_put_pkt_4140(SmScreen *screen, int field) { return put_current_window_field(PI_PKT_LIST_SELECTION, screen, field); }

int pi_put_pkt_4144_at(SmScreen *screen, int field) { return put_current_window_field(PI_PKT_GRID_SORT, screen, field); }

// --- Readers ------------------------------------------------------------------------------

int pi_get_pkt_window(std::int32_t *window_id)
{
    int words[2];
    if (!take(2, words))
        return -1;
    *window_id = join(words[0], words[1]);
    return 0;
}

int pi_get_pkt_4130(std::int32_t *window_id, int *field, std::int32_t *value, int *mode)
{
    int words[6];
    if (!take(6, words))
        return -1;
    *window_id = join(words[0], words[1]);
    *field = words[2];
    *value = join(words[3], words[4]);
    *mode = words[5];
    return 0;
}

int pi_get_pkt_4131(std::int32_t *window_id, int *field, int *occurrence, int *value)
{
    int words[5];
    if (!take(5, words))
        return -1;
    *window_id = join(words[0], words[1]);
    *field = words[2];
    *occurrence = words[3];
    *value = words[4];
    return 0;
}

int pi_get_pkt_4135(std::int32_t *window_id, int *field, int *occurrence)
{
    int words[4];
    if (!take(4, words))
        return -1;
    *window_id = join(words[0], words[1]);
    *field = words[2];
    *occurrence = words[3];
    return 0;
}

int pi_get_pkt_window_word(std::int32_t *window_id, int *word)
{
    int words[3];
    if (!take(3, words))
        return -1;
    *window_id = join(words[0], words[1]);
    *word = words[2];
    return 0;
}

int pi_get_pkt_4134(std::int32_t *window_id, int *field, int *occurrence, int *length)
{
    int words[5];
    if (!take(5, words))
        return -1;
    *window_id = join(words[0], words[1]);
    *field = words[2];
    *occurrence = words[3];
    *length = words[4];
    return 0;
}

int pi_get_pkt_chars(int length, char *buffer, int limit)
{
    if (pi_inq_count() < length)
        return -1;
    int kept = 0;
    for (int i = 0; i < length; i++) {
        int c = pi_inq_get();
        if (buffer && kept < limit - 1)
            buffer[kept++] = static_cast<char>(c & 0xff);
    }
    if (buffer && limit > 0)
        buffer[kept] = '\0';
    return kept;
}

char *pi_get_pkt_4137()
{
    if (pi_inq_count() < 1)
        return nullptr;
    const int length = pi_inq_peek();
    if (pi_inq_count() < 1 + length)
        return nullptr;
    pi_inq_get();
    auto *text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
    pi_get_pkt_chars(length, text, text ? length + 1 : 0);
    return text;
}
