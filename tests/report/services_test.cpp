// How the report writer reaches the rest of the runtime: calls of scripts and installed
// functions, colon expansion, statements through the database-interface hook, the transaction
// manager's script functions, stepwise bundles, report screens on the window stack and the
// interaction loop.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "manager/term/sm_keys.h"
#include "report/services/rw_services.h"
#include "screen/objects/obj_build.h"
#include "tests/report/report_support.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_screen_event.h"

namespace rw_test {
namespace {

// Swaps the callbacks the runtime would reach for small functions that append what they were given
// to one shared list, then calls the services and compares the return value, the list and the last
// message shown. The list lives as long as the process, so the fixture empties it before each
// test, and tests clear it again between phases that are compared exactly. Several tests first
// call a service with nothing installed to see its failure answer, then install the callback and
// repeat, so the order of the blocks inside a test matters.
std::vector<std::string> &calls()
{
    static std::vector<std::string> list;
    return list;
}

// Returns 2 so that a result handed through can be told from the 0 of an empty name and the -1 of
// a name not installed. The data must be a C string and not null, as it is appended without a
// check.
int named_filter(int operation, void *data)
{
    calls().push_back("filter " + std::to_string(operation) + " " + static_cast<const char *>(data));
    return 2;
}

// Gives the same 7 as the script procedure "seven", so the return value can't show which of the
// two ran; the recorded line can.
int control_seven(const char *text)
{
    calls().push_back(std::string("control ") + text);
    return 7;
}

// The hook's answer to request 4, the check made before a statement runs. The tests let a
// statement go on with -3 or 0 and stop it with 53256. It is a global, so a test that changes it
// has to put -3 back.
int db_answer_to_check = -3;
int db_hook(int request, long, void *data)
{
    if (!data)
        return 0; // a request without a statement (a screen being saved)
    calls().push_back(std::to_string(request) + ":" + static_cast<const char *>(data));
    // Answered before the search for "fail", so "select fail" passes its check with -3 and gets
    // its 9 only when the statement itself arrives as request 1.
    if (request == 4)
        return db_answer_to_check;
    return std::string(static_cast<const char *>(data)).find("fail") != std::string::npos ? 9 : 0;
}

int tm_command(const char *text)
{
    calls().push_back(std::string("tm ") + text);
    return 0;
}

int tm_inquire(int item)
{
    calls().push_back("inquire " + std::to_string(item));
    return 4;
}

// Any screen event that gets through adds an "event" line, which breaks the exact comparison made
// after a report screen is opened without events.
int screen_events(int operation, int, int, int, void *)
{
    calls().push_back("event " + std::to_string(operation));
    return 0;
}

int pi_requests(int request, long, void *data)
{
    // The form request reads a word (0 marks the next form as no dialog); the placement a screen.
    if (request == PI_CTL_NEXT_FORM_NOT_DIALOG)
        calls().push_back(std::to_string(request) + (data ? " word " + std::to_string(*static_cast<int *>(data)) : " none"));
    if (request == PI_CTL_PLACEMENT_MARK)
        calls().push_back(std::to_string(request) + (data ? " screen" : " none"));
    // Other requests are answered with 0 and left out of the list, so the expected lists hold just
    // the form and placement requests.
    return 0;
}

// Calls the tick from a control string's function, that is, while the interaction loop is busy
// with a key, and records the answer: -1 there, against 0 when the test calls the tick directly
// with no loop running.
int tick_inside(const char *)
{
    calls().push_back("tick " + std::to_string(rw_interaction_tick(0)));
    return 0;
}

// Does no work: it only has to be an entry in the timer list, so that a test can see the list come
// back unchanged after a loop.
int timer(int) { return 0; }

int key_ran(const char *)
{
    calls().push_back("ran");
    return 0;
}

class RwServices : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // Modules are written to this directory and then loaded by their bare names, so the path
        // has to be set before the first load.
        settings_.set(SM_OS_PATH, dir_.path());
        calls().clear();
    }
    // The fixture's own leftovers go first, while the runtime set up by the base class is still
    // there to unload modules and free bundles.
    void TearDown() override
    {
        for (const std::string &name : modules_)
            sm_kslunload(name.c_str());
        sm_screen_event_hook = nullptr;
        bundle_free_all();
        ReportTest::TearDown();
    }
    void module(const std::string &name, const std::string &text)
    {
        test_support::write_file(dir_.file(name + ".ksl"), text);
        ASSERT_EQ(sm_kslpublic(name.c_str()), 0);
        // Reached only when the load succeeded, so TearDown unloads just what was loaded. The
        // assertion above leaves this helper, not the test that called it.
        modules_.push_back(name);
    }
    static void install(FuncEntry entry, int list)
    {
        // The count is passed by address, so it needs a variable.
        int count = 1;
        sm_install(list, &entry, &count);
    }
    // With no message shown this gives an empty text, since back() on an empty container is
    // undefined.
    std::string last_message() const { return shown().empty() ? "" : shown().back().text; }
    // A report screen: a name field of three occurrences and a label.
    void report_screen(const char *name)
    {
        SmScreen *s = screen_new(nullptr, 6, 30);
        ASSERT_EQ(screen_elements_reserve(s, 3), 0);
        SmWidget *field = widget_new(s, 1, 3, 1, 1, 1, 0, 10, WT_FIELD);
        // Colon expansion and the bundle test both find the field by this name.
        edit_set_str(field, 1, "who");
        label_insert(s, 0, 0, name, 7);
        // Registered under its name, the screen can be opened by that name later without a screen
        // file.
        register_screen(name, s);
    }

