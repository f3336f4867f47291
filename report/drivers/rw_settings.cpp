// Driver settings records: made, set and released by the driver they belong to, found by the
// name the record carries. The caller owns the record; the driver owns only what it hangs off it.
#include "report/drivers/rw_driver.h"

#include "vnt/sm_memory.h"

RwDriverSettings *rw_drv_settings_new(const char *driver)
{
    RwSettingsRequest request{nullptr};
    rw_drv_find(driver)(0, RW_OP_SETTINGS_NEW, &request);
    return request.settings;
}

void rw_drv_settings_set(RwDriverSettings *settings, int item, int value)
{
    if (!settings)
        return;
    RwSettingsItem record{settings, item, value};
    rw_drv_find(settings->name)(0, RW_OP_SETTINGS_SET, &record);
}

void rw_drv_settings_free(RwDriverSettings *settings)
{
    if (!settings)
        return;
    RwSettingsRequest request{settings};
    rw_drv_find(settings->name)(0, RW_OP_SETTINGS_FREE, &request);
    sm_ffree(settings->name);
    sm_ffree(settings);
}
