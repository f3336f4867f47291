// Toolbars of the frame inside the layer: the records of items and toolbars and the steps the
// toolbar files share. The files: mw_toolbar_win32.cpp (sets, items and the toolbar's messages),
// mw_toolbar_images_win32.cpp (buttons and picture strips), mw_toolbar_idle_win32.cpp (settings,
// the idle update, button states and notifications), mw_toolbar_ops_win32.cpp (the menus'
// toolbar operations).
#pragma once

#include "mswin/win32/wc_win32.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "mswin/core/frame/mw_toolbar_rules.h"
#include "mswin/win32/mw_classlib_win32.h"
#include "platform/classlib/win32/cl_toolbar.h"

namespace mw_tb {

enum { kPicActive, kPicArmed, kPicHot, kPicInactive };
enum { kStripNormal, kStripHot, kStripDisabled };

// One button or separator.
struct ToolbarItem {
    int32_t position = 0;        // the menu position given, then the button's index
    int32_t command_id = 0;      // what the button sends: the edit type, else 1000 + item index
    int32_t menu_command_id = 0; // 1000 + item index when command_id holds an edit type
    uint32_t style = 0;          // CL_TBBS_ bits
    std::string toolbar_name;
    std::string pictures[4];     // active, armed (never drawn), hot, inactive
    std::string label;
    std::string tooltip;
};

extern int live_toolbars;

class SMPiMwToolBar : public ClToolBar {
public:
    SMPiMwToolBar *next = nullptr;
    std::string name;
    std::vector<ToolbarItem *> set_items; // first toolbar of a set only: every item of the set
    std::vector<ToolbarItem *> items;     // own items in button order (owned)
    ToolbarState *state = nullptr;
    int image_width = 0, image_height = 0;
    bool gripper = false;
    bool show_labels = false;
    bool kinds[3] = {true, true, true};
    bool labels_present = false;
    bool resort = false;
    bool buttons_built = false;
    bool images_built = false;
    int last_floating = -1;
    HBITMAP strips[3] = {};
    int button_count = 0, separator_count = 0;

    SMPiMwToolBar() { ++live_toolbars; }
    ~SMPiMwToolBar() override
    {
        --live_toolbars;
        if (m_hWnd) {
            for (int kind = 0; kind < 3; ++kind) {
                static const UINT get[3] = {TB_GETIMAGELIST, TB_GETHOTIMAGELIST, TB_GETDISABLEDIMAGELIST};
                if (auto list = reinterpret_cast<HIMAGELIST>(SendMessageA(m_hWnd, get[kind], 0, 0)))
                    ImageList_Destroy(list);
            }
        }
        for (HBITMAP &strip : strips)
            if (strip)
                DeleteObject(strip), strip = nullptr;
        for (ToolbarItem *item : items)
            delete item;
        if (ClFrameWnd *frame = mw_classlib_frame())
            frame->RemoveControlBar(this);
        if (dock_bar)
            dock_bar->Remove(this);
        if (m_hWnd)
            DestroyWindow(m_hWnd);
    }
    const char *GetRuntimeClass() const override { return "SMPiMwToolBar"; }
    bool flat() const { return m_hWnd && (GetWindowLongA(m_hWnd, GWL_STYLE) & TBSTYLE_FLAT); }
    bool docked() const { return dock_bar && !IsFloating(); }
    void invalidate()
    {
        if (m_hWnd)
            InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    void unbuild()
    {
        buttons_built = images_built = false;
        invalidate();
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    INT_PTR OnToolHitTest(POINT point, TOOLINFOA *info) const override
    {
        const INT_PTR hit = ClToolBar::OnToolHitTest(point, info);
        if (info) {
            if (hit >= 0)
                info->uFlags |= 0x40000000; // the tip always shows
            else
                info->cbSize = 0;
        }
        return hit;
    }
};

// The current set (its first toolbar), null when none; the tooltip switch.
extern SMPiMwToolBar *current_set;
extern int tooltip_switch;

int32_t screen_editor();
bool new_style_for(const char *name);
SMPiMwToolBar *find_in_set(SMPiMwToolBar *set, const std::string &name);
bool create_window(SMPiMwToolBar *t);
SMPiMwToolBar *make_toolbar(SMPiMwToolBar *set, const char *given);
// Buttons and pictures (mw_toolbar_images_win32.cpp).
void build_images(SMPiMwToolBar *t);
void rebuild(SMPiMwToolBar *t);
// Shows or hides the toolbar, or it and those after it in its set (mw_toolbar_idle_win32.cpp).
void show_hide(SMPiMwToolBar *t, bool hide, bool all);

} // namespace mw_tb
