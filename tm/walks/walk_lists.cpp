// Walk lists: the table views below a start in the order a command visits them. Links are
// followed in the screen's link order from their parent (DM_PTABLE) to their child
// (DM_CHTABLE); a name that is no table view of the screen is left out with all below it.
#include "tm/walks/tm_walks.h"

#include <strings.h>

#include "tm/props/tm_props.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_messages.h"

namespace {

// The start has nesting 0 and a view is refused only beyond 80, so a chain of 81 views still fits.
// No visited views are remembered, so this limit is also what ends the recursion when links form a
// ring.
constexpr int kDepthLimit = 80;

bool link_type_is(SmWidget *link, const char *type)
{
    const char *own = tm_link_tag(link, DM_LTYPE, 0);
    return own && strcasecmp(own, type) == 0;
}

// The links whose parent is the table view, in the screen's order, with a child named.
std::vector<SmWidget *> links_below(const std::string &view)
{
    // The whole list is gathered before a caller recurses, because the nested calls run their own
    // scan over the screen's links.
    std::vector<SmWidget *> links;
    for (SmWidget *link = tm_first_link(); link; link = tm_next_link(link)) {
        const char *parent = tm_link_tag(link, DM_PTABLE, 0);
        const char *child = tm_link_tag(link, DM_CHTABLE, 0);
        if (parent && view == parent && child && *child)
            links.push_back(link);
    }
    return links;
}

// Needs a link that links_below returned: that check rules out a null child name, from which a
// std::string cannot be built.
std::string child_of(SmWidget *link) { return tm_link_tag(link, DM_CHTABLE, 0); }

struct Builder {
    std::vector<TmWalkEntry> *out;
    int order_code = 0;

    // A view reached by a link other than "seq" gets no entry, but the walk still goes through it,
    // so a server view below a member is found. Only entered views add to the depth: with A -srv->
    // B -seq-> C the list is A at depth 0 and C at depth 1, though C has nesting 2.
    int server_views(const std::string &view, SmWidget *link, int above, int nesting, bool start)
    {
        if (nesting > kDepthLimit)
            return DM_MAX_DEPTH;
        if (!tm_find_view_object(view.c_str()))
            return 0;
        bool entered = start || link_type_is(link, "seq");
        if (entered)
            out->push_back({view, link, above});
        for (SmWidget *below : links_below(view))
            if (int error = server_views(child_of(below), below, above + (entered ? 1 : 0), nesting + 1, false))
                return error;
        return 0;
    }

    // Stops at each link that is not "srv", where another server view's members would begin.
    // Entries carry depth 0; the member walk in walk_steps.cpp puts the server view's depth in its
    // place.
    int members(const std::string &view, SmWidget *link, int nesting)
    {
        if (nesting > kDepthLimit)
            return DM_MAX_DEPTH;
        if (!tm_find_view_object(view.c_str()))
            return 0;
        out->push_back({view, link, 0});
        for (SmWidget *below : links_below(view))
            if (link_type_is(below, "srv"))
                if (int error = members(child_of(below), below, nesting + 1))
                    return error;
        return 0;
    }

    // Whether the link puts the parent first: "y" unless it says otherwise.
    bool parent_first(SmWidget *link)
    {
        // order_code must be set before this runs. A value other than "y", in either case, puts
        // the child first.
        const char *order = link ? tm_link_tag(link, order_code, 0) : nullptr;
        return !order || strcasecmp(order, "y") == 0;
    }

    // Links of every type are followed here. A child that goes first brings its whole subtree
    // before the parent: P with links to A ("n") and B ("y") gives A, P, B.
    int ordered(const std::string &view, SmWidget *link, int nesting)
    {
        if (nesting > kDepthLimit)
            return DM_MAX_DEPTH;
        if (!tm_find_view_object(view.c_str()))
            return 0;
        std::vector<SmWidget *> below = links_below(view);
        for (SmWidget *child : below)
            if (!parent_first(child))
                if (int error = ordered(child_of(child), child, nesting + 1))
                    return error;
        out->push_back({view, link, 0});
        for (SmWidget *child : below)
            if (parent_first(child))
                if (int error = ordered(child_of(child), child, nesting + 1))
                    return error;
        return 0;
    }
};

} // namespace

// On a failure the entries gathered so far stay in the list; do_traverse_init clears them.
int tm_build_walk(int kind, const std::string &start, SmWidget *link, std::vector<TmWalkEntry> *out)
{
    out->clear();
    Builder b{out};
    switch (kind) {
    case TM_WALK_SERVER_VIEWS:
    case TM_WALK_SERVER_VIEWS_AND_MEMBERS: return b.server_views(start, link, 0, 0, true);
    case TM_WALK_MEMBERS: return b.members(start, link, 0);
    case TM_WALK_DELETE_ORDER: b.order_code = DM_DELPFIRST; return b.ordered(start, link, 0);
    case TM_WALK_UPDATE_ORDER: b.order_code = DM_UPDPFIRST; return b.ordered(start, link, 0);
    case TM_WALK_INSERT_ORDER: b.order_code = DM_INSPFIRST; return b.ordered(start, link, 0);
    default:
        sm_tm_msg_error("tm: do_traverse_init", DM_TM_INTERNAL);
        return -1;
    }
}

int do_traverse_init(TmWalk *walk, int kind)
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    walk->kind = kind;
    walk->next = 0;
    walk->entries.clear();
    // Without a current table view the walk is empty but valid: the first do_traverse_next answers
    // -1.
    if (!rec)
        return 0;
    int result = tm_build_walk(kind, rec->name, rec->link, &walk->entries);
    // Only positive results are message numbers; the -1 for an unknown kind has been reported
    // already and passes through unchanged.
    if (result > 0) {
        if (result == SM_MALLOC)
            sm_qui_msg(tm_error_text(DM_TM_ERR_MALLOC));
        walk->entries.clear();
        return sm_tm_sqlgen_check(result);
    }
    return result;
}

int do_traverse_next(TmWalk *walk)
{
    bool server_views = walk->kind == TM_WALK_SERVER_VIEWS || walk->kind == TM_WALK_SERVER_VIEWS_AND_MEMBERS;
    if (walk->next >= walk->entries.size()) {
        sm_tm_curinfo_store(TM_TV_NAME, "", 0);
        return -1;
    }
    // Advancing here makes next equal 1 while the first entry is current, which walk() uses to
    // recognise the start.
    const TmWalkEntry &entry = walk->entries[walk->next++];
    sm_tm_curinfo_store(TM_TV_NAME_CREATE, entry.name.c_str(), 0);
    if (entry.link)
        sm_tm_set_cur_link(entry.link);
    // The other kinds leave the server view alone; for members, walk() stores it after each step.
    if (server_views) {
        sm_tm_curinfo_store(TM_SV_NAME, "", 0);
        sm_tm_curinfo_store(TM_SV_NAME, entry.name.c_str(), 0);
    }
    return entry.depth;
}

void do_traverse_end(TmWalk *walk)
{
    walk->entries.clear();
    walk->next = 0;
}
