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
#include "mswin/win32/mw_toolbar_win32.h"

#include <algorithm>

#include "present/core/pi_text.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

namespace mw_tb {

// Head of the set that shows, linked through next, or null when none does.
SMPiMwToolBar *current_set = nullptr;
int live_toolbars = 0;
// Starts as 1 and is replaced by the whole word given to mw_toolbar_store_flags.
int tooltip_switch = 1;

int32_t screen_editor() { return static_cast<int32_t>(sm_inquire(I_INXFORM)); }

bool new_style_for(const char *name)
{
    return mw_toolbar_new_style(screen_editor(), name,
                                static_cast<int32_t>(sm_prop_get_int(PR_APPLICATION, PR_QEL70_DISABLE_NEW_MENU_STYLE)));
}

// The match is exact, including case. The head from mw_toolbar_new_set has an empty name, so items
// without a toolbar name land in it.
SMPiMwToolBar *find_in_set(SMPiMwToolBar *set, const std::string &name)
{
    for (SMPiMwToolBar *t = set; t; t = t->next)
        if (t->name == name)
            return t;
    return nullptr;
}

// Can be called again at will: a bar that has its window answers true at once. It answers false
// while the frame has no window yet, and a later call can then succeed.
bool create_window(SMPiMwToolBar *t)
{
    ClFrameWnd *frame = mw_classlib_frame();
    if (t->m_hWnd || !frame || !frame->m_hWnd)
        return t->m_hWnd != nullptr;
    // Docking is enabled when the top dock bar is still missing, so the first toolbar does it for
    // those that follow.
    if (!frame->DockBarOf(CL_AFX_IDW_DOCKBAR_TOP) || !frame->DockBarOf(CL_AFX_IDW_DOCKBAR_TOP)->m_hWnd)
        frame->EnableDocking(CL_CBRS_ALIGN_ANY);
    // WS_VISIBLE is left out, so the bar is created hidden.
    DWORD style = WS_CHILD | CL_CBRS_ALIGN_TOP | CL_CBRS_BORDER_BOTTOM | CL_CBRS_TOOLTIPS | CL_CBRS_SIZE_DYNAMIC;
    if (new_style_for(t->name.c_str()))
        style |= TBSTYLE_FLAT;
    if (!t->Create(frame, style, CL_AFX_IDW_TOOLBAR))
        return false;
    SetWindowTextA(t->m_hWnd, t->name.empty() ? "Toolbar" : t->name.c_str());
    // The bar's own tooltip control asks for its texts through the dock bar, which hands the
    // request on to the frame (and so to mw_toolbar_notify).
    frame->AddControlBar(t);
    // A new bar waits in the top dock until the idle update places it.
    if (ClDockBar *top = frame->DockBarOf(CL_AFX_IDW_DOCKBAR_TOP)) {
        // The bar was created as a child of the frame. It needs the dock bar both as its parent
        // window and as the list that holds it.
        SetParent(t->m_hWnd, top->m_hWnd);
        top->Insert(t, nullptr);
    }
    return true;
}

// With a null set this makes the head of a new set; otherwise the toolbar is linked into the given
// one. Null means that the state record or the toolbar could not be made.
SMPiMwToolBar *make_toolbar(SMPiMwToolBar *set, const char *given)
{
    const std::string name = given ? given : "";
    const bool condition = new_style_for(name.c_str());
    // State records are kept by name, so a toolbar made again under the same name finds its
    // earlier record. Where the new style does not apply, an existing record loses its allowed
    // sites, which also turns off the gripper below.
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
        // The search starts behind the head, which must stay first because it is the set's handle.
        // Toolbars that compare equal are passed over, so a new one goes after them and they keep
        // the order in which they were made.
        while (after->next && mw_toolbar_order(after->next->state, state) <= 0)
            after = after->next;
        t->next = after->next;
        after->next = t;
    }
    t->gripper = (state->allowed_sites & PV_TOOLBAR_FLOAT) != 0;
    t->show_labels = (state->flags & MW_TB_FLAG_LABELS) != 0;
    t->kinds[kStripNormal] = t->kinds[kStripHot] = true;
    t->kinds[kStripDisabled] = screen_editor() == 0;
    // The head gets neither a window nor a changed mark here. mw_toolbar_add_item sees to both
    // once an item lands in it.
    if (set) {
        state->changed = 1;
        create_window(t);
    }
    return t;
}


} // namespace mw_tb

using namespace mw_tb;

