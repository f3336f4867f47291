// What the scrolling arrays ask of the screen manager: an element drawn again, the scroll and
// shift indicators brought up to date, the colour an occurrence brought with it, the most
// occurrences the cursor may reach, and the grid whose columns an array may be (its rows on
// screen, the values of its synchronised group, its current row when rows come and go). The
// screen manager sits above the model and fills these slots before anything runs; with a slot
// empty the arrays do as on a screen that is not shown (nothing drawn, no grid).
#pragma once

struct SmArea;
struct SmElement;
struct SmWidget;

struct ArrayViewSlots {
    void (*mark_redraw)(SmElement *element);                       // sm_elem_mark_redraw
    void (*scroll_changed)(SmElement *element);                    // sm_scroll_changed
    void (*shift_indicators)(SmWidget *widget);                    // sm_shift_indicators_update
    void (*override_store)(SmElement *element, unsigned attribute); // sm_elem_override_store
    int (*max_occurrence)(const SmWidget *widget);                 // motion_max_occurrence
    SmArea *(*widget_grid)(const SmWidget *widget);                // sm_widget_grid
    int (*grid_max_rows)(SmArea *area);                            // sm_grid_max_onscreen_rows
    void (*grid_apply_sync)(SmArea *area, const int values[4]);    // sm_grid_apply_sync
    void (*grid_occ_shift)(SmWidget *member, int at, int count);   // sm_grid_occ_shift
};

// Fills the slots (a copy is kept); answers the slots filled before.
ArrayViewSlots array_view_slots_install(const ArrayViewSlots &slots);

// The calls through the slots. With the slot empty: nothing done; the element count (the
// store's maximum when set) for the most occurrences; no grid, and no rows for one.
void array_view_mark_redraw(SmElement *element);
void array_view_scroll_changed(SmElement *element);
void array_view_shift_indicators(SmWidget *widget);
void array_view_override_store(SmElement *element, unsigned attribute);
int array_view_max_occurrence(const SmWidget *widget);
SmArea *array_view_widget_grid(const SmWidget *widget);
int array_view_grid_max_rows(SmArea *area);
void array_view_grid_apply_sync(SmArea *area, const int values[4]);
void array_view_grid_occ_shift(SmWidget *member, int at, int count);
