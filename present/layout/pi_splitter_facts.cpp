// The splitter frame as the window system sees it (see pi_splitter_facts.h).
#include "present/layout/pi_splitter_facts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "manager/windows/splitter.h"
#include "platform/classlib/cl_splitter.h"
#include "present/core/pi_globals.h"
#include "present/layout/pi_placement_facts.h"
#include "present/layout/pi_splitter.h"
#include "present/objects/pi_form.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_splitter.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"

namespace {

// A record is addressed by its key and an item number that counts from 1, so row or column 0 is
// item 1 in the calls below.
constexpr int kRowHeightKey = 117;
constexpr int kColWidthKey = 118;

// Finds the pane's position by pointer subtraction from its frame's pane array, which is laid out
// row after row: with 3 columns, row 1, column 2 gives 1 * 3 + 2 = 5. A pointer outside rows *
// cols gives -1, as does a pane without a frame.
int pane_index(SplitPane *pane)
{
    SplitFrame *frame = pane ? pane->frame : nullptr;
    if (!frame || !frame->panes)
        return -1;
    const long index = pane - frame->panes;
    if (index < 0 || index >= static_cast<long>(frame->rows) * frame->cols)
        return -1;
    return static_cast<int>(index);
}

// The chain header must stay the first member, because the record found in the chain is cast
// straight to this type.
struct PixelRectExt {
    ExtRecord ext;
    std::int32_t x1, y1, x2, y2;
};

} // namespace

bool pi_split_shape(PiSplit *split, int *rows, int *cols)
{
    if (!split || !split->splitter)
        return false;
    *rows = split->splitter->rows;
    *cols = split->splitter->cols;
    return true;
}

// The index is written before the outer record is looked up, so it may be set although the result
// is null. For a top-level frame it is left alone.
PiSplit *pi_split_outer(PiSplit *split, int *cell_index)
{
    SplitPane *pane = split && split->splitter ? split->splitter->parent_pane : nullptr;
    const int index = pane_index(pane);
    if (index < 0)
        return nullptr;
    *cell_index = index;
    return pi_split_of(pane->frame);
}

// The size is at least 1 each way even without a form, so callers can multiply and divide by it
// unchecked.
PiForm *pi_split_form(PiSplit *split, int *cell_width, int *cell_height)
{
    PiForm *form = split ? static_cast<PiForm *>(split->form) : nullptr;
    std::uint16_t w = 0, h = 0;
    if (form)
        pi_form_cell_size(form, &w, &h);
    *cell_width = w ? w : 1;
    *cell_height = h ? h : 1;
    return form;
}

// Tries the text as a plain number first and hands it to the form's unit conversion otherwise.
// With cells 20 pixels high, a stored "2.5" for a row gives 50.
std::int32_t pi_split_stored_pixels(PiSplit *split, int vertical, int index)
{
    if (!split || !split->splitter || index < 0)
        return -1;
    int length = 0;
    const unsigned char *data = edit_find_nth(obj_chain(split->splitter), vertical ? kRowHeightKey : kColWidthKey,
                                              -1, index + 1, &length);
    if (!data || length <= 0)
        return -1;
    // The length bounds the search for a terminator, so a record that has none is not read past
    // its end.
    const std::string text(reinterpret_cast<const char *>(data),
                           strnlen(reinterpret_cast<const char *>(data), static_cast<std::size_t>(length)));
    int cell_width = 1, cell_height = 1;
    PiForm *form = pi_split_form(split, &cell_width, &cell_height);
    char *end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end != text.c_str()) {
        // Blanks after the number still leave it plain. Any other character, such as the unit in
        // "12 mm", sends the whole text on to the measuring below.
        while (*end == ' ')
            ++end;
        if (!*end) {
            // A plain number counts grid cells.
            if (!std::isfinite(number) || number < 0)
                return -1;
            const double pixels = std::round(number * (vertical ? cell_height : cell_width));
            return pixels > 0x7FFF ? 0x7FFF : static_cast<std::int32_t>(pixels);
        }
    }
    if (!form)
        return -1;
    const std::int32_t pixels = pi_measure_pixels(form, text.c_str(), vertical ? 1 : 0);
    return pixels < 0 ? -1 : (pixels > 0x7FFF ? 0x7FFF : pixels);
}

// Two decimals are off by at most 0.005 of a cell, so reading back restores the same pixel for
// cells under 100 pixels: 33 over 16 is stored as "2.06", and 2.06 * 16 = 32.96 rounds to 33.
int pi_split_store_pixels(PiSplit *split, int vertical, int index, std::int32_t pixels)
{
    if (!split || !split->splitter || index < 0)
        return -1;
    int cell_width = 1, cell_height = 1;
    pi_split_form(split, &cell_width, &cell_height);
    const std::string text = cl_splitter_pixels_to_units(pixels, vertical ? cell_height : cell_width);
    return pr_edit_put_item(split->splitter, vertical ? kRowHeightKey : kColWidthKey, -1, index + 1,
                            text.c_str()) < 0
               ? -1
               : 0;
}

// Goes from the screen's attachment record to the pane and from there to the frame.
PiSplit *pi_split_holding_screen(void *screen, int *cell_index)
{
    if (!screen)
        return nullptr;
    auto *attached = reinterpret_cast<SplitAttachment *>(ext_find(obj_chain(screen), EXT_SPLIT_ATTACH));
    SplitPane *pane = attached ? attached->pane : nullptr;
    const int index = pane_index(pane);
    if (index < 0)
        return nullptr;
    *cell_index = index;
    return pi_split_of(pane->frame);
}

// Frames that have no record yet are passed over, so the result need not be the first frame in the
// list.
PiSplit *pi_split_first_of_form(void *form)
{
    PiGlobals *globals = pi_globals();
    SmScreen *screen = form && globals->form_screen ? globals->form_screen(form) : nullptr;
    SplitList *list = screen ? sm_splitter_list(screen, false) : nullptr;
    for (SplitFrame *frame = list ? list->first : nullptr; frame; frame = frame->next)
        if (PiSplit *split = pi_split_of(frame))
            return split;
    return nullptr;
}

PiSplit *pi_split_of_hit(const PiSplitHit *hit)
{
    return hit ? pi_split_of(static_cast<SplitFrame *>(hit->splitter)) : nullptr;
}

// The rectangle and the form are written together and only on success; on false the caller's
// values are untouched.
bool pi_split_hit_rect(const PiSplitHit *hit, std::int32_t rect[4], PiForm **form)
{
    if (!hit || !hit->object)
        return false;
    auto *r = reinterpret_cast<PixelRectExt *>(ext_find(obj_chain(hit->object), PI_EXT_PIXEL_RECT));
    if (!r)
        return false;
    SmScreen *screen = static_cast<SmObjHead *>(hit->object)->owner;
    PiForm *found = pi_screen_form(screen);
    if (!found)
        return false;
    rect[0] = r->x1;
    rect[1] = r->y1;
    rect[2] = r->x2;
    rect[3] = r->y2;
    *form = found;
    return true;
}

void pi_split_form_placed(PiSplit *split)
{
    if (split && split->form)
        pi_reg_add(split->form, PI_REG_PLACE);
}
