// The sub-commands that shape a delivery (CATQUERY, REDIRECT, ALIAS, OCCUR, START, DESCRIBE,
// SET, TYPE, COLUMN_NAMES, CLOSE TRANSACTION), the files that statement text names, and the
// continuation store's file read back after it was damaged.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/dbms/dm_screen_support.h"

namespace dm_test {
namespace {

using recording::ResultSet;

// Fixture for tests that send sub-commands to a recording engine. A typical test connects,
// declares cursor c1 over a scripted ResultSet, sends statements through dbms() and compares the
// code that comes back. What the statements did is then read from the screen arrays, from files on
// disk or from the engine's request log. The ResultSet keeps its read position in next, so a test
// that executes its cursor again sets next back to 0 first.
class DmSubcommand : public DmScreenTest {
protected:
    // Binary mode keeps the bytes as they were written, which the store file and the exact line
    // comparisons need. A file that cannot be opened reads as an empty string.
    std::string read_file(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Replaces the whole file. The stream's destructor flushes and closes it on return, so the
    // next statement sees the complete text.
    void write_file(const std::string &path, const std::string &text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    // A path as statement text: its colons doubled, or the colon of a drive ("C:/...") would
    // start a colon expansion.
    static std::string in_text(const std::string &path)
    {
        std::string out;
        // "C:/x" becomes "C::/x". Both branches build a std::string because the conditional needs
        // one common type.
        for (char c : path)
            out += c == ':' ? std::string("::") : std::string(1, c);
        return out;
    }

    // A cursor c1 declared over the set, not executed yet.
    void declare(recording::Engine &e, ResultSet &set)
    {
        // The set stays the caller's object: tests change set.next after this call and the next
        // EXECUTE follows it, so the set has to outlive the statements.
        set.install(e);
        // ASSERT_EQ needs a function that returns void, and on failure it leaves this helper only,
        // not the test that called it.
        ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT * FROM t"), 0);
    }
};

TEST_F(DmSubcommand, FilesNamedByStatementTextAreNeverReplaced)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set = ResultSet::numbered("name", 3);
    declare(e, set);
    const std::string kept = dir_.file("kept.txt");
    write_file(kept, "precious\n");
    struct Case {
        std::string statement;
    } cases[] = {{"WITH CURSOR c1 STORE FILE " + in_text(kept)}, {"CATQUERY c1 TO FILE " + in_text(kept)},
                 {"CATQUERY c1 TO FILENAME '" + in_text(kept) + "'"}, {"REDIRECT c1 TO " + in_text(kept)}};
    // Each spelling has to be refused before the file is opened for writing, since opening it
    // would already truncate it. Reading the file inside the loop ties a loss to the statement
    // that caused it.
    for (const Case &c : cases) {
        EXPECT_EQ(dbms(c.statement), SM_NOFILE) << c.statement;
        EXPECT_EQ(read_file(kept), "precious\n") << c.statement;
    }
    // The same name expanded from a variable of the script.
    module("named", "proc main\nvars f = \"" + in_text(kept) + "\"\ndbms with cursor c1 store file :f\n"
                    "proc tee\nvars f = \"" + in_text(kept) + "\"\ndbms redirect c1 to :f\n");
    ASSERT_EQ(make_public("named"), 0);
    sm_kslcall("main");
    // The script has no return value to compare, so the code is taken from @dmretcode, which reads
    // as text; hence the to_string.
    EXPECT_EQ(at_var("@dmretcode"), std::to_string(SM_NOFILE));
    sm_kslcall("tee");
    EXPECT_EQ(at_var("@dmretcode"), std::to_string(SM_NOFILE));
    EXPECT_EQ(read_file(kept), "precious\n");
    // The rows still reach their targets, and closing the cursor leaves the file.
    EXPECT_EQ(dbms("EXECUTE c1"), DM_NO_MORE_ROWS);
    // Five refusals and more went to c1 before this EXECUTE. Had one of them left a half-made
    // output on the cursor, the rows would be missing from the array.
    EXPECT_EQ(column("name", 1, 3), "1,2,3");
    EXPECT_EQ(dbms("CLOSE CURSOR c1"), 0);
    EXPECT_EQ(read_file(kept), "precious\n");
}

TEST_F(DmSubcommand, RedirectToAFileThatCannotBeMadeLeavesTheTargets)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set = ResultSet::numbered("name", 3);
    declare(e, set);
    // The directory "missing" was never created, so the open fails. The refusal must leave c1
    // without a redirection, which the delivery into name below proves.
    EXPECT_EQ(dbms("WITH CURSOR c1 REDIRECT TO " + in_text(dir_.file("missing/out.txt"))), SM_NOFILE);
    EXPECT_EQ(dbms("EXECUTE c1"), DM_NO_MORE_ROWS);
    EXPECT_EQ(column("name", 1, 3), "1,2,3");
}

TEST_F(DmSubcommand, RowsAsLinesInAFileOrAVariable)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set;
    // The widths decide the padding of the lines below: name fills 5 characters and ord 3.
    set.columns = {{"name", 2, 5, 5}, {"ord", 2, 3, 3}};
    set.rows = {{"ann", "1"}, {"bob", "2"}};
    declare(e, set);
    const std::string out = dir_.file("rows.txt");
    ASSERT_EQ(dbms("WITH CURSOR c1 CATQUERY TO FILE " + in_text(out) + " SEPARATOR '|'"), 0);
    EXPECT_EQ(dbms("EXECUTE c1"), DM_NO_MORE_ROWS);
    // Two empty occurrences joined by a comma, so "," means that nothing was delivered to the
    // array.
    EXPECT_EQ(column("name", 1, 2), ",") << "a file output keeps rows from their targets";
    // With SEPARATOR '|' a line is the padded name, the bar and the padded ord: "ann" grows to
    // "ann  " and "1" to "1  ". The heading and its dashes come without being asked for.
    EXPECT_EQ(read_file(out), "name |ord\n-----|---\nann  |1  \nbob  |2  \n");
    EXPECT_EQ(dbms("CONTINUE c1"), DM_BAD_CMD);

