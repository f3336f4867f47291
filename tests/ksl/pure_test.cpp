// Number-only procedures give what the same procedures give run the usual way. Each program runs
// three times: with number-only runs on, with them off (compiled procedures), and with a
// never-run "atch" statement at the end of every procedure (written "@W" in the programs),
// which keeps them out of the compiled forms so that the executor walks them. Results, emitted
// texts and messages must agree; each case also says whether the number-only run completed or
// had to be dropped, so that these tests run the path they are about.
#include <cstdint>
#include <random>
#include <string>

#include "ksl/slots/ksl_pure.h"
#include "tests/ksl/ksl_program_maker.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

using ksl_test::KslTest;

// Runs KSL procedures on the number-only path and checks them against the compiled and the walked
// form of the same program. three() sets the ksl_pure_enable switch, fills in the "@W" marks
// through with_walk and calls run() once per form; run() reports result, texts, messages and how
// far the count of completed number-only runs moved. That count is what lets a test tell a run
// that stayed on the path from one that was dropped and finished by the statements, since both
// must give the same answer.
class KslPure : public KslTest {
protected:
    struct Run {
        int result = 0;
        std::string out;
        std::string messages;
        std::uint64_t completed = 0; // number-only runs that completed
    };

    // The switch is process-wide, so it is set on again here in case a test ended while it was
    // off; the next test would otherwise start without number-only runs.
    void TearDown() override
    {
        ksl_pure_enable(true);
        KslTest::TearDown();
    }

    // A public module's "main", or (call) the module called by name, whose first procedure
    // then has variables of its own.
    Run run(const std::string &program, bool by_name)
    {
        // Counts on across tests, so each load gets a module name of its own.
        static int serial = 0;
        std::string name = "pure" + std::to_string(++serial);
        module(name, program);
        ksl_test::emitted().clear();
        ksl_test::shown().clear();
        Run r;
        // The counter is a running total for the process; only its growth during this call belongs
        // to the run.
        std::uint64_t before = ksl_pure_completed();
        // Called by name, the module is neither made public nor unloaded here, and its own first
        // procedure runs instead of a public main.
        if (by_name) {
            r.result = sm_kslcall(name.c_str());
        } else {
            EXPECT_EQ(sm_kslpublic(name.c_str()), 0);
            r.result = sm_kslcall("main");
            // Every public module here has a main, so it is taken away before another one is
            // loaded and called by that same name.
            sm_kslunload(name.c_str());
        }
        r.completed = ksl_pure_completed() - before;
        r.out = out();
        r.messages = messages();
        return r;
    }

    // Gives back the number-only run, whose completed count is the one the tests look at. The
    // other two only serve as references.
    Run three(const std::string &program, bool by_name = false)
    {
        ksl_pure_enable(true);
        // as many lines as the walked program has, for the lines its messages show
        Run pure = run(ksl_program::with_walk(program, "\n\n"), by_name);
        ksl_pure_enable(false);
        Run compiled = run(ksl_program::with_walk(program, "\n\n"), by_name);
        // Switched on again before the walked run, so that a count of 0 there comes from the
        // "atch" statement and not from the switch.
        ksl_pure_enable(true);
        Run walked = run(ksl_program::with_walk(program, "if 0\n atch nothing\n"), by_name);
        // Should either reference run complete on the number-only path, the comparison would set
        // that path against itself.
        EXPECT_EQ(compiled.completed, 0u);
        EXPECT_EQ(walked.completed, 0u);
        for (const Run *other : {&compiled, &walked}) {
            EXPECT_EQ(pure.result, other->result);
            EXPECT_EQ(pure.out, other->out);
            EXPECT_EQ(pure.messages, other->messages);
        }
        return pure;
    }
};

// Ends in "@W" and is appended straight after another program's "@W". That works because both
// replacement texts end in a newline, so "proc fib" still begins a line.
const char *const kFib = "proc fib(n)\nif n < 2\n return n\nreturn fib(n - 1) + fib(n - 2)\n@W";

