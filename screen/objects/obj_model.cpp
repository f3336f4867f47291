// The screen object model: records, the current screen, freeing a whole screen, and the
// free-callbacks that tie other modules' bookkeeping (object ids, listings) to an object's
// life. Walks, geometry and name lookups live in obj_walk.cpp and obj_find.cpp.
#include "screen/objects/obj_model.h"

#include "foundation/files/kw_internal.h"
#include "foundation/options/text_params.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/obj_ids.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_splitter.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

// Makes zeroed object records, takes them apart again and keeps the free-callbacks attached to
// them. A teardown has two stages: obj_release_attachments runs the callbacks and drops card
// membership and ids while the record is whole, then the extension chain and the memory go. The
// order matters because freeing the chain discards a callback list without running it. screen_free
// finishes the first stage for the objects on its lists before it frees any of them. A kind that
// has no size here cannot be made by obj_new.
std::size_t kind_size(int kind)
{
    switch (kind) {
    case SM_OBJ_SCREEN: return sizeof(SmScreen);
    case SM_OBJ_GROUP:
    case SM_OBJ_SYNC_GROUP: return sizeof(SmGroup);
    case SM_OBJ_WIDGET: return sizeof(SmWidget);
    case SM_OBJ_LABEL: return sizeof(SmLabel);
    case SM_OBJ_AREA: return sizeof(SmArea);
    case SM_OBJ_TABLE_VIEW: return sizeof(SmTableView);
    case SM_OBJ_LISTING: return sizeof(ObjListing);
    default: return 0;
    }
}

// Extension 21: the object's callback nodes.
struct CallbackList {
    // Must stay the first member, because the record is cast between ExtRecord and CallbackList.
    ExtRecord ext;
    void *object;
    ObjCallback *first;
};

void free_widget(SmWidget *widget)
{
    // Extensions first: a presentation record takes its elements' windows down through them.
    ext_free_chain(&widget->head.ext);
    // The elements of a widget sit in one array, so the data of each is freed before the array
    // itself.
    for (int i = 0; i < widget->element_count; i++)
        sm_ffree(widget->first[i].data);
    sm_ffree(widget->first);
    sm_ffree(widget->manager_ptrs[1]);
    sm_ffree(widget);
}

void free_label(SmLabel *label)
{
    ext_free_chain(&label->head.ext);
    sm_ffree(label->text);
    sm_ffree(label);
}

void free_area(SmArea *area)
{
    ext_free_chain(&area->head.ext);
    sm_ffree(area);
}

// Every object of a screen is told before any memory goes, so callbacks may still look at
// the screen.
void release_all(SmScreen *screen)
{
    // A widget fills one table slot per element; going by first elements tells it once, however
    // many it has.
    for (int i = 0; i < screen->element_count; i++)
        if (element_is_first(screen->elements[i]))
            obj_release_attachments(screen->elements[i]->widget);
    // Slot 0 holds no group, so the group_count of 1 in a new screen means there is none and the
    // table is not read.
    for (int g = 1; g < screen->group_count; g++)
        if (screen->groups[g])
            obj_release_attachments(screen->groups[g]);
    for (SyncGroup *sync = screen_sync_groups(screen); sync; sync = sync->next)
        obj_release_attachments(sync);
    for (SmTableView *view = screen_table_views(screen); view; view = view->next)
        obj_release_attachments(view);
    for (SmLabel *label = screen->labels; label; label = label->next)
        obj_release_attachments(label);
    for (SmArea *area = screen->areas; area; area = area->next)
        obj_release_attachments(area);
    obj_release_attachments(screen);
}

} // namespace

void *obj_new(int kind, SmScreen *screen)
{
    std::size_t size = kind_size(kind);
    if (!size)
        kw_assert_fail("kind_size(kind) != 0", "obj_model", __LINE__);
    auto *head = static_cast<SmObjHead *>(sm_zalloc(size));
    if (!head)
        return nullptr;
    head->kind = kind;
    // A screen owns itself, so code that reads the owner gets a screen from the screen object too.
    head->owner = kind == SM_OBJ_SCREEN ? reinterpret_cast<SmScreen *>(head) : screen;
    return head;
}

