/* The records of the change requests (class 7 of the control hook) and of the driver
 * operations that carry queued changes to a window (class 4). Every sender of a request uses
 * its one record here, so the presentation layer never reads one kind of record as another.
 *
 *   PI_CTL_FIELD_CHANGED        argument: occurrence (0: the element's own)
 *                               data: PiElementChange {element, first, last}; first -1: the
 *                               whole field
 *   PI_CTL_ROWS_COUNT_CHANGED   argument: the new number of occurrences; data: the element
 *   PI_CTL_ELEM_STATE_CHANGED   argument: the bit; data: PiElementChange {element, occurrence,
 *                               recorded value}
 *   PI_CTL_ROWS_INSERTED        argument: rows inserted (> 0) or deleted (< 0); data: a field
 *                               reference (FieldRef) to the first occurrence concerned
 *   PI_CTL_VALUE_WORD_CHANGED   data: PiElementChange {element, word, 0}
 *   PI_CTL_LIST_SCROLL          data: PiElementChange {element, occurrence, 0}
 *   PI_CTL_ATTR_CHANGED         argument: occurrence (0: the element's own); data:
 *                               PiElementChange {element, recorded attribute, per-occurrence}
 *   PI_CTL_ELEM_FLAGS_CHANGED, PI_CTL_ELEM_TEXT_CHANGED, PI_CTL_ELEM_CHANGED_15: the element
 *   PI_CTL_WRAP_RANGE_CHANGED   data: PiWrapChange: the text from start up to end (exclusive)
 *                               was replaced by `inserted` characters */
#ifndef VNT_PI_CHANGES_H
#define VNT_PI_CHANGES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct SmElement;

typedef struct PiElementChange {
    struct SmElement *element;
    long value;
    long extra;
} PiElementChange;

typedef struct PiWrapChange {
    struct SmElement *element;
    int32_t start;
    int32_t end;
    int32_t inserted;
} PiWrapChange;

/* PI_OP_FIELD_TEXT (argument: the widget kind, -1 the whole card picture): the characters
 * start..end (inclusive) of the text changed; the text is the whole shown value. */
typedef struct PiTextOp {
    void *object;
    const char *text;
    int32_t start;
    int32_t end;
    int32_t occurrence;
} PiTextOp;

/* PI_OP_FIELD_SELECT (argument: 1 selected, 0 not), PI_OP_FIELD_ROWS (argument: rows inserted
 * or, negative, deleted; text: the new row's text, null for deletions) */
typedef struct PiRowOp {
    void *object;
    int32_t occurrence;
    const char *text;
} PiRowOp;

/* PI_OP_FIELD_SCROLL_ROWS: the driver fills the first shown row (0-based) and the count */
typedef struct PiShownRows {
    void *object;
    int32_t first;
    int32_t count;
} PiShownRows;

/* PI_OP_WRAP_REPLACE: the characters start..end (exclusive) of a word-wrapped text are
 * replaced by the `inserted` characters of text. */
typedef struct PiWrapOp {
    void *object;
    const char *text;
    int32_t start;
    int32_t end;
    int32_t inserted;
} PiWrapOp;

/* PI_OP_WRAP_LINE_BOUNDS (argument 0: answers where the wrapped line holding offset starts, 1:
 * where its text ends) and PI_OP_WRAP_MOVE_LINES (argument 1: from the first line shown; the
 * driver moves offset `lines` lines at the same pixel column). widget: the array's driver
 * object, as the window wrapped the text. */
typedef struct PiWrapLines {
    void *widget;
    int32_t offset;
    int32_t lines;
} PiWrapLines;

/* PI_OP_FIELD_RESIZE: the on-screen length and the pixel size wanted (0: not given) */
typedef struct PiResizeOp {
    void *object;
    int32_t length;
    int16_t width;
    int16_t height;
} PiResizeOp;

/* PI_OP_LIST_SELECTION (argument 0: the driver fills the selected occurrences, in memory it
 * owns until the same operation with argument 1 gives it back) */
typedef struct PiListSelection {
    void *object;
    int32_t count;
    int32_t *occurrences;
    int32_t anchor;
} PiListSelection;

#ifdef __cplusplus
}
#endif

#endif
