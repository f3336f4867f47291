// The window device and metafiles exist on Windows only: here the library has neither.
#include "platform/chartlib/chartlib_canvas.h"

int chartlib_window_draw(const ChartModel &, const ChartWindowDevice &) { return -1; }

int chartlib_metafile(const ChartModel &, const std::string &, int, int) { return -1; }
