// Registration of the chart library's start-up and shut-down callbacks (see chart_callbacks.h).
#include "manager/widgets/chart_callbacks.h"

namespace {
SmChartCallbacks chart_callbacks;
} // namespace

void sm_chart_callbacks_register(const SmChartCallbacks *callbacks)
{
    chart_callbacks = callbacks ? *callbacks : SmChartCallbacks{};
}

const SmChartCallbacks &sm_chart_callbacks() { return chart_callbacks; }
