// Formatting the date module's current value by a %-token format.
//
// The format's first character is the clock flag ("y" the 12-hour clock, anything else the
// 24-hour clock) and is not printed. Names (days, months, AM/PM) and the named formats come
// from the message file, so they follow the installation's language. Formatting never fails:
// unset or negative numbers print as 0, unknown names as empty text. The result lives in the
// scratch ring and is cut at 255 characters.
//
// The format comes split from the kept recent formats, numbers are written digit by digit and
// the text is built in place, so a call allocates nothing.
#include <cstring>

#include "foundation/util/date_internal.h"
#include "vnt/sm_messages.h"

using namespace vnt_date;

namespace {

constexpr size_t kMaxText = SM_SCRATCH_SIZE - 1;

// The text being built: at most 255 characters, anything beyond is dropped.
struct Output {
    char text[SM_SCRATCH_SIZE];
    size_t used = 0;

    void put(char c)
    {
        if (used < kMaxText)
            text[used++] = c;
    }
    void put(const char *s)
    {
        while (*s && used < kMaxText)
            text[used++] = *s++;
    }
    // A number at least width digits wide, zero-padded; a negative number prints as 0.
    void put_number(long long value, int width)
    {
        if (value < 0)
            value = 0;
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int pad = n; pad < width; pad++)
            put('0');
        while (n > 0)
            put(digits[--n]);
    }
    // The common two-digit case without the general loop.
    void put_two(int value)
    {
        if (value >= 0 && value < 100 && used + 2 <= kMaxText) {
            text[used++] = static_cast<char>('0' + value / 10);
            text[used++] = static_cast<char>('0' + value % 10);
        } else {
            put_number(value, 2);
        }
    }
    void put_message(int number)
    {
        // Copied at once: the message may sit in the scratch ring.
        if (const char *message = sm_msg_get(number))
            put(message);
    }
};

// Day of week of the value: its own when set, else from its day number; -1 when unknown.
int weekday_of(const SmDateTime &value)
{
    if (value.wday >= 0 && value.wday <= 6)
        return value.wday;
    long days = sm_date_to_days(&value);
    return days < 0 ? -1 : static_cast<int>((days + 1) % 7);
}

void put_token(Output &out, int token, const SmDateTime &value, bool twelve_hour)
{
    switch (token) {
    case kYear4: {
        long long year = value.year == SM_DATE_YEAR_UNSET ? -1 : value.year + 1900LL;
        out.put_number(year, 4);
        break;
    }
    case kYear2: {
        long long year = value.year == SM_DATE_YEAR_UNSET ? -1 : value.year + 1900LL;
        out.put_two(year < 0 ? 0 : static_cast<int>(year % 100));
        break;
    }
    case kMonth: out.put_number(value.mon + 1LL, 1); break;
    case kMonth0: out.put_number(value.mon + 1LL, 2); break;
    case kDay: out.put_number(value.mday, 1); break;
    case kDay0: out.put_two(value.mday); break;
    case kHour:
    case kHour0: {
        int hour = value.hour;
        if (twelve_hour && hour > 12)
            hour -= 12;
        else if (twelve_hour && hour == 0)
            hour = 12;
        out.put_number(hour, token == kHour0 ? 2 : 1);
        break;
    }
    case kMinute: out.put_number(value.min, 1); break;
    case kMinute0: out.put_two(value.min); break;
    case kSecond: out.put_number(value.sec, 1); break;
    case kSecond0: out.put_two(value.sec); break;
    case kYearDay: out.put_number(value.yday == SM_DATE_UNSET ? 0 : value.yday + 1LL, 3); break;
    case kAmPm: out.put_message(value.hour < 12 ? SM_AM : SM_PM); break;
    case kDayNameShort:
    case kDayNameLong: {
        int weekday = weekday_of(value);
        if (weekday >= 0)
            out.put_message((token == kDayNameShort ? SM_DAYA1 : SM_DAYL1) + weekday);
        break;
    }
    case kMonthNameShort:
    case kMonthNameLong:
        if (value.mon >= 0 && value.mon <= 11)
            out.put_message((token == kMonthNameShort ? SM_MONA1 : SM_MONL1) + value.mon);
        break;
    case kWeekDay: {
        int weekday = weekday_of(value);
        out.put_number(weekday < 0 ? 1 : weekday + 1, 1);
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
    if (!twelve_hour && value.hour == 0 && midnight_is_24() && sm_time_is_midnight()) {
        // Midnight is shown as 24:00 of the day before; the value itself is left unchanged.
        sm_date_add_days(-1);
        value.hour = 24;
        shifted = true;
    }

    SplitLease lease;
    SplitFormat spare;
    const SplitFormat &split = split_format(body, spare, lease);
    Output out;
    for (int i = 0; i < split.count && out.used < kMaxText; i++) {
        const FormatPiece &piece = split.pieces[i];
        if (piece.token == kLiteralPiece)
            out.put(piece.character);
        else
            put_token(out, piece.token, value, twelve_hour);
    }
    if (shifted)
        value = saved;

    // Built aside and copied at the end: names in the scratch ring must not overwrite it.
    char *result = sm_scratch_buf();
    std::memcpy(result, out.text, out.used);
    result[out.used] = '\0';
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
