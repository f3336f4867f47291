// getODBCDataSourceNames against the unixODBC driver manager reading a private odbc.ini: every
// data source, or those whose driver description starts with the prefix, into the field's
// occurrences; long names come whole.
#include <string>

#include "tests/app/app_support.h"
#include "tests/support/env_guard.h"

namespace {

using app_test::AppTest;

#ifdef VNT_HAVE_ODBC

TEST_F(AppTest, DataSourcesFromAPrivateOdbcIniFilteredByDriverPrefix)
{
    test_support::TempDir dir;
    const std::string long_name = "practice_documents_archive_2027"; // beyond 30 characters
    test_support::write_file(dir.file("odbcinst.ini"), "[ODBC]\nTrace=No\n");
    test_support::write_file(dir.file("odbc.ini"), "");
    test_support::write_file(dir.file("user.ini"),
                             "[alpha]\nDriver=SQLite3\n\n[beta]\nDriver=PostgreSQL Unicode\n\n[" + long_name +
                                 "]\nDriver=SQL Server\n");
    test_support::EnvGuard env;
    env.set("ODBCSYSINI", dir.path().c_str());
    env.set("ODBCINI", dir.file("user.ini").c_str());
    struct Case {
        const char *prefix;
        std::string names;
    } cases[] = {
        {nullptr, "alpha|beta|" + long_name + "|"},
        {"SQL", "alpha|" + long_name + "||"},
        {"Postgre", "beta|||"},
        {"Oracle", "|||"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix ? c.prefix : "(none)");
        for (int i = 1; i <= 4; i++)
            sm_i_putfield("names", i, "");
        EXPECT_EQ(getODBCDataSourceNames(c.prefix, "names"), 0);
        EXPECT_EQ(names(4), c.names);
    }
}

#endif

} // namespace
