// Menus and toolbars on the window system (see pi_menu.h).
//
// Installations wait in their holder until the synchronisation's menu category; property
// changes wait, one node per item with a bit per changed property, until the end of the pass,
// so that several changes of one property before a sync reach the driver once. The toolbar
// display option also takes effect only at the end of a pass: turned off and on again between
// two passes it changes nothing.
#include "present/menus/pi_menu.h"

#include "manager/menu/menu_records.h"
#include "manager/messages/sm_msgline.h"
#include "present/core/pi_ext.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "present/core/pi_screens.h"
#include "present/sync/pi_sync.h"
#include "present/core/pi_text.h"
#include "present/core/pi_setup.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "screen/objects/ext_chain.h"

#include <cstring>

// Maps a form to its menu record. While this is null a form has no holder, so holder_of answers
// null for a form and the form-side work below is skipped; the frame, whose form is null, does not
// depend on it.
PiFormMenus *(*pi_form_menus_slot)(void *form);

namespace {

// find_or_make clears and fills sizeof(Record) bytes in a slot of fixed size, so a record that
// outgrew its slot would overwrite whatever follows it.
static_assert(sizeof(PiMenu) <= PI_MENU_RECORD_SIZE && sizeof(PiMenuItem) <= PI_MENU_ITEM_RECORD_SIZE &&
                  sizeof(PiMenuLink) <= PI_MENU_LINK_RECORD_SIZE,
              "the records fit the index tables start-up makes");

// The item's index, as the driver asks it of pi_menu_prop.
constexpr int PI_PROP_INDEX = -11;

// Control requests of class 5.
enum : int {
    // The class is the high byte of the number: 1282 is 5 * 256 + 2, and the numbers run on to
    // 1292, which is 5 * 256 + 12. REQ_NOP is accepted and answered with 0, not with
    // PI_MENU_NOT_MINE.
    REQ_TITLE = 1282, REQ_INSTALL = 1283, REQ_NOP = 1284, REQ_INSTANCE_FREED = 1285, REQ_ITEM_REMOVED = 1286,
    REQ_ITEM_PROP = 1287, REQ_MENU_FREED = 1288, REQ_ITEM_INSERTED = 1289, REQ_POPUP = 1290,
    REQ_NODE_FREED = 1291, REQ_TOOLBAR_DISPLAY = 1292,
};

// The properties batched until the end of a pass, by bit.
constexpr int kBatchedCodes[16] = {202, 204, 205, 206, 207, 208, 209, 212,
                                   215, 221, 222, 223, 226, 227, 218, 224};

// Pending changes of one item. Bit n of `changed` stands for kBatchedCodes[n], so code 205, at
// index 2, sets the value 4, and the sixteen codes fill the word exactly. No property value is
// kept here, just the fact that it changed.
struct PiMenuPropNode {
    PiMenuItem *item;
    SmMenu *menu;
    PiMenuPropNode *next;
    std::uint16_t changed;
};

// The data of the title, item property, insertion and removal requests. It is reached by a cast
// from void, so its layout must match what the sender passes.
struct MenuItemPair {
    SmMenu *menu;
    SmMenuItem *item;
};

// The data of an installation request, also reached by a cast. A null screen sends the tree to the
// frame.
struct ScreenNodePair {
    SmScreen *screen;
    MenuInstanceNode *root;
};

// Module state beyond the index tables of PiMenuState.
PiMenuHolder frame_holder;
// The popup that pi_popup_menu_show chose last. pi_popup_menu_build needs it when it fills the
// menu, and free_link clears it when the link goes.
PiMenuLink *popup_link;
// New nodes go to the front, so items are flushed in the reverse order of their first change.
PiMenuPropNode *prop_nodes;
// The three help variables carry the context from pi_menu_help_request to pi_menu_help_begin,
// which run at different times.
SmMenuItem *help_item;
SmMenu *help_menu;
int help_slot;

// A bit of the menu state's flags word, shared with the toolbar bits. It is set for the length of
// pi_popup_menu_build and tells pi_menu_build which of the two driver menus of a record it is
// filling.
constexpr std::uint32_t kBuildingPopup = 0x1;

// Read through the globals at each call, so a new state block is picked up at once; the pointer
// must be set before a request arrives.
PiMenuState &state() { return *pi_globals()->menus; }
bool per_form_bars() { return (pi_globals()->options->flags & PI_OPT_FORM_MENU_BAR) != 0; }

// A menu manager record's chain holds the one presentation record of it.
ExtRecord *chain_record(MenuInstance *owner) { return qi_menu_ext_record(owner, EXT_PRESENTATION); }
// The overloads by owner type let find_record and find_or_make serve menus, items and links with
// one body each.
ExtRecord *chain_record(SmMenuItem *owner) { return qi_item_ext_record(owner, EXT_PRESENTATION); }
ExtRecord *chain_record(MenuInstanceNode *owner) { return qi_link_ext_record(owner, EXT_PRESENTATION); }
void chain_add(MenuInstance *owner, ExtRecord *record) { qi_menu_ext_add(owner, record); }
void chain_add(SmMenuItem *owner, ExtRecord *record) { qi_item_ext_add(owner, record); }
void chain_add(MenuInstanceNode *owner, ExtRecord *record) { qi_link_ext_add(owner, record); }

// The record of a menu manager record, from its extension chain. A chain word that names no
// record of the table in use made for this owner (released, or left from a table the layer
// dropped when it was started again) is forgotten before anything reads through it.
template <typename Record, typename Owner> Record *find_record(PiIndexTable *table, Owner *owner, Owner *Record::*field)
{
    // An owner with an empty chain has never been given a record, or has lost it.
    if (!owner || !table || !owner->ext)
        return nullptr;
    // The table is asked first because the second test already reads through the chain word. The
    // owner test then catches a slot that was released and handed out again to another owner,
    // which the table alone would accept.
    if (pi_indtbl_holds(table, owner->ext) < 0 || reinterpret_cast<Record *>(owner->ext)->*field != owner) {
        owner->ext = nullptr;
        return nullptr;
    }
    // The cast from the extension header back to the record relies on `ext` standing at the start
    // of each record type.
    return reinterpret_cast<Record *>(chain_record(owner));
}

// The record of a menu manager record, made when it has none; null when memory runs out.
template <typename Record, typename Owner>
Record *find_or_make(PiIndexTable *table, Owner *owner, Owner *Record::*field, int record_class)
{
    if (!owner || !table)
        return nullptr;
    // An owner keeps one record however often this is called, so callers may ask for it freely.
    if (Record *found = find_record(table, owner, field))
        return found;
    int index = -1;
    auto *record = static_cast<Record *>(pi_indtbl_alloc(table, nullptr, &index));
    if (!record)
        return nullptr;
    // Other functions read a null driver menu, popup menu, toolbar or form as absent, so a reused
    // slot must not keep its former contents.
    std::memset(static_cast<void *>(record), 0, sizeof(Record));
    record->ext.type = EXT_PRESENTATION;
    record->ext.spare = static_cast<std::uint16_t>(record_class);
    record->index = index;
    // find_record rejects a record whose owner field does not name the owner, so the field must be
    // set before the record is looked up. The index is kept because releasing a slot goes by
    // index.
    record->*field = owner;
    chain_add(owner, &record->ext);
    return record;
}

// Makes the record when it is missing, unlike pi_menu_of. Building a menu needs this one; code
// that just reacts to changes uses the lookup, so that it does not create records for menus the
// driver never filled.
PiMenu *menu_record(MenuInstance *instance)
{
    return find_or_make(state().menus, instance, &PiMenu::instance, PI_REC_MENU);
}

// The same contract for items: null means that the table is missing or memory ran out, and callers
// report it as -1.
PiMenuItem *item_record(SmMenuItem *item) { return find_or_make(state().items, item, &PiMenuItem::item, PI_REC_MENU_ITEM); }

PiMenuLink *link_record(MenuInstanceNode *node, void *form)
{
    // The form is written just once, when the record is made. Later calls for submenus and popups
    // pass a null form, and without this test they would wipe the form of a bar that is already
    // installed.
    const bool existed = pi_menu_link_of(node) != nullptr;
    PiMenuLink *record = find_or_make(state().links, node, &PiMenuLink::node, PI_REC_MENU_LINK);
    if (record && !existed)
        record->form = form;
    return record;
}

// The record's driver menus must be destroyed before this call, since their pointers are lost with
// the slot.
void free_menu_record(PiMenu *menu)
{
    if (!menu)
        return;
    // Unchain first: the instance and the extension header are read from the slot that the next
    // call gives back.
    qi_menu_ext_remove(menu->instance, &menu->ext);
    pi_indtbl_release(state().menus, menu->index);
}

void free_link(PiMenuLink *link)
{
    if (!link)
        return;
    // Otherwise the popup functions would go on using a released link.
    if (link == popup_link)
        popup_link = nullptr;
    qi_link_ext_remove(link->node, &link->ext);
    pi_indtbl_release(state().links, link->index);
}

// --- Items and trees ---------------------------------------------------------------------------

int display_on(const SmMenuItem *item) { return item->flags & MNF_DISPLAY_ON; }

// The two windows types count as shown whatever their flag says. Positions given to the driver
// count exactly the items that pass this test, so insertion, change and removal must all use it.
bool qi_menu_item_shown(const SmMenuItem *item)
{
    return !(display_on(item) & MNF_NOT_IN_MENU) || item->type == MT_TYPE_WINDOWS_OPT ||
           item->type == MT_TYPE_WINDOWS_LIST;
}

// The number of shown items before the item in its menu.
int shown_position(const SmMenu *menu, const SmMenuItem *item)
{
    // For the items A, B (hidden) and C the position of C is 1. An item that is not in the list
    // gets the number of all shown items, so the item must still be linked when this is asked.
    int position = 0;
    for (const SmMenuItem *at = menu->items; at && at != item; at = at->next)
        if (qi_menu_item_shown(at))
            position++;
    return position;
}

// The node that places the item's submenu under an instance, or null.
MenuInstanceNode *submenu_node(SmMenuItem *item, MenuInstance *instance)
{
    // An item can have one node for each place its menu is installed; the parent instance tells
    // them apart.
    for (MenuInstanceNode *node = item->instances; node; node = node->next)
        if (node->parent == instance)
            return node;
    return nullptr;
}

// Climbs from an instance to its owning node and on to the parent's owner until a node has no
// parent. Toolbars hang on that top node. The result is null when the instance has no owner.
MenuInstanceNode *top_node(MenuInstance *instance)
{
    MenuInstanceNode *node = instance ? instance->owner : nullptr;
    while (node && node->parent)
        node = node->parent->owner;
    return node;
}

// A null form means the frame, which always has a holder. A form without menus gives null, so
// callers that pass a form must test the result.
PiMenuHolder *holder_of(void *form)
{
    if (!form)
        return &frame_holder;
    PiFormMenus *menus = pi_form_menus_slot ? pi_form_menus_slot(form) : nullptr;
    return menus ? &menus->holder : nullptr;
}

// Fills the toolbar words of the op for the entry holding the item; false when it is not there.
bool pi_toolbar_locate_item(MenuInstanceNode *top, SmMenuItem *item, PiMenuOp *op)
{
    // The words describe what precedes the item. With the entries button, separator, X, looking
    // for X gives position 2, one non-separator, last separator 1 and one separator. Without a
    // separator before it, last_separator stays -2.
    op->position = 0;
    op->non_separators = 0;
    op->last_separator = -2;
    op->separators = 0;
    for (ToolbarEntry *entry = top ? top->toolbar : nullptr; entry; entry = entry->next) {
        if (entry->item == item)
            return true;
        // An entry without an item is counted as a non-separator.
        if (entry->item && entry->item->type == MI_TYPE_SEPARATOR) {
            op->last_separator = op->position;
            op->separators++;
        } else {
            op->non_separators++;
            // `separators` is the length of the run directly before the entry, not a total, so any
            // other entry starts it again.
            op->separators = 0;
        }
        op->position++;
    }
    return false;
}

// Hands the driver the top of a tree. The items themselves are put in by pi_menu_build and the
// toolbar entries by pi_toolbar_fill, not here.
int pi_menubar_build(void *form, MenuInstanceNode *top)
{
    PiMenuLink *link = link_record(top, form);
    if (!link)
        return -1;
    // A top node may have no item, and then op.item stays null; a failure here means the item
    // exists but no record could be made for it.
    PiMenuOp op{};
    if (top->item && !(op.item = item_record(top->item)))
        return -1;
    op.link = link;
    op.form = form;
    // The menu comes before the toolbar, and a refused menu leaves the toolbar uncreated.
    if (int status = pi_driver_call(PI_OP_MENU_INSERT, 0, &op))
        return status;
    if (top->toolbar)
        return pi_driver_call(PI_OP_TOOLBAR_CREATE, 0, &op);
    return 0;
}

// With `flag` the menu bar is replaced and then the toolbar is settled; without it just the
// toolbar is. A null instance takes the bar away.
void pi_menubar_show(void *form, MenuInstance *instance, bool flag)
{
    PiMenuHolder *holder = holder_of(form);
    if (!holder)
        return;
    if (flag) {
        // An instance the driver never filled has no record, so the holder then shows nothing and
        // the driver receives a null menu.
        holder->shown = instance ? pi_menu_of(instance) : nullptr;
        PiMenuBarSet bar{form, holder->shown ? holder->shown->driver_menu : nullptr};
        pi_driver_call(PI_OP_MENUBAR_SET, 0, &bar);
    }
    MenuInstanceNode *node = instance ? instance->owner : nullptr;
    PiMenuLink *link = node ? pi_menu_link_of(node) : nullptr;
    // A toolbar needs entries in the tree, a link record and the display option. If one of them is
    // missing, the other branch takes the toolbar down, but just when this holder had put one up,
    // which saves the driver a pointless call.
    if (node && node->toolbar && link && (state().flags & PI_MENU_TOOLBAR_DISPLAY)) {
        holder->flags |= PI_HOLDER_TOOLBAR_SHOWN;
        PiMenuBarSet bar{form, link->toolbar};
        pi_driver_call(PI_OP_TOOLBAR_SET_CURRENT, 0, &bar);
    } else if (holder->flags & PI_HOLDER_TOOLBAR_SHOWN) {
        holder->flags &= ~PI_HOLDER_TOOLBAR_SHOWN;
        PiMenuBarSet bar{form, nullptr};
        pi_driver_call(PI_OP_TOOLBAR_SET_CURRENT, 0, &bar);
    }
}

// The tree the frame shows: with per-form bars only the application's, else the one in force.
MenuInstanceNode *frame_tree()
{
    // The slot may be empty, and then the answer is null, which makes pi_menus_flush remove the
    // frame's bar.
    const int slot = per_form_bars() ? MNS_APPLIC : mn_current_bar_slot();
    MenuInstall *install = mn_slot_top(slot);
    return install ? install->root : nullptr;
}

// --- Queued installations ------------------------------------------------------------------

int pi_menubar_queue_install(int slot, ScreenNodePair *pair)
{
    // A request without a tree is answered as done.
    if (!pair || !pair->root)
        return 0;
    void *form = nullptr;
    // Without the per-form option, or without a screen, the form stays null and the tree waits in
    // the frame's holder.
    if (per_form_bars() && pair->screen) {
        form = pi_screen_form(pair->screen);
        // A screen that has no form yet cannot queue anything. pi_form_menus_open builds its
        // installed tree from the screen's menu extension when the form opens.
        if (!form || !holder_of(form))
            return 0;
    }
    auto *node = static_cast<PiMenuInstallNode *>(sm_zalloc(sizeof(PiMenuInstallNode)));
    if (!node)
        return -1;
    *node = PiMenuInstallNode{form, pair->root, slot, nullptr};
    PiMenuHolder *holder = holder_of(form);
    // Added at the tail so that the flush builds in the order of the requests; of two overrides,
    // the later one must end on top of the stack.
    PiMenuInstallNode **tail = &holder->installs;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
    // The registry entry is also how pi_menubar_cancel_install finds the forms that have
    // installations waiting.
    if (pi_reg_add(form, PI_REG_MENUS) != 0)
        return -1;
    return 0;
}

// Unlinks and frees the first queued installation of the node; true when there was one.
bool cancel_install_in(PiMenuHolder *holder, MenuInstanceNode *node)
{
    // `link` points at the pointer that leads to the node, so the first node of the list needs no
    // special case when it is taken out.
    for (PiMenuInstallNode **link = holder ? &holder->installs : nullptr; link && *link; link = &(*link)->next)
        if ((*link)->node == node) {
            PiMenuInstallNode *found = *link;
            *link = found->next;
            sm_ffree(found);
            return true;
        }
    return false;
}

bool pi_menubar_cancel_install(MenuInstanceNode *node)
{
    // Forms that have registered menu work are searched first, then the frame. The registry entry
    // stays after a cancellation; a flush that finds an empty list builds nothing.
    for (PiRegEntry *entry = pi_reg_first(PI_REG_MENUS); entry; entry = entry->next)
        if (cancel_install_in(holder_of(entry->object), node))
            return true;
    return cancel_install_in(&frame_holder, node);
}

// Drops a form's menu; true when it was the form's screen menu or an override.
void pi_form_menu_drop(void *form, PiMenu *menu)
{
    // This clears the form's references to the menu but leaves holder.shown alone; the caller
    // picks a new bar afterwards.
    PiFormMenus *menus = pi_form_menus_slot && form ? pi_form_menus_slot(form) : nullptr;
    if (!menus || !menu)
        return;
    // An override is looked for first, and when one is found the screen menu is left as it is.
    for (PiMenuStackNode **link = &menus->overrides; *link; link = &(*link)->next)
        if ((*link)->menu == menu) {
            PiMenuStackNode *found = *link;
            *link = found->next;
            sm_ffree(found);
            return;
        }
    if (menus->screen_menu == menu)
        menus->screen_menu = nullptr;
}

// With per-form bars: the top override, else the screen menu, shown when it is not already.
void form_pick_bar(void *form, bool even_unchanged)
{
    PiFormMenus *menus = pi_form_menus_slot && form ? pi_form_menus_slot(form) : nullptr;
    if (!menus)
        return;
    // The top of the override stack hides the screen menu, which comes back once the last override
    // is dropped.
    PiMenu *pick = menus->overrides ? menus->overrides->menu : menus->screen_menu;
    // When nothing is left to show, a plain flush keeps the bar as it is. After a drop,
    // `even_unchanged` lets the null through, so that the bar is cleared and holder.shown stops
    // naming the dropped menu.
    if (!pick && !even_unchanged)
        return;
    if (pick != menus->holder.shown || even_unchanged)
        pi_menubar_show(form, pick ? pick->instance : nullptr, true);
}

// --- Property changes ----------------------------------------------------------------------

void pi_menu_item_prop_apply(PiMenuItem *record, SmMenu *menu, int code)
{
    SmMenuItem *item = record->item;
    // Decides which side hears of a change. The three pixmaps and the tool tip concern just the
    // toolbar, the indicator and active states concern both, and the remaining codes, such as the
    // label, just the menus.
    const bool menus_part = code != MNI_ACT_PIXMAP && code != MNI_INACT_PIXMAP && code != MNI_ARM_PIXMAP &&
                            code != MNI_TOOL_TIP;
    const bool toolbar_part = code == MNI_INDICATOR || code == MNI_ACTIVE || !menus_part;
    const bool shown = qi_menu_item_shown(item);
    // Each instance is one place where the menu is installed, with its own driver menus and its
    // own top node.
    for (MenuInstance *instance = menu->instances; instance; instance = instance->next) {
        PiMenuOp op{};
        op.item = record;
        op.property = code;
        if (toolbar_part) {
            MenuInstanceNode *top = top_node(instance);
            PiMenuLink *link = top ? pi_menu_link_of(top) : nullptr;
            // The search also fills the position and separator words of `op`, so it must come
            // before the driver call.
            if (link && link->toolbar && pi_toolbar_locate_item(top, item, &op)) {
                op.link = link;
                op.target = link->toolbar;
                pi_driver_call(PI_OP_TOOLBAR_UPDATE, 0, &op);
            }
        }
        PiMenu *pm = pi_menu_of(instance);
        // An instance without a record has nothing on the driver's side to change. A hidden item
        // has no position in a menu, though its toolbar button was still updated above.
        if (!menus_part || !shown || !pm)
            continue;
        // Cleared because the toolbar part leaves its target, link and separator words behind, and
        // they mean nothing to a menu.
        op = PiMenuOp{};
        op.item = record;
        op.property = code;
        op.position = shown_position(menu, item);
        // A submenu attached after the menu was built may have no link record yet, so one is made
        // here.
        if (code == MNI_SUBMENU)
            if (MenuInstanceNode *node = submenu_node(item, instance))
                op.link = link_record(node, nullptr);
        // The bar or pull-down copy and the popup copy are separate driver menus, and either may
        // be missing.
        for (void *driver_menu : {pm->driver_menu, pm->popup_menu})
            if (driver_menu) {
                op.target = driver_menu;
                pi_driver_call(PI_OP_MENU_CHANGE, 0, &op);
            }
    }
}

// Records that a property changed and leaves the driver call to pi_menus_flush. 0 also covers
// changes that need no work, -2 means the item has no record, and -1 that memory ran out.
int pi_menu_item_prop_changed(int code, MenuItemPair *pair)
{
    switch (code) {
    case MNI_CONTROL: case MNI_STAT_TEXT: case MNI_HELP_TAG: case MNI_DISPLAY_ON: case MNI_EXT_HELP_TAG:
        return 0; // nothing shown changes
    case MNI_MEMO: case MNI_TM_CLASS: case MNI_ORDER:
        return 0;
    default:
        break;
    }
    // An item without a record has not been handed to the driver, so there is nothing to bring up
    // to date.
    PiMenuItem *record = pair && pair->item ? pi_menu_item_of(pair->item) : nullptr;
    if (!record)
        return -2;
    // A menu property matters just when some instance has a record. Toolbar codes go on
    // regardless, because a toolbar can hold the item while its menu has no record.
    bool any_menu = false;
    for (MenuInstance *instance = pair->menu ? pair->menu->instances : nullptr; instance; instance = instance->next)
        if (pi_menu_of(instance))
            any_menu = true;
    // The range test relies on the pixmap and tool tip codes being numbered in one run.
    const bool toolbar_code = code == MNI_INDICATOR || code == MNI_ACTIVE ||
                              (code >= MNI_ACT_PIXMAP && code <= MNI_TOOL_TIP);
    if (!any_menu && !toolbar_code)
        return 0;
    // A code outside the batched table ends as 0 and is not passed on.
    int bit = -1;
    for (int i = 0; i < 16; i++)
        if (kBatchedCodes[i] == code)
            bit = i;
    if (bit < 0)
        return 0;
    // One node serves an item for the whole pass: a label changed three times sets the same bit
    // three times and gives one change request for each copy.
    PiMenuPropNode *node = prop_nodes;
    while (node && node->item != record)
        node = node->next;
    if (!node) {
        node = static_cast<PiMenuPropNode *>(sm_zalloc(sizeof(PiMenuPropNode)));
        if (!node)
            return -1;
        *node = PiMenuPropNode{record, pair->menu, prop_nodes, 0};
        prop_nodes = node;
    }
    // The shift and the OR are done in int, hence the cast back to the 16-bit word.
    node->changed = static_cast<std::uint16_t>(node->changed | (1u << bit));
    return 0;
}

// There is at most one node for an item, so the search stops at the first. It must run before the
// item's record is released, because the node points straight at the record.
void drop_prop_node(PiMenuItem *record)
{
    for (PiMenuPropNode **link = &prop_nodes; *link; link = &(*link)->next)
        if ((*link)->item == record) {
            PiMenuPropNode *found = *link;
            *link = found->next;
            sm_ffree(found);
            return;
        }
}

// --- Items inserted and removed --------------------------------------------------------------

int pi_menu_item_inserted(long bits, MenuItemPair *pair)
{
    // Bit 0 of `bits` asks for the menus and bit 1 for the toolbars. Each is honoured just when
    // the item's own display flags allow it there.
    if (!pair || !pair->menu || !pair->item)
        return 0;
    SmMenuItem *item = pair->item;
    const bool menus_part = (bits & 1) && qi_menu_item_shown(item);
    const bool toolbar_part = (bits & 2) && (display_on(item) & MNF_ON_TOOLBAR);
    if (!menus_part && !toolbar_part)
        return 0;
    // Made even when no instance is shown at present; later property changes of the item find it
    // through pi_menu_item_of.
    PiMenuItem *record = item_record(item);
    if (!record)
        return -1;
    for (MenuInstance *instance = pair->menu->instances; instance; instance = instance->next) {
        PiMenuOp op{};
        op.item = record;
        if (menus_part)
            if (PiMenu *pm = pi_menu_of(instance)) {
                // The item is already in the menu's list, so the number of shown items before it
                // is the place it must take.
                op.position = shown_position(pair->menu, item);
                if (MenuInstanceNode *node = submenu_node(item, instance))
                    op.link = link_record(node, nullptr);
                for (void *driver_menu : {pm->driver_menu, pm->popup_menu})
                    if (driver_menu) {
                        op.target = driver_menu;
                        if (int status = pi_driver_call(PI_OP_MENU_INSERT, 0, &op))
                            return status;
                    }
            }
        if (toolbar_part) {
            MenuInstanceNode *top = top_node(instance);
            PiMenuLink *link = top ? pi_menu_link_of(top) : nullptr;
            // A second op keeps the toolbar's position and separator words apart from those of the
            // menus.
            PiMenuOp tool{};
            tool.item = record;
            if (link && top->toolbar && pi_toolbar_locate_item(top, item, &tool)) {
                tool.link = link;
                tool.target = link->toolbar;
                pi_driver_call(PI_OP_TOOLBAR_ADD, 0, &tool);
            }
        }
    }
    return 0;
}

// Takes an item off the driver's menus and toolbars. Values with bit 0 or bit 1 remove it from one
// side or both and keep its record; the value 4 means the item itself goes.
void pi_menu_item_removed(long bits, MenuItemPair *pair)
{
    PiMenuItem *record = pair && pair->item ? pi_menu_item_of(pair->item) : nullptr;
    if (!record || !pair->menu)
        return;
    SmMenuItem *item = pair->item;
    const bool deleted = bits == 4;
    // For a deletion the item's flags tell where it was. Otherwise the request alone decides, and
    // the flags are not consulted.
    const bool menus_part = deleted ? qi_menu_item_shown(item) : (bits & 1) != 0;
    const bool toolbar_part = deleted ? (display_on(item) & MNF_ON_TOOLBAR) != 0 : (bits & 2) != 0;
    for (MenuInstance *instance = pair->menu->instances; instance; instance = instance->next) {
        PiMenuOp op{};
        op.item = record;
        if (menus_part)
            if (PiMenu *pm = pi_menu_of(instance)) {
                // The item must still be linked in its menu at this point: the driver deletes by
                // position, and shown_position can find the place just while the item is in the
                // list.
                op.position = shown_position(pair->menu, item);
                for (void *driver_menu : {pm->driver_menu, pm->popup_menu})
                    if (driver_menu) {
                        op.target = driver_menu;
                        pi_driver_call(PI_OP_MENU_DELETE_ITEM, 0, &op);
                    }
            }
        if (toolbar_part) {
            MenuInstanceNode *top = top_node(instance);
            PiMenuLink *link = top ? pi_menu_link_of(top) : nullptr;
            PiMenuOp tool{};
            tool.item = record;
            if (link && link->toolbar && pi_toolbar_locate_item(top, item, &tool)) {
                tool.link = link;
                tool.target = link->toolbar;
                pi_driver_call(PI_OP_TOOLBAR_REMOVE, 0, &tool);
            }
        }
    }
    if (deleted) {
        // Pending changes and the help context both point at what is going, so they are dropped
        // before the slot is given back.
        drop_prop_node(record);
        if (help_item == item)
            help_item = nullptr;
        pi_indtbl_release(state().items, record->index);
    }
}

// --- Freeing -------------------------------------------------------------------------------

void destroy_driver_menus(PiMenu *menu, int bar_flag)
{
    // The flag goes just with the bar or pull-down copy; the popup copy gets 0 here.
    if (menu->driver_menu)
        pi_driver_call(PI_OP_MENU_DESTROY, bar_flag, menu->driver_menu);
    if (menu->popup_menu)
        pi_driver_call(PI_OP_MENU_DESTROY, 0, menu->popup_menu);
}

void pi_menu_instance_freed(MenuInstance *instance)
{
    MenuInstanceNode *node = instance ? instance->owner : nullptr;
    // A tree whose installation was still waiting was never built, so taking it out of the queue
    // is all there is to do.
    if (!node || pi_menubar_cancel_install(node))
        return;
    PiMenu *menu = pi_menu_of(instance);
    if (PiMenuLink *link = pi_menu_link_of(node)) {
        if (link->form) {
            // The menu leaves the form's stack before a bar is picked, otherwise form_pick_bar
            // could choose it again. Both steps come before its driver menu is destroyed.
            pi_form_menu_drop(link->form, menu);
            PiMenuHolder *holder = holder_of(link->form);
            if (holder && menu && holder->shown == menu)
                form_pick_bar(link->form, true);
        }
        // The link holds the last pointer to the toolbar, so the toolbar is destroyed before the
        // link is freed.
        if (link->toolbar)
            pi_driver_call(PI_OP_TOOLBAR_DESTROY, 0, link->toolbar);
        free_link(link);
    }
    if (!menu)
        return;
    if (menu->driver_menu)
        pi_driver_call(PI_OP_MENU_DESTROY, 1, menu->driver_menu);
    if (menu->popup_menu)
        pi_driver_call(PI_OP_MENU_DESTROY, 1, menu->popup_menu);
    // Showing nothing sets frame_holder.shown to null, so the holder does not keep a pointer to
    // the record released next.
    if (frame_holder.shown == menu)
        pi_menubar_show(nullptr, nullptr, true);
    free_menu_record(menu);
}

// Frees the driver's side of one menu while its link stays. Unlike pi_menu_instance_freed it picks
// no replacement bar; the holder is merely marked as showing nothing.
void pi_menu_freed(MenuInstance *instance)
{
    PiMenu *menu = pi_menu_of(instance);
    bool was_bar = false;
    if (MenuInstanceNode *node = instance ? instance->owner : nullptr)
        if (PiMenuLink *link = pi_menu_link_of(node)) {
            PiMenuHolder *holder = holder_of(link->form);
            if (holder && menu && holder->shown == menu) {
                // The next flush compares the wanted menu with this field, so a null makes it set
                // the bar again once the menu has a new record.
                holder->shown = nullptr;
                was_bar = true;
            }
            if (link->toolbar) {
                pi_driver_call(PI_OP_TOOLBAR_DESTROY, 0, link->toolbar);
                // The link lives on, so it must not keep the destroyed toolbar.
                link->toolbar = nullptr;
            }
        }
    if (!menu)
        return;
    destroy_driver_menus(menu, was_bar ? 1 : 0);
    free_menu_record(menu);
}

// Destroys the popup copies under a link's instance, nested menus first.
void pi_popup_copies_destroy(MenuInstanceNode *node, int flag)
{
    // A menu without a record has no copy to destroy, and the descent stops there.
    MenuInstance *instance = node ? node->menu_instance : nullptr;
    PiMenu *menu = instance ? pi_menu_of(instance) : nullptr;
    if (!menu)
        return;
    // Submenus are destroyed with flag 1, the outermost copy with the flag of the caller, which is
    // 0 for a popup being replaced.
    for (SmMenuItem *item = instance->menu ? instance->menu->items : nullptr; item; item = item->next)
        if (MenuInstanceNode *child = submenu_node(item, instance))
            pi_popup_copies_destroy(child, 1);
    if (menu->popup_menu) {
        pi_driver_call(PI_OP_MENU_DESTROY, flag, menu->popup_menu);
        // The record survives, since the same menu may still be in the bar; a null marks the copy
        // as not built.
        menu->popup_menu = nullptr;
    }
}

// Answers 0 both when a popup was handed to the driver and when there is none to show, and -1 when
// no link record could be made.
int pi_popup_menu_show()
{
    MenuInstall *install = nullptr;
    if (sm_menu_popup_query(reinterpret_cast<void **>(&install)) < 0 || !install || !install->root)
        return 0;
    MenuInstanceNode *top = install->root;
    SmScreen *current = pi_current_screen();
    // A dialog outside the editor does not offer the application's or the system's popup; popups
    // from other slots are still shown there.
    if (current && pi_screen_is_dialog(current) && !pi_screen_in_editor(current) &&
        (top->slot == MNS_APPLIC || top->slot == MNS_SYSTEM))
        return 0;
    PiMenuLink *link = link_record(top, nullptr);
    if (!link)
        return -1;
    int changed = 0;
    // The serial tells one installation from the next. The same popup opened again keeps its
    // copies and is sent with `changed` 0; another one first has the old copies destroyed and goes
    // with 1.
    if (top->serial != state().last_popup_install_id) {
        state().last_popup_install_id = top->serial;
        // The old link may be gone already, because free_link clears popup_link.
        if (popup_link)
            pi_popup_copies_destroy(popup_link->node, 0);
        popup_link = link;
        changed = 1;
    }
    if (PiSyncSteps &steps = pi_sync_steps(); steps.busy_until_input)
        steps.busy_until_input();
    pi_driver_call(PI_OP_POPUP_MENU, changed, popup_link); // tracked by the driver; no answer
    return 0;
}

// The menu record whose driver menu or popup copy is the given one.
PiMenu *pi_menu_rec_by_driver_menu(void *driver_menu)
{
    // -1 starts the walk before the first slot, and pi_indtbl_next moves it forward.
    int index = -1;
    while (void *record = pi_indtbl_next(state().menus, &index)) {
        auto *menu = static_cast<PiMenu *>(record);
        // The null test matters: most records lack one of the two menus, and a null argument would
        // match the first of them.
        if (driver_menu && (menu->driver_menu == driver_menu || menu->popup_menu == driver_menu))
            return menu;
    }
    return nullptr;
}

void show_status(const char *text) { sm_msg_bottom(text ? text : "", 7); }

// An unset or empty string is success with nothing queued, so a menu without an entry or exit
// function needs no test by the caller. A failed put becomes -1.
int queue_control_string(const char *text)
{
    if (!text || !*text)
        return 0;
    return pi_put_pkt_4137(text, PI_ORIGIN_OWN) == 0 ? 0 : -1;
}

// In mode 0 the object is a link record; in the other modes it is a driver menu, which has to be
// searched for among the records.
MenuInstance *instance_of(int mode, void *object)
{
    if (mode == 0) {
        auto *link = static_cast<PiMenuLink *>(object);
        return link && link->node ? link->node->menu_instance : nullptr;
    }
    PiMenu *menu = pi_menu_rec_by_driver_menu(object);
    return menu ? menu->instance : nullptr;
}

int location_of_slot(int slot)
{
    // Overrides and screen popups count as the screen's, and slots not named here count as the
    // application's.
    switch (slot) {
    case MNS_SCREEN: case MNS_OVERRIDE: case MNS_SCRN_POPUP: return MNL_SCREEN;
    case MNS_FIELD: return MNL_FIELD;
    default: return MNL_APPLIC;
    }
}

} // namespace

