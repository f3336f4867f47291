// The controls' ODBC session and recordset on the sample practice database (SQLite through the
// driver manager): opening, failures as the last error, and every column read as text, among
// them values longer than the first read's buffer.
#include <gtest/gtest.h>

#include "controls/common/odbc_errors.h"
#include "tests/controls/controls_support.h"

namespace controls_test {
namespace {

// The busy callback adds 1 when the cursor is switched on and takes 1 off when it is switched off.
// A sum of 0 after the open therefore means that each switch on was matched by a switch off.
TEST(OdbcSessionOpen, OpensWithTheDbmsFactsAndARecordset)
{
    OdbcSession session;
    EXPECT_FALSE(session.odbc_session_is_open());
    int busy = 0;
    session.set_busy_cursor([&](bool on) { busy += on ? 1 : -1; });
    open_doc_session(session);
    EXPECT_TRUE(session.odbc_session_is_open());
    EXPECT_EQ(session.dbms_name(), "SQLite");
    EXPECT_FALSE(session.catalog_switching());
    EXPECT_EQ(busy, 0) << "the wait cursor is removed";
    EXPECT_EQ(session.last_error(), "");
    auto rs = session.odbc_session_new_recordset();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->GetRowsetSize(), 10u);
    // The rowset of 10 comes from the session's factory method. A recordset constructed directly
    // on the same session keeps 1, so the two ways of making one are not interchangeable.
    EXPECT_EQ(CRecordsetEx(session).GetRowsetSize(), 1u) << "the base's size when made directly";
}

TEST(OdbcSessionOpen, TheOdbcPrefixCostsTheFirstFiveCharactersWhereverItStands)
{
    // In the second text "ODBC;" stands at the very end, yet what has to go is the leading
    // "12345". Cutting the prefix where it is found would leave those digits in front of the first
    // attribute.
    for (const std::string &connect : {std::string("ODBC;") + doc_connect(), "12345" + doc_connect() + "APP=ODBC;"}) {
        OdbcSession session;
        EXPECT_EQ(session.odbc_session_open(connect, nullptr), 1) << connect << ": " << session.last_error();
    }
}

TEST(OdbcSessionOpen, AFailedConnectLeavesItsStateAndTextAsTheLastError)
{
    // Called for its effect alone. This test tries a connect before open_doc_session has run.
    odbc_ini_dir();
    OdbcSession session;
    EXPECT_EQ(session.odbc_session_open("DSN=no_such_source;", ""), 0);
    EXPECT_FALSE(session.odbc_session_is_open());
    // A session that is not open hands out no recordset, so callers have to test the pointer
    // before using it.
    EXPECT_EQ(session.odbc_session_new_recordset(), nullptr);
    const std::string error = session.last_error();
    EXPECT_NE(error.find("Data source name not found"), std::string::npos) << error;
    EXPECT_NE(error.find("State:IM002,Native:"), std::string::npos) << error;
    EXPECT_NE(error.front(), '[') << "the origin goes with the state: " << error;
    EXPECT_NE(error.find(",Origin:["), std::string::npos) << error;
    // A later success empties it.
    open_doc_session(session);
    EXPECT_EQ(session.last_error(), "");
}

// Each test gets a session of its own, already connected. Recordsets are locals of the test body,
// so they are gone before session_ is destroyed.
class OdbcRecordset : public testing::Test {
protected:
    void SetUp() override { open_doc_session(session_); }
    // Runs a statement without a result.
    void run(const std::string &sql)
    {
        // A failed ASSERT here leaves only this helper. The calling test goes on with its next
        // statement.
        auto rs = session_.odbc_session_new_recordset();
        ASSERT_EQ(rs->Open(CRecordsetEx::kForwardOnly, sql, CRecordsetEx::kExecuteDirect), 1);
    }
    OdbcSession session_;
};

TEST_F(OdbcRecordset, EveryColumnReadsAsTextWhateverItsLength)
{
    // A temporary table: the columns' declared types choose the first read's buffer.
    run("CREATE TEMP TABLE probe (flag TEXT, n INTEGER, big TEXT, b BLOB, v VARCHAR(4), d NUMERIC(10,2))");
    // The long value is built in SQL: 35000 zero bytes give 70000 hex digits, and replacing each
    // "00" by "ab" keeps that length. The blob starts with a zero byte, which would cut it short
    // if it were read as a C string.
    run("INSERT INTO probe VALUES ('1', -2147483648, substr(replace(hex(zeroblob(35000)), '00', 'ab'), 1, 70000), "
        "x'00017FFF', 'abcdefgh', 12345678.25)");
    // The flag is an empty string, not NULL, so that it sorts after '1' in descending order and
    // this row comes second. The other five columns are NULL.
    run("INSERT INTO probe VALUES ('', NULL, NULL, NULL, NULL, NULL)");
    auto rs = session_.odbc_session_new_recordset();
    ASSERT_EQ(rs->Open(CRecordsetEx::kForwardOnly, "SELECT flag, n, big, b, v, d FROM probe ORDER BY flag DESC",
                       CRecordsetEx::kExecuteDirect), 1);
    ASSERT_EQ(rs->GetODBCFieldCount(), 6);
    EXPECT_EQ(rs->columns()[1].type, SQL_INTEGER);
    EXPECT_EQ(rs->columns()[2].type, SQL_LONGVARCHAR);
    EXPECT_FALSE(rs->IsBOF());
    EXPECT_EQ(rs->odbc_recordset_get_text(0), "1");
    // The sign is the eleventh character, so a buffer sized from the precision alone would lose
    // the last digit.
    EXPECT_EQ(rs->odbc_recordset_get_text(1), "-2147483648") << "longer than its precision of 10";
    const std::string big = rs->odbc_recordset_get_text(2);
    EXPECT_EQ(big.size(), 70000u);
    EXPECT_EQ(big.find_first_not_of("ab"), std::string::npos);
    EXPECT_EQ(rs->odbc_recordset_get_text(3), "0x00017FFF");
    EXPECT_EQ(rs->odbc_recordset_get_text(4), "abcdefgh") << "SQLite keeps what a VARCHAR(4) was given";
    EXPECT_EQ(rs->odbc_recordset_get_text(5), "12345678.25");
    rs->MoveNext();
    ASSERT_FALSE(rs->IsEOF());
    for (int i = 0; i < 6; i++) {
        // The value starts out filled to show that the call overwrites it. A read that returned
        // early on NULL would leave the text of an earlier column or row in the caller's string.
        std::string value = "left over";
        rs->odbc_recordset_get_text(i, value);
        EXPECT_EQ(value, "") << "NULL in column " << i;
    }
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
}

// With no rows the recordset still opens and describes its columns. Code can thus read names and
// types before it looks at IsEOF.
TEST_F(OdbcRecordset, AnEmptyResultIsBothBofAndEof)
{
    auto rs = session_.odbc_session_new_recordset();
    ASSERT_EQ(rs->Open(CRecordsetEx::kForwardOnly, "SELECT id FROM kvn_cabinet WHERE id < 0", CRecordsetEx::kExecuteDirect), 1);
    EXPECT_EQ(rs->GetODBCFieldCount(), 1);
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->columns()[0].name, "id");
}

