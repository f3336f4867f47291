// Numbers in KSL: classifying a text as integer, real or not a number, reading texts and
// literals as numbers, and printing doubles.
//
// None of this follows the process locale. The decimal character is the display decimal point
// of the message file (SM_DECIMAL) or "."; texts are normalised to "." before the standard
// library's locale-independent conversions (std::from_chars, std::to_chars) see them, so a
// runtime started under any locale reads and prints the same numbers.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ksl/calc/calc.h"
#include "foundation/messages/yes_no_decimal.h"
#include "vnt/sm_memory.h"

namespace {

bool is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char *skip_blanks(const char *p)
{
    while (is_blank(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

// Digits of the integer part that count: leading zeros do not.
int significant_digits(const char *from, const char *to)
{
    while (from < to && *from == '0')
        from++;
    int count = 0;
    for (; from < to; from++)
        count += is_digit(*from);
    return count;
}

// Reads an integer with automatic radix from a position after any sign; *digits tells whether
// anything was read.
long read_integer(const char **p, int *radix)
{
    const char *start = *p;
    long value = sm_stol_check(p, radix);
    if (*p == start) // a sign or blank that sm_stol skipped is no number
        *p = start;
    return value;
}

// A division rounds once, to double (no wider intermediate that would round twice).
constexpr bool kExactDivision = FLT_EVAL_METHOD == 0;

// Powers of ten, each held exactly by a double.
constexpr double kExactTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The common text of a number, [sign] a digit 1-9, up to eight more digits, then "." and up to
// fifteen digits in all, nothing else: read without the general reader. Its digits make a whole
// number below 2^53 and its places a power of ten a double holds, so their quotient is the
// nearest double to the decimal, as std::from_chars reads it. False for any other text.
bool plain_decimal(const char *p, int *kind, int *integer, double *real)
{
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    if (*p < '1' || *p > '9')
        return false;
    long long whole = 0;
    int digits = 0;
    for (; is_digit(*p); p++) {
        if (++digits > 9)
            return false;
        whole = whole * 10 + (*p - '0');
    }
    if (*p == '\0') {
        *kind = KSL_INTEGER;
        *integer = static_cast<int>(negative ? -whole : whole);
        return true;
    }
    if (*p != '.' || !is_digit(p[1]))
        return false;
    long long mantissa = whole;
    int places = 0;
    bool fraction = false;
    for (p++; is_digit(*p); p++) {
        if (++digits > 15)
            return false;
        mantissa = mantissa * 10 + (*p - '0');
        places++;
        fraction = fraction || *p != '0';
    }
    if (*p != '\0')
        return false;
    if (!fraction) { // "12.00" reads as the whole number
        *kind = KSL_INTEGER;
        *integer = static_cast<int>(negative ? -whole : whole);
        return true;
    }
    if (!kExactDivision)
        return false;
    double value = static_cast<double>(mantissa) / kExactTens[places];
    *kind = KSL_DOUBLE;
    *real = negative ? -value : value;
    return true;
}

} // namespace

extern "C" int is_decimal_point(int c)
{
    c &= 0xff;
    return c == '.' || c == sm_decimal_point();
}

extern "C" int ksl_numeric_kind(const char *text, const void *amount_edit)
{
    if (amount_edit)
        return KSL_DOUBLE;
    if (!text)
        return KSL_TEXT;
    int plain_kind = 0, integer = 0;
    double real = 0;
    if (plain_decimal(skip_blanks(text), &plain_kind, &integer, &real))
        return plain_kind;
    const char *p = skip_blanks(text);
    if (*p == '+' || *p == '-')
        p++;
    if (*skip_blanks(p) == '\0' || is_blank(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-')
        return KSL_TEXT;
    const char *start = p;
    int radix = 10;
    read_integer(&p, &radix);
    if (radix != 10)
        return *skip_blanks(p) == '\0' && p > start ? KSL_INTEGER : KSL_TEXT;
    const char *digits_end = p;
    int kind = KSL_INTEGER;
    if (is_decimal_point(static_cast<unsigned char>(*p))) {
        p++;
        while (*p == '0')
            p++;
        if (is_digit(*p)) {
            kind = KSL_DOUBLE;
            while (is_digit(*p))
                p++;
        } else if (digits_end == start && p == digits_end + 1) {
            return KSL_TEXT; // "." alone
        }
    } else if (digits_end == start) {
        return KSL_TEXT;
    }
    if (kind == KSL_INTEGER && significant_digits(start, digits_end) > 9)
        kind = KSL_DOUBLE;
    return *skip_blanks(p) == '\0' ? kind : KSL_TEXT;
}

double calc_parse_number(const char **cursor)
{
    const char *p = *cursor;
    std::string normal;
    if (*p == '+' || *p == '-') {
        if (*p == '-')
            normal += '-';
        p++;
    }
    const char *digits = p;
    int integer_digits = 0;
    bool nonzero_seen = false;
    for (; is_digit(*p); p++) {
        normal += *p;
        nonzero_seen = nonzero_seen || *p != '0';
        integer_digits += nonzero_seen;
    }
    bool fraction = false;
    if (is_decimal_point(static_cast<unsigned char>(*p))) {
        fraction = true;
        normal += '.';
        for (p++; is_digit(*p); p++)
            normal += *p;
    }
    if (p == digits || (fraction && p == digits + 1 && !is_digit(*digits))) {
        return 0.0; // no digits: nothing is read
    }
    long exponent = 0;
    if ((*p == 'e' || *p == 'E') &&
        (is_digit(p[1]) || ((p[1] == '+' || p[1] == '-') && is_digit(p[2])))) {
        const char *e = p + 1;
        normal += 'e';
        if (*e == '+' || *e == '-')
            normal += *e++;
        for (; is_digit(*e); e++) {
            normal += *e;
            if (exponent < 100000)
                exponent = exponent * 10 + (*e - '0');
        }
        if (p[1] == '-')
            exponent = -exponent;
        p = e;
    }
    *cursor = p;
    double value = 0.0;
    const char *first = normal.c_str();
    auto result = std::from_chars(first, first + normal.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        bool negative = normal[0] == '-';
        value = integer_digits + exponent > 0 ? HUGE_VAL : 0.0;
        if (negative)
            value = -value;
    }
    return value;
}

int calc_text_number(const char *text, const void *amount_edit, bool strip, int *integer,
                     double *real)
{
    if (text && !(strip && amount_edit)) {
        int kind = 0;
        if (plain_decimal(skip_blanks(text), &kind, integer, real))
            return kind;
    }
    std::string stripped;
    if (strip && amount_edit && text) {
        const CalcResolver *resolver = calc_reference_resolver();
        if (resolver && resolver->strip_amount) {
            stripped = text;
            resolver->strip_amount(stripped.data(), amount_edit);
            text = stripped.c_str();
        }
    }
    const char *p = skip_blanks(text ? text : "");
    const char *signed_start = p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    if (*p == '\0') {
        *integer = 0;
        return KSL_INTEGER;
    }
    if (is_blank(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-')
        return KSL_TEXT;
    const char *start = p;
    int radix = 10;
    long value = read_integer(&p, &radix);
    if (p == start)
        return KSL_TEXT;
    bool is_real = false;
    if (radix == 10) {
        const char *digits_end = p;
        if (is_decimal_point(static_cast<unsigned char>(*p))) {
            const char *q = p + 1;
            while (*q == '0')
                q++;
            is_real = is_digit(*q);
            if (!is_real)
                p = q;
        }
        if (!is_real && significant_digits(start, digits_end) > 9)
            is_real = true;
    }
    if (is_real) {
        p = signed_start;
        *real = calc_parse_number(&p);
    }
    if (*skip_blanks(p) != '\0')
        return KSL_TEXT;
    if (is_real)
        return KSL_DOUBLE;
    *integer = static_cast<int>(negative ? -value : value);
    return KSL_INTEGER;
}

// Up to 15 significant digits, never an exponent, trailing zeros dropped; an integral value
// below 2^31 prints as an integer.
void calc_format_double(double value, std::string &out)
{
    out.clear();
    if (std::isnan(value) || std::isinf(value)) {
        out = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
        return;
    }
    if (value == std::trunc(value) && std::fabs(value) < 2147483648.0) {
        char digits[16];
        auto written = std::to_chars(digits, digits + sizeof digits, static_cast<int>(value));
        out.assign(digits, written.ptr);
        return;
    }
    char scientific[64];
    auto result = std::to_chars(scientific, scientific + sizeof scientific - 1, value,
                                std::chars_format::scientific, 14);
    *result.ptr = '\0';
    const char *p = scientific;
    if (*p == '-') {
        out += '-';
        p++;
    }
    std::string mantissa;
    for (; *p && *p != 'e'; p++) {
        if (is_digit(*p))
            mantissa += *p;
    }
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // The mantissa's first digit stands at 10^exponent.
    std::string integer_part, fraction_part;
    if (exponent >= 0) {
        for (int i = 0; i <= exponent; i++)
            integer_part += i < static_cast<int>(mantissa.size()) ? mantissa[i] : '0';
        if (exponent + 1 < static_cast<int>(mantissa.size()))
            fraction_part = mantissa.substr(static_cast<size_t>(exponent) + 1);
    } else {
        integer_part = "0";
        fraction_part.assign(static_cast<size_t>(-exponent - 1), '0');
        fraction_part += mantissa;
    }
    while (!fraction_part.empty() && fraction_part.back() == '0')
        fraction_part.pop_back();
    out += integer_part;
    if (!fraction_part.empty()) {
        out += static_cast<char>(sm_decimal_point());
        out += fraction_part;
    }
}

// A number literal: an integer written in another radix stays an integer; a decimal literal
// is a double, read again as a whole when it has a decimal character or more than 9 digits.
int calc_scan_number(CalcContext *context, const char **cursor)
{
    const char *start = *cursor;
    const char *p = start;
    int radix = 10;
    long value = sm_stol_check(&p, &radix);
    CalcOperand *operand = calc_push(context, start);
    if (!operand)
        return -1;
    if (radix != 10) {
        operand->value.type = KSL_INTEGER;
        operand->value.data.integer = static_cast<int>(value);
    } else {
        if (p - start > 9 || is_decimal_point(static_cast<unsigned char>(*p))) {
            p = start;
            operand->value.data.real = calc_parse_number(&p);
        } else {
            operand->value.data.real = static_cast<double>(value);
        }
        operand->value.type = KSL_DOUBLE;
    }
    *cursor = p;
    return CALC_SCAN_NEXT;
}
