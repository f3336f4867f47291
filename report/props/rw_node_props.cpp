// Which report property applies to which object, and the properties of report-structure nodes.
// A node property's descriptor carries the attribute code it reads and writes; the getter and
// setter add what the codes cannot say: the name and class of a node, one_per_page on a group
// (the group's own bit), one_detail_footer stored inverted, and a new detail_type dropping the
// source text of the previous one.
#include "report/props/rw_props.h"

#include <cstring>

#include "report/nodes/rw_node.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rw.h"

namespace {

constexpr RwAttrCode kGroupOnePerPage = rw_attr(RW_NODE_GROUP, RW_ATTR_FLAG, 0);
constexpr RwAttrCode kGroupFooterOff = rw_attr(RW_NODE_GROUP, RW_ATTR_FLAG, 8);
constexpr int kFirstLineMax = 255;

// Reads of a node text for display get its first line only, in this buffer.
char *first_line_buffer;

bool action_applies(const RwNode *node, int prop)
{
    const int type = rw_node_get_int(node, RW_ATTR_ACTION_TYPE);
    switch (prop) {
    case PR_RW_ACTION_STRING: return type != RW_ACTION_END_PAGE;
    case PR_RW_INDENT: return type == RW_ACTION_PRINT || type == RW_ACTION_SUBREPORT;
    case PR_RW_REPORT_RESERVE_LINES:
    case PR_RW_REPORT_KEEP_ON_PAGE:
    case PR_RW_REPORT_USE_CALLER_GROUPS:
    case PR_RW_REPORT_USE_CALLER_LAYOUT: return type == RW_ACTION_SUBREPORT;
    case PR_RW_AREA_JUSTIFICATION:
    case PR_RW_AREA_SHRINK:
    case PR_RW_AREA_KEEP_ON_PAGE: return type == RW_ACTION_PRINT;
    default: return true;
    }
}

bool detail_applies(const RwNode *node, int prop)
{
    const bool detail = rw_node_get_int(node, RW_ATTR_DETAIL_VARIANT) == RW_DETAIL_VARIANT_DETAIL;
    const int source = rw_node_get_int(node, RW_ATTR_DETAIL_TYPE);
    switch (prop) {
    case PR_RW_DETAIL_BUNDLE: return detail && source == RW_SOURCE_RECEIVE;
    case PR_RW_SQL_STATEMENT:
    case PR_RW_PRE_BREAK_CALL:
    case PR_RW_ONE_PER_PAGE: return detail;
    case PR_RW_USE_DEFAULT_CURSOR: return detail && source == RW_SOURCE_SQL;
    default: return true;
    }
}

bool placement_applies(void *object, int prop)
{
    RwPlacement placement;
    rw_placement_read(object, &placement);
    const int role = placement.role;
    switch (prop) {
    case PR_RW_VALUE_SOURCE: return role != PV_RW_NORMAL && role != PV_RW_PAGE_NUMBER;
    case PR_RW_CONTEXT: return role != PV_RW_PAGE_NUMBER;
    case PR_RW_INITIALIZE_IN:
    case PR_RW_UPDATE_IN: return role == PV_RW_HISTORY || role == PV_RW_TOTAL;
    default: return true;
    }
}

// The code a descriptor names for this node: one_per_page of a group is the group's bit 0.
RwAttrCode code_for(const RwNode *node, const PropRequest *request)
{
    if (request->prop == PR_RW_ONE_PER_PAGE && node->node_kind == RW_NODE_GROUP)
        return kGroupOnePerPage;
    return request->desc ? request->desc->param : 0;
}

// The first line of a text, cut to 255 characters; the whole text when the buffer cannot be had.
const char *first_line(const char *text)
{
    const char *line_end = std::strpbrk(text, "\r\n");
    if (!line_end)
        return text;
    if (!first_line_buffer) {
        first_line_buffer = static_cast<char *>(sm_fmalloc(kFirstLineMax + 1));
        if (!first_line_buffer)
            return text;
    }
    std::size_t length = static_cast<std::size_t>(line_end - text);
    if (length > kFirstLineMax)
        length = kFirstLineMax;
    std::memcpy(first_line_buffer, text, length);
    first_line_buffer[length] = '\0';
    return first_line_buffer;
}

} // namespace

