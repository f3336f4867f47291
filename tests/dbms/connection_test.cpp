// DECLARE CONNECTION in both forms, the connect sequence, CLOSE CONNECTION and the lookups,
// seen through the requests the recording engine receives; and the password, which must leave
// no readable copy in what handlers, event functions and the statement text show.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/dbms/dm_support.h"
#include "vnt/sm_screen_event.h"

namespace dm_test {
namespace {

// Declares, uses and closes connections and cursors on a recording engine and compares the log of
// requests with the order expected. Tests start from an engine that is registered but not
// connected, set its capabilities on the record, and run statements through run(), which returns
// the code left behind. Screen events and statement events arrive through plain functions, so they
// are gathered in function-level statics that have to be cleared before use. take_log() empties
// the log as it returns it, so a call whose result is dropped marks where the next comparison
// begins.
const DmOptionName kEngineOptions[2] = {{"HOST_NAME", 0}, {"APP", 1}};

// The hook is a plain function with no context argument, so the list is a static made at first
// use. It lasts from test to test, and SetUp empties it.
std::vector<std::string> &screen_events()
{
    static std::vector<std::string> seen;
    return seen;
}

int record_screen_event(int operation, int, int, int, void *data)
{
    // An entry is the operation and the connection's name: "9 c1" when c1 has connected, "10 c1"
    // when it has been closed.
    screen_events().push_back(std::to_string(operation) + " " + static_cast<const char *>(data));
    return 0;
}

// Unlike the screen events, this text is not emptied by SetUp; a test that reads it clears it
// first.
std::string &statement_events()
{
    static std::string seen;
    return seen;
}

int record_statement_event(const char *keyword, const char *text, const char *, long)
{
    statement_events() += std::string(keyword) + "|" + text + "\n";
    return 0;
}

class DmConnectionTest : public DmTest {
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        dm_handler_statement(DM_H_ONERROR, "CONTINUE");
        dm_handler_statement(DM_H_RETVAR, "rc");
        screen_events().clear();
        // The hook is global, so the one in place is kept for TearDown to put back.
        saved_hook_ = sm_screen_event_hook;
        sm_screen_event_hook = record_screen_event;
    }
    void TearDown() override
    {
        // The hook goes back first, so connections closed from here on are not recorded. A pool
        // size of 0 then closes the parked ones before the base class cleans up.
        sm_screen_event_hook = saved_hook_;
        dm_set_conn_pool_size(0);
        DmTest::TearDown();
    }
    static long run(const char *text)
    {
        dm_dbms_noexp(text);
        return dm_stvar_lngval(DM_SV_RETCODE, 1);
    }
    // An engine taking every standard option and two of its own.
    recording::Engine &registered(int caps = 0, int mask = 0xff)
    {
        // The engine is only registered, since the tests declare the connections themselves. The
        // log is emptied at the end so that registration does not show in their comparisons.
        recording::Engine &e = engine(0);
        EXPECT_EQ(e.register_as("rec"), 0);
        e.record->caps = caps;
        // One bit for each standard option the engine takes; clearing a bit makes that option an
        // error.
        e.record->conn_opt_mask = mask;
        // The table has no end mark, so the count must match its two entries.
        e.record->conn_opt_count = 2;
        e.record->conn_opt_table = kEngineOptions;
        e.take_log();
        return e;
    }
    // Records the words the engine is given at request 2.
    static void capture_args(recording::Engine &e, std::string *seen)
    {
        recording::Answer a;
        // The pointer is used when the connect request comes, so the string must outlive the
        // statements that connect. The words are joined with commas, as in "ann,pw".
        a.effect = [seen](DmEngine *rec) {
            for (int i = 0; i < rec->arg_count; i++)
                *seen += std::string(i ? "," : "") + rec->arg_vector[i];
        };
        e.script(DM_REQ_CONNECT, a);
    }
    SmScreenEventHook saved_hook_ = nullptr;
};

TEST_F(DmConnectionTest, TheWithFormConnectsWithItsOptions)
{
    recording::Engine &e = registered();
    std::string args;
    capture_args(e, &args);
    std::string server, database;
    recording::Answer open_server, open_database;
    open_server.effect = [&](DmEngine *rec) { server = static_cast<const char *>(rec->req_arg); };
    open_database.effect = [&](DmEngine *rec) { database = static_cast<const char *>(rec->req_arg); };
    e.script(DM_REQ_OPEN_SERVER, open_server);
    e.script(DM_REQ_OPEN_DATABASE, open_database);
    // Values come bare and in both kinds of quotes, and the engine's own option is written in
    // lower case to show that names match in any case.
    EXPECT_EQ(run("DECLARE CONNECTION c1 WITH SERVER = srv, DATABASE = 'my db', "
                  "USER = \"ann\", PASSWORD = pw, TIMEOUT = 30, CURSORS = 2, host_name = h1"),
              0);
    // The order is fixed: log on, then open the server, then the database. Each step sets its own
    // flag on the connection, which the check of the low four bits reads.
    EXPECT_EQ(e.take_log(), "rec:2 conn=c1 cursor=|rec:44 conn=c1 cursor=|"
                            "rec:45 conn=c1 cursor=");
    EXPECT_EQ(args, "ann,pw");
    EXPECT_EQ(server, "srv");
    EXPECT_EQ(database, "my db");
    DmConnection *conn = dm_find_connection("c1");
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->flags & 0xf, DM_CONN_CONNECTED | DM_CONN_SERVER_OPEN | DM_CONN_DATABASE_OPEN |
                                     DM_CONN_CURSORS_2);
    EXPECT_EQ(conn->timeout, 30);
    EXPECT_STREQ(dm_conn_option_value(conn, "user"), "ann");
    EXPECT_STREQ(dm_conn_option_value(conn, "DATABASE"), "my db");
    EXPECT_EQ(dm_conn_option_value(conn, "PASSWORD"), nullptr) << "never handed out";
    EXPECT_EQ(dm_conn_option_value(conn, "COLOUR"), nullptr);
    EXPECT_STREQ(dm_conn_engine_option_value(conn, "HOST_NAME"), "h1");
    EXPECT_EQ(dm_conn_engine_option_value(conn, "APP"), nullptr);
    EXPECT_EQ(e.record->default_conn, conn) << "the engine's first connection";
    EXPECT_EQ(e.record->connected_count, 1);
    EXPECT_EQ(dm_is_connection("c1"), 1);
    EXPECT_EQ(dm_is_connection("c2"), 0);
    EXPECT_EQ(screen_events(), std::vector<std::string>{"9 c1"});
}

