// The settings record of a grid area as screen files keep it: edit 93, 26 bytes (the screen
// manager's grid fills it, manager/grid/grid.h; screen files read and write it).
#pragma once

enum : int {
    GRID_SETTINGS_EDIT = 93,
    GRID_SETTINGS_SIZE = 26,
};
