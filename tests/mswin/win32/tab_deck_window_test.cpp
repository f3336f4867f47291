// Tab decks as tab controls: a screen with a deck of two cards, the second holding a deck of its
// own, opened by the screen manager; the presentation records of its decks and labels made
// through the window layer's driver, each deck a "SysTabControl32" and each label a "static" on
// a form window of the test (never shown). Tabs show their cards' texts and follow the tab-card
// requests; the current card's windows lie above the control, the others' below it, a nested
// deck with its card; a card's page is the control less its tabs; a press beside the tab row hits
// the tab in line with it, at the press's own point (not where the mouse is now). Request 0xf00
// answers a box's colours as they are painted; colour names of the colour map reach boxes, fields
// and labels. The caret placed on a card gives its deck's tab control the focus.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/manager/display_support.h"

#include "manager/display/colour_map_file.h"
#include "manager/widgets/tab_cards.h"
#include "manager/windows/window_open.h"
#include "mswin/core/input/wc_caret_rules.h"
#include "mswin/core/paint/wc_color_resolve.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_win32.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/pi_driver.h"

using display_test::DisplayFixture;

namespace {

// Cards "Visits" (field 1) and "Billing" (field 2) on the outer deck; Billing holds the inner
// deck of cards "Due" and "Paid" (fields 3 and 4). A deck lists its cards by field number less
// one. Each card of the outer deck has a label; the last label and the red titled box lie on no
// card.
const char kDecks[] = R"(
screen height=18 width=60 numflds=5 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=2 length=7 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "visits"
  value 1 "Visits"
field 2 start_row=1 start_column=10 length=7 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "billing"
  value 1 "Billing"
field 3 start_row=4 start_column=4 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "inner_a"
  value 1 "Due"
  card 2
field 4 start_row=4 start_column=10 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "inner_b"
  value 1 "Paid"
  card 2
field 5 start_row=16 start_column=2 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "free"
  edit fg_color_name "red"
  edit bg_color_name "blue"
label start_row=3 start_column=3 attrib=0x0007 text="On visits"
  card 1
label start_row=3 start_column=20 attrib=0x0007 text="On billing"
  card 2
label start_row=16 start_column=10 attrib=0x0007 text="Nowhere"
  edit fg_color_name "red"
  edit bg_color_name "blue"
box start_row=1 start_column=1 end_row=12 end_column=50 attrib=0x0007 flags=0x0100
  data "\x00\x02\x00\x00\x00\x01"
box start_row=4 start_column=3 end_row=10 end_column=40 attrib=0x0007 flags=0x0100
  data "\x00\x02\x00\x02\x00\x03"
  card 2
box start_row=13 start_column=1 end_row=15 end_column=20 attrib=0x0007 flags=0x0000
  edit fg_color_name "red"
  edit box_label "Save & Exit"
box start_row=16 start_column=30 end_row=17 end_column=40 attrib=0x0007 flags=0x0000
  edit bg_color_name "blue"
  edit fg_color_name "red"
)";

LRESULT CALLBACK form_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

std::string tab_text(HWND tab, int index)
{
    char text[64] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
        return "(none)";
    return text;
}

std::vector<std::string> tab_texts(HWND tab)
{
    std::vector<std::string> texts;
    const int count = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; i++)
        texts.push_back(tab_text(tab, i));
    return texts;
}

// Whether `upper` lies above `lower` among their siblings.
bool lies_above(HWND upper, HWND lower)
{
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == upper)
            return true;
    return false;
}

