// Scroll bars of scrolling arrays. On a character terminal an array that holds more occurrences
// than it has elements shows marker cells (or a drawn bar) beside it; under the window system
// the screen manager draws no indicators (their option is off while a presentation driver runs)
// and the window system's own scroll bars stand for them. An array shown as a control per
// element has none of its own, so it gets a "SCROLLBAR" control of the form window beside its
// elements: its range is the occurrences in use (at least the elements), its page the elements,
// its thumb the first occurrence shown. Arrays scrolled together (a synchronised ring) share the
// bar of the one furthest right. A list box, a multi-line text and a grid have bars of their
// own and get none; an array of one element or laid out across a row gets none.
//
// The bars follow the arrays before every wait for input (wc_array_bars_update, from the event
// loop): made when an array first shows, moved and set again as the array scrolls, removed when
// its elements no longer show or its form goes. A user's scroll is handed to the screen
// manager as the scroll packet (4130) that list boxes send, so the array and its synchronised
// partners scroll as the keys scroll them.
#include "mswin/win32/wc_win32.h"

#include <algorithm>
#include <vector>

#include "mswin/win32/wc_form_win32.h"
#include "present/input/pi_inq.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"

namespace {

// The control identifier of a bar: above every field number, the array's first field added.
constexpr int kBarIdBase = 30000;

struct ArrayBar {
    HWND bar;
    HWND form;
    SmWidget *widget; // valid while its form's screen is open; checked against the screen
};

std::vector<ArrayBar> &bars()
{
    static std::vector<ArrayBar> list;
    return list;
}

HWND field_window(const PiObject &object)
{
    const auto *field = static_cast<const WcFieldRec *>(object.driver_object);
    return field ? reinterpret_cast<HWND>(field->window) : nullptr;
}

// The widget's elements' windows as one rectangle of the form's client area; false when the
// array shows as separate controls in no usable way (a kind with a bar of its own, no windows).
bool array_rect(SmWidget *widget, HWND form, RECT *rect)
{
    PiArray *array = pi_widget_array(widget);
    if (!array || !array->objects || widget->element_count < 1)
        return false;
    // An array on a card not in front has no bar, whatever its windows say while the deck
    // changes cards.
    if (obj_on_hidden_card(widget))
        return false;
    const int kind = array->objects[0].kind;
    if (kind == PI_KIND_LIST_BOX || kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_GRID_COLUMN ||
        kind == PI_KIND_NO_WINDOW)
        return false;
    bool any = false;
    for (int i = 0; i < widget->element_count; i++) {
        HWND window = field_window(array->objects[i]);
        if (!window || !IsWindowVisible(window))
            continue;
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT *>(&r), 2);
        if (!any)
            *rect = r;
        else
            UnionRect(rect, rect, &r);
        any = true;
    }
    return any;
}

// A vertical array (its second element below its first) holding more than it shows.
bool wants_bar(const SmWidget *widget)
{
    return widget && widget->scroll && widget->element_count > 1 && widget->first &&
           widget->first[1].row > widget->first[0].row && widget->scroll->store.maximum > widget->element_count;
}

// Arrays scrolled together share one bar: the one furthest right of those that ask for it.
bool ring_has_bar_further_right(SmWidget *widget, HWND form, const RECT &rect)
{
    ScrollStoreRecord *self = &widget->scroll->store;
    for (ScrollStoreRecord *member = self->ring; member && member != self; member = member->ring) {
        auto *other = static_cast<SmWidget *>(member->widget);
        RECT beside{};
        if (other && other != widget && wants_bar(other) && array_rect(other, form, &beside) &&
            (beside.right > rect.right || (beside.right == rect.right && other < widget)))
            return true;
    }
    return false;
}

