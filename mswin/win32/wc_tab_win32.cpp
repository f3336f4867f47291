// Tab decks on Win32: a deck is one "SysTabControl32" (control id -4) among the windows of its
// form, and a card is shown by z-order. Every window of an object on a card is a sibling of the
// tab control; those of the current card lie above it, the others below, where the control's
// page covers them. Boxes and lines of the current card are painted by the control itself.
// Tabs follow the tab-card requests (class 0x10) of the screen manager's deck layout; a tab the
// user picks makes its card the deck's current one (TCN_SELCHANGE through the form window).
#include "mswin/win32/wc_graph_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <string>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_controls_win32.h"
#include "manager/widgets/tab_cards.h"
#include "manager/widgets/tab_deck_edit.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"

namespace {

constexpr int kTabControlId = -4;
// The image list and the bitmaps added to it both use this size. ImageList_Add takes the number of
// images from the bitmap's width, so a strip of 44 pixels would add two images for one card.
constexpr int kImageSize = 22;
constexpr uint32_t kConcealTabs = 0x1;
constexpr int kTabTextMax = 256;
constexpr int kCardPictureAttr = 28;

// The window procedure that the tab control class had before wc_tab_create replaced it. One value
// serves all decks because their controls are created from the same window class.
WNDPROC saved_tab_proc = nullptr;

void tab_classes_ready()
{
    // The flag takes the result of the call, so a failed registration is tried again when the next
    // deck is created.
    static bool ready = false;
    if (!ready) {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES};
        ready = InitCommonControlsEx(&controls) != FALSE;
    }
}

// Property 0 of the control holds its record from wc_tab_create until WM_NCDESTROY. Outside that
// span the answer is null, and the functions built on it do nothing.
WcGraphRec *tab_record(HWND tab) { return tab ? static_cast<WcGraphRec *>(mw_get_prop(tab, 0)) : nullptr; }

SmArea *tab_deck_area(const WcGraphRec *r)
{
    return r && r->style == WC_GRAPH_TAB_DECK ? pi_graph_object(static_cast<PiGraph *>(r->graph)) : nullptr;
}

TabDeck *tab_deck_of(HWND tab) { return sm_tabdeck_ext(tab_deck_area(tab_record(tab))); }

// The way back from a deck's area to its control. It gives null before the control is created and
// again after WM_NCDESTROY has cleared child_window, which is how the requests below learn that
// there is no window to work on.
HWND tab_of_area(SmArea *area)
{
    PiGraph *graph = area ? pi_graph_of(area) : nullptr;
    WcGraphRec *r = graph ? static_cast<WcGraphRec *>(pi_graph_drvobj(graph)) : nullptr;
    return r && r->style == WC_GRAPH_TAB_DECK ? reinterpret_cast<HWND>(r->child_window) : nullptr;
}

TabCard *tab_card_of_widget(SmWidget *widget) { return widget ? sm_tabcard_ext(widget) : nullptr; }

bool tab_in_editor(const TabDeck *deck)
{
    return deck && deck->area && deck->area->head.owner && pi_screen_in_editor(deck->area->head.owner);
}

// The conceal flag has no effect while the screen is in the editor; there the deck keeps its tabs.
bool tab_concealed(const TabDeck *deck) { return deck && (deck->flags & kConcealTabs) && !tab_in_editor(deck); }

// The card widget's label: its element's text, blanks cut at both ends.
std::string tab_trimmed(const char *text);

std::string tab_card_text(SmWidget *widget)
{
    return tab_trimmed(widget && widget->first ? pi_elem_text(QI_VALUE_ELEMENT, widget->first, 0) : nullptr);
}

