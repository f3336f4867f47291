// Toolbar settings and idle work: the settings requests, the idle update that applies changed
// records to the windows and copies the windows' arrangement back into the others, the button
// states in idle time, and the toolbars' notifications.
#include "mswin/win32/mw_toolbar_win32.h"

#include <algorithm>

namespace mw_tb {

// With `all` set it walks the chain from `t` on, otherwise it handles `t` alone. Toolbars without
// a window are passed over, and SW_SHOWNOACTIVATE keeps the activation where it is. A real change
// of visibility sets `resort`, which makes the next idle update sort the set.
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
                    // While `changed` is set, refresh_state leaves the record alone, so the
                    // floating place given here does not overwrite the site the toolbar was docked
                    // at.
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
            // The floating frame is a window of its own and has to follow the toolbar. A toolbar
            // floated by the hiding branch above also gets here, and its new frame is hidden.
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

} // namespace mw_tb

using namespace mw_tb;

namespace {

// Carries a changed record over to its window. `layout_pending` is only ever raised here; the
// caller does the layout and lowers it.
void update_one(SMPiMwToolBar *t, bool *layout_pending)
{
    ClFrameWnd *frame = mw_classlib_frame();
    if (!t->m_hWnd || !t->state || !frame)
        return;
    ToolbarState *s = t->state;
    // A current site that is not among the allowed ones gives 0, which is not the floating case
    // below.
    const int32_t site = s->current_site & s->allowed_sites;
    // A minimized frame hides its toolbars whatever their records say. Marking the record changed
    // has it applied again once the frame is restored, and keeps refresh_state from recording the
    // toolbar as hidden meanwhile.
    if (IsIconic(frame->m_hWnd)) {
        if (t->IsVisible())
            show_hide(t, true, false);
        s->changed = 1;
        return;
    }
    if (!s->changed)
        return;
    // `changed` stays set on this path, so it is taken on every idle pass; testing the visibility
    // first keeps the repeats from asking for a new layout.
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
    // Buttons built under the other label setting are dropped before the toolbar is placed.
    if (labels != t->show_labels) {
        t->show_labels = labels;
        if (t->buttons_built)
            t->unbuild();
    }
    if (!t->images_built)
        rebuild(t);
    // Floating wins if the site has both kinds of bit. The record's left and top are then screen
    // coordinates.
    if (site & PV_TOOLBAR_FLOAT) {
        t->mru_width = mw_toolbar_state_width(s);
        frame->FloatControlBar(t, POINT{s->left, s->top}, CL_CBRS_ALIGN_TOP);
        if (t->dock_bar && t->dock_bar->floating_frame)
            t->dock_bar->floating_frame->RecalcLayout();
    } else if (const uint32_t dock = mw_toolbar_dockbar_id(site)) {
        RECT frame_rect{};
        GetWindowRect(frame->m_hWnd, &frame_rect);
        // A docked toolbar's record is relative to the frame's top left corner: left 10 with the
        // frame at 200 gives 210 on the screen. refresh_state does the reverse.
        RECT at{s->left + frame_rect.left, s->top + frame_rect.top, s->right + frame_rect.left,
                s->bottom + frame_rect.top};
        frame->DockControlBar(t, dock, &at);
    }
    ShowWindow(t->m_hWnd, SW_SHOWNOACTIVATE);
    if (t->IsFloating() && t->dock_bar->floating_frame)
        ShowWindow(t->dock_bar->floating_frame->m_hWnd, SW_SHOWNOACTIVATE);
    // From here on refresh_state may copy the window's actual place back, which it does later in
    // the same idle pass.
    s->changed = 0;
    *layout_pending = true;
}

// The way back, from window to record. A record still marked changed holds a request not yet
// applied, and copying over it would lose that request.
void refresh_state(SMPiMwToolBar *t)
{
    ClFrameWnd *frame = mw_classlib_frame();
    if (!t->m_hWnd || !t->state || t->state->changed || !frame)
        return;
    ToolbarState *s = t->state;
    HWND parent = GetParent(t->m_hWnd);
    s->current_site = mw_toolbar_site_of_parent(parent != nullptr, parent ? static_cast<uint32_t>(GetDlgCtrlID(parent)) : 0);
    // The whole field is replaced, so no flags but these two survive.
    s->flags = (t->show_labels ? MW_TB_FLAG_LABELS : 0) | (t->IsVisible() ? 0 : MW_TB_FLAG_HIDDEN);
    // A hidden toolbar keeps its last rectangle in the record, to come back to the same place.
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

// Sorts the toolbars behind the first one. The first stays at the head because the caller's
// pointer to the set is not updated; it must not be null.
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
    // Without this the chain could become a ring: H, B, A sorted to H, A, B would leave B still
    // pointing at A.
    last->next = nullptr;
    for (SMPiMwToolBar *t = set; t; t = t->next)
        t->resort = false;
}

} // namespace

