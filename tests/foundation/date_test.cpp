// Date and time: formatting and parsing across the format language, the century break,
// validation, day numbers across and beyond 1900-2099, the midnight switch and the clock.
//
// Until message files exist every message reads "<8-index>", so the name tokens show which
// message they asked for: SM_AM <8-195>, SM_PM <8-196>, SM_DAYA1 <8-47>, SM_DAYL1 <8-54>,
// SM_MONA1 <8-171>, SM_MONL1 <8-183>, SM_0DEF_DTIME <8-197>, FM_YR4 <8-414>.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "vnt/pr_compat.h"
#include "vnt/sm_date.h"
#include "vnt/sm_options.h"

namespace {

// Marks a field as not given, both in the values passed in and in the fields a test expects. The
// year is the exception: it has its own marker, SM_DATE_YEAR_UNSET.
constexpr int U = SM_DATE_UNSET;

// Takes the calendar year and a month from 1 to 12 and stores them as the date code keeps them:
// March 2001 becomes mon 2 and year 101. Weekday and day of the year stay unset, so whatever
// prints them has to work them out from the date.
SmDateTime make_date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return SmDateTime{second, minute, hour, day, month - 1, year - 1900, U, U, 0};
}

// Undoes the global settings a test changes, and does so from the destructor so that a failed
// ASSERT, which returns early, still cleans up. Options go back to their defaults, not to the
// values they had before the test.
struct Restore {
    ~Restore()
    {
        sm_option_reset_defaults();
        pr_qel7_set(PR_QEL7_NO_TIME_00_00_00, 0);
        sm_date_set_clock(nullptr);
    }
};

struct FormatCase {
    SmDateTime value;
    const char *format;
    const char *expected;
};

TEST(DateFormat, PrintsEveryTokenOfTheLanguage)
{
    const SmDateTime unset = {U, U, U, U, U, SM_DATE_YEAR_UNSET, U, U, U};
    // The leading letter picks the clock and is not printed: 13:05 gives 01:05 under y and 13:05
    // under n. Name tokens add the weekday or month to the first message of their group, with
    // Sunday as 0, so Saturday is 47 + 6 = 53 for %3d and 54 + 6 = 60 for %*d. The numeric tokens
    // %.d and %+d count from 1, so a stored weekday 3 prints 4 and a stored yearday 60 prints 061.
    const FormatCase cases[] = {
        {make_date(2001, 3, 5, 9, 7), "n%0d/%0m/%4y %0h:%0M", "05/03/2001 09:07"},
        {make_date(2001, 3, 5, 9, 7, 4), "n%d.%m.%2y %h:%M:%s|%0s", "5.3.01 9:7:4|04"},
        {make_date(2001, 3, 5, 0, 30), "y%h:%0M %p", "12:30 <8-195>"},
        {make_date(2001, 3, 5, 12, 30), "y%h:%0M %p", "12:30 <8-196>"},
        {make_date(2001, 3, 5, 13, 5), "y%0h:%0M %p", "01:05 <8-196>"},
        {make_date(2001, 3, 5, 13, 5), "n%0h:%0M", "13:05"},
        // 1 January 2000 is a Saturday: day of week computed from the day number
        {make_date(2000, 1, 1), "n%3d|%*d|%.d", "<8-53>|<8-60>|7"},
        {make_date(2000, 3, 1), "n%3m|%*m", "<8-173>|<8-185>"},
        {SmDateTime{0, 0, 0, 1, 2, 100, 3, 60, 0}, "n%+d %.d", "061 4"},
        {make_date(1850, 12, 31), "n%4y-%0m-%0d %2y %*d", "1850-12-31 50 <8-56>"},
        {make_date(2150, 1, 1), "n%4y-%0m-%0d %2y %3d", "2150-01-01 50 <8-51>"},
        {make_date(1700, 6, 1), "n%4y %3d|%.d", "1700 |1"}, // no day number before 1753
        {unset, "n%4y/%0m/%0d %h %+d [%3m][%3d] %.d", "0000/00/00 0 000 [][] 1"},
        {make_date(2001, 3, 5), "n%0f|%9f", "<8-197>|<8-206>"},
        {make_date(2001, 3, 5), "n100%% %q%d%", "100% 5"}, // unknown dropped, lone % ends
        {make_date(2001, 3, 5), "", ""},
    };
    for (const FormatCase &c : cases) {
        EXPECT_STREQ(sm_udtime(&c.value, c.format), c.expected) << c.format;
    }
}

