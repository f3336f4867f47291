// The date/time format language: the tokeniser, the token table and format expansion.
//
// A format is literal text with %-tokens ("%4y", "%0m", "%*d", ...). The tokeniser hands out
// one literal character or one token at a time; its position is module storage, so one walk
// must finish before another begins. Expansion replaces the named formats %0f-%9f by their
// message texts and drops tokens the language does not know, so later walks see only tokens
// of the table.
#include <cstring>

#include "foundation/util/date_internal.h"
#include "vnt/sm_memory.h"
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

int split_format(const char *format, FormatPiece *pieces)
{
    // Copy first: expansion answers a scratch buffer that later message look-ups may reuse.
    char expanded[SM_SCRATCH_SIZE];
    std::strncpy(expanded, sm_date_fmt_expand(format), sizeof expanded - 1);
    expanded[sizeof expanded - 1] = '\0';

    int count = 0;
    int length = 0;
    for (const char *piece = sm_fmt_token(expanded, &length); piece && count < kMaxPieces;
         piece = sm_fmt_token(nullptr, &length)) {
        if (length == 0) {
            pieces[count++] = FormatPiece{true, *piece, -1};
            continue;
        }
        int token = sm_token_index(kTokenNames, piece, length);
        if (token >= 0)
            pieces[count++] = FormatPiece{false, 0, token};
    }
    return count;
}

} // namespace vnt_date

using namespace vnt_date;

namespace {

const char *token_position = nullptr;

bool is_letter(char c)
{
    return sm_isalpha(static_cast<unsigned char>(c)) != 0;
}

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

extern "C" const char *sm_fmt_token(const char *text, int *length)
{
    int unused = 0;
    if (!length)
        length = &unused;
    if (text)
        token_position = text;
    const char *p = token_position;
    if (!p || !*p)
        return nullptr;
    if (*p != '%') {
        *length = 0;
        token_position = p + 1;
        return p;
    }
    if (p[1] == '%') {
        *length = 0;
        token_position = p + 2;
        return p + 1;
    }
    const char *q = p + 1;
    while (*q && !is_letter(*q))
        q++;
    if (!*q) {
        // A "%" with no letter after it ends the text.
        token_position = q;
        return nullptr;
    }
    *length = static_cast<int>(q - p);
    token_position = q + 1;
    return p + 1;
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
    // Built aside and copied at the end: each named format's message takes a scratch buffer
    // of its own, and ten of them would otherwise reuse the one being filled.
    char out[SM_SCRATCH_SIZE];
    size_t used = 0;
    out[0] = '\0';
    if (!format)
        return std::strcpy(sm_scratch_buf(), out);
    int length = 0;
    for (const char *piece = sm_fmt_token(format, &length); piece;
         piece = sm_fmt_token(nullptr, &length)) {
        if (length == 0) {
            // "%%" stays doubled so that the expansion reads back the same way.
            if (*piece == '%')
                append(out, used, "%%", 2);
            else
                append(out, used, piece, 1);
            continue;
        }
        int token = sm_token_index(kTokenNames, piece, length);
        if (token < 0)
            continue;
        if (token >= kNamed0 && token <= kNamed9) {
            // The named format's text is taken as it is: not expanded again, so a named
            // format that names itself cannot loop.
            std::string named = message_text(SM_0DEF_DTIME + (token - kNamed0));
            append(out, used, named.data(), named.size());
            continue;
        }
        append(out, used, piece - 1, static_cast<size_t>(length) + 1);
    }
    return std::strcpy(sm_scratch_buf(), out);
}
