/* Decisions of the frame's status line that need no window system: its ini defaults, the words
 * of its Flags key, the pane widths and the pane edges along the row, and the lock-key
 * indicators. */
#ifndef VNT_MSWIN_WC_STATUSLINE_RULES_H
#define VNT_MSWIN_WC_STATUSLINE_RULES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The ini section and the status line's child id (inside the class library's bar range). */
#define WC_STATUSLINE_SECTION "Vantorell StatusLine"
#define WC_STATUSLINE_ID 0xE8FEu

/* Flag word bits of the status control. */
#define WC_SL_FLAG_BARCOLORS 0x1u
#define WC_SL_FLAG_PURECOLORS 0x2u
#define WC_SL_FLAG_ETCHEDIN 0x100u

/* Pane kinds. */
#define WC_SL_KIND_MESSAGE 0
#define WC_SL_KIND_GRIP 1
#define WC_SL_KIND_OVR 5
#define WC_SL_KIND_CAP 6
#define WC_SL_KIND_NUM 7
#define WC_SL_KIND_SCR 8

/* The background's default: grey with the application palette, dark grey without. */
const char *wc_statusline_default_back(int32_t has_palette);

/* The flag word from the Flags value: starts as 0x1; "STATUSBARCOLORS" clears 0x1,
 * "PURECOLORS" sets 0x2 without a palette, "ETCHEDIN" sets 0x100 (words in any case, split on
 * blanks and tabs; others are ignored). */
uint32_t wc_statusline_parse_flags(const char *text, int32_t has_palette);

/* The indicator text of a pane kind (5 to 8), else null. */
const char *wc_statusline_indicator_text(int32_t kind);

/* The pane kind and text for a lock key (0x14 Caps, 0x90 Num, 0x91 Scroll) in the given toggle
 * state: the kind, or -1 for any other key. */
int32_t wc_statusline_lock_pane(uint32_t virtual_key, int32_t toggled, const char **text);

/* A pane's width in pixels: indicators their text's width plus 6, others `chars` times the mean
 * of the font's average and widest character plus 6. */
int32_t wc_statusline_pane_width(int32_t kind, int32_t chars, int32_t text_width,
                                 int32_t ave_char, int32_t max_char);

typedef struct WcStatusPaneRow {
    int32_t left, right;   /* usable row: client left/right inside the vertical borders */
    int32_t gap;           /* between two panes */
    int32_t grip_width;    /* width of a vertical scroll bar when the control has a grip, else 0 */
} WcStatusPaneRow;

/* The right edge of each pane (kinds[], widths[] in pixels, count panes) into edges[]: the
 * panes before the message pane from the left, the others from the right end back to it, none
 * left of the left panes; the message pane takes the space between. */
void wc_statusline_pane_edges(const WcStatusPaneRow *row, const int32_t *kinds,
                              const int32_t *widths, int32_t count, int32_t *edges);

#ifdef __cplusplus
}
#endif

#endif
