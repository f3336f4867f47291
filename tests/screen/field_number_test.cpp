// Numbers in fields: the digit rule, the formatter's places and rounding, amount formats and
// stripping them, and caller formats that are not one floating conversion.
#include "screen_test_support.h"

#include "screen/field/field_number.h"
#include "screen/field/field_text.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks how numbers get into and out of fields: reading digits from text, formatting doubles,
// laying out amounts and stripping them again. Amount describes a currency edit with usable
// defaults and turns it into the bytes that the fixture attaches to a field. Some tests call the
// formatter or parser directly, while others go through numbered fields on the fixture's current
// screen and compare the stored data, padding included. Where printf is the model, its output is
// computed beside the formatter's and compared character by character.
struct Amount {
    char fill = ' ', left = 0, zero_empty = 0, format_empty = 0, rounding = '.', point = '.';
    int minimum = 2, maximum = 2;
    char separator = ',', position = 'l';
    const char *currency = "$";
    // Lays the members out by position, so the indexes here must agree with what the amount
    // functions read. Byte 0 stays zero, and the two place counts are stored as small numbers, not
    // as digit characters.
    std::string bytes() const
    {
        std::string b(16, '\0');
        b[1] = fill; b[2] = left; b[3] = zero_empty; b[4] = format_empty; b[5] = rounding;
        b[6] = point; b[7] = static_cast<char>(minimum); b[8] = static_cast<char>(maximum);
        b[9] = separator; b[10] = position;
        // At most five bytes are copied, filling 11 to 15. A shorter currency is padded with
        // zeros, while one of five letters would have no terminator inside the 16 bytes.
        std::strncpy(&b[11], currency, 5);
        return b;
    }
};

struct FieldNumbers : ScreenFixture {
    void SetUp() override
    {
        ScreenFixture::SetUp();
        sm_cur_screen = screen;
    }
    SmWidget *field(int n, int length, bool right = false)
    {
        SmWidget *made = widget(n, n, 1, nullptr, 1, length);
        if (right)
            made->first->bits[2] |= 0x40;
        return made;
    }
    // Right justified unless told otherwise, which is why the amounts expected below have their
    // padding in front. The edit gets all 16 bytes with an explicit length, since zeros occur
    // among them.
    SmWidget *amount_field(int n, int length, const Amount &amount, bool right = true)
    {
        SmWidget *made = field(n, length, right);
        std::string bytes = amount.bytes();
        EXPECT_EQ(edit_set(made, CURRED, bytes.data(), static_cast<int>(bytes.size())), 0);
        return made;
    }
    // Takes the length from the field and not from a terminator, so comparisons see the trailing
    // blanks too.
    static std::string data(SmWidget *w) { return std::string(w->first->data, w->length); }
};

TEST_F(FieldNumbers, DigitRule)
{
    // Digits are gathered and other characters skipped, so the point in "12.5" vanishes and gives
    // 125. A minus sign counts even between digits: "12-3" is -123. Text without digits gives 0.
    struct Row {
        const char *text;
        long value;
    } rows[] = {{"1,234", 1234}, {"12.5", 125}, {"12-3", -123}, {"", 0}, {"abc", 0}};
    for (const Row &row : rows)
        EXPECT_EQ(int_from_digits(row.text), row.value) << row.text;
    EXPECT_EQ(int_from_digits(nullptr), 0);
    // Twenty digits wrap without undefined behaviour and give the same answer every time.
    long wrapped = int_from_digits("12345678901234567890");
    EXPECT_EQ(wrapped, int_from_digits("12345678901234567890"));
    // The expected value is built in unsigned arithmetic, where overflow wraps by definition, so
    // it holds for whatever width long has.
    unsigned long expected = 0;
    for (char c : std::string("12345678901234567890"))
        expected = expected * 10u + static_cast<unsigned long>(c - '0');
    EXPECT_EQ(static_cast<unsigned long>(wrapped), expected);

    field(1, 10);
    ASSERT_EQ(sm_putfield(1, "12.5"), 0);
    // The same text reads as 125 through the integer calls and as 12.5 through the double call,
    // because only the latter honours the decimal point.
    EXPECT_EQ(sm_intval(1), 125);
    EXPECT_EQ(sm_lngval(1), 125);
    EXPECT_DOUBLE_EQ(sm_dblval(1), 12.5);
    EXPECT_EQ(sm_intval(9), 0);
    // Through the field families too: a 20-digit text reads as the wrapped value.
    field(2, 20);
    ASSERT_EQ(sm_putfield(2, "12345678901234567890"), 0);
    EXPECT_EQ(sm_lngval(2), wrapped);
    ASSERT_EQ(sm_putfield(2, "-1,234,567"), 0);
    EXPECT_EQ(sm_lngval(2), -1234567L);
}

