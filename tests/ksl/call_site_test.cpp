// Calls from compiled expressions remember what their name resolved to, and a procedure's
// parameter list is read once: a variable or native function of the name that appears between
// two runs of the same statement still takes the name, and parameters get the values and
// readings the written list gives them.
#include <string>

#include "tests/ksl/ksl_support.h"
#include "vnt/sm_messages.h"

namespace {

using ksl_test::KslTest;

int native_pick(const char *text)
{
    ksl_test::emitted().push_back(std::string("native ") + (text ? text : "(null)"));
    return 9;
}

class KslCallSites : public KslTest {};

TEST_F(KslCallSites, AVariableOfTheNameMadeBetweenRunsIsReadInstead)
{
    const struct Case {
        const char *declaration;
    } cases[] = {
        {"vars pick = \"xyz\""},
        {"global pick = \"xyz\""},
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declaration);
        ksl_test::emitted().clear();
        std::string name = "site" + std::to_string(++serial);
        module(name, std::string("proc main\nvars round x\nfor round = 1 while round <= 3\n{\n"
                                 "x = pick(2, 1)\ncall emit(x)\nif round == 1\n ") +
                         c.declaration + "\n}\n"
                         "string proc pick(a, b)\nreturn \"p\" ## a ## b\n");
        ASSERT_EQ(make_public(name), 0);
        EXPECT_EQ(sm_kslcall("main"), 0) << messages();
        EXPECT_EQ(out(), "p21|y|y");
        EXPECT_EQ(messages(), "");
        ksl_globals_clear();
    }
}

