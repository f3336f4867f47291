/* Font names into fonts of the display: the LOGFONT of a font name (with the display's own
 * answers about faces and resolution passed in), the height of a point size, and the completion
 * of a font-list entry from its font name. */
#ifndef VNT_MSWIN_MW_FONT_LOGFONT_H
#define VNT_MSWIN_MW_FONT_LOGFONT_H

#include <stdint.h>

#include "mswin/core/paint/mw_gdi_cache.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WC_ANSI_CHARSET 0
#define WC_PROOF_QUALITY 2
#define WC_FW_NORMAL 400
#define WC_FW_BOLD 700

/* What the display says about fonts. face_charsets stores the character sets of the fonts of a
 * face in enumeration order (at most max) and answers how many fonts the face has; acp_charset
 * is the character set of the system's ANSI code page; logpixels_y the display's vertical
 * resolution in pixels per inch. */
typedef struct WcFontDisplay {
    int32_t (*face_charsets)(void *context, const char *face, uint8_t *sets, int32_t max);
    void *context;
    uint8_t acp_charset;
    int32_t logpixels_y;
} WcFontDisplay;

/* The character set of a face from its fonts' sets: the first font's, unless that is ANSI and
 * a font of the code page's set exists. 0 when the face has no font, else 1 and *chosen. */
int32_t wc_font_choose_charset(const uint8_t *sets, int32_t count, uint8_t acp_charset,
                               uint8_t *chosen);

/* The LOGFONT height of a size in tenths of a point: minus the pixels of its whole points. */
int32_t wc_font_height(int32_t size_tenths, int32_t logpixels_y);

/* Fills a cleared LOGFONT from a font name: face (at most 31 characters), character set, proof
 * quality, weight, and the height, italic and underline the name gives. 1 when filled; 0 for a
 * null or empty name or a face the display has no font of (the LOGFONT is then untouched). */
int32_t mw_font_spec_to_logfont(WcLogFont *font, const char *name, const WcFontDisplay *display);

/* A font-list entry as read: face (attribute 1, null when none), font name (2), size in tenths
 * (3) and the three style values (4-6). */
typedef struct WcFontFields {
    const char *face;
    const char *name;
    int32_t size;
    int32_t bold;
    int32_t italic;
    int32_t underline;
} WcFontFields;

#define WC_FONT_NAME_KEEP 0
#define WC_FONT_NAME_STORE 1 /* store canonical as the font name */
#define WC_FONT_NAME_CLEAR 2 /* clear the font name (it was the default's own) */

/* What completing the entry changes. face and canonical are new texts (free with
 * wc_font_completion_free). */
typedef struct WcFontCompletion {
    int32_t store_fields; /* 1: the entry had no face: store face and the four values */
    char *face;
    int32_t size;
    int32_t bold;
    int32_t italic;
    int32_t underline;
    int32_t name_action;
    char *canonical;
} WcFontCompletion;

/* Completes an entry from the font name in use (font_name: the entry's name, translated, or the
 * default's when took_default): the name's size and styles override the entry's, and the
 * canonical name is stored when it differs from font_name, cleared when it equals the default's. */
void wc_font_complete(const WcFontFields *entry, const char *font_name, int32_t took_default,
                      WcFontCompletion *out);
void wc_font_completion_free(WcFontCompletion *completion);

/* The choice of the layer's default font (PI_OP_DEFAULT_FONT): a stock font by its name, else
 * the LOGFONT of the name (through the font aliases), else the stock font of the Windows
 * version (SYSTEM_FONT on Windows 3, DEFAULT_GUI_FONT later). */
#define WC_DEFAULT_FONT_STOCK 1
#define WC_DEFAULT_FONT_LOGFONT 2
typedef struct WcDefaultFont {
    int32_t kind;         /* WC_DEFAULT_FONT_... */
    int32_t stock_object; /* with WC_DEFAULT_FONT_STOCK */
    WcLogFont font;       /* with WC_DEFAULT_FONT_LOGFONT: take it from the cache */
} WcDefaultFont;
void wc_default_font_choose(int windows_version, const WcFontDisplay *display, WcDefaultFont *out);

/* The font name the application font comes from ("SYSTEM_FONT" when SystemFont is unset). */
const char *mw_default_font_spec(void);

/* PI_OP_FONT_NORMALIZE on the screen manager's font list: entry number, data nonzero to
 * translate the entry's font name through the font aliases. 0, or -1 for an unknown entry. */
int wc_font_normalize(intptr_t number, void *translate);

#ifdef __cplusplus
}
#endif

#endif
