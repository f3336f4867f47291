// The stand-in ADO's reading of connection strings: the word-processor control's two forms (a
// data source and a file data source, values quoted where they must be), OLE DB's quoting and
// keywords in any case, values ODBC must get in braces, and the providers it refuses.
#include "platform/ado/ado_connect.h"

#include <gtest/gtest.h>

namespace {

TEST(AdoConnect, OleDbStringsBecomeTheOdbcConnectStringOfTheirDataSource)
{
    const struct Case {
        const char *oledb;
        const char *odbc;
    } cases[] = {
        {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=vndocs;User ID=;Password=", "DSN=vndocs;"},
        {"Provider=MSDASQL.1;Persist Security Info=False;FILEDSN=C:\\dsn\\docs.dsn;User ID=kim;Password=pw",
         "FILEDSN=C:\\dsn\\docs.dsn;UID=kim;PWD=pw;"},
        {"provider=msdasql;data source = vndocs ;user id=\"a;b\";password='it''s'", "DSN=vndocs;UID={a;b};PWD=it's;"},
        {"Data Source=\"x\"\"y\";Password=\"{p}\"", "DSN=x\"y;PWD={{p}}};"},
        {"DSN=vndocs;;Extended Properties=\"DATABASE=/tmp/d.db\"", "DSN=vndocs;DATABASE=/tmp/d.db;"},
        {"Data Source=' padded '", "DSN={ padded };"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oledb);
        std::string odbc, error;
        ASSERT_TRUE(ado_odbc_connect_string(c.oledb, &odbc, &error)) << error;
        EXPECT_EQ(odbc, c.odbc);
    }
}

TEST(AdoConnect, OtherProvidersAndUnreadableStringsAreRefused)
{
    const struct Case {
        const char *oledb;
        const char *error;
    } cases[] = {
        {"Provider=SQLOLEDB;Data Source=server", "Provider cannot be found. It may not be properly installed."},
        {"Provider=MSDASQLX.1;Data Source=x", "Provider cannot be found. It may not be properly installed."},
        {"Data Source=\"open", "The connection string cannot be read."},
        {"Data Source=\"a\"b", "The connection string cannot be read."},
        {"just words", "The connection string cannot be read."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oledb);
        std::string odbc = "unchanged", error;
        EXPECT_FALSE(ado_odbc_connect_string(c.oledb, &odbc, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(odbc, "unchanged");
    }
}

} // namespace
