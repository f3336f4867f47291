/* The toolbars' rules that need no window system: the site values and their mappings to
 * docking styles and dock-bar ids (both ways), the per-name state records kept for the whole
 * run with the settings 3232 to 3237, the new-style condition, the order of toolbars within a
 * set, the picture slot of each button, and the tooltip text handed to the tooltip control. */
#ifndef VNT_MSWIN_MW_TOOLBAR_RULES_H
#define VNT_MSWIN_MW_TOOLBAR_RULES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PV_TOOLBAR_FLOAT = 8,
    PV_TOOLBAR_TOP = 16,
    PV_TOOLBAR_LEFT = 32,
    PV_TOOLBAR_BOTTOM = 64,
    PV_TOOLBAR_RIGHT = 128,
    PV_TOOLBAR_ALL_SITES = 248,
};

/* Dock-bar ids of the frame's four sides and of a floating frame. */
enum {
    MW_DOCKBAR_TOP = 0xE81B,
    MW_DOCKBAR_LEFT = 0xE81C,
    MW_DOCKBAR_RIGHT = 0xE81D,
    MW_DOCKBAR_BOTTOM = 0xE81E,
    MW_DOCKBAR_FLOAT = 0xE81F,
};

/* Property codes of the settings. */
enum {
    MW_TB_ALLOWED_SITES = 3232,
    MW_TB_CURRENT_SITE = 3233,
    MW_TB_HIDDEN = 3234,
    MW_TB_SHOW_LABELS = 3235,
    MW_TB_X_POSITION = 3236,
    MW_TB_Y_POSITION = 3237,
};
/* Answers of the settings requests. */
enum { MW_TB_DONE = -18, MW_TB_UNKNOWN_CODE = -2, MW_TB_NO_RECORD = -1 };

/* Flag bits of a state record. */
enum { MW_TB_FLAG_HIDDEN = 1, MW_TB_FLAG_LABELS = 2 };

/* Kept name length: 29 characters and the terminator. */
#define MW_TOOLBAR_NAME_SIZE 30

typedef struct ToolbarState {
    int32_t changed;
    char name[MW_TOOLBAR_NAME_SIZE];
    int32_t allowed_sites;
    int32_t current_site;
    int32_t flags;
    int32_t left, top, right, bottom;
    struct ToolbarState *next;
} ToolbarState;

/* Docking style (alignment bits) of allowed sites; FLOAT adds nothing. */
uint32_t mw_toolbar_dock_style(int32_t sites);
/* Dock-bar id of a current site (TOP, BOTTOM, LEFT, RIGHT, FLOAT tested in that order); 0 for none. */
uint32_t mw_toolbar_dockbar_id(int32_t site);
/* Site of a dock-bar id; -1 for any other id. */
int32_t mw_toolbar_site_of_dockbar(uint32_t id);
/* Site of a bar from its parent's id: 16 without a parent or for id 0, else as above. */
int32_t mw_toolbar_site_of_parent(int has_parent, uint32_t id);

/* The new-style condition: the screen-editor parameter set and a named toolbar, or the
 * application's disable-new-menu-style property other than 1. */
int mw_toolbar_new_style(int32_t screen_editor, const char *name, int32_t disable_new_style);

/* The record of a name (null: ""), found on the kept name; null when none. */
ToolbarState *mw_toolbar_state_find(const char *name);
/* Found, or made with the defaults (allowed sites all five with the new-style condition, else
 * none; top; shown; empty rectangle) at the front of the list; null without memory. */
ToolbarState *mw_toolbar_state_get(const char *name, int new_style);
/* The head of the list, and its end (tests; the records are otherwise kept for the run). */
ToolbarState *mw_toolbar_state_list(void);
void mw_toolbar_state_reset(void);
/* Settings: MW_TB_DONE, MW_TB_UNKNOWN_CODE, or MW_TB_NO_RECORD when none could be made. */
int mw_toolbar_state_read(const char *name, int code, int32_t *out, int new_style);
int mw_toolbar_state_write(const char *name, int code, int32_t in, int new_style);
/* Clears (show) or sets the hidden bit; the changed flag when it changes. The record, or null. */
ToolbarState *mw_toolbar_state_visible(const char *name, int show, int new_style);
/* Adds FLOAT to the current site, the rectangle (x, y, 0, 0), the changed flag. */
ToolbarState *mw_toolbar_state_floating(const char *name, int32_t x, int32_t y, int new_style);
/* The remembered width: (right - left) modulo 65536. */
int32_t mw_toolbar_state_width(const ToolbarState *state);

/* Order of two toolbars of a set by their records (either null: equal): <0, 0, >0. */
int mw_toolbar_order(const ToolbarState *a, const ToolbarState *b);

/* Image index of each item: 8 for a separator (its width), else the button's own slot in the
 * strip (the count of buttons before it). is_separator and indexes have count entries. */
void mw_toolbar_image_indexes(const int *is_separator, int count, int *indexes);

/* A tooltip as the notification hands it on: at most 80 characters and a terminator, so the
 * buffer holds MW_TOOLBAR_TIP_MAX + 1 bytes. */
#define MW_TOOLBAR_TIP_MAX 80
void mw_toolbar_tooltip_copy(char *buffer, const char *text);

#ifdef __cplusplus
}
#endif

#endif