TEST(DateFormat, ManyNamesAndLongFormatsStayIntactAndCut)
{
    SmDateTime value = make_date(2000, 1, 1);
    // More names than the scratch ring has buffers: the format must not be overwritten.
    std::string format = "n", expected;
    // Twelve rounds ask for 24 names. The expected text is 12 * 13 = 156 characters, short enough
    // that the length limit tested below plays no part.
    for (int i = 0; i < 12; i++) {
        format += "%3d%0f";
        expected += "<8-53><8-197>";
    }
    EXPECT_EQ(sm_udtime(&value, format.c_str()), expected);

    // The leading n is not output, so 300 characters are due and the result stops after 255.
    std::string long_format = "n" + std::string(300, 'x');
    EXPECT_EQ(std::string(sm_udtime(&value, long_format.c_str())), std::string(255, 'x'));
}

TEST(DateFormat, TokeniserAndExpansion)
{
    struct Piece {
        std::string text;
        int length;
    };
    std::vector<Piece> pieces;
    int length = -1;
    // The first call passes the string and later calls pass null to go on in it, so two formats
    // cannot be walked in turn with this loop. A length of 0 is read as one literal character.
    for (const char *p = sm_fmt_token("a%%b%0mc%*", &length); p;
         p = sm_fmt_token(nullptr, &length))
        pieces.push_back({std::string(p, length ? length : 1), length});
    // The five pieces are a, %, b, 0m and c. The doubled percent sign counts as one literal, and
    // the unfinished %* at the end yields no piece.
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[1].text, "%");
    EXPECT_EQ(pieces[3].text, "0m");
    EXPECT_EQ(pieces[3].length, 2);

    const char *names[] = {"m", "0m", "+d", nullptr};
    // The last argument says how much of the text is the token: two characters give 0m, entry 1,
    // although an x follows, while the single character 0 matches no entry. The null pointer ends
    // the list.
    EXPECT_EQ(sm_token_index(names, "0mx", 2), 1);
    EXPECT_EQ(sm_token_index(names, "0mx", 1), -1);
    // Expansion replaces named formats only: %3f becomes message 197 + 3 = 200. Known tokens and
    // the doubled percent sign stay for the later formatting step, and the unknown %q is dropped.
    EXPECT_STREQ(sm_date_fmt_expand("x%4y%q%%%3f"), "x%4y%%<8-200>");
}

// One text to parse and the fields it must leave. A zero year, month or day stands for an unset
// field, while hour and minute use U because 0 is a real value there.
struct ParseCase {
    int century_break;
    const char *format;
    const char *text;
    int result;
    int year, month, day, hour, minute; // calendar year and month 1-12; 0 (date), U unset
};

