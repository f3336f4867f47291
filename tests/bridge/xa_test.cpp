// XA transactions, monitor commands and service requests: the XA functions over a recording
// transaction-event hook and monitor hook, the monitor's application properties, the service
// functions through a fake server system, and the words of the engine globals block.
#include <gtest/gtest.h>

#include "bridge/objects/obj_systems.h"
#include "bridge/tp/tp_monitor.h"
#include "property/core/pr_shared.h"
#include "screen/objects/obj_ids.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_middleware.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_tmhook.h"
#include "vnt/sm_xa.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The hooks are plain functions without a pointer to the fixture, so a test gives them their
// answers and reads their records through this one global. SetUp replaces it whole, which keeps
// one test's events, answers and message out of the next.
struct Recorded {
    std::vector<std::string> events, requests;
    std::map<int, int> event_answers; // by code; 0 when not given
    int monitor_answer = 0;
    const char *message = nullptr;
} rec;

int event_hook(int code, int integer, void *data)
{
    std::string what = std::to_string(code) + ":" + std::to_string(integer);
    // Only an engine request has its data read as text here. For the two message codes below it is
    // the address of a pointer, so appending it for any code would read the wrong kind of memory.
    if (code == SM_MW_ENGINE_REQUEST)
        what += ":" + std::string(static_cast<const char *>(data));
    rec.events.push_back(what);
    if (code == SM_MW_XA_ERR_MSG || code == SM_MW_XA_MON_ERR_MSG)
        *static_cast<const char **>(data) = rec.message;
    // Indexing the map adds a 0 for a code the test did not set, so an unprepared event counts as
    // not taken and the call goes on.
    return rec.event_answers[code];
}

int monitor_hook(int request, void *data)
{
    // The data is appended as a C string for any request, so a test may only provoke requests that
    // carry text while this hook is set.
    rec.requests.push_back(std::to_string(request) + ":" + static_cast<const char *>(data));
    return rec.monitor_answer;
}

int app_int(int prop) { return sm_prop_get_int(PR_APPLICATION, prop); }

class Xa : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is emptied first, then filled with the built-in properties and the monitor's
        // own. A failed install ends SetUp, and the test body is then skipped.
        pr_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
        ASSERT_EQ(tp_props_install(), 0);
        rec = Recorded{};
    }
    void TearDown() override
    {
        // Hooks, the server system and the properties outlive a test, so each is put back here.
        // The server system shows in an application property, so it is cleared while the property
        // store still stands.
        sm_set_middleware_hook(nullptr);
        sm_tm_set_hook(nullptr);
        sm_obj_set_server_system(0);
        sm_obj_systems_reset();
        tp_hooks_reset();
        tp_props_reset();
        pr_props_reset();
    }
};

TEST_F(Xa, WithoutHooksCommandsFailAndInquiriesReadTheProperties)
{
    EXPECT_EQ(sm_xa_begin(), -1);
    EXPECT_EQ(sm_xa_commit(), -1);
    EXPECT_EQ(sm_xa_rollback(), -1);
    // The missing monitor is told differently by each function: -1 from the transaction commands,
    // -2 from a free command, and 0 from an engine's request, which thus does not count as failed.
    EXPECT_EQ(sm_tp_exec("ping"), -2);
    EXPECT_EQ(tp_engine_request("select"), 0);
    EXPECT_EQ(sm_xa_set_timeout(30), -1);
    EXPECT_EQ(sm_xa_status(), 0) << "the property's start";
    EXPECT_EQ(sm_xa_in_tran(), 0);
    EXPECT_STREQ(sm_xa_err_msg(), "");
    // The monitor's integration keeps the properties; the inquiries follow them.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_TP_TRAN_STATUS, 4), 0);
    // The level comes back as the number stored, not as a yes or no: 2 here gives 2 from
    // sm_xa_in_tran.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_TP_TRAN_LEVEL, 2), 0);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_TP_EXC_MSG, "deadlock"), 0);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_TP_MON_EXC_MSG, "monitor down"), 0);
    EXPECT_EQ(sm_xa_status(), 4);
    EXPECT_EQ(sm_xa_in_tran(), 2);
    EXPECT_STREQ(sm_xa_err_msg(), "deadlock");
    EXPECT_STREQ(sm_xa_mon_err_msg(), "monitor down");
    // The answer is 0 for success; the value itself, 9, is seen only through the property.
    EXPECT_EQ(sm_xa_commit_return(9), 0);
    EXPECT_EQ(app_int(PR_TP_COMMIT_RETURN), 9);
    EXPECT_EQ(sm_prop_name_to_id("tp_exc_code"), PR_TP_EXC_CODE);
    // The error for an id that is not installed arrives as the getter's ordinary return value.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_TPI + 1), PR_E_PROP) << "only the six are there";
}

