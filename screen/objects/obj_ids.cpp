// The object-id registry (see obj_ids.h).
//
// Ids are not stored in the objects. Each space keeps a doubly linked list of nodes {id, kind,
// object} and the last id it handed out; new ids count upwards from there, wrap after
// 2147483644 and skip ids still in use, so a freed object's id is handed out again only after
// the counter has come round. A lookup moves the node it finds to the front, which keeps the
// ids that scripts and the presentation interface use over and over near the front.
//
// A node is tied to its object by a free-callback: when the object goes, the callback frees
// the node, so no id ever names freed memory.
#include "screen/objects/obj_ids.h"

#include "screen/objects/open_screens.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_memory.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Must exceed PR_ID_SPACE_MASK, because masked flags index the array directly.
constexpr int kSpaces = 4;
constexpr int kLastOrdinary = PR_MAX_OBJID;

struct Space {
    // Last id handed out, 0 before the first. It moves only when an assignment succeeds.
    int last;
    ObjIdNode *head;
};
Space spaces[kSpaces];

// The application is a static record with a static node that is in no space's list. It therefore
// must never reach unlink or free_node, and lookups return it before they touch a list.
SmObjHead application_record{SM_OBJ_APPLICATION, nullptr, nullptr};
ObjIdNode application_node{nullptr, nullptr, 0, PR_APPLICATION, SM_OBJ_APPLICATION,
                           &application_record, nullptr};

PrLdbScreenLister ldb_lister;
PrLdbActive ldb_active;

// The node must be in the list of the given space: a null prev is taken to mean it is the head,
// and that space's head is then overwritten.
void unlink(int space, ObjIdNode *node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        spaces[space].head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
}

void push_front(int space, ObjIdNode *node)
{
    node->prev = nullptr;
    node->next = spaces[space].head;
    if (node->next)
        node->next->prev = node;
    spaces[space].head = node;
}

// Leaves the order of the list alone. The callers that want the node at the front move it
// themselves.
ObjIdNode *node_with_id(int space, int id)
{
    for (ObjIdNode *node = spaces[space].head; node; node = node->next)
        if (node->id == id)
            return node;
    return nullptr;
}

// The object is being freed: its registration goes with it, only the node is ours to free.
int on_object_freed(int, void *, void *data)
{
    // The space is read back from the node's own flags, since the callback receives nothing else
    // that tells it.
    auto *node = static_cast<ObjIdNode *>(data);
    unlink(node->flags & PR_ID_SPACE_MASK, node);
    sm_ffree(node);
    return 0;
}

// For a node whose object lives on. The callback must be removed before the node is freed, or the
// object's later release would call on_object_freed with a dangling pointer.
void free_node(ObjIdNode *node)
{
    unlink(node->flags & PR_ID_SPACE_MASK, node);
    obj_remove_callback(node->registration);
    sm_ffree(node);
}

// The element flag is part of the key, so one widget can hold two ids in a space, one for itself
// and one for its elements.
ObjIdNode *pr_id_find(int flags, int kind, void *object)
{
    if (kind == SM_OBJ_APPLICATION)
        return &application_node;
    int space = flags & PR_ID_SPACE_MASK;
    for (ObjIdNode *node = spaces[space].head; node; node = node->next)
        if (node->object == object && node->kind == kind &&
            (node->flags & PR_ID_ELEMENT) == (flags & PR_ID_ELEMENT)) {
            // A node without prev is already at the front, so relinking is skipped.
            if (node->prev) {
                unlink(space, node);
                push_front(space, node);
            }
            return node;
        }
    return nullptr;
}

