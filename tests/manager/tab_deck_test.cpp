// Tab-deck layout: the current card is a shown one, the tabs sit on the deck's top row one
// after the other, tabs past the right edge share the column of the first that does not fit,
// and a presentation layer hears of each tab that appears or goes.
#include <gtest/gtest.h>

#include <vector>

#include "manager/display/sm_display_texts.h"
#include "manager/widgets/tab_deck_edit.h"
#include "screen/objects/tab_deck_layout.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"

namespace {

struct Deck {
    SmScreen *screen = nullptr;
    SmArea *area = nullptr;
    TabDeck *deck = nullptr;
    SmWidget *cards[3] = {};
    // The deck points at this array instead of owning one; three cards leave one slot spare.
    SmWidget *storage[4] = {};

    Deck()
    {
        screen = screen_new(nullptr, 10, 30);
        screen_elements_reserve(screen, 3);
        area = area_insert(screen, 1, 0, 6, 12, 7);
        area->flags |= AREA_TAB_DECK;
        deck = reinterpret_cast<TabDeck *>(ext_new(EXT_TAB_DECK, sizeof(TabDeck)));
        deck->cards = storage;
        deck->area = area;
        ext_attach(area, &deck->ext);
        for (int i = 0; i < 3; i++) {
            // The cards start on row 3 at columns 1, 6 and 11, each 4 wide, so a tab found on row
            // 1 was moved there by the layout.
            cards[i] = widget_new(screen, i + 1, 1, 3, 1 + 5 * i, 0, 0, 4, WT_TAB_CARD);
            auto *card = reinterpret_cast<TabCard *>(ext_get_or_add(cards[i], EXT_TAB_CARD, sizeof(TabCard)));
            card->deck = deck;
            card->widget = cards[i];
            // The count doubles as the next free slot, which relies on ext_new having zeroed the
            // new deck.
            storage[deck->card_count++] = cards[i];
        }
        screen->flags |= SCR_HAS_TAB_DECKS;
    }
    ~Deck()
    {
        // The card array is a member of this fixture, so the deck must let go of it before the
        // screen is torn down.
        deck->cards = nullptr;
        screen_free(screen);
    }
    // Positions count from 1, and 0 means the card shows no tab. The result of ext_find is used
    // unchecked because the constructor gives each card its extension.
    int position(int i) { return reinterpret_cast<TabCard *>(ext_find(cards[i]->head.ext, EXT_TAB_CARD))->tab_position; }
};

// The hook ignores its context pointer, so the codes collect in one list that outlives a test and
// has to be cleared before the layout being watched.
std::vector<int> &announced()
{
    static std::vector<int> codes;
    return codes;
}

int record_control(int request, long code, void *)
{
    if (request == 5376)
        announced().push_back(static_cast<int>(code));
    return 0;
}

} // namespace

TEST(TabDecks, TabsSitOnTheTopRowAndThoseThatDoNotFitShareAColumn)
{
    Deck d;
    sm_screen_tabdecks_layout(d.screen);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(d.cards[i]->first->row, 1) << i;
    // A tab is 4 wide and one free column follows it: 1, then 1 + 4 + 1 = 6, then 11.
    EXPECT_EQ(d.cards[0]->first->col, 1);
    EXPECT_EQ(d.cards[1]->first->col, 6);
    EXPECT_EQ(d.cards[2]->first->col, 11); // 11 + 4 passes column 12: it stops advancing
    EXPECT_EQ(d.deck->current, 0);
    // A tab that does not fit still gets its own position.
    EXPECT_EQ(d.position(2), 3);
}

TEST(TabDecks, HiddenCardsShowNoTabAndAreNotCurrent)
{
    Deck d;
    d.cards[1]->ext_mask |= WIDGET_HIDDEN;
    // Making the hidden card current forces a new choice; the layout goes forward to card 2, not
    // back to card 0, which is shown too.
    d.deck->current = 1;
    sm_tabdeck_layout(d.area);
    EXPECT_EQ(d.deck->current, 2) << "the next shown card";
    EXPECT_EQ(d.position(1), 0);
    EXPECT_EQ(d.cards[2]->first->col, 6);
    d.cards[0]->ext_mask |= WIDGET_HIDDEN;
    d.cards[2]->ext_mask |= WIDGET_HIDDEN;
    sm_tabdeck_layout(d.area);
    EXPECT_EQ(d.deck->current, -1) << "every card hidden";
    d.deck->flags |= 0x1; // concealed tabs
    d.cards[0]->ext_mask = d.cards[1]->ext_mask = d.cards[2]->ext_mask = 0;
    d.deck->current = -1;
    sm_tabdeck_layout(d.area);
    EXPECT_EQ(d.deck->current, 0);
    // Concealed tabs leave the positions at 0, although a current card is still chosen.
    EXPECT_EQ(d.position(0) + d.position(1) + d.position(2), 0);
    EXPECT_EQ(sm_tabdeck_layout(nullptr), -1);
}

