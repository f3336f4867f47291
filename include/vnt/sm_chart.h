/* Charts: a chart box keeps its settings in a chart record (extension 15 of the box), read from
 * and written to the chart block of the screen file, and is drawn through the chart library. */
#ifndef VNT_SM_CHART_H
#define VNT_SM_CHART_H

#ifdef __cplusplus
extern "C" {
#endif

struct SmArea;
struct PropRequest;

/* Starting and stopping the library: 1 start, 0 stop, 2 stop for good; the resulting state
 * (1 started, 0 not). Without chart support in the build: 0. */
int sm_ChartWarning(int mode);
/* Prints "sm_ChartWarning: chart <operation> failed: status" when status is negative; answers
 * the status. */
int sm_chart_check(int status, const char *operation);

/* Called by the widget name setter with 2, 1 and the renamed widget; set at the first start. */
typedef int (*SmChartRenameHook)(int code, int argument, void *data);
extern SmChartRenameHook sm_chart_rename_hook;

/* The record. sm_chart_new makes it from the chart block (null or short: nothing read), fill
 * non-zero filling defaults; 0, or -1 when memory runs out. sm_chart_serialize answers the
 * block (free with sm_ffree) and its length, null without a record. */
int sm_chart_new(struct SmArea *area, const unsigned char *block, int length, int fill);
unsigned char *sm_chart_serialize(struct SmArea *area, int *length);
int sm_chart_copy(struct SmArea *from, struct SmArea *to);
void sm_chart_free(struct SmArea *area);
int sm_chart_max_data_sets(void);
int sm_chart_data_set_count(struct SmArea *area);
int sm_chart_fill_defaults_area(struct SmArea *area, int force);

/* The chart properties of the property interface. */
int sm_chart_prop_get(struct PropRequest *request);
int sm_chart_prop_set(struct PropRequest *request);

/* Drawing. sm_chart_render: -7 when the library is not started, else 0. */
int sm_chart_render(struct SmArea *area);
/* Draws into target: driver "daveveraR" saves the chart file, any other driver is the output
 * device ("txt", "ppm"). -2 not a chart, -3 a library call failed, else 0. */
int sm_chart_render_to(struct SmArea *area, const char *target, const char *driver);
/* The area shows the chart file instead of its own settings; -2 not a chart, -14 bad driver. */
int sm_chart_attach_file(struct SmArea *area, const char *file, const char *driver);
/* Draws a saved chart file on a device into target. */
int sm_chart_draw_file(const char *file, const char *driver, const char *target,
                       const char *device);
/* Asks the display to redraw every chart whose sources name the object (any: also those whose
 * sources name nothing). */
void sm_chart_redraw_sources(void *object, int any);
int sm_chart_lib_state(void);
int sm_chart_hook(int code, int argument, void *data);
void sm_chart_lib_shutdown(void);

/* The same under the names other modules know. */
int sm_chart_prepare(struct SmArea *area);
int sm_chart_active(void);
void sm_chart_find(void *object, int any);
int sm_chart_dump(struct SmArea *area, const char *target, const char *driver);
int sm_chart_convert(const char *file, const char *driver, const char *target,
                     const char *device);
int sm_chart_load_dump(struct SmArea *area, const char *file, const char *driver);

#ifdef __cplusplus
}
#endif

#endif