// The last field of a case matters as much as the result: a dropped run gives the right answer
// too, so only the count shows which path was taken.
TEST_F(KslPure, NumberOnlyProceduresGiveWhatTheStatementsGive)
{
    // Some results traced: fib(15) is 610, plus the last r gives 613. In the array sum a[0] reads
    // the first occurrence, 8, so each of three rounds adds 1625 - 50 * 8 = 1225, and 3675 + 57 is
    // 3732. The argument 4567 is cut to "45" by a parameter of length 2, giving 45 * 2 + 1 = 91.
    // Where shout() emits in the middle of a dropped run, "n=2" must appear once only.
    const struct Case {
        const char *name;
        std::string program;
        int result;
        const char *out;
        bool completed; // the number-only run completed, rather than being dropped
    } cases[] = {
        {"recursive calls from a loop",
         std::string("proc main\nvars r x\nfor r = 1 while r <= 3 step 1\n x = fib(15) + r\nreturn x\n@W") + kFib,
         613, "", true},
        {"occurrences filled and summed",
         "proc main\nvars a(10)[50] i k total\nfor i = 1 while i <= 50\n a[i] = i + 7\ntotal = 0\n"
         "for k = 1 while k <= 3\n for i = 50 while i >= 1 step -1\n  total = total + a[i] - a[0]\n"
         "return total + a[50]\n@W",
         3732, "", true},
        {"while, if chains, break and next",
         "proc main\nvars i j n\nn = 0\ni = 0\nwhile i < 20\n{\n i = i + 1\n if i == 3\n  next\n"
         " else if i > 15\n  break\n for j = 1 while j <= 10 step 3\n {\n  if j == 7\n   break\n  n = n + i * j\n }\n}\n"
         "return n * 10 + i\n@W",
         5866, "", true},
        {"every form of operand, a next in a counted loop, and a division",
         "proc main\nvars a[6] i j s d\ns = 0\nfor i = 1 while i <= 6\n a[i] = i * i\n"
         "for i = 6 while i >= 1 step -1\n{\n if i == 4\n  next\n j = 7 - i\n"
         " s = s + a[i] * j - (a[j] - i) + @length(a[i]) * 100\n d = a[i] / i\n if d != i\n  return 0 - 1\n"
         " if j > i\n  s = s - i * j\n else if j >= 2\n  s = s + (j - i) * 2\n}\nreturn s + a\n@W",
         750, "", true},
        {"a caller's variables after a call whose variables moved them",
         "proc main\nvars a[3] i s\ns = 0\nfor i = 1 while i <= 3\n{\n a[i] = i * 10\n s = s + big(i) + a[i]\n}\n"
         "return s * 10 + a[2] / 10\n@W\nproc big(n)\nvars b[5000] k\nfor k = 1 while k <= 5000 step 999\n b[k] = n + k\nreturn b[4996]\n@W",
         150542, "", true},
        {"lengths of numbers and of an empty variable",
         "proc main\nvars a b c\na = 0 - 12345\nb = @length(a) * 10 + @length(c)\nreturn b\n@W", 60, "", true},
        {"the largest whole numbers a variable keeps as digits",
         "proc main\nvars x y\nx = 50000 * 42949 + 33647\ny = 0 - x\nif y < 0 - 2147483 * 1000\n return x - 2147483 * 1000\nreturn 0\n@W",
         647, "", true},
        {"a sum past 2^31 kept as its digits",
         "proc main\nvars x\nx = 999999999 * 3\nx = x + 1\nreturn x - 999999000 * 3\n@W", 2998, "", true},
        {"a loop whose total passes 2^31",
         "proc main\nvars i t\nt = 0\nfor i = 1 while i <= 100000 step 1\n t = t + i * 1000\n"
         "return (t - 5000000 * 1000000) / 1000\n@W",
         50000, "", true},
        {"whole numbers up to the last one of fifteen digits",
         "proc main\nvars x y z\nx = 999999999 * 1000000 + 999998\nx = x + 1\nz = 0 - x\n"
         "y = @length(x) * 100 + @length(z)\nif x - 999999999 * 1000000 == 999999\n return y\nreturn 0\n@W",
         1516, "", true},
        {"an array of more than 65536 occurrences",
         "proc main\nvars a(6)[70000] i s\nfor i = 1 while i <= 70000 step 1\n a[i] = i * 3\ns = 0\n"
         "for i = 1 while i <= 70000 step 7\n s = s + a[i]\nreturn s\n@W",
         1049925000, "", true},
        {"a truth returned, and a truth stored",
         "proc main\nvars t\nt = 3 > 2\nreturn t == 1\n@W", 1, "", true},
        {"a procedure that ends without a return",
         "proc main\nvars x\nx = f(2)\nreturn x + 5\n@W\nproc f(n)\nvars y\ny = n\n@W", 5, "", true},
        {"called from a procedure that is not number-only",
         std::string("proc main\ncall emit(fib(12))\ncall emit(fib(7) ## \"!\")\n@W") + kFib, 0, "144|13!", true},
        {"loaded by name: the module's own first procedure",
         std::string("vars n\nn = 9\nreturn fib(n)\n@W") + kFib, 34, "", true},
        // what the variables' texts hold: fractions, numbers cut to their variable, long numbers
        {"a fraction in a procedure on slots", "proc main\nreturn g()\n@W\nproc g\nvars x\nx = 7 / 2\nreturn x * 4\n@W",
         14, "", true},
        {"a number longer than its variable",
         "proc main\nvars n(3) i\nfor i = 1 while i <= 2\n n = 998 + i\nreturn n + 1\n@W", 101, "", true},
        {"an argument longer than its parameter",
         "proc main\nreturn g(4567) + 1\n@W\nproc g(n(2))\nreturn n * 2\n@W", 91, "", true},
        {"a number past the whole numbers a variable writes as digits",
         "proc main\nvars x\nx = 999999999 * 1000000 + 999999\nx = x + 1\nif x > 999999999 * 1000000 + 999999\n return 1\n"
         "return 0\n@W",
         1, "",
         true},
        {"literals past 2^31 and negative literals",
         "proc main\nvars i t y\nt = 0\ny = -7\nfor i = 1 while i <= 100000 step 1\n t = t + i\n"
         "if t == 5000050000\n return y * 2 - -1 + 4294967296 / 4294967296\nreturn -1\n@W",
         -12, "", true},
        {"a literal of sixteen digits, negative literals joined",
         "proc main\nvars x s\nx = 1000000000000000\ns = \"5\" ## -1\ns = s ## (-2 - 1)\ncall emit(s)\n"
         "return x > 999999999999999\n@W",
         1, "5-1-3", false},
        {"an empty variable read as a number",
         "proc main\nvars x y\ny = x + 1\nreturn y\n@W", 1, "", true},
        {"bitwise and and or filling an array of declared element length, sorted by neighbours",
         "proc main\nvars a(10)[40] i j t(10)\nfor i = 1 while i <= 40\n a[i] = (i * 773 + 5) & 63 | 64\n"
         "for i = 40 while i > 1 step -1\n for j = 1 while j < i\n  if a[j] > a[j + 1]\n  {\n   t = a[j]\n"
         "   a[j] = a[j + 1]\n   a[j + 1] = t\n  }\nreturn a[1] * 1000 + a[40] + (a[2] & 7) * 100 + (0 - 6 & 0 - 3)\n@W",
         65318, "", true},
        {"a bitwise and of a truth", "proc main\nvars x\nx = (3 > 2) & 3\nreturn x\n@W", 1, "", false},
        // dropped: the statements run it, and say what they say
        {"a fraction stored", "proc main\nvars x\nx = 7 / 2\ncall emit(x)\n@W\nproc g\nvars x\nx = 7 / 2\nreturn x * 4\n@W",
         0, "3.5", false},
        {"a loop stepping by a half",
         "proc main\nvars i n\nn = 0\nfor i = 1 while i <= 3 step 0.5\n n = n + 1\nreturn n\n@W", 5, "", false},
        {"calls nested deeper than the number-only runs go",
         "proc main\nreturn down(150)\n@W\nproc down(n)\nif n == 0\n return 0\nreturn down(n - 1) + 1\n@W", 150,
         "", false},
        {"a call of a procedure that is not number-only",
         "proc main\nvars x\nx = shout(2) + 1\nreturn x\n@W\nproc shout(n)\ncall emit(\"n=\" ## n)\nreturn n * 3\n@W",
         7, "n=2", false},
        {"a call by the name of a variable the module's first procedure made",
         "vars s(6) r\ns = 123456\nr = g(2)\nreturn r\n@W\nproc g(n)\nreturn s(n) + 1\n@W", 23457, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A program that does not begin with "proc " opens with the module's own first procedure,
        // which can only be reached through the module's name.
        bool by_name = c.program.compare(0, 5, "proc ") != 0;
        Run r = three(c.program, by_name);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.messages, "");
        // Only whether something completed is compared, not how often: a main that stays off the
        // path may start several number-only runs, as the two fib calls inside emit do.
        EXPECT_EQ(r.completed > 0, c.completed);
    }
}

