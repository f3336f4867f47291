// The expression evaluator: literals, operators with their precedences, conversions between
// value types, error reporting and check mode, through calc_eval and a resolver that stands in
// for fields, variables and procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ksl/calc/calc.h"
#include "foundation/messages/yes_no_decimal.h"
#include "vnt/sm_calc.h"

namespace {

// Fields by a key that spells out the whole reference: "name", "name[2]", "name[1..3]",
// "name[[2]]", "name[]", "name@scr", "#3", ...
std::map<std::string, std::string> fields;
// Membership is tested with the full key from key_of, so a subscripted or qualified reference
// would need an entry of its own.
std::set<std::string> amount_fields; // keys read with an amount edit
// Filled in the order the calls run, inner calls before outer ones, which the argument test relies
// on.
std::vector<std::string> calls;      // "name(arg,arg)" of every call made
int fetch_count;

// Rebuilds the reference's spelling from its parsed parts, so a wrong occurrence, range or
// qualifier finds another field or none. An occurrence worked out from "[+1]" appears as its final
// number: "a[+1]" at occurrence 4 gives "a[5]".
std::string key_of(const RefSpec *ref)
{
    std::string key = ref->kind == REF_FIELD_NUMBER ? "#" + std::to_string(ref->field_number) : ref->name;
    if (ref->subscript_kind) {
        // The low bit of subscript_kind marks double brackets. The remaining bits equal 8 when an
        // occurrence was given, so 8 gives "[2]", 9 gives "[[2]]", and other nonzero kinds give
        // empty brackets.
        bool element = ref->subscript_kind & 1;
        key += element ? "[[" : "[";
        if ((ref->subscript_kind & ~1) == 8) {
            key += std::to_string(ref->occurrence);
            // A range_end of 0 means a single occurrence, so no ".." is written.
            if (ref->range_end)
                key += ".." + std::to_string(ref->range_end);
        }
        key += element ? "]]" : "]";
    }
    // The bit worth 16 turns "@" into "@@": 2 and 18 carry a name, 4 and 20 a star. Kind 8 carries
    // a window number instead.
    switch (ref->qualifier_kind) {
    case 2: key += std::string("@") + ref->qualifier_name; break;
    case 18: key += std::string("@@") + ref->qualifier_name; break;
    case 4: key += "@*"; break;
    case 20: key += "@@*"; break;
    case 8: key += "@#" + std::to_string(ref->window_number); break;
    }
    return key;
}

// Its address is what marks a value as having an amount edit; strip_amount ignores the edit it is
// given.
const int kAmountEdit = 47;

int fetch(RefSpec *ref, int, int, KslValue *out)
{
    // Counted before the lookup, so a fetch that fails is counted too. Check mode must leave this
    // at zero.
    fetch_count++;
    auto found = fields.find(key_of(ref));
    if (found == fields.end())
        return SM_FNUM;
    if (calc_value_set_string(out, found->second.c_str(), static_cast<int>(found->second.size()), KSL_TEXT) != 0)
        return SM_MALLOC;
    // The text is stored with its "$" and ","; the pointer is what tells the evaluator to have
    // them stripped before calculating, so "$1,234.50" + 0.5 gives 1235.
    if (amount_fields.count(found->first))
        out->amount_edit = &kAmountEdit;
    return 0;
}

// Decides what a parenthesis after a name means. It looks up the bare name, not the full key: "f"
// is a field, so "f(3,2)" is a substring, while "g" is not, so "g(1,2)" is a call.
int names_data(RefSpec *ref, int, int) { return fields.count(ref->name) != 0; }

// Gives results and call arguments one printable form. A null text prints as "<null>", which keeps
// @NULL apart from an empty argument, and types without a printable value, such as a reference,
// print as "?".
std::string text_of(const KslValue &value)
{
    switch (value.type) {
    case KSL_TEXT:
    case KSL_STRING:
        return value.data.text ? value.data.text : "<null>";
    case KSL_INTEGER:
    case KSL_TRUTH:
        return std::to_string(value.data.integer);
    case KSL_DOUBLE: {
        std::string out;
        // Uses the runtime's own formatting, including its decimal character, so the expected
        // texts are what a script would see.
        calc_format_double(value.data.real, out);
        return out;
    }
    default:
        return "?";
    }
}

// twice(x) doubles a number, fail() answers SM_SYNTAX, any other name logs its call and
// answers its argument count.
int call(const char *name, const char *, KslValue *args, int count, KslValue *result)
{
    std::string logged = std::string(name) + "(";
    for (int i = 0; i < count; i++)
        logged += (i ? "," : "") + text_of(args[i]);
    // Logged before the name is examined, so a call that goes on to fail is recorded as well.
    calls.push_back(logged + ")");
    if (std::string(name) == "fail")
        return SM_SYNTAX;
    std::string answer = std::to_string(count);
    // Literal numbers arrive as doubles, so twice(21) answers 42. With any other argument type or
    // count, "twice" answers its argument count like other names.
    if (std::string(name) == "twice" && count == 1 && args[0].type == KSL_DOUBLE)
        answer = std::to_string(static_cast<int>(args[0].data.real * 2));
    // The answer is text even when it is a number; the evaluator classifies it afterwards, which
    // is why the cases expect KSL_INTEGER from a call.
    return calc_value_set_string(result, answer.c_str(), static_cast<int>(answer.size()), KSL_TEXT);
}

// Amount texts lose their currency sign and thousands separators.
void strip_amount(char *text, const void *)
{
    // Shortens the text in place. The writing position never passes the reading one, so no second
    // buffer is needed: "$1,234.50" becomes "1234.50".
    char *to = text;
    for (const char *p = text; *p; p++)
        if (*p != '$' && *p != ',')
            *to++ = *p;
    *to = '\0';
}

int window_count() { return 5; }

// The order of the hooks matters, since the structure is filled by position: fetch, data test,
// call, amount stripping, one unused hook, window count.
const CalcResolver kResolver = {fetch, names_data, call, strip_amount, nullptr, window_count};

// What one evaluation left behind. The value may own text, so a test that gets a string back
// releases it with ksl_value_free.
struct Outcome {
    int status;
    KslValue value;
    std::string rest;  // text after where the expression ended
    long error_at;     // offset of the error position, -1 for none
};

class CalcEval : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = calc_set_reference_resolver(&kResolver);
        // Some entries depend on each other: "n" holds "a", so ":n" evaluates to field a's 10, and
        // "loop" holds ":loop", which leads back to itself. The values of "a[2]", "a[5]" and the
        // like name the reference that reached them.
        fields = {{"a", "10"},          {"b", "9"},          {"s", "abc"},     {"t", "abd"},
                  {"one", "1"},         {"one00", "1.00"},   {"half", "1.50"}, {"yes", "yes"},
                  {"no", "no"},         {"f", "abcdefghij"}, {"n", "a"},       {"a[2]", "second"},
                  {"a[5]", "fifth"},    {"a[0]", "zeroth"},  {"a[1..3]", "range"}, {"a[[2]]", "element"},
                  {"a[]", "all"},       {"a@scr", "qualified"}, {"a@@scr", "ldb"}, {"a@*", "any"},
                  {"a@#3", "window"},   {"#3", "third"},     {"#5", "fifth field"}, {"*", "star"},
                  {"f@s", "qualified text"}, {"money", "$1,234.50"}, {"blank", "  12  "},
                  {"empty", ""}, {"i", "1"}, {"loop", ":loop"}};
        amount_fields = {"money"};
        calls.clear();
        fetch_count = 0;
    }
    void TearDown() override
    {
        calc_set_reference_resolver(previous_);
        // One test switches the decimal character to a comma. Resetting it here also covers a test
        // that stops early at a failed assertion.
        sm_decimal_from_message(".");
    }

    static Outcome eval(const char *text, int wanted = 0, int flags = 0, int field = 0, int occurrence = 0)
    {
        Outcome out{};
        // The type field works both ways: the caller puts the wanted type in, 0 for no preference,
        // and the evaluator replaces it with the type it produced.
        out.value.type = wanted;
        const char *cursor = text;
        // A pointer that no text can have, to tell an error position that was never written from
        // one that was.
        const char *error = reinterpret_cast<const char *>(-1);
        out.status = calc_eval(&out.value, field, occurrence, &cursor, flags, &error);
        out.rest = cursor;
        // Untouched or null becomes -1, a position in the text its offset, and anything else -2,
        // which no case expects. The terminator counts as inside: the missing operand of "1 +" is
        // reported at offset 3.
        out.error_at = error == reinterpret_cast<const char *>(-1) || !error ? -1
                       : (error >= text && error <= text + std::strlen(text)) ? error - text : -2;
        return out;
    }

