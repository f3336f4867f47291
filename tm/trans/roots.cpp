// The root table view of a screen: its DM_ROOT tag, the one table view of a screen that has a
// single one, or the one parent that the screen's links leave at the top.
#include "tm/trans/tm_trans.h"

#include <vector>

#include "tm/props/tm_props.h"

namespace {

// One link's two table view names. A missing name is stored as an empty string, so whole keeps two
// unnamed ends from matching each other.
struct LinkPair {
    std::string parent, child;
    bool whole = false; // both ends named; a pair lacking one touches nothing
};

// The new pair goes ahead when it leads down to the placed parent, or shares that parent: with A-B
// placed, both R-A and A-C go before it.
bool touches_before(const LinkPair &placed, const LinkPair &pair)
{
    return placed.whole && pair.whole && (placed.parent == pair.child || placed.parent == pair.parent);
}

bool touches_after(const LinkPair &placed, const LinkPair &pair)
{
    return placed.whole && pair.whole && placed.child == pair.parent;
}

// The first placed pair that touches the new one decides the position; false means nothing touches
// it yet and the caller must retry.
bool place(std::vector<LinkPair> &ordered, const LinkPair &pair)
{
    for (std::size_t i = 0; i < ordered.size(); i++) {
        if (touches_before(ordered[i], pair)) {
            ordered.insert(ordered.begin() + static_cast<long>(i), pair);
            return true;
        }
        if (touches_after(ordered[i], pair)) {
            ordered.insert(ordered.begin() + static_cast<long>(i) + 1, pair);
            return true;
        }
    }
    return false;
}

// Orders the pairs so that a parent comes before the pairs below it.
std::vector<LinkPair> tm_order_links(std::vector<LinkPair> pairs)
{
    std::vector<LinkPair> ordered;
    if (pairs.empty())
        return ordered;
    ordered.push_back(pairs.front());
    std::vector<LinkPair> waiting(pairs.begin() + 1, pairs.end());
    // A pair may have to wait for its neighbour: from A-B, C-D, B-C, the first round places only
    // B-C, the second puts C-D after it.
    while (!waiting.empty()) {
        std::vector<LinkPair> next;
        bool placed_any = false;
        for (const LinkPair &pair : waiting) {
            if (place(ordered, pair))
                placed_any = true;
            else
                next.insert(next.begin(), pair);
        }
        waiting = std::move(next);
        // A round that places nothing forces one pair to the front, so waiting shrinks every round
        // and the loop ends even for unconnected or incomplete pairs.
        if (!placed_any && !waiting.empty()) {
            ordered.insert(ordered.begin(), waiting.front());
            waiting.erase(waiting.begin());
        }
    }
    return ordered;
}

// Relies on parents coming first: a parent not yet seen counts as a top, and a second top gives an
// empty result. A-B, B-C yields A; A-B, C-D yields nothing.
std::string tm_pick_root(const std::vector<LinkPair> &ordered)
{
    std::vector<std::string> seen;
    auto is_seen = [&](const std::string &name) {
        for (const std::string &s : seen)
            if (s == name)
                return true;
        return false;
    };
    std::string root;
    for (const LinkPair &pair : ordered) {
        // Links naming a view that is not found neither supply a root nor count as a second top.
        if (!pair.whole || !tm_find_view_object(pair.parent.c_str()) || !tm_find_view_object(pair.child.c_str()))
            continue;
        if (!is_seen(pair.parent)) {
            if (!root.empty())
                return "";
            root = pair.parent;
            seen.push_back(pair.parent);
        }
        if (!is_seen(pair.child))
            seen.push_back(pair.child);
    }
    return root;
}

} // namespace

std::string tm_find_root()
{
    SmScreen *screen = tm_screen();
    if (!screen)
        return "";
    // A DM_ROOT tag settles the matter even when empty; the links are not consulted then.
    if (tm_tag_count(screen->head.ext, DM_ROOT) > 0) {
        const char *root = tm_tag_get(screen->head.ext, DM_ROOT, 0);
        std::string name = root ? root : "";
        return name == "-none-" ? "" : name;
    }
    SmTableView *first = tm_first_view_object(screen);
    if (first && !first->next)
        return tm_view_name(first);
    std::vector<LinkPair> pairs;
    for (SmWidget *link = tm_first_link(screen); link; link = tm_next_link(link)) {
        const char *parent = tm_link_tag(link, DM_PTABLE, 0);
        const char *child = tm_link_tag(link, DM_CHTABLE, 0);
        LinkPair pair;
        pair.whole = parent && child;
        pair.parent = parent ? parent : "";
        pair.child = child ? child : "";
        // Inserting at the front reverses the chain, so the screen's last link seeds the ordering.
        pairs.insert(pairs.begin(), pair);
    }
    return tm_pick_root(tm_order_links(std::move(pairs)));
}
