// Details over rows: the statements each data source sends (a database hook of the test's own
// that plays tables into the fields and records every statement in order), the transaction
// manager's commands, bundles and functions as sources, group breaks with their headers and
// footers, footers that print their own group's last row, running headers, break marks, and the
// running values (counters, histories, totals) tied to nodes by their placement links; several of
// these reports again to PostScript, read back by ghostscript.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report/run/rw_run.h"
#include "screen/field/field_ref.h"
#include "tests/report/postscript_support.h"
#include "tests/report/report_sources.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace rows {

// The database: tables by name, rows of column values put into the fields of the same names.
struct FakeTable {
    // The column names are also the names of the fields that receive the values.
    std::vector<std::string> columns;
    // Values belong to the columns by position. A row with fewer values than columns leaves the
    // remaining fields as they were.
    std::vector<std::vector<std::string>> rows;
};
// Holds a position in a table by name, not by pointer, so a test may replace the table without
// leaving a dangling reference.
struct FakeCursor {
    std::string table;
    // Index of the row to hand out next. When it reaches the number of rows the cursor is at its
    // end, and further fetches answer with a row count of 0.
    std::size_t next = 0;
};
struct FakeDb {
    std::map<std::string, FakeTable> tables;
    std::map<std::string, FakeCursor> cursors; // "" the default cursor
    // Statements are recorded before they are carried out, so one that is refused with 9 is listed
    // too. Requests without a text, and those with number 4, are not listed.
    std::vector<std::string> statements;
};

// One database for the whole program, since the hook is a plain function and can carry no state.
// SetUp assigns a fresh FakeDb to it before each test.
FakeDb &db()
{
    static FakeDb instance;
    return instance;
}

// Takes the word after the first lower-case "from ", so "select a from t1" gives t1, and a DECLARE
// that holds such a select gives the same. Without a "from " the answer is empty, a name none of
// the tests gives to a table, so the statement is refused.
std::string table_of(const std::string &statement)
{
    const std::size_t from = statement.find("from ");
    if (from == std::string::npos)
        return std::string();
    std::string table = statement.substr(from + 5);
    return table.substr(0, table.find(' '));
}

// The end of the rows is signalled through this variable, which must exist already; SetUp creates
// it before it sets the hook.
void set_row_count(int count) { sm_n_putfield("@dmrowcount", std::to_string(count).c_str()); }

// Puts the cursor's next row into the fields. Both a row and the end of the rows answer 0; they
// are told apart by the row count of 1 or 0. 9 is reserved for a cursor that does not exist.
int deliver(const std::string &cursor)
{
    const auto at = db().cursors.find(cursor);
    if (at == db().cursors.end())
        return 9;
    FakeCursor &c = at->second;
    const FakeTable &table = db().tables[c.table];
    // At the end the fields are not cleared, so they go on showing the last row. The footers and
    // formats printed after a detail depend on that.
    if (c.next >= table.rows.size()) {
        set_row_count(0);
        return 0;
    }
    const auto &row = table.rows[c.next++];
    // Every column of the table is written, whatever the select names. A test can therefore fill
    // fields b and c through "select a from t1".
    for (std::size_t i = 0; i < table.columns.size() && i < row.size(); i++)
        sm_n_putfield(table.columns[i].c_str(), row[i].c_str());
    set_row_count(1);
    return 0;
}

// Only the length of the prefix is used, its letters are not compared. That is why the lower-case
// "with cursor " also serves for statements in capitals. The text must be at least as long as the
// prefix, or substr throws.
std::string word_after(const std::string &text, const std::string &prefix)
{
    std::string rest = text.substr(prefix.size());
    return rest.substr(0, rest.find(' '));
}

// Plays the part of the database. Request 1 is a select on the default cursor; the other texts are
// commands, recognised by how they begin. It answers 0 for success and 9 for an unknown table or
// cursor, which the report writer turns into a failed run.
int fake_db(int request, long, void *data)
{
    if (!data)
        return 0; // a request without a statement (a screen being saved)
    const std::string text = static_cast<const char *>(data);
    // Answered ahead of the recording, so these requests do not turn up in the lists of statements
    // the tests compare.
    if (request == 4)
        return -3;
    db().statements.push_back(text);
    if (request == 1) {
        if (!db().tables.count(table_of(text)))
            return 9;
        // A select opens the unnamed cursor at its first row and delivers that row at once. The
        // CONTINUE that follows therefore fetches the second.
        db().cursors[""] = {table_of(text), 0};
        return deliver("");
    }
    // Declaring a cursor checks the table but delivers nothing; the first row comes with the
    // execute.
    if (text.rfind("DECLARE ", 0) == 0) {
        const std::string name = word_after(text, "DECLARE ");
        const std::string table = table_of(text);
        if (!db().tables.count(table))
            return 9;
        db().cursors[name] = {table, 0};
        return 0;
    }
    // Both spellings occur: a cursor the report declares is executed in lower case, one named by
    // the detail in capitals, and CONTINUE comes in capitals for both.
    if (text.rfind("with cursor ", 0) == 0 || text.rfind("WITH CURSOR ", 0) == 0) {
        const std::string name = word_after(text, "with cursor ");
        if (text.find(" CONTINUE") != std::string::npos)
            return deliver(name);
        if (!db().cursors.count(name))
            return 9;
        // Executing a cursor again starts from the first row.
        db().cursors[name].next = 0;
        return deliver(name);
    }
    if (text == "CONTINUE")
        return deliver("");
    // erase answers how many entries it removed, so closing a cursor that is not open, or closing
    // one twice, gives 9.
    if (text.rfind("CLOSE CURSOR ", 0) == 0)
        return db().cursors.erase(word_after(text, "CLOSE CURSOR ")) ? 0 : 9;
    // Any other command succeeds without effect, though it has been recorded.
    return 0;
}

// Calls of installed functions, in order, and what each answers (by name; 0 when not set).
std::vector<std::string> &calls()
{
    static std::vector<std::string> list;
    return list;
}
std::map<std::string, std::vector<int>> &answers()
{
    static std::map<std::string, std::vector<int>> map;
    return map;
}
// Logs the call, then takes the next answer from the queue kept under that name. The last answer
// is not removed but repeats: with {0, 4} the first call gets 0 and each later one 4. With no
// answers set the result is 0.
int answer_for(const std::string &name)
{
    calls().push_back(name);
    auto &queue = answers()[name];
    if (queue.empty())
        return 0;
    const int answer = queue.front();
    if (queue.size() > 1)
        queue.erase(queue.begin());
    return answer;
}
int f1(const char *) { return answer_for("f1"); }
int f2(const char *) { return answer_for("f2"); }
// The argument becomes part of the name, so calls with different texts are logged, and can be
// answered, separately.
int trace(const char *text) { return answer_for(std::string("trace ") + (text ? text : "")); }
// Logs under the name it is installed by, "rows", which differs from the name of the C++ function.
int rows_fn(const char *) { return answer_for("rows"); }

