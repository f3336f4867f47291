/* Drawing and measuring helpers of the MS-Windows layer that need no window system: colour
 * conversions between RGB and hue-lightness-saturation, the shades widgets draw their 3-D
 * edges with, menu-label escaping, blank trimming, hit positions in a line of text (over a
 * measurer the caller supplies) and the scaling of a screen picture onto paper. */
#ifndef VNT_MSWIN_WC_DRAW_H
#define VNT_MSWIN_WC_DRAW_H

#include <stdint.h>

#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shade modes of wc_color_shade. */
#define WC_SHADE_CONTRAST 0
#define WC_SHADE_DARKER   1
#define WC_SHADE_LIGHTER  2

/* Hue 0..359 (360 may occur), lightness and saturation 0..255. */
void wc_rgb_to_hls(WcColorRef color, uint16_t* hue, uint16_t* lightness, uint16_t* saturation);
void wc_hls_to_rgb(WcColorRef* color, uint16_t hue, uint16_t lightness, uint16_t saturation);
int32_t wc_hue_to_value(double m1, double m2, int32_t hue);

/* Mode 0 a contrasting colour, 1 a darker shade, 2 a lighter one; any other mode black. */
WcColorRef wc_color_shade(WcColorRef color, int32_t mode);

/* Copies a label for a menu: every '&' doubled, a '&' before the character at the mnemonic
 * position (negative: none). The destination holds twice the source length plus one. */
void wc_menu_escape_label(const char* source, char* destination, int32_t mnemonic_position);

/* Removes trailing blanks in place (the first character stays); with leading non-zero the answer
 * points past the leading blanks, else it is the text itself. */
char* wc_trim_spaces(char* text, int32_t leading);

/* Width in pixels of the first count characters of text. */
typedef int32_t (*WcTextWidthFn)(void* context, const char* text, int32_t count);

/* The character index of text nearest to the pixel offset x; past the text gives count. */
int32_t wc_text_char_at_x(WcTextWidthFn measure, void* context, int32_t x, const char* text,
                          int32_t count);

/* The size on paper of a screen picture: scaled by the two resolutions, then shrunk, keeping
 * its proportions, to the printable width and height. */
WcSize wc_print_fit_size(WcSize picture, int32_t printer_dpi_x, int32_t printer_dpi_y,
                         int32_t screen_dpi_x, int32_t screen_dpi_y, int32_t page_width,
                         int32_t page_height);

#ifdef __cplusplus
}
#endif

#endif