private:
    const CalcResolver *previous_ = nullptr;
};

struct ValueCase {
    const char *text;
    int type;           // type of the value
    const char *value;  // its text (doubles as the runtime prints them)
    // Cases that exercise no particular row keep -1, which the coverage test never asks for.
    int row = -1;       // the token-table row the case exercises
    int flags = 0;
    int occurrence = 0;
};

// Success is 0 or 1, where 1 reports a nonzero or true result; error numbers lie above that. The
// exact status is left to the tests that name a wanted type.
void expect_value(const Outcome &out, const ValueCase &c)
{
    EXPECT_GE(out.status, 0) << c.text;
    EXPECT_LT(out.status, 2) << c.text << " reported " << out.status;
    EXPECT_EQ(out.value.type, c.type) << c.text;
    EXPECT_EQ(text_of(out.value), c.value) << c.text;
}

// One case (at least) for each row of the token table, and the arithmetic the scripts rely on.
const ValueCase kValues[] = {
    {"f(1,2)@s", KSL_STRING, "qu", 0},
    {"(1)", KSL_DOUBLE, "1", 1},
    {"g()", KSL_INTEGER, "0", 2},
    {"(1+2)*3", KSL_DOUBLE, "9", 3},
    {"twice(21)", KSL_INTEGER, "42", 4},
    {"f(3,2)@s", KSL_STRING, "al", 5},
    {"g(1,2)", KSL_INTEGER, "2", 7},
    {"a[i..3]", KSL_STRING, "range", 8, CALC_RANGE},
    {"a[1..3]", KSL_STRING, "range", 9, CALC_RANGE},
    {"0 || 2", KSL_TRUTH, "1", 10},
    {"5 | 2", KSL_INTEGER, "7", 11},
    {"1 && 0", KSL_TRUTH, "0", 12},
    {"6 & 3", KSL_INTEGER, "2", 13},
    {"2 == 2", KSL_TRUTH, "1", 14},
    {"2 = 3", KSL_TRUTH, "0", 15},
    {"2 != 3", KSL_TRUTH, "1", 16},
    {"!0", KSL_TRUTH, "1", 17},
    {"1 <= 1", KSL_TRUTH, "1", 19},
    {"2 < 1", KSL_TRUTH, "0", 20},
    {"1 >= 2", KSL_TRUTH, "0", 21},
    {"2 > 1", KSL_TRUTH, "1", 22},
    {"1+2", KSL_DOUBLE, "3", 23},
    {"+5", KSL_DOUBLE, "5", 24},
    {"10 - 2 - 3", KSL_DOUBLE, "5", 26},
    {"-(3)", KSL_DOUBLE, "-3", 27},
    {"1 + 2 * 3", KSL_DOUBLE, "7", 28},
    {"*", KSL_STRING, "star", 29},
    {"7/2", KSL_DOUBLE, "3.5", 30},
    {"~0", KSL_INTEGER, "-1", 31},
    {"2^3^2", KSL_DOUBLE, "512", 32},
    {"\"a\" ## 1", KSL_STRING, "a1", 33},
    {"#3", KSL_STRING, "third", 34},
    {"a[[ 2 ]]", KSL_STRING, "element", 35},
    {"a[2]", KSL_STRING, "second", 36},
    {"a[]", KSL_STRING, "all", 37},
    {"a[[2]]", KSL_STRING, "element", 38},
    {"a [2]", KSL_STRING, "second", 39},
    {"1+2;3", KSL_DOUBLE, "3", 40},
    {":n", KSL_INTEGER, "10", 41},
    {"a@@scr", KSL_STRING, "ldb", 42},
    {"a@scr", KSL_STRING, "qualified", 43},
    {"g(@NULL)", KSL_INTEGER, "1", 44},
    {"\"it\\\"s\"", KSL_STRING, "it\"s", 45},
    {"'it\\'s'", KSL_STRING, "it's", 46},
    {"`a\\:b`", KSL_STRING, "a:b", 47},
    {"4}", KSL_DOUBLE, "4", 48},
    {"0b101", KSL_INTEGER, "5", 49},
    {"s", KSL_STRING, "abc", 50},
    {"2 ", KSL_DOUBLE, "2", 51},
    {"1 2", KSL_STRING, "12", 53, CALC_CONCAT},
    {"g(1 2)", KSL_INTEGER, "2", 54},

    // Precedence and associativity
    {"-2^2", KSL_DOUBLE, "-4"},
    {"2^-2", KSL_DOUBLE, "0.25"},
    {"(-2)^3", KSL_DOUBLE, "-8"},
    {"64 / 4 / 2", KSL_DOUBLE, "8"},
    {"1 + 2 = 3", KSL_TRUTH, "1"},
    {"1 < 2 && 2 < 3", KSL_TRUTH, "1"},
    {"!1 || 1", KSL_TRUTH, "1"},
    {"- -5", KSL_DOUBLE, "5"},

    // Literals
    {"0x10+1", KSL_DOUBLE, "17"},
    {"0x1F", KSL_INTEGER, "31"},
    {"1.5", KSL_DOUBLE, "1.5"},
    {".5", KSL_DOUBLE, "0.5"},
    {"1.5e3", KSL_DOUBLE, "1500"},
    {"1234567890123", KSL_DOUBLE, "1234567890123"},
    {"\"a\\nb\"", KSL_STRING, "a\\nb"},
    {"\"\" ## \"b\"", KSL_STRING, "b"},
    {"1.5 ## \"x\"", KSL_STRING, "1.5x"},
    {"0.1 + 0.2", KSL_DOUBLE, "0.3"},
    {"1/3", KSL_DOUBLE, "0.333333333333333"},
    {"2^40", KSL_DOUBLE, "1099511627776"},

    // Fields compare by what they hold
    {"a < b", KSL_TRUTH, "0"},
    {"a > b", KSL_TRUTH, "1"},
    {"s < t", KSL_TRUTH, "1"},
    {"one00 = one", KSL_TRUTH, "1"},
    {"half = one", KSL_TRUTH, "0"},
    {"half = 1.5", KSL_TRUTH, "1"},
    {"a = 10", KSL_TRUTH, "1"},
    {"a + b", KSL_DOUBLE, "19"},
    {"\"10\" < \"9\"", KSL_TRUTH, "1"}, // quoted strings are strings
    {"s = \"abc\"", KSL_TRUTH, "1"},
    {"money + 0.5", KSL_DOUBLE, "1235"},
    {"blank * 2", KSL_DOUBLE, "24"},
    {"empty + 1", KSL_DOUBLE, "1"},
    {"a", KSL_INTEGER, "10"},
    {"half", KSL_DOUBLE, "1.5"},

    // Date literals: day numbers from 1 January 1753
    {"@date(01/01/1753)", KSL_INTEGER, "0"},
    {"@date ( 01/02/1753 ) + 1", KSL_DOUBLE, "2"},
    {"@date(12/31/1753) - @date(01/01/1753)", KSL_DOUBLE, "364"},

    // Subscripts, field numbers, substrings
    {"a[+1]", KSL_STRING, "fifth", -1, 0, 4},
    {"a[-2]", KSL_STRING, "second", -1, 0, 4},
    {"a[0]", KSL_STRING, "zeroth", -1, 0, 4},
    {"#+1", KSL_STRING, "fifth field", -1, 0, 0},
    {"f(3,2)", KSL_STRING, "cd"},
    {"f(3)", KSL_STRING, "cdefghij"},
    {"f(20)", KSL_STRING, ""},
    {"f(3,0)", KSL_STRING, ""},
};

