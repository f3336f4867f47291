// The date/time format language: the tokeniser, the token table and format expansion.
//
// A format is literal text with %-tokens ("%4y", "%0m", "%*d", ...). The tokeniser hands out
// one literal character or one token at a time; the exported tokeniser keeps its position in
// module storage, so one walk must finish before another begins (the module's own walks keep
// their position themselves). Expansion replaces the named formats %0f-%9f by their message
// texts and drops tokens the language does not know, so later walks see only tokens of the
// table.
#include <cstring>

#include "foundation/util/date_internal.h"
#include "vnt/sm_messages.h"

namespace vnt_date {

const char *const kTokenNames[SM_DTOK_COUNT + 1] = {
    "4y", "2y", "m", "0m", "d", "0d", "h", "0h", "M", "0M", "s", "0s", "+d", "p", "3d",
    "*d", "3m", "*m", "0f", "1f", "2f", "3f", "4f", "5f", "6f", "7f", "8f", "9f", ".d",
    nullptr};

std::string message_text(int number)
{
    const char *text = sm_msg_get(number);
    return text ? std::string(text) : std::string();
}

int token_number(const char *text, int length)
{
    if (length == 1) {
        switch (text[0]) {
        case 'm': return kMonth;
        case 'd': return kDay;
        case 'h': return kHour;
        case 'M': return kMinute;
        case 's': return kSecond;
        case 'p': return kAmPm;
        default: return -1;
        }
    }
    if (length != 2)
        return -1;
    char modifier = text[0], letter = text[1];
    if (letter == 'f')
        return modifier >= '0' && modifier <= '9' ? kNamed0 + (modifier - '0') : -1;
    switch (modifier) {
    case '4': return letter == 'y' ? kYear4 : -1;
    case '2': return letter == 'y' ? kYear2 : -1;
    case '0':
        switch (letter) {
        case 'm': return kMonth0;
        case 'd': return kDay0;
        case 'h': return kHour0;
        case 'M': return kMinute0;
        case 's': return kSecond0;
        default: return -1;
        }
    case '+': return letter == 'd' ? kYearDay : -1;
    case '3': return letter == 'd' ? kDayNameShort : letter == 'm' ? kMonthNameShort : -1;
    case '*': return letter == 'd' ? kDayNameLong : letter == 'm' ? kMonthNameLong : -1;
    case '.': return letter == 'd' ? kWeekDay : -1;
    default: return -1;
    }
}

const char *next_piece(const char *&position, int *length)
{
    const char *p = position;
    if (!p || !*p)
        return nullptr;
    if (*p != '%') {
        *length = 0;
        position = p + 1;
        return p;
    }
    if (p[1] == '%') {
        *length = 0;
        position = p + 2;
        return p + 1;
    }
    const char *q = p + 1;
    while (*q && !sm_isalpha(static_cast<unsigned char>(*q)))
        q++;
    if (!*q) {
        // A "%" with no letter after it ends the text.
        position = q;
        return nullptr;
    }
    *length = static_cast<int>(q - p);
    position = q + 1;
    return p + 1;
}

namespace {

// Appends text to the expansion buffer, keeping its 255-character limit.
void append(char *buffer, size_t &used, const char *text, size_t length)
{
    size_t room = SM_SCRATCH_SIZE - 1 - used;
    if (length > room)
        length = room;
    std::memcpy(buffer + used, text, length);
    used += length;
    buffer[used] = '\0';
}

} // namespace

void expand_format(const char *format, char *out, NamedFormatVisitor *visitor)
{
    size_t used = 0;
    out[0] = '\0';
    if (!format)
        return;
    const char *position = format;
    int length = 0;
    for (const char *piece = next_piece(position, &length); piece;
         piece = next_piece(position, &length)) {
        if (length == 0) {
            // "%%" stays doubled so that the expansion reads back the same way.
            if (*piece == '%')
                append(out, used, "%%", 2);
            else
                append(out, used, piece, 1);
            continue;
        }
        int token = token_number(piece, length);
        if (token < 0)
            continue;
        if (token >= kNamed0 && token <= kNamed9) {
            // The named format's text is taken as it is: not expanded again, so a named
            // format that names itself cannot loop. The message may sit in the scratch ring,
            // so it is used before anything else takes a buffer.
            const char *named = sm_msg_get(SM_0DEF_DTIME + (token - kNamed0));
            if (!named)
                named = "";
            if (visitor)
                visitor->named(token - kNamed0, named);
            append(out, used, named, std::strlen(named));
            continue;
        }
        append(out, used, piece - 1, static_cast<size_t>(length) + 1);
    }
}

} // namespace vnt_date

using namespace vnt_date;

namespace {

const char *token_position = nullptr;

} // namespace

extern "C" const char *sm_fmt_token(const char *text, int *length)
{
    int unused = 0;
    if (!length)
        length = &unused;
    if (text)
        token_position = text;
    return next_piece(token_position, length);
}

extern "C" int sm_token_index(const char *const *names, const char *text, int length)
{
    if (!names || !text || length < 0)
        return -1;
    for (int i = 0; names[i]; i++) {
        if (std::strlen(names[i]) == static_cast<size_t>(length) &&
            std::strncmp(names[i], text, length) == 0)
            return i;
    }
    return -1;
}

extern "C" char *sm_date_fmt_expand(const char *format)
{
    // Built aside and copied at the end: each named format's message may take a scratch
    // buffer of its own, and ten of them would otherwise reuse the one being filled.
    char out[SM_SCRATCH_SIZE];
    expand_format(format, out, nullptr);
    return std::strcpy(sm_scratch_buf(), out);
}

extern "C" int sm_date_fmt_check(const char *format, int *position)
{
    int unused = 0;
    if (!position)
        position = &unused;
    *position = 0;
    if (!format || (format[0] != 'y' && format[0] != 'n'))
        return SM_DATE_FMT_BAD_CLOCK;
    // The walk keeps its own position: a check may run while another walk of sm_fmt_token is
    // under way.
    const char *walk = format + 1;
    bool any_token = false;
    for (;;) {
        const char *start = walk;
        int length = 0;
        const char *piece = next_piece(walk, &length);
        if (!piece) {
            if (*start) { // a "%" with no letter after it
                *position = static_cast<int>(start - format);
                return SM_DATE_FMT_BAD_TOKEN;
            }
            break;
        }
        if (length == 0)
            continue;
        if (token_number(piece, length) < 0) {
            *position = static_cast<int>(start - format);
            return SM_DATE_FMT_BAD_TOKEN;
        }
        any_token = true;
    }
    return any_token ? 0 : SM_DATE_FMT_NO_TOKEN;
}
