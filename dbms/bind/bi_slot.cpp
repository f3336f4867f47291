// The before-image value slot (vnt/dm_bi.h).
#include "vnt/dm_bi.h"

namespace {

DmBiValueHook bi_hook = nullptr;

} // namespace

extern "C" {

DmBiValueHook dm_set_bi_value_hook(DmBiValueHook hook)
{
    DmBiValueHook previous = bi_hook;
    bi_hook = hook;
    return previous;
}

const char *dm_bi_value(const char *field, int occurrence)
{
    const char *value = bi_hook && field ? bi_hook(field, occurrence) : nullptr;
    return value ? value : "";
}

} // extern "C"
