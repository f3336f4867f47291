/* Texts of the clipboard and of drag and drop, without the window system: what a pasted or
 * dropped text becomes for the field editor, how a field's selection is laid out as clipboard
 * text, the "Link" block that names a field to other programs (service, topic, item), and the
 * rules of a drag (when the mouse has moved away, which effect a drop gets). The Win32 side
 * (mw_clipboard_win32.cpp, mw_ole_objects_win32.cpp) moves these bytes through OLE.
 *
 * The "Link" block comes from any program on the desktop and its names end up as keys and
 * values of the runtime's ini file (which also names the engine libraries loaded at run time):
 * it is read only within its size, and names that could break an ini line or section apart are
 * refused before anything is written. */
#ifndef VNT_MSWIN_MW_CLIP_TEXT_H
#define VNT_MSWIN_MW_CLIP_TEXT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Clipboard text for the field editor: bytes up to size or the first NUL, CR LF as LF, a lone CR
 * kept, a CR at the very end dropped. out holds at least size + 1 bytes; the length written
 * (out NUL-terminated). */
size_t mw_clip_text_from_clipboard(const char *text, size_t size, char *out);

/* A field's text for the clipboard: each LF written as CR LF. The bytes needed, the NUL
 * included; with out (that many bytes) the text is written. */
size_t mw_clip_text_to_clipboard(const char *text, size_t length, char *out);

/* The rows of a selection in a field or an array, as request 0x202 copies them. Rows are
 * occurrences (array mode) or lines; columns are 0-based, the last column exclusive. */
typedef struct MwClipRows {
    int32_t first_row, first_column;
    int32_t last_row, last_column;
    int32_t field_length;   /* L: the field's length */
    int32_t array_mode;     /* rows are occurrences: CR LF after every row but the last */
    void *context;
    /* The row's text (null: empty). */
    const char *(*row_text)(void *context, int32_t row);
    /* The caret-adjusted end of a row's line, from position L - 1. */
    int32_t (*line_end)(void *context, int32_t row);
} MwClipRows;

/* The capacity that the rows need: (last - first + 1) x (L + 2) + 1 bytes; 0 when the
 * selection is empty or the size does not fit in 32 bits. */
size_t mw_clip_rows_capacity(const MwClipRows *rows);
/* Writes the rows into out (capacity bytes): the length written, out NUL-terminated. A row's
 * characters are taken only as far as its text goes. */
size_t mw_clip_rows_copy(const MwClipRows *rows, char *out, size_t capacity);

/* The base name of a screen's name: the text after its last "\" (or "/"). */
const char *mw_clip_base_name(const char *screen_name);

/* The "Link" block: service, the screen name's base name and the item, each NUL-terminated, one
 * further NUL. Its size (sum of the three lengths + 4); with out (that many bytes) it is written. */
size_t mw_link_block_build(const char *service, const char *screen_name, const char *item, char *out);

/* Limits of a pasted link's names (lengths below these). */
#define MW_LINK_APP_MAX 32
#define MW_LINK_TOPIC_MAX 64
#define MW_LINK_ITEM_MAX 32

typedef struct MwLinkNames {
    char application[MW_LINK_APP_MAX];
    char topic[MW_LINK_TOPIC_MAX];
    char item[MW_LINK_ITEM_MAX];
} MwLinkNames;

/* 1 when a name may stand in an ini key or value: no CR, LF, "[", "]", "=", "|" or "!". */
int mw_link_name_safe(const char *name);

/* Reads the three names of a "Link" block of size bytes (never beyond it): 0, or -15 when a name
 * is not ended within the block, is too long, is empty (application, item) or is not safe. */
int mw_link_block_parse(const void *block, size_t size, MwLinkNames *names);

/* Drop effects, key state and result, as OLE numbers them. */
#define MW_DROPEFFECT_NONE 0u
#define MW_DROPEFFECT_COPY 1u
#define MW_DROPEFFECT_MOVE 2u
#define MW_MK_CONTROL 0x8u

/* A point has moved away from the drag's start when either distance exceeds the threshold. */
int mw_drag_moved_away(int32_t start_x, int32_t start_y, int32_t x, int32_t y, int32_t threshold);

/* The effect of a drag over a field: none without data, without copy or move offered, or on a
 * field protected from data entry; copy with Ctrl held or move not offered; else move. */
uint32_t mw_drop_effect(int has_data, int target_protected, uint32_t key_state, uint32_t offered);

#ifdef __cplusplus
}
#endif

#endif