// One counter shared by every transaction. With 1, the CONTINUE of an inner detail uses it up and
// the outer detail then finds itself at its end as well.
int tm_rows_left = 0;
// Records the command and answers success. Only a CONTINUE moves the count, and it never goes
// below 0.
int tm_command(const char *text)
{
    calls().push_back(std::string("tm ") + text);
    if (std::string(text).rfind("CONTINUE", 0) == 0 && tm_rows_left > 0)
        tm_rows_left--;
    return 0;
}
// Gives the rows left whatever is asked for. A detail goes on while this is above 0.
int tm_inquire(int) { return tm_rows_left; }

// Runs reports against the fake database. The tables, call log and answers are plain statics that
// outlive a test, so SetUp empties them all; a test then only adds the tables and answers it
// needs.
class RwRows : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        rw_drv_register_all();
        rw_drv_register("recording", recording_driver);
        driver_log().clear();
        db() = FakeDb();
        calls().clear();
        answers().clear();
        // Created before the hook is set, because deliver writes the row count into it with each
        // fetch.
        ASSERT_EQ(at_var_create_plain("@dmrowcount", 10, 1), 0);
        sm_set_db_hook(fake_db);
        for (FuncEntry entry : {FuncEntry{"f1", SM_FUNC(f1), SM_LANG_C, 0, 0, 0},
                                FuncEntry{"f2", SM_FUNC(f2), SM_LANG_C, 0, 0, 0},
                                FuncEntry{"trace", SM_FUNC(trace), SM_LANG_C, 0, 0, 0},
                                FuncEntry{"rows", SM_FUNC(rows_fn), SM_LANG_C, 0, 0, 0}}) {
            // The count is passed by address, so each installation gets its own variable set to 1.
            int count = 1;
            sm_install(SM_LIST_CONTROL, &entry, &count);
        }
    }
    // Bundles, drivers and the row count variable go first, while everything the base fixture set
    // up still stands.
    void TearDown() override
    {
        bundle_free_all();
        rw_drv_free_all();
        at_var_reset();
        TreeTest::TearDown();
    }
    // Replaces any table of that name, which lets a test that loops over cases set the same table
    // again in each round.
    void table(const std::string &name, std::vector<std::string> columns, std::vector<std::vector<std::string>> rows)
    {
        db().tables[name] = FakeTable{std::move(columns), std::move(rows)};
    }
    // Each run writes over the same out.txt, so the text returned is always that of the latest
    // run. It has gone through shown_text, in which a form feed appears as a visible \f at the
    // start of a new page.
    std::pair<int, std::string> run_text(const std::string &request)
    {
        const std::string out = dir_.file("out.txt");
        const int result = sm_rw_runreport((request + " driver=text overwrite output=" + out).c_str());
        return {result, shown_text(read_bytes(out))};
    }
    // Looks through all messages since the list was last cleared and ignores the prefixes. Clear
    // shown() first when a message of an earlier run could match.
    bool shown_message(const std::string &text)
    {
        for (const Shown &entry : shown())
            if (entry.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    test_support::TempDir dir_;
};

// A screen of fields a, b, c (one line each, areas "ra", "rb", "rc") under the structure given.
std::string abc_screen(const std::string &structure)
{
    // The structure goes between the screen line and the fields, so it must consist of whole
    // lines, each with its newline. Each box lies on the row below its field, and the area printed
    // is the row above the box, one line of output.
    return "screen height=6 width=40\n" + structure +
           "field 1 start_row=0 start_column=0 length=10\n"
           "  edit name \"a\"\n"
           "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
           "  edit name \"ra\"\n"
           "field 2 start_row=2 start_column=0 length=10\n"
           "  edit name \"b\"\n"
           "box start_row=3 start_column=0 end_row=3 end_column=39 flags=0x0020\n"
           "  edit name \"rb\"\n"
           "field 3 start_row=4 start_column=0 length=10\n"
           "  edit name \"c\"\n"
           "box start_row=5 start_column=0 end_row=5 end_column=39 flags=0x0020\n"
           "  edit name \"rc\"\n";
}

// Two details of the main report, the first running a subreport of its own detail each row.
std::string nested_details()
{
    // The file holds two reports, so a request has to name the first as "!main"; the other is
    // reached only as its subreport.
    return abc_screen("  report \"main\"\n"
                      "    format\n"
                      "      detail sql_statement=\"select a from t1\"\n"
                      "        print area=\"ra\"\n"
                      "        subreport report_invocation=\"inner\"\n"
                      "      detail sql_statement=\"select c from t3\"\n"
                      "        print area=\"rc\"\n"
                      "  report \"inner\"\n"
                      "    format\n"
                      "      detail sql_statement=\"select b from t2\"\n"
                      "        print area=\"rb\"\n");
}

// Cursors are numbered by depth, not by order of use. The subreport opens _RWC_0001 while
// _RWC_0000 is still open, closes it after each outer row and opens it again for the next.
TEST_F(RwRows, ReportCursorsAreNamedByNestingAndNamesComeBackWhenClosed)
{
    register_source("nest", nested_details());
    table("t1", {"a"}, {{"a1"}, {"a2"}});
    table("t2", {"b"}, {{"b1"}});
    table("t3", {"c"}, {{"c1"}});
    const auto [result, text] = run_text("nest!main");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    EXPECT_EQ(text, "a1\nb1\na2\nb1\nc1\n");
    // What the subreport sends for a single row of t1: its one row comes with the execute, and the
    // CONTINUE that follows finds the end and leads to the close.
    const std::vector<std::string> inner = {
        "DECLARE _RWC_0001 CURSOR FOR select b from t2", "with cursor _RWC_0001 execute",
        "WITH CURSOR _RWC_0001 CONTINUE", "CLOSE CURSOR _RWC_0001"};
    std::vector<std::string> expected = {"DECLARE _RWC_0000 CURSOR FOR select a from t1",
                                         "with cursor _RWC_0000 execute"};
    expected.insert(expected.end(), inner.begin(), inner.end());
    // The outer cursor is continued only after the inner one has been closed. The second run of
    // the same four statements belongs to row a2.
    expected.push_back("WITH CURSOR _RWC_0000 CONTINUE");
    expected.insert(expected.end(), inner.begin(), inner.end());
    // This first CONTINUE finds the end of t1. The cursor is closed before the second detail
    // starts, which is why that detail gets the name _RWC_0000 again.
    for (const char *line : {"WITH CURSOR _RWC_0000 CONTINUE", "CLOSE CURSOR _RWC_0000",
                             "DECLARE _RWC_0000 CURSOR FOR select c from t3", "with cursor _RWC_0000 execute",
                             "WITH CURSOR _RWC_0000 CONTINUE", "CLOSE CURSOR _RWC_0000"})
        expected.push_back(line);
    EXPECT_EQ(db().statements, expected);
}

// Compares the statements of a select on the default cursor, a cursor declared by someone else,
// the same with values, and an empty statement. Two rows take two CONTINUEs, the second of which
// finds the end. An empty statement sends nothing, prints nothing and is no error.
TEST_F(RwRows, EachSourceKindSendsItsOwnStatements)
{
    struct Case {
        const char *detail;
        std::vector<std::string> statements;
        const char *text;
    };
    const Case cases[] = {
        {"detail sql_statement=\"select a from t1\" use_default_cursor=1",
         {"select a from t1", "CONTINUE", "CONTINUE"}, "x\ny\n"},
        {"detail cursor_and_using=\"c1\"",
         {"WITH CURSOR c1 EXECUTE", "WITH CURSOR c1 CONTINUE", "WITH CURSOR c1 CONTINUE"}, "x\ny\n"},
        // Values are put in as literals: a quote stays inside one.
        {"detail cursor_and_using=\"c1 :b, :c\"",
         {"WITH CURSOR c1 EXECUTE USING 'O''Brien', 42", "WITH CURSOR c1 CONTINUE", "WITH CURSOR c1 CONTINUE"},
         "x\ny\n"},
        {"detail sql_statement=\"\"", {}, ""},
    };
    int number = 0;
    for (const Case &c : cases) {
        // A name of its own for each case, so that no case can run the screen registered for an
        // earlier one.
        const std::string name = "kinds" + std::to_string(number++);
        register_source(name.c_str(), abc_screen("  report \"r\"\n"
                                            "    format\n"
                                            "      instance\n"
                                            "        call_status function_call=\"setup\"\n"
                                            "      " + std::string(c.detail) + "\n"
                                            "        print area=\"ra\"\n"));
        table("t1", {"a"}, {{"x"}, {"y"}});
        db().statements.clear();
        // Declares c1 on behalf of the application and rewinds it for each case. The report
        // neither declares nor closes a cursor it was only told to use, as the expected lists
        // show.
        db().cursors["c1"] = {"t1", 0};
        shown().clear();
        // The unary plus turns the lambda into a plain function pointer. The function runs in the
        // instance format ahead of the detail, so b and c hold their values when the USING list is
        // built.
        FuncEntry entry{"setup", SM_FUNC(+[](const char *) {
                            sm_n_putfield("b", "O'Brien");
                            sm_n_putfield("c", "42");
                            return 0;
                        }),
                        SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_LIST_CONTROL, &entry, &count);
        // Warnings are switched on so that the check for an empty message list means something,
        // also for the detail without a statement.
        const auto [result, text] = run_text(name + " showwarnings");
        EXPECT_EQ(result, 0) << c.detail;
        EXPECT_EQ(db().statements, c.statements) << c.detail;
        EXPECT_EQ(text, c.text) << c.detail;
        EXPECT_TRUE(shown().empty()) << c.detail << ": " << (shown().empty() ? "" : shown().back().text);
    }
}

// Both the main report and its subreport have a detail without rows. The loop runs the same
// request without and with showwarnings; no rows is a success either way, with result 0 and no
// output.
TEST_F(RwRows, NoRowsWarnsAtTopLevelWithShowwarningsOnly)
{
    register_source("empty", abc_screen("  report \"main\"\n"
                                        "    format\n"
                                        "      detail sql_statement=\"select a from none\"\n"
                                        "        print area=\"ra\"\n"
                                        "      instance\n"
                                        "        subreport report_invocation=\"inner\"\n"
                                        "  report \"inner\"\n"
                                        "    format\n"
                                        "      detail sql_statement=\"select b from none\"\n"
                                        "        print area=\"rb\"\n"));
    // A table without rows is accepted by the fake database. That is different from the missing
    // table further down, which it refuses.
    table("none", {"a"}, {});
    for (const bool warnings : {false, true}) {
        shown().clear();
        const auto [result, text] = run_text(std::string("empty!main") + (warnings ? " showwarnings" : ""));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(text, "");
        int warned = 0;
        for (const Shown &entry : shown())
            if (entry.text.find("No rows match DETAIL query") != std::string::npos) {
                warned++;
                EXPECT_NE(entry.text.find("select a from none"), std::string::npos) << "the top-level statement";
            }
        // Exactly one warning, although two details came up empty: the count would be 2 if the
        // subreport warned too.
        EXPECT_EQ(warned, warnings ? 1 : 0) << "the subreport's empty detail stays silent";
    }
    // A statement the database refuses: "Bad query." with it, and the run fails.
    shown().clear();
    // With the table gone the DECLARE is answered with 9, so here the failure comes from the
    // statement itself and not from the number of rows.
    db().tables.erase("none");
    const auto [result, text] = run_text("empty!main");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(shown_message("Bad query."));
    EXPECT_TRUE(shown_message("select a from none"));
}

TEST_F(RwRows, TransactionManagerDetailsNestAndChangeBack)
{
    register_source("tmrep", abc_screen("  report \"main\"\n"
                                        "    format\n"
                                        "      detail detail_root=\"patients extra\"\n"
                                        "        print area=\"ra\"\n"
                                        "        subreport report_invocation=\"inner\"\n"
                                        "  report \"inner\"\n"
                                        "    format\n"
                                        "      detail detail_root=\"visits\"\n"
                                        "        print area=\"rb\"\n"));
    // Without the transaction manager's functions: the function is named, the run fails.
    auto [result, text] = run_text("tmrep!main");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(shown_message("sm_tm_command"));
    EXPECT_TRUE(shown_message("Function not installed."));
    // These two are installed as prototypes, with their argument types in the name, and not in the
    // list used for the control functions of SetUp.
    for (FuncEntry entry : {FuncEntry{"sm_tm_command(s)", SM_FUNC(tm_command), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0},
                            FuncEntry{"sm_tm_inquire(i)", SM_FUNC(tm_inquire), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0}}) {
        int count = 1;
        sm_install(SM_LIST_PROTO, &entry, &count);
    }
    calls().clear();
    shown().clear();
    // One more row is promised. The inner CONTINUE uses it up, so both details end after a single
    // row each.
    tm_rows_left = 1;
    std::tie(result, text) = run_text("tmrep!main");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    // Keeps only the transaction manager's commands and strips the "tm " mark. Of the root
    // "patients extra" only the first word may appear in them.
    std::vector<std::string> tm;
    for (const std::string &call : calls())
        if (call.rfind("tm ", 0) == 0)
            tm.push_back(call.substr(3));
    // One row each: the inner detail ends and changes back to the outer transaction.
    EXPECT_EQ(tm, (std::vector<std::string>{"START _RWT_0 patients", "VIEW", "START _RWT_1 visits", "VIEW",
                                            "CONTINUE visits", "FINISH", "CHANGE _RWT_0", "CONTINUE patients",
                                            "FINISH"}));
}

// Covers rows that come from a bundle and rows that a function announces by its answers. In both,
// the end of the rows is an ordinary end: every run here is expected to give 0.
TEST_F(RwRows, BundlesAndFunctionsAsSources)
{
    register_source("bund", abc_screen("  report \"bundle\"\n"
                                       "    format\n"
                                       "      detail detail_bundle=\"rows\" detail_type=17 detail_root=\"a\"\n"
                                       "        print area=\"ra\"\n"
                                       "  report \"function\"\n"
                                       "    format\n"
                                       "      detail detail_type=31 detail_root=\"rows\"\n"
                                       "        print area=\"ra\"\n"
                                       "      instance\n"
                                       "        print area=\"rb\"\n"));
    // Three values of one item: three rows.
    auto send_three = [] {
        // An assertion that fails in the lambda leaves just the lambda. The bundle has one item,
        // to which three values are appended; each value becomes one row in field a.
        ASSERT_EQ(sm_create_bundle("rows"), 0);
        ASSERT_EQ(sm_append_bundle_item("rows"), 0);
        for (const char *value : {"one", "two", "three"})
            ASSERT_EQ(sm_append_bundle_data("rows", 1, value), 0);
    };
    send_three();
    auto [result, text] = run_text("bund!bundle");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    EXPECT_EQ(text, "one\ntwo\nthree\n");
    EXPECT_EQ(sm_is_bundle("rows"), 0) << "freed when the detail ends";
    // A bundle that goes away between rows ends the rows; what printed stays.
    send_three();
    // Called after the first row has printed. It answers 0 when the bundle was freed, so
    // call_status lets the detail go on, and it is the lost bundle that ends the rows: "two" and
    // "three" are never printed.
    FuncEntry drop{"drop", SM_FUNC(+[](const char *) { return sm_free_bundle("rows") < 0 ? 1 : 0; }), SM_LANG_C, 0, 0,
                   0};
    int count = 1;
    sm_install(SM_LIST_CONTROL, &drop, &count);
    register_source("bund2", abc_screen("  report \"bundle\"\n"
                                        "    format\n"
                                        "      detail detail_bundle=\"rows\" detail_type=17 detail_root=\"a\"\n"
                                        "        print area=\"ra\"\n"
                                        "        call_status function_call=\"drop\"\n"));
    std::tie(result, text) = run_text("bund2");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "one\n");

    // A function answering 3 at once: no rows; the next detail runs.
    answers()["rows"] = {3};
    // The second report of the file is run, whose detail asks the function "rows" once for each
    // row it might have.
    std::tie(result, text) = run_text("bund!function");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"rows"});
    // 0 (a row), then 4 after it printed: the report's remaining formats stop.
    calls().clear();
    // The first call announces a row, which prints as an empty line because the function puts
    // nothing into field a; the second call answers 4.
    answers()["rows"] = {0, 4};
    std::tie(result, text) = run_text("bund!function");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"rows", "rows"}));
    EXPECT_EQ(text, "\n") << "the row (an empty a) printed, the instance did not";
    // An answer outside the contract ends the rows.
    calls().clear();
    answers()["rows"] = {0, 77};
    std::tie(result, text) = run_text("bund!function");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"rows", "rows"}));
}

