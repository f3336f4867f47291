// Date-time values: the escape literal "{ts '...'}" for SQL text and SQL_TIMESTAMP_STRUCT as
// the value bound and fetched. Fields the caller left unset (negative) count as 0.
#include <cstdio>
#include <cstring>

#include "dbms/odbc/odbc_engine.h"

namespace {

// The literal's room in the caller's buffer: "{ts 'YYYY-MM-DD HH:MM:SS'}" and its end.
constexpr int kLiteralRoom = 32;

int field(int value) { return value < 0 ? 0 : value; }

SQL_TIMESTAMP_STRUCT to_timestamp(const DmDllDate &d)
{
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<SQLSMALLINT>(field(d.year));
    ts.month = static_cast<SQLUSMALLINT>(field(d.month));
    ts.day = static_cast<SQLUSMALLINT>(field(d.day));
    ts.hour = static_cast<SQLUSMALLINT>(field(d.hour));
    ts.minute = static_cast<SQLUSMALLINT>(field(d.minute));
    ts.second = static_cast<SQLUSMALLINT>(field(d.second));
    return ts;
}

} // namespace

int odbc_date(DmEngine *e, int request)
{
    auto *date = static_cast<DmDllDate *>(e->req_arg);
    if (!date || !e->req_text)
        return -1;
    if (request == DM_REQ_VALUE_TO_DATE) {
        SQL_TIMESTAMP_STRUCT ts;
        std::memcpy(&ts, e->req_text, sizeof ts);
        date->year = ts.year;
        date->month = ts.month;
        date->day = ts.day;
        date->hour = ts.hour;
        date->minute = ts.minute;
        date->second = static_cast<int>(ts.second);
        return 0;
    }
    SQL_TIMESTAMP_STRUCT ts = to_timestamp(*date);
    if (ts.month < 1 || ts.month > 12 || ts.day < 1 || ts.day > 31 || ts.hour > 23 ||
        ts.minute > 59 || ts.second > 61)
        return -1;
    if (request == DM_REQ_DATE_TO_VALUE) {
        std::memcpy(e->req_text, &ts, sizeof ts);
        e->req_length = sizeof ts;
        return 0;
    }
    char literal[64];
    int n = std::snprintf(literal, sizeof literal, "{ts '%04d-%02d-%02d %02d:%02d:%02d'}",
                          static_cast<int>(ts.year), ts.month, ts.day, ts.hour, ts.minute, ts.second);
    if (n < 0 || n >= kLiteralRoom)
        return -1;
    std::memcpy(e->req_text, literal, static_cast<size_t>(n) + 1);
    return 0;
}
