// Installed-function lookup by kind and name, for the script engine and the screen model.
//
// The lists themselves, their order and their search belong to the hook layer; this module
// adds what callers of the script engine expect: the fall-back to the prototyped functions,
// the stand-in entry that runs a KSL procedure, and the raw-call-text mask for list-20 entries
// installed without a prototype.
#include "foundation/hooks/find_function.h"

#include "foundation/hooks/hooks_internal.h"

namespace {

// Argument mask of a list-20 entry without prototype: it receives the whole call text.
constexpr unsigned char kRawCallText = 254;

FuncEntry lookup_result;

bool falls_back_to_proto(int kind)
{
    return (kind >= SM_LIST_FIELD && kind <= SM_LIST_GROUP) || kind == SM_LIST_GRID ||
           kind == SM_LIST_TAB_CARD;
}

} // namespace

extern "C" FuncEntry *sm_find_function(int kind, const char *name)
{
    if (kind < SM_LIST_FIRST || kind > SM_LIST_LAST || !name || !*name)
        return nullptr;
    lookup_result = FuncEntry{};
    lookup_result.name = name;
    lookup_result.language = SM_LANG_KSL;
    lookup_result.options = SM_FN_NO_EDITOR;

    int found_in = kind;
    const FuncEntry *found = hooks_list_find(kind, name);
    if (!found && falls_back_to_proto(kind)) {
        found_in = SM_LIST_PROTO;
        found = hooks_list_find(SM_LIST_PROTO, name);
    }
    if (found) {
        lookup_result = *found;
        lookup_result.name = name;
        if (found_in == SM_LIST_PROTO && lookup_result.argument_mask == SM_ARGMASK_NONE)
            lookup_result.argument_mask = kRawCallText;
    }
    return &lookup_result;
}

extern "C" FuncEntry *sm_find_function_result(void) { return &lookup_result; }