// The same answer means different things in the two forms of call. With call, a non-zero answer
// skips just the remaining actions of the row; with call_status, 3 ends the detail and 5 ends the
// run.
TEST_F(RwRows, CallStatusesInsideDetails)
{
    struct Case {
        const char *call;
        int answer;
        int result;
        const char *text;
    };
    // Rows x, y; after each row's call its area b, then a second detail printing c.
    const Case cases[] = {
        {"call_status", 3, 0, "x\nc\n"},      // the detail ends, the next one runs
        {"call_status", 5, 0, "x\n"},         // the run ends, successfully
        {"call", 1, 0, "x\ny\nc\n"},          // the rest of that row's actions skipped
        {"call_status", 0, 0, "x\nb\ny\nb\nc\n"},
    };
    int number = 0;
    for (const Case &c : cases) {
        const std::string name = "st" + std::to_string(number++);
        register_source(name.c_str(), abc_screen("  report \"r\"\n"
                                         "    format\n"
                                         "      detail sql_statement=\"select a from t1\"\n"
                                         "        print area=\"ra\"\n"
                                         "        " + std::string(c.call) + " function_call=\"f1\"\n"
                                         "        print area=\"rb\"\n"
                                         "      instance\n"
                                         "        print area=\"rc\"\n"));
        // The rows fill b and c too. Field c keeps the value of the last row after the detail, and
        // the instance format prints it.
        table("t1", {"a", "b", "c"}, {{"x", "b", "c"}, {"y", "b", "c"}});
        // A single answer repeats for each call, so both rows get the same treatment if the detail
        // gets as far as the second.
        answers()["f1"] = {c.answer};
        shown().clear();
        // For call with 1 the text is x, y, c: each row prints its first area, the call stops the
        // second, and the instance still runs. With call_status 3 row y is not reached, and with 5
        // not even the instance.
        const auto [result, text] = run_text(name);
        EXPECT_EQ(result, c.result) << c.call << " " << c.answer;
        EXPECT_EQ(text, c.text) << c.call << " " << c.answer;
    }
}

} // namespace rows
} // namespace rw_test

