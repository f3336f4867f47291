// The chart library as a module of numbered entry points. A chart library is loaded like a
// DLL imported by ordinal: the loader answers a table whose slot n holds the operation of
// ordinal n (null where the library has none), so any library that fills the same slots can
// take the place of the one linked into this build. Every operation takes its arguments as a
// list of tagged values and answers a status, negative on failure.
#pragma once

#include <stdint.h>

enum ChartArgKind : int {
    CHART_ARG_INT = 0,
    CHART_ARG_REAL = 1,   // single precision where the library takes floats
    CHART_ARG_TEXT = 2,
    CHART_ARG_OUT_INT = 3, // the library writes an int through `out`
    CHART_ARG_RECORD = 4,  // `record` points to a record the call names (a device record)
};

struct ChartArg {
    int kind;
    long number;
    double real;
    const char *text;
    int *out;
    void *record = nullptr;
};

// The device record of the window device (the library's "WinDevice" with an empty name): the
// kind (2, a window device context) and the context drawn into and the one measured in, both
// device-context handles, so pointer-sized.
constexpr intptr_t kChartDeviceWindowDc = 2;
struct ChartWindowDevice {
    intptr_t kind;
    void *draw_dc;
    void *measure_dc;
};

// tag names the call for the call log; a library loaded from outside would not see it.
typedef int (*ChartLibProc)(const char *tag, const ChartArg *args, int count);

constexpr int kChartLibOrdinals = 256;
struct ChartLibModule {
    ChartLibProc procs[kChartLibOrdinals];
};

typedef const ChartLibModule *(*ChartLibLoad)(void);
typedef void (*ChartLibUnload)(void);

// The build's chart library registers its loader at start-up; without one no library loads.
void chart_lib_loader_install(ChartLibLoad load, ChartLibUnload unload);
// The loaded module (loading it on first use), null when there is none.
const ChartLibModule *chart_lib_module(void);
// Unloads the module; the next chart_lib_module loads it again.
void chart_lib_unload(void);

// The chart support fills this slot with its starter; sm_ChartWarning calls it.
typedef int (*ChartStarter)(int mode);
void chart_starter_install(ChartStarter starter);
