// screen/display/ owns what the model tells the display. The marks on the display that changes
// of the model set: a widget, an element, a span or the whole rectangle of a window, a
// rectangle or span of display lines. The screen manager's display image sits above the model
// and fills these slots when it starts; with a slot empty nothing is marked (there is no
// display to redraw).
#pragma once

struct SmElement;
struct SmScreen;
struct SmWidget;

struct DisplayMarkSlots {
    void (*widget)(SmWidget *widget);                                           // sm_fld_mark_dirty
    void (*element)(SmElement *element);                                        // sm_elem_mark_dirty
    void (*window_span)(SmScreen *window, int row, int column, int length);     // sm_win_dirty_span
    void (*window_rect)(SmScreen *window);                                      // sm_win_mark_rect
    void (*display_rect)(int first_line, int first_col, int last_line, int last_col); // sm_dirty_rect
    void (*display_span)(int line, int column, int length);                     // sm_dirty_span
};

// Fills the slots (a copy is kept); answers the slots filled before.
DisplayMarkSlots display_mark_slots_install(const DisplayMarkSlots &slots);

// The marks through the slots. Window coordinates for a window, display lines otherwise.
void display_mark_widget(SmWidget *widget);
void display_mark_element(SmElement *element);
void display_mark_window_span(SmScreen *window, int row, int column, int length);
void display_mark_window_rect(SmScreen *window);
void display_mark_rect(int first_line, int first_col, int last_line, int last_col);
void display_mark_span(int line, int column, int length);
