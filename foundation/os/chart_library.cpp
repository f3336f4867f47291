// Availability of the chart library and the report of its failed calls. No chart library is
// linked into this build, so it is never usable and chart images are refused by their callers.
#include "vnt/sm_chart.h"

#include <cstdio>

#include "foundation/messages/errout.h"

extern "C" int sm_ChartWarning(int query)
{
    (void)query;
    return 0;
}

extern "C" int sm_chart_check(int status, const char *operation)
{
    if (status < 0) {
        char text[300];
        std::snprintf(text, sizeof text, "sm_ChartWarning: chart <%s> failed: %d",
                      operation ? operation : "", status);
        sm_err_print(text, 1);
    }
    return status;
}
