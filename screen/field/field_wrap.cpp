// Word-wrapped text in arrays: reading and writing the running text of a word-wrapped array as
// a whole, from the start of an occurrence (a line) or from a character offset.
//
// The text lives in the array's word-wrap store (screen/stores/wrap_engine.h); every write goes
// through its edits, which re-wrap the lines and show the visible ones again. An array holds at
// most as much text as its first `maximum` lines take; what a write puts beyond that is cut off
// and the answer says how much was kept.
#include "screen/field/field_wrap.h"

#include <climits>
#include <cstring>

#include "screen/arrays/array_scroll.h"
#include "screen/stores/wrap_engine.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_array.h"
#include "screen/objects/never_shown.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_field.h"
#include "vnt/sm_screen_event.h"

namespace {

ScrollStoreRecord *wrapped_store(const FieldRef *ref)
{
    SmElement *element = fref_element(ref);
    SmWidget *widget = element ? element->widget : nullptr;
    if (!widget || !widget->scroll || !(widget->scroll->store.attributes[1] & ATTR1_WRAP))
        return nullptr;
    ScrollStoreRecord *core = array_store_of(widget->scroll);
    return ww_record(core) ? core : nullptr;
}

int start_of(ScrollStoreRecord *core, const FieldRef *ref)
{
    return ww_line_offset(core, ref->occurrence > 0 ? ref->occurrence : 1);
}

// What the first `maximum` lines hold.
int capacity_of(ScrollStoreRecord *core)
{
    int lines = core->maximum > 0 && core->maximum < INT_MAX ? core->maximum : ww_line_count(core);
    return ww_line_offset(core, lines + 1);
}

int trimmed_length(const char *text)
{
    if (!text)
        return 0;
    int length = static_cast<int>(std::strlen(text));
    while (length > 0 && text[length - 1] == ' ')
        --length;
    return length;
}

} // namespace

int fref_ww_read(const FieldRef *ref, char *buffer, int size, int offset)
{
    ScrollStoreRecord *core = wrapped_store(ref);
    if (!buffer || size < 1)
        return 0;
    buffer[0] = '\0';
    if (!core)
        return 0;
    if (offset < 0)
        offset = start_of(core, ref);
    int read = ww_text_read(core, offset, buffer, size - 1);
    if (read < 0)
        read = 0;
    buffer[read] = '\0';
    return read;
}

int fref_ww_write(FieldRef *ref, const char *text, int length, int offset)
{
    ScrollStoreRecord *core = wrapped_store(ref);
    if (!core || !text || length <= 0)
        return 0;
    SmElement *element = fref_element(ref);
    sm_screen_event(SM_EVENT_TEXT_SAVED, ref->length, element->field_no, ref->occurrence, element);
    if (offset < 0)
        offset = start_of(core, ref);
    int total = ww_text_length(core);
    if (offset > total)
        offset = total;
    // Replacing: the characters under the new text go first, so a full store has room for it.
    int replaced = total - offset < length ? total - offset : length;
    if (replaced > 0 && ww_delete_text(core, offset, replaced) < 0)
        return 0;
    int written = ww_insert_text(core, offset, text, length);
    if (written < 0)
        return 0;
    int capacity = capacity_of(core);
    if (offset + written > capacity) {
        ww_delete_text(core, capacity, ww_text_length(core) - capacity);
        written = capacity > offset ? capacity - offset : 0;
    }
    // The window hears that the range the new text takes was replaced by it (a range past the
    // old end of the text replaces what there was).
    PiWrapChange what{element, offset, offset + written, written};
    if (!element_never_shown(element))
        pi_control(PI_CTL_WRAP_RANGE_CHANGED, 0, &what);
    return written;
}

int fref_ww_put(FieldRef *ref, const char *text)
{
    if (!wrapped_store(ref))
        return 0;
    if (ref->occurrence <= 1 && fref_clear(ref, 1) < 0)
        return 0;
    return fref_ww_write(ref, text ? text : "", trimmed_length(text), -1);
}

int fref_ww_truncate(FieldRef *ref, int length)
{
    ScrollStoreRecord *core = wrapped_store(ref);
    if (!core || length < 0)
        return -1;
    int total = ww_text_length(core);
    if (total <= length)
        return 0;
    SmElement *element = fref_element(ref);
    sm_screen_event(SM_EVENT_TEXT_SAVED, ref->length, element->field_no, ref->occurrence, element);
    if (ww_delete_text(core, length, total - length) < 0)
        return -1;
    PiWrapChange what{element, length, total, 0};
    if (!element_never_shown(element))
        pi_control(PI_CTL_WRAP_RANGE_CHANGED, 0, &what);
    return 0;
}

