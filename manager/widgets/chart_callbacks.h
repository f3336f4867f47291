// The chart library's part in start-up and shut-down, registered by the chart support when a
// chart library is linked: its clean-up at process exit, its defaults at start-up and its
// shut-down. Without a registration charts are unavailable and nothing is called.
#pragma once

struct SmChartCallbacks {
    void (*exit_cleanup)(void);
    void (*defaults_init)(void);
    int (*shutdown)(void);
};

// The record is copied; null removes the registration.
void sm_chart_callbacks_register(const SmChartCallbacks *callbacks);
const SmChartCallbacks &sm_chart_callbacks();
