// Drawing charts through the chart library (chart_render.cpp) and the chart support's
// registration with start-up (chart_support.cpp).
#pragma once

#include <string>
#include <vector>

struct SmArea;

// The library code of a stored value, -1 when it has none.
int sm_chart_lib_code(int stored);
// The fill pattern of pie segment i (from 0) of count segments.
int sm_chart_segment_pattern(int segment, int count);
// The numbers 1 to n each followed by a blank.
const char *sm_chart_default_x_labels(int n);
// Words of a blank-separated list, 1 counted as 2.
int sm_chart_count_words(const std::string &list);
// A chart source read as a list with the wanted separator.
std::string sm_chart_source_text(const std::string &source, char separator);

// The chart drawn as text lines for a box interior of columns by rows (empty when charts are
// off); kept with the record until a setting or a source changes.
const std::vector<std::string> &sm_chart_text_lines(SmArea *area, int columns, int rows);

// Registers the chart support: the starter behind sm_ChartWarning and the start-up and
// shut-down callbacks. The chart library itself is installed by whoever links one.
void sm_chart_support_install();
// Back to a fresh process: stopped, no permanent failure, the library unloaded (tests).
void sm_chart_lib_reset();
