// The report property set: base 2048, 39 names (three groups of names share one id; the names
// "floating_foooter", with its three o, and "report_reserve_lines ", with its trailing blank,
// are matched exactly as written, as stored report screens and scripts spell them), and five
// class rows: the application, widgets, display texts, screens and report-structure nodes.
// Widget properties 2050 to 2054 and group property 2419 have no name: they are reached by id.
#include "report/props/rw_props.h"

#include "property/core/pr_index.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"
#include "report/nodes/rw_node.h"
#include "vnt/sm_rw.h"

namespace {

// Sorted by name in byte order, as the property system's name search needs.
const PropName kNames[] = {
    {"action_type", PR_RW_ACTION_TYPE},
    {"area", PR_RW_ACTION_STRING},
    {"area_justification", PR_RW_AREA_JUSTIFICATION},
    {"area_keep_on_page", PR_RW_AREA_KEEP_ON_PAGE},
    {"area_shrink", PR_RW_AREA_SHRINK},
    {"break_on", PR_RW_GROUP_FIELD},
    {"cursor_and_using", PR_RW_CURSOR_AND_USING},
    {"detail_bundle", PR_RW_DETAIL_BUNDLE},
    {"detail_root", PR_RW_DETAIL_ROOT},
    {"detail_type", PR_RW_DETAIL_TYPE},
    {"floating_foooter", PR_RW_FLOATING_FOOTER},
    {"function_call", PR_RW_ACTION_STRING},
    {"group_custom_space", PR_RW_GROUP_CUSTOM_SPACE},
    {"group_keep_on_page", PR_RW_GROUP_KEEP_ON_PAGE},
    {"group_repeat", PR_RW_GROUP_REPEAT},
    {"group_running_header", PR_RW_GROUP_RUNNING_HEADER},
    {"indent", PR_RW_INDENT},
    {"layout_columns", PR_RW_LAYOUT_COLUMNS},
    {"layout_feedlines", PR_RW_LAYOUT_FEEDLINES},
    {"layout_fixedlength", PR_RW_LAYOUT_FIXEDLENGTH},
    {"layout_leftmargin", PR_RW_LAYOUT_LEFTMARGIN},
    {"layout_lines", PR_RW_LAYOUT_LINES},
    {"layout_orientation", PR_RW_LAYOUT_ORIENTATION},
    {"merge_is_broken", PR_RW_MERGE_IS_BROKEN},
    {"old_miravel_compatible", PR_RW_OLD_MIRAVEL_COMPATIBLE},
    {"one_detail_footer", PR_RW_ONE_DETAIL_FOOTER},
    {"one_per_page", PR_RW_ONE_PER_PAGE},
    {"page_size", PR_RW_PAGE_SIZE},
    {"placement", PR_RW_PLACEMENT},
    {"poll_frequency", PR_RW_POLL_FREQUENCY},
    {"pre_break_call", PR_RW_PRE_BREAK_CALL},
    {"report_invocation", PR_RW_ACTION_STRING},
    {"report_keep_on_page", PR_RW_REPORT_KEEP_ON_PAGE},
    {"report_reserve_lines ", PR_RW_REPORT_RESERVE_LINES},
    {"report_use_caller_groups", PR_RW_REPORT_USE_CALLER_GROUPS},
    {"report_use_caller_layout", PR_RW_REPORT_USE_CALLER_LAYOUT},
    {"sql_statement", PR_RW_SQL_STATEMENT},
    {"use_default_cursor", PR_RW_USE_DEFAULT_CURSOR},
    {"view_full_page", PR_RW_VIEW_FULL_PAGE},
    {nullptr, 0},
};
// The closing null row is taken off, so 40 rows give a count of 39. It follows the table by itself
// when a name is added or removed.
constexpr int kNameCount = static_cast<int>(sizeof kNames / sizeof kNames[0]) - 1;

// Closes each descriptor table below. The class rows carry no row count, so the row with id 0 is
// what marks the end and has to stay last.
constexpr PropDescriptor kEnd{0, 0, 0, nullptr, nullptr};
// Widget types admitted (bit n: type n): fields, dynamic labels and single-line texts carry an
// alignment; only dynamic labels carry the rest of the placement.
constexpr unsigned kAlignedTypes = 0x7;
// A type n is tested as 1 << n: type 2 gives 4, which is in 0x7 but not in 0x2, so such a widget
// has a placement but no value, source, links or context.
constexpr unsigned kDynamicLabels = 0x2;

// Each of these has its own pair of handlers, so the attribute code stays 0. The values are
// process-wide, not kept in the application object.
const PropDescriptor kApplication[] = {
    {PR_RW_VIEW_FULL_PAGE, 0, 0, rw_prop_get_view_full_page, rw_prop_set_view_full_page},
    {PR_RW_POLL_FREQUENCY, 0, 0, rw_prop_get_poll_frequency, rw_prop_set_poll_frequency},
    {PR_RW_MERGE_IS_BROKEN, 0, 0, rw_prop_get_merge_is_broken, rw_prop_set_merge_is_broken},
    kEnd,
};

// One pair of handlers serves all six rows and tells them apart by the requested id. A new row
// here also needs a case in rw_prop_get_placement and an id between PR_RW_PLACEMENT and
// PR_RW_CONTEXT, or the setter refuses it. The setter also picks the string to replace by its
// distance from PR_RW_VALUE_SOURCE, so the three string ids must stay consecutive and in this
// order.
const PropDescriptor kWidget[] = {
    {PR_RW_PLACEMENT, 0, kAlignedTypes, rw_prop_get_placement, rw_prop_set_placement},
    {PR_RW_VALUE, 0, kDynamicLabels, rw_prop_get_placement, rw_prop_set_placement},
    {PR_RW_VALUE_SOURCE, 0, kDynamicLabels, rw_prop_get_placement, rw_prop_set_placement},
    {PR_RW_INITIALIZE_IN, 0, kDynamicLabels, rw_prop_get_placement, rw_prop_set_placement},
    {PR_RW_UPDATE_IN, 0, kDynamicLabels, rw_prop_get_placement, rw_prop_set_placement},
    {PR_RW_CONTEXT, 0, kDynamicLabels, rw_prop_get_placement, rw_prop_set_placement},
    kEnd,
};

// Only the alignment is offered, yet a write goes through the whole record: the stored role is
// kept, and strings that do not apply under that role are cleared.
const PropDescriptor kLabel[] = {
    {PR_RW_PLACEMENT, 0, 0, rw_prop_get_placement, rw_prop_set_placement},
    kEnd,
};

// Kept for each screen. Printing an area reads it too: when it is set, every line of the area
// takes a full share of 100 hundredths.
const PropDescriptor kScreen[] = {
    {PR_RW_OLD_MIRAVEL_COMPATIBLE, 0, 0, rw_prop_get_old_miravel_compatible, rw_prop_set_old_miravel_compatible},
    kEnd,
};

// Node properties: {id, attribute code}.
constexpr PropDescriptor node(int id, int kind, int storage, int index)
{
    // The handlers stay null because the class row's own getter and setter do the work from the
    // code. The node kind is packed into the code, and they answer PR_E_OBJ_TYPE when it differs
    // from the kind of the node at hand.
    return PropDescriptor{id, rw_attr(kind, storage, index), 0, nullptr, nullptr};
}
// The first two rows have code 0 because the handlers answer them before looking at a code.
// one_per_page is listed for details only; code_for swaps in the group's flag when the node is a
// group. The two keep_on_page rows of an action share flag 16, and the action type decides which
// one can be read. Flag 8 of a group also governs group_custom_space: setting one_detail_footer to
// 0 stores 1 there and makes the custom space readable, setting it to 1 stores 0 and a read gives
// PR_E_PROP.
const PropDescriptor kNode[] = {
    {RW_PROP_NAME, 0, 0, nullptr, nullptr},
    {RW_PROP_WIDGET_TYPE, 0, 0, nullptr, nullptr},
    node(PR_RW_DETAIL_BUNDLE, RW_NODE_DETAIL, RW_ATTR_STRING, 1),
    node(PR_RW_SQL_STATEMENT, RW_NODE_DETAIL, RW_ATTR_STRING, 0),
    node(PR_RW_DETAIL_TYPE, RW_NODE_DETAIL, RW_ATTR_INT, 1),
    node(PR_RW_ONE_PER_PAGE, RW_NODE_DETAIL, RW_ATTR_FLAG, 0),
    node(PR_RW_USE_DEFAULT_CURSOR, RW_NODE_DETAIL, RW_ATTR_FLAG, 1),
    node(PR_RW_PRE_BREAK_CALL, RW_NODE_DETAIL, RW_ATTR_STRING, 2),
    node(PR_RW_ACTION_TYPE, RW_NODE_ACTION, RW_ATTR_INT, 0),
    node(PR_RW_ACTION_STRING, RW_NODE_ACTION, RW_ATTR_STRING, 0),
    node(PR_RW_INDENT, RW_NODE_ACTION, RW_ATTR_STRING, 1),
    node(PR_RW_AREA_JUSTIFICATION, RW_NODE_ACTION, RW_ATTR_INT, 1),
    node(PR_RW_AREA_KEEP_ON_PAGE, RW_NODE_ACTION, RW_ATTR_FLAG, 16),
    node(PR_RW_AREA_SHRINK, RW_NODE_ACTION, RW_ATTR_FLAG, 11),
    node(PR_RW_REPORT_RESERVE_LINES, RW_NODE_ACTION, RW_ATTR_STRING, 2),
    node(PR_RW_REPORT_USE_CALLER_LAYOUT, RW_NODE_ACTION, RW_ATTR_FLAG, 13),
    node(PR_RW_REPORT_USE_CALLER_GROUPS, RW_NODE_ACTION, RW_ATTR_FLAG, 14),
    node(PR_RW_REPORT_KEEP_ON_PAGE, RW_NODE_ACTION, RW_ATTR_FLAG, 16),
    node(PR_RW_GROUP_FIELD, RW_NODE_GROUP, RW_ATTR_STRING, 0),
    node(PR_RW_GROUP_REPEAT, RW_NODE_GROUP, RW_ATTR_INT, 0),
    node(PR_RW_GROUP_RUNNING_HEADER, RW_NODE_GROUP, RW_ATTR_FLAG, 6),
    node(RW_PROP_GROUP_BIT7, RW_NODE_GROUP, RW_ATTR_FLAG, 7),
    node(PR_RW_GROUP_KEEP_ON_PAGE, RW_NODE_GROUP, RW_ATTR_FLAG, 5),
    node(PR_RW_ONE_DETAIL_FOOTER, RW_NODE_GROUP, RW_ATTR_FLAG, 8),
    node(PR_RW_GROUP_CUSTOM_SPACE, RW_NODE_GROUP, RW_ATTR_STRING, 1),
    node(PR_RW_LAYOUT_LINES, RW_NODE_FORMAT, RW_ATTR_STRING, 0),
    node(PR_RW_LAYOUT_COLUMNS, RW_NODE_FORMAT, RW_ATTR_STRING, 1),
    node(PR_RW_LAYOUT_LEFTMARGIN, RW_NODE_FORMAT, RW_ATTR_STRING, 2),
    node(PR_RW_LAYOUT_FEEDLINES, RW_NODE_FORMAT, RW_ATTR_STRING, 3),
    node(PR_RW_PAGE_SIZE, RW_NODE_FORMAT, RW_ATTR_STRING, 4),
    node(PR_RW_LAYOUT_FIXEDLENGTH, RW_NODE_FORMAT, RW_ATTR_INT, 0),
    node(PR_RW_LAYOUT_ORIENTATION, RW_NODE_FORMAT, RW_ATTR_INT, 1),
    node(PR_RW_FLOATING_FOOTER, RW_NODE_FORMAT, RW_ATTR_FLAG, 0),
    kEnd,
};

// Nodes need their own pair of functions, since their descriptors hold codes and no handlers. The
// row of kind 0 ends the table.
const PropClassRow kClasses[] = {
    {SM_OBJ_APPLICATION, kApplication, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_WIDGET, kWidget, 20, pr_widget_class_get, pr_widget_class_set},
    {SM_OBJ_LABEL, kLabel, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_SCREEN, kScreen, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_REPORT, kNode, 8, rw_prop_get_node, rw_prop_set_node},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

int rw_prop_register()
{
    // A repeated call stops here with 0, so the tables are handed over once and callers need not
    // track whether it was done.
    if (pr_set_registered(PR_RW))
        return 0;
    // Neither table is passed with a length, so both depend on their closing null rows. They have
    // static storage, so pointers to them stay valid for the life of the process.
    return pr_register_props(PR_RW, kNames, kClasses);
}

// Returns the registered table itself, not a copy: the caller must not free it.
const PropName *rw_prop_names(int *count)
{
    // A caller that passes null can still walk the rows up to the null name.
    if (count)
        *count = kNameCount;
    return kNames;
}
