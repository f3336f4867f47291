// Menu installation: the six install slots of the menu manager, the instance tree every
// installation grows along its menu's submenus, the toolbar list of each tree, the choice of
// the installation that is the menu bar, and the keyboard's questions (accelerators,
// mnemonics) and popups. The records are shared with menu_manager.cpp.
//
// Trees: a tree is numbered by its install serial; an item has one node per tree that holds it.
// Walks mark menus and items busy so that a menu holding itself as submenu ends the walk.
#include "manager/menu/menu_records.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "manager/mouse/mouse_state.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/pi_flags.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_screen_event.h"

namespace {

// Each entry is the newest installation of its slot, with older ones hanging below it through
// older; null means the slot is empty. The records in slots 1, 3 and 5 are also held by a screen
// or field extension, so emptying the entry there does not release them.
MenuInstall *slots[kMenuSlots];
// The value is -1 until a slot has been chosen, and again when the chosen slot runs empty. With
// -1, mn_refresh_bar cannot take its early return and chooses afresh.
int current_bar_slot = -1;
// Above zero, slot 2 is preferred as the bar; at zero it is just the fallback. Below zero,
// toggle_softkeys is blocked as well.
int softkey_flag = 0;
// Keeps the flag that request 15 replaced, so that the same request with argument 0 can put it
// back.
int softkey_saved = 0;
// Grows by one with every successful installation, so all nodes and instances of one tree share a
// number that later trees do not get.
int install_serial = 0;
// Indexed by the lower-case character: 0 is no mnemonic, 1 the mnemonic of an active item, 2 that
// of an inactive one.
unsigned char mnemonics[256];

// Locations each slot searches.
constexpr int kSlotLocations[kMenuSlots] = {MNL_APPLIC, MNL_APPLIC | MNL_SCREEN, MNL_APPLIC,
                                            MNL_APPLIC | MNL_SCREEN | MNL_FIELD, MNL_APPLIC,
                                            MNL_APPLIC | MNL_SCREEN};

// Argument record of the toolbar notices. It lives on the sender's stack, so its address holds
// only for the duration of the mn_notify call.
struct MenuItemPair {
    SmMenu *menu;
    SmMenuItem *item;
};

bool valid_slot(int slot) { return slot >= 0 && slot < kMenuSlots; }

// Climbs through owner and parent to the node without an item, which is the root node made by
// mn_install. The tree's toolbar list hangs on that node. A null instance, or one without an
// owner, gives null.
MenuInstanceNode *root_of(MenuInstance *instance)
{
    MenuInstanceNode *node = instance ? instance->owner : nullptr;
    while (node && node->item && node->parent)
        node = node->parent->owner;
    return node;
}

// The path of an item in a tree: {instance, item through which the path leaves it}, from the
// item up to the root.
struct PathStep {
    MenuInstance *instance;
    SmMenuItem *item;
};

int path_of(SmMenuItem *item, MenuInstance *instance, PathStep *steps, int capacity)
{
    int count = 0;
    while (instance && count < capacity) {
        steps[count++] = {instance, item};
        MenuInstanceNode *node = instance->owner;
        // The root node has no item, so the root menu's instance is the last step recorded.
        if (!node || !node->item)
            break;
        item = node->item;
        instance = node->parent;
    }
    return count;
}

// Whether a comes earlier in the tree than b (equal orders are kept in tree order).
bool earlier_in_tree(SmMenuItem *a, MenuInstance *a_in, SmMenuItem *b, MenuInstance *b_in)
{
    constexpr int kDepth = 64;
    PathStep a_path[kDepth], b_path[kDepth];
    int a_count = path_of(a, a_in, a_path, kDepth);
    int b_count = path_of(b, b_in, b_path, kDepth);
    for (int i = 0; i < a_count; i++)
        for (int j = 0; j < b_count; j++)
            if (a_path[i].instance == b_path[j].instance) {
                // Both paths run upwards, so the first shared instance is the nearest common one,
                // and the items recorded there are the branches to compare. If a lies below the
                // submenu item at index 1 and b is itself at index 3 of that menu, 1 < 3 makes a
                // the earlier one.
                SmMenu *menu = a_path[i].instance->menu;
                return mn_item_index(menu, a_path[i].item) < mn_item_index(menu, b_path[j].item);
            }
    // Without a shared instance neither is earlier, and a new entry goes behind those of equal
    // order.
    return false;
}

// Keeps the list sorted by the items' order, with ties settled by place in the tree. Slot 3 keeps
// no toolbar and answers MNERR_NOT_SUPPORTED, which the callers here do not count as a failure.
int mn_toolbar_insert(SmMenuItem *item, MenuInstance *instance)
{
    MenuInstanceNode *root = root_of(instance);
    if (!root || root->slot == 3)
        return MNERR_NOT_SUPPORTED;
    auto *entry = new (std::nothrow) ToolbarEntry{item, nullptr, instance};
    if (!entry)
        return MNERR_MALLOC;
    ToolbarEntry **link = &root->toolbar;
    for (; *link; link = &(*link)->next) {
        ToolbarEntry *at = *link;
        // Putting an item of order 20 into 10, 20, 30 stops at the present 20 if the new item
        // stands earlier in the tree, otherwise at 30. The new entry goes in front of the one
        // where the walk stops.
        if (item->order < at->item->order ||
            (item->order == at->item->order && earlier_in_tree(item, instance, at->item, at->instance)))
            break;
    }
    entry->next = *link;
    *link = entry;
    return MNERR_OK;
}

// Takes the item's entry of this instance off its tree's toolbar; whether there was one.
bool toolbar_remove(SmMenuItem *item, MenuInstance *instance)
{
    MenuInstanceNode *root = root_of(instance);
    if (!root)
        return false;
    // Item and instance must both match: a menu reached through two submenu items has two
    // instances in the tree, and its toolbar items then have an entry for each.
    for (ToolbarEntry **link = &root->toolbar; *link; link = &(*link)->next)
        if ((*link)->item == item && (*link)->instance == instance) {
            ToolbarEntry *entry = *link;
            *link = entry->next;
            delete entry;
            return true;
        }
    return false;
}

// Walking the address of each link lets the head of the list be taken out like any other element.
// The instance itself is left for the caller to delete.
void unlink_instance(MenuInstance *instance)
{
    if (!instance->menu)
        return;
    for (MenuInstance **link = &instance->menu->instances; *link; link = &(*link)->next)
        if (*link == instance) {
            *link = instance->next;
            return;
        }
}

// A root node has no item and therefore stands in no item's list.
void unlink_node(MenuInstanceNode *node)
{
    if (!node->item)
        return;
    for (MenuInstanceNode **link = &node->item->instances; *link; link = &(*link)->next)
        if (*link == node) {
            *link = node->next;
            return;
        }
}

// Frees everything below the node first and the node last. With whole set, a complete installation
// is going, so no removal notice is sent for single toolbar items.
void mn_free_instance(MenuInstanceNode *node, bool whole)
{
    if (MenuInstance *instance = node->menu_instance) {
        if (SmMenu *menu = instance->menu) {
            menu->state |= MNS_STATE_BUSY;
            for (SmMenuItem *item = menu->items; item; item = item->next) {
                if (item->state & MNS_STATE_BUSY)
                    continue;
                item->state |= MNS_STATE_BUSY;
                MenuInstanceNode *child = item->instances;
                // The item may carry nodes of several trees; the serial picks the tree and the
                // parent picks the very instance being freed.
                while (child && !(child->serial == node->serial && child->parent == instance))
                    child = child->next;
                if (child) {
                    mn_free_instance(child, whole);
                } else if ((item->flags & MNF_ON_TOOLBAR) && toolbar_remove(item, instance) && !whole) {
                    MenuItemPair pair{menu, item};
                    mn_notify(PI_CTL_MENU_ITEM_REMOVED, 2, &pair);
                }
                item->state &= ~MNS_STATE_BUSY;
            }
            menu->state &= ~MNS_STATE_BUSY;
        }
        mn_notify(PI_CTL_MENU_INSTANCE_FREED, 0, instance);
        // The instance may go only after its items were walked, because toolbar_remove climbs from
        // it through its owner to find the root.
        unlink_instance(instance);
        delete instance;
        node->menu_instance = nullptr;
    }
    if (node->item) {
        unlink_node(node);
    } else {
        // Whatever the walk left on the toolbar goes with the root, which owns the list.
        while (ToolbarEntry *entry = node->toolbar) {
            node->toolbar = entry->next;
            delete entry;
        }
        mn_notify(PI_CTL_MENUBAR_NODE_FREED, 0, node);
    }
    delete node;
}

// A menu instantiates its items and a submenu item instantiates the menu below it, so the two
// functions call each other.
int mn_instantiate_menu(MenuInstance *instance, int slot, int serial);

int mn_instantiate_item(SmMenuItem *item, MenuInstance *instance, int slot, int serial)
{
    if (item->flags & MNF_ON_TOOLBAR) {
        int result = mn_toolbar_insert(item, instance);
        // MNERR_NOT_SUPPORTED just says that the tree has no toolbar; its submenus must still be
        // grown.
        if (result != MNERR_OK && result != MNERR_NOT_SUPPORTED)
            return result;
        if (result == MNERR_OK && slot == current_bar_slot) {
            MenuItemPair pair{instance->menu, item};
            mn_notify(PI_CTL_MENU_ITEM_INSERTED, 2, &pair);
        }
    }
    if (item->type != MI_TYPE_SUBMENU)
        return MNERR_OK;
    // The item may already have its node in this tree, for instance when its menu is reached a
    // second time through another submenu item. The first node then stands and no second one is
    // made.
    for (MenuInstanceNode *node = item->instances; node; node = node->next)
        if (node->serial == serial)
            return MNERR_OK;
    SmMenu *submenu = item->submenu;
    if (!submenu)
        submenu = mn_find_menu_for_slot(slot, item->submenu_name ? item->submenu_name : "_null_menu");
    // A busy submenu is being walked further up. The item still gets a node but no instance, so an
    // item of menu A that leads back to A ends the growth there instead of recursing without end.
    if (submenu && (submenu->state & MNS_STATE_BUSY))
        submenu = nullptr;
    auto *node = new (std::nothrow) MenuInstanceNode{};
    if (!node)
        return MNERR_MALLOC;
    node->item = item;
    node->serial = serial;
    node->slot = slot;
    node->parent = instance;
    node->next = item->instances;
    item->instances = node;
    // A node without an instance is a valid state: the submenu was not found or was busy.
    // mn_free_instance copes with it, also when the allocation below fails.
    if (!submenu)
        return MNERR_OK;
    auto *child = new (std::nothrow) MenuInstance{};
    if (!child)
        return MNERR_MALLOC;
    child->menu = submenu;
    child->owner = node;
    child->serial = serial;
    child->slot = slot;
    child->next = submenu->instances;
    submenu->instances = child;
    node->menu_instance = child;
    return mn_instantiate_menu(child, slot, serial);
}

int mn_instantiate_menu(MenuInstance *instance, int slot, int serial)
{
    SmMenu *menu = instance->menu;
    menu->state |= MNS_STATE_BUSY;
    int result = MNERR_OK;
    // The first failure ends the walk, but the busy mark is still cleared afterwards; if it
    // stayed, later walks would pass this menu over.
    for (SmMenuItem *item = menu->items; item && result == MNERR_OK; item = item->next)
        result = mn_instantiate_item(item, instance, slot, serial);
    menu->state &= ~MNS_STATE_BUSY;
    return result;
}

// Releases the tree, the names and the record, but does not touch slots or extensions. The caller
// must have taken the record out of both, or they keep a pointer to freed memory.
void install_free(MenuInstall *install)
{
    if (!install)
        return;
    if (install->root)
        mn_free_instance(install->root, true);
    std::free(install->script_name);
    std::free(install->menu_name);
    delete install;
}

// The extension an installation of slot 1, 3 or 5 hangs on, for the current screen.
MenuExtension *slot_extension(int slot, bool create)
{
    switch (slot) {
    case 1: return mn_screen_extension(sm_cur_screen, EXT_MENU_SCRIPTS, create);
    case 3: return mn_field_extension(sm_cur_screen, create);
    case 5: return mn_screen_extension(sm_cur_screen, kExtMenuPopup, create);
    default: return nullptr;
    }
}

// Takes the top off without freeing it; the slot must not be empty. The uncovered installation is
// flagged because the slot number stays the same and mn_refresh_bar would otherwise see nothing to
// do.
void pop_slot(int slot)
{
    MenuInstall *top = slots[slot];
    slots[slot] = top->older;
    if (slots[slot])
        slots[slot]->flags |= kInstallRedisplay;
    else if (slot == current_bar_slot)
        current_bar_slot = -1;
}

// Removes the top installation alone; an older one below it comes back.
int mn_remove(int slot)
{
    if (!valid_slot(slot))
        return MNERR_NOT_SUPPORTED;
    MenuInstall *top = slots[slot];
    if (!top)
        return MNERR_EMPTY_SCOPE;
    // In slots 1, 3 and 5 the record is freed only when the extension of the current screen or
    // field holds it. Otherwise some other extension may still point to it, so the slot merely
    // lets go of it.
    bool owned = true;
    if (slot == 1 || slot == 3 || slot == 5) {
        MenuExtension *extension = slot_extension(slot, false);
        owned = extension && extension->installed == top;
        if (owned)
            extension->installed = nullptr;
    }
    if (owned) {
        pop_slot(slot);
        install_free(top);
    } else {
        slots[slot] = nullptr;
    }
    mn_refresh_bar();
    return MNERR_OK;
}

// Finds the menu, builds the record with its root node and first instance, grows the tree and
// makes the record the top of the slot. A request that fails can still have changed the slot,
// because the old installation is removed before the search.
int mn_install(int slot, MenuRequest *request)
{
    if (!valid_slot(slot))
        return MNERR_NOT_SUPPORTED;
    if (!request->script && !request->menu)
        return MNERR_SCRIPT;
    // The request's locations are cut down to those the slot allows: MNL_FIELD | MNL_APPLIC for
    // slot 0 leaves MNL_APPLIC. If nothing remains, the answer is MNERR_LOCATION.
    int locations = request->location & kSlotLocations[slot];
    SmScreen *screen = sm_cur_screen;
    bool has_field = screen && screen->current_element && screen->current_element->widget;
    // Slots 1 and 5 hang on a screen and slot 3 on its current field; without that holder there is
    // nowhere to keep the record.
    if (((slot == 1 || slot == 5) && !screen) || (slot == 3 && !has_field))
        locations = 0;
    MenuExtension *extension = locations ? slot_extension(slot, true) : nullptr;
    // Slot 4 is a stack, where the new installation covers the old one. In the other slots the top
    // gives way first, even if the location is then refused.
    if (slot != 4 && slots[slot])
        mn_remove(slot);
    if (!locations)
        return MNERR_LOCATION;
    int result = MNERR_MENU;
    SmMenu *menu = nullptr;
    SmMenuScript *script = nullptr;
    int found_location = 0;
    // The narrowest location is searched first, so a field's menu hides a screen's or the
    // application's menu of the same name. If none has it, the error of the last search is
    // returned.
    for (int location : {MNL_FIELD, MNL_SCREEN, MNL_APPLIC}) {
        if (!(locations & location))
            continue;
        script = nullptr;
        menu = mn_find_menu(location, request->script, request->menu, &result, &script);
        if (menu) {
            found_location = location;
            break;
        }
    }
    if (!menu)
        return result;
    auto *record = new (std::nothrow) MenuInstall{};
    auto *root = new (std::nothrow) MenuInstanceNode{};
    auto *instance = new (std::nothrow) MenuInstance{};
    // Deleting null does nothing, so whichever of the three were allocated are released here.
    if (!record || !root || !instance) {
        delete record;
        delete root;
        delete instance;
        return MNERR_MALLOC;
    }
    root->serial = install_serial;
    root->slot = slot;
    instance->menu = menu;
    instance->owner = root;
    instance->serial = install_serial;
    instance->slot = slot;
    instance->next = menu->instances;
    menu->instances = instance;
    root->menu_instance = instance;
    bool failed = false;
    record->location = found_location;
    record->script_name = mn_text_copy(request->script, &failed);
    record->menu_name = mn_text_copy(request->menu, &failed);
    record->flags = kInstallRedisplay | (failed ? kInstallNameFailed : 0);
    // The script is recorded only if the request named one; a menu found by its name alone leaves
    // null.
    record->script = request->script ? script : nullptr;
    record->menu = menu;
    record->root = root;
    record->older = slots[slot];
    // Out of memory while the tree grows leaves it partly built; the installation stands.
    mn_instantiate_menu(instance, slot, install_serial);
    // Slots 3 and 5 hold popups, so no menu bar is announced for them.
    if (slot != 3 && slot != 5) {
        struct {
            SmScreen *screen;
            MenuInstanceNode *root;
        } data{(slot == 1 || slot == 4) ? screen : nullptr, root};
        mn_notify(PI_CTL_MENUBAR_INSTALL, slot, &data);
    }
    // From here the slot and, where there is one, the extension hold the same record; mn_remove
    // compares the two to decide whether it may free it.
    slots[slot] = record;
    if (extension)
        extension->installed = record;
    mn_refresh_bar();
    install_serial++;
    return MNERR_OK;
}

// Slots whose stack can be read, pushed and popped through requests 43 to 45. Slots 1 and 3 are
// refused.
bool slot_for_stack(int slot) { return slot == 0 || slot == 2 || slot == 4 || slot == 5; }

int slot_request(int request, int slot, MenuRequest *record)
{
    if (!valid_slot(slot) || !slot_for_stack(slot))
        return MNERR_NOT_SUPPORTED;
    switch (request) {
    case 43:
        if (!slots[slot])
            return MNERR_EMPTY_SCOPE;
        // The record is lent, not handed over: it stays on top of its slot.
        record->install = slots[slot];
        return MNERR_OK;
    case 44: {
        auto *install = static_cast<MenuInstall *>(record->install);
        if (!install)
            return MNERR_NULL;
        install->flags = kInstallRedisplay;
        install->older = slots[slot];
        slots[slot] = install;
        mn_refresh_bar();
        return MNERR_OK;
    }
    case 45: {
        MenuInstall *top = slots[slot];
        if (!top)
            return MNERR_EMPTY_SCOPE;
        // The popped record is neither freed nor returned. The caller must have fetched it with
        // request 43 before, and later pushes it back or frees it with request 46.
        pop_slot(slot);
        top->older = nullptr;
        mn_refresh_bar();
        return MNERR_OK;
    }
    }
    return MNERR_OK;
}

int drop_screen_popup(SmScreen *screen)
{
    if (!screen)
        return MNERR_NULL;
    auto *extension = reinterpret_cast<MenuExtension *>(ext_find(obj_chain(screen), kExtMenuPopup));
    if (!extension || !extension->installed)
        return MNERR_OK;
    MenuInstall *install = extension->installed;
    extension->installed = nullptr;
    // Must happen before the record is freed, since slot 5 may point to the same one.
    if (slots[5] == install)
        slots[5] = nullptr;
    install_free(install);
    mn_refresh_bar();
    return MNERR_OK;
}

const char *widget_edit(SmWidget *widget, int key)
{
    const char *text = edit_text_raw(obj_chain(widget), key);
    // Empty text counts as no text, so callers need to test only the pointer.
    return text && *text ? text : nullptr;
}

// The screen's popup menu name (its presentation text flag 12).
const char *screen_popup_name(SmScreen *screen)
{
    int set = 0;
    const char *name = pi_flag_get(obj_chain(screen), 12, &set);
    return name && *name ? name : nullptr;
}

// Which installation a popup applies to.
int mn_popup_install(MenuInstall **answer)
{
    *answer = nullptr;
    // The bar is the last resort of the search below, so without one in slots 0 to 4 the question
    // is refused at once.
    if (current_bar_slot < 0 || current_bar_slot > 4)
        return MNERR_DATA;
    SmScreen *screen = sm_cur_screen;
    bool usable = screen && !(screen->flags & SCR_EDITING);
    SmElement *element = usable ? screen->current_element : nullptr;
    // A field's popup counts only while the mouse is on the current field of the current screen.
    // sm_popup_at_cur moves the recorded mouse position there, so popups asked for from the
    // keyboard pass this test too.
    if (element && element->widget && sm_mouse.screen == screen && sm_mouse.field == element->field_no) {
        MenuExtension *extension = mn_field_extension(screen, false);
        if (extension && extension->installed) {
            slots[3] = extension->installed;
        } else {
            const char *script = widget_edit(element->widget, 18);
            const char *menu = widget_edit(element->widget, 25);
            if (script || menu) {
                // A script that does not load is dropped, and the menu name is then looked up
                // without it.
                if (script && sm_mnscript_load(MNL_FIELD, script) != MNERR_OK)
                    script = nullptr;
                MenuRequest request{};
                request.position = -1;
                request.location = MNL_ANY;
                request.script = script;
                request.menu = menu;
                // If the menu cannot be installed from the named script, a second try looks for
                // the name outside it.
                if (mn_install(3, &request) != MNERR_OK && script) {
                    request.script = nullptr;
                    mn_install(3, &request);
                }
            } else {
                // This field names no popup; what another field left in the slot must not become
                // its answer.
                slots[3] = nullptr;
            }
        }
        *answer = slots[3];
    }
    if (!*answer && usable) {
        auto *extension = reinterpret_cast<MenuExtension *>(ext_find(obj_chain(screen), kExtMenuPopup));
        if (extension && extension->installed) {
            slots[5] = extension->installed;
        } else if (const char *name = screen_popup_name(screen)) {
            MenuRequest request{};
            request.position = -1;
            request.location = MNL_ANY;
            request.menu = name;
            mn_install(5, &request);
        }
        *answer = slots[5];
    }
    // Neither field nor screen has a popup, so the menu bar's own installation is used, which may
    // be null.
    if (!*answer)
        *answer = slots[current_bar_slot];
    return MNERR_OK;
}

void toggle_softkeys()
{
    // The toggle is ignored while the flag is negative, while sm_menu_state is other than -1, and
    // while slot 4 supplies the bar.
    if (softkey_flag < 0 || sm_menu_state() != -1 || current_bar_slot > 2)
        return;
    softkey_flag = !softkey_flag;
    mn_refresh_bar();
}

} // namespace

