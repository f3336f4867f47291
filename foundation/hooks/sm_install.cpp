// Installation of single hooks and function lists.
//
// Hook types 1-14 and 100-106 each own one slot holding null or a private copy of the
// installed entry (types 10 and 11 have no slot). List types 15-30 each own an array made by
// this module: the real entries, then one terminator entry. Invariants that keep the lists
// safe:
//   - an array is replaced only after its successor is complete; when memory runs out the old
//     array stays as it was, so a failed merge never loses installed functions;
//   - the terminator's options byte is set on every merge, so the lookup re-sorts lazily;
//   - installers' tables are copied and never referenced afterwards (names stay theirs).
// Nothing here frees hooks or lists at shut-down: they live as long as the process.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/hooks/hooks_internal.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

constexpr int kHookSlots = 22; // slot 0 unused; 1-14 for types 1-14, 15-21 for 100-106
constexpr int kListCount = SM_LIST_LAST - SM_LIST_FIRST + 1;

FuncEntry *hook_slots[kHookSlots];
FuncList lists[kListCount];
FuncEntry previous_entry; // the "previous entry" answer; each call overwrites it

SmKeyFilterNotify keyfilter_notify;
SmTimerTableNotify timer_notify;
SmMouseNotify mouse_notify;
SmInstallForgetNotify forget_notify;

int allocation_failure_countdown;

// Counts the changes of the lists (and the hands-out of an array an installer may change).
std::uint64_t list_generation = 1;

using ScrollDriver = int (*)(void *request, int operation);

// Slot of a single hook type; -1 for types without one (10, 11) and for non-hook types.
int hook_slot(int type)
{
    if (type >= 1 && type <= 14)
        return (type == 10 || type == 11) ? -1 : type;
    if (type >= 100 && type <= 106)
        return type - 85;
    return -1;
}

bool is_hook_type(int type)
{
    return (type >= 1 && type <= 14) || (type >= 100 && type <= 106);
}

// The message text is outside input (message files): only its first "%s" takes the name and
// "%%" becomes "%"; any other "%" sequence is kept as text, never used as a printf format.
void show_with_name(int message, const char *name)
{
    const char *format = sm_msg_get(message);
    std::string text;
    bool name_used = false;
    for (const char *p = format; *p; p++) {
        if (p[0] == '%' && p[1] == 's' && !name_used) {
            text += name ? name : "";
            name_used = true;
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            text += '%';
            p++;
        } else {
            text += *p;
        }
    }
    sm_qui_msg(text.c_str());
}

// A scroll driver that refuses its initialisation call keeps its place but loses its function,
// so later calls through the entry find no function instead of a driver that is not ready.
void initialise_scroll_driver(FuncEntry &entry, int failure_message)
{
    if (!entry.function)
        return;
    auto driver = reinterpret_cast<ScrollDriver>(entry.function);
    if (driver(nullptr, 0) == 0) {
        show_with_name(failure_message, entry.name);
        entry.function = nullptr;
    }
}

void copy_with_mask(FuncEntry &to, const FuncEntry &from, int type)
{
    to = from;
    if (type != SM_LIST_TIMER)
        to.argument_mask = hooks_argument_mask(from.name);
}

FuncEntry *install_hook(int type, const FuncEntry *entry, int *count)
{
    int slot = hook_slot(type);
    if (slot < 0)
        return nullptr;
    FuncEntry *&current = hook_slots[slot];
    bool had_hook = current != nullptr;

    bool query = count && *count == -1;
    bool remove = !query && ((count && *count == 0) || !entry || (!entry->name && !entry->function));
    if (query) {
        if (count)
            *count = had_hook ? 1 : 0;
        if (!had_hook)
            return nullptr;
        previous_entry = *current;
        return &previous_entry;
    }

    FuncEntry *copy = nullptr;
    if (!remove) {
        copy = static_cast<FuncEntry *>(hooks_alloc(sizeof(FuncEntry), false));
        if (!copy) {
            if (count)
                *count = -1;
            return nullptr;
        }
        copy_with_mask(*copy, *entry, type);
    }

    FuncEntry *result = nullptr;
    if (had_hook) {
        previous_entry = *current;
        result = &previous_entry;
        sm_ffree(current);
    }
    current = copy;
    if (count)
        *count = had_hook ? 1 : 0;

    if ((type == SM_HOOK_PLAYBACK || type == SM_HOOK_RECORD || type == SM_HOOK_PLAYBACK_AVAIL) &&
        keyfilter_notify)
        keyfilter_notify(-1);
    if (copy && (type == SM_HOOK_SCROLL_DEFAULT || type == SM_HOOK_SCROLL_SECOND))
        initialise_scroll_driver(*copy, SM_INSTDEFSCRL);
    return result;
}

