// Working on report-structure trees: walking them in the one order every user shares (the
// writer, the object walk, the run), linking what a build leaves to be worked out, copying
// through the stored form, and freeing and deleting nodes.
//
// Trees are a few levels deep (report, format, detail, group, action) but their lists may be
// long, so lists are followed in loops and only the levels recurse.
#include "report/tree/rw_tree.h"

#include <cstring>

#include "screen/objects/obj_model.h"

namespace {

// The lists a node heads, in walk order.
void child_lists(RwNode *node, RwNode **out[7])
{
    // The addresses of the seven head pointers, not the heads themselves, so find_in can hand one
    // out as a link to rewrite and rw_tree_free can clear it. Callers pass an array of exactly
    // seven.
    out[0] = &node->entries;
    out[1] = &node->formats;
    out[2] = &node->header_actions;
    out[3] = &node->footer_actions;
    out[4] = &node->details;
    out[5] = &node->actions;
    out[6] = &node->groups;
}

// Declared ahead because walk_list and walk_children call each other, one level down the tree at a
// time.
int walk_list(RwNode *list, RwTreeVisitor visitor, void *data, bool single);

// The node kind decides which lists are followed; name entries and actions fall to the default and
// have nothing below them. The first nonzero answer from the visitor goes straight up and ends the
// whole walk.
int walk_children(RwNode *node, RwTreeVisitor visitor, void *data)
{
    switch (node->node_kind) {
    case RW_NODE_REPORT:
        if (int answer = walk_list(node->entries, visitor, data, false))
            return answer;
        return walk_list(node->formats, visitor, data, false);
    case RW_NODE_FORMAT:
        // The visitor gets the format itself with a slot visit before the slot's actions. The
        // writer turns that visit into a slot item, which tells the reader where the following
        // actions belong. An empty slot is not announced.
        if (node->header_actions) {
            if (int answer = visitor(node, RW_VISIT_PAGE_HEADER, data))
                return answer;
            if (int answer = walk_list(node->header_actions, visitor, data, false))
                return answer;
        }
        if (node->footer_actions) {
            if (int answer = visitor(node, RW_VISIT_PAGE_FOOTER, data))
                return answer;
            if (int answer = walk_list(node->footer_actions, visitor, data, false))
                return answer;
        }
        return walk_list(node->details, visitor, data, false);
    case RW_NODE_DETAIL:
        // A detail's own actions have no slot visit: the reader opens that list when it meets the
        // detail item. They must come before the groups, whose slot items would otherwise redirect
        // them into a group's header or footer.
        if (int answer = walk_list(node->actions, visitor, data, false))
            return answer;
        return walk_list(node->groups, visitor, data, false);
    case RW_NODE_GROUP:
        if (node->header_actions) {
            if (int answer = visitor(node, RW_VISIT_GROUP_HEADER, data))
                return answer;
            if (int answer = walk_list(node->header_actions, visitor, data, false))
                return answer;
        }
        if (node->footer_actions) {
            if (int answer = visitor(node, RW_VISIT_GROUP_FOOTER, data))
                return answer;
            if (int answer = walk_list(node->footer_actions, visitor, data, false))
                return answer;
        }
        return 0;
    default: return 0;
    }
}

// Entry and children of each node in turn, then the exits, the last node first (the order of a
// walk that recursed into the rest of the list). `single` walks one node without the rest.
int walk_list(RwNode *list, RwTreeVisitor visitor, void *data, bool single)
{
    // For a list A, B the visits are enter A, below A, enter B, below B, exit B, exit A. The
    // pointers are kept until the exits, so a visitor must not free a node during the walk. A walk
    // that is stopped gives no exits for the nodes of this list still waiting.
    std::vector<RwNode *> entered;
    for (RwNode *node = list; node; node = single ? nullptr : node->next) {
        entered.push_back(node);
        if (int answer = visitor(node, RW_VISIT_ENTER, data))
            return answer;
        if (int answer = walk_children(node, visitor, data))
            return answer;
    }
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
        if (int answer = visitor(*it, RW_VISIT_EXIT, data))
            return answer;
    return 0;
}

// Records on each action where it sits: the slot number plus one, or 0 for the actions directly in
// a detail.
void place_actions(RwNode *list, int placement)
{
    for (RwNode *action = list; action; action = action->next)
        if (action->node_kind == RW_NODE_ACTION)
            rw_node_set_int(action, RW_ATTR_ACTION_PLACEMENT, placement);
}

// Sets the back pointers of one list of groups. For G1, G2, G3 the previous groups become null, G1
// and G2.
void link_groups(RwNode *groups, RwNode *detail)
{
    RwNode *previous = nullptr;
    for (RwNode *group = groups; group; group = group->next) {
        group->previous_group = previous;
        group->owning_detail = detail;
        place_actions(group->header_actions, RW_SLOT_GROUP_HEADER + 1);
        place_actions(group->footer_actions, RW_SLOT_GROUP_FOOTER + 1);
        previous = group;
    }
}

// Everything here is worked out anew from the lists, so it can be repeated after any change to the
// tree.
void link_list(RwNode *list)
{
    for (RwNode *node = list; node; node = node->next) {
        switch (node->node_kind) {
        case RW_NODE_REPORT: link_list(node->formats); break;
        case RW_NODE_FORMAT:
            place_actions(node->header_actions, RW_SLOT_PAGE_HEADER + 1);
            place_actions(node->footer_actions, RW_SLOT_PAGE_FOOTER + 1);
            // Cleared first, so a detail that has gone is not kept; then the first detail of the
            // repeated variant wins, and a format without one stays null.
            node->main_detail = nullptr;
            for (RwNode *detail = node->details; detail && !node->main_detail; detail = detail->next)
                if (rw_node_get_int(detail, RW_ATTR_DETAIL_VARIANT) == RW_DETAIL_VARIANT_DETAIL)
                    node->main_detail = detail;
            link_list(node->details);
            break;
        case RW_NODE_DETAIL: {
            place_actions(node->actions, 0);
            const bool repeated = rw_node_get_int(node, RW_ATTR_DETAIL_VARIANT) == RW_DETAIL_VARIANT_DETAIL;
            link_groups(node->groups, repeated ? node : nullptr);
            break;
        }
        default: break;
        }
    }
    // A list of groups on its own (a copied group) links like a detail's, without the detail.
    if (list && list->node_kind == RW_NODE_GROUP)
        link_groups(list, nullptr);
}

// Searches depth first and returns the pointer that leads to the node, either a list head or the
// preceding node's next. The caller can unlink the node through it without knowing which of the
// two it is.
RwNode **find_in(RwNode **head, RwNode *node)
{
    for (RwNode **link = head; *link; link = &(*link)->next) {
        if (*link == node)
            return link;
        RwNode **lists[7];
        child_lists(*link, lists);
        for (RwNode **list : lists)
            if (RwNode **found = find_in(list, node))
                return found;
    }
    return nullptr;
}

struct ForEach {
    int (*function)(int, void *, void *);
    void *data;
};

// Adapts a plain per-node function to the walk: answering only to the enter visit means one call
// per node, and name entries are passed over.
int for_each_visit(RwNode *node, int visit, void *data)
{
    if (visit != RW_VISIT_ENTER || node->node_kind == RW_NODE_NAME)
        return 0;
    auto *each = static_cast<ForEach *>(data);
    return each->function(SM_OBJ_REPORT, node, each->data);
}

struct Named {
    const char *name;
    RwNode *found;
};

// Returning 1 stops the walk, so among duplicate names the first in walk order is found. Nodes
// without a name never match.
int find_named(int, void *object, void *data)
{
    auto *named = static_cast<Named *>(data);
    auto *node = static_cast<RwNode *>(object);
    if (node->name && std::strcmp(node->name, named->name) == 0) {
        named->found = node;
        return 1;
    }
    return 0;
}

} // namespace

