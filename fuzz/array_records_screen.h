// The screen the array-record fuzz target reads its records into, shared with the seed maker,
// which writes the records of this same screen with the screen writer: plain fields, scrolling
// arrays of two heights (fields 2-4, 5-7 and 8-11) and a word-wrapped text (fields 12-14).
#pragma once

#include <initializer_list>

#include "screen/arrays/array_scroll.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"

namespace array_records {

// The screen, or null when memory runs out.
inline SmScreen *make_screen()
{
    SmScreen *screen = screen_new("fuzz", 24, 80);
    if (!screen || screen_elements_reserve(screen, 20) != 0 || !widget_new(screen, 1, 1, 1, 1, 1, 0, 8, WT_FIELD)) {
        screen_free(screen);
        return nullptr;
    }
    SmWidget *a = widget_new(screen, 2, 3, 2, 1, 1, 0, 6, WT_FIELD);
    SmWidget *b = widget_new(screen, 5, 3, 2, 20, 1, 0, 4, WT_FIELD);
    SmWidget *c = widget_new(screen, 8, 4, 2, 40, 1, 0, 5, WT_FIELD);
    SmWidget *text = widget_new(screen, 12, 3, 8, 1, 1, 0, 10, WT_FIELD);
    bool made = a && b && c && text;
    for (int i = 0; made && i < 3; i++)
        text->first[i].bits[1] |= 0x40;
    for (SmWidget *widget : {a, b, c}) {
        ScrollRecord *scroll = made ? widget_scroll_record(widget, 40) : nullptr;
        made = scroll && sm_scroll_store_init(scroll) == 0;
    }
    if (!made) {
        screen_free(screen);
        return nullptr;
    }
    return screen;
}

} // namespace array_records
