/* The model of the layer's own text control ("KWOBBmultitext"), without any window system: the
 * control never owns the field's text. It keeps the text of its visible lines in a buffer of
 * fixed-width lines and asks its owner for any other line (fetch callback) or, when it wraps
 * words, for the text from an offset (read callback). It holds the selection (anchor to caret),
 * the scroll state, the word-wrap line table, and turns edits, scrolling and mouse positions
 * into buffer changes and host calls (invalidate, scroll, notify, caret). The Win32 window
 * (mswin/win32/wc_mltext_win32.cpp) only turns messages into these calls and paints.
 *
 * Positions are (line, column). Without word wrap the absolute offset of (line, column) is
 * line * chars_per_line + column; with it the line table maps lines to text offsets: entry l is
 * the start of line l, entry last + 1 the end of the text. */
#ifndef VNT_MSWIN_WC_MLTEXT_H
#define VNT_MSWIN_WC_MLTEXT_H

#include <stdint.h>

#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The control's own messages. */
#define WC_MLM_SET_CPL        0x500
#define WC_MLM_SET_ANCHOR     0x501
#define WC_MLM_SET_CARET      0x502
#define WC_MLM_GET_ANCHOR     0x503
#define WC_MLM_GET_CARET      0x504
#define WC_MLM_SCROLL_CARET   0x505
#define WC_MLM_LINES_CHANGED  0x506
#define WC_MLM_VISIBLE_COLS   0x507
#define WC_MLM_APPLY_SCROLL   0x508
#define WC_MLM_OVERRIDE_FIRST 0x509
#define WC_MLM_OVERRIDE_LAST  0x50E

/* Notifications to the parent (high word of WM_COMMAND). */
#define WC_MLN_HSCROLLED 0x601
#define WC_MLN_VSCROLLED 0x602

/* Option bits of the creation parameter. */
#define WC_MLOPT_HBAR_SHIFT 1
#define WC_MLOPT_VBAR_SHIFT 3
#define WC_MLOPT_WORDWRAP   0x20
#define WC_MLOPT_CELL_EDIT  0x40

/* Flag word of the control. */
#define WC_MLF_FOCUSED      0x1
#define WC_MLF_CARET_HIDDEN 0x2
#define WC_MLF_HBAR_SHIFT   2
#define WC_MLF_VBAR_SHIFT   4
#define WC_MLF_WORDWRAP     0x80
#define WC_MLF_CELL_EDIT    0x100
#define WC_MLF_MULTILINE    0x10000 /* style ES_MULTILINE */
#define WC_MLF_RIGHT        0x20000 /* style ES_RIGHT */

/* Scroll-bar modes: none, normal, disabled while everything fits. */
#define WC_MLBAR_NONE    0
#define WC_MLBAR_NORMAL  1
#define WC_MLBAR_DISABLE 2

/* Scroll codes of the vertical and horizontal bars (as the system's SB_ codes). */
#define WC_SB_LINEUP        0
#define WC_SB_LINEDOWN      1
#define WC_SB_PAGEUP        2
#define WC_SB_PAGEDOWN      3
#define WC_SB_THUMBPOSITION 4
#define WC_SB_THUMBTRACK    5
#define WC_SB_TOP           6
#define WC_SB_BOTTOM        7

/* Fills buffer with the text of a line padded with blanks to width; answers the characters
 * written. */
typedef int32_t (*WcMltextFetchFn)(void* context, int32_t line, char* buffer, int32_t width);
/* Lets the owner move a mouse position to an allowed place. */
typedef void (*WcMltextFilterFn)(void* context, int32_t* line, int32_t* column);
/* Word wrap: copies at most max characters of the text from offset; answers the count (0 past
 * the end). */
typedef int32_t (*WcMltextReadFn)(void* context, int32_t offset, char* buffer, int32_t max);

/* The creation parameter. Pointer-sized callbacks and context, so that one record serves 32-
 * and 64-bit builds. owner_window, when set, is where the owner keeps the control's window:
 * the control clears it when its window goes, so the owner never holds a dead handle. */