TEST(DateParse, ReadsTextByFormat)
{
    Restore restore;
    // A two-digit year below the century break falls in 20xx, and one equal to it or above in
    // 19xx: with a break of 50, 49 reads as 2049 and 50 as 1950.
    const ParseCase cases[] = {
        {50, "n%0d/%0m/%2y", "31/12/49", 0, 2049, 12, 31, U, U},
        {50, "n%0d/%0m/%2y", "31/12/50", 0, 1950, 12, 31, U, U},
        {30, "n%0d/%0m/%2y", "31/12/29", 0, 2029, 12, 31, U, U},
        {30, "n%0d/%0m/%2y", "31/12/30", 0, 1930, 12, 31, U, U},
        {50, "n%d/%m/%2y", "3/4/2001", 0, 2001, 4, 3, U, U}, // last token takes 4 digits
        {50, "n%d/%m/%2y", "3/4/200", -1, 0, 0, 0, U, U},
        {50, "n%0d/%0m/%4y", "05/03/01", 0, 2001, 3, 5, U, U},
        {50, "n%0d/%0m/%4y", "5-3-1850", 0, 1850, 3, 5, U, U},  // literals not compared
        {50, "n%0d/%0m/%4y", " 5. 3.2150  ", 0, 2150, 3, 5, U, U},
        {50, "n%0d/%0m/%4y", "05032001", -1, 0, 0, 0, U, U}, // a separator is required
        {50, "%4y%0m%0d", "20010305", 0, 2001, 3, 5, U, U},  // no literal, none required
        {50, "n%d/%m", "5", -1, 0, 0, 0, U, U},
        {50, "n%d", "5x", -1, 0, 0, 0, U, U},
        {50, "n%h:%0M", "23:59", 0, 0, 0, 0, 23, 59},
        {50, "y%h:%0M", "12:15", 0, 0, 0, 0, 0, 15}, // 12 without a word is midnight
        {50, "y%h:%0M", "1:15", 0, 0, 0, 0, 1, 15},
        {50, "n%h h", "5 h", 0, 0, 0, 0, 5, U}, // a trailing literal reads back
        {50, "n%3m %d", "Mar 5", -1, 0, 0, 0, U, U}, // no month words without message texts
    };
    for (const ParseCase &c : cases) {
        // The break is global and outlasts a row, so it is set before every parse.
        sm_option(DA_CENTBREAK, c.century_break);
        ASSERT_EQ(sm_date_parse(c.format, c.text), c.result) << c.format << " " << c.text;
        // A failed parse may leave some fields filled in, so they are not compared here.
        if (c.result != 0)
            continue;
        const SmDateTime &v = *sm_date_state();
        EXPECT_EQ(v.year, c.year ? c.year - 1900 : SM_DATE_YEAR_UNSET) << c.text;
        EXPECT_EQ(v.mon, c.month ? c.month - 1 : U) << c.text;
        EXPECT_EQ(v.mday, c.day ? c.day : U) << c.text;
        EXPECT_EQ(v.hour, c.hour) << c.text;
        EXPECT_EQ(v.min, c.minute) << c.text;
    }
}

TEST(DateParse, DayFieldsAndPartialState)
{
    // Day numbers in the text count from 1 and the stored ones from 0, so 366 becomes yday 365 and
    // weekday 1 becomes 0, Sunday. Validation accepts this because 2000 is a leap year.
    ASSERT_EQ(sm_date_parse("n%+d/%4y %.d", "366/2000 1"), 0);
    EXPECT_EQ(sm_date_state()->yday, 365);
    EXPECT_EQ(sm_date_state()->wday, 0);
    EXPECT_EQ(sm_date_validate(), 0);
    // A failed parse keeps what it read.
    EXPECT_EQ(sm_date_parse("n%d/%m/%4y", "5/13"), -1);
    EXPECT_EQ(sm_date_state()->mday, 5);
    EXPECT_EQ(sm_date_state()->mon, 12);
    EXPECT_EQ(sm_date_state()->year, SM_DATE_YEAR_UNSET);
}

struct ValidCase {
    int year, month, day, weekday, yearday; // 0 / U where unset
    int result;
};

