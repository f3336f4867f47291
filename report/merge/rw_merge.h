// report/merge/ owns what a report open does to the objects of report screens: merging an
// included report screen below the including one (rw_merge_include.cpp), taking out an empty
// first line and column and snapping pixel positions onto whole lines (rw_normalize.cpp), and
// the geometry attributes of objects that both read and write (rw_geom.cpp).
#pragma once

#include "screen/objects/sm_screen.h"

// Whether a window system lays the screens out in pixels (its presentation control hook is
// installed); otherwise screens are character grids and keep no pixel geometry.
bool rw_pixel_screens();

// A decimal number as presentation flags keep it ("." as its point whatever the locale, blanks
// before it): false when the text holds none; *end (when given) is set past it.
bool rw_parse_real(const char *text, double *value, const char **end);

// Presentation attributes of object geometry (real numbers in grid units, integers in pixels).
enum RwGeom : int {
    RW_GEOM_GUI_HEIGHT = 13, // a screen's height in lines
    RW_GEOM_START_COLUMN = 15,
    RW_GEOM_START_ROW = 16,
    RW_GEOM_END_ROW = 37,
    RW_GEOM_END_COLUMN = 38,
    RW_GEOM_WIDTH = 39,
    RW_GEOM_HEIGHT = 40,
    RW_GEOM_LEFT = 41,
    RW_GEOM_TOP = 42,
    RW_GEOM_GAP = 43,        // between the occurrences of an array
    RW_GEOM_CELL_WIDTH = 44, // a screen's grid cell
    RW_GEOM_CELL_HEIGHT = 45,
    RW_GEOM_BOTTOM = 46,
    RW_GEOM_RIGHT = 47,
};

// Write an attribute ("%.2f" or "%d"); a negative value, or any value on a character screen,
// deletes it.
void rw_geom_set_real(void *object, int attribute, double value);
void rw_geom_set_int(void *object, int attribute, int value);
// Add to an attribute that is present and not negative.
void rw_geom_add_real(void *object, int attribute, double delta);
void rw_geom_add_int(void *object, int attribute, int delta);
// Read; -1 when absent or on a character screen.
int rw_geom_get_int(void *object, int attribute);
double rw_geom_get_real(void *object, int attribute);
// The pixel attribute a screen drawn for a window system stores, read whether or not a window
// system runs here; -1 when absent.
int rw_geom_stored_int(void *object, int attribute);

// Results of rw_merge_include.
enum : int {
    RW_MERGE_OK = 0,
    RW_MERGE_NO_MEMORY = -1,
    RW_MERGE_TOO_LONG = -2, // report-writer message 84
    RW_MERGE_AREA = -3,
    RW_MERGE_WIDGET = -4,
    RW_MERGE_NO_NAME = -5,
};
// Appends the included screen below the target: a copy of the target's first layout area as a
// separator, then the included screen's boxes and areas, widgets, display texts, screen
// procedures and report-structure records. Widgets that arrive without the name their source
// bears (the target has it) are named "name.N". With convert_counters, counters become copies
// of the counter they came from ("screen!name" or "screen!@field_num(N)"). Nothing is shown
// meanwhile and the report writer hears nothing of the copies.
int rw_merge_include(SmScreen *target, SmScreen *included, int convert_counters);

// Removes an empty first line and first column of a report screen whose screen record asks for
// it (the request is then cleared); nothing while the screen editor runs.
void rw_screen_normalize(SmScreen *screen);
// Moves the vertical positions of a pixel-laid-out screen's objects onto whole lines.
void rw_snap_positions(SmScreen *screen);