namespace rw_test {
namespace rows {

// Rows of country, town and amount; headers and footers print copies of them. The row fields
// are kept with every group's context (group=1), so a footer prints its group's last row.
std::string groups_screen(const std::string &groups, const std::string &row_extra = std::string())
{
    // row_extra is added to the detail's own line and so has to begin with a blank, while groups
    // is whole lines below its print. The header and footer fields are copies, because a field
    // belongs to one area and the same value must print in several.
    return "screen height=12 width=40\n"
           "  report \"g\"\n"
           "    format\n"
           "      detail sql_statement=\"select country from rows\"" + row_extra + "\n"
           "        print area=\"row\"\n" + groups +
           "field 1 start_row=0 start_column=0 length=3\n"
           "  edit name \"country\"\n"
           "  placement group=1\n"
           "field 2 start_row=0 start_column=4 length=6\n"
           "  edit name \"town\"\n"
           "  placement group=1\n"
           "field 3 start_row=0 start_column=11 length=4\n"
           "  edit name \"amount\"\n"
           "  placement group=1\n"
           "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
           "  edit name \"row\"\n"
           "label start_row=2 start_column=0 text=\"TH\"\n"
           "field 4 start_row=2 start_column=3 length=6\n"
           "  edit name \"th_town\"\n"
           "  placement role=copy source=\"town\"\n"
           "box start_row=3 start_column=0 end_row=3 end_column=39 flags=0x0020\n"
           "  edit name \"th\"\n"
           "label start_row=4 start_column=0 text=\"CH\"\n"
           "field 5 start_row=4 start_column=3 length=3\n"
           "  edit name \"ch_country\"\n"
           "  placement role=copy source=\"country\"\n"
           "box start_row=5 start_column=0 end_row=5 end_column=39 flags=0x0020\n"
           "  edit name \"ch\"\n"
           "label start_row=6 start_column=0 text=\"TF\"\n"
           "field 6 start_row=6 start_column=3 length=6\n"
           "  edit name \"tf_town\"\n"
           "  placement role=copy source=\"town\"\n"
           "field 7 start_row=6 start_column=10 length=4\n"
           "  edit name \"tf_amount\"\n"
           "  placement role=copy source=\"amount\"\n"
           "box start_row=7 start_column=0 end_row=7 end_column=39 flags=0x0020\n"
           "  edit name \"tf\"\n"
           "label start_row=8 start_column=0 text=\"CF\"\n"
           "field 8 start_row=8 start_column=3 length=3\n"
           "  edit name \"cf_country\"\n"
           "  placement role=copy source=\"country\"\n"
           "field 9 start_row=8 start_column=7 length=6\n"
           "  edit name \"cf_town\"\n"
           "  placement role=copy source=\"town\"\n"
           "field 10 start_row=8 start_column=14 length=4\n"
           "  edit name \"cf_amount\"\n"
           "  placement role=copy source=\"amount\"\n"
           "box start_row=9 start_column=0 end_row=9 end_column=39 flags=0x0020\n"
           "  edit name \"cf\"\n";
}

// The order of the groups is their nesting: country is outside, town inside. A change of country
// therefore also ends the current town.
const char kCountryTown[] = "        group \"country\" break_on=\"country\"\n"
                            "          group_header\n"
                            "            print area=\"ch\"\n"
                            "          group_footer\n"
                            "            print area=\"cf\"\n"
                            "        group \"town\" break_on=\"town\"\n"
                            "          group_header\n"
                            "            print area=\"th\"\n"
                            "          group_footer\n"
                            "            print area=\"tf\"\n";

// Going from row 2 to row 3 changes country and town at once. The footers then run from the inside
// out (TF, then CF) and the headers from the outside in (CH, then TH). Going from row 1 to row 2
// changes only the town, so no country line appears.
TEST_F(RwRows, GroupsPrintFootersInnermostFirstWithTheirOwnLastRow)
{
    register_source("groups", groups_screen(kCountryTown));
    table("rows", {"country", "town", "amount"},
          {{"A", "x", "10"}, {"A", "y", "20"}, {"B", "z", "5"}});
    const auto [result, text] = run_text("groups");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    // Where both groups break on the same row, the country's footer still prints the A group's
    // last row (y, 20), not the row that started the next group.
    EXPECT_EQ(text, "CH A\n"
                    "TH x\n"
                    "A   x      10\n"
                    "TF x      10\n"
                    "TH y\n"
                    "A   y      20\n"
                    "TF y      20\n"
                    "CF A   y      20\n"
                    "CH B\n"
                    "TH z\n"
                    "B   z      5\n"
                    "TF z      5\n"
                    "CF B   z      5\n");
}

TEST_F(RwRows, BreakFieldsSubstringsAndBadReferences)
{
    // text serves two purposes. If it begins with "TH" it lists the headers a good reference
    // prints; otherwise it is part of the message that a bad one must show.
    struct Case {
        const char *break_on;
        const char *text; // the town headers printed, or the message
    };
    const Case cases[] = {
        {"town(3,2)", "TH abcd\nTH abxy\n"}, // only characters 3 and 4 count
        {"town", "TH abcd\nTH zzcd\nTH abxy\nTH qqxy\n"},
        {"town(9,2)", "TH abcd\n"},          // a substring past the field never breaks
        {"toooooooooooooooooooooooooooooooooown", "Break field not found."},
        {"town[0]", "Break field not found."},
        {"town[2]", "Break field not found."},
        {"nosuch", "Break field not found."},
    };
    int number = 0;
    for (const Case &c : cases) {
        const std::string name = "sub" + std::to_string(number++);
        register_source(name.c_str(), groups_screen(std::string("        group \"town\" break_on=\"") + c.break_on +
                                                    "\"\n"
                                                    "          group_header\n"
                                                    "            print area=\"th\"\n"));
        // The four towns have the endings cd, cd, xy, xy. Compared from character 3 for 2
        // characters they form two groups, compared whole they form four.
        table("rows", {"town"}, {{"abcd"}, {"zzcd"}, {"abxy"}, {"qqxy"}});
        shown().clear();
        const auto [result, text] = run_text(name);
        // The rows print as well, so the header lines are picked out by their "TH". The length
        // runs up to and including the newline; none of the towns contains those letters.
        std::string headers;
        for (std::size_t at = text.find("TH"); at != std::string::npos; at = text.find("TH", at + 1))
            headers += text.substr(at, text.find('\n', at) - at + 1);
        if (std::string(c.text).rfind("TH", 0) == 0) {
            EXPECT_EQ(result, 0) << c.break_on;
            EXPECT_EQ(headers, c.text) << c.break_on;
        } else {
            // A bad reference is found before the first row prints: the run fails and the output
            // is empty, not cut off part of the way.
            EXPECT_EQ(result, -1) << c.break_on;
            EXPECT_TRUE(shown_message(c.text)) << c.break_on;
            EXPECT_EQ(text, "") << c.break_on;
        }
    }
}

TEST_F(RwRows, OneRowGroupsPreBreakCallsAndRepeatMarks)
{
    // one_detail_footer off: a one-row group prints a blank line and runs only its calls.
    register_source("one", groups_screen("        group \"town\" break_on=\"town\" one_detail_footer=0\n"
                                         "          group_footer\n"
                                         "            print area=\"tf\"\n"
                                         "            call function_call=\"f2\"\n"));
    // Town x has one row and gets the blank line in place of its footer; town y has two and gets
    // TF with its last amount, 3. The footer's call runs for both, hence f2 twice.
    table("rows", {"town", "amount"}, {{"x", "1"}, {"y", "2"}, {"y", "3"}});
    auto [result, text] = run_text("one");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "    x      1\n\n    y      2\n    y      3\nTF y      3\n");
    EXPECT_EQ(calls(), (std::vector<std::string>{"f2", "f2"}));

