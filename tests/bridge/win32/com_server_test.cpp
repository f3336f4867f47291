// COM objects against the object bridges' own automation server (tests/bridge/win32/server),
// registered in the Wine prefix the com_server fixture makes: creation by program id, by a
// class's description and by class id text, the class without IOleObject, the type information
// a wrapper binds through, the server's live objects after release and release all; member
// paths, arguments as the server's journal saw them, object values, [out] parameters written
// back into fields, exceptions, and interfaces returned as object ids.
// Outside that prefix (VNT_COM_SERVER unset) the suite skips itself.
#include "bridge/win32/com_win32.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_comobj.h"
#include "vnt/sm_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The class the tests create directly through CoCreateInstance. It differs from the class id text
// in the creation cases below in its last byte, 0x11 against 0x10.
const CLSID kBare = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x11}};

// An export of the server by name (through void (*)(), which any function pointer casts from).
template <typename F> F server_export(HMODULE module, const char *name)
{
    // GetProcAddress answers null for a name the module does not export, and the casts keep it
    // null, so SetUp asserts on the two pointers it stores.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// What the installed C handlers were given, in call order. It is file-wide because a handler is a
// plain function pointer with nowhere to carry a fixture, and it outlives a test, so each test
// that reads it clears it first.
std::vector<std::string> handler_calls;
// Installed under the name "on_com_error" by the tests that count error reports. A null text is
// recorded as an empty string, so the call still counts.
int record_handler(const char *text)
{
    handler_calls.push_back(text ? text : "");
    return 0;
}

// An event handler that makes the server fire again from inside the handler.
int fire_again_id;
// Records before it fires, so the outer event's text is the first entry. If the nested Fire were
// delivered, this handler would run again and fire again without end; one entry in handler_calls
// shows that it was not.
int fire_again(const char *text)
{
    handler_calls.push_back(text ? text : "");
    sm_ax_call_method(fire_again_id, "Fire(6, \"again\")");
    return 0;
}

// Gives each test the loaded server module, its journal and its count of live objects. Tests may
// leave objects behind, since TearDown shuts the runtime's COM side down before it lets the module
// go.
class ComServer : public ksl_test::KslTest {
protected:
    // After a skip or a failed assertion here the test body does not run but TearDown still does,
    // so every member TearDown uses must be usable at its initial value.
    void SetUp() override
    {
        KslTest::SetUp();
        const char *server = std::getenv("VNT_COM_SERVER");
        if (!server || !*server)
            GTEST_SKIP() << "the test server is registered only in the com_server fixture's prefix";
        // The fixture holds its own reference on the module, so journal_ and live_ stay callable
        // even after the last object of a test is gone, until TearDown frees it.
        module_ = LoadLibraryA(server);
        ASSERT_NE(module_, nullptr) << server;
        journal_ = server_export<const char *(*)()>(module_, "vnttest_com_journal");
        live_ = server_export<long (*)()>(module_, "vnttest_com_live");
        ASSERT_NE(journal_, nullptr);
        ASSERT_NE(live_, nullptr);
        sm_com_set_quiet(1); // statuses stored, not shown
        ASSERT_EQ(sm_com_ole_init(), 0);
    }
    void TearDown() override
    {
        // The shutdown must come before FreeLibrary: objects a test left alive are released
        // through code inside that module. The hook may be null, so it is tested first.
        if (SmComHook hook = sm_get_com_hook())
            hook(SM_COM_SHUTDOWN, 0, nullptr);
        sm_com_set_quiet(0);
        sm_com_onerror(nullptr);
        if (module_)
            FreeLibrary(module_);
        // Set only by with_field. The current screen is reset before the screen is freed, so that
        // nothing reaches freed memory through sm_cur_screen.
        if (screen_) {
            sm_cur_screen = nullptr;
            screen_free(screen_);
        }
        KslTest::TearDown();
    }

    // A screen with the field "one", current, for arguments that are fields.
    void with_field()
    {
        // A failed ASSERT in this helper returns from the helper alone and the test goes on.
        // screen_ is stored at once, so TearDown frees the screen even if a later step here fails.
        screen_ = screen_new("server", 24, 80);
        ASSERT_NE(screen_, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen_, 1), 0);
        SmWidget *made = widget_new(screen_, 1, 1, 1, 2, 1, 0, 10, 0);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(edit_set_str(made, 1, "one"), 0);
        sm_cur_screen = screen_;
    }
    // Returns a copy, so the text a test holds does not change when the server writes more or the
    // journal is cleared.
    std::string journal() const { return journal_(); }
    void clear_journal() const { server_export<void (*)()>(module_, "vnttest_com_journal_clear")(); }
    // Turns a null answer into "(null)", since a std::string cannot be built from null. Tests
    // therefore read "(null)" as a failed call, and anything else, an empty text included, as one
    // that went through.
    static std::string call(int id, const std::string &member)
    {
        const char *answer = sm_ax_call_method(id, member.c_str());
        return answer ? answer : "(null)";
    }

    SmScreen *screen_ = nullptr;

    HMODULE module_ = nullptr;
    const char *(*journal_)() = nullptr;
    long (*live_)() = nullptr;
};

