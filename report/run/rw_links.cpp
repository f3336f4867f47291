// Running values: the widgets of a report screen whose placement makes them a history (their
// occurrences collect the values of another field) or a total (occurrence i sums occurrence i
// of another field), tied to the report's nodes by name. The reset link names the node at whose
// start the values are cleared, the second link the node at whose end a new value is taken; an
// empty reset link means the first node that prints the widget, an empty second link a node
// worked out from the reset link. Nothing is kept here between calls: the values live in the
// widgets' fields, and links are resolved again each time.
#include "report/run/rw_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "report/items/rw_items.h"
#include "report/props/rw_props.h"
#include "report/services/rw_services.h"
#include "report/tree/rw_tree.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/open_screens.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_prop.h"

namespace {

// Placements with any other role are passed over by the link lookups and updates below.
constexpr int kRoleHistory = 3;
constexpr int kRoleTotal = 4;

struct PrintsWidget {
    void *widget;
    bool found;
};

int item_is_widget(RwItemTable *items, int index, void *data)
{
    auto *search = static_cast<PrintsWidget *>(data);
    if (items->items[index].object == search->widget) {
        search->found = true;
        return 1;
    }
    return 0;
}

// Whether a print action of the list prints the widget.
bool list_prints(RwHandle report, RwNode *actions, void *widget)
{
    for (RwNode *action = actions; action; action = action->next) {
        // Other action types are skipped, so a widget counts as printed only through the items of
        // a print action's area.
        if (rw_node_get_int(action, RW_ATTR_ACTION_TYPE) != RW_ACTION_PRINT)
            continue;
        PrintsWidget search{widget, false};
        rw_area_items_each(report, action, item_is_widget, &search);
        if (search.found)
            return true;
    }
    return false;
}

// Search state handed through the tree walk's untyped data pointer. The name is never null,
// because node_named turns a null into an empty string, and match_node relies on that when it
// reads the first character.
struct LinkSearch {
    RwHandle report;
    void *widget;
    const char *name; // empty: the first node that prints the widget
    RwNode *found;
};

int match_node(RwNode *node, int visit, void *data)
{
    auto *search = static_cast<LinkSearch *>(data);
    if (visit != RW_VISIT_ENTER || node->node_kind == RW_NODE_NAME)
        return 0;
    // A given name is compared exactly, case included, and a node without a name cannot match.
    // Whether that node prints the widget is not asked.
    if (*search->name) {
        if (node->name && std::strcmp(node->name, search->name) == 0) {
            search->found = node;
            return 1;
        }
        return 0;
    }
    bool prints = false;
    switch (node->node_kind) {
    case RW_NODE_GROUP:
        prints = list_prints(search->report, node->header_actions, search->widget) ||
                 list_prints(search->report, node->footer_actions, search->widget);
        break;
    case RW_NODE_FORMAT:
        prints = list_prints(search->report, node->header_actions, search->widget) ||
                 list_prints(search->report, node->footer_actions, search->widget);
        break;
    case RW_NODE_DETAIL:
        // Details of another variant are passed over even if their actions print the widget.
        prints = rw_node_get_int(node, RW_ATTR_DETAIL_VARIANT) == RW_DETAIL_VARIANT_DETAIL &&
                 list_prints(search->report, node->actions, search->widget);
        break;
    default: break;
    }
    if (prints) {
        search->found = node;
        return 1;
    }
    return 0;
}

RwNode *node_named(RwHandle report, void *widget, const char *name)
{
    SmScreen *screen = obj_head(widget)->owner;
    LinkSearch search{report, widget, name ? name : "", nullptr};
    // The nodes the widget's own screen holds, then those a report brought in by inclusion.
    rw_tree_walk(rw_screen_tree(screen), match_node, &search);
    // The second walk runs only when the first found nothing, so a match in the widget's own
    // screen wins over one in the report's tree.
    if (!search.found && report && rw_report_tree(report) != rw_screen_tree(screen))
        rw_tree_walk(rw_report_tree(report), match_node, &search);
    return search.found;
}

// Resolves one link of a widget to a node, or null. A reset link, or a second link with text, is
// looked up directly; an empty second link is derived from the reset node. A format gives its main
// detail and a detail gives itself, while for a group the role decides.
RwNode *widget_link(RwHandle report, void *widget, int link)
{
    RwPlacement placement;
    rw_placement_read(widget, &placement);
    const char *text = link == PR_RW_INITIALIZE_IN ? placement.reset_link : placement.second_link;
    if (link == PR_RW_INITIALIZE_IN || (text && *text))
        return node_named(report, widget, text);
    // If the reset link is empty as well, this starts from the first node that prints the widget.
    RwNode *node = node_named(report, widget, placement.reset_link);
    if (!node)
        return nullptr;
    switch (node->node_kind) {
    case RW_NODE_FORMAT: return node->main_detail;
    case RW_NODE_DETAIL: return node;
    case RW_NODE_GROUP:
        if (placement.role == kRoleTotal)
            return node->owning_detail;
        // A history on a group takes its value at the end of the next node in the chain, and at
        // the owning detail when the group is the last one.
        if (placement.role == kRoleHistory)
            return node->next ? node->next : node->owning_detail;
        return nullptr;
    default: return nullptr;
    }
}

// Every widget of the screen, once each.
std::vector<SmWidget *> screen_widgets(SmScreen *screen)
{
    std::vector<SmWidget *> widgets;
    for (int i = 0; screen && i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        // Several elements can share one widget. Keeping the first appearance preserves screen
        // order, and a repeated widget would otherwise be updated twice.
        if (element && element->widget &&
            std::find(widgets.begin(), widgets.end(), element->widget) == widgets.end())
            widgets.push_back(element->widget);
    }
    return widgets;
}

// The field number of the widget's first element, or 0 when there is none.
int widget_field(const SmWidget *widget) { return widget && widget->first ? widget->first->field_no : 0; }

int widget_prop(const SmWidget *widget, int prop)
{
    const int id = pr_obj_id(0, const_cast<SmWidget *>(widget));
    return id > 0 ? sm_prop_get_int(id, prop) : 0;
}

// Takes the leading number of the text: "12 pcs" gives 12, while null or text without a number
// gives 0.
double number_of(const char *text)
{
    if (!text)
        return 0.0;
    return std::strtod(text, nullptr);
}

// A reset empties the array; otherwise the source field's text goes into the occurrence after the
// last one in use. With three in use, the new value lands in the fourth. A source that is unnamed
// or not found adds nothing.
void update_history(SmWidget *widget, bool reset)
{
    const int field = widget_field(widget);
    if (reset) {
        sm_clear_array(field);
        return;
    }
    RwPlacement placement;
    rw_placement_read(widget, &placement);
    const int source = placement.source && *placement.source ? sm_n_fldno(placement.source) : 0;
    const char *text = source > 0 ? sm_fptr(source) : nullptr;
    if (!text)
        return;
    const int used = std::max(sm_num_occurs(field), 0);
    sm_o_putfield(field, used + 1, text);
}

// Adds occurrence by occurrence: a source holding 5 and 7 turns a total of 10 and 20 into 15 and
// 27. The loop stops at the source's occurrence count or the widget's maximum, whichever is
// smaller.
void update_total(SmWidget *widget, bool reset)
{
    const int field = widget_field(widget);
    RwPlacement placement;
    rw_placement_read(widget, &placement);
    const int source = placement.source && *placement.source ? sm_n_fldno(placement.source) : 0;
    const int n = source > 0 ? std::max(sm_num_occurs(source), 0) : 0;
    const int m = std::max(widget_prop(widget, PR_MAX_OCCURRENCES), 1);
    if (reset)
        sm_clear_array(field);
    for (int i = 1; i <= n && i <= m; i++) {
        // On a reset the cleared occurrences are also written as zero, as many as the source has,
        // so they hold a formatted 0 and not an empty text.
        const double value = reset ? 0.0 : number_of(sm_o_fptr(source, i)) + number_of(sm_o_fptr(field, i));
        rw_field_put_double(field, i, value);
    }
}

} // namespace