std::string tab_trimmed(const char *text)
{
    std::string out = text ? text : "";
    // Text that is null, empty or all blanks ends as an empty string; "  Main " becomes "Main".
    // Blanks inside the text stay, and so do characters such as tabs or line ends.
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    out.erase(0, first);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The card widget's picture (its edit 28) rendered at the image list's size and added to it:
// its index, -1 for a card without picture or one that cannot be made.
int tab_card_image(HWND tab, SmWidget *widget)
{
    PiArray *array = pi_widget_array(widget);
    if (!array || !array->objects)
        return -1;
    const char *name = nullptr;
    PiWidgetAttrQuery query{kCardPictureAttr, &name, 2, &array->objects[0], 0};
    if (pi_widget_str_attr(&query) != 0 || !name || !*name)
        return -1;
    // The list is asked from the control itself, so it must have been set before the first tab is
    // inserted. Without a list the card gets no picture.
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(tab, TCM_GETIMAGELIST, 0, 0));
    WcBitmap *picture = images ? mw_bitmap_load(std::string(name).c_str(), MW_BITMAP_PLAIN) : nullptr;
    if (!picture)
        return -1;
    int index = -1;
    HDC screen = GetDC(nullptr);
    HBITMAP natural = wc_bitmap_create_hbitmap(picture, screen);
    HBITMAP sized = natural ? CreateCompatibleBitmap(screen, kImageSize, kImageSize) : nullptr;
    if (sized) {
        HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
        BITMAP shape{};
        GetObjectA(natural, sizeof shape, &shape);
        HGDIOBJ old_from = SelectObject(from, natural), old_to = SelectObject(to, sized);
        SetStretchBltMode(to, COLORONCOLOR);
        // The whole picture is fitted to the square without keeping its proportions: one of 44 by
        // 22 pixels is squeezed to half its width.
        StretchBlt(to, 0, 0, kImageSize, kImageSize, from, 0, 0, shape.bmWidth, shape.bmHeight, SRCCOPY);
        // Both bitmaps leave their device contexts before going further: ImageList_Add needs a
        // bitmap that is not selected anywhere, and a selected one cannot be deleted.
        SelectObject(from, old_from);
        SelectObject(to, old_to);
        DeleteDC(from);
        DeleteDC(to);
        // The list keeps its own copy of the pixels, so the sized bitmap is deleted right after. A
        // failed add answers -1, the same as a card without picture.
        index = ImageList_Add(images, sized, nullptr);
        DeleteObject(sized);
    }
    if (natural)
        DeleteObject(natural);
    ReleaseDC(nullptr, screen);
    mw_bitmap_release(picture);
    return index;
}

// The index counts from 0, while a card's tab_position counts from 1 with 0 for no tab; callers
// that start from a position subtract one.
void tab_insert_tab(HWND tab, SmWidget *widget, int index)
{
    std::string text = tab_card_text(widget);
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    // The string must live until the insertion has returned; the control then holds its own copy
    // of the text.
    item.pszText = text.data();
    item.iImage = tab_card_image(tab, widget);
    item.lParam = reinterpret_cast<LPARAM>(widget);
    SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// ---- z-order -----------------------------------------------------------------------------

struct Restack {
    HWND tab;
    // The first window put below the control. Later ones are inserted directly under the control
    // and push it down, so it ends as the lowest of the group: after A, B, C the order from the
    // top is control, C, B, A.
    HWND first_moved;
};

void tab_below_tab(Restack *s, HWND window)
{
    if (!window || window == s->tab)
        return;
    // With the control as the window to insert after, the moved window lands directly beneath it.
    // Position, size and activation stay as they are.
    SetWindowPos(window, s->tab, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!s->first_moved)
        s->first_moved = window;
}

// The order counts. Mode 0 puts the windows of all cards below the control and sets the selected
// tab from the deck's current card; mode 2 then reads that selection and brings the selected
// card's windows above the control.
void tab_restack_deck_twice(HWND tab)
{
    wc_tab_restack_cards(tab, 0);
    wc_tab_restack_cards(tab, 2);
}

// Callback for one object of a card. An object without a driver record or window is passed over,
// and the answer is 0 in all cases.
int tab_restack_object(int kind, void *object, void *data)
{
    auto *s = static_cast<Restack *>(data);
    switch (kind) {
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        PiArray *array = pi_widget_array(widget);
        // A widget has one window per element, so the elements are moved one by one.
        for (int i = 0; array && array->objects && i < widget->element_count; i++) {
            auto *field = static_cast<WcFieldRec *>(array->objects[i].driver_object);
            tab_below_tab(s, field ? reinterpret_cast<HWND>(field->window) : nullptr);
        }
        break;
    }
    case SM_OBJ_LABEL: {
        PiLabel *label = pi_label_of(static_cast<SmLabel *>(object));
        auto *r = label ? static_cast<WcLabelRec *>(label->driver_object) : nullptr;
        tab_below_tab(s, r ? reinterpret_cast<HWND>(r->window) : nullptr);
        break;
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        PiGraph *graph = pi_graph_of(area);
        auto *r = graph ? static_cast<WcGraphRec *>(pi_graph_drvobj(graph)) : nullptr;
        HWND child = r ? reinterpret_cast<HWND>(r->child_window) : nullptr;
        if (!child)
            break;
        tab_below_tab(s, child);
        // A deck lying on this card has been moved itself by now. Restacking its cards afterwards
        // places their windows relative to its new place; done before, they would be left behind
        // at the old one.
        if (r->style == WC_GRAPH_TAB_DECK)
            tab_restack_deck_twice(child); // its cards follow it
        break;
    }
    default:
        break;
    }
    return 0;
}

// Answers the lowest window of the moved group, or null when the card has no windows, for instance
// when it holds just boxes and lines.
HWND tab_restack_card(HWND tab, SmWidget *card_widget)
{
    Restack s{tab, nullptr};
    sm_tabcard_for_each_obj(card_widget, tab_restack_object, &s);
    return s.first_moved;
}