int mn_request_install(int request, int argument, void *record)
{
    // Codes 41 to 46 carry a MenuRequest. Code 47 carries a screen and code 61 the address for the
    // answer, so those two cast the record for themselves.
    auto *menu_request = static_cast<MenuRequest *>(record);
    switch (request) {
    case 13: mn_refresh_bar(); return MNERR_OK;
    case 14: toggle_softkeys(); return MNERR_OK;
    case 15:
        // With the flag at 0, argument 1 saves 0 and sets 1, and argument 0 later brings 0 back.
        if (argument) {
            softkey_saved = softkey_flag;
            softkey_flag = argument;
        } else {
            softkey_flag = softkey_saved;
        }
        mn_refresh_bar();
        return MNERR_OK;
    case 41: return mn_install(argument, menu_request);
    case 42: return mn_remove(argument);
    case 43: case 44: case 45: return slot_request(request, argument, menu_request);
    case 46: {
        if (!menu_request || !menu_request->install)
            return MNERR_EMPTY_SCOPE;
        // The record must already be out of its slot, because freeing does not unlink it. Clearing
        // the field keeps the request from being used to free it twice.
        install_free(static_cast<MenuInstall *>(menu_request->install));
        menu_request->install = nullptr;
        return MNERR_OK;
    }
    case 47: return drop_screen_popup(static_cast<SmScreen *>(record));
    case 61: return mn_popup_install(static_cast<MenuInstall **>(record));
    }
    return MNERR_OK;
}

