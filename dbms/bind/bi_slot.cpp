// The before-image value hooks (vnt/dm_bi.h).
#include "vnt/dm_bi.h"

namespace {

// Routes before-image lookups to whichever functions were installed last, one set for the whole
// process.
DmBiValueHooks hooks{};

} // namespace

extern "C" {

void dm_set_bi_value_hooks(const DmBiValueHooks *given)
{
    // The struct is copied, so the caller's may go; null clears every hook.
    hooks = given ? *given : DmBiValueHooks{};
}

const char *dm_bi_value(const char *field, int field_number, int occurrence, int kind)
{
    const char *value = nullptr;
    // A positive number wins over a name given with it.
    if (field_number > 0) {
        DmBiByNumber hook = kind == 2 ? hooks.deleted_by_number : hooks.by_number;
        value = hook ? hook(field_number, occurrence) : nullptr;
    } else if (field) {
        DmBiByName hook = kind == 2 ? hooks.deleted_by_name : hooks.by_name;
        value = hook ? hook(field, occurrence) : nullptr;
    }
    return value ? value : "";
}

} // extern "C"