    test_support::TempDir dir_;
    test_support::Settings settings_;
    std::vector<std::string> modules_;
};

TEST_F(RwServices, CallsOfScriptsAndInstalledFunctions)
{
    module("rwcalls", "string proc text_back\nreturn \"words\"\nproc seven\nreturn 7\n");
    EXPECT_EQ(rw_call_ksl("text_back"), 0) << "a text is no status";
    EXPECT_EQ(rw_call_ksl("seven"), 7);
    EXPECT_EQ(rw_call_ksl(""), 0);
    EXPECT_TRUE(shown().empty()) << shown()[0].text;
    EXPECT_EQ(rw_call_ksl("nosuch()"), -1);
    EXPECT_EQ(lines_of(last_message()).back(), "Message: Error occurred in function call.");

    install({"check_row", SM_FUNC(control_seven), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    EXPECT_EQ(rw_call_function("check_row"), 7);
    EXPECT_EQ(rw_call_function("seven"), 7) << "no installed function: the procedure";
    // A single entry proves that the second 7 came from the script procedure and not from the
    // installed function.
    EXPECT_EQ(calls(), (std::vector<std::string>{"control check_row"}));

    shown().clear();
    EXPECT_EQ(rw_call_named("nosuch_filter", 1, nullptr), -1);
    EXPECT_EQ(lines_of(last_message()),
              (std::vector<std::string>{"Report Execution", "nosuch_filter", "Message: Function not installed."}));
    install({"out_filter", SM_FUNC(named_filter), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    // A writable array, because the data parameter is a plain void pointer and a string literal is
    // const.
    char line[] = "a line";
    EXPECT_EQ(rw_call_named("out_filter", 3, line), 2);
    EXPECT_EQ(calls().back(), "filter 3 a line");
    EXPECT_EQ(rw_call_named("", 3, line), 0);
}

TEST_F(RwServices, ColonExpansionAndFileNames)
{
    report_screen("rwcolon");
    ASSERT_EQ(sm_r_window("rwcolon", 0, 0), 0);
    ASSERT_EQ(sm_n_putfield("who", "O'Brien"), 0);
    // A marker that is never dereferenced. It shows whether a call writes the slot: text with
    // nothing to expand must replace it with null, while a null text must leave it as it is.
    char *result = reinterpret_cast<char *>(1);
    EXPECT_EQ(rw_colon_expand("select * from t", &result), 0);
    EXPECT_EQ(result, nullptr) << "nothing to expand: the text itself is used";
    EXPECT_EQ(rw_colon_expand("name = ':who'", &result), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "name = 'O'Brien'");
    // An expanded text is allocated for the caller, who frees it with sm_ffree.
    sm_ffree(result);
    result = reinterpret_cast<char *>(1);
    EXPECT_EQ(rw_colon_expand(nullptr, &result), 0);
    EXPECT_EQ(result, reinterpret_cast<char *>(1)) << "a null text leaves the slot alone";
    EXPECT_EQ(rw_colon_expand("x", nullptr), -1);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(rw_colon_expand("where id = :nosuch", &result), -1);
    // The slot held the marker before the failing call, so null here means the failure cleared it
    // and there is nothing to free.
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(lines_of(last_message()),
              (std::vector<std::string>{"Report Execution", "where id = :nosuch", "Message: Colon expansion error."}));

    char *name = rw_file_with_ext("printer", "bin");
    EXPECT_STREQ(name, "printer.bin");
    sm_ffree(name);
    name = rw_file_with_ext("laser.dev", "bin");
    EXPECT_STREQ(name, "laser.dev") << "a name with an extension keeps it";
    sm_ffree(name);
}

TEST_F(RwServices, StatementsGoThroughTheDatabaseHookAfterItsCheck)
{
    EXPECT_EQ(rw_dbms_exec("declare c cursor for select 1"), -1);
    EXPECT_EQ(lines_of(last_message()).back(), "Message: DBi not installed.");
    EXPECT_EQ(rw_sql_exec("select 1"), -1);
    EXPECT_EQ(lines_of(last_message()).back(), "Message: DBi not installed.") << "no bad query without a hook";

    sm_set_db_hook(db_hook);
    shown().clear();
    EXPECT_EQ(rw_dbms_exec("with cursor c execute"), 0);
    // The statement reaches the hook twice, first as request 4 for the check and then as request
    // 0. A statement given to rw_sql_exec runs as request 1 instead.
    EXPECT_EQ(calls(), (std::vector<std::string>{"4:with cursor c execute", "0:with cursor c execute"}));
    calls().clear();
    db_answer_to_check = 0;
    EXPECT_EQ(rw_sql_exec("select 2"), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"4:select 2", "1:select 2"}));
    EXPECT_TRUE(shown().empty());
    // A check that refuses is the failure; the statement does not run.
    calls().clear();
    db_answer_to_check = 53256;
    // The refusing answer comes back unchanged as the result, not turned into -1.
    EXPECT_EQ(rw_dbms_exec("continue"), 53256);
    EXPECT_EQ(calls(), (std::vector<std::string>{"4:continue"}));
    db_answer_to_check = -3;
    EXPECT_EQ(rw_sql_exec("select fail"), 9);
    EXPECT_EQ(lines_of(last_message()),
              (std::vector<std::string>{"Report Execution", "Detail statement: select fail", "Message: Bad query."}));
    db_answer_to_check = -3;
}

TEST_F(RwServices, TheTransactionManagerByItsScriptFunctions)
{
    EXPECT_EQ(rw_tm_command("START _RWT_0 patients"), -1);
    EXPECT_EQ(lines_of(last_message())[1], "sm_tm_command");
    // Without the installed function the row query answers 0, where the command above answers -1;
    // both show a message whose second line names the function that could not be called.
    EXPECT_EQ(rw_tm_rows(), 0);
    EXPECT_EQ(lines_of(last_message())[1], "sm_tm_inquire");
    install({"sm_tm_command(s)", SM_FUNC(tm_command), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0}, SM_LIST_PROTO);
    install({"sm_tm_inquire(i)", SM_FUNC(tm_inquire), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0}, SM_LIST_PROTO);
    EXPECT_EQ(rw_tm_command("VIEW"), 0);
    // The inquiry answers 4, yet the result expected is 1, so the number is not handed through as
    // it is.
    EXPECT_EQ(rw_tm_rows(), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"tm VIEW", "inquire 17"}));
}

