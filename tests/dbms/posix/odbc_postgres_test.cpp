// The ODBC engine over PostgreSQL's ODBC driver, against a server the test starts in a folder
// of its own and stops at the end, whatever happened.
#include "tests/dbms/odbc_support.h"
#include "tests/dbms/posix/pg_server.h"

namespace dm_test {
namespace {

// Runs the ODBC engine against a live PostgreSQL server that SetUp starts and TearDown stops, with
// connection c1 open as user vnt. Several tests pass a PostgreSQL table definition or connection
// text to scenarios shared through the support header, and the others check what is particular to
// this server. The server has to be running before source_ is built and used, because the
// connection string names its folder.
class OdbcPostgresTest : public OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        const std::string driver = odbc_driver("psqlodbcw.so");
        ASSERT_FALSE(driver.empty()) << "PostgreSQL's ODBC driver is missing: install odbc-postgresql";
        std::string why;
        // A failed assertion here leaves SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(server_.start(&why)) << why;
        start("", "");
        // A connection string rather than a data source: the driver manager keeps what it read
        // of its ini files for the process, and each test has a server folder of its own.
        source_ = "'Driver=" + driver + ";Servername=" + server_.dir() + ";Port=5432;Database=postgres'";
        ASSERT_EQ(connect("c1", "vnt"), 0) << at_var("@dmengerrmsg");
    }
    void TearDown() override
    {
        // The base class cleans up while the server is still running. The stop that follows can be
        // the second one, since a test may already have stopped the server itself.
        OdbcTest::TearDown();
        server_.stop();
    }
    // The first column of the first row of a query.
    std::string first(const char *sql)
    {
        // Stops at the first step that fails and returns the message as the value, so a failed
        // comparison prints the engine's own words.
        if (prepare("one", sql) != 0 || execute() != 0 || describe(1) != 0)
            return "<failed: " + at_var("@dmengerrmsg") + ">";
        std::vector<std::string> rows = fetch_all();
        return rows.empty() ? "<none>" : rows[0];
    }
    long connect(const char *name, const char *user, const char *password = nullptr)
    {
        // source_ already carries its own single quotes. Without a password the whole PASSWORD
        // clause is left out.
        return run(std::string("DECLARE CONNECTION ") + name + " WITH DATABASE = " + source_ +
                   ", USER = " + user + (password ? std::string(", PASSWORD = ") + password : ""));
    }
    PgServer server_;
    std::string source_;
};

TEST_F(OdbcPostgresTest, TheServerListensOnlyOnItsOwnSocket)
{
    // An empty listen_addresses means PostgreSQL accepts no TCP connections, leaving just the
    // socket in the server's folder.
    EXPECT_EQ(first("select current_setting('listen_addresses')"), "");
    EXPECT_EQ(first("select current_setting('unix_socket_directories')"), server_.dir());
    EXPECT_EQ(first("select current_setting('lc_collate')"), "C");
}

TEST_F(OdbcPostgresTest, BoundValuesMakeTheRoundTrip)
{
    round_trip("create table t (n bigint, s varchar(400), d timestamp, b bytea, x double precision)");
}

TEST_F(OdbcPostgresTest, BlobAndBinaryVariablesMakeTheRoundTrip)
{
    blobs("create table bl (id integer, memo text, b bytea)");
}

TEST_F(OdbcPostgresTest, RowsComeInArraysOfTheSizeAsked)
{
    row_arrays();
}

TEST_F(OdbcPostgresTest, OuterJoinsInTheDriversForm)
{
    outer_join();
}

TEST_F(OdbcPostgresTest, CommitRollbackAndAutocommit)
{
    transactions("DECLARE CONNECTION c2 WITH DATABASE = " + source_ + ", USER = vnt");
}

TEST_F(OdbcPostgresTest, AWrongPasswordIsRefusedWithTheServersWords)
{
    // The role must be committed to be visible to the sessions that c2 and c3 open.
    ASSERT_EQ(run("AUTOCOMMIT ON"), 0);
    ASSERT_EQ(exec("create role pwuser login password 'right-one'"), 0) << at_var("@dmengerrmsg");
    // Drops earlier messages so the search for the password covers this refused attempt.
    ksl_test::shown().clear();
    EXPECT_EQ(connect("c2", "pwuser", "wrong-one"), DM_LOGON_DENIED);
    EXPECT_NE(at_var("@dmerrsqlstate"), "00000");
    EXPECT_NE(at_var("@dmengerrmsg").find("password authentication failed"), std::string::npos)
        << at_var("@dmengerrmsg");
    EXPECT_EQ(messages().find("wrong-one"), std::string::npos) << "never shown";
    // Logging in with the right password shows the role is usable, so the refusal above was due to
    // the password.
    EXPECT_EQ(connect("c3", "pwuser", "right-one"), 0) << at_var("@dmengerrmsg");
}

TEST_F(OdbcPostgresTest, AValueTheDeclaredTypeCannotTakeStopsTheFetchAfterTheRowsBefore)
{
    ASSERT_EQ(exec("create table v (s varchar(10))"), 0);
    ASSERT_EQ(exec("insert into v values ('1'), ('2'), ('abc'), ('4')"), 0);
    ASSERT_EQ(prepare("sel", "select s from v"), 0);
    ASSERT_EQ(execute(), 0);
    ASSERT_EQ(describe(10, {6}), 0);
    std::vector<std::string> rows;
    // '1' and '2' convert and are kept, 'abc' raises 22018, and '4' is never delivered.
    EXPECT_EQ(fetch(&rows), DM_FETCH);
    EXPECT_EQ(at_var("@dmerrsqlstate"), "22018") << at_var("@dmengerrmsg");
    EXPECT_EQ(rows, (std::vector<std::string>{"1", "2"}));
}

TEST_F(OdbcPostgresTest, AServerThatWentDownAnswersWithTheDriversText)
{
    // c1 is still open at this point, so the statement below fails on an existing connection and
    // the connect after it fails on a new one.
    server_.stop();
    EXPECT_NE(exec("select 1"), 0);
    EXPECT_NE(at_var("@dmengerrmsg"), "");
    EXPECT_EQ(connect("c2", "vnt"), DM_LOGON_DENIED);
    EXPECT_NE(at_var("@dmengerrmsg"), "");
}

} // namespace
} // namespace dm_test
