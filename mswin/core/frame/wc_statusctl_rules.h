/* The status control's decisions that need no window system: its list of attribute ranges (a
 * moveable block of 16-bit start offsets and a 16-bit count, kept in ascending start order, each
 * range running to the next one's start), where a changed text must be repainted from, which
 * characters of the whole status text a pane shows, the character offset a mouse report gives,
 * and the width of the 3-D frame after a resize. The window is mswin/win32/wc_statusctl_win32.cpp. */
#ifndef VNT_MSWIN_WC_STATUSCTL_RULES_H
#define VNT_MSWIN_WC_STATUSCTL_RULES_H

#include <stdint.h>

#include "mswin/core/pictures/mw_global.h"
#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Background modes of a range (the system's TRANSPARENT and OPAQUE). */
#define WC_STATUS_TRANSPARENT 1
#define WC_STATUS_OPAQUE 2

/* One range as the control's callers hand it over (WM_USER+105) and as the block keeps it. */
typedef struct WcStatusRange {
    uint16_t start;          /* offset in the whole text */
    uint16_t background_mode;
    uint32_t color_flags;
    WcColorRef text_color;
    WcColorRef background_color;
} WcStatusRange;

/* A new range block holding the default range (its start set to 0); null without memory. */
MwGlobal wc_status_ranges_create(const WcStatusRange *default_range);
/* The number of ranges, and a copy of range i (0 when there is none). */
int32_t wc_status_ranges_count(MwGlobal block);
int32_t wc_status_range_at(MwGlobal block, int32_t index, WcStatusRange *out);
/* Adds a range starting at start: the first range that starts at or after it, and all after it,
 * are dropped first. -1, the list unchanged, for a background mode other than 1 or 2, a start of
 * 65,536 or more, a list whose count is at its limit, or no memory; else 0. The block may move:
 * *block is updated. */
int32_t wc_status_ranges_add(MwGlobal *block, const WcStatusRange *range, uint32_t start);
/* Removes the range that starts at or after offset and all after it; an emptied list gets the
 * default range at 0 again. The offset to repaint from, or -1 when no range was removed. */
int32_t wc_status_ranges_remove(MwGlobal block, uint32_t offset, const WcStatusRange *default_range);

/* Where a new text differs from the old one: the first differing offset, -1 when both are equal
 * (null counts as empty). */
int32_t wc_status_first_difference(const char *old_text, const char *new_text);

/* The characters of a pane: from the previous pane's last offset + 1 (-1 for the first pane) to
 * the pane's last offset, capped at the text's last character. Answers the count (0 when none)
 * and the first offset in *first. */
int32_t wc_status_pane_slice(int32_t previous_last, int32_t last, int32_t text_length, int32_t *first);

/* The whole text's offset a mouse report gives: the character index under the point within the
 * pane's text clamped to 0 .. length - 1 (0 for an empty pane or a point left of the text), plus
 * the pane's first offset. */
int32_t wc_status_mouse_offset(int32_t char_index, int32_t pane_length, int32_t pane_first);

/* The frame width after a resize: half the smaller client dimension when that is less than the
 * current width, else the configured width. */
int32_t wc_status_frame_width(int32_t configured, int32_t current, int32_t client_width, int32_t client_height);

/* SB_GETRECT of the own control: the client rectangle less the frame width at top and bottom;
 * right at the pane's right edge; left at the previous edge plus the gap, or the frame width for
 * pane 0. */
WcRect wc_status_pane_rect(const WcRect *client, int32_t frame_width, const int32_t *edges, int32_t count,
                           int32_t pane, int32_t gap);

#ifdef __cplusplus
}
#endif

#endif
