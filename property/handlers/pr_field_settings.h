// The services of the field settings by code (sm_fset, the screen's table rebuild, making an
// array scroll, rebuilding groups and table-view member lists) as the widget property setters
// call them.
#pragma once

#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_fset.h"

// sm_fset on the widget's first element with the widget's screen current: 0 or -1.
inline int pr_fset(SmWidget *widget, int code, int value)
{
    SmScreen *previous = screen_set_current(widget->head.owner);
    int answer = sm_fset(widget->first->field_no, code, value);
    screen_set_current(previous);
    return answer;
}
inline int pr_make_scrolling(SmWidget *widget, int maximum, int flags)
{
    return widget_make_scrolling(widget, maximum, flags, 0);
}
