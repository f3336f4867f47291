/* The text of a field's selection as the clipboard takes it (request 0x202), read through the
 * presentation layer's accessors: the rows of an array's occurrences or of a field's lines, or
 * the offsets of a word-wrapped text, with CR LF line ends; and the names its "Link" gives. */
#ifndef VNT_MSWIN_MW_CLIP_FIELD_H
#define VNT_MSWIN_MW_CLIP_FIELD_H

#include <stddef.h>

#include "vnt/pi_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MwClipFieldText {
    char *text;              /* sm_fmalloc, NUL-terminated */
    size_t length;           /* without the NUL */
    const char *screen_name; /* the current screen's name (scratch) */
    const char *field_name;  /* edit record 1 of the field's widget (scratch) */
} MwClipFieldText;

/* 0, or -1 when the record names no object or memory runs out. */
int mw_clip_field_text(const PiEditState *state, MwClipFieldText *out);

#ifdef __cplusplus
}
#endif

#endif