TEST_F(RwServices, BundlesAreReceivedRowByRow)
{
    report_screen("rwbundle");
    ASSERT_EQ(sm_r_window("rwbundle", 0, 0), 0);
    ASSERT_EQ(sm_send("BUNDLE \"rows\" DATA \"Ann\""), 0);
    // Start ties the bundle to the target field; each next then moves one row into it. With the
    // single row "Ann" the first next gives 0 and fills occurrence 1, and the second gives 3.
    EXPECT_EQ(rw_bundle_start("rows", "who"), 0);
    EXPECT_EQ(rw_bundle_next("rows"), 0);
    EXPECT_STREQ(sm_o_fptr(1, 1), "Ann");
    EXPECT_EQ(rw_bundle_next("rows"), 3) << "exhausted";
    // Finish reports the 3 of the exhausted bundle and also frees it, which is why the second
    // finish finds nothing and gives -1.
    EXPECT_EQ(rw_bundle_finish("rows"), 3);
    EXPECT_EQ(sm_is_bundle("rows"), 0) << "the bundle is freed";
    EXPECT_EQ(rw_bundle_finish("rows"), -1);
    EXPECT_EQ(rw_bundle_next("rows"), 3) << "a bundle that is gone has no rows";
    EXPECT_TRUE(shown().empty());
    // The first bundle was freed by finish, so a new one is sent. It is never finished here;
    // TearDown frees it.
    ASSERT_EQ(sm_send("BUNDLE \"rows\" DATA \"Bob\""), 0);
    EXPECT_EQ(rw_bundle_start("rows", "nosuch"), -1) << "a target that is not there";
    EXPECT_EQ(lines_of(last_message()).back(), "Message: Bad bundle.");
}