    // Into the occurrences of an array, headed by the names; then a TEE copy beside them.
    set.next = 0;
    ASSERT_EQ(dbms("WITH CURSOR c1 CATQUERY TO name HEADING ON"), 0);
    EXPECT_EQ(dbms("EXECUTE c1"), DM_NO_MORE_ROWS);
    // The heading takes occurrence 1 and no dashes follow it, so the rows start at occurrence 2.
    // Without a SEPARATOR two blanks stand between the columns: "ann  " plus two blanks plus "1".
    // The padding at the end of a line does not show here.
    EXPECT_EQ(column("name", 1, 3), "name   ord,ann    1,bob    2");
    set.next = 0;
    const std::string tee = dir_.file("tee.txt");
    // TEE is what lets the rows through to their targets while they are also written; the CATQUERY
    // to a file above left the arrays empty.
    ASSERT_EQ(dbms("WITH CURSOR c1 REDIRECT TO " + in_text(tee) + " TEE"), 0);
    EXPECT_EQ(dbms("EXECUTE c1"), DM_NO_MORE_ROWS);
    EXPECT_EQ(column("name", 1, 2), "ann,bob");
    EXPECT_EQ(column("ord", 1, 2), "1,2");
    EXPECT_EQ(read_file(tee), "name   ord\n-----  ---\nann    1  \nbob    2  \n");
    EXPECT_EQ(dbms("CATQUERY"), 0) << "alone it switches the output off";
}

TEST_F(DmSubcommand, RefusedArguments)
{
    recording::Engine &e = connected("rec");
    ResultSet set = ResultSet::numbered("name", 3);
    declare(e, set);
    recording::Answer option;
    // The scripted engine answers an option request with this number, and the statement is
    // expected to return it. That is how the table tells an option passed on to the engine from
    // one handled before it: SET EXECUTE_ALL returns 0 although the same answer is in place.
    option.effect = [](DmEngine *engine) { engine->req_length = 53255; };
    e.script(DM_REQ_ENGINE_OPTION, option);
    // The large numbers are picked so that cutting them to 32 bits would give something plausible:
    // 4294967297 would become 1, a usable width, and 4294967296 would become 0. 2147483648 is the
    // first value past a 32-bit int.
    struct Case {
        const char *statement;
        int expected;
    } cases[] = {
        {"CATQUERY TO", DM_ARGS_NEEDED},       {"CATQUERY c1 TO", DM_ARGS_NEEDED},
        {"CATQUERY nosuch TO x", DM_NO_CURSOR}, {"CATQUERY c1 FROM x", DM_KEYWORD},
        {"OCCUR 5 MAX 0", DM_BAD_ARGS},        {"OCCUR 5 LIMIT 3", DM_KEYWORD},
        {"ALIAS a b c", DM_BAD_ARGS},           {"DESCRIBE name", DM_BAD_ARGS},
        {"DESCRIBE name char 0", DM_BAD_ARGS}, {"DESCRIBE name, char 5", DM_BAD_ARGS},
        {"SET SOMETHING_ELSE", 53255},          {"SET EXECUTE_ALL", 0},
        {"CATQUERY TO nosuchfield", SM_FNUM},   {"CATQUERY TO name HEADING OFF SEPARATOR x", SM_QUOTE},
        {"CLOSE TRANSACTION nosuch", DM_NO_TRANSACTION},
        // Numbers past an int, or no numbers, are refused rather than wrapped.
        {"START 2147483648", DM_BAD_ARGS},     {"START 3x", DM_BAD_ARGS},
        {"DESCRIBE name char 4294967297", DM_BAD_ARGS},
        {"SET_BUFFER 99999999999", DM_BAD_ARGS}, {"SET_BUFFER many", DM_BAD_ARGS},
        {"BUFFER_DEFAULT 4294967296", DM_BAD_ARGS}, {"BUFFER_DEFAULT -1", DM_BAD_ARGS},
    };
    // All statements run against the same connection and cursor, so a refused one must not disturb
    // those after it.
    for (const Case &c : cases)
        EXPECT_EQ(dbms(c.statement), c.expected) << c.statement;
    EXPECT_NE(e.take_log().find("73 arg=SOMETHING_ELSE"), std::string::npos);
}

TEST_F(DmSubcommand, AliasOccurAndStartPlaceTheRows)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set;
    set.columns = {{"a", 2, 6, 6}, {"b", 2, 12, 12}};
    // Row i is the pair i and "ni", so a value on the screen tells which row it came from.
    for (int i = 1; i <= 6; i++)
        set.rows.push_back({std::to_string(i), "n" + std::to_string(i)});
    declare(e, set);
    // Column 1 by number, column b by name; rows from the third into occurrence 4, at most 2.
    ASSERT_EQ(dbms("WITH CURSOR c1 ALIAS ord, b name"), 0);
    // START 3 passes over rows 1 and 2. OCCUR 4 MAX 2 then puts rows 3 and 4 into occurrences 4
    // and 5 and leaves the others empty.
    ASSERT_EQ(dbms("WITH CURSOR c1 START 3"), 0);
    ASSERT_EQ(dbms("WITH CURSOR c1 OCCUR 4 MAX 2"), 0);
    ASSERT_EQ(dbms("WITH CURSOR c1 COLUMN_NAMES remark, stamp"), 0);
    // Returns 0, not DM_NO_MORE_ROWS, because MAX 2 ended the fetch while rows remained.
    EXPECT_EQ(dbms("EXECUTE c1"), 0);
    EXPECT_EQ(column("ord", 1, 6), ",,,3,4,");
    EXPECT_EQ(column("name", 1, 6), ",,,n3,n4,");
    // COLUMN_NAMES delivers the names the result set gives its columns, a and b, not the aliases
    // they are placed by.
    EXPECT_EQ(field("remark"), "a");
    EXPECT_EQ(field("stamp"), "b");
    // Rows 5 and 6 fill the same two occurrences again. Row 6 is the last one, yet the code is
    // still 0: the fetch stopped at its maximum and had not met the end.
    ASSERT_EQ(dbms("CONTINUE c1"), 0);
    EXPECT_EQ(column("ord", 4, 5), "5,6");
    // An ALIAS refused leaves the cursor without aliases: the columns go by their own names.
    EXPECT_EQ(dbms("WITH CURSOR c1 ALIAS a b c"), DM_BAD_ARGS);
}

