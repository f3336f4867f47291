// KSL programs run by the statement executor: control blocks, loops with break and next,
// variables and their scopes, cat, length, retvar, recursion, the math assignment and colon
// expansion inside statements. Each program writes what it computes through emit().
#include <algorithm>
#include <cstring>
#include <string>

#include "ksl/calc/colon_expand.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_calc.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_startup.h"

namespace {

using ksl_test::KslTest;

struct Program {
    const char *name;
    const char *body; // the statements of "proc main"
    const char *expected;
};

class KslExec : public KslTest {
protected:
    // Runs "main" of a module holding the body: the call's result; the output is in out().
    int run(const std::string &body, const std::string &more = "")
    {
        static int serial = 0;
        std::string name = "prog" + std::to_string(++serial);
        module(name, "proc main\n" + body + "\n" + more);
        EXPECT_EQ(sm_kslpublic(name.c_str()), 0);
        int result = sm_kslcall("main");
        sm_kslunload(name.c_str());
        kept_.clear();
        return result;
    }
};

TEST_F(KslExec, ControlBlocksRunTheirBodies)
{
    const Program programs[] = {
        {"if taken skips every else", "vars x = 2\nif x == 2\n call emit(\"two\")\nelse if x > 1\n call emit(\"big\")\nelse\n call emit(\"other\")\ncall emit(\"end\")", "two|end"},
        {"else if taken", "vars x = 5\nif x == 2\n{\n call emit(\"two\")\n}\nelse if x > 1\n{\n call emit(\"big\")\n}\nelse\n{\n call emit(\"other\")\n}\ncall emit(\"end\")", "big|end"},
        {"false if runs the else", "if 0\n call emit(\"no\")\nelse\n call emit(\"yes\")", "yes"},
        {"false if without else", "if 1 == 2\n{\n call emit(\"no\")\n call emit(\"no\")\n}\ncall emit(\"after\")", "after"},
        {"while counts", "vars i = 0\nwhile i < 3\n{\n call emit(i)\n i = i + 1\n}\ncall emit(\"done\")", "0|1|2|done"},
        {"while false at once", "while 0\n call emit(\"never\")\ncall emit(\"done\")", "done"},
        {"braceless while body", "vars i = 0\nwhile i < 2\n i = i + 1\ncall emit(i)", "2"},
        {"for with step", "vars i\nfor i = 1 while i <= 7 step 3\n call emit(i)", "1|4|7"},
        {"for counts down", "vars i\nfor i = 3 while i > 0 step -1\n{\n call emit(i)\n}", "3|2|1"},
        {"for with fractional step", "vars i\nfor i = 1 while i < 3 step 0.5\n call emit(i)", "1|1.5|2|2.5"},
        // Large integral counters keep every digit (six significant digits would stall the loop).
        {"for past a million", "vars i\nfor i = 999999 while i <= 1000001\n call emit(i)", "999999|1000000|1000001"},
        {"nested ifs in a loop",
         "vars i\nfor i = 1 while i <= 4\n{\n if i == 2 || i == 4\n {\n  call emit(\"even\" ## i)\n }\n else\n  call emit(\"odd\" ## i)\n}",
         "odd1|even2|odd3|even4"},
        {"break leaves the inner loop",
         "vars i j\nfor i = 1 while i <= 2\n{\n for j = 1 while j <= 5\n {\n  if j == 3\n   break\n  call emit(i ## j)\n }\n}\ncall emit(\"end\")",
         "11|12|21|22|end"},
        {"break 2 leaves both loops",
         "vars i j\nfor i = 1 while i <= 3\n{\n for j = 1 while j <= 3\n {\n  if j == 2\n   break 2\n  call emit(i ## j)\n }\n}\ncall emit(\"end\")",
         "11|end"},
        {"break 3 in two loops leaves both",
         "vars i j\nfor i = 1 while i <= 3\n{\n for j = 1 while j <= 3\n {\n  if j == 2\n  {\n   break 3\n  }\n  call emit(i ## j)\n }\n}\ncall emit(\"end\")",
         "11|end"},
        {"next skips the rest of the body",
         "vars i j\nfor i = 1 while i <= 2\n{\n for j = 1 while j <= 3\n {\n  if j == 2\n   next\n  call emit(i ## j)\n }\n}",
         "11|13|21|23"},
        {"next in a while loop",
         "vars i = 0\nwhile i < 4\n{\n i = i + 1\n if i == 2\n  next\n call emit(i)\n}",
         "1|3|4"},
        {"return inside a loop ends the procedure",
         "vars i\nfor i = 1 while i < 10\n{\n if i == 3\n  return\n call emit(i)\n}\ncall emit(\"never\")",
         "1|2"},
        {"empty braces", "if 1\n{}\ncall emit(\"ok\")", "ok"},
    };
    for (const Program &p : programs) {
        SCOPED_TRACE(p.name);
        ksl_test::emitted().clear();
        ksl_test::shown().clear();
        EXPECT_EQ(run(p.body), 0) << messages();
        EXPECT_EQ(out(), p.expected);
        EXPECT_EQ(messages(), "");
    }
}

TEST_F(KslExec, FailingStatementsEndTheProcedureWithTheirMessage)
{
    const struct Case {
        const char *name;
        const char *body;
        int message;
        const char *expected;
    } cases[] = {
        {"break outside a loop", "call emit(1)\nbreak\ncall emit(2)", SM_BREAK, "1"},
        {"next outside a loop", "if 1\n next", SM_NEXT, ""},
        {"else at a deeper level", "if 1\n{\n call emit(1)\n else\n call emit(2)\n}", SM_ILLELSE, "1"},
        {"condition with excess", "if 1 2\n call emit(1)", SM_EXCESS, ""},
        {"for loop value missing", "vars i\nfor i = while i < 2\n call emit(i)", SM_FOR, ""},
        {"cat of nothing", "vars x\ncat x", SM_NOARGS, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ksl_test::emitted().clear();
        ksl_test::shown().clear();
        EXPECT_EQ(run(c.body), -1);
        EXPECT_EQ(out(), c.expected);
        ASSERT_EQ(ksl_test::shown().size(), 1u) << messages();
        EXPECT_NE(ksl_test::shown()[0].find(sm_msg_get(c.message)), std::string::npos) << messages();
    }
}

// Calls nest as deep as the stack allows; a call that would pass it shows one message and ends
// the whole chain, so no caller goes on with the value it left.
TEST_F(KslExec, EndlessRecursionEndsTheWholeChainWithAMessage)
{
    EXPECT_EQ(run("call emit(\"in\")\ncall main\ncall emit(\"after\")"), -1);
    EXPECT_GT(ksl_test::emitted().size(), 250u);
    EXPECT_EQ(std::count(ksl_test::emitted().begin(), ksl_test::emitted().end(), "after"), 0);
    ASSERT_EQ(ksl_test::shown().size(), 1u);
    EXPECT_NE(ksl_test::shown()[0].find(sm_msg_get(SM_KSL_DEPTH)), std::string::npos);
    // The next call starts afresh.
    ksl_test::shown().clear();
    EXPECT_EQ(run("return 5"), 5);
    EXPECT_TRUE(ksl_test::shown().empty());
}

TEST_F(KslExec, RecursionDeeperThanTwoHundredCallsAnswersRight)
{
    const char *sum_to = "proc sum_to(n)\nif n <= 0\n return 0\nreturn n + sum_to(n - 1)\n";
    EXPECT_EQ(run("return sum_to(250)", sum_to), 31375);
    EXPECT_EQ(run("vars r\nretvar r\ncall sum_to 1000\nreturn r", sum_to), 500500);
    EXPECT_TRUE(ksl_test::shown().empty()) << messages();
    // An expression using a call that went too deep stops there: the chain answers -1.
    EXPECT_EQ(run("return sum_to(100000000)", sum_to), -1);
    ASSERT_EQ(ksl_test::shown().size(), 1u);
    EXPECT_NE(ksl_test::shown()[0].find(sm_msg_get(SM_KSL_DEPTH)), std::string::npos);
    // The same when every level calls the next from an expression of calls alone.
    const char *down = "proc down(n)\nif n <= 0\n return 0\nreturn down(n - 1) + 1\n";
    EXPECT_EQ(run("return down(300)", down), 300);
    ksl_test::shown().clear();
    ksl_test::emitted().clear();
    EXPECT_EQ(run("vars x\nx = down(100000000)\ncall emit(\"after\")\nreturn x", down), -1);
    EXPECT_EQ(out(), "");
    ASSERT_EQ(ksl_test::shown().size(), 1u) << messages();
    EXPECT_NE(ksl_test::shown()[0].find(sm_msg_get(SM_KSL_DEPTH)), std::string::npos);
}

// Argument lists short and long reach the procedure whole, up to the twenty a procedure takes.
TEST_F(KslExec, ArgumentListsArriveWholeUpToTwenty)
{
    auto listed = [](int count, const char *prefix) {
        std::string text;
        for (int i = 1; i <= count; i++)
            text += (i > 1 ? "," : "") + std::string(prefix) + std::to_string(i);
        return text;
    };
    const std::string last = "proc last(" + listed(20, "p") + ")\nreturn p1 * 1000 + p8 * 100 + p9 * 10 + p20\n";
    for (int count : {1, 8, 9, 20}) {
        ksl_test::shown().clear();
        // The missing arguments are empty and count as 0.
        int expected = 1000 + (count >= 8 ? 800 : 0) + (count >= 9 ? 90 : 0) + (count == 20 ? 20 : 0);
        EXPECT_EQ(run("return last(" + listed(count, "") + ")", last), expected) << count << " arguments " << messages();
    }
    ksl_test::shown().clear();
    EXPECT_EQ(run("return last(" + listed(21, "") + ")", last), -1);
    EXPECT_NE(messages().find(sm_msg_get(SM_EOL)), std::string::npos) << messages();
}

TEST_F(KslExec, AFailingCalleeReturnsMinusOneAndTheCallerGoesOn)
{
    EXPECT_EQ(run("vars r\nretvar r\ncall broken\ncall emit(\"r=\" ## r)\nreturn 4",
                  "proc broken\ncall emit(\"in\")\nbreak\ncall emit(\"never\")\n"),
              4);
    EXPECT_EQ(out(), "in|r=-1");
}

TEST_F(KslExec, RecursionThroughCallAndRetvar)
{
    EXPECT_EQ(run("vars r\nretvar r\ncall fact 6\nretvar\ncall emit(r)\ncall emit(fib(10))\nreturn r",
                  "proc fact\n"
                  "parms n\n"
                  "vars sub\n"
                  "if n <= 1\n"
                  " return 1\n"
                  "retvar sub\n"
                  "call fact(n - 1)\n"
                  "return n * sub\n"
                  "proc fib(n)\n"
                  "if n < 2\n"
                  " return n\n"
                  "return fib(n - 1) + fib(n - 2)\n"),
              720);
    EXPECT_EQ(out(), "720|55");
}

TEST_F(KslExec, VariablesHaveScopesAndShadowConstants)
{
    EXPECT_EQ(run("global g = \"global\"\n"
                  "vars PV_COMBO_BOX = \"mine\"\n"
                  "call emit(PV_COMBO_BOX)\n"
                  "call inner\n"
                  "call emit(g)\n"
                  "vars x = \"first\"\n"
                  "vars x\n"
                  "call emit(\"[\" ## x ## \"]\")",
                  "proc inner\n"
                  "call emit(PV_COMBO_BOX)\n"
                  "vars g = \"local\"\n"
                  "call emit(g)\n"
                  "g = \"changed\"\n"),
              0);
    EXPECT_EQ(out(), "mine|12|local|global|[]");
    // a constant reads but cannot be written
    ksl_test::emitted().clear();
    EXPECT_EQ(run("PV_COMBO_BOX = 3\ncall emit(\"never\")"), -1);
    EXPECT_EQ(out(), "");
}

TEST_F(KslExec, CatLengthAndSubstrings)
{
    EXPECT_EQ(run("vars s(10) n\n"
                  "cat s \"ab\" 12 'c d'\n"
                  "call emit(s)\n"
                  "length n s \"xyz\"\n"
                  "call emit(n)\n"
                  "s = \"abcdefghij\"\n"
                  "cat s(3, 2) \"XYZ\"\n"
                  "call emit(s)\n"
                  "s = \"abcdefghij\"\n"
                  "s(3, 2) = \"XYZ\"\n"
                  "call emit(s)\n"
                  "s(3) = \"XY\"\n"
                  "call emit(s)\n"
                  "call emit(s(2, 3))"),
              0);
    EXPECT_EQ(out(), "ab12c d|10|abXYefghij|abXYefghij|abXY|bXY");
}

TEST_F(KslExec, MathAssignmentFormatsAndLists)
{
    EXPECT_EQ(run("vars a b c\n"
                  "math a = 1 + 2\n"
                  "math %.2 b = 1 + 2; c = 7 / 2\n"
                  "call emit(a ## \"|\" ## b ## \"|\" ## c)\n"
                  "a = \"007\"\n"
                  "b = a\n"
                  "call emit(b)\n"
                  "a = \"4.50\"\n"
                  "b = a\n"
                  "call emit(b)\n"
                  "a = \"1.00\"\n"
                  "b = a\n"
                  "call emit(b)\n"
                  "a = \"4.50 kg\"\n"
                  "b = a\n"
                  "call emit(b)"),
              0);
    // A text that reads as a number is stored as that number; any other text as it is.
    EXPECT_EQ(out(), "3|3.00|3.5|7|4.5|1|4.50 kg");
}

TEST_F(KslExec, ColonExpansionInStatements)
{
    EXPECT_EQ(run("vars a[3] = {\"x\", \"\", \"z\"}\n"
                  "vars who = \"ann\"\n"
                  "call emit(\"all :a\")\n"
                  "call emit(\"one :a[3]\")\n"
                  "call emit(\"::who and \\:who and :who\")\n"
                  "call emit(\"time 10: now\")"),
              0);
    EXPECT_EQ(out(), "all x z|one z|:who and :who and ann|time 10: now");
}

// The ":+" and ":=" prefixes hand the value to the database-interface hook as a value.
struct HookCall {
    int request = 0;
    std::string value;
    int kind = -1;
};
HookCall last_hook;

int binding_hook(int request, long, void *data)
{
    auto *record = static_cast<ColonHookRecord *>(data);
    if (!record)
        return 0; // a request without a colon value (a screen being saved)
    last_hook.request = request;
    last_hook.value.assign(record->text, static_cast<std::size_t>(record->length));
    last_hook.kind = record->kind;
    static char marker[] = "?";
    record->text = marker;
    record->length = 1;
    return 0;
}

TEST_F(KslExec, HookPrefixesPassValuesNotSql)
{
    ASSERT_EQ(run("global name = \"O'Brien; drop table x\""), 0);
    char *out = nullptr;
    // Without a hook the prefixes only expand.
    sm_db_hook_forget();
    ASSERT_EQ(colon_expand(&out, "where n = :+name", 0, 0, -1, 0), 0);
    EXPECT_STREQ(out, "where n = O'Brien; drop table x");
    sm_ffree(out);
    sm_set_db_hook(binding_hook);
    const struct Case {
        const char *text;
        int kind;
    } cases[] = {{"where n = :+name", 0}, {"where n = :=name", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        last_hook = HookCall{};
        ASSERT_EQ(colon_expand(&out, c.text, 0, 0, -1, 0), 0);
        EXPECT_STREQ(out, "where n = ?");
        EXPECT_EQ(last_hook.request, SM_DB_COLON_VALUE);
        EXPECT_EQ(last_hook.value, "O'Brien; drop table x");
        EXPECT_EQ(last_hook.kind, c.kind);
        sm_ffree(out);
    }
    EXPECT_EQ(colon_expand(&out, ":+=name", 0, 0, -1, 0), SM_FNUM);
}

// An array without subscript expands to its non-empty occurrences up to the last in use, or up
// to its last occurrence where the application asks for empty ones too: the same text.
TEST_F(KslExec, AnArrayExpandsToItsOccurrencesInUse)
{
    ASSERT_EQ(run("global cx[6]\ncx[2] = \"b\"\ncx[4] = \"d\""), 0) << messages();
    for (int every : {0, 1}) {
        SCOPED_TRACE(every);
        unsigned before = pr_qel5_set(0x20, every);
        char *out = nullptr;
        ASSERT_EQ(colon_expand(&out, "<:cx> <:cx[4]>", 0, 0, -1, 0), 0);
        EXPECT_STREQ(out, "<b d> <d>");
        sm_ffree(out);
        pr_qel5_set(0x20, (before & 0x20) != 0);
    }
}

TEST_F(KslExec, RelativeSubscriptsFollowTheOccurrence)
{
    ASSERT_EQ(run("global arr[6]"), 0);
    const char *at = nullptr;
    EXPECT_EQ(calc_assign(0, 4, "arr[+1] = 55", &at), 0);
    EXPECT_EQ(calc_assign(0, 2, "arr[-5] = 1", &at), SM_SYNTAX);
    KslValue value{};
    const char *text = "arr[5]";
    value.type = KSL_STRING;
    EXPECT_EQ(calc_eval(&value, 0, 0, &text, 0, nullptr), 0);
    EXPECT_STREQ(value.data.text, "55");
    ksl_value_free(&value);
    EXPECT_EQ(sm_calc(0, 0, "arr[1] = "), -1);
    EXPECT_EQ(calc_assign(0, 0, "", &at), SM_NOARGS);
    EXPECT_EQ(calc_assign(0, 0, "1 = 2", &at), SM_DESTINATION);
    EXPECT_EQ(calc_assign(0, 0, "arr[1] 2", &at), SM_EQUALS);
    EXPECT_EQ(calc_assign(0, 0, "%t arr[1] = 2", &at), SM_FORMAT);
}

} // namespace
