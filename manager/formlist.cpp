// The list of memory-resident forms, kept sorted by name for a binary search, and the menu
// manager's state and form hook that take its place while a character-mode menu runs.
#include "vnt/sm_formlist.h"

#include <algorithm>
#include <new>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Registers form images under names and opens one by name as an in-memory file. Adding a form
// re-sorts the whole list, because the lookup is a binary search that needs it in order. The menu
// state and form hook are shared by the file: any state but -1 turns lookups over to the hook.
constexpr long DEFAULT_IMAGE_SIZE = 65520;

struct FormRow {
    std::string name;
    const void *address;
    long size;
};

std::vector<FormRow> forms;
int menu_state = -1;
SmMenuFormHook menu_form_hook;

bool by_name(const FormRow &a, const FormRow &b) { return a.name < b.name; }

KFILE *open_image(const void *address, long size)
{
    // Forms given through sm_formlist carry size 0, so they are opened with the default size; a
    // null address opens nothing.
    return address ? kw_mem_open_buffer(address, size > 0 ? size : DEFAULT_IMAGE_SIZE) : nullptr;
}

} // namespace

extern "C" int sm_formlist(const SmFormEntry *entries)
{
    if (!entries)
        return 0;
    try {
        for (const SmFormEntry *row = entries; row->address; row++)
            forms.push_back({row->name ? row->name : "", row->address, 0});
        std::stable_sort(forms.begin(), forms.end(), by_name);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

extern "C" int sm_formlist_add(const char *name, const void *address, long size)
{
    if (!name || !address)
        return -1;
    try {
        forms.push_back({name, address, size});
        // The stable sort keeps equal names in order of adding, and lower_bound stops at the first
        // of them, so the form added earliest is found.
        std::stable_sort(forms.begin(), forms.end(), by_name);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

extern "C" void sm_rmformlist(void)
{
    forms.clear();
    forms.shrink_to_fit();
}

extern "C" KFILE *sm_formlist_open(const char *name)
{
    if (!name)
        return nullptr;
    // In this mode the list is not searched, even when the hook is absent or finds nothing.
    if (menu_state != -1) {
        long size = 0;
        const void *address = menu_form_hook ? menu_form_hook(2, name, &size) : nullptr;
        return open_image(address, size);
    }
    FormRow key{name, nullptr, 0};
    auto found = std::lower_bound(forms.begin(), forms.end(), key, by_name);
    if (found == forms.end() || found->name != name)
        return nullptr;
    return open_image(found->address, found->size);
}

extern "C" int sm_menu_state(void) { return menu_state; }

extern "C" int sm_menu_state_set(int state)
{
    int previous = menu_state;
    menu_state = state;
    return previous;
}

extern "C" SmMenuFormHook sm_menu_form_hook(SmMenuFormHook hook)
{
    SmMenuFormHook previous = menu_form_hook;
    menu_form_hook = hook;
    return previous;
}
