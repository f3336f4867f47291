// Row validation of grids and the grid events (the grid widget's events live in
// manager/grid/grid_events.h). While a grid validates a row, field validation of its columns
// passes at once, so that the row function may read and write the row's cells without
// validating them again.
#pragma once

#include "manager/grid/grid_events.h"
