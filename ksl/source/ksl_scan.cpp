// Small text scanners shared by the script engine, the control loop and the database layers:
// numbers, identifiers, words, quoted values and occurrence tokens. They read only up to the
// text's NUL and never report; a failure is their result.
#include <cstring>

#include "ksl/exec/ksl_exec.h"
#include "ksl/source/ksl_script.h"
#include "foundation/messages/yes_no_decimal.h"
#include "vnt/sm_memory.h"

namespace {

// The range from tab to carriage return also covers newline, vertical tab and form feed.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Accepts the configured decimal point as well as ".", whichever is set.
bool is_decimal_char(int c) { return c == sm_decimal_point() || c == '.'; }

// Punctuation that ends an identifier: any but "$", "." and "_".
bool ends_identifier(int c)
{
    if (c == 0 || is_space(c))
        return true;
    if (c == '$' || c == '.' || c == '_')
        return false;
    return sm_ispunct(c) != 0;
}

} // namespace

// The characters that a backslash protects in a quoted value; scan_text_value relies on this.
bool ksl_is_special_char(int c) { return c == '"' || c == '\'' || c == ':' || c == '\\' || c == '`'; }

// The identifier's length, or 0 for null, a leading digit or leading punctuation other than "$",
// "." and "_". "total$1+2" gives 7.
int ksl_ident_len(const char *text)
{
    if (!text || is_digit(static_cast<unsigned char>(*text)))
        return 0;
    int n = 0;
    while (!ends_identifier(static_cast<unsigned char>(text[n])))
        n++;
    return n;
}

// The length of a number that stands by itself, or 0. "-3.5)" gives 4 and "0x1F" gives 4, while
// "12abc" gives 0.
int ksl_number_len(const char *text)
{
    if (!text)
        return 0;
    const char *p = text;
    if (*p == '+' || *p == '-')
        p++;
    // A hex digit is required after "0x"; without one the decimal branch reads "0" and then fails
    // on the "x". The tests run left to right, so reading stops at the NUL.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && is_hex(static_cast<unsigned char>(p[2]))) {
        p += 2;
        while (is_hex(static_cast<unsigned char>(*p)))
            p++;
    } else {
        const char *digits = p;
        while (is_digit(static_cast<unsigned char>(*p)))
            p++;
        if (is_decimal_char(static_cast<unsigned char>(*p))) {
            p++;
            while (is_digit(static_cast<unsigned char>(*p)))
                p++;
        }
        // Refuses text without a digit: nothing at all, or a decimal point alone.
        if (p == digits || (p == digits + 1 && !is_digit(static_cast<unsigned char>(*digits))))
            return 0;
    }
    char after = *p;
    if (after != 0 && after != ' ' && after != ')' && after != ',' && after != '}')
        return 0;
    return static_cast<int>(p - text);
}

// Reads a whole number and moves the cursor past it, fraction included but dropped: "-3.9" gives
// -3. Without digits the result is 0, and the cursor has still passed leading blanks and a sign.
long scan_int(const char **cursor)
{
    const char *p = *cursor;
    while (is_space(static_cast<unsigned char>(*p)))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    unsigned long value = 0;
    while (is_digit(static_cast<unsigned char>(*p))) {
        if (value < 0x7fffffffUL)
            value = value * 10 + static_cast<unsigned long>(*p - '0');
        // Digits beyond the limit are consumed too, so the cursor ends after the whole number.
        p++;
    }
    if (is_decimal_char(static_cast<unsigned char>(*p)))
        for (p++; is_digit(static_cast<unsigned char>(*p)); p++) {
        }
    *cursor = p;
    if (value > 0x7fffffffUL)
        value = 0x7fffffffUL;
    long result = static_cast<long>(value);
    return negative ? -result : result;
}

// Returns the word's full length even when the copy was cut: "hello" with size 4 copies "hel" and
// returns 5. Leading blanks are not skipped, and out may be null.
int scan_word(const char *text, char *out, int size)
{
    int n = 0;
    while (text[n] && !is_space(static_cast<unsigned char>(text[n])))
        n++;
    if (out && size > 0) {
        int copy = n < size - 1 ? n : size - 1;
        std::memcpy(out, text, static_cast<std::size_t>(copy));
        out[copy] = '\0';
    }
    return n;
}