// The rules that are easy to get wrong, in a string procedure run on slots (its text emitted).
TEST_F(KslPure, TextsOnSlotsFollowTheStatementsRules)
{
    // In the comparison case " 3" and "3.0" are equal as numbers, but " 3" and the quoted "3"
    // differ as texts, and "10" sorts before "9", hence "nt<q". Copying "12.50" stores "12.5",
    // while the source keeps its text. For cat, s is both target and source: "ab", "cd" and the
    // old "ab" are joined first and then cut to five characters, "abcda".
    const struct Case {
        const char *name;
        const char *body;
        const char *out;
    } cases[] = {
        {"a text cut to its variable's length, blanks at its end dropped",
         "vars s(4) t(6)\ns = \"abcdefgh\"\nt = \"ab    cd\"\nreturn s ## \"|\" ## t ## \"|\" ## @length(t)", "abcd|ab|2"},
        {"a number cut to its variable, and read as cut",
         "vars n(3) m(2)\nn = 12345\nm = 0 - 45\nreturn n ## \"|\" ## (n + 1) ## \"|\" ## m ## \"|\" ## (m * 2)", "123|124|-4|-8"},
        {"texts that read as numbers compared with numbers, with texts and with strings",
         "vars a b r\na = \" 3\"\nb = \"3.0\"\nr = \"\"\nif a == 3\n r = r ## \"n\"\nif a == b\n r = r ## \"t\"\n"
         "if a == \"3\"\n r = r ## \"s\"\nif b < 10\n r = r ## \"<\"\nif \"10\" < \"9\"\n r = r ## \"q\"\nreturn r ## \"|\" ## a ## \"|\" ## b",
         "nt<q| 3|3.0"},
        {"joins of decimals, large whole numbers and truths",
         "vars d x\nd = 5 / 2\nx = 7 / 2\nreturn d ## \"|\" ## (1 / 4) ## \"|\" ## x ## \"|\" ## (3 * 100000 * 10000) ## \"|\" ## (2 < 3)",
         "2.5|0.25|3.5|3000000000|1"},
        {"an empty text",
         "vars e f\nf = e ## \"\"\nreturn @length(e) ## \"|\" ## (e == \"\") ## \"|\" ## (e == 0) ## \"|\" ## (e + 1) ## \"|\" ## f ## \"|\"",
         "0|1|1|1||"},
        {"a text copied is written as the number it reads as", "vars a b\na = \"12.50\"\nb = a\nreturn b ## \"|\" ## a",
         "12.5|12.50"},
        {"substrings of a number", "vars n\nn = 12345\nreturn n(2, 3) ## \"|\" ## (n(2) + 1) ## \"|\" ## n(9)", "234|2346|"},
        {"string and double procedures, an argument cut to its parameter",
         "return h(5) ## \"|\" ## g(\"ab\", 3) ## \"|\" ## g(3 / 2, \"x\")", "2.5|a3|1x"},
        {"cat and formatted math", "vars s(5) x\ns = \"ab\"\ncat s s \"cd\" s\nmath %.2 x = 1 / 3\nreturn s ## \"|\" ## x",
         "abcda|0.33"},
    };
    // The first parameter of g holds one character, so "ab" arrives as "a", and 3 / 2 arrives as
    // "1" from "1.5".
    const std::string more = "double proc h(x)\nreturn x / 2\n@W\nstring proc g(a(1), n)\nreturn a ## n\n@W";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The work sits in f while main only emits, so there is a single entry from main onto the
        // slots.
        Run r = three(std::string("proc main\ncall emit(f())\n@W\nstring proc f\n") + c.body + "\n@W\n" + more);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.messages, "");
        // Exactly one: calls that f makes to h and g belong to its run and do not add to the
        // count.
        EXPECT_EQ(r.completed, 1u);
    }
}

