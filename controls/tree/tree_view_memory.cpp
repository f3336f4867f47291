// The tree view in memory.
#include "controls/tree/tree_view_memory.h"

#include <algorithm>
#include <cstdio>

// Stores the tree as a map from handle to node, where each node knows its parent and keeps its
// children in order, and the top-level items sit in a list of their own. Handle 0 means no item,
// and as a parent it stands for the root level. An item lives both in the map and in one sibling
// list, so inserting and deleting must change the two together. Lookups of an unknown handle give
// 0, false, null or an empty value. Expanding runs a callback that may insert or delete items, so
// references into the tree are not kept across it.
std::vector<TreeItem> &MemoryTreeView::siblings_of(TreeItem parent)
{
    return parent ? items_.at(parent).children : roots_;
}

const std::vector<TreeItem> *MemoryTreeView::siblings_of(TreeItem parent) const
{
    if (!parent)
        return &roots_;
    auto it = items_.find(parent);
    return it == items_.end() ? nullptr : &it->second.children;
}

TreeItem MemoryTreeView::insert_item(TreeItem parent, TreeItem after, const TreeNewItem &fields)
{
    // Checked first because siblings_of would throw on a parent that is not in the map.
    if (parent && !items_.count(parent))
        return 0;
    std::vector<TreeItem> &siblings = siblings_of(parent);
    auto at = siblings.end();
    if (after == kTreeInsertFirst) {
        at = siblings.begin();
    } else if (after != kTreeInsertLast) {
        // The item to insert after must be a child of the same parent, else nothing is inserted
        // and 0 comes back.
        auto found = std::find(siblings.begin(), siblings.end(), after);
        if (found == siblings.end())
            return 0;
        // With siblings 4 and 7 and after = 4, the new handle goes between them.
        at = found + 1;
    }
    // The counter starts at 1 and is not wound back by deletions, so 0 stays free to mean no item
    // and an old handle does not come to name a new item.
    const TreeItem handle = next_handle_++;
    siblings.insert(at, handle);
    Node node;
    node.fields = fields;
    node.parent = parent;
    items_.emplace(handle, std::move(node));
    return handle;
}

// Erases the item and its whole subtree from the map, children first. It leaves the parent's child
// list alone, so the caller has to unlink the item.
void MemoryTreeView::forget(TreeItem item)
{
    auto it = items_.find(item);
    if (it == items_.end())
        return;
    // The recursion erases only the children's map entries, so this node and the list being walked
    // stay valid.
    for (TreeItem child : it->second.children)
        forget(child);
    if (current_ == item)
        current_ = 0;
    if (first_visible_ == item)
        first_visible_ = 0;
    items_.erase(item);
}

void MemoryTreeView::delete_item(TreeItem item)
{
    auto it = items_.find(item);
    if (it == items_.end())
        return;
    // Unlinked while the node still exists, because its parent handle is needed to find the list.
    std::vector<TreeItem> &siblings = siblings_of(it->second.parent);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    forget(item);
}

void MemoryTreeView::delete_all_items()
{
    items_.clear();
    roots_.clear();
    current_ = first_visible_ = 0;
}

TreeItem MemoryTreeView::child_item(TreeItem item) const
{
    const std::vector<TreeItem> *children = siblings_of(item);
    return children && !children->empty() ? children->front() : 0;
}

TreeItem MemoryTreeView::next_sibling(TreeItem item) const
{
    auto it = items_.find(item);
    if (it == items_.end())
        return 0;
    // Not null here: a stored node's parent is either 0 or an item still in the map, since
    // deleting a parent removes its subtree.
    const std::vector<TreeItem> *siblings = siblings_of(it->second.parent);
    auto at = std::find(siblings->begin(), siblings->end(), item);
    return at != siblings->end() && at + 1 != siblings->end() ? *(at + 1) : 0;
}

TreeItem MemoryTreeView::parent_item(TreeItem item) const
{
    auto it = items_.find(item);
    return it == items_.end() ? 0 : it->second.parent;
}

std::uint32_t MemoryTreeView::item_data(TreeItem item) const
{
    auto it = items_.find(item);
    return it == items_.end() ? 0 : it->second.fields.data;
}

std::string MemoryTreeView::item_text(TreeItem item) const
{
    auto it = items_.find(item);
    return it == items_.end() ? std::string() : it->second.fields.text;
}

