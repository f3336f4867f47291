// The menu interface (vnt/sm_menu.h): requests packed into a MenuRequest and sent to whatever
// menu manager sits in the menu hook. Nothing here knows how menus are kept. The readers check
// the property's kind first, so that a string property is never read into an integer and an
// integer never into the string buffer.
#include <algorithm>
#include <iterator>

#include "manager/menu/menu_records.h"
#include "manager/menu/menu_services.h"
#include "manager/mouse/mouse_state.h"
#include "manager/display/sm_display_image.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_screen_event.h"

namespace {

// The codes understood by the hook. mn_request_install switches on plain numbers for 13 to 15, 41
// to 47 and 61, so a change here must be made there as well.
constexpr int kRequestLoadScript = 11;
constexpr int kRequestUnloadScript = 12;
constexpr int kRequestBarChoose = 13;
constexpr int kRequestSoftkeyToggle = 14;
constexpr int kRequestSoftkeyForce = 15;
constexpr int kRequestFlush = 16;
constexpr int kRequestMenuCreate = 21;
constexpr int kRequestMenuChange = 22;
constexpr int kRequestMenuRead = 23;
constexpr int kRequestMenuDelete = 24;
constexpr int kRequestItemCreate = 31;
constexpr int kRequestItemChange = 32;
constexpr int kRequestItemRead = 33;
constexpr int kRequestItemDelete = 34;
constexpr int kRequestInstall = 41;
constexpr int kRequestRemove = 42;
constexpr int kRequestSlotTop = 43;
constexpr int kRequestSlotPush = 44;
constexpr int kRequestSlotPop = 45;
constexpr int kRequestInstallFree = 46;
constexpr int kRequestDropPopup = 47;
constexpr int kRequestExtMake = 51;
constexpr int kRequestExtFree = 52;
constexpr int kRequestPopupInstall = 61;
constexpr int kSoftkeyKey = SFTS;

// Null means that no menu manager is present; requests are then answered with MNERR_NOT_SUPPORTED.
SmMenuHook menu_hook = nullptr;
// Result of the latest request that went through send, or MNERR_DATA from a reader that refused
// the property. Readers return -1 or null on failure, and sm_menu_bar_error gives the reason from
// here.
int last_result = MNERR_OK;
// One buffer serves all string readers: the next call overwrites it, so a caller must copy a text
// it wants to keep.
char string_result[SM_MENU_STRING_MAX];

// Properties whose values are integers and those whose values are strings.
constexpr int kIntegerProperties[] = {103, 104, 105, 204, 205, 206, 208, 209, 212,
                                      215, 216, 217, 218, 219, 220};
// The two tables do not overlap. A property in neither is refused by both readers, so a new one
// must be entered in the table of its kind.
constexpr int kStringProperties[] = {101, 102, 111, 112, 201, 202, 203, 207, 210, 211,
                                     213, 214, 221, 222, 223, 224, 225, 226, 227, 228};

template <std::size_t N> bool listed(const int (&table)[N], int property)
{
    return std::find(std::begin(table), std::end(table), property) != std::end(table);
}

// Unset fields are zero or null except position, where -1 says that none is given, since 0 could
// be a real one.
MenuRequest new_request(int location = 0, const char *script = nullptr, const char *menu = nullptr)
{
    MenuRequest request{};
    request.position = -1;
    request.location = location;
    request.script = script;
    request.menu = menu;
    return request;
}

// Without a hook last_result keeps its old value, so the refusal shows only in the return value.
int send(int code, int argument, void *record)
{
    if (!menu_hook)
        return MNERR_NOT_SUPPORTED;
    last_result = menu_hook(code, argument, record);
    return last_result;
}

// An item is named either by its text or by its position; callers pass null or -1 for the other.
int item_request(int code, int location, const char *script, const char *menu, const char *item,
                 int position)
{
    MenuRequest request = new_request(location, script, menu);
    request.item = item;
    request.position = position;
    return send(code, 0, &request);
}

// Both values travel in the request, whichever kind the property has. The const_cast is needed
// because the same field serves as the output buffer when a string is read.
int item_change(int location, const char *script, const char *menu, const char *item, int position,
                int property, int int_value, const char *string_value)
{
    MenuRequest request = new_request(location, script, menu);
    request.item = item;
    request.position = position;
    request.property = property;
    request.int_value = int_value;
    request.string_value = const_cast<char *>(string_value);
    return send(kRequestItemChange, 0, &request);
}

// The readers of menus (code 23) and items (code 33).
int read_int(int code, int location, const char *script, const char *menu, const char *item,
             int position, int property)
{
    if (!menu_hook)
        return -1;
    // Refused before anything is sent, so the manager is not asked to put a text where an integer
    // is expected.
    if (!listed(kIntegerProperties, property)) {
        last_result = MNERR_DATA;
        return -1;
    }
    MenuRequest request = new_request(location, script, menu);
    request.item = item;
    request.position = position;
    request.property = property;
    // A property whose value is -1 looks like a failure; last_result tells the two apart.
    return send(code, 0, &request) == MNERR_OK ? request.int_value : -1;
}

// The counterpart of read_int for texts. The answer points into string_result, and null means
// failure, not an empty text.
char *read_string(int code, int location, const char *script, const char *menu, const char *item,
                  int position, int property)
{
    if (!menu_hook)
        return nullptr;
    if (!listed(kStringProperties, property)) {
        last_result = MNERR_DATA;
        return nullptr;
    }
    MenuRequest request = new_request(location, script, menu);
    request.item = item;
    request.position = position;
    request.property = property;
    // Cleared first, so that a manager that succeeds without writing gives an empty text instead
    // of the previous answer.
    string_result[0] = '\0';
    request.string_value = string_result;
    return send(code, 0, &request) == MNERR_OK ? string_result : nullptr;
}

// A menu extension holds installations and scripts of the menu manager: it is told before
// the record goes.
void menu_extension_free(ExtRecord *record)
{
    // The manager may still read the record, so it must be told before the memory goes. Without a
    // manager this call does nothing and the record is simply freed.
    sm_menu_obj_freed(record);
    sm_ffree(record);
}

} // namespace