class TabDeckWindow : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        SmScreen *screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(kDecks, &screen, &error), 0) << error;
        register_screen("tdecks", screen);
        ASSERT_EQ(sm_r_form("tdecks"), 0);
        ASSERT_NE(sm_cur_screen, nullptr);

        if (!wc_globals()->atoms[0])
            mw_prop_atoms_create(); // shared with the other tests of the program
        old_driver = pi_get_driver();
        wc_driver_routines_reset();
        wc_driver_fill_graphs(wc_driver_routines());
        wc_driver_fill_labels(wc_driver_routines());
        wc_driver_routines()->wc_graph_color_request = wc_graph_color_request;
        pi_set_driver(wc_driver);

        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = form_proc;
        wc.hInstance = instance;
        wc.lpszClassName = "tabdeckwindowtest";
        RegisterClassA(&wc);
        // Never shown: a shown top-level window takes Wine seconds to destroy.
        window = CreateWindowExA(0, "tabdeckwindowtest", "decks", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 600,
                                 400, nullptr, nullptr, instance, nullptr);
        ASSERT_NE(window, nullptr);
        form = pi_form_new(sm_cur_screen);
        ASSERT_NE(form, nullptr);
        form->driver_object = &record;
        record.own_size = sizeof record;
        record.form = form;
        record.form_window = record.outer_window = reinterpret_cast<uintptr_t>(window);
        record.line_height = 16;
        form->state |= PI_FORM_CREATED; // its window is the test's

        for (SmArea *area = sm_cur_screen->areas; area; area = area->next) {
            ASSERT_EQ(pi_graph_create(form, area), 0);
            areas.push_back(area);
            PiGraph *graph = pi_graph_of(area);
            if (graph->style == PI_GRAPH_TAB_DECK)
                ASSERT_EQ(wc_tab_create(wc_graph_rec(graph), graph), 0);
            else if (!box)
                box = area;
            else
                filled = area;
        }
        for (SmLabel *label = sm_cur_screen->labels; label; label = label->next) {
            ASSERT_EQ(pi_label_create(form, label), 0);
            labels.push_back(label);
        }
        outer = tab_of(card(1));
        inner = tab_of(card(3));
        ASSERT_NE(outer, nullptr);
        ASSERT_NE(inner, nullptr);
        MoveWindow(outer, 10, 10, 400, 200, FALSE);
        MoveWindow(inner, 30, 70, 300, 100, FALSE);
    }
    void TearDown() override
    {
        for (SmLabel *label : labels)
            pi_label_destroy(label, 0);
        for (SmArea *area : areas)
            pi_graph_destroy(area, 0);
        if (form) { // freed with its screen
            form->state &= ~PI_FORM_CREATED;
            pi_reg_drop_all(form);
            form->driver_object = nullptr;
        }
        if (window)
            DestroyWindow(window);
        pi_set_driver(old_driver);
        wc_driver_routines_reset();
        DisplayFixture::TearDown();
    }
    static SmWidget *card(int field_no) { return sm_cur_screen->elements[field_no - 1]->widget; }
    static HWND tab_of(SmWidget *card_widget)
    {
        TabCard *c = sm_tabcard_ext(card_widget);
        WcGraphRec *r = c && c->deck ? wc_graph_rec(pi_graph_of(c->deck->area)) : nullptr;
        return r ? reinterpret_cast<HWND>(r->child_window) : nullptr;
    }
    static TabDeck *outer_deck() { return sm_tabcard_ext(card(1))->deck; }
    // The window of the label with this text.
    HWND label_window(const char *text) const
    {
        for (SmLabel *label : labels)
            if (std::string(label->text, label->length) == text) {
                auto *r = static_cast<WcLabelRec *>(pi_label_of(label)->driver_object);
                return r ? reinterpret_cast<HWND>(r->window) : nullptr;
            }
        return nullptr;
    }
    // Restacks the outer deck with this card current, as a selection by the screen manager does.
    void restack_with_current(int index)
    {
        outer_deck()->current = index;
        wc_tab_restack_cards(outer, 0);
        wc_tab_restack_cards(outer, 2);
    }

    PiDriverProc old_driver = nullptr;
    HWND window = nullptr, outer = nullptr, inner = nullptr;
    PiForm *form = nullptr;
    WcFormRec record{};
    std::vector<SmArea *> areas;
    std::vector<SmLabel *> labels;
    SmArea *box = nullptr;
    SmArea *filled = nullptr; // filled by its colour name
};

