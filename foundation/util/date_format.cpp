// Formatting the date module's current value by a %-token format.
//
// The format's first character is the clock flag ("y" the 12-hour clock, anything else the
// 24-hour clock) and is not printed. Names (days, months, AM/PM) and the named formats come
// from the message file, so they follow the installation's language. Formatting never fails:
// unset or negative numbers print as 0, unknown names as empty text. The result lives in the
// scratch ring and is cut at 255 characters.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/util/date_internal.h"
#include "vnt/sm_memory.h"

using namespace vnt_date;

namespace {

constexpr size_t kMaxText = SM_SCRATCH_SIZE - 1;

void put_number(std::string &out, long long value, int width)
{
    if (value < 0)
        value = 0;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*lld", width, value);
    out += digits;
}

// Day of week of the value: its own when set, else from its day number; -1 when unknown.
int weekday_of(const SmDateTime &value)
{
    if (value.wday >= 0 && value.wday <= 6)
        return value.wday;
    long days = sm_date_to_days(&value);
    return days < 0 ? -1 : static_cast<int>((days + 1) % 7);
}

void put_token(std::string &out, int token, const SmDateTime &value, bool twelve_hour)
{
    long long year = value.year == SM_DATE_YEAR_UNSET ? -1 : value.year + 1900LL;
    int hour = value.hour;
    if (twelve_hour && hour > 12)
        hour -= 12;
    else if (twelve_hour && hour == 0)
        hour = 12;
    switch (token) {
    case kYear4: put_number(out, year, 4); break;
    case kYear2: put_number(out, year < 0 ? 0 : year % 100, 2); break;
    case kMonth: put_number(out, value.mon + 1LL, 1); break;
    case kMonth0: put_number(out, value.mon + 1LL, 2); break;
    case kDay: put_number(out, value.mday, 1); break;
    case kDay0: put_number(out, value.mday, 2); break;
    case kHour: put_number(out, hour, 1); break;
    case kHour0: put_number(out, hour, 2); break;
    case kMinute: put_number(out, value.min, 1); break;
    case kMinute0: put_number(out, value.min, 2); break;
    case kSecond: put_number(out, value.sec, 1); break;
    case kSecond0: put_number(out, value.sec, 2); break;
    case kYearDay:
        put_number(out, value.yday == SM_DATE_UNSET ? 0 : value.yday + 1LL, 3);
        break;
    case kAmPm: out += message_text(value.hour < 12 ? SM_AM : SM_PM); break;
    case kDayNameShort:
    case kDayNameLong: {
        int weekday = weekday_of(value);
        if (weekday >= 0)
            out += message_text((token == kDayNameShort ? SM_DAYA1 : SM_DAYL1) + weekday);
        break;
    }
    case kMonthNameShort:
    case kMonthNameLong:
        if (value.mon >= 0 && value.mon <= 11)
            out += message_text((token == kMonthNameShort ? SM_MONA1 : SM_MONL1) + value.mon);
        break;
    case kWeekDay: {
        int weekday = weekday_of(value);
        put_number(out, weekday < 0 ? 1 : weekday + 1, 1);
        break;
    }
    default:
        // Named formats are replaced by expansion; one left inside a named format's own
        // text prints nothing.
        break;
    }
}

} // namespace

extern "C" char *sm_date_format(const char *format)
{
    if (!format)
        format = "";
    bool twelve_hour = format[0] == 'y';
    const char *body = format[0] ? format + 1 : format;

    SmDateTime &value = *sm_date_state();
    SmDateTime saved = value;
    bool shifted = false;
    if (!twelve_hour && midnight_is_24() && value.hour == 0 && sm_time_is_midnight()) {
        // Midnight is shown as 24:00 of the day before; the value itself is left unchanged.
        sm_date_add_days(-1);
        value.hour = 24;
        shifted = true;
    }

    FormatPiece pieces[kMaxPieces];
    int count = split_format(body, pieces);
    std::string out;
    for (int i = 0; i < count && out.size() < kMaxText; i++) {
        if (pieces[i].literal)
            out += pieces[i].character;
        else
            put_token(out, pieces[i].token, value, twelve_hour);
    }
    if (shifted)
        value = saved;

    if (out.size() > kMaxText)
        out.resize(kMaxText);
    char *result = sm_scratch_buf();
    std::memcpy(result, out.c_str(), out.size() + 1);
    return result;
}

extern "C" char *sm_sdtime(const char *format)
{
    sm_date_now();
    return sm_date_format(format);
}

extern "C" char *sm_udtime(const SmDateTime *value, const char *format)
{
    if (value)
        *sm_date_state() = *value;
    return sm_date_format(format);
}
