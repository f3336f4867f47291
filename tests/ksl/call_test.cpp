// KSL programs run through sm_kslcall and its siblings: arguments evaluated or taken as words,
// their limits, result types, the lookup order, and failing statements.
#include <string>

#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_prop.h"

namespace {

using ksl_test::KslTest;
using ksl_test::shown;

// The same text "1+2" reaches the two procedures differently: a parameter list gets the evaluated
// 3, parms gets the characters as written. In the third call the quotes hold "a b" together as one
// word, and c has no parameter to go to.
TEST_F(KslTest, ParameterListsEvaluateAndParmsTakeWords)
{
    module("args", "proc evaluated(x)\n"
                   "call emit(x)\n"
                   "proc worded\n"
                   "parms x\n"
                   "call emit(x)\n");
    ASSERT_EQ(make_public("args"), 0);
    EXPECT_EQ(sm_kslcall("evaluated(1+2)"), 0);
    EXPECT_EQ(sm_kslcall("worded(1+2)"), 0);
    EXPECT_EQ(sm_kslcall("worded 'a b' c"), 0);
    EXPECT_EQ(out(), "3|1+2|a b");
}

// Keeps the text of the latest call, since a control function has no KSL emit to report through. A
// null text is stored as empty.
std::string control_call;
int control_end(const char *text)
{
    control_call = text ? text : "";
    return 3;
}

// The application's session-end texts name the function Windows' two messages reach, with the
// messages' two words: a procedure with a parameter list, one that takes words, a control
// function with its call text.
TEST_F(KslTest, SessionEndHandlersGetTheMessageWordsInEveryForm)
{
    module("session", "proc ask(w, l)\n"
                      "call emit(\"ask \" ## w ## \" \" ## l)\n"
                      "return 0\n"
                      "proc worded\n"
                      "parms w l\n"
                      "call emit(\"worded \" ## w ## \" \" ## l)\n"
                      "return 1\n"
                      "proc ended(w, l)\n"
                      "call emit(\"ended \" ## w ## \" \" ## l)\n"
                      "return 5\n");
    ASSERT_EQ(make_public("session"), 0);
    ASSERT_EQ(pr_builtin_install(), 0); // the application's properties
    install({"control_end", SM_FUNC(control_end), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    const struct Case {
        int prop;
        const char *text;
        int answer;
        const char *emitted;
    } cases[] = {
        {PR_QUERYENDSESSION, "ask", 0, "ask 1 2"},
        {PR_QUERYENDSESSION, "worded", 1, "worded 1 2"},
        {PR_ENDSESSION, "ended", 5, "ended 1 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The output is cleared for each case, so out() shows only the handler named in this row.
        ksl_test::emitted().clear();
        ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, c.prop, c.text), 0);
        int answer = c.prop == PR_QUERYENDSESSION ? app_query_end_session(1, 2) : app_end_session(1, 2);
        EXPECT_EQ(answer, c.answer) << messages();
        EXPECT_EQ(out(), c.emitted);
        // The property is emptied again so that no handler stays set for the next case.
        EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, c.prop, ""), 0);
    }
    // The function was installed without a prototype, so it gets one text, its name followed by
    // the two words, and its return value 3 becomes the answer.
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_QUERYENDSESSION, "control_end"), 0);
    EXPECT_EQ(app_query_end_session(1, 2), 3);
    EXPECT_EQ(control_call, "control_end 1 2");
    EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, PR_QUERYENDSESSION, ""), 0);
    pr_props_reset();
}

TEST_F(KslTest, TwentyWordsAreKeptAndTheNextDropped)
{
    // The array has 30 elements, more than the 21 words passed, so the empty a[21] comes from the
    // limit on words and not from the size of the array.
    module("words", "proc many\n"
                    "parms a(10)[30]\n"
                    "call emit(a[1] ## a[20] ## \"/\" ## a[21])\n");
    ASSERT_EQ(make_public("words"), 0);
    std::string call = "many";
    for (int i = 1; i <= 21; i++)
        call += " w" + std::to_string(i);
    EXPECT_EQ(sm_kslcall(call.c_str()), 0);
    // what follows the twentieth word is not read: an open quote there does not matter
    EXPECT_EQ(sm_kslcall((call + " 'open").c_str()), 0);
    EXPECT_EQ(out(), "w1w20/|w1w20/");
}

