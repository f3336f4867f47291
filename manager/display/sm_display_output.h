// Character output to the terminal for callers that write characters themselves (the refresh
// writes whole spans instead): one character through the I/O hook, a character through the
// installed character-output function, and one display cell at a line and column with its
// attribute, character set and translation, the tracked cursor following it. While screen mode
// is left every one of them is silent, so nothing is drawn over a program that has the terminal.
#pragma once

extern "C" {

// Writes the character (I/O hook code 2).
void sm_put_char(int c);
// Writes each character of the text (null writes nothing).
void sm_put_string(const char *text);
// Hands the character to the installed character-output function (called with -1 and its
// address); writes it with sm_put_char when there is none or the function answers 0.
void sm_put_char_hooked(int c);
// Writes one cell: moves the cursor there when it is elsewhere, sets the attribute and the
// character set, writes the translated character and advances the tracked cursor (wrapping at
// the right margin when the terminal does, else forgetting where the cursor is).
void sm_cell_put(int c, int line, int column, unsigned attribute);

} // extern "C"

// Output suspended: set when screen mode is left, cleared when it is taken again.
bool sm_output_suspended();
void sm_output_suspend(bool on);

// Cells a graphics terminal draws itself: a marked cell is not written over by sm_cell_put
// when the terminal asks for that (graphics flag 0x1). A clear of the terminal unmarks the
// cleared lines.
void sm_graphics_cell_mark(int line, int column, bool on);
bool sm_graphics_cell_marked(int line, int column);
void sm_graphics_cells_clear(int lines, int columns);