void mn_refresh_bar()
{
    // Slot 4 beats everything, a positive softkey flag picks slot 2, and then slot 1 goes before
    // slot 0. If the chosen slot is empty, slot 2 steps in: with only slots 0 and 2 filled and the
    // flag at 0, the choice is 0, and once slot 0 empties it is 2.
    int candidate = slots[4] ? 4 : softkey_flag > 0 ? 2 : slots[1] ? 1 : 0;
    if (!slots[candidate])
        candidate = 2;
    MenuInstall *install = slots[candidate];
    // The same slot is shown again only if its installation is flagged for redisplay or its menu
    // has changed. Callers may therefore ask for a refresh after any step.
    if (candidate == current_bar_slot &&
        (!install || !((install->flags & kInstallRedisplay) || (install->menu && (install->menu->state & MNS_STATE_CHANGED)))))
        return;
    // Set before the event, the driver and the notice, so that whatever they ask already sees the
    // new bar.
    current_bar_slot = candidate;
    if (install && install->menu)
        mn_build_mnemonics(install->menu);
    else
        std::memset(mnemonics, 0, sizeof mnemonics);
    // The transaction manager gives the items the styles of its mode before they are shown.
    sm_screen_event(SM_EVENT_MENU_SHOWN, 0, 0, 0, nullptr);
    if (SmMenuDriver driver = sm_menu_driver())
        driver(3, 0, nullptr);
    mn_notify(PI_CTL_MENU_NOP, 0, install ? install->root : nullptr);
}

