/* The chart library as the rest of the runtime sees it: whether it can be used, and the check
 * that reports a failed chart-library call on the error output. */
#ifndef VNT_SM_CHART_H
#define VNT_SM_CHART_H

#ifdef __cplusplus
extern "C" {
#endif

/* With 1: non-zero when the chart library can be used. */
int sm_ChartWarning(int query);
/* Prints "sm_ChartWarning: chart <operation> failed: status" when status is negative; answers
 * the status. */
int sm_chart_check(int status, const char *operation);

#ifdef __cplusplus
}
#endif

#endif
