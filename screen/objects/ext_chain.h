// The extension chain every screen object carries: typed records linked at the head, at most
// one per type except object property lists (type 25, one per list key) and, for a moment while
// an edit list is replaced, edit lists (type 259).
#pragma once

#include "screen/objects/sm_screen.h"

#include <cstddef>

// A zero-filled record of `size` bytes with the type set; null when size is below 8 (the head
// alone) or memory runs out.
ExtRecord *ext_new(int type, std::size_t size);
// The first record of the type in a chain, or null.
ExtRecord *ext_find(ExtRecord *chain, int type);
// Links a record at the head of a chain.
void ext_push(ExtRecord **chain, ExtRecord *record);
// Unlinks the first record of the type; answers it, or frees it when asked (then null).
ExtRecord *ext_unlink(ExtRecord **chain, int type, bool free_it);

// On an object: attach sets the widget's mask bit for types 256 and up; detach clears it.
void ext_attach(void *object, ExtRecord *record);
ExtRecord *ext_detach(void *object, int type, bool free_it);
// The existing record of the type, or a newly attached zero-filled one of `size` bytes.
ExtRecord *ext_get_or_add(void *object, int type, std::size_t size);
// The object's chain; every object starts with its SmObjHead.
inline ExtRecord *&obj_chain(void *object) { return static_cast<SmObjHead *>(object)->ext; }

// Frees one record and what the record owns (object property lists, callback nodes, and what
// a registered free function frees); the caller has unlinked it.
void ext_free(ExtRecord *record);
// Records that layers above this one hang on objects (grids, option-menu item lists) own memory
// this layer knows nothing of: the layer that makes such a record registers the function that
// frees it, before it makes the first one. Null forgets the function (the record is then freed
// alone); a later registration for the type replaces an earlier one.
typedef void (*ExtFreeFunction)(ExtRecord *record);
void ext_free_register(int type, ExtFreeFunction free_function);
// Unlinks and frees every record of a chain.
void ext_free_chain(ExtRecord **chain);
