/* The rules that turn the mouse messages of field controls, form windows and the status control
 * into the screen manager's mouse events, without any window system: the pending left press (a
 * state bit of WcGlobals, so that the layer never leaves the screen manager with a button
 * "down"), the double click whose release is swallowed, the buttons a move reports, the class of
 * a window from its control id and class name, and when a vertical scroll of a control ends.
 * mswin/win32/wc_mouse_win32.cpp fills the events and sends them. */
#ifndef VNT_MSWIN_WC_MOUSE_RULES_H
#define VNT_MSWIN_WC_MOUSE_RULES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* WcGlobals state bit: a left press is pending (set on a press, cleared by its release). */
#define WC_FLAG_LEFT_PENDING 0x80u

/* The mouse messages the rules know. */
#define WC_MOUSE_MOVE 1
#define WC_MOUSE_LEFT_DOWN 2
#define WC_MOUSE_LEFT_UP 3
#define WC_MOUSE_LEFT_DOUBLE 4
#define WC_MOUSE_RIGHT_DOWN 5

/* Key-state bits of a mouse message (as the system's MK_ bits). */
#define WC_MK_LBUTTON 0x1u
#define WC_MK_RBUTTON 0x2u
#define WC_MK_SHIFT 0x4u
#define WC_MK_CONTROL 0x8u
#define WC_MK_MBUTTON 0x10u

typedef struct WcMouseStep {
    int32_t send;          /* an event goes out */
    int32_t release_first; /* before it, a release of the press still pending */
    int32_t post_click;    /* a right press: posted as press, release and the popup key */
    int32_t double_click;
    int32_t button[3];     /* left, middle, right held */
} WcMouseStep;

/* One message: *flags (WC_FLAG_LEFT_PENDING) and *double_click (the last press was a double
 * click) change as the rules say; keys are the message's key-state bits. */
WcMouseStep wc_mouse_step(uint32_t *flags, int32_t *double_click, int32_t message, uint32_t keys);

/* The button a move reports: left, else middle, else right; 1 when one is held. */
int32_t wc_mouse_move_buttons(uint32_t keys, int32_t button[3]);

/* The idle check: 1 when a release is to be sent for a pending press now that the left button
 * is up (the pending bit is then cleared), else 0. */
int32_t wc_mouse_release_due(uint32_t *flags, int32_t left_button_down);

/* Window classes */
#define WC_WINDOW_FORM (-300)
#define WC_WINDOW_DYNAMIC (-200)
#define WC_WINDOW_LABEL 0
#define WC_WINDOW_FIELD 1
/* The class of a window from its control id: from the first MDI child id on (0: none made yet)
 * a dynamic window, above 0 a field control, 0 a form window when its class is "vntform" or
 * "vntdlg" and a label otherwise; negative ids stay as they are. */
int32_t wc_classify_control(intptr_t id, intptr_t first_mdi_id, const char *class_name);

/* Whether a vertical scroll message of a control ends a scroll, so that the screen manager
 * follows it: WM_VSCROLL with the end-of-scroll code in the low word of wparam; a wheel turn
 * always (its low word holds the key state, not a scroll code). */
int32_t wc_vscroll_ends(int32_t wheel, uintptr_t wparam);

#ifdef __cplusplus
}
#endif

#endif