// Looks up the top of each slot again by location and names, and removes it if that no longer
// leads to the same menu. The one uncovered is then checked in turn, until a valid one or an empty
// slot ends the loop.
void mn_validate_installs()
{
    for (int slot = 0; slot < kMenuSlots; slot++) {
        while (MenuInstall *install = slots[slot]) {
            int error = MNERR_OK;
            SmMenu *found = nullptr;
            // Names that could not be stored cannot be looked up, so such an installation is
            // treated as not found.
            if (!(install->flags & kInstallNameFailed))
                found = mn_find_menu(install->location, install->script_name, install->menu_name, &error);
            if (found && found == install->menu)
                break;
            mn_remove(slot);
            if (slots[slot] == install) // not ours to remove: stop looking at it
                break;
        }
    }
}

// The loop ends because mn_free_instance unlinks each node from the item before deleting it.
void mn_item_free_nodes(SmMenuItem *item)
{
    while (MenuInstanceNode *node = item->instances)
        mn_free_instance(node, false);
}

void mn_item_instantiate_all(SmMenu *menu, SmMenuItem *item)
{
    // Instantiating adds the item's toolbar entries again: the old ones go first.
    if (item->flags & MNF_ON_TOOLBAR)
        mn_toolbar_item(menu, item, false);
    for (MenuInstance *instance = menu->instances; instance; instance = instance->next) {
        // The busy mark stands in for the walk of mn_instantiate_menu: an item whose submenu is
        // this very menu must not be followed.
        menu->state |= MNS_STATE_BUSY;
        mn_instantiate_item(item, instance, instance->slot, instance->serial);
        menu->state &= ~MNS_STATE_BUSY;
    }
}

