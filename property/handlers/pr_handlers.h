// The class rows of the built-in property set, one family per object kind, gathered in table
// order by pr_builtin_install; and what else the handler files offer each other.
#pragma once

#include "property/core/pr_request.h"

// Application (kind 10): mouse, general, QEL-5 switches, QEL-7 switches.
extern const PropClassRow pr_app_rows[4];
// Screen (kind 0): edit texts, screen properties.
extern const PropClassRow pr_screen_rows[2];
// Group (1), table view (6), synchronised-array group (8): edit texts, properties.
extern const PropClassRow pr_group_rows[2];
extern const PropClassRow pr_table_view_rows[2];
extern const PropClassRow pr_sync_group_rows[2];
// Widget (kind 2): edit texts; attributes; geometry and scrolling; behaviour; numeric format;
// check digit; edit bits; inverted edit bit.
extern const PropClassRow pr_widget_rows[8];
// Display text (kind 3): edit texts, properties.
extern const PropClassRow pr_label_rows[2];
// Box (kind 4): edit texts; typed box properties; grid settings; chart settings.
extern const PropClassRow pr_box_rows[4];
// Splitter frame (17) and pane (18): edit texts, properties (through the splitter hook).
extern const PropClassRow pr_split_frame_rows[2];
extern const PropClassRow pr_split_pane_rows[2];

int pr_app_mouse_get(PropRequest *request);
// Forgets the application's kept texts and settings (shut-down and tests).
void pr_app_reset(void);
// The session-end functions the window system's frame calls with its message parameters.
int app_query_end_session(long wparam, long lparam);
int app_end_session(long wparam, long lparam);

// Colour and attribute handlers, one family for every kind that has colours.
int pr_color_type_get(PropRequest *request);
int pr_color_type_set(PropRequest *request);
int pr_color_name_get(PropRequest *request);
int pr_color_name_set(PropRequest *request);
int pr_attr_get(PropRequest *request);
int pr_attr_set(PropRequest *request);

// The class handlers of widget rows with type masks (bit n admits widget type n): the
// descriptor's own handler when the widget's type is admitted, else PR_E_PROP.
int pr_widget_class_get(PropRequest *request);
int pr_widget_class_set(PropRequest *request);
// The same for box rows, whose masks name box kinds.
int pr_area_class_get(PropRequest *request);
int pr_area_class_set(PropRequest *request);
// The area-sort bit of a box: 1 box, 2 horizontal line, 4 vertical line, 8 grid, 16 chart,
// 32 layout area, 64 tab deck.
unsigned pr_box_kind_bit(const void *area);

// The web-deployment set (base 9216).
int web_prop_install(void);
int web_prop_hook_install(void);
// Back to start-up: the web set unregistered, its hook and state forgotten (tests).
void web_prop_reset(void);