TEST_F(KslPure, FailuresAreShownAsTheStatementsShowThem)
{
    // In the division case i takes 2, 1 and 0, so two passes succeed before the third fails. For
    // the bitwise or, 3000000000 is larger than 2147483647, the largest signed number of 4 bytes.
    const struct Case {
        const char *name;
        const char *program;
        int message;
    } cases[] = {
        {"division by zero on the third pass",
         "proc main\nvars i x\nx = 0\nfor i = 2 while i >= 0 step -1\n x = x + 6 / i\nreturn x\n@W", SM_DZERO},
        {"a truth compared by order", "proc main\nvars t\nt = 1\nif (2 < 3) > 0\n t = 2\nreturn t\n@W", SM_MISMATCH},
        {"an occurrence past the last, in a called procedure",
         "proc main\nreturn g(4)\n@W\nproc g(n)\nvars a[3]\na[n] = 1\nreturn a\n@W", SM_DESTINATION},
        // the minus takes the joined text, not the number before the join
        {"a minus before a join", "proc main\nvars s\ns = -1 ## \"5\"\nreturn 0\n@W", SM_MISMATCH},
        {"a bitwise and of a fraction", "proc main\nvars x\nx = 7 / 2 & 1\nreturn x\n@W", SM_MISMATCH},
        {"a bitwise or past 4 bytes", "proc main\nvars x\nx = 3000000000 | 1\nreturn x\n@W", SM_MISMATCH},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run r = three(c.program);
        // A failing program must not count as completed; its error is shown by the statements,
        // with their text and line.
        EXPECT_EQ(r.completed, 0u);
        EXPECT_EQ(r.result, -1);
        // The message is searched for within the shown text, which three() has already compared as
        // a whole between the forms.
        EXPECT_NE(r.messages.find(sm_msg_get(c.message)), std::string::npos) << r.messages;
    }
}

