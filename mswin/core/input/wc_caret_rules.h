/* The rules of the caret the layer draws in a field's control, without any window system: when a
 * placement wants a caret at all, how wide it is (a bar in insert mode or over a selection, a
 * block as wide as the character under the cursor in overtype mode), and whether its bitmap is
 * inverted so that it stays visible on the field's background. The caret itself is made in
 * mswin/win32/wc_caret_win32.cpp. */
#ifndef VNT_MSWIN_WC_CARET_RULES_H
#define VNT_MSWIN_WC_CARET_RULES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of a caret placement (the presentation layer's PI_CARET_PLACE_ bits). */
#define WC_CARET_KEEP_SELECTION 0x4 /* a selection is being made with the mouse */
#define WC_CARET_SHOW_CHANGE 0x8
#define WC_CARET_SHOWN 0x10
#define WC_CARET_INSERT_CHANGE 0x20
#define WC_CARET_INSERT 0x40

/* 1 when a caret is to be made: the cursor is on, and the caret is made again or the mode is
 * overtype. */
int32_t wc_caret_wanted(int32_t flags);

/* The caret's width: the border width in insert mode or over a selection, else the width of the
 * character under the cursor (the border width when that is 0, past the end of the text). */
int32_t wc_caret_width(int32_t flags, int32_t has_selection, int32_t border_width, int32_t char_width);

/* 1 when a caret drawn on a background of that hue (0..360) and lightness (0..255) is inverted:
 * lightness below 90, or below 128 with a hue below 30 or above 210. */
int32_t wc_caret_inverted(int32_t hue, int32_t lightness);

/* 1 when inverting a background of that colour (0x00bbggrr) leaves it much as it was: every
 * channel within 32 of the middle, as the mid greys are. A plain caret, which inverts what it
 * covers, could not be seen there. */
int32_t wc_caret_inversion_weak(uint32_t rgb);

#ifdef __cplusplus
}
#endif

#endif