TEST_F(ComServer, ObjectsAreCreatedByProgramIdDescriptionOrClassId)
{
    // Each row gives the text, which of the two creation functions takes it, and the status
    // expected. A class id text has 36 characters, so the row with one digit more must be refused
    // and not cut to a valid id.
    const struct Case {
        const char *text;
        bool by_class_id;
        int status;
    } cases[] = {
        {"Vellumcast.TestThing", false, S_OK},   // a program id with its CLSID key
        {"Vellumcast.TestThing.1", false, S_OK}, // known only under the class: by enumeration
        {"vellumcast test thing", false, S_OK},  // the class's description, in any case
        {"6A0F6E10-52C1-4B3E-9C51-7D3E5B2A0110", true, S_OK},
        {"6A0F6E10-52C1-4B3E-9C51-7D3E5B2A01100", true, E_NOINTERFACE}, // 37 characters
        {"Vellumcast.TestBare", false, E_NOINTERFACE},                 // no IOleObject
        {"Vellumcast.TestNothing", false, REGDB_E_CLASSNOTREG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // sm_com_obj_create is given its text inside double quotes, sm_c_com_obj_create the bare
        // class id.
        int id = c.by_class_id ? sm_c_com_obj_create(c.text) : sm_com_obj_create((std::string("\"") + c.text + "\"").c_str());
        EXPECT_EQ(sm_com_result(), c.status);
        // Whatever the reason, a failed creation answers -4; the status tells the reasons apart.
        // The live count must be 0 here, which holds because each successful row destroys its
        // object before the next row starts.
        if (c.status != S_OK) {
            EXPECT_EQ(id, -4);
            EXPECT_EQ(live_(), 0) << "nothing made is kept";
            continue;
        }
        ASSERT_GT(id, 0);
        auto *object = static_cast<SmComObject *>(pr_id_lookup(0, id)->object);
        ASSERT_NE(object->first, nullptr);
        EXPECT_NE(object->first->type_comp, nullptr) << "bound through the type library";
        EXPECT_NE(object->control, nullptr) << "the server is a control: its events can be frozen";
        EXPECT_EQ(live_(), 1);
        EXPECT_EQ(sm_com_obj_destroy(id, 1), 0);
        EXPECT_EQ(live_(), 0);
    }
}

TEST_F(ComServer, AWrapperOfAnObjectWithoutTypeInformationBindsNothingAndReleaseAllFreesIt)
{
    IDispatch *bare = nullptr;
    // Created without the runtime, so that the test holds a plain interface pointer to hand to
    // sm_com_obj_wrap.
    ASSERT_EQ(CoCreateInstance(kBare, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&bare)),
              S_OK);
    int id = 0;
    ASSERT_EQ(sm_com_obj_wrap(bare, &id), 0);
    bare->Release(); // the record keeps its own
    auto *object = static_cast<SmComObject *>(pr_id_lookup(0, id)->object);
    EXPECT_EQ(object->first->type_comp, nullptr);

    int thing = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(thing, 0);
    // One for the bare object, which now lives by the wrapper's reference alone, and one for the
    // thing. Release all must drop both and make both ids unknown.
    EXPECT_EQ(live_(), 2);
    sm_get_com_hook()(SM_COM_RELEASE_ALL, 0, nullptr);
    EXPECT_EQ(live_(), 0);
    EXPECT_EQ(pr_id_lookup(0, id), nullptr);
    EXPECT_EQ(pr_id_lookup(0, thing), nullptr);
}