TEST_F(KslTest, TwentyOneEvaluatedArgumentsFail)
{
    // The procedure returns 7 so that a call that ran can be told from a failed one, which gives
    // -1.
    module("counted", "proc count(a)\n"
                      "call emit(a)\n"
                      "return 7\n");
    ASSERT_EQ(make_public("counted"), 0);
    // The text is left without its closing parenthesis, so that the same twenty arguments can be
    // closed as they are or extended by one more.
    std::string twenty = "count(1";
    for (int i = 2; i <= 20; i++)
        twenty += "," + std::to_string(i);
    EXPECT_EQ(sm_kslcall((twenty + ")").c_str()), 7);
    EXPECT_EQ(sm_kslcall((twenty + ",21)").c_str()), -1);
    // A list that is not closed fails, and so does text after the closing parenthesis. The single
    // "1" in the output shows that none of the failing calls entered the procedure.
    EXPECT_EQ(sm_kslcall("count(1"), -1);
    EXPECT_EQ(sm_kslcall("count(1) 2"), -1);
    EXPECT_EQ(out(), "1");
}

TEST_F(KslTest, WordArgumentsFollowTheirQuotingRules)
{
    module("split", "proc show\n"
                    "parms a b c d\n"
                    "call emit(a ## \"|\" ## b ## \"|\" ## c ## \"|\" ## d)\n");
    ASSERT_EQ(make_public("split"), 0);
    // Blanks and commas both part words, and two commas in a row leave an empty word between them.
    // All three quote characters group, a backslash keeps the blank after it, and a word list
    // opened by a parenthesis ends at its closing one, so the last c is dropped.
    struct Case {
        const char *call;
        const char *expected;
    } cases[] = {
        {"show one two", "one|two||"},
        {"show a,,b", "a||b|"},
        {"show `x y` 'p,q' \"r\"", "x y|p,q|r|"},
        {"show a\\ b c", "a b|c||"},
        {"show(a b) c", "a|b||"},
    };
    for (const Case &c : cases) {
        ksl_test::emitted().clear();
        SCOPED_TRACE(c.call);
        EXPECT_EQ(sm_kslcall(c.call), 0);
        EXPECT_EQ(out(), c.expected);
    }
    // An open quote within the words that are read fails the call, unlike one after the twentieth
    // word.
    EXPECT_EQ(sm_kslcall("show 'open"), -1);
}

TEST_F(KslTest, ResultsFollowTheProcedureType)
{
    module("types", "proc number\n"
                    "return 41 + 1\n"
                    "string proc text\n"
                    "return \"ab\" ## \"c\"\n"
                    "double proc half\n"
                    "return 2.5\n"
                    "proc nothing\n"
                    "return\n");
    ASSERT_EQ(make_public("types"), 0);
    EXPECT_EQ(sm_kslcall("number"), 42);
    // A bare return counts as 0 for an integer procedure.
    EXPECT_EQ(sm_kslcall("nothing"), 0);
    EXPECT_EQ(sm_kslcall("text"), -1); // a string procedure where an integer was asked
    // The caller owns the returned text and must release it with sm_ffree.
    char *text = sm_skslcall("text");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    sm_ffree(text);
    // A mismatch shows differently in each call: the string form gives a null pointer, and the
    // double form gives 0.0 for an integer procedure but -1.0 for a string one.
    EXPECT_EQ(sm_skslcall("number"), nullptr);
    EXPECT_DOUBLE_EQ(sm_dkslcall("half"), 2.5);
    EXPECT_DOUBLE_EQ(sm_dkslcall("number"), 0.0);
    EXPECT_DOUBLE_EQ(sm_dkslcall("text"), -1.0);
}

