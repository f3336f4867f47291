/* The layer's own text control, window class "KWOBBmultitext": single-line and multi-line text
 * fields and the grid's cell editor. Its state is the portable model of mswin/core/wc_mltext.h;
 * the creation data of CreateWindowExA is a WcMltextCreate. */
#ifndef VNT_MSWIN_WC_MLTEXT_WIN32_H
#define VNT_MSWIN_WC_MLTEXT_WIN32_H

#include <windows.h>

#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/text/wc_wrap.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WC_MLTEXT_CLASS "KWOBBmultitext"

/* Registers the class: nonzero on success (a class already there counts). */
int wc_mltext_register(HINSTANCE instance);
LRESULT CALLBACK wc_mltext_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* The model of a control window, null for another window. */
WcMltext* wc_mltext_of(HWND window);

/* Driver line requests on a control window. 0, or -2 without a control window (and for the
 * line requests when it does not wrap words). */
int wc_wrap_replace_text(HWND window, const char* text, int32_t start, int32_t end); /* 0x424 */
int wc_wrap_window_line_bounds(HWND window, int exclude_blank, int32_t offset, int32_t* start,
                               int32_t* end);                                         /* 0xc13 */
int wc_wrap_window_offset_by_lines(HWND window, int from_first_visible, int32_t lines, int32_t offset,
                                   int32_t* out);                                     /* 0xc14 */

/* The drag of selected text a button press tries first: 0 when a drag was carried out. Null
 * (the default): no drag. */
typedef int (*WcEditDragFn)(HWND window, POINT point);
void wc_mltext_set_drag_slot(WcEditDragFn fn);

#ifdef __cplusplus
}
#endif

#endif