    // Two pre-break calls: the second is not called once the first answers non-zero.
    register_source("pre", groups_screen("", " pre_break_call=\"f1(); f2()\""));
    table("rows", {"amount"}, {{"1"}, {"2"}});
    calls().clear();
    answers()["f1"] = {0, 2};
    std::tie(result, text) = run_text("pre");
    // Before row 1 both functions answer 0. Before row 2 f1 answers 2, so f2 is skipped and the
    // row does not print.
    EXPECT_EQ(calls(), (std::vector<std::string>{"f1", "f2", "f1"}));
    EXPECT_EQ(text, "           1\n") << "the second row's actions stopped";

    // group_repeat 1: the break field prints only on the group's first row.
    register_source("rep", groups_screen("        group \"town\" break_on=\"town\" group_repeat=1\n"));
    table("rows", {"town", "amount"}, {{"x", "1"}, {"x", "2"}, {"y", "3"}});
    std::tie(result, text) = run_text("rep");
    EXPECT_EQ(text, "    x      1\n           2\n    y      3\n");
}

} // namespace rows
} // namespace rw_test

namespace rw_test {
namespace rows {

// Carries the values out of the run: snap fills it while the report's screen is current, and the
// test reads it once the run is over.
std::vector<std::string> &snapshot()
{
    static std::vector<std::string> list;
    return list;
}

// Joins occurrences 1 to count with commas. Empty values leave nothing between the commas, so
// three of them read ",,", while an occurrence that cannot be read gives "?".
std::string occurrences(const char *name, int count)
{
    std::string out;
    for (int i = 1; i <= count; i++) {
        const char *text = sm_i_fptr(name, i);
        out += std::string(i > 1 ? "," : "") + (text ? text : "?");
    }
    return out;
}

// Called from the instance after the detail, when all rows have been added and the fields can
// still be reached by name.
int snap(const char *)
{
    snapshot() = {occurrences("t3", 3), occurrences("hist", 3), occurrences("hist2", 3)};
    return 0;
}

// Gives the five occurrences of src the values 1 to 5 before the detail starts. No row changes
// them, so each row adds the same numbers to t3.
int fill_src(const char *)
{
    for (int i = 1; i <= 5; i++)
        sm_i_putfield("src", i, std::to_string(i).c_str());
    return 0;
}

TEST_F(RwRows, TotalsAndHistoriesFollowTheirLinks)
{
    // An array takes one field number for each occurrence: src has 5 to 9, which makes t3 number
    // 10, hist 13 and hist2 16. Keep to this when an array changes its size or a field is added.
    register_source("tot", "screen height=6 width=60\n"
                           "  report \"r\"\n"
                           "    format\n"
                           "      instance\n"
                           "        call_status function_call=\"fill_src\"\n"
                           "      detail \"d\" sql_statement=\"select g from rows\"\n"
                           "        print area=\"row\"\n"
                           "        group \"grp\" break_on=\"g\"\n"
                           "          group_footer\n"
                           "            print area=\"gf\"\n"
                           "      instance\n"
                           "        call_status function_call=\"snap\"\n"
                           "field 1 start_row=0 start_column=0 length=2\n"
                           "  edit name \"g\"\n"
                           "field 2 start_row=0 start_column=3 length=4\n"
                           "  edit name \"v\"\n"
                           "field 3 start_row=0 start_column=8 length=6\n"
                           "  edit name \"tot\"\n"
                           "  placement role=total source=\"v\"\n"
                           "box start_row=1 start_column=0 end_row=1 end_column=59 flags=0x0020\n"
                           "  edit name \"row\"\n"
                           "label start_row=2 start_column=0 text=\"GT\"\n"
                           "field 4 start_row=2 start_column=3 length=6\n"
                           "  edit name \"gtot\"\n"
                           "  placement role=total source=\"v\" reset=\"grp\"\n"
                           "box start_row=3 start_column=0 end_row=3 end_column=59 flags=0x0020\n"
                           "  edit name \"gf\"\n"
                           "field 5 start_row=4 start_column=0 length=2 array_size=5 row_step=0 column_step=3\n"
                           "  edit name \"src\"\n"
                           "field 10 start_row=4 start_column=16 length=3 array_size=3 row_step=0 column_step=4\n"
                           "  edit name \"t3\"\n"
                           "  placement role=total source=\"src\" reset=\"d\"\n"
                           "field 13 start_row=4 start_column=30 length=3 array_size=3 row_step=0 column_step=4\n"
                           "  edit name \"hist\"\n"
                           "  placement role=history source=\"nosuch\" reset=\"d\"\n"
                           "field 16 start_row=4 start_column=44 length=3 array_size=3 row_step=0 column_step=4\n"
                           "  edit name \"hist2\"\n"
                           "  placement role=history source=\"g\" reset=\"d\"\n");
    for (FuncEntry entry : {FuncEntry{"snap", SM_FUNC(snap), SM_LANG_C, 0, 0, 0},
                            FuncEntry{"fill_src", SM_FUNC(fill_src), SM_LANG_C, 0, 0, 0}}) {
        int count = 1;
        sm_install(SM_LIST_CONTROL, &entry, &count);
    }
    // The column tot has no reset and runs on over the whole detail: 1, 3, 7. gtot starts again
    // with each group: 1 + 2 = 3 for a, then 4 for b.
    table("rows", {"g", "v"}, {{"a", "1"}, {"a", "2"}, {"b", "4"}});
    const auto [result, text] = run_text("tot");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    // A running total over the detail; one per group that takes each row at the row's end.
    EXPECT_EQ(text, "a  1    1\na  2    3\nGT 3\nb  4    7\nGT 4\n");
    // t3 has three occurrences for the five of its source, so only the first three are summed.
    // Three rows of 1, 2 and 3 give 3, 6 and 9.
    EXPECT_EQ(snapshot(), (std::vector<std::string>{"3,6,9", ",,", "a,a,b"}))
        << "three sums of five; nothing from a source that is not there; one value per row";
}

// A total takes as many values as its source has occurrences: a source left empty adds nothing,
// and a group none of whose rows has an amount shows no total (not a zero).
TEST_F(RwRows, ATotalOfAnEmptySourceStaysEmpty)
{
    register_source("empty", "screen height=4 width=40\n"
                             "  report \"r\"\n"
                             "    format\n"
                             "      detail \"d\" sql_statement=\"select g, v from rows\"\n"
                             "        print area=\"row\"\n"
                             "        group \"grp\" break_on=\"g\"\n"
                             "          group_footer\n"
                             "            print area=\"gf\"\n"
                             "field 1 start_row=0 start_column=0 length=2\n"
                             "  edit name \"g\"\n"
                             "field 2 start_row=0 start_column=3 length=4\n"
                             "  edit name \"v\"\n"
                             "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                             "  edit name \"row\"\n"
                             "label start_row=2 start_column=0 text=\"GT\"\n"
                             "field 3 start_row=2 start_column=3 length=6\n"
                             "  edit name \"gtot\"\n"
                             "  placement role=total source=\"v\" reset=\"grp\"\n"
                             "box start_row=3 start_column=0 end_row=3 end_column=39 flags=0x0020\n"
                             "  edit name \"gf\"\n");
    // Both amounts of group a are empty, so its GT line has no number. Group b has one amount and
    // one empty value, and the empty one leaves the 4 as it is.
    table("rows", {"g", "v"}, {{"a", ""}, {"a", ""}, {"b", "4"}, {"b", ""}});
    const auto [result, text] = run_text("empty");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    EXPECT_EQ(text, "a\na\nGT\nb  4\nb\nGT 4\n");
}

// Works on a plain screen in a window, without a report run, so that the number goes through
// rw_field_put_double and nothing else.
TEST_F(RwRows, TotalsAreWrittenWithTheirPrecision)
{
    register_source("prec", "screen height=2 width=20\n"
                            "field 1 start_row=0 start_column=0 length=8\n"
                            "  edit name \"n\"\n");
    ASSERT_EQ(sm_r_window("prec", 0, 0), 0);
    const int id = sm_prop_id("n");
    struct Case {
        int c_type;
        int precision;
        int formatting;
        double value;
        const char *text;
    };
    // The same precision of 2 gives 12.50 with the first type but is not used with the second,
    // where 12.75 is rounded to 13 and not cut down to 12.
    for (const Case &c : {Case{7, 2, 0, 12.5, "12.50"}, Case{1, 2, 0, 12.75, "13"}}) {
        ASSERT_EQ(sm_prop_set_int(id, PR_C_TYPE, c.c_type), 0);
        sm_prop_set_int(id, PR_PRECISION, c.precision);
        sm_prop_set_int(id, PR_DATA_FORMATTING, c.formatting);
        EXPECT_EQ(rw_field_put_double(1, 1, c.value), 0);
        EXPECT_STREQ(sm_fptr(1), c.text) << c.c_type;
    }
    // A widget whose link names no node has none: an adjustment changes nothing.
    EXPECT_EQ(rw_link_objects(0, static_cast<void *>(sm_cur_screen->elements[0]->widget), PR_RW_INITIALIZE_IN),
              nullptr);
}

// Links asked of an open report screen outside a run, both ways: an empty reset link finds the
// detail that prints the widget; the detail finds the widgets whose second link comes to it.
TEST_F(RwRows, LinksAreFoundOutsideARun)
{
    register_source("links", "screen height=4 width=30\n"
                             "  report \"r\"\n"
                             "    format\n"
                             "      detail \"d\" sql_statement=\"select v from rows\"\n"
                             "        print area=\"row\"\n"
                             "field 1 start_row=0 start_column=0 length=4\n"
                             "  edit name \"v\"\n"
                             "field 2 start_row=0 start_column=5 length=6\n"
                             "  edit name \"tot\"\n"
                             "  placement role=total source=\"v\"\n"
                             "box start_row=1 start_column=0 end_row=1 end_column=29 flags=0x0020\n"
                             "  edit name \"row\"\n"
                             "field 3 start_row=2 start_column=0 length=6\n"
                             "  edit name \"elsewhere\"\n"
                             "  placement role=total source=\"v\" reset=\"nosuch\"\n");
    ASSERT_EQ(sm_r_window("links", 0, 0), 0);
    SmScreen *screen = sm_cur_screen;
    // Nothing has been run, so the report tree of the screen has to be loaded by hand before any
    // link can be followed.
    rw_tree_load(screen);
    // Field numbers start at 1, the elements of the screen at 0.
    auto widget_of = [&](int field) { return static_cast<void *>(screen->elements[field - 1]->widget); };
    // Goes from the widget to the node that resets it. The field tot gives no reset, so the node
    // found must be the detail whose area prints it.
    RwCellStack *nodes = rw_link_objects(0, widget_of(2), PR_RW_INITIALIZE_IN);
    // Has to stop the test when the count is wrong, since the next lines read the first cell and
    // use it as a node.
    ASSERT_EQ(rw_cell_count(nodes), 1);
    auto *detail = static_cast<RwNode *>(rw_cell_ptr(nodes));
    EXPECT_EQ(detail->node_kind, RW_NODE_DETAIL);
    EXPECT_STREQ(detail->name, "d");
    // The list is freed here, but the node belongs to the screen's tree and is used again on the
    // next line.
    rw_cell_free(nodes);
    // The opposite direction, from the node to its widgets. The field elsewhere has the same
    // source, but its reset names no node, so it must not be counted.
    RwCellStack *widgets = rw_link_objects(0, detail, PR_RW_UPDATE_IN);
    ASSERT_EQ(rw_cell_count(widgets), 1) << "the widget whose reset link names no node has none";
    EXPECT_EQ(rw_cell_ptr(widgets), widget_of(2));
    rw_cell_free(widgets);
    EXPECT_EQ(rw_link_objects(0, widget_of(3), PR_RW_INITIALIZE_IN), nullptr);
    // Looking up links must leave no trace: the same screen is current and no report handle is
    // left open.
    EXPECT_EQ(sm_cur_screen, screen);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_REPORT), 0);
}

} // namespace rows
} // namespace rw_test

