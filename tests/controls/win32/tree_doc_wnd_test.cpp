// The document tree's window under Wine: mouse messages on comctl32's tree view, filled from the
// sample database, go through the window's decisions (the selection and its events), and a
// menu command becomes the event of the current item's kind.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls/tree/win32/tree_doc_wnd.h"
#include "tests/controls/controls_support.h"
#include "tests/controls/win32/tree_dll_path.h"

namespace controls_test {
namespace {

// parent_proc is a plain callback with no way to reach the fixture, so the window under test is
// handed to it through this pointer. It is null between tests, and notifications then get the
// default handling.
TreeDocWnd *notified = nullptr;

// A tree view sends its notifications to its parent, so this parent must pass WM_NOTIFY on to the
// TreeDocWnd for its decisions to run. When on_notify returns true, its result is the answer the
// tree view gets; otherwise DefWindowProcA replies.
LRESULT CALLBACK parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    if (message == WM_NOTIFY && notified && notified->on_notify(reinterpret_cast<NMHDR *>(lparam), &result))
        return result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class TreeDocWindow : public testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA(tree_dll_path().c_str());
        ASSERT_NE(module_, nullptr);
        WNDCLASSA cls{};
        cls.lpfnWndProc = parent_proc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.lpszClassName = "VntTreeDocTestParent";
        // This runs for each test. Once the class exists in the process the call fails, which does
        // not matter: the result is not read and the window is made from the class already there.
        RegisterClassA(&cls);
        parent_ = CreateWindowExA(0, cls.lpszClassName, "tree", WS_OVERLAPPEDWINDOW, 0, 0, 400, 700,
                                  nullptr, nullptr, cls.hInstance, nullptr);
        wnd_ = std::make_unique<TreeDocWnd>(module_, h_.tree, h_.control, logic_);
        // Set before create, so that notifications sent while the child window is being made
        // already reach it.
        notified = wnd_.get();
        ASSERT_TRUE(wnd_->create(parent_, RECT{0, 20, 380, 660}));
        h_.init();
        ASSERT_TRUE(h_.fill());
        oneil_ = h_.child(h_.cabinet(2), "O'Neil");
        // Each level is expanded before the next one is looked up: first the folder, then its two
        // types, then their documents.
        h_.tree.expand(oneil_, kTreeExpand);
        letters_ = h_.child(oneil_, "Letter");
        labs_ = h_.child(oneil_, "Lab result");
        h_.tree.expand(letters_, kTreeExpand);
        h_.tree.expand(labs_, kTreeExpand);
        // click() aims at real client coordinates, so the rows must be scrolled into the visible
        // part of the tree.
        h_.tree.ensure_visible(tree_children(h_.tree, labs_).back());
        // Expanding and filling may have reported events of their own. They are dropped here so
        // that a test counts only what it causes.
        h_.services.events.clear();
    }
    void TearDown() override
    {
        // The pointer is cleared first, because destroying the windows can still send messages to
        // parent_proc. The library goes last, after the window object that was built with its
        // module handle.
        notified = nullptr;
        wnd_.reset();
        DestroyWindow(parent_);
        FreeLibrary(module_);
    }
    // Searches only the documents under the two expanded types, by the document_id of their
    // records, and returns 0 when the id is not among them.
    TreeItem doc(int doc_id)
    {
        for (TreeItem type : {letters_, labs_})
            for (TreeItem item : tree_children(h_.tree, type))
                if (const TreeItemRecord *r = h_.control.document_record(item); r && r->document_id == doc_id)
                    return item;
        return 0;
    }
    // A click on an item's label as the mouse makes it: down, then up.
    void click(TreeItem item, WPARAM keys = 0)
    {
        RECT label{};
        *reinterpret_cast<HTREEITEM *>(&label) = reinterpret_cast<HTREEITEM>(item);
        // TVM_GETITEMRECT reads the item handle from the start of the RECT and then overwrites it
        // with the rectangle, which is why the handle is written into label first. TRUE asks for
        // the text alone, so the middle is a point on the label and not on the picture or the
        // button.
        ASSERT_TRUE(SendMessageA(wnd_->hwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
        const LPARAM at = MAKELPARAM((label.left + label.right) / 2, (label.top + label.bottom) / 2);
        // The tree watches for the button's release after a press: it is waiting in the queue.
        PostMessageA(wnd_->hwnd(), WM_LBUTTONUP, keys, at);
        SendMessageA(wnd_->hwnd(), WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
        MSG msg;
        // Empties the queue, so that nothing left over from this click is handled during the next
        // one.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // The document numbers in the order reported. A click that is reported but changes no
    // selection appears here as well, so this list can be longer than the selection.
    std::vector<int> selected_events() const
    {
        std::vector<int> out;
        for (const TreeEventArgs &e : h_.services.events_of(TreeEvent::DocumentSelected))
            out.push_back(e.number);
        return out;
    }

    HMODULE module_ = nullptr;
    HWND parent_ = nullptr;
    BasicTreeHarness<Win32TreeView> h_;
    TreeWindowLogic logic_{h_.tree, h_.services, h_.control};
    std::unique_ptr<TreeDocWnd> wnd_;
    TreeItem oneil_ = 0, letters_ = 0, labs_ = 0;
};

TEST_F(TreeDocWindow, ClicksWithCtrlAndShiftSelectDocumentsAndReportEach)
{
    ASSERT_NE(doc(7), 0u);
    click(doc(12));
    click(doc(7), MK_CONTROL);
    click(doc(14), MK_SHIFT); // a document of another type: reported, nothing changes
    // The plain click selects 12 and Ctrl adds 7, giving "12,7". The Shift click on 14 adds a
    // third event, yet 14 enters neither the selection nor the current item, which stays at 7.
    EXPECT_EQ(selected_events(), (std::vector<int>{12, 7, 14}));
    EXPECT_EQ(logic_.GetSelectedDocIds(), "12,7");
    EXPECT_EQ(h_.tree.current_item(), doc(7));
}

TEST_F(TreeDocWindow, AMenuCommandReportsTheCurrentItemsKindWithTheActionId)
{
    h_.tree.select_current(oneil_);
    // The form a menu choice takes: the command id in the low word, 0 in the high word and no
    // control handle. With a folder current, the same message must come out as a FolderCommand.
    SendMessageA(wnd_->hwnd(), WM_COMMAND, MAKEWPARAM(13, 0), 0);
    const auto folder = h_.services.events_of(TreeEvent::FolderCommand);
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder[0].text, "O'Neil");
    EXPECT_EQ(folder[0].command, 13);
}

TEST_F(TreeDocWindow, TheSelectedFoldersMenuRunsAnEntryByItsMnemonic)
{
    // The test's services only record the menu entries, so they are added to the window's real
    // popup menu by hand before it can open.
    for (const RecordedMenuItem &item : h_.services.menus[TreeMenu::Folder])
        wnd_->menu_append(TreeMenu::Folder, item.id, item.text, item.separator);
    click(oneil_);
    RECT label{};
    *reinterpret_cast<HTREEITEM *>(&label) = reinterpret_cast<HTREEITEM>(oneil_);
    ASSERT_TRUE(SendMessageA(wnd_->hwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    const LPARAM at = MAKELPARAM(label.left + 3, (label.top + label.bottom) / 2);
    // The menu's loop reads the typed "o" (and, should it not take it, Escape) from the queue.
    PostMessageA(wnd_->hwnd(), WM_KEYDOWN, 'O', 0);
    PostMessageA(wnd_->hwnd(), WM_CHAR, 'o', 0);
    PostMessageA(wnd_->hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    // This is sent and not posted, so it returns only when the menu's own loop has ended. The keys
    // therefore have to be in the queue beforehand.
    SendMessageA(wnd_->hwnd(), WM_RBUTTONUP, 0, at);
    MSG msg;
    // A menu can deliver its choice as a posted WM_COMMAND, so the queue is emptied before the
    // events are read. This also uses up an Escape the menu had no need for.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    const auto folder = h_.services.events_of(TreeEvent::FolderCommand);
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder[0].text, "O'Neil");
    EXPECT_EQ(folder[0].command, 13) << "&Open";

    // A cabinet that is not selected opens no menu (the right button does not select it), so
    // the right-button release returns at once and the Escape waiting for a menu stays unused.
    h_.services.events.clear();
    *reinterpret_cast<HTREEITEM *>(&label) = reinterpret_cast<HTREEITEM>(h_.cabinet(2));
    ASSERT_TRUE(SendMessageA(wnd_->hwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    for (const RecordedMenuItem &item : h_.services.menus[TreeMenu::Cabinet])
        wnd_->menu_append(TreeMenu::Cabinet, item.id, item.text, item.separator);
    SendMessageA(wnd_->hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(label.left + 3, (label.top + label.bottom) / 2));
    SendMessageA(wnd_->hwnd(), WM_RBUTTONUP, 0, MAKELPARAM(label.left + 3, (label.top + label.bottom) / 2));
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    // Neither the press nor the release may report anything, not even a selection event.
    EXPECT_TRUE(h_.services.events.empty());
    EXPECT_FALSE(h_.tree.is_selected(h_.cabinet(2)));
}

// A 16 by 16 bitmap file of one colour.
void write_bitmap(const std::string &path, COLORREF colour)
{
    // 14 bytes of file header and 40 of info header make 54, then 16 rows of 48 bytes, 822 in all.
    // Bitmap rows are padded to a multiple of 4 bytes, and 48 already is one, so no padding is
    // written.
    std::string data(54 + 16 * 16 * 3, '\0');
    // Stores a number low byte first, as the format wants: 822, which is 0x336, becomes 36 03 00
    // 00.
    auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; i++)
            data[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    data[0] = 'B';
    data[1] = 'M';
    put32(2, static_cast<std::uint32_t>(data.size()));
    // The offset of the pixels, followed by the info header's size, width and height. Fields not
    // written stay zero, which for the compression field means plain uncompressed pixels.
    put32(10, 54);
    put32(14, 40);
    put32(18, 16);
    put32(22, 16);
    data[26] = 1;
    data[28] = 24;
    // Pixels are stored blue, green, red, so RGB(0, 0, 255) becomes FF 00 00. The last pixel
    // starts at 819 and ends at 821, the last byte of the file.
    for (size_t i = 54; i + 2 < data.size(); i += 3) {
        data[i] = static_cast<char>(GetBValue(colour));
        data[i + 1] = static_cast<char>(GetGValue(colour));
        data[i + 2] = static_cast<char>(GetRValue(colour));
    }
    // Binary mode keeps bytes of value 10 from being expanded to line ends. The stream is a
    // temporary, so the file is closed and complete when the statement ends.
    std::ofstream(path, std::ios::binary) << data;
}

TEST_F(TreeDocWindow, PictureFilesJoinTheImageListOnceAndMissingOnesTakeTheKindsDefault)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string file = std::string(temp) + "vnt_tree_picture.bmp";
    write_bitmap(file, RGB(0, 0, 255));
    HIMAGELIST images = TreeView_GetImageList(wnd_->hwnd(), TVSIL_NORMAL);
    // New images are appended and indexes start at 0, so the count before the lookups is the index
    // the first new picture must get.
    const int before = ImageList_GetImageCount(images);
    // The order of the cases matters: the first loads the file and the second, of another kind,
    // must find the same image again. An empty name gives the kind's default (1 for kind 3, 2 for
    // kind 4, 0 for kind 1), and a file that does not exist is treated like an empty name.
    const struct {
        int kind;
        std::string file;
        int index;
    } cases[] = {
        {3, file, before}, {4, file, before}, {3, "", 1}, {4, "", 2}, {1, "", 0},
        {3, std::string(temp) + "no_such_picture.bmp", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(h_.tree.tree_icon_index(c.kind, c.file), c.index) << c.kind << " " << c.file;
    // Six lookups add one image and one cache entry, so the missing file and the empty names leave
    // no trace in either.
    EXPECT_EQ(ImageList_GetImageCount(images), before + 1);
    EXPECT_EQ(h_.tree.icon_cache().size(), 1u);
    DeleteFileA(file.c_str());
}

TEST_F(TreeDocWindow, TheTreeShowsItsPicturesAndMenusFillFromSetMenu)
{
    EXPECT_EQ(TreeView_GetImageList(wnd_->hwnd(), TVSIL_NORMAL) != nullptr, true);
    // The three images at the start are the defaults with indexes 0, 1 and 2 that a kind without a
    // picture file falls back on.
    EXPECT_EQ(ImageList_GetImageCount(TreeView_GetImageList(wnd_->hwnd(), TVSIL_NORMAL)), 3);
    for (const RecordedMenuItem &item : h_.services.menus[TreeMenu::Folder])
        wnd_->menu_append(TreeMenu::Folder, item.id, item.text, item.separator);
    EXPECT_EQ(GetMenuItemCount(wnd_->menu(TreeMenu::Folder)), 3);
    // The entry's id carries the picture number 3 in its high word and the command 11 in its low
    // word. WM_COMMAND has room for the low word only, so the command arrives as 11.
    EXPECT_EQ(GetMenuItemID(wnd_->menu(TreeMenu::Folder), 0), 3u << 16 | 11);
    wnd_->menu_clear(TreeMenu::Folder);
    // A count of 0 shows that the menu is emptied but still exists; for an invalid handle the
    // count would be -1.
    EXPECT_EQ(GetMenuItemCount(wnd_->menu(TreeMenu::Folder)), 0);
}

} // namespace
} // namespace controls_test
