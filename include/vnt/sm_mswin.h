/* The MS-Windows layer's connection to the presentation layer. */
#ifndef VNT_SM_MSWIN_H
#define VNT_SM_MSWIN_H

#ifdef __cplusplus
extern "C" {
#endif

/* Connects the MS-Windows layer: installs its error-print hook (on every call) and, on the
 * first call only, its driver entry and state. A non-empty name settles the application name
 * and the ini file (".ini" added when the name has no extension); with an empty name start-up
 * settles them from the program's arguments. */
void sm_pi_mw_setup(const char *name);

/* Script-callable as "sm_filetypes(s,s)": appends a description and a pattern to the filter
 * list of the file boxes; both null or empty empty the list. 0, or -1 when memory runs out. */
int sm_filetypes(const char *description, const char *pattern);

#ifdef __cplusplus
}
#endif

#endif
