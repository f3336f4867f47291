// The application's one tooltip control: widget windows join and leave it, and it asks for
// their texts when it shows.
#include "mswin/win32/wc_win32.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "manager/widgets/tab_deck_edit.h"
#include "mswin/core/forms/wc_tooltip_text.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_grid_win32.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_label.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_grid.h"

namespace {

// Keeps one tooltip control for the application, its handle stored in the global state record, and
// supplies its texts on demand. Windows are registered as tools with a callback instead of a text,
// so the control sends a notification when it is about to show. wc_tooltip_need_text answers it:
// it looks the text up, joins its lines into a static buffer, sets the tip width and hands over
// the buffer. Creation has to come first, because adding and removing tools does nothing while the
// handle is zero.
HWND tooltip() { return reinterpret_cast<HWND>(wc_globals()->tooltip_window); }

// While this is null, wc_tooltip_need_text looks the text up with widget_tooltip.
WcTooltipTextFn text_of;

// The control reads the text after the notification returns: it lives here until the next one.
char kept_text[WC_TOOLTIP_TEXT_MAX];
wchar_t kept_wide[WC_TOOLTIP_TEXT_MAX];

// The window is both the owner that gets the text request and, as uId, the tool's identifier.
// delete_tool must be given the same pair to find the tool again.
void add_tool(HWND window, UINT flags)
{
    TOOLINFOA info{};
    info.cbSize = TTTOOLINFOA_V2_SIZE; // what every version of the control takes
    info.uFlags = flags;
    info.hwnd = window;
    info.uId = reinterpret_cast<UINT_PTR>(window);
    info.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(tooltip(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void delete_tool(HWND window, UINT_PTR id, UINT flags)
{
    TOOLINFOA info{};
    info.cbSize = TTTOOLINFOA_V2_SIZE; // what every version of the control takes
    info.uFlags = flags;
    info.hwnd = window;
    info.uId = id;
    SendMessageA(tooltip(), TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

BOOL CALLBACK add_subclassed(HWND window, LPARAM)
{
    add_tool(window, TTF_IDISHWND | TTF_SUBCLASS);
    return TRUE;
}

// Without TTF_SUBCLASS the control does not see this window's mouse messages by itself; they have
// to be relayed to it for a tip to appear.
BOOL CALLBACK add_plain(HWND window, LPARAM)
{
    add_tool(window, TTF_IDISHWND);
    return TRUE;
}

BOOL CALLBACK remove_one(HWND window, LPARAM)
{
    delete_tool(window, reinterpret_cast<UINT_PTR>(window), TTF_IDISHWND);
    return TRUE;
}

// The widest line of the kept text in the control's font.
int widest_line()
{
    HWND control = tooltip();
    HDC dc = GetDC(control);
    if (!dc)
        return -1;
    // A null answer means the control uses the system font, which a fresh device context already
    // has selected, so nothing is selected or restored.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    int widest = 0;
    // For "ab\r\nlong" the first pass measures 2 characters and steps 4 on; the second finds no
    // break, measures 4 and stops at the terminator. An empty line measures 0 characters and is
    // stepped over.
    for (const char *line = kept_text; *line;) {
        const char *end = std::strstr(line, "\r\n");
        const int length = static_cast<int>(end ? end - line : std::strlen(line));
        SIZE size{};
        if (GetTextExtentPoint32A(dc, line, length, &size) && size.cx > widest)
            widest = size.cx;
        line = end ? end + 2 : line + length;
    }
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return widest;
}

// The tooltip property (edit 119) of what a window shows: a field's widget, a label, a grid's
// column at the tool's identifier. None in the screen editor or on a card that is not up.
const char *widget_tooltip(HWND window, UINT_PTR id)
{
    // The returned pointer refers to this copy and holds until the next call that finds a text.
    static std::string text;
    ExtRecord *chain = nullptr;
    SmScreen *screen = nullptr;
    void *shown = nullptr;
    WcWindowClass what{};
    wc_classify_window(window, &what);
    if (what.record_class == 2 && what.widget) {
        chain = what.widget->head.ext;
        screen = what.widget->head.owner;
        shown = what.widget;
    } else if (what.record_class == 8 && what.record) {
        const auto *record = static_cast<const WcLabelRec *>(what.record);
        const auto *label = static_cast<const PiLabel *>(record->label);
        if (label && label->label) {
            chain = label->label->head.ext;
            screen = label->label->head.owner;
            // A window that is neither a field's widget nor a label is tried as a grid, where id
            // is a column position and not a window handle.
            shown = label->label;
        }
    } else if (SmArea *area = wc_grid_area(window)) {
        if (SmWidget *column = sm_grid_column_at(area, static_cast<int>(id))) {
            chain = column->head.ext;
            screen = column->head.owner;
            shown = column;
        }
    }
    // An object without a screen skips the editor test but is still checked for a hidden card.
    if (!chain || (screen && pi_screen_in_editor(screen)) || (shown && sm_obj_on_hidden_card(shown)))
        return nullptr;
    const char *tip = edit_text_raw(chain, 119);
    if (!tip || !*tip)
        return nullptr;
    text = tip;
    return text.c_str();
}

} // namespace

extern "C" {

void wc_tooltip_set_text_source(WcTooltipTextFn fn) { text_of = fn; }

// Holds the narrow text after a wide request too, since the wide one is converted from it.
const char *wc_tooltip_last_text(void) { return kept_text; }

HWND wc_tooltip_create(void)
{
    WcGlobals *g = wc_globals();
    // A repeated call answers the existing control. After a failed creation the handle stays zero,
    // so a later call tries again.
    if (g->tooltip_window)
        return tooltip();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    HWND control = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   wc_instance(), nullptr);
    if (!control)
        return nullptr;
    SetWindowPos(control, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    g->tooltip_window = reinterpret_cast<uintptr_t>(control);
    return control;
}

void wc_tooltip_destroy(void)
{
    WcGlobals *g = wc_globals();
    if (g->tooltip_window)
        DestroyWindow(tooltip());
    // Clearing the handle makes later tool calls return early and lets wc_tooltip_create make a
    // new control.
    g->tooltip_window = 0;
}

int wc_tooltip_get_style(void *data)
{
    // (The class library's own control answers here once it exists.)
    HWND control = tooltip();
    if (!control)
        return 0;
    // The low 16 bits are the control's own TTS_ styles, the high ones the general WS_ styles:
    // 0x80000001 is reported as 1.
    if (data)
        *static_cast<int32_t *>(data) = static_cast<int32_t>(GetWindowLongPtrA(control, GWL_STYLE) & 0xFFFF);
    return 1;
}

int wc_tooltip_activate(intptr_t bits)
{
    if (HWND control = tooltip()) {
        const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
        // The general window styles in the high bits are kept: 0x80000001 with bits 2 becomes
        // 0x80000002.
        SetWindowLongPtrA(control, GWL_STYLE, (style & ~LONG_PTR{0xFFFF}) | (bits & 0xFFFF));
    }
    return 1;
}

void wc_tooltip_add_window_tree(HWND window)
{
    if (!tooltip() || !window)
        return;
    add_tool(window, TTF_IDISHWND | TTF_SUBCLASS);
    EnumChildWindows(window, add_subclassed, 0);
}

void wc_tooltip_add_window_tree_plain(HWND window)
{
    if (!tooltip() || !window)
        return;
    // Only the descendants are plain; the top window itself is still subclassed.
    add_tool(window, TTF_IDISHWND | TTF_SUBCLASS);
    EnumChildWindows(window, add_plain, 0);
}

void wc_tooltip_remove_window_tree(HWND window)
{
    if (!tooltip() || !window)
        return;
    remove_one(window, 0);
    EnumChildWindows(window, remove_one, 0);
}

// Tab tools are identified by card index, not by window handle, hence the flags of 0. The count
// comes from the control, so call this while its items still exist: with three cards, tools 0, 1
// and 2 go.
void wc_tooltip_remove_tab_tools(HWND tab_control)
{
    if (!tooltip() || !tab_control)
        return;
    const int count = static_cast<int>(SendMessageA(tab_control, TCM_GETITEMCOUNT, 0, 0));
    for (int id = 0; id < count; id++)
        delete_tool(tab_control, static_cast<UINT_PTR>(id), 0);
}

int wc_tooltip_need_text(HWND window, NMHDR *notification)
{
    if (!notification || (notification->code != TTN_NEEDTEXTA && notification->code != TTN_NEEDTEXTW))
        return 0;
    if (!window || !IsWindowVisible(window))
        return 0;
    const char *text = text_of ? text_of(window, notification->idFrom) : widget_tooltip(window, notification->idFrom);
    if (!text || !*text)
        return 0;
    int has_breaks = 0;
    wc_tooltip_text_join(text, kept_text, sizeof kept_text, &has_breaks);
    // Must follow the join, because widest_line measures kept_text. A width makes the control
    // honour line breaks, and taking the widest line keeps it from wrapping further; -1 means no
    // limit and a single line.
    SendMessageA(tooltip(), TTM_SETMAXTIPWIDTH, 0, has_breaks ? widest_line() : -1);
    if (notification->code == TTN_NEEDTEXTA) {
        // The control gets a pointer, not a copy, so the text may exceed the notification's own
        // 80-character field but must stay in static storage.
        reinterpret_cast<NMTTDISPINFOA *>(notification)->lpszText = kept_text;
    } else {
        // The length of -1 converts the terminator as well. A failed conversion leaves an empty
        // string, not the previous tip's text.
        if (!MultiByteToWideChar(CP_ACP, 0, kept_text, -1, kept_wide, WC_TOOLTIP_TEXT_MAX))
            kept_wide[0] = L'\0';
        reinterpret_cast<NMTTDISPINFOW *>(notification)->lpszText = kept_wide;
    }
    return 1;
}

} // extern "C"