// EXECUTE_ALL runs every result of the statement; the default stops at the first fetch.
TEST_F(DmSubcommand, SetChoosesTheExecutionMode)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    // 25 rows are more than the array holds, so the first fetch ends with rows left and EXECUTE
    // returns 0.
    ResultSet set = ResultSet::numbered("name", 25);
    declare(e, set);
    int executions = 0;
    recording::Answer execute;
    execute.effect = [&executions](DmEngine *engine) {
        // Only the first execution after a reset of the counter announces another result.
        // EXECUTE_ALL therefore goes round exactly twice; with the flag raised each time it would
        // find no end.
        if (++executions == 1)
            engine->cur_cursor->flags |= DM_CURSOR_MORE_RESULTS;
    };
    e.script(DM_REQ_EXECUTE, execute);
    EXPECT_EQ(dbms("EXECUTE c1"), 0);
    EXPECT_EQ(executions, 1);
    executions = 0;
    set.next = 0;
    ASSERT_EQ(dbms("WITH CURSOR c1 SET EXECUTE_ALL"), 0);
    // The code is left unchecked, since this step is about how many times the engine was asked to
    // execute.
    dbms("EXECUTE c1");
    EXPECT_EQ(executions, 2);
    executions = 0;
    set.next = 0;
    // SET without a word returns the cursor to the default mode, so the count falls back to 1.
    ASSERT_EQ(dbms("WITH CURSOR c1 SET"), 0);
    EXPECT_EQ(dbms("EXECUTE c1"), 0);
    EXPECT_EQ(executions, 1);
}

