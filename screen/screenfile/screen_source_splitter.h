// Splitter records in screen sources: a screen file keeps each splitter frame (its rows and
// columns, then its edits: name, row heights, column widths) and each of its panes (row and
// column, then the pane's edits: the form or nested frame it shows) as records of type 41. The
// source compiler makes those records from `splitter` and `pane` lines and keeps them with the
// screen; the printer turns them back into lines.
#pragma once

#include <string>
#include <vector>

enum { SPLIT_RECORD_PANE = 1, SPLIT_RECORD_FRAME = 2 };

// The whole record (header and body) of a frame (places: rows, columns) or of a pane (places:
// row, column) with its edit run (terminator included); empty when it cannot be made.
std::vector<unsigned char> screen_source_splitter_record(int subtype, int first, int second,
                                                         const unsigned char *run, long run_length);
// The parts of a kept record when it is a well-formed splitter record; false otherwise. The
// run points into bytes and holds its terminator.
bool screen_source_splitter_parts(const unsigned char *bytes, long length, int *subtype, int *first,
                                  int *second, const unsigned char **run, long *run_length);