// Once a native control function of the name is installed, an expression calls it instead of
// the procedure.
TEST_F(KslCallSites, ANativeFunctionInstalledBetweenRunsTakesTheNameFromTheProcedure)
{
    module("natives", "proc main\nvars x\nx = pick(2)\ncall emit(x)\nproc pick(a)\nreturn a * 5\n");
    ASSERT_EQ(make_public("natives"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0);
    EXPECT_EQ(messages(), "");
    install({"pick", SM_FUNC(native_pick), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    // Without a prototype the native function takes the text of its call.
    EXPECT_EQ(sm_kslcall("main"), 0);
    EXPECT_EQ(out(), "10|native pick(2)|9");
    EXPECT_EQ(messages(), "");
}

TEST_F(KslCallSites, ParametersTakeTheirValuesOnEveryCall)
{
    module("params", "proc main\nvars i\nfor i = 1 while i <= 2\n{\n"
                     "call emit(shape(\"abcdef\", 1, 2, 3, 4))\ncall emit(shape(\"x\"))\n"
                     "call emit(sized(\"abcdef\"))\n}\n"
                     "string proc shape(a(3), b[2] c, d)\nreturn a ## \"/\" ## b[1] ## b[2] ## \"/\" ## c ## \"/\" ## d\n"
                     "string proc sized(s(1 + 1))\nreturn s\n");
    ASSERT_EQ(make_public("params"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0) << messages();
    EXPECT_EQ(out(), "abc/12/3/4|x///|ab|abc/12/3/4|x///|ab");
    EXPECT_EQ(messages(), "");
}

// A whole number passed on is read as the number it is without reading its text again; other
// texts are read as the evaluator reads them.
TEST_F(KslCallSites, ArgumentsReadAsTheirTextsRead)
{
    const struct Case {
        const char *argument;
        const char *doubled; // "n * 2" and "n ## ." in the procedure
    } cases[] = {
        {"21", "42|21."},
        {"20 + 1", "42|21."},
        {"-7", "-14|-7."},
        {"0", "0|0."},
        {"2147483647", "4294967294|2147483647."},
        {"12345678901", "24691357802|12345678901."},
        {"\"007\"", "14|007."},
        {"\"-0\"", "0|-0."},
        {"3.5", "7|3.5."},
        {"\" 5\"", "10| 5."},
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        ksl_test::emitted().clear();
        ksl_test::shown().clear();
        std::string name = "reads" + std::to_string(++serial);
        module(name, std::string("proc main\nvars i x\nfor i = 1 while i <= 2\n{\nx = twice(") + c.argument +
                         ")\ncall emit(x)\nx = dotted(" + c.argument + ")\ncall emit(x)\n}\n"
                         "double proc twice(n)\nreturn n * 2\nstring proc dotted(n)\nreturn n ## \".\"\n");
        ASSERT_EQ(make_public(name), 0);
        EXPECT_EQ(sm_kslcall("main"), 0) << messages();
        EXPECT_EQ(out(), std::string(c.doubled) + "|" + c.doubled);
        EXPECT_EQ(messages(), "");
    }
}

TEST_F(KslCallSites, AParameterListThatDoesNotReadFailsAsWritten)
{
    module("badlist", "proc main\ncall emit(bad(1))\ncall emit(bad(1))\nproc bad(a, (3))\nreturn 1\n");
    ASSERT_EQ(make_public("badlist"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0);
    ASSERT_EQ(ksl_test::shown().size(), 2u) << messages();
    EXPECT_EQ(ksl_test::shown()[0], ksl_test::shown()[1]);
    EXPECT_EQ(out(), "-1|-1");
}

} // namespace

// Calls that cannot run show the same message on every run of the statement (a name that no
// procedure of the module has is sought as a module file).
TEST_F(KslCallSites, FailedCallsShowTheSameMessageEveryTime)
{
    std::string many = "1";
    for (int i = 2; i <= 21; i++)
        many += "," + std::to_string(i);
    const struct Case {
        const char *name;
        std::string statement;
        int message;
    } cases[] = {
        {"missing procedure", "x = nosuch(1) + 1", SM_NOFILE},
        {"twenty-one arguments", "x = count(" + many + ")", SM_EOL},
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "failing" + std::to_string(++serial);
        module(name, "proc main\nvars x\n" + c.statement + "\ncall emit(\"never\")\nproc count(a)\nreturn a\n");
        ASSERT_EQ(make_public(name), 0);
        ksl_test::shown().clear();
        ksl_test::emitted().clear();
        EXPECT_EQ(sm_kslcall("main"), -1);
        EXPECT_EQ(sm_kslcall("main"), -1);
        EXPECT_EQ(out(), "");
        ASSERT_EQ(ksl_test::shown().size(), 2u) << messages();
        EXPECT_EQ(ksl_test::shown()[0], ksl_test::shown()[1]);
        EXPECT_NE(ksl_test::shown()[0].find(sm_msg_get(c.message)), std::string::npos) << messages();
    }
}

// Arguments beyond the parameters are dropped and missing ones leave their parameters empty.
TEST_F(KslCallSites, ArgumentCountsNeedNotMatchTheParameters)
{
    module("counts", "proc main\nvars i x\nfor i = 1 while i <= 2\n{\nx = pair(1, 2, 3)\ncall emit(x)\n"
                     "x = pair(4)\ncall emit(x)\nx = pair()\ncall emit(x)\n}\n"
                     "string proc pair(a, b)\nreturn a ## \"+\" ## b\n");
    ASSERT_EQ(make_public("counts"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0) << messages();
    EXPECT_EQ(out(), "1+2|4+|+|1+2|4+|+");
    EXPECT_EQ(messages(), "");
}

// A returned call's frame is used again for the next call: nothing of the first call, such as
// its return target, reaches the second.
TEST_F(KslCallSites, AFrameUsedAgainKeepsNothingOfItsLastCall)
{
    module("frames", "proc main\ncall first\ncall second\n"
                     "proc first\nvars x\nretvar x\ncall seven\ncall emit(\"first \" ## x)\n"
                     "proc second\nvars x\nx = \"kept\"\ncall seven\ncall emit(\"second \" ## x)\n"
                     "proc seven\nreturn 7\n");
    ASSERT_EQ(make_public("frames"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0) << messages();
    EXPECT_EQ(sm_kslcall("main"), 0) << messages();
    EXPECT_EQ(out(), "first 7|second kept|first 7|second kept");
    EXPECT_EQ(messages(), "");
}
