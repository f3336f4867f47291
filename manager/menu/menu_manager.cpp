// The menu manager (sm_menu_manager): one dispatcher behind the menu hook that owns every menu
// script, menu and item of the runtime. This file holds the records' lookups, loading and
// unloading scripts, the menu and item requests and the menu extensions of screens and
// widgets; installing menus, choosing the bar and the instance trees are menu_install.cpp.
// After every change the bar refresh runs so that a changed bar is shown again.
#include "manager/menu/menu_records.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "manager/menu/menu_file.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_os.h"

namespace {

// Null while the application has no scripts. Loading and creating both push at the head, so a
// lookup without a script name meets the newest script first. The screen and field lists hang from
// extensions instead; scope_list picks between them.
SmMenuScript *application_scripts = nullptr;

// Notification data: a menu and one of its items.
struct MenuItemPair {
    SmMenu *menu;
    // Null when the notice concerns the menu itself, as menu_property sends it.
    SmMenuItem *item;
};

// String and Integer rows work on the member that the row points at, Flag and Bits rows on the
// owner's flag word. A Flag travels as 0 or 1 whichever bit it is, while a Bits value travels
// unshifted, in the position it has in the word.
enum class Kind { String, Flag, Integer, Bits };

// Type sets of the item property table, one bit per item type.
constexpr unsigned type_bit(int type) { return 1u << type; }
constexpr unsigned kEditTypes = type_bit(21) | type_bit(22) | type_bit(23) | type_bit(24) |
                                type_bit(25) | type_bit(26);
constexpr unsigned kAllTypes = type_bit(1) | type_bit(2) | type_bit(3) | type_bit(4) | type_bit(11) |
                               type_bit(12) | kEditTypes;
constexpr unsigned k234 = type_bit(2) | type_bit(3) | type_bit(4);
constexpr unsigned k34Edit = type_bit(3) | type_bit(4) | kEditTypes;
constexpr unsigned k234Edit = k234 | kEditTypes;
constexpr unsigned k134Edit = type_bit(1) | k34Edit;

// The member pointers let one constant table serve every menu. A row sets at most one of text and
// number; Flag and Bits rows leave both null and use bits on the menu's flags instead.
struct MenuProperty {
    int code;
    Kind kind;
    int bits; // flag bit or bit field mask
    char *SmMenu::*text;
    int SmMenu::*number;
    bool read_only;
};

// Same layout as MenuProperty, with types added: the set of item types that have the property.
// item_property refuses a request when the item's type is not in that set.
struct ItemProperty {
    int code;
    Kind kind;
    int bits;
    char *SmMenuItem::*text;
    int SmMenuItem::*number;
    bool read_only;
    unsigned types;
};

// Codes that also occur in the item table use the same flag bits or like-named members there. The
// two read-only rows guard values that other code relies on: submenu items are bound by menu name
// (101), and the item count (105) is kept by item_create and item_delete.
const MenuProperty kMenuProperties[] = {
    {101, Kind::String, 0, &SmMenu::name, nullptr, true},
    {102, Kind::String, 0, &SmMenu::title, nullptr, false},
    {103, Kind::Flag, MNF_TEAR, nullptr, nullptr, false},
    {104, Kind::Flag, MNF_EXTERNAL, nullptr, nullptr, false},
    {105, Kind::Integer, 0, nullptr, &SmMenu::item_count, true},
    {111, Kind::String, 0, &SmMenu::entry_function, nullptr, false},
    {112, Kind::String, 0, &SmMenu::exit_function, nullptr, false},
    {205, Kind::Flag, MNF_SHOW_ACCEL, nullptr, nullptr, false},
    {206, Kind::Bits, MNF_SEP_STYLE, nullptr, nullptr, false},
    {208, Kind::Flag, MNF_INDICATOR, nullptr, nullptr, false},
    {209, Kind::Flag, MNF_ACTIVE, nullptr, nullptr, false},
    {211, Kind::String, 0, &SmMenu::help_screen, nullptr, false},
    {217, Kind::Flag, MNF_ACCEL_ACTIVE, nullptr, nullptr, false},
    {218, Kind::Flag, MNF_RIGHT_2_LEFT, nullptr, nullptr, false},
    {225, Kind::String, 0, &SmMenu::ext_help_tag, nullptr, false},
};

// A new row gets the general PI_CTL_MENU_ITEM_PROP notice by default; a property whose change must
// also touch toolbars or submenu links needs its own case in item_property. The type (216) is
// read-only because it decides which of these rows apply to the item.
const ItemProperty kItemProperties[] = {
    {201, Kind::String, 0, &SmMenuItem::name, nullptr, false, kAllTypes},
    {202, Kind::String, 0, &SmMenuItem::label, nullptr, false, k234},
    {203, Kind::String, 0, &SmMenuItem::control, nullptr, false, type_bit(3) | type_bit(4)},
    {204, Kind::Integer, 0, nullptr, &SmMenuItem::accelerator, false, k34Edit},
    {205, Kind::Flag, MNF_SHOW_ACCEL, nullptr, nullptr, false, k34Edit},
    {206, Kind::Bits, MNF_SEP_STYLE, nullptr, nullptr, false, type_bit(1)},
    {207, Kind::String, 0, &SmMenuItem::submenu_name, nullptr, false, type_bit(2)},
    {208, Kind::Flag, MNF_INDICATOR, nullptr, nullptr, false, type_bit(4)},
    {209, Kind::Flag, MNF_ACTIVE, nullptr, nullptr, false, k234},
    {210, Kind::String, 0, &SmMenuItem::status_text, nullptr, false, k234Edit},
    {211, Kind::String, 0, &SmMenuItem::help_screen, nullptr, false, k234Edit},
    {212, Kind::Flag, MNF_IS_HELP, nullptr, nullptr, false, k234},
    {213, Kind::String, 0, &SmMenuItem::memo, nullptr, false, k234},
    {214, Kind::String, 0, &SmMenuItem::tm_class, nullptr, false, k234},
    {215, Kind::Integer, 0, nullptr, &SmMenuItem::mnemonic, false, k234},
    {216, Kind::Integer, 0, nullptr, &SmMenuItem::type, true, kAllTypes},
    {217, Kind::Flag, MNF_ACCEL_ACTIVE, nullptr, nullptr, false, k34Edit},
    {218, Kind::Flag, MNF_RIGHT_2_LEFT, nullptr, nullptr, false,
     k234 | type_bit(11) | type_bit(12) | kEditTypes},
    {219, Kind::Bits, MNF_DISPLAY_ON, nullptr, nullptr, false, type_bit(1) | k234Edit},
    {220, Kind::Integer, 0, nullptr, &SmMenuItem::order, false, k134Edit},
    {221, Kind::String, 0, &SmMenuItem::active_pixmap, nullptr, false, k34Edit},
    {222, Kind::String, 0, &SmMenuItem::inactive_pixmap, nullptr, false, k34Edit},
    {223, Kind::String, 0, &SmMenuItem::armed_pixmap, nullptr, false, k34Edit},
    {224, Kind::String, 0, &SmMenuItem::tool_tip, nullptr, false, k34Edit},
    {225, Kind::String, 0, &SmMenuItem::ext_help_tag, nullptr, false, k234Edit},
    {226, Kind::String, 0, &SmMenuItem::hot_pixmap, nullptr, false, k34Edit},
    {227, Kind::String, 0, &SmMenuItem::button_label, nullptr, false, k34Edit},
    {228, Kind::String, 0, &SmMenuItem::toolbar_name, nullptr, false, k134Edit},
};

// Works for both tables because it needs only the code member of a row. The result points into the
// constant table, so it stays valid and must not be freed; an unknown code gives null.
template <typename Table> auto find_property(const Table &table, int code) -> decltype(&table[0])
{
    for (const auto &row : table)
        if (row.code == code)
            return &row;
    return nullptr;
}

// Two null texts count as equal, but null and an existing text do not, so clearing a text that is
// set counts as a change.
bool same_text(const char *a, const char *b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Unlike same_text, null matches nothing here, not even another null, so a record without a name
// cannot be found by name.
bool names_equal(const char *name, const char *wanted) { return name && wanted && std::strcmp(name, wanted) == 0; }

// Requests must pass this test before they reach scope_list, which takes any location other than
// MNL_SCREEN and MNL_FIELD for the application and would not report a bad one.
bool valid_location(int location)
{
    return location == MNL_APPLIC || location == MNL_SCREEN || location == MNL_FIELD;
}

// A bit-field value must stay inside its field, or it would set the owner's other flags.
bool bits_value_fits(int code, int value)
{
    // The low four bits may hold 0 to 8 and bit 4 is free: 24 is 16 + 8 and passes, while 25
    // leaves 9 in the low bits and is refused.
    if (code == 206)
        return value >= 0 && value <= 31 && (value & 15) <= 8;
    // Only bits 14 and 15 may be set, which leaves 0, 16384, 32768 and 49152. A value such as
    // 16385 has a low bit set and is refused.
    if (code == 219)
        return value >= 0 && value <= 65535 && !(value & 0x3FFF);
    // Other codes need no test here: mn_prop_set checks flags itself, and numbers and texts do not
    // touch the flag word.
    return true;
}

// The shared set rule of menus and items over a flag word, a number or a text.
int mn_prop_set(Kind kind, int bits, int *flags, int *number, char **text, const MenuRequest *request,
             bool *changed)
{
    *changed = false;
    switch (kind) {
    case Kind::Flag: {
        if (request->int_value != 0 && request->int_value != 1)
            return MNERR_DATA;
        int updated = request->int_value ? (*flags | bits) : (*flags & ~bits);
        *changed = updated != *flags;
        *flags = updated;
        return MNERR_OK;
    }
    case Kind::Bits: {
        // The value is merged without a mask, so the caller must have run bits_value_fits first.
        int updated = (*flags & ~bits) | request->int_value;
        *changed = updated != *flags;
        *flags = updated;
        return MNERR_OK;
    }
    case Kind::Integer:
        *changed = *number != request->int_value;
        *number = request->int_value;
        return MNERR_OK;
    case Kind::String: {
        const char *value = request->string_value;
        // Leaving changed false makes the caller return at once, without marking the menu, sending
        // a notice or refreshing the bar.
        if (same_text(*text, value))
            return MNERR_OK;
        bool failed = false;
        // The copy is made before the old text is freed, so the old text survives a failed
        // allocation. A null value gives a null copy without failure, which clears the text.
        char *copy = mn_text_copy(value, &failed);
        if (failed)
            return MNERR_MALLOC;
        std::free(*text);
        *text = copy;
        *changed = true;
        return MNERR_OK;
    }
    }
    return MNERR_DATA;
}

// Hands the value back in the request itself. For a text the caller supplies the buffer in
// string_value; a text that is not set returns MNERR_NULL and leaves the buffer untouched.
int mn_prop_get(Kind kind, int bits, int flags, int number, const char *text, MenuRequest *request)
{
    switch (kind) {
    case Kind::String: {
        if (!request->string_value)
            return MNERR_DATA;
        if (!text)
            return MNERR_NULL;
        // The interface's buffer holds SM_MENU_STRING_MAX bytes: longer texts are cut.
        std::size_t length = std::strlen(text);
        // A text of exactly SM_MENU_STRING_MAX characters loses its last one, so that the
        // terminator lands on the last byte of the buffer.
        if (length >= SM_MENU_STRING_MAX)
            length = SM_MENU_STRING_MAX - 1;
        std::memcpy(request->string_value, text, length);
        request->string_value[length] = '\0';
        return MNERR_OK;
    }
    case Kind::Flag: request->int_value = (flags & bits) ? 1 : 0; return MNERR_OK;
    case Kind::Bits: request->int_value = flags & bits; return MNERR_OK;
    case Kind::Integer: request->int_value = number; return MNERR_OK;
    }
    return MNERR_DATA;
}

// Frees the texts but leaves the pointers as they are, so the caller must delete the item straight
// afterwards. A text member added to SmMenuItem has to be listed here too, or it leaks with each
// deleted item.
void free_item_texts(SmMenuItem *item)
{
    for (char *SmMenuItem::*text :
         {&SmMenuItem::label, &SmMenuItem::control, &SmMenuItem::submenu_name, &SmMenuItem::status_text,
          &SmMenuItem::help_screen, &SmMenuItem::memo, &SmMenuItem::tm_class, &SmMenuItem::name,
          &SmMenuItem::active_pixmap, &SmMenuItem::inactive_pixmap, &SmMenuItem::armed_pixmap,
          &SmMenuItem::hot_pixmap, &SmMenuItem::button_label, &SmMenuItem::tool_tip,
          &SmMenuItem::ext_help_tag, &SmMenuItem::toolbar_name})
        std::free(item->*text);
}

// The same contract as free_item_texts: the pointers are left dangling and the menu must be
// deleted next.
void free_menu_texts(SmMenu *menu)
{
    for (char *SmMenu::*text : {&SmMenu::title, &SmMenu::help_screen, &SmMenu::entry_function,
                                &SmMenu::exit_function, &SmMenu::name, &SmMenu::ext_help_tag})
        std::free(menu->*text);
}

// Only records the change; showing it still takes mn_refresh_bar, which the request functions call
// once their work is complete.
void mark_changed(SmMenu *menu) { menu->state |= MNS_STATE_CHANGED; }

// Unlinks and frees one item of a menu: its nodes, its toolbar entries, its texts.
void item_delete(SmMenu *menu, SmMenuItem *item)
{
    mn_item_free_nodes(item);
    MenuItemPair pair{menu, item};
    // Sent while the item is still linked and its texts are intact, so that the receiver can read
    // it. The pair is a local variable, so its address is good only during the call.
    mn_notify(PI_CTL_MENU_ITEM_REMOVED, 4, &pair);
    if (item->flags & MNF_ON_TOOLBAR)
        mn_toolbar_item(menu, item, false);
    // Walking the links rather than the items lets the first item be removed like any other, since
    // menu->items is itself a link.
    for (SmMenuItem **link = &menu->items; *link; link = &(*link)->next)
        if (*link == item) {
            *link = item->next;
            break;
        }
    free_item_texts(item);
    delete item;
    menu->item_count--;
    mark_changed(menu);
}

// Unlinks a menu from its script and frees it; submenu pointers at it are cleared first.
void menu_delete(SmMenuScript *script, SmMenu *menu)
{
    // Searching this script alone is enough for the links made in this file, because
    // mn_link_submenus and the submenu name property bind an item only to a menu of its own
    // script.
    for (SmMenu *other = script->menus; other; other = other->next)
        for (SmMenuItem *item = other->items; item; item = item->next)
            if (item->submenu == menu)
                item->submenu = nullptr;
    // item_delete unlinks the head each time, which is what ends the loop. Going through it gives
    // each item its own removal notice and clears its nodes and toolbar entry before the menu
    // goes.
    while (menu->items)
        item_delete(menu, menu->items);
    mn_menu_instances_drop(menu);
    for (SmMenu **link = &script->menus; *link; link = &(*link)->next)
        if (*link == menu) {
            *link = menu->next;
            break;
        }
    free_menu_texts(menu);
    delete menu;
    script->menu_count--;
}

// Takes the script off the list without freeing it; a script that is not on the list changes
// nothing. Callers unlink first and then call mn_script_free, which does not touch the list.
void script_unlink(SmMenuScript **list, SmMenuScript *script)
{
    for (SmMenuScript **link = list; *link; link = &(*link)->next)
        if (*link == script) {
            *link = script->next;
            return;
        }
}

// A null name accepts the first script of the list, which is how requests without a script name
// get their default.
SmMenuScript *mn_find_script(SmMenuScript *list, const char *name)
{
    for (SmMenuScript *script = list; script; script = script->next)
        if (!name || names_equal(script->name, name))
            return script;
    return nullptr;
}

// A name takes precedence and the position is then ignored. Positions count from 0, so a null name
// with position -1 matches no item.
SmMenuItem *find_item(SmMenu *menu, const char *name, int position)
{
    int index = 0;
    for (SmMenuItem *item = menu->items; item; item = item->next, index++) {
        if (name ? names_equal(item->name, name) : index == position)
            return item;
    }
    return nullptr;
}

// --- requests ---------------------------------------------------------------------------------

int mn_load_script(int location, const char *name)
{
    // The name serves twice, as the file to open and as the name under which the script is later
    // found and replaced.
    if (!name)
        return MNERR_SCRIPT;
    if (!valid_location(location))
        return MNERR_LOCATION;
    int error = MNERR_OK;
    SmMenuScript **list = mn_scope_list_create(location, &error);
    if (!list)
        return error;
    // The braces zero the record, so the script starts with no menus and mn_script_free can take
    // it at any stage of the load.
    auto *script = new (std::nothrow) SmMenuScript{};
    bool failed = false;
    if (!script || !(script->name = mn_text_copy(name, &failed))) {
        delete script;
        return MNERR_MALLOC;
    }
    KFILE *file = kw_open_by_kind(name, KW_KIND_MENU, 0);
    if (!file) {
        mn_script_free(script);
        return MNERR_SCRIPT;
    }
    // The new script is filled before it joins the list. A load that fails here or earlier leaves
    // a script of the same name in place and usable.
    int read = mn_file_read(file, script);
    kw_close(file, 0);
    if (read != 0) {
        mn_script_free(script);
        return MNERR_DATA;
    }
    // Loading a name again replaces the old script. Its menus are freed here, so the installs are
    // validated below before the bar is refreshed.
    if (SmMenuScript *old = mn_find_script(*list, name)) {
        script_unlink(list, old);
        mn_script_free(old);
    }
    // Goes in at the head, ahead of the other scripts in lookups that give no script name.
    script->next = *list;
    *list = script;
    mn_validate_installs();
    mn_refresh_bar();
    return MNERR_OK;
}

int unload_script(int location, const char *name)
{
    if (!valid_location(location))
        return MNERR_LOCATION;
    int error = MNERR_OK;
    // Uses the lookup that does not create, so unloading never adds an extension to a screen or
    // widget.
    SmMenuScript **list = mn_scope_list(location, &error);
    if (!list)
        return error;
    int result = MNERR_OK;
    if (name) {
        SmMenuScript *script = mn_find_script(*list, name);
        if (!script)
            return MNERR_SCRIPT;
        script_unlink(list, script);
        mn_script_free(script);
    } else {
        // A null name unloads the whole scope. The head moves on before each script is freed, so
        // notices sent during the freeing find a list without the dying script.
        while (SmMenuScript *script = *list) {
            *list = script->next;
            mn_script_free(script);
        }
        result = MNERR_SCRIPT; // the final search found nothing
    }
    mn_validate_installs();
    mn_refresh_bar();
    return result;
}

int menu_create(MenuRequest *request)
{
    if (!request->menu)
        return MNERR_DATA;
    if (!valid_location(request->location))
        return MNERR_LOCATION;
    int error = MNERR_OK;
    SmMenuScript **list = mn_scope_list_create(request->location, &error);
    if (!list)
        return error;
    // Without a script name the first script of the scope is used. A name that is not found
    // creates a new empty script, but with no name and no script at all there is nothing to call
    // it, hence MNERR_DATA.
    SmMenuScript *script = mn_find_script(*list, request->script);
    SmMenuScript *made = nullptr;
    if (!script) {
        if (!request->script)
            return MNERR_DATA;
        bool failed = false;
        made = new (std::nothrow) SmMenuScript{};
        if (!made || !(made->name = mn_text_copy(request->script, &failed))) {
            delete made;
            return MNERR_MALLOC;
        }
        made->next = *list;
        *list = made;
        script = made;
    }
    // Menu names are unique within a script. A script made just above has no menus yet, so this
    // return cannot leave a new empty script behind.
    for (SmMenu *menu = script->menus; menu; menu = menu->next)
        if (names_equal(menu->name, request->menu))
            return MNERR_DATA;
    auto *menu = new (std::nothrow) SmMenu{};
    bool failed = false;
    if (!menu || !(menu->name = mn_text_copy(request->menu, &failed))) {
        delete menu;
        // A script made only for this menu is taken back, so a failed request leaves no empty
        // script in the list.
        if (made) {
            script_unlink(list, made);
            mn_script_free(made);
        }
        return MNERR_MALLOC;
    }
    menu->flags = MNF_ACTIVE | MNF_SHOW_ACCEL | MNF_ACCEL_ACTIVE;
    // Menus are appended, unlike scripts, so lookups without a menu name keep returning the first
    // one created.
    SmMenu **end = &script->menus;
    while (*end)
        end = &(*end)->next;
    *end = menu;
    script->menu_count++;
    // Submenu items that already named this menu were unbound until now; this connects them.
    mn_link_submenus(script, menu);
    mn_refresh_bar();
    return MNERR_OK;
}

int menu_property(MenuRequest *request, bool change)
{
    int error = MNERR_OK;
    if (!valid_location(request->location))
        return MNERR_LOCATION;
    // Null names are allowed and select defaults; mn_find_menu sets the error when nothing fits.
    SmMenu *menu = mn_find_menu(request->location, request->script, request->menu, &error);
    if (!menu)
        return error;
    const MenuProperty *property = find_property(kMenuProperties, request->property);
    if (!property)
        return MNERR_DATA;
    int dummy = 0;
    // Rows without a number or text get the address of a local instead, so that the shared get and
    // set functions can be called the same way for each kind.
    int *number = property->number ? &(menu->*property->number) : &dummy;
    char *none = nullptr;
    char **text = property->text ? &(menu->*property->text) : &none;
    if (!change)
        return mn_prop_get(property->kind, property->bits, menu->flags, *number, *text, request);
    if (property->read_only)
        return MNERR_READ_ONLY;
    if (!bits_value_fits(property->code, request->int_value))
        return MNERR_DATA;
    bool changed = false;
    int result = mn_prop_set(property->kind, property->bits, &menu->flags, number, text, request, &changed);
    // A value equal to the current one ends here with MNERR_OK and causes neither a notice nor a
    // refresh.
    if (result != MNERR_OK || !changed)
        return result;
    mark_changed(menu);
    mn_refresh_bar();
    MenuItemPair pair{menu, nullptr};
    // Sent for whichever menu property changed, not just the title; the argument carries the
    // property code that tells them apart.
    mn_notify(PI_CTL_MENU_TITLE_CHANGED, request->property, &pair);
    return MNERR_OK;
}

int menu_delete_request(MenuRequest *request)
{
    if (!valid_location(request->location))
        return MNERR_LOCATION;
    int error = MNERR_OK;
    SmMenuScript **list = mn_scope_list(request->location, &error);
    if (!list)
        return error;
    // Defaults differ from mn_find_menu: without names this takes the first menu of the first
    // script, even one marked MNF_EXTERNAL, and does not go on to other scripts.
    SmMenuScript *script = mn_find_script(*list, request->script);
    if (!script)
        return MNERR_SCRIPT;
    SmMenu *menu = script->menus;
    while (menu && request->menu && !names_equal(menu->name, request->menu))
        menu = menu->next;
    if (!menu)
        return MNERR_MENU;
    menu_delete(script, menu);
    // The menu may have been installed, so the installs are validated before the bar is chosen
    // again.
    mn_validate_installs();
    mn_refresh_bar();
    return MNERR_OK;
}

bool valid_item_type(int type)
{
    return (type >= 1 && type <= 4) || type == 11 || type == 12 || (type >= 21 && type <= 27);
}

int item_create(MenuRequest *request)
{
    if (!valid_item_type(request->int_value))
        return MNERR_DATA;
    if (!valid_location(request->location))
        return MNERR_LOCATION;
    int error = MNERR_OK;
    SmMenu *menu = mn_find_menu(request->location, request->script, request->menu, &error);
    if (!menu)
        return error;
    // string_value holds the new item's own name, which must not occur in the menu yet, whereas
    // request->item names the item to insert before.
    if (request->string_value && find_item(menu, request->string_value, -1))
        return MNERR_DATA;
    // Null when neither the name nor the position fits, which is no error: the item then goes to
    // the end.
    SmMenuItem *before = find_item(menu, request->item, request->position);
    auto *item = new (std::nothrow) SmMenuItem{};
    bool failed = false;
    if (!item || !(item->name = mn_text_copy(request->string_value ? request->string_value : "", &failed))) {
        delete item;
        return MNERR_MALLOC;
    }
    item->type = request->int_value;
    item->mnemonic = -1;
    item->order = 100;
    // The item takes over the menu's flags as they are now, except those that are masked out.
    // Later changes to the menu's flags do not reach it, since menu_property changes only the
    // menu.
    item->flags = menu->flags & ~(MNF_EXTERNAL | MNF_TEAR | 0x20);
    // MNF_INDICATOR is kept for toggle items only, so a menu with the flag set does not pass it on
    // to other types.
    if (item->type != MI_TYPE_TOGGLE)
        item->flags &= ~MNF_INDICATOR;
    // Stops at the link that leads to before, or at the end when before is null. With items A, B,
    // C, position 1 puts the new item between A and B, and position 3 finds nothing and appends it
    // after C.
    SmMenuItem **link = &menu->items;
    while (*link && *link != before)
        link = &(*link)->next;
    item->next = *link;
    *link = item;
    mark_changed(menu);
    menu->item_count++;
    mn_refresh_bar();
    MenuItemPair pair{menu, item};
    mn_notify(PI_CTL_MENU_ITEM_INSERTED, 7, &pair);
    return MNERR_OK;
}

// Item lookups of the property and delete requests.
SmMenuItem *item_of(MenuRequest *request, SmMenu **menu_out, int *error)
{
    if (!valid_location(request->location)) {
        *error = MNERR_LOCATION;
        return nullptr;
    }
    SmMenu *menu = mn_find_menu(request->location, request->script, request->menu, error);
    if (!menu)
        return nullptr;
    *menu_out = menu;
    // The position counts only when no item name is given; a name that is not found is an error
    // and does not fall back to the position.
    SmMenuItem *item = find_item(menu, request->item, request->item ? -1 : request->position);
    if (!item)
        *error = MNERR_ITEM;
    return item;
}

// Turns a change of the display bits into notices. Bit 1 of shown and hidden stands for the menu
// and bit 2 for the toolbar. An item that leaves the menu and joins the toolbar in one request
// gives shown = 2 and hidden = 1, so both notices go out.
int display_change(SmMenu *menu, SmMenuItem *item, int old_flags)
{
    int shown = 0, hidden = 0;
    int was = old_flags, now = item->flags;
    if ((was & MNF_NOT_IN_MENU) && !(now & MNF_NOT_IN_MENU))
        shown |= 1;
    if (!(was & MNF_NOT_IN_MENU) && (now & MNF_NOT_IN_MENU))
        hidden |= 1;
    if (!(was & MNF_ON_TOOLBAR) && (now & MNF_ON_TOOLBAR)) {
        shown |= 2;
        // The toolbar entry is made before the insertion notice, so it exists when the receiver
        // hears of it.
        int result = mn_toolbar_item(menu, item, true);
        if (result != MNERR_OK)
            return result;
    }
    if ((was & MNF_ON_TOOLBAR) && !(now & MNF_ON_TOOLBAR))
        hidden |= 2;
    MenuItemPair pair{menu, item};
    if (shown)
        mn_notify(PI_CTL_MENU_ITEM_INSERTED, shown, &pair);
    if (hidden)
        mn_notify(PI_CTL_MENU_ITEM_REMOVED, hidden, &pair);
    // The entry is removed after the notice, so the receiver can still reach it, in the same order
    // as item_delete.
    if (hidden & 2)
        mn_toolbar_item(menu, item, false);
    return MNERR_OK;
}

int item_property(MenuRequest *request, bool change)
{
    SmMenu *menu = nullptr;
    int error = MNERR_OK;
    SmMenuItem *item = item_of(request, &menu, &error);
    if (!item)
        return error;
    const ItemProperty *property = find_property(kItemProperties, request->property);
    if (!property)
        return MNERR_DATA;
    if (change && property->read_only)
        return MNERR_READ_ONLY;
    // The range test comes first because shifting by a negative or too large count is undefined.
    // For the label (202) the set is types 2, 3 and 4, that is 4 + 8 + 16 = 28; an item of type 1
    // gives the bit 2, 28 & 2 is 0, and the request is refused.
    if (item->type < 0 || item->type > 31 || !(property->types & type_bit(item->type)))
        return MNERR_DATA;
    int dummy = 0;
    int *number = property->number ? &(item->*property->number) : &dummy;
    char *none = nullptr;
    char **text = property->text ? &(item->*property->text) : &none;
    if (!change)
        return mn_prop_get(property->kind, property->bits, item->flags, *number, *text, request);
    if (!bits_value_fits(property->code, request->int_value))
        return MNERR_DATA;
    // Kept because the set overwrites the flags and display_change has to compare both states.
    int old_flags = item->flags;
    bool changed = false;
    int result = mn_prop_set(property->kind, property->bits, &item->flags, number, text, request, &changed);
    if (result != MNERR_OK || !changed)
        return result;
    mark_changed(menu);
    MenuItemPair pair{menu, item};
    switch (property->code) {
    case 219:
        result = display_change(menu, item, old_flags);
        break;
    case 220:
        // Only the toolbar is sorted again here; the item's place in the menu list does not
        // change. The receiver sees the move as a removal followed by an insertion, both with the
        // toolbar bit 2.
        if (item->flags & MNF_ON_TOOLBAR) {
            mn_notify(PI_CTL_MENU_ITEM_REMOVED, 2, &pair);
            mn_toolbar_resort(item);
            mn_notify(PI_CTL_MENU_ITEM_INSERTED, 2, &pair);
        }
        break;
    case 207: {
        // The old link is dropped first, so a name that matches no menu, or a cleared one, leaves
        // the item without a submenu.
        item->submenu = nullptr;
        SmMenuScript *owner = nullptr;
        // Repeats the lookup of item_of with the same names, this time for the script that owns
        // the menu, since a submenu is searched only there.
        mn_find_menu(request->location, request->script, request->menu, &error, &owner);
        if (owner && item->submenu_name)
            for (SmMenu *candidate = owner->menus; candidate; candidate = candidate->next)
                if (names_equal(candidate->name, item->submenu_name)) {
                    item->submenu = candidate;
                    break;
                }
        // The item's nodes were built for the former submenu, so they are freed and built again
        // once the new link is set.
        mn_item_free_nodes(item);
        mn_item_instantiate_all(menu, item);
        mn_notify(PI_CTL_MENU_ITEM_PROP, property->code, &pair);
        break;
    }
    default:
        mn_notify(PI_CTL_MENU_ITEM_PROP, property->code, &pair);
        break;
    }
    mn_refresh_bar();
    return result;
}

int item_delete_request(MenuRequest *request)
{
    SmMenu *menu = nullptr;
    int error = MNERR_OK;
    SmMenuItem *item = item_of(request, &menu, &error);
    if (!item)
        return error;
    // Sends the removal notice and marks the menu itself; only the refresh is left to do here. The
    // item pointer is dead after this line.
    item_delete(menu, item);
    mn_refresh_bar();
    return MNERR_OK;
}

void extension_free(MenuExtension *extension)
{
    if (!extension)
        return;
    // The extension's installs go first, while the scripts and menus they may refer to still
    // exist.
    mn_extension_installs_drop(extension);
    bool had_scripts = extension->scripts != nullptr;
    while (SmMenuScript *script = extension->scripts) {
        // Moves the head before freeing, so the list is valid at each step and ends up null. The
        // extension record itself is not freed here.
        extension->scripts = script->next;
        mn_script_free(script);
    }
    if (had_scripts) {
        mn_validate_installs();
        mn_refresh_bar();
    }
}

} // namespace

// Returns null both for a null text and for a failed allocation; only the flag tells them apart.
// It is set on failure but not cleared on success, so callers start it as false. Copies come from
// malloc and must go back through std::free.
char *mn_text_copy(const char *text, bool *failed)
{
    if (!text)
        return nullptr;
    std::size_t length = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(length));
    if (!copy) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(copy, text, length);
    return copy;
}

