// The menu interface (vnt/sm_menu.h): requests packed into a MenuRequest and sent to whatever
// menu manager sits in the menu hook. Nothing here knows how menus are kept. The integer
// readers check the property's kind first, so that a string property is never read into an
// integer.
#include <algorithm>
#include <iterator>

#include "manager/menu_services.h"
#include "vnt/sm_menu.h"

namespace {

// Carries menu calls to the installed hook as a request code, an integer argument and a record.
// The public functions fill the record through a few shared helpers, and send passes it on and
// keeps the answer for sm_menu_bar_error. Item calls come in pairs, by position or by name, which
// meet in one helper. The hook and the last result are shared by all calls, without locking.
constexpr int kRequestLoadScript = 11;
constexpr int kRequestItemChange = 32;
constexpr int kRequestItemRead = 33;
constexpr int kRequestItemDelete = 34;
constexpr int kRequestInstall = 41;
constexpr int kRequestRemove = 42;

SmMenuHook menu_hook = nullptr;
// Changed by send and by the refusal of a non-integer property; reading it through
// sm_menu_bar_error does not reset it.
int last_result = MNERR_OK;

// Properties whose values are integers (the others the readers know are strings).
constexpr int kIntegerProperties[] = {103, 104, 105, 204, 205, 206, 208, 209, 212,
                                      215, 216, 217, 218, 219, 220};

MenuRequest new_request()
{
    MenuRequest request{};
    // The other fields start as zero or null; -1 is also what the calls by item name pass as
    // position.
    request.position = -1;
    return request;
}

int send(int code, int argument, void *record)
{
    // Without a hook the last result is left alone, so sm_menu_bar_error may still answer MNERR_OK
    // although this call failed.
    if (!menu_hook)
        return MNERR_NOT_SUPPORTED;
    last_result = menu_hook(code, argument, record);
    return last_result;
}

int item_request(int code, int location, const char *script, const char *menu, const char *item,
                 int position)
{
    MenuRequest request = new_request();
    request.location = location;
    request.script = script;
    request.menu = menu;
    request.item = item;
    request.position = position;
    return send(code, 0, &request);
}

int item_change(int location, const char *script, const char *menu, const char *item, int position,
                int property, int int_value, const char *string_value)
{
    MenuRequest request = new_request();
    request.location = location;
    request.script = script;
    request.menu = menu;
    request.item = item;
    request.position = position;
    request.property = property;
    request.int_value = int_value;
    request.string_value = const_cast<char *>(string_value);
    return send(kRequestItemChange, 0, &request);
}

// Answers -1 for every failure, so a property whose value is itself -1 looks the same; with a hook
// installed, sm_menu_bar_error tells the two apart.
int item_read_int(int location, const char *script, const char *menu, const char *item,
                  int position, int property)
{
    if (!menu_hook)
        return -1;
    if (std::find(std::begin(kIntegerProperties), std::end(kIntegerProperties), property) ==
        std::end(kIntegerProperties)) {
        // The refusal is recorded here because send, which normally stores the result, is not
        // reached.
        last_result = MNERR_DATA;
        return -1;
    }
    MenuRequest request = new_request();
    request.location = location;
    request.script = script;
    request.menu = menu;
    request.item = item;
    request.position = position;
    request.property = property;
    // The hook writes its answer into the local request, which is read only when it reports
    // success.
    return send(kRequestItemRead, 0, &request) == MNERR_OK ? request.int_value : -1;
}

} // namespace

bool sm_menu_manager_installed() { return menu_hook != nullptr; }

extern "C" {

// The previous hook is handed back so that a caller can restore it later; null uninstalls the
// current one.
SmMenuHook sm_menu_hook_set(SmMenuHook hook)
{
    SmMenuHook previous = menu_hook;
    menu_hook = hook;
    return previous;
}

int sm_menu_hook_installed(void) { return menu_hook != nullptr; }

int sm_mnscript_load(int location, const char *file)
{
    // Unlike the other requests, this one passes the file name itself as the record and the
    // location as the argument, so the hook must go by the code before it reads the record.
    return send(kRequestLoadScript, location, const_cast<char *>(file));
}

int sm_menu_install(int slot, int locations, const char *script, const char *menu)
{
    MenuRequest request = new_request();
    request.location = locations;
    request.script = script;
    request.menu = menu;
    // The slot travels as the argument, while the locations go into the record.
    return send(kRequestInstall, slot, &request);
}

int sm_menu_remove(int slot)
{
    MenuRequest request = new_request();
    return send(kRequestRemove, slot, &request);
}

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

int sm_n_mnitem_change(int location, const char *script, const char *menu, const char *item,
                       int property, int int_value, const char *string_value)
{
    return item_change(location, script, menu, item, -1, property, int_value, string_value);
}

int sm_mnitem_get_int(int location, const char *script, const char *menu, int position, int property)
{
    return item_read_int(location, script, menu, nullptr, position, property);
}

int sm_n_mnitem_get_int(int location, const char *script, const char *menu, const char *item,
                        int property)
{
    return item_read_int(location, script, menu, item, -1, property);
}

int sm_menu_bar_error(void) { return last_result; }

} // extern "C"
