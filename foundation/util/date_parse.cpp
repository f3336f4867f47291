// Parsing date/time text into the date module's current value, and validating it.
//
// Parsing is lenient about separators: a literal of the format is not compared with the
// input, it only requires that at least one input character lies between two fields. Numbers
// are read as one or two digits (three for the day of year); two-digit years fall on either
// side of the century break (behaviour option DA_CENTBREAK). Names are compared with the
// message file's words without regard to case. Unset fields hold SM_DATE_UNSET (the year
// SM_DATE_YEAR_UNSET); a failed parse leaves the value as far as it got.
#include <cstring>

#include "foundation/util/date_internal.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

using namespace vnt_date;

namespace {

constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

enum AmPm { kNoWord, kAm, kPm };

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return sm_isalpha(static_cast<unsigned char>(c)) != 0;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_numeric_token(int token)
{
    return (token >= kYear4 && token <= kYearDay) || token == kWeekDay;
}

// Moves the cursor to the next character that fits; false at the end of the input or when
// a separator was required and none was skipped.
template <typename Fits>
bool skip_to(const char *&cursor, bool separator_required, Fits fits)
{
    const char *start = cursor;
    while (*cursor && !fits(*cursor))
        cursor++;
    if (!*cursor)
        return false;
    return !(separator_required && cursor == start);
}

// Reads a numeric field; false when the input does not fit.
bool read_number(const char *&cursor, int token, bool last_piece, SmDateTime &value)
{
    int digits = 0;
    int number = 0;
    int most = token == kYearDay ? 3 : 2;
    while (digits < most && is_digit(*cursor)) {
        number = number * 10 + (*cursor - '0');
        cursor++;
        digits++;
    }
    switch (token) {
    case kYear4:
    case kYear2: {
        if (digits < 2)
            return false;
        long long year;
        if ((token == kYear4 || last_piece) && is_digit(cursor[0])) {
            if (!is_digit(cursor[1]))
                return false; // three digits are no year
            year = number * 100 + (cursor[0] - '0') * 10 + (cursor[1] - '0');
            cursor += 2;
        } else {
            int century_break = sm_option(DA_CENTBREAK, SM_OPTION_QUERY);
            year = (number < century_break ? 2000 : 1900) + number;
        }
        value.year = static_cast<int>(year - 1900);
        return true;
    }
    case kMonth:
    case kMonth0: value.mon = number - 1; return true;
    case kDay:
    case kDay0: value.mday = number; return true;
    case kHour:
    case kHour0: value.hour = number; return true;
    case kMinute:
    case kMinute0: value.min = number; return true;
    case kSecond:
    case kSecond0: value.sec = number; return true;
    case kYearDay: value.yday = number - 1; return true;
    case kWeekDay: value.wday = number - 1; return true;
    default: return true;
    }
}

// Tries the words of the messages highest down to lowest against the start of the input;
// answers the first match's distance from lowest (its length out), or -1.
int match_word(const char *cursor, int highest, int lowest, int *length)
{
    for (int number = highest; number >= lowest; number--) {
        // Used at once: the word may sit in the scratch ring.
        const char *word = sm_msg_get(number);
        if (!word || !*word)
            continue; // an empty word would match anything
        int word_length = static_cast<int>(std::strlen(word));
        if (sm_nistrcmp(cursor, word, word_length) == 0) {
            *length = word_length;
            return number - lowest;
        }
    }
    return -1;
}

bool read_name(const char *&cursor, int token, bool separator_required, SmDateTime &value,
               AmPm &am_pm)
{
    if (!skip_to(cursor, separator_required, is_letter))
        return false;
    for (;;) {
        int length = 0;
        int index;
        if (token == kAmPm) {
            index = match_word(cursor, SM_PM, SM_AM, &length);
            if (index >= 0)
                am_pm = index == 1 ? kPm : kAm;
        } else if (token == kDayNameShort || token == kDayNameLong) {
            index = match_word(cursor, SM_DAYL7, SM_DAYA1, &length);
            if (index >= 0)
                value.wday = index % 7;
        } else {
            index = match_word(cursor, SM_MONL12, SM_MONA1, &length);
            if (index >= 0)
                value.mon = index % 12;
        }
        if (index >= 0) {
            cursor += length;
            return true;
        }
        cursor++;
        if (!skip_to(cursor, false, is_letter))
            return false;
    }
}

void set_unset(SmDateTime &value)
{
    value = SmDateTime{SM_DATE_UNSET, SM_DATE_UNSET, SM_DATE_UNSET, SM_DATE_UNSET, SM_DATE_UNSET,
                       SM_DATE_YEAR_UNSET, SM_DATE_UNSET, SM_DATE_UNSET, SM_DATE_UNSET};
}

} // namespace