TEST_F(TabDeckWindow, TabsShowTheirCardsTextAndFollowANewOne)
{
    char name[32] = "";
    GetClassNameA(outer, name, sizeof name);
    EXPECT_STREQ(name, "SysTabControl32");
    EXPECT_EQ(GetDlgCtrlID(outer), -4);
    EXPECT_EQ(tab_texts(outer), (std::vector<std::string>{"Visits", "Billing"}));
    EXPECT_EQ(tab_texts(inner), (std::vector<std::string>{"Due", "Paid"}));

    EXPECT_EQ(wc_tabcard_update_tab(card(2), "  Fees  "), 0);
    EXPECT_EQ(tab_texts(outer), (std::vector<std::string>{"Visits", "Fees"})) << "blanks cut at both ends";
    // A card without picture: its tab has no image.
    EXPECT_EQ(wc_tabcard_update_tab(card(2), nullptr), 0);
    TCITEMA item{};
    item.mask = TCIF_IMAGE;
    ASSERT_TRUE(SendMessageA(outer, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.iImage, -1);
    // A widget that is no card changes nothing.
    EXPECT_EQ(wc_tabcard_update_tab(card(5), "x"), 0);
    EXPECT_EQ(tab_texts(outer), (std::vector<std::string>{"Visits", "Fees"}));
}

TEST_F(TabDeckWindow, InsertDeleteAndMoveKeepEachTabsTextImageAndParameter)
{
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(outer, TCM_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images, &cx, &cy));
    EXPECT_EQ(cx, 22);
    EXPECT_EQ(cy, 22);
    TCITEMA item{};
    item.mask = TCIF_IMAGE;
    item.iImage = 0;
    ASSERT_TRUE(SendMessageA(outer, TCM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));

    // The deck's layout announces a move before the card takes its new tab position.
    PiTabCardRecord move{1, card(1)};
    ASSERT_EQ(sm_tabcard_ext(card(1))->tab_position, 1);
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_MOVE, &move), 0);
    EXPECT_EQ(tab_texts(outer), (std::vector<std::string>{"Billing", "Visits"}));
    item = TCITEMA{};
    item.mask = TCIF_IMAGE | TCIF_PARAM;
    ASSERT_TRUE(SendMessageA(outer, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.iImage, 0);
    EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(card(1)));
    ASSERT_TRUE(SendMessageA(outer, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.iImage, -1);
    EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(card(2)));

    // Delete and insert by index; an index below 0 (a card without tab) does nothing.
    PiTabCardRecord gone{0, card(2)};
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_DELETE, &gone), 0);
    EXPECT_EQ(tab_texts(outer), (std::vector<std::string>{"Visits"}));
    PiTabCardRecord none{-1, card(2)};
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_INSERT, &none), 0);
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_DELETE, &none), 0);
    EXPECT_EQ(tab_texts(outer), (std::vector<std::string>{"Visits"}));
    PiTabCardRecord back{1, card(2)};
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_INSERT, &back), 0);
    EXPECT_EQ(tab_texts(outer), (std::vector<std::string>{"Visits", "Billing"}));
    ASSERT_TRUE(SendMessageA(outer, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(card(2)));
}