TEST_F(FieldNumbers, FormatterPlacesAndRounding)
{
    // With places of 257 a number prints as many decimals as it needs and no exponent, so 3.0 is
    // "3" and 1.5e-5 is "0.000015". Fixed places round halves away from zero, judged on the
    // decimal value: 0.995 gives "1.00" although the stored double lies slightly below it. A carry
    // may add a digit, as -9.96 becomes "-10.0". A printf format keeps printf's rounding, so the
    // exact tie 2.25 gives "2.2".
    struct Row {
        double value;
        const char *format;
        int places;
        const char *expected;
    } rows[] = {
        {0.125, nullptr, 2, "0.13"},
        {0.125, "%t.2", 257, "0.12"},
        {2.5, nullptr, 257, "2.5"},
        {3.0, nullptr, 257, "3"},
        {3.0, nullptr, 2, "3.00"},
        {0.995, nullptr, 2, "1.00"},
        {-9.96, nullptr, 1, "-10.0"},
        {1.5, nullptr, 0, "2"},
        {1e20, nullptr, 257, "100000000000000000000"},
        {1.5e-5, nullptr, 257, "0.000015"},
        {42.0, "%t8", 257, "      42"},
        {2.25, "%6.1f", 0, "   2.2"},
    };
    for (const Row &row : rows)
        EXPECT_STREQ(format_number(row.value, row.format, row.places, 0, nullptr), row.expected)
            << row.value << " " << (row.format ? row.format : "");
}

TEST_F(FieldNumbers, UnsafeCallerFormatsCountAsNoFormat)
{
    // None of these is a single plain double conversion of modest width and precision: they have
    // the wrong type, a second conversion, too large a number or a stray percent sign. Each must
    // give the same "2.5" as passing no format.
    const char *formats[] = {"%s", "%n", "%f %f", "%99999f", "%.999f", "%d", "%Lf", "%f%n",
                             "abc%"};
    for (const char *format : formats)
        EXPECT_STREQ(format_number(2.5, format, 257, 0, nullptr), "2.5") << format;
    // Ordinary text and a doubled percent sign may surround the one conversion. The width of 5
    // pads 2.50 with a blank, hence the two blanks after "value".
    EXPECT_STREQ(format_number(2.5, "value %5.2f%%", 257, 0, nullptr), "value  2.50%");
    // A wide but allowed width stays inside the result buffer.
    EXPECT_EQ(std::strlen(format_number(1e308, "%255.99f", 257, 0, nullptr)), 331u);
}