// ---- showing a card's objects ----------------------------------------------------------------

void tab_show_window(HWND window, bool show)
{
    // A window that already reports the wanted state is left alone. SW_SHOWNA shows it without
    // taking the activation from another window.
    if (window && (IsWindowVisible(window) != FALSE) != show)
        ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
}

struct CardState {
    bool hidden;
};

int tab_card_state_object(int kind, void *object, void *data);

// Asks the screen manager whether the card is hidden and hands the answer to each of its objects.
// It calls itself through tab_card_state_object when a card holds another deck, and there each
// inner card is asked anew instead of inheriting the outer state.
int tab_card_state(SmWidget *card_widget, void *)
{
    CardState state{sm_obj_card_hidden(card_widget) != 0};
    sm_tabcard_for_each_obj(card_widget, tab_card_state_object, &state);
    return 0;
}

int tab_card_state_object(int kind, void *object, void *data)
{
    const auto *state = static_cast<CardState *>(data);
    switch (kind) {
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        // A tab-card widget is not switched as an ordinary object; cards are handled by walking
        // their deck.
        if (widget->type == WT_TAB_CARD)
            break;
        PiArray *array = pi_widget_array(widget);
        for (int i = 0; array && array->objects && i < widget->element_count; i++) {
            auto *field = static_cast<WcFieldRec *>(array->objects[i].driver_object);
            // Two conditions must hold: the card is not hidden and the element itself is not
            // hidden. Turning to a card therefore does not reveal an element that was hidden on
            // its own.
            const bool show = !state->hidden && !pi_obj_is_hidden(&array->objects[i]);
            tab_show_window(field ? reinterpret_cast<HWND>(field->window) : nullptr, show);
        }
        break;
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        if (sm_tabdeck_ext(area))
            sm_tabdeck_for_each_card(area, [](SmWidget *card, void *) { return tab_card_state(card, nullptr); }, nullptr);
        // The area's own window is not switched here. The hidden state is marked as changed, which
        // leaves the rest to the graph's update.
        pi_graph_mark_dirty(area, PI_GRAPH_UPD_HIDDEN);
        break;
    }
    case SM_OBJ_LABEL: {
        PiLabel *label = pi_label_of(static_cast<SmLabel *>(object));
        auto *r = label ? static_cast<WcLabelRec *>(label->driver_object) : nullptr;
        // A label follows the state of its card alone; no hidden state of its own is asked.
        tab_show_window(r ? reinterpret_cast<HWND>(r->window) : nullptr, !state->hidden);
        break;
    }
    default:
        break;
    }
    return 0;
}

void tab_raise_window(HWND window)
{
    if (window)
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- requests ----------------------------------------------------------------------------

int tab_insert(void *card, intptr_t index)
{
    auto *widget = static_cast<SmWidget *>(card);
    TabCard *c = tab_card_of_widget(widget);
    HWND tab = c && c->deck ? tab_of_area(c->deck->area) : nullptr;
    if (tab && index >= 0)
        tab_insert_tab(tab, widget, static_cast<int>(index));
    return 0;
}

int tab_delete(void *card, intptr_t index)
{
    TabCard *c = tab_card_of_widget(static_cast<SmWidget *>(card));
    HWND tab = c && c->deck ? tab_of_area(c->deck->area) : nullptr;
    if (tab && index >= 0)
        SendMessageA(tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    return 0;
}

// The control has no message to move a tab, so it is read, deleted and inserted again with its
// text, picture, state and widget pointer. The place it leaves comes from tab_position, which must
// still hold the old value: position 3 with index 0 takes the tab from index 2 to the front.
int tab_move(void *card, intptr_t index)
{
    auto *widget = static_cast<SmWidget *>(card);
    TabCard *c = tab_card_of_widget(widget);
    HWND tab = c && c->deck ? tab_of_area(c->deck->area) : nullptr;
    const int from = c ? c->tab_position - 1 : -1;
    if (!tab || from < 0 || index < 0)
        return 0;
    char text[kTabTextMax] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM | TCIF_STATE;
    item.pszText = text;
    item.cchTextMax = kTabTextMax;
    // A full mask makes the control report all state bits, so that the inserted tab carries them
    // on.
    item.dwStateMask = ~0u;
    // The tab is read before anything is removed; if reading fails, the control stays unchanged.
    if (!SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&item)))
        return 0;
    text[kTabTextMax - 1] = '\0';
    item.pszText = text;
    // Deleting comes before inserting, so the target index counts the tabs without the moved one.
    // The image list is not touched, and the image index taken from the old tab stays valid.
    SendMessageA(tab, TCM_DELETEITEM, static_cast<WPARAM>(from), 0);
    SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return 0;
}

