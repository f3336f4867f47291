// The application's installations, its key hook and its idle timers, and the small script
// functions: what is installed where and only once, which keys reach the key_intercept
// procedure and how, when the screen-lock and message timers fire, the environment and the
// application ini file with and without windir, help, and the utilities.
#include <cstring>
#include <string>
#include <vector>

#include "property/core/pr_shared.h"
#include "tests/app/app_support.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_startup.h"

namespace {

using app_test::AppTest;

// Call log shared by the tests below: the recorders append one text per call and a test clears it
// before each step, so what it holds afterwards comes from that step alone.
std::vector<std::string> &actions()
{
    static std::vector<std::string> list;
    return list;
}

// The memo that recorded_memo hands to the key hook. It is state for the whole file, so a test
// that changes it has to put "QUMAR" back, because another test counts on finding it.
const char *memo_text = "QUMAR";
const char *recorded_memo() { return memo_text; }
int record_window(const char *name)
{
    actions().push_back(std::string("window ") + name);
    return 0;
}
int record_call(const char *text)
{
    actions().push_back(std::string("call ") + text);
    return 0;
}

// Joins the log with "; " and gives "" when nothing was recorded. Comparing the whole text
// therefore also catches a second, unexpected call, not just a missing or wrong one.
std::string joined_actions()
{
    std::string out;
    for (const std::string &action : actions())
        out += (out.empty() ? "" : "; ") + action;
    return out;
}

// Passing no entries makes sm_install a query of the list. The count starts at -1, so a call that
// leaves it untouched cannot be mistaken for an empty list.
int count_of(int type)
{
    int count = -1;
    sm_install(type, nullptr, &count);
    return count;
}

TEST_F(AppTest, InstallsItsListsHooksAndTimersOnce)
{
    // The fixture's SetUp has already installed everything, so the counts below would grow if this
    // second call added entries again.
    app_install_functions(); // a second time: nothing more
    struct Case {
        int type;
        int count;
        const char *first_name;
    } cases[] = {
        {SM_LIST_SCREEN, 1, "sdummy"}, {SM_LIST_GROUP, 1, "gdummy"},  {SM_LIST_FIELD, 1, "fdummy"},
        {SM_LIST_TAB_CARD, 1, "cddummy"}, {SM_LIST_GRID, 1, "grdummy"}, {SM_LIST_CONTROL, 1, "cdummy"},
        {SM_LIST_TIMER, 2, "m"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        int count = -1;
        FuncEntry *entries = sm_install(c.type, nullptr, &count);
        // Stops the test on a wrong count before an entry is read. It also makes it certain that
        // the timer list has two entries when timers[1] is read after the loop.
        ASSERT_EQ(count, c.count);
        EXPECT_STREQ(entries[0].name, c.first_name);
    }
    int timer_count = -1;
    FuncEntry *timers = sm_install(SM_LIST_TIMER, nullptr, &timer_count);
    EXPECT_EQ(timers[0].interval, 1);
    EXPECT_EQ(timers[1].interval, 1);
    // "emit(s)" of the fixture, then the application's 17.
    EXPECT_EQ(count_of(SM_LIST_PROTO), 18);
    EXPECT_EQ(sm_hook_function(SM_HOOK_KEY_CHANGE), SM_FUNC(key_intercept_hook));
    EXPECT_NE(sm_hook_function(SM_HOOK_SCREEN_DEFAULT), nullptr);
}

// Scripts reach the functions by their prototypes, with their argument and result kinds.
TEST_F(AppTest, ScriptsCallTheFunctionsByTheirPrototypes)
{
    test_support::EnvGuard env;
    env.set("APP_TEST_VALUE", "hello");
    // Each emit adds one part to out(), parted by "|". The script joins several results in one
    // emit with "/" between them, so an empty or zero result still shows in its place.
    module("uses", "proc run\n"
                   "call emit(int_to_ascii(65) ## int_to_ascii(322))\n"
                   "call emit(modulus(-7, 3) ## \"/\" ## modulus(7, 0) ## \"/\" ## pdummy(5))\n"
                   "call emit(getEnvVar(\"APP_TEST_VALUE\") ## \"/\" ## getEnvVar(\"APP_TEST_NONE\") ## \"/\")\n"
                   "call emit(get_current_key())\n");
    ASSERT_EQ(make_public("uses"), 0);
    // Has to come before the script runs: get_current_key reports the key last given to the hook,
    // and the script's last emit expects HOME.
    key_intercept_hook(HOME);
    EXPECT_EQ(sm_kslcall("run"), 0);
    // 65 gives "A", and 322 gives "B" because only its low byte counts (322 - 256 = 66). The
    // remainder takes the dividend's sign, so -7 by 3 is -1, and a divisor of 0 gives 0. The unset
    // variable reads as empty, which leaves the two slashes after "hello" side by side.
    EXPECT_EQ(out(), "AB|-1/0/0|hello//|" + std::to_string(HOME));
}

TEST_F(AppTest, TheKeyHookFeedsTheMarkedWidgetsKeysToKeyIntercept)
{
    // Starts from the services in use and replaces just two, so the others stay as they are. The
    // fixture's TearDown calls this with null again after the test.
    AppScreenServices services = app_screen_services(nullptr);
    services.current_widget_memo = recorded_memo;
    services.ksl_call = record_call;
    app_screen_services(&services);
    // The first argument is 1 for a typed character and 0 for a key passed by its decimal code.
    // The third is 2 for a lower-case letter, whose capital follows, and 0 otherwise: 'a' gives 2
    // and 'A', 'Z' gives 0 and 'Z'. Colon, backslash and both quotes get a backslash in the call
    // text, the percent sign does not. HOME and XMIT cause no call even on a marked widget, and
    // "QUMARX" shows that the mark must match as a whole.
    struct Case {
        const char *memo;
        int key;
        int answer;
        const char *called; // the call text run ("" when none)
    } cases[] = {
        {"QUMAR", 'a', 'a', "key_intercept(1, 'a', 2, 'A')"},
        {"QUMAR", 'Z', 'Z', "key_intercept(1, 'Z', 0, 'Z')"},
        {"QUMAR", '7', '7', "key_intercept(1, '7', 0, '7')"},
        {"QUMAR", ':', ':', "key_intercept(1, '\\:', 0, '\\:')"},
        {"QUMAR", '\\', '\\', "key_intercept(1, '\\\\', 0, '\\\\')"},
        {"QUMAR", ' ', ' ', "key_intercept(1, ' ', 0, ' ')"},
        {"QUMAR", BKSP, BKSP, "key_intercept(0, '264', 0, ' ')"},
        {"QUMAR", LARR, LARR, "key_intercept(0, '280', 0, ' ')"},
        {"QUMAR", RARR, RARR, "key_intercept(0, '281', 0, ' ')"},
        {"QUMAR", DARR, DARR, "key_intercept(0, '282', 0, ' ')"},
        {"QUMAR", UARR, UARR, "key_intercept(0, '283', 0, ' ')"},
        {"QUMAR", HOME, HOME, ""},
        {"QUMAR", XMIT, XMIT, ""},
        {"QUMAR", '\'', '\'', "key_intercept(1, '\\'', 0, '\\'')"},
        {"QUMAR", '%', '%', "key_intercept(1, '%', 0, '%')"},
        {"QUMAR", '"', '"', "key_intercept(1, '\\\"', 0, '\\\"')"},
        {"OTHER", '\'', '\'', ""},
        {"OTHER", '%', '%', ""},
        {"OTHER", '"', '"', ""},
        {"OTHER", 'a', 'a', ""},
        {"QUMARX", 'a', 'a', ""},
        {"OTHER", BKSP, BKSP, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.memo) + " " + std::to_string(c.key));
        actions().clear();
        memo_text = c.memo;
        EXPECT_EQ(key_intercept_hook(c.key), c.answer);
        // The key is remembered for every row, also where the widget is unmarked and no call is
        // made.
        EXPECT_EQ(get_current_key(), c.key);
        EXPECT_EQ(joined_actions(), *c.called ? std::string("call ") + c.called : "");
    }
    memo_text = "QUMAR";
}

// The mark is read from the current widget of the current screen.
TEST_F(AppTest, TheKeyHookReadsTheMarkOfTheCurrentWidget)
{
    // current_widget_memo is left alone here, so the hook finds the mark through the real screen
    // and property code instead of recorded_memo.
    AppScreenServices services = app_screen_services(nullptr);
    services.ksl_call = record_call;
    app_screen_services(&services);
    ASSERT_EQ(pr_builtin_install(), 0); // the property handlers, as start-up installs them
    int names_id = sm_prop_id("names");
    ASSERT_GT(names_id, 0);
    ASSERT_GE(sm_prop_set_str(names_id, PR_MEMO1, "QUMAR"), 0);
    // Field 1 is the first occurrence of "names", which gets the mark above. Field 9 is the first
    // timer field and has none.
    struct Case {
        int current_field; // 0: no current field
        const char *called;
    } cases[] = {
        {0, ""},
        {1, "call key_intercept(1, 'x', 2, 'X')"},
        {9, ""}, // a widget without the mark
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current_field);
        // Field numbers start at 1 and the elements array at 0. Null stands for a screen without a
        // current field.
        screen_->current_element = c.current_field ? screen_->elements[c.current_field - 1] : nullptr;
        actions().clear();
        EXPECT_EQ(key_intercept_hook('x'), 'x');
        EXPECT_EQ(joined_actions(), c.called);
    }
    screen_->current_element = nullptr;
}

