// Procedures run as compiled code give what the statement executor gives. Each program runs
// twice: as written (compiled), and with a never-run "atch" statement behind it, which keeps
// the procedure out of the compiled forms so that the executor walks it statement by statement.
// Values, texts and messages (with their lines) must agree, and match what the program says.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "ksl/compiled/ksl_fast.h"
#include "ksl/slots/ksl_pure.h"
#include "tests/ksl/ksl_program_maker.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_options.h"

namespace {

using ksl_test::KslTest;

// Runs small KSL programs in more than one way and checks that return value, emitted texts and
// messages come out the same. The path is chosen either by what is appended to the script or by
// the two process-wide switches, ksl_fast_enable and ksl_pure_enable. run() loads and calls one
// script and gives back what it did as a Run; both() and against_full() call it twice, compare the
// two and hand back the first. A test then holds that Run against literal expectations, so that
// two paths wrong in the same way are noticed too.
class KslProcCode : public KslTest {
protected:
    // The outcome is held by value, because the next run clears the emitted texts and the shown
    // messages that it was read from.
    struct Run {
        int result = 0;
        std::string out;
        std::string messages;
    };

    // Takes the statements of main without their proc line, and in more any further procedures.
    // The body starts on the second line of the script, which matters for messages that show a
    // line.
    Run run(const std::string &body, const std::string &more)
    {
        // Static, so the number goes on counting across tests: no two modules made here share a
        // name, even when their text is identical.
        static int serial = 0;
        std::string name = "pcode" + std::to_string(++serial);
        module(name, "proc main\n" + body + "\n" + more);
        // Both stores are emptied before the module is made public, so a message shown while
        // loading counts as part of this run, and nothing from an earlier run does.
        ksl_test::emitted().clear();
        ksl_test::shown().clear();
        // EXPECT rather than ASSERT, because a fatal gtest check can only stand in a function that
        // returns void.
        EXPECT_EQ(sm_kslpublic(name.c_str()), 0);
        Run r;
        r.result = sm_kslcall("main");
        // The call above names only "main", and every module made here has one. Unloading this
        // module before the next is made public keeps the name to one procedure.
        sm_kslunload(name.c_str());
        r.out = out();
        r.messages = messages();
        return r;
    }

    // The program compiled and walked: both runs, checked to agree.
    Run both(const std::string &body, const std::string &more = "")
    {
        Run compiled = run(body, more);
        // The two lines go behind the body, so its statements keep their line numbers and messages
        // can be compared as whole texts. Only main is kept out of the compiled forms: procedures
        // in more are the same in both runs, but stand two lines lower in the second, so a message
        // naming a line there would differ. Programs meant to fail therefore keep everything in
        // the body.
        Run walked = run(body + "\nif 0\n atch nothing", more);
        EXPECT_EQ(compiled.result, walked.result);
        EXPECT_EQ(compiled.out, walked.out);
        EXPECT_EQ(compiled.messages, walked.messages);
        return compiled;
    }

    // The program compiled with the short cuts, and with every statement left to the full
    // evaluator: both runs, checked to agree.
    Run against_full(const std::string &body, const std::string &more = "")
    {
        Run fast = run(body, more);
        // The switch is turned before run() loads the module, so it covers loading as well as
        // running. The script text is identical in both runs, which is why line numbers agree in
        // more as well as in the body.
        ksl_fast_enable(false);
        Run full = run(body, more);
        ksl_fast_enable(true);
        EXPECT_EQ(fast.result, full.result);
        EXPECT_EQ(fast.out, full.out);
        EXPECT_EQ(fast.messages, full.messages);
        return fast;
    }

