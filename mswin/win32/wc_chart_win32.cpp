// The chart widget on Windows: the "graphchart" window, its cached rendering of the chart
// library's current chart, repaint, move, metafile export and the library's warnings.
#include "mswin/win32/wc_chart_win32.h"

#include <commctrl.h>

#include "foundation/os/chart_library.h"
#include "manager/widgets/tab_deck_edit.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_win32.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_options.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Keeps one record per chart window and shows each chart from a cached bitmap, so a repaint does
// not need the chart library. wc_chart_create makes the window and its record and stores the
// record's address in the window's extra bytes, where the window procedure finds it. wc_chart_draw
// renders the library's current chart into the bitmap and copies it to the window; later paints
// only copy. A draw or move before creation answers -2. The records are held by unique_ptr because
// the windows keep raw addresses, which must survive growth of the vector.
std::vector<std::unique_ptr<WcChartRec>> chart_records; // one per chart area with a window

bool chart_in_editor() { return sm_inquire(I_INXFORM) != 0; }

void chart_warn(const char *step, int result)
{
    char text[128];
    std::snprintf(text, sizeof text, "Warning: chart <%s> failed: %d", step, result);
    sm_err_print(text, 1);
}

// The ordinal indexes the table directly, so it must lie within it. A missing library or entry
// answers -1, which callers treat like any negative result of the library and report as a warning.
int chart_library_call(int ordinal, const char *tag, const ChartArg *args, int count)
{
    const ChartLibModule *library = chart_lib_module();
    if (!library || !library->procs[ordinal])
        return -1;
    return library->procs[ordinal](tag, args, count);
}

bool chart_on_hidden_card(const WcChartRec *rec) { return sm_obj_on_hidden_card(pi_graph_object(rec->graph)) != 0; }

// The bitmap to the window at (0, 0), in the window context's mapping mode.
void chart_copy_bitmap(const WcChartRec *rec, HDC window_dc)
{
    BITMAP info{};
    if (!rec->bitmap || !GetObjectA(rec->bitmap, sizeof info, &info))
        return;
    HDC memory = CreateCompatibleDC(window_dc);
    HGDIOBJ old = SelectObject(memory, rec->bitmap);
    // Both contexts must use the same mapping mode, because the bitmap's pixel size is converted
    // to logical units for BitBlt. In MM_TEXT a 300 x 200 bitmap stays 300 x 200.
    SetMapMode(memory, GetMapMode(window_dc));
    POINT size{info.bmWidth, info.bmHeight}, origin{0, 0};
    DPtoLP(window_dc, &size, 1);
    DPtoLP(memory, &origin, 1);
    BitBlt(window_dc, 0, 0, size.x, size.y, memory, origin.x, origin.y, SRCCOPY);
    // The bitmap must leave this context before the context goes: it can be selected into only one
    // at a time, and it is needed again for the next copy.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void chart_copy_to_window(const WcChartRec *rec)
{
    HDC dc = GetDC(rec->window);
    chart_copy_bitmap(rec, dc);
    ReleaseDC(rec->window, dc);
}

void chart_notify_shown(PiGraph *graph)
{
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_CHART_SHOWN, 0, graph);
}

