/* Field data of the current screen: field numbers, reading and writing field text, numbers and
 * amounts, and the field inquiries.
 *
 * Every function names its field in one of five ways: a field number n (plain), a number and
 * an occurrence (o_), a reference text (n_: a name with optional subscript and qualifiers, "#5",
 * an @-variable), a reference text and an on-screen element (e_), or a reference text and an
 * occurrence (i_). Element and occurrence 0 mean the default. A field that cannot be resolved
 * gives the family's failure value. */
#ifndef VNT_SM_FIELD_H
#define VNT_SM_FIELD_H

#ifdef __cplusplus
extern "C" {
#endif

/* Field numbers; 0 when there is no such field. */
int sm_n_fldno(const char *name);
int sm_e_fldno(const char *name, int element);
int sm_i_fldno(const char *name, int occurrence);
int sm_o_fldno(int field_no, int occurrence);
int sm_base_fldno(int field_no);

/* Field text. Readers copy the text trimmed by the field's justification and answer its
 * length, -1 when there is no such field; the buffer holds the data length plus one. The fptr
 * family answers the text in a scratch buffer (valid for ten further scratch uses), null when
 * there is no such field. Writers answer 0 (changed or not), -1 on failure; an empty text
 * clears the field to blanks, its null text or the current date and time. */
int sm_getfield(char *buffer, int field_no);
int sm_o_getfield(char *buffer, int field_no, int occurrence);
int sm_n_getfield(char *buffer, const char *name);
int sm_e_getfield(char *buffer, const char *name, int element);
int sm_i_getfield(char *buffer, const char *name, int occurrence);
char *sm_fptr(int field_no);
char *sm_o_fptr(int field_no, int occurrence);
char *sm_n_fptr(const char *name);
char *sm_e_fptr(const char *name, int element);
char *sm_i_fptr(const char *name, int occurrence);
int sm_putfield(int field_no, const char *text);
int sm_o_putfield(int field_no, int occurrence, const char *text);
int sm_n_putfield(const char *name, const char *text);
int sm_e_putfield(const char *name, int element, const char *text);
int sm_i_putfield(const char *name, int occurrence, const char *text);
/* Field number of the current element; 0 without one. */
int sm_getcurno(void);

/* Numbers. intval/lngval read every digit of the text in order and skip everything else; a
 * "-" anywhere makes the value negative; a value too large wraps modulo the width of an
 * unsigned long. dblval strips the field's amount format first. 0 when there is no such field.
 * Writers answer 0, -1 on failure, -2 when the amount format could not be applied (the plain
 * number was written). A dtofield format other than one floating conversion ("%10.2f", or the
 * runtime's own "%t" form) counts as no format. */
int sm_intval(int field_no);
int sm_o_intval(int field_no, int occurrence);
int sm_n_intval(const char *name);
int sm_e_intval(const char *name, int element);
int sm_i_intval(const char *name, int occurrence);
long sm_lngval(int field_no);
long sm_o_lngval(int field_no, int occurrence);
long sm_n_lngval(const char *name);
long sm_e_lngval(const char *name, int element);
long sm_i_lngval(const char *name, int occurrence);
double sm_dblval(int field_no);
double sm_o_dblval(int field_no, int occurrence);
double sm_n_dblval(const char *name);
double sm_e_dblval(const char *name, int element);
double sm_i_dblval(const char *name, int occurrence);
int sm_itofield(int field_no, int value);
int sm_o_itofield(int field_no, int occurrence, int value);
int sm_n_itofield(const char *name, int value);
int sm_e_itofield(const char *name, int element, int value);
int sm_i_itofield(const char *name, int occurrence, int value);
int sm_ltofield(int field_no, long value);
int sm_o_ltofield(int field_no, int occurrence, long value);
int sm_n_ltofield(const char *name, long value);
int sm_e_ltofield(const char *name, int element, long value);
int sm_i_ltofield(const char *name, int occurrence, long value);
int sm_dtofield(int field_no, double value, const char *format);
int sm_o_dtofield(int field_no, int occurrence, double value, const char *format);
int sm_n_dtofield(const char *name, double value, const char *format);
int sm_e_dtofield(const char *name, int element, double value, const char *format);
int sm_i_dtofield(const char *name, int occurrence, double value, const char *format);
int sm_amt_format(int field_no, const char *text);
int sm_o_amt_format(int field_no, int occurrence, const char *text);
int sm_n_amt_format(const char *name, const char *text);
int sm_e_amt_format(const char *name, int element, const char *text);
int sm_i_amt_format(const char *name, int occurrence, const char *text);
/* The plain number text of a text (changed in place) or, for a null text, of the field's own
 * text in a scratch buffer; null when no text is given and there is no such field. */
char *sm_strip_amt_ptr(int field_no, char *text);
char *sm_o_strip_amt_ptr(int field_no, int occurrence, char *text);
char *sm_n_strip_amt_ptr(const char *name, char *text);
char *sm_e_strip_amt_ptr(const char *name, int element, char *text);
char *sm_i_strip_amt_ptr(const char *name, int occurrence, char *text);

/* Inquiries. length: the data length (0 when there is no such field); dlength: the length of
 * the text as read (-1); ftype: the type code and flags, the decimal places into the cell;
 * null: 1 when the field holds its null text (-1 when there is no such field); is_yes/is_no:
 * 1 when the first character is the yes or no letter in either case. */
int sm_length(int field_no);
int sm_n_length(const char *name);
int sm_dlength(int field_no);
int sm_o_dlength(int field_no, int occurrence);
int sm_n_dlength(const char *name);
int sm_e_dlength(const char *name, int element);
int sm_i_dlength(const char *name, int occurrence);
int sm_ftype(int field_no, int *decimals);
int sm_n_ftype(const char *name, int *decimals);
int sm_null(int field_no);
int sm_o_null(int field_no, int occurrence);
int sm_n_null(const char *name);
int sm_e_null(const char *name, int element);
int sm_i_null(const char *name, int occurrence);
int sm_is_yes(int field_no);
int sm_o_is_yes(int field_no, int occurrence);
int sm_n_is_yes(const char *name);
int sm_e_is_yes(const char *name, int element);
int sm_i_is_yes(const char *name, int occurrence);
int sm_is_no(int field_no);
int sm_o_is_no(int field_no, int occurrence);
int sm_n_is_no(const char *name);
int sm_e_is_no(const char *name, int element);
int sm_i_is_no(const char *name, int occurrence);
/* The occurrence the current element shows; 0 without one. */
int sm_occur_no(void);
/* Shifts a shifting field's text; the columns actually shifted, 0 when it does not shift. */
int sm_oshift(int field_no, int amount);
int sm_n_oshift(const char *name, int amount);
int sm_t_shift(int field_no);

/* The date/time check of a field occurrence by a date/time format: 0 with the text written
 * back normalised, -1 when it does not parse, -2 when the date or time is invalid (the message
 * is shown quietly, with the cursor on the occurrence). */
int sm_date_field_check(const char *text, int field_no, int occurrence, const char *format);

/* The cursor's offset in the current field from the field's first column (display offset), and
 * that plus the field's shift offset; -1 without a current field. */
int sm_disp_off(void);
int sm_sh_off(void);

/* Arrays. size_of_array: on-screen elements (for variables their maximum), 0 when there is no
 * such field; max_occur: the maximum occurrences, 0 when none; num_occurs: the last occurrence
 * in use, -1 when none. clear_array clears every occurrence (the 1clear forms without the
 * synchronised partners): 0, -1 refused, -2 when the scrolling store fails. ioccur/doccur insert
 * blank occurrences before k or delete from k, cut to the array's room: the number done, -1 on
 * failure. copyarray copies the source's occurrences in use and clears the rest: 0 or -1. */
int sm_size_of_array(int field_no);
int sm_n_size_of_array(const char *name);
int sm_max_occur(int field_no);
int sm_n_max_occur(const char *name);
int sm_num_occurs(int field_no);
int sm_n_num_occurs(const char *name);
int sm_clear_array(int field_no);
int sm_n_clear_array(const char *name);
int sm_1clear_array(int field_no);
int sm_n_1clear_array(const char *name);
int sm_o_ioccur(int field_no, int occurrence, int count);
int sm_i_ioccur(const char *name, int occurrence, int count);
int sm_o_doccur(int field_no, int occurrence, int count);
int sm_i_doccur(const char *name, int occurrence, int count);
int sm_copyarray(int destination, int source);
int sm_n_copyarray(const char *destination, const char *source);

/* Word-wrapped fields: the running text of a word-wrapped array. Reads copy at most size - 1
 * characters and a NUL from the start of occurrence k (or a character offset; negative: the
 * start) and answer the number read, 0 for a field that is not word-wrapped. pwrap clears the
 * array and writes the text without trailing blanks (sm_pwrap: 0 when something was written,
 * else -1; sm_n_pwrap: the number written); o_/i_pwrap write at occurrence k without clearing.
 * ww_write replaces the text at an offset; the number kept (text past the array's lines is cut
 * off). ww_length: the text's length, -1 for a field that is not word-wrapped. */
int sm_gwrap(char *buffer, int field_no, int size);
int sm_o_gwrap(char *buffer, int field_no, int occurrence, int size);
int sm_n_gwrap(char *buffer, const char *name, int size);
int sm_i_gwrap(char *buffer, const char *name, int occurrence, int size);
int sm_ww_read(int field_no, char *buffer, int size, int offset);
int sm_n_ww_read(const char *name, char *buffer, int size, int offset);
int sm_pwrap(int field_no, const char *text);
int sm_n_pwrap(const char *name, const char *text);
int sm_o_pwrap(int field_no, int occurrence, const char *text);
int sm_i_pwrap(const char *name, int occurrence, const char *text);
int sm_ww_write(int field_no, const char *text, int offset);
int sm_n_ww_write(const char *name, const char *text, int offset);
int sm_ww_length(int field_no);
int sm_n_ww_length(const char *name);

#ifdef __cplusplus
}
#endif

#endif