// --- Lookups -------------------------------------------------------------------------------

PiMenu *pi_menu_of(MenuInstance *instance) { return find_record(state().menus, instance, &PiMenu::instance); }

// The lookups create nothing; null means that the item has no valid record at present.
PiMenuItem *pi_menu_item_of(SmMenuItem *item) { return find_record(state().items, item, &PiMenuItem::item); }

PiMenuLink *pi_menu_link_of(MenuInstanceNode *node) { return find_record(state().links, node, &PiMenuLink::node); }

PiMenuHolder *pi_frame_menu_holder() { return &frame_holder; }

// --- Requests ------------------------------------------------------------------------------

namespace {

// A menu's title changed: every shown copy of it is told.
int pi_menu_title_changed(int property, MenuItemPair *pair)
{
    // Changes of other menu properties are accepted and ignored. The op carries the property code
    // and the target, not the new text, which qi_menu_prop supplies.
    if (property != MN_TITLE || !pair || !pair->menu)
        return 0;
    for (MenuInstance *instance = pair->menu->instances; instance; instance = instance->next)
        if (PiMenu *menu = pi_menu_of(instance)) {
            PiMenuOp op{};
            op.property = MN_TITLE;
            for (void *driver_menu : {menu->driver_menu, menu->popup_menu})
                if (driver_menu) {
                    op.target = driver_menu;
                    pi_driver_call(PI_OP_MENU_TITLE, 0, &op);
                }
        }
    return 0;
}

// A top node of a tree goes: its link goes with it, and a waiting installation of it.
void pi_menubar_node_freed(MenuInstanceNode *node)
{
    // Either may be missing: free_link accepts null, and the cancellation may find nothing.
    free_link(pi_menu_link_of(node));
    pi_menubar_cancel_install(node);
}

// Behaviour option TOOLBAR_DISPLAY changed: the next synchronisation shows or hides toolbars.
void pi_toolbar_display_set(int value)
{
    // Just the lowest bit of the value counts. This sets the wish; PI_MENU_TOOLBAR_SHOWN remembers
    // what is in effect, and pi_menus_flush compares the two.
    if (value & 1)
        state().flags |= PI_MENU_TOOLBAR_DISPLAY;
    else
        state().flags &= ~PI_MENU_TOOLBAR_DISPLAY;
}

} // namespace