int rw_prop_applies(void *object, int prop)
{
    if (!object)
        return 0;
    if (obj_kind(object) != SM_OBJ_REPORT)
        return placement_applies(object, prop) ? 1 : 0;
    const auto *node = static_cast<const RwNode *>(object);
    switch (node->node_kind) {
    case RW_NODE_ACTION: return action_applies(node, prop) ? 1 : 0;
    case RW_NODE_DETAIL: return detail_applies(node, prop) ? 1 : 0;
    default:
        if (prop == PR_RW_GROUP_CUSTOM_SPACE)
            return rw_node_get_int(node, kGroupFooterOff) ? 1 : 0;
        return 1;
    }
}

int rw_prop_get_node(PropRequest *request)
{
    auto *node = static_cast<RwNode *>(request->object);
    if (!node)
        return PR_E_OBJECT;
    if (request->prop == RW_PROP_NAME) {
        request->type = PR_TYPE_STR;
        request->sval = node->name ? node->name : "";
        return 0;
    }
    if (request->prop == RW_PROP_WIDGET_TYPE) {
        if (request->flags & PR_REQ_SETTING)
            return PR_E_NO_SET;
        request->type = PR_TYPE_INT;
        request->ival = rw_node_class(node);
        return 0;
    }
    if (!rw_prop_applies(node, request->prop))
        return PR_E_PROP;
    const RwAttrCode code = code_for(node, request);
    if (rw_attr_kind(code) != node->node_kind)
        return PR_E_OBJ_TYPE;
    switch (rw_attr_storage(code)) {
    case RW_ATTR_INT:
        request->type = PR_TYPE_INT;
        request->ival = rw_node_get_int(node, code);
        return 0;
    case RW_ATTR_FLAG:
        request->type = PR_TYPE_FLAG;
        request->ival = rw_node_get_int(node, code);
        if (request->prop == PR_RW_ONE_DETAIL_FOOTER)
            request->ival = !request->ival;
        return 0;
    case RW_ATTR_STRING: {
        const char *text = rw_node_get_str(node, code);
        request->type = PR_TYPE_STR;
        request->sval = text ? text : "";
        // An interactive read that is not the read before a write shows one line.
        if ((request->flags & (PR_REQ_INTERACTIVE | PR_REQ_SETTING)) == PR_REQ_INTERACTIVE)
            request->sval = first_line(request->sval);
        return 0;
    }
    default: return PR_E_PROP;
    }
}

int rw_prop_set_node(PropRequest *request)
{
    auto *node = static_cast<RwNode *>(request->object);
    if (!node)
        return PR_E_OBJECT;
    if (request->prop == RW_PROP_NAME) {
        if (!(request->flags & PR_REQ_INTERACTIVE))
            return PR_E_NO_SET;
        return rw_node_set_name(node, request->sval) == 0 ? 0 : PR_E_ERROR;
    }
    if (request->prop == RW_PROP_WIDGET_TYPE)
        return PR_E_NO_SET;
    const RwAttrCode code = code_for(node, request);
    if (rw_attr_kind(code) != node->node_kind)
        return PR_E_OBJ_TYPE;
    const int storage = rw_attr_storage(code);
    const bool integer = request->type == PR_TYPE_INT || request->type == PR_TYPE_FLAG || request->type == PR_TYPE_UINT;
    if ((storage == RW_ATTR_INT || storage == RW_ATTR_FLAG) && integer) {
        int value = request->ival;
        if (request->prop == PR_RW_ONE_DETAIL_FOOTER)
            value = !value;
        // A new source kind drops the statement, cursor or root of the previous one.
        if (request->prop == PR_RW_DETAIL_TYPE)
            rw_node_set_str(node, RW_ATTR_DETAIL_SOURCE, nullptr);
        return rw_node_set_int(node, code, value) == 0 ? 0 : PR_E_ERROR;
    }
    if (storage == RW_ATTR_STRING && request->type == PR_TYPE_STR)
        return rw_node_set_str(node, code, request->sval) == 0 ? 0 : PR_E_ERROR;
    return PR_E_PROP_VAL;
}