typedef struct WcMltextCreate {
    intptr_t reserved;
    int32_t initial_last_line;
    WcMltextFetchFn fetch;
    WcMltextFilterFn filter;
    void* context;
    int32_t chars_per_line;
    int32_t options;
    WcMltextReadFn read;
    void** owner_window;
} WcMltextCreate;

/* What the model asks of its window. A null rectangle invalidates the whole window. */
typedef struct WcMltextHost {
    void* context;
    /* Width in pixels of the first count characters, tabs at multiples of tab_width (0: none). */
    int32_t (*measure)(void* context, const char* text, int32_t count, int32_t tab_width);
    void (*invalidate)(void* context, const WcRect* rect);
    /* Scroll the pixels inside clip by dy. */
    void (*scroll)(void* context, int32_t dy, const WcRect* clip);
    void (*notify)(void* context, int32_t code);
    /* bar 0 horizontal, 1 vertical. */
    void (*scroll_bar)(void* context, int32_t bar, int32_t mode, int32_t maximum, int32_t page);
    void (*scroll_pos)(void* context, int32_t bar, int32_t position);
    /* Moves the caret (only while focused); shows it when it was hidden. */
    void (*caret)(void* context, int32_t x, int32_t y);
} WcMltextHost;

/* The font facts layout needs. */
typedef struct WcMltextFont {
    int32_t tm_height;
    int32_t widest;
    int32_t overhang;
    int32_t blank_width;
    int32_t l_width;
} WcMltextFont;

typedef struct WcMltext {
    int32_t last_line;
    int32_t visible_lines;
    int32_t first_line;
    int32_t line_height;
    int32_t widest;
    int32_t tab_width;
    int32_t anchor_line, anchor_col, caret_line, caret_col;
    WcMltextFetchFn fetch;
    WcMltextFilterFn filter;
    WcMltextReadFn read;
    void* context;
    int32_t chars_per_line;
    int32_t pending_first;
    char* buffer;          /* (visible + 1) * chars_per_line + 1 */
    int32_t buffer_size;
    WcRect text;
    int32_t caret_x, caret_y;
    int32_t h_offset, pending_h_offset;
    int32_t table_capacity;
    int32_t* table;        /* word wrap: last + 2 entries used */
    int32_t flags;
    int32_t v_divisor;
    int32_t wwtab;         /* tab stops for word wrap, in blanks */
    WcMltextHost host;
} WcMltext;

/* Allocation failures for tests: the next `after` allocations succeed, the rest fail; -1 none. */
void wc_mltext_fail_allocations(int32_t after);

/* Null when memory runs out. style_flags: WC_MLF_MULTILINE, WC_MLF_RIGHT. */
WcMltext* wc_mltext_create(const WcMltextCreate* create, const WcMltextHost* host, int32_t style_flags,
                           int32_t wwtab);
void wc_mltext_free(WcMltext* m);

/* The text rectangle of a client rectangle. */
WcRect wc_mltext_text_rect(const WcMltext* m, WcRect client);
/* Lays out for a client rectangle and font: -1 when the line buffer cannot be allocated (the
 * window must then go), else 0. */
int32_t wc_mltext_layout(WcMltext* m, WcRect client, const WcMltextFont* font);
/* Sets the characters per line (not in word wrap): 1 when it changed and layout is due. */
int32_t wc_mltext_set_chars_per_line(WcMltext* m, int32_t chars);

/* Offsets and lines. */
int32_t wc_mltext_offset_of(const WcMltext* m, int32_t line, int32_t column);
void wc_mltext_position_of(const WcMltext* m, int32_t offset, int32_t* line, int32_t* column);
/* Characters of a line: word wrap its table length, else chars_per_line; 0 past the last. */
int32_t wc_mltext_line_length(const WcMltext* m, int32_t line);
/* Text of a visible line in the buffer (null otherwise), its length without a trailing
 * newline in length. */
