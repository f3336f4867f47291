// The presentation globals, the driver slots and the update registry.
//
// The registry keeps, per category, one list of entries in registration order and one list of
// entries deferred by the synchronisation; merging puts the deferred ones first, so that work
// that had to wait is done before work registered meanwhile. An object has at most one entry
// per category.
#include "present/core/pi_globals.h"

#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "present/menus/pi_status.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

PiOptions options;
PiPresentState present_state;
PiCaretState caret_state;
// pi_globals_reset leaves this record alone, so the table pointers and the install id survive a
// reset.
PiMenuState menu_state{nullptr, nullptr, nullptr, -1, 0};
PiAliasTable *font_alias_table;

// The values follow the member order of PiGlobals one for one, without names. A member added to or
// moved in the struct needs the same change here, or later values land in the wrong member.
PiGlobals globals{
    static_cast<std::int32_t>(sizeof(PiGlobals)),
    &pi_input_queue,
    &font_alias_table,
    &pi_key_change_state,
    &options,
    &pi_packet_record,
    &present_state,
    &caret_state,
    nullptr,
    &menu_state,
    nullptr,
    nullptr,
    nullptr,
    0,
    0,
    nullptr,
    nullptr,
    nullptr,
    0,
    nullptr,
};

// A presentation extension record: the chain's type and link words, then the driver object.
struct PiExtHead {
    // Must stay the first member: the accessors below cast a bare record pointer to this type, so
    // the driver object is found by its offset behind the ExtRecord.
    ExtRecord ext;
    void *driver_object;
};

// Categories index the head and tail arrays directly, so 0 to 9 pass and PI_REG_CATEGORIES itself,
// 10, does not.
bool valid_category(int category) { return category >= 0 && category < PI_REG_CATEGORIES; }

} // namespace

PiGlobals *pi_globals() { return &globals; }

extern "C" void pi_set_driver(PiDriverProc driver) { globals.driver = driver; }
extern "C" PiDriverProc pi_get_driver(void) { return globals.driver; }
extern "C" void pi_set_driver_state(void *state) { globals.driver_state = state; }
extern "C" void *pi_get_driver_state(void) { return globals.driver_state; }

int pi_driver_call(int operation, intptr_t argument, void *data)
{
    // A caller cannot tell a missing driver from one that answered 0.
    return globals.driver ? globals.driver(operation, argument, data) : 0;
}

void *pi_ext_drvobj(void *record)
{
    return record ? static_cast<PiExtHead *>(record)->driver_object : nullptr;
}

void pi_ext_set_drvobj(void *record, void *object)
{
    if (record)
        static_cast<PiExtHead *>(record)->driver_object = object;
}

// --- Registry ----------------------------------------------------------------------------

PiRegEntry *pi_reg_first(int category) { return valid_category(category) ? present_state.head[category] : nullptr; }

// Compares object pointers from the head on. Deferred entries are not seen here, which is why
// pi_reg_add and pi_reg_drop_all walk the deferred list themselves.
PiRegEntry *pi_reg_find(void *object, int category)
{
    for (PiRegEntry *entry = pi_reg_first(category); entry; entry = entry->next)
        if (entry->object == object)
            return entry;
    return nullptr;
}

// Registering an object twice is harmless: the existing entry keeps its place and the answer is 0,
// the same as for a new one. An invalid category answers -1, as does a failed allocation.
int pi_reg_add(void *object, int category)
{
    if (!valid_category(category))
        return -1;
    if (pi_reg_find(object, category))
        return 0;
    // One waiting in the deferred list already stands for this registration.
    for (PiRegEntry *entry = present_state.deferred_head[category]; entry; entry = entry->next)
        if (entry->object == object)
            return 0;
    // The code below leaves next and data untouched, and window_id too when no screen is found. It
    // relies on zeroed memory, since the new tail's next must be null for list walks to end.
    auto *entry = static_cast<PiRegEntry *>(sm_zalloc(sizeof(PiRegEntry)));
    if (!entry)
        return -1;
    entry->object = object;
    // Menu holders and callback objects are no forms: they have no screen to note.
    if (object && globals.form_screen && category != PI_REG_MENUS && category != PI_REG_CALLBACK)
        if (SmScreen *screen = globals.form_screen(object))
            entry->window_id = screen->window_id;
    // Appends at the tail. With A and B listed, adding C sets C's previous to B, B's next to C and
    // the tail to C. In an empty category the tail is null, so C becomes the head as well.
    entry->previous = present_state.tail[category];
    if (entry->previous)
        entry->previous->next = entry;
    else
        present_state.head[category] = entry;
    present_state.tail[category] = entry;
    return 0;
}

