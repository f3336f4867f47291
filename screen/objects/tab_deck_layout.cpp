// Tab-deck layout (see tab_deck_layout.h).
//
// A card's tab is its widget's one element: the layout moves it onto the deck's top border row.
// Tabs that would pass the deck's right edge all start at the column of the first one that does
// not fit, so a deck too narrow for its tabs still shows each tab's start.
#include "screen/objects/tab_deck_layout.h"

#include "screen/display/display_marks.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/objects/ext_chain.h"
#include "screen/screenfile/screen_file.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_options.h"

namespace {

constexpr std::uint32_t kConcealTabs = 0x1;
constexpr std::uint32_t kRefreshTab = 0x1;

bool laying_out;

bool in_design(const SmScreen *screen) { return sm_screen_in_design(screen); }

bool card_hidden(const SmScreen *screen, const SmWidget *card)
{
    return !in_design(screen) && (card->ext_mask & WIDGET_HIDDEN_MASK);
}

// The next shown card from the current index, by step, wrapping once when asked; the current
// index when there is none.
int next_shown(const TabDeck *deck, const SmScreen *screen, int from, int step, bool wrap)
{
    int index = from;
    bool wrapped = false;
    for (int tries = 0; tries <= deck->card_count; tries++) {
        index += step;
        if (index < 0 || index >= deck->card_count) {
            if (!wrap || wrapped || from < 0)
                return from;
            wrapped = true;
            index = index < 0 ? deck->card_count - 1 : 0;
        }
        if (index == from)
            return from;
        if (!card_hidden(screen, deck->cards[index]))
            return index;
    }
    return from;
}

int choose_current(const TabDeck *deck, const SmScreen *screen)
{
    if (deck->card_count == 0)
        return -1;
    int current = deck->current;
    if (current < 0) {
        for (int i = 0; i < deck->card_count; i++)
            if (!card_hidden(screen, deck->cards[i]))
                return i;
        return -1;
    }
    if (current == deck->card_count) {
        for (int i = current - 1; i >= 0; i--)
            if (!card_hidden(screen, deck->cards[i]))
                return i;
        return -1;
    }
    if (current > deck->card_count)
        return current; // more than one past the end stays as it is
    if (card_hidden(screen, deck->cards[current])) {
        int next = next_shown(deck, screen, current, 1, true);
        return next == current ? -1 : next;
    }
    return current;
}

void announce(int code, int tab_index, void *card)
{
    struct {
        int tab_index;
        void *card;
    } record{tab_index, card};
    pi_control(PI_CTL_TABCARD, code, &record);
}

int lay_out(SmArea *area, bool resort)
{
    auto *deck = area ? reinterpret_cast<TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK)) : nullptr;
    if (!deck)
        return -1;
    if (laying_out)
        return 0;
    laying_out = true;
    SmScreen *screen = area->head.owner;
    deck->current = choose_current(deck, screen);
    const bool design = in_design(screen);
    int column = area->first_col + 1;
    bool full = false;
    int shown = 0, inserted = 0, deleted = 0;
    for (int i = 0; i < deck->card_count; i++) {
        SmWidget *widget = deck->cards[i];
        SmElement *tab = widget ? widget->first : nullptr;
        auto *card = widget ? reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD)) : nullptr;
        if (!tab || !card)
            continue;
        display_mark_element(tab);
        tab->row = area->first_row;
        const bool show = design || (!(deck->flags & kConcealTabs) && !(widget->ext_mask & WIDGET_HIDDEN_MASK));
        if (show) {
            if (!full && column + widget->length + 1 > area->last_col + 1)
                full = true; // this tab and the later ones share this column
            tab->col = static_cast<unsigned char>(column);
            if (!full)
                column += widget->length + 1;
        }
        const int old_index = card->tab_position - 1;
        const int new_index = show ? shown++ : -1;
        if (pi_control_installed()) {
            if (show && old_index < 0) {
                announce(PI_TAB_INSERT, new_index, widget);
                inserted++;
            } else if (show && (card->flags & kRefreshTab)) {
                announce(PI_TAB_MOVE, new_index, widget);
            } else if (!show && old_index >= 0) {
                announce(PI_TAB_DELETE, old_index + inserted - deleted, widget);
                deleted++;
            }
        }
        card->tab_position = new_index + 1;
        display_mark_element(tab);
    }
    if (pi_control_installed())
        pi_control(PI_CTL_TABCARD, PI_TAB_SELECT, area);
    // The tabs' places changed the field order: the fields are sorted again, the current and
    // special fields found again and the name index made anew.
    if (resort && screen_fields_follow_positions(screen))
        screen_build_name_index(screen);
    screen->flags |= SCR_REDRAW_ALL;
    laying_out = false;
    return 0;
}

} // namespace

int sm_tabdeck_layout(SmArea *area) { return lay_out(area, true); }

bool sm_screen_in_design(const SmScreen *screen)
{
    if (screen && (screen->flags & SCR_EDITING))
        return true;
    const int inxform = sm_inquire(I_INXFORM);
    return (inxform & 0x08) && !(inxform & 0x20);
}

int sm_tabdeck_next_card(const TabDeck *deck, int step, int wrap)
{
    if (!deck || !deck->area)
        return -1;
    return next_shown(deck, deck->area->head.owner, deck->current, step, wrap != 0);
}

void sm_screen_tabdecks_layout(SmScreen *screen)
{
    if (!screen || !(screen->flags & SCR_HAS_TAB_DECKS))
        return;
    for (SmArea *area = screen->areas; area; area = area->next)
        if (area->flags & AREA_TAB_DECK)
            lay_out(area, false); // the reader sorts the fields once the grids took their columns
}
