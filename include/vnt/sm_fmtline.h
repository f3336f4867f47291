/* The display-line formatter: lays text out one display line at a time.
 *
 * Source text is pulled a character at a time through the request's read callback and laid
 * into a row of character cells and a parallel row of 32-bit attribute words. Tabs expand to
 * tab stops, line ends end the line, long lines break after their last blank, and with escapes
 * on, %A<hex>[;] changes the attribute, %K<key>[;] inserts a key's label and %N breaks the line.
 * Optionally each cell records how many source characters it consumed and of which kind, so a
 * caller can map screen positions back to source positions.
 *
 * One formatter state serves all callers, so formatting is not re-entrant: each line finishes
 * before another starts. A caller laying a text out over several lines sets SM_FMT_CONTINUE on
 * every call after the first so that characters read ahead are not lost. */
#ifndef VNT_SM_FMTLINE_H
#define VNT_SM_FMTLINE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SmFmtState SmFmtState;
/* Answers the next source character (1-255), or 0 at the end of the text. */
typedef int (*SmFmtReadFn)(SmFmtState *state);

/* Request flags */
#define SM_FMT_ESC_LEVEL 0x000f   /* 0 escapes off, 1 message line, 2+ status text */
#define SM_FMT_NL_ENDS 0x0010     /* a newline ends the line */
#define SM_FMT_CR_ENDS 0x0020     /* a carriage return ends the line */
#define SM_FMT_TABS 0x0040        /* a tab advances to the next tab stop */
#define SM_FMT_ATTR_BLANK 0x1000  /* an attribute change occupies a blank cell */
#define SM_FMT_CONTINUE 0x2000    /* keep the look-ahead of the previous call */

/* Cell flags */
#define SM_FMT_CELL_SOURCE 0x80   /* a source character was consumed for this cell */
#define SM_FMT_CELL_TAB 0x40
#define SM_FMT_CELL_LINE_END 0x20

/* Results of sm_format_line */
#define SM_FMT_MORE 0             /* the line is done and text remains */
#define SM_FMT_DONE 1             /* the text is exhausted */
#define SM_FMT_LINE_END 2         /* the line ended at a line end */

/* Layout actions of sm_fmtline_next */
enum SmFmtAction {
    SM_FMT_ACT_NOTHING = 0,
    SM_FMT_ACT_CHAR = 1,
    SM_FMT_ACT_BLANK = 2,
    SM_FMT_ACT_TAB = 3,
    SM_FMT_ACT_INSERT = 4,
    SM_FMT_ACT_ATTR = 5,
    SM_FMT_ACT_LINE_END = 6,
    SM_FMT_ACT_END = 7
};

typedef struct SmLineRequest {
    SmFmtReadFn read;
    char *chars;              /* the row's character cells; written from the start column */
    unsigned int *attrs;      /* the row's attribute words */
    unsigned char *counts;    /* optional: source characters consumed per cell (added to) */
    unsigned char *cell_flags;/* optional: SM_FMT_CELL_ bits per cell (ORed in) */
    int column;               /* in: start column; out: column reached */
    int width;                /* the column at which the row ends */
    unsigned int attr;        /* current attribute, in/out */
    unsigned int fill_attr;   /* for the cells after the text; 0: the current attribute */
    unsigned int attr_mask;   /* attribute bits that may be set */
    int flags;
    int remaining;            /* out: look-ahead characters not yet consumed */
} SmLineRequest;

int sm_format_line(SmLineRequest *request);

/* The request being formatted; a read callback finds its own source through it (for instance
 * by embedding the request as the first member of its own record, as SmFmtText does). */
SmLineRequest *sm_fmtline_request(SmFmtState *state);
int sm_fmtline_getc(SmFmtState *state);
int sm_fmtline_next(SmFmtState *state);
int sm_fmtline_number(SmFmtState *state);
int sm_fmtline_attr(SmFmtState *state);

/* A ready-made source reading a NUL-terminated text. */
typedef struct SmFmtText {
    SmLineRequest request;
    const char *text;
    size_t position;
} SmFmtText;

/* Sets the request's read callback and the text; the other request fields are the caller's. */
void sm_fmtline_text_source(SmFmtText *source, const char *text);

#ifdef __cplusplus
}
#endif

#endif
