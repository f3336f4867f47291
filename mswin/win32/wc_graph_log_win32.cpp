// The window log's lines of labels, graphics objects and tab decks (vntrun32 --gui-log): for each
// visible form window in the order the log lists forms, "label.N" per label window, "graph.N" per
// box or line with its rectangle in the form and on the screen and its pen colour, "tab.N" per tab
// control with its tabs, its selected tab and its deck's current card, and one "zorder.N" line
// naming the form's child windows from the top down ("tab", "f<id>" for a field, "l:<text>" for
// a label), so that a test can see which card lies above the tab control.
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_form_win32.h"

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "manager/widgets/tab_deck_edit.h"
#include "present/objects/pi_graph.h"

namespace {

const char *graph_style_name(int style)
{
    switch (style) {
    case WC_GRAPH_BOX: return "box";
    case WC_GRAPH_HLINE: return "hline";
    case WC_GRAPH_VLINE: return "vline";
    case WC_GRAPH_LAYOUT: return "layout";
    case WC_GRAPH_FIELD_FRAME: return "frame";
    default: return nullptr;
    }
}

std::string rect_words(int x, int y, int w, int h)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", x, y, w, h);
    return text;
}

bool is_label_window(HWND child)
{
    char class_name[16] = "";
    GetClassNameA(child, class_name, sizeof class_name);
    return GetDlgCtrlID(child) == 0 && lstrcmpiA(class_name, "static") == 0;
}

struct GraphLog {
    std::string *out;
    int form;
    int labels, graphs, tabs;
};

void log_form(GraphLog &log, HWND window)
{
    WcFormRec *form = wc_form_rec_of_window(window);
    if (!form || !IsWindowVisible(window))
        return;
    std::string &out = *log.out;
    std::string order;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[128] = "";
        GetWindowTextA(child, text, sizeof text);
        std::string name;
        if (static_cast<int>(GetDlgCtrlID(child)) == -4) {
            name = "tab";
            auto *r = static_cast<WcGraphRec *>(mw_get_prop(child, 0));
            std::string tabs, items;
            const int count = static_cast<int>(SendMessageA(child, TCM_GETITEMCOUNT, 0, 0));
            for (int i = 0; i < count; i++) {
                char tab_text[64] = "";
                TCITEMA item{};
                item.mask = TCIF_TEXT;
                item.pszText = tab_text;
                item.cchTextMax = sizeof tab_text;
                SendMessageA(child, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
                tabs += (i ? "|" : "") + std::string(tab_text);
                RECT at{};
                SendMessageA(child, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&at));
                MapWindowPoints(child, nullptr, reinterpret_cast<POINT *>(&at), 2);
                items += " item" + std::to_string(i) + "=" +
                         rect_words(at.left, at.top, at.right - at.left, at.bottom - at.top);
            }
            TabDeck *deck = r ? sm_tabdeck_ext(pi_graph_object(static_cast<PiGraph *>(r->graph))) : nullptr;
            std::string line;
            wc_gui_log_window(line, ("tab." + std::to_string(log.tabs++)).c_str(), child);
            // The tabs replace the control's own (empty) text.
            line = line.substr(0, line.rfind(" text=\""));
            line += " selected=" + std::to_string(SendMessageA(child, TCM_GETCURSEL, 0, 0)) +
                    " current=" + std::to_string(deck ? deck->current : -1) + items + " text=\"" + tabs + "\"\n";
            out += line;
        } else if (is_label_window(child)) {
            name = std::string("l:") + text;
            wc_gui_log_window(out, ("label." + std::to_string(log.labels++)).c_str(), child);
        } else {
            name = "f" + std::to_string(GetDlgCtrlID(child));
        }
        order += (order.empty() ? "" : "|") + name;
    }
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    for (auto *r = static_cast<WcGraphRec *>(form->graphs); r; r = r->next) {
        const char *style = graph_style_name(r->style);
        if (!style)
            continue;
        char pen[16];
        std::snprintf(pen, sizeof pen, "%06x", static_cast<unsigned>(r->pen_color));
        out += "graph." + std::to_string(log.graphs++) + " class=" + style +
               " layout=" + rect_words(r->x, r->y, r->width, r->height) +
               " screen=" + rect_words(origin.x + r->x - form->scroll_x, origin.y + r->y - form->scroll_y, r->width, r->height) +
               " border=" + std::to_string(r->border_style) + " pen=" + pen + " rop=" + std::to_string(r->raster_op) +
               " pen_style=" + std::to_string(r->pen_style) + (r->fill_hollow ? " hollow" : " filled") + "\n";
    }
    out += "zorder." + std::to_string(log.form++) + " class=zorder text=\"" + order + "\"\n";
}

void log_graphs(std::string &out)
{
    GraphLog log{&out, 0, 0, 0, 0};
    HWND client = wc_client_hwnd();
    for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
        log_form(log, child);
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            log_form(*reinterpret_cast<GraphLog *>(data), window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&log));
}

} // namespace

extern "C" void wc_graph_log_install(void)
{
    static bool installed = false;
    if (!installed)
        installed = wc_gui_log_add_source(log_graphs) == 0;
}