TEST_F(RwServices, ReportScreensOpenHiddenAndStepOffTheWindowStack)
{
    report_screen("rwbase");
    report_screen("rwreport");
    ASSERT_EQ(sm_r_window("rwbase", 0, 0), 0);
    // Hooked up only after the base window is open, so the list holds nothing from that opening.
    sm_screen_event_hook = screen_events;
    pi_set_control_hook(pi_requests);

    EXPECT_EQ(rw_report_screen_open("rwreport", RW_OPEN_NO_TM_EVENTS | RW_OPEN_MARK_PLACEMENT), 0);
    ASSERT_STREQ(sm_cur_screen->name, "rwreport");
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, PR_HIDDEN), 1) << "hidden unless asked to show";
    EXPECT_EQ(calls(), (std::vector<std::string>{"784 word 0", "784 word 1", "790 screen"}))
        << "no screen events; a form that is no dialog, its placement marked";
    EXPECT_EQ(sm_screen_event_hook, screen_events) << "put back";

    calls().clear();
    // Popping takes the screen off the window stack without destroying it: the pointer is still
    // read here and pushed back below.
    SmScreen *report = rw_report_pop();
    EXPECT_EQ(report->name, std::string("rwreport"));
    EXPECT_STREQ(sm_cur_screen->name, "rwbase");
    const int number = report->window_id;
    rw_report_push(report);
    EXPECT_EQ(sm_cur_screen, report);
    EXPECT_EQ(report->window_id, number) << "it keeps its window number";

    EXPECT_EQ(rw_report_screen_close(RW_OPEN_NO_TM_EVENTS), 0);
    EXPECT_STREQ(sm_cur_screen->name, "rwbase");
    EXPECT_EQ(rw_report_screen_open("rwreport", RW_OPEN_VISIBLE | RW_OPEN_KEEP_DIALOG), 0);
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, PR_HIDDEN), 0);
    // Makes another window current first, so that the select mode has to bring the open report
    // screen forward instead of finding it in front already.
    EXPECT_EQ(sm_wselect(0), 0);
    EXPECT_EQ(rw_report_screen_open("rwreport", RW_OPEN_SELECT), 0);
    EXPECT_STREQ(sm_cur_screen->name, "rwreport");
    // The same missing screen gives -1 when it is to be selected and -2 when it is to be opened as
    // a window, so callers can tell the two apart.
    EXPECT_EQ(rw_report_screen_open("nosuch", RW_OPEN_SELECT), -1);
    EXPECT_EQ(rw_report_screen_open("nosuch", RW_OPEN_WINDOW), -2);
    EXPECT_EQ(rw_report_screen_open("rwreport", 3), -1) << "an unknown mode";
    EXPECT_EQ(rw_report_screen_open("rwreport", RW_OPEN_RESIDENT), 0);
    EXPECT_STREQ(sm_cur_screen->name, "rwreport");
    // Searched for anywhere in the list, because several openings have added to it since it was
    // last cleared.
    EXPECT_NE(std::find(calls().begin(), calls().end(), "784 word 0"), calls().end());
}

