// What the window system's splitter windows need to know of a presented splitter frame, without
// reaching into the screen model themselves: its rows and columns, the outer frame whose pane
// holds a nested one, the sizes stored on the frame (rows under key 117, columns under 118, one
// record per row or column in order) read as pixels and written back in grid cells, the frame
// of a screen shown in a pane, and the hit record of a position test.
#pragma once

#include <cstdint>

struct PiSplit;
struct PiForm;

// The hit record of the position test: two corners of an object's rectangle, each placed in a
// row and column and given inside its pane in grid cells. Pointer-sized where it holds records.
struct PiSplitHit {
    void *splitter;   // the splitter frame (may be null)
    void *object;     // an object whose chain carries a rectangle (extension 23) and names its screen
    std::int32_t row1;
    float y1;
    std::int32_t col1;
    float x1;
    std::int32_t row2;
    float y2;
    std::int32_t col2;
    float x2;
};

// Extension on an object: its rectangle in pixels of the outermost form window.
constexpr int PI_EXT_PIXEL_RECT = 23;

// Rows and columns of the frame; false without a frame.
bool pi_split_shape(PiSplit *split, int *rows, int *cols);
// For a nested frame: the record of the frame whose pane holds it, and that pane's index (row
// after row); null for a top-level frame or one whose outer frame is not presented.
PiSplit *pi_split_outer(PiSplit *split, int *cell_index);
// The stored size of row or column `index` (vertical: a row) in pixels on the frame's form: a
// plain number counts grid cells (rounded, at most 0x7FFF); -1 when none is stored or it cannot
// be converted.
std::int32_t pi_split_stored_pixels(PiSplit *split, int vertical, int index);
// Writes `pixels` over the cell size as "%.2f" for that row or column: 0, or -1.
int pi_split_store_pixels(PiSplit *split, int vertical, int index, std::int32_t pixels);
// The frame's form and its cell size (1 by 1 when the form has none yet).
PiForm *pi_split_form(PiSplit *split, int *cell_width, int *cell_height);
// The presented frame whose pane shows a screen, and the pane's index; null when the screen is
// in no pane or that frame is not presented.
PiSplit *pi_split_holding_screen(void *screen, int *cell_index);
// The record of the first presented frame of a form's screen; null when none.
PiSplit *pi_split_first_of_form(void *form);
// The presented frame a hit record names (null when none or not presented).
PiSplit *pi_split_of_hit(const PiSplitHit *hit);
// The rectangle (x1, y1, x2, y2) of the hit record's object and the form of its screen: false
// when the object carries none or its screen has no form.
bool pi_split_hit_rect(const PiSplitHit *hit, std::int32_t rect[4], PiForm **form);
// Registers the frame's form for the placing category of the next synchronisation.
void pi_split_form_placed(PiSplit *split);
