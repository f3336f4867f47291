// Dates for the engine: a date text read with its field's format becomes the engine's SQL
// literal (request 6) or its date value (request 7). Parts the text leaves out are filled: day
// 1, January, the engine's default year (request 74, asked once) or the clock's, and 00:00:00.
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/sql/dm_sql_internal.h"
#include "vnt/sm_date.h"
#include "vnt/sm_calc.h"

namespace {

int default_year = -1; // years since 1900, once found

int year_to_use(DmEngine *e)
{
    if (default_year >= 0)
        return default_year;
    e->req_index = 0;
    e->req_length = 0;
    dm_callsup(DM_REQ_DEFAULT_YEAR);
    if (e->req_index != 0) {
        default_year = e->req_length;
    } else {
        sm_date_now();
        default_year = sm_date_state()->year;
    }
    return default_year;
}

bool blank(const char *text)
{
    for (const char *p = text; *p; p++)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

} // namespace

int dm_date_convert(int request, const char *text, const char *format, std::string *out)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    SmDateTime date{};
    if (request == DM_REQ_DATE_TO_LITERAL && blank(text)) {
        *out = std::string("'") + text + "'";
        return 0;
    }
    if (request == DM_REQ_DATE_TO_VALUE && !*text && (e->option_flags & DM_OPT_DATE_LITERAL_4)) {
        date.sec = date.min = date.hour = date.mday = date.mon = SM_DATE_UNSET;
        date.wday = date.yday = SM_DATE_UNSET;
        date.year = SM_DATE_YEAR_UNSET;
    } else {
        if (sm_date_parse(format, text) != 0 || sm_date_validate() != 0)
            return SM_INVDATE;
        date = *sm_date_state();
        if (date.hour > 23 || date.min >= 60 || date.sec >= 60)
            return SM_INVDATE;
        bool keep_unset = (e->option_flags & DM_OPT_DATE_LITERAL_1) != 0;
        bool no_date = date.mday == SM_DATE_UNSET && date.mon == SM_DATE_UNSET &&
                       date.year == SM_DATE_YEAR_UNSET;
        if (!(keep_unset && no_date)) {
            if (date.mday == SM_DATE_UNSET)
                date.mday = 1;
            if (date.mon == SM_DATE_UNSET)
                date.mon = 0;
            if (date.year == SM_DATE_YEAR_UNSET)
                date.year = year_to_use(e);
        }
        bool no_time = date.hour == SM_DATE_UNSET && date.min == SM_DATE_UNSET &&
                       date.sec == SM_DATE_UNSET;
        if (!(keep_unset && no_time)) {
            if (date.hour == SM_DATE_UNSET)
                date.hour = 0;
            if (date.min == SM_DATE_UNSET)
                date.min = 0;
            if (date.sec == SM_DATE_UNSET)
                date.sec = 0;
        }
    }
    char *buffer = dm_statement_buffer() + kDmStatementBufferSize / 2;
    buffer[0] = '\0';
    e->req_arg = &date;
    e->req_text = buffer;
    e->req_index = 0;
    e->req_length = 0;
    int status = dm_callsup(request);
    e->req_arg = nullptr;
    if (status != 0)
        return status;
    const char *result = e->req_text ? e->req_text : buffer;
    if (request == DM_REQ_DATE_TO_LITERAL)
        out->assign(result);
    else
        out->assign(result, static_cast<size_t>(e->req_length > 0 ? e->req_length : 0));
    // The engine owns a text it says it allocated; ours is the buffer we lent it.
    e->req_text = nullptr;
    return 0;
}
