/* Word wrap of the text control: the line table (start offset of every wrapped line, the entry
 * after the last holding the end of the text), kept up to date incrementally after each edit,
 * the text of one wrapped line, and the driver's line requests over it. The text is read from
 * the owner in pieces (the control's read callback); widths come from the control's measurer
 * with its tab stops. A line is never empty unless it is the last and the text is empty or
 * ends in a newline. */
#ifndef VNT_MSWIN_WC_WRAP_H
#define VNT_MSWIN_WC_WRAP_H

#include <stdint.h>

#include "mswin/core/text/wc_mltext.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Characters of the wrapped line that starts text (available characters, at least 1): it ends
 * at a newline (included), else at the last blank run that lets the words before it fit in
 * width pixels (the run kept); a word longer than the line is cut at the last character that
 * fits. At most chars_per_line, never 0. */
int32_t wc_wrap_line_length(const WcMltext* m, const char* text, int32_t available, int32_t width);

/* Recomputes the table from the line before `line`. With an edit (the text already replaced
 * between the selection's ordered ends by inserted characters) the old starts behind the edit
 * are reused once the new lines meet them. Answers the last line to repaint. */
int32_t wc_wrap_compute_lines(WcMltext* m, int32_t line, const int32_t* inserted);

/* Empties the table and, with a text width, builds it from line 0 and fetches the visible
 * lines. */
void wc_wrap_reset(WcMltext* m);
/* After the owner replaced the selection by `inserted` characters: recomputes around the
 * anchor line, repaints and refetches the changed visible lines. */
void wc_wrap_after_edit(WcMltext* m, int32_t inserted);
/* Blank-padded text of a wrapped line (newlines and NULs dropped): the length copied, 0 past
 * the last line. */
int32_t wc_wrap_fetch_line(const WcMltext* m, int32_t line, char* buffer, int32_t width);

/* 0xc13: start and end of the line holding offset; with exclude_blank the blank or newline
 * that ends it is left out (the end is then where End puts the caret). -2 when not word-wrapped. */
int32_t wc_wrap_line_bounds(const WcMltext* m, int32_t exclude_blank, int32_t offset, int32_t* start,
                            int32_t* end);
/* 0xc14: the offset `lines` lines away at the same pixel column (from the first visible line's
 * start with from_first_visible). -2 when not word-wrapped. */
int32_t wc_wrap_offset_by_lines(const WcMltext* m, int32_t from_first_visible, int32_t lines, int32_t offset,
                                int32_t* out);
/* The lines a caret on `line` moves to come into the `visible` lines shown from `first`: down
 * (positive) when it lies above them, up (negative) when below, 0 when it is shown. */
int32_t wc_wrap_lines_into_view(int32_t line, int32_t first, int32_t visible);

#ifdef __cplusplus
}
#endif

#endif
