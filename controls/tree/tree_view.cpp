// Walks over any tree view.
#include "controls/tree/tree_view.h"

// Walks a tree through its handles without changing it, either depth-first or along the root
// items. Passing 0 to tree_next_in_order starts at the first root item.
TreeItem tree_next_in_order(const TreeView &tree, TreeItem item)
{
    if (TreeItem child = tree.child_item(item))
        return child;
    for (TreeItem at = item; at; at = tree.parent_item(at))
        if (TreeItem next = tree.next_sibling(at))
            return next;
    return 0;
}

TreeItem tree_find_root(const TreeView &tree, std::uint32_t value)
{
    // The mask drops the kind, so only the values are compared.
    for (TreeItem item = tree.child_item(0); item; item = tree.next_sibling(item))
        if ((tree.item_data(item) & 0xFFFFFFu) == (value & 0xFFFFFFu))
            return item;
    return 0;
}