// Adds or removes the item in every tree that holds the menu. A failed insertion does not stop the
// others, and the first real error is returned.
int mn_toolbar_item(SmMenu *menu, SmMenuItem *item, bool add)
{
    int result = MNERR_OK;
    for (MenuInstance *instance = menu->instances; instance; instance = instance->next) {
        if (!add) {
            toolbar_remove(item, instance);
            continue;
        }
        int one = mn_toolbar_insert(item, instance);
        if (one != MNERR_OK && one != MNERR_NOT_SUPPORTED && result == MNERR_OK)
            result = one;
    }
    return result;
}

void mn_toolbar_resort(SmMenuItem *item)
{
    // Each entry of the item is taken out and inserted again by the order rule.
    for (int slot = 0; slot < kMenuSlots; slot++)
        for (MenuInstall *install = slots[slot]; install; install = install->older) {
            MenuInstanceNode *root = install->root;
            if (!root)
                continue;
            // The instances are collected first because taking entries out and putting them back
            // changes the list being walked. Removal goes by item and instance, so it still finds
            // an entry after the item's order has changed.
            MenuInstance *instances[64];
            int count = 0;
            for (ToolbarEntry *entry = root->toolbar; entry && count < 64; entry = entry->next)
                if (entry->item == item)
                    instances[count++] = entry->instance;
            for (int i = 0; i < count; i++)
                if (toolbar_remove(item, instances[i]))
                    mn_toolbar_insert(item, instances[i]);
        }
}

