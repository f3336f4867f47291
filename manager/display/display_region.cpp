// Writing over a region of the current screen (sm_do_region): a span of one display row gets a
// text, an attribute or both, whatever lies there. Over a field the text becomes the field's
// data (it is a value like any other); without a text the field keeps its data and an
// attribute overlay (a display text of kind 3, not saved) is laid over it until the field is
// drawn again. Over a display text its characters change; elsewhere new display texts are made.
#include "manager/display/sm_display_texts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "manager/display/sm_display_image.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_field.h"

namespace {

constexpr int kMaxLength = 255;

// The element covering a cell of a row, null when none.
SmElement *element_at(SmScreen *screen, int row, int column)
{
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *e = screen->elements[i];
        if (e && e->widget && e->row == row && column >= e->col && column < e->col + e->widget->length)
            return e;
    }
    return nullptr;
}

// The display text covering a cell (overlays lie over fields and are never written into).
SmLabel *label_covering(SmScreen *screen, int row, int column)
{
    for (SmLabel *label = screen->labels; label; label = label->next)
        if (label->row == row && label->kind != SM_LABEL_OVERLAY && column >= label->col &&
            column < label->col + label->length)
            return label;
    return nullptr;
}

// The first column right of `column` on the row where a field or a display text starts.
int next_object(SmScreen *screen, int row, int column, int limit)
{
    int next = limit;
    for (int i = 0; i < screen->element_count; i++)
        if (SmElement *e = screen->elements[i]; e && e->widget && e->row == row && e->col > column)
            next = std::min(next, static_cast<int>(e->col));
    for (SmLabel *label = screen->labels; label; label = label->next)
        if (label->row == row && label->kind != SM_LABEL_OVERLAY && label->col > column)
            next = std::min(next, static_cast<int>(label->col));
    return next;
}

// The offset of the first shown character of a shifting field's data.
int shift_offset(const SmWidget *widget)
{
    auto *shift = reinterpret_cast<const ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
    return shift ? shift->offset : 0;
}

// The shown characters of a field, cells first..first+count-1 of the element.
std::string shown_characters(const SmElement *e, int first, int count)
{
    const int length = widget_data_length(e->widget);
    const int from = shift_offset(e->widget) + first;
    std::string text(static_cast<size_t>(count), ' ');
    for (int i = 0; i < count; i++)
        if (e->data && from + i >= 0 && from + i < length)
            text[static_cast<size_t>(i)] = e->data[from + i];
    return text;
}

// Text over a field: the overlapping part of its shown data is replaced and the whole value
// written back as the field's data.
void write_into_field(SmElement *e, int first, const char *text, int count)
{
    const int length = widget_data_length(e->widget);
    std::string data(e->data ? e->data : "", e->data ? static_cast<size_t>(length) : 0);
    data.resize(static_cast<size_t>(length), ' ');
    const int from = shift_offset(e->widget) + first;
    for (int i = 0; i < count && from + i < length; i++)
        data[static_cast<size_t>(from + i)] = text[i];
    while (!data.empty() && data.back() == ' ')
        data.pop_back();
    sm_putfield(e->field_no, data.c_str());
}

// An attribute overlay over cells first..first+count-1 of a field.
bool overlay_field(SmScreen *screen, SmElement *e, int first, int count, unsigned attribute)
{
    // A redraw still pending would drop the overlay at once: it is resolved first.
    if (e->bits[3] & 0x10)
        sm_elem_flush_marks(e, 0);
    std::string shown = shown_characters(e, first, count);
    SmLabel *label = sm_label_new(screen, e->row, e->col + first, count, attribute, shown.c_str());
    if (!label)
        return false;
    label->kind = SM_LABEL_OVERLAY;
    label->flags = 1; // never saved
    sm_elem_mark_overlaid(e);
    return true;
}

} // namespace

extern "C" int sm_do_region(int row, int column, int length, int attribute, const char *text)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    row -= screen->display_row_offset;
    column -= screen->display_col_offset;
    if (row < 0 || row >= screen->rows)
        return 0;
    if (column + length > screen->cols)
        length = screen->cols - column;
    length = std::min(length, kMaxLength);
    const char *source = text;
    while (column < 0) {
        column++;
        length--;
        if (source && *source)
            source++;
    }
    if (length <= 0)
        return 0;
    std::string buffer(static_cast<size_t>(length), ' ');
    if (source)
        for (int i = 0; i < length && source[i]; i++)
            buffer[static_cast<size_t>(i)] = source[i];
    sm_win_dirty_span(screen, row, column, length);
    const unsigned attr = static_cast<unsigned>(attribute);
    const int end = column + length;
    for (int at = column; at < end;) {
        int piece;
        const char *part = buffer.data() + (at - column);
        if (SmElement *e = element_at(screen, row, at)) {
            piece = std::min(end, e->col + e->widget->length) - at;
            if (text)
                write_into_field(e, at - e->col, part, piece);
            else if (!overlay_field(screen, e, at - e->col, piece, attr))
                return -5;
        } else if (SmLabel *label = label_covering(screen, row, at)) {
            piece = std::min(end, label->col + label->length) - at;
            if (text) {
                pi_control(PI_CTL_LABEL_CHANGED_4, 0, label);
                std::memcpy(label->text + (at - label->col), part, static_cast<size_t>(piece));
                sm_label_mark_dirty(label);
            }
        } else {
            piece = next_object(screen, row, at, end) - at;
            std::string made = text ? std::string(part, static_cast<size_t>(piece)) : std::string();
            if (!sm_label_new(screen, row, at, piece, attr, made.c_str()))
                return -5;
        }
        at += piece;
    }
    return 0;
}