void set_range(HWND bar, const ScrollStoreRecord &store)
{
    const int elements = store.element_count > 0 ? store.element_count : 1;
    const int in_use = store.count > elements ? store.count : elements;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = in_use - 1;
    info.nPage = static_cast<UINT>(elements);
    info.nPos = store.first_displayed > 0 ? store.first_displayed - 1 : 0;
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

ArrayBar *bar_of(HWND form, SmWidget *widget)
{
    for (ArrayBar &entry : bars())
        if (entry.form == form && entry.widget == widget)
            return &entry;
    return nullptr;
}

// A screen laid out without room beside its array (its last column at the form's right edge)
// would show the new bar cut by the window's edge: the window grows by what is missing, once, as
// the bar is made, unless the user has sized it smaller than its contents (it scrolls across
// then) or it is maximised.
void make_room(HWND form, const RECT &bar)
{
    if (IsZoomed(form) || IsIconic(form) || (GetWindowLongPtrA(form, GWL_STYLE) & WS_HSCROLL))
        return;
    RECT client{};
    GetClientRect(form, &client);
    const int missing = bar.right + 2 * GetSystemMetrics(SM_CXEDGE) - client.right;
    if (missing <= 0)
        return;
    RECT outer{};
    GetWindowRect(form, &outer);
    SetWindowPos(form, nullptr, 0, 0, outer.right - outer.left + missing, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Every array of the form that asks for a bar gets one, placed and set; the others lose theirs.
void update_form(HWND form)
{
    auto *record = reinterpret_cast<WcFormRec *>(GetWindowLongPtrA(form, 0));
    PiForm *pi = record ? wc_pi_form(record->form) : nullptr;
    SmScreen *screen = pi ? pi->screen : nullptr;
    std::vector<SmWidget *> kept;
    for (int i = 0; screen && i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        SmWidget *widget = element ? element->widget : nullptr;
        if (!widget || widget->first != element || !wants_bar(widget))
            continue;
        RECT rect{};
        if (!array_rect(widget, form, &rect) || ring_has_bar_further_right(widget, form, rect))
            continue;
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        ArrayBar *entry = bar_of(form, widget);
        if (!entry) {
            const int id = kBarIdBase + widget->first->field_no;
            HWND bar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, rect.right + 1, rect.top,
                                       width, rect.bottom - rect.top, form,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), wc_instance(), nullptr);
            if (!bar)
                continue;
            bars().push_back({bar, form, widget});
            entry = &bars().back();
            make_room(form, RECT{rect.right + 1, rect.top, rect.right + 1 + width, rect.bottom});
        } else {
            RECT now{};
            GetWindowRect(entry->bar, &now);
            MapWindowPoints(nullptr, form, reinterpret_cast<POINT *>(&now), 2);
            if (now.left != rect.right + 1 || now.top != rect.top || now.bottom - now.top != rect.bottom - rect.top)
                MoveWindow(entry->bar, rect.right + 1, rect.top, width, rect.bottom - rect.top, TRUE);
        }
        set_range(entry->bar, widget->scroll->store);
        kept.push_back(widget);
    }
    // Bars of this form whose arrays no longer ask (or whose screen went) are removed.
    auto &list = bars();
    for (std::size_t i = 0; i < list.size();) {
        const ArrayBar &entry = list[i];
        if (entry.form == form && std::find(kept.begin(), kept.end(), entry.widget) == kept.end()) {
            if (IsWindow(entry.bar))
                DestroyWindow(entry.bar);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        i++;
    }
}

BOOL CALLBACK update_if_form(HWND window, LPARAM)
{
    char class_name[16] = "";
    GetClassNameA(window, class_name, sizeof class_name);
    if (lstrcmpA(class_name, "vntform") == 0 || lstrcmpA(class_name, "vntdlg") == 0)
        update_form(window);
    return TRUE;
}

// The first occurrence a scroll code asks for, from the bar's state.
int wanted_first(HWND bar, int code)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    const int page = info.nPage > 0 ? static_cast<int>(info.nPage) : 1;
    int position = info.nPos;
    switch (code) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = info.nMax; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = info.nTrackPos; break;
    default: return 0;
    }
    const int last = info.nMax - page + 1;
    if (position > last)
        position = last;
    if (position < info.nMin)
        position = info.nMin;
    return position + 1;
}

} // namespace

extern "C" void wc_array_bars_update(void)
{
    // Bars of forms that went are forgotten first (their windows went with the forms).
    auto &list = bars();
    for (std::size_t i = 0; i < list.size();) {
        if (!IsWindow(list[i].form) || !IsWindow(list[i].bar))
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            i++;
    }
    if (HWND client = wc_client_hwnd())
        for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            update_if_form(child, 0);
    EnumThreadWindows(GetCurrentThreadId(), update_if_form, 0);
}

extern "C" int wc_array_bar_scroll(HWND form, HWND bar, int code)
{
    for (const ArrayBar &entry : bars()) {
        if (entry.bar != bar || entry.form != form)
            continue;
        // The thumb moves with the drag; the array follows once it is let go.
        if (code == SB_THUMBTRACK) {
            SetScrollPos(bar, SB_CTL, wanted_first(bar, code) - 1, TRUE);
            return 1;
        }
        const int first = wanted_first(bar, code);
        auto *record = reinterpret_cast<WcFormRec *>(GetWindowLongPtrA(form, 0));
        PiForm *pi = record ? wc_pi_form(record->form) : nullptr;
        if (first > 0 && pi && pi->screen && entry.widget->scroll) {
            SetScrollPos(bar, SB_CTL, first - 1, TRUE);
            pi_put_pkt_4130(pi->screen, entry.widget->first->field_no, first, -1);
        }
        return 1;
    }
    return 0;
}