TEST_F(TabDeckWindow, ACardsPageIsTheControlLessItsTabs)
{
    RECT page{};
    ASSERT_EQ(wc_tabcard_page_rect(card(1), &page), 0);
    RECT wanted{0, 0, 400, 200};
    SendMessageA(outer, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&wanted));
    OffsetRect(&wanted, 10, 10);
    EXPECT_EQ(page.left, wanted.left);
    EXPECT_EQ(page.top, wanted.top);
    EXPECT_EQ(page.right, wanted.right);
    EXPECT_EQ(page.bottom, wanted.bottom);
    RECT first{};
    ASSERT_TRUE(SendMessageA(outer, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
    EXPECT_GE(page.top, 10 + first.bottom) << "below the tab row";
    int16_t x = 0, y = 0, width = 0, height = 0;
    EXPECT_EQ(wc_tabcard_page_origin(card(2), &x, &y), 0);
    EXPECT_EQ(wc_tabcard_page_size(card(2), &width, &height), 0);
    EXPECT_EQ(x, page.left);
    EXPECT_EQ(y, page.top);
    EXPECT_EQ(width, page.right - page.left);
    EXPECT_EQ(height, page.bottom - page.top);
    // A field that is no card: -1, the origin (-1, -1) and no size.
    EXPECT_EQ(wc_tabcard_page_origin(card(5), &x, &y), -1);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(wc_tabcard_page_size(card(5), &width, &height), -1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(TabDeckWindow, TheCurrentCardsWindowsLieAboveTheControlAndANestedDeckGoesWithItsCard)
{
    HWND on_visits = label_window("On visits"), on_billing = label_window("On billing");
    ASSERT_NE(on_visits, nullptr);
    ASSERT_NE(on_billing, nullptr);
    restack_with_current(0);
    EXPECT_TRUE(lies_above(on_visits, outer));
    EXPECT_TRUE(lies_above(outer, on_billing));
    EXPECT_TRUE(lies_above(outer, inner));
    EXPECT_EQ(SendMessageA(outer, TCM_GETCURSEL, 0, 0), 0);

    restack_with_current(1);
    EXPECT_TRUE(lies_above(on_billing, outer));
    EXPECT_TRUE(lies_above(inner, outer));
    EXPECT_TRUE(lies_above(outer, on_visits));
    EXPECT_EQ(SendMessageA(outer, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(wc_tab_current_card(outer), card(2));

    // Picked on the control itself (TCN_SELCHANGING, then TCN_SELCHANGE): the deck follows.
    LRESULT answer = -1;
    NMHDR header{outer, static_cast<UINT_PTR>(-4), static_cast<UINT>(TCN_SELCHANGING)};
    EXPECT_EQ(wc_tab_form_notify(window, &header, &answer), 1);
    EXPECT_EQ(answer, 0);
    SendMessageA(outer, TCM_SETCURSEL, 0, 0);
    header.code = static_cast<UINT>(TCN_SELCHANGE);
    EXPECT_EQ(wc_tab_form_notify(window, &header, &answer), 1);
    EXPECT_EQ(outer_deck()->current, 0);
    EXPECT_TRUE(lies_above(on_visits, outer));
    EXPECT_TRUE(lies_above(outer, on_billing));
    EXPECT_TRUE(lies_above(outer, inner));

    // Selecting (sub-operation 2): the current card's tab becomes the selected one.
    outer_deck()->current = 1;
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_SELECT, outer_deck()->area), 0);
    EXPECT_EQ(SendMessageA(outer, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(lies_above(on_billing, outer));
    EXPECT_TRUE(lies_above(outer, on_visits));
}

TEST_F(TabDeckWindow, ConcealedTabsStillRaiseTheCurrentCard)
{
    TabDeck *deck = outer_deck();
    deck->flags |= 0x1;
    // As the deck's layout tells it: no card has a tab.
    for (int field : {2, 1}) {
        PiTabCardRecord gone{sm_tabcard_ext(card(field))->tab_position - 1, card(field)};
        ASSERT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_DELETE, &gone), 0);
        sm_tabcard_ext(card(field))->tab_position = 0;
    }
    EXPECT_EQ(SendMessageA(outer, TCM_GETITEMCOUNT, 0, 0), 0);
    restack_with_current(0);
    EXPECT_TRUE(lies_above(label_window("On visits"), outer));
    restack_with_current(1);
    EXPECT_TRUE(lies_above(label_window("On billing"), outer));
    EXPECT_TRUE(lies_above(outer, label_window("On visits")));
    EXPECT_EQ(SendMessageA(outer, TCM_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(sm_tabcard_ext(card(2))->tab_position, 0) << "no tab once restacked";
    EXPECT_EQ(deck->current, 1);
}

TEST_F(TabDeckWindow, RestackingTheScreenRestacksItsDecks)
{
    restack_with_current(1);
    outer_deck()->current = 0;
    // Request 0x31f: every deck on no card is restacked around its current card; the inner
    // deck goes with Billing.
    ASSERT_EQ(wc_tabcard_restack_widgets(sm_cur_screen), 0);
    EXPECT_TRUE(lies_above(label_window("On visits"), outer));
    EXPECT_TRUE(lies_above(outer, label_window("On billing")));
    EXPECT_TRUE(lies_above(outer, inner));
    EXPECT_EQ(SendMessageA(outer, TCM_GETCURSEL, 0, 0), 0);
}

TEST_F(TabDeckWindow, ShowHideMarkAndShowAndRaise)
{
    // Shown, out of sight: a window shows or hides only under a shown parent.
    SetWindowPos(window, nullptr, -2000, -2000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    HWND on_billing = label_window("On billing");
    ShowWindow(on_billing, SW_SHOWNA);
    // Sub-operation 5: Billing hidden by its own hidden state, its objects follow.
    card(2)->ext_mask |= WIDGET_HIDDEN;
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_CARD_STATE, outer_deck()), 0);
    EXPECT_FALSE(GetWindowLongA(on_billing, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(pi_graph_has_update(pi_graph_of(outer_deck()->area), PI_GRAPH_UPD_DECK));
    card(2)->ext_mask &= static_cast<std::uint16_t>(~WIDGET_HIDDEN);
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_CARD_STATE, outer_deck()), 0);
    EXPECT_TRUE(GetWindowLongA(on_billing, GWL_STYLE) & WS_VISIBLE);

    // Sub-operation 6 names the card whose members changed: its deck is marked for restacking.
    PiGraph *outer_graph = pi_graph_of(outer_deck()->area);
    outer_graph->update &= ~static_cast<std::uint32_t>(PI_GRAPH_UPD_DECK);
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_CARD_DIRTY, card(2)), 0);
    EXPECT_TRUE(pi_graph_has_update(outer_graph, PI_GRAPH_UPD_DECK));
    EXPECT_FALSE(pi_graph_has_update(pi_graph_of(sm_tabcard_ext(card(3))->deck->area), PI_GRAPH_UPD_DECK));

    // Sub-operation 7: a label and the nested deck are shown and raised to the top.
    restack_with_current(0);
    ShowWindow(on_billing, SW_HIDE);
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_CARD_SHOW, labels[1]), 0);
    EXPECT_TRUE(GetWindowLongA(on_billing, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(GetWindow(window, GW_CHILD), on_billing);
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_CARD_SHOW, sm_tabcard_ext(card(3))->deck->area), 0);
    EXPECT_EQ(GetWindow(window, GW_CHILD), inner);
}

