// The patients list saved through the transaction manager on the ODBC engine: SQLite's driver
// over a database file of the test's own, and PostgreSQL's driver against a server the test
// starts in a folder of its own and stops at the end. The same scenario as on the built-in
// engine: SELECT, a changed row, a new row, a deleted row, SAVE, CLOSE, and a fresh SELECT.
#include "tests/dbms/odbc_support.h"
#include "tests/dbms/posix/pg_server.h"
#include "tests/manager/display_support.h"
#include "manager/windows/window_stack.h"
#include "tm/commands/tm_commands.h"
#include "tm/events/tm_events.h"
#include "tm/images/tm_images.h"
#include "tm/lists/tm_lists.h"
#include "tm/model/tm_model.h"
#include "tm/props/tm_props.h"
#include "tm/trans/tm_trans.h"
#include "vnt/dm_bi.h"
#include "vnt/sm_field.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_tm.h"

namespace dm_test {
namespace {

class TmOdbc : public OdbcTest {
protected:
    // The engine started on a connection string, the table made and filled, the list opened.
    void begin(const std::string &source, const char *user)
    {
        start("", "");
        dm_handler_statement(DM_H_ONERROR, "CONTINUE");
        std::string connect = "DECLARE CONNECTION c WITH DATABASE = '" + source + "'";
        if (user)
            connect += std::string(", USER = ") + user;
        ASSERT_EQ(run(connect), 0) << at_var("@dmengerrmsg");
        ASSERT_EQ(run("SQL CREATE TABLE patient (num INTEGER, family VARCHAR(20))"), 0) << at_var("@dmengerrmsg");
        for (const char *row : {"1, 'Adams'", "2, 'Brown'", "3, 'Clark'"})
            ASSERT_EQ(run(std::string("SQL INSERT INTO patient VALUES (") + row + ")"), 0) << at_var("@dmengerrmsg");
        run("COMMIT");
        ASSERT_EQ(dm_dbi6_init(), 0);
        window_stack_reset();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        pi_set_io_hook(display_test::record_spans);
        kw_lib_install();
        library_ = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library_, 0);
        ASSERT_EQ(sm_l_form(library_, "tmlist"), 0);
        ASSERT_EQ(tm_tag_set(tm_find_view_object("plist"), DM_SORT, "num", 0), 0);
        ASSERT_EQ(sm_tm_command("START main plist"), 0);
    }
    void TearDown() override
    {
        sm_tm_command("FINISH");
        sm_screen_event_hook = nullptr;
        dm_set_bi_value_hooks(nullptr);
        tm_images_reset();
        tm_model_reset();
        tm_commands_reset();
        tm_transactions_reset();
        if (library_) {
            while (sm_top_window)
                sm_close_screen();
            window_stack_reset();
            sm_rmformlist();
            sm_l_close_all();
            pi_set_io_hook(nullptr);
            sm_display_image_reset();
        }
        OdbcTest::TearDown();
        server_.stop();
    }

    // The statements run and the engine's last words, for failures.
    std::string log()
    {
        std::string out;
        for (const std::string &s : tm_dbms_log())
            out += "\n" + s;
        return out + "\n" + at_var("@dmengerrmsg") + " / " + at_var("@dmretmsg");
    }

    static std::string rows()
    {
        std::string out;
        for (int o = 1; o <= sm_n_num_occurs("num"); ++o)
            out += tm_field_text("num", o) + " " + tm_field_text("family", o) + "|";
        return out;
    }

    void scenario()
    {
        ASSERT_EQ(sm_tm_command("SELECT"), 0) << sm_tm_pinquire(TM_MSG_TEXT) << at_var("@dmengerrmsg");
        EXPECT_EQ(rows(), "1 Adams|2 Brown|3 Clark|");
        ASSERT_EQ(sm_i_putfield("family", 2, "Baker"), 0);
        ASSERT_EQ(sm_i_putfield("num", 4, "4"), 0);
        ASSERT_EQ(sm_i_putfield("family", 4, "Dunn"), 0);
        ASSERT_EQ(sm_i_doccur("num", 1, 1), 1);
        ASSERT_EQ(sm_tm_command("SAVE"), 0) << log();
        EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 3);
        ASSERT_EQ(sm_tm_command("CLOSE"), 0);
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        EXPECT_EQ(rows(), "2 Baker|3 Clark|4 Dunn|");
    }

    int library_ = 0;
    PgServer server_;
};

TEST_F(TmOdbc, SqliteHoldsExactlyTheChanges)
{
    const std::string driver = odbc_driver("libsqlite3odbc.so");
    ASSERT_FALSE(driver.empty()) << "SQLite's ODBC driver is missing: install libsqliteodbc";
    begin("Driver=" + driver + ";Database=" + dir_.file("clinic.db"), nullptr);
    scenario();
}

TEST_F(TmOdbc, PostgresHoldsExactlyTheChanges)
{
    const std::string driver = odbc_driver("psqlodbcw.so");
    ASSERT_FALSE(driver.empty()) << "PostgreSQL's ODBC driver is missing: install odbc-postgresql";
    std::string why;
    ASSERT_TRUE(server_.start(&why)) << why;
    begin("Driver=" + driver + ";Servername=" + server_.dir() + ";Port=5432;Database=postgres", "vnt");
    scenario();
}

} // namespace
} // namespace dm_test
