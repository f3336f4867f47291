// Conditions and scalar values over a parsed statement: three-valued logic, NULL in
// comparisons and IN, the common type of mixed operands, LIKE with escapes and many "%",
// IS NULL, BETWEEN, quantified comparisons, EXISTS and scalar subqueries, arithmetic with its
// null results, descriptions, and the conversions of texts and dates.
#include <cmath>
#include <string>

#include "exec_fixture.h"

namespace exec_test {
namespace {

// One condition over the fixture's row: the text put after WHERE and the expected truth, 1, 0 or
// -2 for unknown. A text that fails to parse gives 99 from condition(), which equals none of
// these.
struct ConditionCase {
    const char *where;
    int truth;
};

using ExecCondition = ExecFixture;

TEST(ExecLogic, TruthTablesOfAndOrNot)
{
    // Both tables below take their rows and columns in this order, so and_table[1][2] is FALSE AND
    // UNKNOWN. That is 0, because one false operand decides an AND, while TRUE AND UNKNOWN stays
    // -2.
    const int values[] = {QDB_TRUE, QDB_FALSE, QDB_UNKNOWN};
    const int and_table[3][3] = {{1, 0, -2}, {0, 0, 0}, {-2, 0, -2}};
    const int or_table[3][3] = {{1, 1, 1}, {1, 0, -2}, {1, -2, -2}};
    for (int a = 0; a < 3; a++) {
        for (int b = 0; b < 3; b++) {
            EXPECT_EQ(qdb_truth_and(values[a], values[b]), and_table[a][b]) << a << "," << b;
            EXPECT_EQ(qdb_truth_or(values[a], values[b]), or_table[a][b]) << a << "," << b;
        }
    }
    EXPECT_EQ(qdb_truth_not(QDB_TRUE), QDB_FALSE);
    EXPECT_EQ(qdb_truth_not(QDB_FALSE), QDB_TRUE);
    // The negation of unknown is unknown again; conditions such as NOT (n = n) and NOT IN over a
    // null depend on it.
    EXPECT_EQ(qdb_truth_not(QDB_UNKNOWN), QDB_UNKNOWN);
}

TEST(ExecLogic, CommonTypeTable)
{
    // A result of -1 means that the two types have no common one, as for 102 with 105. As an
    // operand, -1 gives way to the other type. 106 adapts to its partner: it stays 106 beside
    // itself, but becomes 105 beside 105 and 104 beside 101.
    const struct {
        int a, b, common;
    } cases[] = {
        {101, 101, 101}, {101, 102, 102}, {102, 103, 104}, {103, 103, 103}, {103, 104, 104},
        {102, 105, -1},  {104, 105, -1},  {105, 106, 105}, {106, 101, 104}, {106, 104, 104},
        {106, 106, 106}, {107, 105, 105}, {101, 108, 101}, {-1, 106, 106},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qdb_common_type(c.a, c.b), c.common) << c.a << " " << c.b;
}

// Row: i 1, j 2, n NULL, d 2.5, s 'abc', t 'xyz', dt 2024/02/29 10:30:00.
TEST_F(ExecCondition, ComparisonsNullsAndMixedTypes)
{
    // A null operand makes a comparison unknown, even n = n. Under AND and OR the other side can
    // still decide: with i at 1, "i = 2 AND n = 1" is 0, but "i = 2 OR n = 1" stays -2. A text
    // beside a number is compared as a number, a text beside a date as a date.
    const ConditionCase cases[] = {
        {"i = 1", 1},
        {"i <> 1", 0},
        {"i < j", 1},
        {"j <= 1", 0},
        {"j >= 2", 1},
        {"i > d", 0},
        {"d > j", 1},
        {"i < 1.5", 1},
        {"j = 2.0", 1},
        {"d >= 2.5", 1},
        {"d < i", 0},
        {"n = n", -2},
        {"NOT (n = n)", -2},
        {"n <> 1", -2},
        {"'12' = 12", 1},
        {"'12' = 12.0", 1},
        {"s = 'abc'", 1},
        {"s < t", 1},
        {"s = 'ABC'", 0},
        {"dt = '2024/02/29 10:30:00'", 1},
        {"dt < '2024/03/01 00:00:00'", 1},
        {"dt > '2024/02/29 10:29:59'", 1},
        {"dt = '20240229103000'", 1},
        {"dt = 5", -2},
        {"i = 1 AND n = 1", -2},
        {"i = 2 AND n = 1", 0},
        {"i = 1 OR n = 1", 1},
        {"i = 2 OR n = 1", -2},
        {"NOT (i = 2)", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(condition(c.where), c.truth) << c.where;
}

// ":b" is a NULL bind value: the grammar has no NULL among the atoms of IN.
TEST_F(ExecCondition, BetweenInAndIsNull)
{
    // BETWEEN includes both bounds. IN behaves like a chain of ORs over its atoms: with j at 2, "j
    // IN (1, :b)" is false for 1 and unknown for the null, so unknown in total, whereas "i IN (1,
    // :b)" is settled by its match.
    const ConditionCase cases[] = {
        {"j BETWEEN 1 AND 3", 1},
        {"j BETWEEN 2 AND 2", 1},
        {"j BETWEEN 3 AND 4", 0},
        {"j BETWEEN n AND 4", -2},
        {"j NOT BETWEEN 3 AND 4", 1},
        {"i IN (1, :b)", 1},
        {"j IN (1, :b)", -2},
        {"j IN (1, 3)", 0},
        {"j NOT IN (1, :b)", -2},
        {"n IN (1, 2)", -2},
        {"s IN ('x', 'abc')", 1},
        {"j IN ('2')", 1},
        {"n IS NULL", 1},
        {"i IS NULL", 0},
        {"n IS NOT NULL", 0},
        {"s IS NOT NULL", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(condition(c.where), c.truth) << c.where;
}

// A date held as the left operand of IN stays itself while every atom is converted to a date
// and back: ten atoms go round the conversion buffers more than once.
TEST_F(ExecCondition, InListKeepsItsLeftValueAcrossConversions)
{
    std::string atoms;
    // Days below 10 get a leading zero, so the atoms run from '2023/01/01 00:00:00' to '2023/01/10
    // 00:00:00', none of them equal to dt.
    for (int day = 1; day <= 10; day++)
        atoms += (day > 1 ? ", '" : "'") + std::string("2023/01/") + (day < 10 ? "0" : "")
                 + std::to_string(day) + " 00:00:00'";
    EXPECT_EQ(condition("dt IN (" + atoms + ")"), 0);
    // The matching date comes last, after ten conversions, so the answer is 1 only if the left
    // value has survived all of them.
    EXPECT_EQ(condition("dt IN (" + atoms + ", '2024/02/29 10:30:00')"), 1);
}

TEST_F(ExecCondition, LikeIsCaseSensitiveWithEscapeAndUnderscore)
{
    // s holds 'abc', and a pattern has to cover the whole text: 'a_' stands for two characters and
    // fails, 'a__' for three and matches. With '!' as the escape, 'a!%' asks for a literal percent
    // sign, which 'abc' lacks.
    const ConditionCase cases[] = {
        {"s LIKE 'a%'", 1},
        {"s LIKE 'A%'", 0},
        {"s LIKE 'a_'", 0},
        {"s LIKE 'a__'", 1},
        {"s LIKE '%c'", 1},
        {"s LIKE '%b%'", 1},
        {"s LIKE '%%%'", 1},
        {"s LIKE 'abc_'", 0},
        {"s LIKE ''", 0},
        {"s LIKE 'a!%' ESCAPE '!'", 0},
        {"s NOT LIKE 'x%'", 1},
        {"n LIKE 'a%'", -2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(condition(c.where), c.truth) << c.where;
    // The same pattern now meets a real percent sign and matches. An unescaped "%" remains a
    // wildcard even when an ESCAPE clause is given.
    set_text(S, "a%");
    EXPECT_EQ(condition("s LIKE 'a!%' ESCAPE '!'"), 1);
    EXPECT_EQ(condition("s LIKE 'a%' ESCAPE '!'"), 1);
    // As a wildcard the escaped "%" would accept "ab", so the 0 shows that it stands only for
    // itself. The next two texts do the same for "_".
    set_text(S, "ab");
    EXPECT_EQ(condition("s LIKE 'a!%' ESCAPE '!'"), 0);
    set_text(S, "a_c");
    EXPECT_EQ(condition("s LIKE 'a!_c' ESCAPE '!'"), 1);
    set_text(S, "abc");
    EXPECT_EQ(condition("s LIKE 'a!_c' ESCAPE '!'"), 0);
}

TEST(ExecLike, ManyPercentSignsDoNotExplode)
{
    // Trying every suffix for every "%" would take about 60^30 steps here.
    std::string text(60, 'a');
    // Thirty times "%a" needs thirty letters a in order, and the text has sixty, so this pattern
    // matches.
    std::string pattern;
    for (int k = 0; k < 30; k++)
        pattern += "%a";
    QdbValue value{}, match{}, none{}, escape{};
    value.type = match.type = none.type = escape.type = QDB_CHAR;
    // The values only point into the strings, so text, pattern and failing have to outlive the
    // calls and stay unchanged until then.
    value.text = text.data();
    match.text = pattern.data();
    // The text has no b, so no way of sharing out the letters among the "%" can succeed. This is
    // the costly case: a matcher that goes back over all earlier choices would try them all before
    // giving up.
    std::string failing = pattern + "%b";
    none.text = failing.data();
    escape.text = const_cast<char *>("");
    EXPECT_EQ(qdb_like(&value, &match, &escape), 1);
    EXPECT_EQ(qdb_like(&value, &none, &escape), 0);
}

TEST(ExecLike, NonTextOperandsAreATypeError)
{
    // The error state outlives a single call, and a plain TEST has no SetUp to reset it, so it is
    // cleared here and again at the end.
    qdb_clear_error();
    QdbValue number{}, pattern{};
    number.type = QDB_INTEGER;
    pattern.type = QDB_CHAR;
    pattern.text = const_cast<char *>("%");
    // The result is 0, just as for a text that does not match; only qdb_error() tells the two
    // apart.
    EXPECT_EQ(qdb_like(&number, &pattern, nullptr), 0);
    EXPECT_EQ(qdb_error(), QDB_ETYPE);
    qdb_clear_error();
}

TEST_F(ExecCondition, QuantifiedComparisonsOverEmptyAndNullRows)
{
    // SetUp has emptied subquery_rows. Over no rows ALL is true, while ANY and IN are false,
    // whatever the left operand is.
    EXPECT_EQ(condition("i > ALL (SELECT j FROM t)"), 1);
    EXPECT_EQ(condition("i = ANY (SELECT j FROM t)"), 0);
    EXPECT_EQ(condition("i IN (SELECT j FROM t)"), 0);

    subquery_rows = {integer(3), integer(1)};
    EXPECT_EQ(condition("i = ANY (SELECT j FROM t)"), 1);
    EXPECT_EQ(condition("i < ALL (SELECT j FROM t)"), 0);
    EXPECT_EQ(condition("i <= ALL (SELECT j FROM t)"), 1);

    // An unknown row keeps IN unknown even when a later row is plainly unequal, so NOT IN
    // does not select the row.
    subquery_rows = {null_value(), integer(5)};
    EXPECT_EQ(condition("j IN (SELECT j FROM t)"), -2);
    EXPECT_EQ(condition("j NOT IN (SELECT j FROM t)"), -2);
    // ALL with an unknown row and a false one is false, so NOT ALL selects it.
    EXPECT_EQ(condition("j > ALL (SELECT j FROM t)"), 0);
    EXPECT_EQ(condition("NOT (j > ALL (SELECT j FROM t))"), 1);
    // With j at 2, the row 1 satisfies ">" but the null row is unknown, and no false row is there
    // to decide, so ALL is unknown.
    subquery_rows = {null_value(), integer(1)};
    EXPECT_EQ(condition("j > ALL (SELECT j FROM t)"), -2);

    // The conditions above have raised the counter, so it starts again from 0. The second argument
    // of condition() forbids subqueries: the answer is then unknown and the runner must not be
    // started.
    subquery_starts = 0;
    EXPECT_EQ(condition("i IN (SELECT j FROM t)", 1), -2);
    EXPECT_EQ(subquery_starts, 0);
}

TEST_F(ExecCondition, ExistsAndSubqueryColumnCount)
{
    EXPECT_EQ(condition("EXISTS (SELECT j FROM t)"), 0);
    EXPECT_EQ(qdb_error(), 0);
    subquery_rows = {integer(7)};
    EXPECT_EQ(condition("EXISTS (SELECT j FROM t)"), 1);
    EXPECT_EQ(condition("NOT EXISTS (SELECT j FROM t)"), 0);
    subquery_starts = 0;
    EXPECT_EQ(condition("EXISTS (SELECT j FROM t)", 1), -2);
    EXPECT_EQ(condition("i = (SELECT j FROM t)", 1), -2);
    EXPECT_EQ(subquery_starts, 0);

    EXPECT_EQ(condition("i IN (SELECT i, j FROM t)"), -2);
    EXPECT_EQ(qdb_error(), QDB_ECOLCOUNT);
    qdb_clear_error();
}

TEST_F(ExecCondition, ScalarSubqueryGivesNullOneValueOrError38)
{
    // A scalar subquery without rows counts as NULL, which makes the comparison unknown without
    // raising an error.
    EXPECT_EQ(condition("i = (SELECT j FROM t)"), -2);
    EXPECT_EQ(qdb_error(), 0);
    subquery_rows = {integer(1)};
    EXPECT_EQ(condition("i = (SELECT j FROM t)"), 1);
    // The first row equals i, yet a second row turns the whole comparison into an error. The truth
    // is -2 as in the empty case, so the error code is what distinguishes them.
    subquery_rows = {integer(1), integer(2)};
    EXPECT_EQ(condition("i = (SELECT j FROM t)"), -2);
    EXPECT_EQ(qdb_error(), QDB_EMANYROWS);
    qdb_clear_error();
}

TEST_F(ExecCondition, InvalidDateTextIsError25)
{
    EXPECT_EQ(condition("dt = '2024/02/30 00:00:00'"), -2);
    EXPECT_EQ(qdb_error(), QDB_EDATE);
    qdb_clear_error();
}

using ExecValue = ExecFixture;

TEST_F(ExecValue, ArithmeticTypesAndNullResults)
{
    // For QDB_NULL cases only the type is checked and the number is a filler. Division yields a
    // double even for two integers, so 10 / 4 is 2.5. A zero divisor, a null operand or a date
    // operand gives NULL with no error set.
    struct {
        const char *expr;
        int type;
        double number;
    } cases[] = {
        {"10 / 4", QDB_DOUBLE, 2.5},
        {"i / j", QDB_DOUBLE, 0.5},
        {"7 - 10", QDB_INTEGER, -3},
        {"i * 6 + j", QDB_INTEGER, 8},
        {"-i", QDB_INTEGER, -1},
        {"+j", QDB_INTEGER, 2},
        {"d * 2", QDB_DOUBLE, 5},
        {"'12' + 1", QDB_DOUBLE, 13},
        {"10 / 0", QDB_NULL, 0},
        {"d / 0", QDB_NULL, 0},
        {"n + 1", QDB_NULL, 0},
        {"dt + 1", QDB_NULL, 0},
    };
    for (const auto &c : cases) {
        QdbHeldValue v = value(c.expr);
        ASSERT_EQ(qdb_error(), 0) << c.expr;
        EXPECT_EQ(v.value.type, c.type) << c.expr;
        if (c.type == QDB_INTEGER) {
            EXPECT_EQ(v.value.integer, static_cast<int>(c.number)) << c.expr;
        } else if (c.type == QDB_DOUBLE) {
            EXPECT_DOUBLE_EQ(v.value.real, c.number) << c.expr;
        }
    }
    // A text is read as a number only beside a number, as in '12' + 1. Two texts added together,
    // or a text under a minus sign, give NULL.
    EXPECT_EQ(value("s + t").value.type, QDB_NULL);
    EXPECT_EQ(value("-s").value.type, QDB_NULL);
    // Past 4 bytes: error 29, not a wrapped number.
    for (const char *expr : {"2147483647 + i", "0 - 2147483647 - j", "65536 * 32768", "i - 2147483647 - 3"}) {
        // All four results miss the 4-byte range by exactly one: with i at 1, "i - 2147483647 - 3"
        // is -2147483649. Clearing first keeps the error of one expression from satisfying the
        // check of the next.
        qdb_clear_error();
        value(expr);
        EXPECT_EQ(qdb_error(), QDB_ERANGE) << expr;
    }
    qdb_clear_error();
    // The two limits themselves are still valid results, so the range check must not reject them.
    EXPECT_EQ(value("2147483646 + i").value.integer, INT32_MAX);
    EXPECT_EQ(value("0 - 2147483647 - i").value.integer, INT32_MIN);
}

TEST_F(ExecValue, NonNumericTextIsZeroWithWarning16)
{
    // Leading digits are enough: '12abc' counts as 12 and trailing letters raise no warning. A
    // leading blank, as in ' 12', already makes the text non-numeric.
    QdbHeldValue v = value("'12abc' + 0");
    EXPECT_DOUBLE_EQ(v.value.real, 12);
    EXPECT_EQ(qdb_warning(), 0);
    v = value("' 12' + 0");
    EXPECT_DOUBLE_EQ(v.value.real, 0);
    EXPECT_EQ(qdb_warning(), QDB_ETYPE);
    qdb_clear_warning();
    // The C function strtod would read the first as 16 and the second as a NaN. Here they count as
    // zero with a warning, so numeric texts cannot be handed to it unchecked.
    for (const char *text : {"'0x10' + 0", "'-nan' + 0", "'-' + 0"}) {
        qdb_clear_warning();
        v = value(text);
        EXPECT_DOUBLE_EQ(v.value.real, 0) << text;
        EXPECT_EQ(qdb_warning(), QDB_ETYPE) << text;
    }
    qdb_clear_warning();
    v = value("'.5' + 0");
    EXPECT_DOUBLE_EQ(v.value.real, 0.5);
    EXPECT_EQ(qdb_warning(), 0);
}

TEST_F(ExecValue, DescribeGivesTypeLengthAndColumnName)
{
    struct {
        const char *expr;
        int type, length;
        const char *name;
    } cases[] = {
        {"s", QDB_CHAR, 20, "s"},       {"d", QDB_DOUBLE, 8, "d"},
        {"i / j", QDB_DOUBLE, 8, ""},   {"i + j", QDB_INTEGER, 4, ""},
        {"COUNT(s)", QDB_INTEGER, 4, ""}, {"COUNT(*)", QDB_INTEGER, 4, ""},
        {"MAX(s)", QDB_CHAR, 20, ""},   {"dt", QDB_DATE, 36, "dt"},
    };
    for (const auto &c : cases) {
        // The query lives in the fixture's statement, which the next parse() frees, so it may be
        // used only within this turn of the loop.
        QdbQuerySpec *query = parse(std::string("SELECT ") + c.expr + " FROM t");
        ASSERT_NE(query, nullptr);
        QdbValue out{};
        char name[QDB_NAME_SIZE] = "";
        // With 1 as the third argument the call describes the expression instead of computing it,
        // so COUNT and MAX succeed though nothing has been aggregated. A bare column also gives
        // its name.
        EXPECT_EQ(qdb_eval_value(query->select.first, &out, 1, name), 0) << c.expr;
        EXPECT_EQ(out.type, c.type) << c.expr;
        EXPECT_EQ(out.length, c.length) << c.expr;
        EXPECT_STREQ(name, c.name) << c.expr;
    }
}

TEST_F(ExecValue, AggregateWithoutValueIsError15)
{
    QdbQuerySpec *query = parse("SELECT SUM(i) FROM t");
    ASSERT_NE(query, nullptr);
    QdbValue out{};
    // With 0 the value itself is wanted, and no grouping has supplied one for SUM(i). The error
    // code is the return value here.
    EXPECT_EQ(qdb_eval_value(query->select.first, &out, 0, nullptr), QDB_EAGGREGATE);
    qdb_clear_error();
}

TEST(ExecConvert, DateTextsAndTheirChecks)
{
    // A null back marks a text that must be refused. Day and month are checked, but the time is
    // not: 25.61.99 passes and comes back as 25:61:99, its dots replaced by colons. Fourteen
    // digits without separators are accepted too.
    const struct {
        const char *text;
        int error;
        const char *back;
    } cases[] = {
        {"2024/02/29 10:30:00", 0, "2024/02/29 10:30:00"},
        {"2023/02/29 00:00:00", 0, "2023/02/29 00:00:00"}, // February always allows 29
        {"2023/02/30 00:00:00", QDB_EDATE, nullptr},
        {"2023/13/01 00:00:00", QDB_EDATE, nullptr},
        {"2023/04/31 00:00:00", QDB_EDATE, nullptr},
        {"2023/04/30 25.61.99", 0, "2023/04/30 25:61:99"},
        {"19991231235958", 0, "1999/12/31 23:59:58"},
        {"yesterday", QDB_EDATE, nullptr},
    };
    for (const auto &c : cases) {
        qdb_clear_error();
        QdbValue text{};
        text.type = QDB_CHAR;
        text.text = const_cast<char *>(c.text);
        QdbHeldValue date;
        int rc = qdb_convert_held(&text, QDB_DATE, &date);
        EXPECT_EQ(qdb_error(), c.error) << c.text;
        if (c.error) {
            EXPECT_EQ(rc, -1) << c.text;
            continue;
        }
        EXPECT_EQ(date.value.type, QDB_DATE);
        EXPECT_EQ(date.value.length, 36);
        // Converting back shows that the fields were stored correctly and that the output has one
        // format, whichever form the input had.
        QdbHeldValue back;
        ASSERT_EQ(qdb_convert_held(&date.value, QDB_CHAR, &back), 0);
        EXPECT_EQ(back.text, c.back) << c.text;
    }
    qdb_clear_error();
}

TEST(ExecConvert, NumbersToTextAndIntoBuffers)
{
    QdbValue number{};
    number.type = QDB_DOUBLE;
    number.real = -2.5;
    QdbHeldValue text;
    ASSERT_EQ(qdb_convert_held(&number, QDB_CHAR, &text), 0);
    EXPECT_EQ(text.text, "-2.500000");
    // Conversion to an integer cuts off the fraction toward zero, giving -7 where rounding down
    // would give -8.
    number.real = -7.9;
    QdbHeldValue truncated;
    ASSERT_EQ(qdb_convert_held(&number, QDB_INTEGER, &truncated), 0);
    EXPECT_EQ(truncated.value.integer, -7);
    // A real beyond the integer range is held at the limit and the conversion succeeds, unlike
    // integer arithmetic, which fails with QDB_ERANGE.
    number.real = 1e300;
    ASSERT_EQ(qdb_convert_held(&number, QDB_INTEGER, &truncated), 0);
    EXPECT_EQ(truncated.value.integer, INT32_MAX);

    QdbValue word{};
    word.type = QDB_CHAR;
    word.text = const_cast<char *>("longer than the buffer");
    // The length passed is 6 characters without the terminator, so 7 bytes are needed and the
    // buffer must be larger than that length.
    char buffer[8];
    ASSERT_EQ(qdb_convert_into(&word, QDB_CHAR, buffer, 6), 0);
    EXPECT_STREQ(buffer, "longer");
}

} // namespace
} // namespace exec_test

namespace exec_test {
namespace {

TEST(ExecFetchTarget, NullsNumbersTextsAndBuffersTooShort)
{
    qdb_clear_error();
    QdbValue number{};
    number.type = QDB_DOUBLE;
    number.real = 41.9;
    QdbValue null{};
    null.type = QDB_NULL;
    QdbValue text{};
    text.type = QDB_CHAR;
    text.text = const_cast<char *>("1234567");

    // Both variables start from values that no store below produces, so the checks can pass only
    // if the call has written them.
    int integer = -5;
    short indicator = 7;
    QdbColumnEntry target{QDB_INTEGER, 4, &integer, &indicator, ""};
    ASSERT_EQ(qdb_store_fetch_target(&number, &target), 0);
    EXPECT_EQ(integer, 41);
    EXPECT_EQ(indicator, 0);
    // A null sets the number to 0 as well as the indicator to -1, so the 41 from the previous
    // fetch does not linger.
    ASSERT_EQ(qdb_store_fetch_target(&null, &target), 0);
    EXPECT_EQ(integer, 0);
    EXPECT_EQ(indicator, -1);

    // The x bytes reveal how far the store writes. Length 4 allows four characters and a
    // terminator at chars[4], so chars[5] must keep its x.
    char chars[8];
    std::memset(chars, 'x', sizeof chars);
    QdbColumnEntry short_text{QDB_CHAR, 4, chars, &indicator, ""};
    ASSERT_EQ(qdb_store_fetch_target(&text, &short_text), 0);
    EXPECT_STREQ(chars, "1234");
    EXPECT_EQ(chars[5], 'x'); // nothing past the terminator's byte

    // The bytes of 9 show the same for a number that does not fit: the call still returns 0,
    // clears the first byte and leaves the third alone. This target also has no indicator, which
    // is allowed.
    unsigned char two[4] = {9, 9, 9, 9};
    QdbColumnEntry narrow{QDB_INTEGER, 2, two, nullptr, ""};
    ASSERT_EQ(qdb_store_fetch_target(&number, &narrow), 0);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[2], 9); // a 4-byte number is not written into a 2-byte buffer

    // A target without a value buffer is accepted, and a value that is not null leaves its
    // indicator at 0.
    QdbColumnEntry indicator_only{QDB_INTEGER, 0, nullptr, &indicator, ""};
    ASSERT_EQ(qdb_store_fetch_target(&number, &indicator_only), 0);
    EXPECT_EQ(indicator, 0);

    // The fields of a stored date count the year from 1900 and the month from 0, so 2001/02
    // becomes 101 and 1.
    QdbDate date{};
    QdbColumnEntry date_target{QDB_DATE, QDB_MEM_DATE, &date, &indicator, ""};
    text.text = const_cast<char *>("2001/02/03 04:05:06");
    ASSERT_EQ(qdb_store_fetch_target(&text, &date_target), 0);
    EXPECT_EQ(date.year, 101);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.second, 6);
    // A text that cannot be converted makes the store return -1 and sets the date error, which is
    // cleared afterwards for the tests that follow.
    text.text = const_cast<char *>("not a date");
    EXPECT_EQ(qdb_store_fetch_target(&text, &date_target), -1);
    EXPECT_EQ(qdb_error(), QDB_EDATE);
    qdb_clear_error();
}

} // namespace
} // namespace exec_test
