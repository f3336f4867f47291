// TreeBitmapMenu: the tree window's owner-drawn command menus on Windows. It turns a menu's
// entries into owner-drawn ones when the menu opens (the records of tree_menu_model.h), measures
// and draws them with their toolbar pictures and check marks in the system's menu colours and
// font, and answers the menu-character message with an entry's mnemonic. Win32Menu is the menu
// model over an HMENU.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <vector>

#include "controls/tree/tree_menu_model.h"

class Win32Menu : public TreeMenuModel {
public:
    explicit Win32Menu(HMENU menu) : menu_(menu) {}
    int entry_count() const override;
    TreeMenuEntry entry(int position) const override;
    TreeMenuModel *submenu(int position) override;
    void make_owner_drawn(int position, const TreeMenuItem *record) override;

private:
    HMENU menu_;
    std::vector<std::unique_ptr<Win32Menu>> submenus_;
};

class TreeBitmapMenu {
public:
    // Pictures, check marks and the toolbar from the module's resources.
    explicit TreeBitmapMenu(HINSTANCE module, int toolbar_id);
    virtual ~TreeBitmapMenu();
    TreeBitmapMenu(const TreeBitmapMenu &) = delete;
    TreeBitmapMenu &operator=(const TreeBitmapMenu &) = delete;

    bool menu_load_pictures(int resource_id);
    void menu_prepare(HMENU menu, int popup_mode);
    bool menu_measure_item(MEASUREITEMSTRUCT *measure);
    bool menu_draw_item(const DRAWITEMSTRUCT *draw);
    bool menu_find_mnemonic(char typed, HMENU menu, LRESULT *result);
    // The menu messages of the window that owns the menus; false for those left to the
    // window's default handling.
    bool on_menu_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result);

    const TreeMenuRecords &records() const { return records_; }

private:
    void draw_text(HDC dc, const TreeMenuItem &record, RECT area, COLORREF colour);

    HINSTANCE module_;
    HFONT font_ = nullptr;
    HIMAGELIST pictures_ = nullptr;
    HIMAGELIST checks_ = nullptr;
    COLORREF menu_text_, highlight_text_, button_face_, menu_, highlight_, button_highlight_, button_shadow_,
        gray_text_;
    TreeMenuRecords records_;
};