namespace rw_test {
namespace rows {

// Prints five rows in two groups on pages of three lines. Group x does not fit on page 1 with its
// header, and group y has room for its header alone at the foot of page 2, so both ways a page can
// break a group are covered.
TEST_F(RwRows, ARunningHeaderRepeatsUnderEachNewPageOnce)
{
    register_source("running", groups_screen("        group \"town\" break_on=\"town\" group_running_header=1\n"
                                             "          group_header\n"
                                             "            print area=\"th\"\n"));
    table("rows", {"town", "amount"}, {{"x", "1"}, {"x", "2"}, {"x", "3"}, {"y", "4"}, {"y", "5"}});
    const auto [result, text] = run_text("running lines=3");
    EXPECT_EQ(result, 0);
    // Page 2 opens with x's header again; y's header, printed where y starts, is not repeated
    // there, and opens page 3 as the running header of y.
    EXPECT_EQ(text, "TH x\n    x      1\n    x      2\n"
                    "\\fTH x\n    x      3\nTH y\n"
                    "\\fTH y\n    y      4\n    y      5\n");
}

} // namespace rows
} // namespace rw_test

namespace rw_test {
namespace rows {

// A page total (reset by the format, taking each row): rows kept whole move to the next page, and
// the total printed at the foot of the page they left does not count them; the next page's starts
// with them.
const char kPageTotal[] = "screen height=5 width=30\n"
                          "  report \"r\"\n"
                          "    format \"f\"\n"
                          "      page_footer\n"
                          "        print area=\"pf\"\n"
                          "      detail sql_statement=\"select v from rows\"\n"
                          "        print area=\"row\" area_keep_on_page=1\n"
                          "field 1 start_row=0 start_column=0 length=4\n"
                          "  edit name \"v\"\n"
                          "label start_row=1 start_column=0 text=\"--\"\n"
                          "box start_row=2 start_column=0 end_row=2 end_column=29 flags=0x0020\n"
                          "  edit name \"row\"\n"
                          "label start_row=3 start_column=0 text=\"PT\"\n"
                          "field 2 start_row=3 start_column=3 length=4\n"
                          "  edit name \"ptot\"\n"
                          "  placement role=total source=\"v\" reset=\"f\"\n"
                          "box start_row=4 start_column=0 end_row=4 end_column=29 flags=0x0020\n"
                          "  edit name \"pf\"\n";

TEST_F(RwRows, APageTotalLeavesOutTheRowsAKeepBlockMovesOn)
{
    register_source("ptot", kPageTotal);
    // Each row prints two lines, the value and "--". A page of 5 lines with a footer of one line
    // thus takes two rows. Page 1 must show 1 + 2 = 3, and not the 7 that the moved row would
    // make; page 2 starts with that row and ends at 4 + 8 = 12.
    table("rows", {"v"}, {{"1"}, {"2"}, {"4"}, {"8"}});
    const auto [result, text] = run_text("ptot lines=5");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    EXPECT_EQ(text, "1\n--\n2\n--\nPT 3\n\\f4\n--\n8\n--\nPT 12\n");
}

} // namespace rows
} // namespace rw_test

