// The database-interface dialogs as a user meets them: "dmconn" opened by dm_connect for an
// engine that cannot prompt, filled row by row and confirmed; the values reach the connection
// exactly as typed and the password is never on the display. "dmcheng" proposes a name for
// the engine shown, "dmconold" lists the connections and shows their values without the
// password.
#include <string>

#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_engine.h"
#include "manager/windows/window_open.h"
#include "tests/tm/tm_support.h"
#include "tm/dbi/tm_dbi.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_input.h"
#include "vnt/dm.h"
#include "vnt/sm_field.h"
#include "vnt/sm_tm_dbi.h"

namespace tm_test {
namespace {

// Drives the dialogs with no one at the keyboard: a scripted recording engine takes the place of a
// database, and each test fills fields and then calls the dialogs' own handlers by name. The
// fixture registers the engine, sets up the dialog screens and opens a base window before a dialog
// is raised. What the engine is asked for is caught in server_, and the resulting connections are
// read back by name. The trace flag, dbi_state().mode and the message hook live outside the
// fixture, so a test that changes one puts it back.
const DmOptionName kOptions[2] = {{"APP", 0}, {"HOST_NAME", 1}};
// The quote and the blank would break the value apart if it were pasted into a command text. The
// tests search for "cret", the part after the blank, so a leaked tail is found as well as the
// whole.
constexpr const char *kSecret = "pw'se cret";

class DbiDialogs : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        recording::Setup setup;
        setup.model_name = "rxx";
        recording::Engine &e = engine(0);
        ASSERT_EQ(e.register_as("rec", setup), 0);
        e.record->caps = DM_CAP_MULTI_CONNECTION | DM_CAP_LOGON_WHILE_CONNECTED;
        // Each bit admits one standard option: 0xff gives the eight names from USER to TIMEOUT
        // that the first test finds ahead of APP and HOST_NAME.
        e.record->conn_opt_mask = 0xff;
        e.record->conn_opt_count = 2;
        e.record->conn_opt_table = kOptions;
        recording::Answer open_server;
        // Copies the argument while the request is running, so that a test can look at it
        // afterwards. A null argument is kept as an empty text, because a std::string must not be
        // built from null.
        open_server.effect = [this](DmEngine *rec) {
            server_ = rec->req_arg ? static_cast<const char *>(rec->req_arg) : "";
        };
        e.script(DM_REQ_OPEN_SERVER, open_server);
        ASSERT_EQ(dm_dbi_init_screens(), 0);
        open("tdialog");
        ASSERT_GT(sm_l_open(VNT_TEST_BINARY_DIR "/data/system/vntrun4.lib"), 0);
    }

    // Joins the occurrences, counted from 1, with single blanks. A null occurrence counts as empty
    // but still gets its blank, so a gap in the array shows up in the comparison.
    static std::string occurrences(const char *field)
    {
        std::string out;
        for (int o = 1; o <= sm_n_num_occurs(field); o++)
            out += std::string(o > 1 ? " " : "") + (sm_i_fptr(field, o) ? sm_i_fptr(field, o) : "");
        return out;
    }

    // Finds an option's row by its name. The names and the values are parallel arrays, so the
    // result serves as the occurrence in the values field; 0 means the name is not listed.
    static int row_of(const char *names, const char *option)
    {
        for (int o = 1; o <= sm_n_num_occurs(names); o++)
            if (sm_i_fptr(names, o) && std::string(sm_i_fptr(names, o)) == option)
                return o;
        return 0;
    }

    // Folds two results into one: a call that could not be made gives its nonzero status,
    // otherwise the handler's own integer comes back. A 0 therefore means both that the handler
    // was reached and that it returned 0.
    static int call(const char *text)
    {
        KslResult result;
        int status = ksl_call_by_name(text, &result);
        return status ? status : static_cast<int>(result.integer);
    }

    std::string server_;
};