// The library's current chart into a new bitmap of the window's client size.
void chart_render(WcChartRec *rec)
{
    RECT client{};
    GetClientRect(rec->window, &client);
    HDC window_dc = GetDC(rec->window);
    // The old rendering is dropped and the size read afresh, so a chart that was moved or resized
    // gets a bitmap that fits.
    if (rec->bitmap)
        DeleteObject(rec->bitmap);
    // Each side is at least 1, so a client area of 0 x 40 gives a 1 x 40 bitmap. It is made
    // compatible with the window's context because a new memory context holds a monochrome bitmap,
    // and a match to that would lose the colours.
    rec->bitmap = CreateCompatibleBitmap(window_dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
    HDC memory = CreateCompatibleDC(window_dc);
    HGDIOBJ old = rec->bitmap ? SelectObject(memory, rec->bitmap) : nullptr;
    // Both handles are the memory context, so the library draws into the bitmap and not onto the
    // window.
    ChartWindowDevice device{kChartDeviceWindowDc, memory, memory};
    const ChartArg select[2] = {{CHART_ARG_TEXT, 0, 0, "", nullptr}, {CHART_ARG_RECORD, 0, 0, nullptr, nullptr, &device}};
    const int selected = chart_library_call(53, "WinDevice", select, 2);
    if (selected < 0)
        chart_warn("WinDevice", selected);
    // Drawing needs a selected device, so Draw runs only after a result of exactly 0.
    if (selected == 0) {
        const ChartArg draw[1] = {{CHART_ARG_INT, 1, 0, nullptr, nullptr}};
        const int drawn = chart_library_call(20, "Draw", draw, 1);
        if (drawn < 0)
            chart_warn("Draw", drawn);
    }
    if (old)
        SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(rec->window, window_dc);
}

LRESULT CALLBACK chart_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_NOTIFY: {
        auto *header = reinterpret_cast<NMHDR *>(lparam);
        if (header && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW))
            return wc_tooltip_need_text(window, header) ? 1 : 0;
        break;
    }
    case WM_PAINT: {
        // A window uncovered shows its last rendering again, unless its card is hidden.
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint run even when there is nothing to copy: they validate the
        // window, and without them Windows would go on sending WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        const WcChartRec *rec = wc_chart_window_record(window);
        if (rec && rec->drawn && !chart_on_hidden_card(rec))
            chart_copy_bitmap(rec, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        // The layer raises a card by putting its windows above the tab control: a chart
        // rendered while its card was down is shown then, and its paint copies the rendering.
        const WcChartRec *rec = wc_chart_window_record(window);
        // SW_SHOWNA leaves the activation where it is. Showing the window sends this message
        // again, and the visibility test keeps a visible window from being shown a second time.
        if (rec && rec->drawn && !IsWindowVisible(window) && !chart_on_hidden_card(rec) && !pi_graph_is_hidden(rec->graph))
            ShowWindow(window, SW_SHOWNA);
        break;
    }
    case WM_PRINTCLIENT: {
        const WcChartRec *rec = wc_chart_window_record(window);
        if (rec && rec->drawn)
            chart_copy_bitmap(rec, reinterpret_cast<HDC>(wparam));
        return 0;
    }
    case WM_NCDESTROY:
        // The window can go before its record. Clearing the handle makes later draws and moves
        // answer -2, while the bitmap and record stay until wc_chart_destroy.
        if (WcChartRec *rec = wc_chart_window_record(window))
            rec->window = nullptr;
        SetWindowLongPtrA(window, 0, 0);
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

} // namespace

void wc_chart_register_class(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = chart_window_proc;
    // Room for the record's address at index 0; wc_chart_window_record reads it from there.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_CHART_CLASS;
    RegisterClassA(&wc);
}

WcChartRec *wc_chart_record(const PiGraph *graph)
{
    for (const auto &rec : chart_records)
        if (graph && rec->graph == graph)
            return rec.get();
    return nullptr;
}

WcChartRec *wc_chart_window_record(HWND window)
{
    char name[16] = {};
    // The class is checked first because another class may keep something else at index 0. The
    // 16-byte buffer holds "graphchart" with its terminator; a longer name is cut to 15 characters
    // and still cannot match.
    if (!window || !GetClassNameA(window, name, sizeof name) || lstrcmpiA(name, WC_CHART_CLASS) != 0)
        return nullptr;
    return reinterpret_cast<WcChartRec *>(GetWindowLongPtrA(window, 0));
}

HWND wc_chart_create(HWND form_window, PiGraph *graph)
{
    if (!form_window || !graph)
        return nullptr;
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(form_window, GWLP_HINSTANCE));
    WNDCLASSA known{};
    if (!GetClassInfoA(instance, WC_CHART_CLASS, &known))
        wc_chart_register_class(instance);
    // Without WS_VISIBLE the window stays hidden until a rendering is shown. Messages sent during
    // creation find no record yet, so the window procedure has to accept null.
    HWND window = CreateWindowExA(0, WC_CHART_CLASS, "", WS_CHILD, 0, 0, 100, 100, form_window,
                                  reinterpret_cast<HMENU>(INT_PTR(WC_CHART_CONTROL_ID)), instance, nullptr);
    if (!window)
        return nullptr;
    // Done only once the new window exists, so a failed creation leaves the earlier record in
    // place.
    wc_chart_destroy(graph); // a record left by an earlier window of the area
    auto rec = std::make_unique<WcChartRec>();
    rec->graph = graph;
    rec->window = window;
    rec->rect = RECT{0, 0, 100, 100};
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(rec.get()));
    chart_records.push_back(std::move(rec));
    // The driver is told after the record is stored, so a lookup made from the notification
    // already finds it.
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_CHART_WINDOW, reinterpret_cast<intptr_t>(window), pi_graph_object(graph));
    if (!chart_in_editor())
        wc_tooltip_add_window_tree_plain(window);
    return window;
}

