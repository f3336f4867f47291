/* How a help text becomes a WinHelp request: the index, the contents, a context number or a
 * keyword. */
#ifndef VNT_MSWIN_WC_HELP_H
#define VNT_MSWIN_WC_HELP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WC_WINHELP_INDEX 0    /* no text */
#define WC_WINHELP_CONTENTS 1 /* the text of two blanks */
#define WC_WINHELP_CONTEXT 2  /* a nonzero decimal number, in *context */
#define WC_WINHELP_KEYWORD 3  /* any other text: a partial keyword */

/* A text is a context number only when it is wholly a nonzero decimal number (blanks around it
 * allowed): "12abc" and "0" are keywords. */
int32_t wc_winhelp_kind(const char *text, int32_t *context);

#ifdef __cplusplus
}
#endif

#endif
