// The output-driver registry: a list of {function, name} in registration order. A device finds
// its driver here by name when it is made; an unknown name falls back to the text driver, so a
// device always has a driver. Registering a name again replaces its function in place, which is
// how the window layer's printer driver becomes "default" over the text driver.
#include "report/drivers/rw_driver.h"

#include <cstring>

#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"

namespace {

constexpr unsigned kGuiRegisterDrivers = 15;

RwDriverEntry *first_entry;

bool same_name(const RwDriverEntry *entry, const char *name)
{
    return std::strncmp(entry->name, name, kRwDriverNameMax) == 0;
}

} // namespace

RwDriverFn rw_drv_register(const char *name, RwDriverFn entry)
{
    if (!name)
        name = "";
    RwDriverEntry *last = nullptr;
    for (RwDriverEntry *at = first_entry; at; at = at->next) {
        if (same_name(at, name)) {
            RwDriverFn previous = at->entry;
            at->entry = entry;
            return previous;
        }
        last = at;
    }
    auto *added = static_cast<RwDriverEntry *>(sm_zalloc(sizeof(RwDriverEntry)));
    if (!added)
        return nullptr;
    added->entry = entry;
    std::strncpy(added->name, name, kRwDriverNameMax);
    added->name[kRwDriverNameMax] = '\0';
    if (last)
        last->next = added;
    else
        first_entry = added;
    return entry;
}

RwDriverEntry *rw_drv_lookup(const char *name)
{
    if (!name || !*name)
        return first_entry;
    for (RwDriverEntry *at = first_entry; at; at = at->next)
        if (same_name(at, name))
            return at;
    return nullptr;
}

RwDriverFn rw_drv_find(const char *name)
{
    const RwDriverEntry *entry = rw_drv_lookup(name && *name ? name : "default");
    return entry && entry->entry ? entry->entry : rw_drv_text;
}

void rw_drv_register_all()
{
    rw_drv_free_all();
    // In the order the drivers are listed to users.
    rw_drv_register("text", rw_drv_text);
    rw_drv_register("postscript", rw_drv_postscript);
    rw_drv_register("rwmetafile", rw_drv_metafile);
    rw_drv_register("html", rw_drv_html);
    if (rw_mw_gui_hook)
        rw_mw_gui_hook(kGuiRegisterDrivers, 0, nullptr);
    else
        rw_drv_register("default", rw_drv_text);
}

void rw_drv_free_all()
{
    while (first_entry) {
        RwDriverEntry *next = first_entry->next;
        sm_ffree(first_entry);
        first_entry = next;
    }
}

const RwDriverEntry *rw_drv_first() { return first_entry; }