// Asking again for the same object, kind and element flag returns the id it already has. Any
// failure leaves the space's counter and list as they were.
int pr_id_assign(int flags, int kind, void *object)
{
    // Other flag bits are dropped here so that they are neither stored in the node nor compared
    // later.
    flags &= PR_ID_SPACE_MASK | PR_ID_ELEMENT;
    int space = flags & PR_ID_SPACE_MASK;
    if (ObjIdNode *node = pr_id_find(flags, kind, object))
        return node->id;
    int last = spaces[space].last;
    int candidate = last;
    for (;;) {
        // Wrap to 0 before the increment, so that 0 is never handed out. With last at 7 and id 8
        // in use, the loop settles on 9; with last at the maximum, it tries 1 next.
        if (candidate == kLastOrdinary || candidate < 0)
            candidate = 0;
        candidate++;
        // Back at the starting id after a full round, so the search gives up.
        if (candidate == last)
            return PR_E_OBJECT;
        if (!node_with_id(space, candidate))
            break;
    }
    auto *node = static_cast<ObjIdNode *>(sm_alloc_or_msg(sizeof(ObjIdNode)));
    if (!node)
        return PR_E_OBJECT;
    *node = ObjIdNode{};
    // The callback is registered before the node is linked. If that fails, the node can simply be
    // freed, with no list to repair.
    node->registration = obj_add_callback(object, on_object_freed, node);
    if (!node->registration) {
        sm_ffree(node);
        return PR_E_OBJECT;
    }
    spaces[space].last = candidate;
    node->flags = static_cast<std::uint16_t>(flags);
    node->kind = static_cast<std::uint16_t>(kind);
    node->object = object;
    node->id = candidate;
    push_front(space, node);
    return candidate;
}

// These two ids stand for whichever screen is current at the time of the call, so they are
// resolved anew on each use and have no node of their own.
bool is_current_screen_id(int id) { return id == PR_CURSCREEN || id == PR_CURSCREEN_OR_LDB; }

// Compares screen names as file names, so a name without its extension finds a screen opened
// with it.
bool same_screen_name(const char *a, const char *b)
{
    if (!a || !b)
        return false;
    // Both results are allocated and are released here, after the comparison has been stored. A
    // name that could not be built counts as different.
    char *left = fname_make(a, nullptr, "", FN_STRIP_EXT);
    char *right = fname_make(b, nullptr, "", FN_STRIP_EXT);
    bool same = left && right && std::strcmp(left, right) == 0;
    sm_ffree(left);
    sm_ffree(right);
    return same;
}

SmScreen *ldb_screen(int index) { return ldb_lister ? ldb_lister(index) : nullptr; }

// The step limit ends the walk even if the below links should form a loop.
SmScreen *bottom_window()
{
    SmScreen *screen = sm_top_window;
    for (int guard = 0; screen && screen->below && guard < 100000; guard++)
        screen = screen->below;
    return screen;
}

} // namespace

// A null object gives 0, while a refused or failed registration gives PR_E_OBJECT, so callers can
// tell the two apart.
int pr_make_id(int flags, int kind, void *object)
{
    if (!object)
        return 0;
    // Only widgets have a run of elements to name.
    if ((flags & PR_ID_ELEMENT) && kind != SM_OBJ_WIDGET)
        return PR_E_OBJECT;
    return pr_id_assign(flags, kind, object);
}

// The kind is cut to 16 bits, the width a node stores, so that later searches compare equal.
int pr_obj_id(int flags, void *object)
{
    return object ? pr_make_id(flags, obj_kind(object) & 0xffff, object) : 0;
}

// Not a pure read: it reorders the list, and a current-screen id registers that screen if it has
// no id in this space yet.
ObjIdNode *pr_id_lookup(int space, int id)
{
    space &= PR_ID_SPACE_MASK;
    if (id == PR_APPLICATION)
        return &application_node;
    if (is_current_screen_id(id)) {
        if (!sm_cur_screen)
            return nullptr;
        id = pr_make_id(space, SM_OBJ_SCREEN, sm_cur_screen);
        if (id <= 0)
            return nullptr;
    }
    if (id <= 0)
        return nullptr;
    ObjIdNode *node = node_with_id(space, id);
    if (node && node->prev) {
        unlink(space, node);
        push_front(space, node);
    }
    return node;
}

void *pr_id_to_obj(int flags, int id)
{
    ObjIdNode *node = pr_id_lookup(flags & PR_ID_SPACE_MASK, id);
    return node ? node->object : nullptr;
}

