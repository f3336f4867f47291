// Changing tab decks at run time: cards added at a position and removed, objects put on cards
// and taken off, a deck moved with everything on its cards, and the records freed.
//
// The deck keeps its current, previous, exposed and entered cards as indices into its card
// list, so every insertion and removal moves them with the cards they name: the exit and hide
// functions due must run for the card that was entered or exposed, not for its neighbour.
#pragma once

#include "screen/objects/sm_screen.h"

// Adds a card widget to a deck before position (0-based; negative or past the end appends),
// taking it out of any deck it was in. The card's index, -2 when the widget is no card or
// memory runs out, -1 when the area is no deck. A card of a deck lying on a card goes onto
// that card too. The deck is laid out unless the screen defers its clearing.
int sm_tabdeck_add_card(SmArea *area, SmWidget *widget, int position);
// Takes a card out of its deck: its exit function runs when it was entered (K_OTHER|K_EXIT),
// its hide function when it was exposed (K_OTHER), the presentation is told the tab went,
// the later cards' indices close up and the deck is laid out. 0, or -1 when it is in no deck.
int sm_tabcard_remove(SmWidget *card_widget);
// Puts an object on a card: the card given, else the card of card_widget, else the current
// card of the deck; without any the object leaves its card. A deck's cards go onto the same
// card. 0, or -2 when memory runs out.
int sm_tabcard_assign(SmArea *deck_area, SmWidget *card_widget, TabCard *card, void *object);
void sm_tabcard_unassign(void *object);
// After an object moved or was resized: it follows the deck that now contains it. With bit 0
// of flags clear it only leaves a card it no longer lies in; with bit 0 set it goes onto the
// containing deck's current card (the previous one when it comes from a deck inside it).
void sm_tabcard_reassign(void *object, int flags);
// After the deck was resized: every object on its cards that no longer lies in it leaves its card.
void sm_tabdeck_reassign_members(SmArea *area);
// Moves a deck box, its tabs and every object on its cards by the same distance.
int sm_tabdeck_move(SmArea *area, int rows, int columns);
// Walks from a card outwards; with set each deck's current card becomes this path's card
// (the old current one kept as previous), without set current and previous swap back.
void sm_tabcard_path_current(TabCard *card, int set);
// The deck's card widgets leave the screen and the deck its card list.
void sm_tabdeck_free(SmArea *area);
// Every member of the card leaves it.
void sm_tabcard_free(SmWidget *card_widget);
// The card leaves its deck and its members the screen.
void sm_tabcard_destroy(SmWidget *card_widget);

// ---- Queries under the names the rest of the system asks them by ----
// The deck record of a box, the card record of a widget, the membership of an object (null
// unless the screen has decks).
TabDeck *sm_tabdeck_ext(SmArea *area);
CardMember *sm_tabcard_membership(void *object);
// The card an object lies on, null when none.
TabCard *sm_obj_tabcard(void *object);
// Whether an object is out of reach: with flag 0 it lies on a card that is not its deck's
// current one; at every level a hidden deck box or card widget blocks (never in the editor).
int sm_obj_card_blocked(void *object, int flag);
int sm_obj_on_hidden_card(void *object);
// Whether a card widget (its own card) or an object (the card it lies on), or a card or deck on
// the way outwards, is hidden; 0 in the screen editor or without decks.
int sm_obj_card_hidden(void *object);
// Whether the element's widget lies on the card, directly or through nested decks.
int sm_obj_on_card(TabCard *card, SmElement *element);
// Whether the object lies on one of the deck's cards, directly or nested.
int sm_tabdeck_encloses(void *object, SmArea *deck_area);
// The card widget at index, null when none.
SmWidget *sm_tabdeck_card(SmArea *area, int index);
// Calls fn for each card widget (index order) or each object on a card until one answers
// non-zero, which is returned; 1 when the area is no deck or the widget no card.
int sm_tabdeck_for_each_card(SmArea *area, int (*fn)(SmWidget *card, void *data), void *data);
int sm_tabcard_for_each_obj(SmWidget *card_widget, int (*fn)(int kind, void *object, void *data), void *data);
// 0 unless both elements are tabs of cards of the same deck; then -1 when e1's card comes
// first, else 1.
int sm_tabcard_field_order(const SmElement *e1, const SmElement *e2);