// Builds the merged array aside and swaps it in only when complete. Returns false, with the
// list unchanged, when memory runs out or the sizes cannot be represented.
bool sm_install_merge(FuncList &list, int type, const FuncEntry *entries, int count)
{
    // With nothing new, the installer is clearing its placeholders: entries with options 0 go.
    int kept = 0;
    for (int i = 0; i < list.count; i++)
        if (count != 0 || list.entries[i].options != 0)
            kept++;
    if (count > INT_MAX - kept)
        return false;
    std::size_t total = static_cast<std::size_t>(kept) + static_cast<std::size_t>(count) + 1;
    if (total > SIZE_MAX / sizeof(FuncEntry))
        return false;
    auto *merged = static_cast<FuncEntry *>(hooks_alloc(total * sizeof(FuncEntry), false));
    if (!merged)
        return false;

    int n = 0;
    for (int i = 0; i < list.count; i++)
        if (count != 0 || list.entries[i].options != 0)
            merged[n++] = list.entries[i];
    for (int i = 0; i < count; i++)
        copy_with_mask(merged[n++], entries[i], type);
    merged[n] = FuncEntry{};
    merged[n].options = 1; // unsorted: the lookup sorts before its next search

    sm_ffree(list.entries);
    list.entries = merged;
    list.count = n;
    return true;
}

void list_follow_up(int type, FuncList &list)
{
    switch (type) {
    case SM_LIST_SCROLL:
        for (int i = 0; i < list.count; i++)
            initialise_scroll_driver(list.entries[i], SM_INSTSCROLL);
        break;
    case SM_LIST_TIMER:
        if (timer_notify)
            timer_notify(list.entries, list.count);
        break;
    case SM_LIST_MOUSE:
        if (mouse_notify)
            mouse_notify(0, nullptr);
        break;
    default:
        break;
    }
}

FuncEntry *install_list(int type, const FuncEntry *entries, int *count)
{
    list_generation++;
    FuncList &list = lists[type - SM_LIST_FIRST];
    int wanted = count ? *count : 0;
    FuncEntry *result = list.entries;
    if (wanted != -1) {
        bool valid = wanted >= 0 && (wanted == 0 || entries);
        if (!valid || !sm_install_merge(list, type, entries, wanted)) {
            if (count)
                *count = -1;
            list_follow_up(type, list);
            return nullptr;
        }
        result = list.entries;
    }
    if (count)
        *count = list.count;
    list_follow_up(type, list);
    return result;
}

} // namespace

FuncList *hooks_list(int type)
{
    if (type < SM_LIST_FIRST || type > SM_LIST_LAST)
        return nullptr;
    return &lists[type - SM_LIST_FIRST];
}

std::uint64_t hooks_list_generation() { return list_generation; }

FuncList hooks_list_take(int type)
{
    FuncList *list = hooks_list(type);
    if (!list)
        return FuncList{nullptr, 0};
    FuncList taken = *list;
    *list = FuncList{nullptr, 0};
    list_generation++;
    list_follow_up(type, *list);
    return taken;
}

void hooks_list_put(int type, FuncList put)
{
    FuncList *list = hooks_list(type);
    if (!list) {
        sm_ffree(put.entries);
        return;
    }
    sm_ffree(list->entries);
    *list = put;
    list_generation++;
    list_follow_up(type, *list);
}