TEST_F(CalcEval, ValuesOfExpressions)
{
    for (const ValueCase &c : kValues) {
        SCOPED_TRACE(c.text);
        // "#+1" counts from the current field, so field 4 makes it field 5. Other cases run with
        // no current field.
        int field = std::string(c.text) == "#+1" ? 4 : 0;
        Outcome out = eval(c.text, 0, c.flags, field, c.occurrence);
        expect_value(out, c);
        ksl_value_free(&out.value);
    }
}

// Ties kValues to the token table: a row added to the table without a case here fails, so new
// operators cannot go untested.
TEST_F(CalcEval, EveryRowOfTheTokenTableHasACase)
{
    std::set<int> rows;
    for (const ValueCase &c : kValues)
        rows.insert(c.row);
    // Rows 6, 18 and 25 work on object ids (the error cases below), 52 is the missing operand.
    for (int row : {6, 18, 25, 52})
        rows.insert(row);
    // The set also contains -1 from the cases without a row, which does no harm because counting
    // starts at 0.
    for (int row = 0; row < CALC_ROW_COUNT; row++)
        EXPECT_TRUE(rows.count(row)) << "row " << row;
}

// The position is part of what is expected, since it tells a script's author which operand or
// operator is at fault. In "1 + \"2\"" that is offset 4, the string, not the operator.
struct ErrorCase {
    const char *text;
    int message;
    long at; // offset of the error position, -1 for none
    int flags = 0;
    int occurrence = 0;
};