// Ends the registration but leaves the object alone. Ids of zero or less and the reserved ones
// from PR_CURSCREEN_OR_LDB upwards are ignored.
void pr_id_release(int space, int id)
{
    if (id <= 0 || id >= PR_CURSCREEN_OR_LDB)
        return;
    if (ObjIdNode *node = node_with_id(space & PR_ID_SPACE_MASK, id))
        free_node(node);
}

void pr_id_forget_object(void *object)
{
    if (!object)
        return;
    for (int space = 0; space < 3; space++)
        for (ObjIdNode *node = spaces[space].head; node;) {
            // Read the successor first, as free_node releases the node that holds the link.
            ObjIdNode *next = node->next;
            if (node->object == object)
                free_node(node);
            node = next;
        }
}

// Gives the id of the same object in another space or element form, registering it there if
// needed.
int pr_id_convert(int flags, int source_flags, int id)
{
    ObjIdNode *node = pr_id_lookup(source_flags & PR_ID_SPACE_MASK, id);
    if (!node)
        return PR_E_OBJECT;
    int target = flags & (PR_ID_SPACE_MASK | PR_ID_ELEMENT);
    // An element id stays an element id when neither side mentions the flag. A caller gets the
    // whole widget's id by setting PR_ID_ELEMENT in source_flags and leaving it out of flags.
    if ((node->flags & PR_ID_ELEMENT) && !((flags | source_flags) & PR_ID_ELEMENT))
        target |= PR_ID_ELEMENT;
    if (node == &application_node)
        return PR_APPLICATION;
    // Nothing changes, so the id in hand is the answer.
    if (target == (node->flags & (PR_ID_SPACE_MASK | PR_ID_ELEMENT)))
        return node->id;
    return pr_make_id(target, node->kind, node->object);
}

int pr_app_id(void) { return PR_APPLICATION; }

void *pr_app_object(void) { return &application_record; }

// Zero and the current-screen ids give the current screen, and negative ids count down from the
// top window: -2 is two below it. A positive id must be registered as a screen, otherwise the
// result is null.
SmScreen *pr_screen_of_id(int flags, int id)
{
    if (id == 0 || is_current_screen_id(id))
        return sm_cur_screen;
    if (id < 0) {
        SmScreen *screen = sm_top_window;
        for (int step = 0; screen && step < -static_cast<long>(id); step++)
            screen = screen->below;
        return screen;
    }
    ObjIdNode *node = pr_id_lookup(flags, id);
    return node && node->kind == SM_OBJ_SCREEN ? static_cast<SmScreen *>(node->object) : nullptr;
}

// Unlike pr_screen_of_id, every id of zero or less means the current screen here. The application
// has no screen and gives null.
SmScreen *pr_obj_screen(int flags, int id)
{
    if (id <= 0 || is_current_screen_id(id))
        return sm_cur_screen;
    ObjIdNode *node = pr_id_lookup(flags, id);
    if (!node || node == &application_node)
        return nullptr;
    // Relies on each registered object beginning with an SmObjHead.
    return static_cast<SmObjHead *>(node->object)->owner;
}

int pr_obj_screen_id(int flags, int id)
{
    SmScreen *screen = pr_obj_screen(flags, id);
    return screen ? pr_make_id(flags & PR_ID_SPACE_MASK, SM_OBJ_SCREEN, screen) : PR_E_OBJECT;
}