// Returns 0 after a full walk, otherwise the visitor's nonzero answer.
int rw_tree_walk(RwNode *list, RwTreeVisitor visitor, void *data)
{
    if (!visitor)
        return 0;
    return walk_list(list, visitor, data, false);
}

void rw_tree_link(RwNode *list) { link_list(list); }

int rw_tree_for_each(void *screen_or_node, int (*function)(int kind, void *node, void *data), void *data)
{
    if (!screen_or_node || !function)
        return 0;
    ForEach each{function, data};
    if (obj_kind(screen_or_node) == SM_OBJ_SCREEN)
        return walk_list(rw_screen_tree(static_cast<SmScreen *>(screen_or_node)), for_each_visit, &each, false);
    // A node is walked with what is below it but without its following siblings, while a screen
    // gives its whole list.
    if (obj_kind(screen_or_node) == SM_OBJ_REPORT)
        return walk_list(static_cast<RwNode *>(screen_or_node), for_each_visit, &each, true);
    return 0;
}

// Copies the node and all its following siblings; a caller that wants one node must cut its next
// pointer first.
RwNode *rw_tree_copy(RwNode *list, SmScreen *owner)
{
    if (!list)
        return nullptr;
    RwItemStream stream;
    if (rw_tree_io(1, &list, &stream) != 0)
        return nullptr;
    // The reader gives this owner to every node it makes, so it has to be set before reading.
    stream.owner = owner;
    RwNode *copy = nullptr;
    // Success is 1 when reading but 0 when writing. A failed read has already freed what it built.
    if (rw_tree_io(0, &copy, &stream) != 1)
        return nullptr;
    return copy;
}

