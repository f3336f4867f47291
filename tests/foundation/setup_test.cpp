// Setup variables and setup files: the priority of the sources and the fill-only mode after a
// failed setup image, terminal-qualified values and asking for the terminal type, the option
// strings, the setup-file reader's refusals of foreign and damaged files, and the answers the
// operating-system layer gets from the setup.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"

namespace {

using test_support::TempDir;
using test_support::write_file;

std::map<std::string, std::string> environment;
char *test_getenv(const char *name)
{
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.data();
}

// The console: answers in order; none left means input has ended.
bool console_interactive = true;
std::deque<std::string> answers;
std::string console_output;
std::vector<int> quits;
int test_interactive() { return console_interactive ? 1 : 0; }
int test_read_line(char *buffer, int size)
{
    if (answers.empty())
        return -1;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", answers.front().c_str());
    answers.pop_front();
    return 0;
}
void test_write(const char *text) { console_output += text; }
void test_quit(int status) { quits.push_back(status); }
std::string error_output;
int record_error(const char *text, int) { error_output += text; return 0; }
const SmSetupConsole kTestConsole = {test_interactive, test_read_line, test_write, test_quit};

using test_support::compiled_setup;
using test_support::written_bytes;

std::string first(const char *value) { return value ? value : "(unset)"; }

class Setup : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm_setup_reset();
        environment.clear();
        answers.clear();
        console_output.clear();
        quits.clear();
        console_interactive = true;
        error_output.clear();
        previous_error_hook = sm_err_print_hook(record_error);
        sm_set_getenv_hook(test_getenv);
        sm_setup_set_console(&kTestConsole);
        sm_set_setup_var(SM_INI_SMBASE, dir.path().c_str());
    }
    void TearDown() override
    {
        sm_setup_reset();
        sm_set_getenv_hook(nullptr);
        sm_setup_set_console(nullptr);
        sm_option_reset_defaults();
        sm_err_print_hook(previous_error_hook);
    }
    TempDir dir;
    SmErrPrintHook previous_error_hook = nullptr;
};

TEST_F(Setup, LaterSourcesOverrideEarlierOnes)
{
    write_file(dir.file("first.bin"), compiled_setup("SMPATH = vars\nSMEDITOR = vars\nSMKEY = vars\n"
                                                 "SMVIDEO = vars\noption 3 = 7\n"
                                                 "SMSETUP = second.bin\n"));
    write_file(dir.file("second.bin"), compiled_setup("SMPATH = setup\nSMKEY = setup\n"
                                                  "SMVIDEO = setup\noption 3 = 9\n"));
    environment = {{"SMVARS", dir.file("first.bin")}, {"SMSETUP", dir.file("second.bin")},
                   {"SMPATH", "environment"}, {"SMVIDEO", "environment"}};
    sm_set_setup_var(SM_INI_SMPATH, "ini");

    EXPECT_EQ(sm_load_setup(nullptr), 0);
    EXPECT_EQ(first(sm_soption_value(SO_EDITOR)), "vars");
    EXPECT_EQ(first(sm_file_var_value(SI_KEY)), "setup");
    EXPECT_EQ(first(sm_file_var_value(SI_VIDEO)), "environment");
    EXPECT_EQ(first(sm_soption_value(SO_PATH)), "ini");
    EXPECT_EQ(sm_env_var_value(SM_INI_SMPATH), nullptr); // moved to its target
    EXPECT_EQ(sm_option(IN_BLOCK, SM_OPTION_QUERY), 9);
    EXPECT_EQ(first(sm_soption_value(SO_LDBLIBNAME)), "ldb.lib");
    EXPECT_STREQ(sm_os_setting(SM_OS_PATH), "ini");
    EXPECT_STREQ(sm_os_setting(SM_OS_BASE), dir.path().c_str());
}