// Through the script engine the typed character arrives as itself, colon, backslash, quotes and
// percent sign too.
TEST_F(AppTest, KeyInterceptReceivesTheTypedCharacterIntact)
{
    module("keys", "proc key_intercept(kind, ch, lower, up)\n"
                   "call emit(kind ## \"[\" ## ch ## \"]\" ## lower ## \"[\" ## up ## \"]\")\n");
    ASSERT_EQ(make_public("keys"), 0);
    // ksl_call is not replaced, so the script engine parses the call text itself. This proves that
    // the backslashes added by the hook are taken off again before the procedure sees the
    // character.
    AppScreenServices services = app_screen_services(nullptr);
    services.current_widget_memo = recorded_memo;
    app_screen_services(&services);
    // The int{} wrappers give the list one element type; character literals mixed with int key
    // codes would not deduce.
    for (int key : {int{'a'}, int{':'}, int{'\\'}, int{'q'}, int{BKSP}, int{'\''}, int{'"'}, int{'%'}})
        EXPECT_EQ(key_intercept_hook(key), key);
    // For BKSP the blank sent as the last argument shows up as empty between the brackets.
    EXPECT_EQ(out(), "1[a]2[A]|1[:]0[:]|1[\\]0[\\]|1[q]2[Q]|0[264]0[]|1[']0[']|1[\"]0[\"]|1[%]0[%]");
    EXPECT_EQ(messages(), "");
}

