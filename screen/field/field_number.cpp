// Numbers in fields: reading them out of field text (the digit rule and double values),
// writing them (the number formatter with its decimal-place and rounding rules), and amount
// formats: applying a field's CURRED edit to a plain number text and stripping it again.
//
// Two decimal points are in play: the display decimal point (SM_DECIMAL, P_DECIMAL) for texts
// shown to users and the C library's for conversions. A caller's printf format is used only
// when it is one bounded floating conversion; anything else counts as no format.
#include "screen/field/field_number.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/messages/yes_no_decimal.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

// Room for a sign, the 309 digits before the point of the largest double and six decimal places. A
// longer result of a caller's format is cut by snprintf.
constexpr int kFormatBuffer = 332;
// Number of places that stands for "keep them all": format_number then drops trailing zeros
// instead of rounding or padding. A larger precision in a "%t" format is lowered to this value, so
// "%t.300" also keeps every place.
constexpr int kAllPlaces = 257;
// Key of the edit whose data byte 8 gives fref_put_double its decimal places when the FTYPE edit
// does not decide them.
constexpr int kScaleEdit = 14;

// The one buffer that format_number returns. The next call overwrites it, so a caller that needs
// the text longer must copy it, as fref_put_double does.
char format_result[kFormatBuffer];

// Asked anew at each use, unlike the C library's point, which conversion_decimal_point keeps after
// its first call.
char display_point() { return static_cast<char>(sm_decimal_point()); }

