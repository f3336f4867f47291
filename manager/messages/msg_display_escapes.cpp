// The escapes at the start of a message text ("%B", "%Md", "%Mu", "%Mt", "%T", "%W").
//
// Message texts come from message files and scripts, so they are outside input: every step
// looks at one character at a time and stops at the NUL, and a parenthesised part must close
// within its limit. A malformed escape ends the escapes; the text from its "%" on is shown as
// it stands, so the user still sees what the message said.
#include "manager/messages/msg_display.h"

#include <cstring>

namespace {

constexpr int kDefaultTimeout = 10;
constexpr int kMaxTimeoutDigits = 4;
constexpr int kMaxPositionDigits = 4;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "(digits)" with one to four digits; on success `p` is left after the ")".
bool parse_timeout(const char *&p, int &value)
{
    const char *q = p + 1;
    int digits = 0;
    int number = 0;
    while (is_digit(*q) && digits < kMaxTimeoutDigits) {
        number = number * 10 + (*q - '0');
        q++;
        digits++;
    }
    if (digits == 0 || *q != ')')
        return false;
    value = number;
    p = q + 1;
    return true;
}

// An optionally signed number of one to four digits, blanks around it allowed.
bool parse_position_number(const char *&p, MsgPosition &out)
{
    while (*p == ' ')
        p++;
    int sign = 0;
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? -1 : 1;
        p++;
    }
    int digits = 0;
    int number = 0;
    while (is_digit(*p) && digits < kMaxPositionDigits) {
        number = number * 10 + (*p - '0');
        p++;
        digits++;
    }
    if (digits == 0)
        return false;
    while (*p == ' ')
        p++;
    out.value = sign < 0 ? -number : number;
    out.relative = sign != 0;
    return true;
}

// "(line,column)"; on success `p` is left after the ")".
bool parse_position(const char *&p, MsgPosition &line, MsgPosition &column)
{
    const char *q = p + 1;
    if (!parse_position_number(q, line) || *q != ',')
        return false;
    q++;
    if (!parse_position_number(q, column) || *q != ')')
        return false;
    p = q + 1;
    return true;
}

// One escape at `p` (which points at "%"); false when it is no escape or malformed, leaving
// `p` where it was.
bool parse_one(const char *&p, MsgEscapes &out, bool all_escapes)
{
    const char *q = p + 1;
    switch (all_escapes ? *q : (*q == 'T' ? 'T' : '\0')) {
    case 'B':
        out.bell = true;
        p = q + 1;
        return true;
    case 'M':
        q++;
        if (*q == 'd' || *q == 'u') {
            out.ack_mode = *q == 'd' ? 0 : 1;
            p = q + 1;
            return true;
        }
        if (*q != 't')
            return false;
        q++;
        if (is_digit(*q)) {
            out.timeout = *q - '0';
            q++;
        } else if (*q == '(') {
            if (!parse_timeout(q, out.timeout))
                return false;
        } else {
            out.timeout = kDefaultTimeout;
        }
        out.timed = true;
        p = q;
        return true;
    case 'T': {
        q++;
        if (*q == '\0')
            return false;
        if (*q == '(') {
            const char *close = std::strchr(q, ')');
            if (!close)
                return false;
            out.type_letter = ')';
            out.title = q;
            out.title_length = static_cast<std::size_t>(close - q) + 1;
            p = close + 1;
            return true;
        }
        out.type_letter = *q;
        out.title = nullptr;
        out.title_length = 0;
        p = q + 1;
        return true;
    }
    case 'W':
        q++;
        if (*q == '(') {
            if (!parse_position(q, out.line, out.column))
                return false;
            out.has_position = true;
        }
        out.window = true;
        p = q;
        return true;
    default:
        return false;
    }
}

} // namespace

void msg_escapes_parse(const char *text, MsgEscapes *out, bool all_escapes)
{
    *out = MsgEscapes{};
    out->ack_mode = -1;
    const char *p = text ? text : "";
    while (*p == '%' && parse_one(p, *out, all_escapes)) {
        if (!all_escapes)
            break;
    }
    out->text = p;
}
