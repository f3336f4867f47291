/* The OLE clipboard and drag and drop of the MS-Windows layer: the data object with its format
 * enumerator, the drop source and the one drop target of all field windows
 * (mw_ole_objects_win32.cpp), and the requests and calls that use them (mw_clipboard_win32.cpp).
 *
 * Everything runs on the GUI thread; DoDragDrop runs a modal loop on it, inside which the drop
 * target's methods are called. One drag at a time. */
#ifndef VNT_MSWIN_MW_OLE_WIN32_H
#define VNT_MSWIN_MW_OLE_WIN32_H

#include <windows.h>
#include <ole2.h>

#include <stdint.h>

#include "vnt/pi_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The layer's state flag of OLE (WcGlobals flags). */
#define WC_FLAG_OLE 0x4000u

/* A data object over formats and media (arrays from sm_fmalloc, which the object then owns),
 * with no reference yet; null when memory runs out (the arrays are then freed). */
IDataObject *mw_data_object_new(FORMATETC *formats, STGMEDIUM *media, int count);
IDropSource *mw_drop_source_new(void);
IDropTarget *mw_drop_target_new(void);
/* Test seam: while set, format enumerators cannot be made (as when memory runs out). */
void mw_ole_fail_enumerators(int fail);
/* The FORMATETC of a format in global memory. */
FORMATETC mw_formatetc(CLIPFORMAT format);

/* What a drop needs of the field under the mouse (the widget layer fills it; tests install
 * their own). field_state: -1 no field, 1 protected from data entry, 0 takes data. paste: pastes
 * the dropped text into the field in drop mode (pi_edit_paste with mode 2), 0 done. */
typedef struct MwDropFieldOps {
    int (*field_state)(HWND window);
    int (*paste)(HWND window);
} MwDropFieldOps;
void mw_drop_set_field_ops(const MwDropFieldOps *ops);
const MwDropFieldOps *mw_drop_field_ops(void);

/* What a drag needs of its source control (the widget layer fills it): the selection as
 * character offsets [start, end) of the control's text, 0, or -1 when there is none; the
 * offset of the character at a client point; 1 when the field is protected from clearing;
 * bringing the field up to date after a move (its selection deleted); the client x of an offset
 * of a one-line control, 0, or -1 when the control has more lines; the offset where the text of
 * a one-line control ends, trailing blanks aside (-1 without one). */
typedef struct MwDragSourceOps {
    int (*selection)(HWND control, int32_t *start, int32_t *end);
    int32_t (*char_at)(HWND control, POINT point);
    int (*protected_from_clearing)(HWND control);
    void (*moved)(HWND control);
    int (*x_of)(HWND control, int32_t offset, int32_t *x);
    int32_t (*text_end)(HWND control);
} MwDragSourceOps;
void mw_drag_set_source_ops(const MwDragSourceOps *ops);

/* Requests of the presentation layer. */
int mw_clipboard_paste_text(void *edit_state);  /* 0x200: 0, -1, -10 */
int mw_clipboard_copy_field(void *edit_state);  /* 0x202: 0, 1 refused, -10 no memory */
int mw_drop_text_get(void *edit_state);         /* 0x209: 0, -1 */
int mw_drop_text_free(void *edit_state);        /* 0x20A */
/* Puts CF_TEXT memory (then owned by the clipboard's data object), and the "Link" block when
 * both names are given, on the clipboard: 0, or 1 (the memory is then freed). */
int mw_clipboard_set_text(HGLOBAL text, const char *screen_name, const char *item);
/* 0 when a drag ran, 1 when none was started. */
int mw_edit_begin_drag(HWND control, LPARAM position);
/* The drag of a source control from a point (screen coordinates) begins and ends: around
 * DoDragDrop, and for drops that tests make without the modal loop. */
void mw_drag_note_start(HWND source, POINT start);
void mw_drag_note_end(void);
int mw_drag_in_progress(void);
HRESULT mw_register_drop_target(HWND window);
void mw_release_drop_target(void);
void mw_set_hit_window(HWND window);
HWND mw_get_hit_window(void);
/* 0, or 2 when OLE is not available: the object bridges' OLE start-up, and the layer's own
 * hold on OLE, which mw_ole_end gives back when the layer shuts down. */
int mw_ole_init(void);
void mw_ole_end(void);
void mw_ole_flush_clipboard(void);
/* Field windows register as drop targets and the layer's text control starts drags (on 1),
 * or neither (on 0): fills or empties the widgets' slots and the tables above. */
void mw_drag_fields_install(int on);
/* Fills the driver slots of the clipboard requests. */
void mw_clipboard_fill_driver(void);

#ifdef __cplusplus
}
#endif

#endif
