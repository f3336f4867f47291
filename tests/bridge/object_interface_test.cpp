// The object interface and the COM entry points, portable: call texts read by the real script
// engine, a recording COM hook standing in for OLE (it keeps every request, answers what the
// case says and fills operation 9's buffer), a fake component system registered as Java (8),
// error handlers written in KSL and as installed functions, and the ActiveX properties of a
// widget behind sm_com_set_prop.
#include "bridge/com/com_status.h"
#include "bridge/objects/obj_systems.h"
#include "property/activex/ax_props.h"
#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_install.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_prop.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using ksl_test::KslTest;

// One request as it looked on entry to the hook. The texts are copied, so they can be compared
// after the caller's buffers are gone; object and header are kept as bare addresses.
struct HookCall {
    int operation;
    std::string text, args, value;
    int object_id;
    void *object, *header;
};

// The recording COM hook.
struct Recorder {
    std::vector<HookCall> calls;
    // Returned for each operation but the status text, which succeeds even when a test makes the
    // hook fail.
    int answer = 0;
    int made_id = 0; // creation: the id to answer, 0 to leave the word as it was
    // The request is handed a pointer into this string, so it has to outlive the hook call.
    std::string out = "answer";
    // Numbers the status texts, which lets a test tell a text that was kept from one that was
    // asked for again.
    int texts = 0;
} com;

// The request is recorded before it is answered, so a HookCall shows what the caller passed in and
// not what the hook wrote back.
int recording_hook(int operation, long, void *data)
{
    auto *r = static_cast<ComHookRequest *>(data);
    HookCall call{operation, "", "", "", 0, nullptr, nullptr};
    if (r) {
        call.text = r->text ? r->text : "";
        call.args = r->args ? r->args : "";
        // For the status text the request carries a buffer to be filled, so its value is not read
        // as a string.
        call.value = operation != SM_COM_STATUS_TEXT && r->value ? r->value : "";
        call.object_id = r->object_id;
        call.object = r->object;
        call.header = r->header;
    }
    com.calls.push_back(call);
    switch (operation) {
    case SM_COM_STATUS_TEXT:
        std::snprintf(r->buffer, SM_COM_TEXT_SIZE, "text of %d, #%d", r->object_id, ++com.texts);
        return 0;
    case SM_COM_CREATE_CLSID:
    case SM_COM_CREATE_PROGID:
        // Leaving the word alone lets a test see what the caller had put there, which is the
        // result when the hook succeeds without making an object.
        if (com.made_id)
            r->object_id = com.made_id;
        break;
    case SM_COM_GET_PROPERTY:
    case SM_COM_CALL:
        r->value = com.out.c_str();
        break;
    default:
        break;
    }
    return com.answer;
}

// Status text requests are left out because they come with reporting, not with the operation under
// test. Checks that count com.calls directly do include them.
std::vector<int> operations()
{
    std::vector<int> out;
    for (const HookCall &call : com.calls)
        if (call.operation != SM_COM_STATUS_TEXT)
            out.push_back(call.operation);
    return out;
}

// A handler installed as a control function: keeps the call texts it gets.
std::vector<std::string> handled;
// A null text is recorded as "(null)", because a std::string cannot be built from a null pointer.
int recording_handler(const char *text)
{
    handled.push_back(text ? text : "(null)");
    return 0;
}

// The hook, the error handlers, the registered systems and the ids are all global, so each test
// starts from a known state and TearDown takes back whatever the test has set. No hook is set at
// the start; tests that need one install recording_hook themselves.
class ObjectInterface : public KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        calc_init();
        pr_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
        // The recorder is replaced as a whole, which also resets the answer, the id and the text
        // count that an earlier test may have changed.
        com = Recorder{};
        handled.clear();
        // Makes "com_trap" a name that the error handler functions can be given; what reaches it
        // is found in handled.
        install({"com_trap", SM_FUNC(recording_handler), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
        screen = screen_new("orders", 10, 40);
        ASSERT_NE(screen, nullptr);
        // A valid id whose object belongs to no component system. Tests use it to tell a known but
        // unsuitable object from an id that is not known.
        screen_id = pr_obj_id(0, screen);
        ASSERT_GT(screen_id, 0);
    }
    void TearDown() override
    {
        // Goes back to having no hook, the state in which WithoutTheComHookEveryEntryPointFails
        // has to start.
        sm_set_com_hook(nullptr);
        com_status_reset();
        sm_obj_handlers_reset();
        sm_obj_systems_reset();
        obj_set_foreign_destroy(nullptr);
        screen_free(screen);
        pr_props_reset();
        pr_id_reset();
        KslTest::TearDown();
    }

    // The message last shown is the text of number (wherever in the shown text it is).
    static bool last_shown(int number)
    {
        // The empty check comes first because back() on an empty vector is undefined.
        return !ksl_test::shown().empty() &&
               ksl_test::shown().back().find(sm_msg_get(number)) != std::string::npos;
    }

    SmScreen *screen = nullptr;
    int screen_id = 0;
};

