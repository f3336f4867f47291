// Chart property dispatch: the record test here, the items and their values with the chart
// record (the screen manager's chart_items.cpp), whose handlers it installs at start-up.
#include "property/handlers/chart_props.h"

#include "property/core/pr_request.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"

namespace {

ChartPropHandler installed_chart_get = nullptr;
ChartPropHandler installed_chart_set = nullptr;

bool has_chart_record(PropRequest *request)
{
    return request->object && ext_find(obj_head(request->object)->ext, EXT_CHART) != nullptr;
}

} // namespace

int chart_prop_get(PropRequest *request)
{
    if (!has_chart_record(request))
        return PR_E_OBJ_TYPE;
    return installed_chart_get ? installed_chart_get(request) : PR_E_PROP;
}

int chart_prop_set(PropRequest *request)
{
    if (!has_chart_record(request))
        return PR_E_OBJ_TYPE;
    return installed_chart_set ? installed_chart_set(request) : PR_E_PROP;
}

void sm_chart_prop_handlers_install(ChartPropHandler get, ChartPropHandler set)
{
    installed_chart_get = get;
    installed_chart_set = set;
}
