// Display texts of screen files older than 1536, which kept a screen's text as plain lines
// drawn over its fields and display texts.
#pragma once

struct SmScreen;

// Draws length bytes of text at row and column of the screen: a character over a field's
// element becomes that element's data, one over a display text replaces that character of
// it, and the runs over neither become display texts (blanks at their ends left out). Text
// past the screen's last column is dropped. 0, or -5 when memory runs out.
int screen_text_draw_old(SmScreen *screen, int row, int column, unsigned attribute,
                         const char *text, int length);
