// The installed-function invoker: "nop" and "ksl", the KSL stand-in of each kind, the
// prototype path with word and evaluated arguments, result options and colon expansion.
#include <string>

#include "ksl/calls/ksl_invoke.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_options.h"

namespace {

using ksl_test::emitted;
using ksl_test::KslTest;
using ksl_test::shown;

// Holds what the last native function received. It is a static shared by all tests, so a test that
// expects no call depends on it having been cleared.
std::string &record() { static std::string text; return text; }

int control(const char *text)
{
    record() = text ? text : "(null)";
    // A value that no procedure here returns, so the result tells whether the native function or a
    // procedure of the same name ran.
    return 17;
}

int three(const char *a, const char *b, int c)
{
    // Null is written as a word of its own, because the tests have to tell a null argument from an
    // empty one.
    record() = std::string(a ? a : "(null)") + "|" + (b ? b : "(null)") + "|" + std::to_string(c);
    return c;
}

int one_int(int n) { return n * 10; }
const char *shout(const char *s)
{
    // Static, so that the returned pointer stays valid after the call. The next call overwrites
    // the text.
    static std::string out;
    out = std::string(s ? s : "") + "!";
    return out.c_str();
}
double halve(int n) { return n / 2.0; }

int field_native(int field, const char *text, int occurrence, int flags)
{
    // The last part is asked for during the call. It shows that the invoker has made the field in
    // its argument block the current one before it enters the function.
    record() = std::to_string(field) + "|" + (text ? text : "") + "|" + std::to_string(occurrence) + "|" +
               std::to_string(flags) + "|" + std::to_string(sm_inquire(SC_AFLDNO));
    return 3;
}

// Makes an entry for a native function with its options and leaves the remaining members at 0.
// Tests that need an odd entry change it afterwards.
FuncEntry entry(const char *name, SmFunc function, int options = 0)
{
    return {name, function, SM_LANG_C, static_cast<unsigned char>(options), 0, 0};
}

class Invoker : public KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        record().clear();
    }
};

TEST_F(Invoker, NopCallsNothingAndKslCallsTheProcedure)
{
    // The native function and the procedure share the name "show". With "ksl" in front the
    // procedure is run and returns 4; without it the native one wins and returns 17.
    install(entry("show", SM_FUNC(control)), SM_LIST_CONTROL);
    module("procs", "proc show\nparms a b\ncall emit(\"ksl \" ## a ## \" \" ## b)\nreturn 4\n");
    ASSERT_EQ(make_public("procs"), 0);
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "nop"), 0, "nop"), 0);
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "nop x"), 0, "nop x"), 0);
    FuncEntry *e = sm_find_function(SM_LIST_CONTROL, "ksl show one two");
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, e, 0, "ksl show one two"), 4);
    EXPECT_EQ(record(), ""); // the native "show" was not called
    e = sm_find_function(SM_LIST_CONTROL, "show one two");
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, e, 0, "show one two"), 17);
    // A control function gets the whole call text, its own name included, whereas the procedure
    // got only the two words after its name.
    EXPECT_EQ(record(), "show one two");
    EXPECT_EQ(ksl_test::joined(emitted()), "ksl one two");
}

TEST_F(Invoker, UnknownNamesRunKslProceduresWithTheConventionsOfTheirKind)
{
    // Installed with a prototype so that the procedure below can call it from KSL and emit what it
    // returns while the procedure is running.
    install(entry("sm_inquire(i)", SM_FUNC(sm_inquire), SM_FN_EVAL_ARGS));
    module("kinds", "proc fieldfn\n"
                    "parms n t o f\n"
                    "call emit(n ## \"/\" ## t ## \"/\" ## o ## \"/\" ## f ## \"/\" ## sm_inquire(16655))\n"
                    "return 8\n"
                    "proc screenfn\n"
                    "parms name flags\n"
                    "call emit(name ## \"/\" ## flags)\n"
                    "proc gridfn\n"
                    "parms a b c\n"
                    "call emit(a ## b ## c)\n");
    ASSERT_EQ(make_public("kinds"), 0);
    // One block serves the field, grid and tab card calls, each of which takes its own choice of
    // slots from it. The text is a pointer stored as an integer.
    KslArgBlock block{{5, reinterpret_cast<std::intptr_t>("text"), 2, 64, 9}};
    const int outside = sm_inquire(SC_AFLDNO);
    EXPECT_EQ(invoke_installed_fn(SM_LIST_FIELD, sm_find_function(SM_LIST_FIELD, "fieldfn"), 0, &block), 8);
    // A screen function is given the name without its directories, so "/forms/dir/cust.scr"
    // arrives as "cust.scr", followed by the flags.
    EXPECT_EQ(invoke_installed_fn(SM_LIST_SCREEN, sm_find_function(SM_LIST_SCREEN, "screenfn"), 128,
                                  "/forms/dir/cust.scr"),
              0);
    EXPECT_EQ(invoke_installed_fn(SM_LIST_GRID, sm_find_function(SM_LIST_GRID, "gridfn"), 0, &block), 0);
    EXPECT_EQ(invoke_installed_fn(SM_LIST_TAB_CARD, sm_find_function(SM_LIST_TAB_CARD, "gridfn"), 0, &block), 0);
    // Arguments written in the call text replace the kind's own.
    EXPECT_EQ(invoke_installed_fn(SM_LIST_FIELD, sm_find_function(SM_LIST_FIELD, "fieldfn a b"), 0, &block), 8);
    // In order of the calls: the field procedure gets the first four slots, the grid one gets 5, 2
    // and 64 without the text, and the tab card one gets 9 and 64. With "a b" written in the call
    // the other two parameters stay empty, yet the current field is still the 5 of the block.
    EXPECT_EQ(ksl_test::joined(emitted()), "5/text/2/64/5|cust.scr/128|5264|964|a/b///5");
    EXPECT_EQ(sm_inquire(SC_AFLDNO), outside); // back to the enclosing call's value
}