// The type behind `data` depends on the request, as the casts show. Handlers without a result are
// answered with 0, and an unknown request with PI_MENU_NOT_MINE, so that it is not taken for a
// failure.
int pi_menu_request(int request, long argument, void *data)
{
    switch (request) {
    case REQ_TITLE:
        return pi_menu_title_changed(static_cast<int>(argument), static_cast<MenuItemPair *>(data));
    case REQ_INSTALL:
        return pi_menubar_queue_install(static_cast<int>(argument), static_cast<ScreenNodePair *>(data));
    case REQ_NOP:
        return 0;
    case REQ_INSTANCE_FREED:
        pi_menu_instance_freed(static_cast<MenuInstance *>(data));
        return 0;
    case REQ_ITEM_REMOVED:
        pi_menu_item_removed(argument, static_cast<MenuItemPair *>(data));
        return 0;
    case REQ_ITEM_PROP:
        return pi_menu_item_prop_changed(static_cast<int>(argument), static_cast<MenuItemPair *>(data));
    case REQ_MENU_FREED:
        pi_menu_freed(static_cast<MenuInstance *>(data));
        return 0;
    case REQ_ITEM_INSERTED:
        return pi_menu_item_inserted(argument, static_cast<MenuItemPair *>(data));
    case REQ_POPUP:
        return pi_popup_menu_show();
    case REQ_NODE_FREED:
        pi_menubar_node_freed(static_cast<MenuInstanceNode *>(data));
        return 0;
    case REQ_TOOLBAR_DISPLAY:
        pi_toolbar_display_set(static_cast<int>(argument));
        return 0;
    default:
        return PI_MENU_NOT_MINE;
    }
}