// Returns the characters consumed, quotes included, or -1. The text "a\"b" in double quotes stores
// a"b and returns 6.
int scan_text_value(const char *text, std::string *out)
{
    out->clear();
    char quote = *text;
    if (quote == '"' || quote == '\'' || quote == '`') {
        const char *p = text + 1;
        for (; *p && *p != quote; p++) {
            // A backslash before other characters is kept as text. NUL is not special, so a
            // backslash at the very end cannot step over it.
            if (*p == '\\' && ksl_is_special_char(static_cast<unsigned char>(p[1])))
                p++;
            *out += *p;
        }
        if (*p != quote)
            return -1;
        return static_cast<int>(p + 1 - text);
    }
    int n = ksl_number_len(text);
    if (n > 0) {
        out->assign(text, static_cast<std::size_t>(n));
        return n;
    }
    // References are read by ksl_scan_value, which knows the frame's field context.
    return -1;
}

// Gives the occurrence for "#n", 0 for "*" or a name, -2 for "@name" and -1 on failure, when the
// cursor stays put. With base 3, "#+2" gives 5 and "#-1" gives 2.
int parse_occurrence_token(const char **cursor, int base, std::string *token)
{
    const char *p = *cursor;
    const char *start = p;
    int result = -1;
    if (*p == '#') {
        p++;
        int sign = 0;
        if (*p == '+' || *p == '-')
            sign = *p++ == '-' ? -1 : 1;
        if (!is_digit(static_cast<unsigned char>(*p)))
            return -1;
        long n = 0;
        while (is_digit(static_cast<unsigned char>(*p))) {
            // Keeps n below 1000000000, which fits an int, while the remaining digits are still
            // passed over.
            if (n < 100000000)
                n = n * 10 + (*p - '0');
            p++;
        }
        if (!ends_identifier(static_cast<unsigned char>(*p)) && !is_space(static_cast<unsigned char>(*p)))
            return -1;
        if (*p == '$' || *p == '.' || *p == '_')
            return -1;
        long value = sign == 0 ? n : base + sign * n;
        // "#0" is refused, but a relative form may arrive at 0.
        if ((sign == 0 && n == 0) || value < 0)
            return -1;
        result = static_cast<int>(value);
    } else if (*p == '*') {
        p++;
        result = 0;
    } else if (*p == '@') {
        int n = ksl_ident_len(p + 1);
        if (n == 0)
            return -1;
        p += 1 + n;
        result = -2;
    } else {
        int n = ksl_ident_len(p);
        if (n == 0)
            return -1;
        p += n;
        result = 0;
    }
    // The token text is cut to 31 characters, though the cursor moves past all of it.
    if (token)
        token->assign(start, static_cast<std::size_t>(p - start > 31 ? 31 : p - start));
    *cursor = p;
    return result;
}

// Reads up to max values, so both arrays need room for max entries. "(5, +2, -1)" stores 5, 2, 1
// with relative 0, 1, -1: the sign goes into relative and the value stays a magnitude. Returns the
// count.
int parse_signed_int_list(const char **cursor, long *values, int *relative, int max)
{
    const char *p = *cursor;
    while (is_space(static_cast<unsigned char>(*p)))
        p++;
    bool parenthesised = *p == '(';
    if (parenthesised)
        p++;
    int count = 0;
    while (count < max) {
        while (is_space(static_cast<unsigned char>(*p)))
            p++;
        int sign = 0;
        if (*p == '+' || *p == '-')
            sign = *p++ == '-' ? -1 : 1;
        const char *start = p;
        long value = scan_int_or_ref(&p);
        // An unmoved cursor is the sign that no value was read, since -1 could also be a real
        // value.
        if (p == start)
            break;
        values[count] = value;
        relative[count] = sign;
        count++;
        while (is_space(static_cast<unsigned char>(*p)))
            p++;
        if (*p != ',')
            break;
        p++;
    }
    if (parenthesised) {
        while (is_space(static_cast<unsigned char>(*p)))
            p++;
        // Also catches surplus entries: with max 2, "(1,2,3)" stops at the 3 and returns -1,
        // leaving the caller's cursor where it was.
        if (*p != ')')
            return -1;
        p++;
    }
    *cursor = p;
    return count;
}