SmScreen *screen_new(const char *name, int rows, int cols)
{
    auto *screen = static_cast<SmScreen *>(obj_new(SM_OBJ_SCREEN, nullptr));
    if (!screen)
        return nullptr;
    // Nothing but the record exists yet, so a failed copy frees just that. A null name is no
    // failure and stays null.
    if (name && !(screen->name = sm_strdup(name))) {
        sm_ffree(screen);
        return nullptr;
    }
    // Sizes are clamped, not refused: 0 becomes 1 and 300 becomes 254, which fits the unsigned
    // char.
    screen->rows = static_cast<unsigned char>(rows < 1 ? 1 : rows > 254 ? 254 : rows);
    screen->cols = static_cast<unsigned char>(cols < 1 ? 1 : cols > 254 ? 254 : cols);
    screen->group_count = 1;
    screen->name_index_count = -1;
    screen->view_first_row = screen->view_first_col = 255;
    screen->view_last_row = screen->view_last_col = 255;
    screen->display_row_offset = screen->display_col_offset = 255;
    return screen;
}

void widget_free_record(SmWidget *widget)
{
    if (!widget)
        return;
    obj_release_attachments(widget);
    free_widget(widget);
}

void label_free_record(SmLabel *label)
{
    if (!label)
        return;
    obj_release_attachments(label);
    free_label(label);
}

void area_free_record(SmArea *area)
{
    if (!area)
        return;
    obj_release_attachments(area);
    free_area(area);
}

void screen_free(SmScreen *screen)
{
    if (!screen)
        return;
    // The splitter module owns the frames the screen's splitter list holds.
    if (SmSplitterHook hook = sm_splitter_get_hook())
        hook(2, 0, screen);
    release_all(screen);
    // Freeing a widget frees the elements its other table slots point at: those slots are
    // cleared first, so only first elements remain to be read.
    for (int i = 0; i < screen->element_count; i++)
        if (!element_is_first(screen->elements[i]))
            screen->elements[i] = nullptr;
    for (int i = 0; i < screen->element_count; i++)
        if (screen->elements[i])
            free_widget(screen->elements[i]->widget);
    for (int g = 1; g < screen->group_count; g++)
        if (screen->groups[g]) {
            ext_free_chain(&screen->groups[g]->head.ext);
            sm_ffree(screen->groups[g]);
        }
    for (SyncGroup *sync = screen_sync_groups(screen); sync;) {
        // The successor is read before the record is freed, as the link lies inside it.
        SyncGroup *next = sync->next;
        ext_free_chain(&sync->head.ext);
        sm_ffree(sync);
        sync = next;
    }
    for (SmTableView *view = screen_table_views(screen); view;) {
        SmTableView *next = view->next;
        ext_free_chain(&view->head.ext);
        sm_ffree(view);
        view = next;
    }
    while (SmLabel *label = screen->labels) {
        screen->labels = label->next;
        free_label(label);
    }
    while (SmArea *area = screen->areas) {
        screen->areas = area->next;
        free_area(area);
    }
    ext_free_chain(&screen->head.ext);
    sm_ffree(screen->elements);
    sm_ffree(screen->groups);
    screen_drop_name_index(screen); // a lookup cached for this screen goes with it
    // The control-string table is the control-string hook's when one is installed.
    if (ScreenRecordHook hook = screen_read_hook_get(SCREEN_HOOK_CTRLSTR))
        hook(5, screen, nullptr, nullptr);
    else
        screen_ctrl_strings_free(screen);
    sm_pset_screen_release(screen);
    sm_ffree(screen->name);
    // A freed screen must never stay reachable from the window stack.
    if (sm_cur_screen == screen)
        sm_cur_screen = nullptr;
    if (sm_top_window == screen)
        sm_top_window = nullptr;
    if (sm_base_form == screen)
        sm_base_form = nullptr;
    sm_ffree(screen);
}

SmScreen *screen_set_current(SmScreen *screen)
{
    SmScreen *previous = sm_cur_screen;
    sm_cur_screen = screen;
    return previous;
}

ExtRecord **obj_screen_chain(void *object)
{
    SmScreen *owner = obj_head(object)->owner;
    return owner ? &owner->head.ext : nullptr;
}

int widget_data_length(const SmWidget *widget)
{
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
    // A shift length of 0 counts as not shifting: a widget of length 10 gives 40 with shift length
    // 40, but 10 with shift length 0.
    return shift && shift->shift_length ? shift->shift_length : widget->length;
}