// --- Synchronisation -----------------------------------------------------------------------

void pi_menubar_installs_flush(void *form)
{
    PiMenuHolder *holder = holder_of(form);
    if (!holder)
        return;
    PiMenuInstallNode *node = holder->installs;
    // The list is detached before the driver is called: an installation queued during a build
    // starts a new list and does not disturb the one being walked and freed.
    holder->installs = nullptr;
    PiFormMenus *menus = pi_form_menus_slot && form ? pi_form_menus_slot(form) : nullptr;
    while (node) {
        PiMenuInstallNode *next = node->next;
        pi_menubar_build(form, node->node);
        if (menus) {
            // This is a lookup, so it finds a record just when the menu was filled by
            // pi_menu_build. It may be null, and a null override is not stacked.
            PiMenu *top = pi_menu_of(node->node->menu_instance);
            // A new screen menu replaces the former one, while overrides pile up: after A and then
            // B, B is on top and A returns when B is dropped. Trees from other slots are built but
            // change neither.
            if (node->slot == MNS_SCREEN) {
                menus->screen_menu = top;
            } else if (node->slot == MNS_OVERRIDE && top) {
                auto *stacked = static_cast<PiMenuStackNode *>(sm_zalloc(sizeof(PiMenuStackNode)));
                if (stacked) {
                    *stacked = PiMenuStackNode{top, menus->overrides};
                    menus->overrides = stacked;
                }
            }
        }
        sm_ffree(node);
        node = next;
    }
    // The form's bar is chosen once, after the whole queue, so bars in between are never shown.
    // The frame's own bar is chosen in pi_menus_flush.
    if (form)
        form_pick_bar(form, false);
}

