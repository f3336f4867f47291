/* The cache that shares brushes and fonts between the window-layer records: one object per full
 * description, with a reference count. Objects whose count falls to 0 stay until the next purge.
 * The objects are made and deleted through functions the caller installs (GDI in the Win32
 * glue, a fake in tests). */
#ifndef VNT_MSWIN_MW_GDI_CACHE_H
#define VNT_MSWIN_MW_GDI_CACHE_H

#include <stdint.h>

#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Laid out like the system's LOGBRUSH and LOGFONTA. Users zero-fill a description before filling
 * it in: descriptions compare bytewise, the face name's bytes behind its NUL included. */
typedef struct WcLogBrush {
    uint32_t style;
    WcColorRef color;
    uintptr_t hatch;
} WcLogBrush;

#define WC_LF_FACESIZE 32

typedef struct WcLogFont {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strike_out;
    uint8_t char_set;
    uint8_t out_precision;
    uint8_t clip_precision;
    uint8_t quality;
    uint8_t pitch_and_family;
    char face_name[WC_LF_FACESIZE];
} WcLogFont;

#define WC_GDI_BRUSH 0
#define WC_GDI_FONT  1

/* Makes a brush or font (0 when it cannot) and deletes either. */
typedef struct WcGdiOps {
    uintptr_t (*create_brush)(void* context, const WcLogBrush* brush);
    uintptr_t (*create_font)(void* context, const WcLogFont* font);
    void (*delete_object)(void* context, uintptr_t object);
    void* context;
} WcGdiOps;

/* Installs the object functions (copied); null removes them. */
void mw_gdi_cache_set_ops(const WcGdiOps* ops);

/* The shared object of a description with one reference added; 0 when it cannot be made. */
uintptr_t mw_gdi_get_font(const WcLogFont* font);
uintptr_t mw_gdi_get_brush(const WcLogBrush* brush);

/* Drops one reference; a description not cached, or at count 0, is ignored. */
void mw_gdi_release_font(const WcLogFont* font);
void mw_gdi_release_brush(const WcLogBrush* brush);

/* Deletes every object of both kinds whose count is 0. */
void mw_gdi_cache_purge(void);

/* Deletes every object whatever its count and frees the tables. */
void mw_gdi_cache_destroy(void);

/* For checks: entries in use and allocated of a kind, and the count of a description (-1 when
 * it is not cached). */
int32_t mw_gdi_cache_count(int32_t kind);
int32_t mw_gdi_cache_capacity(int32_t kind);
int64_t mw_gdi_cache_references(int32_t kind, const void* description);

#ifdef __cplusplus
}
#endif

#endif