void rw_tree_free(RwNode *list)
{
    while (list) {
        // Taken before the node is freed, since the loop continues from it.
        RwNode *next = list->next;
        RwNode **lists[7];
        child_lists(list, lists);
        for (RwNode **child : lists) {
            rw_tree_free(*child);
            *child = nullptr;
        }
        rw_node_free(list);
        list = next;
    }
}

RwNode **rw_node_find_link(SmScreen *screen, RwNode *node)
{
    RwScreenExt *ext = rw_screen_ext(screen);
    if (!ext || !node)
        return nullptr;
    if (RwNode **found = find_in(&ext->tree, node))
        return found;
    return find_in(&ext->inclusions, node);
}

void rw_node_delete(RwNode *node)
{
    if (!node)
        return;
    SmScreen *screen = node->head.owner;
    // A node with no owner, or not found in its screen's trees, has no link and is only freed.
    RwNode **link = screen ? rw_node_find_link(screen, node) : nullptr;
    if (link) {
        *link = node->next;
        if (node->node_kind == RW_NODE_GROUP && node->next && node->next->node_kind == RW_NODE_GROUP)
            node->next->previous_group = node->previous_group;
    }
    // Cut off so that the free takes this node and what is below it, not its siblings.
    node->next = nullptr;
    rw_tree_free(node);
    // Main details and owning details may have pointed at what went.
    if (link)
        rw_tree_link(rw_screen_tree(screen));
}

RwNode *rw_tree_find(SmScreen *screen, const char *name)
{
    if (!screen || !name || !*name)
        return nullptr;
    Named named{name, nullptr};
    rw_tree_for_each(screen, find_named, &named);
    return named.found;
}

RwNode *rw_tree_copy_into(SmScreen *screen, RwNode *node)
{
    if (!screen || !node)
        return nullptr;
    // Only this node is to be copied, so its siblings are detached for the call and put back
    // before any return.
    RwNode *next = node->next;
    node->next = nullptr;
    RwNode *copy = rw_tree_copy(node, screen);
    node->next = next;
    if (!copy)
        return nullptr;
    // On success the copy becomes the screen's tree and the earlier tree is freed, including the
    // source node if it was part of it. On failure the copy still belongs to this function.
    if (rw_tree_store(screen, copy) != 0) {
        rw_tree_free(copy);
        return nullptr;
    }
    rw_tree_set_owner(copy, screen);
    return copy;
}

void rw_tree_set_owner(RwNode *list, SmScreen *owner)
{
    for (RwNode *node = list; node; node = node->next) {
        node->head.owner = owner;
        RwNode **lists[7];
        child_lists(node, lists);
        for (RwNode **child : lists)
            rw_tree_set_owner(*child, owner);
    }
}