    // The switches outlive the fixture. If a test ended early, say by an exception, and left one
    // off, later tests would compare a path with itself and pass without checking anything, so
    // both are set on again whatever the test did.
    void TearDown() override
    {
        ksl_fast_enable(true);
        ksl_pure_enable(true);
        KslTest::TearDown();
    }
};

// Each program goes through both() and is then held against its literal result, so agreement alone
// is not enough to pass.
TEST_F(KslProcCode, LoopsChainsAndNumbersAgreeWithTheExecutor)
{
    // Expected texts are the emitted values joined by "|". For the variable of length 2, 101 and
    // 102 are both cut to "10", and adding 1 then gives 11, not 103. In the joins, the fourth pass
    // makes t "<25><50><75><100>", 17 characters, while s keeps the first six, "<25><5", whose
    // length doubled is 12. In the break case i is 3 when "break 2" leaves both loops, and the
    // while loop then counts it up to 7.
    const struct Case {
        const char *name;
        const char *body;
        const char *expected;
        int result;
    } cases[] = {
        {"counted loops with arithmetic",
         "vars i r total\nfor r = 1 while r <= 3\n{\n total = 0\n for i = 1 while i <= 100 step 1\n  total = total + i * 2 - 1\n call emit(total)\n}\nreturn total",
         "10000|10000|10000", 10000},
        {"occurrences and subscripts",
         "vars a(10)[5] i t\nfor i = 1 while i <= 5\n a[i] = i * i + 7\nt = 0\nfor i = 5 while i >= 1 step -1\n t = t + a[i]\ncall emit(t)\ncall emit(a[3] ## \"/\" ## a)",
         "90|16/8", 0},
        {"a number longer than the variable is cut, and reads as cut",
         "vars n(2) i\nfor i = 1 while i <= 2\n n = 100 + i\ncall emit(n)\nn = n + 1\ncall emit(n)", "10|11", 0},
        {"large and negative whole numbers, fractions and truths",
         "vars x y t\nx = 99999 * 99999\ny = 0 - x\ncall emit(x ## \" \" ## y)\nx = 7 / 2\ncall emit(x)\nt = 2 < 3\ncall emit(t)\nt = x == 3.5\ncall emit(t)\nx = 1999999999 + 1\ncall emit(x)",
         "9999800001 -9999800001|3.5|1|1|2000000000", 0},
        {"texts compare as texts, numbers as numbers",
         "vars a b\na = \"10\"\nb = \"9\"\nif a > b\n call emit(\"numbers\")\na = \"abc\"\nb = \"abd\"\nif a < b\n call emit(\"texts\")\nb = 9\nif a > b\n call emit(\"text and number\")\nelse\n call emit(\"not\")",
         "numbers|texts|text and number", 0},
        {"if chains, else-ifs and nested braces",
         "vars i\nfor i = 1 while i <= 5\n{\n if i == 1\n  call emit(\"one\")\n else if i < 4\n {\n  if i == 2\n  {\n   call emit(\"two\")\n  }\n  else\n   call emit(\"three\")\n }\n else\n  call emit(\"many\" ## i)\n}",
         "one|two|three|many4|many5", 0},
        {"break, break n and next",
         "vars i j\nfor i = 1 while i <= 3\n{\n for j = 1 while j <= 4\n {\n  if j == 2\n   next\n  if i == 2 && j == 3\n   break\n  if i == 3\n   break 2\n  call emit(i ## j)\n }\n}\nwhile 1\n{\n i = i + 1\n if i > 6\n  break\n}\ncall emit(i)",
         "11|13|14|21|7", 0},
        {"a return inside nested loops gives its value",
         "vars i j\nfor i = 1 while i <= 3\n for j = 1 while j <= 3\n  if i * j == 4\n   return i * 10 + j\nreturn 0",
         "", 22},
        {"a loop whose body declares variables finds its own again",
         "vars i total = 0\nfor i = 1 while i <= 3\n{\n vars inner = 5\n total = total + inner + i\n}\ncall emit(total ## \",\" ## i)",
         "21,4", 0},
        {"statements with colons run expanded",
         "vars i name = \"i\"\nfor i = 1 while i <= 3\n call emit(\"v\" ## :name)",
         "v1|v2|v3", 0},
        {"cat of variables, texts and numbers",
         "vars s(8) t i\ns = \"\"\nfor i = 1 while i <= 6\n cat s s \"ab\"\ncall emit(s)\nt = \"x\"\ncat t t ' \\'q\\' ' i 42\ncall emit(\"[\" ## t ## \"]\")\ncat t PV_COMBO_BOX i\ncall emit(t)",
         "abababab|[x 'q' 742]|127", 0},
        {"cat keeps at most 255 characters",
         "vars s i\nfor i = 1 while i <= 200\n cat s s \"ab\" i\ncall emit(@length(s))", "255", 0},
        {"joins of variables and texts, and lengths",
         "vars s(6) t n i\nt = \"\"\nfor i = 1 while i <= 4\n{\n n = i * 25\n t = t ## \"<\" ## n ## '>'\n s = t ## i\n if @length(t) > 12\n  call emit(@length(t) ## \":\" ## s)\n}\nn = @length(s) * 2\ncall emit(n ## \"/\" ## t)",
         "17:<25><5|12/<25><50><75><100>", 0},
        {"a recursive procedure with loops",
         "call emit(tri(4))",
         "10", 0},
    };
    // The two recursive calls cancel out, so tri(4) is just its own sum, 1 + 2 + 3 + 4 = 10. It
    // comes out right only if s and n of the calling frame survive both inner calls.
    const std::string more = "proc tri(n)\nvars i s = 0\nfor i = 1 while i <= n\n s = s + i\nif n > 1\n return tri(n - 1) - tri(n - 1) + s\nreturn s\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run r = both(c.body, more);
        EXPECT_EQ(r.out, c.expected);
        // An empty text here also rules out a message that both paths would show alike.
        EXPECT_EQ(r.messages, "");
        EXPECT_EQ(r.result, c.result);
    }
}

