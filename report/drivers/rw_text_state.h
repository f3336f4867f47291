// The text driver's private state and its one write step (rw_text_write.cpp), shared by the
// driver's operations (rw_text_driver.cpp).
#pragma once

#include <cstdio>

#include "report/drivers/rw_driver.h"

struct RwTextState {
    std::FILE *stream;  // null when an output filter takes the output
    char *spool_file;   // the temporary file of a spool destination (owned)
    char *buffer;       // the device's line buffer
    const char *filter; // the output filter function's name (the device's)
    int buffer_size;
    int buffered;
    int row;          // twips: the vertical position of the line being written
    int column;       // twips: the position on that line
    int left_columns; // the left margin in columns, set at every page start
    int pages;        // pages begun, continued across devices sharing one stream
    RwTextState *parent; // the state whose stream this one shares, or null
    // An appending run that starts a new page on a file whose last page a run before it left
    // open (its end is never written: see rw_text_driver.cpp) first ends that page: the lines
    // it holds (since the file's last form feed). -1 when none.
    long open_page_lines;
};

// Output filter codes.
enum : int {
    RW_FILTER_OPEN = 1,
    RW_FILTER_CLOSE = 2,
    RW_FILTER_LINE = 3,
};

// Writes length bytes of text (nothing for null or a text starting with NUL): through the line
// buffer when there is one (flushed first when the piece would fill it, at once with flush), else
// straight to the stream. 0, or 1 when a write or the filter failed.
int rw_text_write(RwTextState *state, const char *text, int length, int flush);
// Hands the buffered text on: to the filter when one is named (answer 0: the driver writes it, 1:
// the filter took it, anything else fails), else to the stream. 0, or 1 on failure.
int rw_text_flush(RwTextState *state);
// Bytes straight to the stream (nothing without one): 0, or 1 for a short write.
int rw_text_put(RwTextState *state, const char *bytes, int length);
