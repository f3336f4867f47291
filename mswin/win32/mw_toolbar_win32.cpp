// Toolbars of the frame: each toolbar of the presentation layer's menus is a toolbar control bar
// of the class library, docked in the frame object or floating in a small frame of its own.
// Toolbars come in sets (the toolbars of one menu, the first one the set's handle); only the
// current set shows. What the user or the application did to a toolbar's place is kept by name
// in the state records of mw_toolbar_rules, and the idle update after every synchronisation
// brings the windows in line with the records that changed, then copies the windows' actual
// arrangement back into the others.
//
// Buttons and pictures are rebuilt lazily: any change of items, pictures, labels or colours
// clears the built flags, and the next idle update rebuilds.
#include "mswin/win32/wc_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mswin/core/mw_dib.h"
#include "mswin/core/mw_toolbar_rules.h"
#include "mswin/win32/mw_classlib_win32.h"
#include "platform/classlib/win32/cl_toolbar.h"
#include "present/core/pi_text.h"
#include "present/menus/pi_menu.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

namespace {

enum { kPicActive, kPicArmed, kPicHot, kPicInactive };
enum { kStripNormal, kStripHot, kStripDisabled };

struct ToolbarItem {
    int32_t position = 0;
    int32_t command_id = 0;
    int32_t menu_command_id = 0;
    uint32_t style = 0;
    std::string toolbar_name;
    std::string pictures[4];
    std::string label;
    std::string tooltip;
};

class SMPiMwToolBar;

SMPiMwToolBar *current_set = nullptr;
int live_toolbars = 0;
int tooltip_switch = 1;

int32_t screen_editor() { return static_cast<int32_t>(sm_inquire(I_INXFORM)); }

bool new_style_for(const char *name)
{
    return mw_toolbar_new_style(screen_editor(), name,
                                static_cast<int32_t>(sm_prop_get_int(PR_APPLICATION, PR_QEL70_DISABLE_NEW_MENU_STYLE)));
}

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

SMPiMwToolBar *find_in_set(SMPiMwToolBar *set, const std::string &name)
{
    for (SMPiMwToolBar *t = set; t; t = t->next)
        if (t->name == name)
            return t;
    return nullptr;
}

bool create_window(SMPiMwToolBar *t)
{
    ClFrameWnd *frame = mw_classlib_frame();
    if (t->m_hWnd || !frame || !frame->m_hWnd)
        return t->m_hWnd != nullptr;
    if (!frame->DockBarOf(CL_AFX_IDW_DOCKBAR_TOP) || !frame->DockBarOf(CL_AFX_IDW_DOCKBAR_TOP)->m_hWnd)
        frame->EnableDocking(CL_CBRS_ALIGN_ANY);
    DWORD style = WS_CHILD | CL_CBRS_ALIGN_TOP | CL_CBRS_BORDER_BOTTOM | CL_CBRS_TOOLTIPS | CL_CBRS_SIZE_DYNAMIC;
    if (new_style_for(t->name.c_str()))
        style |= TBSTYLE_FLAT;
    if (!t->Create(frame, style, CL_AFX_IDW_TOOLBAR))
        return false;
    SetWindowTextA(t->m_hWnd, t->name.empty() ? "Toolbar" : t->name.c_str());
    SendMessageA(t->m_hWnd, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // The tooltips of the bar are the frame's shared control when there is one.
    if (HWND tips = mw_tooltip_control())
        SendMessageA(t->m_hWnd, TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips), 0);
    frame->AddControlBar(t);
    // A new bar waits in the top dock until the idle update places it.
    if (ClDockBar *top = frame->DockBarOf(CL_AFX_IDW_DOCKBAR_TOP)) {
        SetParent(t->m_hWnd, top->m_hWnd);
        top->Insert(t, nullptr);
    }
    return true;
}

SMPiMwToolBar *make_toolbar(SMPiMwToolBar *set, const char *given)
{
    const std::string name = given ? given : "";
    const bool condition = new_style_for(name.c_str());
    ToolbarState *state = mw_toolbar_state_find(name.c_str());
    if (!state)
        state = mw_toolbar_state_get(name.c_str(), condition);
    else if (!condition)
        state->allowed_sites = 0;
    if (!state)
        return nullptr;
    auto *t = new (std::nothrow) SMPiMwToolBar;
    if (!t)
        return nullptr;
    t->state = state;
    t->name = name;
    if (set) {
        SMPiMwToolBar *after = set;
        while (after->next && mw_toolbar_order(after->next->state, state) <= 0)
            after = after->next;
        t->next = after->next;
        after->next = t;
    }
    t->gripper = (state->allowed_sites & PV_TOOLBAR_FLOAT) != 0;
    t->show_labels = (state->flags & MW_TB_FLAG_LABELS) != 0;
    t->kinds[kStripNormal] = t->kinds[kStripHot] = true;
    t->kinds[kStripDisabled] = screen_editor() == 0;
    if (set) {
        state->changed = 1;
        create_window(t);
    }
    return t;
}

// Draws one picture stretched into slot n of a strip (made on first use).
void draw_picture(SMPiMwToolBar *t, int kind, int n, const std::string &name)
{
    if (name.empty())
        return;
    WcBitmap *picture = mw_bitmap_load(name.c_str(), MW_BITMAP_PLAIN);
    if (!picture)
        return;
    int width = 0, height = 0;
    wc_bitmap_get_size(picture, &width, &height);
    HDC screen = GetDC(nullptr);
    if (!t->strips[kind]) {
        int w = t->flat() ? width : 16, h = t->flat() ? height : 15;
        if (w <= 0)
            w = 16;
        if (h <= 0)
            h = 15;
        if (!t->image_width) {
            t->image_width = w;
            t->image_height = h;
        }
        t->strips[kind] = CreateCompatibleBitmap(screen, t->image_width * t->button_count, t->image_height);
        if (t->strips[kind]) {
            HDC fill = CreateCompatibleDC(screen);
            HGDIOBJ old = SelectObject(fill, t->strips[kind]);
            RECT all{0, 0, t->image_width * t->button_count, t->image_height};
            FillRect(fill, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SelectObject(fill, old);
            DeleteDC(fill);
        }
    }
    if (t->strips[kind]) {
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, t->strips[kind]);
        if (void *dib = mw_bitmap_lock(picture)) {
            WcBitmapInfoHeader header{};
            mw_dib_read_header(dib, &header);
            const auto *bits = static_cast<const char *>(dib) + mw_dib_bits_offset(&header);
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, n * t->image_width, 0, t->image_width, t->image_height, 0, 0, width, height, bits,
                          static_cast<const BITMAPINFO *>(dib), DIB_RGB_COLORS, SRCCOPY);
            mw_bitmap_unlock(picture);
        }
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    ReleaseDC(nullptr, screen);
    mw_bitmap_release(picture);
}

void build_images(SMPiMwToolBar *t)
{
    for (HBITMAP &strip : t->strips)
        if (strip)
            DeleteObject(strip), strip = nullptr;
    t->image_width = t->image_height = 0;
    int n = 0;
    for (ToolbarItem *item : t->items) {
        if (item->style & CL_TBBS_SEPARATOR)
            continue;
        if (t->kinds[kStripNormal])
            draw_picture(t, kStripNormal, n, item->pictures[kPicActive]);
        if (t->kinds[kStripHot])
            draw_picture(t, kStripHot, n, item->pictures[kPicHot]);
        if (t->kinds[kStripDisabled])
            draw_picture(t, kStripDisabled, n, item->pictures[kPicInactive]);
        ++n;
    }
    if (!t->strips[kStripNormal])
        return;
    t->kinds[kStripHot] = t->strips[kStripHot] != nullptr;
    t->kinds[kStripDisabled] = t->strips[kStripDisabled] != nullptr;
    SIZE button{t->image_width + 7, t->image_height + 7};
    if (t->labels_present && t->show_labels) {
        TEXTMETRICA metrics{};
        HDC dc = GetDC(nullptr);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        GetTextMetricsA(dc, &metrics);
        ReleaseDC(nullptr, dc);
        button.cy += metrics.tmAscent;
        const LRESULT current = SendMessageA(t->m_hWnd, TB_GETBUTTONSIZE, 0, 0);
        button.cx = std::max<LONG>(button.cx, LOWORD(current));
    }
    if (!t->flat())
        button.cy -= 1;
    t->SetSizes(button, SIZE{t->image_width, t->image_height});
    if (!t->flat())
        t->SetHeight(button.cy + 6);
    t->SetBitmap(t->strips[kStripNormal]);
    static const UINT get[3] = {TB_GETIMAGELIST, TB_GETHOTIMAGELIST, TB_GETDISABLEDIMAGELIST};
    static const UINT set[3] = {TB_SETIMAGELIST, TB_SETHOTIMAGELIST, TB_SETDISABLEDIMAGELIST};
    for (int kind = 0; kind < 3; ++kind) {
        if (!t->kinds[kind] || !t->strips[kind])
            continue;
        auto list = reinterpret_cast<HIMAGELIST>(SendMessageA(t->m_hWnd, get[kind], 0, 0));
        if (list) {
            ImageList_RemoveAll(list);
        } else {
            BITMAP info{};
            const int grow = GetObjectA(t->strips[kind], sizeof info, &info) && t->image_width
                                 ? info.bmWidth / t->image_width
                                 : 50;
            list = ImageList_Create(t->image_width, t->image_height, ILC_COLORDDB | ILC_MASK, 0, grow);
        }
        if (!list)
            continue;
        ImageList_SetBkColor(list, GetSysColor(COLOR_BTNFACE));
        ImageList_AddMasked(list, t->strips[kind], GetSysColor(COLOR_BTNFACE));
        SendMessageA(t->m_hWnd, set[kind], 0, reinterpret_cast<LPARAM>(list));
    }
}

void rebuild(SMPiMwToolBar *t)
{
    if (!t->buttons_built) {
        const int count = static_cast<int>(t->items.size());
        t->SetButtons(nullptr, count);
        t->labels_present = false;
        std::vector<int> separator(t->items.size()), image(t->items.size());
        for (size_t i = 0; i < t->items.size(); ++i)
            separator[i] = (t->items[i]->style & CL_TBBS_SEPARATOR) ? 1 : 0;
        mw_toolbar_image_indexes(separator.data(), count, image.data());
        for (int i = 0; i < count; ++i) {
            ToolbarItem *item = t->items[static_cast<size_t>(i)];
            item->position = i;
            t->SetButtonInfo(i, separator[static_cast<size_t>(i)] ? 0 : static_cast<UINT>(item->command_id),
                             item->style, image[static_cast<size_t>(i)]);
            if (!item->label.empty())
                t->labels_present = true;
        }
        if (t->labels_present && t->show_labels)
            for (int i = 0; i < count; ++i) {
                const std::string &label = t->items[static_cast<size_t>(i)]->label;
                t->SetButtonText(i, label.empty() ? " " : label.c_str());
            }
        build_images(t);
        t->buttons_built = true;
    }
    t->images_built = true;
}

void show_hide(SMPiMwToolBar *t, bool hide, bool all)
{
    ClFrameWnd *frame = mw_classlib_frame();
    for (; t; t = all ? t->next : nullptr) {
        if (t->m_hWnd) {
            if (hide && t->IsVisible()) {
                t->resort = true;
                ShowWindow(t->m_hWnd, SW_HIDE);
                // A hidden toolbar leaves its dock for a hidden floating frame at its place.
                if (t->docked() && t->gripper && t->images_built && t->state && frame) {
                    t->mru_width = mw_toolbar_state_width(t->state);
                    frame->FloatControlBar(t, POINT{t->state->left, t->state->top}, CL_CBRS_ALIGN_TOP);
                    t->state->changed = 1;
                }
            } else if (!hide && !t->IsVisible()) {
                t->resort = true;
                ShowWindow(t->m_hWnd, SW_SHOWNOACTIVATE);
                if (t->IsFloating() && t->dock_bar->floating_frame)
                    t->dock_bar->floating_frame->RecalcLayout();
                if (frame)
                    frame->RecalcLayout();
            }
            if (t->IsFloating() && t->dock_bar->floating_frame && t->dock_bar->floating_frame->m_hWnd) {
                ShowWindow(t->dock_bar->floating_frame->m_hWnd, hide ? SW_HIDE : SW_SHOWNOACTIVATE);
                if (frame)
                    frame->DelayRecalcLayout(true);
            }
        }
        if (!all)
            break;
    }
}

void update_one(SMPiMwToolBar *t, bool *layout_pending)
{
    ClFrameWnd *frame = mw_classlib_frame();
    if (!t->m_hWnd || !t->state || !frame)
        return;
    ToolbarState *s = t->state;
    const int32_t site = s->current_site & s->allowed_sites;
    if (IsIconic(frame->m_hWnd)) {
        if (t->IsVisible())
            show_hide(t, true, false);
        s->changed = 1;
        return;
    }
    if (!s->changed)
        return;
    if (s->flags & MW_TB_FLAG_HIDDEN) {
        if (t->IsVisible()) {
            show_hide(t, true, false);
            *layout_pending = true;
        }
        return; // applied again while it says hidden
    }
    if (!t->IsVisible())
        show_hide(t, false, false);
    t->gripper = (s->allowed_sites & PV_TOOLBAR_FLOAT) != 0;
    t->EnableDocking(mw_toolbar_dock_style(s->allowed_sites));
    const bool labels = (s->flags & MW_TB_FLAG_LABELS) != 0;
    if (labels != t->show_labels) {
        t->show_labels = labels;
        if (t->buttons_built)
            t->unbuild();
    }
    if (!t->images_built)
        rebuild(t);
    if (site & PV_TOOLBAR_FLOAT) {
        t->mru_width = mw_toolbar_state_width(s);
        frame->FloatControlBar(t, POINT{s->left, s->top}, CL_CBRS_ALIGN_TOP);
        if (t->dock_bar && t->dock_bar->floating_frame)
            t->dock_bar->floating_frame->RecalcLayout();
    } else if (const uint32_t dock = mw_toolbar_dockbar_id(site)) {
        RECT frame_rect{};
        GetWindowRect(frame->m_hWnd, &frame_rect);
        RECT at{s->left + frame_rect.left, s->top + frame_rect.top, s->right + frame_rect.left,
                s->bottom + frame_rect.top};
        frame->DockControlBar(t, dock, &at);
    }
    ShowWindow(t->m_hWnd, SW_SHOWNOACTIVATE);
    if (t->IsFloating() && t->dock_bar->floating_frame)
        ShowWindow(t->dock_bar->floating_frame->m_hWnd, SW_SHOWNOACTIVATE);
    s->changed = 0;
    *layout_pending = true;
}

void refresh_state(SMPiMwToolBar *t)
{
    ClFrameWnd *frame = mw_classlib_frame();
    if (!t->m_hWnd || !t->state || t->state->changed || !frame)
        return;
    ToolbarState *s = t->state;
    HWND parent = GetParent(t->m_hWnd);
    s->current_site = mw_toolbar_site_of_parent(parent != nullptr, parent ? static_cast<uint32_t>(GetDlgCtrlID(parent)) : 0);
    s->flags = (t->show_labels ? MW_TB_FLAG_LABELS : 0) | (t->IsVisible() ? 0 : MW_TB_FLAG_HIDDEN);
    if (!t->IsVisible())
        return;
    RECT r{};
    if (t->IsFloating() && t->dock_bar->floating_frame) {
        GetWindowRect(t->dock_bar->floating_frame->m_hWnd, &r);
    } else {
        RECT frame_rect{};
        GetWindowRect(frame->m_hWnd, &frame_rect);
        GetWindowRect(t->m_hWnd, &r);
        OffsetRect(&r, -frame_rect.left, -frame_rect.top);
    }
    s->left = r.left;
    s->top = r.top;
    s->right = r.right;
    s->bottom = r.bottom;
}

void sort_set(SMPiMwToolBar *set)
{
    std::vector<SMPiMwToolBar *> rest;
    for (SMPiMwToolBar *t = set->next; t; t = t->next)
        rest.push_back(t);
    std::sort(rest.begin(), rest.end(),
              [](SMPiMwToolBar *a, SMPiMwToolBar *b) { return mw_toolbar_order(a->state, b->state) < 0; });
    SMPiMwToolBar *last = set;
    for (SMPiMwToolBar *t : rest) {
        last->next = t;
        last = t;
    }
    last->next = nullptr;
    for (SMPiMwToolBar *t = set; t; t = t->next)
        t->resort = false;
}

void destroy_one(SMPiMwToolBar *t)
{
    if (current_set == t)
        current_set = t->next;
    delete t;
    if (ClFrameWnd *frame = mw_classlib_frame())
        frame->DelayRecalcLayout(true);
}

// The owner and index of an item of the set by its set index; null when none.
SMPiMwToolBar *item_owner(SMPiMwToolBar *set, int index, ToolbarItem **item_out, int *in_toolbar)
{
    if (!set || index < 0 || static_cast<size_t>(index) >= set->set_items.size())
        return nullptr;
    ToolbarItem *item = set->set_items[static_cast<size_t>(index)];
    SMPiMwToolBar *owner = find_in_set(set, item->toolbar_name);
    if (!owner)
        return nullptr;
    if (owner->buttons_built) {
        *in_toolbar = item->position;
    } else {
        auto it = std::find(owner->items.begin(), owner->items.end(), item);
        if (it == owner->items.end())
            return nullptr;
        *in_toolbar = static_cast<int>(it - owner->items.begin());
    }
    *item_out = item;
    return owner;
}

std::string xlate(const char *text) { return text ? pi_xlate_str(1, text) : ""; }

// The button's style now: from the window when built, else from the item.
uint32_t button_style(SMPiMwToolBar *t, ToolbarItem *item, int index)
{
    if (!t->buttons_built)
        return item->style;
    UINT style = 0;
    t->GetButtonInfo(index, nullptr, &style, nullptr);
    return style;
}

void set_button_style(SMPiMwToolBar *t, ToolbarItem *item, int index, uint32_t style)
{
    item->style = style;
    if (!t->buttons_built)
        return;
    UINT id = 0;
    int image = 0;
    t->GetButtonInfo(index, &id, nullptr, &image);
    t->SetButtonInfo(index, id, style, image);
}

LRESULT SMPiMwToolBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    ClFrameWnd *frame = mw_classlib_frame();
    switch (message) {
    case CL_WM_IDLEUPDATECMDUI: {
        const int floating = IsFloating() ? 1 : 0;
        if (floating != last_floating) {
            SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (frame)
                frame->RecalcLayout();
            last_floating = floating;
        }
        HWND parent = GetParent(m_hWnd);
        const int32_t site = parent ? mw_toolbar_site_of_dockbar(static_cast<uint32_t>(GetDlgCtrlID(parent))) : -1;
        if (state && site > 0 && !(state->current_site & site))
            state->current_site = (state->current_site & ~0xF8) | site;
        // The edit actions follow the frame menu.
        for (ToolbarItem *item : items) {
            if (item->command_id < 21 || item->command_id > 26)
                continue;
            const int index = CommandToIndex(static_cast<UINT>(item->command_id));
            if (index < 0)
                continue;
            UINT style = 0;
            GetButtonInfo(index, nullptr, &style, nullptr);
            int disabled = 0;
            if (mw_app_update_edit_cmd(static_cast<UINT>(item->command_id), (style & CL_TBBS_DISABLED) != 0, &disabled))
                SendMessageA(m_hWnd, TB_ENABLEBUTTON, static_cast<WPARAM>(item->command_id), disabled ? FALSE : TRUE);
        }
        return 0;
    }
    case WM_NCCALCSIZE: {
        auto *rect = reinterpret_cast<RECT *>(lparam);
        if (!flat()) {
            rect->left -= 6;
            rect->right -= 6;
        }
        if (docked() && gripper) {
            if (bar.style & CL_CBRS_ORIENT_HORZ) {
                rect->left += 4;
                rect->right += 4;
            } else {
                rect->top += 5;
                rect->bottom += 5;
            }
        }
        return Default(message, wparam, lparam);
    }
    case WM_NCPAINT: {
        if (gripper)
            bar.style |= CL_CBRS_BORDER_ANY;
        const LRESULT answer = Default(message, wparam, lparam);
        if (docked() && gripper) {
            HDC dc = GetWindowDC(m_hWnd);
            RECT window{};
            GetWindowRect(m_hWnd, &window);
            OffsetRect(&window, -window.left, -window.top);
            InflateRect(&window, -2, -2);
            const bool horizontal = (bar.style & CL_CBRS_ORIENT_HORZ) != 0;
            for (int offset : {3, 7}) {
                RECT grip = horizontal ? RECT{window.left + offset, window.top, window.left + offset + 3, window.bottom}
                                       : RECT{window.left, window.top + offset, window.right, window.top + offset + 3};
                DrawEdge(dc, &grip, BDR_RAISEDINNER, BF_RECT);
            }
            ReleaseDC(m_hWnd, dc);
        }
        return answer;
    }
    case WM_WINDOWPOSCHANGED: {
        const LRESULT answer = Default(message, wparam, lparam);
        auto *pos = reinterpret_cast<WINDOWPOS *>(lparam);
        if (IsFloating() && dock_bar->floating_frame && dock_bar->floating_frame->m_hWnd) {
            if (pos->flags & SWP_SHOWWINDOW)
                ShowWindow(dock_bar->floating_frame->m_hWnd, SW_SHOWNOACTIVATE);
            else if (pos->flags & SWP_HIDEWINDOW)
                ShowWindow(dock_bar->floating_frame->m_hWnd, SW_HIDE);
        }
        if (frame)
            frame->DelayRecalcLayout(true);
        return answer;
    }
    case WM_MOUSEACTIVATE: {
        const LRESULT answer = Default(message, wparam, lparam);
        if (answer == MA_ACTIVATEANDEAT)
            return MA_ACTIVATE;
        if (answer == MA_NOACTIVATEANDEAT)
            return MA_NOACTIVATE;
        return answer;
    }
    case WM_SYSCOLORCHANGE:
        if (IsVisible()) {
            bitmap = nullptr;
            Default(message, wparam, lparam);
            build_images(this);
        } else {
            buttons_built = false;
        }
        return 0;
    default:
        break;
    }
    return ClToolBar::WindowProc(message, wparam, lparam);
}

} // namespace