TEST_F(Setup, AfterAFailedImageLaterSourcesOnlyFillUnsetValues)
{
    std::string image = compiled_setup("SMEDITOR = image\n");
    image[6] = 8; // major version 8 in the file header: the image fails to read
    write_file(dir.file("second.bin"), compiled_setup("SMPATH = setup\nSMKEY = setup\noption 3 = 9\n"
                                                  "option 4 = 0\n"));
    write_file(dir.file("first.bin"), compiled_setup("SMPATH = vars\noption 3 = 7\nSMSETUP = " +
                                                 dir.file("second.bin") + "\n"));
    // Out of override mode the SMSETUP file comes from the file variable, not the environment.
    environment = {{"SMVARS", dir.file("first.bin")}, {"SMSETUP", dir.file("missing.bin")},
                   {"SMKEY", "environment"}, {"SMEDITOR", "environment"}};
    sm_set_setup_var(SM_INI_SMPATH, "ini");

    EXPECT_EQ(sm_load_setup_image(image.data(), image.size()), 0);
    EXPECT_EQ(first(sm_soption_value(SO_PATH)), "vars");
    EXPECT_EQ(first(sm_file_var_value(SI_KEY)), "setup");
    EXPECT_EQ(first(sm_soption_value(SO_EDITOR)), "environment");
    EXPECT_EQ(sm_option(IN_BLOCK, SM_OPTION_QUERY), 7);
    EXPECT_EQ(sm_option(IN_WRAP, SM_OPTION_QUERY), 0);
    EXPECT_EQ(first(sm_env_var_value(SM_INI_SMPATH)), "ini"); // not taken: the slot was set
}

TEST_F(Setup, FirstFileDefaultsToConfigThenTheBaseDirectory)
{
    write_file(dir.file("smvars.bin"), compiled_setup("SMEDITOR = base\n"));
    EXPECT_EQ(sm_load_setup(nullptr), 0);
    EXPECT_EQ(first(sm_soption_value(SO_EDITOR)), "base");

    sm_setup_reset();
    sm_set_setup_var(SM_INI_SMBASE, dir.path().c_str());
    std::filesystem::create_directory(dir.file("config"));
    write_file(dir.file("config/smvars.bin"), compiled_setup("SMEDITOR = config\n"));
    EXPECT_EQ(sm_load_setup(nullptr), 0);
    EXPECT_EQ(first(sm_soption_value(SO_EDITOR)), "config");

    sm_setup_reset();
    sm_set_setup_var(SM_INI_SMBASE, (dir.path() + "/none").c_str());
    EXPECT_EQ(sm_load_setup(nullptr), -1);
}

