// Screens of the local data block are loaded as hidden system windows and never shown: changing
// what they hold marks nothing for redrawing and tells the presentation side nothing.
#pragma once

#include "screen/objects/sm_screen.h"

inline bool widget_never_shown(const SmWidget *widget)
{
    return widget && widget->head.owner && (widget->head.owner->flags & SCR_LDB);
}

inline bool element_never_shown(const SmElement *element)
{
    return element && widget_never_shown(element->widget);
}
