/* Font names of the runtime: a face name followed by "-" suffixes ("bold", "italic",
 * "underline" or a point size such as 10 or 10.5), their parsing and canonical form, and the
 * stock font names. */
#ifndef VNT_MSWIN_MW_FONT_SPEC_H
#define VNT_MSWIN_MW_FONT_SPEC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The longest font name read; longer names are cut to this many characters. */
#define MW_FONT_SPEC_MAX 255

/* Parses a font name: the face as a new string (free with sm_ffree; null for a null name or when
 * memory runs out); size in tenths of a point and the flags are written only for the suffixes the
 * name holds. Any output may be null. */
void mw_font_spec_parse(const char* name, char** face, int32_t* size, int32_t* bold,
                        int32_t* italic, int32_t* underline);

/* The canonical font name as a new string (free with sm_ffree): face, "-" and the size in points
 * when above 0 (decimal point always "."), then "-bold", "-italic", "-underline" for flags equal
 * to 1. Null for a null face or when memory runs out. */
char* mw_font_spec_format(const char* face, int32_t size, int32_t bold, int32_t italic,
                          int32_t underline);

/* 1 and the stock object number when the name is a stock font name (any letter case), else 0. */
int32_t wc_stock_font_lookup(const char* name, int32_t* stock_object);

#ifdef __cplusplus
}
#endif

#endif
