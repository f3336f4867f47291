// The property interface's records and workers: property sets and their registration, the
// descriptor index, requests and their value conversions, and the item counts of multi-item
// properties. The exported sm_prop_ functions (vnt/sm_prop.h) and the runtime's own modules
// (presentation, transaction manager, report writer, bridges) go through these workers.
#pragma once

#include "screen/objects/prop_names.h"
#include "vnt/sm_prop.h"

// Value types of a request.
enum PropValueType : int {
    PR_TYPE_INT = 0,
    PR_TYPE_STR = 1,
    PR_TYPE_DBL = 2,
    PR_TYPE_FLAG = 3,
    PR_TYPE_OBJID = 4,
    PR_TYPE_UINT = 5,
};

// Request flags beside the id space bits and PR_ID_ELEMENT.
enum : unsigned {
    PR_REQ_INTERACTIVE = 0x100, // range errors are shown; a few handlers accept more
    PR_REQ_SETTING = 0x200,     // the getter runs as the read half of a set
};

struct PropRequest;
struct PropClassRow;
typedef int (*PropHandler)(PropRequest *request);

// One descriptor. Every set uses this one record; the class row's stride (4 to 20) tells which
// of the words after the id the class's handlers read: 8 adds param, 12 param and mask, 16
// param and the handlers, 20 all of them.
struct PropDescriptor {
    int id; // 0 ends an array
    int param;
    unsigned mask;
    PropHandler get;
    PropHandler set;
};

struct PropClassRow {
    int kind;
    const PropDescriptor *descriptors; // null ends a class table
    int stride;
    PropHandler get;
    PropHandler set; // null: every property of the row is read-only
};

struct PropRequest {
    unsigned flags;
    int kind;
    void *object;
    int occurrence;
    int object_id; // as the caller gave it
    int prop;
    int item;
    const PropClassRow *cls;
    const PropDescriptor *desc;
    int type; // PropValueType
    int ival;
    const char *sval; // never owned by the request
    double dval;
};

// Registration and names
int pr_register_props(int base, const PropName *names, const PropClassRow *classes);
int pr_lookup_prop_name(const char *name);
// The first name of an id among the registered sets (slot order), null when none.
const char *pr_prop_id_to_name(int id);
// Registry back to start-up (nothing registered); for shut-down and tests.
void pr_registry_reset(void);

// Requests
int pr_prepare_request(unsigned flags, int id, int occurrence, int prop, int item,
                       PropRequest *request);
int pr_convert_value(int wanted, PropRequest *request);
int pr_store_value(int force, PropRequest *request, PropRequest *value);
int pr_get_int(unsigned flags, int id, int occurrence, int prop, int item);
char *pr_get_str(unsigned flags, int id, int occurrence, int prop, int item);
double pr_get_dbl(unsigned flags, int id, int occurrence, int prop, int item);
int pr_set_int(unsigned flags, int id, int occurrence, int prop, int item, int value);
int pr_set_str(unsigned flags, int id, int occurrence, int prop, int item, const char *text);
int pr_set_dbl(unsigned flags, int id, int occurrence, int prop, int item, double value);
int pr_last_error(void);
void pr_set_last_error(int error);
int pr_error_msg_no(int error);

// Item counts of multi-item properties.
int pr_max_items(unsigned flags, int id, int prop);
int pr_num_items(unsigned flags, int id, int occurrence, int prop);
// The number of items of member (128) of an object; -1 when it has none.
int pr_member_count(int kind, void *object);

// Hooks the item counts and geometry setters consult: the database interface's (installed by
// the database manager) and the extension chain, whose head is the web hook. Each answers
// -1 for requests it does not handle. Installing answers the previous hook.
typedef int (*PropItemHook)(int request, PropRequest *data);
PropItemHook pr_set_dbi_hook(PropItemHook hook);
PropItemHook pr_set_ext_hook(PropItemHook hook);
PropItemHook pr_get_ext_hook(void);
// Calls the extension chain; -1 when empty.
int pr_call_ext_hook(int request, PropRequest *data);
enum {
    PR_HOOK_KEY = 2, // a key the window sizer does not handle itself (the request's ival)
    PR_HOOK_MAX_ITEMS = 25,
    PR_HOOK_NUM_ITEMS_DBI = 26,
    PR_HOOK_GEOMETRY = 30,
    PR_HOOK_NUM_ITEMS = 31,
};