// Brings the control in line with the deck's current card. When the selected tab already belongs
// to that card, as after a pick by the user, the z-order work and the selection are skipped.
int tab_select(void *data)
{
    HWND tab = tab_of_area(static_cast<SmArea *>(data));
    TabDeck *deck = tab_deck_of(tab);
    if (!deck)
        return 0;
    if (!IsWindowVisible(tab) && !wc_graph_hidden_itself(pi_graph_of(static_cast<SmArea *>(data))))
        ShowWindow(tab, SW_SHOWNA);
    // A deck with concealed tabs has no selection to compare. The restacking alone brings its
    // current card up and leaves the positions at 0 and the selection at -1, so the comparison
    // below then finds nothing to do.
    if (deck->current >= 0 && tab_concealed(deck))
        tab_restack_deck_twice(tab);
    TabCard *current = deck->current >= 0 && deck->current < deck->card_count ? tab_card_of_widget(deck->cards[deck->current])
                                                                                : nullptr;
    // A current card without a tab has position 0, which gives -1 and asks the control for no
    // selection.
    const int wanted = current ? current->tab_position - 1 : -1;
    if (wanted != static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0))) {
        // TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so the two steps that
        // wc_tab_form_notify does for a user's pick are done here by hand: mode 1 while the old
        // tab is still selected, mode 2 once the new one is.
        wc_tab_restack_cards(tab, 1);
        SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(wanted), 0);
        wc_tab_restack_cards(tab, 2);
    }
    return 0;
}

// The tab under a point of the control's client area; beside the tab row, the tab in line with it.
int tab_index_at(HWND tab, POINT at)
{
    TCHITTESTINFO hit{};
    hit.pt = at;
    int index = static_cast<int>(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (index >= 0)
        return index;
    RECT first{};
    // Fails when the control has no tabs, as there is no tab 0 to measure.
    if (!SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)))
        return -1;
    // A point left of the tabs counts as the first one. To the right nothing is adjusted, so a
    // point beyond the last tab still answers -1.
    if (hit.pt.x < first.left)
        hit.pt.x = first.left;
    // The height is replaced by the middle of tab 0: with a top of 2 and a bottom of 22 the second
    // test runs at 12, wherever the point was vertically.
    hit.pt.y = (first.top + first.bottom) / 2;
    return static_cast<int>(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

// The request comes while a message of the mouse is answered: its point counts, not where the
// mouse has gone since.
int tab_hit_test(void *data)
{
    HWND tab = tab_of_area(static_cast<SmArea *>(data));
    if (!tab)
        return -2;
    if (SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0) <= 0)
        return 0;
    const DWORD where = GetMessagePos();
    // The position is in screen coordinates, and the two macros keep the sign: on a monitor left
    // of the primary one x is negative.
    POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    ScreenToClient(tab, &at);
    return tab_index_at(tab, at);
}

void *tab_card_objects(int, void *data) { return data; }

int tab_show_hide_objects(void *data)
{
    auto *deck = static_cast<TabDeck *>(data);
    if (deck && deck->area)
        sm_tabdeck_for_each_card(deck->area, [](SmWidget *card, void *) { return tab_card_state(card, nullptr); }, nullptr);
    return 0;
}

// The deck area to mark: sub-operation 5 names the deck, 6 the card whose members changed (the
// card property's setter sends the card widget).
void *tab_deck_graph(int sub, void *data)
{
    if (sub == PI_TAB_CARD_DIRTY) {
        auto *widget = static_cast<SmWidget *>(data);
        // The data arrives untyped, so kind and type are both checked before the widget is taken
        // for a card.
        TabCard *card = widget && widget->head.kind == SM_OBJ_WIDGET && widget->type == WT_TAB_CARD
                            ? tab_card_of_widget(widget)
                            : nullptr;
        return card && card->deck ? card->deck->area : nullptr;
    }
    // For other sub-operations the data must be the deck itself; passing a card here would be read
    // as the wrong structure.
    auto *deck = static_cast<TabDeck *>(data);
    return deck ? deck->area : nullptr;
}

int tab_mark_dirty(void *area, intptr_t bits)
{
    return pi_graph_mark_dirty(static_cast<SmArea *>(area), static_cast<uint32_t>(bits));
}

