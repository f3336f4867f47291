// KSL statements that reach the rest of the system: the database hook's statements and its
// check before each of them, reports through the report writer's hook, messages and line
// questions, bundles, operating-system commands, and the transaction-monitor statements
// through the middleware and argument hooks. Every program is a real module run by the
// executor; the hooks record what reached them.
#include <string>
#include <vector>

#include "manager/display/screen_mode.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "platform/term/term_record.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_options.h"
#include "vnt/sm_options.h"
#include "vnt/sm_startup.h"

namespace {

using ksl_test::KslTest;

struct HookCall {
    int request;
    long argument;
    std::string text;
};

std::vector<HookCall> &calls()
{
    static std::vector<HookCall> recorded;
    return recorded;
}

std::string called()
{
    std::string out;
    for (const HookCall &c : calls())
        out += (out.empty() ? "" : "|") + std::to_string(c.request) + ":" + c.text;
    return out;
}

// The database hook's answers: a statement text "fail N" answers N when run; the check
// (request 4) answers check_answer, and with -3 it also upper-cases the text it was shown.
int check_answer;

int db_hook(int request, long argument, void *data)
{
    std::string text = data ? static_cast<char *>(data) : "";
    calls().push_back({request, argument, text});
    if (request == 4) {
        if (check_answer == -3)
            for (char *p = static_cast<char *>(data); *p; p++)
                *p = static_cast<char>(sm_toupper(static_cast<unsigned char>(*p)));
        return check_answer;
    }
    if (text.rfind("fail ", 0) == 0)
        return std::stoi(text.substr(5));
    return 0;
}

int report_hook(int request, long argument, void *data)
{
    calls().push_back({request, argument, data ? static_cast<char *>(data) : ""});
    return 3;
}

int middleware_answer;
int middleware(int code, const char *text)
{
    calls().push_back({code, 0, text ? text : "(null)"});
    return middleware_answer;
}

int argument_answer;
int arguments(int request, int zero, const char *text)
{
    calls().push_back({request, zero, text ? text : "(null)"});
    return argument_answer;
}

class KslService : public KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        calls().clear();
        check_answer = 0;
        middleware_answer = 0;
        argument_answer = 0;
    }
    void TearDown() override
    {
        sm_set_tp_middleware_hook(nullptr);
        sm_set_tp_argument_hook(nullptr);
        sm_rw_set_ctrl_hook(nullptr);
        sm_iset(I_INXFORM, 0);
        bundle_free_all();
        KslTest::TearDown();
    }

    int run(const std::string &body)
    {
        static int serial = 0;
        std::string name = "svc" + std::to_string(++serial);
        module(name, "proc main\n" + body + "\n");
        EXPECT_EQ(sm_kslpublic(name.c_str()), 0);
        int result = sm_kslcall("main");
        sm_kslunload(name.c_str());
        return result;
    }
    // The message of a failed statement was shown.
    static bool showed(int number)
    {
        for (const std::string &text : ksl_test::shown())
            if (text.find(sm_msg_get(number)) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(KslService, WithoutHooksEachStatementFailsWithItsOwnMessage)
{
    ASSERT_EQ(sm_db_hook(), nullptr); // the fixture forgets each test's database hook
    const struct Case {
        const char *statement;
        int message;
    } cases[] = {
        {"dbms select 1", SM_DBI_NOT_INST},
        {"sql select 1", SM_DBI_NOT_INST},
        {"runreport rep", SM_RW_NOT_INST},
        {"rwrun rep", SM_RW_NOT_INST},
        {"tpi command", SM_TPI_NOT_INST},
        {"service_call svc", SM_TPI_NOT_INST},
        {"xa_commit", SM_TPI_NOT_INST},
        {"receive_args a b", SM_TPI_NOT_INST},
        {"raise_exception 3", SM_TPI_NOT_INST},
        {"receive ARGS a", SM_TPI_NOT_INST},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        ksl_test::shown().clear();
        ksl_test::emitted().clear();
        EXPECT_EQ(run(std::string(c.statement) + "\ncall emit(\"after\")"), -1);
        EXPECT_EQ(out(), "");
        EXPECT_TRUE(showed(c.message)) << messages();
    }
}

TEST_F(KslService, DesignModeSkipsReportsAndMonitorStatements)
{
    sm_iset(I_INXFORM, 1);
    EXPECT_EQ(run("runreport rep\ntpi command\nservice_call svc\nreceive_args a\ncall emit(\"ran\")"), 0);
    EXPECT_EQ(out(), "ran");
    EXPECT_EQ(messages(), "");
}

TEST_F(KslService, DatabaseStatusEndsTheProcedureWithThatStatus)
{
    sm_set_db_hook(db_hook);
    EXPECT_EQ(run("vars st\nretvar st\ndbms select 1\ncall emit(st)\nsql fail 7\ncall emit(\"never\")"), 7);
    EXPECT_EQ(out(), "0");
    EXPECT_EQ(messages(), ""); // a database status is a result, not a KSL error
    // Each statement is checked (request 4) before it runs: "dbms" is mode 0, "sql" mode 1.
    EXPECT_EQ(called(), "4:select 1|0:select 1|4:fail 7|1:fail 7");
}

TEST_F(KslService, TheCheckBeforeADatabaseStatement)
{
    sm_set_db_hook(db_hook);
    const struct Case {
        const char *name;
        int answer;
        int result;
        const char *hook_saw;
    } cases[] = {
        // -3: the statement runs on exactly the text the check saw (and changed)
        {"keep the checked text", -3, 0, "4:select x|0:SELECT X"},
        // -1 counts as 0; anything else runs the statement, then ends the procedure with it
        {"minus one is fine", -1, 0, "4:select x|0:select x"},
        {"minus two is minus one", -2, -1, "4:select x|0:select x"},
        {"another status ends after the statement", 5, 5, "4:select x|0:select x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls().clear();
        ksl_test::emitted().clear();
        check_answer = c.answer;
        EXPECT_EQ(run("vars v = \"x\"\ndbms select :v\ncall emit(\"after\")"), c.result);
        EXPECT_EQ(called(), c.hook_saw);
        EXPECT_EQ(out(), c.result == 0 ? "after" : "");
    }
}

TEST_F(KslService, AnEscapedCommentStartReachesTheDatabase)
{
    sm_set_db_hook(db_hook);
    // (quoted, so that the compiler keeps it)
    EXPECT_EQ(run("vars i\nfor i = 1 while i <= 2\n dbms select '\\/*+ hint */' x"), 0);
    // the backslash goes once, however often the statement runs
    EXPECT_EQ(called(), "4:select '/*+ hint */' x|0:select '/*+ hint */' x|4:select '/*+ hint */' x|0:select '/*+ hint */' x");
}

TEST_F(KslService, ReportsGoToTheReportWritersHook)
{
    sm_rw_set_ctrl_hook(report_hook);
    EXPECT_EQ(run("vars st\nretvar st\nrwrun first\ncall emit(st)\nrunreport second x=1\ncall emit(st)"), 0);
    EXPECT_EQ(out(), "3|3");
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].request, 42);
    EXPECT_EQ(calls()[0].argument, 0); // rwrun
    EXPECT_EQ(calls()[1].argument, 1); // runreport
    EXPECT_EQ(calls()[1].text, "second x=1");
}

TEST_F(KslService, MonitorStatementsSendTheirCodeAndText)
{
    sm_set_tp_middleware_hook(middleware);
    sm_set_tp_argument_hook(arguments);
    EXPECT_EQ(run("tpi begin work\nservice_call svc a b\nxa_commit\nreceive MESSAGE m\ncall emit(\"ok\")"), 0);
    EXPECT_EQ(called(), "100:begin work|51:svc a b|71:|47:MESSAGE m");
    EXPECT_EQ(out(), "ok");

    // A positive answer ends the procedure with it; a negative one is the statement's error,
    // shown as a message except for -1.
    calls().clear();
    ksl_test::emitted().clear();
    middleware_answer = 4;
    EXPECT_EQ(run("vars st\nretvar st\nnotify x\ncall emit(\"never\")"), 4);
    EXPECT_EQ(out(), "");
    middleware_answer = -1;
    EXPECT_EQ(run("post x\ncall emit(\"never\")"), -1);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(messages(), "");
}

TEST_F(KslService, ArgumentStatementsAskTheArgumentHook)
{
    sm_set_tp_middleware_hook(middleware);
    sm_set_tp_argument_hook(arguments);
    argument_answer = 1;
    EXPECT_EQ(run("receive ARGS a, b\nreturn_args c\nservice_return r\nraise_exception 9\ncall emit(\"never\")"), 0);
    // 1 ends each statement successfully; raise_exception with 1 ends the procedure
    EXPECT_EQ(called(), "1:ARGS a, b|2:c|2:r|22:9");
    EXPECT_EQ(out(), "");

    // Any other answer: service_return goes on to the monitor; receive_args reports it.
    calls().clear();
    argument_answer = 0;
    EXPECT_EQ(run("service_return r\nreceive_args a\ncall emit(\"on\")"), 0);
    EXPECT_EQ(called(), "2:r|56:r|1:a");
    EXPECT_EQ(out(), "on");

    // log: with a monitor installed the argument hook is asked first whether it logs
    calls().clear();
    argument_answer = 1;
    EXPECT_EQ(run("vars n = 3\nlog \"count \" n"), 0);
    EXPECT_EQ(called(), "23:(null)|23:count 3");
}

TEST_F(KslService, ReceiveWithoutTheFourWordsReceivesBundleData)
{
    sm_set_tp_middleware_hook(middleware);
    EXPECT_EQ(run("vars a b\nsend BUNDLE \"b\" DATA \"one\", 2\nreceive BUNDLE \"b\" DATA a, b\ncall emit(a ## \"/\" ## b)"), 0);
    EXPECT_EQ(out(), "one/2");
    EXPECT_EQ(called(), ""); // nothing went to the monitor
    // a bundle error marks its place in the statement
    EXPECT_EQ(run("receive NONSENSE here"), -1);
    EXPECT_NE(messages(), "");
}

TEST_F(KslService, MessagesAndQuestions)
{
    EXPECT_EQ(run("vars n = 3\nmsg d_msg \"Total: \" n"), 0);
    int attribute = 0;
    const char *pending = sm_msgline_current(&attribute);
    ASSERT_NE(pending, nullptr);
    EXPECT_STREQ(pending, "Total: 3");
    EXPECT_EQ(attribute, 7);
    EXPECT_EQ(run("msg d_msg \"\""), 0);
    EXPECT_EQ(sm_msgline_current(nullptr), nullptr); // an empty message clears it

    EXPECT_EQ(run("msg emsg \"bad \" 1"), 0);
    EXPECT_NE(messages().find("bad 1"), std::string::npos);
    EXPECT_EQ(run("msg d_msg \"x\" )"), -1); // text left after the expression

    const struct Case {
        const char *name;
        int key;
        const char *body;
        const char *expected;
    } questions[] = {
        {"no ends the procedure", 'n', "msg query \"Go on?\"\ncall emit(\"on\")", ""},
        {"yes goes on", 'y', "msg query \"Go on?\"\ncall emit(\"on\")", "on"},
        {"inverted yes ends it", 'y', "msg query \"Stop?\" !\ncall emit(\"on\")", ""},
        {"XMIT answers yes", XMIT, "msg query \"Go on?\"\ncall emit(\"on\")", "on"},
        {"other keys are ignored", 'q', "msg query \"Go on?\"\ncall emit(\"on\")", "on"},
        {"a reference gets the letter", 'y', "vars a\nmsg query \"Q\" a\ncall emit(a)", "y"},
        {"inverted into a reference", 'y', "vars a\nmsg query \"Q\" ! a\ncall emit(a)", "n"},
    };
    for (const Case &c : questions) {
        SCOPED_TRACE(c.name);
        ksl_test::emitted().clear();
        if (c.key == 'q')
            sm_ungetkey('y');
        sm_ungetkey(c.key);
        EXPECT_EQ(run(c.body), 0);
        EXPECT_EQ(out(), c.expected);
    }
}

TEST_F(KslService, CommandsRunThroughTheTerminalLayer)
{
    term_record_install(false);
    EXPECT_EQ(run("vars st = 9\nretvar st\nsystem ls -l \"my file\"; echo $HOME\ncall emit(st)"), 0);
    // the whole text goes to the layer's command request as it stands
    EXPECT_EQ(out(), "0");
    bool seen = false;
    for (const std::string &event : term_record_events())
        seen = seen || event == "shell ls -l \"my file\"; echo $HOME";
    EXPECT_TRUE(seen);
    term_record_uninstall();
}

TEST_F(KslService, ScriptsCallTheServiceFunctions)
{
    sm_install_lib_functions();
    sm_ungetkey('n');
    EXPECT_EQ(run("call sm_d_msg_line(\"hi\", 7)\n"
                  "vars a = sm_query_msg(\"Q?\")\n"
                  "call emit(a)\n"
                  "call emit(sm_fio_open(\"nosuch\", \"r+\"))\n"
                  "call emit(sm_fio_error())"),
              0);
    EXPECT_EQ(out(), "110|-5|-5");
    EXPECT_STREQ(sm_msgline_current(nullptr), "hi");
}

TEST_F(KslService, ShellHandsTheTerminalBackAndWaitsWhenAsked)
{
    term_record_install(false);
    sm_screen_mode_set(1);
    EXPECT_EQ(sm_shell("make all", 0), 0);
    std::vector<std::string> events = term_record_events();
    auto at = [&](const std::string &event) {
        for (std::size_t i = 0; i < events.size(); i++)
            if (events[i] == event)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at("shell make all"), 0); // a command for the shell
    EXPECT_LT(at("stop"), at("shell make all")); // the device stops before the command
    EXPECT_GT(at("start"), at("shell make all")); // and starts again after it
    EXPECT_EQ(sm_screen_mode(), 1);
    EXPECT_EQ(messages(), "");

    // The output stays until a key, whichever it is; meanwhile no window, menu or menu driver
    // is in force and the prompt goes to the message line. It is taken away again.
    int was_active = sm_display_set_active(1);
    static int menu_level_seen, message_window_seen;
    static bool driver_seen;
    SmMenuDriver driver = sm_menu_driver_set(+[](int, int, void *) -> int * { return nullptr; });
    int level = sm_menu_state_set(0);
    sm_option(MESSAGE_WINDOW, 1);
    FuncEntry look{"look", SM_FUNC(+[](int key) {
                       menu_level_seen = sm_menu_state();
                       driver_seen = sm_menu_driver() != nullptr;
                       message_window_seen = sm_option(MESSAGE_WINDOW, SM_OPTION_QUERY);
                       return key;
                   }),
                   SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_HOOK_KEY_CHANGE, &look, &count);
    term_record_input("x");
    term_record_output();
    EXPECT_EQ(sm_shell("make all", 1), 0);
    EXPECT_NE(term_record_output().find(sm_msg_get(QM_HITSPACE)), std::string::npos);
    EXPECT_EQ(sm_msgline_current(nullptr), nullptr);
    EXPECT_EQ(menu_level_seen, -1);
    EXPECT_FALSE(driver_seen);
    EXPECT_EQ(message_window_seen, 0);
    EXPECT_EQ(sm_menu_state(), 0);
    EXPECT_EQ(sm_option(MESSAGE_WINDOW, 0), 1);
    sm_menu_state_set(level);
    sm_menu_driver_set(driver);
    count = 0;
    sm_install(SM_HOOK_KEY_CHANGE, nullptr, &count);
    sm_display_set_active(was_active);
    term_record_uninstall();
}

} // namespace