bool sm_menu_manager_installed() { return menu_hook != nullptr; }

extern "C" {

// Returns the old hook so that a caller can restore it; null takes the manager out. The release
// functions for menu extensions are registered on each call and work with or without a hook.
SmMenuHook sm_menu_hook_set(SmMenuHook hook)
{
    SmMenuHook previous = menu_hook;
    menu_hook = hook;
    ext_free_register(EXT_MENU_SCRIPTS, menu_extension_free);
    ext_free_register(EXT_MENU_POPUP, menu_extension_free);
    return previous;
}

int sm_menu_hook_installed(void) { return menu_hook != nullptr; }

// The location travels as the argument and the file name itself as the record; no MenuRequest is
// built.
int sm_mnscript_load(int location, const char *file)
{
    return send(kRequestLoadScript, location, const_cast<char *>(file));
}

int sm_mnscript_unload_request(int location, const char *file)
{
    return send(kRequestUnloadScript, location, const_cast<char *>(file));
}

int sm_menu_create(int location, const char *script, const char *menu)
{
    MenuRequest request = new_request(location, script, menu);
    return send(kRequestMenuCreate, 0, &request);
}

// The property decides which of the two values matters, so callers can pass 0 or null for the
// other.
int sm_menu_change(int location, const char *script, const char *menu, int property, int int_value,
                   const char *string_value)
{
    MenuRequest request = new_request(location, script, menu);
    request.property = property;
    request.int_value = int_value;
    request.string_value = const_cast<char *>(string_value);
    return send(kRequestMenuChange, 0, &request);
}

// Menus and items share the readers; a null item with position -1 addresses the menu itself.
int sm_menu_get_int(int location, const char *script, const char *menu, int property)
{
    return read_int(kRequestMenuRead, location, script, menu, nullptr, -1, property);
}

char *sm_menu_get_str(int location, const char *script, const char *menu, int property)
{
    return read_string(kRequestMenuRead, location, script, menu, nullptr, -1, property);
}

int sm_menu_delete(int location, const char *script, const char *menu)
{
    MenuRequest request = new_request(location, script, menu);
    return send(kRequestMenuDelete, 0, &request);
}

// For a new item, int_value carries its type and string_value its name.
int sm_mnitem_create(int location, const char *script, const char *menu, int position, int type,
                     const char *name)
{
    MenuRequest request = new_request(location, script, menu);
    request.position = position;
    request.int_value = type;
    request.string_value = const_cast<char *>(name);
    return send(kRequestItemCreate, 0, &request);
}

// The place is given by the name of an existing item instead of a number, so position stays -1.
int sm_n_mnitem_create(int location, const char *script, const char *menu, const char *before, int type,
                       const char *name)
{
    MenuRequest request = new_request(location, script, menu);
    request.item = before;
    request.int_value = type;
    request.string_value = const_cast<char *>(name);
    return send(kRequestItemCreate, 0, &request);
}

// The locations are a mask of places to search. mn_install cuts it down to what the slot allows
// and tries field, screen and application in that order.
int sm_menu_install(int slot, int locations, const char *script, const char *menu)
{
    MenuRequest request = new_request(locations, script, menu);
    return send(kRequestInstall, slot, &request);
}

int sm_menu_remove(int slot)
{
    MenuRequest request = new_request();
    return send(kRequestRemove, slot, &request);
}

// The item is given by position, so its name stays null.
int sm_mnitem_delete(int location, const char *script, const char *menu, int position)
{
    return item_request(kRequestItemDelete, location, script, menu, nullptr, position);
}

int sm_n_mnitem_delete(int location, const char *script, const char *menu, const char *item)
{
    return item_request(kRequestItemDelete, location, script, menu, item, -1);
}

int sm_mnitem_change(int location, const char *script, const char *menu, int position, int property,
                     int int_value, const char *string_value)
{
    return item_change(location, script, menu, nullptr, position, property, int_value, string_value);
}

// The same change as sm_mnitem_change, with the item found by name and position left at -1.
int sm_n_mnitem_change(int location, const char *script, const char *menu, const char *item,
                       int property, int int_value, const char *string_value)
{
    return item_change(location, script, menu, item, -1, property, int_value, string_value);
}

int sm_mnitem_get_int(int location, const char *script, const char *menu, int position, int property)
{
    return read_int(kRequestItemRead, location, script, menu, nullptr, position, property);
}

int sm_n_mnitem_get_int(int location, const char *script, const char *menu, const char *item,
                        int property)
{
    return read_int(kRequestItemRead, location, script, menu, item, -1, property);
}

// The text stays valid until the next string reader is called, for menus as well as for items.
char *sm_mnitem_get_str(int location, const char *script, const char *menu, int position, int property)
{
    return read_string(kRequestItemRead, location, script, menu, nullptr, position, property);
}

char *sm_n_mnitem_get_str(int location, const char *script, const char *menu, const char *item,
                          int property)
{
    return read_string(kRequestItemRead, location, script, menu, item, -1, property);
}

// The fixed-location forms of scripts: one location each, integer or string value.
#define VNT_ITEM_CHANGE_FORMS(suffix, location)                                                          \
    int sm_mnitem_change_i_##suffix(const char *script, const char *menu, int position, int property,    \
                                    int value)                                                           \
    {                                                                                                    \
        return sm_mnitem_change(location, script, menu, position, property, value, nullptr);             \
    }                                                                                                    \
    int sm_mnitem_change_s_##suffix(const char *script, const char *menu, int position, int property,    \
                                    const char *value)                                                   \
    {                                                                                                    \
        return sm_mnitem_change(location, script, menu, position, property, 0, value);                   \
    }                                                                                                    \
    int sm_n_mnitem_change_i_##suffix(const char *script, const char *menu, const char *item,            \
                                      int property, int value)                                           \
    {                                                                                                    \
        return sm_n_mnitem_change(location, script, menu, item, property, value, nullptr);               \
    }                                                                                                    \
    int sm_n_mnitem_change_s_##suffix(const char *script, const char *menu, const char *item,            \
                                      int property, const char *value)                                   \
    {                                                                                                    \
        return sm_n_mnitem_change(location, script, menu, item, property, 0, value);                     \
    }
