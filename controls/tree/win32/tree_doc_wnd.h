// TreeDocWnd: the document tree's window, comctl32's "SysTreeView32" subclassed. Clicks go to
// the window's decisions (TreeWindowLogic) before the tree's own handling; the right button
// opens the command menu of the selected item under it, drawn by TreeBitmapMenu; menu commands
// become the command events; moving over a document shows its tooltip. The window that owns the
// tree hands it the tree's notifications (on_notify).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "controls/tree/tree_control.h"
#include "controls/tree/tree_window_logic.h"
#include "controls/tree/win32/tree_menu_win32.h"
#include "controls/tree/win32/tree_view_win32.h"

class TreeDocWnd {
public:
    TreeDocWnd(HINSTANCE module, Win32TreeView &view, TreeControlData &data, TreeWindowLogic &logic);
    ~TreeDocWnd();
    TreeDocWnd(const TreeDocWnd &) = delete;
    TreeDocWnd &operator=(const TreeDocWnd &) = delete;

    // Makes the tree window (id 2) with its image list from bitmap 201 and its tooltip.
    bool create(HWND parent, const RECT &area);
    HWND hwnd() const { return view_.hwnd(); }

    // The four command menus, filled by SetMenu.
    void menu_clear(TreeMenu menu);
    void menu_append(TreeMenu menu, std::uint32_t id, const std::string &text, bool separator);
    HMENU menu(TreeMenu menu) const { return menus_[static_cast<int>(menu)]; }

    // The tree's notifications to its parent: expanding, double click, tooltip text.
    bool on_notify(const NMHDR *header, LRESULT *result);
    // Shows the command menu for a point in the tree's client area (-1, -1: the keyboard's).
    void tree_show_command_menu(POINT point);

private:
    static LRESULT CALLBACK subclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                          DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam, bool *done);
    TreeItem hit(LPARAM lparam, bool *on_label = nullptr, bool *on_item = nullptr) const;
    void track_tooltip(UINT message, WPARAM wparam, LPARAM lparam);

    HINSTANCE module_;
    Win32TreeView &view_;
    TreeControlData &data_;
    TreeWindowLogic &logic_;
    std::unique_ptr<TreeBitmapMenu> drawer_;
    HIMAGELIST images_ = nullptr;
    HWND tooltip_ = nullptr;
    TreeItem tooltip_item_ = 0;
    std::string tooltip_text_;
    HMENU menus_[4] = {};
};
