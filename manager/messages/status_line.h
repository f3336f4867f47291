// The status text line: the message line's image (sm_msgline.h) seen as one display line of
// text with a display attribute per column. What is set here is what the display shows.
#pragma once

#define SM_STATLINE_SIZE 256 // columns kept; the display uses the first display-width ones

// The number of columns shown: the display width, at most SM_STATLINE_SIZE - 1.
int sm_statline_width(void);
// The line, always SM_STATLINE_SIZE - 1 characters, blank-padded and NUL-terminated.
const char *sm_statline_line(void);
// Replaces the text: cut to the display width and padded with blanks, and shows the line. Null
// blanks the line.
void sm_statline_set_text(const char *text);
// The display attribute of each column (SM_STATLINE_SIZE entries), changed in place; after a
// change sm_statline_attrs_changed shows the line.
unsigned int *sm_statline_attrs(void);
void sm_statline_attrs_changed(void);
// Redraws the message line from its sources (sm_msgline.h): a changed status text shows.
extern "C" void sm_statline_refresh(void);
// 1 once after the text or the attributes were replaced, then 0 until they are again.
int sm_statline_take_redraw(void);
// Blank text, attribute 7 in every column, no pending redraw (start-up, display resize).
void sm_statline_reset(void);
