// The display-line formatter (see sm_fmtline.h).
//
// Source characters pass through a 256-character look-ahead ring so that the formatter can
// give characters back: the rest of an escape that turned out to be plain text, the action it
// peeked at to decide on a word break, and the cut word itself when it breaks the line. Ring
// positions are kept as running counts and used modulo 256; a position can be returned to only
// while the ring still holds everything read since, so a break point further back than the
// ring reaches is given up (the line is cut at the width instead of at a stale position).
//
// The state is allocated on first use and kept for the life of the process.
#include "vnt/sm_fmtline.h"

#include <cstring>

#include "manager/messages/msgline_keys.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

struct SmFmtState {
    SmLineRequest *request;
    unsigned char ring[256];
    unsigned int filled;   // characters put into the ring (running count, used modulo 256)
    unsigned int position; // characters taken from it (running count, used modulo 256)
    bool at_end;           // the read callback answered the end; it is not called again
    int ch;                // the character of the last character action
    char label[16];        // the key name of the last %K escape, as written
    const char *label_text;
    LogicalKey key;
    int flags;
    int level;
    // Of the last action: characters taken from the source, and those counted for the cell.
    int taken;
    int counted;
    unsigned char cell_bits;
    unsigned int attr_before; // the attribute before the last %A change
    bool peeking;             // classifying ahead: leave the per-cell arrays alone
};