const ErrorCase kErrors[] = {
    {"1/0", SM_DZERO, 1},
    {"0^0", SM_EXPONENT, 1},
    {"0^-1", SM_EXPONENT, 1},
    {"(-8)^(1/3)", SM_EXPONENT, 4},
    {"", SM_NOARGS, -1},
    {"   ", SM_NOARGS, -1},
    {"1 +", SM_ORAND, 3},
    {"(1", SM_ORAND, 2},
    {"(1 2)", SM_SYNTAX, 0},
    {"\"abc", SM_QUOTE, 0},
    {")", SM_ILL_RIGHT, 0},
    {"?", SM_ORAND, 0},
    {"1 + ?", SM_ORAND, 4},
    {"(1]", SM_SYNTAX, 2},
    {"1 + \"2\"", SM_MISMATCH, 4},
    {"\"a\" = 1", SM_MISMATCH, 4},
    {"(1 = 1) < 2", SM_MISMATCH, 8},
    {"5.5 | 1", SM_MISMATCH, 0},
    {"\"x\" ## 1 + 2", SM_MISMATCH, 0},
    {"nothing", SM_FNUM, 0},
    {"s + 1", SM_MISMATCH, 0},
    {"fail(1)", SM_SYNTAX, 0},
    {"f(0)", SM_SYNTAX, 0},
    {"a[-5]", SM_SYNTAX, 1, 0, 2},
    {"a[j..3]", SM_FNUM, 2, CALC_RANGE},
    {"a[1..3]", SM_SYNTAX, 4}, // outside range mode no range: two values in a "["
    {"g(1,)", SM_ILL_RIGHT, 4},
    {"#", SM_FNUM, 0},
    {"#+1", SM_FNUM, 0},
    {"@", SM_FNUM, 0},
    {"a!b", SM_FNUM, 0},    // no object is named a
    {"a->b", SM_FNUM, 0},   // no object is named a
    {"a@#-9", SM_SYNTAX, 1},
    {":\"1 2\"", SM_OUTRANGE, 1},
    {":\"1 +\"", SM_ORAND, 1},
    {":loop", SM_SYNTAX, 1}, // a text that leads back to itself
    {"@date(12/25/2024", SM_MISSPARENS, 16},
    {"@date(02/30/2024)", SM_INVDATE, 0},
};

TEST_F(CalcEval, ErrorsAndWhereTheyAre)
{
    for (const ErrorCase &c : kErrors) {
        SCOPED_TRACE(c.text);
        // The current field is 0 here, so "#+1" fails, unlike among the values where field 4 is
        // current.
        Outcome out = eval(c.text, 0, c.flags, 0, c.occurrence);
        EXPECT_EQ(out.status, c.message);
        EXPECT_EQ(out.error_at, c.at);
        // The type went in as 0, so any other value would mean that a half-finished result was
        // handed out. It also means there is nothing to free.
        EXPECT_EQ(out.value.type, 0) << "a failed evaluation leaves the result alone";
    }
}

