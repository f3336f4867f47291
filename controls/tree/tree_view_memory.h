// MemoryTreeView: the tree view kept in memory, for tests and hosts without windows. It keeps
// items, their order, states and data as the tree control does, calls `on_expanding` where
// the tree control would notify its parent that an item is about to expand, and gives picture
// indexes from a cache of names as the image list would (default pictures 0, 1, 2).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/tree/tree_view.h"

class MemoryTreeView : public TreeView {
public:
    bool exists() const override { return exists_; }
    TreeItem insert_item(TreeItem parent, TreeItem after, const TreeNewItem &fields) override;
    void delete_item(TreeItem item) override;
    void delete_all_items() override;
    TreeItem child_item(TreeItem item) const override;
    TreeItem next_sibling(TreeItem item) const override;
    TreeItem parent_item(TreeItem item) const override;
    std::uint32_t item_data(TreeItem item) const override;
    std::string item_text(TreeItem item) const override;
    void expand(TreeItem item, unsigned code) override;
    bool is_expanded(TreeItem item) const override;
    void set_children_mark(TreeItem item, bool children) override;
    bool is_selected(TreeItem item) const override;
    void set_selected(TreeItem item, bool selected) override;
    TreeItem current_item() const override { return current_; }
    void select_current(TreeItem item) override;
    void ensure_visible(TreeItem item) override;
    TreeItem first_visible() const override { return first_visible_; }
    void set_first_visible(TreeItem item) override { first_visible_ = item; }
    void set_focus() override { focused_ = true; }
    int tree_icon_index(int kind, const std::string &file) override;

    // What tests look at.
    const TreeNewItem *fields(TreeItem item) const;
    bool children_mark(TreeItem item) const;
    std::vector<TreeItem> children(TreeItem item) const; // of 0: the root items
    size_t size() const { return items_.size(); }
    bool focused() const { return focused_; }
    // The items as indented lines "text [data]" in tree order, for readable expectations.
    std::string outline() const;

    void set_exists(bool exists) { exists_ = exists; }
    std::function<void(TreeItem)> on_expanding;

private:
    struct Node {
        TreeNewItem fields;
        TreeItem parent = 0;
        std::vector<TreeItem> children;
        bool expanded = false;
        bool selected = false;
    };
    std::vector<TreeItem> &siblings_of(TreeItem parent);
    const std::vector<TreeItem> *siblings_of(TreeItem parent) const;
    void forget(TreeItem item);

    std::map<TreeItem, Node> items_;
    std::vector<TreeItem> roots_;
    TreeItem next_handle_ = 1;
    TreeItem current_ = 0;
    TreeItem first_visible_ = 0;
    bool focused_ = false;
    bool exists_ = true;
    std::vector<std::string> pictures_;
};
