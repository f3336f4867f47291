// The services of the field settings by code (sm_fset, the screen's table rebuild, making an
// array scroll, rebuilding groups and table-view member lists) as the widget property setters
// call them. The field settings arrive as their own module; while a build lacks it, the
// setters that need it answer the property error and change nothing (kFieldSettings false).
// Once the module is part of every build, this header reduces to the includes.
#pragma once

#include "screen/objects/obj_model.h"

#if __has_include("vnt/sm_fset.h") && __has_include("screen/objects/obj_lifecycle.h")
#include "screen/objects/obj_lifecycle.h"
#include "vnt/sm_fset.h"
constexpr bool kFieldSettings = true;
// sm_fset on the widget's first element with the widget's screen current: 0 or -1.
inline int pr_fset(SmWidget *widget, int code, int value)
{
    SmScreen *previous = screen_set_current(widget->head.owner);
    int answer = sm_fset(widget->first->field_no, code, value);
    screen_set_current(previous);
    return answer;
}
inline void pr_refresh_tables(SmScreen *screen) { screen_refresh_tables(screen); }
inline int pr_make_scrolling(SmWidget *widget, int maximum, int flags) { return widget_make_scrolling(widget, maximum, flags, 0); }
inline void pr_build_groups(SmScreen *screen) { screen_build_groups(screen); }
inline void pr_rebuild_table_views(SmScreen *screen) { table_view_rebuild_members(screen); }
#else
constexpr bool kFieldSettings = false;
inline int pr_fset(SmWidget *, int, int) { return -1; }
inline void pr_refresh_tables(SmScreen *) {}
inline int pr_make_scrolling(SmWidget *, int, int) { return -1; }
inline void pr_build_groups(SmScreen *) {}
inline void pr_rebuild_table_views(SmScreen *) {}
#endif
