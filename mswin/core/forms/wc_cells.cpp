// Pixel sizes back to character cells, per widget kind: the inverse of the rules that size a
// widget from its columns and rows. Grid areas need the grid control and are left to it.
#include "mswin/core/forms/wc_cells.h"

#include <algorithm>
#include <cstring>

namespace {

// The common division of the kinds that leave a pixel width.
int32_t columns_of(int32_t width, const WcCellMetrics* m)
{
    if (width < m->widest_width)
        return 1;
    return std::max<int32_t>(1, width / std::max<int32_t>(1, m->average_width));
}

int32_t rows_of(int32_t height, const WcCellMetrics* m)
{
    return std::max<int32_t>(1, height / std::max<int32_t>(1, m->tm_height));
}

} // namespace

extern "C" {

int32_t wc_chars_in_width(const char* text, int32_t width, int32_t average_width, WcCellsMeasureFn measure,
                          void* context)
{
    // The window text is read through a bounded copy of 255 characters.
    char copy[256] = "";
    if (text) {
        size_t n = 0;
        while (n < 255 && text[n])
            n++;
        std::memcpy(copy, text, n);
        copy[n] = '\0';
    }
    const char* start = copy;
    while (*start == ' ')
        start++;
    int32_t length = int32_t(std::strlen(start));
    while (length > 0 && start[length - 1] == ' ')
        length--;
    const int32_t fit = width / std::max<int32_t>(1, average_width);
    if (fit >= length || !measure)
        return std::max<int32_t>(1, fit);
    while (length > 1 && measure(context, start, length) > width)
        length--;
    return std::max<int32_t>(1, length);
}

int32_t wc_pixels_to_cells(const WcCellsRequest* r, const WcCellMetrics* m, int32_t* columns, int32_t* rows)
{
    if (!r || !m)
        return 0;
    const int32_t average = std::max<int32_t>(1, m->average_width);
    auto text_columns = [&](int32_t width) {
        return wc_chars_in_width(r->text, width, average, r->measure, r->measure_context);
    };
    if (r->reference_kind == WC_CELLS_LABEL) {
        if (columns)
            *columns = text_columns(r->width);
        return 0;
    }
    if (r->reference_kind != WC_CELLS_WIDGET)
        return 0; // grid areas: the grid control counts its rows and columns
    int32_t width = r->width;
    bool divide = false;
    switch (r->widget_kind) {
    case 1: // check box
    case 7: // radio button
        if (m->checkbox_width >= width)
            width = 1;
        else if (r->size_option)
            width = int32_t(width / 1.1) - m->checkbox_width;
        else
            width = width - m->checkbox_width - average / 2 - 5;
        if (columns)
            *columns = text_columns(width);
        break;
    case 2:
        if (columns)
            *columns = text_columns(width);
        break;
    case 6:
    case 10:
        if (columns)
            *columns = text_columns(width - 2 * average);
        break;
    case 12:
        width -= 2 * average;
        divide = true;
        break;
    case 3: // list box
        if (r->vertical_bar)
            width -= m->vscroll_width;
        if (rows)
            *rows = rows_of(r->height - (r->horizontal_bar ? m->hscroll_height : 0), m);
        divide = true;
        break;
    case 4:
    case 9: {
        width -= m->margin_width + (r->three_d ? 2 : 0) + (r->vertical_bar ? m->vscroll_width : 0);
        if (r->widget_kind == 4 && rows)
            *rows = rows_of(r->height - m->margin_height - (r->three_d ? 2 : 0) -
                                (r->horizontal_bar ? m->hscroll_height : 0),
                            m);
        divide = true;
        break;
    }
    case 5:
    case 14:
        width -= m->margin_width + m->vscroll_width + (r->widget_kind == 14 ? average : 0);
        divide = true;
        break;
    case 8:
        return 0;
    default:
        if (rows)
            *rows = rows_of(r->height, m);
        break;
    }
    if (divide && columns)
        *columns = columns_of(width, m);
    return 0;
}

} // extern "C"
