// The chart library's slots in the base: the loader of the library module, the starter that
// sm_ChartWarning reaches, the rename callback the name setter calls, and the report of failed
// library calls. The chart support above fills them at start-up; until then charts are off.
#include "foundation/os/chart_library.h"

#include "vnt/sm_chart.h"

#include <cstdio>

#include "foundation/messages/errout.h"

extern "C" {
SmChartRenameHook sm_chart_rename_hook = nullptr;
}

namespace {

ChartLibLoad loader;
ChartLibUnload unloader;
const ChartLibModule *loaded;
ChartStarter starter;

} // namespace

void chart_lib_loader_install(ChartLibLoad load, ChartLibUnload unload)
{
    chart_lib_unload();
    loader = load;
    unloader = unload;
}

const ChartLibModule *chart_lib_module(void)
{
    if (!loaded && loader)
        loaded = loader();
    return loaded;
}

void chart_lib_unload(void)
{
    if (loaded && unloader)
        unloader();
    loaded = nullptr;
}

void chart_starter_install(ChartStarter chart_starter) { starter = chart_starter; }

extern "C" int sm_ChartWarning(int mode)
{
    return starter ? starter(mode) : 0;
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
