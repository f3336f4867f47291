/* What the text control's model files share: allocation of its buffers and tables, failing on
 * request in tests (wc_mltext_fail_allocations; blocks are freed with free()), and small
 * questions about the record. */
#ifndef VNT_MSWIN_WC_MLTEXT_INTERNAL_H
#define VNT_MSWIN_WC_MLTEXT_INTERNAL_H

#include <stddef.h>

#include "mswin/core/text/wc_mltext.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Zero-filled; null when memory runs out. */
void* wc_mltext_alloc(size_t size);
/* As realloc: null leaves the block as it was. */
void* wc_mltext_realloc(void* block, size_t size);

#ifdef __cplusplus
}

inline bool mltext_wraps(const WcMltext* m) { return (m->flags & WC_MLF_WORDWRAP) != 0; }
inline bool mltext_right(const WcMltext* m) { return (m->flags & WC_MLF_RIGHT) != 0; }
inline bool mltext_is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
inline int32_t mltext_text_width(const WcMltext* m)
{
    return m->text.right > m->text.left ? m->text.right - m->text.left : 0;
}
#endif

#endif