void pi_menus_flush()
{
    bool frame_shown = false;
    MenuInstanceNode *tree = frame_tree();
    PiMenu *menu = tree ? pi_menu_of(tree->menu_instance) : nullptr;
    // Comparing records avoids setting the same bar again at each pass. A null menu with something
    // shown takes the bar down.
    if (menu != frame_holder.shown) {
        pi_menubar_show(nullptr, menu ? menu->instance : nullptr, true);
        frame_shown = true;
    }
    // Each node leaves the list before its changes are applied, so a change queued by a driver
    // call in the meantime is met by this same loop.
    while (PiMenuPropNode *node = prop_nodes) {
        prop_nodes = node->next;
        // Properties go out in the order of kBatchedCodes, not in the order in which they were
        // changed.
        for (int bit = 0; bit < 16; bit++)
            if (node->changed & (1u << bit))
                pi_menu_item_prop_apply(node->item, node->menu, kBatchedCodes[bit]);
        sm_ffree(node);
    }
    PiMenuState &menus = state();
    const bool wanted = (menus.flags & PI_MENU_TOOLBAR_DISPLAY) != 0;
    const bool shown = (menus.flags & PI_MENU_TOOLBAR_SHOWN) != 0;
    if (wanted == shown)
        return;
    menus.flags = wanted ? (menus.flags | PI_MENU_TOOLBAR_SHOWN) : (menus.flags & ~PI_MENU_TOOLBAR_SHOWN);
    // When the bar was set above, pi_menubar_show settled the toolbar too, because it reads the
    // wanted bit. Otherwise just the toolbar is touched, hence the false.
    if (!frame_shown)
        pi_menubar_show(nullptr, frame_holder.shown ? frame_holder.shown->instance : nullptr, false);
    // Forms with bars of their own each have a toolbar to switch; those that show no menu are
    // passed over.
    if (per_form_bars() && pi_form_menus_slot)
        for (SmScreen *screen = pi_window_stack_top(); screen; screen = pi_screen_next(screen))
            if (void *form = pi_screen_form(screen))
                if (PiFormMenus *form_menus = pi_form_menus_slot(form); form_menus && form_menus->holder.shown)
                    pi_menubar_show(form, form_menus->holder.shown->instance, false);
}