TEST_F(Invoker, NativeFunctionsOfEachKind)
{
    install(entry("fieldnative", SM_FUNC(field_native)), SM_LIST_FIELD);
    KslArgBlock block{{7, reinterpret_cast<std::intptr_t>("value"), 3, 4, 0}};
    EXPECT_EQ(invoke_installed_fn(SM_LIST_FIELD, sm_find_function(SM_LIST_FIELD, "fieldnative"), 0, &block), 3);
    EXPECT_EQ(record(), "7|value|3|4|7");

    // A field function found among the prototyped functions goes through the prototype path.
    install(entry("clean(s,s,i)", SM_FUNC(three), SM_FN_EVAL_ARGS));
    // The arguments come from the call text and not from the block, so the result is the 5 written
    // there and not the block's field 7.
    EXPECT_EQ(invoke_installed_fn(SM_LIST_FIELD, sm_find_function(SM_LIST_FIELD, "clean x y 5"), 0, &block), 5);
    EXPECT_EQ(record(), "x|y|5");
}

TEST_F(Invoker, PrototypeArgumentsAsWordsOrEvaluated)
{
    // The option decides how an argument in parentheses is read: "clean" evaluates 1+1 to 2, while
    // "plain" passes the text "1+1". In the form without parentheses both take words. @NULL
    // becomes a null string or the integer 0, but only as the whole argument, since @NULL_x
    // arrives as an empty text.
    install(entry("clean(s,s,i)", SM_FUNC(three), SM_FN_EVAL_ARGS));
    install(entry("plain(s,s,i)", SM_FUNC(three)));
    install(entry("tens(i)", SM_FUNC(one_int)));
    struct Case {
        const char *call;
        int result;
        const char *recorded;
    } cases[] = {
        {"clean(,,)", 0, "||0"},
        {"clean(\"a\" ## \"b\", 1+1, 2*3)", 6, "ab|2|6"},
        {"clean(@NULL, @NULL_x, 4)", 4, "(null)||4"},
        {"clean(@NULL , 'q', @NULL)", 0, "(null)|q|0"},
        {"clean a b 7", 7, "a|b|7"},
        {"plain(1+1, 'x y', 3)", 3, "1+1|x y|3"},
        {"plain \"quoted \\\" word\" b '9'", 9, "quoted \" word|b|9"},
    };
    for (const Case &c : cases) {
        // Emptied for each row, so that a call which never reaches the function cannot pass on the
        // record of the row before.
        record().clear();
        SCOPED_TRACE(c.call);
        FuncEntry *e = sm_find_function(SM_LIST_CONTROL, c.call);
        EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, e, 0, c.call), c.result);
        EXPECT_EQ(record(), c.recorded);
    }
    // An integer argument is read up to the first character that is not a digit, so "12abc" is 12
    // and the result 120.
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "tens 12abc"), 0, ""), 120);
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "tens('4')"), 0, ""), 40);
}