// Every level tests n >= 0 and adds 1, so 150 is emitted only if each of the 150 nested bodies was
// entered exactly once.
TEST_F(KslProcCode, DeeplyNestedBodiesStillRun)
{
    std::string body = "vars n = 0\n";
    for (int i = 0; i < 150; i++)
        body += "if n >= 0\n{\n n = n + 1\n";
    // One closing brace for each opened body; the emit that follows is then back at the outermost
    // level, as is the "if 0" that both() appends for the walked run.
    for (int i = 0; i < 150; i++)
        body += "}\n";
    body += "call emit(n)";
    EXPECT_EQ(both(body).out, "150");
}

TEST_F(KslProcCode, NumbersFollowTheDecimalPlacesSetting)
{
    // sm_option gives back the earlier value, which is put back after the two runs so that the
    // setting does not reach other tests. The computed 3 + 4 is stored as "7.00", while the loop
    // variable, counted up to 3, still reads "3".
    int before = sm_option(DECIMAL_PLACES, 2);
    Run r = both("vars x i\nfor i = 1 while i <= 2\n x = 3 + 4\ncall emit(x ## \"|\" ## i)");
    sm_option(DECIMAL_PLACES, before);
    EXPECT_EQ(r.out, "7.00|3");
}

// What was emitted before the failure is checked as well, which pins the pass on which it happens.
// For the division, the first pass computes 5 / -1, the second emits 2 and then divides by zero,
// so "1|2" is left. In the last case s is still empty on the first pass and counts as 0; only on
// the second does it hold "x".
TEST_F(KslProcCode, FailuresShowTheStatementAndLineTheExecutorShows)
{
    const struct Case {
        const char *name;
        const char *body;
        int message;
        const char *expected;
    } cases[] = {
        {"division by zero in a loop", "vars i x\nfor i = 1 while i <= 3\n{\n call emit(i)\n x = 5 / (i - 2)\n}", SM_DZERO, "1|2"},
        {"a bad start value", "vars i\nfor i = \"a\" while i < 3\n call emit(i)", SM_MISMATCH, ""},
        {"a bad step", "vars i\nfor i = 1 while i < 3 step \"b\"\n call emit(i)", SM_MISMATCH, ""},
        {"a condition with excess", "vars i\nfor i = 1 while i < 3\n if i 2\n  call emit(i)", SM_EXCESS, ""},
        {"a text where a number is wanted, on the second pass",
         "vars i s\nfor i = 1 while i < 3\n{\n call emit(i)\n if i == 2\n  s = \"x\"\n s = s * 2\n}", SM_MISMATCH, "1|2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run r = both(c.body);
        // A run stopped by an error makes sm_kslcall return -1, whatever was emitted before it.
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.out, c.expected);
        // Searched for rather than compared, since the shown text holds more than the bare
        // message; both() has already compared the whole of it, line included, between the two
        // paths.
        EXPECT_NE(r.messages.find(sm_msg_get(c.message)), std::string::npos) << r.messages;
    }
}