// Gives a form that has just opened the menu its screen already has installed, without waiting for
// the next synchronisation.
void pi_form_menus_open(void *form)
{
    if (!per_form_bars() || !form)
        return;
    PiFormMenus *menus = pi_form_menus_slot ? pi_form_menus_slot(form) : nullptr;
    SmScreen *screen = pi_globals()->form_screen ? pi_globals()->form_screen(form) : nullptr;
    MenuExtension *extension = screen ? reinterpret_cast<MenuExtension *>(ext_find(screen->head.ext, EXT_MENU_SCRIPTS)) : nullptr;
    // A screen without the menu extension, or with nothing installed in it, leaves the form
    // without a bar of its own.
    MenuInstanceNode *top = extension && extension->installed ? extension->installed->root : nullptr;
    if (!menus || !top)
        return;
    if (pi_menubar_build(form, top) != 0)
        return;
    pi_menubar_show(form, top->menu_instance, true);
    // The same tree may also be waiting in the queue; left there, the next flush would build it a
    // second time.
    cancel_install_in(&menus->holder, top);
    // Recorded so that form_pick_bar can return to it when the last override goes.
    menus->screen_menu = pi_menu_of(top->menu_instance);
}

void pi_menu_help_begin()
{
    // Without a remembered item the help context is left alone.
    if (!help_item)
        return;
    // When no menu was found for the item, the name is null and the index is 0.
    SmHelpMenuItem context{location_of_slot(help_slot), nullptr, help_menu ? help_menu->name : nullptr,
                           help_menu ? mn_item_index(help_menu, help_item) : 0};
    sm_help_menu_item_set(&context);
    // The item serves one help request; a later one must set it again.
    help_item = nullptr;
}

