/* Field rules: the attribute bits of fields and occurrences, protection and display attributes,
 * field, group and screen validation, check digits, and the selections of groups.
 *
 * Fields are named as in sm_field.h: plain (field number), o_ (number and occurrence), n_
 * (reference text), e_ (text and on-screen element), i_ (text and occurrence). */
#ifndef VNT_SM_RULES_H
#define VNT_SM_RULES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Attribute bits by number (the bit argument of the bitop family). Scripts know them as
 * N_ALL, N_DIGIT, ...; here they carry the prefix SM_NBIT_ because the scrolling stores'
 * header gives some of those names to occurrence-flag masks. */
#define SM_NBIT_ALL 0
#define SM_NBIT_DIGIT 1
#define SM_NBIT_YES_NO 2
#define SM_NBIT_ALPHA 3
#define SM_NBIT_NUMERIC 4
#define SM_NBIT_ALPHNUM 5
#define SM_NBIT_FCMASK 6
#define SM_NBIT_RTJUST 7
#define SM_NBIT_REQD 8
#define SM_NBIT_VALIDED 9
#define SM_NBIT_MDT 10
#define SM_NBIT_CLRINP 11
#define SM_NBIT_MENU 12
#define SM_NBIT_UPPER 13
#define SM_NBIT_LOWER 14
#define SM_NBIT_FILLED 16
#define SM_NBIT_NOTAB 17
#define SM_NBIT_WRAP 18
#define SM_NBIT_ADDLEDS 19
#define SM_NBIT_EPROTECT 20
#define SM_NBIT_TPROTECT 21
#define SM_NBIT_CPROTECT 22
#define SM_NBIT_VPROTECT 23
#define SM_NBIT_ALLPROTECT 24
#define SM_NBIT_SELECTED 25
#define SM_NBIT_OPROTECT 26
#define SM_NBIT_USRFLAG 27
#define SM_NBIT_EDMASK 28

/* Operations; BIT_TST may be added to the others and alone only tests. */
#define BIT_CLR 1
#define BIT_SET 2
#define BIT_TOGL 3
#define BIT_TST 4

/* Validation flags handed to field and group functions: a reason in bits 0-2, then marks. */
#define K_NORMAL 0
#define K_BACKTAB 1
#define K_ARROW 2
#define K_SVAL 3
#define K_USER 4
#define K_OTHER 5
#define K_INSDEL 6
#define K_KEYS 7
#define K_EXIT 16
/* 32 and 64 carry the occurrence's validated and modified marks. */
#define K_ENTRY 128
#define K_EXPOSE 256
#define K_EXTEND 512
#define K_EXTEND_LAST 1024
#define K_WEBPOST 2048

/* Messages of validation, masks and typed characters. */
#define SM_MUSTFILL 32791
#define SM_AFOVRFLW 32792
#define SM_TOO_FEW_DIGITS 32793
#define SM_CKDIGIT 32794
#define SM_RX1 32854
#define SM_RX2 32855
#define SM_RX3 32856
#define SM_DIG_ERR 32999
#define SM_YN_ERR 33000
#define SM_LET_ERR 33001
#define SM_NUM_ERR 33002
#define SM_ANUM_ERR 33003
#define SM_REXP_ERR 33004
#define SM_POSN_ERR 33005
/* Characters typed together (a paste) that the field refused, after the last of them: "%s" takes
 * their count. */
#define SM_TYPED_LEFT_OUT 33600
/* A character typed into a field protected from entry (with CHAR_VAL_OPT on). */
#define SM_NO_ENTRY_ERR 33601
/* A row (occurrence) that cannot be added: the array holds its maximum; "%s" takes it. */
#define SM_NO_ROOM_FOR_ROW 33610
/* A word-wrapped text that would need more lines than it may hold; "%s" takes that number. */
#define SM_WRAP_FULL 33611

/* Bit operations: the bit's previous state (0 or 1); -1 bad field or refused selection; -2 bit
 * number above 28; -3 bit not available here, read-only, or a refused class change. The array
 * forms answer 1 only when every occurrence visited had the bit, else 0 (-1 when the first
 * step fails). */