// Numbers print without printf where the standard library writes the same characters: every
// fixed-point format and the digits of unformatted fractions give what printf gives.
TEST_F(FieldNumbers, NumbersPrintAsPrintfPrintsThem)
{
    // Hand-picked cases: both zeros, values near a rounding tie, and the smallest and largest
    // doubles.
    std::vector<double> values = {0.0, -0.0, 0.125, 2.675, 0.005, -0.005, 1.0 / 3, 2.5, -2.5, 1e15 + 0.5,
                                  1e22, 123456789.987654321, -1e-7, 5e-324, 1.7976931348623157e308,
                                  4.35, 158.08, 171.115, 99.995};
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(41);
    for (int i = 0; i < 2000; i++) {
        // The power of ten runs from -20 to 19, which covers tiny fractions as well as numbers
        // beyond 15 digits.
        double magnitude = std::pow(10.0, static_cast<int>(random() % 40) - 20);
        double value = static_cast<double>(random() % 2000000) / 1000.0 * magnitude;
        values.push_back(random() % 2 ? -value : value);
        values.push_back(std::round(value * 100) / 100); // amounts of cents
    }
    const char *formats[] = {"%.2f", "%f", "%.0f", "%10.3f", "%.15lf", "%3.f", "%.2lf", "%255.99f", "%1.1f"};
    // printf's point is replaced by the configured character before comparing, since the formatter
    // writes that one.
    const char point = static_cast<char>(sm_decimal_point());
    for (double value : values) {
        for (const char *format : formats) {
            // The largest double under "%255.99f" needs 309 digits, a point and 99 decimals, 409
            // characters in all. The limit of 332 cuts it to 331 and a terminator, so both sides
            // must be cut at the same place.
            char expected[400];
            std::snprintf(expected, 332, format, value); // the formatter's buffer
            if (char *dot = std::strchr(expected, '.'))
                *dot = point;
            ASSERT_STREQ(format_number(value, format, 257, 0, nullptr), expected) << format << " " << value;
        }
        // to_chars writes no terminator, so the end passed to it is one byte short of the buffer
        // to leave room for the zero.
        char general[64], printed[64];
        *std::to_chars(general, general + 63, value, std::chars_format::general, 15).ptr = '\0';
        // Fifteen significant digits must match between to_chars and printf. The text then also
        // serves as the expected result for an unformatted fraction. Whole numbers and texts with
        // an exponent are left out of that second comparison, because the formatter writes them
        // without an exponent.
        std::snprintf(printed, sizeof printed, "%.15g", value);
        ASSERT_STREQ(general, printed) << value;
        // every place kept: a fraction short of an exponent prints as printf's digits
        if (value != std::floor(value) && !std::strchr(printed, 'e')) {
            if (char *dot = std::strchr(printed, '.'))
                *dot = point;
            ASSERT_STREQ(format_number(value, nullptr, 257, 0, nullptr), printed) << value;
        }
    }
    EXPECT_STREQ(format_number(7.0, "%t5", 0, 0, nullptr), "    7");
}

TEST_F(FieldNumbers, DtofieldUsesTheFieldsPlaces)
{
    SmWidget *plain = field(1, 10);
    // The results for the plain field rest on this setting: 257 fixes no places, so 2.5 keeps one
    // decimal and 3.0 keeps none.
    EXPECT_EQ(sm_option(DECIMAL_PLACES, SM_OPTION_QUERY), 257);
    EXPECT_EQ(sm_dtofield(1, 2.5, nullptr), 0);
    EXPECT_EQ(data(plain), "2.5       ");
    EXPECT_EQ(sm_dtofield(1, 3.0, nullptr), 0);
    EXPECT_EQ(data(plain), "3         ");
    SmWidget *typed = field(2, 10);
    // The high half of the byte holds the places and the low half the type, so a whole number
    // stored here still gets two decimals.
    unsigned char ftype = 0x28; // PV_DOUBLE, 2 places
    ASSERT_EQ(edit_set(typed, FTYPE, &ftype, 1), 0);
    EXPECT_EQ(sm_dtofield(2, 3.0, nullptr), 0);
    EXPECT_EQ(data(typed), "3.00      ");
    EXPECT_EQ(sm_dtofield(2, 2.0, "%s"), 0); // refused format: the field's own rules
    EXPECT_EQ(data(typed), "2.00      ");
    field(3, 6);
    EXPECT_EQ(sm_itofield(3, -42), 0);
    EXPECT_EQ(sm_intval(3), -42);
    EXPECT_EQ(sm_ltofield(3, 123456L), 0);
    EXPECT_EQ(sm_lngval(3), 123456L);
}