namespace rw_test {
namespace rows {

// A copy's source with "!" names an object of another screen: the field of the form the report
// was run from prints in the report; a source that names nothing leaves the field as it is.
TEST_F(RwRows, ACopyTakesAFieldOfAnotherScreen)
{
    register_source("app", "screen height=2 width=20\n"
                           "field 1 start_row=0 start_column=0 length=8\n"
                           "  edit name \"who\"\n");
    register_source("copier", "screen height=2 width=30\n"
                              "  report \"r\"\n"
                              "    format\n"
                              "      instance\n"
                              "        print area=\"row\"\n"
                              "field 1 start_row=0 start_column=0 length=8\n"
                              "  edit name \"from_app\"\n"
                              "  placement role=copy source=\"app!who\"\n"
                              "field 2 start_row=0 start_column=10 length=8\n"
                              "  edit name \"kept\"\n"
                              "  placement role=copy source=\"nosuch!who\"\n"
                              "box start_row=1 start_column=0 end_row=1 end_column=29 flags=0x0020\n"
                              "  edit name \"row\"\n");
    // The application's screen must be open before the run, since the copy looks for its source by
    // the name of that screen.
    ASSERT_EQ(sm_r_window("app", 0, 0), 0);
    ASSERT_EQ(sm_n_putfield("who", "Kim"), 0);
    const auto [result, text] = run_text("copier");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    // Only the first field prints. The other names a screen that is not open; its field stays
    // empty and the run still succeeds without failing on it.
    EXPECT_EQ(text, "Kim\n");
}

} // namespace rows
} // namespace rw_test