// A caller's format is accepted only as text with exactly one conversion of a double:
// "%" [-+ #0]* [width up to 255] ["." precision up to 99] [l] one of f F e E g G, and "%%".
bool format_is_safe(const char *format)
{
    // An accepted format goes to snprintf with a single double, so a second conversion, an integer
    // conversion or a "*" width would make snprintf read an argument that was not passed.
    // "%8.2f%%" passes with one conversion; "%d", "%f %f" and a text without any conversion are
    // refused.
    int conversions = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // strchr also finds the terminating zero of its list, so *p has to be tested first;
        // otherwise the loop would run past the end of the format.
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        int width = 0, digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            width = width * 10 + (*p++ - '0');
            // Stopping at the fourth digit also keeps the multiplication above from overflowing on
            // a long run of digits.
            if (++digits > 3)
                return false;
        }
        if (width > 255)
            return false;
        if (*p == '.') {
            ++p;
            int precision_digits = 0;
            while (std::isdigit(static_cast<unsigned char>(*p))) {
                ++p;
                if (++precision_digits > 2)
                    return false;
            }
        }
        if (*p == 'l')
            ++p;
        if (!*p || !std::strchr("fFeEgG", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// Copies a text into a buffer of `size` bytes as snprintf("%s") does: cut to fit, terminated.
void copy_text(char *out, size_t size, const char *text)
{
    // size must be at least 1, because size - 1 would wrap round for 0.
    size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// A format that is one fixed-point conversion and nothing else, "%" [width] ["." precision]
// ["l"] "f" without flags: its width and precision (6 when not given). Such a format prints
// through std::to_chars, which writes the very digits printf writes, without its cost.
bool plain_fixed_format(const char *format, int *width, int *precision)
{
    // "%8.2f" gives width 8 and precision 2, while "%-8.2f", "%08.2f" and "%8.2f EUR" are refused
    // and left to snprintf. The two outputs are written only on success.
    const char *p = format;
    if (*p++ != '%' || *p == '0') // "0" is the zero-padding flag
        return false;
    int w = 0;
    for (int digits = 0; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        w = w * 10 + (*p - '0');
        if (++digits > 3)
            return false;
    }
    int d = 6;
    if (*p == '.') {
        ++p;
        // A point without digits means precision 0, as in printf; the default of 6 applies only
        // when the point is missing too.
        d = 0;
        for (int digits = 0; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
            d = d * 10 + (*p - '0');
            if (++digits > 2)
                return false;
        }
    }
    if (*p == 'l')
        ++p;
    if (*p++ != 'f' || *p)
        return false;
    *width = w;
    *precision = d;
    return true;
}

// Right-aligns `length` characters in `width` into a buffer of `size` bytes; false when the
// whole would not fit (printf would cut it: the caller lets printf do that).
bool pad_into(char *out, size_t size, const char *text, size_t length, int width)
{
    // A length of 5 in a width of 8 gives three leading blanks. A width of 0, or one no larger
    // than the text, adds none, so the text is not cut to the width.
    size_t pad = width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
    if (pad + length >= size)
        return false;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, text, length);
    out[pad + length] = '\0';
    return true;
}

// value printed by a plain fixed-point format (plain_fixed_format) as snprintf prints it with
// the C library's decimal point "."; false when printf must do it.
bool print_fixed(char *out, size_t size, double value, int width, int precision)
{
    // std::to_chars writes "." whatever the locale, so another decimal point must go through
    // printf, as do infinities and NaN.
    if (!std::isfinite(value) || conversion_decimal_point() != '.')
        return false;
    char digits[kFormatBuffer];
    // When the digits overflow the local buffer, made.ec reports it and the caller falls back to
    // snprintf, which cuts the text.
    auto made = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    return made.ec == std::errc() && pad_into(out, size, digits, static_cast<size_t>(made.ptr - digits), width);
}

// Rounds a digit text (may hold one '.') up by one unit in its last place.
void round_text_up(std::string &text)
{
    // Carries from the right through the nines and steps over the point and the sign, so the
    // number of decimal places stays the same: "1.29" becomes "1.30". The sign is ignored, which
    // means that "-1.2" becomes "-1.3", away from zero.
    int i = static_cast<int>(text.size()) - 1;
    for (; i >= 0; --i) {
        if (text[static_cast<size_t>(i)] == '.' || text[static_cast<size_t>(i)] == '-')
            continue;
        if (text[static_cast<size_t>(i)] == '9') {
            text[static_cast<size_t>(i)] = '0';
            continue;
        }
        ++text[static_cast<size_t>(i)];
        return;
    }
    // Reached when every digit was a nine and is now a zero: the new leading 1 goes behind a minus
    // sign, so "-9.9" ends as "-10.0".
    size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    text.insert(at, "1");
}

// Tells amt_apply whether a number text is zero or blank without converting it: "-0.00" and ""
// both have no such digit.
bool has_digit_1_to_9(const char *text)
{
    for (; *text; ++text) {
        if (*text >= '1' && *text <= '9')
            return true;
    }
    return false;
}

// Finds an edit record of the field's widget by key. The first byte of a record counts the whole
// record, including itself and the byte after it, so a count of 10 leaves 8 data bytes starting at
// record + 2. On null *length keeps its old value, so callers must test the pointer before they
// use the length.
const unsigned char *widget_edit_data(const FieldRef *ref, int key, int *length)
{
    SmElement *element = fref_element(ref);
    if (!element)
        return nullptr;
    const unsigned char *record = edit_find_raw(element->widget->head.ext, key);
    if (!record)
        return nullptr;
    *length = record[0] - 2;
    return record + 2;
}

} // namespace

// Prints 1.0 and takes the second character, which is the point the C library uses in the current
// locale. The answer is kept from the first call on, so the numeric locale has to be set before
// that.
int conversion_decimal_point(void)
{
    static int point = 0;
    if (!point) {
        char text[32];
        std::snprintf(text, sizeof text, "%f", 1.0);
        point = static_cast<unsigned char>(text[1]);
    }
    return point;
}

// Collects the digits and skips everything else, so "1,234" gives 1234. A minus sign counts
// wherever it stands: "5-" gives -5. Null and a text without digits give 0.
long int_from_digits(const char *text)
{
    if (!text)
        return 0;
    // Unsigned arithmetic wraps modulo 2^N; the conversion back to long is modular too.
    unsigned long value = 0;
    bool negative = false;
    for (; *text; ++text) {
        if (*text >= '0' && *text <= '9')
            value = value * 10u + static_cast<unsigned long>(*text - '0');
        else if (*text == '-')
            negative = true;
    }
    if (negative)
        value = 0u - value;
    return static_cast<long>(value);
}

double parse_number(const char **cursor)
{
    const char *p = *cursor;
    std::string collected;
    if (*p == '+' || *p == '-')
        collected += *p++;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        collected += *p++;
    // Any of the three points may separate the fraction, but the collected text gets the C
    // library's, since strtod understands no other.
    if (*p && (*p == display_point() || *p == conversion_decimal_point() || *p == '.')) {
        collected += static_cast<char>(conversion_decimal_point());
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            collected += *p++;
    }
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    *cursor = p;
    return std::strtod(collected.c_str(), nullptr);
}

// Turns a value into text in one of three ways: through the caller's printf format if it is
// accepted, by the width and places of a "%t" format, or by `places` alone. The result uses the
// display decimal point. When `amount` is given, a fraction keeps all its digits for amt_apply to
// round, unless places_from_type says that the type fixes the number of places.
char *format_number(double value, const char *format, int places, int places_from_type,
                    const unsigned char *amount)
{
    char conv = static_cast<char>(conversion_decimal_point());
    bool t_format = format && format[0] == '%' && format[1] == 't';
    if (format && *format && !t_format && format_is_safe(format)) {
        int fixed_width = 0, fixed_places = 0;
        if (!plain_fixed_format(format, &fixed_width, &fixed_places) ||
            !print_fixed(format_result, sizeof format_result, value, fixed_width, fixed_places))
            std::snprintf(format_result, sizeof format_result, format, value);
        if (char *point = std::strchr(format_result, conv))
            *point = display_point();
        return format_result;
    }
    int width = 0;
    if (t_format) {
        const char *p = format + 2;
        // With an amount format the width is ignored, because amt_apply fills the field itself.
        // Otherwise the loop ends as soon as the value passes 255, which bounds the arithmetic,
        // and the width is then capped.
        if (!amount) {
            while (std::isdigit(static_cast<unsigned char>(*p)) && width <= 255)
                width = width * 10 + (*p++ - '0');
            if (width > 255)
                width = 255;
        }
        // The precision of a "%t" format replaces the places passed in: "%t10.3" means width 10
        // and three places.
        if (const char *dot = std::strchr(format, '.')) {
            int d = 0;
            for (p = dot + 1; std::isdigit(static_cast<unsigned char>(*p)) && d <= kAllPlaces; ++p)
                d = d * 10 + (*p - '0');
            places = d > kAllPlaces ? kAllPlaces : d;
        }
        // A width that could not even hold the decimal places is dropped, as with "%t3.5".
        if (width < places && places != kAllPlaces)
            width = 0;
    }
    std::string text;
    bool whole = true;
    // Whole values below 2^31 in magnitude fit a long on every platform and take the integer
    // branch at the end. The rest, including infinities and NaN (which differs from its own
    // floor), are worked out from their 15 significant digits.
    if (std::fabs(value) >= 2147483648.0 || value != std::floor(value)) {
        char g[64];
        if (std::isfinite(value) && conv == '.') {
            // the digits of printf's "%.15g", which std::to_chars writes alike
            auto made = std::to_chars(g, g + sizeof g - 1, value, std::chars_format::general, 15);
            *made.ptr = '\0';
        } else {
            std::snprintf(g, sizeof g, "%.15g", value);
        }
        const char *first = g[0] == '-' ? g + 1 : g;
        // "inf" and "nan" have no digits to round or pad, so they are returned as printed.
        if (!std::isdigit(static_cast<unsigned char>(*first))) {
            copy_text(format_result, sizeof format_result, g);
            return format_result;
        }
        if (places == kAllPlaces && !t_format && !amount && !std::strpbrk(g, "eE")) {
            // Every place kept, no width, no amount: the digits as printed (in fixed notation,
            // trailing zeros gone) are the text, with the display decimal point.
            if (char *point = std::strchr(g, conv))
                *point = display_point();
            copy_text(format_result, sizeof format_result, g);
            return format_result;
        }
        std::string sign = g[0] == '-' ? "-" : "";
        std::string mantissa(first);
        int exponent = 0;
        size_t e = mantissa.find_first_of("eE");
        if (e != std::string::npos) {
            // The exponent is undone by moving digits between the two parts, because the places
            // and the rounding below work on plain decimal digits.
            exponent = std::atoi(mantissa.c_str() + e + 1);
            mantissa.resize(e);
        }
        size_t point = mantissa.find(conv);
        std::string int_part = point == std::string::npos ? mantissa : mantissa.substr(0, point);
        std::string frac = point == std::string::npos ? "" : mantissa.substr(point + 1);
        if (exponent > 0) {
            // Moves the point to the right: 1.5e+20 has the digits "15" and needs 1 + 20 digits
            // before the point, so 19 zeros are appended.
            std::string digits = int_part + frac;
            size_t int_length = int_part.size() + static_cast<size_t>(exponent);
            if (digits.size() < int_length)
                digits.append(int_length - digits.size(), '0');
            int_part = digits.substr(0, int_length);
            frac = digits.substr(int_length);
        } else if (exponent < 0) {
            // Moves the point to the left: for 1.5e-05 four zeros go before "15", which gives
            // 0.000015.
            frac = std::string(static_cast<size_t>(-exponent - 1), '0') + int_part + frac;
            int_part = "0";
        }
        if (frac.empty()) {
            text = sign + int_part;
        } else {
            whole = false;
            // With an amount and no places from the type, the fraction goes on unrounded, so
            // amt_apply can round it once by the amount's own rule.
            if (!amount || places_from_type) {
                if (places == kAllPlaces) {
                    while (!frac.empty() && frac.back() == '0')
                        frac.pop_back();
                } else if (static_cast<int>(frac.size()) > places) {
                    // Rounding looks at the decimal digits, not at the binary value: 1.005 to two
                    // places gives 1.01, where printf gives 1.00. A "%t" format cuts instead, so
                    // 1.009 to two places gives 1.00.
                    bool up = !t_format && frac[static_cast<size_t>(places)] >= '5';
                    frac.resize(static_cast<size_t>(places));
                    if (up) {
                        // Both parts are joined so that a carry can cross the point: -9.996 to two
                        // places is cut to "-9.99" and becomes "-10.00". The text then already
                        // holds sign and integer part, hence the two clears after the split.
                        std::string joined = sign + int_part + (frac.empty() ? "" : "." + frac);
                        round_text_up(joined);
                        size_t dot = joined.find('.');
                        text = joined.substr(0, dot);
                        frac = dot == std::string::npos ? "" : joined.substr(dot + 1);
                        int_part.clear();
                        sign.clear();
                    }
                } else {
                    frac.append(static_cast<size_t>(places) - frac.size(), '0');
                }
            }
            if (text.empty())
                text = sign + int_part;
            if (!frac.empty())
                text += display_point() + frac;
        }
    } else {
        char digits[300];
        char number[32];
        auto made = std::to_chars(number, number + sizeof number, static_cast<long>(value));
        if (!pad_into(digits, sizeof digits, number, static_cast<size_t>(made.ptr - number), width))
            std::snprintf(digits, sizeof digits, "%*ld", width, static_cast<long>(value));
        text = digits;
    }
    // Whole values have had no decimal places so far: 5 with two places becomes "5.00". Values of
    // 2^31 and more arrive here as well if they have no fraction.
    if (whole && places != 0 && places != kAllPlaces) {
        // The zeros are limited so that the text ends at 254 characters at most; a text of 250
        // characters gets the point and three zeros.
        int d = places;
        if (static_cast<int>(text.size()) + 1 + d > 254)
            d = 254 - static_cast<int>(text.size()) - 1;
        if (d > 0)
            text += display_point() + std::string(static_cast<size_t>(d), '0');
    }
    if (width > static_cast<int>(text.size()))
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    copy_text(format_result, sizeof format_result, text.c_str());
    return format_result;
}

// The amount's own decimal character comes first; a zero byte, or no amount at all, means the
// display decimal point.
int amt_decimal_char(const unsigned char *amount)
{
    return amount && amount[AMT_DECIMAL] ? amount[AMT_DECIMAL] : sm_decimal_point();
}

// Completes an amount format in place. With selector 0 its own bytes stand and only a missing fill
// character is set to blank. Any other selector replaces decimal character, places, separator,
// position and currency by those in a message, one character each and then the currency: ".22,l$"
// means a point, two to two places, commas and a leading "$". The result is -1 for a missing,
// empty or malformed message.
int amt_format_defaults(unsigned char *amount)
{
    if (!amount[AMT_FILL])
        amount[AMT_FILL] = ' ';
    int selector = amount[AMT_SELECTOR];
    if (selector == 0)
        return 0;
    // Defaults go in before the message is read, so a message that ends early is valid and leaves
    // the rest at these values.
    amount[AMT_DECIMAL] = static_cast<unsigned char>(sm_decimal_point());
    amount[AMT_MIN] = 0;
    amount[AMT_MAX] = 9;
    amount[AMT_SEPARATOR] = 0;
    amount[AMT_POSITION] = 'l';
    // Six bytes are cleared but at most five are copied in below, so the currency stays terminated
    // even when the message holds a longer one.
    std::memset(amount + AMT_CURRENCY, 0, 6);
    const char *message = sm_msgfind(32982 + selector - 1);
    if (!message || !*message)
        return -1;
    const char *p = message;
    if (*p) {
        // "b" stands for a blank as the decimal character, while a real blank keeps the display
        // decimal point.
        if (*p == 'b')
            amount[AMT_DECIMAL] = ' ';
        else if (*p != ' ')
            amount[AMT_DECIMAL] = static_cast<unsigned char>(*p);
        ++p;
    }
    // One digit each, so both limits lie between 0 and 9.
    for (int slot : {AMT_MIN, AMT_MAX}) {
        if (!*p)
            return 0;
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return -1;
        amount[slot] = static_cast<unsigned char>(*p++ - '0');
    }
    if (!*p)
        return 0;
    // "b" stands for a blank separator and "n" for no grouping.
    amount[AMT_SEPARATOR] = *p == 'b' ? ' ' : *p == 'n' ? 0 : static_cast<unsigned char>(*p);
    ++p;
    if (!*p)
        return 0;
    if (*p != 'l' && *p != 'm' && *p != 'r')
        return -1;
    amount[AMT_POSITION] = static_cast<unsigned char>(*p++);
    std::strncpy(reinterpret_cast<char *>(amount + AMT_CURRENCY), p, 5);
    return 0;
}

// Rewrites a plain number text in place with currency, grouping, decimals and fill. "-1234.5" with
// at least two places, commas and a leading "$" becomes "$-1,234.50". Null means that the result
// is longer than the field; the text is then unchanged. The buffer must hold the field length plus
// a terminator, since the fill widens the text to that length. Without a ref there is no length
// limit and no fill.
char *amt_apply(char *text, const unsigned char *amount, const FieldRef *ref)
{
    // An empty text stays empty unless the format asks for empty values to be shown; it then goes
    // on without digits and comes out as zero.
    if (!*text && !amount[AMT_FORMAT_EMPTY])
        return text;
    if (amount[AMT_ZERO_EMPTY] && !has_digit_1_to_9(text)) {
        text[0] = '\0';
        return text;
    }
    const char *p = text;
    bool negative = *p == '-';
    if (negative)
        ++p;
    // Both points occur: strip_amount leaves the C library's in the text, format_number the
    // display one.
    const char *point = std::strchr(p, conversion_decimal_point());
    if (!point)
        point = std::strchr(p, display_point());
    std::string int_digits, frac;
    for (const char *q = p; *q && q != point; ++q) {
        if (std::isdigit(static_cast<unsigned char>(*q)))
            int_digits += *q;
    }
    if (point) {
        for (const char *q = point + 1; *q; ++q) {
            if (std::isdigit(static_cast<unsigned char>(*q)))
                frac += *q;
        }
    }
    int minimum = amount[AMT_MIN], maximum = amount[AMT_MAX];
    // Trailing zeros go before the maximum is checked, so that digits without value cause no
    // rounding; the minimum is filled up again further down.
    while (static_cast<int>(frac.size()) > minimum && !frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (static_cast<int>(frac.size()) > maximum) {
        int mode = amount[AMT_ROUNDING];
        // "+" and "-" round towards larger and smaller values, so they swap for a negative number,
        // whose digits are rounded without the sign. With one place, "+" turns 1.21 into 1.3 but
        // -1.21 into -1.2. Modes other than "." and "+" simply cut at this point.
        if (negative && (mode == '+' || mode == '-'))
            mode = mode == '+' ? '-' : '+';
        std::string dropped = frac.substr(static_cast<size_t>(maximum));
        frac.resize(static_cast<size_t>(maximum));
        bool up = (mode == '.' && dropped[0] >= '5') ||
                  (mode == '+' && dropped.find_first_not_of('0') != std::string::npos);
        if (up) {
            // Nines that would turn to zero are removed instead: 1.296 to two places leaves "29",
            // then "2", then "3", and a minimum of two restores "30". If nothing is left, the
            // carry goes into the integer digits, so 9.996 becomes 10.
            while (!frac.empty() && frac.back() == '9')
                frac.pop_back();
            if (!frac.empty()) {
                ++frac.back();
            } else {
                if (int_digits.empty())
                    int_digits = "0";
                round_text_up(int_digits);
            }
        }
    }
    if (int_digits.empty())
        int_digits = "0";
    if (static_cast<int>(frac.size()) < minimum)
        frac.append(static_cast<size_t>(minimum) - frac.size(), '0');
    std::string currency(reinterpret_cast<const char *>(amount + AMT_CURRENCY),
                         strnlen(reinterpret_cast<const char *>(amount + AMT_CURRENCY), 5));
    int position = amount[AMT_POSITION];
    std::string grouped;
    int separator = amount[AMT_SEPARATOR];
    for (size_t i = 0; i < int_digits.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: 1234567
        // gets one before the 2 and one before the 5.
        if (separator && i > 0 && (int_digits.size() - i) % 3 == 0)
            grouped += static_cast<char>(separator);
        grouped += int_digits[i];
    }
    std::string number;
    if (position == 'l')
        number += currency;
    if (negative)
        number += '-';
    number += grouped;
    // In position "m" the currency replaces the decimal character and is written even without a
    // fraction: with "F", 12.50 gives "12F50" and 12 gives "12F".
    if (position == 'm' && !currency.empty())
        number += currency;
    else if (!frac.empty())
        number += static_cast<char>(amt_decimal_char(amount));
    number += frac;
    if (position != 'l' && position != 'm')
        number += currency;
    int L = ref ? ref->length : static_cast<int>(number.size());
    // This test precedes the first write to the text for a number that is to be shown, so the
    // caller still has the plain number to fall back on.
    if (static_cast<int>(number.size()) > L)
        return nullptr;
    SmElement *element = fref_element(ref);
    // A widget of type WT_FIELD takes its alignment from the amount format, other references from
    // their display attributes.
    bool left_aligned = element && element->widget->type == WT_FIELD
                            ? amount[AMT_LEFT] != 0
                            : ref && !attrs_right_justified(ref->attrs);
    std::string fill(static_cast<size_t>(L) - number.size(), static_cast<char>(amount[AMT_FILL]));
    std::string result = left_aligned ? number + fill : fill + number;
    std::memcpy(text, result.c_str(), result.size() + 1);
    return text;
}

// The reverse of amt_apply: keeps digits, a leading minus and one decimal mark, which becomes the
// C library's point so that strtod can read the result. "$1,234.50" becomes "1234.50". It works in
// place, as the output never grows beyond the input already read. In position "m" the currency is
// the mark; without an amount it is the display decimal point.
char *strip_amount(char *text, const unsigned char *amount)
{
    std::string mark;
    if (amount && amount[AMT_POSITION] == 'm' && amount[AMT_CURRENCY])
        mark.assign(reinterpret_cast<const char *>(amount + AMT_CURRENCY),
                    strnlen(reinterpret_cast<const char *>(amount + AMT_CURRENCY), 5));
    else
        mark.assign(1, static_cast<char>(amt_decimal_char(amount)));
    char *out = text;
    bool kept = false, zeros = false, mark_seen = false;
    for (const char *p = text; *p;) {
        if (!mark_seen && std::strncmp(p, mark.c_str(), mark.size()) == 0) {
            // Leading zeros were held back, so one is put back before the point: "000.50" becomes
            // "0.50", while ".50" stays as it is.
            if (zeros && !kept)
                *out++ = '0';
            *out++ = static_cast<char>(conversion_decimal_point());
            kept = mark_seen = true;
            p += mark.size();
            continue;
        }
        char c = *p++;
        // Leading zeros are only remembered here. "007" becomes "7", and a text of nothing but
        // zeros gets a single "0" after the loop.
        if (c == '0' && !kept) {
            zeros = true;
        } else if (c == '-' && !kept) {
            *out++ = c;
            kept = true;
        } else if (c >= '0' && c <= '9') {
            *out++ = c;
            kept = true;
        }
    }
    if (!kept && zeros)
        *out++ = '0';
    *out = '\0';
    return text;
}

// Copies the field's CURRED edit into the caller's buffer and returns that buffer, or null when
// the field has no such edit. Clearing it first makes bytes that a short edit lacks read as zero,
// and the last byte is zero in any case.
const unsigned char *fref_amount_format(const FieldRef *ref, unsigned char out[AMT_SIZE])
{
    int length = 0;
    const unsigned char *data = widget_edit_data(ref, CURRED, &length);
    if (!data)
        return nullptr;
    std::memset(out, 0, AMT_SIZE);
    std::memcpy(out, data, static_cast<size_t>(length < AMT_SIZE - 1 ? length : AMT_SIZE - 1));
    return out;
}

// The amount format is stripped before the conversion, which also changes the display decimal
// point into the one strtod expects. A field without digits gives 0.
double fref_dblval(const FieldRef *ref)
{
    if (!ref)
        return 0.0;
    char text[257];
    fref_get_text(text, ref);
    unsigned char amount[AMT_SIZE];
    strip_amount(text, fref_amount_format(ref, amount));
    return std::strtod(text, nullptr);
}

// Applies the digit rule to the text as it stands, without stripping the amount format, so digits
// behind the decimal point count too: "12.50" reads as 1250 here and as 12.5 in fref_dblval.
long fref_intval(const FieldRef *ref)
{
    if (!ref)
        return 0;
    char text[257];
    fref_get_text(text, ref);
    return int_from_digits(text);
}

// Writes the bare digits; the field's amount format is not applied here.
int fref_put_int(FieldRef *ref, long value)
{
    if (!ref)
        return -1;
    char text[32];
    *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
    return fref_put_text(ref, text);
}

// Formats the value and then applies the field's amount format, if it has one. The places come
// from the FTYPE edit, else from the scale edit, else from the DECIMAL_PLACES option. Returns -1
// without a ref, -2 when the amount does not fit, and otherwise what fref_put_text returns.
int fref_put_double(FieldRef *ref, double value, const char *format)
{
    if (!ref)
        return -1;
    int places = sm_option(DECIMAL_PLACES, SM_OPTION_QUERY);
    int from_type = 0;
    int length = 0;
    const unsigned char *ftype = widget_edit_data(ref, FTYPE, &length);
    // The low half of the byte is the type code and the high half the places: 0x23 is code 3 with
    // two places. Codes up to 2 leave the decision to the scale edit or the option.
    if (ftype && length >= 1 && (ftype[0] & 0x0f) > 2) {
        places = ftype[0] >> 4;
        from_type = 1;
    } else {
        const unsigned char *scale = widget_edit_data(ref, kScaleEdit, &length);
        // Nine bytes are the least that make data byte 8 readable.
        if (scale && length >= 9)
            places = scale[8];
    }
    unsigned char amount_copy[AMT_SIZE];
    const unsigned char *amount = fref_amount_format(ref, amount_copy);
    const char *made = format_number(value, format, places, from_type, amount);
    if (!made)
        return -1;
    char text[kFormatBuffer + 1];
    copy_text(text, sizeof text, made);
    bool failed = false;
    // A digit in the first or second position admits "5" and "-5" but keeps "inf" and "nan" away
    // from amt_apply, which would turn them into a zero amount.
    if (amount && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                   (text[0] && std::isdigit(static_cast<unsigned char>(text[1]))))) {
        char formatted[kFormatBuffer + 1];
        std::memcpy(formatted, text, sizeof text);
        if (amt_apply(formatted, amount, ref))
            std::memcpy(text, formatted, sizeof text);
        else
            failed = true;
    }
    // When the amount did not fit, the plain number is still written to the field; -2 tells the
    // caller that it is there unformatted.
    int written = fref_put_text(ref, text);
    return failed ? -2 : written;
}

// Puts a caller's text into the field in the field's amount format: it is first stripped to a
// plain number, then formatted again, so text that already carries the format may be passed. Null
// counts as empty text. Without an amount format only the decimal point is changed to the display
// one.
int fref_amt_format(FieldRef *ref, const char *text)
{
    if (!ref)
        return -1;
    char work[kFormatBuffer + 1];
    std::snprintf(work, sizeof work, "%s", text ? text : "");
    unsigned char amount_copy[AMT_SIZE];
    const unsigned char *amount = fref_amount_format(ref, amount_copy);
    bool failed = false;
    if (amount) {
        strip_amount(work, amount);
        char conv = static_cast<char>(conversion_decimal_point());
        const char *caller_point = nullptr;
        // No point survived the stripping, so the text may use a different one from the amount
        // format. With "," in the format and "." as display point, "12.5" has just become "125";
        // the second pass reads the point from the caller's text and yields "12.5".
        if (text && !std::strchr(work, conv)) {
            caller_point = std::strchr(text, conv);
            if (!caller_point)
                caller_point = std::strchr(text, display_point());
        }
        if (caller_point) {
            // The first pass changed the work buffer in place, so the second must start from the
            // caller's text again.
            std::snprintf(work, sizeof work, "%s", text);
            work[caller_point - text] = display_point();
            strip_amount(work, nullptr);
        }
        char formatted[kFormatBuffer + 1];
        std::memcpy(formatted, work, sizeof work);
        if (amt_apply(formatted, amount, ref))
            std::memcpy(work, formatted, sizeof work);
        else
            failed = true;
    } else if (char *point = std::strchr(work, conversion_decimal_point())) {
        *point = display_point();
    }
    int written = fref_put_text(ref, work);
    return failed ? -2 : written;
}

// Strips a given text in place, or reads the field into the scratch buffer when text is null and
// returns that buffer, whose content lasts only until its next use. An amount passed in takes
// precedence over the field's own, and with a text the ref may be null.
char *fref_strip_amount(FieldRef *ref, char *text, const unsigned char *amount)
{
    unsigned char amount_copy[AMT_SIZE];
    if (!text) {
        // Occurrence 0 means that none was given, and the first one is read.
        if (!ref || !fref_set_occ(ref, ref->occurrence > 0 ? ref->occurrence : 1, FREF_READ))
            return nullptr;
        text = sm_scratch_buf();
        std::memset(text, 0, 256);
        fref_get_text(text, ref);
    }
    if (!amount && ref)
        amount = fref_amount_format(ref, amount_copy);
    return strip_amount(text, amount);
}

namespace {

// Frame of the exported calls: makes the field reference on the stack, runs the worker on it and
// releases it before returning. If the reference cannot be made, the worker does not run, nothing
// is released and `failure` is the result.
template <typename Worker>
auto with_ref(const char *name, int n, int element, int occurrence, int mode, Worker worker,
              decltype(worker(nullptr)) failure)
{
    FieldRef ref;
    if (!fref_make(&ref, name, n, element, occurrence, mode))
        return failure;
    auto result = worker(&ref);
    fref_release(&ref, 0);
    return result;
}

// An unknown field gives 0, so callers cannot tell it from a field that holds 0; the same goes for
// dbl.
long lng(const char *name, int n, int e, int k)
{
    return with_ref(name, n, e, k, FREF_READ, [](FieldRef *r) { return fref_intval(r); }, 0L);
}
double dbl(const char *name, int n, int e, int k)
{
    return with_ref(name, n, e, k, FREF_READ, [](FieldRef *r) { return fref_dblval(r); }, 0.0);
}
// The writers return -1 when the field cannot be reached and otherwise pass on the worker's
// result.
int put_long(const char *name, int n, int e, int k, long value)
{
    return with_ref(name, n, e, k, FREF_WRITE,
                    [value](FieldRef *r) { return fref_put_int(r, value); }, -1);
}
int put_double(const char *name, int n, int e, int k, double value, const char *format)
{
    return with_ref(name, n, e, k, FREF_WRITE,
                    [value, format](FieldRef *r) { return fref_put_double(r, value, format); },
                    -1);
}
int amt(const char *name, int n, int e, int k, const char *text)
{
    return with_ref(name, n, e, k, FREF_WRITE,
                    [text](FieldRef *r) { return fref_amt_format(r, text); }, -1);
}
// Does not use with_ref, because a failed reference need not end the call: a text passed by the
// caller is still stripped, with the display point as its decimal mark. Null comes back only if
// there is neither a text nor a readable field.
char *strip(const char *name, int n, int e, int k, char *text)
{
    FieldRef ref;
    FieldRef *made = fref_make(&ref, name, n, e, k, FREF_INQUIRE);
    char *result = fref_strip_amount(made, text, nullptr);
    if (made)
        fref_release(made, 0);
    return result;
}

} // namespace

extern "C" {

// All the families below differ only in how they address the field: by number, by number and
// occurrence (o), by name (n), by name and element (e), or by name and occurrence (i). Unused
// parts are passed as null or 0. The int variants narrow the long result.
int sm_intval(int n) { return static_cast<int>(lng(nullptr, n, 0, 0)); }
int sm_o_intval(int n, int k) { return static_cast<int>(lng(nullptr, n, 0, k)); }
int sm_n_intval(const char *s) { return static_cast<int>(lng(s, 0, 0, 0)); }
int sm_e_intval(const char *s, int k) { return static_cast<int>(lng(s, 0, k, 0)); }
int sm_i_intval(const char *s, int k) { return static_cast<int>(lng(s, 0, 0, k)); }
long sm_lngval(int n) { return lng(nullptr, n, 0, 0); }
long sm_o_lngval(int n, int k) { return lng(nullptr, n, 0, k); }
long sm_n_lngval(const char *s) { return lng(s, 0, 0, 0); }
long sm_e_lngval(const char *s, int k) { return lng(s, 0, k, 0); }
long sm_i_lngval(const char *s, int k) { return lng(s, 0, 0, k); }
double sm_dblval(int n) { return dbl(nullptr, n, 0, 0); }
double sm_o_dblval(int n, int k) { return dbl(nullptr, n, 0, k); }
double sm_n_dblval(const char *s) { return dbl(s, 0, 0, 0); }
double sm_e_dblval(const char *s, int k) { return dbl(s, 0, k, 0); }
double sm_i_dblval(const char *s, int k) { return dbl(s, 0, 0, k); }
// The int writers share the path of the long ones; the value is widened on the way.
int sm_itofield(int n, int v) { return put_long(nullptr, n, 0, 0, v); }
int sm_o_itofield(int n, int k, int v) { return put_long(nullptr, n, 0, k, v); }
int sm_n_itofield(const char *s, int v) { return put_long(s, 0, 0, 0, v); }
int sm_e_itofield(const char *s, int k, int v) { return put_long(s, 0, k, 0, v); }
int sm_i_itofield(const char *s, int k, int v) { return put_long(s, 0, 0, k, v); }
int sm_ltofield(int n, long v) { return put_long(nullptr, n, 0, 0, v); }
int sm_o_ltofield(int n, int k, long v) { return put_long(nullptr, n, 0, k, v); }
int sm_n_ltofield(const char *s, long v) { return put_long(s, 0, 0, 0, v); }
int sm_e_ltofield(const char *s, int k, long v) { return put_long(s, 0, k, 0, v); }
int sm_i_ltofield(const char *s, int k, long v) { return put_long(s, 0, 0, k, v); }
// The format may be null or empty; the field's places then decide alone.
int sm_dtofield(int n, double v, const char *f) { return put_double(nullptr, n, 0, 0, v, f); }
int sm_o_dtofield(int n, int k, double v, const char *f)
{
    return put_double(nullptr, n, 0, k, v, f);
}
int sm_n_dtofield(const char *s, double v, const char *f) { return put_double(s, 0, 0, 0, v, f); }
int sm_e_dtofield(const char *s, int k, double v, const char *f)
{
    return put_double(s, 0, k, 0, v, f);
}
int sm_i_dtofield(const char *s, int k, double v, const char *f)
{
    return put_double(s, 0, 0, k, v, f);
}
int sm_amt_format(int n, const char *t) { return amt(nullptr, n, 0, 0, t); }
int sm_o_amt_format(int n, int k, const char *t) { return amt(nullptr, n, 0, k, t); }
int sm_n_amt_format(const char *s, const char *t) { return amt(s, 0, 0, 0, t); }
int sm_e_amt_format(const char *s, int k, const char *t) { return amt(s, 0, k, 0, t); }
int sm_i_amt_format(const char *s, int k, const char *t) { return amt(s, 0, 0, k, t); }
// With a null text the field's own content is stripped and returned in the scratch buffer; the
// field itself is not written.
char *sm_strip_amt_ptr(int n, char *t) { return strip(nullptr, n, 0, 0, t); }
char *sm_o_strip_amt_ptr(int n, int k, char *t) { return strip(nullptr, n, 0, k, t); }
char *sm_n_strip_amt_ptr(const char *s, char *t) { return strip(s, 0, 0, 0, t); }
char *sm_e_strip_amt_ptr(const char *s, int k, char *t) { return strip(s, 0, k, 0, t); }
char *sm_i_strip_amt_ptr(const char *s, int k, char *t) { return strip(s, 0, 0, k, t); }

} // extern "C"