// Handles one object of a card being turned to. Unlike tab_card_state_object it does not hide
// anything: it shows what is not hidden on its own and lifts the windows to the top of the
// z-order.
int tab_show_card_widgets(void *object)
{
    if (!object)
        return 0;
    switch (static_cast<SmObjHead *>(object)->kind) {
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        PiArray *array = pi_widget_array(widget);
        for (int i = 0; array && array->objects && i < widget->element_count; i++) {
            auto *field = static_cast<WcFieldRec *>(array->objects[i].driver_object);
            HWND window = field ? reinterpret_cast<HWND>(field->window) : nullptr;
            if (window && !pi_obj_is_hidden(&array->objects[i]))
                tab_show_window(window, true);
            // The window is raised even when its element is hidden, so that it already lies above
            // the control if it is shown later.
            tab_raise_window(window);
        }
        break;
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        PiGraph *graph = pi_graph_of(area);
        auto *r = graph ? static_cast<WcGraphRec *>(pi_graph_drvobj(graph)) : nullptr;
        if (!r)
            break;
        // A chart is marked twice, as changed in itself and as needing an update of its data on
        // the area, so that it is drawn afresh for the card.
        if (r->style == WC_GRAPH_CHART) {
            pi_chart_mark_changed(graph);
            pi_graph_mark_dirty(area, PI_GRAPH_UPD_CHART_DATA);
        }
        // A graph without a window of its own gives null here, which both helpers below ignore.
        HWND child = reinterpret_cast<HWND>(r->child_window);
        if (!pi_graph_is_hidden(graph))
            tab_show_window(child, true);
        tab_raise_window(child);
        break;
    }
    case SM_OBJ_LABEL: {
        PiLabel *label = pi_label_of(static_cast<SmLabel *>(object));
        auto *r = label ? static_cast<WcLabelRec *>(label->driver_object) : nullptr;
        HWND window = r ? reinterpret_cast<HWND>(r->window) : nullptr;
        tab_show_window(window, true);
        tab_raise_window(window);
        break;
    }
    default:
        break;
    }
    return 0;
}

int tab_restack_widgets(void *data) { return wc_tabcard_restack_widgets(data); }

// ---- the subclass ------------------------------------------------------------------------

void tab_paint_card_graphics(HWND tab)
{
    // Runs after the control's own painting. It needs a valid current card, and it opens a second
    // paint cycle because the control's cycle has already used up the update region.
    WcGraphRec *r = tab_record(tab);
    TabDeck *deck = tab_deck_of(tab);
    if (!r || !deck || deck->current < 0 || deck->current >= deck->card_count)
        return;
    SmArea *area = deck->area;
    // The deck may itself lie on a hidden card of another deck; then its graphics are not drawn.
    if (area && sm_obj_card_hidden(area))
        return;
    TabCard *card = tab_card_of_widget(deck->cards[deck->current]);
    if (!card)
        return;
    // The control has drawn itself; its whole client is painted again over it, not erased.
    InvalidateRect(tab, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tab, &ps);
    POINT at{0, 0};
    // The drawing below works in the form's coordinates, but the device context belongs to the
    // control. With the control's client origin at (40, 30) on the form, the viewport origin
    // becomes (-40, -30), and a form point (50, 45) lands at (10, 15).
    MapWindowPoints(tab, GetParent(tab), &at, 1);
    POINT old{};
    SetViewportOrgEx(dc, -at.x, -at.y, &old);
    wc_graph_draw_form(r->form_record, dc, card);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
    EndPaint(tab, &ps);
}

// A mouse message of the tab control, after the control has acted on it (a click on a tab has
// made its card the deck's current one): a mouse event on that card's tab, which the screen
// manager answers by putting the cursor onto the card, with the card's exit, hide, expose and
// entry processing.
void tab_mouse_event(HWND tab, UINT message, WPARAM wparam, LPARAM lparam)
{
    WcGraphRec *record = tab_record(tab);
    auto *card = static_cast<SmWidget *>(wc_tab_current_card(tab));
    PiArray *array = card ? pi_widget_array(card) : nullptr;
    if (!record || !array || !array->objects)
        return;
    PiObject *object = &array->objects[0];
    // The event below needs a field record. If the card's first element has none yet, the driver
    // is asked to create it.
    if (!object->driver_object)
        if (PiDriverProc driver = pi_get_driver())
            driver(PI_OP_FIELD_DATA_CREATE, 0, object);
    auto *field = static_cast<WcFieldRec *>(object->driver_object);
    POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    // WM_CONTEXTMENU gives its point in screen coordinates and a window handle in wparam, unlike
    // the button messages. It is converted to client coordinates and passed on as a press of the
    // right button.
    if (message == WM_CONTEXTMENU) {
        ScreenToClient(tab, &at);
        message = WM_RBUTTONDOWN;
        wparam = MK_RBUTTON;
    }
    wc_mouse_event(record->form_record, field, tab, message, wparam, at.x, at.y);
}

