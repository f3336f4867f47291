/* What the program entry needs of the MS-Windows driver, without the Windows headers. */
#ifndef VNT_MSWIN_WC_INSTALL_H
#define VNT_MSWIN_WC_INSTALL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Connects the MS-Windows layer as the presentation driver (sm_pi_mw_setup with an empty name:
 * start-up settles the ini file from the arguments) and fills its Win32 routines. */
void wc_win32_install(void);
/* The window log of the GUI tests: a new empty log at path, written at every wait. */
void wc_gui_log_open(const char *path);

#ifdef __cplusplus
}
#endif

#endif
