// Arrays and occurrences: which occurrence an element shows, how many an array may hold and
// how many are in use, clearing arrays, inserting and deleting occurrences and copying one
// array into another. Arrays that do not scroll move their data between their own elements;
// scrolling arrays leave it to their scrolling store.
#pragma once

#include "screen/field/field_ref.h"

// The occurrence an element shows; 0 for a null element. A circular array past its maximum
// starts again at occurrence 1.
int element_occ_no(const SmElement *element);

// Answers on a reference: 0 (max, size) or -1 (num) for a null reference; -1 for kinds the
// runtime cannot count.
int fref_max_occurs(const FieldRef *ref);
int fref_num_occurs(const FieldRef *ref);
int fref_size_of_array(const FieldRef *ref);
// Clears what the reference addresses (the whole array for element kinds); 0, -1 refused,
// -2 when the scrolling store fails.
int fref_clear(FieldRef *ref, int single);
// Inserts (count > 0) or deletes (count < 0) occurrences at the reference's occurrence;
// element kinds only. The number inserted or deleted, -1 on failure.
int fref_insdel_occurs(FieldRef *ref, int count);

// Applies a worker (with its argument) to occurrence 1 of the block object bound to the
// screen widget or group a bound reference (FREF_LDB_BOUND) stands for; -1 when there is none.
int fref_on_bound_entry(const FieldRef *ref, int (*worker)(FieldRef *, int), int argument);

int widget_insdel_occurs(SmWidget *widget, int occurrence, int count);
int widget_clear_occurrences(SmWidget *widget, int single);
// Clears the elements whose protection nibble has none of the mask's bits.
void widget_clear_elements(SmWidget *widget, int protection_mask);
int widget_num_occurs(SmWidget *widget);
// sm_n_num_occurs on a given screen.
int screen_num_occurs(SmScreen *screen, const char *name);