TEST_F(Setup, ForeignAndDamagedSetupFilesAreRefusedWhole)
{
    std::string good = compiled_setup("SMEDITOR = edit\nSMKEY = keys\noption 3 = 40000\n"
                                  "option 4 = 65535\n");
    auto with_header = [](int version, int kind) {
        return written_bytes([&](KFILE *out) {
            SmSetupWriter *writer = sm_setupw_new();
            sm_setupw_header(writer, version, kind);
            sm_setupw_value(writer, 0, SO_EDITOR, "x\0", 3);
            int status = sm_setupw_write(writer, out);
            sm_setupw_free(writer);
            return status;
        });
    };
    // Layout: 12-byte file header; record 10 with two pairs (6 + 8 bytes); record 11 with one
    // pair at 26: header 26-31, pair 32-35, string area from 36.
    const size_t strings = 26;
    std::string offset_past = good;
    offset_past[strings + 8] = 0x40;
    std::string unterminated = good.substr(0, strings + 13); // the record ends inside "edit"
    unterminated[strings + 3] = 13;
    unterminated += std::string("\xff\x00\x00\x06\x00\x00", 6); // the end record
    std::string truncated = good.substr(0, strings + 10);
    std::string pairs_past = good;
    pairs_past[strings + 5] = 50; // 50 pairs in a record of one

    struct Case {
        const char *name;
        std::string bytes;
        int expected;
    } cases[] = {
        {"version 8", with_header(0x0800, KW_KIND_SETUP), -7},
        {"message file", with_header(KW_VERSION_WORD, KW_KIND_MESSAGES), -1},
        {"offset past record", offset_past, -5},
        {"list without end", unterminated, -5},
        {"truncated", truncated, -5},
        {"pairs past record", pairs_past, -5},
    };
    for (const Case &c : cases) {
        sm_setup_reset();
        sm_set_setup_var(SM_INI_SMBASE, dir.path().c_str());
        write_file(dir.file("smvars.bin"), c.bytes);
        EXPECT_EQ(sm_load_setup(nullptr), c.expected) << c.name;
        EXPECT_EQ(sm_soption_value(SO_EDITOR), nullptr) << c.name;
    }

    sm_setup_reset();
    sm_set_setup_var(SM_INI_SMBASE, dir.path().c_str());
    write_file(dir.file("smvars.bin"), good);
    ASSERT_EQ(sm_load_setup(nullptr), 0);
    EXPECT_EQ(first(sm_soption_value(SO_EDITOR)), "edit");
    EXPECT_EQ(sm_option(IN_BLOCK, SM_OPTION_QUERY), 40000); // unsigned 16-bit values
    EXPECT_EQ(sm_option(IN_WRAP, SM_OPTION_QUERY), 65535);

    // A second file that cannot be read is reported as the negated reader code.
    environment["SMSETUP"] = dir.file("bad.bin");
    write_file(dir.file("bad.bin"), with_header(0x0800, KW_KIND_SETUP));
    EXPECT_EQ(sm_load_setup(nullptr), 7);
    environment["SMSETUP"] = dir.file("missing.bin");
    EXPECT_EQ(sm_load_setup(nullptr), 1);
}

TEST_F(Setup, SetupFileSkipsOptionIndexesBeyondTheTable)
{
    std::string file = written_bytes([](KFILE *out) {
        SmSetupWriter *writer = sm_setupw_new();
        sm_setupw_option(writer, 92, 1);
        sm_setupw_option(writer, 91, 1);
        sm_setupw_value(writer, 1, 30, "x\0", 3);
        int status = sm_setupw_write(writer, out);
        sm_setupw_free(writer);
        return status;
    });
    write_file(dir.file("smvars.bin"), file);
    EXPECT_EQ(sm_load_setup(nullptr), 0);
    EXPECT_EQ(sm_option(91, SM_OPTION_QUERY), 1);
}

TEST_F(Setup, TerminalQualifiedValuesApplyOnTheirTerminals)
{
    const char value[] = "(vt100|ansi)first\0  second\0";
    const char any[] = "(xterm)x\0()  every\0";
    const char unclosed[] = "(vt100 broken\0";
    struct Case {
        const char *terminal;
        const char *value;
        const char *expected;
    } cases[] = {
        {"vt100", value, "first"}, {"ansi", value, "first"}, {"xterm", value, "second"},
        {"vt100", any, "every"},   {"xterm", any, "x"},      {"vt100", unclosed, nullptr},
        {"vt100", "", nullptr},
    };
    for (const Case &c : cases) {
        sm_term_name_set(c.terminal);
        const char *got = sm_setup_value(c.value, 1);
        EXPECT_EQ(first(got), first(c.expected)) << c.terminal << " " << c.value;
    }
}