// With the setting active no number-only run may complete. The value handed back by g is still
// emitted as "14", without decimal places.
TEST_F(KslPure, DecimalPlacesLeaveNumbersToTheStatements)
{
    int before = sm_option(DECIMAL_PLACES, 2);
    Run r = three("proc main\nvars x\nx = 3 + 4\ncall emit(g(x))\n@W\nproc g(n)\nvars y\ny = n * 2\nreturn y\n@W");
    // The earlier setting goes back before the checks, so that it cannot leak into the next test.
    sm_option(DECIMAL_PLACES, before);
    EXPECT_EQ(r.completed, 0u);
    EXPECT_EQ(r.out, "14");
}

TEST_F(KslPure, ArgumentsThatAreNoPlainDigitsGoAsTheirTexts)
{
    // "007" counts as 7, "-5" as a negative number and an empty text as 0, which doubled give 14,
    // -10 and 0.
    Run r = three("proc main\ncall emit(g(\"007\") ## \",\" ## g(\"-5\") ## \",\" ## g(\"\"))\n@W\n"
                  "proc g(n)\nreturn n * 2\n@W");
    EXPECT_EQ(r.out, "14,-10,0");
    // One for each call of g: main joins texts and emits, and each call from it starts a run of
    // its own.
    EXPECT_EQ(r.completed, 3u);
}

TEST_F(KslPure, RandomProgramsGiveWhatTheStatementsGive)
{
    // The choices the fuzz target takes from its input, here from a seeded generator.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> byte(0, 255);
    int completed = 0;
    for (int n = 0; n < 300; n++) {
        std::uint8_t choices[64];
        for (std::uint8_t &choice : choices)
            choice = static_cast<std::uint8_t>(byte(random));
        std::string program = ksl_program::Maker(choices, sizeof choices).program();
        SCOPED_TRACE(program);
        // Adds at most 1 per program, however many number-only runs it completed. The program is
        // called through its public main, since by_name is left at false.
        completed += three(program).completed > 0;
    }
    // Many run to their end as numbers; the rest were dropped and agree all the same.
    EXPECT_GT(completed, 100);
}

} // namespace