// Answers in both directions: for a history or total widget, the node its link resolves to; for a
// report node, the widgets whose link resolves to it. Null stands for no match as well as for an
// unsuitable object or link. The caller frees the stack with rw_cell_free.
RwCellStack *rw_link_objects(RwHandle report, void *object, int link)
{
    if (!object || (link != PR_RW_INITIALIZE_IN && link != PR_RW_UPDATE_IN))
        return nullptr;
    const int kind = obj_kind(object);
    if (kind != SM_OBJ_WIDGET && kind != SM_OBJ_REPORT)
        return nullptr;
    // Asked outside a run: the report of the object's screen, open as a window, is taken up for
    // the lookup, so that an empty link finds the node whose areas print the widget.
    if (!report) {
        SmScreen *screen = obj_head(object)->owner;
        if (screen && screen->name && *screen->name) {
            const RwHandle opened = rw_report_open(screen->name, RW_OPEN_SELECT | RW_OPEN_VISIBLE, 0);
            if (opened) {
                // The handle passed on is not zero, so the call cannot come back into this branch.
                RwCellStack *stack = rw_link_objects(opened, object, link);
                rw_report_close(opened);
                return stack;
            }
        }
    }
    RwCellStack *stack = nullptr;
    if (kind == SM_OBJ_WIDGET) {
        RwPlacement placement;
        rw_placement_read(object, &placement);
        if (placement.role != kRoleHistory && placement.role != kRoleTotal)
            return nullptr;
        if (RwNode *node = widget_link(report, object, link))
            stack = rw_cell_push_ptr(stack, node);
        return stack;
    }
    auto *node = static_cast<RwNode *>(object);
    // The node's own screen is only the fallback; inside a run the report's screen supplies the
    // widgets.
    SmScreen *screen = obj_head(node)->owner;
    if (report && rw_report_screen(report))
        screen = rw_report_screen(report);
    // The screen is made current for the lookups and the former one put back after the loop, so
    // the caller's current screen survives.
    SmScreen *previous = screen_set_current(screen);
    std::vector<SmWidget *> linked;
    for (SmWidget *widget : screen_widgets(screen)) {
        RwPlacement placement;
        rw_placement_read(widget, &placement);
        // Each widget is resolved through the same widget_link as in the other direction, so both
        // answers agree on which node a widget belongs to.
        if ((placement.role == kRoleHistory || placement.role == kRoleTotal) && widget_link(report, widget, link) == node)
            linked.push_back(widget);
    }
    screen_set_current(previous);
    // Pushed last first, so the stack reads in screen order.
    for (auto at = linked.rbegin(); at != linked.rend(); ++at)
        stack = rw_cell_push_ptr(stack, *at);
    return stack;
}

