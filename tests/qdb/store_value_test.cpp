// Stored value forms: the worked encodings, row images built from values, exact round trips of
// reals, the comparators, and the values that have no stored form.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qdb/store/qdb_store.h"
#include "qdb/store/qdb_value.h"

namespace {

// Copies the bytes out, so that two encoded values can be held and compared however long an
// encoder's own result stays valid.
std::vector<unsigned char> bytes(const unsigned char *p, size_t n) { return {p, p + n}; }

// Integers are stored as a sign bit and a magnitude, high byte first, so -1 is 80 01 and not FF
// FF.
TEST(StoreValue, WorkedEncodings)
{
    using V = std::vector<unsigned char>;
    EXPECT_EQ(bytes(qdb_encode_int16(1), 2), (V{0x00, 0x01}));
    EXPECT_EQ(bytes(qdb_encode_int16(-1), 2), (V{0x80, 0x01}));
    EXPECT_EQ(bytes(qdb_encode_int16(1024), 2), (V{0x04, 0x00}));
    EXPECT_EQ(bytes(qdb_encode_int32(64), 4), (V{0, 0, 0, 0x40}));
    EXPECT_EQ(bytes(qdb_encode_int32(-64), 4), (V{0x80, 0, 0, 0x40}));
    // The exponent grows by one with each doubling, and its lowest bit is the top bit of the third
    // byte: 0.5, 1 and 2 start with 40 00 00, 40 00 80 and 40 01 00. A negative value sets the
    // first bit, turning 40 into C0.
    EXPECT_EQ(bytes(qdb_encode_real(1.0), 10), (V{0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytes(qdb_encode_real(0.5), 10), (V{0x40, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytes(qdb_encode_real(-2.0), 10), (V{0xC0, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytes(qdb_encode_real(0.0), 10), V(10, 0));
    // The fields run from seconds up to the year, and the stored form reverses them. The year
    // counts from 1900 (102 is 00 66) and the month from 0, but the month is stored plus one, so 5
    // becomes 06.
    QdbDate date{30, 20, 10, 24, 5, 102, 0, 0, 0};
    EXPECT_EQ(bytes(qdb_encode_date(&date), 7), (V{0x00, 0x66, 0x06, 0x18, 0x0A, 0x14, 0x1E}));
}

// Random bit patterns reach exponents over the whole range of a double, which evenly drawn values
// would not. The fixed seed makes a failure repeatable.
TEST(StoreValue, RealsAndFloatsRoundTripExactly)
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        uint64_t b = bits(random);
        double d;
        std::memcpy(&d, &b, sizeof d);
        // Infinities and NaNs are passed over: a NaN is not equal even to itself, and an infinite
        // value is refused when a row is built.
        if (!std::isfinite(d))
            continue;
        ASSERT_EQ(qdb_decode_real(qdb_encode_real(d)), d) << i;
        float f = static_cast<float>(d);
        // Many of the doubles lie beyond the range of a float; these have no finite float to
        // compare.
        if (std::isfinite(f)) {
            ASSERT_EQ(qdb_decode_float(qdb_encode_float(f)), f) << i;
        }
    }
    // Covers both ends of the range, including 4.9e-324 and 1e-310, which lie below DBL_MIN and
    // have fewer significant bits than normal doubles.
    for (double d : {DBL_MIN, DBL_MAX, -DBL_MAX, 4.9e-324, 1e-310, 123456789.125})
        EXPECT_EQ(qdb_decode_real(qdb_encode_real(d)), d);
}

// With one bit for the sign, two bytes hold magnitudes up to 32767. So -32768, a valid 16-bit
// integer in memory, has no stored form and gives a null pointer with QDB_ERANGE.
TEST(StoreValue, IntegersWithoutSignMagnitudeFormAreRefused)
{
    qdb_clear_error();
    EXPECT_EQ(qdb_encode_int16_checked(-32768), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ERANGE);
    qdb_clear_error();
    EXPECT_NE(qdb_encode_int16_checked(-32767), nullptr);
    EXPECT_EQ(qdb_decode_int16(qdb_encode_int16_checked(32767)), 32767);
    EXPECT_EQ(qdb_decode_int32(qdb_encode_int32(-2147483647L)), -2147483647L);
}

TEST(StoreValue, Comparators)
{
    struct Case {
        int type;
        std::vector<unsigned char> a, b;
        int expected;
    };
    auto i16 = [](int v) { return bytes(qdb_encode_int16(v), 2); };
    auto i32 = [](long v) { return bytes(qdb_encode_int32(v), 4); };
    auto real = [](double v) { return bytes(qdb_encode_real(v), 10); };
    auto date = [](int year, int month) {
        QdbDate d{0, 0, 0, 1, month, year, 0, 0, 0};
        return bytes(qdb_encode_date(&d), 7);
    };
    // Takes exactly four bytes, going past a zero inside the literal. The cases need this: ab
    // followed by a zero and x equals ab followed by a zero and y, as text ends at the zero.
    auto text = [](const char *s) { return std::vector<unsigned char>(s, s + 4); };
    const Case cases[] = {
        {QDB_SMALLINT, i16(-5), i16(3), -1},     {QDB_INTEGER, i32(-70000), i32(-1), -1},
        {QDB_INTEGER, i32(9), i32(9), 0},        {QDB_DOUBLE, real(-2.5), real(-3), 1},
        {QDB_FLOAT, real(0.25), real(0.5), -1},  {QDB_DATE, date(102, 5), date(102, 6), -1},
        {QDB_DATE, date(-10, 0), date(50, 0), -1}, // 1890 before 1950, though 80 > 00 bytewise
        {QDB_CHAR, text("ab\0x"), text("ab\0y"), 0}, {QDB_CHAR, text("abca"), text("abcb"), -1},
    };
    for (const Case &c : cases) {
        QdbComparator compare = qdb_comparator_for_type(c.type);
        ASSERT_NE(compare, nullptr);
        // The length 4 is passed for each type, although reals take 10 bytes and dates 7. Swapping
        // the operands must flip the sign of the result, and equal values stay at 0.
        EXPECT_EQ(compare(c.a.data(), c.b.data(), 4), c.expected) << c.type;
        EXPECT_EQ(compare(c.b.data(), c.a.data(), 4), -c.expected) << c.type;
    }
    EXPECT_EQ(qdb_comparator_for_type(107), nullptr);
}

// A table descriptor as the catalog would give it.
struct TableOf {
    // The descriptor points into this array, so a copy of the struct would still refer to the
    // columns of the original. It has room for four columns.
    QdbTableColumn columns[4] = {};
    QdbTable table = {};
    TableOf(std::initializer_list<QdbTableColumn> list)
    {
        // Offsets start at 1, after the status byte, and each column takes its width plus a
        // two-byte indicator. Widths 4 and 3 give offsets 1 and 7 and a row of 12 bytes. The
        // offset in the list is overwritten.
        int i = 0, offset = 1;
        for (QdbTableColumn c : list) {
            c.offset = offset;
            offset += c.width + 2;
            columns[i++] = c;
        }
        table.ncols = i;
        table.columns = columns;
        // Comes last because the length is worked out from the column count and the column array
        // set just above.
        table.row_length = qdb_row_length(&table);
    }
};

// Builds three images of one table: both columns given, one left out, and an update over an old
// row. Without an old row a missing column becomes null, stored as indicator 80 01, which is -1;
// with one it keeps its old bytes.
TEST(StoreValue, RowImages)
{
    TableOf t{{"a", QDB_INTEGER, 4, 0, 0}, {"b", QDB_CHAR, 3, 0, 0}};
    ASSERT_EQ(t.table.row_length, 12);
    int a = 5;
    char b[] = "ab";
    QdbColumn values[2] = {};
    std::strcpy(values[0].name, "a");
    values[0].value = &a;
    std::strcpy(values[1].name, "b");
    values[1].value = b;
    QdbColumns array{2, values};
    int length = 0;
    qdb_clear_error();
    unsigned char *row = qdb_build_row(&array, &t.table, nullptr, &length);
    ASSERT_NE(row, nullptr);
    using V = std::vector<unsigned char>;
    EXPECT_EQ(bytes(row, 12), (V{0, 0, 0, 0, 5, 0, 0, 'a', 'b', 0, 0, 0}));
    // a left out: null with zero bytes.
    char abc[] = "abc";
    values[1].value = abc;
    QdbColumns only_b{1, values + 1};
    row = qdb_build_row(&only_b, &t.table, nullptr, &length);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(bytes(row, 12), (V{0, 0, 0, 0, 0, 0x80, 1, 'a', 'b', 'c', 0, 0}));
    // An update naming only a keeps b's bytes and indicator.
    std::vector<unsigned char> old(row, row + 12);
    a = 7;
    QdbColumns only_a{1, values};
    row = qdb_build_row(&only_a, &t.table, old.data(), &length);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(bytes(row, 12), (V{0, 0, 0, 0, 7, 0, 0, 'a', 'b', 'c', 0, 0}));
}

TEST(StoreValue, CharFieldsFillWithoutTerminator)
{
    TableOf t{{"c", QDB_CHAR, 4, 0, 0}};
    // Six characters for a field of four: the text is cut to abcd and fills the field with no zero
    // after it.
    char text[] = "abcdef";
    QdbColumn value = {};
    std::strcpy(value.name, "c");
    value.value = text;
    QdbColumns array{1, &value};
    qdb_clear_error();
    unsigned char *row = qdb_build_row(&array, &t.table, nullptr, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(row) + 1, 4), "abcd");
    // The byte after the field belongs to the indicator. It must be 0 for a value that is not
    // null, which also shows that the cut text did not run over.
    EXPECT_EQ(row[5], 0);
    char out[5] = "zzzz";
    QdbColumn target = {};
    std::strcpy(target.name, "c");
    target.value = out;
    // The length leaves out the fifth byte of the buffer, which is there for the terminator that
    // the string comparison needs.
    target.length = 4;
    QdbColumns targets{1, &target};
    ASSERT_EQ(qdb_decode_row(row, &t.table, &targets), 0);
    EXPECT_STREQ(out, "abcd");
}

// The first three cases have no stored form: -32768, INT_MIN and infinity. The last holds the
// lowest integers that do, with a negative zero, and must be accepted.
TEST(StoreValue, RefusedValues)
{
    TableOf t{{"s", QDB_SMALLINT, 2, 0, 0}, {"i", QDB_INTEGER, 4, 1, 0}, {"d", QDB_DOUBLE, 10, 0, 0}};
    struct Case {
        int s, i;
        double d;
        bool give_i;
        int expected;
    };
    const Case cases[] = {
        {-32768, 1, 0, true, QDB_ERANGE},
        {1, INT_MIN, 0, true, QDB_ERANGE},
        {1, 1, HUGE_VAL, true, QDB_ERANGE},
        {1, 1, 0, false, QDB_ENULL}, // the NOT NULL column left out
        {-32767, -2147483647, -0.0, true, 0},
    };
    for (const Case &c : cases) {
        int s = c.s, i = c.i;
        double d = c.d;
        QdbColumn values[3] = {};
        const char *names[3] = {"s", "i", "d"};
        void *pointers[3] = {&s, &i, &d};
        for (int k = 0; k < 3; ++k) {
            std::strcpy(values[k].name, names[k]);
            values[k].value = pointers[k];
        }
        QdbColumns array{3, values};
        // A name that matches no column leaves i without a value while the array still holds three
        // entries.
        if (!c.give_i)
            std::strcpy(values[1].name, "x");
        qdb_clear_error();
        unsigned char *row = qdb_build_row(&array, &t.table, nullptr, nullptr);
        EXPECT_EQ(qdb_error(), c.expected) << c.s << " " << c.i;
        // A null result and a set error must go together, so a caller may test either one.
        EXPECT_EQ(row == nullptr, c.expected != 0);
    }
}

} // namespace

namespace {

// The stream forms write the same bytes as the encoders and read back what they wrote; a
// short file reads as 0 and a zeroed date.
TEST(StoreStream, RealAndDateRoundTripOnAFile)
{
    KFILE *file = kw_mem_new();
    ASSERT_NE(file, nullptr);
    QdbDate date{30, 20, 10, 24, 5, 102, 0, 0, 0};
    // Year -100 is 1800, which checks that the sign of the year survives on a file as well.
    QdbDate before{0, 0, 0, 1, 0, -100, 0, 0, 0};
    ASSERT_EQ(qdb_write_real(-2.0, file), 0);
    ASSERT_EQ(qdb_write_date(&date, file), 0);
    ASSERT_EQ(qdb_write_real(123456789.125, file), 0);
    ASSERT_EQ(qdb_write_date(&before, file), 0);
    kw_seek(file, 0, SEEK_SET);
    // One real of 10 bytes and one date of 7. Nothing stands between the values or marks their
    // type, so they have to be read in the order they were written.
    unsigned char raw[17];
    ASSERT_EQ(kw_read(file, raw, sizeof raw), 17);
    EXPECT_EQ(bytes(raw, 10), bytes(qdb_encode_real(-2.0), 10));
    EXPECT_EQ(bytes(raw + 10, 7), bytes(qdb_encode_date(&date), 7));
    kw_seek(file, 0, SEEK_SET);
    EXPECT_EQ(qdb_read_real(file), -2.0);
    QdbDate back{};
    ASSERT_EQ(qdb_read_date(&back, file), 0);
    EXPECT_EQ(back.year, 102);
    EXPECT_EQ(back.month, 5);
    EXPECT_EQ(back.day, 24);
    EXPECT_EQ(back.second, 30);
    EXPECT_EQ(qdb_read_real(file), 123456789.125);
    ASSERT_EQ(qdb_read_date(&back, file), 0);
    EXPECT_EQ(back.year, -100);
    EXPECT_EQ(qdb_read_real(file), 0.0); // at the end
    // Set to a nonzero value first, so that the 0 found after the failed read shows the date was
    // cleared and not just left alone.
    back.year = 5;
    EXPECT_EQ(qdb_read_date(&back, file), -1);
    EXPECT_EQ(back.year, 0);
    kw_close(file, 0);
}

} // namespace