void pi_menu_help_end() { sm_help_menu_item_set(nullptr); }

// --- Driver callbacks ----------------------------------------------------------------------

int pi_menu_build(PiMenuLink *link, void *driver_menu)
{
    // The driver passes the menu it made for a link, and this fills it with the shown items of the
    // link's instance.
    MenuInstance *instance = link && link->node ? link->node->menu_instance : nullptr;
    if (!instance)
        return -2;
    PiMenu *menu = menu_record(instance);
    if (!menu)
        return -1;
    // Stored before the first insertion, so that the menu can already be found by its driver
    // pointer while it is being filled.
    if (state().flags & kBuildingPopup)
        menu->popup_menu = driver_menu;
    else
        menu->driver_menu = driver_menu;
    // Counts shown items just as shown_position does, so the positions used here agree with those
    // of later changes: with the second of three items hidden, the others get 0 and 1.
    int position = 0;
    for (SmMenuItem *item = instance->menu ? instance->menu->items : nullptr; item; item = item->next) {
        // Made before the test for shown items, so that a hidden item also has a record and its
        // later property changes are accepted.
        PiMenuItem *record = item_record(item);
        if (!record)
            return -1;
        PiMenuLink *sublink = nullptr;
        // The submenu's link travels with the item, and the driver can pass it back here to have
        // the submenu filled.
        if (MenuInstanceNode *node = submenu_node(item, instance))
            if (!(sublink = link_record(node, nullptr)))
                return -1;
        if (!qi_menu_item_shown(item))
            continue;
        PiMenuOp op{};
        op.item = record;
        op.link = sublink;
        op.position = position++;
        op.target = driver_menu;
        if (int status = pi_driver_call(PI_OP_MENU_INSERT, 0, &op))
            return status;
    }
    return 0;
}

int pi_toolbar_fill(PiMenuLink *link, void *toolbar)
{
    if (!link || !link->node)
        return -2;
    // Later updates, additions and removals find the toolbar through the link.
    link->toolbar = toolbar;
    PiMenuOp op{};
    // Keeps the same running words as pi_toolbar_locate_item, -2 again meaning no separator so
    // far.
    op.last_separator = -2;
    op.link = link;
    op.target = toolbar;
    for (ToolbarEntry *entry = link->node->toolbar; entry; entry = entry->next) {
        PiMenuItem *record = item_record(entry->item);
        if (!record)
            return -1;
        op.item = record;
        if (int status = pi_driver_call(PI_OP_TOOLBAR_ADD, 0, &op))
            return status;
        // Updated after the driver call, because the words must describe the entries before this
        // one and not the entry itself.
        if (entry->item->type == MI_TYPE_SEPARATOR) {
            op.last_separator = op.position;
            op.separators++;
        } else {
            op.non_separators++;
            op.separators = 0;
        }
        op.position++;
    }
    return 0;
}

int pi_popup_menu_build(void *popup)
{
    if (!popup_link)
        return -2;
    // While the bit is set, a nested pi_menu_build also stores its driver menu as the popup copy,
    // leaving the bar's pointer alone. It is cleared whether or not the build succeeds.
    state().flags |= kBuildingPopup;
    const int status = pi_menu_build(popup_link, popup);
    state().flags &= ~kBuildingPopup;
    return status;
}

// Answers one property of an item as the driver asks for it, so the driver sees the value of that
// moment. An unknown code gives -2 and leaves `out` untouched.
int pi_menu_prop(PiMenuItem *record, int code, intptr_t *out)
{
    if (!record || !record->item || !out)
        return -2;
    const SmMenuItem *item = record->item;
    // Strings are returned as the pointer itself, not as a copy, and may be null.
    auto text = [out](const char *value) { *out = reinterpret_cast<intptr_t>(value); };
    switch (code) {
    case PI_PROP_INDEX: *out = record->index; break;
    case MNI_LABEL: text(pi_xlate_str(1, item->label)); break;
    case MNI_CONTROL: text(item->control); break;
    // Key 0 is no key: its name (Ctrl-@) would be shown as every unbound item's shortcut.
    case MNI_ACCEL: text(item->accelerator ? sm_key_name(item->accelerator) : ""); break;
    // Flags come back masked, not as 0 or 1, so the receiver must test for nonzero.
    case MNI_SHOW_ACCEL: *out = item->flags & MNF_SHOW_ACCEL; break;
    case MNI_SEP_STYLE: *out = item->flags & MNF_SEP_STYLE; break;
    case MNI_INDICATOR: *out = item->flags & MNF_INDICATOR; break;
    case MNI_ACTIVE: *out = item->flags & MNF_ACTIVE; break;
    case MNI_STAT_TEXT: text(item->status_text); break;
    case MNI_HELP_TAG: text(item->help_screen); break;
    case MNI_IS_HELP: *out = item->flags & MNF_IS_HELP; break;
    case MNI_MNEMONIC: {
        // A mnemonic is an index into the label and must lie inside it: for a label of four
        // characters 3 is passed on and 4 becomes -1. Without a label the length is 0 and the
        // answer is -1.
        const int length = item->label ? static_cast<int>(std::strlen(item->label)) : 0;
        *out = item->mnemonic >= 0 && item->mnemonic < length ? item->mnemonic : -1;
        break;
    }
    case MNI_TYPE: *out = item->type; break;
    case MNI_ACCEL_ACTIVE: *out = item->flags & MNF_ACCEL_ACTIVE; break;
    case MNI_RIGHT_2_LEFT: *out = item->flags & MNF_RIGHT_2_LEFT; break;
    case MNI_DISPLAY_ON: *out = item->flags & MNF_DISPLAY_ON; break;
    case MNI_ACT_PIXMAP: text(item->active_pixmap); break;
    case MNI_INACT_PIXMAP: text(item->inactive_pixmap); break;
    case MNI_ARM_PIXMAP: text(item->armed_pixmap); break;
    case MNI_TOOL_TIP: text(item->tool_tip); break;
    case MNI_EXT_HELP_TAG: text(item->ext_help_tag); break;
    case MNI_HOT_PIXMAP: text(item->hot_pixmap); break;
    case MNI_BUTTON_LABEL: text(item->button_label); break;
    case MNI_TOOLBAR_NAME: text(item->toolbar_name); break;
    default: return -2;
    }
    return 0;
}

