// Finding objects of a screen by name, and making names no object carries yet. Names are the
// objects' edit record 1, compared exactly (case matters).
#include "screen/objects/obj_model.h"

#include "screen/objects/name_length.h"
#include "screen/objects/obj_build.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_splitter.h"

#include <cstdio>
#include <cstring>

namespace {

// An object without a name (null from obj_name) matches nothing. The caller must pass a non-null
// name, as strcmp reads it directly.
bool named(void *object, const char *name)
{
    const char *own = obj_name(object);
    return own && std::strcmp(own, name) == 0;
}

} // namespace

// Search order decides which object wins when two kinds share a name: widgets, groups, table
// views, areas, labels, sync groups, then the two hooks.
void *screen_find_object(const char *name, SmScreen *screen)
{
    if (!name || !*name || !screen)
        return nullptr;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        // A widget is tested at its first element alone, so one with many elements is compared
        // once.
        if (element_is_first(element) && named(element->widget, name))
            return element->widget;
    }
    // Slot 0 is passed over, and slots may be null.
    for (int g = 1; g < screen->group_count; g++)
        if (screen->groups[g] && named(screen->groups[g], name))
            return screen->groups[g];
    if (SmTableView *view = screen_find_table_view(name, screen))
        return view;
    for (SmArea *area = screen->areas; area; area = area->next)
        if (named(area, name))
            return area;
    for (SmLabel *label = screen->labels; label; label = label->next)
        if (named(label, name))
            return label;
    for (SyncGroup *sync = screen_sync_groups(screen); sync; sync = sync->next)
        if (named(sync, name))
            return sync;
    // The hooks answer by writing through the address of found, and their return values are not
    // read.
    void *found = nullptr;
    ObjFindRequest request{screen, name, &found};
    sm_rw_ctrl(RW_OP_FIND, 0, &request, 0);
    if (found)
        return found;
    if (SmSplitterHook hook = sm_splitter_get_hook())
        hook(5, 0, &request);
    return found;
}

bool screen_has_object(const char *name, SmScreen *screen)
{
    return screen_find_object(name, screen) != nullptr;
}

SmTableView *screen_find_table_view(const char *name, SmScreen *screen)
{
    if (!name || !*name || !screen)
        return nullptr;
    for (SmTableView *view = screen_table_views(screen); view; view = view->next)
        if (named(view, name))
            return view;
    return nullptr;
}

// Tries stem1, stem2 and so on. With "box1" and "box2" taken, stem "box" gives "box3". The result
// lies in a scratch buffer. A null screen holds no names, so the first try is returned.
const char *screen_unique_name(SmScreen *screen, const char *stem)
{
    if (!stem)
        stem = "";
    // Room for the stem and any int within one scratch buffer.
    if (std::strlen(stem) > SM_SCRATCH_SIZE - 12)
        return nullptr;
    char *name = sm_scratch_buf();
    for (int n = 1; n > 0; n++) {
        std::snprintf(name, SM_SCRATCH_SIZE, "%s%d", stem, n);
        if (!screen_has_object(name, screen))
            return name;
    }
    return nullptr;
}

// Returns 0 if the name run covers the whole text, else 1. A run of 3 in a text of 5 characters
// leaves rest at the fourth.
int split_name_prefix(const char *text, const char **rest)
{
    if (!text)
        return 0;
    int length = ksl_name_length(text);
    // An overlong run returns before rest is written, so the caller must not read rest on the
    // strength of a 1 alone.
    if (length > 31)
        return 1;
    if (rest)
        *rest = text + length;
    return text[length] != '\0';
}