TEST_F(ComServer, MemberPathsReadEachStepAndLeaveNoTemporaryWrapper)
{
    int id = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(id, 0);
    auto *object = static_cast<SmComObject *>(pr_id_lookup(0, id)->object);
    clear_journal();
    const char *name = sm_com_get_property(id, "Item(1).Name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "part 1");
    // A journal line holds the member's id, the invoke flags, then each argument as type:value. So
    // "3 2 2:1" is member 3, flag 2 (property get), one 16-bit integer 1; "1 2" is a get of member
    // 1 without arguments.
    EXPECT_EQ(journal(), "3 2 2:1\n1 2\n") << "a get of Item(1), then of Name";
    EXPECT_EQ(object->first->next, nullptr) << "the temporary wrapper is gone";
    EXPECT_EQ(live_(), 1) << "and the part with it";

    // Three ways a path can fail, each with its own status: the server refuses the index, a step
    // yields something that is not an object, or the name is unknown.
    EXPECT_EQ(sm_com_get_property(id, "Item(9).Name"), nullptr);
    EXPECT_EQ(sm_com_result(), DISP_E_BADINDEX);
    EXPECT_EQ(sm_com_get_property(id, "Count.Name"), nullptr) << "a number is no object";
    EXPECT_EQ(sm_com_result(), E_NOINTERFACE);
    EXPECT_EQ(sm_com_get_property(id, "Nothing"), nullptr);
    EXPECT_EQ(sm_com_result(), DISP_E_MEMBERNOTFOUND);

    // Bad paths and arguments after a step that made a wrapper: each gives its status or its
    // message, and the wrapper and the part go.
    ksl_test::shown().clear();
    EXPECT_EQ(sm_com_get_property(id, "Item(1).Name(1 ; 2)"), nullptr);
    EXPECT_EQ(ksl_test::shown().size(), 1u) << "the argument's message";
    EXPECT_EQ(sm_com_get_property(id, "Item(1).Name!x"), nullptr);
    EXPECT_EQ(sm_com_get_property(id, "Item(1).Name x"), nullptr);
    // A path that ends in a dot has no member to read. Of these three malformed paths, the last is
    // the one whose status is checked.
    EXPECT_EQ(sm_com_get_property(id, "Item(1)."), nullptr);
    EXPECT_EQ(sm_com_result(), STG_E_INVALIDPARAMETER);
    // Each failing path above had already made a wrapper for Item(1), so an early return that
    // skipped the cleanup would show here as a second wrapper or a second live object.
    EXPECT_EQ(object->first->next, nullptr);
    EXPECT_EQ(live_(), 1);
}

TEST_F(ComServer, ArgumentsReachTheServerInDeclaredOrderWithTheirTypes)
{
    int id = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(id, 0);
    // The type sent depends on the value: 32767 and -32767 go as 16-bit integers (type 2), 32768
    // and -32768 as 32-bit ones (type 3), although -32768 would still fit 16 bits. An argument
    // left out before a comma goes as type 10 holding 80020004, the automation code for a missing
    // parameter. The last name has 32 characters, the longest accepted.
    const struct Case {
        const char *member;
        const char *journal;
        const char *answer;
    } cases[] = {
        {"Add(32767, -32767)", "5 1 2:32767 2:-32767\n", "0"},
        {"Add(32768, -32768)", "5 1 3:32768 3:-32768\n", "0"},
        {"Add(,2)", "5 1 10:80020004 2:2\n", "(null)"}, // the server wants its first
        {"Add(2)", "5 1 2:2\n", "2"},
        {"Add(\"a\", \"b\")", "5 1 8:a 8:b\n", "ab"},
        {"Abcdefghijklmnopqrstuvwxyz012345", "11 1\n", "32"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        clear_journal();
        EXPECT_EQ(call(id, c.member), c.answer);
        EXPECT_EQ(journal(), c.journal);
    }
    clear_journal();
    // One character more than the last row above. The empty journal shows that the runtime refused
    // the name itself.
    EXPECT_EQ(call(id, "Abcdefghijklmnopqrstuvwxyz0123456"), "(null)");
    EXPECT_EQ(sm_com_result(), STG_E_INVALIDPARAMETER);
    EXPECT_EQ(journal(), "") << "a name of 33 characters never reaches the server";
}

TEST_F(ComServer, ObjectValuesAreSetAtObjAndInterfacesComeBackAsObjectIds)
{
    int id = sm_com_obj_create("\"Vellumcast.TestThing\"");
    int other = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(id, 0);
    ASSERT_GT(other, 0);
    clear_journal();
    EXPECT_EQ(sm_com_set_property(id, "Other", ("@obj(" + std::to_string(other) + ")").c_str()), 0);
    // Flag 4 is a property put, and type 9 an interface pointer, for which the journal shows no
    // value.
    EXPECT_EQ(journal(), "4 4 9:\n");
    // An id of 0, and an id followed by further text, are both refused with -1.
    for (const char *bad : {"@obj(0)", "@obj(7) x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sm_com_set_property(id, "Other", bad), -1);
        EXPECT_EQ(sm_com_result(), E_INVALIDARG);
    }
    EXPECT_EQ(sm_com_set_property(id, "Name", "renamed"), 0);
    EXPECT_STREQ(sm_com_get_property(id, "Name"), "renamed");

    auto *object = static_cast<SmComObject *>(pr_id_lookup(0, id)->object);
    // The object's main wrapper has an id of its own. Self answers the object's own interface, so
    // it must come back under this id and not as a new wrapper.
    const std::string main = std::to_string(object->main_id);
    EXPECT_EQ(call(id, "Self"), main);
    EXPECT_EQ(call(id, "Self"), main) << "the same interface, the same wrapper";
    EXPECT_EQ(object->first->next, nullptr);
    // The path passes through the main wrapper as one of its steps. Cleaning up after the path
    // must leave that wrapper registered, as the lookup below confirms.
    EXPECT_STREQ(sm_com_get_property(id, "Self.Name"), "renamed") << "the main wrapper is not temporary";
    EXPECT_NE(pr_id_lookup(0, object->main_id), nullptr);
}

TEST_F(ComServer, OutParametersGivenAFieldAreWrittenBack)
{
    with_field();
    int id = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(id, 0);
    // The second argument names the field. The server doubles 21 into its [out] parameter, and the
    // runtime puts the 42 into the field after the call.
    EXPECT_NE(call(id, "Twice(21, one)"), "(null)");
    char value[32] = {};
    sm_i_getfield(value, "one", 1);
    EXPECT_STREQ(value, "42");

    // Without type information every field argument is written back.
    IDispatch *bare = nullptr;
    ASSERT_EQ(CoCreateInstance(kBare, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&bare)),
              S_OK);
    int bare_id = 0;
    ASSERT_EQ(sm_com_obj_wrap(bare, &bare_id), 0);
    bare->Release();
    // Emptied first, so that the 10 read below can come from the second call alone and not be left
    // over from the first.
    ASSERT_EQ(sm_i_putfield("one", 1, ""), 0);
    EXPECT_NE(call(bare_id, "Twice(5, one)"), "(null)");
    sm_i_getfield(value, "one", 1);
    EXPECT_STREQ(value, "10");
}

TEST_F(ComServer, AnExceptionLeavesItsCodeAndDescriptionAndIsReportedOnce)
{
    handler_calls.clear();
    install({"on_com_error", SM_FUNC(record_handler), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    int id = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(id, 0);
    // Reporting is turned on after the object is made, so the single handler call counted below
    // belongs to Fail.
    sm_com_set_quiet(0);
    sm_com_onerror("on_com_error");
    EXPECT_EQ(call(id, "Fail(\"disk full\", -2147024784)"), "(null)");
    // -2147024784 is 0x80070070 as a signed 32-bit number; the cast lets the test compare it in
    // its usual form.
    EXPECT_EQ(static_cast<unsigned>(sm_com_result()), 0x80070070u);
    ASSERT_NE(sm_com_result_msg(), nullptr);
    EXPECT_STREQ(sm_com_result_msg(), "disk full");
    ASSERT_EQ(handler_calls.size(), 1u);
    EXPECT_NE(handler_calls[0].find("disk full"), std::string::npos) << handler_calls[0];
    sm_com_set_quiet(1);
}

TEST_F(ComServer, EventsRunTheirBoundHandlersWithTheArgumentsWhole)
{
    // The handler emits its two arguments joined by a slash, so out() shows both their values and
    // their order.
    module("events", "proc onChange(a, b)\ncall emit(a ## \"/\" ## b)\n");
    ASSERT_EQ(make_public("events"), 0);
    int id = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(id, 0);

    EXPECT_NE(call(id, "Fire(5, \"abc\")"), "(null)") << "nothing bound: nothing runs";
    EXPECT_EQ(out(), "");

    EXPECT_EQ(sm_com_set_handler(id, "Change", "onChange"), 0);
    EXPECT_NE(call(id, "Fire(5, \"abc\")"), "(null)");
    EXPECT_EQ(out(), "5/abc");
    // out() gathers everything emitted so far, so it is emptied before the next event is checked.
    ksl_test::emitted().clear();
    // Handler texts put their arguments between backquotes, so a backquote inside a value would
    // end the argument early if it were not escaped on the way. The colon is tried for the same
    // reason.
    EXPECT_NE(call(id, "Fire(7, \"a`b:c\")"), "(null)");
    EXPECT_EQ(out(), "7/a`b:c") << "whole, nothing expanded";
    EXPECT_TRUE(ksl_test::shown().empty()) << messages();

    EXPECT_EQ(sm_com_set_handler(id, "click", "onClick"), 0) << "names match in any case";
    // An event the server does not declare is refused when it is bound, not when it should fire.
    EXPECT_EQ(sm_com_set_handler(id, "Nothing", "onNothing"), -1);
    EXPECT_EQ(sm_com_result(), DISP_E_MEMBERNOTFOUND);
}

TEST_F(ComServer, AnEventWhoseArgumentFaultsFailsAloneAndRunsNoHandler)
{
    module("broken", "proc onBroken(a, b)\ncall emit(a ## \"/\" ## b)\n");
    ASSERT_EQ(make_public("broken"), 0);
    int id = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(id, 0);
    ASSERT_EQ(sm_com_set_handler(id, "Change", "onBroken"), 0);
    clear_journal();
    // The server's text points nowhere: copying it faults inside the event, not in the call.
    EXPECT_NE(call(id, "Fire(-13, \"lost\")"), "(null)") << "the server's own call goes on";
    EXPECT_EQ(out(), "") << "nothing runs";
    // 80020009 is DISP_E_EXCEPTION: the server receives the fault as the answer of the event sink,
    // while its own method completes.
    EXPECT_NE(journal().find("sink answered 80020009"), std::string::npos) << journal();
    EXPECT_NE(call(id, "Fire(5, \"abc\")"), "(null)");
    EXPECT_EQ(out(), "5/abc") << "later events run";
}

TEST_F(ComServer, AHandlerThatMakesTheServerFireAgainMeetsItsEventsFrozen)
{
    handler_calls.clear();
    install({"on_fire", SM_FUNC(fire_again), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    // Kept in the file-wide variable because fire_again needs the id and gets nothing but its
    // text.
    fire_again_id = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(fire_again_id, 0);
    ASSERT_EQ(sm_com_set_handler(fire_again_id, "Change", "on_fire"), 0);
    clear_journal();
    EXPECT_NE(call(fire_again_id, "Fire(5, \"abc\")"), "(null)");
    // The order matters: the first Fire sends its event, the runtime freezes the server's events
    // for the length of the handler, the nested Fire arrives and its event is dropped as frozen,
    // then the events are thawed.
    EXPECT_EQ(journal(), "9 1 3:5 8:abc\nevent 1\nfreeze\n9 1 3:6 8:again\nevent 1 frozen\nthaw\n");
    ASSERT_EQ(handler_calls.size(), 1u);
    // A C handler gets one text: its own name, then each argument between backquotes.
    EXPECT_EQ(handler_calls[0], "on_fire `5` `abc`");

    // Its id deleted while the server still holds the sink: the object and its sink go.
    EXPECT_EQ(sm_com_obj_destroy(fire_again_id, 1), 0);
    EXPECT_EQ(live_(), 0);
}

// A server that faults (in a method, or while its object is made) takes nothing down: the call
// answers DISP_E_EXCEPTION with the fault as its text, reported once, and the runtime and the
// server's other objects go on.
TEST_F(ComServer, AServerThatFaultsAnswersTheExceptionWithItsTextAndTheRuntimeGoesOn)
{
    handler_calls.clear();
    install({"on_com_error", SM_FUNC(record_handler), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    int id = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(id, 0);
    sm_com_set_quiet(0);
    sm_com_onerror("on_com_error");
    const struct Case {
        const char *member;
        const char *text;
    } cases[] = {
        {"Fault(1)", "Exception occurred: access violation in vnttest_com.dll (0xC0000005)"},
        {"Fault(2)", "Exception occurred: integer divide by zero in vnttest_com.dll (0xC0000094)"},
        {"Fault(3)", "Exception occurred: C++ exception in "},
        {"Fault(4)", "Exception occurred: exception in "},     // a code of the server's own
        {"Fault(5)", "Exception occurred: exception in "},     // another run time's
        {"Fault(5)", "Exception occurred: exception in "},     // and again
    };
    // The same object takes every fault in turn. Each round clears the recorded calls, so exactly
    // one report per fault can be asserted.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        handler_calls.clear();
        EXPECT_EQ(call(id, c.member), "(null)");
        EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_EXCEPTION));
        ASSERT_NE(sm_com_result_msg(), nullptr);
        // rfind from position 0 tests that the message begins with the text. The later rows give
        // just a beginning, and two of their codes are checked after the loops.
        EXPECT_EQ(std::string(sm_com_result_msg()).rfind(c.text, 0), 0u) << sm_com_result_msg();
        ASSERT_EQ(handler_calls.size(), 1u);
        // The handler gets the text escaped: its ":" as "\\:".
        const std::string fault = std::string(c.text).substr(std::strlen("Exception occurred: "));
        // The prefix's colon is the one to escape, since none of the fault texts in the table
        // holds a colon.
        EXPECT_NE(handler_calls[0].find("Exception occurred\\: " + fault), std::string::npos) << handler_calls[0];
        const char *count = sm_com_get_property(id, "Count");
        ASSERT_NE(count, nullptr) << "the object still answers";
        EXPECT_STREQ(count, "3");
    }

    const struct Made {
        const char *progid;
        const char *text;
    } made[] = {
        {"\"Vellumcast.TestFaulty.Access\"", "Exception occurred: access violation in vnttest_com.dll (0xC0000005)"},
        {"\"Vellumcast.TestFaulty.Divide\"", "Exception occurred: integer divide by zero in vnttest_com.dll (0xC0000094)"},
    };
    for (const Made &m : made) {
        SCOPED_TRACE(m.progid);
        handler_calls.clear();
        // A fault while the object is made answers -4 like any other failed creation; the status
        // and the message set it apart.
        EXPECT_EQ(sm_com_obj_create(m.progid), -4);
        EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_EXCEPTION));
        ASSERT_NE(sm_com_result_msg(), nullptr);
        EXPECT_STREQ(sm_com_result_msg(), m.text);
        EXPECT_EQ(handler_calls.size(), 1u);
        EXPECT_EQ(live_(), 1) << "nothing made is kept; the first object lives on";
    }
    EXPECT_EQ(call(id, "Fault(4)"), "(null)");
    EXPECT_NE(std::string(sm_com_result_msg()).find("(0xE0001234)"), std::string::npos) << sm_com_result_msg();
    EXPECT_EQ(call(id, "Fault(5)"), "(null)");
    EXPECT_NE(std::string(sm_com_result_msg()).find("(0x0EEDFADE)"), std::string::npos) << sm_com_result_msg();
    sm_com_set_quiet(1);
    int again = sm_com_obj_create("\"Vellumcast.TestThing\"");
    EXPECT_GT(again, 0) << "the server still makes objects";
    EXPECT_EQ(sm_com_obj_destroy(id, 1), 0);
    EXPECT_EQ(sm_com_obj_destroy(again, 1), 0);
    EXPECT_EQ(live_(), 0);
}

// A server that faults while it looks a name up (in GetIDsOfNames, or in its type information's
// Bind) answers DISP_E_EXCEPTION for the get, the put, the call or the path step that asked, each
// time it is asked; what it answers otherwise is as before.
TEST_F(ComServer, AServerThatFaultsWhileLookingANameUpAnswersTheExceptionEachTime)
{
    int thing = sm_com_obj_create("\"Vellumcast.TestThing\"");
    int bind = sm_com_obj_create("\"Vellumcast.TestFaulty.Bind\"");
    ASSERT_GT(thing, 0);
    ASSERT_GT(bind, 0);
    const std::string text = "Exception occurred: access violation in vnttest_com.dll (0xC0000005)";
    // The ids are held by pointer, so each row names the variable of the object it works on: one
    // that faults in its own name lookup, one whose type information faults.
    const struct Case {
        int *id;
        const char *name;
    } cases[] = {{&thing, "LookupCrash"}, {&bind, "BindCrash"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // Two rounds, because a failed lookup must not be remembered as an unknown name: the
        // second round has to give the exception again. Each round asks by get, put, call and path
        // step.
        for (int time = 0; time < 2; time++) {
            EXPECT_EQ(sm_com_get_property(*c.id, c.name), nullptr);
            EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_EXCEPTION));
            EXPECT_STREQ(sm_com_result_msg(), text.c_str());
            EXPECT_NE(sm_com_set_property(*c.id, c.name, "x"), 0);
            EXPECT_STREQ(sm_com_result_msg(), text.c_str());
            EXPECT_EQ(call(*c.id, name + "(1)"), "(null)");
            EXPECT_STREQ(sm_com_result_msg(), text.c_str());
            EXPECT_EQ(sm_com_get_property(*c.id, (name + ".Name").c_str()), nullptr);
            EXPECT_STREQ(sm_com_result_msg(), text.c_str());
        }
        // Names that do not fault must still resolve on the same object, for a get and for a call
        // with arguments.
        const char *count = sm_com_get_property(*c.id, "Count");
        ASSERT_NE(count, nullptr) << "the object still answers";
        EXPECT_STREQ(count, "3");
        EXPECT_EQ(call(*c.id, "Add(2, 3)"), "5");
    }
    EXPECT_EQ(sm_com_obj_destroy(thing, 1), 0);
    EXPECT_EQ(sm_com_obj_destroy(bind, 1), 0);
    EXPECT_EQ(live_(), 0);
}

} // namespace