TEST_F(KslTest, TheCallersModuleComesBeforeThePublicOnes)
{
    module("mine", "proc entry\n"
                   "call helper\n"
                   "proc helper\n"
                   "call emit(\"own\")\n");
    module("theirs", "proc helper\n"
                     "call emit(\"public\")\n");
    ASSERT_EQ(make_public("mine"), 0);
    ASSERT_EQ(make_public("theirs"), 0); // newest first: searched before "mine"
    EXPECT_EQ(sm_kslcall("entry"), 0);
    // This call comes from outside any procedure, so no caller's module goes first and the newest
    // public module answers. Within entry, the same name found the helper of "mine".
    EXPECT_EQ(sm_kslcall("helper"), 0);
    EXPECT_EQ(out(), "own|public");
}

TEST_F(KslTest, AModuleCalledByNameRunsItsTopLevelStatementsEachTime)
{
    // The module is not made public first: the call finds it by its own name. Were n kept between
    // the calls, the second run would not start at 5 again.
    module("once", "vars n = 5\n"
                   "call emit(n)\n"
                   "n = n + 1\n"
                   "call emit(n)\n");
    EXPECT_EQ(sm_kslcall("once"), 0);
    EXPECT_EQ(sm_kslcall("once"), 0); // read again: its variables did not survive
    EXPECT_EQ(out(), "5|6|5|6");
    EXPECT_EQ(sm_kslcall("nowhere"), -1);
}

// Assigning to the undeclared name stops inner before "b", so both runs of it emit only "a". The
// outer procedure still reaches "c" and returns its 9.
TEST_F(KslTest, AFailingStatementEndsItsProcedureAndTheCallerGoesOn)
{
    module("fails", "proc inner\n"
                    "call emit(\"a\")\n"
                    "missing = 1\n"
                    "call emit(\"b\")\n"
                    "proc outer\n"
                    "ksl inner\n"
                    "call emit(\"c\")\n"
                    "return 9\n");
    ASSERT_EQ(make_public("fails"), 0);
    EXPECT_EQ(sm_kslcall("inner"), -1);
    EXPECT_EQ(sm_kslcall("outer"), 9);
    EXPECT_EQ(out(), "a|a|c");
    // One message for each run of inner, none for outer. The line is counted from the top of the
    // module: proc is 1, the first emit 2, the bad assignment 3.
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_NE(shown()[0].find("Line 3"), std::string::npos) << shown()[0];
    EXPECT_NE(shown()[0].find("inner"), std::string::npos) << shown()[0];
    EXPECT_NE(shown()[0].find("missing = 1"), std::string::npos) << shown()[0];
}

// The nested call gives 8 + 4 = 12. The last two statements run twice with a word and with an
// evaluated argument, and their results are dropped without a message.
TEST_F(KslTest, CallsReachNativeFunctionsAndOtherProcedures)
{
    module("chain", "proc twice(n)\n"
                    "return n * 2\n"
                    "proc run\n"
                    "vars r\n"
                    "r = twice(4) + twice(twice(1))\n"
                    "call emit(\"r=\" ## r)\n"
                    "call twice 5\n"
                    "ksl twice(6)\n");
    ASSERT_EQ(make_public("chain"), 0);
    EXPECT_EQ(sm_kslcall("run"), 0);
    EXPECT_EQ(out(), "r=12");
}

// The public statement takes effect at once, so the very next statement can call late.
TEST_F(KslTest, ModuleStatementsLoadAndUnload)
{
    module("later", "proc late\n"
                    "call emit(\"late\")\n");
    module("loader", "proc go\n"
                     "public later\n"
                     "call late\n"
                     "unload later\n");
    ASSERT_EQ(make_public("loader"), 0);
    EXPECT_EQ(sm_kslcall("go"), 0);
    EXPECT_EQ(out(), "late");
    EXPECT_EQ(sm_kslcall("late"), -1); // unloaded again, and no module of that name exists
}

