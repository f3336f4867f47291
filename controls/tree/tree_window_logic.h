// TreeWindowLogic: the decisions of the document tree's window, over the tree interface and
// the window services, so that they run the same on comctl32's tree view and on the memory
// tree: the selection by mouse (Ctrl and Shift clicks with multiple selection of documents),
// ranges, expanding a whole subtree, which command menu a right click opens, the command
// events, keyboard routing between the control's three child windows, the focus hand-over
// between the control and its text area, and the automation members that read or change the
// selection. The Windows control forwards its messages here and does what the answers say.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "controls/tree/tree_control.h"
#include "controls/tree/tree_services.h"
#include "controls/tree/tree_view.h"

// Virtual-key codes the routing looks at.
constexpr unsigned kTreeKeyTab = 0x09;
constexpr unsigned kTreeKeyEnter = 0x0D;
constexpr unsigned kTreeKeyLeft = 0x25;
constexpr unsigned kTreeKeyDown = 0x28;

// The windows the control's focus can be in.
enum class TreeFocus { None, Control, TextArea, FilterButton, Tree };

struct TreeKeyInput {
    bool key_down = true; // else key-up
    unsigned key = 0;
    bool shift = false;
    TreeFocus focus = TreeFocus::None;
    int text_area_key = 0; // SetTextAreaKeyCode's; 0 matches no key
};

// What to do with a key message before it is dispatched: give the focus somewhere, send the
// message straight to the window with the focus, and whether the message ends here.
struct TreeKeyRoute {
    TreeFocus give_focus = TreeFocus::None;
    bool send_to_focus = false;
    bool consumed = false;

    bool operator==(const TreeKeyRoute &) const = default;
};

TreeKeyRoute tree_route_key(const TreeKeyInput &key);

// The focus hand-over: the control gives the focus it gets to its text area; the text area,
// when it gets the focus, first gives it to the control (so that the control becomes its
// container's active object) and then takes it back. The focus messages those calls cause while
// a hand-over runs are let through without a new one, which cuts the exchange after one round.
class TreeFocusHandOver {
public:
    // The window system's SetFocus: it sends the focus messages before it returns.
    std::function<void(TreeFocus)> set_focus;

    void on_control_focus(bool text_area_exists);
    void on_text_area_focus();

private:
    bool handing_over_ = false;
};

// A left click on the tree: the item under the mouse (0: none) and where and how it was made.
struct TreeClick {
    TreeItem hit = 0;
    bool on_label = false;
    bool ctrl = false;
    bool shift = false;
};

class TreeWindowLogic {
public:
    TreeWindowLogic(TreeView &tree, TreeWindowServices &services, TreeControlData &data);

    int DocMultiSelect = 1;

    // Mouse. Each answers whether the tree's default handling follows.
    bool on_left_button_down(const TreeClick &click);
    bool on_double_click(TreeItem hit, bool ctrl);
    // The tree's own double-click notice, after its default handling.
    void on_double_click_notice();
    // The menu a right-button release opens: nothing unless the point is on a selected item
    // whose kind's menu has entries (`entries` counts them).
    std::optional<TreeMenu> tree_command_menu_for(TreeItem hit, const std::function<int(TreeMenu)> &entries) const;
    // A command message of the tree window (a menu command): its first word.
    void on_menu_command(std::uint64_t wparam);

    void tree_select_range(TreeItem current, TreeItem hit);
    void tree_expand_all(TreeItem item);

    // Automation members.
    int get_document_id() const;
    void set_DocMultiSelect(int value);
    int get_SelectedCount() const;
    void SaveSelectedDocs(const std::string &file) const;
    std::string GetSelectedDocIds() const;
    void DeleteSelectedDocs();
    std::string GetCurrentObject(int level_number) const;
    void ExpandNodes();

    bool is_document(TreeItem item) const;

private:
    void fire_document(TreeEvent event, TreeItem item);
    void expand_subtree(TreeItem item);
    template <typename Visit> void for_each_selected_document(Visit visit) const;

    TreeView &tree_;
    TreeWindowServices &services_;
    TreeControlData &data_;
};