TEST_F(DmConnectionTest, TheForFormTakesAKeywordAsTheNextOption)
{
    recording::Engine &e = registered();
    std::string args;
    capture_args(e, &args);
    EXPECT_EQ(run("DECLARE CONNECTION c FOR USER PASSWORD 'se cret' DATABASE db1 APP"), 0);
    // The quoted password is split at its blank into two words, and the empty user adds none, so
    // the engine counts two arguments.
    EXPECT_EQ(args, "se,cret") << "the user is empty; the words go to the engine as they are";
    // A null name finds the current connection, here the only one.
    DmConnection *conn = dm_find_connection(nullptr);
    ASSERT_NE(conn, nullptr);
    EXPECT_STREQ(conn->name, "c");
    // An option given without a value reads as null, not as an empty text.
    EXPECT_EQ(dm_conn_option_value(conn, "USER"), nullptr);
    EXPECT_STREQ(conn->database, "db1");
    EXPECT_EQ(dm_conn_engine_option_value(conn, "APP"), nullptr);
}

TEST_F(DmConnectionTest, BadOptionsLeaveNoConnection)
{
    // The server bit is taken out of the mask, so SERVER, a standard option, is refused in the
    // first case as one this engine does not take.
    recording::Engine &e = registered(0, 0xff & ~(1 << DM_CONN_OPT_SERVER));
    struct Case {
        const char *statement;
        long result;
    } cases[] = {
        {"DECLARE CONNECTION c WITH SERVER = s", DM_BAD_ARGS},
        {"DECLARE CONNECTION c WITH USER = 'ann", DM_BAD_ARGS},
        {"DECLARE CONNECTION c WITH USER ann", DM_BAD_ARGS},
        {"DECLARE CONNECTION c WITH USER = ann DATABASE = d", DM_BAD_ARGS},
        {"DECLARE CONNECTION c WITH CURSORS = 3", DM_BAD_ARGS},
        {"DECLARE CONNECTION c WITH TIMEOUT = 2147483648", DM_BAD_ARGS},
        {"DECLARE CONNECTION c WITH TIMEOUT = soon", DM_BAD_ARGS},
        {"DECLARE CONNECTION c WITH COLOUR = red", DM_BAD_ARGS},
        {"DECLARE CONNECTION c FOR USER \"ann", DM_BAD_ARGS},
        {"DECLARE CONNECTION c USING x", DM_KEYWORD},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.statement), c.result) << c.statement;
        // A refused declaration must leave no connection on the engine's list and send no request,
        // so the options are checked before anything is connected.
        EXPECT_EQ(e.record->conns, nullptr) << c.statement;
        EXPECT_EQ(e.take_log(), "") << c.statement;
    }
    // A value of 258 characters is refused rather than cut, so no connection is made with a
    // shortened name.
    std::string long_value = "DECLARE CONNECTION c WITH USER = " + std::string(258, 'u');
    EXPECT_EQ(run(long_value.c_str()), DM_BAD_ARGS);
    EXPECT_EQ(e.record->conns, nullptr);
}

