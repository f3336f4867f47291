// A Windows tree view for the tests: comctl32's "SysTreeView32" in a top-level window of its
// own, made with the tree and destroyed with it, under the tree interface.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "controls/tree/win32/tree_view_win32.h"

namespace controls_test {

class Win32TestTree : public Win32TreeView {
public:
    Win32TestTree()
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        frame_ = CreateWindowExA(0, "STATIC", "tree", WS_OVERLAPPEDWINDOW, 0, 0, 300, 400, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        attach(CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "", 0x508100B7, 0, 20, 300, 380, frame_,
                               reinterpret_cast<HMENU>(2), GetModuleHandleA(nullptr), nullptr));
    }
    ~Win32TestTree() override { DestroyWindow(frame_); }
    std::vector<TreeItem> children(TreeItem parent) const
    {
        std::vector<TreeItem> out;
        for (TreeItem item = child_item(parent); item; item = next_sibling(item))
            out.push_back(item);
        return out;
    }

private:
    HWND frame_ = nullptr;
};

} // namespace controls_test
#endif
