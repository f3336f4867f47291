// A field's selection as clipboard text, read through the presentation layer's accessors.
#include "mswin/core/exchange/mw_clip_field.h"

#include <cstring>
#include <string>

#include "mswin/core/exchange/mw_clip_text.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "vnt/sm_memory.h"

namespace {

// Builds one allocated clipboard text from the selection an edit state describes. A wrapped field
// is fetched as a single offset range and its line ends are converted; another field is joined row
// by row by mw_clip_rows_copy, which calls back here with a ClipRowSource for each row's text and
// line end. Both ways find the needed size first and then fill a string, which is copied to the
// caller at the end.
struct ClipRowSource {
    PiObject *object;
    SmElement *element;
    bool array_mode;
    std::string kept; // the row's text, kept past the scratch ring
};

// Rows count from 0 and occurrences from 1, so row 0 asks for occurrence 1. The result holds until
// the next call replaces the kept text.
const char *clip_row_text(void *context, int32_t row)
{
    auto *source = static_cast<ClipRowSource *>(context);
    const char *text = source->array_mode ? pi_elem_text(QI_VALUE_ELEMENT_OCC, source->element, row + 1)
                                          : pi_elem_text(2, source->object);
    source->kept = text ? text : "";
    return source->kept.c_str();
}

// Starts at the field's last column and lets the caret rule correct it. The result is inclusive,
// and the row is passed as a copy so that the loop's own counter stays put.
int32_t clip_line_end(void *context, int32_t row)
{
    auto *source = static_cast<ClipRowSource *>(context);
    int line = row;
    int position = qi_elem_length(source->element) - 1;
    qi_caret_pos_adjust(source->element, &line, &position);
    return position;
}

} // namespace

// *out is cleared before the object is looked at, so its text is null after a later failure. On
// success the caller owns the text.
int mw_clip_field_text(const PiEditState *state, MwClipFieldText *out)
{
    if (!state || !out)
        return -1;
    *out = MwClipFieldText{};
    auto *object = static_cast<PiObject *>(state->object);
    SmElement *element = object ? object->element : nullptr;
    if (!element)
        return -1;
    std::string text;
    if (state->flags & PI_EDIT_WRAPPED) {
        int length = state->wrap_end - state->wrap_start;
        const char *wrapped = length > 0 ? qi_wrap_text(element, state->wrap_start, &length) : "";
        if (!wrapped)
            return -1;
        // The measured size includes the NUL, which is cut off again below: "a\nb" needs 5 bytes
        // and leaves 4 characters.
        const size_t needed = mw_clip_text_to_clipboard(wrapped, static_cast<size_t>(length), nullptr);
        text.resize(needed);
        mw_clip_text_to_clipboard(wrapped, static_cast<size_t>(length), text.data());
        text.resize(needed - 1);
    } else {
        ClipRowSource source{object, element, (state->flags & PI_EDIT_ONE_WINDOW) != 0, {}};
        MwClipRows rows{state->start_occurrence, state->start_offset, state->end_occurrence, state->end_offset,
                        qi_elem_length(element), source.array_mode ? 1 : 0, &source, clip_row_text,
                        clip_line_end};
        // The capacity is an upper limit, hence the second resize to what was written; 0 means a
        // reversed or too large selection.
        const size_t capacity = mw_clip_rows_capacity(&rows);
        if (capacity == 0)
            return -1;
        text.resize(capacity);
        text.resize(mw_clip_rows_copy(&rows, text.data(), capacity));
    }
    out->text = static_cast<char *>(sm_fmalloc(text.size() + 1));
    if (!out->text)
        return -1;
    std::memcpy(out->text, text.c_str(), text.size() + 1);
    out->length = text.size();
    SmScreen *screen = pi_current_screen();
    out->screen_name = screen ? pi_screen_name(screen) : nullptr;
    out->field_name = qi_attr1_value(qi_elem_descriptor(element));
    return 0;
}