TEST_F(KslTest, AModuleUnloadedWhileItRunsStaysUntilItReturns)
{
    // The helper is called after the unload, so the running module must still resolve its own
    // procedures and not just finish the current one.
    module("self", "proc run\n"
                   "unload self\n"
                   "call emit(\"still here\")\n"
                   "call helper\n"
                   "proc helper\n"
                   "call emit(\"helper\")\n");
    ASSERT_EQ(sm_kslpublic("self"), 0);
    EXPECT_EQ(sm_kslcall("run"), 0);
    EXPECT_EQ(out(), "still here|helper");
    // Once run has returned the module is gone, and no module file is called "run" either.
    EXPECT_EQ(sm_kslcall("run"), -1);
}

TEST_F(KslTest, LoadingTwiceReadsOnceAndPublicRunsTopLevelStatements)
{
    module("top", "global seen = \"yes\"\n"
                  "call emit(\"top ran\")\n"
                  "proc look\n"
                  "call emit(seen)\n");
    ASSERT_EQ(make_public("top"), 0);
    // The two calls together emit "top ran" just once. Running the top level also sets the global
    // that look reads afterwards.
    ASSERT_EQ(sm_kslpublic("top"), 0);
    EXPECT_EQ(sm_kslcall("look"), 0);
    EXPECT_EQ(out(), "top ran|yes");
    ASSERT_EQ(load("top"), 0);
    EXPECT_EQ(sm_kslcall("top"), 0); // the loaded module called by its name: its top level
    EXPECT_EQ(out(), "top ran|yes|top ran");
    // Loading tells an empty name from a missing file by its code, while the public form reports
    // the missing file as plain -1.
    EXPECT_EQ(sm_kslload(""), SM_NOARGS);
    EXPECT_EQ(sm_kslload("absent"), SM_NOFILE);
    EXPECT_EQ(sm_kslpublic("absent"), -1);
}

TEST_F(KslTest, VariablesCutToTheirLength)
{
    // The length in parentheses cuts "abcdef" to "abc" without a message, and b[2] is the second
    // listed value, "y".
    module("vars", "proc show\n"
                   "vars a(3), b[2] = {\"x\", \"y\"}\n"
                   "a = \"abcdef\"\n"
                   "call emit(a ## b[2])\n"
                   "flush\n"
                   "call emit(\"after flush\")\n");
    ASSERT_EQ(make_public("vars"), 0);
    EXPECT_EQ(sm_kslcall("show"), 0);
    EXPECT_EQ(out(), "abcy|after flush");
    EXPECT_EQ(messages(), "");
}

TEST_F(KslTest, DeclarationErrors)
{
    // Each bad declaration has a procedure to itself, because a failing statement ends its
    // procedure. They are a length of 256, two lengths, and two element counts. Making the module
    // public still succeeds, as the errors appear when the statements run.
    module("decl", "proc big\nvars v(256)\nproc two\nvars v(1,2)\nproc twice\nvars v[2][3]\n");
    ASSERT_EQ(make_public("decl"), 0);
    for (const char *call : {"big", "two", "twice"}) {
        ksl_test::shown().clear();
        SCOPED_TRACE(call);
        EXPECT_EQ(sm_kslcall(call), -1);
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_NE(shown()[0].find(sm_msg_get(SM_SYNTAX)), std::string::npos) << shown()[0];
    }
}

TEST_F(KslTest, ColonReferencesInCallTextsAreExpanded)
{
    // The KSL text holds a backslash before the colon, which leaves who with the value "wor:ld".
    // Expanding :who then puts a colon into the call text, and ":ld" must not be taken for another
    // reference.
    module("colons", "proc outer\n"
                     "vars who = \"wor\\:ld\"\n"
                     "call greet hello :who\n"
                     "proc greet\n"
                     "parms a b\n"
                     "call emit(a ## \" \" ## b)\n");
    ASSERT_EQ(make_public("colons"), 0);
    EXPECT_EQ(sm_kslcall("outer"), 0);
    EXPECT_EQ(out(), "hello wor:ld"); // expanded once, not again
}

} // namespace