// Each use defines four functions, by position or by name and with an integer or a string; app,
// for example, gives sm_mnitem_change_i_app. C linkage allows no overloading, so the suffix must
// keep the names apart.
VNT_ITEM_CHANGE_FORMS(app, MNL_APPLIC)
VNT_ITEM_CHANGE_FORMS(screen, MNL_SCREEN)
VNT_ITEM_CHANGE_FORMS(field, MNL_FIELD)
VNT_ITEM_CHANGE_FORMS(any, MNL_ANY)
#undef VNT_ITEM_CHANGE_FORMS

int sm_popup_at_cur(void)
{
    SmScreen *screen = sm_cur_screen;
    if (!menu_hook || !screen)
        return MNERR_NOT_SUPPORTED;
    // The cursor position is brought up to date first, because the mouse position below is
    // computed from it.
    screen->flags |= SCR_RECOMPUTE_CURSOR;
    sm_win_cursor_update(screen);
    // As if the mouse were at the cursor: display position = screen position moved by the
    // viewport's place on the display.
    sm_mouse.line = screen->cursor_row - screen->view_first_row + screen->display_row_offset;
    // With the cursor in column 25, a viewport starting at column 20 and a display offset of 4,
    // the result is 25 - 20 + 4 = 9.
    sm_mouse.col = screen->cursor_col - screen->view_first_col + screen->display_col_offset;
    // mn_popup_install compares this number with the current field's to decide whether the field's
    // popup applies; -1 stands for no field.
    sm_mouse.field = screen->current_element ? screen->current_element->field_no : -1;
    sm_mouse.screen = screen;
    // Positions within the form are not moved by the viewport.
    sm_mouse.form_line = screen->cursor_row;
    sm_mouse.form_col = screen->cursor_col;
    // The popup is not opened here: the key is pushed back and takes effect when it is read. The 0
    // returned says no more than that the key was queued.
    sm_ungetkey(POPUP_MENU);
    return 0;
}

