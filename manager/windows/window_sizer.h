// The keyboard and mouse window sizer of character mode: the user moves a window, changes its
// size or scrolls its screen inside the viewport, with four corner markers (and a fifth at the
// point being moved) showing the rectangle being edited. The mouse support drags a window's
// border through the same machine. With a presentation driver the window system does this
// itself and the sizer refuses to start.
#pragma once

#include "vnt/sm_mouse.h" // sm_winsize: the sizer in move mode with keys from sm_getkey

// Modes of the sizer.
enum : int {
    WSZ_MOVE = 0,
    WSZ_RESIZE = 1,
    WSZ_OFFSET = 2,
    WSZ_OFFSET_COLUMNS = 3, // horizontal offset only (the bottom border dragged)
    WSZ_OFFSET_ROWS = 4,    // vertical offset only (the right border dragged)
};


// The sizer itself: mode, whether the mouse drags, and a key list {n, k1 .. kn} (the next key is
// kn while n is not 0; then keys come from sm_getkey), null for none.
int sm_wsz_run(int mode, int drag, int *keys);
// One editing step on the rectangle, repeated count times; 0, or -1 when the key does not
// apply (the bell has rung).
int sm_wsz_step(int key, int mode, int count);

// The edited rectangle, one group of {first, last, origin, display maximum, screen maximum}
// for the rows and one for the columns (display rows and columns), as the sizer left it.
struct WszGroup {
    int first, last, origin, display_max, screen_max;
};
struct WszRectangle {
    WszGroup rows, columns;
};
WszRectangle sm_wsz_rectangle();
// Sets the rectangle (tests of sm_wsz_step).
void sm_wsz_rectangle_set(const WszRectangle &rectangle);
// Whether the sizer runs now.
bool sm_wsz_running();