TEST_F(Setup, TheTerminalTypeIsAskedOnlyWhereSomeoneCanAnswer)
{
    const char value[] = "(vt100)first\0";

    // No terminal: nothing is asked, nothing applies, and the program goes on.
    console_interactive = false;
    EXPECT_EQ(sm_setup_value(value, 0), nullptr);
    EXPECT_TRUE(quits.empty());
    EXPECT_EQ(console_output, "");
    EXPECT_EQ(error_output, "The terminal type is not known and there is no terminal to ask for it.");

    // Input that ends while asking: the same, not a successful exit.
    sm_setup_reset();
    console_interactive = true;
    EXPECT_EQ(sm_setup_value(value, 0), nullptr);
    EXPECT_TRUE(quits.empty());

    // A typed name that matches nothing is reported and asked again.
    sm_setup_reset();
    answers = {"wyse", "  vt100"};
    EXPECT_EQ(first(sm_setup_value(value, 0)), "first");
    EXPECT_STREQ(sm_term_name(), "vt100");
    EXPECT_NE(console_output.find("Unknown terminal type."), std::string::npos);

    // With types offered: an empty answer lists them, "q" ends the program with status 0.
    sm_setup_reset();
    console_output.clear();
    write_file(dir.file("rem.bin"), compiled_setup("SMREM = vt100|ansi\n"));
    environment["SMVARS"] = dir.file("rem.bin");
    sm_set_setup_var(SM_INI_SMBASE, dir.path().c_str());
    ASSERT_EQ(sm_load_setup(nullptr), 0);
    answers = {"", "q"};
    EXPECT_EQ(sm_setup_value(value, 0), nullptr);
    EXPECT_NE(console_output.find("vt100\nansi\n"), std::string::npos);
    EXPECT_EQ(quits, std::vector<int>{0});
}

// A terminal type the setup does not know is named before the question, which is plain text;
// without types to offer, an empty answer ends the program with a message and status 2.
TEST_F(Setup, AnUnknownTerminalIsNamedAndAnEmptyAnswerEndsWithWords)
{
    const char value[] = "(vt100)first\0";
    sm_term_name_set("dumb");
    answers = {""};
    EXPECT_EQ(sm_setup_value(value, 0), nullptr);
    EXPECT_EQ(console_output.rfind("The terminal type dumb is not known to the key and video files.\n", 0), 0u)
        << console_output;
    EXPECT_NE(console_output.find("No terminal type was given; the program ends.\n"), std::string::npos);
    EXPECT_EQ(console_output.find('\x1b'), std::string::npos);
    EXPECT_EQ(quits, std::vector<int>{2});
}

TEST_F(Setup, InitReportsAStartWithoutTerminal)
{
    console_interactive = false;
    write_file(dir.file("smvars.bin"), compiled_setup("SMFLIBS = (vt100)app.lib\n"));
    EXPECT_EQ(sm_setup_init(nullptr), SM_SETUP_NO_TERMINAL);
}

int opened_count;
std::vector<std::string> opened;
int record_open(const char *name)
{
    opened.push_back(name);
    return ++opened_count == 2 ? -4 : 0;
}

TEST_F(Setup, InitOpensLibrariesAndResolvesOptionStrings)
{
    environment["TERM"] = "xterm";
    const std::string source = "SMFLIBS = (xterm) a.lib | b.lib;c.lib\nSMFLIBS = (vt100)d.lib\n"
                               "SMFLIBS = e.lib\nSMEDITOR = (xterm)xed\nSMEDITOR = ed\n"
                               "SMPATH = (vt100)/vt\n";
    write_file(dir.file("smvars.bin"), compiled_setup(source));
    opened.clear();
    opened_count = 0;
    sm_setup_library_opener(record_open);
    EXPECT_EQ(sm_setup_init(nullptr), -6); // b.lib failed with -4, kept as -4 - 2
    EXPECT_EQ(opened, (std::vector<std::string>{"a.lib", "b.lib", "c.lib", "e.lib"}));

    sm_setup_reset();
    sm_set_setup_var(SM_INI_SMBASE, dir.path().c_str());
    opened_count = 10;
    EXPECT_EQ(sm_setup_init(nullptr), 0);
    EXPECT_STREQ(sm_term_name(), "xterm");
    EXPECT_EQ(first(sm_soption_value(SO_EDITOR)), "xed");
    EXPECT_EQ(sm_soption_value(SO_PATH), nullptr);
    EXPECT_EQ(sm_setup_init(nullptr), 0); // once per process
    sm_setup_library_opener(nullptr);
}

