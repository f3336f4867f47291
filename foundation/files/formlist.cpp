// The list of memory-resident forms, kept sorted by name for a binary search, and the menu
// manager's state and form hook that take its place while a character-mode menu runs.
#include "vnt/sm_formlist.h"

#include <algorithm>
#include <new>
#include <cstring>
#include <string>
#include <vector>

#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"

namespace {

constexpr long DEFAULT_IMAGE_SIZE = 65520;

struct FormRow {
    std::string name;
    const void *address;
    long size;
};

std::vector<FormRow> forms;
int menu_state = -1;
SmMenuFormHook menu_form_hook;
// The character-mode menu driver: a slot the menu start-up fills, beside the menu state, so
// that the script engine can put a running menu aside around the functions it calls.
SmMenuDriver menu_driver = nullptr;

// Names compare as the runtime compares file names: with or without regard to case by the
// FCASE option.
bool by_name(const FormRow &a, const FormRow &b) { return sm_name_cmp(a.name.c_str(), b.name.c_str()) < 0; }

// The row of a name, null when it is not listed. A list sorted before FCASE changed is sorted
// again, so that the binary search sees the order it relies on.
const FormRow *sm_formlist_lookup(const char *name)
{
    if (!std::is_sorted(forms.begin(), forms.end(), by_name))
        std::stable_sort(forms.begin(), forms.end(), by_name);
    FormRow key{name, nullptr, 0};
    auto found = std::lower_bound(forms.begin(), forms.end(), key, by_name);
    if (found == forms.end() || sm_name_cmp(found->name.c_str(), name) != 0)
        return nullptr;
    return &*found;
}

KFILE *open_image(const void *address, long size)
{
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
    if (menu_state != -1) {
        long size = 0;
        const void *address = menu_form_hook ? menu_form_hook(2, name, &size) : nullptr;
        return open_image(address, size);
    }
    const FormRow *found = sm_formlist_lookup(name);
    return found ? open_image(found->address, found->size) : nullptr;
}

extern "C" int sm_menu_state(void) { return menu_state; }

extern "C" SmMenuDriver sm_menu_driver(void) { return menu_driver; }

extern "C" SmMenuDriver sm_menu_driver_set(SmMenuDriver driver)
{
    SmMenuDriver previous = menu_driver;
    menu_driver = driver;
    return previous;
}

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