namespace {

void destroy_one(SMPiMwToolBar *t)
{
    // The current set must move on before the delete, or it would point at freed memory.
    if (current_set == t)
        current_set = t->next;
    delete t;
    if (ClFrameWnd *frame = mw_classlib_frame())
        frame->DelayRecalcLayout(true);
}

// The owner and index of an item of the set by its set index; null when none.
SMPiMwToolBar *item_owner(SMPiMwToolBar *set, int index, ToolbarItem **item_out, int *in_toolbar)
{
    // The index counts through the whole set, not one toolbar, and an index out of range finds
    // nothing.
    if (!set || index < 0 || static_cast<size_t>(index) >= set->set_items.size())
        return nullptr;
    ToolbarItem *item = set->set_items[static_cast<size_t>(index)];
    // An item knows its toolbar by name alone, so the owner is looked up in the set.
    SMPiMwToolBar *owner = find_in_set(set, item->toolbar_name);
    if (!owner)
        return nullptr;
    // After a rebuild, position is the index in the window. Before it, position still holds the
    // number given when the item was added, which later inserts and removals may have shifted, so
    // the list is searched instead.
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
    // The window is asked because the idle update of the edit buttons enables and disables them
    // there without touching item->style.
    UINT style = 0;
    t->GetButtonInfo(index, nullptr, &style, nullptr);
    return style;
}

// The item gets the style first, so that a later rebuild starts from it.
void set_button_style(SMPiMwToolBar *t, ToolbarItem *item, int index, uint32_t style)
{
    item->style = style;
    if (!t->buttons_built)
        return;
    UINT id = 0;
    int image = 0;
    // SetButtonInfo writes the id and image along with the style, so the present ones are read
    // first and handed back unchanged.
    t->GetButtonInfo(index, &id, nullptr, &image);
    t->SetButtonInfo(index, id, style, image);
}

// Fills what lies outside the client in the toolbar's window with the buttons' face colour.
void erase_non_client(HWND window)
{
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    // Both rectangles are brought to the window's own top left corner, where the window DC has its
    // origin. With the window at 100,50 on the screen and its client at 114,52, the client
    // rectangle starts at 14,2.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    OffsetRect(&client, -outer.left, -outer.top);
    OffsetRect(&outer, -outer.left, -outer.top);
    HDC dc = GetWindowDC(window);
    // The client area is cut out of the clip region, so the fill does not paint over the buttons.
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    FillRect(dc, &outer, GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(window, dc);
}

} // namespace

// Cases that return have finished the message themselves or through Default. Those that break go
// on to the class library's toolbar at the end.
LRESULT SMPiMwToolBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    ClFrameWnd *frame = mw_classlib_frame();
    switch (message) {
    case CL_WM_IDLEUPDATECMDUI: {
        const int floating = IsFloating() ? 1 : 0;
        if (floating != last_floating) {
            // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, whose result depends on
            // whether the bar is docked. last_floating limits this to real changes between docked
            // and floating.
            SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (frame)
                frame->RecalcLayout();
            last_floating = floating;
        }
        HWND parent = GetParent(m_hWnd);
        // The site follows from the control id of the parent, which is the dock bar; without a
        // parent it is -1 and the record stays as it is.
        const int32_t site = parent ? mw_toolbar_site_of_dockbar(static_cast<uint32_t>(GetDlgCtrlID(parent))) : -1;
        if (state && site > 0 && !(state->current_site & site))
            state->current_site = (state->current_site & ~0xF8) | site;
        // The edit actions follow the frame menu.
        for (ToolbarItem *item : items) {
            // These are the edit types that mw_toolbar_add_item stores as the command id. Other
            // items are enabled and disabled through mw_toolbar_set_item_active.
            if (item->command_id < 21 || item->command_id > 26)
                continue;
            const int index = CommandToIndex(static_cast<UINT>(item->command_id));
            if (index < 0)
                continue;
            UINT style = 0;
            GetButtonInfo(index, nullptr, &style, nullptr);
            int disabled = 0;
            // The helper is told the button's present state and answers whether it has to change,
            // so the control gets a message just when needed.
            if (mw_app_update_edit_cmd(static_cast<UINT>(item->command_id), (style & CL_TBBS_DISABLED) != 0, &disabled))
                SendMessageA(m_hWnd, TB_ENABLEBUTTON, static_cast<WPARAM>(item->command_id), disabled ? FALSE : TRUE);
        }
        return 0;
    }
    case WM_NCCALCSIZE: {
        // The rectangle is the first member of the longer structure too, so the cast fits both
        // forms of the message. It comes in as the window's rectangle, and Default makes the
        // client area from what is left here.
        auto *rect = reinterpret_cast<RECT *>(lparam);
        const RECT window = *rect;
        if (!flat()) {
            rect->left -= 6;
            rect->right -= 6;
        }
        if (docked() && gripper) {
            // The buttons begin after the gripper's two ridges (drawn 2 + 3 .. 2 + 10 pixels in
            // from the window's edge), and the client stays inside the window.
            constexpr int kGripperRoom = 14;
            // For a flat horizontal bar spanning 0 to 200, the left edge moves to 4 and is then
            // raised to 14, while the right edge moves to 204 and is cut back to 200. Without the
            // flat style the left edge goes from -6 to -2 and also ends at 14, the right edge at
            // 198.
            if (bar.style & CL_CBRS_ORIENT_HORZ) {
                rect->left += 4;
                rect->right += 4;
                rect->left = std::max(rect->left, window.left + kGripperRoom);
            } else {
                rect->top += 5;
                rect->bottom += 5;
                rect->top = std::max(rect->top, window.top + kGripperRoom);
            }
            rect->right = std::min(rect->right, window.right);
            rect->bottom = std::min(rect->bottom, window.bottom);
        }
        return Default(message, wparam, lparam);
    }
    case WM_NCPAINT: {
        if (gripper)
            bar.style |= CL_CBRS_BORDER_ANY;
        // The room that WM_NCCALCSIZE takes from the client (the gripper's, the edges') is
        // cleared first: nothing else paints it, and it would show what lay there before.
        erase_non_client(m_hWnd);
        // The order is clear, Default, ridges: each step paints over the one before, so the
        // gripper must come last.
        const LRESULT answer = Default(message, wparam, lparam);
        if (docked() && gripper) {
            HDC dc = GetWindowDC(m_hWnd);
            RECT window{};
            GetWindowRect(m_hWnd, &window);
            OffsetRect(&window, -window.left, -window.top);
            InflateRect(&window, -2, -2);
            const bool horizontal = (bar.style & CL_CBRS_ORIENT_HORZ) != 0;
            // After the inset of 2 the ridges of a horizontal bar run from x 5 to 8 and from 9 to
            // 12, inside the 14 pixels that WM_NCCALCSIZE keeps free.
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
        // A floating bar's small frame follows the bar's own showing and hiding, or an empty frame
        // would stay behind. SW_SHOWNOACTIVATE leaves the activation where it is.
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
        // The two answers that swallow the click are turned into their counterparts that let it
        // through, so the click that reaches an inactive window also presses the button.
        const LRESULT answer = Default(message, wparam, lparam);
        if (answer == MA_ACTIVATEANDEAT)
            return MA_ACTIVATE;
        if (answer == MA_NOACTIVATEANDEAT)
            return MA_NOACTIVATE;
        return answer;
    }
    case WM_NOTIFY: {
        // The bar's tooltip says when a tip shows and goes. The toolbar control may keep that
        // to itself (Wine's does), so it is handed to the frame as the tips' text requests are:
        // the status line shows the button's help text while its tip is up. The tooltip gets
        // the control's own answer: the frame's would tell it that it was placed already.
        const auto *header = reinterpret_cast<const NMHDR *>(lparam);
        if (header && (header->code == TTN_SHOW || header->code == TTN_POP) && frame && frame->m_hWnd)
            SendMessageA(frame->m_hWnd, WM_NOTIFY, wparam, lparam);
        break;
    }
    case WM_SYSCOLORCHANGE:
        // The image lists are masked and backed with the button face colour, so the pictures must
        // be made anew. A visible bar does it at once; a hidden one is just marked, and rebuild
        // does it later.
        if (IsVisible()) {
            // Cleared before Default so that the old strip is out of use; build_images deletes it
            // and sets a new one.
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

extern "C" {

// The handle exists before the first item does, as a toolbar without a window.
void *mw_toolbar_new_set(void) { return make_toolbar(nullptr, ""); }

void *mw_toolbar_new(void *set, const char *name)
{
    return make_toolbar(static_cast<SMPiMwToolBar *>(set), name);
}

// The old set is hidden while it is still current. Making the same set current again hides nothing
// but marks its toolbars once more.
void mw_toolbar_make_current(void *set)
{
    if (current_set && current_set != set)
        show_hide(current_set, true, true);
    current_set = static_cast<SMPiMwToolBar *>(set);
    for (SMPiMwToolBar *t = current_set; t; t = t->next) {
        // The changed mark makes the next idle update bring the window in line with the record.
        // buttons_built is left alone, so buttons already built are kept.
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
    // The set's list points at the same items as the toolbars' own lists, so it is emptied before
    // the toolbars go.
    first->set_items.clear();
    // The head goes last because the chain hangs on it. Each toolbar is unlinked before it is
    // deleted.
    while (SMPiMwToolBar *t = first->next) {
        first->next = t->next;
        // This must come before next is cleared: destroy_one would otherwise read a null next and
        // lose the rest of the chain.
        if (current_set == t)
            current_set = t->next;
        t->next = nullptr;
        destroy_one(t);
    }
    // Destroying the set that is current leaves none current.
    if (current_set == first)
        current_set = nullptr;
    destroy_one(first);
}

// Answers 1 when the item was added and 0 when memory or the toolbar could not be had. The toolbar
// named is made on first use.
int mw_toolbar_add_item(uint32_t style, void *set_handle, const char *toolbar_name, int position, int command_id,
                        int edit_type, const char *const pictures[4], const char *tooltip, const char *label)
{
    auto *set = static_cast<SMPiMwToolBar *>(set_handle);
    auto *item = new (std::nothrow) ToolbarItem;
    if (!item)
        return 0;
    // An edit action takes the edit type as its command id, say 22, so the idle update recognises
    // it. The menu's own number, say 1005, is kept beside it.
    if (edit_type) {
        item->command_id = edit_type;
        item->menu_command_id = command_id;
    } else {
        item->command_id = command_id;
    }
    item->style = style;
    // A missing picture becomes an empty name, which draw_picture skips.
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
            // The item is not in a list yet, so deleting it is the whole clean-up.
            delete item;
            return 0;
        }
        if (!set)
            set = owner;
    }
    // The answer is not checked: while the frame has no window the item is still recorded, and
    // adding another item tries again.
    create_window(owner);
    if (owner->state)
        owner->state->changed = 1;
    // Zero and negative positions mean the front, and one past the end means the end: position 9
    // in a toolbar of 4 items gives 4.
    const size_t at = position <= 0 ? 0 : std::min(static_cast<size_t>(position), owner->items.size());
    owner->items.insert(owner->items.begin() + static_cast<long>(at), item);
    set->set_items.insert(set->set_items.begin() + static_cast<long>(std::min(at, set->set_items.size())), item);
    // Separators are counted apart because button_count sets the width of the picture strips.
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
    // An inactive item without indicator gets just the disabled bit, an active one with indicator
    // just the checked bit.
    const uint32_t style = (active ? 0 : CL_TBBS_DISABLED) | (indicator ? CL_TBBS_CHECKED : 0);
    return mw_toolbar_add_item(style, set, toolbar_name, position, static_cast<int>(identifier >> 16),
                               static_cast<int>(identifier & 0xFFFF), pictures, tooltip, label);
}

// A toggle is added exactly like an action; what shows it as on is the checked bit from the
// indicator.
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
    // The item leaves both lists before it is deleted. A found owner means that the set exists and
    // the index was in range.
    owner->items.erase(std::remove(owner->items.begin(), owner->items.end(), item), owner->items.end());
    first->set_items.erase(first->set_items.begin() + index);
    delete item;
    // A bar not yet built needs no mark, since its first build reads the shortened list anyway.
    if (owner->buttons_built) {
        owner->unbuild();
        if (owner->state)
            owner->state->changed = 1;
    }
}

// A null picture keeps the old one, while an empty string removes it. The order of the array must
// match the picture slots of the item, as in mw_toolbar_add_action.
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
    // While labels are hidden the text is just stored, as the window shows nothing of it.
    if (owner->show_labels && owner->buttons_built)
        owner->unbuild();
}

// The text lives in the item and not in the built buttons, so no rebuild follows. Null clears it.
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
    // Just the disabled bit changes, so a button that is checked stays checked.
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
    // When the buttons are built, in_toolbar is the window's own index, so repainting that one
    // rectangle is enough. Before that there is no button to repaint.
    if (owner->buttons_built) {
        RECT r;
        owner->GetItemRect(in_toolbar, &r);
        InvalidateRect(owner->m_hWnd, &r, TRUE);
    }
}

void mw_toolbar_store_flags(int word) { tooltip_switch = word; }

} // extern "C"
