/* Small value types of the MS-Windows layer that its portable core shares with the Win32 glue:
 * rectangles, points, sizes and colour values laid out like the system's own (32-bit
 * coordinates, a colour as 0x00BBGGRR), so that the glue converts them field by field. They hold
 * no pointers and have the same size in 32- and 64-bit builds. */
#ifndef VNT_MSWIN_WC_TYPES_H
#define VNT_MSWIN_WC_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WcRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} WcRect;

typedef struct WcPoint {
    int32_t x;
    int32_t y;
} WcPoint;

typedef struct WcSize {
    int32_t cx;
    int32_t cy;
} WcSize;

/* An RGB colour 0x00BBGGRR, or with 0x01 in the top byte a palette-index colour. */
typedef uint32_t WcColorRef;

#define WC_RGB(r, g, b) \
    ((WcColorRef)(((uint32_t)(uint8_t)(r)) | ((uint32_t)(uint8_t)(g) << 8) | ((uint32_t)(uint8_t)(b) << 16)))
#define WC_GET_R(c) ((uint8_t)((c)&0xFF))
#define WC_GET_G(c) ((uint8_t)(((c) >> 8) & 0xFF))
#define WC_GET_B(c) ((uint8_t)(((c) >> 16) & 0xFF))

#ifdef __cplusplus
}
#endif

#endif