int qi_menu_prop(int mode, void *object, int code, intptr_t *out)
{
    MenuInstance *instance = instance_of(mode, object);
    const SmMenu *menu = instance ? instance->menu : nullptr;
    if (!menu || !out)
        return -2;
    switch (code) {
    case MN_TITLE: *out = reinterpret_cast<intptr_t>(menu->title); break;
    case MN_TEAR: *out = menu->flags & MNF_TEAR; break;
    case MN_ENTRY_FNC: *out = reinterpret_cast<intptr_t>(menu->entry_function); break;
    case MN_EXIT_FNC: *out = reinterpret_cast<intptr_t>(menu->exit_function); break;
    // The item code is used for the menu as a whole too; here it reads the menu's own flag.
    case MNI_RIGHT_2_LEFT: *out = menu->flags & MNF_RIGHT_2_LEFT; break;
    default: return -2;
    }
    return 0;
}

PiMenuItem *pi_menu_rec_by_index(int index)
{
    // The counterpart of PI_PROP_INDEX: the driver can keep the small number and come back with it
    // to get the record.
    return state().items ? static_cast<PiMenuItem *>(pi_indtbl_get(state().items, index)) : nullptr;
}

int pi_menu_item_chosen(PiMenuItem *record)
{
    // An item without a control string gives -2, while an empty one gives 0 with nothing queued.
    if (!record || !record->item || !record->item->control)
        return -2;
    return queue_control_string(record->item->control);
}

int pi_menu_status_text(int mode, void *object)
{
    const char *text = nullptr;
    // Mode 3 passes the text itself, mode 2 an item record and mode 1 a driver menu, whose text is
    // that of the item that opens it. In any other mode, or when nothing is found, the text stays
    // null.
    if (mode == 3) {
        text = static_cast<const char *>(object);
    } else if (mode == 2) {
        auto *record = static_cast<PiMenuItem *>(object);
        text = record && record->item ? record->item->status_text : nullptr;
    } else if (mode == 1) {
        PiMenu *menu = pi_menu_rec_by_driver_menu(object);
        MenuInstanceNode *node = menu && menu->instance ? menu->instance->owner : nullptr;
        text = node && node->item ? node->item->status_text : nullptr;
    }
    show_status(text);
    // The driver asks from inside its menu loop, where no synchronisation pass runs until the
    // menu closes: the status line is brought up to date now, or the text would never show.
    pi_update_now();
    return 0;
}

void pi_menu_status_restore() { sm_statline_refresh(); }

// Queues the menu's entry string when the driver opens it; `mode` is read as in instance_of. -2
// means that no menu was found, 0 that there was nothing to queue or that it was queued.
int pi_menu_entry_fn(int mode, void *object)
{
    MenuInstance *instance = instance_of(mode, object);
    if (!instance || !instance->menu)
        return -2;
    return queue_control_string(instance->menu->entry_function);
}

int pi_menu_exit_fn(int mode, void *object)
{
    MenuInstance *instance = instance_of(mode, object);
    if (!instance || !instance->menu)
        return -2;
    return queue_control_string(instance->menu->exit_function);
}

int pi_menu_help_request(int mode, void *object)
{
    // The help key is wrapped between two packets, so that the context is set just before it is
    // handled and removed just after. When they cannot be queued, the former context stays as it
    // was.
    if (pi_inq_put_words(3, PI_PKT_MENU_HELP_BEGIN, HELP, PI_PKT_MENU_HELP_END) != 0)
        return -1;
    help_item = nullptr;
    help_menu = nullptr;
    help_slot = 0;
    if (mode == 1) {
        PiMenu *menu = pi_menu_rec_by_driver_menu(object);
        MenuInstanceNode *node = menu && menu->instance ? menu->instance->owner : nullptr;
        // A top node has no parent menu and so no item to give help on; the context then stays
        // empty.
        if (node && node->item && node->parent) {
            help_item = node->item;
            help_menu = node->parent->menu;
            help_slot = node->slot;
        }
    } else if (mode == 2) {
        auto *record = static_cast<PiMenuItem *>(object);
        help_item = record ? record->item : nullptr;
        // The menu that holds the item, through any shown instance.
        int index = -1;
        // Without an item the loop ends at once. Otherwise the first recorded instance whose menu
        // contains the item supplies the menu and the slot.
        while (void *found = help_item ? pi_indtbl_next(state().menus, &index) : nullptr) {
            MenuInstance *instance = static_cast<PiMenu *>(found)->instance;
            if (instance && instance->menu && mn_item_index(instance->menu, help_item) >= 0) {
                help_menu = instance->menu;
                help_slot = instance->slot;
                break;
            }
        }
    }
    return 0;
}

// --- Set-up --------------------------------------------------------------------------------

void pi_menu_steps_install()
{
    // Connects this module to the synchronisation and to the key filter, which reach it through
    // these pointers.
    pi_globals()->frame_menu_holder = &frame_holder;
    PiSyncSteps &steps = pi_sync_steps();
    steps.install_menus = pi_menubar_installs_flush;
    steps.flush_menus = pi_menus_flush;
    PiKeyFilterSteps &filter = pi_key_filter_steps();
    filter.menu_help_begin = pi_menu_help_begin;
    filter.menu_help_end = pi_menu_help_end;
}

// Forgets the frame's queue, the pending changes and the popup and help pointers. It neither calls
// the driver nor touches the index tables, and installations waiting in forms are not freed here.
void pi_menu_reset()
{
    while (PiMenuInstallNode *node = frame_holder.installs) {
        frame_holder.installs = node->next;
        sm_ffree(node);
    }
    // Cleared after its queue is freed, since this assignment drops the list pointer along with
    // the shown menu and the flags.
    frame_holder = PiMenuHolder{};
    while (PiMenuPropNode *node = prop_nodes) {
        prop_nodes = node->next;
        sm_ffree(node);
    }
    popup_link = nullptr;
    help_item = nullptr;
    help_menu = nullptr;
    help_slot = 0;
}
