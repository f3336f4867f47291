// getODBCDataSourceNames: the data sources the ODBC driver manager knows (the user's and the
// system's), optionally only those whose driver description starts with a prefix, written
// into the occurrences of a field from 1. Names are read whole: the buffer holds the longest
// name the driver manager allows.
#include "app/functions/app_functions.h"
#include "vnt/sm_field.h"

#ifdef VNT_HAVE_ODBC

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

extern "C" int getODBCDataSourceNames(const char *prefix, const char *field)
{
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return 1;
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[300];
    const size_t prefix_length = prefix ? std::strlen(prefix) : 0;
    int occurrence = 1;
    int result = 0;
    for (;;) {
        SQLSMALLINT name_length = 0, description_length = 0;
        name[0] = description[0] = '\0';
        SQLRETURN rc = SQLDataSources(environment, SQL_FETCH_NEXT, name, sizeof name, &name_length,
                                      description, sizeof description, &description_length);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            result = 1;
            break;
        }
        if (prefix_length &&
            std::strncmp(reinterpret_cast<const char *>(description), prefix, prefix_length) != 0)
            continue;
        if (field)
            sm_i_putfield(field, occurrence++, reinterpret_cast<const char *>(name));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return result;
}

#else // no ODBC driver manager in this build: no data sources, and the list could not be read

extern "C" int getODBCDataSourceNames(const char *, const char *) { return 1; }

#endif