// Deletes the instances of a menu that is going away and detaches their owner nodes, so that
// mn_free_instance later finds no instance there.
void mn_menu_instances_drop(SmMenu *menu)
{
    while (MenuInstance *instance = menu->instances) {
        mn_notify(PI_CTL_MENU_FREED, 0, instance);
        menu->instances = instance->next;
        if (MenuInstanceNode *owner = instance->owner) {
            owner->menu_instance = nullptr;
            if (valid_slot(owner->slot))
                for (MenuInstall *install = slots[owner->slot]; install; install = install->older) {
                    install->flags |= kInstallRedisplay;
                    // The installed menu itself goes: validation removes the installation.
                    if (install->root == owner)
                        install->menu = nullptr;
                }
        }
        delete instance;
    }
}

void mn_extension_installs_drop(MenuExtension *extension)
{
    MenuInstall *install = extension->installed;
    if (!install)
        return;
    extension->installed = nullptr;
    // The slots are cleared before the record is freed, so that mn_refresh_bar at the end does not
    // read it.
    for (MenuInstall *&slot : slots)
        if (slot == install)
            slot = nullptr;
    // A bar slot that has just run empty is forgotten, which forces a new choice.
    for (int slot = 0; slot < kMenuSlots; slot++)
        if (!slots[slot] && slot == current_bar_slot)
            current_bar_slot = -1;
    install_free(install);
    mn_refresh_bar();
}

