// The document tree's window: mouse, menus, commands and tooltips over comctl32's tree view.
#include "controls/tree/win32/tree_doc_wnd.h"

#include "controls/tree/tree_ids.h"
#include "controls/tree/tree_records.h"

namespace {

// Creates the tree view window with its pictures and tooltip, and subclasses it so that messages
// reach handle before the control's own procedure. Mouse and command messages are turned into item
// handles and flags for the logic object, and what handle reports back decides whether a message
// goes on to DefSubclassProc. The popup menus belong to this object and are filled through
// menu_clear and menu_append. Notices that the tree sends to its parent come in separately through
// on_notify, which has the data fill an item when the user expands it.
constexpr UINT_PTR kSubclassId = 0x7472; // this window's subclass among others'

bool key_down(int key)
{
    // The high bit tells that the key is down; the low bit is only its toggle state.
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

TreeDocWnd::TreeDocWnd(HINSTANCE module, Win32TreeView &view, TreeControlData &data, TreeWindowLogic &logic)
    : module_(module), view_(view), data_(data), logic_(logic)
{
    // Made here and not in create, so entries can be added before the window exists and survive
    // its being made anew.
    for (HMENU &menu : menus_)
        menu = CreatePopupMenu();
}

TreeDocWnd::~TreeDocWnd()
{
    if (view_.exists()) {
        // Removed before the window is destroyed, so that the messages of its destruction do not
        // reach an object already being torn down.
        RemoveWindowSubclass(view_.hwnd(), subclass_proc, kSubclassId);
        DestroyWindow(view_.hwnd());
    }
    if (tooltip_)
        DestroyWindow(tooltip_);
    for (HMENU menu : menus_)
        DestroyMenu(menu);
    // Freed after the window that draws from it, since a tree view does not destroy its image list
    // itself.
    if (images_)
        ImageList_Destroy(images_);
}

bool TreeDocWnd::create(HWND parent, const RECT &area)
{
    // Registers the tree view and tooltip classes; creating the windows below depends on it.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    HWND tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "", 0x508100B7, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, parent, reinterpret_cast<HMENU>(2),
                                module_, nullptr);
    if (!tree)
        return false;
    // Attached only once creation has succeeded, so a failure returns with the view and the old
    // pictures untouched.
    view_.attach(tree);
    // A control activated again makes its tree anew: the old window's pictures go.
    if (images_)
        ImageList_Destroy(images_);
    images_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 12);
    if (HBITMAP pictures = LoadBitmapA(module_, MAKEINTRESOURCEA(IDB_TREE_PICTURES))) {
        // Black pixels become transparent. The list copies the pictures, which is why the bitmap
        // can be deleted right after.
        ImageList_AddMasked(images_, pictures, RGB(0, 0, 0));
        DeleteObject(pictures);
    }
    TreeView_SetImageList(tree, images_, TVSIL_NORMAL);
    view_.set_image_list(images_);
    drawer_ = std::make_unique<TreeBitmapMenu>(module_, IDR_TREE_MENU_TOOLBAR);

    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, tree, nullptr, module_, nullptr);
    if (tooltip_) {
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        // With this flag uId is a window handle, so the whole tree is one tool; track_tooltip must
        // give the same hwnd and uId to change its text.
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = tree;
        tool.uId = reinterpret_cast<UINT_PTR>(tree);
        tool.lpszText = const_cast<char *>("");
        SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        // Setting a maximum width also lets the tooltip break its text over several lines.
        SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 300);
        SendMessageA(tooltip_, TTM_ACTIVATE, TRUE, 0);
        TreeView_SetToolTips(tree, tooltip_);
    }
    // Done last, so handle does not run before the pictures, menu drawer and tooltip are set up.
    // The raw pointer comes back as self in subclass_proc, so this object must stay in place while
    // the subclass does.
    SetWindowSubclass(tree, subclass_proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    return true;
}

void TreeDocWnd::menu_clear(TreeMenu menu)
{
    HMENU handle = menus_[static_cast<int>(menu)];
    // Deletes position 0 each time because the remaining entries move up. A count of -1 for an
    // invalid menu also ends the loop.
    while (GetMenuItemCount(handle) > 0)
        DeleteMenu(handle, 0, MF_BYPOSITION);
}

void TreeDocWnd::menu_append(TreeMenu menu, std::uint32_t id, const std::string &text, bool separator)
{
    HMENU handle = menus_[static_cast<int>(menu)];
    if (separator)
        AppendMenuA(handle, MF_SEPARATOR, 0, nullptr);
    else
        AppendMenuA(handle, MF_STRING, static_cast<UINT_PTR>(id), text.c_str());
}

TreeItem TreeDocWnd::hit(LPARAM lparam, bool *on_label, bool *on_item) const
{
    TVHITTESTINFO test{};
    // The casts to short keep the sign: a low word of 0xFFFB is -5, a point left of the window,
    // and not 65531.
    test.pt = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    // The tree also names an item for points beside its label, so callers that care have to look
    // at the flags.
    const auto item = reinterpret_cast<TreeItem>(TreeView_HitTest(view_.hwnd(), &test));
    if (on_label)
        *on_label = (test.flags & TVHT_ONITEMLABEL) != 0;
    if (on_item)
        *on_item = (test.flags & TVHT_ONITEM) != 0;
    return item;
}