TEST_F(Invoker, ResultOptions)
{
    install(entry("shout(s)", SM_FUNC(shout), SM_FN_STRING));
    install(entry("halve(i)", SM_FUNC(halve), SM_FN_DOUBLE));
    install(entry("quiet(i)", SM_FUNC(one_int), SM_FN_VOID));
    // The void option wins over the string one: the function's text is dropped and the caller gets
    // an empty string. In the same way "quiet 5" gives 0 where the function itself returns 50.
    install(entry("quiets(s)", SM_FUNC(shout), SM_FN_VOID | SM_FN_STRING));
    EXPECT_STREQ(invoke_installed_fn_str(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "shout hey"), 0, ""), "hey!");
    EXPECT_DOUBLE_EQ(invoke_installed_fn_dbl(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "halve 5"), 0, ""), 2.5);
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "quiet 5"), 0, ""), 0);
    EXPECT_STREQ(invoke_installed_fn_str(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "quiets hey"), 0, ""), "");
    EXPECT_DOUBLE_EQ(invoke_installed_fn_dbl(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "quiet 5"), 0, ""), 0.0);

    // Results reach KSL with their types.
    module("results", "proc run\ncall emit(shout(\"a\") ## \"/\" ## halve(3) ## \"/\" ## quiet(2))\n");
    ASSERT_EQ(make_public("results"), 0);
    EXPECT_EQ(sm_kslcall("run"), 0);
    EXPECT_EQ(ksl_test::joined(emitted()), "a!/1.5/0");
}

TEST_F(Invoker, ControlFunctionsGetTheirCallTextExpandedUnlessAsked)
{
    install(entry("ctl", SM_FUNC(control)), SM_LIST_CONTROL);
    module("setg", "global where = \"here\"\n");
    // Calling the module by its name runs its top-level statement, which creates the global that
    // the colon text refers to.
    EXPECT_EQ(sm_kslcall("setg"), 0);
    FuncEntry *e = sm_find_function(SM_LIST_CONTROL, "ctl :where");
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, e, 0, "ctl :where"), 17);
    EXPECT_EQ(record(), "ctl here");
    e = sm_find_function(SM_LIST_CONTROL, "ctl :where");
    // Set on the entry the lookup returned, and good for one call only: the invoker clears it
    // again, as the last check shows, so a caller that wants the raw text must set it before every
    // call.
    e->options |= SM_FN_NO_COLON;
    invoke_installed_fn(SM_LIST_CONTROL, e, 0, "ctl :where");
    EXPECT_EQ(record(), "ctl :where");
    EXPECT_EQ(e->options & SM_FN_NO_COLON, 0);
}

TEST_F(Invoker, UnresolvedEntriesReportTheFunction)
{
    // An entry without a function gives 0 and one message that names it. The entry with a bad
    // argument mask gives -1 and adds no message, so the count stays at 1.
    FuncEntry broken = entry("lost", nullptr);
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, &broken, 0, "lost"), 0);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], std::string(sm_msg_get(SM_NOFUNC)) + " (lost)");
    FuncEntry bad_mask = entry("odd(x)", SM_FUNC(one_int));
    bad_mask.argument_mask = SM_ARGMASK_BAD;
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, &bad_mask, 0, "odd 1"), -1);
    EXPECT_EQ(shown().size(), 1u);
    // The lookup's copy of an unresolved entry names the function alone afterwards.
    FuncEntry *found = sm_find_function(SM_LIST_CONTROL, "lost one two");
    found->language = 7; // neither native nor KSL
    EXPECT_EQ(invoke_installed_fn(SM_LIST_CONTROL, found, 0, "lost one two"), 0);
    // The call text "lost one two" has been cut down to the name, so the entry must not be used
    // afterwards to get the arguments back.
    EXPECT_STREQ(found->name, "lost");
}

std::string &driver_log() { static std::string log; return log; }

int *recording_driver(int operation, int, void *)
{
    static int answer;
    // Operations other than 9 and 10 are marked with "?", so an unexpected request to the driver
    // makes the comparison of the log fail.
    driver_log() += std::to_string(operation) + (operation == 9 || operation == 10 ? " " : "? ");
    // The answer is static because the caller gets a pointer to it.
    return &answer;
}

int logs_call(const char *) { driver_log() += "call "; return 1; }

TEST_F(Invoker, ARunningMenuIsPutAsideAroundTheCall)
{
    install(entry("logs", SM_FUNC(logs_call)), SM_LIST_CONTROL);
    // Driver and menu state are global. Both setters return the old value, which is kept here and
    // put back at the end.
    SmMenuDriver before = sm_menu_driver_set(recording_driver);
    int level = sm_menu_state_set(0);
    // Emptied only after the state is set, so the log holds just what the invocation asks for: 9
    // before the function and 10 after it.
    driver_log().clear();
    invoke_installed_fn(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "logs"), 0, "logs");
    EXPECT_EQ(driver_log(), "9 call 10 ");
    sm_menu_state_set(-1); // no menu showing: nothing asked of the driver
    driver_log().clear();
    invoke_installed_fn(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "logs"), 0, "logs");
    EXPECT_EQ(driver_log(), "call ");
    sm_menu_state_set(level);
    sm_menu_driver_set(before);
}

} // namespace