TEST_F(TabDeckWindow, APressBesideTheTabRowHitsTheTabInLineWithIt)
{
    RECT second{};
    ASSERT_TRUE(SendMessageA(outer, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
    SmArea *area = outer_deck()->area;
    // The hit test answers for the message being handled: the point it carries counts, not
    // where the mouse went since. A message is posted with the mouse on the point and taken
    // from the queue once the mouse is far away. Another program on the display may move the
    // mouse as well: an answer counts when the message carries the point.
    auto hit_at = [&](int x, int y) {
        POINT at{x, y};
        ClientToScreen(outer, &at);
        for (int tries = 0; tries < 20; tries++) {
            SetCursorPos(at.x, at.y);
            PostMessageA(window, WM_APP + 7, 0, 0);
            SetCursorPos(at.x + 300, at.y + 300);
            MSG message{};
            if (!PeekMessageA(&message, window, WM_APP + 7, WM_APP + 7, PM_REMOVE))
                continue;
            const int index = wc_driver(PI_OP_TABCARD, PI_TAB_HIT, area);
            const DWORD carried = GetMessagePos();
            if (GET_X_LPARAM(carried) == at.x && GET_Y_LPARAM(carried) == at.y)
                return index;
        }
        return -99;
    };
    const int middle_y = (second.top + second.bottom) / 2;
    EXPECT_EQ(hit_at((second.left + second.right) / 2, middle_y), 1) << "on the tab";
    EXPECT_EQ(hit_at((second.left + second.right) / 2, second.bottom + 40), 1) << "below it, on the page";
    EXPECT_EQ(hit_at(0, second.bottom + 40), 0) << "left of the first tab";
    EXPECT_EQ(hit_at(390, middle_y), -1) << "right of the last tab";
    // No tabs: 0; no control: -2.
    for (int i = static_cast<int>(SendMessageA(outer, TCM_GETITEMCOUNT, 0, 0)) - 1; i >= 0; i--)
        SendMessageA(outer, TCM_DELETEITEM, static_cast<WPARAM>(i), 0);
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_HIT, area), 0);
    EXPECT_EQ(wc_driver(PI_OP_TABCARD, PI_TAB_HIT, box), -2);
}

