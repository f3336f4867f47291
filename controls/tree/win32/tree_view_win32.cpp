// The tree interface over comctl32's tree view.
#include "controls/tree/win32/tree_view_win32.h"

namespace {

// Carries the tree interface over to tree-view messages sent to hwnd_. A TreeItem is the
// HTREEITEM's own value cast to another type, with 0 for no item. expand calls on_expanding before
// the control opens an item, then raises expanding_in_code_ while the control works, so that the
// handler of its notification can tell the two cases apart. images_ and cache_ belong together:
// cached indexes have a meaning in the current list alone, so a new list empties the cache.
HTREEITEM handle(TreeItem item)
{
    return reinterpret_cast<HTREEITEM>(item);
}

TreeItem item_of(HTREEITEM item)
{
    return reinterpret_cast<TreeItem>(item);
}

// Kinds up to 2 take picture 0, kind 3 takes picture 1 and higher kinds take picture 2.
int default_picture(int kind)
{
    return kind <= 2 ? 0 : kind == 3 ? 1 : 2;
}

} // namespace

// The cached bitmaps are owned here; the image list is not, and is left to its owner.
Win32TreeView::~Win32TreeView()
{
    for (TreeIconCacheEntry &entry : cache_)
        if (entry.bitmap)
            DeleteObject(entry.bitmap);
}

void Win32TreeView::set_image_list(HIMAGELIST images)
{
    // Setting the same list again keeps the cache, as its indexes still hold.
    if (images == images_)
        return;
    for (TreeIconCacheEntry &entry : cache_)
        if (entry.bitmap)
            DeleteObject(entry.bitmap);
    cache_.clear();
    images_ = images;
}

TreeItem Win32TreeView::insert_item(TreeItem parent, TreeItem after, const TreeNewItem &fields)
{
    if (!exists())
        return 0;
    TVINSERTSTRUCTA insert{};
    // Parent 0 stands for the top level.
    insert.hParent = parent ? handle(parent) : TVI_ROOT;
    insert.hInsertAfter = handle(after);
    // TVIF_CHILDREN lets an item show its expand button before it has a child, so children can be
    // inserted when it is first opened.
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    // The field is not const, but insertion only reads the text.
    insert.item.pszText = const_cast<char *>(fields.text.c_str());
    insert.item.iImage = fields.image;
    insert.item.iSelectedImage = fields.selected_image;
    insert.item.cChildren = fields.children ? 1 : 0;
    insert.item.lParam = static_cast<LPARAM>(fields.data);
    return item_of(reinterpret_cast<HTREEITEM>(SendMessageA(hwnd_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert))));
}

void Win32TreeView::delete_item(TreeItem item)
{
    if (item)
        TreeView_DeleteItem(hwnd_, handle(item));
}

void Win32TreeView::delete_all_items()
{
    TreeView_DeleteAllItems(hwnd_);
}

// Item 0 gives the first top-level item, so a walk over the whole tree can start from 0.
TreeItem Win32TreeView::child_item(TreeItem item) const
{
    return item_of(item ? TreeView_GetChild(hwnd_, handle(item)) : TreeView_GetRoot(hwnd_));
}

TreeItem Win32TreeView::next_sibling(TreeItem item) const
{
    return item ? item_of(TreeView_GetNextSibling(hwnd_, handle(item))) : 0;
}

TreeItem Win32TreeView::parent_item(TreeItem item) const
{
    return item ? item_of(TreeView_GetParent(hwnd_, handle(item))) : 0;
}