namespace rw_test {
namespace rows {

// The reports above run again to PostScript: nested details with a subreport, two levels of
// groups, a running header and a page total over several pages. Each prints the pages and the
// words its text run prints (the same request, margins 0 for both drivers).
TEST_F(RwRows, RowReportsPrintToPostScriptWhatTheyPrintAsText)
{
    // The name is the one the source is registered under, and the request begins with it. A file
    // with several reports adds the report's name, and the page length belongs in the request as
    // well.
    struct Case {
        const char *name;
        std::string source;
        const char *request;
    };
    const Case cases[] = {
        {"nest", nested_details(), "nest!main"},
        {"groups", groups_screen(kCountryTown), "groups"},
        {"running",
         groups_screen("        group \"town\" break_on=\"town\" group_running_header=1\n"
                       "          group_header\n"
                       "            print area=\"th\"\n"),
         "running lines=3"},
        {"ptot", kPageTotal, "ptot lines=5"},
    };
    table("t1", {"a"}, {{"a1"}, {"a2"}});
    table("t2", {"b"}, {{"b1"}});
    table("t3", {"c"}, {{"c1"}});
    // One table serves three of the screens. Each has only some of these columns as fields, and
    // values for a field the screen lacks are simply not taken up. Town y occurs under both
    // countries, so a change of country with the same town is covered too.
    table("rows", {"country", "town", "amount", "v"},
          {{"A", "x", "10", "1"}, {"A", "x", "20", "2"}, {"A", "y", "5", "4"}, {"B", "y", "7", "8"}, {"B", "z", "1", "16"}});
    for (const Case &c : cases) {
        register_source(c.name, c.source);
        // Both runs start from the same tables. The cursors are opened anew by each run, so the
        // second sees the rows from the first one on.
        expect_postscript_run_like_text(dir_, c.name, c.request);
    }
}

} // namespace rows
} // namespace rw_test