extern "C" int sm_date_parse(const char *format, const char *text)
{
    SmDateTime &value = *sm_date_state();
    set_unset(value);
    if (!format || !text)
        return -1;
    bool twelve_hour = false;
    if (format[0] == 'y') {
        twelve_hour = true;
        format++;
    } else if (format[0] == 'n') {
        format++;
    }

    SplitLease lease;
    SplitFormat spare;
    const SplitFormat &split = split_format(format, spare, lease);
    const FormatPiece *pieces = split.pieces;
    const int count = split.count;
    const int last_token = split.last_field;

    const char *cursor = text;
    bool separator_required = false;
    AmPm am_pm = kNoWord;
    for (int i = 0; i <= last_token; i++) {
        const FormatPiece &piece = pieces[i];
        if (piece.token == kLiteralPiece) {
            separator_required = true;
            continue;
        }
        if (is_numeric_token(piece.token)) {
            if (!skip_to(cursor, separator_required, is_digit))
                return -1;
            if (!read_number(cursor, piece.token, i == count - 1, value))
                return -1;
        } else if (piece.token >= kAmPm && piece.token <= kMonthNameLong) {
            if (!read_name(cursor, piece.token, separator_required, value, am_pm))
                return -1;
        } else {
            continue; // a named-format token inside a named format's text reads nothing
        }
        separator_required = false;
    }
    // Literals after the last field may stand in the input as written, so that a format
    // ending in text ("%h h") reads back what it writes. Then only white space may remain.
    for (int i = last_token + 1; i < count; i++)
        if (pieces[i].token == kLiteralPiece && *cursor == pieces[i].character)
            cursor++;
    while (is_space(*cursor))
        cursor++;
    if (*cursor)
        return -1;

    if (twelve_hour && value.hour != SM_DATE_UNSET) {
        if (value.hour == 12 && am_pm != kPm)
            value.hour = 0;
        else if (am_pm == kPm && value.hour != 12)
            value.hour += 12;
    }
    if (value.hour == 24 && midnight_is_24() && sm_time_is_midnight()) {
        value.hour = 0;
        sm_date_add_days(1);
    }
    return 0;
}

extern "C" int sm_date_validate(void)
{
    const SmDateTime &value = *sm_date_state();
    bool has_year = value.year != SM_DATE_YEAR_UNSET;
    bool has_month = value.mon != SM_DATE_UNSET;
    bool has_day = value.mday != SM_DATE_UNSET;
    bool has_weekday = value.wday != SM_DATE_UNSET;
    bool has_yearday = value.yday != SM_DATE_UNSET;

    if (has_year && value.year + 1900LL <= 1752)
        return -1;
    if (has_month && (value.mon < 0 || value.mon > 11))
        return -1;
    if (has_day && (value.mday < 1 || value.mday > (has_month ? kMonthDays[value.mon] : 31)))
        return -1;
    if (has_weekday && (value.wday < 0 || value.wday > 6))
        return -1;
    if (has_yearday && (value.yday < 0 || value.yday > 365))
        return -1;
    if (!has_year)
        return 0;

    bool leap = leap_offset(value.year);
    if (!leap && ((has_month && has_day && value.mon == 1 && value.mday == 29) ||
                  (has_yearday && value.yday == 365)))
        return -1;
    if (has_month && has_day) {
        long long days = day_number_of(value.year, value.mon, value.mday);
        if (has_weekday && value.wday != (days + 1) % 7)
            return -1;
        if (has_yearday && value.yday != days_before_month(value.mon, leap) + value.mday - 1)
            return -1;
    }
    return 0;
}

extern "C" int sm_date_text_check(const char *format, const char *text, int system_edit,
                                  char *normalised, int *message)
{
    int unused = 0;
    if (!message)
        message = &unused;
    if (sm_date_parse(format, text) != 0) {
        *message = system_edit ? SM_SYSDATE : SM_DATFRM;
        return -1;
    }
    if (sm_date_validate() != 0 || sm_time_validate() != 0) {
        *message = system_edit ? SM_DATCLR : SM_DATINV;
        return -2;
    }
    *message = 0;
    if (normalised) {
        const char *formatted = sm_date_format(format);
        std::strncpy(normalised, formatted, SM_SCRATCH_SIZE - 1);
        normalised[SM_SCRATCH_SIZE - 1] = '\0';
    }
    return 0;
}