// Texts, substrings, subscripts and numbers past 2^31 in procedures that are not number-only
// give what the full evaluator gives, on every pass of their loops.
TEST_F(KslProcCode, TextsSubstringsAndSubscriptsAgreeWithTheFullEvaluator)
{
    // Two totals show what is at stake. In "a comparison the numbers cannot decide at first",
    // occurrences 1 to 20 hold texts such as "x1", which sort after "35", and 36 to 40 are greater
    // as numbers: 25 times 1000, plus 30 for the one equal to c, is 25030. In the scan, "k1;" to
    // "k9;" take 27 characters and "k10;" to "k26;" take 68, so "k27;" starts at 96. Past fifteen
    // digits, adding 1 no longer changes the stored number, hence 1000000000000000 three times.
    const struct Case {
        const char *name;
        const char *body;
        const char *expected;
    } cases[] = {
        {"substrings of a variable",
         "vars s x\ns = \"abcdef\"\ncall emit(s(2, 3) ## \"|\" ## s(4) ## \"|\" ## s(9) ## \"|\" ## s(3, 0) ## \"|\" ## s(5, 9))\n"
         "x = s(6, 1)\ncall emit(x)",
         "bcd|def|||ef|f"},
        {"a substring scanned for in a loop",
         "vars s i p n\ns = \"\"\nfor i = 1 while i <= 30 step 1\n s = s ## \"k\" ## i ## \";\"\nn = 0\n"
         "for p = 1 while p <= @length(s) - 3 step 1\n{\n if s(p, 4) == \"k27;\"\n {\n  n = p\n  break\n }\n}\ncall emit(n)",
         "96"},
        {"substrings that read as numbers",
         "vars s n\ns = \"12ab 7\"\nn = s(1, 2) + 1\ncall emit(n)\nif s(1, 2) == 12\n call emit(\"number\")\n"
         "if s(1, 2) > s(6)\n call emit(\"greater\")\nif s(1, 1) < \"2\"\n call emit(\"text\")",
         "13|number|greater|text"},
        {"a substring of an array takes the first occurrence",
         "vars a[3]\na[1] = \"first\"\na[2] = \"second\"\ncall emit(a(2, 3))", "irs"},
        {"a variable takes the name from a procedure",
         "vars half\nhalf = \"abc\"\ncall emit(half(2))\ncall emit(half(2) ## half(3, 1))", "bc|bcc"},
        {"a substring beside a call",
         "vars s\ns = \"xyz\"\ncall emit(s(2, 1) ## half(5) ## s(3))", "y2.5z"},
        {"texts compared as they read: blanks at the end dropped, numbers as numbers",
         "vars a b n\na = \"ab  \"\nb = \"ab\"\nif a == b\n call emit(\"same\")\nif a == \"ab\"\n call emit(\"literal\")\n"
         "a = \"10\"\nb = \"9.5\"\nif a > b\n call emit(\"numbers\")\nb = \"9x\"\nif a < b\n call emit(\"texts\")\n"
         "n = 5 * 2\nif n == \"10\"\n call emit(\"digits\")\nif \"abc\" < a\n call emit(\"no\")\nelse\n call emit(\"order\")",
         "same|literal|numbers|texts|digits|order"},
        {"a linear scan of names",
         "vars names[300] i k name n\nfor i = 1 while i <= 300 step 1\n names[i] = \"name\" ## i\nn = 0\n"
         "for k = 1 while k <= 5 step 1\n{\n name = \"name\" ## (k * 50)\n for i = 1 while i <= 300 step 1\n {\n"
         "  if names[i] == name\n  {\n   n = n + i\n   break\n  }\n }\n}\ncall emit(n)",
         "750"},
        {"a comparison the numbers cannot decide at first, later can",
         "vars a[40] i n b c\nfor i = 1 while i <= 40 step 1\n{\n if i <= 20\n  a[i] = \"x\" ## i\n else\n  a[i] = i\n}\nn = 0\n"
         "b = 35\nc = 30\nfor i = 1 while i <= 40 step 1\n{\n if a[i] == c\n  n = n + i\n if a[i] > b\n  n = n + 1000\n}\ncall emit(n)",
         "25030"},
        {"subscripts computed, read from texts and from lengths",
         "vars a[6] i t\nfor i = 1 while i <= 6\n a[i] = \"v\" ## i\ni = 2\nt = \"3\"\n"
         "call emit(a[i + 1] ## a[t] ## a[@length(t) + 4] ## a[0] ## a[t * 2 - 1])",
         "v3v3v5v1v5"},
        {"joins keep the texts as the variables read them",
         "vars a b n s\na = \"x  \"\nb = \"y\"\nn = 6 * 7\ns = a ## b ## n ## a(1, 1) ## n\ncall emit(\"[\" ## s ## \"]\")",
         "[xy42x42]"},
        {"a large array of texts",
         "vars a(8)[70000] i n\nfor i = 1 while i <= 70000 step 1\n a[i] = \"t\" ## i\nn = 0\n"
         "for i = 69990 while i <= 70000 step 1\n{\n if a[i] == \"t69999\"\n  n = i\n}\ncall emit(n ## a[70000])",
         "69999t70000"},
        {"a total past 2^31 beside texts",
         "vars i t s\nt = 0\nfor i = 1 while i <= 100000 step 1\n{\n t = t + i * 1000\n s = \"t\" ## t\n}\n"
         "call emit(s)\ncall emit(t - 5000000000000)",
         "t5000050000000|50000000"},
        {"whole numbers up to and past fifteen digits beside texts",
         "vars i t s\nt = 999999999 * 1000000 + 999990\nfor i = 1 while i <= 12 step 1\n{\n t = t + 1\n s = \"t\" ## t\n call emit(s)\n}\n"
         "t = 0 - t\ncall emit(t)",
         "t999999999999991|t999999999999992|t999999999999993|t999999999999994|t999999999999995|t999999999999996|"
         "t999999999999997|t999999999999998|t999999999999999|t1000000000000000|t1000000000000000|t1000000000000000|-1000000000000000"},
    };
    // One case calls this procedure, where half(5) gives 2.5. Another declares a variable named
    // half, and there half(2) must be the substring "bc" and not a call.
    const std::string more = "double proc half(n)\nreturn n / 2\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run r = against_full(c.body, more);
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.messages, "");
    }
}

