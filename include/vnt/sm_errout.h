/* The runtime's error output: where error texts go while no display is active. */
#ifndef VNT_SM_ERROUT_H
#define VNT_SM_ERROUT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Receives each piece of an error text; end_of_line is 1 on the piece that ends the line.
 * Its answer is sm_err_print's. */
typedef int (*SmErrPrintHook)(const char *text, int end_of_line);

/* The hook's answer, else the result of the last write to the error stream (the characters
 * written, -1 when it failed; 0 when nothing was written). */
int sm_err_print(const char *text, int end_of_line);
/* Installs the hook that takes every error text instead of the error stream (null: the
 * stream); answers the previous one. sm_err_print_hook_set is the same function. */
SmErrPrintHook sm_err_print_hook(SmErrPrintHook hook);
SmErrPrintHook sm_err_print_hook_set(SmErrPrintHook hook);

#ifdef __cplusplus
}
#endif

#endif
