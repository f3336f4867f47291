// report/source/ owns the report lines of screen sources (docs/screen-source.md): a report
// screen's structure printed as readable lines under the screen (rw_source_print.cpp) and built
// back from them (rw_source_build.cpp), and each widget's or display text's placement line.
// The screen source code reaches them through the writer's control hook (requests 43 and 44);
// the bytes stored come only from the tree's own writer and the placement record's.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The lines of a report screen's structure (for a screen), or the placement line of a widget or
// display text, each ended by a new-line; false when the object has none or its records would
// not be built back byte for byte from the lines (they then print as they are).
bool rw_source_print(void *object, std::string &out);
// Builds a screen's structure from its lines, or a widget's or display text's placement from
// its line: true, or false with the errors, each "line N: ...".
bool rw_source_build(void *object, const std::vector<std::pair<int, std::string>> &lines,
                     std::vector<std::string> &errors);
// What the tools need of the report writer to compile and print report screens: its control
// hook (report screens are files of kind 13, their lines are its own) and the free function of
// its screen records. The writer's library is not opened.
void rw_source_install();
// The control hook's requests 43 (print) and 44 (build) on their record (vnt/rw_hooks.h).
int rw_source_request(int request, void *data);
