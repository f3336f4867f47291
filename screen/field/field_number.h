// Numbers in fields: the digit rule, double values, the number formatter, amount formats
// (the CURRED edit) and stripping them again.
#pragma once

#include "screen/field/field_ref.h"

// Amount format: the 16 data bytes of a CURRED edit, 0-based here.
enum {
    AMT_SELECTOR = 0, AMT_FILL = 1, AMT_LEFT = 2, AMT_ZERO_EMPTY = 3, AMT_FORMAT_EMPTY = 4,
    AMT_ROUNDING = 5, AMT_DECIMAL = 6, AMT_MIN = 7, AMT_MAX = 8, AMT_SEPARATOR = 9,
    AMT_POSITION = 10, AMT_CURRENCY = 11, AMT_SIZE = 17,
};

long int_from_digits(const char *text);
double parse_number(const char **cursor);
char *format_number(double value, const char *format, int places, int places_from_type,
                    const unsigned char *amount);
char *amt_apply(char *text, const unsigned char *amount, const FieldRef *ref);
int amt_format_defaults(unsigned char *amount);
int amt_decimal_char(const unsigned char *amount);
char *strip_amount(char *text, const unsigned char *amount);
// The field's amount format (a zero-padded copy in `out`), null when it has none.
const unsigned char *fref_amount_format(const FieldRef *ref, unsigned char out[AMT_SIZE]);
char *fref_strip_amount(FieldRef *ref, char *text, const unsigned char *amount);
int fref_put_double(FieldRef *ref, double value, const char *format);
int fref_put_int(FieldRef *ref, long value);
double fref_dblval(const FieldRef *ref);
long fref_intval(const FieldRef *ref);
int fref_amt_format(FieldRef *ref, const char *text);
// The C library's decimal point, found once by formatting 1.0.
int conversion_decimal_point(void);