TEST_F(DmConnectionTest, ASecondConnectionNeedsTheEngineToAllowIt)
{
    recording::Engine &e = registered();
    EXPECT_EQ(run("DECLARE CONNECTION c1"), 0);
    EXPECT_EQ(run("DECLARE CONNECTION c2"), DM_ALREADY_ON);
    EXPECT_EQ(run("DECLARE CONNECTION c1"), DM_ALREADY_ON);
    // Two capabilities are needed: one to have several connections and one to log on while another
    // is connected. With the first alone the second declaration is still refused.
    e.record->caps = DM_CAP_MULTI_CONNECTION;
    EXPECT_EQ(run("DECLARE CONNECTION c2"), DM_ALREADY_ON) << "c1 is connected";
    EXPECT_EQ(e.record->conn_count, 1);
    e.record->caps = DM_CAP_MULTI_CONNECTION | DM_CAP_LOGON_WHILE_CONNECTED;
    e.take_log();
    EXPECT_EQ(run("DECLARE CONNECTION c2"), 0);
    EXPECT_EQ(e.record->connected_count, 2);
    // Connecting c2 does not move the engine's default, which stays with its first connection.
    EXPECT_EQ(e.record->default_conn, dm_find_connection("c1"));
    sm_option(DBI4COMPATIBLE, 1);
    e.take_log();
    EXPECT_EQ(run("DECLARE CONNECTION c2"), 0) << "nothing is done in DBI4-compatible mode";
    EXPECT_EQ(e.take_log(), "");
}

TEST_F(DmConnectionTest, AFailedConnectLeavesTheConnectionsAsTheyWere)
{
    recording::Engine &e = registered(DM_CAP_MULTI_CONNECTION | DM_CAP_LOGON_WHILE_CONNECTED);
    ASSERT_EQ(run("DECLARE CONNECTION c1"), 0);
    DmConnection *c1 = dm_find_connection("c1");
    e.take_log();
    recording::Answer refuse;
    refuse.result = DM_LOGON_DENIED;
    // The refusal is used up by one request, so the disconnect and the COMMIT that follow are
    // answered normally.
    refuse.times = 1;
    e.script(DM_REQ_OPEN_DATABASE, refuse);
    EXPECT_EQ(run("DECLARE CONNECTION c2"), DM_LOGON_DENIED);
    // Request 2 had already logged on when request 45 failed, so request 3 undoes it. The log also
    // shows that c2 had its default cursor before the first request.
    EXPECT_EQ(e.take_log(), "rec:2 conn=c2 cursor=default_cursor1|rec:44 conn=c2 cursor=default_cursor1|"
                            "rec:45 conn=c2 cursor=default_cursor1|rec:3 conn=c2 cursor=default_cursor1");
    EXPECT_EQ(dm_is_connection("c2"), 0);
    EXPECT_EQ(e.record->conn_count, 1);
    EXPECT_EQ(e.record->connected_count, 1);
    EXPECT_EQ(e.record->default_conn, c1);
    EXPECT_EQ(run("COMMIT"), 0) << "the default connection still works";

    // Here the logon itself is refused, the earliest point at which the engine can fail a
    // connection.
    e.script(DM_REQ_CONNECT, refuse);
    EXPECT_EQ(run("DECLARE CONNECTION c3"), DM_LOGON_DENIED);
    EXPECT_EQ(dm_is_connection("c3"), 0);
    // Only a completed connection raises an event, so neither c2 nor c3 appears.
    EXPECT_EQ(screen_events(), std::vector<std::string>{"9 c1"});
}