TEST_F(Xa, CommandsGoToTheMonitorUnlessTheEventHookTakesThem)
{
    sm_set_middleware_hook(event_hook);
    sm_tm_set_hook(monitor_hook);
    // The event hook's answer: 1 handled (0 answered, the monitor not asked), another code
    // answered as it is, 0 goes on.
    rec.event_answers[SM_MW_XA_COMMIT] = 1;
    EXPECT_EQ(sm_xa_commit(), 0);
    rec.event_answers[SM_MW_XA_COMMIT] = -9;
    EXPECT_EQ(sm_xa_commit(), -9);
    // With the monitor's answer still 0, a commit passed on to it would also have returned 0. Only
    // the empty request list shows that the event hook's 1 kept the monitor out.
    EXPECT_TRUE(rec.requests.empty());
    rec.event_answers[SM_MW_XA_COMMIT] = 0;

    // How a commit turns the monitor's answer into its own: 0 and 2 give 0; 5 and 9 give the
    // stored exception code, or -1 when that is 0, as {5, 42, 42} and {5, 0, -1} show; 10, 12 and
    // -3 pass unchanged, so {12, 42, 12} ignores the 42.
    const struct Case {
        int monitor, exc_code, answer;
    } cases[] = {
        {0, 0, 0}, {2, 0, 0}, {5, 0, -1}, {5, 42, 42}, {9, 42, 42}, {12, 42, 12}, {10, 0, 10}, {-3, 42, -3},
    };
    for (const Case &c : cases) {
        rec.monitor_answer = c.monitor;
        // The exception code is set before each commit because the property keeps the previous
        // case's value.
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_TP_EXC_CODE, c.exc_code), 0);
        EXPECT_EQ(sm_xa_commit(), c.answer) << c.monitor << " " << c.exc_code;
        EXPECT_EQ(rec.requests.back(), std::to_string(SM_TM_COMMAND) + ":XA_COMMIT");
    }
    rec.monitor_answer = 0;
    EXPECT_EQ(sm_xa_rollback(), 0);
    EXPECT_EQ(rec.requests.back(), std::to_string(SM_TM_COMMAND) + ":XA_ROLLBACK");
    EXPECT_EQ(sm_xa_begin(), 0);
    // The timeout travels inside the command's text, and is 0 until one is set.
    EXPECT_EQ(rec.requests.back(), std::to_string(SM_TM_COMMAND) + ":XA_BEGIN TIMEOUT 0");
    // The monitor hook is set, so the 30 is accepted and kept for later begins.
    EXPECT_EQ(sm_xa_set_timeout(30), 0);
    EXPECT_EQ(sm_xa_begin(), 0);
    EXPECT_EQ(rec.requests.back(), std::to_string(SM_TM_COMMAND) + ":XA_BEGIN TIMEOUT 30");
    rec.monitor_answer = 7;
    EXPECT_EQ(sm_tp_exec("TPCALL svc"), 7);
    EXPECT_EQ(rec.requests.back(), std::to_string(SM_TM_COMMAND) + ":TPCALL svc");
    // Ten commits come first, two answered by the hook and eight from the table, then the
    // rollback, a begin, the timeout with its 30 as the integer, and the second begin. The free
    // command left no entry: it goes to the monitor without asking the event hook.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"27:0", "27:0", "27:0", "27:0", "27:0", "27:0", "27:0", "27:0",
                                                    "27:0", "27:0", "28:0", "26:0", "34:30", "26:0"}));

    // A timeout set without monitor hook is not kept.
    sm_tm_set_hook(nullptr);
    EXPECT_EQ(sm_xa_set_timeout(60), -1);
    sm_tm_set_hook(monitor_hook);
    rec.monitor_answer = 0;
    EXPECT_EQ(sm_xa_begin(), 0);
    EXPECT_EQ(rec.requests.back(), std::to_string(SM_TM_COMMAND) + ":XA_BEGIN TIMEOUT 30");
}

