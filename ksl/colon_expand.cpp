// Colon expansion, as far as the screen objects need it: the scan with its escapes and its
// right-to-left order, and references to fields of the current screen by name or "#n", with an
// optional occurrence subscript "[n]" and the "*" rescan prefix. The full reference grammar of
// the expression evaluator (qualifiers, variables, properties, substrings) takes over the
// expander when it exists; the scan and its answers stay.
#include "ksl/colon_expand.h"

#include "manager/window_stack.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"

#include <cstring>
#include <string>

namespace {

constexpr int SM_FNUM = 32776;
constexpr int SM_MISSPARENS = 32890;

bool name_char(unsigned char c)
{
    if (c == '$' || c == '.' || c == '_')
        return true;
    return c > ' ' && !sm_ispunct(c) && c != 0x7f;
}

// The text of one element, trimmed as a left- or right-justified field reads.
std::string element_text(const SmElement &element)
{
    int length = widget_data_length(element.widget);
    std::string text(element.data ? element.data : "", element.data ? length : 0);
    bool right = (element.bits[2] & 0x40) != 0;
    std::size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    if (right) {
        std::size_t begin = text.find_first_not_of(' ');
        text.erase(0, begin == std::string::npos ? text.size() : begin);
    }
    return text;
}

struct Expansion {
    std::string replacement;
    int consumed = 0;     // characters from the colon on that the replacement replaces
    bool rescan = false;  // "*": expand references inside the value too
    int error_offset = 0; // from the colon
};

// Parses and fetches the reference at text[colon].
int expand_one(const char *colon, Expansion &out)
{
    const char *p = colon + 1;
    bool bracketed = false;
    int hook_prefixes = 0;
    for (;; p++) {
        if (*p == '*') {
            out.rescan = true;
        } else if (*p == '+' || *p == '=') {
            if (++hook_prefixes > 1) {
                out.error_offset = static_cast<int>(p - colon);
                return SM_FNUM;
            }
        } else if (*p == '(') {
            bracketed = true;
            p++;
            break;
        } else {
            break;
        }
    }
    if (!*p) {
        out.error_offset = static_cast<int>(p - colon);
        return SM_FNUM;
    }
    SmScreen *screen = sm_cur_screen;
    SmWidget *widget = nullptr;
    const char *name_at = p;
    if (*p == '#') {
        const char *digits = p + 1;
        int field = 0;
        while (*digits >= '0' && *digits <= '9' && field < 100000)
            field = field * 10 + (*digits++ - '0');
        if (digits == p + 1) {
            out.error_offset = static_cast<int>(p - colon);
            return SM_FNUM;
        }
        widget = screen_widget_of_field(screen, field);
        p = digits;
    } else {
        int length = ksl_name_length(p);
        if (length == 0) {
            out.error_offset = static_cast<int>(p - colon);
            return SM_FNUM;
        }
        std::string name(p, static_cast<std::size_t>(length));
        void *object = screen_find_object(name.c_str(), screen);
        if (object && obj_kind(object) == SM_OBJ_WIDGET)
            widget = static_cast<SmWidget *>(object);
        p += length;
    }
    int occurrence = 0;
    if (*p == '[') {
        const char *digits = p + 1;
        while (*digits == ' ')
            digits++;
        while (*digits >= '0' && *digits <= '9' && occurrence < 100000)
            occurrence = occurrence * 10 + (*digits++ - '0');
        while (*digits == ' ')
            digits++;
        if (*digits != ']' || occurrence < 1) {
            out.error_offset = static_cast<int>(digits - colon);
            return SM_FNUM;
        }
        p = digits + 1;
    }
    if (!widget) {
        out.error_offset = static_cast<int>(name_at - colon);
        return SM_FNUM;
    }
    if (bracketed) {
        if (*p != ')') {
            out.error_offset = static_cast<int>(p - colon);
            return SM_MISSPARENS;
        }
        p++;
    }
    out.consumed = static_cast<int>(p - colon);
    out.replacement.clear();
    int first = occurrence ? occurrence : 1;
    int last = occurrence ? occurrence : widget->element_count;
    for (int k = first; k <= last && k <= widget->element_count; k++) {
        std::string piece = element_text(widget->first[k - 1]);
        if (piece.empty())
            continue;
        out.replacement += piece;
        out.replacement += ' ';
    }
    if (!out.replacement.empty())
        out.replacement.pop_back();
    return 0;
}

} // namespace

extern "C" {

int ksl_name_length(const char *text)
{
    if (!text)
        return 0;
    int length = 0;
    while (name_char(static_cast<unsigned char>(text[length])))
        length++;
    return length;
}

int colon_expand_range(char **out, const char *text, int field, int occurrence, int count,
                       int start, const char **error_pos)
{
    (void)field;
    (void)occurrence;
    if (out)
        *out = nullptr;
    if (!out || !text || !*text || (count < 0 && !std::strchr(text, ':')))
        return 0;
    std::string work(text);
    bool changed = false;
    long pos = count < 0 ? static_cast<long>(work.size()) - 1 : start;
    if (pos >= static_cast<long>(work.size()))
        pos = static_cast<long>(work.size()) - 1;
    int examined = 0;
    // The scan changes the text only at or after the character before the colon it examines
    // and then moves left of it, so the text before pos is still the caller's own.
    while (pos >= 0 && (count < 0 || examined < count)) {
        if (work[static_cast<std::size_t>(pos)] != ':') {
            pos--;
            continue;
        }
        examined++;
        if (pos > 0 && (work[pos - 1] == ':' || work[pos - 1] == '\\')) {
            work.erase(static_cast<std::size_t>(pos - 1), 1);
            changed = true;
            pos -= 2;
            continue;
        }
        char after = work[static_cast<std::size_t>(pos) + 1];
        if (after == ' ' || after == '\t' || after == '\n' || after == '"' || after == '\'' ||
            after == '`' || after == '{' || after == '\0') {
            pos--;
            continue;
        }
        Expansion expansion;
        int error = expand_one(work.c_str() + pos, expansion);
        if (error) {
            if (error_pos) {
                // After a rescan the position may lie in inserted text: clamp to the caller's.
                std::size_t at = static_cast<std::size_t>(pos + expansion.error_offset);
                std::size_t length = std::strlen(text);
                *error_pos = text + (at < length ? at : length);
            }
            return error;
        }
        work.replace(static_cast<std::size_t>(pos), static_cast<std::size_t>(expansion.consumed),
                     expansion.replacement);
        changed = true;
        if (expansion.rescan) {
            pos += static_cast<long>(expansion.replacement.size()) - 1;
            count = -1;
        } else {
            pos--;
        }
    }
    if (!changed)
        return 0;
    *out = sm_strdup(work.c_str());
    return *out ? 0 : 32769;
}

int colon_expand(char **out, const char *text, int field, int occurrence, int count, int start)
{
    return colon_expand_range(out, text, field, occurrence, count, start, nullptr);
}

} // extern "C"
