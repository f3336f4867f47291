/* Window-layer access for applications (MS-Windows builds): the program entry's arguments, the
 * frame and client windows, the windows behind forms, fields, labels and boxes, and the drawing
 * routine of a customer-drawn widget. Handles are passed as pointers so that this header needs
 * no window-system headers. Every function answers in the caller's thread and allocates
 * nothing; those that hand out a window of a screen object first process pending window
 * events, so that windows of a screen opened just before exist. Unknown names, fields without a
 * window and elements outside a widget give null (0); nothing is reported. */
#ifndef VNT_SM_MW_H
#define VNT_SM_MW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The program entry's four arguments (the command line is not kept): the show command. */
int sm_mw_save_main_args(void *instance, void *previous_instance, const char *command_line, int show_command);
void *sm_mw_get_instance(void);
void *sm_mw_get_prev_instance(void);
int sm_mw_get_cmd_show(void);
/* Null before start-up and after the frame is destroyed. */
void *sm_mw_get_frame_wnd(void);
void *sm_mw_get_client_wnd(void);

/* The current screen's form window, or null. */
void *sm_mw_drawingarea(void);
/* The window of field n on the current screen: for a field of a list box, multi-line text or
 * grid array without its own window, the array's one window; else 0. */
void *sm_mw_widget(int field);
/* The window of a named object: a screen's form window, a field's control, a label's window, a
 * box's window (a grid's control window); null for other objects and unknown names. */
void *sm_mwn_widget(const char *name);
/* The window of element k (0 counts as 1) of a named widget; 0 outside 1 .. its element count. */
void *sm_mwe_widget(const char *name, int element);

/* A drawing routine, called with (window, message, wparam, lparam) whenever the widget paints. */
typedef intptr_t (*SmMwDrawFn)(void *window, unsigned int message, uintptr_t wparam, intptr_t lparam);
/* Attaches it to a customer-drawn push or toggle button or label (field n of the current
 * screen) and repaints: 0, or -2 when the field has no window-layer record or is not customer
 * drawn (an earlier routine stays attached). */
int sm_mw_attach_drawing_func(int field, SmMwDrawFn routine);
int sm_mwn_attach_drawing_func(const char *name, SmMwDrawFn routine);
int sm_mwe_attach_drawing_func(const char *name, int element, SmMwDrawFn routine);

#ifdef __cplusplus
}
#endif

#endif