// Takes over an entry that is already out of the main list. Both links are overwritten, so an
// entry still linked there would cut that list short. Duplicates are not looked for.
void pi_reg_add_deferred(PiRegEntry *entry, int category)
{
    if (!entry || !valid_category(category))
        return;
    entry->next = nullptr;
    entry->previous = present_state.deferred_tail[category];
    if (entry->previous)
        entry->previous->next = entry;
    else
        present_state.deferred_head[category] = entry;
    present_state.deferred_tail[category] = entry;
}

// Mends only the main list's head and tail. An entry at either end of the deferred list must not
// be passed here, as deferred_head and deferred_tail would keep pointing at it.
void pi_reg_remove(PiRegEntry *entry, int category)
{
    if (!entry || !valid_category(category))
        return;
    if (entry->previous)
        entry->previous->next = entry->next;
    else if (present_state.head[category] == entry)
        present_state.head[category] = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    else if (present_state.tail[category] == entry)
        present_state.tail[category] = entry->previous;
    // With both links null, removing the entry again changes nothing. A caller that walks the list
    // has to read next before this call.
    entry->previous = entry->next = nullptr;
}

// The entry must be unlinked first, since its neighbours are not touched. The data of other
// categories, such as a callback's, is left to whoever set it.
void pi_reg_free(PiRegEntry *entry, int category)
{
    if (!entry)
        return;
    if (category == PI_REG_PLACE)
        sm_ffree(entry->data);
    sm_ffree(entry);
}

void pi_reg_drop_all(void *object)
{
    for (int category = 0; category < PI_REG_CATEGORIES; category++) {
        // Searches again after each removal, until no entry of the object is left in the main
        // list.
        while (PiRegEntry *entry = pi_reg_find(object, category)) {
            pi_reg_remove(entry, category);
            pi_reg_free(entry, category);
        }
        // An entry deferred by a synchronisation still in progress must not outlive its object.
        PiRegEntry *entry = present_state.deferred_head[category];
        while (entry) {
            // Read before the entry may be freed below.
            PiRegEntry *next = entry->next;
            if (entry->object == object) {
                // Unlinked by hand because pi_reg_remove knows only the main list's ends.
                if (entry->previous)
                    entry->previous->next = next;
                else
                    present_state.deferred_head[category] = next;
                if (next)
                    next->previous = entry->previous;
                else
                    present_state.deferred_tail[category] = entry->previous;
                pi_reg_free(entry, category);
            }
            entry = next;
        }
    }
}

// Splices each deferred list in front of its main list without allocating. Deferred D1, D2 and
// main M1, M2 become D1, D2, M1, M2, and the deferred list is left empty.
void pi_reg_merge_deferred()
{
    for (int category = 0; category < PI_REG_CATEGORIES; category++) {
        PiRegEntry *first = present_state.deferred_head[category];
        if (!first)
            continue;
        PiRegEntry *last = present_state.deferred_tail[category];
        last->next = present_state.head[category];
        // When the main list has entries its tail stays valid. When it is empty the last deferred
        // entry becomes the tail, or the next pi_reg_add would append to nothing and replace the
        // head.
        if (present_state.head[category])
            present_state.head[category]->previous = last;
        else
            present_state.tail[category] = last;
        present_state.head[category] = first;
        present_state.deferred_head[category] = present_state.deferred_tail[category] = nullptr;
    }
}

PiCurrentText &pi_current_text() { return present_state.current_text; }

void pi_forget_window_text(std::int32_t window_id)
{
    if (window_id && present_state.current_text.window_id == window_id)
        present_state.current_text = PiCurrentText{};
}

void pi_globals_reset()
{
    for (int category = 0; category < PI_REG_CATEGORIES; category++) {
        // Brings deferred entries into the main lists so that the loop below frees them too. The
        // first pass merges every category; later passes find the deferred lists empty.
        pi_reg_merge_deferred();
        while (PiRegEntry *entry = present_state.head[category]) {
            pi_reg_remove(entry, category);
            pi_reg_free(entry, category);
        }
    }
    // Freed before the assignment below overwrites the one pointer to it kept here.
    pi_status_line_free(present_state.status.line);
    present_state = PiPresentState{};
    caret_state = PiCaretState{};
    options = PiOptions{};
    globals.next_form_not_dialog = 0;
    globals.next_form_centred = 0;
    // Entries registered from now on carry window id 0 until a lookup is set again.
    globals.form_screen = nullptr;
}