// The cursor is left at the first character that does not belong to the expression, so a caller
// can go on parsing a list or statement from there.
TEST_F(CalcEval, WhereAnExpressionEnds)
{
    struct Case {
        const char *text;
        const char *rest;
        int flags;
    } cases[] = {
        {"1)", ")", 0},          // a ")" too many ends it, unread
        {"1+2;3", ";3", 0},
        {"4} x", "} x", 0},
        {"1 2", "2", 0},         // at top level a second operand ends it
        {"1 +2", " +2", CALC_SPACE_ENDS},
        {"(1 + 2) x", " x", CALC_SPACE_ENDS},
        {"1,2", ",2", 0},
        {"(1)(2)", "(2)", 0},    // "(" after a value ends the expression
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Outcome out = eval(c.text, 0, c.flags);
        EXPECT_EQ(out.status, 0);
        // Blanks after an operand are normally consumed, so "1 2" leaves "2". With CALC_SPACE_ENDS
        // a blank outside parentheses ends the expression and stays unread, so "1 +2" leaves "
        // +2".
        EXPECT_EQ(out.rest, c.rest);
        ksl_value_free(&out.value);
    }
}

// There is no short circuit: the right side runs even when the left already settles the answer, so
// its side effects take place.
TEST_F(CalcEval, BothSidesOfLogicalOperatorsRun)
{
    for (const char *text : {"g(1) || g(2)", "0 && g(3)", "g() && g(4,5)"}) {
        calls.clear();
        Outcome out = eval(text);
        EXPECT_GE(out.status, 0) << text;
        // Only the expression starting with "0" has a single call in it. It must still run,
        // although 0 on the left of "&&" makes the result false.
        EXPECT_EQ(calls.size(), text[0] == '0' ? 1u : 2u) << text;
    }
}

TEST_F(CalcEval, CallArguments)
{
    struct Case {
        const char *text;
        const char *logged;
    } cases[] = {
        {"g(1, \"x\", a)", "g(1,x,10)"},
        {"g(1,,2)", "g(1,,2)"},
        {"g(,1)", "g(,1)"},
        {"g(@NULL)", "g(<null>)"},
        {"g(1 + 2 3)", "g(3,3)"},
        {"g(twice(2))", "twice(2)"},
    };
    for (const auto &c : cases) {
        calls.clear();
        Outcome out = eval(c.text);
        EXPECT_GE(out.status, 0) << c.text;
        // Stops the test when nothing was logged, because front() on an empty vector is undefined.
        ASSERT_FALSE(calls.empty()) << c.text;
        // The first entry is checked because arguments are evaluated before their call:
        // "g(twice(2))" logs twice(2) ahead of g. A blank separates arguments as a comma does, so
        // "g(1 + 2 3)" passes 3 and 3.
        EXPECT_EQ(calls.front(), c.logged) << c.text;
        ksl_value_free(&out.value);
    }
}

// A type of 0 marks a case that must fail, for which only the status is compared.
struct WantedCase {
    const char *text;
    int wanted;
    int status; // 0, 1 or a message
    int type;
    const char *value;
};

// Conversion to the wanted type must not lose anything: 6/2 becomes the integer 3, but 7/2 and
// 3000000000, which is beyond 2147483647, are mismatches. For a truth value, the text "yes" from a
// field is accepted while the quoted string is not.
TEST_F(CalcEval, TheCallerNamesTheTypeItWants)
{
    const WantedCase cases[] = {
        {"1+2", KSL_STRING, 0, KSL_STRING, "3"},
        {"7/2", KSL_STRING, 0, KSL_STRING, "3.5"},
        {"6/2", KSL_INTEGER, 1, KSL_INTEGER, "3"},
        {"7/2", KSL_INTEGER, SM_MISMATCH, 0, ""},
        {"0", KSL_INTEGER, 0, KSL_INTEGER, "0"},
        {"1", 0, 0, KSL_DOUBLE, "1"},       // a double is never "true" for the answer
        {"1 = 1", 0, 1, KSL_TRUTH, "1"},
        {"yes", KSL_TRUTH, 1, KSL_TRUTH, "1"},
        {"no", KSL_TRUTH, 0, KSL_TRUTH, "0"},
        {"a", KSL_TRUTH, 1, KSL_TRUTH, "1"},
        {"\"yes\"", KSL_TRUTH, SM_MISMATCH, 0, ""},
        {"a", KSL_REFERENCE, 0, KSL_REFERENCE, "?"},
        {"1", KSL_REFERENCE, SM_FNUM, 0, ""},
        {"1", KSL_REFERENCE | KSL_TEXT, 0, KSL_DOUBLE, "1"},
        {"3000000000", KSL_INTEGER, SM_MISMATCH, 0, ""},
        {"2147483647", KSL_INTEGER, 1, KSL_INTEGER, "2147483647"},
    };
    for (const WantedCase &c : cases) {
        SCOPED_TRACE(c.text);
        Outcome out = eval(c.text, c.wanted);
        EXPECT_EQ(out.status, c.status);
        if (c.type) {
            EXPECT_EQ(out.value.type, c.type);
            EXPECT_EQ(text_of(out.value), c.value);
        }
        ksl_value_free(&out.value);
    }
}

TEST_F(CalcEval, AStringResultReusesTheCallersBuffer)
{
    KslValue result{};
    // Gives the result a buffer larger than the answer needs, so the evaluator has no reason to
    // allocate another.
    char *buffer = ksl_value_reserve(&result, 100);
    ASSERT_NE(buffer, nullptr);
    const char *text = "\"abc\" ## \"def\"";
    EXPECT_EQ(calc_eval(&result, 0, 0, &text, 0, nullptr), 0);
    // Compares addresses, not contents: the joined text must have been written into the buffer
    // reserved above.
    EXPECT_EQ(result.data.text, buffer);
    EXPECT_STREQ(result.data.text, "abcdef");
    ksl_value_free(&result);
    EXPECT_EQ(result.type, KSL_EMPTY);
}

