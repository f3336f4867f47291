/* The field input loop: the user works in the current window until a key must go back to the
 * caller (the control loop, a built-in dialog or a script).
 *
 * sm_input(mode) answers the key that ended input. The mode's low 14 bits (and bits 16-31) are a
 * menu-mode request as for sm_mnutogl; bit 0x4000 ends input with FORM_GONE as soon as the
 * current window changes, bit 0x8000 when the window input started on is no longer open.
 * -1 when the menu-mode request is refused (a request above 3 in those bits). */
#ifndef VNT_SM_INPUT_H
#define VNT_SM_INPUT_H

#ifdef __cplusplus
extern "C" {
#endif

#define SM_INPUT_STAY 0x4000
#define SM_INPUT_WHILE_OPEN 0x8000

int sm_input(int mode);

#ifdef __cplusplus
}
#endif

#endif