int wc_chart_move(PiGraph *graph, int x, int y, int width, int height)
{
    WcChartRec *rec = wc_chart_record(graph);
    if (!rec || !rec->window)
        return -2;
    // The right and bottom edges are exclusive: x 10, y 20, width 300, height 200 gives (10, 20,
    // 310, 220).
    const RECT target{x, y, x + width, y + height};
    if (EqualRect(&target, &rec->rect))
        return 0;
    HWND parent = GetParent(rec->window);
    // This must come before the record takes the new rectangle. SWP_NOREDRAW below suppresses the
    // repaint of the uncovered part of the form, so it is requested here.
    InvalidateRect(parent, &rec->rect, TRUE);
    rec->rect = target;
    pi_chart_mark_changed(graph);
    SetWindowPos(rec->window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    InvalidateRect(parent, &target, FALSE);
    return 0;
}

void wc_chart_destroy(PiGraph *graph)
{
    auto found = std::find_if(chart_records.begin(), chart_records.end(), [&](const auto &rec) { return rec->graph == graph; });
    if (found == chart_records.end())
        return;
    WcChartRec *rec = found->get();
    if (rec->window) {
        wc_tooltip_remove_window_tree(rec->window);
        // The window may outlive the record, so its pointer is cleared before the erase frees the
        // record; later messages then find null.
        SetWindowLongPtrA(rec->window, 0, 0);
    }
    if (rec->bitmap)
        DeleteObject(rec->bitmap);
    chart_records.erase(found);
}

extern "C" {

int wc_chart_init(void) { return 0; }

int wc_chart_draw(intptr_t render_it, void *data)
{
    auto *graph = static_cast<PiGraph *>(data);
    WcChartRec *rec = wc_chart_record(graph);
    if (!rec || !rec->window)
        return -2;
    if (render_it) {
        chart_render(rec);
        // On a card that is not shown the chart is rendered but not copied.
        if (!chart_on_hidden_card(rec)) {
            chart_copy_to_window(rec);
            if (!IsWindowVisible(rec->window) && !pi_graph_is_hidden(graph))
                ShowWindow(rec->window, SW_SHOWNA);
        }
        // Set for a hidden card too, so that WM_WINDOWPOSCHANGED can show the finished rendering
        // once the card is raised.
        rec->drawn = 1;
        chart_notify_shown(graph);
        return 0;
    }
    // A repaint with nothing rendered yet, or on a hidden card, counts as success but sends no
    // shown notification.
    if (!rec->drawn || chart_on_hidden_card(rec))
        return 0;
    chart_copy_to_window(rec);
    chart_notify_shown(graph);
    return 0;
}

int wc_chart_available(void) { return 1; }

// A library result of 0 becomes -18 and everything else -3; negative results, including the -1 for
// a missing library, are also warned about. A null name is passed on as an empty text.
int wc_chart_export_metafile(void *target, intptr_t)
{
    const char *file = static_cast<const char *>(target);
    const ChartArg args[4] = {{CHART_ARG_TEXT, 0, 0, file ? file : "", nullptr},
                              {CHART_ARG_INT, 1, 0, nullptr, nullptr},
                              {CHART_ARG_INT, 256, 0, nullptr, nullptr},
                              {CHART_ARG_INT, 256, 0, nullptr, nullptr}};
    const int result = chart_library_call(166, "ExportToMetafile", args, 4);
    if (result == 0)
        return -18;
    if (result < 0)
        chart_warn("ExportToMetafile", result);
    return -3;
}

int wc_chart_mark_all_changed(void *form)
{
    SmScreen *screen = form ? pi_form_screen(static_cast<PiForm *>(form)) : nullptr;
    // A null form gives a null screen, so the loop does not run and the answer is still 0.
    // Graphics objects of other styles are passed over.
    for (SmArea *object = screen ? qi_screen_first_graph(screen) : nullptr; object; object = qi_graph_next(object)) {
        PiGraph *graph = pi_graph_of(object);
        if (graph && pi_graph_style(graph) == PI_GRAPH_CHART)
            pi_chart_mark_changed(graph);
    }
    return 0;
}

void wc_chart_fill_routines(WcDriverRoutines *r)
{
    static bool class_added = false;
    // The flag is set only when the class was added, so a failed attempt is repeated on the next
    // call and a successful one is not.
    if (!class_added)
        class_added = wc_register_class_add(wc_chart_register_class) == 0;
    // The graphics layer moves and drops a chart area's window through this part.
    wc_graph_set_chart_handlers(
        [](WcGraphRec *record, int x, int y, int width, int height) {
            return wc_chart_move(static_cast<PiGraph *>(record->graph), x, y, width, height);
        },
        [](WcGraphRec *record) { wc_chart_destroy(static_cast<PiGraph *>(record->graph)); });
    r->wc_chart_init = wc_chart_init;
    r->wc_chart_draw = wc_chart_draw;
    r->wc_chart_available = wc_chart_available;
    r->wc_chart_export_metafile = wc_chart_export_metafile;
    r->wc_chart_mark_all_changed = wc_chart_mark_all_changed;
    // The slot is filled only while empty, so a routine installed earlier is kept.
    if (!r->pi_form_of)
        r->pi_form_of = [](int kind, void *record) -> void * { return pi_form_of(kind, record); };
}

} // extern "C"