// Builds a name in the form screen!object. An unnamed widget on field 12 of a screen "orders"
// reads "orders!#12", or just "#12" when that screen is current. Unnamed objects of other kinds
// give null.
const char *pr_obj_name(int flags, int id)
{
    ObjIdNode *node = pr_id_lookup(flags, id);
    if (!node)
        return nullptr;
    if (node == &application_node)
        return "*";
    int kind = node->kind;
    const char *name = obj_name(node->object);
    char own[SM_SCRATCH_SIZE];
    if (name && *name) {
        std::snprintf(own, sizeof own, "%s", name);
    } else if (kind == SM_OBJ_WIDGET || kind == SM_OBJ_WIDGET_LIKE) {
        auto *widget = static_cast<SmWidget *>(node->object);
        // Without a first element there is no field number to stand in for the name.
        if (!widget->first)
            return nullptr;
        std::snprintf(own, sizeof own, "#%d", widget->first->field_no);
    } else {
        return nullptr;
    }
    SmScreen *owner = static_cast<SmObjHead *>(node->object)->owner;
    bool prefixed = kind == SM_OBJ_GROUP || kind == SM_OBJ_WIDGET || kind == SM_OBJ_LABEL ||
                    kind == SM_OBJ_AREA || kind == SM_OBJ_TABLE_VIEW ||
                    kind == SM_OBJ_WIDGET_LIKE;
    std::string text = own;
    // The prefix is needed only where the bare name would be looked up on the wrong screen, hence
    // the test against the current one.
    if (prefixed && owner && owner != sm_cur_screen && owner->name && *owner->name)
        text = std::string(owner->name) + "!" + own;
    // Cut to a scratch buffer, as every inquiry text is.
    char *result = sm_scratch_buf();
    std::size_t length = text.size() < SM_SCRATCH_SIZE - 1 ? text.size() : SM_SCRATCH_SIZE - 1;
    std::memcpy(result, text.data(), length);
    result[length] = '\0';
    return result;
}

// Stops at the first non-zero answer and returns it. The successor is read before the call, so the
// function may release the node it is given, but must not release the next one.
int pr_registry_walk(int space, PrRegistryFn function, void *data)
{
    if (!function)
        return 0;
    for (ObjIdNode *node = spaces[space & PR_ID_SPACE_MASK].head; node;) {
        ObjIdNode *next = node->next;
        if (int answer = function(node->kind, node, data))
            return answer;
        node = next;
    }
    return 0;
}

// The same flags select the space in which screen_id is read and the space of the resulting id.
int pr_widget_id_by_num(int flags, int screen_id, int n)
{
    SmScreen *screen = pr_screen_of_id(flags, screen_id);
    SmWidget *widget = screen_widget_of_field(screen, n);
    return widget ? pr_make_id(flags, SM_OBJ_WIDGET, widget) : PR_E_OBJECT;
}

// The name "@current" means the widget of the screen's current element. Other names are searched
// on the screen itself first, and only PR_CURSCREEN_OR_LDB widens the search.
int pr_widget_id_by_name(int flags, int screen_id, const char *name)
{
    SmScreen *screen = pr_screen_of_id(flags, screen_id);
    if (!screen || !name)
        return PR_E_OBJECT;
    void *object = nullptr;
    if (std::strcmp(name, "@current") == 0) {
        if (!screen->current_element)
            return PR_E_OBJECT;
        object = screen->current_element->widget;
    } else {
        object = screen_find_object(name, screen);
        if (!object && screen_id == PR_CURSCREEN_OR_LDB) {
            // The LDB screens are tried in the lister's order until one has the object. Those
            // without SCR_LDB_ACTIVE are skipped, and a null from the lister ends the list.
            if (ldb_active && ldb_active())
                for (int i = 0; !object; i++) {
                    SmScreen *ldb = ldb_screen(i);
                    if (!ldb)
                        break;
                    if (ldb->flags & SCR_LDB_ACTIVE)
                        object = screen_find_object(name, ldb);
                }
            // A name holding ! or # may carry its own screen or field number, so it goes to the
            // general name parser last.
            if (!object && (std::strchr(name, '!') || std::strchr(name, '#')))
                return pr_obj_id_by_name(flags, name);
        }
    }
    if (!object)
        return PR_E_OBJECT;
    // The search can also find groups, areas or labels, which have no elements to give an id to.
    if ((flags & PR_ID_ELEMENT) && obj_kind(object) != SM_OBJ_WIDGET)
        return PR_E_OBJECT;
    return pr_obj_id(flags, object);
}