// Works in two halves around the control's own procedure. What must happen while the control is
// still whole comes before the call; painting on top, mouse events and the final clean-up come
// after it.
LRESULT CALLBACK wc_tab_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!saved_tab_proc)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_DESTROY:
        // A tab control does not destroy its image list, so the list is detached and destroyed
        // here. Setting a null list answers the one that was in use.
        if (auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(window, TCM_SETIMAGELIST, 0, 0)))
            ImageList_Destroy(images);
        // The tooltip window comes from wc_globals() and is not this control's own, so the control
        // lets go of it before it is destroyed.
        SendMessageA(window, TCM_SETTOOLTIPS, 0, 0);
        break;
    case WM_NOTIFY:
        if (wc_tooltip_need_text(window, reinterpret_cast<NMHDR *>(lparam)))
            return 1;
        break;
    default:
        break;
    }
    const LRESULT answer = CallWindowProcA(saved_tab_proc, window, message, wparam, lparam);
    switch (message) {
    case WM_PAINT:
        tab_paint_card_graphics(window);
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
        tab_mouse_event(window, message, wparam, lparam);
        // The control has already done its part; its own answer is replaced by 0.
        return 0;
    case WM_NCDESTROY:
        // This is the last message a window gets. The record is found through the property, so its
        // child_window must be cleared before the property is removed.
        if (WcGraphRec *r = tab_record(window))
            r->child_window = 0;
        mw_remove_prop(window, 0);
        break;
    default:
        break;
    }
    return answer;
}

} // namespace