// With create false this only looks, and gives null when the screen has no such extension.
MenuExtension *mn_screen_extension(SmScreen *screen, int type, bool create)
{
    if (!screen)
        return nullptr;
    if (create)
        return reinterpret_cast<MenuExtension *>(ext_get_or_add(screen, type, sizeof(MenuExtension)));
    return reinterpret_cast<MenuExtension *>(ext_find(obj_chain(screen), type));
}

// The field scope belongs to the widget of the screen's current element, so the same call can
// reach another list after the current element changes. Without such a widget the result is null,
// even when create is set.
MenuExtension *mn_field_extension(SmScreen *screen, bool create)
{
    if (!screen || !screen->current_element || !screen->current_element->widget)
        return nullptr;
    SmWidget *widget = screen->current_element->widget;
    if (create)
        return reinterpret_cast<MenuExtension *>(
            ext_get_or_add(widget, EXT_MENU_SCRIPTS, sizeof(MenuExtension)));
    return reinterpret_cast<MenuExtension *>(ext_find(obj_chain(widget), EXT_MENU_SCRIPTS));
}

namespace {

// Returns the address of the list head, so callers can insert and unlink at the front without a
// special case. The application list always exists; the other two can fail.
SmMenuScript **scope_list(int location, int *error, bool create)
{
    if (location != MNL_SCREEN && location != MNL_FIELD)
        return &application_scripts;
    SmScreen *screen = sm_cur_screen;
    bool has_holder = location == MNL_SCREEN ? screen != nullptr
                                             : screen && screen->current_element && screen->current_element->widget;
    if (!has_holder) {
        *error = create ? MNERR_LOCATION : MNERR_DATA;
        return nullptr;
    }
    MenuExtension *extension = location == MNL_SCREEN ? mn_screen_extension(screen, EXT_MENU_SCRIPTS, create)
                                                      : mn_field_extension(screen, create);
    if (!extension) {
        *error = create ? MNERR_MALLOC : MNERR_DATA;
        return nullptr;
    }
    return &extension->scripts;
}

} // namespace

