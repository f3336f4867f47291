/* Memory-resident screens and saved screen data.
 *
 * sm_svscreen registers screen names whose records are kept after their windows close (1 when
 * memory ran out for any, else 0); sm_unsvscreen drops them (records not open are freed);
 * sm_issv tells whether a name is registered; sm_load_screen registers one and prepares its
 * presentation; sm_unload_screen drops one.
 *
 * Snapshots: sm_save_data / sm_sv_data (first, last) copy the values of a range of fields of the
 * current screen (array occurrences and group selections included) into a buffer the runtime
 * owns; at most ten are alive, the eleventh frees the first. sm_restore_data / sm_rs_data put a
 * live snapshot back (0; -1 for a bad range, a failed write, or a buffer that is not a live
 * snapshot); sm_sv_free frees one early. */
#ifndef VNT_SM_KEPT_H
#define VNT_SM_KEPT_H

#ifdef __cplusplus
extern "C" {
#endif

int sm_svscreen(const char **names, int count);
int sm_unsvscreen(const char **names, int count);
int sm_issv(const char *name);
int sm_load_screen(const char *name);
int sm_unload_screen(const char *name);
int sm_d_form(const void *image);

char *sm_save_data(void);
char *sm_sv_data(int first, int last);
int sm_restore_data(const char *buffer);
int sm_rs_data(int first, int last, const char *buffer);
void sm_sv_free(char *buffer);

#ifdef __cplusplus
}
#endif

#endif
