// The menus' toolbar operations (PI_OP_TOOLBAR_CREATE ... PI_OP_TOOLBAR_OPTIONS): a menu's
// toolbar entries become toolbar sets and buttons, their property changes button changes.
#include "mswin/win32/mw_toolbar_win32.h"

#include "present/menus/pi_menu.h"
#include "vnt/sm_menu.h"

using namespace mw_tb;

extern "C" {

// The new set is a single toolbar with an empty name, which pi_toolbar_fill then fills from the
// menu link. A null op still makes the set and passes a null link; -1 means that no set could be
// made.
int mw_toolbar_create(void *data)
{
    auto *op = static_cast<PiMenuOp *>(data);
    void *set = mw_toolbar_new_set();
    if (!set)
        return -1;
    return pi_toolbar_fill(op ? static_cast<PiMenuLink *>(op->link) : nullptr, set);
}

// Here data is the set handle itself, not a PiMenuOp as in the button operations.
int mw_toolbar_destroy(void *data)
{
    mw_toolbar_destroy_set(data);
    return 0;
}

int mw_toolbar_set_current(void *data)
{
    // A null record or a record without a target both mean that no set is current.
    auto *bar = static_cast<PiMenuBarSet *>(data);
    if (bar && bar->target)
        mw_toolbar_make_current(bar->target);
    else
        mw_toolbar_clear_current();
    return 0;
}

namespace {

// A failed lookup and a stored zero both come back as 0, so callers can't tell them apart. For the
// texts this means a null pointer.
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

// Type 1 becomes a separator, 4 a toggle, and 3 or 21 to 26 an action. Other types add nothing and
// still answer 0.
int mw_toolbar_add_button(void *data)
{
    auto *op = static_cast<PiMenuOp *>(data);
    auto *item = op ? static_cast<PiMenuItem *>(op->item) : nullptr;
    if (!item)
        return 0;
    const int type = static_cast<int>(item_prop(item, MNI_TYPE));
    const int index = static_cast<int>(item_prop(item, -11));
    // The high word carries the command number, the low word the edit type or 0. Index 5 with type
    // 22 packs 1005 and 22, and mw_toolbar_add_action splits them again.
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
    // Separators have no state, picture or text to update, so they are left out along with
    // incomplete requests.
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
    // In the four picture cases a null argument leaves that picture as it is, so one property
    // changes one picture. An empty name changes nothing.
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
    // Unlike pictures and labels, the tooltip is passed on even when null or empty, which clears
    // it.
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

// The word becomes tooltip_switch, cut to an int.
int mw_toolbar_set_flags(intptr_t word)
{
    mw_toolbar_store_flags(static_cast<int>(word));
    return 0;
}

void mw_toolbar_floating_syscolor(void)
{
    // A floating bar sits in a small frame of its own, so the colour change is sent down through
    // that frame. The bar's WindowProc then redraws its pictures or marks its buttons for a
    // rebuild.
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

// Starting from mw_toolbar_current_set, repeated calls walk the current set until null.
void *mw_toolbar_next(void *toolbar) { return toolbar ? static_cast<SMPiMwToolBar *>(toolbar)->next : nullptr; }

// Just forgets the current set; no toolbar is hidden or deleted here.
void mw_toolbar_shutdown(void)
{
    current_set = nullptr;
}

// Sets the toolbar entries of the driver table and leaves its other entries untouched.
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