void MemoryTreeView::expand(TreeItem item, unsigned code)
{
    auto it = items_.find(item);
    if (it == items_.end())
        return;
    // A toggle counts as expanding only when the item is collapsed; on an expanded item it takes
    // the collapse path below.
    const bool expanding = code == kTreeExpand || (code == kTreeToggle && !it->second.expanded);
    if (!expanding) {
        if (code == kTreeCollapse || code == kTreeToggle || code == kTreeCollapseReset)
            it->second.expanded = false;
        if (code == kTreeCollapseReset) {
            // Walks a copy, because delete_item erases from this very list.
            for (TreeItem child : std::vector<TreeItem>(it->second.children))
                delete_item(child);
        }
        return;
    }
    // An item without children still expands if its children mark is set, which gives the handler
    // the chance to fill it.
    if (it->second.expanded || (it->second.children.empty() && !it->second.fields.children))
        return;
    if (on_expanding)
        on_expanding(item);
    // The handler may have changed the tree: look the item up again.
    it = items_.find(item);
    if (it != items_.end())
        it->second.expanded = true;
}

bool MemoryTreeView::is_expanded(TreeItem item) const
{
    auto it = items_.find(item);
    return it != items_.end() && it->second.expanded;
}

void MemoryTreeView::set_children_mark(TreeItem item, bool children)
{
    auto it = items_.find(item);
    if (it != items_.end())
        it->second.fields.children = children;
}

bool MemoryTreeView::is_selected(TreeItem item) const
{
    auto it = items_.find(item);
    return it != items_.end() && it->second.selected;
}

void MemoryTreeView::set_selected(TreeItem item, bool selected)
{
    auto it = items_.find(item);
    if (it != items_.end())
        it->second.selected = selected;
}

// Moves the single selection: only the previous current item is deselected, other selected items
// keep their state. Passing 0 leaves no current item.
void MemoryTreeView::select_current(TreeItem item)
{
    if (item && !items_.count(item))
        return;
    if (current_ && current_ != item)
        set_selected(current_, false);
    current_ = item;
    if (item)
        set_selected(item, true);
}

void MemoryTreeView::ensure_visible(TreeItem item)
{
    std::vector<TreeItem> ancestors;
    for (TreeItem at = parent_item(item); at; at = parent_item(at))
        ancestors.push_back(at);
    // Collected from the bottom up, so walked in reverse to expand the outermost ancestor first.
    // The item itself is not expanded.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        expand(*it, kTreeExpand);
}

int MemoryTreeView::tree_icon_index(int kind, const std::string &file)
{
    const int fallback = kind <= 2 ? 0 : kind == 3 ? 1 : 2;
    if (file.empty())
        return fallback;
    auto at = std::find(pictures_.begin(), pictures_.end(), file);
    if (at == pictures_.end())
        at = pictures_.insert(pictures_.end(), file);
    // Indexes 0 to 2 are the defaults, so the first name cached gets 3 and the second 4; asking
    // for the first again gives 3.
    return 3 + static_cast<int>(at - pictures_.begin());
}

// The pointer leads into the stored node and holds until that item is deleted.
const TreeNewItem *MemoryTreeView::fields(TreeItem item) const
{
    auto it = items_.find(item);
    return it == items_.end() ? nullptr : &it->second.fields;
}

bool MemoryTreeView::children_mark(TreeItem item) const
{
    const TreeNewItem *s = fields(item);
    return s && s->children;
}

std::vector<TreeItem> MemoryTreeView::children(TreeItem item) const
{
    const std::vector<TreeItem> *list = siblings_of(item);
    return list ? *list : std::vector<TreeItem>();
}

std::string MemoryTreeView::outline() const
{
    std::string out;
    for (TreeItem item = child_item(0); item; item = tree_next_in_order(*this, item)) {
        int depth = 0;
        for (TreeItem at = parent_item(item); at; at = parent_item(at))
            depth++;
        char data[16];
        std::snprintf(data, sizeof data, "%08X", static_cast<unsigned>(item_data(item)));
        // A child of a root item with text A and data 0x2A gives two spaces and then A [0000002A].
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + item_text(item) + " [" + data + "]\n";
    }
    return out;
}