TEST_F(Xa, InquiriesAskTheEventHookFirst)
{
    sm_set_middleware_hook(event_hook);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_TP_TRAN_LEVEL, 3), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_TP_TRAN_STATUS, 6), 0);
    // One hook answer serves both inquiries. For the status, 0 falls back to the property's 6 and
    // the other codes pass as they are. For the transaction inquiry, 1 and 3 mean inside and 7
    // outside, while 0 and 11 leave it to the stored level, 3.
    const struct Case {
        int answer, in_tran, status;
    } cases[] = {{7, 0, 7}, {3, 1, 3}, {0, 3, 6}, {11, 3, 11}, {1, 1, 1}};
    for (const Case &c : cases) {
        rec.event_answers[SM_MW_XA_STATUS] = c.answer;
        EXPECT_EQ(sm_xa_in_tran(), c.in_tran) << c.answer;
        EXPECT_EQ(sm_xa_status(), c.status) << c.answer;
    }
    // Messages: the hook's text, cut to 255 characters; none when it answers 0.
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_TP_EXC_MSG, "stored"), 0);
    const std::string long_text(300, 'm');
    rec.message = long_text.c_str();
    rec.event_answers[SM_MW_XA_ERR_MSG] = 1;
    EXPECT_EQ(std::string(sm_xa_err_msg()), long_text.substr(0, 255));
    // An answer of 1 with no text gives a null pointer, not the stored message: having taken the
    // event, the hook decides even when it has nothing to say.
    rec.message = nullptr;
    EXPECT_EQ(sm_xa_err_msg(), nullptr);
    rec.event_answers[SM_MW_XA_ERR_MSG] = 0;
    EXPECT_STREQ(sm_xa_err_msg(), "stored");
    // An answer of 2 makes the hook's text count just as 1 did above.
    rec.event_answers[SM_MW_XA_MON_ERR_MSG] = 2;
    rec.message = "from the monitor";
    EXPECT_STREQ(sm_xa_mon_err_msg(), "from the monitor");
    // The commit return: the hook's code, or the property set.
    rec.event_answers[SM_MW_XA_COMMIT_RETURN] = 5;
    EXPECT_EQ(sm_xa_commit_return(8), 5);
    // The hook took the request, so the 8 was not stored and the property keeps its starting 0.
    EXPECT_EQ(app_int(PR_TP_COMMIT_RETURN), 0);
    rec.event_answers[SM_MW_XA_COMMIT_RETURN] = 0;
    EXPECT_EQ(sm_xa_commit_return(8), 0);
    EXPECT_EQ(app_int(PR_TP_COMMIT_RETURN), 8);
}

// The server system of the tests: Java (8), with the argument slots and no log slot.
std::vector<std::string> served;
// The three slots return different numbers, 3, 4 and 5, so a call that reached the wrong slot
// shows in its result as well as in the record.
int receive(const char *text)
{
    served.push_back(std::string("receive ") + text);
    return 3;
}
int give_back(const char *text)
{
    served.push_back(std::string("return ") + text);
    return 4;
}
int raise_one(int code, const char *text)
{
    served.push_back("raise " + std::to_string(code) + " " + text);
    return 5;
}
// The slots are filled by position, so the nulls matter: removing one would move a function into
// another service's slot. The table lasts for the whole process, so the address given at
// registration stays valid.
const ObjectServiceOps kServer = {nullptr, nullptr, nullptr, receive, give_back, nullptr, nullptr, nullptr, raise_one};

TEST_F(Xa, ServiceRequestsGoToTheServerSystem)
{
    // This record is not part of rec, so SetUp does not clear it.
    served.clear();
    EXPECT_EQ(sm_receive_args("a b"), -1) << "no server system";
    // Success is the system's own number. Registering only makes the system known; requests reach
    // it once it is also chosen as the server system.
    ASSERT_EQ(sm_obj_register_service(SM_OBJSYS_JAVA, &kServer), SM_OBJSYS_JAVA);
    EXPECT_EQ(sm_receive_args("a b"), -1) << "registered, but the application serves in none";
    EXPECT_EQ(sm_obj_set_server_system(SM_OBJSYS_JAVA), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_IN_SERVER), SM_OBJSYS_JAVA);
    EXPECT_EQ(sm_receive_args("a b"), 3);
    EXPECT_EQ(sm_return_args("c"), 4);
    EXPECT_EQ(sm_raise_exception(12, "bad"), 5);
    EXPECT_EQ(sm_log("line"), -1) << "the system has no log slot";
    // The two refused receives and the log call left nothing here, so they failed before any slot
    // ran.
    EXPECT_EQ(served, (std::vector<std::string>{"receive a b", "return c", "raise 12 bad"}));
    sm_obj_set_server_system(SM_OBJSYS_EJB); // a number above the registry's count
    EXPECT_EQ(sm_log("line"), -1);
}

