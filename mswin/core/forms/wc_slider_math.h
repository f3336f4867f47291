/* The arithmetic of the slider control without a window system: the bounds a scale is made
 * with, the bar's integer range for real bounds and decimals, the scaling of values, the value
 * a bar position stands for, the text of a scaled value with the runtime's decimal character,
 * a typed value read back, and the width of the value box. The Win32 control moves the bar and
 * the edit child with these answers. */
#ifndef VNT_MSWIN_WC_SLIDER_MATH_H
#define VNT_MSWIN_WC_SLIDER_MATH_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The bounds a slider is made and updated with: equal bounds become 0..100, reversed ones are
 * swapped. Creation and every later update go through this one rule. */
void wc_slider_normalise_bounds(float *minimum, float *maximum);

/* The bar's range for bounds and decimals. step is negative for a vertical bar (the maximum at
 * the top); position is where the bar starts (at the minimum). */
typedef struct WcSliderRange {
    int32_t bar_min, bar_max;
    int32_t position;
    int32_t step;
    int32_t tic_frequency; /* a tenth of the bar's span */
} WcSliderRange;

/* 0, or -1 when minimum > maximum or a scaled bound falls outside 32 bits (range untouched). */
int32_t wc_slider_range_setup(float minimum, float maximum, int32_t decimals, int32_t horizontal,
                              WcSliderRange *range);

/* value x 10^decimals rounded half away from zero. */
int32_t wc_slider_scaled(double value, int32_t decimals);

/* The scaled value a bar position stands for: (position + offset) x step, the exact bounds at
 * the bar's two ends. */
int32_t wc_slider_value_at(const WcSliderRange *range, int32_t position, int32_t offset, float minimum,
                           float maximum, int32_t decimals);

/* The bar position of a scaled value. */
int32_t wc_slider_position_of(const WcSliderRange *range, int32_t scaled, int32_t offset);

/* A scaled value as shown: the decimal character before the last decimals digits, no zero in
 * front of it (5 with 2 decimals: ".05"). Cut to size. */
void wc_slider_format(int32_t scaled, int32_t decimals, char decimal_char, char *out, size_t size);

/* A typed text read as a value within the bounds: a blank text or one below the minimum gives
 * the minimum (*blank 1 for a blank one), one above the maximum the maximum. */
double wc_slider_typed_value(const char *text, char decimal_char, float minimum, float maximum, int32_t *blank);

/* Characters the value box needs: the longer of the bounds printed with the decimals. */
int32_t wc_slider_edit_width(float minimum, float maximum, int32_t decimals);

#ifdef __cplusplus
}
#endif

#endif
