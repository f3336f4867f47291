// The document tree on PostgreSQL: the sample database loaded from the tool's SQL into a server
// the suite starts in a folder of its own (and stops at the end), reached through a data source
// of PostgreSQL's ODBC driver. The fill and the documents must come out as they do on SQLite,
// and a password that would end its connect-text attribute must still connect.
#include <sql.h>

#include "tests/controls/controls_support.h"
#include "tests/controls/wrdgate_support.h"
#include "tests/dbms/posix/pg_server.h"

namespace controls_test {
namespace {

// PostgreSQL's ODBC driver in the distribution's ODBC folder; empty when its package is missing.
std::string postgres_driver()
{
    for (const char *dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc", "/usr/lib64"})
        if (std::filesystem::exists(std::string(dir) + "/psqlodbcw.so"))
            return std::string(dir) + "/psqlodbcw.so";
    return std::string();
}

// Holds ";", "}" and "{": it only connects when the connect text quotes it.
const char kOddPassword[] = "p;w}d{x";

class TreePostgres : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string driver = postgres_driver();
        if (driver.empty()) {
            failure_ = "PostgreSQL's ODBC driver is missing: install odbc-postgresql";
            return;
        }
        keep_loaded(driver);
        server_ = new dm_test::PgServer;
        if (!server_->start(&failure_))
            return;
        add_data_source("vnpg", "Driver=" + driver + "\nServername=" + server_->dir() +
                                    "\nPort=5432\nDatabase=postgres\n");
        OdbcSession admin;
        if (admin.odbc_session_open("DSN=vnpg;UID=vnt;", "") != 1) {
            failure_ = "no connection: " + admin.last_error();
            return;
        }
        std::vector<std::string> statements = docdb_sql(docdb_make(0, 0));
        statements.push_back("create role pwuser login password '" + std::string(kOddPassword) + "'");
        statements.push_back("grant select on all tables in schema public to pwuser");
        for (const std::string &sql : statements) {
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, admin.connection(), &stmt);
            const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.c_str())), SQL_NTS);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            if (!SQL_SUCCEEDED(rc)) {
                failure_ = "the statement failed: " + sql;
                return;
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

    // The whole tree after a fill with folder O'Neil opened, and the documents' tooltips.
    static std::string shown(TreeHarness &h)
    {
        h.control.DocTooltipFields = "page_count,patient_name,service_date,doc_size";
        if (!h.fill())
            return "<no fill>";
        h.tree.expand(h.child(h.cabinet(2), "O'Neil"), kTreeExpand);
        h.tree.expand(h.cabinet(150), kTreeExpand);
        std::string text = h.tree.outline();
        for (const auto &record : h.control.document_list())
            text += record->tooltip + "\n";
        for (const RecordedBox &box : h.services.boxes)
            text += "box: " + box.text + "\n";
        return text;
    }

    static dm_test::PgServer *server_;
    static std::string failure_;
};

dm_test::PgServer *TreePostgres::server_ = nullptr;
std::string TreePostgres::failure_;

TEST_F(TreePostgres, TheTreeAndItsDocumentsAreThoseOfSqlite)
{
    TreeHarness sqlite;
    sqlite.init();
    TreeHarness postgres;
    postgres.control.Init("vnpg", "vnt", "", "");
    ASSERT_TRUE(postgres.control.fetch_session().odbc_session_is_open()) << postgres.control.fetch_session().last_error();
    EXPECT_EQ(postgres.control.fetch_session().dbms_name(), "PostgreSQL");
    const std::string expected = shown(sqlite);
    EXPECT_NE(expected.find("01/02/2005 Follow-up"), std::string::npos) << expected;
    EXPECT_EQ(shown(postgres), expected);
    // The login of the security condition, bound, with its quote.
    postgres.control.Security = 1;
    postgres.control.LoginID = "o'brien";
    postgres.tree.select_current(postgres.child(postgres.cabinet(2), "O'Neil"));
    postgres.control.RefreshSelectedNode();
    EXPECT_EQ(postgres.texts(postgres.child(postgres.cabinet(2), "O'Neil")), std::vector<std::string>{"Letter"});
    EXPECT_TRUE(postgres.services.boxes.empty());
}

TEST_F(TreePostgres, APasswordHoldingSemicolonAndBracesConnects)
{
    TreeHarness h;
    h.control.Init("vnpg", "pwuser", kOddPassword, "");
    EXPECT_TRUE(h.control.fetch_session().odbc_session_is_open()) << h.control.fetch_session().last_error();
    EXPECT_TRUE(h.services.boxes.empty());
    TreeHarness wrong;
    wrong.control.Init("vnpg", "pwuser", "p", "");
    EXPECT_FALSE(wrong.control.fetch_session().odbc_session_is_open());
    EXPECT_NE(wrong.control.fetch_session().last_error().find("pwuser"), std::string::npos)
        << wrong.control.fetch_session().last_error();
}

// The word-processor control's ODBC road quotes the same password, and the document is filled.
TEST_F(TreePostgres, TheWordControlConnectsWithThatPasswordAndFillsTheLetter)
{
    WrdHarness h;
    h.control.SqlInit(0, "SELECT last_name_first_name FROM kvn_patient WHERE chart_number = 1016");
    h.control.SelectInit(0, "name");
    const std::string templ = h.write_template("letter.dot", letter_template());
    EXPECT_EQ(h.make_odbc(templ, "vnpg", "pwuser", kOddPassword), 0);
    EXPECT_EQ(h.server.story_text(kWpHeader), "Patient: O'Brien, Paul");
    EXPECT_EQ(h.debug_text().find(kOddPassword), std::string::npos);
    EXPECT_EQ(h.server.macro_args().at(0).text,
              std::string("Provider=MSDASQL.1;Persist Security Info=False;Data Source=vnpg;User ID=pwuser;Password=\"") +
                  kOddPassword + "\"");
    WrdHarness wrong;
    wrong.make_odbc(templ, "vnpg", "pwuser", "p");
    EXPECT_NE(wrong.debug_text().find("Can't connect to database"), std::string::npos);
}

} // namespace
} // namespace controls_test
