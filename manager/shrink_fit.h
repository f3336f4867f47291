// Shrink to fit: compacting the current screen to the data it holds (see shrink_fit.cpp).
#pragma once

extern "C" {

// "sm_shrink_to_fit()": arrays lose the elements past the occurrences in use, widgets without
// data disappear, and emptied rows and columns are taken out of the screen; 0, -1 without a
// current screen.
int sm_shrink_to_fit(void);

} // extern "C"
