/* Connecting the MS-Windows layer (sm_pi_mw_setup, vnt/sm_mswin.h) and the helpers it uses. */
#ifndef VNT_MSWIN_WC_SETUP_H
#define VNT_MSWIN_WC_SETUP_H

#ifdef __cplusplus
extern "C" {
#endif

/* The error-print hook of the layer: error texts wait for the output window. */
int wc_err_print_hook(const char *text, int end_of_line);

/* The application name becomes the name without its extension, the ini path the name with
 * ".ini" added when it has none; the runtime is told the ini path. 0, or -1 for an empty name
 * or when memory runs out (nothing changes then). */
int wc_set_ini_name(const char *name);

#ifdef __cplusplus
}
#endif

#endif