TEST_F(ObjectInterface, ComCallTextsThatDoNotReadGiveTheirMessageAndNeverReachTheHook)
{
    // The hook is set so that the check for no calls means something: without it nothing could be
    // recorded anyway.
    sm_set_com_hook(recording_hook);
    // Two very long inputs, one a quote that is never closed and one a bare name. Both must end in
    // the ordinary message for a bad member.
    const std::string long_member = "5, \"" + std::string(100000, 'm');
    const std::string long_name = "5, " + std::string(100000, 'n');
    // The message names the first part that fails, read from left to right: the object, the comma,
    // then the member. So "(5)" lacks its comma, "5," has one but lacks the member, and "0" and
    // "-3" are read as numbers but are no object ids.
    const struct Case {
        std::string text;
        int message;
    } cases[] = {
        {"(5)", SM_MISSCOMMA},
        {"5, \"\"", SM_INVMETHOD},
        {"0, \"x\"", SM_INVOBJECT},
        {"(", SM_MISSOBJECT},
        {"5 \"x\"", SM_MISSCOMMA},
        {"", SM_MISSOBJECT},
        {"sm_com_call ()", SM_MISSOBJECT},
        {"-3, \"x\"", SM_INVOBJECT},
        {"5,", SM_MISSMETHOD},
        {"(5, )", SM_MISSMETHOD},
        {"5, \"x\" y", SM_MISSCOMMA},
        {"5, \"cut inside a quote", SM_INVMETHOD},
        {"\"5", SM_INVOBJECT},
        {long_member, SM_INVMETHOD},
        {long_name, SM_INVMETHOD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Cleared for each case, so that the count of one below covers this case alone.
        ksl_test::shown().clear();
        EXPECT_EQ(sm_com_call(c.text.c_str()), nullptr);
        EXPECT_TRUE(last_shown(c.message)) << messages().substr(0, 200);
        EXPECT_EQ(ksl_test::shown().size(), 1u) << "the message alone: a refused text is not reported again";
        EXPECT_EQ(sm_com_result(), SM_COM_E_INVALIDARG);
        EXPECT_TRUE(com.calls.empty());
    }
}

TEST_F(ObjectInterface, ComCallTextsThatReadPassObjectMemberAndArguments)
{
    sm_set_com_hook(recording_hook);
    // The arguments are passed on as unread text from behind the second comma, with the closing
    // parenthesis still there: "3, \"x\")". If nothing follows the member they are empty, with or
    // without parentheses. Object and member are evaluated first, so 3 + 4 arrives as 7 and "A" ##
    // "B" as AB.
    const struct Case {
        const char *text;
        int object_id;
        const char *member, *args;
    } cases[] = {
        {"7, \"Name\"", 7, "Name", ""},
        {"(7, \"Name\")", 7, "Name", ""},
        {"sm_com_call(7, \"Item(1).Name\", 3, \"x\")", 7, "Item(1).Name", "3, \"x\")"},
        {"sm_com_call_method 7, \"Go\", 1", 7, "Go", "1"},
        {"  sm_com_call  3 + 4 ,  \"A\" ## \"B\"  ", 7, "AB", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        com.calls.clear();
        EXPECT_STREQ(sm_com_call(c.text), "answer");
        // One call in all, status texts included: a success does not make the hook produce a text
        // nobody has asked for.
        ASSERT_EQ(com.calls.size(), 1u);
        EXPECT_EQ(com.calls[0].operation, SM_COM_CALL);
        EXPECT_EQ(com.calls[0].object_id, c.object_id);
        EXPECT_EQ(com.calls[0].text, c.member);
        EXPECT_EQ(com.calls[0].args, c.args);
    }
    EXPECT_TRUE(ksl_test::shown().empty()) << messages();
    com.answer = -1; // the hook fails: no result
    EXPECT_EQ(sm_com_call("7, \"Name\""), nullptr);
    // EXPECT_STREQ treats two null pointers as equal, so this checks for null just as the line
    // before does.
    EXPECT_STREQ(sm_com_call_method("7, \"Name\""), nullptr);
}

TEST_F(ObjectInterface, ComObjectsAreCreatedFromAProgramIdOrAValue)
{
    sm_set_com_hook(recording_hook);
    com.made_id = 42;
    const std::string long_text(100000, 'P');
    // Bare text is taken as the program id as it stands, less trailing blanks, but inside
    // parentheses it is evaluated, so "(Sample.Thing.1)" fails where "Sample.Thing.1" works. The
    // result is -10 when no usable program id comes out, and -1 when the value was read but the
    // text around it is wrong. A quoted id of 300 characters is too long and counts as the first
    // kind.
    const struct Case {
        std::string text;
        int result;
        int message;         // 0: none shown
        const char *created; // the program id of operation 3, null: the hook not called
    } cases[] = {
        {"Sample.Thing.1", 42, 0, "Sample.Thing.1"},
        {"sm_com_obj_create Sample.Thing.1  ", 42, 0, "Sample.Thing.1"},
        {"(\"a.b\")", 42, 0, "a.b"},
        {"'x y'", 42, 0, "x y"},
        {"(Sample.Thing.1)", -10, SM_MISSARGS, nullptr},
        {"\"a.b\" x", -1, SM_EXCESS, nullptr},
        {"(\"a.b\" x", -1, SM_MISSCOMMA, nullptr},
        {"\"cut inside a quote", -10, SM_MISSARGS, nullptr},
        {"", -10, SM_MISSARGS, nullptr},
        {long_text, -10, SM_MISSARGS, nullptr},
        {"\"" + std::string(300, 'q') + "\"", -10, SM_MISSARGS, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        com.calls.clear();
        ksl_test::shown().clear();
        EXPECT_EQ(sm_com_obj_create(c.text.c_str()), c.result);
        if (c.message) {
            EXPECT_TRUE(last_shown(c.message)) << messages().substr(0, 200);
            EXPECT_EQ(sm_com_result(), SM_COM_E_INVALIDARG);
        } else {
            EXPECT_TRUE(ksl_test::shown().empty()) << messages();
        }
        if (c.created) {
            ASSERT_EQ(operations(), std::vector<int>{SM_COM_CREATE_PROGID});
            // Being the last call as well, the creation was not followed by a request for a status
            // text.
            EXPECT_EQ(com.calls.back().text, c.created);
        } else {
            EXPECT_TRUE(com.calls.empty());
        }
    }
    // A hook that made nothing leaves the id word at -4; a class id goes to operation 2.
    com.made_id = 0;
    // The hook reports success here but leaves the id word alone, so the caller's own starting
    // value comes back.
    EXPECT_EQ(sm_com_obj_create("Nothing.Here"), -4);
    com.calls.clear();
    EXPECT_EQ(sm_c_com_obj_create("{00000000-0000-0000-C000-000000000046}"), -4);
    ASSERT_EQ(operations(), std::vector<int>{SM_COM_CREATE_CLSID});
    EXPECT_EQ(com.calls.back().text, "{00000000-0000-0000-C000-000000000046}");
}

TEST_F(ObjectInterface, WithoutTheComHookEveryEntryPointFails)
{
    // A constant known at compile time, so the lambdas below can use it without capturing it.
    const int unknown = 987654;
    // Entry points that return a string are turned into 0 or 1 by comparing with null, so that one
    // result type fits the whole table. The statuses differ: -1 where the missing hook is what
    // fails the call, SM_COM_E_INVALIDARG where the id is refused first, as with the unknown
    // object.
    const struct Case {
        const char *name;
        std::function<long()> call;
        long result;
        int status;
    } cases[] = {
        {"sm_com_obj_create", [] { return long{sm_com_obj_create("Sample.Thing.1")}; }, -10, -1},
        {"sm_c_com_obj_create", [] { return long{sm_c_com_obj_create("{x}")}; }, -10, -1},
        {"sm_com_get_property", [&] { return long{sm_com_get_property(screen_id, "Name") != nullptr}; }, 0, -1},
        {"sm_com_get_prop", [&] { return long{sm_com_get_prop(screen_id, "Name") != nullptr}; }, 0, -1},
        {"sm_ax_get_prop", [&] { return long{sm_ax_get_prop(screen_id, "Name") != nullptr}; }, 0, -1},
        {"sm_com_get_property of no object", [] { return long{sm_com_get_property(unknown, "x") != nullptr}; }, 0,
         SM_COM_E_INVALIDARG},
        {"sm_com_set_property", [&] { return long{sm_com_set_property(screen_id, "Name", "x")}; }, -1, -1},
        {"sm_com_set_prop", [&] { return long{sm_com_set_prop(screen_id, "Name", "x")}; }, -1, -1},
        {"sm_ax_set_prop", [&] { return long{sm_ax_set_prop(screen_id, "Name", "x")}; }, -1, -1},
        {"sm_com_set_property of no object", [] { return long{sm_com_set_property(unknown, "x", "y")}; }, -1,
         SM_COM_E_INVALIDARG},
        {"sm_com_call", [] { return long{sm_com_call("5, \"x\"") != nullptr}; }, 0, SM_COM_E_INVALIDARG},
        {"sm_com_call_method", [] { return long{sm_com_call_method("5, \"x\"") != nullptr}; }, 0, SM_COM_E_INVALIDARG},
        {"sm_ax_call_method", [] { return long{sm_ax_call_method(5, "Go(1)") != nullptr}; }, 0, -1},
        {"sm_com_set_handler", [] { return long{sm_com_set_handler(5, "Click", "on_click")}; }, -1, -1},
        {"sm_ax_set_handler", [] { return long{sm_ax_set_handler(5, "Click", "on_click")}; }, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ksl_test::shown().clear();
        // Sets the status back to 0 without a report, so the status found after the call cannot be
        // left over from the case before.
        sm_com_set_quiet(1);
        sm_com_set_status(0);
        sm_com_set_quiet(0);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(sm_com_result(), c.status);
        // Reported at once: no handler is named, so in a message window with its status in hex.
        char hex[16];
        // The cast to unsigned shows a negative status as its bit pattern, so -1 is looked for as
        // 0xffffffff.
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(c.status));
        ASSERT_EQ(ksl_test::shown().size(), 1u);
        EXPECT_NE(ksl_test::shown()[0].find(hex), std::string::npos) << ksl_test::shown()[0];
    }
    // Destroying answers 0 even without a hook, unlike the calls in the table.
    EXPECT_EQ(sm_com_obj_destroy(5, 1), 0);
    // For an id that is not known, the COM entry point gives the same answer as the general one.
    EXPECT_EQ(sm_com_delete_id(unknown), sm_obj_delete_id(unknown));
}

TEST_F(ObjectInterface, TheStatusKeepsItsTextAndReportsToTheComErrorHandler)
{
    sm_set_com_hook(recording_hook);
    // A success's text is asked for once.
    sm_com_set_status(0);
    sm_com_set_status(0);
    // The recorder numbers its texts, so a second request would have changed the ending to "#2".
    EXPECT_STREQ(sm_com_result_msg(), "text of 0, #1");
    EXPECT_EQ(com.texts, 1);
    // A text given is kept as given; none asks the hook.
    sm_com_set_quiet(1);
    sm_com_set_status_text(-5, "given");
    EXPECT_STREQ(sm_com_result_msg(), "given");
    sm_com_set_status(-6);
    // This is number 2, which shows that the text given for -5 was stored without asking the hook.
    EXPECT_STREQ(sm_com_result_msg(), "text of -6, #2");
    EXPECT_TRUE(ksl_test::shown().empty()) << "quiet: stored, not reported";
    EXPECT_TRUE(handled.empty());
    sm_com_set_quiet(0);

    // The handler's call text stays within 512 bytes, its text cut whole escapes.
    sm_com_onerror("com_trap");
    // A colon takes two characters once escaped, so the whole text would need 900. The start of
    // the call takes 35 and the x's 300, so the 512-byte limit falls among the escaped colons,
    // where a careless cut could split a pair.
    const std::string long_text = std::string(300, 'x') + std::string(300, ':');
    sm_com_set_status_text(static_cast<int>(0x80004005u), long_text.c_str());
    ASSERT_EQ(handled.size(), 1u);
    const std::string &call = handled[0];
    EXPECT_LT(call.size(), 512u);
    // rfind with position 0 tests for a prefix. The status appears twice, as the signed number
    // -2147467259 and as the same 32 bits in hex.
    EXPECT_EQ(call.rfind("com_trap -2147467259 `0x80004005` `xxx", 0), 0u) << call;
    EXPECT_EQ(call.back(), '`');
    // A lone backslash here would escape the closing backquote and leave the argument open.
    EXPECT_NE(call[call.size() - 2], '\\') << "an escape is not parted from its character";
    EXPECT_NE(call.find("x\\:\\:"), std::string::npos);
    EXPECT_TRUE(ksl_test::shown().empty());
    // Positive statuses are no errors.
    sm_com_set_status_text(1, "S_FALSE");
    // Still the one call from before, so status 1 did not reach the handler.
    EXPECT_EQ(handled.size(), 1u);

    // A handler that names no procedure is cleared after its first report; the next one shows.
    sm_com_onerror("no_such_handler");
    sm_com_set_status_text(-7, "first");
    // The first report went to the named handler, so no window is shown even though nothing could
    // run.
    EXPECT_TRUE(ksl_test::shown().empty()) << messages();
    sm_com_set_status_text(-7, "second");
    ASSERT_EQ(ksl_test::shown().size(), 1u);
    // 0xfffffff9 is -7 written as an unsigned 32-bit number.
    EXPECT_NE(ksl_test::shown()[0].find("0xfffffff9"), std::string::npos) << ksl_test::shown()[0];
    EXPECT_NE(ksl_test::shown()[0].find("second"), std::string::npos) << ksl_test::shown()[0];
}

TEST_F(ObjectInterface, WithoutComHandlerTheGenericHandlerHearsOfComErrors)
{
    // The function returns the handler set before, and there is none yet.
    EXPECT_EQ(sm_obj_onerror("com_trap"), nullptr);
    sm_com_set_status_text(-7, "a \"q\" 'r' b:c \\ `d`");
    ASSERT_EQ(handled.size(), 1u);
    // The generic handler gets the number of the component system first, 2 for COM, then the
    // signed status and the text. Each double quote, single quote, colon, backslash and backquote
    // in the text has a backslash before it.
    EXPECT_EQ(handled[0], "com_trap 2 -7 `a \\\"q\\\" \\'r\\' b\\:c \\\\ \\`d\\``");
    EXPECT_TRUE(ksl_test::shown().empty());
    // The result is 1 because a handler took the report. The 600 colons would need 1200 characters
    // when escaped, so this call text must be cut to size in the same way as the COM one.
    EXPECT_EQ(sm_obj_report_error(8, 12, std::string(600, ':').c_str()), 1);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_LT(handled[1].size(), 512u);
    EXPECT_EQ(handled[1].back(), '`');
    EXPECT_NE(handled[1][handled[1].size() - 2], '\\');
    // The previous name comes back; a null name clears it; an empty one finds nothing to run.
    EXPECT_STREQ(sm_obj_onerror(""), "com_trap");
    // With a handler named but nothing to run, the result is -1; with no handler at all, as two
    // lines further on, it is 0.
    EXPECT_EQ(sm_obj_report_error(2, -1, "x"), -1);
    EXPECT_STREQ(sm_obj_onerror(nullptr), "");
    EXPECT_EQ(sm_obj_report_error(2, -1, "x"), 0);
    EXPECT_EQ(sm_obj_onerror(nullptr), nullptr);
}

TEST_F(ObjectInterface, ErrorHandlersWrittenInKslGetTheTextWholeAndNothingExpanded)
{
    // The two procedures declare their parameters in different ways, in parentheses and on a parms
    // line, so both forms are covered. The first emits three texts, which out() joins with bars.
    module("handlers", "proc on_com(status, hex, text)\n"
                       "call emit(status)\ncall emit(hex)\ncall emit(text)\n"
                       "proc on_obj\nparms system status text\n"
                       "call emit(system ## \"/\" ## status ## \"/\" ## text)\n");
    ASSERT_EQ(make_public("handlers"), 0);
    // The backquote could end the argument early, ":x" and "::" could be expanded, and the
    // backslash and quotes could be lost when the call text is read back.
    const char *tricky = "ends ` early :x \\ back \"dq\" 'sq' ::";
    sm_com_onerror("on_com");
    sm_com_set_status_text(-2, tricky);
    EXPECT_EQ(out(), "-2|0xfffffffe|" + std::string(tricky));
    EXPECT_TRUE(ksl_test::shown().empty()) << messages();

    ksl_test::emitted().clear();
    // The COM handler has to go first, since the generic one hears of COM errors when no COM
    // handler is set.
    sm_com_onerror(nullptr);
    sm_obj_onerror("on_obj");
    sm_com_set_status_text(-3, tricky);
    EXPECT_EQ(out(), "2/-3/" + std::string(tricky));
    sm_obj_onerror(nullptr);
}

TEST_F(ObjectInterface, ScriptsCallTheEntryPointsAsStatementsAndInExpressions)
{
    // Makes the sm_ functions known to the script engine, which the script below calls by name.
    sm_install_lib_functions();
    sm_set_com_hook(recording_hook);
    com.made_id = 42;
    // The same function is called in an expression, where its result is joined with "!", and as a
    // statement without parentheses. The last call lacks a member, so it is refused and the final
    // emit must not run.
    module("script", "proc main\nvars x id\n"
                     "id = sm_com_obj_create(\"Sample.Thing.1\")\ncall emit(id)\n"
                     "x = sm_com_call(id, \"Item(1).Name\", 2) ## \"!\"\ncall emit(x)\n"
                     "call sm_com_call id, \"Refresh\"\n"
                     "call emit(sm_com_result())\n"
                     "x = sm_com_call(id)\n"
                     "call emit(\"not reached\")\n");
    ASSERT_EQ(make_public("script"), 0);
    sm_kslcall("main");
    // The created id, the joined result and the status after "Refresh", in the order they were
    // emitted. A fourth text would mean that the refused call did not end the procedure.
    EXPECT_EQ(out(), "42|answer!|0");
    EXPECT_EQ(operations(), (std::vector<int>{SM_COM_CREATE_PROGID, SM_COM_CALL, SM_COM_CALL}));
    EXPECT_EQ(com.calls[1].object_id, 42);
    // The script engine passes on the rest of the call with its closing parenthesis, just as when
    // the text is given directly.
    EXPECT_EQ(com.calls[1].args, "2)");
    EXPECT_EQ(com.calls.back().text, "Refresh");
    // The refused call text shows its message with the statement, which ends the procedure.
    ASSERT_FALSE(ksl_test::shown().empty());
    EXPECT_NE(ksl_test::shown().back().find(sm_msg_get(SM_MISSCOMMA)), std::string::npos) << messages();
    // The mark <<>> stands behind id, the place where the comma was expected.
    EXPECT_NE(ksl_test::shown().back().find("sm_com_call(id <<>> )"), std::string::npos) << messages();
}

// A component system of the tests, registered as Java (8): it keeps what reaches it.
struct FakeSystem {
    std::vector<std::string> calls;
    // Counts destroy calls apart from the texts, so that a second destroy of the same record can
    // be seen.
    int destroyed = 0;
} fake;

const char *fake_call(const char *text)
{
    fake.calls.push_back(std::string("call ") + text);
    return "called";
}
// 77 is a value the test can recognise as having come through the table unchanged.
int fake_create(const char *text)
{
    fake.calls.push_back(std::string("create ") + text);
    return 77;
}
// Takes over the record: what hangs on it is released while its head still exists, and then the
// memory goes. The record must have come from new, and a second call for the same one would free
// it twice.
int fake_destroy(void *record)
{
    fake.destroyed++;
    obj_release_attachments(record);
    delete static_cast<SmForeignObjHead *>(record);
    return 0;
}
const char *fake_get(int id, const char *name)
{
    fake.calls.push_back("get " + std::to_string(id) + " " + name);
    return "value";
}
int fake_set(int id, const char *name, const char *value)
{
    fake.calls.push_back("set " + std::to_string(id) + " " + name + "=" + value);
    return 0;
}
// The slots are filled by position, so their order must follow ObjectServiceOps. Calling,
// creating, destroying, reading and setting are provided here; the remaining slots are null.
const ObjectServiceOps kFakeOps = {fake_call, fake_create, fake_destroy, nullptr, nullptr,
                                   nullptr,   fake_get,    fake_set,     nullptr};

TEST_F(ObjectInterface, ObjectsReachTheSystemTheirRecordBelongsTo)
{
    // SetUp does not reset this global, so the test clears it itself.
    fake = FakeSystem{};
    // No current system.
    EXPECT_EQ(sm_obj_create("sm_obj_create java.lang.Object"), -1);
    EXPECT_TRUE(last_shown(SM_PR_CURRENT_COMPONENT)) << messages();
    ASSERT_EQ(sm_obj_register_service(SM_OBJSYS_JAVA, &kFakeOps), SM_OBJSYS_JAVA);
    ASSERT_EQ(sm_obj_set_current_system(SM_OBJSYS_JAVA), 0);
    // The function's own name and the blanks behind it are optional; the next line gives the class
    // name alone and gets the same answer.
    EXPECT_EQ(sm_obj_create("sm_obj_create   java.lang.Object"), 77);
    EXPECT_EQ(sm_obj_create("java.lang.Object"), 77);

    // A Java object and a bean: by the bean flag, Java's table or none (9 is not registered).
    auto *object = new SmForeignObjHead{{SM_OBJ_JAVA, nullptr, nullptr}, 0};
    // Has the same object type as the one above and differs in the last member, 1 instead of 0,
    // which is what sends it to another system.
    auto *bean = new SmForeignObjHead{{SM_OBJ_JAVA, nullptr, nullptr}, 1};
    int object_id = pr_make_id(0, SM_OBJ_JAVA, object);
    int bean_id = pr_make_id(0, SM_OBJ_JAVA, bean);
    ASSERT_GT(object_id, 0);
    EXPECT_EQ(sm_obj_kind_ops(object), &kFakeOps);
    EXPECT_EQ(sm_obj_kind_ops(bean), nullptr);
    EXPECT_EQ(sm_obj_id_ops(object_id), &kFakeOps);
    EXPECT_EQ(sm_obj_id_ops(screen_id), nullptr);
    // An unknown id and the id of a screen are answered alike, with no table.
    EXPECT_EQ(sm_obj_id_ops(987654), nullptr);

    const std::string call = "sm_obj_call(" + std::to_string(object_id) + ", \"append\", \"x\")";
    EXPECT_STREQ(sm_obj_call(call.c_str()), "called");
    // The function's name is taken off, but the parentheses and everything in them reach the
    // system as written.
    EXPECT_EQ(fake.calls.back(), "call (" + std::to_string(object_id) + ", \"append\", \"x\")");
    EXPECT_STREQ(sm_obj_get_property(object_id, "size"), "value");
    EXPECT_EQ(sm_obj_set_property(object_id, "size", "3"), 0);
    EXPECT_EQ(fake.calls.back(), "set " + std::to_string(object_id) + " size=3");
    // No table is registered for the bean's system, so setting fails with -10 and reading gives
    // null, and fake is not called.
    EXPECT_EQ(sm_obj_set_property(bean_id, "size", "3"), -10);
    EXPECT_EQ(sm_obj_get_property(bean_id, "size"), nullptr);

    // A screen's id has no system; a call without id none either.
    ksl_test::shown().clear();
    EXPECT_EQ(sm_obj_call(("(" + std::to_string(screen_id) + ", \"x\")").c_str()), nullptr);
    EXPECT_TRUE(last_shown(SM_PR_OBJ_TYPE)) << messages();
    EXPECT_EQ(sm_obj_call("sm_obj_call ()"), nullptr);
    EXPECT_TRUE(last_shown(SM_MISSOBJECT)) << messages();
    // A long name in an unclosed parenthesis ends in the ordinary message for a missing object.
    EXPECT_EQ(sm_obj_call(("(" + std::string(100000, 'v')).c_str()), nullptr);
    EXPECT_TRUE(last_shown(SM_MISSOBJECT)) << messages();

    // Deleting by id reaches the system's destroy slot once, and the id is gone with the record.
    EXPECT_EQ(sm_obj_delete_id(object_id), 0);
    EXPECT_EQ(fake.destroyed, 1);
    EXPECT_EQ(pr_id_lookup(0, object_id), nullptr);
    // The id no longer leads to a record, so the answer is -3, and the count below shows that the
    // system was not called again.
    EXPECT_EQ(sm_obj_delete_id(object_id), -3);
    EXPECT_EQ(fake.destroyed, 1);
    // A record of system 4, which nothing registers, and the bean: no table, so -10, and kept.
    SmForeignObjHead orphan{{SM_OBJ_FOREIGN, nullptr, nullptr}, 0};
    // The record lives on the stack, so it must not be freed; with no table for its system nothing
    // is called.
    EXPECT_EQ(sm_obj_node_destroy(&orphan), -10);
    EXPECT_EQ(sm_obj_delete_id(bean_id), -10);
    EXPECT_NE(pr_id_lookup(0, bean_id), nullptr);
    // Deleting by id was refused, so the bean still belongs to the test, which frees it in the
    // same order as fake_destroy does.
    obj_release_attachments(bean);
    delete bean;
}

TEST_F(ObjectInterface, ComDestroyDropsTheIdsBeforeTheHookFreesTheRecord)
{
    sm_set_com_hook(recording_hook);
    // Static because the registered address stays in use until TearDown resets the systems, after
    // the test body has ended. The destroy slot is the one filled.
    static const ObjectServiceOps com_ops = {nullptr, nullptr, com_svc_destroy, nullptr, nullptr,
                                             nullptr, nullptr, nullptr,         nullptr};
    ASSERT_EQ(sm_obj_register_service(SM_OBJSYS_COM, &com_ops), SM_OBJSYS_COM);
    // A stack record will do, since the recording hook notes the free request but frees nothing.
    SmObjHead record{SM_OBJ_COM_OBJECT, nullptr, nullptr};
    int id = pr_make_id(0, SM_OBJ_COM_OBJECT, &record);
    ASSERT_GT(id, 0);
    EXPECT_EQ(sm_com_obj_destroy(id, 1), 0);
    // Two requests in a fixed order: the first names the object by its id, the second passes the
    // record itself, which must still be valid at that point.
    EXPECT_EQ(operations(), (std::vector<int>{SM_COM_DESTROY, SM_COM_FREE}));
    EXPECT_EQ(com.calls.front().object_id, id);
    EXPECT_EQ(com.calls.back().header, &record);
    EXPECT_EQ(pr_id_lookup(0, id), nullptr);
    EXPECT_EQ(record.ext, nullptr) << "its destroy list is gone";
}

TEST_F(ObjectInterface, ActiveXPropertiesAnswerBeforeTheLiveControl)
{
    // The property names are kept outside the fixture, so they are cleared before the test and
    // again at its end.
    ax_prop_names_reset();
    ASSERT_EQ(screen_elements_reserve(screen, 1), 0);
    SmWidget *control = widget_new(screen, 1, 1, 1, 1, 0, 0, 20, 20);
    ASSERT_NE(control, nullptr);
    // Two stored properties, each one text of the form name=value. The first has a type in front,
    // which decides how a new value is written.
    edit_put(control, 62, AX_FLAG_PROPERTIES, 1, "(bool)Visible=0", 0);
    edit_put(control, 62, AX_FLAG_PROPERTIES, 2, "Caption=Stored", 0);
    // Has to come after the properties are stored, since it works from what the widget holds at
    // that moment.
    ax_prop_scan_widget(control);
    int id = pr_obj_id(0, control);
    sm_set_com_hook(recording_hook);

    // For a bool property "1" is turned into -1, the automation value for true. Both the stored
    // text and the value sent to the hook show the converted form.
    EXPECT_EQ(sm_com_set_prop(id, "Visible", "1"), 0);
    int length = 0;
    EXPECT_STREQ(reinterpret_cast<const char *>(edit_find_nth(control->head.ext, 62, AX_FLAG_PROPERTIES, 1, &length)),
                 "(bool)Visible=-1");
    ASSERT_EQ(operations(), std::vector<int>{SM_COM_SET_PROPERTY});
    // The result of find_if can be used without a check because the assertion above has proved
    // that such a call exists.
    const HookCall &set = *std::find_if(com.calls.begin(), com.calls.end(),
                                        [](const HookCall &c) { return c.operation == SM_COM_SET_PROPERTY; });
    EXPECT_EQ(set.text, "Visible");
    EXPECT_EQ(set.value, "-1");

    // A read goes to the control through the property; a name the widget does not store goes
    // to the hook directly, and its quiet miss is not reported.
    com.calls.clear();
    com.out = "Live";
    // The name is given in lower case and still finds "Caption". The hook's answer wins over the
    // stored text as long as the hook is there.
    EXPECT_STREQ(sm_ax_get_prop(id, "caption"), "Live");
    EXPECT_STREQ(sm_com_get_property(id, "Other"), "Live");
    // Each read asks the control once, whether or not the widget stores the name.
    EXPECT_EQ(operations(), (std::vector<int>{SM_COM_GET_PROPERTY, SM_COM_GET_PROPERTY}));
    EXPECT_TRUE(ksl_test::shown().empty()) << messages();
    // Without a hook the stored value answers.
    sm_set_com_hook(nullptr);
    EXPECT_STREQ(sm_com_get_prop(id, "Caption"), "Stored");
    ax_prop_names_reset();
}

} // namespace
