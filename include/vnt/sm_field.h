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


#ifdef __cplusplus
}
#endif

#endif