TEST_F(DbiDialogs, ParameterValuesReachTheConnectionAsTypedAndThePasswordIsNeverShown)
{
    ASSERT_EQ(dm_connect_dialog("rec", "c1"), 0);
    // The standard options come first, then the engine's own in the order of kOptions.
    EXPECT_EQ(occurrences("conn_texts"),
              "USER INTERFACES SERVER DATABASE DICTIONARY PASSWORD CURSORS TIMEOUT APP HOST_NAME");
    EXPECT_EQ(sm_n_fptr("eng_slt"), std::string("rec"));
    EXPECT_EQ(sm_n_fptr("conn_slt"), std::string("c1"));
    // Inside a quoted command text the first quote would end this value after "main", and the rest
    // would read as a second SERVER option.
    ASSERT_EQ(sm_i_putfield("conn_values", row_of("conn_texts", "SERVER"), "main' SERVER 'evil"), 0);
    ASSERT_EQ(sm_i_putfield("conn_values", row_of("conn_texts", "DATABASE"), "O'Brien's db"), 0);
    ASSERT_EQ(sm_i_putfield("conn_values", row_of("conn_texts", "HOST_NAME"), "h 1"), 0);
    ASSERT_EQ(sm_i_putfield("conn_values", row_of("conn_texts", "PASSWORD"), kSecret), 0);
    // Pending output has to reach the display before the dump, or the search could pass on a
    // picture older than the typed password.
    sm_flush();
    EXPECT_EQ(display_test::dump_display().find("cret"), std::string::npos) << display_test::dump_display();
    // Tracing is on for the confirmation alone, the step that takes the password to the engine;
    // the last two checks then search the statement text and the return message for it.
    dm_set_trace_flag(1);
    EXPECT_EQ(call("dm_ok_dmconn x"), 0);
    dm_set_trace_flag(0);
    DmConnection *conn = dm_find_connection("c1");
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(server_, "main' SERVER 'evil") << "one value, no further option";
    EXPECT_STREQ(conn->database, "O'Brien's db");
    EXPECT_STREQ(dm_conn_engine_option_value(conn, "HOST_NAME"), "h 1");
    EXPECT_EQ(dm_conn_option_value(conn, "PASSWORD"), nullptr);
    EXPECT_EQ(std::string(dm_getdbitext()).find("cret"), std::string::npos);
    EXPECT_EQ(std::string(dm_stvar_fptr(DM_SV_RETMSG, 1)).find("cret"), std::string::npos);
}

TEST_F(DbiDialogs, EmptyNamesKeepTheParameterDialogOpen)
{
    ASSERT_EQ(dm_connect_dialog("rec", "c2"), 0);
    // Clears the name the dialog was opened with, so the confirmation has no connection to
    // declare.
    ASSERT_EQ(sm_n_putfield("conn_slt", ""), 0);
    ASSERT_EQ(sm_i_putfield("conn_values", row_of("conn_texts", "PASSWORD"), kSecret), 0);
    EXPECT_EQ(call("dm_ok_dmconn x"), -1);
    EXPECT_EQ(dm_is_connection("c2"), 0);
    EXPECT_EQ(sm_n_fptr("conn_values") != nullptr, true) << "still open";
    // The field number is remembered because the name alone proves little: once the dialog is
    // closed, the lookup runs on the screen below and must give a different answer.
    int values = sm_n_fldno("conn_values");
    EXPECT_EQ(call("dm_cancel_dmconn x"), 0);
    EXPECT_NE(sm_n_fldno("conn_values"), values) << "the dialog is closed";
}

TEST_F(DbiDialogs, TheEngineDialogProposesANameForTheEngineShown)
{
    // Takes number 0 in advance, so the proposal has to move on to dm_rec1_conn.
    engine(0).connect("dm_rec0_conn");
    ASSERT_EQ(dm_connect_dialog("", ""), 0);
    EXPECT_EQ(sm_n_fptr("eng_opt"), std::string("rec"));
    EXPECT_EQ(occurrences("eng_list"), "rec");
    EXPECT_EQ(sm_n_fptr("conn_slt"), std::string("dm_rec1_conn"));
    EXPECT_EQ(call("dm_cancel_dmcheng x"), 0);
}