TEST_F(FieldNumbers, AmountFormats)
{
    // Designated initializers must follow the order in which Amount declares its members. Rounding
    // '+' goes up (2.1 to 3, -2.1 to -2), '-' goes down (2.9 to 2, -2.1 to -3) and 't' goes toward
    // zero, while the default takes the nearest value. Position 'm' puts the currency where the
    // point would be, so 3.5 becomes 3E50. In the last row the full amount, $1,234,567,890.50,
    // needs 17 columns and the field has 12; the call answers -2 and the field receives the text
    // as given.
    struct Row {
        Amount amount;
        const char *text;
        int result;
        const char *stored;
    } rows[] = {
        {Amount{}, "1234.567", 0, "   $1,234.57"},
        {Amount{}, "-999.995", 0, "  $-1,000.00"},
        {Amount{.rounding = '+', .minimum = 0, .maximum = 0}, "2.1", 0, "          $3"},
        {Amount{.rounding = '+', .minimum = 0, .maximum = 0}, "-2.1", 0, "         $-2"},
        {Amount{.rounding = '-', .minimum = 0, .maximum = 0}, "2.9", 0, "          $2"},
        {Amount{.rounding = '-', .minimum = 0, .maximum = 0}, "-2.1", 0, "         $-3"},
        {Amount{.rounding = 't', .minimum = 0, .maximum = 0}, "-2.9", 0, "         $-2"},
        {Amount{.zero_empty = 1}, "0.00", 0, "            "},
        {Amount{.zero_empty = 1}, "0.01", 0, "       $0.01"},
        {Amount{.fill = '*'}, "5", 0, "*******$5.00"},
        {Amount{.separator = 0, .position = 'r', .currency = "kr"}, "12.5", 0, "     12.50kr"},
        {Amount{.position = 'm', .currency = "E"}, "3.5", 0, "        3E50"},
        {Amount{}, "1234567890.5", -2, "1234567890.5"},
    };
    int n = 1;
    for (const Row &row : rows) {
        SmWidget *w = amount_field(n, 12, row.amount);
        EXPECT_EQ(sm_amt_format(n, row.text), row.result) << row.text;
        EXPECT_EQ(data(w), row.stored) << row.text;
        ++n;
    }
}

