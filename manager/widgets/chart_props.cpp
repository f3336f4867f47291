// Chart property dispatch: the record test here, the items and their values with the chart
// record (chart_items.cpp), whose handlers fill the slot unless another set is installed.
#include "manager/widgets/chart_props.h"

#include "vnt/sm_chart.h"

#include "property/core/pr_request.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"

namespace {

ChartPropHandler chart_get = sm_chart_prop_get;
ChartPropHandler chart_set = sm_chart_prop_set;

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