TEST_F(DmSubcommand, TypeAndDescribeReachTheEngine)
{
    recording::Engine &e = connected("rec");
    ResultSet set = ResultSet::numbered("name", 1);
    declare(e, set);
    recording::Answer type;
    type.effect = [](DmEngine *engine) { engine->req_length = 106; };
    e.script(DM_REQ_TYPE, type);
    recording::Answer described;
    described.effect = [](DmEngine *engine) {
        engine->req_type = 2;
        engine->req_width = 12;
    };
    e.script(DM_REQ_DESCRIBE_DECLARED, described);
    EXPECT_EQ(dbms("WITH CURSOR c1 TYPE name 'char(12)', ord int"), 0);
    ASSERT_EQ(dbms("WITH CURSOR c1 DESCRIBE name char 12"), 0);
    // Taking the log empties it, so the searches below see only the requests that EXECUTE makes.
    e.take_log();
    EXPECT_EQ(dbms("EXECUTE c1"), DM_NO_MORE_ROWS);
    std::string log = e.take_log();
    // The log names a request by engine and number. Request 82 has to be there and request 31 must
    // not be, because the DESCRIBE entries already tell how many columns there are.
    EXPECT_NE(log.find("rec:82"), std::string::npos) << log;
    EXPECT_EQ(log.find("rec:31"), std::string::npos) << "the entries give the column count";
    EXPECT_EQ(field("name"), "1");
}

TEST_F(DmSubcommand, StoreFileReadsBackAndRefusesDamage)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set;
    set.columns = {{"name", 2 | DM_COL_MAY_BE_NULL, 12, 12}, {"ord", 8 | DM_COL_MAY_BE_NULL, 8, 6}};
    // Every third name and every fourth ord is null: row 3 has only its ord, row 4 only its name,
    // row 12 neither. Nulls in both columns show that the store keeps them apart from values.
    for (int i = 1; i <= 25; i++)
        set.rows.push_back({i % 3 ? recording::Value("r" + std::to_string(i)) : std::nullopt,
                            i % 4 ? recording::Value(std::to_string(i) + ".5") : std::nullopt});
    declare(e, set);
    const std::string store = dir_.file("store.bin");
    ASSERT_EQ(dbms("WITH CURSOR c1 STORE FILE " + in_text(store)), 0);
    ASSERT_EQ(dbms("EXECUTE c1"), 0);
    std::string first_names = column("name"), first_ords = column("ord");
    // 25 rows go out in screens of ten: EXECUTE brings 1 to 10, this CONTINUE 11 to 20, and the
    // next one the last five, meeting the end.
    ASSERT_EQ(dbms("CONTINUE c1"), 0);
    ASSERT_EQ(dbms("CONTINUE c1"), DM_NO_MORE_ROWS);
    std::string last_names = column("name", 1, 5);
    // The result set has been read to its end, so the first screen can come back only from the
    // store file.
    ASSERT_EQ(dbms("CONTINUE_TOP c1"), 0);
    EXPECT_EQ(column("name"), first_names);
    EXPECT_EQ(column("ord"), first_ords);
    EXPECT_EQ(first_names, "r1,r2,,r4,r5,,r7,r8,,r10");
    EXPECT_EQ(first_ords, "1.5,2.5,3.5,,5.5,6.5,7.5,,9.5,10.5");
    ASSERT_EQ(dbms("CONTINUE_BOTTOM c1"), 0);
    // The bottom screen is full, rows 16 to 25. Rows 21 to 25, which stood in occurrences 1 to 5
    // after the last CONTINUE, are now in 6 to 10.
    EXPECT_EQ(column("name", 6, 10), last_names);

    // Cut the file in the middle of a row: reading back refuses it, nothing crashes.
    std::string bytes = read_file(store);
    ASSERT_GT(bytes.size(), 40u);
    // A quarter of the bytes plus 3 stays, so records are missing whichever row the cut falls in.
    write_file(store, bytes.substr(0, bytes.size() / 4 + 3));
    EXPECT_EQ(dbms("CONTINUE_TOP c1"), DM_FETCH);
    // Garbage lengths: refused as well.
    write_file(store, std::string(bytes.size(), '\xff'));
    EXPECT_EQ(dbms("CONTINUE_TOP c1"), DM_FETCH);
    EXPECT_EQ(dbms("CONTINUE_BOTTOM c1"), DM_FETCH);
    // Closing has to succeed even though the last reads failed, and it still removes the file.
    // This is the opposite of a file that existed beforehand, which the first test expects to
    // stay.
    EXPECT_EQ(dbms("CLOSE CURSOR c1"), 0);
    EXPECT_FALSE(std::ifstream(store).good()) << "the store removes the file it made";
}

