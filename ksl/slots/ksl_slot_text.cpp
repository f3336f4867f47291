// The text rules of typed slots (see ksl_slot_text.h). Each rule is the one the statements
// apply to a variable's text, worked out by the same conversions: a text stored is cut to the
// variable's length and read without its blanks at the end (as a field reference reads it); a
// number is written as the math assignment writes it; two texts compare as the evaluator
// matches them. A text that is a whole number's plain digits is kept as that number, which reads
// the same way and is read faster.
#include "ksl/slots/ksl_slot_text.h"

#include <cmath>

#include "ksl/calc/calc.h"
#include "ksl/exec/ksl_exec.h"
#include "screen/field/field_number.h"

namespace ksl_slot_parts {

namespace {

constexpr double kWholeLimit = 1000000000000000.0;
// A whole number of more digits reads as a double.
constexpr double kIntegerDigits = 999999999.0;

bool whole_below_limit(double value)
{
    return value < kWholeLimit && value > -kWholeLimit && static_cast<double>(static_cast<long long>(value)) == value;
}

// The plain digits of a whole number ("-" and no leading zero, fifteen at most), as the math
// assignment writes them: true with the number.
bool plain_digits(std::string_view text, double *out)
{
    long long value = 0;
    if (!ksl_whole_digits(text, 15, &value))
        return false;
    *out = static_cast<double>(value);
    return true;
}

TextCell &cell_for(Frame &frame, int slot)
{
    auto at = static_cast<std::size_t>(slot);
    if (at >= frame.texts.size())
        frame.texts.resize(at + 1);
    if (!frame.texts[at])
        frame.texts[at] = std::make_unique<TextCell>();
    return *frame.texts[at];
}

// ksl_numeric_kind of a whole number's digits.
int whole_kind(double whole) { return std::fabs(whole) <= kIntegerDigits ? KSL_INTEGER : KSL_DOUBLE; }

bool integral(double value) { return std::fabs(value) <= 2147483647.01 && value == std::trunc(value); }

} // namespace

const TextCell &empty_cell()
{
    static const TextCell empty;
    return empty;
}

void read_cell(const TextCell &cell)
{
    int integer = 0;
    double real = 0.0;
    cell.kind = static_cast<signed char>(calc_text_number(cell.text.c_str(), nullptr, false, &integer, &real));
    cell.number = cell.kind == KSL_INTEGER ? integer : real;
}

void read_numeric(const TextCell &cell)
{
    cell.numeric = static_cast<signed char>(ksl_numeric_kind(cell.text.c_str(), nullptr));
}

std::string_view value_text(ValueType type, double value, const TextCell *cell, char (&digits)[24],
                            std::string *scratch)
{
    switch (type) {
    case V_STRING:
    case V_TEXT:
        if (is_mark(value))
            return cell->text;
        return digits_text(value, digits);
    case V_DOUBLE:
        if (value == std::trunc(value) && std::fabs(value) < 2147483648.0)
            return digits_text(value, digits); // as calc_format_double writes it
        calc_format_double(value, *scratch);
        return *scratch;
    default:
        return digits_text(value, digits);
    }
}

bool text_order(double a, const TextCell *a_cell, double b, const TextCell *b_cell, bool two_texts, bool equality,
                int *order)
{
    if (two_texts) {
        // Both are numbers when both read as numbers: integers when neither is real.
        int ka = is_mark(a) ? cell_numeric(*a_cell) : whole_kind(a);
        int kb = is_mark(b) ? cell_numeric(*b_cell) : whole_kind(b);
        if (ka != KSL_TEXT && kb != KSL_TEXT) {
            double x = 0, y = 0;
            if (!value_number(a, a_cell, &x) || !value_number(b, b_cell, &y))
                return false;
            if (ka == KSL_INTEGER && kb == KSL_INTEGER && (!integral(x) || !integral(y)))
                return false;
            double difference = x - y;
            *order = difference < 0 ? -1 : difference > 0;
            return true;
        }
    }
    char x_digits[24], y_digits[24];
    std::string_view x = is_mark(a) ? std::string_view(a_cell->text) : digits_text(a, x_digits);
    std::string_view y = is_mark(b) ? std::string_view(b_cell->text) : digits_text(b, y_digits);
    *order = string_order(x, y, equality);
    return true;
}

void store_text(Frame &frame, int slot, std::string_view text, int length)
{
    if (text.size() > static_cast<std::size_t>(length))
        text = text.substr(0, static_cast<std::size_t>(length));
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    double &target = frame.slots[static_cast<std::size_t>(slot)];
    double whole = 0;
    if (text.empty())
        target = kEmpty;
    else if (text.size() <= 16 && plain_digits(text, &whole))
        target = whole;
    else {
        cell_for(frame, slot).assign(text);
        target = kText;
    }
}

void store_digits_cut(Frame &frame, int slot, double whole, int length)
{
    char digits[24];
    store_text(frame, slot, digits_text(whole, digits), length);
}

bool store_double(Frame &frame, int slot, double value, int length, int places)
{
    if (whole_below_limit(value)) {
        store_number(frame, slot, value, length);
        return true;
    }
    const char *made = format_number(value, nullptr, places, 0, nullptr);
    if (!made)
        return false;
    store_text(frame, slot, made, length);
    return true;
}

bool store_value_slow(Frame &frame, int slot, ValueType type, double value, const TextCell *cell, int length,
                      int places)
{
    switch (type) {
    case V_DOUBLE:
        return store_double(frame, slot, value, length, places);
    case V_INTEGER:
    case V_TRUTH:
        store_number(frame, slot, value, length);
        return true;
    case V_STRING:
        if (is_mark(value))
            store_text(frame, slot, cell->text, length);
        else
            store_number(frame, slot, value, length);
        return true;
    case V_TEXT:
        break;
    }
    if (!is_mark(value)) {
        store_number(frame, slot, value, length);
        return true;
    }
    // A text that reads as a number is written as that number; any other as it is.
    int kind = cell_numeric(*cell);
    double number = 0;
    if (kind == KSL_DOUBLE)
        return cell_number(*cell, &number) && store_double(frame, slot, number, length, places);
    if (kind == KSL_INTEGER && cell_number(*cell, &number)) {
        if (!(std::fabs(number) < kWholeLimit))
            return false;
        store_number(frame, slot, static_cast<double>(static_cast<long long>(number)), length);
        return true;
    }
    store_text(frame, slot, cell->text, length);
    return true;
}

bool store_formatted(Frame &frame, int slot, ValueType type, double value, const TextCell *cell,
                     const std::string &format, int length, int places)
{
    double number = value;
    if (text_type(type) && !value_number(value, cell, &number))
        return false;
    const char *made = format_number(number, format.c_str(), places, 0, nullptr);
    if (!made)
        return false;
    store_text(frame, slot, made, length);
    return true;
}

void bind_argument_slow(Frame &frame, const Variable &param, ValueType type, double value, const TextCell *cell)
{
    if (text_type(type) && is_mark(value)) {
        store_text(frame, param.slot, cell->text, param.length);
    } else if (type != V_DOUBLE || whole_below_limit(value)) {
        store_number(frame, param.slot, value, param.length);
    } else {
        static thread_local std::string made;
        calc_format_double(value, made);
        store_text(frame, param.slot, made, param.length);
    }
}

std::size_t argument_size(ValueType type, double value, const TextCell *cell)
{
    if (text_type(type) && is_mark(value))
        return cell->text.size();
    if (type != V_DOUBLE || whole_below_limit(value))
        return digits_of(value);
    std::string made;
    calc_format_double(value, made);
    return made.size();
}

void string_result(ValueType type, double value, const TextCell *from, double *out, TextCell *cell)
{
    if (text_type(type) && is_mark(value)) {
        if (from != cell)
            cell->assign(from->text);
        *out = kText;
    } else if (type != V_DOUBLE || whole_below_limit(value)) {
        *out = value + 0.0;
    } else {
        calc_format_double(value, cell->text);
        cell->changed();
        *out = kText;
    }
}

} // namespace ksl_slot_parts