// The runtime's own setup keeps the behaviour options at their defaults for every application;
// the sample's own setup, read after it, turns on the message for refused characters.
TEST_F(Setup, TheShippedSetupKeepsTheDefaultsAndTheSampleChoosesItsOwn)
{
    const std::string build = VNT_TEST_BINARY_DIR;
    environment = {{"SMVARS", build + "/data/setup/smvars.bin"}};
    ASSERT_EQ(sm_load_setup(nullptr), 0) << error_output;
    EXPECT_EQ(sm_option(CHAR_VAL_OPT, SM_OPTION_QUERY), 0) << "a refused character only rings the bell";

    sm_setup_reset();
    sm_option_reset_defaults();
    environment["SMSETUP"] = build + "/data/sample/vnsetup.bin";
    ASSERT_EQ(sm_load_setup(nullptr), 0) << error_output;
    EXPECT_EQ(sm_option(CHAR_VAL_OPT, SM_OPTION_QUERY), 1);
}

// The setup answers the operating-system layer from the first value stored on, which may be one
// option set by a program that reads no setup: what it does not hold is answered as before, by
// the answer installed before it (a test's search path) or the environment.
const char *earlier_answer(int which) { return which == SM_OS_PATH ? "earlier/path" : nullptr; }

TEST_F(Setup, WhatTheSetupDoesNotHoldIsAnsweredAsBefore)
{
    test_support::EnvGuard environment_variables;
    environment_variables.set("SMPATH", "environment/path");
    struct Case {
        const char *what;
        SmOsSettingHook before;
        const char *unset_path;
    } cases[] = {
        {"an answer installed first", earlier_answer, "earlier/path"},
        {"the environment", nullptr, "environment/path"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_setup_reset(); // the setup's answer out, so that it goes in above the one below
        SmOsSettingHook outer = c.before ? sm_os_setting_hook(c.before) : nullptr;
        sm_soption(SO_JAVALIBRARY, "libjvm.so");
        EXPECT_EQ(first(sm_os_setting(SM_OS_PATH)), c.unset_path);
        sm_soption(SO_PATH, "setup/path");
        EXPECT_EQ(first(sm_os_setting(SM_OS_PATH)), "setup/path");
        sm_soption(SO_PATH, "");
        EXPECT_EQ(first(sm_os_setting(SM_OS_PATH)), c.unset_path);
        sm_setup_reset();
        if (c.before)
            sm_os_setting_hook(outer);
    }
}

TEST_F(Setup, OptionStringsAndTheIniTable)
{
    EXPECT_EQ(sm_soption(23, "x"), nullptr);
    EXPECT_EQ(sm_soption(-1, "x"), nullptr);
    EXPECT_STREQ(sm_soption(SO_EDITOR, "vi"), "");
    EXPECT_STREQ(sm_soption(SO_EDITOR, ""), "vi");
    EXPECT_EQ(sm_soption_value(SO_EDITOR), nullptr);
    EXPECT_STREQ(sm_soption(SO_LDBNAME, nullptr), "ldb");
    EXPECT_EQ(sm_set_setup_var(22, "x"), -1);
    EXPECT_EQ(sm_set_setup_var(SM_INI_SMUSER, "someone"), 0);
    EXPECT_STREQ(sm_env_var_value(SM_INI_SMUSER), "someone");
    EXPECT_STREQ(sm_os_setting(SM_OS_INI_USER), "someone");
    EXPECT_EQ(sm_env_var_value(-1), nullptr);

    char list[] = " a | b;;c ";
    std::vector<std::string> names;
    static std::vector<std::string> *seen;
    seen = &names;
    EXPECT_EQ(sm_each_in_list(list, [](const char *name) {
                  seen->push_back(name);
                  return 0;
              }),
              0);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_STREQ(list, " a | b;;c ");
}

} // namespace
