// Shared inside the date module: the token table and the helpers the formatter, the parser
// and the calendar routines have in common.
#ifndef VNT_FOUNDATION_UTIL_DATE_INTERNAL_H
#define VNT_FOUNDATION_UTIL_DATE_INTERNAL_H

#include <string>

#include "vnt/sm_date.h"

namespace vnt_date {

// Token numbers, in the order of the format language's table.
enum Token {
    kYear4 = 0, kYear2, kMonth, kMonth0, kDay, kDay0, kHour, kHour0, kMinute, kMinute0,
    kSecond, kSecond0, kYearDay, kAmPm, kDayNameShort, kDayNameLong, kMonthNameShort,
    kMonthNameLong, kNamed0, kNamed9 = kNamed0 + 9, kWeekDay
};

// Token names (the text after "%"), null-terminated; index = token number.
extern const char *const kTokenNames[SM_DTOK_COUNT + 1];

// One piece of an expanded format: a literal character, or a token number.
struct FormatPiece {
    bool literal;
    char character; // the literal
    int token;      // the token number
};

// An expanded format holds at most 255 characters, so at most 255 pieces.
constexpr int kMaxPieces = 255;

// Expands the format (without clock flag) and cuts it into pieces; answers their count.
// Finishes its own tokenising walk before returning, so callers may then fetch messages
// (which use the scratch ring) without losing the format.
int split_format(const char *format, FormatPiece *pieces);

// Day number of 31 December of the year before year offset a (years since 1900).
long long days_before_year(long long year_offset);
// Day number of a date, or -1 for month out of range. No range check on the result.
long long day_number_of(long long year_offset, int month, int mday);
// Days in the year before the first of the month (month 0-11).
int days_before_month(int month, bool leap);
// Whether the year offset (years since 1900) is a leap year.
bool leap_offset(long long year_offset);

// The no_time_00_00_00 switch of the application.
bool midnight_is_24(void);

// The text of a message, copied out of the scratch ring.
std::string message_text(int number);

} // namespace vnt_date

#endif
