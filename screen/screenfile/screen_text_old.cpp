// Old-style screen text (see screen_text_old.h).
#include "screen/screenfile/screen_text_old.h"

#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/sm_screen.h"
#include "screen/stores/scroll_store.h"

#include <string>

namespace {

// Lays one line of text over a built screen, cell by cell. A cell goes first to a field's element,
// then to an existing display text; characters that meet neither gather in a run, which becomes a
// new display text at the next covered cell or at the end. If that insertion fails, drawing stops
// with this code and what was drawn before stays.
constexpr int kOldTextNoMemory = -5;

// Elements without a widget or data are passed over, so text on them can still reach a label. The
// end is exclusive: column 10 and length 5 cover 10 to 14.
SmElement *element_at(SmScreen *screen, int row, int column)
{
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element->widget || !element->data || element->row != row)
            continue;
        if (column >= element->col && column < element->col + element->widget->length)
            return element;
    }
    return nullptr;
}

SmLabel *label_at(SmScreen *screen, int row, int column)
{
    for (SmLabel *label = screen->labels; label; label = label->next)
        if (label->row == row && column >= label->col && column < label->col + label->length)
            return label;
    return nullptr;
}

// The element's data byte shown at a column: a shifted field shows its buffer from its offset.
char *data_at(SmElement *element, int column)
{
    SmWidget *widget = element->widget;
    int offset = column - element->col;
    int buffer = widget->length;
    if (auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT))) {
        // With the field at column 10 and a shift offset of 3, screen column 12 is byte 5 of the
        // data.
        offset += shift->offset;
        buffer = shift->shift_length;
    }
    return offset < buffer ? element->data + offset : nullptr;
}

int make_label(SmScreen *screen, int row, int column, unsigned attribute, const std::string &run)
{
    std::size_t first = run.find_first_not_of(' ');
    if (first == std::string::npos)
        return 0;
    std::size_t last = run.find_last_not_of(' ');
    std::string text = run.substr(first, last - first + 1);
    // The start moves by the blanks cut off: "  AB " at column 4 becomes "AB" at column 6.
    return label_insert(screen, row, column + static_cast<int>(first), text.c_str(), attribute)
               ? 0
               : kOldTextNoMemory;
}

// A word-wrapped field's line ends where the wrap engine ends it: a line end or a tab drawn
// into one would split or widen the line on the next layout, so it is drawn as a blank.
char cell_for(const SmElement *element, char ch)
{
    const SmWidget *widget = element->widget;
    const bool wrapped = widget->scroll && (widget->scroll->store.attributes[1] & ATTR1_WRAP);
    return wrapped && (ch == '\n' || ch == '\r' || ch == '\t') ? ' ' : ch;
}

} // namespace

int screen_text_draw_old(SmScreen *screen, int row, int column, unsigned attribute,
                         const char *text, int length)
{
    if (!screen || !text || row < 0 || row >= screen->rows || column < 0)
        return 0;
    std::string run;
    int run_start = column;
    for (int i = 0; i < length && column + i < screen->cols; i++) {
        const int at = column + i;
        // A zero byte would cut a new label short, as make_label passes its text on as a C string.
        const char ch = text[i] ? text[i] : ' ';
        bool covered = true;
        if (SmElement *element = element_at(screen, row, at)) {
            // Past the buffer's end there is no byte to set: the character is dropped, yet the
            // cell still counts as covered.
            if (char *data = data_at(element, at))
                *data = cell_for(element, ch);
        } else if (SmLabel *label = label_at(screen, row, at)) {
            label->text[at - label->col] = ch;
        } else {
            covered = false;
        }
        if (covered) {
            if (int result = make_label(screen, row, run_start, attribute, run))
                return result;
            run.clear();
            // With "ABxCD" at column 0 and a one-cell field at column 2, "AB" is inserted at 0 and
            // the next run starts at 3.
            run_start = at + 1;
            continue;
        }
        run += ch;
    }
    return make_label(screen, row, run_start, attribute, run);
}