int sm_bitop(int field_no, int operation, int bit);
int sm_o_bitop(int field_no, int occurrence, int operation, int bit);
int sm_n_bitop(const char *name, int operation, int bit);
int sm_e_bitop(const char *name, int element, int operation, int bit);
int sm_i_bitop(const char *name, int occurrence, int operation, int bit);
int sm_a_bitop(const char *name, int operation, int bit);
int sm_t_bitop(int field_no, int operation, int bit);
int sm_novalbit(int field_no);
int sm_o_novalbit(int field_no, int occurrence);
int sm_n_novalbit(const char *name);
int sm_e_novalbit(const char *name, int element);
int sm_i_novalbit(const char *name, int occurrence);
int sm_mdtclear(int field_no);
int sm_o_mdtclear(int field_no, int occurrence);
int sm_n_mdtclear(const char *name);
int sm_e_mdtclear(const char *name, int element);
int sm_i_mdtclear(const char *name, int occurrence);
int sm_mdttest(int field_no);
int sm_o_mdttest(int field_no, int occurrence);
int sm_n_mdttest(const char *name);
int sm_e_mdttest(const char *name, int element);
int sm_i_mdttest(const char *name, int occurrence);

/* Protection: 0, -1 for a bad field. */
int sm_protect(int field_no);
int sm_n_protect(const char *name);
int sm_e_protect(const char *name, int element);
int sm_unprotect(int field_no);
int sm_n_unprotect(const char *name);
int sm_e_unprotect(const char *name, int element);
int sm_1protect(int field_no, int bits);
int sm_n_1protect(const char *name, int bits);
int sm_e_1protect(const char *name, int element, int bits);
int sm_1unprotect(int field_no, int bits);
int sm_n_1unprotect(const char *name, int bits);
int sm_e_1unprotect(const char *name, int element, int bits);
int sm_aprotect(int field_no, int bits);
int sm_n_aprotect(const char *name, int bits);
int sm_aunprotect(int field_no, int bits);
int sm_n_aunprotect(const char *name, int bits);

/* Display attributes: 0, -1 for a bad reference. */
int sm_chg_attr(int field_no, int attribute);
int sm_e_chg_attr(const char *name, int element, int attribute);
int sm_i_chg_attr(const char *name, int occurrence, int attribute);
int sm_n_chg_attr(const char *name, int attribute);
int sm_o_chg_attr(int field_no, int occurrence, int attribute);
int sm_mod_attr(int field_no, int attribute, int mask);
int sm_e_mod_attr(const char *name, int element, int attribute, int mask);
int sm_i_mod_attr(const char *name, int occurrence, int attribute, int mask);
int sm_n_mod_attr(const char *name, int attribute, int mask);
int sm_o_mod_attr(int field_no, int occurrence, int attribute, int mask);
/* The attribute of the data occurrence together with the element's override: it travels with
 * the data when the array scrolls. 0, -1 for a bad reference. */
int sm_achg(int field_no, int attribute);
int sm_e_achg(const char *name, int element, int attribute);
int sm_i_achg(const char *name, int occurrence, int attribute);
int sm_n_achg(const char *name, int attribute);
int sm_o_achg(int field_no, int occurrence, int attribute);
/* The same changing only the bits of the mask. */
int sm_mod_achg(int field_no, int attribute, int mask);
int sm_e_mod_achg(const char *name, int element, int attribute, int mask);
int sm_i_mod_achg(const char *name, int occurrence, int attribute, int mask);
int sm_n_mod_achg(const char *name, int attribute, int mask);
int sm_o_mod_achg(int field_no, int occurrence, int attribute, int mask);

/* Modified data of the current screen. */
void sm_cl_all_mdts(void);
int sm_tst_all_mdts(int *occurrence);
/* Clears every field of the current screen that is not protected from clearing. */
int sm_cl_unprot(void);

/* Validation: 0 accepted, -1 refused (the message shown with the cursor on the field), -2 for
 * a field or object that is not there. */
int sm_fval(int field_no);
int sm_o_fval(int field_no, int occurrence);
int sm_n_fval(const char *name);
int sm_e_fval(const char *name, int element);
int sm_i_fval(const char *name, int occurrence);
int sm_s_val(void);
int sm_validate(int object_id);
int sm_n_validate(const char *name);
int sm_n_gval(const char *name);
/* Check digit of a text (the field's own text when null) by rule 10 or 11: 0 or -1. */
int sm_ckdigit(int field_no, const char *text, int occurrence, int type, int minimum);

/* Groups: selections by group position (1-based across the members). */
int sm_select(const char *group, int position);
int sm_deselect(const char *group, int position);
int sm_isselected(const char *group, int position);
int sm_i_gtof(const char *group, int position, int *occurrence);
const char *sm_ftog(int field_no, int *position);
const char *sm_o_ftog(int field_no, int occurrence, int *position);
const char *sm_n_ftog(const char *name, int *position);
const char *sm_e_ftog(const char *name, int element, int *position);
const char *sm_i_ftog(const char *name, int occurrence, int *position);

#ifdef __cplusplus
}
#endif

#endif
