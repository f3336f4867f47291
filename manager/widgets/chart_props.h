// The chart properties of a chart box: answered by the chart support on the chart's record
// (extension 15) once a chart library is installed. Without one, a chart box answers the
// property error for every chart property and a box without a chart record the object-type
// error.
#pragma once

struct PropRequest;
typedef int (*ChartPropHandler)(PropRequest *request);

int chart_prop_get(PropRequest *request);
int chart_prop_set(PropRequest *request);
// Installed by the chart support when a chart library is present (null, null removes it).
void sm_chart_prop_handlers_install(ChartPropHandler get, ChartPropHandler set);