// Searches from the narrowest location outwards: screen then application for slot 1, field,
// screen, application for slot 3, and the application alone for the rest. A zero ends the list
// early.
SmMenu *mn_find_menu_for_slot(int slot, const char *name)
{
    int order[3] = {MNL_APPLIC, 0, 0};
    if (slot == 1) {
        order[0] = MNL_SCREEN;
        order[1] = MNL_APPLIC;
    } else if (slot == 3) {
        order[0] = MNL_FIELD;
        order[1] = MNL_SCREEN;
        order[2] = MNL_APPLIC;
    }
    for (int location : order) {
        if (!location)
            break;
        int error = MNERR_OK;
        if (SmMenu *menu = mn_find_menu(location, nullptr, name, &error))
            return menu;
    }
    return nullptr;
}

// A submenu already bound to the item wins; otherwise its name is looked up as the installation's
// slot would do it, or as slot 0 without an installation.
SmMenu *mn_item_submenu(SmMenuItem *item, const MenuInstall *install)
{
    if (item->submenu)
        return item->submenu;
    int slot = install && install->root ? install->root->slot : 0;
    return mn_find_menu_for_slot(slot, item->submenu_name ? item->submenu_name : "_null_menu");
}

namespace {

// Searches depth first in item order, so the first match wins. A busy menu is already being
// searched further up and yields nothing.
SmMenuItem *accelerator_in(SmMenu *menu, int key, const MenuInstall *install)
{
    if (!menu || (menu->state & MNS_STATE_BUSY))
        return nullptr;
    menu->state |= MNS_STATE_BUSY;
    SmMenuItem *found = nullptr;
    for (SmMenuItem *item = menu->items; item && !found; item = item->next) {
        // An inactive submenu item hides every accelerator below it.
        if (!(item->flags & MNF_ACTIVE))
            continue;
        if (item->type == MI_TYPE_SUBMENU)
            found = accelerator_in(mn_item_submenu(item, install), key, install);
        else if (item->accelerator == key && (item->flags & MNF_ACCEL_ACTIVE))
            found = item;
    }
    menu->state &= ~MNS_STATE_BUSY;
    return found;
}

} // namespace