// Event strings: '0' a minute passed, '1' input arrived, 'L' the interval is lowered to 2.
// The expected string marks each event with 'F' when the timer fired, '.' when not.
TEST_F(AppTest, IdleTimersFireWhenTheirCountReachesTheInterval)
{
    AppScreenServices services = app_screen_services(nullptr);
    services.open_window = record_window;
    services.ksl_call = record_call;
    app_screen_services(&services);
    // The count must equal the interval, not merely reach or pass it. In the "lowered" row three
    // idle minutes pass before the interval drops to 2, so counts 4, 5 and 6 do not fire; input
    // sets the count to 0 and the second idle minute after it fires. Firing also restarts the
    // count, as the first row shows with fires at minutes 5 and 10.
    struct Case {
        const char *what;
        const char *flag;
        const char *interval;
        const char *events;
        const char *fired;
    } cases[] = {
        {"five idle minutes, twice", "Y", "5", "0000000000", "....F....F"},
        {"input starts the count again", "Y", "3", "001000100", ".....F..."},
        {"input right after firing", "Y", "2", "0010", ".F.."},
        {"flag N switches it off", "No", "2", "0000", "...."},
        {"interval 0 switches it off", "Y", "0", "0000", "...."},
        {"an interval that is no number", "Y", "x5", "000000", "......"},
        {"lowered below the count: only after input", "Y", "5", "000L0001000", "........F."},
        {"empty flag counts as on", "", "1", "000", "FFF"},
    };
    // Both timers run through the same cases, each with its own pair of fields and its own action.
    struct Timer {
        int (*function)(int);
        const char *flag_field;
        const char *interval_field;
        const char *action;
    } timers[] = {
        {timeout_lock_timer, "global_timeout_flag", "global_timeout_interval", "window &&kvn_screen_locked"},
        {message_check_timer, "global_timeout_messages_flag", "global_timeout_messages_interva",
         "call check_for_messages"},
    };
    for (const Timer &timer : timers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(timer.action) + ": " + c.what);
            // Without this the idle count left by the previous case would carry over and shift the
            // minute at which the next one fires.
            app_key_timers_reset();
            ASSERT_EQ(sm_n_putfield(timer.flag_field, c.flag), 0);
            ASSERT_EQ(sm_n_putfield(timer.interval_field, c.interval), 0);
            std::string fired;
            for (const char *e = c.events; *e; e++) {
                // Lowering the interval is not a timer call and adds no mark, so for that row the
                // expected string is one shorter than the events.
                if (*e == 'L') {
                    sm_n_putfield(timer.interval_field, "2");
                    continue;
                }
                actions().clear();
                // The event digit becomes the argument, 0 or 1. The timer returns 0 whether or not
                // it fires, so firing can be told only from the log.
                EXPECT_EQ(timer.function(*e - '0'), 0);
                if (!actions().empty()) {
                    EXPECT_EQ(joined_actions(), timer.action);
                }
                fired += actions().empty() ? '.' : 'F';
            }
            EXPECT_EQ(fired, c.fired);
        }
        // The last case leaves the flag empty, which counts as on.
        sm_n_putfield(timer.flag_field, "N");
    }
}