// Forwarders' slots of the tests.
std::vector<std::string> forwarded;
// The arguments are recorded as full decimal numbers, so one cut short on its way would be seen.
int three(intptr_t a, intptr_t b, intptr_t c)
{
    forwarded.push_back(std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
    return 33;
}
int two(intptr_t a, intptr_t b)
{
    forwarded.push_back(std::to_string(a) + "," + std::to_string(b));
    return 22;
}

TEST_F(Xa, TheEngineBlockCarriesTheForwardersAndTheTransactionInquiry)
{
    forwarded.clear();
    // Without a monitor hook the two forwarders' words are -1, which a library does not call.
    const DmDllWord *block = dm_dll_engine_globals();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[DM_DLLW_TP_FORWARD_3], -1);
    EXPECT_EQ(block[DM_DLLW_TP_FORWARD_2], -1);
    sm_tm_set_hook(monitor_hook);
    // The forwarders' words depend on whether a monitor hook is set, so the block is asked for
    // again after setting it.
    block = dm_dll_engine_globals();
    // A word holds a function's address as an integer. The compiler cannot check these casts, so
    // each signature must match the function behind the word.
    auto forward_3 = reinterpret_cast<int (*)(intptr_t, intptr_t, intptr_t)>(block[DM_DLLW_TP_FORWARD_3]);
    auto forward_2 = reinterpret_cast<int (*)(intptr_t, intptr_t)>(block[DM_DLLW_TP_FORWARD_2]);
    auto request = reinterpret_cast<int (*)(const char *)>(block[DM_DLLW_TP_FORWARD_PTR]);
    auto in_tran = reinterpret_cast<int (*)()>(block[DM_DLLW_XA_IN_TRAN]);
    ASSERT_TRUE(forward_3 && forward_2 && request && in_tran);

    // The Java bridge's forwarder is there though no bridge runs: a library that calls it hears
    // that the bridge is not running and gets no environment.
    auto java = reinterpret_cast<int (*)(void *)>(block[DM_DLLW_JAVA_FORWARD]);
    ASSERT_NE(java, nullptr) << "the Java bridge's word";
    // A lambda passed as a plain function pointer cannot capture, but it may use a static. The
    // static survives a repeated run of the test, hence the clear.
    static std::vector<int> numbers;
    numbers.clear();
    SmMsgErrorHook previous = sm_set_msg_hook([](const char *, int number) {
        numbers.push_back(number);
        return 1;
    });
    // Starting from a known address other than null shows a write of any other value, null
    // included.
    void *environment = &numbers;
    EXPECT_EQ(java(&environment), -1);
    sm_set_msg_hook(previous);
    EXPECT_EQ(numbers, std::vector<int>{33239});
    EXPECT_EQ(environment, &numbers) << "nothing written";

    // The words can now be called, but no function stands behind them yet, so they answer -1.
    EXPECT_EQ(forward_3(1, 2, 3), -1);
    EXPECT_EQ(forward_2(1, 2), -1);
    // The setter returns the function it replaces, here none. The pointers taken from the block
    // earlier reach the new functions without a fresh look at the block.
    EXPECT_EQ(sm_tp_set_forward_3(three), nullptr);
    EXPECT_EQ(sm_tp_set_forward_2(two), nullptr);
    const intptr_t big = static_cast<intptr_t>(1) << 40; // a pointer's worth passes whole
    EXPECT_EQ(forward_3(1, 2, big), 33);
    EXPECT_EQ(forward_2(4, 5), 22);
    // The large value is 1099511627776; cut to 32 bits it would be recorded as 0.
    EXPECT_EQ(forwarded, (std::vector<std::string>{"1,2," + std::to_string(big), "4,5"}));

    // An engine's request: the event hook first (1 means handled), then the monitor's 123.
    sm_set_middleware_hook(event_hook);
    sm_tm_set_hook(monitor_hook);
    rec.monitor_answer = 6;
    EXPECT_EQ(request("begin work"), 6);
    rec.event_answers[SM_MW_ENGINE_REQUEST] = 1;
    EXPECT_EQ(request("commit work"), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"25:0:begin work", "25:0:commit work"}));
    // Only the first request is here: the second was answered by the event hook, which is why it
    // gave 0 and not the monitor's 6.
    EXPECT_EQ(rec.requests, (std::vector<std::string>{std::to_string(SM_TM_ENGINE_REQUEST) + ":begin work"}));
    rec.event_answers[SM_MW_XA_STATUS] = 3;
    EXPECT_EQ(in_tran(), 1);
}

} // namespace