TEST_F(CalcEval, TheDecimalPointComesFromTheMessageFileNotTheLocale)
{
    sm_decimal_from_message(",");
    // With a comma as decimal character "1,5" is one number, not two operands, and the result is
    // written back with a comma.
    Outcome out = eval("1,5 + 1", KSL_STRING);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(text_of(out.value), "2,5");
    ksl_value_free(&out.value);
    out = eval("1.5 + 1", KSL_STRING); // "." is always a decimal point
    EXPECT_EQ(text_of(out.value), "2,5");
    ksl_value_free(&out.value);
    // Field contents follow the same setting as literals: "0,25" times 4 is 1.
    fields["comma"] = "0,25";
    out = eval("comma * 4");
    EXPECT_EQ(text_of(out.value), "1");
    ksl_value_free(&out.value);
    EXPECT_TRUE(is_decimal_point(','));
    EXPECT_TRUE(is_decimal_point('.'));
    sm_decimal_from_message(".");
    EXPECT_FALSE(is_decimal_point(','));
}

// A fraction of zeros still counts as an integer, so "1.00" is one and "1.50" is not. At most nine
// digits after leading zeros qualify: "123456789" is an integer, "1234567890" a double and
// "0001234567" an integer again.
TEST(KslNumericKind, ClassifiesTexts)
{
    struct Case {
        const char *text;
        int kind;
    } cases[] = {
        {"12", KSL_INTEGER},   {" -12 ", KSL_INTEGER}, {"1.00", KSL_INTEGER}, {"1.50", KSL_DOUBLE},
        {"0.05", KSL_DOUBLE},  {"5.", KSL_INTEGER},    {".", KSL_TEXT},       {".5", KSL_DOUBLE},
        {"", KSL_TEXT},        {"  ", KSL_TEXT},       {"-", KSL_TEXT},       {"- 5", KSL_TEXT},     {"+-5", KSL_TEXT},
        {"abc", KSL_TEXT},     {"12a", KSL_TEXT},      {"0x1f", KSL_INTEGER}, {"0x1fg", KSL_TEXT},
        {"0b11", KSL_INTEGER}, {"123456789", KSL_INTEGER}, {"1234567890", KSL_DOUBLE},
        {"0001234567", KSL_INTEGER}, {"1e5", KSL_TEXT}, {nullptr, KSL_TEXT},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ksl_numeric_kind(c.text, nullptr), c.kind) << (c.text ? c.text : "(null)");
    // With an amount edit the text is not judged by its characters: even "abc" is classed as a
    // double.
    EXPECT_EQ(ksl_numeric_kind("abc", &kAmountEdit), KSL_DOUBLE);
}