TEST_F(DbiDialogs, TheConnectionDialogShowsValuesButNoPasswordAndClosesTheOneChosen)
{
    // The declarations below name no engine, so the current one has to be set first.
    ASSERT_EQ(dm_dbms_noexp("with engine rec"), 0);
    const DmConnOptionValue first[] = {{"USER", "ann"}, {"PASSWORD", kSecret}};
    ASSERT_EQ(dm_declare_connection_values("c1", first, 2), 0);
    const DmConnOptionValue second[] = {{"USER", "bob"}, {"DATABASE", "d 2"}};
    ASSERT_EQ(dm_declare_connection_values("c2", second, 2), 0);
    // Goes back to c1 although c2 was declared last, which tells the current connection apart from
    // the first in the list.
    ASSERT_EQ(dm_dbms_noexp("with connection c1"), 0);
    // The window is opened directly here, not through dm_handle_connect, so the mode is set by
    // hand and returned to 0 before the closing path runs.
    dbi_state().mode = 4;
    ASSERT_EQ(sm_r_window("dmconold", 2, 21), 0);
    EXPECT_EQ(sm_n_fptr("dbi_eng_name"), std::string("rec"));
    EXPECT_EQ(occurrences("conn_list"), "c2 c1") << "in the engine's list order";
    EXPECT_EQ(sm_n_fptr("disconnection_name"), std::string("c1")) << "the current connection first";
    EXPECT_EQ(sm_i_fptr("dm_con_values", row_of("dbi_con_text", "USER")), std::string("ann"));
    // The PASSWORD row is listed, but its value is empty even though c1 was declared with one.
    EXPECT_EQ(sm_i_fptr("dm_con_values", row_of("dbi_con_text", "PASSWORD")), std::string(""));
    sm_close_screen();
    dbi_state().mode = 0;
    // Closing: the dialog asks, XMIT closes the connection it shows.
    sm_ungetkey(XMIT);
    EXPECT_EQ(dm_handle_connect(2), 0);
    EXPECT_EQ(dm_is_connection("c1"), 0);
    EXPECT_NE(dm_is_connection("c2"), 0);
}

// An engine that cannot prompt for its connection says so, and the parameter dialog asks
// instead: that answer is no error of the user's and is not shown.
TEST_F(DbiDialogs, AnEngineThatCannotPromptOpensTheParameterDialogWithoutAnError)
{
    // The engine record keeps only a pointer to this table and is still there when the test body
    // has ended, so the table is static.
    static const DmOptionName prompt_options[] = {{"COMPLETION_PROMPT", 0}};
    DmEngine *rec = engine(0).record;
    rec->model_name = "odbc";
    rec->conn_opt_count = 1;
    rec->conn_opt_table = prompt_options;
    recording::Answer cannot;
    cannot.result = DM_NATIVE_NO_SUPPORT;
    engine(0).script(DM_REQ_CONNECT, cannot);
    SmMsgErrorHook previous = sm_set_msg_hook(ksl_test::record_message);
    ksl_test::shown().clear();
    EXPECT_EQ(dm_connect_dialog("rec", "c3"), 0);
    sm_set_msg_hook(previous);
    EXPECT_EQ(ksl_test::joined(ksl_test::shown()).find(sm_msg_get(DM_NATIVE_NO_SUPPORT)), std::string::npos)
        << ksl_test::joined(ksl_test::shown());
    // Four characters are enough: USER is the first standard option, so finding it shows that the
    // list was filled.
    EXPECT_EQ(occurrences("conn_texts").substr(0, 4), "USER") << "the parameter dialog is open";
    EXPECT_EQ(dm_is_connection("c3"), 0);
    EXPECT_EQ(call("dm_cancel_dmconn x"), 0);
}

// An engine's own options come in the order of its index map, and name their file filters.
TEST_F(DbiDialogs, OwnOptionsFollowTheEnginesMapAndFilters)
{
    static const DmOptionName own[] = {{"APP", 0}, {"HOST_NAME", 1}, {"KEY_FILE", 2}};
    static const char *const own_filters[] = {nullptr, nullptr, "*.key"};
    static const char *const standard_filters[DM_CONN_STD_OPTIONS] = {nullptr, ""};
    // Read as indexes into own: 2 gives KEY_FILE, -1 gives nothing and 0 gives APP. HOST_NAME,
    // index 1, is not in the map and so is not offered.
    static const int order[] = {2, -1, 0};
    static const DmOptionFilters filters = {standard_filters, own_filters, order, 3};
    DmEngine *rec = engine(0).record;
    rec->conn_opt_mask = 1 << DM_CONN_OPT_DATABASE;
    rec->conn_opt_count = 3;
    rec->conn_opt_table = own;
    rec->option_filters = const_cast<DmOptionFilters *>(&filters);
    std::string names;
    for (const std::string &n : dbi_option_names(rec))
        names += n + " ";
    EXPECT_EQ(names, "DATABASE KEY_FILE APP ");
    std::string filter;
    EXPECT_TRUE(dbi_option_filter(rec, "KEY_FILE", &filter));
    EXPECT_EQ(filter, "*.key");
    EXPECT_TRUE(dbi_option_filter(rec, "DATABASE", &filter));
    EXPECT_EQ(filter, "*") << "an empty filter takes any file";
    // APP has a null filter, which marks an option that names no file; an empty filter, as for
    // DATABASE, still marks one that does.
    EXPECT_FALSE(dbi_option_filter(rec, "APP", &filter));
    rec->option_filters = nullptr;
}

} // namespace
} // namespace tm_test
