// Native functions called from KSL: what their parameters receive, how they see the calling
// script's variables, the runtime's own functions reached by name, and colon expansion of
// values that name themselves.
#include <cstring>
#include <fstream>
#include <string>

#include "tests/ksl/ksl_support.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_fio.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_os.h"

namespace {

using ksl_test::KslTest;

std::string probed;
int probe(const char *first, const char *second)
{
    probed += std::string(first ? "text:" + std::string(first) : "null") + "," +
              (second ? "text:" + std::string(second) : "null") + ";";
    return 0;
}

// A file name written into a script text: its colons (a Windows drive) doubled, so that colon
// expansion leaves them as they are.
std::string in_script(const std::string &path)
{
    std::string out;
    for (char c : path)
        out += c == ':' ? std::string("::") : std::string(1, c);
    return out;
}

std::string raw_text;
int raw_control(const char *text)
{
    raw_text = text ? text : "(null)";
    return 42;
}

class NativeCalls : public KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        probed.clear();
        sm_install_lib_functions();
        install({"probe(s,s)", SM_FUNC(probe), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0});
    }
    int run(const std::string &body, const std::string &more = "")
    {
        static int serial = 0;
        std::string name = "native" + std::to_string(++serial);
        module(name, "proc main\n" + body + "\n" + more);
        EXPECT_EQ(sm_kslpublic(name.c_str()), 0);
        int result = sm_kslcall("main");
        sm_kslunload(name.c_str());
        return result;
    }
};

TEST_F(NativeCalls, AtNullReachesAStringParameterAsANullPointer)
{
    EXPECT_EQ(run("vars r\n"
                  "r = probe(@NULL, \"\")\n"
                  "call probe(\"a\", @NULL)\n"
                  "vars NULL = \"x\"\n"
                  "call probe(NULL, @NULL)"),
              0)
        << messages();
    EXPECT_EQ(probed, "null,text:;text:a,null;text:x,null;");
}

// A control function installed without a prototype is callable in an expression: it receives
// the text of its call and its integer result is the call's value.
TEST_F(NativeCalls, AFunctionWithoutPrototypeTakesTheTextOfItsCall)
{
    install({"rawfn", SM_FUNC(raw_control), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    EXPECT_EQ(run("vars x\nx = rawfn(1, 2) + 1\ncall emit(x)"), 0) << messages();
    EXPECT_EQ(out(), "43");
    EXPECT_EQ(raw_text, "rawfn(1, 2)");
    EXPECT_TRUE(ksl_test::shown().empty()) << messages();
}

// While a native function called from KSL runs, the frame does not count as running KSL: the
// function reaches no script variable, as every native function sees the screen's fields only.
TEST_F(NativeCalls, ANativeFunctionDoesNotSeeTheScriptsVariables)
{
    EXPECT_EQ(run("vars v = 1\n"
                  "vars r\n"
                  "r = sm_calc(0, 0, \"v = 5\")\n"
                  "call emit(r ## \",\" ## v)\n"
                  "call emit(sm_n_num_occurs(\"v\"))\n"
                  "call sm_calc(0, 0, \"v = 6\")\n"
                  "call emit(v)"),
              0)
        << messages();
    EXPECT_EQ(out(), "-1,1|-1|1");
}

TEST_F(NativeCalls, AValueThatRescansItselfStopsWithTheExpansionError)
{
    EXPECT_EQ(run("vars s = \"::*s\"\ncall emit(\"<:*s>\")\ncall emit(\"never\")"), -1);
    EXPECT_EQ(out(), "");
    ASSERT_EQ(ksl_test::shown().size(), 1u) << messages();
    EXPECT_NE(ksl_test::shown()[0].find(sm_msg_get(SM_FNUM)), std::string::npos) << messages();
    // A value naming another value is rescanned as before.
    ksl_test::shown().clear();
    EXPECT_EQ(run("vars a = \"::b\"\nvars b = \"B\"\ncall emit(\"<:*a>\")"), 0) << messages();
    EXPECT_EQ(out(), "<B>");
}

// A global array (the variables a native function reaches) keeps its lines through a file.
TEST_F(NativeCalls, AnArrayVariableGoesToAFileAndBack)
{
    const std::string file = in_script(dir_.file("lines.txt"));
    EXPECT_EQ(run("global lines(12)[5] = {\"first\", \"second line\", \"3\"}\n"
                  "call emit(sm_fio_a2f(\"" + file + "\", \"lines\"))\n"
                  "global lines(12)[5]\n"
                  "call emit(sm_fio_f2a(\"" + file + "\", \"lines\"))\n"
                  "call emit(lines[1] ## \"|\" ## lines[2] ## \"|\" ## lines[3] ## \"|\" ## lines[4])"),
              0)
        << messages();
    EXPECT_EQ(out(), "0|0|first|second line|3|");
}

// The runtime's own functions are reached from scripts by name.
TEST_F(NativeCalls, ScriptsReachTheRuntimesOwnFunctions)
{
    {
        std::ofstream out(dir_.file("made.txt"));
        out << "x\n";
    }
    const std::string made = in_script(dir_.file("made.txt"));
    module("helpers", "proc twice(n)\nreturn n * 2\n"
                      "string proc words\nreturn \"two words\"\n"
                      "double proc half(n)\nreturn n / 2\n");
    ASSERT_EQ(make_public("helpers"), 0);
    sm_ungetkey(XMIT);
    EXPECT_EQ(run("call emit(sm_file_exists(\"" + made + "\"))\n"
                  "call emit(sm_file_remove(\"" + made + "\"))\n"
                  "call emit(sm_file_exists(\"" + made + "\"))\n"
                  "vars name = sm_tmpnam()\n"
                  "call emit(sm_file_exists(name))\n"
                  "call sm_file_remove(name)\n"
                  "call emit(sm_getkey() == " + std::to_string(XMIT) + ")\n"
                  "call sm_ungetkey(65)\n"
                  "call emit(sm_getkey())\n"
                  "call emit(sm_kslcall(\"twice(21)\"))\n"
                  "call emit(sm_skslcall(\"words\"))\n"
                  "call emit(sm_dkslcall(\"half(5)\"))\n"
                  "call emit(sm_prop_name_to_id(\"no such property\"))"),
              0)
        << messages();
    EXPECT_EQ(out(), "1|0|0|1|1|65|42|two words|2.5|-1");
}

} // namespace
