// The date module's current value, day numbers and the clock.
//
// Day numbers count days from 1 January 1753 (day 0, a Monday), the first day of the first
// year the runtime accepts; day n falls on weekday (n + 1) mod 7 with Sunday 0. All
// arithmetic runs in 64 bits so that any value a caller hands in (years of any size, days of
// the month out of range) gives a defined answer instead of an overflow; day numbers that do
// not fit 32 bits are refused, so the answers are the same on 32- and 64-bit builds.
#include <climits>
#include <ctime>

#include "foundation/util/date_internal.h"
#include "vnt/pr_compat.h"

namespace {

SmDateTime current = {SM_DATE_UNSET, SM_DATE_UNSET, SM_DATE_UNSET, SM_DATE_UNSET, SM_DATE_UNSET,
                      SM_DATE_YEAR_UNSET, SM_DATE_UNSET, SM_DATE_UNSET, SM_DATE_UNSET};

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr long long kLastDayNumber = INT_MAX;

long long library_clock()
{
    return static_cast<long long>(std::time(nullptr));
}

SmDateClock clock_now = library_clock;

} // namespace

namespace vnt_date {

bool leap_offset(long long year_offset)
{
    long long year = year_offset + 1900;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

long long days_before_year(long long a)
{
    // Divisions truncate towards zero; every numerator is positive from 1753 on.
    return (a + 299) / 400 + 365 * a + (a + 147) / 4 - (a + 199) / 100 + 53654;
}

int days_before_month(int month, bool leap)
{
    return kDaysBeforeMonth[month] + (leap && month >= 2 ? 1 : 0);
}

long long day_number_of(long long year_offset, int month, int mday)
{
    if (month < 0 || month > 11)
        return -1;
    return days_before_year(year_offset) + days_before_month(month, leap_offset(year_offset)) +
           mday;
}

bool midnight_is_24(void)
{
    return (pr_qel7_word() & PR_QEL7_NO_TIME_00_00_00) != 0;
}

} // namespace vnt_date

using namespace vnt_date;

extern "C" SmDateTime *sm_date_state(void)
{
    return &current;
}

extern "C" int sm_is_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

extern "C" long sm_date_to_days(const SmDateTime *value)
{
    if (!value || value->year == SM_DATE_YEAR_UNSET)
        return -1;
    long long days;
    if (value->yday != SM_DATE_UNSET) {
        days = days_before_year(value->year) + value->yday + 1;
    } else {
        if (value->mon == SM_DATE_UNSET || value->mday == SM_DATE_UNSET)
            return -1;
        days = day_number_of(value->year, value->mon, value->mday);
    }
    // Years before 1753 have no day number; the formula is exact only from there on.
    if (value->year + 1900LL < 1753 || days < 0 || days > kLastDayNumber)
        return -1;
    return static_cast<long>(days);
}

extern "C" int sm_days_to_date(long day_number)
{
    if (day_number < 0 || day_number > kLastDayNumber)
        return -1;
    long long n = day_number;
    long long a = static_cast<long long>(static_cast<double>(n) / 365.2425) - 147;
    while (days_before_year(a) >= n)
        a--;
    while (days_before_year(a + 1) < n)
        a++;
    int yday = static_cast<int>(n - days_before_year(a) - 1);
    bool leap = leap_offset(a);
    int month = 11;
    while (month > 0 && days_before_month(month, leap) > yday)
        month--;
    current.year = static_cast<int>(a);
    current.yday = yday;
    current.mon = month;
    current.mday = yday - days_before_month(month, leap) + 1;
    current.wday = static_cast<int>((n + 1) % 7);
    current.hour = 0;
    current.min = 0;
    current.sec = 0;
    return 0;
}

extern "C" void sm_date_add_days(long n)
{
    long days = sm_date_to_days(&current);
    if (days < 0)
        return;
    int sec = current.sec, min = current.min, hour = current.hour;
    if (sm_days_to_date(days + n) != 0)
        return;
    current.sec = sec;
    current.min = min;
    current.hour = hour;
}

extern "C" int sm_time_is_midnight(void)
{
    return (current.min == SM_DATE_UNSET || current.min == 0) &&
           (current.sec == SM_DATE_UNSET || current.sec == 0);
}

extern "C" int sm_time_validate(void)
{
    // Negative values other than "unset" come only from callers' records; they are as
    // invalid as values above the range.
    auto bad = [](int value, int highest) {
        return value != SM_DATE_UNSET && (value < 0 || value > highest);
    };
    if (bad(current.hour, 23))
        return -12;
    if (bad(current.min, 59))
        return -13;
    if (bad(current.sec, 59))
        return -14;
    return 0;
}

extern "C" SmDateClock sm_date_set_clock(SmDateClock clock)
{
    SmDateClock previous = clock_now;
    clock_now = clock ? clock : library_clock;
    return previous;
}

extern "C" long long sm_date_clock_seconds(void) { return clock_now(); }

extern "C" void sm_date_now(void)
{
    std::time_t now = static_cast<std::time_t>(clock_now());
    std::tm local{};
#ifdef _WIN32
    bool converted = localtime_s(&local, &now) == 0;
#else
    bool converted = localtime_r(&now, &local) != nullptr;
#endif
    if (!converted)
        return; // a clock value the C library cannot convert leaves the value as it was
    current.sec = local.tm_sec;
    current.min = local.tm_min;
    current.hour = local.tm_hour;
    current.mday = local.tm_mday;
    current.mon = local.tm_mon;
    current.year = local.tm_year;
    current.wday = local.tm_wday;
    current.yday = local.tm_yday;
    current.isdst = local.tm_isdst;
}