TEST(DateValidate, ChecksCalendarRules)
{
    // Fields that are present must agree with one another, and missing ones are not held against
    // the date. 29 February without a year passes. Yearday counts from 0, so 365 exists in 2000
    // but not in 2001, and 1 March 2000 is 31 + 29 = 60. 1 January 2000 is accepted with weekday 6
    // and refused with 5.
    const ValidCase cases[] = {
        {1900, 2, 29, U, U, -1}, {2000, 2, 29, U, U, 0},   {2004, 2, 29, U, U, 0},
        {2100, 2, 29, U, U, -1}, {1752, 6, 1, U, U, -1},   {1753, 1, 1, U, U, 0},
        {2001, 4, 31, U, U, -1}, {2001, 13, 1, U, U, -1},  {0, 2, 29, U, U, 0},
        {0, 0, 32, U, U, -1},    {2001, 0, 0, U, 365, -1}, {2000, 0, 0, U, 365, 0},
        {2000, 1, 1, 6, U, 0},   {2000, 1, 1, 5, U, -1},   {2000, 3, 1, U, 60, 0},
        {2000, 3, 1, U, 59, -1}, {0, 0, 0, 7, U, -1},      {2150, 12, 31, 4, U, 0},
    };
    for (const ValidCase &c : cases) {
        // Validation takes no argument and checks the shared state. Assigning the whole structure
        // keeps fields of the previous row from affecting this one.
        SmDateTime &v = *sm_date_state();
        v = SmDateTime{U, U, U, c.day ? c.day : U, c.month ? c.month - 1 : U,
                       c.year ? c.year - 1900 : SM_DATE_YEAR_UNSET, c.weekday, c.yearday, U};
        EXPECT_EQ(sm_date_validate(), c.result)
            << c.year << "-" << c.month << "-" << c.day << " wd " << c.weekday << " yd " << c.yearday;
    }
}

