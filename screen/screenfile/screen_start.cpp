// The field start-up that follows loading a screen, once its window is open.
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_edit_keys.h"

#include <cstdlib>
#include <string>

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

// A masked field's stored value that is its data alone ("5551234567" for "(999) 999-9999") is
// written again, so that it shows merged with the literals as typed values do; typing and the
// cursor's steps count on the literals being in place.
void merge_bare_data(SmScreen *screen, SmElement *first)
{
    SmWidget *widget = first->widget;
    const char *mask = element_edit_mask(first);
    const int length = widget_data_length(widget);
    if (!mask || length <= 0)
        return;
    const bool right = (first->bits[2] & B2_RTJUST) != 0;
    for (int k = 1; k <= widget->element_count; k++) {
        int number = first->field_no + k - 1;
        if (number < 1 || number > screen->element_count)
            break;
        SmElement *element = screen->elements[number - 1];
        if (!element || element->widget != widget || !element->data ||
            mask_is_merged(mask, element->data, length, right ? 1 : 0))
            continue;
        std::string data(element->data, static_cast<size_t>(length));
        data.erase(data.find_last_not_of(' ') + 1);
        data.erase(0, data.find_first_not_of(' '));
        widget_put_text(widget, k, data.c_str());
    }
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
        if (has_edit(widget, EDITMASK))
            merge_bare_data(screen, element);
        // Writing the empty text puts in the null text, the mask's literals or the date.
        if (has_edit(widget, NULLFLD) || has_edit(widget, EDITMASK) || has_edit(widget, SDATETIME)) {
            for (int k = 1; k <= widget->element_count; k++)
                if (occurrence_empty(widget, k))
                    widget_put_text(widget, k, "");
        }
        if (const char *period = edit_text_raw(widget->head.ext, CONT_UPDATE)) {
            int seconds = std::atoi(period);
            if (seconds > 0)
                manager_fld_timer_set(screen->window_id, element->field_no, seconds);
        }
    }
}