TEST_F(FieldNumbers, CurrencyFormatDefaultsComeFromTheirMessage)
{
    // Selector 1 uses this message and each later selector the next one, so selector 10 reads
    // 32991.
    constexpr int kFirstCurrencyMessage = 32982; // SM_0DEF_CURR
    // The message is read by position: point, minimum, maximum, separator, place of the currency,
    // then the currency itself. In ",22.rEUR" that gives a comma, 2, 2, a dot, right and EUR. A b
    // stands for a blank and an n for no separator. A short text such as "b1" leaves the rest at
    // the defaults, a maximum of 9 among them, and the currency is cut to five letters. A bad
    // character answers -1 but keeps what was read before it, as ".22,q" shows; a missing or empty
    // message answers -1 with all defaults.
    struct Row {
        int selector;
        const char *message; // text of the selector's message; null: missing
        int result;
        char point;
        int minimum, maximum;
        char separator, position;
        const char *currency;
    } rows[] = {
        {1, ",22.rEUR", 0, ',', 2, 2, '.', 'r', "EUR"},
        {2, " 03nl$", 0, '.', 0, 3, 0, 'l', "$"},
        {3, "b1", 0, ' ', 1, 9, 0, 'l', ""},
        {4, ".12bmABCDEFG", 0, '.', 1, 2, ' ', 'm', "ABCDE"},
        {5, ".x", -1, '.', 0, 9, 0, 'l', ""},
        {6, ".22,q", -1, '.', 2, 2, ',', 'l', ""},
        {7, nullptr, -1, '.', 0, 9, 0, 'l', ""},
        {10, "", -1, '.', 0, 9, 0, 'l', ""},
    };
    for (const Row &row : rows) {
        ASSERT_EQ(sm_msg_set(kFirstCurrencyMessage + row.selector - 1, row.message), 0);
        unsigned char amount[AMT_SIZE] = {};
        amount[AMT_SELECTOR] = static_cast<unsigned char>(row.selector);
        amount[AMT_SEPARATOR] = 'x'; // left over from before: the defaults replace it
        std::strcpy(reinterpret_cast<char *>(amount + AMT_CURRENCY), "old");
        EXPECT_EQ(amt_format_defaults(amount), row.result) << row.selector;
        EXPECT_EQ(amount[AMT_FILL], ' ') << row.selector;
        EXPECT_EQ(amount[AMT_DECIMAL], static_cast<unsigned char>(row.point)) << row.selector;
        EXPECT_EQ(amount[AMT_MIN], row.minimum) << row.selector;
        EXPECT_EQ(amount[AMT_MAX], row.maximum) << row.selector;
        EXPECT_EQ(amount[AMT_SEPARATOR], static_cast<unsigned char>(row.separator)) << row.selector;
        EXPECT_EQ(amount[AMT_POSITION], static_cast<unsigned char>(row.position)) << row.selector;
        EXPECT_STREQ(reinterpret_cast<char *>(amount + AMT_CURRENCY), row.currency) << row.selector;
        // Removes the message again so that it does not outlast its row.
        sm_msg_set(kFirstCurrencyMessage + row.selector - 1, nullptr);
    }
    // Selector 0 takes no defaults beyond the blank fill.
    unsigned char plain[AMT_SIZE] = {0, 0, 0, 0, 0, '.', '.', 3, 4, ',', 'r', 'k', 'r'};
    EXPECT_EQ(amt_format_defaults(plain), 0);
    EXPECT_EQ(plain[AMT_FILL], ' ');
    EXPECT_EQ(plain[AMT_MIN], 3);
    EXPECT_STREQ(reinterpret_cast<char *>(plain + AMT_CURRENCY), "kr");
}

TEST_F(FieldNumbers, StrippingAmounts)
{
    amount_field(1, 12, Amount{});
    // Currency sign and separators go, while the decimal point and minus sign stay. Leading zeros
    // are dropped down to one digit, so "000" gives "0", but after a minus sign they are kept:
    // "-007" is unchanged.
    struct Row {
        const char *text, *plain;
    } rows[] = {
        {"$1,234.50", "1234.50"}, {"000", "0"}, {"0.5", "0.5"}, {".5", ".5"}, {"-007", "-007"},
        {"", ""},
    };
    for (const Row &row : rows) {
        // The call takes a pointer to writable characters, so each row is copied out of its
        // literal first.
        char text[32];
        std::strcpy(text, row.text);
        EXPECT_STREQ(sm_strip_amt_ptr(1, text), row.plain) << row.text;
    }
    ASSERT_EQ(sm_amt_format(1, "1234.5"), 0);
    // A null text makes the call strip the field's own contents, here the amount stored just
    // above. For a missing field the answer is null.
    EXPECT_STREQ(sm_strip_amt_ptr(1, nullptr), "1234.50");
    EXPECT_DOUBLE_EQ(sm_dblval(1), 1234.5);
    EXPECT_EQ(sm_strip_amt_ptr(9, nullptr), nullptr);
}

TEST_F(FieldNumbers, ParseNumber)
{
    const char *text = "-12.75  rest";
    // The pointer is moved past the number and the blanks behind it, ready for whatever follows.
    EXPECT_DOUBLE_EQ(parse_number(&text), -12.75);
    EXPECT_STREQ(text, "rest");
    text = "3e5";
    // Exponents are not part of a number here: reading stops at the e, which stays in the text for
    // the caller.
    EXPECT_DOUBLE_EQ(parse_number(&text), 3.0);
    EXPECT_STREQ(text, "e5");
}

} // namespace