// Instance counts matching windows from the top down: 2 is the second match, and anything below 1
// is taken as 1.
int pr_screen_id_by_name(int flags, const char *name, int instance)
{
    if (!name)
        return PR_E_OBJECT;
    if (std::strcmp(name, "@current") == 0)
        return sm_cur_screen ? pr_make_id(flags & PR_ID_SPACE_MASK, SM_OBJ_SCREEN, sm_cur_screen)
                             : PR_E_OBJECT;
    int wanted = instance < 1 ? 1 : instance;
    int seen = 0;
    for (SmScreen *screen = sm_top_window; screen; screen = screen->below)
        if (same_screen_name(screen->name, name) && ++seen == wanted)
            return pr_make_id(flags & PR_ID_SPACE_MASK, SM_OBJ_SCREEN, screen);
    return PR_E_OBJECT;
}

// Positive numbers count up from the base form, or from the bottom window if there is none: 1 is
// that screen and 3 is two above it. Zero is the top window and -1 the one below it.
int pr_screen_id_by_num(int flags, int n)
{
    SmScreen *screen = nullptr;
    if (is_current_screen_id(n)) {
        screen = sm_cur_screen;
    } else if (n <= 0) {
        screen = sm_top_window;
        for (int step = 0; screen && step < -static_cast<long>(n); step++)
            screen = screen->below;
    } else {
        screen = sm_base_form ? sm_base_form : bottom_window();
        for (int step = 1; screen && step < n; step++)
            screen = screen->above;
    }
    return screen ? pr_make_id(flags & PR_ID_SPACE_MASK, SM_OBJ_SCREEN, screen) : PR_E_OBJECT;
}

// The lister must number its screens without gaps, because the first null ends the search. With no
// lister installed that happens at index 0.
int pr_ldb_screen_id_by_name(int flags, const char *name)
{
    if (!name || !*name)
        return PR_E_OBJECT;
    for (int i = 0;; i++) {
        SmScreen *screen = ldb_screen(i);
        if (!screen)
            return PR_E_OBJECT;
        if (same_screen_name(screen->name, name))
            return pr_make_id(flags & PR_ID_SPACE_MASK, SM_OBJ_SCREEN, screen);
    }
}

// Returns the lister it replaces so that a caller can put it back. Null uninstalls it.
PrLdbScreenLister pr_set_ldb_screens(PrLdbScreenLister lister)
{
    PrLdbScreenLister previous = ldb_lister;
    ldb_lister = lister;
    return previous;
}

PrLdbActive pr_set_ldb_active(PrLdbActive active)
{
    PrLdbActive previous = ldb_active;
    ldb_active = active;
    return previous;
}

int pr_id_last(int space) { return spaces[space & PR_ID_SPACE_MASK].last; }

// A value out of range restarts the count at 0, making 1 the next id tried. The value may point
// into ids already in use, since pr_id_assign skips those.
void pr_id_set_last(int space, int last)
{
    spaces[space & PR_ID_SPACE_MASK].last = last < 0 || last > kLastOrdinary ? 0 : last;
}

void pr_id_reset(void)
{
    for (int space = 0; space < kSpaces; space++) {
        // free_node unlinks the head each time, so the loop ends when the list is empty. It also
        // removes the callbacks, so objects that outlive the reset do not refer to freed nodes.
        while (ObjIdNode *node = spaces[space].head)
            free_node(node);
        spaces[space].last = 0;
    }
}

extern "C" {

// The calls from here on pass no space bits and so work in space 0.
int sm_prop_id(const char *text) { return pr_obj_id_by_name(0, text); }

int sm_prop_id_app(void) { return PR_APPLICATION; }

int sm_prop_id_screen(const char *name, int instance)
{
    return pr_screen_id_by_name(0, name, instance);
}

int sm_prop_id_screen_num(int n) { return pr_screen_id_by_num(0, n); }

int sm_prop_id_widget(int screen, const char *name)
{
    return pr_widget_id_by_name(0, screen, name);
}

int sm_prop_id_widget_num(int screen, int n) { return pr_widget_id_by_num(0, screen, n); }

// Gives an id separate from the one sm_prop_id_widget returns for the same widget, and fails for
// objects that are not widgets.
int sm_prop_id_element(int screen, const char *name)
{
    return pr_widget_id_by_name(PR_ID_ELEMENT, screen, name);
}

int sm_prop_id_element_num(int screen, int n)
{
    return pr_widget_id_by_num(PR_ID_ELEMENT, screen, n);
}

} // extern "C"
