// Lengths with units. A report gives paper sizes and margins as texts ("8.5 x 11 IN", "80 x 66",
// "0.5 IN", "3"); a layout keeps each as thousandths of its unit with the unit's 2-bit code,
// and resolving turns them into twips once the cell size is known: a length in cells depends on
// the column width across and on the line height down.
#include "report/geometry/rw_geometry.h"

#include <cctype>
#include <cstring>

#include "screen/field/field_number.h"

namespace {

const char *skip_blanks(const char *text)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

// Whether a number starts here: an optional sign, then a digit or a point and a digit.
bool number_starts(const char *text)
{
    if (*text == '+' || *text == '-')
        ++text;
    if (std::isdigit(static_cast<unsigned char>(*text)))
        return true;
    return (*text == '.' || *text == ',') && std::isdigit(static_cast<unsigned char>(text[1]));
}

// A number from the cursor, which moves past it and the blanks after it; false when none is
// there (the cursor then stays).
bool take_number(const char **cursor, double *value)
{
    const char *text = skip_blanks(*cursor);
    if (!number_starts(text))
        return false;
    *value = parse_number(&text);
    *cursor = text;
    return true;
}

// Thousandths of a value, cut towards zero; the small nudge keeps 2.3 from becoming 2299.
int thousandths(double value)
{
    const double scaled = value * 1000.0 + (value < 0 ? -1e-6 : 1e-6);
    if (scaled >= 2147483647.0)
        return 2147483647;
    if (scaled <= -2147483647.0)
        return -2147483647;
    return static_cast<int>(scaled);
}

void set_length(RwLayout *layout, std::int32_t *field, int shift, int value, int unit)
{
    *field = value;
    layout->unit_flags = static_cast<std::int32_t>((layout->unit_flags & ~(3 << shift)) | ((unit & 3) << shift));
}

void set_margin(RwLayout *layout, std::int32_t *field, int shift, const char *text)
{
    double value = 0;
    int unit = 0;
    if (text && rw_number_unit_parse(text, &value, &unit) == 0)
        set_length(layout, field, shift, thousandths(value), unit);
}

int unit_of(const RwLayout *layout, int shift) { return (layout->unit_flags >> shift) & 3; }

} // namespace

int rw_unit_parse(const char *text)
{
    if (!text)
        return 1;
    text = skip_blanks(text);
    std::size_t length = std::strlen(text);
    while (length > 0 && std::isspace(static_cast<unsigned char>(text[length - 1])))
        --length;
    if (length == 0)
        return RW_UNIT_CELLS;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const char second = length > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[1]))) : '\0';
    if (first == 'I' && second == 'N')
        return RW_UNIT_INCHES;
    if (first == 'M' && second == 'M')
        return RW_UNIT_MM;
    if (first == 'C' && length == 1)
        return RW_UNIT_CELLS;
    return -1;
}

int rw_number_unit_parse(const char *text, double *value, int *unit)
{
    if (!text)
        return 1;
    double number = 0;
    if (!take_number(&text, &number))
        return 1;
    const int found = rw_unit_parse(text);
    if (found < 0)
        return 1;
    *value = number;
    *unit = found;
    return 0;
}

int rw_to_twips(int value, int unit, int cell)
{
    if (value <= 0)
        return value;
    long long twips;
    switch (unit) {
    case RW_UNIT_CELLS: twips = static_cast<long long>(value) * cell / 1000; break;
    case RW_UNIT_INCHES: twips = static_cast<long long>(value) * 1440 / 1000; break;
    case RW_UNIT_MM: twips = static_cast<long long>(value) * 1440 / 25400; break;
    default: return value;
    }
    return twips > 2147483647LL ? 2147483647 : static_cast<int>(twips);
}

int rw_measure_twips(const char *text, int cell)
{
    double value = 0;
    int unit = 0;
    if (rw_number_unit_parse(text, &value, &unit) != 0)
        return 0;
    return rw_to_twips(thousandths(value), unit, cell);
}

int rw_layout_parse(RwLayout *layout, int orientation, const char *paper, const char *left, const char *right,
                    const char *top, const char *bottom)
{
    layout->orientation = orientation;
    int result = 0;
    if (paper) {
        const char *cursor = paper;
        double width = 0;
        double height = 0;
        const char *separator = nullptr;
        if (take_number(&cursor, &width)) {
            separator = cursor;
            while (*separator && *separator != 'x' && *separator != 'X')
                ++separator;
        }
        const char *rest = separator && *separator ? separator + 1 : nullptr;
        const int unit = rest && take_number(&rest, &height) ? rw_unit_parse(rest) : -1;
        if (unit < 0) {
            result = 1;
        } else {
            set_length(layout, &layout->paper_width, RW_UNITS_WIDTH, thousandths(width), unit);
            set_length(layout, &layout->paper_height, RW_UNITS_HEIGHT, thousandths(height), unit);
        }
    }
    set_margin(layout, &layout->left, RW_UNITS_LEFT, left);
    set_margin(layout, &layout->right, RW_UNITS_RIGHT, right);
    set_margin(layout, &layout->top, RW_UNITS_TOP, top);
    set_margin(layout, &layout->bottom, RW_UNITS_BOTTOM, bottom);
    return result;
}

void rw_layout_resolve(RwLayout *layout, int column_width, int line_height)
{
    // A landscape sheet is turned: its paper width runs down the page, its height across.
    const bool turned = layout->orientation == 1;
    layout->paper_width = rw_to_twips(layout->paper_width, unit_of(layout, RW_UNITS_WIDTH),
                                      turned ? line_height : column_width);
    layout->paper_height = rw_to_twips(layout->paper_height, unit_of(layout, RW_UNITS_HEIGHT),
                                       turned ? column_width : line_height);
    layout->left = rw_to_twips(layout->left, unit_of(layout, RW_UNITS_LEFT), column_width);
    layout->right = rw_to_twips(layout->right, unit_of(layout, RW_UNITS_RIGHT), column_width);
    layout->top = rw_to_twips(layout->top, unit_of(layout, RW_UNITS_TOP), line_height);
    layout->bottom = rw_to_twips(layout->bottom, unit_of(layout, RW_UNITS_BOTTOM), line_height);
    layout->unit_flags = 0;
    layout->column_width = column_width;
    layout->line_height = line_height;
}

RwLayout rw_layout_unset()
{
    RwLayout layout{};
    layout.orientation = kRwUnset;
    layout.paper_width = layout.paper_height = kRwUnset;
    layout.left = layout.right = layout.top = layout.bottom = kRwUnset;
    layout.column_width = layout.line_height = kRwUnset;
    return layout;
}