// windir names the ini file's folder; without it the runtime's own ini file's folder; with
// neither, a message and "(ERROR)" (setIniVar: 0), and the program goes on.
TEST_F(AppTest, IniFunctionsFindTheApplicationIniFile)
{
    test_support::EnvGuard env;
    test_support::TempDir windir, runtime;
    // Both folders get a file of the same name with different values for Scans, so the value
    // returned tells which one was read.
    test_support::write_file(windir.file("TOVRA.ini"), "[Paths]\nScans=C:\\scans\nEmpty=\n");
    test_support::write_file(runtime.file("vanr4w32.ini"), "[Vantorell Options]\n");
    test_support::write_file(runtime.file("TOVRA.ini"), "[Paths]\nScans=/srv/scans\n");
    const std::string runtime_ini = runtime.file("vanr4w32.ini");
    // The table keeps bare pointers, so these strings must outlive the loop.
    const std::string windir_path = windir.path();
    const std::string missing_ini = runtime.file("none.ini");
    const char *const kNoWindir = "Error: windir environment variable not defined. Please define it and start again.";
    // In the "neither" row the named runtime file does not exist, although the application's ini
    // file lies in that same folder. The folder therefore counts only when the runtime's own file
    // is there. A missing key gives "(ERROR)" without a message, an empty one gives "".
    struct Case {
        const char *what;
        const char *windir;
        const char *runtime_ini;
        const char *key;
        const char *value;
        const char *message;
    } cases[] = {
        {"a key", windir_path.c_str(), runtime_ini.c_str(), "Scans", "C:\\scans", ""},
        {"a missing key", windir_path.c_str(), runtime_ini.c_str(), "Nothing", "(ERROR)", ""},
        {"an empty key", windir_path.c_str(), runtime_ini.c_str(), "Empty", "", ""},
        {"beside the runtime's ini file", nullptr, runtime_ini.c_str(), "Scans", "/srv/scans", ""},
        {"empty windir", "", runtime_ini.c_str(), "Scans", "/srv/scans", ""},
        {"neither", nullptr, missing_ini.c_str(), "Scans", "(ERROR)", kNoWindir},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ksl_test::shown().clear();
        env.set("windir", c.windir);
        sm_set_ini_file_name(c.runtime_ini);
        EXPECT_STREQ(getIniVar("Paths", c.key), c.value);
        EXPECT_EQ(messages(), c.message);
    }
    ksl_test::shown().clear();
    // Relies on the "neither" row being the last: windir is still unset and the runtime's file
    // still missing.
    EXPECT_EQ(setIniVar("Paths", "Scans", "x"), 0);
    EXPECT_EQ(messages(), kNoWindir);

    env.set("windir", windir.path().c_str());
    EXPECT_NE(setIniVar("Paths", "Added", "new value"), 0);
    EXPECT_STREQ(getIniVar("Paths", "Added"), "new value");
    // Adding a key must leave its neighbours in the section as they were.
    EXPECT_STREQ(getIniVar("Paths", "Scans"), "C:\\scans");
    sm_set_ini_file_name(nullptr);
}

