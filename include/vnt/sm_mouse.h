/* Mouse support and the window tools of character mode: the script-callable functions. */
#ifndef VNT_SM_MOUSE_H
#define VNT_SM_MOUSE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Chooses and starts the mouse driver named by video capability 72 from function list 24: 0,
 * -1 without a driver, or the driver's refusal. */
int sm_mouse_init(void);
/* "sm_mouse_divisors(i,i)": device units per row and per column, both positive; 0 or -1. */
int sm_mouse_divisors(int row_units, int column_units);
/* "sm_set_help()": the next click shows help on what was clicked; the previous state. */
int sm_set_help(void);
/* "sm_winsize()": moves and sizes the current window from the keyboard (character mode); 0,
 * -1 when refused. */
int sm_winsize(void);
/* "sm_shrink_to_fit()": compacts the current screen to the data it holds; 0, -1 without one. */
int sm_shrink_to_fit(void);
/* Zooms field n at occurrence k (0: the element's own): 1 opened, 0 nothing to zoom, -1 bad
 * arguments, another negative code when the window could not be opened. */
int sm_zoom(int field_no, int occurrence);
/* Closes every zoom window; 0 when there was none. */
int sm_zoom_close_all(void);

#ifdef __cplusplus
}
#endif

#endif
