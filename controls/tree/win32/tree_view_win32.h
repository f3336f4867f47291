// Win32TreeView: the tree interface over comctl32's "SysTreeView32" window. Items are the tree
// control's HTREEITEMs; each keeps its 32-bit data word in the low half of the item's LPARAM.
// Pictures come from the tree's image list (the three pictures of bitmap 201 first) and a cache
// of picture files added to it, which a file that failed to load does not enter.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/tree/tree_view.h"

// One picture file in the image list.
struct TreeIconCacheEntry {
    int index = 0;
    HBITMAP bitmap = nullptr;
    std::string file;
};

class Win32TreeView : public TreeView {
public:
    explicit Win32TreeView(HWND tree = nullptr) : hwnd_(tree) {}
    ~Win32TreeView() override;
    Win32TreeView(const Win32TreeView &) = delete;
    Win32TreeView &operator=(const Win32TreeView &) = delete;

    void attach(HWND tree) { hwnd_ = tree; }
    HWND hwnd() const { return hwnd_; }
    // The tree's image list; its first three pictures are the kinds' defaults. A new list
    // starts a new picture cache.
    void set_image_list(HIMAGELIST images);

    bool exists() const override { return hwnd_ && IsWindow(hwnd_); }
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
    TreeItem current_item() const override;
    void select_current(TreeItem item) override;
    void ensure_visible(TreeItem item) override;
    TreeItem first_visible() const override;
    void set_first_visible(TreeItem item) override;
    void set_focus() override;
    int tree_icon_index(int kind, const std::string &file) override;

    // Called before an item that is not expanded expands (the tree's expanding notice), for an
    // expansion asked in code; the window's handler of the notice calls it for the user's
    // (expanding_in_code tells the two apart).
    std::function<void(TreeItem)> on_expanding;
    bool expanding_in_code() const { return expanding_in_code_; }
    const std::vector<TreeIconCacheEntry> &icon_cache() const { return cache_; }

private:
    UINT item_state(TreeItem item, UINT mask) const;

    HWND hwnd_;
    HIMAGELIST images_ = nullptr;
    std::vector<TreeIconCacheEntry> cache_;
    bool expanding_in_code_ = false;
};
