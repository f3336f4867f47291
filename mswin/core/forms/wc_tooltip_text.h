/* Tooltip texts: a widget's tooltip property may hold "%N" for a line break. The tooltip
 * control reads the text after the notification returns, so it is built in a buffer the layer
 * keeps, of a fixed size: a longer text is cut at the last line end that fits. */
#ifndef VNT_MSWIN_WC_TOOLTIP_TEXT_H
#define VNT_MSWIN_WC_TOOLTIP_TEXT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WC_TOOLTIP_TEXT_MAX 1024 /* bytes of the kept text, its terminating zero included */

/* Writes the text with each "%N" as "\r\n" into out (size bytes, at least 1), cut at the last
 * line end that fits (mid-line only when the first line alone does not fit). The number of
 * lines written; 0 for a null or empty text. has_breaks is set to 1 when the text held "%N". */
int wc_tooltip_text_join(const char *text, char *out, size_t size, int *has_breaks);

#ifdef __cplusplus
}
#endif

#endif