SmMenuScript **mn_scope_list(int location, int *error) { return scope_list(location, error, false); }

SmMenuScript **mn_scope_list_create(int location, int *error) { return scope_list(location, error, true); }

// Null names widen the search: without a script name the scripts are tried in list order, without
// a menu name the first menu met is taken. found_script is written only on success.
SmMenu *mn_find_menu(int location, const char *script_name, const char *menu_name, int *error,
                     SmMenuScript **found_script)
{
    SmMenuScript **list = mn_scope_list(location, error);
    if (!list)
        return nullptr;
    SmMenuScript *only = nullptr;
    if (script_name) {
        only = mn_find_script(*list, script_name);
        if (!only) {
            *error = MNERR_SCRIPT;
            return nullptr;
        }
    }
    // With a script name the loop runs exactly once, since the step then gives null instead of the
    // next script.
    for (SmMenuScript *script = only ? only : *list; script; script = only ? nullptr : script->next) {
        for (SmMenu *menu = script->menus; menu; menu = menu->next) {
            // Menus marked MNF_EXTERNAL are found only when the request names their script; a
            // search across scripts passes over them.
            if (!only && (menu->flags & MNF_EXTERNAL))
                continue;
            if (!menu_name || names_equal(menu->name, menu_name)) {
                if (found_script)
                    *found_script = script;
                return menu;
            }
        }
    }
    *error = MNERR_MENU;
    return nullptr;
}