void TreeDocWnd::tree_show_command_menu(POINT point)
{
    POINT client = point;
    // Coordinates of -1, -1 mark a menu asked for by keyboard. It then opens for the item at
    // client point 5, 5, not for the current item.
    if (point.x == -1 && point.y == -1) {
        client = {5, 5};
        point = client;
    }
    TVHITTESTINFO test{};
    test.pt = client;
    const auto item = reinterpret_cast<TreeItem>(TreeView_HitTest(view_.hwnd(), &test));
    if (!(test.flags & TVHT_ONITEM))
        return;
    const auto chosen =
        logic_.tree_command_menu_for(item, [this](TreeMenu m) { return GetMenuItemCount(menu(m)); });
    if (!chosen)
        return;
    // The hit test needed client coordinates, but TrackPopupMenu takes screen ones.
    ClientToScreen(view_.hwnd(), &point);
    // The tree owns the menu, so the chosen command comes back as WM_COMMAND to handle and from
    // there to the logic.
    TrackPopupMenu(menu(*chosen), TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, view_.hwnd(), nullptr);
}

void TreeDocWnd::track_tooltip(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!tooltip_)
        return;
    bool on_label = false;
    const TreeItem item = hit(lparam, &on_label);
    const TreeItemRecord *record = on_label ? data_.document_record(item) : nullptr;
    if (!record) {
        // Switched off only when a tip was in use, so moving over empty space does not send a
        // message each time.
        if (tooltip_item_)
            SendMessageA(tooltip_, TTM_ACTIVATE, FALSE, 0);
        tooltip_item_ = 0;
        return;
    }
    // The text is replaced only when the mouse reaches another item; moves within one label just
    // relay the event.
    if (item != tooltip_item_) {
        tooltip_item_ = item;
        tooltip_text_ = record->tooltip;
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = view_.hwnd();
        tool.uId = reinterpret_cast<UINT_PTR>(view_.hwnd());
        tool.lpszText = tooltip_text_.data();
        SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    SendMessageA(tooltip_, TTM_ACTIVATE, TRUE, 0);
    // The tool was added without TTF_SUBCLASS, so the tooltip learns of mouse moves only through
    // this relay.
    MSG relay{view_.hwnd(), message, wparam, lparam, 0, {}};
    SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
}

LRESULT TreeDocWnd::handle(UINT message, WPARAM wparam, LPARAM lparam, bool *done)
{
    LRESULT result = 0;
    *done = true;
    // The menu drawer is asked first; a message it takes goes no further.
    if (drawer_ && drawer_->on_menu_message(view_.hwnd(), message, wparam, lparam, &result))
        return result;
    switch (message) {
    case WM_MOUSEMOVE:
        track_tooltip(message, wparam, lparam);
        break;
    case WM_RBUTTONDOWN:
        return 0; // the selection stays as it is
    case WM_RBUTTONUP:
        tree_show_command_menu({static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
        return 0;
    case WM_CONTEXTMENU:
        // Only the keyboard form, with lparam -1, is handled here; for the mouse WM_RBUTTONUP has
        // already opened the menu.
        if (lparam == -1) {
            tree_show_command_menu({-1, -1});
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (!logic_.on_double_click(hit(lparam), (wparam & MK_CONTROL) != 0 || key_down(VK_CONTROL)))
            return 0;
        break;
    case WM_LBUTTONDOWN: {
        TreeClick click;
        click.hit = hit(lparam, &click.on_label);
        click.ctrl = (wparam & MK_CONTROL) != 0;
        click.shift = (wparam & MK_SHIFT) != 0;
        if (!logic_.on_left_button_down(click))
            return 0;
        break;
    }
    case WM_COMMAND:
        // Menu commands: batch messages go to the control's own window, never here.
        logic_.on_menu_command(static_cast<std::uint64_t>(wparam));
        break;
    default:
        break;
    }
    *done = false;
    // The cases that break out end here with done false, so subclass_proc passes the message on
    // and ignores this 0.
    return 0;
}

LRESULT CALLBACK TreeDocWnd::subclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                           DWORD_PTR self)
{
    bool done = false;
    const LRESULT result = reinterpret_cast<TreeDocWnd *>(self)->handle(message, wparam, lparam, &done);
    return done ? result : DefSubclassProc(hwnd, message, wparam, lparam);
}

bool TreeDocWnd::on_notify(const NMHDR *header, LRESULT *result)
{
    // Notices from other windows are left to the caller.
    if (!header || header->hwndFrom != view_.hwnd())
        return false;
    switch (header->code) {
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
        // Either form may arrive, depending on the notify format agreed with the parent. The two
        // structures differ only in the type of their text pointer, so the fields read here lie at
        // the same place.
        const auto *tree = reinterpret_cast<const NMTREEVIEWA *>(header);
        // An expansion asked in code was seen to by the tree interface already.
        if ((tree->action & TVE_EXPAND) && !view_.expanding_in_code() &&
            !(tree->itemNew.state & TVIS_EXPANDED))
            data_.OnItemExpanding(reinterpret_cast<TreeItem>(tree->itemNew.hItem));
        *result = FALSE;
        // The FALSE result lets the expansion go on, by now with whatever children the data has
        // added.
        return true;
    }
    case NM_DBLCLK:
        logic_.on_double_click_notice();
        *result = 0;
        return true;
    default:
        return false;
    }
}
