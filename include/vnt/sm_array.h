/* Scrolling arrays: the script-callable scrolling functions. Field numbers are those of the
 * current screen; names are field names. */
#ifndef VNT_SM_ARRAY_H
#define VNT_SM_ARRAY_H

#ifdef __cplusplus
extern "C" {
#endif

/* "sm_t_scroll(i)": 1 when field n is a scrolling array, else 0. */
int sm_t_scroll(int field_no);
/* "sm_sc_max(i,i)": sets the maximum occurrences of field n's array (not below its count);
 * the maximum set, 0 for a non-positive request or a non-scrolling field, -1 on failure. */
int sm_sc_max(int field_no, int maximum);
int sm_n_sc_max(const char *name, int maximum);
/* "sm_rscroll(i,i)": scrolls by a number of occurrences; the change of the first occurrence
 * shown, 0 for a non-scrolling field. */
int sm_rscroll(int field_no, int delta);
int sm_n_rscroll(const char *name, int delta);
/* "sm_ascroll(i,i)": scrolls so that element n shows occurrence k; the occurrence it then
 * shows, -1 on failure. */
int sm_ascroll(int field_no, int occurrence);
int sm_n_ascroll(const char *name, int occurrence);
/* "sm_next_sync(i)": the field number of the corresponding element in the next array of n's
 * synchronised ring; n itself for a non-scrolling field. */
int sm_next_sync(int field_no);
/* Scrolls field n's array of the current screen to a first occurrence (<= 0: 1) and shift
 * (< 0: unchanged); 0 or -1. */
int sm_array_scroll(int field_no, int first, int shift);

#ifdef __cplusplus
}
#endif

#endif