// Frees the records alone: no notices, and no clearing of nodes, toolbar entries, installs or
// submenu pointers. It fits only a menu that has none of these and is on no script's list.
void mn_menu_free_plain(SmMenu *menu)
{
    while (SmMenuItem *item = menu->items) {
        menu->items = item->next;
        free_item_texts(item);
        delete item;
    }
    free_menu_texts(menu);
    delete menu;
}

// The script must already be off its list, or never have been on one, because the list link is not
// repaired. menu_delete unlinks the first menu each time, so the loop ends.
void mn_script_free(SmMenuScript *script)
{
    if (!script)
        return;
    while (script->menus)
        menu_delete(script, script->menus);
    std::free(script->name);
    delete script;
}

void mn_notify(int code, long argument, void *data)
{
    if (pi_control_installed())
        pi_control(code, argument, data);
}

// Binds by name the submenu items that have no link yet; existing links are kept, so among menus
// of the same name the first one tried wins. With a menu given, only that one is a target,
// external or not; without one, external menus are passed over.
void mn_link_submenus(SmMenuScript *script, SmMenu *only)
{
    for (SmMenu *target = only ? only : script->menus; target; target = only ? nullptr : target->next) {
        if (!target->name || (!only && (target->flags & MNF_EXTERNAL)))
            continue;
        for (SmMenu *menu = script->menus; menu; menu = menu->next)
            for (SmMenuItem *item = menu->items; item; item = item->next)
                if (item->type == MI_TYPE_SUBMENU && !item->submenu && names_equal(item->submenu_name, target->name))
                    item->submenu = target;
    }
}

