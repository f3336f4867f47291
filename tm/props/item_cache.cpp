// The item-walk cache of the seven computed properties that scripts walk item by item (field,
// child, tv, sv_below, tv_below, sv_field, field_below): asking item n + 1 of the table view
// just asked for item n answers from the list the first request built, instead of walking the
// server views again for each item (which made a walk of all items quadratic). A request for
// another table view, or for an item before the one last answered, starts the walk again; the
// slots of a table view go when its transaction's records are removed.
#include "tm/props/tm_props.h"

#include "tm/trans/tm_trans.h"

namespace {

struct Slot {
    SmTableView *view = nullptr;
    int item = 0;
    std::vector<int> ids;
};
Slot slots[7];

int slot_of(int code)
{
    switch (code) {
    case DM_FIELD_CODE: return 0;
    case DM_CHTABLE: return 1;
    case DM_SV_BELOW_CODE: return 2;
    case DM_TV_BELOW_CODE: return 3;
    case DM_FIELD_BELOW_CODE: return 4;
    case DM_TV_CODE: return 5;
    case DM_SV_FIELD_CODE: return 6;
    default: return -1;
    }
}

} // namespace

int tm_prop_cached_item(SmTableView *view, int code, int item, const std::function<std::vector<int>()> &build,
                        int *value)
{
    if (item < 1)
        return TM_PR_E_PROP_ITEM;
    int at = slot_of(code);
    Slot scratch;
    Slot &slot = at >= 0 ? slots[at] : scratch;
    if (slot.view != view || item < slot.item || slot.item == 0) {
        slot.view = view;
        slot.ids = build();
    }
    slot.item = item;
    if (item > static_cast<int>(slot.ids.size()))
        return TM_PR_E_PROP_ITEM;
    *value = slot.ids[static_cast<std::size_t>(item - 1)];
    return 0;
}

void tm_prop_cache_forget(SmTableView *view)
{
    for (Slot &slot : slots)
        if (!view || slot.view == view)
            slot = Slot();
}