// Only the installation that is the menu bar is searched; popups and covered installations do not
// answer.
SmMenuItem *mn_find_accelerator(int key)
{
    if (!valid_slot(current_bar_slot))
        return nullptr;
    MenuInstall *install = slots[current_bar_slot];
    if (!install || !install->menu || !install->root)
        return nullptr;
    return accelerator_in(install->menu, key, install);
}

// Rebuilds the whole table from the optional first item and the menu's own items, without going
// into submenus. When two share a character, the later one decides.
void mn_build_mnemonics(const SmMenu *menu, const SmMenuItem *first)
{
    std::memset(mnemonics, 0, sizeof mnemonics);
    auto mark = [](const SmMenuItem *item) {
        if (item->mnemonic < 0 || !item->label)
            return;
        std::size_t length = std::strlen(item->label);
        // Blanks are passed over: for "Save As" with mnemonic 4, position 4 is the space, so the A
        // at 5 is taken and stored under 'a'. An index beyond the label marks nothing.
        for (std::size_t at = static_cast<std::size_t>(item->mnemonic); at < length; at++) {
            auto character = static_cast<unsigned char>(item->label[at]);
            if (std::isspace(character))
                continue;
            int folded = std::tolower(character);
            if (folded < 256)
                mnemonics[folded] = (item->flags & MNF_ACTIVE) ? 1 : 2;
            return;
        }
    };
    if (first)
        mark(first);
    for (const SmMenuItem *item = menu ? menu->items : nullptr; item; item = item->next)
        mark(item);
}

// Upper and lower case give the same answer. The range check comes first because the character
// becomes an index.
int mn_is_mnemonic(int character)
{
    if (character < 0 || character > 255)
        return 0;
    return mnemonics[std::tolower(character)];
}

int mn_current_bar_slot() { return current_bar_slot; }

MenuInstall *mn_slot_top(int slot) { return valid_slot(slot) ? slots[slot] : nullptr; }

// Just replaces the entry: nothing is freed, as the old record belongs to its extension, and the
// bar is not chosen again here.
void mn_slot_screen_set(MenuInstall *install) { slots[1] = install; }

// Answers 1 only if slot 1 supplies the bar and this screen's extension holds that installation;
// another screen's bar gives 0.
extern "C" int sm_menu_bar_is_screens(void *screen)
{
    auto *owner = static_cast<SmScreen *>(screen);
    if (!owner || current_bar_slot != 1 || !slots[1])
        return 0;
    MenuExtension *extension = mn_screen_extension(owner, EXT_MENU_SCRIPTS, false);
    return extension && extension->installed == slots[1] ? 1 : 0;
}

// Empties all slots without choosing a bar again. install_serial is not set back, so new trees
// cannot get the number of one that an extension still holds.
void mn_install_reset()
{
    for (int slot = 0; slot < kMenuSlots; slot++) {
        // Installations of slots 1, 3 and 5 belong to the extension they hang on.
        if (slot == 1 || slot == 3 || slot == 5) {
            slots[slot] = nullptr;
            continue;
        }
        while (MenuInstall *install = slots[slot]) {
            slots[slot] = install->older;
            install_free(install);
        }
    }
    current_bar_slot = -1;
    softkey_flag = 0;
    softkey_saved = 0;
    std::memset(mnemonics, 0, sizeof mnemonics);
}
