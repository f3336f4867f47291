// Shrink to fit: compacting the current screen to the data it holds (see shrink_fit.cpp).
// sm_shrink_to_fit is declared with the other window tools in vnt/sm_mouse.h.
#pragma once

#include "vnt/sm_mouse.h"
