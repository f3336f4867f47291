/* Rules of the widgets a user picks from, without a window system: the drop-down height of an
 * option menu, the smallest replacement that turns a combo box's edit text into a new one, the
 * selection style of a list box by its group, and the nesting of a list's redraw suspensions. */
#ifndef VNT_MSWIN_WC_CHOICE_RULES_H
#define VNT_MSWIN_WC_CHOICE_RULES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Height of a combo box with its list dropped: rows x line height + 2 borders + the line of the
 * box itself + the frame allowance, at most half the screen less a line. */
int32_t wc_dropdown_height(int32_t rows, int32_t line_height, int32_t border_y, int32_t allowance,
                           int32_t screen_height);

/* The edit of old_text into new_text: the characters old_text[start, start + old_count)
 * replaced by new_text[start, start + new_count). The common prefix is kept; trailing blanks of
 * the new remainder are cut while it is longer than the old one; remainders of equal length
 * also keep their common suffix. 0 when nothing differs, else 1. */
int32_t wc_edit_replacement(const char *old_text, const char *new_text, size_t *start, size_t *old_count,
                            size_t *new_count);

/* Selection groups of a list's element. */
#define WC_LIST_GROUP_NONE 0
#define WC_LIST_GROUP_SINGLE 1   /* radio group */
#define WC_LIST_GROUP_MULTIPLE 2 /* check group */
#define WC_LBS_MULTIPLESEL 0x0008u
#define WC_LBS_EXTENDEDSEL 0x0800u
/* The list-box style bits of a group. */
uint32_t wc_list_selection_style(int32_t group);

/* A list's redraw suspensions, nested: each suspension is remembered with whether it was
 * skipped (the list held the capture in single selection), so its resume is skipped too. A
 * resume without a suspension changes nothing. */
typedef struct WcRedrawNest {
    int32_t count;      /* suspensions that froze drawing */
    int32_t depth;      /* all open suspensions */
    uint64_t skipped;   /* bit i: the suspension at depth i was skipped */
} WcRedrawNest;

#define WC_REDRAW_NOTHING 0 /* counted only */
#define WC_REDRAW_FREEZE 1  /* the first real suspension: save the state, stop drawing */
#define WC_REDRAW_THAW 2    /* the last real resume: restore, draw again */
#define WC_REDRAW_UNPAIRED -1 /* a resume without a suspension */

int32_t wc_redraw_suspend(WcRedrawNest *nest, int32_t skip);
int32_t wc_redraw_resume(WcRedrawNest *nest);

#ifdef __cplusplus
}
#endif

#endif