unsigned char hooks_argument_mask(const char *prototype)
{
    const char *p = prototype ? std::strchr(prototype, '(') : nullptr;
    if (!p)
        return SM_ARGMASK_NONE;
    p = sm_skip_space(p + 1);
    unsigned mask = 0;
    int arguments = 0;
    if (*p != ')') {
        for (;;) {
            if (arguments == 6)
                return SM_ARGMASK_BAD;
            if (*p == 's' || *p == 'c')
                mask |= 1u << arguments;
            else if (*p != 'i')
                return SM_ARGMASK_BAD;
            arguments++;
            p = sm_skip_space(p + 1);
            if (*p == ')')
                break;
            if (*p != ',')
                return SM_ARGMASK_BAD;
            p = sm_skip_space(p + 1);
        }
    }
    return static_cast<unsigned char>(mask | (1u << arguments));
}

SmKeyFilterNotify sm_install_keyfilter_notify(SmKeyFilterNotify notify)
{
    SmKeyFilterNotify previous = keyfilter_notify;
    keyfilter_notify = notify;
    return previous;
}

SmTimerTableNotify sm_install_timer_notify(SmTimerTableNotify notify)
{
    SmTimerTableNotify previous = timer_notify;
    timer_notify = notify;
    return previous;
}

SmMouseNotify sm_install_mouse_notify(SmMouseNotify notify)
{
    SmMouseNotify previous = mouse_notify;
    mouse_notify = notify;
    return previous;
}

SmMouseNotify sm_mouse_notify_installed() { return mouse_notify; }

SmInstallForgetNotify sm_install_forget_notify(SmInstallForgetNotify notify)
{
    SmInstallForgetNotify previous = forget_notify;
    forget_notify = notify;
    return previous;
}

void *hooks_alloc(std::size_t size, bool report)
{
    if (allocation_failure_countdown > 0 && --allocation_failure_countdown == 0) {
        if (report)
            sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    return report ? sm_alloc_or_msg(size) : sm_fmalloc(size);
}

void hooks_fail_allocation(int nth)
{
    allocation_failure_countdown = nth > 0 ? nth : 0;
}

void sm_install_forget_all()
{
    for (FuncEntry *&slot : hook_slots) {
        sm_ffree(slot);
        slot = nullptr;
    }
    for (FuncList &list : lists) {
        sm_ffree(list.entries);
        list = FuncList{};
    }
    list_generation++;
    if (forget_notify)
        forget_notify();
    // The follow-ups hear of it as of any change: the key reader's timers point into list 21
    // and its key filtering depends on hooks 7-9, so neither may outlive what was freed here.
    if (timer_notify)
        timer_notify(nullptr, 0);
    if (keyfilter_notify)
        keyfilter_notify(-1);
}

extern "C" {

FuncEntry *sm_install(int type, const FuncEntry *entries, int *count)
{
    if (is_hook_type(type))
        return install_hook(type, entries, count);
    if (type >= SM_LIST_FIRST && type <= SM_LIST_LAST)
        return install_list(type, entries, count);
    // Types 31-99 pass the range check of older installers but nothing serves them; they get
    // no storage rather than storage nobody reads.
    return nullptr;
}

int sm_install_one(int type, SmFunc function)
{
    if (hook_slot(type) < 0)
        return 0; // lists and slot-less types: nothing to install a lone function into
    FuncEntry entry{};
    entry.function = function;
    int count = 1;
    sm_install(type, &entry, &count);
    return count == 0 ? 0 : -1;
}

SmFunc sm_hook_function(int type)
{
    int slot = hook_slot(type);
    if (slot < 0 || !hook_slots[slot])
        return nullptr;
    return hook_slots[slot]->function;
}

SmIntFunc sm_c_function_of(const char *name)
{
    const FuncEntry *entry = hooks_list_find(SM_LIST_PROTO, name);
    if (!entry || entry->language != SM_LANG_C || !entry->function)
        return nullptr;
    if (entry->options & (SM_FN_STRING | SM_FN_DOUBLE))
        return nullptr;
    if (entry->argument_mask != 2) // exactly one int argument
        return nullptr;
    return reinterpret_cast<SmIntFunc>(entry->function);
}

} // extern "C"
