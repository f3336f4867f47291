// The date/time check of a field occurrence: parse and validate its text by a date/time
// format, report a bad text quietly with the cursor on the occurrence, and write a good one
// back normalised by the same format.
#include <cstring>

#include "screen/objects/open_screens.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/rules/rules.h"
#include "vnt/sm_date.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_messages.h"

extern "C" int sm_date_field_check(const char *text, int field_no, int occurrence,
                                   const char *format)
{
    FieldRef ref;
    if (!fref_make(&ref, nullptr, field_no, 0, occurrence, FREF_WRITE))
        return -1;
    SmElement *element = fref_element(&ref);
    bool system_edit = element && edit_find_raw(element->widget->head.ext, SDATETIME);
    char normalised[257];
    int message = 0;
    int result = sm_date_text_check(format, text ? text : "", system_edit ? 1 : 0, normalised,
                                    &message);
    if (result != 0) {
        // The message is shown with the cursor already on the offending occurrence, scrolled
        // into view when it is not shown, at the field's entry position: the date is typed
        // again from its start.
        fref_release(&ref, 0);
        rules_goto(field_no, occurrence, RULES_ENTRY_POSITION);
        sm_fquiet_err(message, nullptr);
        return result;
    }
    int written = fref_put_text(&ref, normalised);
    fref_release(&ref, 0);
    return written < 0 ? -1 : 0;
}
