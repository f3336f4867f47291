// TreeView: the tree window as the document tree's data side uses it. Items are handles (an
// HTREEITEM on Windows), 0 for none and, as a parent, for the root. The Windows control gives
// it its Win32 form over comctl32's tree view; MemoryTreeView (tree_view_memory.h) is the form
// that tests and hosts without windows use. Each item keeps a 32-bit data word: kind in the
// top four bits, value in the low 24 (tree_records.h).
#pragma once

#include <cstdint>
#include <string>

using TreeItem = std::uintptr_t;

// Insert positions beside an item handle: the values of TVI_FIRST and TVI_LAST.
inline const TreeItem kTreeInsertFirst = static_cast<TreeItem>(-static_cast<std::intptr_t>(0x0FFFF));
inline const TreeItem kTreeInsertLast = static_cast<TreeItem>(-static_cast<std::intptr_t>(0x0FFFE));

// Expand codes, as the tree control's: collapse, expand, toggle; collapse-reset also drops
// the item's children.
constexpr unsigned kTreeCollapse = 1;
constexpr unsigned kTreeExpand = 2;
constexpr unsigned kTreeToggle = 3;
constexpr unsigned kTreeCollapseReset = 0x8001;

struct TreeNewItem {
    std::string text;
    int image = 0;
    int selected_image = 0;
    bool children = false; // the children mark (a "+" before any child exists)
    std::uint32_t data = 0;
};

class TreeView {
public:
    virtual ~TreeView() = default;
    // Whether the tree window exists.
    virtual bool exists() const = 0;
    // Inserts under `parent` (0: at the root) after `after` (an item, kTreeInsertFirst or
    // kTreeInsertLast); 0 when it could not.
    virtual TreeItem insert_item(TreeItem parent, TreeItem after, const TreeNewItem &fields) = 0;
    virtual void delete_item(TreeItem item) = 0;
    virtual void delete_all_items() = 0;
    // The first child; of 0 the first root item.
    virtual TreeItem child_item(TreeItem item) const = 0;
    virtual TreeItem next_sibling(TreeItem item) const = 0;
    virtual TreeItem parent_item(TreeItem item) const = 0;
    virtual std::uint32_t item_data(TreeItem item) const = 0;
    virtual std::string item_text(TreeItem item) const = 0;
    // Expanding an item that is not expanded and has children or their mark first tells the
    // control that it is about to expand (tree_expand_node), as the tree control notifies it.
    virtual void expand(TreeItem item, unsigned code) = 0;
    virtual bool is_expanded(TreeItem item) const = 0;
    virtual void set_children_mark(TreeItem item, bool children) = 0;
    virtual bool is_selected(TreeItem item) const = 0;
    virtual void set_selected(TreeItem item, bool selected) = 0;
    // The current (caret) item. Making an item current selects it and takes the selected state
    // from the item that was current, as the tree control does.
    virtual TreeItem current_item() const = 0;
    virtual void select_current(TreeItem item) = 0;
    // Expands the item's ancestors and scrolls it into view.
    virtual void ensure_visible(TreeItem item) = 0;
    virtual TreeItem first_visible() const = 0;
    virtual void set_first_visible(TreeItem item) = 0;
    virtual void set_focus() = 0;
    // The image-list index of a picture file of an item kind (1 cabinet, 2 folder, 3 document
    // type, 4 document): the kind's default picture for an empty name or one that cannot be
    // loaded.
    virtual int tree_icon_index(int kind, const std::string &file) = 0;
};

// The next item in tree order (root items in order, each followed depth-first by its
// children), 0 after the last.
TreeItem tree_next_in_order(const TreeView &tree, TreeItem item);
// The first root item whose value (low 24 bits of its data) equals `value`, 0 when none.
TreeItem tree_find_root(const TreeView &tree, std::uint32_t value);