// The pixel of a memory picture the record was drawn into, as a 16-bit triple.
std::vector<uint16_t> drawn_triple(WcGraphRec *r, int x, int y)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, 300, 200);
    HGDIOBJ old = SelectObject(dc, picture);
    RECT all{0, 0, 300, 200};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    wc_graph_draw_record(r, dc);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return {static_cast<uint16_t>(GetRValue(c) * 256), static_cast<uint16_t>(GetGValue(c) * 256),
            static_cast<uint16_t>(GetBValue(c) * 256)};
}

TEST_F(TabDeckWindow, BoxColoursAreAnsweredAsTheyArePainted)
{
    ASSERT_NE(box, nullptr);
    WcGraphRec *r = wc_graph_rec(pi_graph_of(box));
    ASSERT_NE(r, nullptr);
    r->x = 20;
    r->y = 20;
    r->width = 120;
    r->height = 60;
    ASSERT_EQ(sm_colormap_load((std::string(VNT_TEST_BINARY_DIR) + "/data/colour/vntcolor.bin").c_str()), 0);
    pi_colors_init(); // the basic colours of the window layer, as start-up reads them
    PiGraphColorsRecord colours{box, {}, {}};
    ASSERT_EQ(wc_driver(PI_OP_GRAPH_COLORS, 0, &colours), 0);
    const std::vector<uint16_t> fill(colours.fill, colours.fill + 3), pen(colours.pen, colours.pen + 3);
    EXPECT_EQ(pen, drawn_triple(r, 20, 50)) << "its left border";
    // Not filled: the box shows what lies below, answered as the window colour.
    const COLORREF window_colour = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(fill, (std::vector<uint16_t>{static_cast<uint16_t>(GetRValue(window_colour) * 256),
                                           static_cast<uint16_t>(GetGValue(window_colour) * 256),
                                           static_cast<uint16_t>(GetBValue(window_colour) * 256)}));
    EXPECT_NE(fill, pen);
    for (uint16_t channel : fill)
        EXPECT_EQ(channel & 0xff, 0) << "each channel is the colour's byte times 256";
    // A box filled by a colour name of the colour map is painted filled, in the basic colour
    // the name stands for.
    ASSERT_NE(filled, nullptr);
    WcGraphRec *f = wc_graph_rec(pi_graph_of(filled));
    ASSERT_NE(f, nullptr);
    f->x = 20;
    f->y = 20;
    f->width = 120;
    f->height = 60;
    PiGraphColorsRecord blue{filled, {}, {}};
    ASSERT_EQ(wc_driver(PI_OP_GRAPH_COLORS, 0, &blue), 0);
    const std::vector<uint16_t> blue_fill(blue.fill, blue.fill + 3);
    EXPECT_EQ(blue_fill, drawn_triple(f, 80, 50)) << "inside the box";
    EXPECT_TRUE(blue_fill[0] == 0 && blue_fill[1] == 0 && blue_fill[2] >= 0x8000)
        << blue_fill[0] << " " << blue_fill[1] << " " << blue_fill[2];
    EXPECT_TRUE(blue.pen[0] >= 0x8000 && blue.pen[1] == 0 && blue.pen[2] == 0) << "its outline red";
    // The titled box names its outline's colour as the screen source writes it.
    PiGraphColorsRecord red{box, {}, {}};
    ASSERT_EQ(wc_driver(PI_OP_GRAPH_COLORS, 0, &red), 0);
    EXPECT_TRUE(red.pen[0] >= 0x8000 && red.pen[1] == 0 && red.pen[2] == 0)
        << red.pen[0] << " " << red.pen[1] << " " << red.pen[2];
    sm_colormap_clear();
    pi_colors_reset();
    PiGraphColorsRecord nothing{nullptr, {}, {}};
    EXPECT_NE(wc_driver(PI_OP_GRAPH_COLORS, 0, &nothing), 0);
}

// Red (a basic colour) in the window system's colour, and blue.
bool reddish(COLORREF c) { return GetRValue(c) >= 0x80 && GetGValue(c) == 0 && GetBValue(c) == 0; }
bool bluish(COLORREF c) { return GetRValue(c) == 0 && GetGValue(c) == 0 && GetBValue(c) >= 0x80; }

