// The runtime's @-variables: named, runtime-wide slots of equal length that scripts and the
// database manager read and write like fields. The nodes form one list sorted by name in
// ascending byte order; each node carries its data in the same allocation after its name.
#include <cstdio>
#include <cstring>

#include "screen/field/field_ref.h"
#include "vnt/sm_memory.h"

namespace {

using AtCallback = int (*)(const char *, int, int, char *, int, int);

// Keeps the @-variables in a sorted list and hands out references that point straight into a
// node's data. Creation replaces a node of the same name, while lookup first makes the built-in
// variables if they are not there yet. A node's callback runs once at creation and again on each
// lookup that reaches it, where a nonzero result refuses the reference. Names are stored without
// the "@" but must be passed with it.
struct AtVar {
    AtVar *next;
    AtCallback callback;
    int callback_value;
    int user_value;
    VarDescriptor descriptor;
    char name[1]; // without "@", NUL-terminated; the data follows
};

AtVar *at_vars = nullptr;
bool builtins_made = false;

// Gives each built-in one occurrence exactly as long as its digits: 32767 gets a slot of 5 bytes,
// and no NUL is copied into it.
int make_builtins()
{
    static const struct {
        const char *name;
        long value;
    } builtins[] = {
        {"@initialized", 0},
        {"@SM_INT_MAX", 2147483647L},
        {"@SM_LONG_MAX", 2147483647L},
        {"@SM_SHORT_MAX", 32767L},
    };
    for (const auto &row : builtins) {
        char text[24];
        int length = std::snprintf(text, sizeof text, "%ld", row.value);
        if (at_var_create_plain(row.name, length, 1) != 0)
            return -1;
        FieldRef ref;
        fref_init(&ref);
        if (!at_var_ref(&ref, row.name, 1))
            return -1;
        std::memcpy(ref.data, text, static_cast<size_t>(length));
    }
    return 0;
}

} // namespace

// Returns -1 for bad arguments and -3 when memory runs out, both before the list is touched. The
// limit of 255 lets the slot length fit the unsigned char it is cast to in at_var_ref.
int at_var_create(const char *name, int slot_length, int max_occurrences, int user_value,
                  AtCallback callback, int callback_value)
{
    if (!name || name[0] != '@' || slot_length < 1 || slot_length > 255 || max_occurrences < 1 ||
        max_occurrences > 255)
        return -1;
    const char *bare = name + 1;
    size_t name_length = std::strlen(bare);
    size_t data_size = static_cast<size_t>(slot_length) * static_cast<size_t>(max_occurrences);
    size_t total = sizeof(AtVar) + name_length + 1 + data_size;
    auto *node = static_cast<AtVar *>(sm_fmalloc(total));
    if (!node)
        return -3;
    // Zeroing makes each occurrence start as NUL bytes.
    std::memset(node, 0, total);
    node->callback = callback;
    node->callback_value = callback_value;
    node->user_value = user_value;
    std::memcpy(node->name, bare, name_length + 1);
    node->descriptor.max_occurrences = max_occurrences;
    node->descriptor.slot_length = slot_length;
    // For "@abc" the bare name takes 4 bytes with its NUL, so the data begins at name + 4.
    node->descriptor.data = node->name + name_length + 1;
    AtVar **link = &at_vars;
    // Stops at the first name not below the new one, which is either its duplicate or the place
    // that keeps the list sorted.
    while (*link && std::strcmp((*link)->name, bare) < 0)
        link = &(*link)->next;
    if (*link && std::strcmp((*link)->name, bare) == 0) {
        AtVar *old = *link;
        *link = old->next;
        sm_ffree(old);
    }
    node->next = *link;
    *link = node;
    if (callback)
        callback(node->name, user_value, callback_value, node->descriptor.data, slot_length,
                 max_occurrences);
    return 0;
}

int at_var_create_plain(const char *name, int slot_length, int max_occurrences)
{
    return at_var_create(name, slot_length, max_occurrences, 0, nullptr, 0);
}

// Occurrences count from 1, and 0 is taken as 1. Returns null for an unknown name, an occurrence
// beyond the maximum or a refusing callback, leaving ref unwritten in those cases.
FieldRef *at_var_ref(FieldRef *ref, const char *name, int occurrence)
{
    if (!name || name[0] != '@' || occurrence < 0)
        return nullptr;
    if (occurrence == 0)
        occurrence = 1;
    if (!builtins_made) {
        // Set before the call because make_builtins itself comes back through at_var_ref and would
        // otherwise recurse without end. On failure it is cleared so that the next lookup tries
        // again.
        builtins_made = true;
        if (make_builtins() != 0) {
            builtins_made = false;
            return nullptr;
        }
    }
    AtVar *node = at_vars;
    while (node && std::strcmp(node->name, name + 1) < 0)
        node = node->next;
    if (!node || std::strcmp(node->name, name + 1) != 0 ||
        occurrence > node->descriptor.max_occurrences)
        return nullptr;
    VarDescriptor &desc = node->descriptor;
    if (node->callback && node->callback(node->name, node->user_value, node->callback_value,
                                         desc.data, desc.slot_length, desc.max_occurrences) != 0)
        return nullptr;
    ref->kind = FREF_VARIABLE;
    ref->occurrence = occurrence;
    // With slots of 10 bytes, occurrence 3 starts at offset 20.
    ref->data = desc.data + (occurrence - 1) * desc.slot_length;
    ref->length = static_cast<unsigned char>(desc.slot_length);
    ref->target = &desc;
    std::memset(ref->attrs, 0, sizeof ref->attrs);
    return ref;
}

// Frees each node together with its data, so references obtained earlier no longer point at valid
// memory. Clearing the flag makes the next lookup build the built-ins anew.
void at_var_reset(void)
{
    while (at_vars) {
        AtVar *next = at_vars->next;
        sm_ffree(at_vars);
        at_vars = next;
    }
    builtins_made = false;
}
