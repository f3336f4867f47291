// Shared inside the date module: the token table, the split form of formats and the helpers
// the formatter, the parser and the calendar routines have in common.
#ifndef VNT_FOUNDATION_UTIL_DATE_INTERNAL_H
#define VNT_FOUNDATION_UTIL_DATE_INTERNAL_H

#include <cstddef>
#include <string>

#include "vnt/sm_date.h"
#include "vnt/sm_memory.h"

namespace vnt_date {

// Token numbers, in the order of the format language's table.
enum Token {
    kYear4 = 0, kYear2, kMonth, kMonth0, kDay, kDay0, kHour, kHour0, kMinute, kMinute0,
    kSecond, kSecond0, kYearDay, kAmPm, kDayNameShort, kDayNameLong, kMonthNameShort,
    kMonthNameLong, kNamed0, kNamed9 = kNamed0 + 9, kWeekDay
};

// Token names (the text after "%"), null-terminated; index = token number.
extern const char *const kTokenNames[SM_DTOK_COUNT + 1];

// The token number of the text after a "%" (length characters, the letter last); -1 when the
// language has no such token. Decided by the characters themselves, not by a table search.
int token_number(const char *text, int length);

// One step of the tokeniser over a text, its position held by the caller: answers the literal
// character (length 0) or the token's text after the "%" (its length out), or null at the end.
const char *next_piece(const char *&position, int *length);

// Expands a format (without clock flag) into out (SM_SCRATCH_SIZE bytes): literals and "%%"
// unchanged, known tokens unchanged, %0f-%9f replaced by their messages' texts, unknown tokens
// dropped, at most 255 characters. Each named format used is reported to the visitor with its
// digit and text, so that a cache can tell later whether the expansion still holds.
struct NamedFormatVisitor {
    virtual void named(int digit, const char *text) = 0;
};
void expand_format(const char *format, char *out, NamedFormatVisitor *visitor);

// One piece of a split format: a literal character, or a token number.
constexpr unsigned char kLiteralPiece = 0xff;
struct FormatPiece {
    unsigned char token; // kLiteralPiece for a literal
    char character;      // the literal
};

// An expanded format holds at most 255 characters, so at most 255 pieces.
constexpr int kMaxPieces = 255;

// A format cut into pieces, ready to walk.
struct SplitFormat {
    int count;
    int last_field; // the last piece a parse reads a field for, -1 when none
    FormatPiece pieces[kMaxPieces];
};

// The split form of a format (without clock flag). Recent formats are kept split, so a
// format used again is neither expanded nor tokenised; the answer is valid until the next
// call. spare receives the split when the format is not kept (too long, a nested call).
// Finishes any message look-ups of its own before it answers, so callers may then fetch
// messages (which use the scratch ring) without losing the format.
class SplitLease;
const SplitFormat &split_format(const char *format, SplitFormat &spare, SplitLease &lease);

// Held while a split format from the cache is walked: a nested format or parse (from a
// message hook, say) then splits into its own spare instead of replacing the one in use.
extern int split_lease_depth;
class SplitLease {
public:
    SplitLease() : outermost_(split_lease_depth++ == 0) {}
    ~SplitLease() { split_lease_depth--; }
    SplitLease(const SplitLease &) = delete;
    SplitLease &operator=(const SplitLease &) = delete;
    bool outermost() const { return outermost_; }

private:
    bool outermost_;
};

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