// A substring the evaluator refuses shows its message, as the full evaluator shows it.
TEST_F(KslProcCode, RefusedSubstringsShowWhatTheFullEvaluatorShows)
{
    // Start 0, a negative length, a fraction, a text and a third argument are each refused. The
    // wording is not fixed here; it only has to be the same on both paths.
    for (const char *statement :
         {"x = s(0, 2)", "x = s(2, 0 - 1)", "x = s(1.5)", "x = s(\"a\")", "if s(1, 2, 3) == 1\n x = 1"}) {
        SCOPED_TRACE(statement);
        // The statement under test always stands on the fourth line of the script, and the emit
        // behind it would show up in the comparison if only one path went on after the refusal.
        Run r = against_full(std::string("vars s x\ns = \"abc\"\n") + statement + "\ncall emit(x)");
        EXPECT_NE(r.messages, "");
    }
}

// Numbers stored through a math statement's format give the texts the full evaluator gives.
TEST_F(KslProcCode, FormattedNumbersAgreeWithTheFullEvaluator)
{
    // In the money loop c runs from 1 to 999 and starts over, so after 2500 passes it is 2500 - 2
    // * 999 = 502, giving 5.02 and a tax of 0.3514 stored as 0.35. Rounding happens at each store
    // and feeds the next sum, so one differing pass would change the total. Exact halves go to the
    // even digit: -1.25 becomes -1.2 and 2.5 becomes 2. The variable of length 4 cuts "123.46" to
    // "123.".
    const struct Case {
        const char *name;
        const char *body;
        const char *expected;
    } cases[] = {
        {"money to two places in a loop",
         "vars i c amount tax total\ntotal = 0\nc = 0\nfor i = 1 while i <= 2500 step 1\n{\n c = c + 1\n if c > 999\n  c = 1\n"
         " math %.2 amount = c / 100\n math %.2 tax = amount * 7 / 100\n math %.2 total = total + amount + tax\n}\n"
         "call emit(amount ## \" \" ## tax ## \" \" ## total)",
         "5.02 0.35 12040.22"},
        {"whole numbers, truths, texts that read as numbers, widths",
         "vars x t n(4)\nmath %.2 x = 7\ncall emit(x)\nmath %.1 x = 2 < 3\ncall emit(x)\nt = \" 4.567 \"\nmath %.2 x = t\ncall emit(x)\n"
         "t = \"12\" ## \"5\"\nmath %.1 x = t\ncall emit(x)\nmath %8.3 x = 1 / 3\ncall emit(\"[\" ## x ## \"]\")\nmath %.2 n = 123.456\ncall emit(n)",
         "7.00|1.0|4.57|125.0|[   0.333]|123."},
        {"negative numbers and halves",
         "vars x i\nfor i = 1 while i <= 3 step 1\n{\n math %.1 x = 0 - i * 1.25\n call emit(x)\n}\nmath %.0 x = 2.5\ncall emit(x)",
         "-1.2|-2.5|-3.8|2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run r = against_full(c.body);
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.messages, "");
    }
    // a text that reads as no number is refused as the full evaluator refuses it
    Run r = against_full("vars x t\nt = \"abc\"\nmath %.2 x = t\ncall emit(x)");
    // The message must not be empty, since two runs that both accepted "abc" silently would also
    // agree.
    EXPECT_NE(r.messages, "");
    // With three places set, a format in the statement still wins: 1 / 4 gives "0.2" under %.1,
    // and "0.250" where the statement names no format.
    int before = sm_option(DECIMAL_PLACES, 3);
    r = against_full("vars x\nmath %.1 x = 1 / 4\ncall emit(x)\nmath x = 1 / 4\ncall emit(x)");
    sm_option(DECIMAL_PLACES, before);
    EXPECT_EQ(r.out, "0.2|0.250");
}

