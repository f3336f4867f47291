// Memory-resident screens: the registry of names whose records outlive their windows.
//
// A node owns its kept record only while no window has it open; an open record belongs to its
// window. Every kept record carries a free-callback, so a record freed by any other path (a
// window stack reset) can never be reached through the registry afterwards.
#include "manager/windows/kept_screens.h"

#include "screen/arrays/array_scroll.h"
#include "manager/windows/window_open.h"
#include "screen/objects/open_screens.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_array.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "manager/windows/window_setup.h"
#include "manager/display/sm_display.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_kept.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

#include <cstring>

namespace {

// Lets a closed window's screen record be opened again under its registered name. Registration
// creates a node without a record; closing a window hands its record to the node through
// svscreen_keep_current, and svscreen_open passes it to a window again. Nodes sit in one list, and
// last_found remembers the latest hit. Every change of a node's record goes through keep, which
// moves the free-callback along with it, apart from forget_freed, which runs when the record
// itself is freed.
constexpr int kEditSystemDateTime = 45;

struct KeptNode {
    char *name;
    SmScreen *kept;
    // Set together with kept and dropped with it; the callback's data is this node, so it must be
    // removed before the node is freed.
    ObjCallback *watch;
    KeptNode *next;
};

KeptNode *first_node;
// A shortcut into the list, not a second owner; unregister has to clear it when its node goes.
KeptNode *last_found;

// Registration and lookup both pass through here, so a name given without the default extension
// meets the one stored with it. The caller frees the result.
char *canonical(const char *name)
{
    const char *extension = sm_os_setting(SM_OS_FEXTENSION);
    if (extension && *extension)
        return fname_make(name, nullptr, extension, FN_DEFAULT_EXT);
    return sm_strdup(name);
}

// Null for a null or empty name, an unregistered one, or when the name cannot be built. The node
// stays valid until its name is unregistered.
KeptNode *find(const char *name)
{
    if (!name || !*name)
        return nullptr;
    char *wanted = canonical(name);
    if (!wanted)
        return nullptr;
    KeptNode *found = nullptr;
    if (last_found && sm_name_cmp(last_found->name, wanted) == 0)
        found = last_found;
    for (KeptNode *node = first_node; !found && node; node = node->next)
        if (sm_name_cmp(node->name, wanted) == 0)
            found = node;
    sm_ffree(wanted);
    if (found)
        last_found = found;
    return found;
}

// Runs while the record is being freed, so the watch is only forgotten here, not removed.
int forget_freed(int, void *, void *data)
{
    auto *node = static_cast<KeptNode *>(data);
    node->kept = nullptr;
    node->watch = nullptr;
    return 0;
}

void keep(KeptNode *node, SmScreen *screen)
{
    // Keeping the same record again must not attach a second callback.
    if (node->kept == screen)
        return;
    // The old callback goes before the new record is noted; left in place, a later free of the old
    // record would clear the node's hold on the new one.
    if (node->watch) {
        obj_remove_callback(node->watch);
        node->watch = nullptr;
    }
    node->kept = screen;
    if (screen)
        node->watch = obj_add_callback(screen, forget_freed, node);
}

bool open_in_window(const SmScreen *screen)
{
    for (SmScreen *window = sm_top_window; window; window = window->below)
        if (window == screen)
            return true;
    return false;
}

// Frees a kept record unless a window has it open.
void release(KeptNode *node)
{
    SmScreen *screen = node->kept;
    // The node lets go first, which removes the watch, so screen_free does not call back into a
    // node that unregister is about to free.
    keep(node, nullptr);
    if (screen && !open_in_window(screen))
        screen_free(screen);
}

void unregister(const char *name)
{
    KeptNode *node = find(name);
    if (!node)
        return;
    for (KeptNode **link = &first_node; *link; link = &(*link)->next)
        if (*link == node) {
            *link = node->next;
            break;
        }
    if (last_found == node)
        last_found = nullptr;
    // The node is already out of the list and the shortcut here, so a lookup while the screen is
    // being freed cannot find it. The name argument may be node->name itself and is not read after
    // this.
    release(node);
    sm_ffree(node->name);
    sm_ffree(node);
}

// What an opening from the kept record resets: arrays back at their first occurrence, system
// date-time fields cleared, every occurrence neither modified nor validated.
void reset_for_opening(SmScreen *screen)
{
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element)
            continue;
        element->bits[0] &= static_cast<unsigned char>(~(ATTR0_MDT | ATTR0_VALIDED));
        // Bits are cleared for every element, but the array work below runs once per widget, at
        // its first element.
        if (!element_is_first(element))
            continue;
        SmWidget *widget = element->widget;
        if (widget->scroll) {
            sm_array_save_visible(widget->scroll);
            int last = sm_array_last_used(widget->scroll);
            // Covers the scrolled-out occurrences too, which have no element of their own: with 5
            // in use, 1 to 5 are visited. Only those with a bit set are stored back.
            for (int k = 1; k <= last; k++) {
                FieldRef ref;
                fref_init(&ref);
                if (!fref_of_widget_elem(&ref, widget, k, FREF_WRITE))
                    continue;
                if (!(ref.flags & FREF_MISSING) && (ref.attrs[0] & (ATTR0_MDT | ATTR0_VALIDED))) {
                    ref.attrs[0] &= static_cast<unsigned char>(~(ATTR0_MDT | ATTR0_VALIDED));
                    fref_store(&ref, 0);
                }
                fref_release(&ref, 0);
            }
            sm_array_scroll_on(screen, element->field_no, 1, 0);
        }
        if (edit_find_raw(widget->head.ext, kEditSystemDateTime))
            widget_clear_occurrences(widget, 0);
    }
}

} // namespace

