// Chart property dispatch: the record test here, the property table and values with the chart
// support that installs its handlers when a chart library is linked.
#include "manager/widgets/chart_props.h"

#include "property/core/pr_request.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"

namespace {

ChartPropHandler chart_get;
ChartPropHandler chart_set;

bool has_chart(PropRequest *request)
{
    return request->object && ext_find(obj_head(request->object)->ext, EXT_CHART) != nullptr;
}

} // namespace

int chart_prop_get(PropRequest *request)
{
    if (!has_chart(request))
        return PR_E_OBJ_TYPE;
    return chart_get ? chart_get(request) : PR_E_PROP;
}

int chart_prop_set(PropRequest *request)
{
    if (!has_chart(request))
        return PR_E_OBJ_TYPE;
    return chart_set ? chart_set(request) : PR_E_PROP;
}

void sm_chart_prop_handlers_install(ChartPropHandler get, ChartPropHandler set)
{
    chart_get = get;
    chart_set = set;
}