TEST_F(OdbcRecordset, AColumnOutsideTheResultIsTheFieldNotFoundError)
{
    auto rs = session_.odbc_session_new_recordset();
    ASSERT_EQ(rs->Open(CRecordsetEx::kForwardOnly, "SELECT id, description FROM kvn_cabinet", CRecordsetEx::kExecuteDirect), 1);
    // The two indexes lie just outside the valid range of 0 to 1, one on each side.
    for (int index : {-1, 2}) {
        try {
            rs->odbc_recordset_get_text(index);
            ADD_FAILURE() << index;
        } catch (const OdbcError &e) {
            EXPECT_EQ(e.code(), kOdbcFieldNotFound);
            // The state is empty here, unlike for an error reported by the DBMS, so handlers have
            // to go by the code.
            EXPECT_EQ(e.sqlstate(), "");
            EXPECT_NE(e.text().find("Field not found"), std::string::npos);
        }
    }
}

TEST_F(OdbcRecordset, AStatementTheDbmsRejectsThrowsItsDiagnosticsAndClosesTheRecordset)
{
    auto rs = session_.odbc_session_new_recordset();
    try {
        rs->Open(CRecordsetEx::kForwardOnly, "SELECT * FROM kvn_nothing", CRecordsetEx::kExecuteDirect);
        ADD_FAILURE() << "no error";
    } catch (const OdbcError &e) {
        EXPECT_EQ(e.sqlstate(), "HY000");
        EXPECT_NE(e.message().find("no such table: kvn_nothing"), std::string::npos) << e.text();
        // The full text is the message followed directly by the state part. The rfind with
        // position 0 below tests that the state part begins with "State:HY000,Native:".
        EXPECT_EQ(e.text(), e.message() + e.state_text());
        EXPECT_EQ(e.state_text().rfind("State:HY000,Native:", 0), 0u) << e.state_text();
    }
    // A throwing Open leaves neither an open recordset nor a column count behind, so the caller
    // has nothing to close after catching the error.
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_EQ(rs->GetODBCFieldCount(), 0);
}

TEST_F(OdbcRecordset, ParametersAreBoundNotWrittenIntoTheText)
{
    // Pasted between quotes, this name would end the literal after the o and break the statement.
    // As a bound value it matches its row.
    const std::vector<std::string> login{"o'brien"};
    EXPECT_EQ(rows_of(session_, "SELECT group_id FROM kvn_user_group_xref WHERE user_name = ?", &login),
              std::vector<std::string>{"1"});
    // Written into the text, this value would make the condition true for every row. Bound, it is
    // just a name that no row has, and the result is empty.
    const std::vector<std::string> injected{"x' OR '1'='1"};
    EXPECT_EQ(rows_of(session_, "SELECT group_id FROM kvn_user_group_xref WHERE user_name = ?", &injected),
              std::vector<std::string>{});
}

TEST_F(OdbcRecordset, TheSampleHoldsTheFixedRows)
{
    // rows_of gives one string per row with the columns joined by "|". The order is that of
    // seq_no, which is why cabinet 3 comes before cabinet 2.
    EXPECT_EQ(rows_of(session_, "SELECT id, description FROM kvn_cabinet ORDER BY seq_no"),
              (std::vector<std::string>{"1|Patients", "3|Insurances", "2|Providers", "4|Locations", "150|Inbox",
                                        "151|Archive"}));
    // The lowest 32-bit integer, kept in the sample so that a size with a sign and ten digits
    // passes through the reading code.
    EXPECT_EQ(rows_of(session_, "SELECT doc_size FROM kvn_document WHERE doc_id = 20"),
              std::vector<std::string>{"-2147483648"});
    EXPECT_EQ(rows_of(session_, "SELECT length(description) FROM kvn_menu WHERE action_id = 33"),
              std::vector<std::string>{"200"});
}

} // namespace
} // namespace controls_test
