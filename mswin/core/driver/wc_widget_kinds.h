/* The widget-kind table: for each kind of presentation object, the native class its window is
 * made with, the base style, the size of the kind's private record and the routines that shape,
 * refresh and release it. Kinds without a class get no window of their own. The routines are
 * filled by the widget parts as they are built (null until then); a kind whose class is not
 * registered yet fails creation, never half a window. */
#ifndef VNT_MSWIN_WC_WIDGET_KINDS_H
#define VNT_MSWIN_WC_WIDGET_KINDS_H

#include <stddef.h>
#include <stdint.h>

#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WcFieldRec WcFieldRec;
typedef struct WcFieldData WcFieldData;

/* Style: 0 to create the window (creation data, style and 16-bit width and height may be
 * changed), non-zero for none. Update: 1 right after creation, 0 on a refresh. Release: before
 * the window's record goes. */
typedef int (*WcWidgetStyleFn)(WcFieldData *data, void **create_param, uint32_t *style, int16_t size[2]);
typedef int (*WcWidgetUpdateFn)(WcFieldRec *field, int created);
typedef void (*WcWidgetReleaseFn)(WcFieldRec *field);

typedef struct WidgetKindDesc {
    int32_t kind;
    const char *class_name; /* null: no window of its own */
    uint32_t base_style;
    size_t data_size;       /* of the kind's private record, 0: none */
    WcWidgetStyleFn style;
    WcWidgetUpdateFn update;
    WcWidgetReleaseFn release;
} WidgetKindDesc;

#define WC_WIDGET_KIND_ROWS 18

/* The row of a kind (the first that has it), null for a kind in no row. */
WidgetKindDesc *wc_widget_kind_find(int32_t kind);
/* The row at a table position (0 to WC_WIDGET_KIND_ROWS - 1), null outside. */
WidgetKindDesc *wc_widget_kind_row(int index);
/* A kind's routines, set by the part that builds them. -1 for a kind in no row. */
int wc_widget_kind_set_routines(int32_t kind, WcWidgetStyleFn style, WcWidgetUpdateFn update,
                                WcWidgetReleaseFn release);

/* Form windows: the window style of a base style and the form's style flags (0x1 no maximise
 * box, 0x2 no minimise box, 0x8 show minimised, 0x40 no system menu, 0x80 no caption, 0x100 no
 * border, 0x200 not resizable); *flags gets the flags as the dialog and system-menu rules
 * leave them (may be null). */
uint32_t wc_form_style_bits(uint32_t base, uint32_t style_flags, int dialog, uint32_t *flags);

/* KeepInMDI: the position that keeps a window of that size wholly inside a client area of that
 * size, never below 0. */
void wc_form_keep_in_mdi(int32_t *x, int32_t *y, int32_t width, int32_t height, int32_t client_width,
                         int32_t client_height);

/* Snap to the default button: where the pointer goes when a form window placed at form shows
 * the button at button (both screen rectangles, right and bottom exclusive): the button's
 * centre, 1 when it lies within the form's rectangle (edges included), else 0 and no point. */
int wc_form_snap_point(const WcRect *form, const WcRect *button, WcPoint *point);

#ifdef __cplusplus
}
#endif

#endif
