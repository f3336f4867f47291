// Statements whose expressions are compiled on their first run: every later run gives the same
// values, texts and messages as the first, and as the full evaluator gives. Each program runs
// twice inside a loop that declares its variables anew, so the second run uses the compiled
// form against new variables.
#include <string>

#include "tests/ksl/ksl_support.h"
#include "vnt/sm_messages.h"

namespace {

using ksl_test::KslTest;

// Fixture for statements run more than once. It adds only run_twice, which wraps a body in a
// two-pass loop, so that a single call of "main" takes each statement through both its first run
// and a later one.
class KslCompiled : public KslTest {
protected:
    // Runs the body twice in a loop inside "main": the call's result.
    int run_twice(const std::string &body, const std::string &more = "")
    {
        // The counter lasts for the whole test program, so the names run "fast1", "fast2" and on,
        // and two cases never share a module name.
        static int serial = 0;
        std::string name = "fast" + std::to_string(++serial);
        // The body sits between the braces of the loop, so a "vars" line in it is executed on both
        // passes. The extra text goes after the closing brace and can therefore hold whole
        // procedures that the body calls.
        module(name, "proc main\nvars round\nfor round = 1 while round <= 2\n{\n" + body + "\n}\n" + more);
        EXPECT_EQ(sm_kslpublic(name.c_str()), 0);
        // A body that runs off its end gives 0 here, while a statement that fails ends "main" with
        // -1, so the result alone tells whether both passes were completed.
        int result = sm_kslcall("main");
        // Each case has its own "main", so this module is unloaded before the next case makes
        // another one public.
        sm_kslunload(name.c_str());
        kept_.clear();
        return result;
    }
};

TEST_F(KslCompiled, ValuesMatchTheFullEvaluatorOnEveryRun)
{
    // The values are chosen so that a wrong grouping shows. 12 | 3 & 5 gives 13 because 3 & 5 is
    // taken first, where the other order would give 5. 6 & 3 == 2 emits nothing because 3 == 2 is
    // taken first and leaves 6 & 0. In the same way 123 + 1 stored in n(2) reads back as 12.
    const struct Case {
        const char *name;
        const char *body;
        const char *once; // the output of one run
    } cases[] = {
        {"precedence and grouping",
         "vars x\nx = 2 + 3 * 4\ncall emit(x)\nx = (2 + 3) * 4\ncall emit(x)\nx = 10 - 2 - 3\ncall emit(x)",
         "14|20|5"},
        {"fractions and signs",
         "vars x\nx = 7 / 2\ncall emit(x)\nx = 1 / 3\ncall emit(x)\nx = 2 * 0 - 5\ncall emit(x)\nx = 99999 * 99999 * 99999\ncall emit(x)",
         "3.5|0.333333333333333|-5|999970000299999"},
        {"texts that read as numbers",
         "vars a b x\na = \"10\"\nb = \"9\"\nif a > b\n call emit(\"numeric\")\na = \"abc\"\nb = \"abd\"\nif a < b\n call emit(\"text\")\n"
         "a = \" 5 \"\nx = a + 1\ncall emit(x)\na = \"\"\nx = a + 1\ncall emit(x)\na = \"4.50\"\nx = a\ncall emit(x)\nx = a * 2\ncall emit(x)",
         "numeric|text|6|1|4.5|9"},
        {"concatenation",
         "vars x\nx = 2 ## 3\ncall emit(x)\nx = x * 2\ncall emit(x)\nx = \"<\" ## x ## '>' ## `\\`q`\ncall emit(x)\nx = @length(x) + @length(\"ab\" ## 7)\ncall emit(x)",
         "23|46|<46>`q|9"},
        {"stored texts are cut to the length",
         "vars s(3) n(2)\ns = \"abcdef\"\ncall emit(s)\nn = 123 + 1\ncall emit(n)\ns = \"ab   \"\ncall emit(\"[\" ## s ## \"]\")",
         "abc|12|[ab]"},
        {"subscripts",
         "vars a[3] i\ni = 2\na[i] = 5\na[i + 1] = a[i] * 2\na[0] = 7\ncall emit(a[1] ## \",\" ## a[2] ## \",\" ## a[3])",
         "7,5,10"},
        {"comparisons of strings and numbers",
         "vars a\na = \"10\"\nif a == 10\n call emit(\"eq\")\nif \"10\" == a\n call emit(\"streq\")\nif a = 10\n call emit(\"single\")\n"
         "if a != 11\n call emit(\"ne\")\nif a >= 10\n call emit(\"ge\")\nif a <= 9\n call emit(\"le\")",
         "eq|streq|single|ne|ge"},
        {"truth values",
         "vars a\na = 0\nif a\n call emit(\"zero\")\na = 1 < 2\ncall emit(a)\na = 3 == 4\ncall emit(a)\nif a == 0\n call emit(\"false\")\nif (1 < 2) == (2 < 3)\n call emit(\"same\")",
         "1|0|false|same"},
        {"cat reads variables as references read them",
         "vars s t a b[2]\na = \"x \"\nb[1] = \"y\"\nb[2] = \"z\"\ncat s a b PV_COMBO_BOX b[2]\ncat t a[1] b[1] PV_COMBO_BOX b[2]\n"
         "call emit(s)\ncall emit(t)",
         "xy12z|xy12z"},
        {"while conditions and returns",
         "vars i\ni = 0\nwhile i < 3\n i = i + 1\ncall emit(i)\ncall emit(twice(i))\ncall emit(whole(i))",
         "3|6|6"},
        {"calls of procedures in expressions",
         "vars x s\nx = twice(3) + twice(4)\ncall emit(x)\nx = twice(twice(2)) * 2 - 1\ncall emit(x)\n"
         "x = fib(12)\ncall emit(x)\nx = tag(\"a\", 2 < 3) ## half(5)\ncall emit(x)\nx = half(7) ## tag(\"b\", \"07\")\n"
         "call emit(x)",
         "14|15|144|a-12.5|3.5b-07"},
        {"bitwise and and or, below the comparisons and above the logical operators",
         "vars x a\na = \" 12 \"\nx = a & 10\ncall emit(x)\nx = 12 | 3 & 5\ncall emit(x)\nx = 0 - 6 & 0 - 3\ncall emit(x)\n"
         "x = (5 > 3) & 3\ncall emit(x)\nx = 6.0 & 3\ncall emit(x)\nif 6 & 3 == 2\n call emit(\"compared first\")\n"
         "if (6 & 3) == 2\n call emit(\"two\")",
         "8|13|-8|1|2|two"},
        {"a name that is a variable takes a substring",
         "vars s x\ns = \"abcdef\"\nx = s(2, 3)\ncall emit(x)",
         "bcd"},
        // A literal with a leading zero keeps a statement outside the compiled forms.
        {"stores of the full evaluator into variables",
         "vars x s(3) n\nx = 5\nn = x + 01\ncall emit(n)\nn = 01 / 4\ncall emit(n)\ns = \"abcd\" ## 01\ncall emit(s)\n"
         "n = 01 < 2\ncall emit(n)\nmath %.2 n = 01 / 3\ncall emit(n)\nn = \"0\" ## 7\ncall emit(n + 1)",
         "6|0.25|abc|1|0.33|8"},
        {"a target whose colon-expanded name changes between passes",
         "vars i t x y\nx = 0\ny = 0\nfor i = 1 while i <= 2 step 1\n{\nt = \"x\"\nif i == 2\n t = \"y\"\nmath :t = i + 01\n}\n"
         "call emit(x ## \",\" ## y)",
         "2,3"},
        {"a target that is a variable of the frame on one call and global on the next",
         "global w\nw = 1\ncall emit(put(4, 0))\ncall emit(w)\ncall emit(put(7, 1))\ncall emit(w)",
         "5|5|8|5"},
    };
    // Procedures added to every case. "half" has to be a double procedure, because a plain one
    // refuses a fraction as its result. In "put" the flag decides whether w is declared in the
    // frame: put(4, 0) stores 5 in the global w, while put(7, 1) stores 8 in its own w and leaves
    // the global at 5.
    const std::string more = "proc twice(n)\nreturn n * 2\nproc whole(n)\nreturn n * 4 / 2\n"
                             "proc fib(n)\nif n < 2\n return n\nreturn fib(n - 1) + fib(n - 2)\n"
                             "string proc tag(s, n)\nreturn s ## \"-\" ## n\ndouble proc half(n)\nreturn n / 2\n"
                             "proc put(n, local)\nif local\n vars w\nw = n + 01\nreturn w";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs are shared by all cases and only grow, so they are emptied before each run.
        ksl_test::emitted().clear();
        ksl_test::shown().clear();
        EXPECT_EQ(run_twice(c.body, more), 0) << messages();
        std::string once = c.once;
        // Each pass adds the same texts to one log, so "14|20|5" must come out as
        // "14|20|5|14|20|5". A case that emits nothing has no separator either.
        EXPECT_EQ(out(), once.empty() ? once : once + "|" + once);
        EXPECT_EQ(messages(), "");
    }
}

