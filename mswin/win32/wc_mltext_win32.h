/* The layer's own text control, window class "KWOBBmultitext": single-line and multi-line text
 * fields and the grid's cell editor. Its state is the portable model of mswin/core/wc_mltext.h;
 * the creation data of CreateWindowExA is a WcMltextCreate. */
#ifndef VNT_MSWIN_WC_MLTEXT_WIN32_H
#define VNT_MSWIN_WC_MLTEXT_WIN32_H

#include <windows.h>

#include "mswin/core/wc_mltext.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WC_MLTEXT_CLASS "KWOBBmultitext"

/* Registers the class: nonzero on success (a class already there counts). */
int wc_mltext_register(HINSTANCE instance);
LRESULT CALLBACK wc_mltext_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* The model of a control window, null for another window. */
WcMltext* wc_mltext_of(HWND window);

/* The drag of selected text a button press tries first: 0 when a drag was carried out. Null
 * (the default): no drag. */
typedef int (*WcEditDragFn)(HWND window, POINT point);
void wc_mltext_set_drag_slot(WcEditDragFn fn);

#ifdef __cplusplus
}
#endif

#endif