TEST(TabDecks, APresentationLayerHearsOfTabsThatAppearAndGo)
{
    Deck d;
    announced().clear();
    pi_set_control_hook(record_control);
    sm_tabdeck_layout(d.area);
    // One 0 for each of the three tabs that appear, then a single 2 after them.
    EXPECT_EQ(announced(), (std::vector<int>{0, 0, 0, 2}));
    announced().clear();
    d.cards[1]->ext_mask |= WIDGET_HIDDEN;
    sm_tabdeck_layout(d.area);
    // A 1 for the tab that went, then the 2 again; card 2 moves from column 11 to 6 without being
    // announced anew.
    EXPECT_EQ(announced(), (std::vector<int>{1, 2}));
    // A hook left in place would go on recording the layouts of later tests.
    pi_set_control_hook(nullptr);
}

// A deck made smaller lets go of what no longer lies in it and lays its tabs out again.
TEST(TabDecks, AResizedDeckDropsWhatLiesOutsideAndLaysItsTabsOutAgain)
{
    Deck d;
    SmLabel *inside = sm_label_new(d.screen, 3, 2, 3, 7, "abc");
    // Column 9 lies inside the original 12 columns, so the label can be assigned now and falls
    // outside only after the resize.
    SmLabel *outside = sm_label_new(d.screen, 5, 9, 3, 7, "xyz");
    ASSERT_TRUE(inside && outside);
    ASSERT_EQ(sm_tabcard_assign(d.area, d.cards[0], nullptr, inside), 0);
    ASSERT_EQ(sm_tabcard_assign(d.area, d.cards[0], nullptr, outside), 0);
    ASSERT_EQ(sm_area_resize(d.area, 6, 7), 0); // columns 0 to 6 now
    EXPECT_NE(sm_obj_tabcard(inside), nullptr);
    EXPECT_EQ(sm_obj_tabcard(outside), nullptr);
    EXPECT_EQ(d.cards[2]->first->col, 6) << "past the new edge: the column of the first that does not fit";
}

// Tabs that move change the field order: the layout sorts the fields by their new places, the
// current field and the name index follow; a screen being read is sorted by its reader instead.
TEST(TabDecks, LayingOutSortsTheFieldsByTheTabsNewPlaces)
{
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "the reader's layout" : "a layout");
        SmScreen *screen = screen_new(nullptr, 10, 30);
        ASSERT_EQ(screen_elements_reserve(screen, 4), 0);
        // On row 2 the note precedes the cards on row 3, so it is field 1 until the tabs move
        // above it to row 1.
        SmWidget *note = widget_new(screen, 1, 1, 2, 0, 0, 0, 6, WT_FIELD);
        ASSERT_EQ(edit_set_str(note, 1, "note"), 0);
        SmArea *area = area_insert(screen, 1, 0, 6, 20, 7);
        area->flags |= AREA_TAB_DECK;
        auto *deck = reinterpret_cast<TabDeck *>(ext_new(EXT_TAB_DECK, sizeof(TabDeck)));
        SmWidget *storage[4] = {};
        deck->cards = storage;
        deck->area = area;
        ext_attach(area, &deck->ext);
        SmWidget *cards[3] = {};
        for (int i = 0; i < 3; i++) {
            cards[i] = widget_new(screen, i + 2, 1, 3, 1 + 5 * i, 0, 0, 4, WT_TAB_CARD);
            auto *card = reinterpret_cast<TabCard *>(ext_get_or_add(cards[i], EXT_TAB_CARD, sizeof(TabCard)));
            card->deck = deck;
            card->widget = cards[i];
            storage[deck->card_count++] = cards[i];
        }
        screen->flags |= SCR_HAS_TAB_DECKS;
        screen->current_element = note->first;
        screen->current_field = 1;
        // The index is built while the note is still field 1, so finding 4 later shows that the
        // layout renewed it.
        screen_build_name_index(screen);
        // The screen-wide call moves the tabs but leaves the field order alone, whereas laying out
        // the single deck also sorts the fields.
        if (reading) {
            sm_screen_tabdecks_layout(screen);
        } else {
            EXPECT_EQ(sm_tabdeck_layout(area), 0);
        }
        EXPECT_EQ(cards[0]->first->row, 1);
        const int expected = reading ? 1 : 4;
        EXPECT_EQ(note->first->field_no, expected);
        EXPECT_EQ(screen->elements[expected - 1], note->first);
        EXPECT_EQ(screen->current_field, expected);
        EXPECT_EQ(screen_field_by_name("note", screen), expected);
        for (int i = 0; i < 3 && !reading; i++)
            EXPECT_EQ(cards[i]->first->field_no, i + 1) << i;
        deck->cards = nullptr;
        screen_free(screen);
    }
}