// A statement that fails shows the same message on a compiled run as on its first.
TEST_F(KslCompiled, FailuresShowTheirMessagesOnEveryRun)
{
    // Rows with the literal 01 stay outside the compiled forms and so repeat a failure through the
    // full evaluator. The others fail once while being compiled and once in the compiled form.
    const struct Case {
        const char *name;
        const char *statement;
        int message;
    } cases[] = {
        {"text in arithmetic", "x = \"a\" ## 1 + 2", SM_MISMATCH},
        {"concatenation in arithmetic", "x = 1 + 2 ## 3", SM_MISMATCH},
        {"text returned as a number", "return \"a\" ## \"b\"", SM_MISMATCH},
        {"fraction returned as a whole number", "return 3 / 2", SM_MISMATCH},
        {"division by zero", "x = 1 / 0", SM_DZERO},
        {"fraction in a bitwise and", "x = 7 / 2 & 1", SM_MISMATCH},
        {"text that is no number in a bitwise or", "x = \"a\" | 1", SM_MISMATCH},
        {"occurrence past the end", "a[3] = 1", SM_DESTINATION},
        {"name that is no variable", "x = nosuch + 1", SM_FNUM},
        {"string compared with a number", "x = \"1\" < 2", SM_MISMATCH},
        {"text in arithmetic, full evaluator", "x = 01 + \"a\" ## 1", SM_MISMATCH},
        {"occurrence past the end, full evaluator", "a[3] = 01", SM_DESTINATION},
        {"name that is no variable, full evaluator", "x = nosuch + 01", SM_FNUM},
        {"text stored through a number format", "math %.2 x = \"a\" ## 01", SM_MISMATCH},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // the procedure ends at the failure: run it twice by calling it twice
        std::string name = "fail" + std::to_string(c.message) + "_" + std::to_string(&c - cases);
        // The row's index keeps names apart where several rows expect the same message. The emit
        // after the statement would leave a text in the log if the procedure went on past the
        // failure.
        module(name, std::string("proc main\nvars x a[2]\n") + c.statement + "\ncall emit(\"never\")");
        ASSERT_EQ(sm_kslpublic(name.c_str()), 0);
        ksl_test::shown().clear();
        ksl_test::emitted().clear();
        // The first call meets the statement new and the second meets it again, and both must end
        // with -1. The module stays loaded in between, since a fresh load would make the second
        // call a first run too.
        EXPECT_EQ(sm_kslcall("main"), -1);
        EXPECT_EQ(sm_kslcall("main"), -1);
        sm_kslunload(name.c_str());
        kept_.clear();
        EXPECT_EQ(out(), "");
        // This has to stop the test when it fails, because the next lines index both messages.
        ASSERT_EQ(ksl_test::shown().size(), 2u) << messages();
        EXPECT_EQ(ksl_test::shown()[0], ksl_test::shown()[1]);
        // The shown text may hold more than the message itself, so the message is only searched
        // for in it. The comparison above already covers the second text.
        EXPECT_NE(ksl_test::shown()[0].find(sm_msg_get(c.message)), std::string::npos) << messages();
    }
}

} // namespace
