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

#ifdef __cplusplus
}
#endif

#endif
