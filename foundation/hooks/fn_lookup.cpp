// Order and search of function lists.
//
// Lists are sorted lazily: a merge marks the list unsorted in its terminator, and the next
// search sorts it (stably, so entries of one name keep their installation order) and clears
// the mark. Searches are binary and never allocate. Names compare case-sensitively, byte by
// byte, up to "(" or white space, so a call text "f(1)" finds the prototype "f(i)".
#include <algorithm>

#include "foundation/hooks/hooks_internal.h"

namespace {

constexpr int kSignificantLength = 31;

bool ends_name(unsigned char c)
{
    return c == '\0' || c == '(' || c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

extern "C" int sm_fn_name_cmp(const char *a, const char *b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (int i = 0; i < kSignificantLength; i++) {
        int ca = ends_name(static_cast<unsigned char>(a[i])) ? 0 : static_cast<unsigned char>(a[i]);
        int cb = ends_name(static_cast<unsigned char>(b[i])) ? 0 : static_cast<unsigned char>(b[i]);
        if (ca != cb)
            return cb - ca;
        if (ca == 0)
            return 0;
    }
    return 0;
}

FuncEntry *hooks_list_find(int type, const char *name)
{
    FuncList *list = hooks_list(type);
    if (!list || !list->entries || list->count == 0 || !name)
        return nullptr;
    FuncEntry *first = list->entries;
    FuncEntry *last = first + list->count;
    auto before = [](const FuncEntry &x, const FuncEntry &y) {
        return sm_fn_name_cmp(x.name, y.name) < 0;
    };
    if (last->options != 0) {
        last->options = 0;
        std::stable_sort(first, last, before);
    }
    // Past the last entry of the name, then one back: the latest installation wins.
    FuncEntry *after = std::upper_bound(first, last, name, [](const char *key, const FuncEntry &e) {
        return sm_fn_name_cmp(key, e.name) < 0;
    });
    if (after == first || sm_fn_name_cmp(after[-1].name, name) != 0)
        return nullptr;
    return after - 1;
}