// Goes to the hook directly instead of through send, so releasing an extension does not disturb
// last_result.
void sm_menu_obj_freed(void *extension)
{
    if (menu_hook)
        menu_hook(kRequestExtFree, 0, extension);
}

// Hands the key back unchanged, also after toggling. Without a manager the answer is
// MNERR_NOT_SUPPORTED instead of the key.
int sm_menu_softkey_key(int key)
{
    if (!menu_hook)
        return MNERR_NOT_SUPPORTED;
    if (key == kSoftkeyKey) {
        send(kRequestSoftkeyToggle, 0, nullptr);
        // Raised after the toggle, so the listener finds the new bar already chosen.
        if (SmScreenEventHook hook = sm_screen_event_hook)
            hook(11, 0, 0, 0, nullptr);
    }
    return key;
}

int sm_menu_flush(void) { return send(kRequestFlush, 0, nullptr); }

int sm_menu_drop_screen_popup(void *screen) { return send(kRequestDropPopup, 0, screen); }

// Like sm_menu_obj_freed it bypasses send and leaves last_result as it was.
int sm_menu_ext_make(void *holder) { return menu_hook ? menu_hook(kRequestExtMake, 0, holder) : MNERR_NOT_SUPPORTED; }

// The record is the address of a pointer that receives the installation; the manager looks at the
// field, then the screen, then the bar.
int sm_menu_popup_install(void *record) { return send(kRequestPopupInstall, 0, record); }

// A value other than 0 replaces the softkey flag after saving it, and 0 restores the saved one.
int sm_menu_soft_bar(int on) { return send(kRequestSoftkeyForce, on, nullptr); }

// The record stays in its slot. Null can mean an empty slot or one whose stack is not open to
// callers, such as 1 or 3.
void *sm_menu_slot_top(int slot)
{
    MenuRequest request = new_request();
    return send(kRequestSlotTop, slot, &request) == MNERR_OK ? request.install : nullptr;
}

// Puts an existing record, usually one popped before, back on top of the slot, which then holds it
// again.
int sm_menu_slot_push(int slot, void *install)
{
    MenuRequest request = new_request();
    request.install = install;
    return send(kRequestSlotPush, slot, &request);
}

// Fetch the record with sm_menu_slot_top first: popping neither returns nor frees it, and its
// pointer would be lost.
int sm_menu_slot_pop(int slot)
{
    MenuRequest request = new_request();
    return send(kRequestSlotPop, slot, &request);
}

// Meant for a record that was popped; one still in a slot would leave that slot pointing to freed
// memory.
int sm_menu_install_free(void *install)
{
    MenuRequest request = new_request();
    request.install = install;
    return send(kRequestInstallFree, 0, &request);
}

int sm_menu_choose_bar(void) { return send(kRequestBarChoose, 0, nullptr); }

void sm_menu_last_result_set(int result) { last_result = result; }

int sm_menu_bar_error(void) { return last_result; }

// Dropping the installation is enough: the next popup query finds none and installs again from the
// screen's present popup name.
int sm_menu_popup_changed(void *screen) { return sm_menu_drop_screen_popup(screen); }

int sm_menu_popup_query(void **install) { return sm_menu_popup_install(install); }

// Reads the slots straight from the manager's table, not through the hook, and leaves last_result
// alone. Empty slots keep the cleared values.
int sm_menu_bar_slots(SmMenuBarSlots *slots)
{
    if (!slots)
        return -1;
    *slots = SmMenuBarSlots{};
    static_assert(SM_MENU_BAR_SLOTS == kMenuSlots, "the public slot count follows the manager's");
    for (int i = 0; i < kMenuSlots; i++)
        if (const MenuInstall *top = mn_slot_top(i)) {
            // The menu and both names are borrowed from the installation and hold only as long as
            // it does.
            slots->slot[i].menu = top->menu;
            slots->slot[i].script = top->script_name;
            slots->slot[i].menu_name = top->menu_name;
            slots->slot[i].location = top->location;
        }
    // This can be -1 when no slot is chosen, so check it before using it as an index.
    slots->current = mn_current_bar_slot();
    slots->manager_installed = menu_hook != nullptr;
    return 0;
}

} // extern "C"
