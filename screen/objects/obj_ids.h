// The object-id registry: ids per id space (0 to 3) and flavour, made on demand for object
// records, resolved back on every property request, and forgotten when the object is freed
// (through the free-callback registered on the object).
#pragma once

#include "screen/objects/sm_screen.h"
#include "vnt/sm_prop_id.h"

struct ObjCallback;

struct ObjIdNode {
    ObjIdNode *next;
    ObjIdNode *prev;
    std::uint16_t flags; // space bits and PR_ID_ELEMENT
    int id;
    std::uint16_t kind;
    void *object;
    ObjCallback *registration; // null only for the application's node
};

int pr_obj_id(int flags, void *object);
int pr_make_id(int flags, int kind, void *object);
void *pr_id_to_obj(int flags, int id);
ObjIdNode *pr_id_lookup(int space, int id);
void pr_id_release(int space, int id);
void pr_id_forget_object(void *object);
int pr_id_convert(int flags, int source_flags, int id);
int pr_app_id(void);
// The application's record (kind 10).
void *pr_app_object(void);

SmScreen *pr_screen_of_id(int flags, int id);
SmScreen *pr_obj_screen(int flags, int id);
int pr_obj_screen_id(int flags, int id);
// The printable name of an object in a scratch buffer; null when it has none.
const char *pr_obj_name(int flags, int id);

typedef int (*PrRegistryFn)(int kind, ObjIdNode *node, void *data);
int pr_registry_walk(int space, PrRegistryFn function, void *data);

int pr_widget_id_by_num(int flags, int screen_id, int n);
int pr_widget_id_by_name(int flags, int screen_id, const char *name);
int pr_screen_id_by_name(int flags, const char *name, int instance);
int pr_screen_id_by_num(int flags, int n);
int pr_ldb_screen_id_by_name(int flags, const char *name);
int pr_obj_id_by_name(int flags, const char *text);

// The local data block's screens, in list order, as the local-data-block module lists them:
// the index-th screen (from 0), null past the last. Without a lister nothing is found there.
typedef SmScreen *(*PrLdbScreenLister)(int index);
PrLdbScreenLister pr_set_ldb_screens(PrLdbScreenLister lister);
// Whether the local data block is active; without a lister it is not.
typedef int (*PrLdbActive)(void);
PrLdbActive pr_set_ldb_active(PrLdbActive active);

// The last id a space handed out; setting it moves where the next search for a free id
// starts (tests use it to reach the wrap after PR_MAX_OBJID).
int pr_id_last(int space);
void pr_id_set_last(int space, int last);
// Registry state back to start-up (every node freed, counters 0); for shut-down and tests.
void pr_id_reset(void);