std::vector<std::string> &help_opened()
{
    static std::vector<std::string> list;
    return list;
}
int record_help(const char *file, int context)
{
    help_opened().push_back(std::string(file) + "@" + std::to_string(context));
    return 0;
}

// A recording viewer takes the place of the real one, so no help window is needed. The previous
// viewer is kept and put back at the end.
TEST_F(AppTest, HelpOpensTheIniFilesHelpFileAtTheContext)
{
    test_support::EnvGuard env;
    test_support::TempDir windir;
    env.set("windir", windir.path().c_str());
    AppHelpViewer previous = app_set_help_viewer(record_help);
    // A context that is not a number opens the file at 0. An empty HelpFile and a missing section
    // are treated alike: the message is shown and nothing is opened.
    struct Case {
        const char *ini;
        const char *context;
        const char *opened;
        const char *message;
    } cases[] = {
        {"[Vantorell Help]\nHelpFile=tovra.hlp\n", "0", "tovra.hlp@0", ""},
        {"[Vantorell Help]\nHelpFile=tovra.hlp\n", "1234", "tovra.hlp@1234", ""},
        {"[Vantorell Help]\nHelpFile=tovra.hlp\n", "contents", "tovra.hlp@0", ""},
        {"[Vantorell Help]\nHelpFile=\n", "5", "", "Couldn't get HelpFile from ini file"},
        {"[Other]\nHelpFile=x.hlp\n", "5", "", "Couldn't get HelpFile from ini file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        // The file is rewritten for each row, so the help call has to read the current contents
        // each time.
        test_support::write_file(windir.file("TOVRA.ini"), c.ini);
        help_opened().clear();
        ksl_test::shown().clear();
        // The result is "" on success and failure alike; the outcome shows only in the viewer's
        // log and the messages.
        EXPECT_STREQ(kvn_WinHelp(c.context), "");
        EXPECT_EQ(help_opened().empty() ? std::string() : help_opened()[0], c.opened);
        EXPECT_EQ(messages(), c.message);
    }
    app_set_help_viewer(previous);
}

} // namespace