// Answers whether the node has a record to open. Only row -1 also looks through the open windows,
// and then the node takes hold of a record that a window still uses; the test in release keeps
// such a record from being freed under its window.
int svscreen_in_use(const char *name, int row)
{
    KeptNode *node = find(name);
    if (!node)
        return 0;
    if (node->kept)
        return 1;
    if (row != -1)
        return 0;
    // From the base form upwards: a window that has the screen open gives its record.
    SmScreen *bottom = sm_top_window;
    while (bottom && bottom->below)
        bottom = bottom->below;
    for (SmScreen *window = bottom; window; window = window->above)
        if (window->name && find(window->name) == node) {
            keep(node, window);
            return 1;
        }
    return 0;
}

int svscreen_open(const char *name, int row, int column)
{
    KeptNode *node = find(name);
    if (!node || !node->kept)
        return -2;
    SmScreen *screen = node->kept;
    // The window owns the record from now on; the node takes it back at the closing.
    keep(node, nullptr);
    // Without a current screen the given row is replaced by -1.
    int result = sm_window_open_kept(screen, sm_cur_screen && row >= 0 ? row : -1, column);
    if (result != 0)
        return result;
    screen->flags |= SCR_NEWLY_OPENED;
    // A kept record finishes its own opening, with its own reset after it.
    open_params_defer_finish(false);
    screen_open_finish(0);
    // Finishing the opening may leave another screen current, and the reset applies only when this
    // one still is.
    if (sm_cur_screen == screen)
        reset_for_opening(screen);
    return 0;
}

// Has to run while the closing window is still on top of the stack. 1 means the node now holds the
// record, so the record must outlive the window; 0 means it is not kept.
int svscreen_keep_current(void)
{
    SmScreen *screen = sm_top_window;
    if (!screen || !screen->name)
        return 0;
    KeptNode *node = find(screen->name);
    if (!node)
        return 0;
    // The node holds a different record of the same name. If a window has that one open, it stays
    // and the closing one is not kept; otherwise the older record is freed and replaced.
    if (node->kept && node->kept != screen) {
        SmScreen *other = node->kept;
        bool open_elsewhere = false;
        for (SmScreen *window = sm_top_window; window; window = window->below)
            open_elsewhere = open_elsewhere || (window == other && window != screen);
        if (open_elsewhere)
            return 0;
        // Letting go first removes the watch before the record is freed.
        keep(node, nullptr);
        screen_free(other);
    }
    keep(node, screen);
    return 1;
}

// The string belongs to the node and lasts until the name is unregistered.
const char *svscreen_name(const char *name)
{
    KeptNode *node = find(name);
    return node ? node->name : nullptr;
}

void svscreen_reset(void)
{
    // Takes the first node by its own stored name until the list is empty, which relies on a
    // stored name finding its node again.
    while (first_node)
        unregister(first_node->name);
    last_found = nullptr;
}

extern "C" {

int sm_svscreen(const char **names, int count)
{
    int result = 0;
    for (int i = 0; names && i < count; i++) {
        // Null, empty and already registered names are passed over without counting as failures,
        // so a name has one node at most.
        if (!names[i] || !*names[i] || find(names[i]))
            continue;
        auto *node = static_cast<KeptNode *>(sm_zalloc(sizeof(KeptNode)));
        char *name = canonical(names[i]);
        if (!node || !name) {
            // Frees whichever of the two was obtained and goes on with the next name; the result
            // of 1 only tells that at least one name failed.
            sm_ffree(node);
            sm_ffree(name);
            result = 1;
            continue;
        }
        node->name = name;
        node->next = first_node;
        first_node = node;
    }
    return result;
}

int sm_unsvscreen(const char **names, int count)
{
    for (int i = 0; names && i < count; i++)
        unregister(names[i]);
    return 0;
}

int sm_issv(const char *name) { return find(name) ? 1 : 0; }

int sm_unload_screen(const char *name)
{
    unregister(name);
    return 0;
}

int sm_load_screen(const char *name)
{
    if (!name || !*name)
        return -3;
    if (find(name))
        return 0;
    const char *names[1] = {name};
    if (sm_svscreen(names, 1) != 0 || !find(name))
        return -3;
    // With the screen already current, or no presentation installed, registering the name is all
    // that is done.
    if ((sm_cur_screen && sm_cur_screen->name && sm_name_cmp(sm_cur_screen->name, name) == 0) ||
        !pi_control_installed())
        return 0;
    int opened = sm_r_at_cur(name);
    if (opened != 0)
        return opened;
    // The window is opened only to be closed again, which hands its record to the node. The
    // pointer is noted before the closing because the last request names the same screen, and the
    // record outlives the window by being registered.
    SmScreen *screen = sm_cur_screen;
    if (pi_control(PI_CTL_FORM_KEEP_VISIBLE, 1, screen) == 0)
        sm_flush();
    sm_close_window();
    return pi_control(PI_CTL_FORM_KEEP_VISIBLE, 0, screen);
}

int sm_d_form(const void *image) { return sm_d_window(image, -1, -1); }

} // extern "C"