TEST(DateValidate, TimeLimits)
{
    // The error code names the field at fault: -12 for the hour, -13 for the minute and -14 for
    // the second. Unset fields pass, but another negative value such as -5 does not.
    const struct {
        int hour, minute, second, result;
    } cases[] = {{23, 59, 59, 0}, {24, 0, 0, -12}, {1, 60, 0, -13}, {1, 1, 60, -14}, {U, U, U, 0},
                 {-5, 0, 0, -12}};
    for (const auto &c : cases) {
        SmDateTime &v = *sm_date_state();
        v.hour = c.hour;
        v.min = c.minute;
        v.sec = c.second;
        EXPECT_EQ(sm_time_validate(), c.result) << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST(DayNumbers, KnownDaysAndOrder)
{
    SmDateTime first = make_date(1753, 1, 1);
    SmDateTime y2k = make_date(2000, 1, 1);
    EXPECT_EQ(sm_date_to_days(&first), 0);
    // From 1753 to 2000 there are 247 years of 365 days, 90155, plus 59 leap days, since 1800 and
    // 1900 have none: 90214.
    EXPECT_EQ(sm_date_to_days(&y2k), 90214);
    // Year and day of the year are enough; month and day of the month are unset here.
    SmDateTime by_yearday = {U, U, U, U, U, 100, U, 0, U};
    EXPECT_EQ(sm_date_to_days(&by_yearday), 90214);

    ASSERT_EQ(sm_days_to_date(0), 0);
    EXPECT_EQ(sm_date_state()->wday, 1); // Monday
    ASSERT_EQ(sm_days_to_date(90214), 0);
    EXPECT_EQ(sm_date_state()->wday, 6); // Saturday

    SmDateTime early = make_date(1850, 6, 1), mid = make_date(1900, 1, 1),
               late = make_date(2150, 1, 1), none = make_date(1700, 1, 1);
    // Only the order is checked, for dates before, at the start of and after the range 1900-2099.
    EXPECT_LT(sm_date_to_days(&early), sm_date_to_days(&mid));
    EXPECT_LT(sm_date_to_days(&mid), sm_date_to_days(&late));
    // Day 0 is a real date, so -1 is what reports that there is no day number: here for a year
    // before 1753, and below for a date with neither a day of the month nor a yearday.
    EXPECT_EQ(sm_date_to_days(&none), -1);
    SmDateTime no_day = make_date(2000, 1, 1);
    no_day.mday = U;
    EXPECT_EQ(sm_date_to_days(&no_day), -1);
    EXPECT_EQ(sm_days_to_date(-1), -1);
}

TEST(DayNumbers, EveryDayOfSixCenturiesRoundTrips)
{
    // 1753 to about 2300: day numbers and dates are exact inverses and every date is valid.
    long expected_next = 0;
    for (long day = 0; day < 200000; day++) {
        ASSERT_EQ(sm_days_to_date(day), 0);
        SmDateTime value = *sm_date_state();
        ASSERT_EQ(sm_date_validate(), 0) << day;
        // Clearing the yearday in the copy forces the way back through month and day. With it left
        // in, an error in the month arithmetic could go unseen.
        value.yday = U; // by month and day
        ASSERT_EQ(sm_date_to_days(&value), day);
        ASSERT_EQ(day, expected_next++);
    }
}

TEST(DayNumbers, LeapYearsAndAddingDays)
{
    const struct {
        int year, leap;
    } years[] = {{1900, 0}, {2000, 1}, {2004, 1}, {2100, 0}, {1600, 1}, {2001, 0}};
    for (const auto &y : years)
        EXPECT_EQ(sm_is_leap(y.year), y.leap) << y.year;

    // Adding days works on the shared state, so the reference both sets the start date and shows
    // the result. The steps build on one another: 28 February 2000 goes to the 29th with its time
    // kept, then to 1 March, and 366 days back from there is 1 March 1999 because the leap day
    // lies between.
    SmDateTime &v = *sm_date_state();
    v = make_date(2000, 2, 28, 12, 30);
    sm_date_add_days(1);
    EXPECT_STREQ(sm_date_format("n%4y-%0m-%0d %0h:%0M"), "2000-02-29 12:30");
    sm_date_add_days(1);
    EXPECT_STREQ(sm_date_format("n%4y-%0m-%0d %3d"), "2000-03-01 <8-50>");
    sm_date_add_days(-366);
    EXPECT_STREQ(sm_date_format("n%4y-%0m-%0d"), "1999-03-01");
    // Here the stored year passes from -1 to 0, so a negative year must not be taken for a missing
    // one.
    v = make_date(1899, 12, 31);
    sm_date_add_days(1);
    EXPECT_STREQ(sm_date_format("n%4y-%0m-%0d"), "1900-01-01");
    v.year = SM_DATE_YEAR_UNSET;
    sm_date_add_days(5);
    EXPECT_EQ(v.mday, 1); // nothing happens without a year
}

TEST(DateMidnight, ShownAs24WhenTheApplicationAsks)
{
    Restore restore;
    SmDateTime new_year = make_date(2001, 1, 1, 0, 0);
    EXPECT_STREQ(sm_udtime(&new_year, "n%0d.%0m.%4y %0h:%0M"), "01.01.2001 00:00");
    // With the switch on, midnight in a 24-hour format is shown as 24:00 of the day before, which
    // here also changes the month and year. The 12-hour format below keeps the real date and
    // prints 12.
    pr_qel7_set(PR_QEL7_NO_TIME_00_00_00, 1);
    EXPECT_STREQ(sm_udtime(&new_year, "n%0d.%0m.%4y %0h:%0M"), "31.12.2000 24:00");
    EXPECT_EQ(sm_date_state()->year, 101); // the value itself is unchanged
    EXPECT_EQ(sm_date_state()->hour, 0);
    EXPECT_STREQ(sm_udtime(&new_year, "y%0d.%0m.%4y %h"), "01.01.2001 12");

    // Parsing turns 24:00 into 00:00 of the next day, so the state holds 1 January 2001, while
    // formatting shows it as 24 of 31 December again.
    ASSERT_EQ(sm_date_parse("n%0d.%0m.%4y %0h:%0M", "31.12.2000 24:00"), 0);
    EXPECT_STREQ(sm_date_format("n%4y-%0m-%0d %0h"), "2000-12-31 24"); // shown the same way
    EXPECT_EQ(sm_date_state()->year, 101);
    EXPECT_EQ(sm_date_state()->mon, 0);
    EXPECT_EQ(sm_date_state()->mday, 1);
    EXPECT_EQ(sm_date_state()->hour, 0);
    // Only an exact 24:00 is carried over. 24:30 parses, but its hour is left out of range for
    // validation to refuse.
    ASSERT_EQ(sm_date_parse("n%0h:%0M", "24:30"), 0);
    EXPECT_EQ(sm_time_validate(), -12);
}

long long fixed_clock()
{
    return 1700000000LL; // 14 November 2023 UTC
}

TEST(DateNow, ReadsTheInstalledClockAsLocalTime)
{
    Restore restore;
    sm_date_set_clock(fixed_clock);
    // The expected text comes from the C library's own local time, so the test holds in any time
    // zone.
    std::time_t t = static_cast<std::time_t>(fixed_clock());
    std::tm local{};
    localtime_r(&t, &local);
    char expected[64];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
    EXPECT_STREQ(sm_sdtime("n%4y-%0m-%0d %0h:%0M:%0s"), expected);
    EXPECT_EQ(sm_date_state()->yday, local.tm_yday);
    EXPECT_EQ(sm_date_state()->wday, local.tm_wday);
    sm_date_set_clock(nullptr);
    sm_date_now();
    EXPECT_GE(sm_date_state()->year, 123);
}

TEST(DateTextCheck, ParsesValidatesAndNormalises)
{
    // The result tells the stage that failed, -1 for parsing and -2 for validation, and
    // system_edit picks which of two messages goes with it: an unreadable text gives SM_DATFRM or
    // SM_SYSDATE, an impossible date SM_DATINV or SM_DATCLR.
    const struct {
        const char *format, *text;
        int system_edit, result, message;
        const char *normalised;
    } cases[] = {
        {"n%0d/%0m/%4y", "5-3-01", 0, 0, 0, "05/03/2001"},
        {"n%0d/%0m/%4y", "x", 0, -1, SM_DATFRM, nullptr},
        {"n%0d/%0m/%4y", "x", 1, -1, SM_SYSDATE, nullptr},
        {"n%0d/%0m/%4y", "31/04/2001", 0, -2, SM_DATINV, nullptr},
        {"n%0d/%0m/%4y", "29/02/1900", 1, -2, SM_DATCLR, nullptr},
        {"n%0h:%0M", "25:00", 0, -2, SM_DATINV, nullptr},
    };
    for (const auto &c : cases) {
        char normalised[256] = "untouched";
        // Starts at a value no row expects, so the 0 of the successful row proves that the
        // function stored it.
        int message = -1;
        EXPECT_EQ(sm_date_text_check(c.format, c.text, c.system_edit, normalised, &message),
                  c.result)
            << c.text;
        EXPECT_EQ(message, c.message) << c.text;
        if (c.normalised) {
            EXPECT_STREQ(normalised, c.normalised);
        }
    }
}

TEST(DateNames, ReadableFormBothWays)
{
    char names[SM_DATE_NAMES_SIZE];
    // Tokens become message texts, the doubled percent sign becomes a single one, and the unknown
    // %q disappears.
    ASSERT_EQ(sm_date_fmt_to_names("%4y-%0m-%0d %q%% %*m", names), 0);
    EXPECT_STREQ(names, "<8-414>-<8-417>-<8-419> % <8-431>");

    char format[SM_DATE_FMT_SIZE];
    // The way back has to double the percent sign again, or it would start a token.
    ASSERT_EQ(sm_date_names_to_fmt(names, format), 0);
    EXPECT_STREQ(format, "%4y-%0m-%0d %% %*m");
    // Named formats are never read back from their names.
    ASSERT_EQ(sm_date_names_to_fmt("<8-432>.<8-442>", format), 0);
    EXPECT_STREQ(format, "<8-432>.%.d");

    // Each of the 200 percent signs needs two characters, 400 in all. The result reports -2 and
    // keeps 250 characters, which is 125 whole pairs.
    std::string percents(200, '%');
    EXPECT_EQ(sm_date_names_to_fmt(percents.c_str(), format), -2);
    EXPECT_EQ(std::string(format), std::string(250, '%'));
}

} // namespace
