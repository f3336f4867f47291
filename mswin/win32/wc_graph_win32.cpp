// Graphics objects on Win32: the window-layer records of boxes, lines, layout areas, grid and
// chart areas, tab decks and field frames (requests 0x600-0x607, 0x700, 0x701, 0x704), kept in
// a list of their form; boxes and lines drawn into the form window's device context (or the
// tab control's, for those on its current card), and the areas repainted when they change.
//
// Grid and chart windows belong to their own parts: request 0x601 hands styles 4 and 5 to the
// creators they install, and fails cleanly (-14) while none is installed.
#include "mswin/win32/wc_graph_win32.h"

#include <commctrl.h>

#include "mswin/core/paint/wc_color_names.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_grid_win32.h"
#include "mswin/win32/wc_statusctl_win32.h"
#include "manager/widgets/tab_deck_edit.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "vnt/sm_memory.h"

namespace {

// Each graphics object gets a record that is hung on its form's list and stored in the
// presentation object as its driver object, so later requests find it from the object alone.
// Requests that move or change an object update the record and invalidate its place in the form
// window; the drawing comes later, when the form's painter walks the list for objects on no card.
// Grids, decks and charts also have a child window, made by a separate request after the record
// exists. The hooks below are shared by the whole process, and wc_driver_fill_graphs connects the
// routines to the driver table.
WcGraphWindowFn grid_creator = nullptr;
WcGraphWindowFn chart_creator = nullptr;
WcGraphMoveFn chart_mover = nullptr;
WcGraphDropFn chart_dropper = nullptr;
WcGraphTitleSeam title_seam = nullptr;

PiGraph *pi_graph_ptr(void *data) { return static_cast<PiGraph *>(data); }

bool graph_is_frame(const WcGraphRec *r) { return r->style == WC_GRAPH_FIELD_FRAME; }

bool graph_form_3d(const WcGraphRec *r) { return r->form_record && (r->form_record->flags & WC_FORM_3D); }

// A field frame never counts as 3D here, even on a 3D form; graph_shape_of adds the form's flag
// back where the area to repaint is worked out.
bool graph_drawn_3d(const WcGraphRec *r) { return !graph_is_frame(r) && wc_graph_is_3d(r->border_style, graph_form_3d(r)); }

// A frame's graph pointer holds a PiFrame, so it must not be cast to PiGraph. Frames give null
// here, and callers have to allow for that.
SmArea *graph_area_of(const WcGraphRec *r) { return graph_is_frame(r) ? nullptr : pi_graph_object(static_cast<PiGraph *>(r->graph)); }

const char *graph_title_of(const WcGraphRec *r)
{
    if (r->style != WC_GRAPH_BOX && r->style != WC_GRAPH_LAYOUT)
        return nullptr;
    SmArea *area = graph_area_of(r);
    return area ? qi_graph_label_text(area) : nullptr;
}

// Treating the form's untyped field as a link of the same type as next lets append and unlink
// handle the first record like the others.
WcGraphRec **graph_list_head(WcFormRec *form) { return reinterpret_cast<WcGraphRec **>(&form->graphs); }

// Appending at the end keeps creation order, and wc_graph_draw_form follows that order, so a later
// object is painted over an earlier one. The record's next must be null already, which the zeroed
// allocation sees to.
void graph_append(WcGraphRec *record)
{
    if (!record->form_record)
        return;
    WcGraphRec **at = graph_list_head(record->form_record);
    while (*at)
        at = &(*at)->next;
    *at = record;
}

void graph_unlink(WcGraphRec *record)
{
    if (!record->form_record)
        return;
    for (WcGraphRec **at = graph_list_head(record->form_record); *at; at = &(*at)->next)
        if (*at == record) {
            *at = record->next;
            break;
        }
    // The link is cleared even if the record was not found, so a loop must not rely on next after
    // a record has been unlinked.
    record->next = nullptr;
}

void graph_notify(int note, intptr_t argument, void *record)
{
    if (PiDriverProc driver = pi_get_driver())
        driver(note, argument, record);
}

// Pen and fill colours from the object's colour texts, and the raster operation they give.
void graph_apply_colours(WcGraphRec *r)
{
    // Pen and hollow state start from their defaults so that a second run keeps nothing of the
    // last one. fill_color is not reset: it means something only while fill_hollow is 0. Style,
    // border style and form must be set in the record before this runs.
    r->pen_style = wc_graph_pen_style(r->border_style, graph_drawn_3d(r), graph_is_frame(r));
    r->pen_color = 0;
    r->has_pen_color = 0;
    r->fill_hollow = 1;
    if (graph_is_frame(r)) {
        r->raster_op = WC_R2_NOTMERGEPEN; // the outline inverts what lies below
        return;
    }
    const char *pen = nullptr, *fill = nullptr;
    int flags = 0;
    void *inherit = nullptr;
    pi_graph_colors(static_cast<PiGraph *>(r->graph), &pen, &fill, &flags, &inherit);
    const WcColorSource *source = wc_color_source_win32();
    WcColorRef colour = 0;
    // Colour names of the colour map come as the colours the window system knows.
    uint32_t part_flags = wc_color_map_part(&pen, static_cast<uint32_t>(flags), 1);
    if (pen && *pen && wc_color_resolve(source, pen, part_flags, inherit, 1, 1, &colour)) {
        r->pen_color = colour;
        r->has_pen_color = 1;
    } else if (flags & 1) {
        // Reached when the pen text is missing, empty or does not resolve. With bit 1 of the
        // object's own flags the system's frame colour steps in; without it has_pen_color stays 0,
        // which the raster operation below takes into account.
        r->pen_color = GetSysColor(COLOR_WINDOWFRAME);
        r->has_pen_color = 1;
    }
    // A line has no inside, so it stays hollow even when its object names a fill colour.
    const bool fills = r->style != WC_GRAPH_HLINE && r->style != WC_GRAPH_VLINE;
    part_flags = wc_color_map_part(&fill, static_cast<uint32_t>(flags), 0);
    if (fills && fill && *fill && wc_color_resolve(source, fill, part_flags, inherit, 1, 0, &colour)) {
        r->fill_color = colour;
        r->fill_hollow = 0;
    }
    // Has to come last, since it depends on whether a pen colour and a fill were found above.
    r->raster_op = wc_graph_raster_op(r->has_pen_color, !r->fill_hollow);
}

WcGraphShape graph_shape_of(const WcGraphRec *r)
{
    WcGraphShape s{};
    s.style = r->style;
    // The record keeps an origin and a size, the shape wants edges: x 10 and width 50 give left 10
    // and right 60. These are form coordinates, with no scrolling taken off yet.
    s.rect = WcRect{r->x, r->y, r->x + r->width, r->y + r->height};
    s.drawn_3d = graph_drawn_3d(r) || (graph_is_frame(r) && graph_form_3d(r));
    s.has_title = graph_title_of(r) != nullptr;
    s.line_height = r->form_record ? r->form_record->line_height : 0;
    s.frame_inset = 1;
    return s;
}

WcGraphRec *graph_record_of_pair(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    return pair ? wc_graph_rec(pair->object) : nullptr;
}

// Answers -2 without a graph or a form record and -1 when memory runs out. In those cases nothing
// has been linked or stored, so there is nothing to undo.
int graph_create_object(intptr_t, void *data)
{
    PiGraph *graph = pi_graph_ptr(data);
    if (!graph)
        return -2;
    WcFormRec *form = wc_form_rec(graph->form);
    if (!form)
        return -2;
    auto *r = static_cast<WcGraphRec *>(sm_zalloc(sizeof(WcGraphRec)));
    if (!r)
        return -1;
    r->graph = graph;
    r->form_record = form;
    r->style = graph->style;
    r->border_style = graph->kind;
    // Zero would be a position within the title, so the zeroed record needs -1 to say there is no
    // mnemonic.
    r->mnemonic_position = -1;
    graph_apply_colours(r);
    graph_append(r);
    // From here on wc_graph_rec finds the record; the other requests depend on this link.
    pi_graph_set_drvobj(graph, r);
    return 0;
}

// The order matters: the driver is told while the record is still whole, the chart and tooltip
// parts let go of the window before it is destroyed, and the presentation object's link is cleared
// before the memory is freed. The record must not be touched after this call.
void graph_destroy_record(WcGraphRec *r)
{
    graph_notify(PI_NOTE_GRAPH_DESTROYED, 0, r);
    if (HWND child = reinterpret_cast<HWND>(r->child_window)) {
        if (r->style == WC_GRAPH_CHART && chart_dropper)
            chart_dropper(r);
        if (r->style == WC_GRAPH_TAB_DECK)
            wc_tooltip_remove_tab_tools(child);
        // Windows destroys child windows together with their parent, so the handle may be dead by
        // now.
        if (IsWindow(child))
            DestroyWindow(child);
    }
    r->child_window = 0;
    graph_unlink(r);
    // Works after the unlinking because form_record is still set; the repaint that follows no
    // longer finds this record in the list.
    wc_graph_invalidate(r);
    if (graph_is_frame(r))
        pi_frame_set_drvobj(static_cast<PiFrame *>(r->graph), nullptr);
    else
        pi_graph_set_drvobj(static_cast<PiGraph *>(r->graph), nullptr);
    sm_ffree(r);
}

int graph_destroy_object(intptr_t whole_form, void *data)
{
    WcGraphRec *r = wc_graph_rec(data);
    if (!r)
        return 0;
    // With whole_form set, the object only serves to find the form: the records on that form's
    // list are all destroyed, field frames included, as they share the list.
    if (!whole_form || !r->form_record) {
        graph_destroy_record(r);
        return 0;
    }
    WcGraphRec **head = graph_list_head(r->form_record);
    // The head is read again on each round, because the call unlinks and frees the record it
    // pointed to.
    while (*head)
        graph_destroy_record(*head);
    return 0;
}

int graph_border_width(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    WcGraphRec *r = graph_record_of_pair(data);
    if (!r)
        return -2;
    // The width travels back in the pair's x field; the return value carries only success or
    // failure.
    pair->x = static_cast<int16_t>(wc_graph_line_border_width(r->style, graph_drawn_3d(r)));
    return 0;
}

void graph_move_child(WcGraphRec *r)
{
    HWND child = reinterpret_cast<HWND>(r->child_window);
    if (!child)
        return;
    const int sx = r->form_record ? r->form_record->scroll_x : 0;
    const int sy = r->form_record ? r->form_record->scroll_y : 0;
    // Records hold unscrolled form coordinates while a child window is placed in the client area:
    // x 120 with the form scrolled by 20 puts the window at 100.
    MoveWindow(child, r->x - sx, r->y - sy, r->width, r->height, TRUE);
}

int graph_store_rect(WcGraphRec *r, const PiRectRecord *rect)
{
    WcRect at{rect->left, rect->top, rect->right, rect->bottom};
    // Normalising comes before the comparison, so that a line is compared in the same form in
    // which it was stored and an unchanged one causes no repaint.
    wc_graph_normalize_line(r->style, &at);
    if (at.left == r->x && at.top == r->y && at.right - at.left == r->width && at.bottom - at.top == r->height)
        return 0;
    // The new place is stored before the call, so the chart's part sees it in the record, and its
    // answer becomes the request's. A chart without a window or without a mover takes the general
    // path below.
    if (r->style == WC_GRAPH_CHART && r->child_window && chart_mover) {
        // The chart's part erases the old place and renders the chart again at the new size.
        r->x = at.left;
        r->y = at.top;
        r->width = at.right - at.left;
        r->height = at.bottom - at.top;
        const int sx = r->form_record ? r->form_record->scroll_x : 0;
        const int sy = r->form_record ? r->form_record->scroll_y : 0;
        return chart_mover(r, r->x - sx, r->y - sy, r->width, r->height);
    }
    // Invalidated twice on purpose: here with the old rectangle, to erase the object where it was,
    // and again after the fields change, to draw it where it is now.
    wc_graph_invalidate(r);
    r->x = at.left;
    r->y = at.top;
    r->width = at.right - at.left;
    r->height = at.bottom - at.top;
    wc_graph_invalidate(r);
    graph_move_child(r);
    return 0;
}

int graph_set_rect(intptr_t, void *data)
{
    auto *rect = static_cast<PiRectRecord *>(data);
    WcGraphRec *r = rect ? wc_graph_rec(rect->object) : nullptr;
    return r ? graph_store_rect(r, rect) : -2;
}

int graph_set_field_rect(void *data)
{
    auto *rect = static_cast<PiRectRecord *>(data);
    auto *frame = rect ? static_cast<PiFrame *>(rect->object) : nullptr;
    // wc_graph_rec would read the frame as a PiGraph, so the record is fetched through the frame's
    // own driver object.
    auto *r = frame ? static_cast<WcGraphRec *>(pi_frame_drvobj(frame)) : nullptr;
    return r ? graph_store_rect(r, rect) : -2;
}

int graph_create_window(intptr_t style, void *data)
{
    WcGraphRec *r = wc_graph_rec(data);
    if (!r)
        return -2;
    switch (style) {
    case WC_GRAPH_GRID:
        return grid_creator ? grid_creator(r, data) : -14;
    case WC_GRAPH_CHART:
        return chart_creator ? chart_creator(r, data) : -14;
    case WC_GRAPH_TAB_DECK:
        // The deck bit is the one graph_apply_changes answers by restacking the screen's widgets.
        pi_graph_mark_dirty(graph_area_of(r), PI_GRAPH_UPD_DECK);
        return wc_tab_create(r, data);
    default:
        // Boxes, lines and layout areas have no window of their own; asking for one just gets them
        // painted.
        wc_graph_invalidate(r);
        return 0;
    }
}

int graph_apply_changes(void *data)
{
    PiGraph *graph = pi_graph_ptr(data);
    WcGraphRec *r = wc_graph_rec(data);
    if (!graph || !r)
        return -2;
    const uint32_t bits = graph->update;
    if (bits & PI_GRAPH_UPD_COLOURS)
        graph_apply_colours(r);
    if (bits & PI_GRAPH_UPD_KIND) {
        // The new border style must be stored first, because the pen style and the 3D look are
        // derived from it.
        r->border_style = graph->kind;
        graph_apply_colours(r);
    }
    if (bits & (PI_GRAPH_UPD_COLOURS | PI_GRAPH_UPD_KIND | 4 | 8 | PI_GRAPH_UPD_HIDDEN | 32))
        wc_graph_invalidate(r);
    if ((bits & PI_GRAPH_UPD_HIDDEN) && r->child_window) {
        if (r->style == WC_GRAPH_TAB_DECK)
            wc_tabdeck_show_hide_cards(graph);
        // Asks wc_graph_hidden_itself rather than the plain hidden state, so a child window is not
        // hidden merely because its screen is not shown yet.
        ShowWindow(reinterpret_cast<HWND>(r->child_window), wc_graph_hidden_itself(graph) ? SW_HIDE : SW_SHOW);
    }
    if (r->style == WC_GRAPH_GRID && r->child_window) {
        int width = 0, height = 0;
        pi_graph_size(graph, &width, &height);
        wc_grid_apply_changes(reinterpret_cast<HWND>(r->child_window), bits, width, height);
    }
    // The restacking covers the whole screen, not just this deck.
    if ((bits & PI_GRAPH_UPD_DECK) && graph->form)
        wc_tabcard_restack_widgets(graph->form->screen);
    return 0;
}

int graph_get_geometry(void *data)
{
    auto *g = static_cast<PiGeometryRecord *>(data);
    WcGraphRec *r = g ? wc_graph_rec(g->object) : nullptr;
    if (!r)
        return -2;
    g->x = r->x;
    g->y = r->y;
    g->width = r->width;
    g->height = r->height;
    HWND child = reinterpret_cast<HWND>(r->child_window);
    // A width or height of 0 means the grid chose its own size, so both are measured from its
    // window. The record keeps its 0.
    if (r->style == WC_GRAPH_GRID && child && (r->width == 0 || r->height == 0)) {
        RECT outer{};
        GetWindowRect(child, &outer);
        g->width = outer.right - outer.left;
        g->height = outer.bottom - outer.top;
    }
    WcMargins m{0, 0, 0, 0};
    if (r->style == WC_GRAPH_TAB_DECK && child) {
        RECT client{}, page{};
        GetClientRect(child, &client);
        page = client;
        // With FALSE the control turns its client rectangle into the page area inside tabs and
        // border. A client of 0, 0, 200, 100 and a page of 4, 24, 196, 96 would give margins 4,
        // 24, 4 and 4.
        SendMessageA(child, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
        m = WcMargins{page.left - client.left, page.top - client.top, client.right - page.right,
                      client.bottom - page.bottom};
    } else if (r->style == WC_GRAPH_TAB_DECK) {
        // A deck whose control does not exist yet cannot be measured, so it reports one pixel on
        // each side.
        m = WcMargins{1, 1, 1, 1};
    } else {
        const int32_t line = r->form_record ? r->form_record->line_height : 0;
        m = wc_graph_margins(r->style, graph_title_of(r) != nullptr, line, graph_drawn_3d(r));
    }
    g->margin_left = m.left;
    g->margin_top = m.top;
    g->margin_right = m.right;
    g->margin_bottom = m.bottom;
    return 0;
}

int graph_create_field_object(void *data)
{
    auto *frame = static_cast<PiFrame *>(data);
    PiArray *array = frame ? pi_frame_owner(frame) : nullptr;
    if (!array)
        return -2;
    WcFormRec *form = wc_form_rec(array->form);
    if (!form)
        return -2;
    auto *r = static_cast<WcGraphRec *>(sm_zalloc(sizeof(WcGraphRec)));
    if (!r)
        return -1;
    r->graph = frame;
    r->form_record = form;
    // This style is what marks the graph pointer as a PiFrame; the helpers test it before they
    // cast.
    r->style = WC_GRAPH_FIELD_FRAME;
    r->border_style = pi_frame_border_style(frame);
    r->mnemonic_position = -1;
    graph_apply_colours(r);
    graph_append(r);
    pi_frame_set_drvobj(frame, r);
    return 0;
}

int graph_destroy_field_object(void *data)
{
    auto *frame = static_cast<PiFrame *>(data);
    auto *r = frame ? static_cast<WcGraphRec *>(pi_frame_drvobj(frame)) : nullptr;
    if (r)
        graph_destroy_record(r);
    return 0;
}

bool graph_record_hidden(const WcGraphRec *r)
{
    if (graph_is_frame(r)) {
        PiArray *array = pi_frame_owner(static_cast<PiFrame *>(r->graph));
        // A field frame has no hidden state of its own and follows its array; without an owner it
        // counts as hidden and is not drawn.
        return !array || !pi_array_show_on_create(array);
    }
    return pi_graph_is_hidden(static_cast<PiGraph *>(r->graph)) != 0;
}

HFONT graph_form_font(WcFormRec *form)
{
    if (form && form->font_handle)
        return reinterpret_cast<HFONT>(form->font_handle);
    return mw_get_widget_font(WC_FONT_KIND_FORM, form);
}

// The colour a form's background is painted in: its display brush's, which the form erases with.
COLORREF form_shown_background(const WcFormRec *form)
{
    return form->background.display_brush ? form->background.display.color : form->background.exact.color;
}

// The record's own fill wins, then the form's background, then the system's window colour. The
// title is drawn on this colour, so it has to match what lies around the text.
COLORREF graph_background_colour(const WcGraphRec *r)
{
    if (!r->fill_hollow)
        return r->fill_color;
    if (r->form_record && r->form_record->background.exact_brush)
        return form_shown_background(r->form_record);
    return GetSysColor(COLOR_WINDOW);
}

void graph_draw_line(WcGraphRec *r, HDC dc, int x, int y)
{
    if (graph_drawn_3d(r)) {
        RECT at{x, y, x + r->width, y + r->height};
        mw_draw_3d_etched_frame(dc, &at, r->style == WC_GRAPH_HLINE ? 1 : 2);
        return;
    }
    MoveToEx(dc, x, y, nullptr);
    // LineTo leaves out its end point: x 10, width 100 and height 0 colour the pixels 10 to 109.
    // The line is level only because its height is 0.
    LineTo(dc, x + r->width, y + r->height);
}

void graph_draw_title(WcGraphRec *r, HDC dc, int x, int y, const char *title, int char_width, int line_height)
{
    char prepared[256];
    const int escaped = wc_graph_title_prepare(title, r->mnemonic_position, prepared, sizeof prepared);
    const UINT format = static_cast<UINT>(wc_graph_title_format(0, escaped));
    // The title is set in by one average character on both sides and is no taller than the object:
    // x 20, width 100 and a character width of 7 leave 27 to 113.
    RECT at{x + char_width, y, x + r->width - char_width, y + (line_height < r->height ? line_height : r->height)};
    // Opaque text paints its background too, which covers the part of the outline that lies
    // beneath the title.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, graph_background_colour(r));
    SetTextColor(dc, r->pen_color);
    if (title_seam)
        title_seam(prepared, format);
    DrawTextA(dc, prepared, -1, &at, format);
}

void graph_draw_box(WcGraphRec *r, HDC dc, int x, int y)
{
    HBRUSH brush = r->fill_hollow ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(r->fill_color);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HFONT font = graph_form_font(r->form_record);
    // The font has to be selected before the metrics are read, as they decide the box's top edge
    // and the title's room.
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const char *title = graph_is_frame(r) ? nullptr : graph_title_of(r);
    // Only the top edge of the box moves down for a title; the title itself starts at the object's
    // y.
    const int top = y + wc_graph_title_offset(title != nullptr, tm.tmHeight);
    const bool three_d = graph_drawn_3d(r);
    RECT box{x, top, x + r->width, y + r->height};
    // The rectangle is drawn one pixel smaller on every side, leaving the outer ring to the 3D
    // frame: 10, 10, 110, 60 becomes 11, 11, 109, 59, and is widened again before the frame is
    // drawn.
    if (three_d)
        InflateRect(&box, -1, -1);
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    if (three_d) {
        InflateRect(&box, 1, 1);
        if (r->border_style == WC_BORDER_ETCHED_OUT || r->border_style == WC_BORDER_RAISED)
            mw_draw_3d_raised_frame(dc, &box);
        else if (r->border_style == WC_BORDER_SUNKEN)
            mw_draw_3d_sunken_frame(dc, &box);
        else
            mw_draw_3d_etched_frame(dc, &box, 3);
    }
    if (title)
        graph_draw_title(r, dc, x, y, title, tm.tmAveCharWidth, tm.tmHeight);
    if (old_font)
        SelectObject(dc, old_font);
    // The brush must be out of the device context before it is deleted. The stock brush of a
    // hollow box belongs to the system and is not deleted.
    SelectObject(dc, old_brush);
    if (!r->fill_hollow)
        DeleteObject(brush);
}

void graph_put_triple(uint16_t out[3], COLORREF colour)
{
    // Widens 8-bit parts to 16 bits: 255 becomes 65280 and 128 becomes 32768, so the largest value
    // still fits.
    out[0] = static_cast<uint16_t>(GetRValue(colour) * 256);
    out[1] = static_cast<uint16_t>(GetGValue(colour) * 256);
    out[2] = static_cast<uint16_t>(GetBValue(colour) * 256);
}

// Request 0xf00 on a box or line: its colours again from its colour texts, as shown.
int graph_query_colors(void *data)
{
    auto *request = static_cast<PiGraphColorsRecord *>(data);
    auto *area = request ? static_cast<SmArea *>(request->object) : nullptr;
    PiGraph *graph = area ? pi_graph_of(area) : nullptr;
    WcGraphRec *r = graph ? wc_graph_rec(graph) : nullptr;
    if (!r)
        return -2;
    // A copy is needed because the colours are worked out again in place; the comparison then
    // shows whether the object must be repainted.
    const WcGraphRec before = *r;
    graph_apply_colours(r);
    // Colours that resolve otherwise now are drawn so, or the answer would not be what is seen.
    if (before.pen_color != r->pen_color || before.has_pen_color != r->has_pen_color ||
        before.fill_color != r->fill_color || before.fill_hollow != r->fill_hollow || before.raster_op != r->raster_op)
        wc_graph_invalidate(r);
    COLORREF fill = GetSysColor(COLOR_WINDOW);
    // Same order of choice as graph_background_colour, but the colours are mapped through the
    // palette so that the answer is what the display shows.
    if (!r->fill_hollow)
        fill = wc_palette_map_color(r->fill_color);
    else if (r->form_record && r->form_record->background.exact_brush)
        fill = wc_palette_map_color(form_shown_background(r->form_record));
    graph_put_triple(request->fill, fill);
    // An outline without a colour of its own inverts what lies below it.
    const COLORREF pen = r->raster_op == WC_R2_NOTMERGEPEN ? ~(fill | wc_palette_map_color(r->pen_color)) & 0xFFFFFF
                                                           : wc_palette_map_color(r->pen_color);
    // For an inverting outline with pen colour 0, a white fill (0xFFFFFF) gives 0, black, and a
    // black fill gives 0xFFFFFF, white. The mask clears the top byte, which the inversion would
    // otherwise set.
    graph_put_triple(request->pen, pen);
    return 0;
}

void paint_form_graphs(WcFormRec *record, HDC dc, const RECT *)
{
    // The null card limits this pass to objects that lie on no card. The update rectangle is not
    // used, so the form's visible objects are drawn whatever part needs painting.
    wc_graph_draw_form(record, dc, nullptr);
}

} // namespace

extern "C" {

WcGraphRec *wc_graph_rec(void *graph) { return graph ? static_cast<WcGraphRec *>(pi_graph_drvobj(pi_graph_ptr(graph))) : nullptr; }

int wc_graph_hidden_itself(void *data)
{
    auto *graph = pi_graph_ptr(data);
    SmArea *area = graph ? graph->object : nullptr;
    SmScreen *screen = area ? area->head.owner : nullptr;
    // In the editor nothing counts as hidden, so that hidden objects can still be worked on.
    if (!area || (screen && pi_screen_in_editor(screen)))
        return 0;
    // A screen not shown yet hides its form window, and the child windows with it. The screen
    // model marks every deck with the second hidden state, which its tabs do not follow: a deck
    // is hidden by the first state or by a hidden card it lies on.
    if (area->flags & AREA_TAB_DECK)
        return (area->flags & AREA_HIDDEN) || sm_obj_card_hidden(area) ? 1 : 0;
    // A hidden object on a shown screen gives 1. On a screen that is itself hidden the answer is
    // 0, leaving the child window ready to appear together with the form window.
    return pi_graph_is_hidden(graph) && !(screen && pi_screen_is_hidden(screen)) ? 1 : 0;
}

COLORREF wc_graph_outside_colour(const WcGraphRec *record) { return graph_background_colour(record); }

void wc_graph_set_grid_creator(WcGraphWindowFn fn) { grid_creator = fn; }
void wc_graph_set_chart_creator(WcGraphWindowFn fn) { chart_creator = fn; }
void wc_graph_set_chart_handlers(WcGraphMoveFn move, WcGraphDropFn drop)
{
    // Either handler may be null: a chart window is then moved like any other child, or destroyed
    // without its part being told.
    chart_mover = move;
    chart_dropper = drop;
}
void wc_graph_set_title_seam(WcGraphTitleSeam seam) { title_seam = seam; }

void wc_graph_invalidate(WcGraphRec *r)
{
    HWND window = r ? wc_form_hwnd(r->form_record) : nullptr;
    if (!window)
        return;
    const WcGraphShape shape = graph_shape_of(r);
    const WcRect area = wc_graph_invalid_rect(&shape, r->form_record->scroll_x, r->form_record->scroll_y);
    RECT rect{area.left, area.top, area.right, area.bottom};
    // TRUE has the background erased first; otherwise a moved or hollow object would leave its old
    // pixels behind.
    if (!IsRectEmpty(&rect))
        InvalidateRect(window, &rect, TRUE);
}

void wc_graph_draw_record(WcGraphRec *r, HDC dc)
{
    if (!r || !dc || graph_record_hidden(r))
        return;
    // These kinds have child windows that paint themselves, so nothing of them is drawn into the
    // form.
    if (r->style == WC_GRAPH_GRID || r->style == WC_GRAPH_TAB_DECK || r->style == WC_GRAPH_CHART)
        return;
    const int x = r->x - (r->form_record ? r->form_record->scroll_x : 0);
    const int y = r->y - (r->form_record ? r->form_record->scroll_y : 0);
    HPEN pen = CreatePen(r->pen_style, 0, r->pen_color);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    // The raster operation applies to both pen and brush, and the device context is the caller's,
    // so the old mode and pen are put back below.
    const int old_rop = SetROP2(dc, r->raster_op);
    if (r->style == WC_GRAPH_HLINE || r->style == WC_GRAPH_VLINE)
        graph_draw_line(r, dc, x, y);
    else
        graph_draw_box(r, dc, x, y);
    SetROP2(dc, old_rop);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    // Despite its name, this notification goes out here for lines, boxes, layout areas and frames;
    // charts have already returned above. The argument is the device context just drawn into.
    graph_notify(PI_NOTE_CHART_SHOWN, reinterpret_cast<intptr_t>(dc), r);
}

void wc_graph_draw_form(WcFormRec *form, HDC dc, void *card)
{
    if (!form)
        return;
    for (WcGraphRec *r = *graph_list_head(form); r; r = r->next) {
        SmArea *area = graph_area_of(r);
        void *on = area ? static_cast<void *>(sm_obj_tabcard(area)) : nullptr;
        // Field frames have no area and so count as lying on no card: they are drawn only when
        // card is null.
        if (on == card)
            wc_graph_draw_record(r, dc);
    }
}

void wc_driver_fill_graphs(WcDriverRoutines *r)
{
    r->wc_graph_create_object = graph_create_object;
    r->wc_graph_create_window = graph_create_window;
    r->wc_graph_destroy_object = graph_destroy_object;
    r->wc_graph_border_width = graph_border_width;
    r->wc_graph_set_rect = graph_set_rect;
    r->wc_graph_apply_changes = graph_apply_changes;
    r->wc_graph_get_geometry = graph_get_geometry;
    r->wc_graph_create_field_object = graph_create_field_object;
    r->wc_graph_destroy_field_object = graph_destroy_field_object;
    r->wc_graph_set_field_rect = graph_set_field_rect;
    wc_form_set_graphs_painter(paint_form_graphs);
    wc_graph_set_query_colors(graph_query_colors);
    static bool status_class_listed = false;
    // The flag is set only when the class was accepted, so a failed attempt is repeated at the
    // next call and a successful one is not listed twice.
    if (!status_class_listed)
        status_class_listed = wc_register_class_add([](HINSTANCE) { mw_statusctl_register("vntmessagetext"); }) == 0;
    wc_driver_fill_labels(r);
    wc_driver_fill_tabs(r);
    wc_graph_log_install();
}

} // extern "C"