TEST_F(RwServices, TheInteractionLoopPutsTheRuntimeBack)
{
    report_screen("rwbase");
    report_screen("rwprogress");
    ASSERT_EQ(sm_r_window("rwbase", 0, 0), 0);
    install({"s_keep", SM_FUNC(timer), SM_LANG_C, 1, 5, 0}, SM_LIST_TIMER);
    // Gives Esc a translation of its own, so that a table put back by the loop can be told from
    // one merely reset. The call returns the former translation, kept for the last line of the
    // test.
    const int exit_remap = sm_keyoption(EXIT, KEY_XLATE, XMIT);
    // Copies the names, so the list taken before a loop stays as it was while the runtime's own
    // list changes. A missing list counts as empty.
    auto timers = [] {
        std::vector<std::string> names;
        FuncList *list = hooks_list(SM_LIST_TIMER);
        for (int i = 0; list && i < list->count; i++)
            names.push_back(list->entries[i].name);
        return names;
    };
    const std::vector<std::string> before = timers();

    // Nothing waiting: nothing happens.
    EXPECT_EQ(rw_interaction_loop(5), 0);
    EXPECT_EQ(timers(), before);
    EXPECT_EQ(sm_key_remap(EXIT), XMIT);

    // CLWIN over the progress screen closes it, and the loop ends with it.
    ASSERT_EQ(rw_report_screen_open("rwprogress", RW_OPEN_VISIBLE | RW_OPEN_NO_TM_EVENTS), 0);
    // Keys are queued before the loop starts, since a loop that finds nothing waiting returns 0 at
    // once.
    sm_ungetkey(CLWIN);
    EXPECT_EQ(rw_interaction_loop(5), CLWIN);
    EXPECT_STREQ(sm_cur_screen->name, "rwbase");
    EXPECT_EQ(timers(), before);
    EXPECT_EQ(sm_key_remap(EXIT), XMIT);
    EXPECT_EQ(sm_key_remap(CLWIN), CLWIN);
    EXPECT_EQ(sm_inquire(I_INXFORM), 0);

    // A key with a control string runs it, and with no key left the loop waits one interval for
    // more: its timer then pushes back its own key, the last one the loop reads.
    install({"rw_key_ran", SM_FUNC(key_ran), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    ASSERT_EQ(sm_putqctrl(SM_PF(6), "^rw_key_ran", 1), 0);
    // Queued twice, so the control string has to run twice: the loop goes on after a key that has
    // one.
    sm_ungetkey(SM_PF(6));
    sm_ungetkey(SM_PF(6));
    EXPECT_EQ(rw_interaction_loop(5), kRwTickKey);
    EXPECT_EQ(calls(), (std::vector<std::string>{"ran", "ran"}));
    // The tick key was taken out of the queue by the loop, so it can't leak into the next loop.
    EXPECT_FALSE(sm_keyhit(0));
    calls().clear();

    // The loop's timer, when it fires inside a key's work, pushes back a key of no control
    // string, which ends the loop. Outside a loop the timer does nothing.
    install({"rw_tick_inside", SM_FUNC(tick_inside), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    ASSERT_EQ(sm_putqctrl(SM_PF(5), "^rw_tick_inside", 1), 0);
    sm_ungetkey(SM_PF(5));
    EXPECT_EQ(rw_interaction_loop(5), kRwTickKey);
    EXPECT_EQ(calls(), (std::vector<std::string>{"tick -1"}));
    EXPECT_EQ(rw_interaction_tick(0), 0);
    EXPECT_EQ(timers(), before);
    // The key table is the process's: the tests after this one get their Esc back.
    sm_keyoption(EXIT, KEY_XLATE, exit_remap);
}

} // namespace
} // namespace rw_test
