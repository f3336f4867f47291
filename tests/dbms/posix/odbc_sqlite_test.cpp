// The ODBC engine over SQLite's ODBC driver: a database file in the test's own folder, reached
// through a connection string, the driver manager's ini files private to the test. Values are bound, never written into
// the SQL text; rows come back in row arrays; every failure carries the driver's diagnostics.
#include "tests/dbms/odbc_support.h"

namespace dm_test {
namespace {

class OdbcSqliteTest : public OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        const std::string driver = odbc_driver("libsqlite3odbc.so");
        ASSERT_FALSE(driver.empty()) << "SQLite's ODBC driver is missing: install libsqliteodbc";
        start("", "");
        // A connection string rather than a data source: the driver manager keeps the ini files
        // it read first for the process, and each test has a database file of its own.
        source_ = "'Driver=" + driver + ";Database=" + dir_.file("test.db") + "'";
        ASSERT_EQ(run("DECLARE CONNECTION c1 WITH DATABASE = " + source_), 0) << at_var("@dmengerrmsg");
    }
    std::string source_;
};

TEST_F(OdbcSqliteTest, RequestZeroSetsWhatTheDatabaseManagerReliesOn)
{
    EXPECT_EQ(e_->caps, DM_CAP_AUTOCOMMIT | DM_CAP_MULTI_ROW_FETCH | DM_CAP_EXEC_IMMEDIATE |
                            DM_CAP_LOGON_WHILE_CONNECTED | DM_CAP_MULTI_CONNECTION);
    EXPECT_EQ(e_->param_marker, '?');
    EXPECT_EQ(e_->bind_names_kept, 0);
    EXPECT_STREQ(dm_model_name("odbc"), "dm_odb1");
    SmIntFunc model = sm_c_function_of("dm_odb1");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model(1), -2) << "every event goes on to the common model";
    EXPECT_EQ(dm_keyword_supported(11), 0) << "BEGIN";
    EXPECT_EQ(dm_keyword_supported(13), 0) << "SAVE";
    EXPECT_EQ(dm_keyword_supported(15), 0) << "PREPARE_COMMIT";
    EXPECT_EQ(dm_keyword_supported(12), 1) << "COMMIT";
    void *handle = nullptr;
    EXPECT_EQ(dm_get_db_conn_handle("c1", &handle, sizeof handle), 0);
    EXPECT_NE(handle, nullptr);
}

TEST_F(OdbcSqliteTest, BoundValuesMakeTheRoundTrip)
{
    round_trip("create table t (n integer, s varchar(400), d timestamp, b varbinary(400), x double)");
}

TEST_F(OdbcSqliteTest, BlobAndBinaryVariablesMakeTheRoundTrip)
{
    blobs("create table bl (id integer, memo text, b blob)");
}

TEST_F(OdbcSqliteTest, RowsComeInArraysOfTheSizeAsked)
{
    row_arrays();
}

TEST_F(OdbcSqliteTest, FailuresCarryTheDriversDiagnostics)
{
    // The driver reads the statement only when it runs it.
    ASSERT_EQ(prepare("bad", "selec nothing"), 0);
    EXPECT_EQ(execute(), DM_PARSE_ERROR);
    EXPECT_NE(at_var("@dmengerrmsg").find("syntax error"), std::string::npos) << at_var("@dmengerrmsg");
    EXPECT_EQ(exec("selec nothing"), DM_PARSE_ERROR);
    EXPECT_NE(at_var("@dmengerrmsg"), "");
    EXPECT_NE(at_var("@dmerrsqlstate"), "00000");
    EXPECT_EQ(exec("insert into missing_table values (1)"), DM_ABORTED);
    EXPECT_NE(at_var("@dmengerrmsg").find("missing_table"), std::string::npos)
        << at_var("@dmengerrmsg");
    ASSERT_EQ(run("CLOSE CONNECTION c1"), 0);
    EXPECT_EQ(prepare("late", "select 1"), DM_NOCONNECTION);
}

TEST_F(OdbcSqliteTest, OuterJoinsInTheDriversForm)
{
    outer_join();
}

TEST_F(OdbcSqliteTest, CommitRollbackAndAutocommit)
{
    transactions("DECLARE CONNECTION c2 WITH DATABASE = " + source_);
}

TEST_F(OdbcSqliteTest, ConnectFailuresAndTheCompletionPrompt)
{
    EXPECT_EQ(run("DECLARE CONNECTION c3 WITH DATABASE = nowhere"), DM_LOGON_DENIED);
    EXPECT_NE(at_var("@dmengerrmsg"), "");
    EXPECT_EQ(at_var("@dmerrsqlstate"), "IM002") << "no such data source";
    EXPECT_EQ(run("DECLARE CONNECTION c4 WITH DATABASE = " + source_ + ", COMPLETION_PROMPT = yes"),
              DM_NATIVE_NO_SUPPORT);
}

} // namespace
} // namespace dm_test