extern "C" {

// Answers 0 on success and -2 when the form has no window or the control cannot be created. The
// record must outlive the control, which keeps a pointer to it in its property.
int wc_tab_create(WcGraphRec *record, void *graph)
{
    HWND parent = record ? wc_form_hwnd(record->form_record) : nullptr;
    if (!parent)
        return -2;
    tab_classes_ready();
    const bool hidden = wc_graph_hidden_itself(graph) != 0;
    // WS_CLIPSIBLINGS keeps the control from painting over the windows of the current card, which
    // are siblings lying above it. The size of 100 by 100 is provisional and is replaced at the
    // end if the record has one.
    HWND tab = CreateWindowExA(0, "SysTabControl32", "", WS_CHILD | WS_CLIPSIBLINGS | (hidden ? 0 : WS_VISIBLE), 0, 0,
                               100, 100, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(kTabControlId)),
                               wc_instance(), nullptr);
    if (!tab)
        return -2;
    // The record is tied to the window in both directions before the procedure is replaced, since
    // the new procedure finds its data through the property.
    record->child_window = reinterpret_cast<uintptr_t>(tab);
    mw_set_prop(tab, 0, record);
    saved_tab_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(tab, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_tab_wndproc)));
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_WIDGET_WINDOW, reinterpret_cast<intptr_t>(tab), graph);
    TabDeck *deck = sm_tabdeck_ext(tab_deck_area(record));
    if (!tab_in_editor(deck))
        if (HWND tips = reinterpret_cast<HWND>(wc_globals()->tooltip_window))
            SendMessageA(tab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips), 0);
    // The form's own font is preferred, then the font for form widgets; with neither, the control
    // keeps its default.
    HFONT font = record->form_record && record->form_record->font_handle
                     ? reinterpret_cast<HFONT>(record->form_record->font_handle)
                     : mw_get_widget_font(WC_FONT_KIND_FORM, record->form_record);
    if (font)
        SendMessageA(tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Must come before the tabs are inserted, because their pictures are added to this list.
    if (HIMAGELIST images = ImageList_Create(kImageSize, kImageSize, 0, 2, 2))
        SendMessageA(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    // Cards at position 0 have no tab and are left out; the others go in at their position less
    // one.
    for (int i = 0; deck && i < deck->card_count; i++)
        if (TabCard *card = tab_card_of_widget(deck->cards[i]); card && card->tab_position > 0)
            tab_insert_tab(tab, deck->cards[i], card->tab_position - 1);
    if (record->width > 0 && record->height > 0) {
        // Record positions count from the start of the form, window positions from its visible
        // part: x 120 on a form scrolled by 50 is placed at 70.
        const int sx = record->form_record->scroll_x, sy = record->form_record->scroll_y;
        MoveWindow(tab, record->x - sx, record->y - sy, record->width, record->height, TRUE);
    }
    return 0;
}

// Moves the windows of cards relative to the control. Mode 0 sends those of all cards below it and
// sets the selection from the deck. Mode 1, before a change, sends down the card of the tab still
// selected. Mode 2, after it, lifts the card of the newly selected tab and records it as the
// deck's current one.
void wc_tab_restack_cards(HWND tab, int mode)
{
    TabDeck *deck = tab_deck_of(tab);
    if (!deck)
        return;
    const bool hide_tabs = tab_concealed(deck);
    TabCard *current = deck->current >= 0 && deck->current < deck->card_count ? tab_card_of_widget(deck->cards[deck->current])
                                                                                : nullptr;
    int selected = -1;
    if (!hide_tabs)
        selected = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
    else if (current) {
        // Concealed tabs leave no selection to go by, so the current card is given position 1 and
        // index 0 is taken as selected. The loop then recognises it like any other card.
        selected = 0;
        current->tab_position = 1; // only while restacking
    }
    int remembered = -1;
    HWND last_first = nullptr;
    for (int i = 0; i < deck->card_count; i++) {
        TabCard *card = tab_card_of_widget(deck->cards[i]);
        if (!card)
            continue;
        const bool is_selected = selected >= 0 && card->tab_position - 1 == selected;
        if (is_selected)
            remembered = i;
        // In modes 1 and 2 just the selected card's windows move; in mode 0 those of every card
        // do.
        if (mode == 0 || is_selected) {
            if (HWND first = tab_restack_card(tab, deck->cards[i]))
                last_first = first;
            else if (is_selected)
                last_first = nullptr;
        }
        // Takes back the position lent above and clears those of the other cards. After a mode 0
        // pass the following mode 2 pass can therefore match no card but the current one.
        if (hide_tabs)
            card->tab_position = 0;
    }
    if (mode == 0) {
        const int index = hide_tabs || !current ? -1 : current->tab_position - 1;
        SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    } else if (mode == 2 && remembered >= 0) {
        // Here a pick by the user reaches the deck: the control's selection decides which card is
        // current.
        deck->current = remembered;
        // The selected card's windows have just been put below the control, with last_first the
        // lowest of them. Moving the control beneath that one window brings the whole group above
        // it: control, C, B, A becomes C, B, A, control. A card without windows leaves the control
        // where it is.
        if (last_first)
            SetWindowPos(tab, last_first, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // The boxes and lines of a card are drawn in the control's WM_PAINT, so a change of card needs
    // a full repaint with the background erased.
    InvalidateRect(tab, nullptr, TRUE);
}

// Answers 1 with *answer filled for the two selection notifications of a deck, and 0 for anything
// else, which leaves the message to the caller.
int wc_tab_form_notify(HWND, NMHDR *header, LRESULT *answer)
{
    if (!header || !tab_record(header->hwndFrom) || !tab_deck_of(header->hwndFrom))
        return 0;
    switch (header->code) {
    case TCN_SELCHANGING:
        // At this notification the old tab is still selected, so its card is the one sent below
        // the control.
        wc_tab_restack_cards(header->hwndFrom, 1);
        *answer = 0; // the change goes ahead
        return 1;
    case TCN_SELCHANGE: {
        wc_tab_restack_cards(header->hwndFrom, 2);
        // The user picked the card: its windows take their shown state, and its charts are
        // drawn, as when the screen manager turns to a card (the deck's current card is set
        // already, so its own turn does not repeat this).
        TabDeck *deck = tab_deck_of(header->hwndFrom);
        tab_show_hide_objects(deck);
        if (SmWidget *card = static_cast<SmWidget *>(wc_tab_current_card(header->hwndFrom)))
            sm_tabcard_for_each_obj(card, [](int, void *object, void *) { return tab_show_card_widgets(object); }, nullptr);
        *answer = 0;
        return 1;
    }
    default:
        return 0;
    }
}

// Null when the window is not a deck or its current index is out of range, for instance -1.
void *wc_tab_current_card(HWND tab)
{
    TabDeck *deck = tab_deck_of(tab);
    if (!deck || deck->current < 0 || deck->current >= deck->card_count)
        return nullptr;
    return deck->cards[deck->current];
}

void wc_tabdeck_show_hide_cards(void *graph)
{
    SmArea *area = graph ? pi_graph_object(static_cast<PiGraph *>(graph)) : nullptr;
    if (area && sm_tabdeck_ext(area))
        sm_tabdeck_for_each_card(area, [](SmWidget *card, void *) { return tab_card_state(card, nullptr); }, nullptr);
}

int wc_tabcard_restack_widgets(void *screen_data)
{
    auto *screen = static_cast<SmScreen *>(screen_data);
    if (!screen)
        return 0;
    // Starts from the decks that lie directly on the screen; decks on cards are reached through
    // tab_restack_object.
    for (SmArea *area = qi_screen_first_graph(screen); area; area = qi_graph_next(area)) {
        if (sm_obj_tabcard(area))
            continue; // restacked with its card
        if (HWND tab = tab_of_area(area))
            tab_restack_deck_twice(tab);
    }
    return 0;
}

// Answers 1 and fills the colour, or answers 0 and leaves it untouched.
int wc_tab_page_color(HWND tab, COLORREF *color)
{
    RECT page{};
    if (!tab || !IsWindow(tab) || !GetClientRect(tab, &page) || page.right <= 0 || page.bottom <= 0)
        return 0;
    const int width = page.right, height = page.bottom;
    // Turns the client area into the page below the tabs. The full width and height are saved
    // beforehand, because the control draws in client coordinates and needs a bitmap of that size.
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    // The sample is taken 3 pixels in from the right and bottom edges. With at least 4 pixels each
    // way it still lies on the page: from left 4 to right 8 it falls on x 5.
    if (page.right - page.left < 4 || page.bottom - page.top < 4)
        return 0;
    // The control draws itself into a bitmap, its page without the windows that lie on it.
    HDC screen = GetDC(tab);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    int found = 0;
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        SendMessageA(tab, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
        const COLORREF at = GetPixel(memory, page.right - 3, page.bottom - 3);
        if (at != CLR_INVALID) {
            *color = at;
            found = 1;
        }
        // The bitmap must leave the device context before it can be deleted.
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(tab, screen);
    return found;
}

HWND wc_tabcard_window(void *card_widget)
{
    TabCard *c = tab_card_of_widget(static_cast<SmWidget *>(card_widget));
    return c && c->deck ? tab_of_area(c->deck->area) : nullptr;
}

// With a text just the label changes; with null just the picture is read again from the card. The
// mask names the one part that is set, so the other keeps its value.
int wc_tabcard_update_tab(void *card_widget, const char *text)
{
    auto *widget = static_cast<SmWidget *>(card_widget);
    TabCard *c = tab_card_of_widget(widget);
    HWND tab = c && c->deck ? tab_of_area(c->deck->area) : nullptr;
    const int index = c ? c->tab_position - 1 : -1;
    if (!tab || index < 0)
        return 0; // a card without tab
    std::string label;
    TCITEMA item{};
    if (text) {
        label = tab_trimmed(text);
        item.mask = TCIF_TEXT;
        item.pszText = label.data();
    } else {
        item.mask = TCIF_IMAGE;
        item.iImage = tab_card_image(tab, widget);
    }
    SendMessageA(tab, TCM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return 0;
}

// Gives the page in the coordinates of the control's own position. With the control at (40, 30)
// and a page from (4, 26) to (196, 146) inside it, the result runs from (44, 56) to (236, 176). On
// failure the answer is -1 and the rectangle stays untouched.
int wc_tabcard_page_rect(void *card_widget, RECT *out)
{
    auto *widget = static_cast<SmWidget *>(card_widget);
    TabCard *c = widget && widget->type == WT_TAB_CARD ? tab_card_of_widget(widget) : nullptr;
    HWND tab = c && c->deck ? tab_of_area(c->deck->area) : nullptr;
    if (!tab || !out)
        return -1;
    RECT page{};
    GetClientRect(tab, &page);
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    int16_t x = 0, y = 0;
    wc_window_get_position(tab, &x, &y);
    OffsetRect(&page, x, y);
    *out = page;
    return 0;
}

// Both results are written in any case, -1 each on failure, so the pointers must not be null.
int wc_tabcard_page_origin(void *card_widget, int16_t *x, int16_t *y)
{
    RECT page{};
    const int answer = wc_tabcard_page_rect(card_widget, &page);
    *x = static_cast<int16_t>(answer == 0 ? page.left : -1);
    *y = static_cast<int16_t>(answer == 0 ? page.top : -1);
    return answer;
}

// On failure both sizes are 0, along with the answer -1; here too both pointers are written
// without a check.
int wc_tabcard_page_size(void *card_widget, int16_t *width, int16_t *height)
{
    RECT page{};
    const int answer = wc_tabcard_page_rect(card_widget, &page);
    *width = static_cast<int16_t>(answer == 0 ? page.right - page.left : 0);
    *height = static_cast<int16_t>(answer == 0 ? page.bottom - page.top : 0);
    return answer;
}

// Enters the requests into the driver's table. Their functions are local to this source, so the
// table is the way for other code to call them.
void wc_driver_fill_tabs(WcDriverRoutines *r)
{
    r->wc_tabcard_insert = tab_insert;
    r->wc_tabcard_delete = tab_delete;
    r->wc_tabcard_select = tab_select;
    r->wc_tabcard_move = tab_move;
    r->wc_tabcard_hit_test = tab_hit_test;
    r->wc_tabcard_card_objects = tab_card_objects;
    r->wc_tabcard_show_hide_objects = tab_show_hide_objects;
    r->wc_tabcard_deck_graph = tab_deck_graph;
    r->pi_graph_mark_dirty = tab_mark_dirty;
    r->wc_tabcard_show_card_widgets = tab_show_card_widgets;
    r->wc_tabcard_restack_widgets = tab_restack_widgets;
}

} // extern "C"
