// The layout of a tab deck: which card is current and where the cards' tabs sit on the deck's
// top border row, shown one after the other from the deck's first column + 1.
#pragma once

struct SmArea;
struct SmScreen;
struct TabDeck;

// Lays the deck out: chooses the current card (the first shown one when none is; the next
// shown one when the current card is hidden), places the tabs, marks the old and new tab cells
// and the window for redraw, and tells a presentation layer of each tab that appears, goes or
// changes (request 5376), then sorts the screen's fields again by their places, finding the
// current and special fields again and rebuilding the name index. Not re-entered while it runs.
// 0, or -1 when the area is no deck.
int sm_tabdeck_layout(SmArea *area);
// Lays out every deck of a screen that has decks (a screen just read), leaving the field order
// to the reader.
void sm_screen_tabdecks_layout(SmScreen *screen);
// The screen is being designed (open in the screen editor, or the editor's parameter says so):
// hidden cards then count as shown.
bool sm_screen_in_design(const SmScreen *screen);
// The next shown card from the deck's current one by step (+1 or -1), wrapping once when asked
// and there is a current card; the current index when there is none.
int sm_tabdeck_next_card(const TabDeck *deck, int step, int wrap);
