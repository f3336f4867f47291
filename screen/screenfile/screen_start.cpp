// The field start-up that follows loading a screen, once its window is open.
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_keys.h"

#include <cstdlib>

namespace {

bool has_edit(SmWidget *widget, int key) { return edit_find_raw(widget->head.ext, key) != nullptr; }

bool occurrence_empty(SmWidget *widget, int k)
{
    FieldRef ref;
    if (!fref_of_widget_elem(&ref, widget, k, FREF_READ))
        return false;
    char text[257];
    int length = fref_get_text(text, &ref);
    fref_release(&ref, 0);
    return length == 0;
}

} // namespace

void screen_fields_start(SmScreen *screen)
{
    if (!screen)
        return;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element_is_first(element))
            continue;
        SmWidget *widget = element->widget;
        // Writing the empty text puts in the null text, the mask's literals or the date.
        if (has_edit(widget, NULLFLD) || has_edit(widget, EDITMASK) || has_edit(widget, SDATETIME)) {
            for (int k = 1; k <= widget->element_count; k++)
                if (occurrence_empty(widget, k))
                    widget_put_text(widget, k, "");
        }
        if (const char *period = edit_text_raw(widget->head.ext, CONT_UPDATE)) {
            int seconds = std::atoi(period);
            if (seconds > 0)
                sm_fld_timer_set(screen->window_id, element->field_no, seconds);
        }
    }
}