SmWidget *screen_widget_of_field(SmScreen *screen, int field_no)
{
    // Field numbers start at 1, so field 1 is slot 0. Any element of an array leads to its widget,
    // not just the first one.
    if (!screen || field_no < 1 || field_no > screen->element_count)
        return nullptr;
    SmElement *element = screen->elements[field_no - 1];
    return element ? element->widget : nullptr;
}

const char *obj_name(void *object)
{
    if (!object)
        return nullptr;
    return edit_text_raw(obj_head(object)->ext, 1);
}

ObjCallback *obj_add_callback(void *object, ObjFreeFn function, void *data)
{
    auto *list = reinterpret_cast<CallbackList *>(ext_find(obj_chain(object), EXT_CALLBACKS));
    bool made = false;
    if (!list) {
        list = reinterpret_cast<CallbackList *>(ext_new(EXT_CALLBACKS, sizeof(CallbackList)));
        if (!list)
            return nullptr;
        list->object = object;
        made = true;
    }
    auto *node = static_cast<ObjCallback *>(sm_zalloc(sizeof(ObjCallback)));
    if (!node) {
        if (made)
            sm_ffree(list);
        return nullptr;
    }
    // A new list is attached only once the node exists, so a failed call leaves the object as it
    // was.
    if (made)
        ext_attach(object, &list->ext);
    node->function = function;
    node->data = data;
    // New nodes go to the front, so callbacks run newest first. back holds the address of the
    // pointer that leads to the node, be it list->first or a neighbour's next.
    node->next = list->first;
    node->back = &list->first;
    if (list->first)
        list->first->back = &node->next;
    list->first = node;
    return node;
}

// Unlinks through back, without needing the object or its list; an emptied list stays in the
// chain. The node must still be registered: once its object has been released, the pointer is
// dead.
void obj_remove_callback(ObjCallback *node)
{
    if (!node)
        return;
    *node->back = node->next;
    if (node->next)
        node->next->back = node->back;
    sm_ffree(node);
}

void obj_callbacks_free(ExtRecord *record)
{
    auto *list = reinterpret_cast<CallbackList *>(record);
    while (ObjCallback *node = list->first) {
        list->first = node->next;
        sm_ffree(node);
    }
    sm_ffree(list);
}

void obj_release_attachments(void *object)
{
    if (!object)
        return;
    // The list leaves the chain first, so a callback that adds or removes registrations of
    // this object cannot disturb the walk.
    auto *list = reinterpret_cast<CallbackList *>(ext_detach(object, EXT_CALLBACKS, false));
    if (list) {
        while (ObjCallback *node = list->first) {
            list->first = node->next;
            // The new head's back is put right before the callback runs, so a callback may remove
            // a registration that is still waiting.
            if (list->first)
                list->first->back = &list->first;
            ObjFreeFn function = node->function;
            void *data = node->data;
            // The node is freed before its function is called, which is why both fields are copied
            // out. A callback must therefore not remove its own registration.
            sm_ffree(node);
            if (function)
                function(2, object, data);
        }
        // Registrations added by a callback went into a new list on the object, which is not run
        // here.
        sm_ffree(list);
    }
    // Card membership and ids are dropped after the callbacks, so these can still look them up.
    ext_detach(object, EXT_CARD_MEMBER, true);
    pr_id_forget_object(object);
}

const char *find_closing(const char *text, int open, int close)
{
    if (!text)
        return nullptr;
    // The text starts after an open character, hence depth 1. For a(b)c)d with round brackets the
    // depth goes 2, 1, 0 and the answer points at d. open and close must differ, as an equal pair
    // would only raise the depth.
    int depth = 1;
    for (const char *p = text; *p; p++) {
        char c = *p;
        if (c == '"' || c == '\'' || c == '`') {
            // Brackets inside quotes do not count. Within the quotes a backslash hides the next
            // character, so an escaped quote does not end the run; outside them it has no special
            // meaning.
            const char *q = p + 1;
            while (*q && *q != c) {
                if (*q == '\\' && q[1])
                    q++;
                q++;
            }
            // A quote that is never closed swallows the rest of the text, so the closing character
            // cannot be found.
            if (!*q)
                return nullptr;
            p = q;
            continue;
        }
        if (c == open)
            depth++;
        else if (c == close && --depth == 0)
            return p + 1;
    }
    return nullptr;
}
