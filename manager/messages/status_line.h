// The status text line: one display line of text with a display attribute per column.
#pragma once

#define SM_STATLINE_SIZE 256 // columns kept; the display uses the first display-width ones

// The number of columns shown: the display width, at most SM_STATLINE_SIZE - 1.
int sm_statline_width(void);
// The line, always SM_STATLINE_SIZE - 1 characters, blank-padded and NUL-terminated.
const char *sm_statline_line(void);
// Replaces the text: cut to the display width and padded with blanks. Null blanks the line.
void sm_statline_set_text(const char *text);
// The display attribute of each column (SM_STATLINE_SIZE entries), changed in place.
unsigned int *sm_statline_attrs(void);
// Redraws the message line from its sources (sm_msgline.h): a changed status text shows.
extern "C" void sm_statline_refresh(void);
// 1 once after the text was replaced, then 0 until it is replaced again.
int sm_statline_take_redraw(void);
// Blank text, attribute 7 in every column, no pending redraw (start-up, display resize).
void sm_statline_reset(void);
