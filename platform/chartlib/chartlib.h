// A chart library of our own, standing in for the outside one the chart support is written
// against. It fills the ordinal table of foundation/os/chart_library.h, logs every call (tag,
// ordinal, arguments) so tests read the sequence a chart was drawn with, keeps a model of the
// chart (type, data, colours, titles, legend, axes, pie settings) and draws it as text in
// character cells, as a PPM or GIF picture, as Encapsulated PostScript ("eps", for reports
// printed in PostScript), as the web output's GIF image (the image export ordinals 175-180),
// and on Windows into a window device's context ("WinDevice" with an empty name and a
// ChartWindowDevice record) or an enhanced metafile (ordinal 166), the pictures through one
// canvas (chartlib_canvas.h). Its own driver "daveveraR" saves the model as text that
// "Open" reads back. "Begin" needs the "grafcap" file in the directory $IPT names.
#pragma once

#include "foundation/os/chart_library.h"

#include <string>
#include <vector>

// The table, and the loader pair chart_lib_loader_install takes.
const ChartLibModule *chartlib_module();
void chartlib_unload();
// Installs the loader (the build's start-up does this).
void chartlib_install();

// The call log, one line per call: tag, ordinal, then the arguments (texts quoted).
const std::vector<std::string> &chartlib_log();
std::string chartlib_log_text(); // lines joined with "\n" after each
void chartlib_log_clear();

// The current model drawn as text (rows of the given width), as chartlib's "txt" device draws.
std::string chartlib_draw_text(int width, int height);
