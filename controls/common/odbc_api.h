// The ODBC driver manager's headers as every file of the controls includes them: on Windows they
// need the Windows types first.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