// Clears or advances the values of one role that are tied to the node; reset selects which of the
// two links is followed. The role filter lets rw_links_update handle histories and totals in
// separate passes.
void rw_link_values_update(RwHandle report, RwNode *node, int reset, int role)
{
    if (!node)
        return;
    RwCellStack *widgets = rw_link_objects(report, node, reset ? PR_RW_INITIALIZE_IN : PR_RW_UPDATE_IN);
    // rw_field_put_double finds its element through the current screen, so the report's screen
    // must be current while the values are written.
    SmScreen *previous = screen_set_current(report ? rw_report_screen(report) : obj_head(node)->owner);
    for (RwCellStack *cell = widgets; cell; cell = cell->next) {
        auto *widget = static_cast<SmWidget *>(rw_cell_ptr(cell));
        RwPlacement placement;
        rw_placement_read(widget, &placement);
        if (placement.role != role)
            continue;
        if (role == kRoleHistory)
            update_history(widget, reset != 0);
        else
            update_total(widget, reset != 0);
    }
    screen_set_current(previous);
    rw_cell_free(widgets);
}

void rw_links_update(RwHandle report, RwNode *node, int reset)
{
    // Histories go first, so a total that sums a history field at the same node already sees the
    // occurrence just added.
    rw_link_values_update(report, node, reset, kRoleHistory);
    rw_link_values_update(report, node, reset, kRoleTotal);
}

// Takes the number in the text back out of the first occurrence of a total: 120 with the text "20"
// becomes 100. It acts only if the field belongs to a total widget on the current screen whose
// reset link resolves to the given node; otherwise it returns without a change.
void rw_total_adjust(RwHandle report, int field, RwNode *node, const char *text)
{
    if (field < 1 || !text || !*text || !node)
        return;
    const int base = sm_base_fldno(field);
    // Field numbers start at 1 and the element array at 0, hence the range test and the base - 1.
    SmElement *element =
        sm_cur_screen && base >= 1 && base <= sm_cur_screen->element_count ? sm_cur_screen->elements[base - 1] : nullptr;
    SmWidget *widget = element ? element->widget : nullptr;
    if (!widget)
        return;
    RwPlacement placement;
    rw_placement_read(widget, &placement);
    if (placement.role != kRoleTotal)
        return;
    RwCellStack *links = rw_link_objects(report, widget, PR_RW_INITIALIZE_IN);
    bool linked = false;
    for (RwCellStack *cell = links; cell; cell = cell->next)
        linked |= rw_cell_ptr(cell) == node;
    rw_cell_free(links);
    if (!linked)
        return;
    char *end = nullptr;
    const double taken = std::strtod(text, &end);
    // No character was converted, so the text holds no number; this tells it apart from a genuine
    // zero.
    if (end == text)
        return;
    rw_field_put_double(base, 1, number_of(sm_o_fptr(base, 1)) - taken);
}

// Writes a number into one occurrence of a field on the current screen, and returns -1 if the
// field has no widget there.
int rw_field_put_double(int field, int occurrence, double value)
{
    const int base = sm_base_fldno(field);
    SmElement *element =
        sm_cur_screen && base >= 1 && base <= sm_cur_screen->element_count ? sm_cur_screen->elements[base - 1] : nullptr;
    if (!element || !element->widget)
        return -1;
    const SmWidget *widget = element->widget;
    // A widget with data formatting set gets no explicit format; the null leaves the choice to
    // sm_o_dtofield.
    if (widget_prop(widget, PR_DATA_FORMATTING) != 0)
        return sm_o_dtofield(field, occurrence, value, nullptr);
    // A precision of 2 gives "%.2f" when the type property is 7; other types get "%.0f", which
    // drops the fraction. A negative precision is raised to 0, since a minus sign would spoil the
    // format.
    const int decimals = widget_prop(widget, PR_C_TYPE) == 7 ? std::max(widget_prop(widget, PR_PRECISION), 0) : 0;
    char format[16];
    std::snprintf(format, sizeof format, "%%.%d%s", decimals, "f");
    return sm_o_dtofield(field, occurrence, value, format);
}