std::uint32_t Win32TreeView::item_data(TreeItem item) const
{
    if (!item)
        return 0;
    TVITEMA tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = handle(item);
    if (!SendMessageA(hwnd_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
        return 0;
    // The item data word is 32 bits; the rest of the LPARAM is never set.
    return static_cast<std::uint32_t>(static_cast<std::uintptr_t>(tv.lParam));
}

std::string Win32TreeView::item_text(TreeItem item) const
{
    if (!item)
        return std::string();
    char text[1024] = "";
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = handle(item);
    tv.pszText = text;
    // The size counts the terminator, so text longer than 1023 characters is cut.
    tv.cchTextMax = sizeof text;
    if (!SendMessageA(hwnd_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
        return std::string();
    return text;
}

UINT Win32TreeView::item_state(TreeItem item, UINT mask) const
{
    // The control may return bits beyond those asked for, hence the second mask; without it
    // is_expanded and is_selected could answer true for another state.
    return item ? TreeView_GetItemState(hwnd_, handle(item), mask) & mask : 0;
}

void Win32TreeView::expand(TreeItem item, unsigned code)
{
    if (!item)
        return;
    // The low four bits hold the action and the higher ones are flags: 0x4002 counts as 2. A
    // toggle is an expansion only when the item is closed.
    const bool expanding = (code & 0xF) == kTreeExpand || ((code & 0xF) == kTreeToggle && !is_expanded(item));
    if (expanding && !is_expanded(item) && on_expanding) {
        TVITEMA tv{};
        tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
        tv.hItem = handle(item);
        SendMessageA(hwnd_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        // The handler is called if the item is marked as having children or really has one. It
        // runs before TreeView_Expand, so children it inserts are there when the item opens.
        if (tv.cChildren || child_item(item))
            on_expanding(item);
    }
    // The tree view notifies its parent of the expansion it is asked for as well: the handler
    // leaves that one alone.
    expanding_in_code_ = true;
    TreeView_Expand(hwnd_, handle(item), code);
    expanding_in_code_ = false;
}

bool Win32TreeView::is_expanded(TreeItem item) const
{
    return item_state(item, TVIS_EXPANDED) != 0;
}

// Changes the expand button's mark alone; no child is added or removed.
void Win32TreeView::set_children_mark(TreeItem item, bool children)
{
    TVITEMA tv{};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = handle(item);
    tv.cChildren = children ? 1 : 0;
    SendMessageA(hwnd_, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

bool Win32TreeView::is_selected(TreeItem item) const
{
    return item_state(item, TVIS_SELECTED) != 0;
}

void Win32TreeView::set_selected(TreeItem item, bool selected)
{
    // Sets the state bit directly and leaves the current item where it is, so several items can be
    // shown selected at once.
    if (item)
        TreeView_SetItemState(hwnd_, handle(item), selected ? TVIS_SELECTED : 0, TVIS_SELECTED);
}

TreeItem Win32TreeView::current_item() const
{
    return item_of(TreeView_GetSelection(hwnd_));
}

void Win32TreeView::select_current(TreeItem item)
{
    // Item 0 is passed on as null, which leaves the tree without a current item.
    TreeView_SelectItem(hwnd_, handle(item));
}

void Win32TreeView::ensure_visible(TreeItem item)
{
    if (item)
        TreeView_EnsureVisible(hwnd_, handle(item));
}

TreeItem Win32TreeView::first_visible() const
{
    return item_of(TreeView_GetFirstVisible(hwnd_));
}

void Win32TreeView::set_first_visible(TreeItem item)
{
    if (item)
        TreeView_Select(hwnd_, handle(item), TVGN_FIRSTVISIBLE);
}

void Win32TreeView::set_focus()
{
    SetFocus(hwnd_);
}

int Win32TreeView::tree_icon_index(int kind, const std::string &file)
{
    if (file.empty() || !images_)
        return default_picture(kind);
    // Names are compared exactly, so two spellings of one path make two entries.
    for (const TreeIconCacheEntry &entry : cache_)
        if (entry.file == file)
            return entry.index;
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 16, 16, LR_LOADFROMFILE));
    if (!bitmap)
        return default_picture(kind);
    // Black is the mask colour, so black pixels of the file come out transparent.
    const int index = ImageList_AddMasked(images_, bitmap, RGB(0, 0, 0));
    if (index < 0) {
        DeleteObject(bitmap);
        return default_picture(kind);
    }
    // From here the cache owns the bitmap. The failures above add no entry, so the file is tried
    // again on the next call.
    cache_.push_back({index, bitmap, file});
    return index;
}
