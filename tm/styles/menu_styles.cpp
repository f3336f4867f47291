// Styles of menu items: each item's MNI_TM_CLASS names its style class; the style of that class
// for the mode makes the item active or inactive and may call the style's procedure. Submenus
// are handled the same way, each menu once.
#include <cstdio>
#include <set>
#include <string>

#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_engine.h"
#include "tm/styles/tm_styles.h"
#include "tm/trans/tm_trans.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_tm_styles.h"

namespace {

constexpr int kSubmenuType = 2;

std::string item_text(const SmMenuBarSlot &slot, const std::string &menu, int index, int property)
{
    // The reader's buffer is overwritten by the next read: copy it at once.
    const char *text = sm_mnitem_get_str(slot.location, slot.script, menu.c_str(), index, property);
    return text ? text : "";
}

void style_menu(const SmMenuBarSlot &slot, const std::string &menu, int mode, std::set<std::string> *seen)
{
    if (menu.empty() || !seen->insert(menu).second)
        return;  // a menu reached twice (or a submenu naming an outer menu) is done once
    for (int index = 0;; index++) {
        int type = sm_mnitem_get_int(slot.location, slot.script, menu.c_str(), index, MNI_TYPE);
        if (type <= 0)
            break;
        std::string class_name = item_text(slot, menu, index, MNI_TM_CLASS);
        const TmStyle *style = class_name.empty() ? nullptr : tm_class_style(class_name.c_str(), mode);
        if (style) {
            if (style->selection == 1 || style->selection == 2)
                sm_mnitem_change(slot.location, slot.script, menu.c_str(), index, MNI_ACTIVE,
                                 style->selection == 1 ? 1 : 0, nullptr);
            if (!style->procedure.empty()) {
                char text[200];
                std::snprintf(text, sizeof text, "%s '%s' %d '%s' %d", style->procedure.c_str(),
                              style->name.c_str(), mode, menu.c_str(), index);
                KslResult result;
                ksl_call_by_name(text, &result);  // its answer is not looked at
            }
        }
        if (type == kSubmenuType)
            style_menu(slot, item_text(slot, menu, index, MNI_SUBMENU), mode, seen);
    }
}

bool applying = false;  // changing an item may redisplay the bar, which asks for styles again

void style_slot(const SmMenuBarSlot &slot, int mode)
{
    if (!slot.menu || !slot.menu_name || applying)
        return;
    applying = true;
    std::set<std::string> seen;
    style_menu(slot, slot.menu_name, mode, &seen);
    applying = false;
}

} // namespace

extern "C" int tm_apply_menu_styles(void)
{
    SmMenuBarSlots slots;
    if (sm_menu_bar_slots(&slots) != 0 || !slots.manager_installed || slots.current < 0 ||
        slots.current >= SM_MENU_BAR_SLOTS || !slots.slot[slots.current].menu)
        return -1;
    TmTransaction *t = tm_current_transaction();
    int mode = t ? t->mode : 5;
    if (mode < 0 || mode >= kStyleModes)
        return 0;
    style_slot(slots.slot[slots.current], mode);
    return 0;
}

int tm_apply_menu_bar_styles(int mode)
{
    if (mode < 0 || mode >= kStyleModes)
        return DM_TM_BAD_MODE;
    SmMenuBarSlots slots;
    if (sm_menu_bar_slots(&slots) != 0 || !slots.manager_installed)
        return 0;
    for (const SmMenuBarSlot &slot : slots.slot)
        style_slot(slot, mode);
    return 0;
}