TEST_F(DmSubcommand, NamedTransactionsClose)
{
    recording::Engine &e = connected("rec");
    ASSERT_EQ(dbms("DECLARE TRANSACTION t1"), 0);
    ASSERT_EQ(dbms("DECLARE TRANSACTION t2"), 0);
    ASSERT_EQ(dbms("DECLARE TRANSACTION t3"), 0);
    e.take_log();
    EXPECT_EQ(dbms("CLOSE TRANSACTION t2"), 0);
    // The whole log is compared, so closing t2 may send this one request and nothing for t1 or t3.
    EXPECT_EQ(e.take_log(), "rec:20 conn=default_conn cursor=default_cursor1 trans=t2");
    EXPECT_EQ(dbms("CLOSE TRANSACTION t2"), DM_NO_TRANSACTION);
    recording::Answer fail;
    fail.result = -1;
    // The failure is used up by one close request, so the second CLOSE_ALL_TRANSACTIONS meets an
    // engine that succeeds again.
    fail.times = 1;
    e.script(DM_REQ_CLOSE_TRANS, fail);
    EXPECT_NE(dbms("CLOSE_ALL_TRANSACTIONS"), 0);
    // A transaction may be forgotten only after the engine has closed it. Otherwise the second
    // close could not reach t3.
    EXPECT_EQ(dbms("TRANSACTION t3"), 0) << "the failed close kept its transaction";
    EXPECT_EQ(dbms("CLOSE_ALL_TRANSACTIONS"), 0);
    EXPECT_EQ(dbms("TRANSACTION t3"), DM_NO_TRANSACTION);
}

// In DBI4-compatible mode START and OCCUR need no cursor: they set what new cursors start with
// and reach the named cursors that exist.
TEST_F(DmSubcommand, Dbi4StartAndOccurAreDefaultsOfEveryNamedCursor)
{
    sm_option(DBI4COMPATIBLE, 1);
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set;
    set.columns = {{"a", 2, 6, 6}, {"b", 2, 12, 12}};
    for (int i = 1; i <= 6; i++)
        set.rows.push_back({std::to_string(i), "n" + std::to_string(i)});
    // The set is installed without declare(), because START, OCCUR and ALIAS have to be given
    // before the cursor exists to act as defaults.
    set.install(e);
    EXPECT_EQ(dbms("START 3"), 0);
    EXPECT_EQ(dbms("OCCUR 4 MAX 2"), 0);
    EXPECT_EQ(dbms("ALIAS ord, b name"), 0);
    ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT * FROM t"), 0);
    EXPECT_EQ(dbms("EXECUTE c1"), 0);
    EXPECT_EQ(column("ord", 1, 6), ",,,3,4,");
    // A later START and OCCUR reach the cursor that exists.
    EXPECT_EQ(dbms("START 5"), 0);
    // OCCUR without MAX also drops the earlier limit of 2. Rows 5 and 6 go to occurrences 1 and 2,
    // the fetch runs on into the end and returns DM_NO_MORE_ROWS.
    EXPECT_EQ(dbms("OCCUR 1"), 0);
    set.next = 0;
    EXPECT_EQ(dbms("EXECUTE c1"), DM_NO_MORE_ROWS) << "fewer rows than the array holds";
    EXPECT_EQ(column("ord", 1, 2), "5,6");
    EXPECT_EQ(dbms("OCCUR 1 MAX 0"), DM_BAD_ARGS);
}

} // namespace
} // namespace dm_test