// Texts read as numbers: whole numbers as integers, fractions as the double nearest to the
// decimal they spell (what std::from_chars reads), whatever way the reading takes.
TEST(CalcTextNumber, ReadsDecimalsAsTheNearestDouble)
{
    // A fixed seed, so every run tries the same texts and a failure can be repeated.
    std::mt19937_64 random(7);
    std::vector<std::string> texts = {"4.25", "0.80", "-0.5", "12.00", "-12.50", "+3.1", "123456789.123456",
                                      "999999999.999999", "1.000000000000001", " 4.25", "4.25 ", "12.", "0.0",
                                      "1234567890.5", "5", "-7", "0005.5", "3.14159265358979", "7.0000000000000001"};
    for (int i = 0; i < 3000; i++) {
        std::string text = random() % 3 == 0 ? "-" : "";
        int whole_digits = 1 + static_cast<int>(random() % 9);
        // The first digit is 1 to 9, so generated numbers have no leading zeros; "0005.5" and
        // "0.80" in the fixed list cover those.
        for (int d = 0; d < whole_digits; d++)
            text += static_cast<char>('0' + (d == 0 ? 1 + random() % 9 : random() % 10));
        // Up to 15 places after up to 9 whole digits gives 24 digits, more than a double can hold,
        // so rounding is really put to the test.
        int places = static_cast<int>(random() % 16);
        if (places > 0) {
            text += '.';
            for (int d = 0; d < places; d++)
                text += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string &text : texts) {
        // std::from_chars accepts neither leading blanks nor a plus sign, so the reference value
        // is read from a cleaned copy. Trailing blanks go too, or the split below would take them
        // for fraction digits.
        std::string normal = text;
        while (!normal.empty() && normal.front() == ' ')
            normal.erase(0, 1);
        while (!normal.empty() && normal.back() == ' ')
            normal.pop_back();
        if (normal[0] == '+')
            normal.erase(0, 1);
        double expected = 0;
        std::from_chars(normal.data(), normal.data() + normal.size(), expected);
        // Both outputs start at -1, so a reading that claims success without storing a number is
        // noticed for nearly every text.
        int integer = -1;
        double real = -1;
        int kind = calc_text_number(text.c_str(), nullptr, false, &integer, &real);
        // The two functions classify separately for their callers and must agree on each text.
        ASSERT_EQ(ksl_numeric_kind(text.c_str(), nullptr), kind) << text;
        // whole when no fraction digit counts and at most nine digits of the whole part do
        std::size_t sign = normal[0] == '-' ? 1 : 0;
        std::size_t dot = normal.find('.');
        std::string whole = normal.substr(sign, dot == std::string::npos ? std::string::npos : dot - sign);
        std::string fraction = dot == std::string::npos ? "" : normal.substr(dot + 1);
        // For a whole part of zeros alone find_first_not_of returns npos, which min cuts down to
        // the length. So "0" has no significant digits, and "0005" has three leading zeros and one
        // significant digit.
        std::size_t leading = std::min(whole.find_first_not_of('0'), whole.size());
        // "12.00" lands here as 12. "1234567890.5" does not, both for its ten digits and for its
        // fraction, and must be a double.
        if (fraction.find_first_not_of('0') == std::string::npos && whole.size() - leading <= 9) {
            ASSERT_EQ(kind, KSL_INTEGER) << text;
            ASSERT_EQ(integer, static_cast<int>(expected)) << text;
            continue;
        }
        ASSERT_EQ(kind, KSL_DOUBLE) << text;
        // Exact equality on purpose: a reading that is off by the last bit is an error, not a
        // tolerance.
        ASSERT_EQ(real, expected) << text;
    }
}

// KSL_TEXT, as fields deliver it, compares by the number it spells when it can; KSL_STRING, as
// quotes deliver it, does not turn into a number.
TEST(KslValue, EqualityFollowsTheRulesOfEquals)
{
    auto text = [](const char *t, int type) {
        KslValue v{};
        calc_value_set_string(&v, t, static_cast<int>(std::strlen(t)), type);
        return v;
    };
    KslValue one = text("1.00", KSL_TEXT), other = text("1", KSL_TEXT), word = text("1", KSL_STRING);
    KslValue number{};
    number.type = KSL_DOUBLE;
    number.data.real = 1.0;
    EXPECT_EQ(ksl_value_equal(&one, &other), 1);
    EXPECT_EQ(ksl_value_equal(&one, &number), 1);
    // A string against a number is an error, not merely unequal. Callers must therefore test for 1
    // and not just for nonzero.
    EXPECT_EQ(ksl_value_equal(&word, &number), SM_MISMATCH);
    EXPECT_EQ(ksl_value_equal(&word, &other), 1);
    EXPECT_STREQ(one.data.text, "1.00") << "the values are not changed";
    ksl_value_free(&one);
    ksl_value_free(&other);
    ksl_value_free(&word);
}

// Only types are worked out, so 1/0 passes while "a" + 1 still fails. Where the type depends on
// run time, as for "f(1)", which may be a substring or a call, the answer is several type bits
// combined.
TEST_F(CalcEval, CheckModeComputesAndReadsNothing)
{
    struct Case {
        const char *text;
        int status;
        int type;
    } cases[] = {
        {"1 + x", 0, KSL_DOUBLE},
        {"1/0", 0, KSL_DOUBLE},
        {"0^0", 0, KSL_DOUBLE},
        {"x = 1", 0, KSL_TRUTH},
        {"x ## y", 0, KSL_STRING},
        {"f(1)", 0, KSL_DOUBLE | KSL_STRING | KSL_INTEGER},
        {"x[y]", 0, KSL_REFERENCE},
        {"g(1) + 1", 0, KSL_DOUBLE},
        {"\"a\" + 1", SM_MISMATCH, 0},
        {"(1", SM_ORAND, 0},
        {"x | 1", 0, KSL_INTEGER},
        {"g(1) ## \"a\"", 0, KSL_STRING},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const char *text = c.text;
        int type = -1;
        calls.clear();
        EXPECT_EQ(calc_check_expression(&text, 0, 0, nullptr, &type), c.status);
        if (c.status == 0) {
            EXPECT_EQ(type, c.type);
        }
    }
    // The counter is set to zero only by SetUp, so this covers all the cases together.
    EXPECT_EQ(fetch_count, 0);
    EXPECT_TRUE(calls.empty());
}

// Parsing needs no resolver, since names are not looked up: "cust_name" is accepted although no
// such field exists.
TEST(CalcParseRef, ReadsOneReferenceWithoutFetchingIt)
{
    struct Case {
        const char *text;
        int status;
        const char *rest;
        const char *name;
        int subscript_kind;
        int occurrence;
        int start;
        int length;
        int flags = 0;
    } cases[] = {
        {"cust_name", 0, "", "cust_name", 0, 0, 0, 0},
        {"cust_name + 1", 0, "+ 1", "cust_name", 0, 0, 0, 0},
        {"a[3] = 4", 0, "= 4", "a", 8, 3, 0, 0},
        {"a[+1]", 0, "", "a", 8, 5, 0, 0},
        {"a(2)", 0, "", "a", 0, 0, 2, 0},       // no length: handed out as 0
        {"a(2,3) x", 0, "x", "a", 0, 0, 2, 3},
        {"a b", 0, " b", "a", 0, 0, 0, 0, CALC_SPACE_ENDS},
        {"@NULL", 0, "", "@NULL", 0, 0, 0, 0},
        {"1 + 2", SM_FNUM, "", "", 0, 0, 0, 0},
        {"\"a\"", SM_FNUM, "", "", 0, 0, 0, 0},
        {"", SM_NOARGS, "", "", 0, 0, 0, 0},
        {"a[", SM_ORAND, "", "", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        RefSpec ref{};
        const char *cursor = c.text;
        // The 4 is the current occurrence, from which "a[+1]" works out 5. The reference is handed
        // back with its subscript already resolved to a number.
        EXPECT_EQ(calc_parse_ref(&ref, &cursor, 2, 4, c.flags, nullptr), c.status);
        if (c.status != 0)
            continue;
        // Blanks after the reference are consumed, so "cust_name + 1" leaves "+ 1". With
        // CALC_SPACE_ENDS the blank stays.
        EXPECT_STREQ(cursor, c.rest);
        EXPECT_STREQ(ref.name, c.name);
        EXPECT_EQ(ref.subscript_kind, c.subscript_kind);
        EXPECT_EQ(ref.occurrence, c.occurrence);
        EXPECT_EQ(ref.substring_start, c.start);
        EXPECT_EQ(ref.substring_length, c.length);
    }
    const char *text = "x";
    EXPECT_EQ(calc_parse_ref(nullptr, &text, 0, -1, 0, nullptr), SM_FNUM);
    RefSpec ref{};
    text = "#3";
    EXPECT_EQ(calc_parse_ref(&ref, &text, 0, 0, 0, nullptr), 0);
    // A field given by number is told apart by its kind; the number goes into field_number and no
    // name is needed.
    EXPECT_EQ(ref.kind, REF_FIELD_NUMBER);
    EXPECT_EQ(ref.field_number, 3);

    EXPECT_EQ(calc_check_ref("anything[1](2)", 0, 0, nullptr), 0);
    EXPECT_EQ(calc_check_ref("a + b", 0, 0, nullptr), 0);
    const char *error = nullptr;
    const char *excess = "a + b";
    // calc_check_ref accepts a valid reference with something after it, whereas this variant wants
    // the whole text used up and points at the first character left over, the "+" at offset 2.
    EXPECT_EQ(calc_check_ref_all(excess, 0, 0, &error), SM_EXCESS);
    EXPECT_EQ(error, excess + 2);
    EXPECT_EQ(calc_check_ref("3", 0, 0, nullptr), SM_FNUM);
}

TEST(CalcTable, EachRowIsFoundByItsTextInItsPosition)
{
    for (int row = 0; row < CALC_ROW_COUNT; row++) {
        const CalcOpEntry &entry = calc_op_table[row];
        // The ROW_ constants serve as indexes into the table, so each entry's id has to equal its
        // position.
        EXPECT_EQ(entry.id, row);
        if (row >= ROW_NUMBER)
            continue; // classes and rows no text selects
        // A one-character token is followed by a blank, so it cannot be read as the start of a
        // longer one, as "=" could be of "==".
        char text[4] = {entry.text[0], entry.text[1] ? entry.text[1] : ' ', 0, 0};
        // The same character can select two rows: "-" subtracts after a value and negates where an
        // operand is due. The entry's flag says which position to ask for.
        bool operand = entry.flags & CALC_AT_OPERAND;
        const CalcOpEntry *found = calc_token(text, operand);
        ASSERT_NE(found, nullptr) << "row " << row;
        // the substring and @-function brackets are reached only through the call bracket
        int expected = row == ROW_SUBSTRING || row == ROW_AT_CALL ? ROW_CALL : row;
        EXPECT_EQ(found->id, expected) << "row " << row;
    }
    EXPECT_EQ(calc_token("7", true)->id, ROW_NUMBER);
    EXPECT_EQ(calc_token("x", true)->id, ROW_NAME);
    EXPECT_EQ(calc_token("_", true)->id, ROW_NAME);
    // The end of the text has two rows as well: a proper end after a value, and a missing operand
    // where one was still due.
    EXPECT_EQ(calc_token("", false)->id, ROW_END);
    EXPECT_EQ(calc_token("", true)->id, ROW_END_OPERAND);
    EXPECT_EQ(calc_token(".", false)->id, ROW_RANGE_DOT);
    // A digit where an operator is due matches no row; the caller has to decide what a second
    // operand means there.
    EXPECT_EQ(calc_token("7", false), nullptr);
    EXPECT_EQ(calc_token("?", true), nullptr);
}

TEST(CalcTable, ARowOutOfPlaceStopsTheProgram)
{
    EXPECT_EQ(calc_table_check(calc_op_table, CALC_ROW_COUNT), -1);
    // Works on a copy, because the other tests and the evaluator use the real table.
    std::vector<CalcOpEntry> broken(calc_op_table, calc_op_table + CALC_ROW_COUNT);
    std::swap(broken[32], broken[33]);
    // After the swap slot 32 holds the entry with id 33 and slot 33 the one with id 32. The check
    // answers 33, where a table in order answers -1.
    EXPECT_EQ(calc_table_check(broken.data(), CALC_ROW_COUNT), 33);
    // EXPECT_EXIT runs the call in a child process, so the exit with code 2 does not end the test
    // program. The pattern is a regular expression, hence the escaped parentheses and "^".
    EXPECT_EXIT(calc_self_check(broken.data(), CALC_ROW_COUNT), ::testing::ExitedWithCode(2),
                "This port has gone bad \\(\\^\\)");
}

} // namespace
