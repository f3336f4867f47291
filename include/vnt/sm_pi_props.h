/* The presentation property set (base PR_PI): window-system properties of the application,
 * screens, widgets, display labels and boxes (size and position on the form grid, anchors,
 * shrinking, window style, pictures, cursor, icon, wallpaper, ActiveX identity) and the toolbar
 * settings, with the values of their enumerated properties. Registered at start-up when a
 * presentation layer is installed. */
#ifndef VNT_SM_PI_PROPS_H
#define VNT_SM_PI_PROPS_H

#include "vnt/sm_prop.h"

#define PR_ICON                  3075
#define PR_POINTER               3079
#define PR_GRID_WIDTH            3081
#define PR_GRID_HEIGHT           3082
#define PR_GUI_HEIGHT            3085
#define PR_GUI_WIDTH             3086
#define PR_GUI_START_COLUMN      3087
#define PR_GUI_START_ROW         3088
#define PR_GUI_SPACING           3089
#define PR_HORIZ_ANCHOR          3090
#define PR_VERTICAL_ANCHOR       3091
#define PR_ACTIVE_PIXMAP         3100
#define PR_ARMED_PIXMAP          3101
#define PR_INACTIVE_PIXMAP       3108
#define PR_GUI_END_ROW           3109
#define PR_GUI_END_COLUMN        3110
#define PR_MIN_HORIZ_SPACE       3120
#define PR_MIN_VERT_SPACE        3121
#define PR_REGION_MARGIN         3122
#define PR_HORIZ_SHRINKING       3124
#define PR_VERT_SHRINKING        3125
#define PR_WALLPAPER_PIXMAP      3131
#define PR_AUTO_HORIZ_RESIZE     3132
#define PR_AUTO_VERT_RESIZE      3133
#define PR_HORIZ_MIN_SIZE        3134
#define PR_VERT_MIN_SIZE         3135
#define PR_HORIZ_MAX_SIZE        3136
#define PR_VERT_MAX_SIZE         3137
#define PR_TRIM_ENDS             3139
#define PR_CONTROL_NAME          3142
#define PR_CLSID                 3144
#define PR_OTHER_PROPS           3145
#define PR_ROW_MARGIN            3148
#define PR_CLOSE_ITEM            3202
#define PR_STARTUP               3204
#define PR_KEEP_ON_TOP           3205
#define PR_KEEP_IN_FRAME         3206
#define PR_PARENT_WINDOW         3207
#define PR_MAX_MIN               3208
#define PR_CUSTOMER_DRAWN        3224
#define PR_POSITION_REGION       3225
#define PR_WALLPAPER_STYLE       3228
#define PR_KEEP_IMAGE_SIZE       3231
#define PR_TOOLBAR_ALLOWED_SITES 3232
#define PR_TOOLBAR_CURRENT_SITE  3233
#define PR_TOOLBAR_HIDDEN        3234
#define PR_TOOLBAR_SHOW_LABELS   3235
#define PR_TOOLBAR_X_POSITION    3236
#define PR_TOOLBAR_Y_POSITION    3237
#define PR_MESSAGE_BOX_WIDTH     3328
/* Served by this set and named in the built-in one as well. */
#define PR_DEFAULT_ROW_MARGIN    367

/* startup */
#define PV_NORMAL 0
#define PV_ICONIFIED 1
#define PV_MAXIMIZED 2
/* max_min */
#define PV_NEITHER 0
#define PV_BOTH 1
#define PV_MINIMIZEABLE 2
#define PV_MAXIMIZEABLE 3
/* vertical_anchor (horiz_anchor takes PV_LEFT, PV_CENTER, PV_RIGHT) */
#define PV_TOP 0
#define PV_BOTTOM 2
/* horiz_shrinking, vert_shrinking */
#define PV_DECREASE_REGION_SIZE 0
#define PV_KEEP_REGION_SIZE 1
#define PV_PREVENT_GRID_SHRINKING 2
/* wallpaper_style */
#define PV_CENTERED 1
#define PV_TILE 10
/* trim_ends */
#define PV_TRIM_LEFT 130
#define PV_TRIM_TOP 130
#define PV_TRIM_RIGHT 131
#define PV_TRIM_BOTTOM 131
#define PV_TRIM_BOTH 132
#define PV_TRIM_NEITHER 133

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the set; the registration's answer (0, or -1 when no slot is free). */
int pi_install_widget_props(void);

#ifdef __cplusplus
}
#endif

#endif
