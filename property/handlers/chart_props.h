// The chart properties of a chart box, answered on the chart's record (extension 15) by the
// handlers the screen manager's charts install at start-up (sm_chart_prop_get/_set); a box
// without a chart record answers the object-type error.
#pragma once

struct PropRequest;
typedef int (*ChartPropHandler)(PropRequest *request);

int chart_prop_get(PropRequest *request);
int chart_prop_set(PropRequest *request);
// Replaces the handlers (null, null: every chart property answers the property error).
void sm_chart_prop_handlers_install(ChartPropHandler get, ChartPropHandler set);