// Declarations made at once by compiled code give the variables, and the messages, the
// statement gives.
TEST_F(KslProcCode, DeclarationsAgreeWithTheExecutor)
{
    // Commas between the names are optional and blanks may stand around the brackets. The texts
    // are cut to "abc", "x", "xy" and "1234", and the undeclared length of a reads as 0 characters
    // while it is empty. The declaration inside the loop empties t on every pass, so 1, 2, 3 come
    // out and not 1, 12, 123.
    Run r = both("vars a b(3) c[4], d(2)[3] e ( 4 ) [ 2 ]\nb = \"abcdef\"\nc[4] = \"x\"\nd[3] = \"xyz\"\ne[2] = \"12345\"\n"
                 "call emit(b ## c[4] ## d[3] ## e[2] ## \"|\" ## @length(a))\nvars i\nfor i = 1 while i <= 3\n{\n vars t(5)\n"
                 " t = t ## i\n call emit(t)\n}");
    EXPECT_EQ(r.out, "abcxxy1234|0|1|2|3");
    EXPECT_EQ(r.messages, "");
    r = both("vars n = 5, m(2) = \"abc\"\ncall emit(n ## m)");
    EXPECT_EQ(r.out, "5ab");
    // Lengths 0 and 256 are out of range. The 255 by 40000 array is refused although 70000
    // occurrences of length 8 are accepted in another test, so the occurrence count alone does not
    // decide. The others are malformed: an open bracket, two lengths, an expression.
    for (const char *declaration : {"vars a(0)", "vars a(256)", "vars a(255)[40000]", "vars a(3) b(", "vars a(2)(3)", "vars a + b"}) {
        SCOPED_TRACE(declaration);
        r = both(std::string(declaration) + "\ncall emit(\"after\")");
        // A refused declaration ends main with -1, so the emit behind it is not what decides the
        // result.
        EXPECT_EQ(r.result, -1);
        EXPECT_NE(r.messages, "");
    }
}

// A procedure's next frame takes the variables a returned one left: each call still starts
// with empty variables, its arguments cut to their lengths and spread over occurrences, also
// after a call that declared a variable again and in recursion.
TEST_F(KslProcCode, CallsStartWithFreshVariables)
{
    // A leftover would show up in the output, because kept() appends to its own variables before
    // setting them: b[2] would read "qq" on a second call. For kept(1, "wide1"), w is cut to "wi"
    // and z is empty, giving "1wi,q,x,wi"; with "p" and "q" as extra arguments they fill z[1] and
    // z[2], and a keeps "1vp". When n is 2, declaring a again empties it, so those results start
    // with a comma.
    Run r = both("vars i\nfor i = 1 while i <= 3\n{\n call emit(kept(i, \"wide\" ## i))\n"
                 " call emit(kept(i, \"v\", \"p\", \"q\"))\n}\ncall emit(rec(4))",
                 "string proc kept(n, w(2), z[2])\nvars a(3) b[2]\na = a ## n ## w ## z ## z[2]\n"
                 "b[2] = b[2] ## \"q\"\nif n == 2\n vars a(5)\nz[2] = \"x\" ## z[2]\n"
                 "return a ## \",\" ## b[2] ## \",\" ## z[2] ## \",\" ## w\n"
                 "string proc rec(n)\nvars s\nif n <= 0\n return \"\"\ns = n ## rec(n - 1) ## s\nreturn s");
    EXPECT_EQ(r.out, "1wi,q,x,wi|1vp,q,xq,v|,q,x,wi|,q,xq,v|3wi,q,x,wi|3vp,q,xq,v|4321");
    EXPECT_EQ(r.messages, "");
}