TEST_F(TabDeckWindow, FieldAndLabelColourNamesOfTheColourMapArePainted)
{
    ASSERT_EQ(sm_colormap_load((std::string(VNT_TEST_BINARY_DIR) + "/data/colour/vntcolor.bin").c_str()), 0);
    pi_colors_init();
    const WcColorSource *source = wc_color_source_win32();
    SmLabel *nowhere = nullptr;
    for (SmLabel *label : labels)
        if (std::string(label->text, label->length) == "Nowhere")
            nowhere = label;
    ASSERT_NE(nowhere, nullptr);
    PiLabel *label = pi_label_of(nowhere);
    label->pending |= PI_LABEL_PENDING_COLOURS;
    wc_driver(PI_OP_LABEL_UPDATE, 0, label);
    auto *r = static_cast<WcLabelRec *>(label->driver_object);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(reddish(r->foreground.exact.color)) << std::hex << r->foreground.exact.color;
    EXPECT_TRUE(bluish(r->background.exact.color)) << std::hex << r->background.exact.color;

    // The field's presentation object, as the layer's field windows have it.
    PiObject object{};
    object.kind = PI_KIND_SINGLE_LINE_TEXT;
    object.element = screen_widget_of_field(sm_cur_screen, 5)->first;
    WcFieldRec field{};
    field.object = &object;
    field.form_record = &record;
    wc_field_make_brushes(&field);
    EXPECT_TRUE(reddish(field.foreground)) << std::hex << field.foreground;
    EXPECT_TRUE(bluish(field.background)) << std::hex << field.background;
    wc_color_brush_pair_release(source, 1, &field.foreground_pair);
    wc_color_brush_pair_release(source, 1, &field.background_pair);
    pi_colors_free(object.colours);
    sm_colormap_clear();
    pi_colors_reset();
}

std::vector<std::pair<std::string, UINT>> titles_drawn;

TEST_F(TabDeckWindow, ABoxTitleWithAMnemonicIsDrawnWithPrefixProcessing)
{
    WcGraphRec *r = wc_graph_rec(pi_graph_of(box));
    ASSERT_NE(r, nullptr);
    r->x = 20;
    r->y = 20;
    r->width = 200;
    r->height = 60;
    titles_drawn.clear();
    wc_graph_set_title_seam([](const char *text, UINT format) { titles_drawn.emplace_back(text, format); });
    r->mnemonic_position = 8;
    drawn_triple(r, 0, 0);
    r->mnemonic_position = -1;
    drawn_triple(r, 0, 0);
    wc_graph_set_title_seam(nullptr);
    ASSERT_EQ(titles_drawn.size(), 2u);
    EXPECT_EQ(titles_drawn[0].first, "Save && E&xit") << "the markers are drawn as prefixes";
    EXPECT_EQ(titles_drawn[0].second & DT_NOPREFIX, 0u);
    EXPECT_EQ(titles_drawn[1].first, "Save & Exit");
    EXPECT_NE(titles_drawn[1].second & DT_NOPREFIX, 0u);
}

} // namespace

// The caret on a tab card: its deck's tab control takes the focus and no caret is drawn; a
// placement of the card kind on anything but a card is refused.
TEST_F(TabDeckWindow, ACardsCaretPlacementFocusesItsDecksTabControl)
{
    wc_driver_fill_caret(wc_driver_routines());
    ShowWindow(window, SW_SHOWNA);
    PiArray array{};
    PiObject object{};
    object.array = &array;
    object.kind = PI_KIND_NO_WINDOW;
    PiCaretPlacement placement{};
    placement.flags = WC_CARET_SHOWN | WC_CARET_INSERT;
    placement.object = &object;
    struct Case {
        int field_no;
        int result;
        HWND focus; // null: the focus stays where it was
    } cases[] = {
        {3, 0, inner},
        {1, 0, outer},
        {5, -1, nullptr}, // a plain field
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field_no);
        SetFocus(window);
        array.widget = card(c.field_no);
        object.element = sm_cur_screen->elements[c.field_no - 1];
        EXPECT_EQ(wc_driver(PI_OP_CARET_PLACE, PI_KIND_NO_WINDOW, &placement), c.result);
        EXPECT_EQ(GetFocus(), c.focus ? c.focus : window);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
        EXPECT_EQ(info.hwndCaret, nullptr) << "no caret on a tab";
    }
    ShowWindow(window, SW_HIDE);
}
