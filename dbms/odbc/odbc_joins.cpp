// Outer joins: the kinds the driver says it has (SQL_OJ_CAPABILITIES) and the form it reads.
// A driver that lists its outer-join kinds takes the ODBC escape "{oj ...}"; one that lists
// none is given the standard LEFT OUTER JOIN alone, which every SQL database reads. Requests
// 87-94 answer nothing of their own: the database manager builds every piece from these.
#include "dbms/odbc/odbc_engine.h"

namespace {

const DmDllOjSyntax kEscape[3] = {
    {"{oj ", " LEFT OUTER JOIN ", " ON ", "}", " = ", nullptr, nullptr},
    {"{oj ", " RIGHT OUTER JOIN ", " ON ", "}", " = ", nullptr, nullptr},
    {"{oj ", " FULL OUTER JOIN ", " ON ", "}", " = ", nullptr, nullptr},
};
const DmDllOjSyntax kStandard[3] = {
    {"", " LEFT OUTER JOIN ", " ON ", "", " = ", nullptr, nullptr},
    {"", " RIGHT OUTER JOIN ", " ON ", "", " = ", nullptr, nullptr},
    {"", " FULL OUTER JOIN ", " ON ", "", " = ", nullptr, nullptr},
};

} // namespace

int odbc_outer_join_flags(DmEngine *e, SQLHDBC dbc)
{
    SQLUINTEGER oj = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_OJ_CAPABILITIES, &oj, sizeof oj, nullptr)))
        oj = 0;
    const DmDllOjSyntax *forms = oj & SQL_OJ_LEFT ? kEscape : kStandard;
    e->oj_syntax_left = const_cast<DmDllOjSyntax *>(&forms[0]);
    e->oj_syntax_right = const_cast<DmDllOjSyntax *>(&forms[1]);
    e->oj_syntax_full = const_cast<DmDllOjSyntax *>(&forms[2]);
    if (!(oj & SQL_OJ_LEFT))
        return DM_CONN_OJ_LEFT;
    return DM_CONN_OJ_LEFT | (oj & SQL_OJ_RIGHT ? DM_CONN_OJ_RIGHT : 0) |
           (oj & SQL_OJ_FULL ? DM_CONN_OJ_FULL : 0);
}