TEST_F(DmConnectionTest, ClosingAConnection)
{
    recording::Engine &e = registered(DM_CAP_MULTI_CONNECTION | DM_CAP_LOGON_WHILE_CONNECTED);
    ASSERT_EQ(run("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(run("DECLARE CONNECTION c2"), 0);
    e.take_log();
    screen_events().clear();
    EXPECT_EQ(run("CLOSE CONNECTION nowhere"), DM_BAD_ARGS);
    EXPECT_EQ(run("CLOSE CONNECTION c2"), 0);
    EXPECT_EQ(e.take_log(), "rec:3 conn=c2") << "its cursors are freed first";
    EXPECT_EQ(dm_is_connection("c2"), 0);
    EXPECT_EQ(e.record->connected_count, 1);

    ASSERT_EQ(run("DECLARE TRANSACTION t1"), 0);
    e.take_log();
    // An open transaction blocks the close before any request is sent; the connection stays until
    // the transaction is freed.
    EXPECT_EQ(run("CLOSE CONNECTION c1"), DM_TRAN_PEND);
    EXPECT_EQ(e.take_log(), "");
    dm_trans_free_all(e.record);
    e.take_log();
    EXPECT_EQ(run("CLOSE CONNECTION"), 0) << "the current connection";
    EXPECT_EQ(e.take_log(), "rec:3 conn=c1");
    EXPECT_EQ(e.record->conns, nullptr);
    EXPECT_EQ(run("COMMIT"), DM_NOCONNECTION);
    EXPECT_EQ(e.take_log(), "") << "nothing reaches the engine";
    EXPECT_EQ(screen_events(), (std::vector<std::string>{"10 c2", "10 c1"}));
}

TEST_F(DmConnectionTest, APoolKeepsClosedConnectionsForTheSameOptions)
{
    recording::Engine &e = registered(DM_CAP_MULTI_CONNECTION | DM_CAP_LOGON_WHILE_CONNECTED);
    // The call answers the size now in force, and a negative size ends as 0.
    EXPECT_EQ(dm_set_conn_pool_size(-1), 0);
    EXPECT_EQ(dm_set_conn_pool_size(1), 1);
    ASSERT_EQ(run("DECLARE CONNECTION c1 WITH USER = ann, TIMEOUT = 5"), 0);
    DmConnection *first = dm_find_connection("c1");
    e.take_log();
    EXPECT_EQ(run("CLOSE CONNECTION c1"), 0);
    // With room in the pool, closing sends request 102 instead of the disconnect, request 3.
    EXPECT_EQ(e.take_log(), "rec:102 conn=c1");
    EXPECT_EQ(dm_is_connection("c1"), 0);
    char parked_name[64];
    // A parked connection is renamed with the low 32 bits of its address in front, which frees
    // "c1" for a new declaration. The prefix is 11 characters: "0x", eight digits and an
    // underscore.
    std::snprintf(parked_name, sizeof parked_name, "0x%08x_c1",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(first)));
    EXPECT_STREQ(first->name, parked_name);
    EXPECT_EQ(e.record->connected_count, 1) << "a parked connection stays connected";
    EXPECT_EQ(e.record->default_conn, nullptr);

    EXPECT_EQ(run("DECLARE CONNECTION again WITH USER = ann, TIMEOUT = 5"), 0);
    // The options must match but the name need not: "again" receives the same object, still logged
    // on, so the engine sees nothing.
    EXPECT_EQ(e.take_log(), "") << "taken up again without connecting";
    EXPECT_EQ(dm_find_connection("again"), first);
    EXPECT_EQ(e.record->conn_count, 1);
    EXPECT_EQ(run("COMMIT"), 0);
    EXPECT_EQ(e.take_log(), "rec:10 arg=- conn=again cursor=");

    EXPECT_EQ(run("CLOSE CONNECTION again"), 0);
    e.take_log();
    // A timeout of 6 instead of 5 is enough to miss the parked connection, so a full connect is
    // made.
    EXPECT_EQ(run("DECLARE CONNECTION other WITH USER = ann, TIMEOUT = 6"), 0);
    EXPECT_EQ(e.take_log(), "rec:2 conn=other cursor=|rec:44 conn=other cursor=|"
                            "rec:45 conn=other cursor=");
    EXPECT_EQ(run("CLOSE CONNECTION other"), 0);
    // The pool holds one, so "again" is disconnected before "other" is parked. It is the same
    // object as c1 was, so its parked name differs only after the 11-character prefix, where "c1"
    // gives way to "again".
    EXPECT_EQ(e.take_log(), "rec:3 conn=" + std::string(parked_name).replace(11, 2, "again") +
                                "|rec:102 conn=other")
        << "the oldest parked one makes room";
    EXPECT_EQ(dm_set_conn_pool_size(0), 0);
    // The rest of the entry contains an address, so only the request number is compared.
    EXPECT_EQ(e.take_log().substr(0, 6), "rec:3 ");
    EXPECT_EQ(e.record->conns, nullptr);

    // Without room for more than one connection, a parked one still counts.
    e.record->caps = 0;
    dm_set_conn_pool_size(1);
    ASSERT_EQ(run("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(run("CLOSE CONNECTION c1"), 0);
    EXPECT_EQ(run("DECLARE CONNECTION c2"), DM_ALREADY_ON);
    dm_set_conn_pool_size(0);
}

TEST_F(DmConnectionTest, HandlesAndOptionsPassThroughTheEngine)
{
    recording::Engine &e = registered(DM_CAP_MULTI_CONNECTION | DM_CAP_LOGON_WHILE_CONNECTED);
    ASSERT_EQ(run("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(run("DECLARE CURSOR k1 FOR select a from t"), 0);
    ASSERT_EQ(run("DECLARE CONNECTION c2"), 0);
    e.take_log();
    // Static, so that the effect below can use it without a capture and the engine's answer points
    // at memory that stays.
    static const char handle[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    recording::Answer give;
    // The engine answers with a pointer and a size, and the caller's bytes are filled from them.
    give.effect = [](DmEngine *rec) {
        rec->req_arg = const_cast<char *>(handle);
        rec->req_index = 8;
    };
    e.script(DM_REQ_CONN_HANDLE, give);
    e.script(DM_REQ_CURSOR_HANDLE, give);
    char out[8] = {};
    // The codes tell the failures apart: -1 for no output buffer, -2 for an unknown name, -4 for a
    // buffer too small, here 4 bytes for a handle of 8.
    EXPECT_EQ(dm_get_db_conn_handle("c1", nullptr, 8), -1);
    EXPECT_EQ(dm_get_db_conn_handle("nowhere", out, 8), -2);
    EXPECT_EQ(dm_get_db_conn_handle("c1", out, 4), -4);
    EXPECT_EQ(dm_get_db_handle("c1", out, 8), 0);
    EXPECT_EQ(std::memcmp(out, handle, 8), 0);
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(dm_get_db_cursor_handle("k1", out, 8), 0);
    EXPECT_EQ(std::memcmp(out, handle, 8), 0);
    EXPECT_EQ(dm_get_db_cursor_handle("nowhere", out, 8), -2);
    // The null buffer and the unknown names never reach the engine. The short buffer does, because
    // the size is known only from the answer, which is why request 95 appears twice.
    EXPECT_EQ(e.take_log(), "rec:95 conn=c1 cursor=default_cursor2|rec:95 conn=c1 cursor=default_cursor2|"
                            "rec:96 conn=c1 cursor=k1");
    EXPECT_EQ(e.record->cur_conn, dm_find_connection("c2")) << "what was current is current again";
    e.record->cur_conn = dm_find_connection("c2");

    // An empty engine name selects the current engine, while an unknown one is refused without a
    // request.
    EXPECT_EQ(dm_set_driver_option("", "QUERY_TIMEOUT", 77), 0);
    EXPECT_EQ(dm_get_driver_option("rec", "QUERY_TIMEOUT"), 77) << "the engine left req_length as it was";
    EXPECT_EQ(dm_set_driver_option("nosuch", "QUERY_TIMEOUT", 1), DM_NODATABASE);
    recording::Answer refuse;
    refuse.result = -1;
    e.script(DM_REQ_GET_CONN_OPTION, refuse);
    EXPECT_EQ(dm_set_connection_option("c1", "LOGIN_TIMEOUT", 12), 0);
    // A refusal by the engine and an unknown connection both give -1; only the first leaves an
    // entry in the log.
    EXPECT_EQ(dm_get_connection_option("c1", "LOGIN_TIMEOUT"), -1);
    EXPECT_EQ(dm_get_connection_option("nowhere", "LOGIN_TIMEOUT"), -1);
    EXPECT_EQ(e.take_log(), "rec:85 arg=QUERY_TIMEOUT conn=c2 cursor=default_cursor2|"
                            "rec:86 arg=QUERY_TIMEOUT conn=c2 cursor=default_cursor2|"
                            "rec:99 arg=LOGIN_TIMEOUT conn=c1 cursor=default_cursor2|"
                            "rec:100 arg=LOGIN_TIMEOUT conn=c1 cursor=default_cursor2");

    EXPECT_EQ(dm_is_cursor("k1"), 1);
    EXPECT_EQ(dm_is_cursor("default_cursor"), 1);
    EXPECT_EQ(dm_is_cursor("k9"), 0);
    // A cursor is consistent when its connection is the engine's default one, so k1 of c1 passes
    // here and fails once c2 is the default.
    e.record->default_conn = dm_find_connection("c1");
    EXPECT_EQ(dm_cursor_consistent("k1"), 1);
    e.record->default_conn = dm_find_connection("c2");
    EXPECT_EQ(dm_cursor_consistent("k1"), 0);
}

TEST_F(DmConnectionTest, TheEnginesCursorLimitCountsTheDefaultCursor)
{
    recording::Engine &e = registered();
    ASSERT_EQ(run("DECLARE CONNECTION c1"), 0);
    // The limit is for named cursors, with the default cursor allowed on top: 0 refuses the first
    // named one, and 1 admits k1 but not k2 until k1 is closed. The final count of 2 is the
    // default cursor and k2.
    e.record->max_cursors = 0;
    EXPECT_EQ(run("DECLARE CURSOR k1 FOR select a from t"), DM_MANY_CURSORS);
    e.record->max_cursors = 1;
    EXPECT_EQ(run("DECLARE CURSOR k1 FOR select a from t"), 0);
    EXPECT_EQ(run("DECLARE CURSOR k2 FOR select a from t"), DM_MANY_CURSORS);
    EXPECT_EQ(run("CLOSE CURSOR k1"), 0);
    EXPECT_EQ(run("DECLARE CURSOR k2 FOR select a from t"), 0);
    EXPECT_EQ(e.record->cursor_count, 2);
}

TEST_F(DmConnectionTest, ACursorIsResetForANewStatement)
{
    recording::Engine &e = registered();
    ASSERT_EQ(run("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(run("DECLARE CURSOR k1 FOR select a from t"), 0);
    e.take_log();
    DmCursor *k1 = dm_find_cursor("k1");
    ASSERT_NE(k1, nullptr);
    // dm_reset_cursor takes no name and works on the current cursor, so k1 has to be made current
    // first.
    dm_cursor_make_current(k1);
    EXPECT_EQ(dm_reset_cursor(), 0);
    EXPECT_EQ(e.take_log(), "rec:29 conn=c1 cursor=k1");
    // Request 29 frees the engine's buffers, not its statement: the cursor keeps only the mark
    // that the engine holds one, so that closing the cursor still lets the engine free it.
    EXPECT_EQ(k1->flags, DM_CURSOR_HELD);
    EXPECT_EQ(k1->sql_text, nullptr);
    ASSERT_EQ(run("CLOSE CURSOR k1"), 0);
    EXPECT_EQ(e.take_log(), "rec:30 conn=c1 cursor=k1");
    ASSERT_EQ(run("DECLARE CURSOR k1 FOR select a from t"), 0);
    EXPECT_STREQ(dm_cursor_connection("k1"), "c1");
    // An empty name means the default cursor. An unknown one gives an empty text, not null, so the
    // answer can be compared directly.
    EXPECT_STREQ(dm_cursor_connection(""), "c1");
    EXPECT_STREQ(dm_cursor_connection("k9"), "");
    EXPECT_STREQ(dm_cursor_engine("k1"), "rec");
    EXPECT_STREQ(dm_cursor_engine("k9"), "");
}

// Follows one password to the places that show a statement: the entry handler's output, the event
// function's text, the statement text and the buffer behind it. The engine is the one receiver
// that must get it unmasked.
TEST_F(DmConnectionTest, ThePasswordIsShownNowhere)
{
    recording::Engine &e = registered();
    module("handlers", "proc on_entry(text, engine, context)\ncall emit(text)\nreturn 0\n");
    ASSERT_EQ(make_public("handlers"), 0);
    ASSERT_EQ(dm_handler_statement(DM_H_ONENTRY, "KSL on_entry"), 0);
    install({"dm_conn_event(s,s,s,i)", SM_FUNC(record_statement_event), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0});
    ASSERT_EQ(dm_set_onevent("dm_conn_event"), 0);
    // SetUp does not empty this text, so it is done here before anything is searched for.
    statement_events().clear();
    std::string given;
    recording::Answer a;
    a.effect = [&given](DmEngine *rec) { given = static_cast<const char *>(rec->req_arg); };
    e.script(DM_REQ_CONNECT, a);
    const std::string statements[] = {
        "DECLARE CONNECTION c1 WITH USER = ann, PASSWORD = 'sekret'",
        "WITH ENGINE rec DECLARE CONNECTION c2 FOR PASSWORD sekret USER ann",
    };
    // Refused declarations show their text in messages: the password is masked there too.
    const std::string refused[] = {
        "DECLARE CONNECTION c3 WITH COLOUR = red, PASSWORD = 'sekret'",
        "DECLARE CONNECTION c3 WITH USER ann, PASSWORD = sekret",
        "DECLARE CONNECTION c3 WITH PASSWORD = 'sekret",
        "DECLARE CONNECTION c3 WITH PASSWORD = sekret" + std::string(300, 'x'),
    };
    // These fail at different points: an unknown option or a missing sign before the password, an
    // open quote in it, and an overlong value. Masking therefore cannot depend on the options
    // having been read successfully.
    for (const std::string &statement : refused) {
        EXPECT_EQ(run(statement.c_str()), DM_BAD_ARGS) << statement;
        EXPECT_EQ(std::string(dm_getdbitext()).find("sekret"), std::string::npos) << dm_getdbitext();
    }
    for (const std::string &statement : statements) {
        // Emptied for each statement so that the stars found below come from this one.
        ksl_test::emitted().clear();
        // The engine allows a single connection, so the first has to go before the second is
        // declared. Its code is not checked, as nothing is open the first time round.
        run("CLOSE_ALL_CONNECTIONS");
        EXPECT_EQ(run(statement.c_str()), 0) << statement;
        // Without this check a password masked too early, before the logon, would pass the
        // searches that follow.
        EXPECT_NE(given.find("sekret"), std::string::npos) << "the engine gets it";
        EXPECT_EQ(out().find("sekret"), std::string::npos) << out();
        EXPECT_NE(out().find("******"), std::string::npos) << out();
        EXPECT_EQ(std::string(dm_getdbitext()).find("sekret"), std::string::npos) << dm_getdbitext();
        EXPECT_NE(statement_events().find("DECLARE CONNECTION|"), std::string::npos);
        EXPECT_EQ(statement_events().find("sekret"), std::string::npos) << statement_events();
        const char *buffer = dm_statement_buffer();
        // The whole buffer is searched byte by byte, because a text search would stop at the first
        // zero and miss a remainder behind it. The bound keeps the last six-byte comparison inside
        // the buffer.
        for (int i = 0; i + 6 <= kDmStatementBufferSize; i++)
            ASSERT_NE(std::memcmp(buffer + i, "sekret", 6), 0) << "a copy stays at " << i;
    }
    // The event function is global, so it is removed before the next test runs.
    ASSERT_EQ(dm_set_onevent(nullptr), 0);
}

TEST_F(DmConnectionTest, ClosingCursors)
{
    recording::Engine &e = registered();
    ASSERT_EQ(run("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(run("DECLARE CURSOR k1 FOR select a from t"), 0);
    ASSERT_EQ(run("DECLARE CURSOR k2 FOR select b from t"), 0);
    e.take_log();
    // The cases run in order and build on one another: k1 is closed once and then unknown. A
    // cursor is named by the prefix or by the statement, not by both. The default cursor holds no
    // statement, so closing it sends no request 30.
    struct Case {
        const char *statement;
        long result;
        const char *log;
    } cases[] = {
        {"CLOSE CURSOR nowhere", DM_NO_CURSOR, ""},
        {"CLOSE CURSOR k1 k2", DM_BAD_ARGS, ""},
        {"CLOSE CURSOR k1", 0, "rec:30 conn=c1 cursor=k1"},
        {"CLOSE CURSOR k1", DM_NO_CURSOR, ""},
        {"WITH CURSOR k2 CLOSE CURSOR k2", DM_BAD_ARGS, ""},
        {"WITH CURSOR k2 CLOSE CURSOR", 0, "rec:30 conn=c1 cursor=k2"},
        {"CLOSE CURSOR default_cursor", 0, ""},
        // Closed, the default cursor stays closed: the prefix selects none.
        {"WITH CONNECTION c1 CLOSE CURSOR", DM_NO_CURSOR, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.statement), c.result) << c.statement;
        EXPECT_EQ(e.take_log(), c.log) << c.statement;
    }
    EXPECT_EQ(dm_find_connection("c1")->cursors, nullptr);
    // The default cursor was closed by name, so the count is already 0, and closing the connection
    // must not count it off a second time.
    EXPECT_EQ(e.record->cursor_count, 0);
    EXPECT_EQ(run("CLOSE CONNECTION c1"), 0);
    EXPECT_EQ(e.record->cursor_count, 0);
    EXPECT_EQ(e.record->conns, nullptr);
}

// A cursor whose connection is not connected cannot be chosen: the statement finds no cursor.
TEST_F(DmConnectionTest, ACursorOfAConnectionNotConnectedIsNotSelected)
{
    registered();
    ASSERT_EQ(run("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(run("DECLARE CURSOR k1 FOR select a from t"), 0);
    // The flag is cleared by hand, so the connection and its cursor still exist and only the
    // connected state can be the reason for the refusal.
    dm_find_connection("c1")->flags &= ~DM_CONN_CONNECTED;
    EXPECT_EQ(dm_select_cursor("k1"), nullptr);
    EXPECT_EQ(run("WITH CURSOR k1 EXECUTE"), DM_NO_CURSOR);
    // Setting the flag again makes k1 selectable, which shows that the refusal changed nothing
    // about the cursor.
    dm_find_connection("c1")->flags |= DM_CONN_CONNECTED;
    EXPECT_EQ(dm_select_cursor("k1"), dm_find_cursor("k1"));
    // A name in a statement whose prefix chose the context is not taken.
    EXPECT_EQ(run("WITH CONNECTION c1 EXECUTE k1"), DM_KEYWORD);
}

// Default cursors are numbered from 0 (which has the empty name) and count against the engine's
// limit like named cursors do: past it neither is made, and nothing is left half made.
TEST_F(DmConnectionTest, DefaultCursorsAreNumberedFromZeroAndCountAgainstTheLimit)
{
    recording::Engine &e = registered(DM_CAP_MULTI_CONNECTION | DM_CAP_LOGON_WHILE_CONNECTED);
    e.record->max_cursors = 1;
    ASSERT_EQ(run("DECLARE CONNECTION c1"), 0);
    const DmCursor *first = dm_find_connection("c1")->default_cursor;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->number, 0);
    EXPECT_STREQ(first->name, "");
    ASSERT_EQ(run("DECLARE CONNECTION c2"), 0);
    const DmCursor *second = dm_find_connection("c2")->default_cursor;
    EXPECT_EQ(second->number, 1);
    EXPECT_STREQ(second->name, "default_cursor1");
    // The limit is the engine's named cursors and one default cursor: two here.
    EXPECT_EQ(run("DECLARE CONNECTION c3"), DM_MANY_CURSORS);
    EXPECT_EQ(dm_find_connection("c3"), nullptr) << "the refused connection is not kept";
    // The default cursors of c1 and c2 fill both places, so a named cursor is refused just as the
    // third connection was.
    EXPECT_EQ(run("DECLARE CURSOR k1 FOR select a from t"), DM_MANY_CURSORS);
    ASSERT_EQ(run("CLOSE CONNECTION c2"), 0);
    ASSERT_EQ(run("DECLARE CURSOR k1 FOR select a from t"), 0);
    EXPECT_EQ(dm_find_cursor("k1")->number, 1) << "the number the closed connection gave back";
    ASSERT_EQ(run("CLOSE CURSOR k1"), 0);
    // Named cursors take numbers up to 256, however many the engine allows; past it each gets
    // the number one past, unrecorded, and closing one frees nobody's number.
    e.record->max_cursors = 0x7fff;
    auto declare = [](const std::string &name) {
        return run(("DECLARE CURSOR " + name + " FOR select a from t").c_str());
    };
    // Number 0 belongs to the default cursor of c1, so n1 to n256 take 1 to 256, and n257, n258
    // and n259 share 257.
    for (int n = 1; n <= 259; n++)
        ASSERT_EQ(declare("n" + std::to_string(n)), 0) << n;
    struct Case {
        const char *cursor;
        int number;
    } cases[] = {{"n1", 1}, {"n256", 256}, {"n257", 257}, {"n259", 257}};
    for (const Case &c : cases)
        EXPECT_EQ(dm_find_cursor(c.cursor)->number, c.number) << c.cursor;
    // Closing a cursor that has the shared number frees no place, so the next one gets 257 again.
    // Closing n256 does free its number, and "last" takes it.
    ASSERT_EQ(run("CLOSE CURSOR n257"), 0);
    ASSERT_EQ(declare("again"), 0);
    EXPECT_EQ(dm_find_cursor("again")->number, 257) << "256 is still taken";
    ASSERT_EQ(run("CLOSE CURSOR n256"), 0);
    ASSERT_EQ(declare("last"), 0);
    EXPECT_EQ(dm_find_cursor("last")->number, 256);
    // One default cursor and 259 named ones make 260; two were closed and two declared since.
    // Cursors with the shared number are counted like the others.
    EXPECT_EQ(e.record->cursor_count, 260);
}

} // namespace
} // namespace dm_test