extern "C" {

void *mw_toolbar_new_set(void) { return make_toolbar(nullptr, ""); }

void *mw_toolbar_new(void *set, const char *name)
{
    return make_toolbar(static_cast<SMPiMwToolBar *>(set), name);
}

void mw_toolbar_make_current(void *set)
{
    if (current_set && current_set != set)
        show_hide(current_set, true, true);
    current_set = static_cast<SMPiMwToolBar *>(set);
    for (SMPiMwToolBar *t = current_set; t; t = t->next) {
        if (t->state)
            t->state->changed = 1;
        t->images_built = false;
    }
}

void mw_toolbar_clear_current(void)
{
    if (current_set)
        show_hide(current_set, true, true);
    current_set = nullptr;
}

void mw_toolbar_destroy_set(void *set)
{
    auto *first = static_cast<SMPiMwToolBar *>(set);
    if (!first)
        return;
    first->set_items.clear();
    while (SMPiMwToolBar *t = first->next) {
        first->next = t->next;
        if (current_set == t)
            current_set = t->next;
        t->next = nullptr;
        destroy_one(t);
    }
    if (current_set == first)
        current_set = nullptr;
    destroy_one(first);
}

int mw_toolbar_add_item(uint32_t style, void *set_handle, const char *toolbar_name, int position, int command_id,
                        int edit_type, const char *const pictures[4], const char *tooltip, const char *label)
{
    auto *set = static_cast<SMPiMwToolBar *>(set_handle);
    auto *item = new (std::nothrow) ToolbarItem;
    if (!item)
        return 0;
    if (edit_type) {
        item->command_id = edit_type;
        item->menu_command_id = command_id;
    } else {
        item->command_id = command_id;
    }
    item->style = style;
    for (int i = 0; i < 4; ++i)
        item->pictures[i] = pictures && pictures[i] ? pictures[i] : "";
    item->toolbar_name = toolbar_name ? toolbar_name : "";
    item->position = position;
    item->tooltip = xlate(tooltip);
    item->label = xlate(label);
    SMPiMwToolBar *owner = set ? find_in_set(set, item->toolbar_name) : nullptr;
    if (!owner) {
        owner = make_toolbar(set, item->toolbar_name.c_str());
        if (!owner) {
            delete item;
            return 0;
        }
        if (!set)
            set = owner;
    }
    create_window(owner);
    if (owner->state)
        owner->state->changed = 1;
    const size_t at = position <= 0 ? 0 : std::min(static_cast<size_t>(position), owner->items.size());
    owner->items.insert(owner->items.begin() + static_cast<long>(at), item);
    set->set_items.insert(set->set_items.begin() + static_cast<long>(std::min(at, set->set_items.size())), item);
    if (style & CL_TBBS_SEPARATOR)
        ++owner->separator_count;
    else
        ++owner->button_count;
    if (owner->buttons_built)
        owner->unbuild();
    return 1;
}

int mw_toolbar_add_separator(void *set, const char *toolbar_name, int position, int)
{
    return mw_toolbar_add_item(CL_TBBS_SEPARATOR, set, toolbar_name, position, 0, 0, nullptr, nullptr, nullptr);
}

int mw_toolbar_add_action(void *set, const char *toolbar_name, int position, int active, int indicator,
                          uint32_t identifier, const char *active_picture, const char *armed_picture,
                          const char *hot_picture, const char *inactive_picture, const char *tooltip, const char *label)
{
    const char *const pictures[4] = {active_picture, armed_picture, hot_picture, inactive_picture};
    const uint32_t style = (active ? 0 : CL_TBBS_DISABLED) | (indicator ? CL_TBBS_CHECKED : 0);
    return mw_toolbar_add_item(style, set, toolbar_name, position, static_cast<int>(identifier >> 16),
                               static_cast<int>(identifier & 0xFFFF), pictures, tooltip, label);
}

int mw_toolbar_add_toggle(void *set, const char *toolbar_name, int position, int active, int indicator,
                          uint32_t identifier, const char *active_picture, const char *armed_picture,
                          const char *hot_picture, const char *inactive_picture, const char *tooltip, const char *label)
{
    return mw_toolbar_add_action(set, toolbar_name, position, active, indicator, identifier, active_picture,
                                 armed_picture, hot_picture, inactive_picture, tooltip, label);
}

void mw_toolbar_remove_item(void *set, int index)
{
    ToolbarItem *item = nullptr;
    int in_toolbar = 0;
    auto *first = static_cast<SMPiMwToolBar *>(set);
    SMPiMwToolBar *owner = item_owner(first, index, &item, &in_toolbar);
    if (!owner)
        return;
    if (item->style & CL_TBBS_SEPARATOR)
        --owner->separator_count;
    else
        --owner->button_count;
    owner->items.erase(std::remove(owner->items.begin(), owner->items.end(), item), owner->items.end());
    first->set_items.erase(first->set_items.begin() + index);
    delete item;
    if (owner->buttons_built) {
        owner->unbuild();
        if (owner->state)
            owner->state->changed = 1;
    }
}

void mw_toolbar_set_item_pictures(void *set, int index, const char *active, const char *armed, const char *hot,
                                  const char *inactive)
{
    ToolbarItem *item = nullptr;
    int in_toolbar = 0;
    SMPiMwToolBar *owner = item_owner(static_cast<SMPiMwToolBar *>(set), index, &item, &in_toolbar);
    if (!owner)
        return;
    const char *given[4] = {active, armed, hot, inactive};
    bool any = false;
    for (int i = 0; i < 4; ++i)
        if (given[i]) {
            item->pictures[i] = given[i];
            any = true;
        }
    if (any && owner->buttons_built) {
        owner->unbuild();
        if (owner->state)
            owner->state->changed = 1;
    }
}

void mw_toolbar_set_item_label(void *set, int index, const char *text)
{
    ToolbarItem *item = nullptr;
    int in_toolbar = 0;
    SMPiMwToolBar *owner = item_owner(static_cast<SMPiMwToolBar *>(set), index, &item, &in_toolbar);
    if (!owner || !text || !*text)
        return;
    item->label = xlate(text);
    if (owner->show_labels && owner->buttons_built)
        owner->unbuild();
}

void mw_toolbar_set_item_tooltip(void *set, int index, const char *text)
{
    ToolbarItem *item = nullptr;
    int in_toolbar = 0;
    if (item_owner(static_cast<SMPiMwToolBar *>(set), index, &item, &in_toolbar))
        item->tooltip = xlate(text);
}

void mw_toolbar_set_item_active(void *set, int index, int flag)
{
    ToolbarItem *item = nullptr;
    int in_toolbar = 0;
    SMPiMwToolBar *owner = item_owner(static_cast<SMPiMwToolBar *>(set), index, &item, &in_toolbar);
    if (!owner)
        return;
    uint32_t style = button_style(owner, item, in_toolbar);
    style = flag ? (style & ~CL_TBBS_DISABLED) : (style | CL_TBBS_DISABLED);
    set_button_style(owner, item, in_toolbar, style);
}

void mw_toolbar_set_item_indicator(void *set, int index, int flag)
{
    ToolbarItem *item = nullptr;
    int in_toolbar = 0;
    SMPiMwToolBar *owner = item_owner(static_cast<SMPiMwToolBar *>(set), index, &item, &in_toolbar);
    if (!owner)
        return;
    uint32_t style = button_style(owner, item, in_toolbar);
    style = flag ? (style | CL_TBBS_CHECKED) : (style & ~CL_TBBS_CHECKED);
    set_button_style(owner, item, in_toolbar, style);
    if (owner->buttons_built) {
        RECT r;
        owner->GetItemRect(in_toolbar, &r);
        InvalidateRect(owner->m_hWnd, &r, TRUE);
    }
}

void mw_toolbar_store_flags(int word) { tooltip_switch = word; }

int mw_toolbar_get_setting(const char *name, intptr_t code, void *out)
{
    int32_t value = 0;
    const int answer = mw_toolbar_state_read(name, static_cast<int>(code), &value, new_style_for(name ? name : ""));
    if (answer == MW_TB_DONE && out)
        *static_cast<int32_t *>(out) = value;
    return answer;
}

int mw_toolbar_set_setting(const char *name, intptr_t code, void *in)
{
    const int32_t value = in ? *static_cast<int32_t *>(in) : 0;
    return mw_toolbar_state_write(name, static_cast<int>(code), value, new_style_for(name ? name : ""));
}

void *mw_toolbar_set_visible(const char *name, int show)
{
    return mw_toolbar_state_visible(name, show, new_style_for(name ? name : ""));
}

void *mw_toolbar_set_floating(const char *name, int x, int y)
{
    return mw_toolbar_state_floating(name, x, y, new_style_for(name ? name : ""));
}

int mw_toolbar_idle_update(void)
{
    ClFrameWnd *frame = mw_classlib_frame();
    if (!frame || !frame->m_hWnd)
        return 0;
    bool layout_pending = (frame->idle_flags & ClFrameWnd::kIdleLayout) != 0;
    bool frame_changed = false;
    auto relayout = [&]() {
        frame->RecalcLayout((frame->idle_flags & ClFrameWnd::kIdleNotify) != 0);
        frame->idle_flags = 0;
        frame_changed = true;
        layout_pending = false;
    };
    for (SMPiMwToolBar *t = current_set; t; t = t->next) {
        update_one(t, &layout_pending);
        if (layout_pending || (frame->idle_flags & ClFrameWnd::kIdleLayout))
            relayout();
    }
    if (!IsIconic(frame->m_hWnd) && (layout_pending || (frame->idle_flags & ClFrameWnd::kIdleLayout)))
        relayout();
    if (frame_changed)
        SendMessageA(frame->m_hWnd, WM_SIZE, 0, 0);
    bool sort = false;
    for (SMPiMwToolBar *t = current_set; t; t = t->next) {
        sort = sort || t->resort;
        refresh_state(t);
    }
    if (sort && current_set)
        sort_set(current_set);
    return 0;
}

void mw_toolbar_idle_cmdui(void)
{
    ClFrameWnd *frame = mw_classlib_frame();
    HWND active = GetActiveWindow();
    if (!frame || !frame->m_hWnd || (active && GetWindowThreadProcessId(active, nullptr) != GetCurrentThreadId()))
        return;
    for (SMPiMwToolBar *t = current_set; t; t = t->next) {
        if (!t->IsVisible())
            continue;
        if (HMENU menu = GetMenu(frame->m_hWnd))
            SendMessageA(frame->m_hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        SendMessageA(t->m_hWnd, CL_WM_IDLEUPDATECMDUI, TRUE, 0);
        if (t->IsFloating() && t->dock_bar->floating_frame && t->dock_bar->floating_frame->m_hWnd)
            SendMessageA(t->dock_bar->floating_frame->m_hWnd, CL_WM_IDLEUPDATECMDUI, TRUE, 0);
    }
}

int mw_toolbar_notify(int id, NMHDR *header)
{
    if (!header)
        return 0;
    const int code = static_cast<int>(header->code);
    const bool tip = code == static_cast<int>(TTN_NEEDTEXTA) || code == static_cast<int>(TTN_NEEDTEXTW) ||
                     code == static_cast<int>(TTN_SHOW) || code == static_cast<int>(TTN_POP);
    if (code == static_cast<int>(TBN_QUERYDELETE) || code == static_cast<int>(TBN_QUERYINSERT))
        return 1;
    if (!tip)
        return 0;
    ToolbarItem *found = nullptr;
    for (SMPiMwToolBar *t = current_set; t && !found; t = t->next)
        for (ToolbarItem *item : t->items)
            if (!(item->style & CL_TBBS_SEPARATOR) && item->command_id == id) {
                found = item;
                break;
            }
    if (!found)
        return 1;
    ClFrameWnd *frame = mw_classlib_frame();
    HWND frame_window = frame ? frame->m_hWnd : nullptr;
    HMENU menu = frame_window ? GetMenu(frame_window) : nullptr;
    static char tip_text[MW_TOOLBAR_TIP_MAX + 1];
    static wchar_t tip_wide[MW_TOOLBAR_TIP_MAX + 1];
    if (code == static_cast<int>(TTN_NEEDTEXTA)) {
        auto *info = reinterpret_cast<NMTTDISPINFOA *>(header);
        if (tooltip_switch) {
            mw_toolbar_tooltip_copy(tip_text, found->tooltip.c_str());
            info->lpszText = tip_text;
        } else {
            info->lpszText = nullptr;
        }
    } else if (code == static_cast<int>(TTN_NEEDTEXTW)) {
        auto *info = reinterpret_cast<NMTTDISPINFOW *>(header);
        if (tooltip_switch) {
            mw_toolbar_tooltip_copy(tip_text, found->tooltip.c_str());
            MultiByteToWideChar(1252, 0, tip_text, -1, tip_wide, MW_TOOLBAR_TIP_MAX + 1);
            info->lpszText = tip_wide;
        } else {
            info->lpszText = nullptr;
        }
    } else if (code == static_cast<int>(TTN_SHOW)) {
        if (menu)
            PostMessageA(frame_window, WM_MENUSELECT,
                         static_cast<WPARAM>(found->menu_command_id ? found->menu_command_id : found->command_id),
                         reinterpret_cast<LPARAM>(menu));
    } else if (menu) {
        PostMessageA(frame_window, WM_MENUSELECT, 0xFFFFFFFF, 0);
    }
    return 1;
}

// --- the driver's toolbar operations ---

int mw_toolbar_create(void *data)
{
    auto *op = static_cast<PiMenuOp *>(data);
    void *set = mw_toolbar_new_set();
    if (!set)
        return -1;
    return pi_toolbar_fill(op ? static_cast<PiMenuLink *>(op->link) : nullptr, set);
}

int mw_toolbar_destroy(void *data)
{
    mw_toolbar_destroy_set(data);
    return 0;
}

int mw_toolbar_set_current(void *data)
{
    auto *bar = static_cast<PiMenuBarSet *>(data);
    if (bar && bar->target)
        mw_toolbar_make_current(bar->target);
    else
        mw_toolbar_clear_current();
    return 0;
}

namespace {

intptr_t item_prop(PiMenuItem *item, int code)
{
    intptr_t value = 0;
    return pi_menu_prop(item, code, &value) == 0 ? value : 0;
}

const char *item_text(PiMenuItem *item, int code)
{
    return reinterpret_cast<const char *>(item_prop(item, code));
}

} // namespace

int mw_toolbar_add_button(void *data)
{
    auto *op = static_cast<PiMenuOp *>(data);
    auto *item = op ? static_cast<PiMenuItem *>(op->item) : nullptr;
    if (!item)
        return 0;
    const int type = static_cast<int>(item_prop(item, MNI_TYPE));
    const int index = static_cast<int>(item_prop(item, -11));
    const uint32_t word = (static_cast<uint32_t>(1000 + index) << 16) |
                          ((type >= 21 && type <= 26) ? static_cast<uint32_t>(type) : 0u);
    const char *name = item_text(item, MNI_TOOLBAR_NAME);
    if (type == 1)
        mw_toolbar_add_separator(op->target, name, op->position, 0);
    else if (type == 3 || (type >= 21 && type <= 26) || type == 4)
        (type == 4 ? mw_toolbar_add_toggle : mw_toolbar_add_action)(
            op->target, name, op->position, static_cast<int>(item_prop(item, MNI_ACTIVE)),
            static_cast<int>(item_prop(item, MNI_INDICATOR)), word, item_text(item, MNI_ACT_PIXMAP),
            item_text(item, MNI_ARM_PIXMAP), item_text(item, MNI_HOT_PIXMAP), item_text(item, MNI_INACT_PIXMAP),
            item_text(item, MNI_TOOL_TIP), item_text(item, MNI_BUTTON_LABEL));
    return 0;
}

int mw_toolbar_remove_button(void *data)
{
    auto *op = static_cast<PiMenuOp *>(data);
    if (op && op->target)
        mw_toolbar_remove_item(op->target, op->position);
    return 0;
}

int mw_toolbar_update_button(void *data)
{
    auto *op = static_cast<PiMenuOp *>(data);
    auto *item = op ? static_cast<PiMenuItem *>(op->item) : nullptr;
    if (!op || !op->target || !item || item_prop(item, MNI_TYPE) == 1)
        return 0;
    const char *text = item_text(item, op->property);
    const bool given = text && *text;
    switch (op->property) {
    case MNI_INDICATOR:
        mw_toolbar_set_item_indicator(op->target, op->position, static_cast<int>(item_prop(item, MNI_INDICATOR)));
        break;
    case MNI_ACTIVE:
        mw_toolbar_set_item_active(op->target, op->position, static_cast<int>(item_prop(item, MNI_ACTIVE)));
        break;
    case MNI_ACT_PIXMAP:
        if (given)
            mw_toolbar_set_item_pictures(op->target, op->position, text, nullptr, nullptr, nullptr);
        break;
    case MNI_INACT_PIXMAP:
        if (given)
            mw_toolbar_set_item_pictures(op->target, op->position, nullptr, nullptr, nullptr, text);
        break;
    case MNI_ARM_PIXMAP:
        if (given)
            mw_toolbar_set_item_pictures(op->target, op->position, nullptr, text, nullptr, nullptr);
        break;
    case MNI_HOT_PIXMAP:
        if (given)
            mw_toolbar_set_item_pictures(op->target, op->position, nullptr, nullptr, text, nullptr);
        break;
    case MNI_TOOL_TIP:
        mw_toolbar_set_item_tooltip(op->target, op->position, text);
        break;
    case MNI_BUTTON_LABEL:
        if (given)
            mw_toolbar_set_item_label(op->target, op->position, text);
        break;
    default:
        break;
    }
    return 0;
}

int mw_toolbar_set_flags(intptr_t word)
{
    mw_toolbar_store_flags(static_cast<int>(word));
    return 0;
}

void mw_toolbar_floating_syscolor(void)
{
    for (SMPiMwToolBar *t = current_set; t; t = t->next)
        if (t->IsFloating() && t->dock_bar->floating_frame)
            t->dock_bar->floating_frame->SendMessageToDescendants(WM_SYSCOLORCHANGE, 0, 0);
}

int mw_toolbar_live_count(void) { return live_toolbars; }

void *mw_toolbar_current_set(void) { return current_set; }

HWND mw_toolbar_window(void *toolbar)
{
    return toolbar ? static_cast<SMPiMwToolBar *>(toolbar)->m_hWnd : nullptr;
}

void *mw_toolbar_next(void *toolbar) { return toolbar ? static_cast<SMPiMwToolBar *>(toolbar)->next : nullptr; }

void mw_toolbar_shutdown(void)
{
    current_set = nullptr;
}

void mw_toolbar_fill_win32(WcDriverRoutines *r)
{
    r->mw_toolbar_create = mw_toolbar_create;
    r->mw_toolbar_destroy = mw_toolbar_destroy;
    r->mw_toolbar_set_current = mw_toolbar_set_current;
    r->mw_toolbar_add_button = mw_toolbar_add_button;
    r->mw_toolbar_remove_button = mw_toolbar_remove_button;
    r->mw_toolbar_update_button = mw_toolbar_update_button;
    r->mw_toolbar_idle_update = mw_toolbar_idle_update;
    r->mw_toolbar_set_flags = mw_toolbar_set_flags;
    r->mw_toolbar_get_setting = mw_toolbar_get_setting;
    r->mw_toolbar_set_setting = mw_toolbar_set_setting;
}

} // extern "C"