const char* wc_mltext_visible_line(const WcMltext* m, int32_t line, int32_t* length);
int32_t wc_mltext_end_offset(const WcMltext* m);
int32_t wc_mltext_line_index(const WcMltext* m, int32_t line);     /* EM_LINEINDEX */
int32_t wc_mltext_line_from_char(const WcMltext* m, int32_t offset); /* EM_LINEFROMCHAR */
int32_t wc_mltext_line_length_at(const WcMltext* m, int32_t offset); /* EM_LINELENGTH */

/* Selection. */
void wc_mltext_set_anchor(WcMltext* m, int32_t column, int32_t line); /* 0x501 */
void wc_mltext_set_caret(WcMltext* m, int32_t column, int32_t line);  /* 0x502 */
/* EM_SETSEL: offsets past the end, or -1, mean the end of the text. */
void wc_mltext_set_sel(WcMltext* m, int32_t start, int32_t end);
/* EM_GETSEL: ordered absolute offsets. */
void wc_mltext_get_sel(const WcMltext* m, int32_t* start, int32_t* end);

/* Text. WM_SETTEXT; WM_GETTEXT (-1 for size 0, else copied length + 1); WM_GETTEXTLENGTH. */
void wc_mltext_set_text(WcMltext* m, const char* text);
int32_t wc_mltext_get_text(WcMltext* m, char* out, int32_t size);
int32_t wc_mltext_text_length(const WcMltext* m);

/* Scrolling. */
int32_t wc_mltext_max_first(const WcMltext* m);
void wc_mltext_line_scroll(WcMltext* m, int32_t lines);   /* EM_LINESCROLL: sets the pending line */
void wc_mltext_apply_scroll(WcMltext* m);                 /* EM_SCROLLCARET, 0x508 */
void wc_mltext_scroll_caret(WcMltext* m);                 /* 0x505 */
void wc_mltext_vscroll(WcMltext* m, int32_t code, int32_t position);
void wc_mltext_hscroll(WcMltext* m, int32_t code, int32_t position);
void wc_mltext_wheel(WcMltext* m, int32_t delta);
void wc_mltext_set_vscroll_bar(WcMltext* m);

/* Invalidation of the pixels of columns c0..c1 of a line, and of a range of positions. */
void wc_mltext_invalidate_span(WcMltext* m, int32_t line, int32_t c0, int32_t c1);
void wc_mltext_invalidate_range(WcMltext* m, int32_t l0, int32_t c0, int32_t l1, int32_t c1);
/* Pixel x of a column of a line inside the window. */
int32_t wc_mltext_column_x(WcMltext* m, int32_t line, int32_t column);
/* The text margin of the control (its inset). */
int32_t wc_mltext_margin(const WcMltext* m);
/* Width of count characters with the control's tab stops. */
int32_t wc_mltext_extent2(const WcMltext* m, const char* text, int32_t count);
/* Nearest character boundary at a pixel x relative to the line's origin. */
int32_t wc_mltext_char_at_x(const WcMltext* m, const char* text, int32_t count, int32_t x);
/* Absolute offset of the character at a point in the window. */
int32_t wc_mltext_point_to_offset(WcMltext* m, int32_t x, int32_t y);

/* Edits. EM_REPLACESEL; 0x506 (count negative for deletions); 0x507. */
void wc_mltext_replace_sel(WcMltext* m, const char* text, int32_t length);
void wc_mltext_lines_changed(WcMltext* m, int32_t line, int32_t count);
int32_t wc_mltext_visible_columns(WcMltext* m, int32_t line);

/* Mouse selection: kinds below; keys_held nonzero with Shift or Ctrl. Answers 1 when the
 * position auto-scrolled (the move should be posted again while nothing else is queued). */
#define WC_MLMOUSE_PRESS  0
#define WC_MLMOUSE_MOVE   1
#define WC_MLMOUSE_UP     2
#define WC_MLMOUSE_DOUBLE 3
int32_t wc_mltext_mouse(WcMltext* m, int32_t kind, int32_t x, int32_t y);

/* Fetches the visible lines again (through the fetch callback, or the wrapped text). */
void wc_mltext_fetch_visible(WcMltext* m, int32_t from_row, int32_t to_row);

#ifdef __cplusplus
}
#endif

#endif
