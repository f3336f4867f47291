// Reports over the built-in SQL engine, end to end: a database made in the test's own folder and
// filled through DBMS statements, a report of three group levels with counters and totals run
// to text (a golden file), through the page metafile played to text (the same bytes) and to
// PostScript (read back by ghostscript) and to HTML (a golden file the HTML checkers read), a
// parameter holding a quote that reaches the statement as one literal, and a detail whose rows
// come through the transaction manager's own functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_unique.h"
#include "dbms/status/dm_status.h"
#include "report/run/rw_run.h"
#include "screen/field/field_ref.h"
#include "tests/report/html_support.h"
#include "tests/report/postscript_support.h"
#include "tests/report/report_sources.h"
#include "tm/errors/tm_errors.h"
#include "tm/events/tm_events.h"
#include "tm/trans/tm_trans.h"
#include "vnt/dm.h"
#include "vnt/dm_qdb.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rw.h"
#include "vnt/sm_tm.h"

namespace rw_test {
namespace rows_qdb {

class RwQdb : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // Makes the drivers known by name; the tests choose between them with driver= in the
        // request.
        rw_drv_register_all();
        const std::string path = std::string(VNT_TEST_BINARY_DIR) + "/data/msg/vntmsg.bin";
        ASSERT_EQ(sm_msgread("DM", 13, MSG_FILENAME, path.c_str()), 0);
        ASSERT_EQ(dm_dbi_init(), 0);
        ASSERT_EQ(dm_dbi_init_2(), 0);
        // Has to be set before the first connection, because the database is to be created in the
        // test's own folder. The slash at the end is part of the value.
        setenv("QDBDIR", (dir_.path() + "/").c_str(), 1);
        ASSERT_EQ(dm_register_engines(dm_engine_table()), 0);
        // A database is created through a connection to '@SYSTEM'. That connection is closed again
        // before c is declared on the new database, so c is the one left for the statements that
        // name no connection.
        ASSERT_EQ(dbms("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
        ASSERT_EQ(dbms("WITH CONNECTION sys SQL CREATE DATABASE 'sales'"), 0);
        ASSERT_EQ(dbms("CLOSE CONNECTION sys"), 0);
        ASSERT_EQ(dbms("DECLARE CONNECTION c WITH DATABASE = 'sales'"), 0);
    }
    // Takes the state down from the top: the transaction manager first, then the connection, then
    // the database layer, its variables and messages, and last the drivers and the base fixture.
    // The result of the CLOSE is ignored, as set-up may have stopped before c existed.
    void TearDown() override
    {
        tm_transactions_reset();
        tm_events_reset();
        tm_errorlog_reset();
        dbms("CLOSE CONNECTION c");
        dm_reset(nullptr);
        dm_status_forget_all();
        dm_supreps_forget();
        sm_option(DBI4COMPATIBLE, 0);
        at_var_reset();
        sm_msg_del(13);
        unsetenv("QDBDIR");
        rw_drv_free_all();
        TreeTest::TearDown();
    }
    // The outcome is read from the first occurrence of the return code variable after the
    // statement has run, not from dm_dbms itself. 0 means success, and that is what the assertions
    // compare with.
    static int dbms(const std::string &text)
    {
        dm_dbms(text.c_str());
        return static_cast<int>(dm_stvar_lngval(DM_SV_RETCODE, 1));
    }
    // The output options are appended, so the request passed in must not name an output itself. If
    // the run fails, the last message shown is added to the report of the failure; the bytes of
    // the file are returned either way.
    std::string run_to(const std::string &request, const std::string &name)
    {
        const std::string out = dir_.file(name);
        EXPECT_EQ(sm_rw_runreport((request + " overwrite output=" + out).c_str()), 0)
            << (shown().empty() ? "" : shown().back().text);
        return read_bytes(out);
    }
    // Five hundred orders: two regions of five towns of ten customers, five orders each.
    void fill_orders()
    {
        // The column one holds 1 in every row. Summing it counts rows, and that is how the report
        // numbers the orders of a customer.
        ASSERT_EQ(dbms("SQL CREATE TABLE orders (num INT, region CHAR(6), town CHAR(8), customer CHAR(8), amount INT, one INT)"), 0);
        const char *regions[] = {"North", "South"};
        const char *towns[] = {"Avon", "Bree", "Cove", "Dale", "Elm"};
        int num = 0;
        for (int r = 0; r < 2; r++)
            for (int t = 0; t < 5; t++)
                for (int c = 0; c < 10; c++)
                    for (int o = 0; o < 5; o++) {
                        // Numbers run from 1 to 500. The amount is num * 37 % 100 + 1, so order 1
                        // gets 38 and order 3 gets 12. As 37 and 100 share no factor, any hundred
                        // orders in a row hold each amount from 1 to 100 once, which adds up to
                        // 5050.
                        num++;
                        // The customer's name is made of the town's and the customer's index, c27
                        // for the eighth customer of Cove. The region is not part of it, so North
                        // and South have the same towns and customers, and only the order by
                        // region keeps them apart.
                        const std::string row = std::to_string(num) + ", '" + regions[r] + "', '" + towns[t] + "', 'c" +
                                                std::to_string(t) + std::to_string(c) + "', " +
                                                std::to_string((num * 37) % 100 + 1) + ", 1";
                        ASSERT_EQ(dbms("SQL INSERT INTO orders VALUES (" + row + ")"), 0) << row;
                    }
        ASSERT_EQ(dbms("COMMIT"), 0);
    }
    test_support::TempDir dir_;
};

// Orders by region, town and customer: the page shows its number; each customer's orders are
// numbered and summed, each town and region summed, and the town repeats under the page head.
const char kSales[] =
    "screen height=16 width=60\n"
    "  report \"sales\"\n"
    "    format\n"
    "      page_header\n"
    "        print area=\"head\"\n"
    "      detail \"orders\" sql_statement=\"select num, region, town, customer, amount, one from orders order by region, "
    "town, customer, num\"\n"
    "        print area=\"row\"\n"
    "        group \"region\" break_on=\"region\"\n"
    "          group_header\n"
    "            print area=\"rh\"\n"
    "          group_footer\n"
    "            print area=\"rf\"\n"
    "        group \"town\" break_on=\"town\" group_running_header=1\n"
    "          group_header\n"
    "            print area=\"th\"\n"
    "          group_footer\n"
    "            print area=\"tf\"\n"
    "        group \"customer\" break_on=\"customer\"\n"
    "          group_footer\n"
    "            print area=\"cf\"\n"
    "label start_row=0 start_column=0 text=\"Sales by region\"\n"
    "label start_row=0 start_column=40 text=\"Page\"\n"
    "field 1 start_row=0 start_column=45 length=3\n"
    "  edit name \"page\"\n"
    "  placement role=counter\n"
    "box start_row=1 start_column=0 end_row=1 end_column=59 flags=0x0020\n"
    "  edit name \"head\"\n"
    "label start_row=2 start_column=0 text=\"Region\"\n"
    "field 2 start_row=2 start_column=7 length=6\n"
    "  edit name \"region\"\n"
    "  placement group=1\n"
    "box start_row=3 start_column=0 end_row=3 end_column=59 flags=0x0020\n"
    "  edit name \"rh\"\n"
    "label start_row=4 start_column=2 text=\"Town\"\n"
    "field 3 start_row=4 start_column=7 length=8\n"
    "  edit name \"town\"\n"
    "  placement group=1\n"
    "box start_row=5 start_column=0 end_row=5 end_column=59 flags=0x0020\n"
    "  edit name \"th\"\n"
    "field 4 start_row=6 start_column=4 length=8\n"
    "  edit name \"customer\"\n"
    "  placement group=1\n"
    "field 5 start_row=6 start_column=14 length=3\n"
    "  edit name \"n\"\n"
    "  placement role=total source=\"one\" reset=\"customer\" second=\"orders\"\n"
    "field 6 start_row=6 start_column=20 length=8 field_bits=0x00004000\n"
    "  edit name \"amount\"\n"
    "  placement group=1\n"
    "box start_row=7 start_column=0 end_row=7 end_column=59 flags=0x0020\n"
    "  edit name \"row\"\n"
    "label start_row=8 start_column=4 text=\"customer total\"\n"
    "field 7 start_row=8 start_column=20 length=8 field_bits=0x00004000\n"
    "  edit name \"ctotal\"\n"
    "  placement role=total source=\"amount\" reset=\"customer\"\n"
    "box start_row=9 start_column=0 end_row=9 end_column=59 flags=0x0020\n"
    "  edit name \"cf\"\n"
    "label start_row=10 start_column=2 text=\"town total\"\n"
    "field 8 start_row=10 start_column=20 length=8 field_bits=0x00004000\n"
    "  edit name \"ttotal\"\n"
    "  placement role=total source=\"amount\" reset=\"town\"\n"
    "box start_row=11 start_column=0 end_row=11 end_column=59 flags=0x0020\n"
    "  edit name \"tf\"\n"
    "label start_row=12 start_column=0 text=\"region total\"\n"
    "field 9 start_row=12 start_column=20 length=8 field_bits=0x00004000\n"
    "  edit name \"rtotal\"\n"
    "  placement role=total source=\"amount\" reset=\"region\"\n"
    "box start_row=13 start_column=0 end_row=13 end_column=59 flags=0x0020\n"
    "  edit name \"rf\"\n"
    "field 10 start_row=14 start_column=0 length=1\n"
    "  edit name \"one\"\n"
    "field 11 start_row=14 start_column=2 length=4\n"
    "  edit name \"num\"\n";

TEST_F(RwQdb, AThreeLevelReportOverFiveHundredRows)
{
    fill_orders();
    // A failed assertion inside fill_orders only leaves that helper. Without this check the report
    // would run over a table filled in part and fail in a confusing way.
    if (HasFatalFailure())
        return;
    register_source("sales", kSales);
    const std::string text = run_to("sales lines=60 driver=text showwarnings", "sales.txt");
    // shown().front() needs a list that is not empty. That holds because the text after << is
    // evaluated only when the check has failed.
    EXPECT_TRUE(shown().empty()) << shown().front().text;
    test_support::expect_golden("report", "rows_sales", shown_text(text));
    // The same run into the metafile, played to text: the same bytes.
    run_to("sales lines=60 topmargin=0 bottommargin=0 leftmargin=0 rightmargin=0 driver=rwmetafile", "sales.rwm");
    const std::string played = dir_.file("played.txt");
    // The player takes a request of its own: the name of the metafile first, then the driver and
    // the output just as for a report.
    EXPECT_EQ(sm_rw_play_metafile((dir_.file("sales.rwm") + " driver=text output=" + played).c_str()), 0);
    EXPECT_EQ(read_bytes(played), text);
    // To PostScript, on the same page as the text: every page, group line and total in order.
    const std::string margins = " topmargin=0 bottommargin=0 leftmargin=0 rightmargin=0";
    // The comparison with PostScript needs a text run with the same zero margins, so the report is
    // run to text again and the first output is not reused.
    const std::string flat = run_to("sales lines=60" + margins + " driver=text", "flat.txt");
    run_to("sales lines=60" + margins + " driver=postscript", "sales.ps");
    expect_postscript_holds(dir_, dir_.file("sales.ps"), shown_text(flat), "sales");
}

TEST_F(RwQdb, AParameterWithAQuoteStaysOneLiteral)
{
    ASSERT_EQ(dbms("SQL CREATE TABLE people (name CHAR(12), town CHAR(8))"), 0);
    // The three names differ only in the quote and the letter before it. A quote that was dropped
    // would select Bree, and one that ended the literal early could not select Avon.
    for (const char *row : {"'O''Brien', 'Avon'", "'OBrien', 'Bree'", "'Brien', 'Cove'"})
        ASSERT_EQ(dbms(std::string("SQL INSERT INTO people VALUES (") + row + ")"), 0);
    ASSERT_EQ(dbms("COMMIT"), 0);
    register_source("who", "screen height=3 width=30\n"
                           "  report \"who\"\n"
                           "    parameter \"p\"\n"
                           "    format\n"
                           "      detail sql_statement=\"select name, town from people where name = :p\"\n"
                           "        print area=\"row\"\n"
                           "field 1 start_row=0 start_column=0 length=12\n"
                           "  edit name \"name\"\n"
                           "field 2 start_row=0 start_column=13 length=8\n"
                           "  edit name \"town\"\n"
                           "box start_row=1 start_column=0 end_row=1 end_column=29 flags=0x0020\n"
                           "  edit name \"row\"\n"
                           "field 3 start_row=2 start_column=0 length=12\n"
                           "  edit name \"p\"\n");
    // The argument stands in double quotes, which lets the single quote inside it pass through the
    // request's own splitting.
    const std::string text = run_to("who (\"O'Brien\") driver=text", "who.txt");
    // The name field is 12 wide and the town starts at column 13, so the 7 characters of O'Brien
    // are followed by 6 blanks.
    EXPECT_EQ(shown_text(text), "O'Brien      Avon\n");
}

// A transaction-manager detail over the engine: the report's transaction walks the table view
// of the report screen, a row at a time, through the transaction manager's own functions.
TEST_F(RwQdb, ATransactionManagerDetailWalksItsTableView)
{
    ASSERT_EQ(dbms("SQL CREATE TABLE patient (num INT, family CHAR(20))"), 0);
    // Inserted out of key order on purpose. The expected text keeps the order 2, 1, 3, so the key
    // of the table view does not sort the rows here.
    for (const char *row : {"2, 'Brown'", "1, 'Adams'", "3, 'Clark'"})
        ASSERT_EQ(dbms(std::string("SQL INSERT INTO patient VALUES (") + row + ")"), 0);
    ASSERT_EQ(dbms("COMMIT"), 0);
    ASSERT_EQ(dm_dbi6_init(), 0);
    register_source("tmrep", "screen height=3 width=30\n"
                             "  report \"r\"\n"
                             "    format\n"
                             "      detail detail_root=\"plist\"\n"
                             "        print area=\"row\"\n"
                             "field 1 start_row=0 start_column=0 length=6\n"
                             "  edit name \"num\"\n"
                             "  DM_COLUMN \"num\"\n"
                             "  DM_INSELECT \"Y\"\n"
                             "field 2 start_row=0 start_column=8 length=20\n"
                             "  edit name \"family\"\n"
                             "  DM_COLUMN \"family\"\n"
                             "  DM_INSELECT \"Y\"\n"
                             "box start_row=1 start_column=0 end_row=1 end_column=29 flags=0x0020\n"
                             "  edit name \"row\"\n"
                             "table_view members=1,2\n"
                             "  edit name \"plist\"\n"
                             "  DM_PKEY \"num\"\n"
                             "  DM_TBLNAME \"patient\"\n");
    const std::string text = run_to("tmrep driver=text", "tm.txt");
    EXPECT_TRUE(shown().empty()) << shown().front().text;
    EXPECT_EQ(shown_text(text), "2       Brown\n1       Adams\n3       Clark\n");
    EXPECT_EQ(rw_report_transaction(), nullptr) << "finished";
}


// The same report as one HTML document: the eleven pages of the text run, each a table under its
// navigation bar, and the page index after the last page in rows of ten.
TEST_F(RwQdb, TheThreeLevelReportAsOneHtmlDocument)
{
    fill_orders();
    if (HasFatalFailure())
        return;
    register_source("sales", kSales);
    // The library is optional for the run: a negative answer means it could not be opened, and
    // then there is nothing to close afterwards.
    const int library = sm_l_open((std::string(VNT_TEST_BINARY_DIR) + "/data/report/vntrw4.lib").c_str());
    const std::string text = run_to("sales lines=60 driver=html", "sales.html");
    if (library >= 0)
        sm_l_close(library);
    EXPECT_TRUE(shown().empty()) << shown().front().text;
    test_support::expect_golden("report", "html_sales", masked_html(text));
    // The page count can be worked out. 500 orders, 100 customer totals, 10 town headers, 10 town
    // totals and 2 region headers with 2 totals make 624 lines. Each page of 60 has one line of
    // page header, leaving 59. That needs 11 pages, and the running town headers, at most one a
    // page, do not add another.
    EXPECT_EQ(count_of(text, "<TABLE CELLSPACING=0 CELLPADDING=0>"), 11);
    EXPECT_NE(text.find("<TR><TD VALIGN=center ROWSPAN=2>Page Index</TD>"), std::string::npos);
    // The checker is told to expect 11 links, and its own output is shown if it complains.
    const CheckRun check = html_check(dir_, dir_.file("sales.html"), {"--links", "11"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(xmllint_complaints(dir_, dir_.file("sales.html")), std::vector<std::string>{});
}

} // namespace rows_qdb
} // namespace rw_test
