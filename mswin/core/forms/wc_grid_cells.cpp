// The grid widget's screen-manager side: creation block, cell texts in and out, cell colours.
#include "mswin/core/forms/wc_grid_cells.h"

#include "manager/grid/grid.h"
#include "manager/grid/grid_cell_io.h"
#include "vnt/sm_grid.h"

#include <algorithm>
#include <cstring>

// On -2 the block is left untouched. On success it is cleared first, so the attribute, which is
// not set here, is 0.
int wc_grid_fill_params(SmArea *area, int three_d, WcGridParams *out)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid || !out)
        return -2;
    *out = WcGridParams{};
    const bool border = sm_grid_has_border(area) != 0, rule = sm_grid_title_rule(area) != 0;
    uint32_t style = WC_GRID_STYLE_BASE;
    // Border and title rule share one style bit; the frame flags below keep them apart.
    if (border || rule)
        style |= WC_GRID_STYLE_RULES;
    if (grid->row_titles == 1)
        style |= WC_GRID_STYLE_ROW_NUMBERS;
    if (grid->column_titles == 1)
        style |= WC_GRID_STYLE_TITLES_1;
    else if (grid->column_titles == 2)
        style |= WC_GRID_STYLE_TITLES_2;
    if (sm_grid_hscroll(area))
        style |= WC_GRID_STYLE_HSCROLL;
    if (sm_grid_vscroll(area))
        style |= WC_GRID_STYLE_VSCROLL;
    out->style = style;
    out->frame = (border ? uint32_t(WC_GRID_FRAME_BOX) : 0u) | (rule ? uint32_t(WC_GRID_FRAME_RULE) : 0u) |
                 (three_d ? uint32_t(WC_GRID_FRAME_3D) : 0u);
    // The control is asked for at least one row and one column, even when the area reports none.
    out->rows = std::max(1, grid->onscreen_rows);
    out->columns = std::max(1, sm_grid_visible_columns(area));
    return 0;
}

const char *wc_grid_copy_text(const char *data, std::size_t length, int cut_blanks, char *out)
{
    if (!out)
        return nullptr;
    // A field's display text may be longer than the buffer: cut, never overrun.
    std::size_t n = data ? strnlen(data, std::min(length, std::size_t(WC_GRID_TEXT_SIZE - 1))) : 0;
    // Only spaces are cut, not tabs. A text of blanks alone becomes empty, so the answer is null,
    // though out still holds a terminated empty string.
    if (cut_blanks)
        while (n > 0 && data[n - 1] == ' ')
            n--;
    if (n)
        std::memcpy(out, data, n);
    out[n] = 0;
    return n ? out : nullptr;
}

const char *wc_grid_cell_text(SmArea *area, int32_t row, int32_t column, char *out)
{
    if (!out || (row == 0 && column == 0))
        return nullptr;
    char raw[WC_GRID_TEXT_SIZE];
    const int length = sm_grid_cell_copy(area, row, column, raw, sizeof raw);
    // The sign must be tested before the conversion, because a negative length would turn into a
    // huge size_t. Column 0 holds the row labels, the only texts whose trailing blanks are cut.
    return length < 0 ? nullptr : wc_grid_copy_text(raw, std::size_t(length), column == 0, out);
}

int wc_grid_put_cell_text(SmArea *area, int32_t row, int32_t column, const char *text)
{
    return sm_grid_cell_store(area, row, column, text);
}

// A plain cell fills each missing side from the window colours and needs a new brush only for a
// missing background. An inverted cell fills the gaps first and then swaps the sides.
void wc_grid_cell_colors(WcGridCellColors *c, int inverted, const WcGridSysColors *sys)
{
    c->created_back = c->created_text = c->swapped = 0;
    if (!inverted) {
        if (!c->have_back) {
            c->back = sys->window;
            c->created_back = 1;
        }
        if (!c->have_text)
            c->text = sys->window_text;
        return;
    }
    // Inverted: the text side becomes the background, so a missing text brush is made.
    int make_text = 0;
    // With neither colour given, text takes highlight and background highlight_text, so after the
    // swap the cell shows the usual selection colours. With only a background given, that colour
    // becomes the text on window_text.
    if (!c->have_text) {
        c->text = c->have_back ? sys->window_text : sys->highlight;
        make_text = 1;
    }
    // have_text still tells what the field gave, since filling in the text above does not change
    // it.
    if (!c->have_back)
        c->back = c->have_text ? sys->window : sys->highlight_text;
    std::swap(c->text, c->back);
    // After the swap the background has the former text colour. It needs a new brush only if the
    // field had no text brush to lend.
    c->created_back = make_text;
    c->swapped = 1;
}
