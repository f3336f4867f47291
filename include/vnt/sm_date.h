/* Date and time: the broken-down value, the %-token format language, parsing, formatting,
 * validation, day numbers and the readable (display-name) form of formats.
 *
 * The module keeps one current value (sm_date_state). Parsing writes it, formatting reads it,
 * sm_sdtime and sm_udtime load it first. Texts answered in scratch buffers stay valid for ten
 * further sm_scratch_buf uses. Single thread: one format or parse finishes before another. */
#ifndef VNT_SM_DATE_H
#define VNT_SM_DATE_H

#ifdef __cplusplus
extern "C" {
#endif

/* A broken-down date/time in the C library's calendar-time order. */
typedef struct SmDateTime {
    int sec;   /* 0-59 */
    int min;   /* 0-59 */
    int hour;  /* 0-23 (24 only around midnight, see no_time_00_00_00) */
    int mday;  /* 1-31 */
    int mon;   /* 0-11 */
    int year;  /* years since 1900 */
    int wday;  /* 0 Sunday - 6 Saturday */
    int yday;  /* 0-365 */
    int isdst; /* daylight-saving flag */
} SmDateTime;

/* Value of a field that is unset; the year holds its own unset value. */
#define SM_DATE_UNSET (-2)
#define SM_DATE_YEAR_UNSET (-2000)

/* Messages read by the date module (class 8). */
#define SM_SYSDATE 32807 /* bad format, field with the system date/time edit */
#define SM_DATFRM 32808  /* bad format */
#define SM_DATCLR 32809  /* invalid date/time, field with the system date/time edit */
#define SM_DATINV 32810  /* invalid date/time */
#define SM_DAYA1 32815   /* abbreviated day names, Sunday first: SM_DAYA1 + day of week */
#define SM_DAYA7 32821
#define SM_DAYL1 32822   /* full day names, Sunday first */
#define SM_DAYL7 32828
#define SM_MONA1 32939   /* abbreviated month names, January first: SM_MONA1 + month */
#define SM_MONA12 32950
#define SM_MONL1 32951   /* full month names */
#define SM_MONL12 32962
#define SM_AM 32963
#define SM_PM 32964
#define SM_0DEF_DTIME 32965 /* named formats %0f-%9f: SM_0DEF_DTIME + digit */
#define SM_9DEF_DTIME 32974
#define FM_YR4 33182 /* display names of the tokens for the readable form: FM_YR4 + token */
#define FM_DAY 33210

/* Token numbers of the format language. */
#define SM_DTOK_COUNT 29

/* Output sizes of the readable-form translations (terminating NUL included). */
#define SM_DATE_NAMES_SIZE 256
#define SM_DATE_FMT_SIZE 251

/* The module's current value. */
SmDateTime *sm_date_state(void);

/* Tokeniser and format expansion. */
const char *sm_fmt_token(const char *text, int *length);
int sm_token_index(const char *const *names, const char *text, int length);
char *sm_date_fmt_expand(const char *format);

/* Whether a field's date/time format reads and prints: a clock flag ("y" or "n") first, then
 * literals and tokens of the language, at least one token. 0 when it does, else one of the
 * codes below, with *position (when given) the offset in the format of the piece at fault. */
#define SM_DATE_FMT_BAD_CLOCK 1 /* the first character is neither "y" nor "n" */
#define SM_DATE_FMT_BAD_TOKEN 2 /* a "%" not followed by a token of the language */
#define SM_DATE_FMT_NO_TOKEN 3  /* nothing but literal text */
int sm_date_fmt_check(const char *format, int *position);

/* Formatting: the format's first character is the clock flag ("y" 12-hour). */
char *sm_date_format(const char *format);
char *sm_sdtime(const char *format);
char *sm_udtime(const SmDateTime *value, const char *format);

/* Parsing and validation of the current value. */
int sm_date_parse(const char *format, const char *text);
int sm_date_validate(void);
int sm_time_validate(void);
int sm_time_is_midnight(void);

/* The check that a date/time field runs on its text: parse, validate and normalise.
 * Answers 0 with the text written back by the same format into normalised (at least 256
 * bytes), -1 when the text does not parse, -2 when the date or time is invalid; for the
 * failures *message receives the number of the message to show quietly (SM_DATFRM/SM_DATINV,
 * or SM_SYSDATE/SM_DATCLR when system_edit is set). The field-level check (cursor placement,
 * the message, writing the field back) is built on this by the field text layer. */
int sm_date_text_check(const char *format, const char *text, int system_edit, char *normalised,
                       int *message);

/* Day numbers: days since 1 January 1753 (day 0). */
long sm_date_to_days(const SmDateTime *value);
int sm_days_to_date(long day_number);
void sm_date_add_days(long n);
int sm_is_leap(int year);

/* The current local time. The clock answers calendar seconds (as time() does); tests install
 * their own. A null clock puts back the C library's. Answers the previous clock. */
typedef long long (*SmDateClock)(void);
SmDateClock sm_date_set_clock(SmDateClock clock);
void sm_date_now(void);
/* The clock's reading in calendar seconds. */
long long sm_date_clock_seconds(void);

/* The readable form of formats. The display names are read from the messages once; the message
 * files call sm_date_names_reset when their texts change, so the next use reads them again. */
int sm_date_names_load(void);
void sm_date_names_reset(void);
int sm_date_fmt_to_names(const char *format, char *output);
int sm_date_names_to_fmt(const char *text, char *output);

#ifdef __cplusplus
}
#endif

#endif
