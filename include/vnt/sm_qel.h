/* The QEL-mode top level: the control loop, control strings bound to keys, and opening screens
 * as forms and windows from control strings.
 *
 * A control string names what to do next: "&name" opens a window over the current screen
 * ("&&name" a sibling window), "!command" runs an operating-system command, "^(targets)fn args"
 * calls a control function whose result may choose a further control string from the target
 * list or become the next key, and anything else opens a screen as the new base form. A screen
 * name may be preceded by a placement list "(row, column, height, width, offset row, offset
 * column)"; a sign on the row or column makes it relative to the current screen. */
#ifndef VNT_SM_QEL_H
#define VNT_SM_QEL_H

#ifdef __cplusplus
extern "C" {
#endif

struct SmScreen;

/* Message numbers of the QEL mode (class 8). */
#define QM_SYSTEM_STATUS 32992  /* background status of the built-in windows */
#define QM_APPCLOSE_ASK 33218   /* asked before the application closes (none: no question) */
#define QM_HITSPACE 33219       /* after a command that waited */
#define QM_IN_EDITOR 33221      /* refused while the screen editor runs */

/* Opens the application's first screen and runs the control loop until the application
 * closes; 0. When the first screen cannot open and no screen is open at all, the opener's
 * failure, without running the loop. */
int sm_qtop(const char *name);
/* Start-up and shut-down of the runtime in QEL mode; see sm_initcrt and sm_reset_runtime. */
int sm_qinitcrt(const char *args);
int sm_qresetcrt(void);

/* Control strings bound to keys: flag non-zero the application-wide table, 0 the current
 * screen's. sm_getqctrl answers the text or null; sm_putqctrl sets it (a null or empty text
 * deletes the binding) and answers 0, or -5 when the text is over 253 bytes or memory ran out. */
char *sm_getqctrl(int key, int flag);
int sm_putqctrl(int key, const char *text, int flag);
char *sm_getqctrl_screen(struct SmScreen *screen, int key);
int sm_putqctrl_screen(struct SmScreen *screen, int key, const char *text);

/* Opening from control strings. sm_qform: 1 refused in the screen editor, -1 no name or a name
 * that cannot be expanded, else the opener's result (0 opened). sm_qwindow: as sm_qform, 0 also
 * when an open sibling window was selected. sm_qclose: the EXIT action; -1 when the window
 * closed was the only one or none is open, 1 refused, else 0. */
int sm_qform(const char *text);
int sm_qwindow(const char *text);
int sm_qclose(void);

/* The control-string hook's entry points for other modules: run the control string bound to a
 * key (-1 none), run a control string modally until the windows it opens are closed, open a
 * screen at the cursor and run its AUTO control string. */
int sm_ctrl_hook_query(int key);
int sm_ctrl_hook_run(const char *text);
int sm_ctrl_hook_open(const char *text);
/* Hands a control string to the control loop: it runs as the key QCTL (4101). */
int sm_ctrl_hook_qctl(const char *text);

#ifdef __cplusplus
}
#endif

#endif
