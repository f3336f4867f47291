/* What the program entry needs of the MS-Windows driver, without the Windows headers. */
#ifndef VNT_MSWIN_WC_INSTALL_H
#define VNT_MSWIN_WC_INSTALL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Connects the MS-Windows layer as the presentation driver (sm_pi_mw_setup with an empty name:
 * start-up settles the ini file from the arguments) and fills its Win32 routines. */
void wc_win32_install(void);
/* The program entry's arguments as the entry point of a GUI program receives them, for
 * sm_mw_save_main_args (vnt/sm_mw.h). */
void *wc_entry_instance(void);
const char *wc_entry_command_line(void);
int wc_entry_show_command(void);
/* The window log of the GUI tests: a new empty log at path, written at every wait. */
void wc_gui_log_open(const char *path);

#ifdef __cplusplus
}
#endif

#endif
