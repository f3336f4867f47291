// The text rules of typed slots (see ksl_slots.h): what a slot or a value of text type reads as,
// and the texts that a store, a join, a call's argument and a string procedure's result write,
// each by the evaluator's own conversions (calc_text_number, ksl_numeric_kind,
// calc_format_double, format_number) so that a slot holds exactly what the variable's text would.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ksl/slots/ksl_slots.h"
#include "vnt/sm_calc.h"

namespace ksl_slot_parts {

// The slots of one call, kept for the next call at the same depth (their texts keep their room).
struct Frame {
    std::vector<double> slots;
    std::vector<std::unique_ptr<TextCell>> texts; // a slot's cell, made when a text is first stored there
    std::vector<double> steps;
    TextCell buffers[kStack]; // the texts the stack's entries make, one per entry
};

const TextCell &empty_cell();

// The cell of a slot that holds a mark.
inline const TextCell &slot_cell(const Frame &frame, int slot)
{
    return is_text_mark(frame.slots[static_cast<std::size_t>(slot)]) ? *frame.texts[static_cast<std::size_t>(slot)]
                                                                     : empty_cell();
}

// The characters of a whole number's digits.
inline std::size_t digits_of(double whole)
{
    long long n = static_cast<long long>(whole);
    std::size_t count = n < 0 ? 2 : 1;
    for (n = n < 0 ? -(n / 10) : n / 10; n > 0; n /= 10)
        count++;
    return count;
}

inline std::string_view digits_text(double whole, char (&buffer)[24])
{
    auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(whole));
    return std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

void read_cell(const TextCell &cell);
void read_numeric(const TextCell &cell);

// What a text reads as for arithmetic (calc_text_number, as a double): false when it is no number.
inline bool cell_number(const TextCell &cell, double *out)
{
    if (!cell.kind)
        read_cell(cell);
    *out = cell.number;
    return cell.kind != KSL_TEXT;
}

// ksl_numeric_kind of a text.
inline int cell_numeric(const TextCell &cell)
{
    if (!cell.numeric)
        read_numeric(cell);
    return cell.numeric;
}

// Whether two texts are the same, compared eight characters at a time where they can be.
inline bool same_text(std::string_view x, std::string_view y)
{
    std::size_t n = x.size();
    if (n != y.size())
        return false;
    const char *p = x.data(), *q = y.data();
    for (; n >= 8; n -= 8, p += 8, q += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, q, 8);
        if (a != b)
            return false;
    }
    for (; n > 0; n--)
        if (*p++ != *q++)
            return false;
    return true;
}

// The order of two texts as strcmp gives it (no text holds a NUL); equality alone when only
// that is asked.
inline int string_order(std::string_view x, std::string_view y, bool equality)
{
    if (equality)
        return same_text(x, y) ? 0 : 1;
    std::size_t n = x.size() < y.size() ? x.size() : y.size();
    int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : x.size() > y.size();
}

// A value of text type (a whole number's digits, or a cell) read as a number.
inline bool value_number(double value, const TextCell *cell, double *out)
{
    if (!is_mark(value)) {
        *out = value;
        return true;
    }
    return cell_number(*cell, out);
}

// The text a value of a type becomes where a string is wanted; scratch holds it when it is made.
std::string_view value_text(ValueType type, double value, const TextCell *cell, char (&digits)[24],
                            std::string *scratch);

// The order of two values of text type as a comparison matches them: as numbers when both are
// texts that read as numbers (two_texts), else as strings. False when the evaluator refuses.
bool text_order(double a, const TextCell *a_cell, double b, const TextCell *b_cell, bool two_texts, bool equality,
                int *order);

// Stores as a variable of that many characters keeps a text written into it.
void store_text(Frame &frame, int slot, std::string_view text, int length);
// What the math assignment writes for a value of a type (the decimal places setting keeps every
// place, or none): false when it would fail. (store_value: the whole numbers' way at once.)
bool store_value_slow(Frame &frame, int slot, ValueType type, double value, const TextCell *cell, int length,
                      int places);
// The same for a number (a double, an integer or a truth).
bool store_double(Frame &frame, int slot, double value, int length, int places);
// The same through a number format ("%.2f").
bool store_formatted(Frame &frame, int slot, ValueType type, double value, const TextCell *cell,
                     const std::string &format, int length, int places);
// A call's argument of a type bound to its parameter as the argument's text (a whole number's
// digits are stored as the number at once).
void bind_argument_slow(Frame &frame, const Variable &param, ValueType type, double value, const TextCell *cell);
// The characters of an argument's text.
std::size_t argument_size(ValueType type, double value, const TextCell *cell);
// A value as a string procedure returns it: a whole number (its digits) in *out, or the text
// mark with the text in cell.
void string_result(ValueType type, double value, const TextCell *from, double *out, TextCell *cell);

// The digits of a whole number below 10^15, cut to the variable's length when they are longer.
void store_digits_cut(Frame &frame, int slot, double whole, int length);

// Stores the digits of a whole number below 10^15.
inline void store_number(Frame &frame, int slot, double whole, int length)
{
    if (length >= 16 || digits_of(whole) <= static_cast<std::size_t>(length))
        frame.slots[static_cast<std::size_t>(slot)] = whole + 0.0; // no "-0"
    else
        store_digits_cut(frame, slot, whole, length);
}

// A whole number below 10^15, as a slot holds it.
inline bool slot_whole(double value)
{
    return value < 1000000000000000.0 && value > -1000000000000000.0 &&
           static_cast<double>(static_cast<long long>(value)) == value;
}

inline bool store_value(Frame &frame, int slot, ValueType type, double value, const TextCell *cell, int length,
                        int places)
{
    // A number of text type is a whole number's digits; an integer or a truth is one.
    if (type == V_DOUBLE ? slot_whole(value) : !is_mark(value)) {
        store_number(frame, slot, value, length);
        return true;
    }
    return store_value_slow(frame, slot, type, value, cell, length, places);
}

} // namespace ksl_slot_parts
