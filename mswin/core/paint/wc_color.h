/* Colour texts of the MS-Windows layer: "r / g / b" triples and the 21 system colour names
 * that screens and the ini file give, and the basic colours as 16-bit components. */
#ifndef VNT_MSWIN_WC_COLOR_H
#define VNT_MSWIN_WC_COLOR_H

#include <stdint.h>

#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WC_SYS_COLOR_COUNT 21

/* Reads a triple of decimal numbers separated by '/', blanks allowed around each, every number
 * taken modulo 256. 1 and the RGB colour in *color, or 0 when the text holds no triple. */
int32_t wc_color_parse_triple(const char* text, WcColorRef* color);

/* The system colour index (0..20) of a name, compared exactly, or -1. */
int32_t wc_sys_color_index(const char* name);

/* The name of a system colour index, or NULL outside 0..20. */
const char* wc_sys_color_name(int32_t index);

/* 1 when the text is a triple or a system colour name, 0 otherwise (also for NULL). */
int32_t wc_color_name_valid(const char* text);

/* Red, green and blue as 16-bit components (the 8-bit value shifted left by 8). */
typedef struct WcRgb16 {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
} WcRgb16;

/* For each of the first count entries (at most 16) whose basic colour text is a triple, stores
 * its components in data; other entries are left as they were. texts holds 16 texts (NULL
 * entries allowed). */
void wc_palette_rgb16(const char* const* texts, WcRgb16* data, int32_t count);

#ifdef __cplusplus
}
#endif

#endif