// Random programs of text work (ksl_program::TextMaker) run three ways: compiled, walked by the
// executor, and compiled with every statement left to the full evaluator; and compiled once more
// without typed slots. Each is made twice: as written, and made for slots (its work in a string
// procedure), where a good share of the runs must complete on slots.
TEST_F(KslProcCode, RandomTextProgramsAgreeThreeWays)
{
    // The seed is fixed unless KSL_SEED is set, so a failure comes back on the next run; the
    // variable's number is added to it, and a text that is no number adds 0.
    std::mt19937 random(20261216 + (std::getenv("KSL_SEED") ? std::atoi(std::getenv("KSL_SEED")) : 0));
    int programs = std::getenv("KSL_PROGRAMS") ? std::atoi(std::getenv("KSL_PROGRAMS")) : 200;
    // KSL_NO_PURE: number-only procedures too run on the general path the three runs compare
    struct PureOff {
        bool off = std::getenv("KSL_NO_PURE") != nullptr;
        PureOff() { ksl_pure_enable(!off); }
        ~PureOff() { ksl_pure_enable(true); }
    } pure_off;
    std::uniform_int_distribution<int> byte(0, 255);
    int clean = 0, on_slots = 0;
    // Both counters run on through the whole process, so their values are noted here and
    // subtracted at the end.
    std::uint64_t dropped = ksl_pure_dropped(), completed_runs = ksl_pure_completed();
    for (int n = 0; n < programs; n++) {
        // These bytes are all the maker gets to decide from, and the same ones make both variants
        // of a program.
        std::uint8_t choices[64];
        for (std::uint8_t &choice : choices)
            choice = static_cast<std::uint8_t>(byte(random));
        for (bool for_slots : {false, true}) {
            std::string program = ksl_program::TextMaker(choices, sizeof choices, for_slots).program();
            SCOPED_TRACE(program);
            // run() writes its own "proc main" line, so the one the maker produced is taken off;
            // the program has to begin with exactly that text.
            std::string body = program.substr(std::strlen("proc main\n"));
            std::uint64_t before = ksl_pure_completed();
            // Two empty lines take the place of the two lines the walked program gets, in every
            // procedure that is marked. Later procedures then stand on the same lines in all runs,
            // and messages can be compared whole.
            Run compiled = run(ksl_program::with_walk(body, "\n\n"), ""); // the walked program's lines
            // Read before the other runs start, so that it counts only slot runs of the compiled
            // program.
            std::uint64_t completed = ksl_pure_completed() - before;
            Run walked = run(ksl_program::with_walk(body, "if 0\n atch nothing\n"), "");
            ksl_pure_enable(false);
            Run no_slots = run(ksl_program::with_walk(body, "\n\n"), "");
            ksl_pure_enable(true);
            ksl_fast_enable(false);
            Run full = run(ksl_program::with_walk(body, "\n\n"), "");
            ksl_fast_enable(true);
            // Everything is compared with the compiled run, so a failure shows which path departs
            // from it only by the values printed; the trace above gives the program.
            for (const Run *other : {&walked, &no_slots, &full}) {
                EXPECT_EQ(compiled.result, other->result);
                EXPECT_EQ(compiled.out, other->out);
                EXPECT_EQ(compiled.messages, other->messages);
            }
            // Each counter takes only one of the two variants, so neither can exceed the number of
            // programs. A program with several slot runs still counts once.
            clean += !for_slots && compiled.messages.empty();
            on_slots += for_slots && completed > 0;
        }
    }
    // These figures go into the test report only; the checks below use the first two.
    RecordProperty("clean", clean);
    RecordProperty("on_slots", on_slots);
    RecordProperty("slot_runs", static_cast<int>(ksl_pure_completed() - completed_runs));
    RecordProperty("dropped", static_cast<int>(ksl_pure_dropped() - dropped));
    // Most run to their end; the rest stop at an error, and agree on it.
    EXPECT_GT(clean, programs / 5);
    // Agreement would mean little if nearly all programs stopped at once or left the slots. With
    // the usual 200 programs, more than 40 must end without a message and more than 66 must
    // complete a run on slots.
    EXPECT_GT(on_slots, programs / 3);
}

} // namespace
