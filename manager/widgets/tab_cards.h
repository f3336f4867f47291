// manager/widgets/ owns the run-time side of widgets with behaviour of their own: tab cards (the
// tab-deck layout is the model's, screen/objects/tab_deck_layout.h), option menus and combo boxes,
// field timers, and charts (their record, properties and drawing through the chart library).
// Grids and menus have their own rooms (grid/, menu/).
//
// Tab cards at run time: raising a card, the card keys, which deck the cursor's field belongs
// to, the visibility tests, and the card functions (entry, exit, expose, hide) that run as the
// cursor moves between cards. The deck's layout is tab_deck_layout.h's.
//
// Card functions are named by edits of the card widget (105 entry, 106 exit, 107 hide, 108
// expose) and looked up in installed-function list 30. The deck remembers which card was
// entered and which exposed last, so that each exit and hide function runs once for its entry
// and expose.
#pragma once

#include "screen/objects/tab_deck_layout.h"
#include "screen/objects/sm_screen.h"

struct InputKey;

// The card record of a card widget, null for other widgets.
TabCard *sm_tabcard_ext(SmWidget *widget);
// Whether the widget is a card and its deck's current one.
bool sm_tabcard_is_current(SmWidget *widget);
// A card whose tab is not shown: its deck conceals tabs or is hidden (never in the editor).
bool sm_tabcard_hidden(SmWidget *card_widget);
// The deck for NCARD and PCARD: -1 without a current field; else 0 when the current field is a
// card's tab, 1 when it lies on a card (considered only with want_any) or when the screen's only
// shown deck was taken, 255 otherwise. *deck is the deck found or null.
int sm_tabdeck_of_current_field(int want_any, SmScreen *screen, TabDeck **deck);
// Makes the card its deck's current one: 0, or 1 when nothing was done (no card, no deck,
// current already, or hidden outside the editor).
int sm_tabcard_select(SmWidget *card_widget);
// The field number of the first field on the deck's current card that motion allows, else its
// tab's; 0 without a current card.
int sm_tabdeck_first_field(const TabDeck *deck, int motion);
// Raises the card an object lies on, and outwards the cards its deck lies on.
void sm_tabcard_bring_forward(void *object);

// Card processing; each answers 0, or -1 when a function moved the cursor (the caller reads the
// cursor position again).
int sm_tabcard_enter(TabDeck *deck, int flags);
int sm_tabcard_leave(TabDeck *deck, int flags);
int sm_tabcard_expose(TabDeck *deck, int flags);
int sm_tabcard_hide(TabDeck *deck, int flags);
// Card entry into a card, entering the cards it lies on first.
int sm_tabcard_entry_path(TabCard *card, int flags);
// Card exits from one card outwards until the path of the other card is reached; -2 when an
// exit function moved the cursor to another screen or field.
int sm_tabcard_exit_path(TabCard *from, TabCard *to, int flags);
// The hide pass then the expose pass over the current screen's decks.
int sm_tabcard_hide_expose(int flags);
// The hide pass alone (strict: every exposed card is hidden, current or not).
int sm_tabcard_hide_funcs(int flags, int strict);
// What the cursor's move from one field to another means for the cards: exits from the old
// card towards the new one, the hide and expose passes, then entry into the new card.
int sm_tabcard_cursor_moved(SmElement *from, SmElement *to, int flags);

// The field input loop's synchronisation step for cards: when the card the cursor's element
// lies on (or is the tab of) differs from the screen's current card, the card processing of
// sm_tabcard_cursor_moved runs and the screen's current card follows; 1 then, else 0.
int sm_tabcard_sync(SmScreen *screen, int flags);

// A window losing the top or closing: the card exits of the card the cursor was last placed
// on, outwards. The screen forgets the card, so that it is entered again when the window is
// back on top. 0, or -1 when an exit function moved the cursor (the decks refuse the exit).
int sm_tabcard_window_exit(SmScreen *screen, int flags);
// The window back on top after the window over it closed: the card that holds the current
// field is raised with the cards it lies on. 0, or -1 when a card function moved the cursor.
int sm_tabcard_window_reenter(SmScreen *screen, int flags);
// Whether the card the screen remembers is the card of the cursor's field (nothing for the
// field input loop's card step to do).
bool sm_tabcard_in_step(SmScreen *screen);

// The field input loop's tab-card keys: NCARD and RARR raise the next card, PCARD and LARR
// the previous one (the arrows only on a card's tab). 1 done, 0 not a card key here, -1 refused.
int sm_tabcard_key(InputKey *k);