namespace {

constexpr unsigned int kRingSize = 256;
constexpr int kMaxKeyName = 6;

SmFmtState *g_state = nullptr;

void give_back(SmFmtState *state, int count)
{
    state->position -= static_cast<unsigned int>(count);
}

// True while the ring still holds every character read since the running position `mark`.
bool can_return_to(const SmFmtState *state, unsigned int mark)
{
    return state->filled - mark <= kRingSize;
}

bool is_hex(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(int c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

int tab_width()
{
    return sm_option(WWTAB, SM_OPTION_QUERY);
}

int read_text(SmFmtState *state)
{
    // The request is the first member of SmFmtText.
    auto *source = reinterpret_cast<SmFmtText *>(sm_fmtline_request(state));
    if (!source->text || !source->text[source->position])
        return 0;
    return static_cast<unsigned char>(source->text[source->position++]);
}

} // namespace

extern "C" {

SmLineRequest *sm_fmtline_request(SmFmtState *state)
{
    return state ? state->request : nullptr;
}

int sm_fmtline_getc(SmFmtState *state)
{
    if (state->position != state->filled)
        return state->ring[state->position++ % kRingSize];
    if (state->at_end)
        return 0;
    int c = state->request->read ? state->request->read(state) : 0;
    if (c <= 0 || (c & 0xff) == 0) {
        state->at_end = true;
        return 0;
    }
    state->ring[state->filled++ % kRingSize] = static_cast<unsigned char>(c);
    state->position = state->filled;
    return c & 0xff;
}

int sm_fmtline_number(SmFmtState *state)
{
    int value = 0, digits = 0;
    int c = sm_fmtline_getc(state);
    while (digits < 4 && is_hex(c)) {
        value = value * 16 + hex_value(c);
        digits++;
        state->taken++;
        c = sm_fmtline_getc(state);
    }
    if (c == ';' && digits > 0)
        state->taken++;
    else if (c != 0)
        give_back(state, 1);
    return digits > 0 ? value : -1;
}

int sm_fmtline_attr(SmFmtState *state)
{
    char name[kMaxKeyName + 1];
    int length = 0;
    while (length < kMaxKeyName) {
        int c = sm_fmtline_getc(state);
        if (c == 0)
            break;
        name[length++] = static_cast<char>(c);
    }
    name[length] = '\0';
    if (length == 0)
        return -1;

    const char *cursor = name;
    LogicalKey key = sm_keyname_parse(&cursor);
    if (key < 0) {
        // Only the first character is used (as plain text); the rest is read again.
        give_back(state, length - 1);
        state->taken++;
        state->ch = static_cast<unsigned char>(name[0]);
        return -2;
    }
    int used = static_cast<int>(cursor - name);
    std::memcpy(state->label, name, static_cast<size_t>(used));
    state->label[used] = '\0';
    if (used < length && name[used] == ';')
        used++;
    give_back(state, length - used);
    state->taken += used;
    state->key = key;
    const char *top = sm_keytop_label(key);
    state->label_text = top ? top : state->label;
    return key;
}

int sm_fmtline_next(SmFmtState *state)
{
    SmLineRequest *request = state->request;
    state->taken = 0;
    state->cell_bits = 0;
    int action = SM_FMT_ACT_CHAR;
    int c = sm_fmtline_getc(state);
    state->ch = c;
    if (c == 0)
        return SM_FMT_ACT_END;
    state->taken = 1;

    if (c == '\t') {
        if (state->flags & SM_FMT_TABS) {
            action = SM_FMT_ACT_TAB;
            state->cell_bits = SM_FMT_CELL_TAB;
        }
    } else if (c == '\n' || c == '\r') {
        if (state->flags & (c == '\n' ? SM_FMT_NL_ENDS : SM_FMT_CR_ENDS)) {
            action = SM_FMT_ACT_LINE_END;
            state->cell_bits = SM_FMT_CELL_LINE_END;
        }
    } else if (c == ' ') {
        action = SM_FMT_ACT_BLANK;
    } else if (c == '%' && state->level > 0) {
        int d = sm_fmtline_getc(state);
        if (d == '%') {
            state->taken = 2;
        } else if (d == 'A') {
            state->taken = 2;
            int value = sm_fmtline_number(state);
            if (value < 0) {
                give_back(state, 1); // "%A" without a digit: a plain "%", then "A..." again
                state->taken = 1;
            } else {
                // The escape's characters are not counted for any cell.
                state->counted = 0;
                unsigned int attr = static_cast<unsigned int>(value ? value : 7) & request->attr_mask;
                if (attr == request->attr)
                    return SM_FMT_ACT_NOTHING;
                state->attr_before = request->attr;
                request->attr = attr;
                return SM_FMT_ACT_ATTR;
            }
        } else if (d == 'K') {
            state->taken = 2;
            int key = sm_fmtline_attr(state);
            if (key >= 0)
                action = SM_FMT_ACT_INSERT;
            else if (key == -1) {
                give_back(state, 1); // "%K" at the end of the text: a plain "%"
                state->taken = 1;
                state->ch = '%';
            }
        } else if (d == 'N') {
            state->taken = 2;
            action = SM_FMT_ACT_LINE_END;
            state->cell_bits = SM_FMT_CELL_LINE_END;
        } else if (d != 0) {
            give_back(state, 1); // a plain "%"; the next character is read again
        }
    }

    state->counted = state->taken;
    if (!state->peeking && request->column >= 0 && request->column < request->width) {
        int cell = request->column;
        if (request->counts) {
            int sum = request->counts[cell] + state->counted;
            request->counts[cell] = static_cast<unsigned char>(sum > 255 ? 255 : sum);
        }
        if (request->cell_flags)
            request->cell_flags[cell] |= static_cast<unsigned char>(SM_FMT_CELL_SOURCE | state->cell_bits);
    }
    return action;
}

int sm_format_line(SmLineRequest *request)
{
    if (!request || !request->chars || !request->attrs)
        return SM_FMT_DONE;
    if (!g_state) {
        g_state = static_cast<SmFmtState *>(sm_zalloc(sizeof(SmFmtState)));
        if (!g_state)
            return SM_FMT_DONE;
    }
    SmFmtState *state = g_state;
    state->request = request;
    state->flags = request->flags;
    state->level = request->flags & SM_FMT_ESC_LEVEL;
    state->peeking = false;
    if (!(request->flags & SM_FMT_CONTINUE)) {
        state->filled = state->position = 0;
        state->at_end = false;
    }

    request->attr &= request->attr_mask;
    unsigned int fill = request->fill_attr & request->attr_mask;
    const int start = request->column < 0 ? 0 : request->column;
    const int width = request->width;
    int &col = request->column;
    col = start;
    auto put = [&](int c, unsigned int attr) {
        request->chars[col] = static_cast<char>(c);
        request->attrs[col] = attr;
        col++;
    };

    bool attr_blank_written = false;
    if (state->level > 0 && (request->flags & SM_FMT_ATTR_BLANK) && col < width &&
        request->attr != (fill ? fill : request->attr)) {
        put(' ', request->attr);
        attr_blank_written = true;
    }

    bool ended = false, line_end = false, last_was_char = false;
    int break_col = -1;
    unsigned int break_position = 0;
    unsigned int break_attr = request->attr;
    auto mark_break = [&]() {
        break_col = col;
        break_position = state->position;
        break_attr = request->attr;
    };

    while (col < width && !ended) {
        int action = sm_fmtline_next(state);
        last_was_char = false;
        switch (action) {
        case SM_FMT_ACT_NOTHING:
            break;
        case SM_FMT_ACT_CHAR:
            put(state->ch, request->attr);
            attr_blank_written = false;
            last_was_char = true;
            break;
        case SM_FMT_ACT_BLANK:
            // An attribute-change blank just written stands for this blank.
            if (!attr_blank_written)
                put(' ', request->attr);
            attr_blank_written = false;
            mark_break();
            break;
        case SM_FMT_ACT_TAB: {
            int tw = tab_width();
            if (tw > 0) {
                int stop = start + ((col - start) / tw + 1) * tw;
                while (col < stop && col < width)
                    put(' ', request->attr);
            }
            attr_blank_written = false;
            mark_break();
            break;
        }
        case SM_FMT_ACT_INSERT: {
            int length = static_cast<int>(std::strlen(state->label_text));
            int fit = length < width - col ? length : width - col;
            if (state->level == 1 && fit > 0)
                sm_msgline_key_spot(col, state->key, col, col + fit - 1);
            for (int i = 0; i < fit; i++)
                put(static_cast<unsigned char>(state->label_text[i]), request->attr);
            attr_blank_written = false;
            break;
        }
        case SM_FMT_ACT_ATTR:
            if (request->flags & SM_FMT_ATTR_BLANK) {
                if (width - col == 1) {
                    // No room for the change and a character after it: the escape waits for
                    // the next line.
                    give_back(state, state->taken);
                    request->attr = state->attr_before;
                    ended = true;
                } else {
                    put(' ', request->attr);
                    attr_blank_written = true;
                }
            }
            break;
        case SM_FMT_ACT_LINE_END:
            mark_break();
            put(' ', request->attr);
            line_end = ended = true;
            break;
        default: // SM_FMT_ACT_END
            ended = true;
            break;
        }
    }

    // Word wrap: a line that filled up on a character inside a word is cut back to its last
    // break point, so that the word starts the next line. A word that ends exactly at the width
    // keeps its place, and the blank after it is taken onto this line (it needs no cell): the next
    // line starts with the next word, not with that blank. The message line never wraps.
    if (!ended && last_was_char && state->level != 1) {
        unsigned int attr = request->attr;
        const bool was_at_end = state->at_end;
        state->peeking = true;
        int next = sm_fmtline_next(state);
        state->peeking = false;
        request->attr = attr;
        if (next != SM_FMT_ACT_BLANK)
            give_back(state, state->taken);
        // A line without a break point has not read the end of its text yet: the next call
        // meets it, as it does after a line that only fills up.
        if (next == SM_FMT_ACT_END && break_col < 0)
            state->at_end = was_at_end;
        if (next == SM_FMT_ACT_CHAR && break_col >= 0 && can_return_to(state, break_position)) {
            for (int cell = break_col; cell < col; cell++) {
                if (request->counts)
                    request->counts[cell] = 0;
                if (request->cell_flags)
                    request->cell_flags[cell] = 0;
            }
            col = break_col;
            request->attr = break_col > start ? request->attrs[break_col - 1] : break_attr;
            state->position = break_position;
        }
    }

    request->remaining = static_cast<int>(state->filled - state->position);
    unsigned int fill_with = fill ? fill : request->attr;
    for (int cell = col; cell < width; cell++) {
        request->chars[cell] = ' ';
        request->attrs[cell] = fill_with;
    }
    if (line_end)
        return SM_FMT_LINE_END;
    return state->at_end && request->remaining == 0 ? SM_FMT_DONE : SM_FMT_MORE;
}

void sm_fmtline_text_source(SmFmtText *source, const char *text)
{
    if (!source)
        return;
    source->request.read = read_text;
    source->text = text;
    source->position = 0;
}

} // extern "C"