int fref_ww_length(const FieldRef *ref)
{
    ScrollStoreRecord *core = wrapped_store(ref);
    return core ? ww_text_length(core) : -1;
}

int fref_ww_gwrap(char *buffer, const FieldRef *ref, int size)
{
    return fref_ww_read(ref, buffer, size, -1);
}

namespace {

// A reference at occurrence k, or at occurrence 1 when none is given (unless the reference
// text carries its own subscript).
bool make_at(FieldRef *ref, const char *name, int field_no, int occurrence, int mode)
{
    if (occurrence > 0)
        return fref_make(ref, name, field_no, 0, occurrence, mode) != nullptr;
    if (fref_make(ref, name, field_no, 0, 1, mode))
        return true;
    return name && fref_make(ref, name, field_no, 0, 0, mode) != nullptr;
}

int gwrap(char *buffer, const char *name, int field_no, int occurrence, int size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    FieldRef ref;
    if (!make_at(&ref, name, field_no, occurrence, FREF_READ))
        return 0;
    int result = fref_ww_gwrap(buffer, &ref, size);
    fref_release(&ref, 0);
    return result;
}

int ww_read(const char *name, int field_no, char *buffer, int size, int offset)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    FieldRef ref;
    if (!make_at(&ref, name, field_no, 0, FREF_READ))
        return 0;
    int result = fref_ww_read(&ref, buffer, size, offset);
    fref_release(&ref, 0);
    return result;
}

int pwrap(const char *name, int field_no, int occurrence, const char *text, bool clear, int unresolved)
{
    FieldRef ref;
    if (!make_at(&ref, name, field_no, occurrence, FREF_WRITE))
        return unresolved;
    int result = unresolved;
    if (wrapped_store(&ref)) {
        result = clear ? fref_ww_put(&ref, text)
                       : fref_ww_write(&ref, text ? text : "", trimmed_length(text), -1);
    }
    fref_release(&ref, 0);
    return result;
}

int ww_write(const char *name, int field_no, const char *text, int offset)
{
    FieldRef ref;
    if (!make_at(&ref, name, field_no, 0, FREF_WRITE))
        return 0;
    int length = text ? static_cast<int>(std::strlen(text)) : 0;
    int result = fref_ww_write(&ref, text, length, offset);
    fref_release(&ref, 0);
    return result;
}

int ww_length(const char *name, int field_no)
{
    FieldRef ref;
    if (!make_at(&ref, name, field_no, 0, FREF_INQUIRE))
        return -1;
    int result = fref_ww_length(&ref);
    fref_release(&ref, 0);
    return result;
}

} // namespace

extern "C" {

int sm_gwrap(char *buffer, int n, int size) { return gwrap(buffer, nullptr, n, 0, size); }
int sm_o_gwrap(char *buffer, int n, int k, int size)
{
    return k < 1 ? 0 : gwrap(buffer, nullptr, n, k, size);
}
int sm_n_gwrap(char *buffer, const char *name, int size) { return gwrap(buffer, name, 0, 0, size); }
int sm_i_gwrap(char *buffer, const char *name, int k, int size)
{
    return k < 1 ? 0 : gwrap(buffer, name, 0, k, size);
}
int sm_ww_read(int n, char *buffer, int size, int offset) { return ww_read(nullptr, n, buffer, size, offset); }
int sm_n_ww_read(const char *name, char *buffer, int size, int offset)
{
    return ww_read(name, 0, buffer, size, offset);
}
int sm_pwrap(int n, const char *text)
{
    int written = pwrap(nullptr, n, 0, text, true, -1);
    return written > 0 ? 0 : -1;
}
int sm_n_pwrap(const char *name, const char *text) { return pwrap(name, 0, 0, text, true, 0); }
int sm_o_pwrap(int n, int k, const char *text) { return k < 1 ? 0 : pwrap(nullptr, n, k, text, false, 0); }
int sm_i_pwrap(const char *name, int k, const char *text)
{
    return k < 1 ? 0 : pwrap(name, 0, k, text, false, 0);
}
int sm_ww_write(int n, const char *text, int offset) { return ww_write(nullptr, n, text, offset); }
int sm_n_ww_write(const char *name, const char *text, int offset) { return ww_write(name, 0, text, offset); }
int sm_ww_length(int n) { return ww_length(nullptr, n); }
int sm_n_ww_length(const char *name) { return ww_length(name, 0); }

} // extern "C"