// Counts from 0, the same numbering that find_item uses for positions; -1 means the item is not in
// this menu.
int mn_item_index(const SmMenu *menu, const SmMenuItem *item)
{
    int index = 0;
    for (const SmMenuItem *at = menu->items; at; at = at->next, index++)
        if (at == item)
            return index;
    return -1;
}

// The meaning of record depends on the request. For 11 and 12 it is the script name and argument
// is the location; for 21 to 34 it must point to a MenuRequest, which carries its own location,
// and argument is ignored.
extern "C" int sm_menu_manager(int request, int argument, void *record)
{
    auto *menu_request = static_cast<MenuRequest *>(record);
    switch (request) {
    case 11: return mn_load_script(argument, static_cast<const char *>(record));
    case 12: return unload_script(argument, static_cast<const char *>(record));
    case 21: return menu_create(menu_request);
    case 22: return menu_property(menu_request, true);
    case 23: return menu_property(menu_request, false);
    case 24: return menu_delete_request(menu_request);
    case 31: return item_create(menu_request);
    case 32: return item_property(menu_request, true);
    case 33: return item_property(menu_request, false);
    case 34: return item_delete_request(menu_request);
    case 51:
        if (record)
            ext_get_or_add(record, EXT_MENU_SCRIPTS, sizeof(MenuExtension));
        return MNERR_OK;
    // Here record is the extension itself, whereas request 51 takes the object that is to carry
    // one.
    case 52: extension_free(static_cast<MenuExtension *>(record)); return MNERR_OK;
    case 13: case 14: case 15: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 61:
        return mn_request_install(request, argument, record);
    // Unknown requests are answered with MNERR_OK, so a caller cannot tell from the result that
    // nothing was done.
    default: return MNERR_OK;
    }
}

// Forgets the application's scripts (tests and shut-down).
void mn_manager_reset()
{
    // The installs are reset before any menu is freed. Screen and widget scripts are not touched
    // here; they go with their extensions through request 52.
    mn_install_reset();
    while (SmMenuScript *script = application_scripts) {
        application_scripts = script->next;
        mn_script_free(script);
    }
}