extern "C" {

int mw_toolbar_get_setting(const char *name, intptr_t code, void *out)
{
    int32_t value = 0;
    const int answer = mw_toolbar_state_read(name, static_cast<int>(code), &value, new_style_for(name ? name : ""));
    // `out` is written on success alone, and may be null when just the answer is wanted.
    if (answer == MW_TB_DONE && out)
        *static_cast<int32_t *>(out) = value;
    return answer;
}

int mw_toolbar_set_setting(const char *name, intptr_t code, void *in)
{
    // A null `in` writes the value 0.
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

// First applies the changed records, then reads the windows back. The order matters: the second
// loop must see the places the layout has settled on.
int mw_toolbar_idle_update(void)
{
    ClFrameWnd *frame = mw_classlib_frame();
    if (!frame || !frame->m_hWnd)
        return 0;
    bool layout_pending = (frame->idle_flags & ClFrameWnd::kIdleLayout) != 0;
    bool frame_changed = false;
    auto relayout = [&]() {
        // The notify flag has to be read before the flags are cleared.
        frame->RecalcLayout((frame->idle_flags & ClFrameWnd::kIdleNotify) != 0);
        frame->idle_flags = 0;
        frame_changed = true;
        layout_pending = false;
    };
    for (SMPiMwToolBar *t = current_set; t; t = t->next) {
        update_one(t, &layout_pending);
        // Laying out after each toolbar lets the next one be docked against settled positions.
        if (layout_pending || (frame->idle_flags & ClFrameWnd::kIdleLayout))
            relayout();
    }
    // The loop leaves nothing pending behind it, so this serves a set with no toolbars.
    if (!IsIconic(frame->m_hWnd) && (layout_pending || (frame->idle_flags & ClFrameWnd::kIdleLayout)))
        relayout();
    // Sent once per pass, however many layouts were done.
    if (frame_changed)
        SendMessageA(frame->m_hWnd, WM_SIZE, 0, 0);
    bool sort = false;
    for (SMPiMwToolBar *t = current_set; t; t = t->next) {
        sort = sort || t->resort;
        refresh_state(t);
    }
    // Sorting compares the records, so it waits until they have been refreshed.
    if (sort && current_set)
        sort_set(current_set);
    return 0;
}

void mw_toolbar_idle_cmdui(void)
{
    ClFrameWnd *frame = mw_classlib_frame();
    HWND active = GetActiveWindow();
    // Nothing is updated while the active window belongs to another thread.
    if (!frame || !frame->m_hWnd || (active && GetWindowThreadProcessId(active, nullptr) != GetCurrentThreadId()))
        return;
    for (SMPiMwToolBar *t = current_set; t; t = t->next) {
        if (!t->IsVisible())
            continue;
        // Gives the frame the chance to bring its menu up to date, as if it were about to open,
        // before the buttons are asked to update.
        if (HMENU menu = GetMenu(frame->m_hWnd))
            SendMessageA(frame->m_hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        SendMessageA(t->m_hWnd, CL_WM_IDLEUPDATECMDUI, TRUE, 0);
        if (t->IsFloating() && t->dock_bar->floating_frame && t->dock_bar->floating_frame->m_hWnd)
            SendMessageA(t->dock_bar->floating_frame->m_hWnd, CL_WM_IDLEUPDATECMDUI, TRUE, 0);
    }
}

// Returns 1 for a notification dealt with here and 0 for one left to others.
int mw_toolbar_notify(int id, NMHDR *header)
{
    if (!header)
        return 0;
    const int code = static_cast<int>(header->code);
    const bool tip = code == static_cast<int>(TTN_NEEDTEXTA) || code == static_cast<int>(TTN_NEEDTEXTW) ||
                     code == static_cast<int>(TTN_SHOW) || code == static_cast<int>(TTN_POP);
    // A nonzero answer lets the toolbar control delete or insert the button while it is being
    // customized.
    if (code == static_cast<int>(TBN_QUERYDELETE) || code == static_cast<int>(TBN_QUERYINSERT))
        return 1;
    if (!tip)
        return 0;
    ToolbarItem *found = nullptr;
    for (SMPiMwToolBar *t = current_set; t && !found; t = t->next)
        for (ToolbarItem *item : t->items)
            if (!(item->style & CL_TBBS_SEPARATOR) && item->command_id == id) {
                // `break` leaves the inner loop; the `!found` test ends the outer one, so the
                // first match in set order counts.
                found = item;
                break;
            }
    if (!found)
        return 1;
    ClFrameWnd *frame = mw_classlib_frame();
    HWND frame_window = frame ? frame->m_hWnd : nullptr;
    HMENU menu = frame_window ? GetMenu(frame_window) : nullptr;
    // The tooltip control reads the text after this function has returned, so the buffers must
    // outlive the call. Each request overwrites the last one's text.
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
            // The text is converted as code page 1252 whatever the system's own is; the size
            // counts characters, including the terminator.
            MultiByteToWideChar(1252, 0, tip_text, -1, tip_wide, MW_TOOLBAR_TIP_MAX + 1);
            info->lpszText = tip_wide;
        } else {
            info->lpszText = nullptr;
        }
    } else if (code == static_cast<int>(TTN_SHOW)) {
        // Posts what the frame would get if the matching menu item were highlighted. The button's
        // own command serves when `menu_command_id` is 0.
        if (menu)
            PostMessageA(frame_window, WM_MENUSELECT,
                         static_cast<WPARAM>(found->menu_command_id ? found->menu_command_id : found->command_id),
                         reinterpret_cast<LPARAM>(menu));
    } else if (menu) {
        // Just TTN_POP is left here. All bits set with a null menu is how Windows reports a closed
        // menu, which ends the selection posted on TTN_SHOW.
        PostMessageA(frame_window, WM_MENUSELECT, 0xFFFFFFFF, 0);
    }
    return 1;
}

} // extern "C"
