// Entry fields: the lookups that field references and the copies use (by name among the
// active entries, and the per-widget binding with its cache), and direct access to entry
// fields by entry name or handle.
#include <cstring>

#include "screen/objects/obj_ids.h"
#include "screen/field/field_text.h"
#include "screen/ldb/ldb.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_ldb.h"

namespace {

// The entries a direct access looks at: the one named (or of the handle), or every entry.
struct EntryChoice {
    SmScreen *only;
    bool all;
    bool missing; // an entry was named but does not exist, or none is loaded
};

EntryChoice by_name(const char *entry)
{
    if (!ldb_first)
        return {nullptr, false, true};
    if (!entry)
        return {nullptr, true, false};
    SmScreen *found = ldb_entry_of_name(entry);
    return {found, false, found == nullptr};
}

EntryChoice by_handle(int handle)
{
    SmScreen *found = ldb_entry_of_handle(handle);
    return {found, false, found == nullptr};
}

// A reference on an entry: by field number (name null) or name, at the occurrence (0: the one
// the field's first element shows).
FieldRef *entry_ref(FieldRef *ref, SmScreen *entry, int field_no, const char *name,
                    int occurrence, int mode)
{
    if (name) {
        field_no = screen_field_by_name(name, entry);
        if (field_no <= 0) {
            // A group named like a field reads and writes its selections.
            int group_no = group_number_by_name(entry, name);
            if (group_no <= 0)
                return nullptr;
            fref_init(ref);
            return fref_of_object(ref, entry->groups[group_no], occurrence, mode, 0);
        }
    }
    return fref_make_on_screen(ref, entry, nullptr, field_no, 0, occurrence, mode);
}

FieldRef *choose_ref(FieldRef *ref, const EntryChoice &choice, int field_no, const char *name,
                     int occurrence, int mode)
{
    if (!choice.all)
        return entry_ref(ref, choice.only, field_no, name, occurrence, mode);
    for (SmScreen *s = ldb_first; s; s = s->below)
        if (FieldRef *made = entry_ref(ref, s, field_no, name, occurrence, mode))
            return made;
    return nullptr;
}

int get(char *buffer, const EntryChoice &choice, int field_no, const char *name, int occurrence)
{
    if (choice.missing)
        return -2;
    FieldRef ref;
    if (!choose_ref(&ref, choice, field_no, name, occurrence, FREF_READ)) {
        if (buffer)
            buffer[0] = '\0';
        return -1;
    }
    int result = fref_get_text(buffer, &ref);
    fref_release(&ref, 0);
    return result;
}

int put(const EntryChoice &choice, int field_no, const char *name, int occurrence,
        const char *text)
{
    if (choice.missing)
        return -2;
    FieldRef ref;
    if (!choose_ref(&ref, choice, field_no, name, occurrence, FREF_WRITE))
        return -1;
    int result = fref_put_text(&ref, text);
    fref_release(&ref, 0);
    return result;
}

SmGroup *entry_group(SmScreen *entry, const char *name)
{
    for (int g = 1; g < entry->group_count; g++) {
        SmGroup *group = entry->groups[g];
        const char *group_name = group && group->head.kind == SM_OBJ_GROUP ? obj_name(group) : nullptr;
        if (group_name && std::strcmp(group_name, name) == 0)
            return group;
    }
    return nullptr;
}

// What a screen widget of that name binds to: per active entry in list order, a field of the
// name, else a group of the name.
void *widget_binding(const char *name)
{
    for (SmScreen *s = ldb_first; s; s = s->below) {
        if (!ldb_is_active(s))
            continue;
        int n = screen_field_by_name(name, s);
        if (n > 0)
            return screen_widget_of_field(s, n);
        if (SmGroup *group = entry_group(s, name))
            return group;
    }
    return nullptr;
}

} // namespace

int ldb_field_lookup(const char *name, SmScreen **entry)
{
    if (!name || !*name)
        return 0;
    if (entry && *entry) {
        if (!ldb_is_active(*entry))
            return 0;
        return screen_field_by_name(name, *entry);
    }
    for (SmScreen *s = ldb_first; s; s = s->below) {
        if (!ldb_is_active(s))
            continue;
        int n = screen_field_by_name(name, s);
        if (n > 0) {
            if (entry)
                *entry = s;
            return n;
        }
    }
    return 0;
}

SmGroup *ldb_group_lookup(const char *name, bool writable)
{
    if (!name || !*name)
        return nullptr;
    for (SmScreen *s = ldb_first; s; s = s->below) {
        if (!ldb_is_active(s) || (writable && (s->flags & SCR_LDB_READ_ONLY)))
            continue;
        if (SmGroup *group = entry_group(s, name))
            return group;
    }
    return nullptr;
}

void *ldb_bound_object(void *object)
{
    if (!object || !ldb_lookup_enabled())
        return nullptr;
    // A group binds like a widget (a field of its name first, then a group) but is looked up
    // afresh every time.
    if (obj_kind(object) == SM_OBJ_GROUP) {
        const char *name = obj_name(object);
        return name ? widget_binding(name) : nullptr;
    }
    if (obj_kind(object) != SM_OBJ_WIDGET)
        return nullptr;
    auto *widget = static_cast<SmWidget *>(object);
    // The cache holds the bound object's id (0: none found) and the change counter.
    if (widget->ldb_binding[1] == ldb_change_count && widget->ldb_binding[1] != 0) {
        int id = widget->ldb_binding[0];
        return id ? pr_id_to_obj(0, id) : nullptr;
    }
    void *found = nullptr;
    if (const char *name = obj_name(widget))
        found = widget_binding(name);
    widget->ldb_binding[0] = found ? pr_obj_id(0, found) : 0;
    widget->ldb_binding[1] = ldb_change_count;
    return found;
}

SmWidget *ldb_object_for(SmWidget *widget)
{
    void *bound = ldb_bound_object(widget);
    return bound && obj_kind(bound) == SM_OBJ_WIDGET ? static_cast<SmWidget *>(bound) : nullptr;
}

FieldRef *ldb_resolve(FieldRef *ref, const char *name, int occurrence, int mode)
{
    if (!ldb_lookup_enabled())
        return nullptr;
    SmScreen *entry = nullptr;
    int n = ldb_field_lookup(name, &entry);
    if (n <= 0) {
        // Fields win over groups; a block group carries the block's flag in its reference.
        SmGroup *group = ldb_group_lookup(name, false);
        if (!group)
            return nullptr;
        fref_init(ref);
        return fref_of_object(ref, group, occurrence, mode, 0);
    }
    return fref_make_on_screen(ref, entry, nullptr, n, 0, occurrence, mode);
}

FieldRef *ldb_resolve_in(FieldRef *ref, SmScreen *entry, const char *name, int occurrence,
                         int mode)
{
    if (!entry)
        return nullptr;
    return entry_ref(ref, entry, 0, name, occurrence, mode);
}

extern "C" {

int sm_n_ldb_fldno(const char *field, const char *entry)
{
    SmScreen *s = ldb_entry_of_name(entry);
    return s && field ? screen_field_by_name(field, s) : 0;
}

int sm_n_ldb_h_fldno(const char *field, int handle)
{
    SmScreen *s = ldb_entry_of_handle(handle);
    return s && field ? screen_field_by_name(field, s) : 0;
}

int sm_ldb_getfield(char *buffer, int field_no, const char *entry)
{
    return get(buffer, by_name(entry), field_no, nullptr, 0);
}
int sm_n_ldb_getfield(char *buffer, const char *field, const char *entry)
{
    return field ? get(buffer, by_name(entry), 0, field, 0) : -1;
}
int sm_o_ldb_getfield(char *buffer, int field_no, int occurrence, const char *entry)
{
    return get(buffer, by_name(entry), field_no, nullptr, occurrence);
}
int sm_i_ldb_getfield(char *buffer, const char *field, int occurrence, const char *entry)
{
    return field ? get(buffer, by_name(entry), 0, field, occurrence) : -1;
}
int sm_ldb_h_getfield(char *buffer, int field_no, int handle)
{
    return get(buffer, by_handle(handle), field_no, nullptr, 0);
}
int sm_n_ldb_h_getfield(char *buffer, const char *field, int handle)
{
    return field ? get(buffer, by_handle(handle), 0, field, 0) : -1;
}
int sm_o_ldb_h_getfield(char *buffer, int field_no, int occurrence, int handle)
{
    return get(buffer, by_handle(handle), field_no, nullptr, occurrence);
}
int sm_i_ldb_h_getfield(char *buffer, const char *field, int occurrence, int handle)
{
    return field ? get(buffer, by_handle(handle), 0, field, occurrence) : -1;
}

int sm_ldb_putfield(int field_no, const char *entry, const char *text)
{
    return put(by_name(entry), field_no, nullptr, 0, text);
}
int sm_n_ldb_putfield(const char *field, const char *entry, const char *text)
{
    return field ? put(by_name(entry), 0, field, 0, text) : -1;
}
int sm_o_ldb_putfield(int field_no, int occurrence, const char *entry, const char *text)
{
    return put(by_name(entry), field_no, nullptr, occurrence, text);
}
int sm_i_ldb_putfield(const char *field, int occurrence, const char *entry, const char *text)
{
    return field ? put(by_name(entry), 0, field, occurrence, text) : -1;
}
int sm_ldb_h_putfield(int field_no, int handle, const char *text)
{
    return put(by_handle(handle), field_no, nullptr, 0, text);
}
int sm_n_ldb_h_putfield(const char *field, int handle, const char *text)
{
    return field ? put(by_handle(handle), 0, field, 0, text) : -1;
}
int sm_o_ldb_h_putfield(int field_no, int occurrence, int handle, const char *text)
{
    return put(by_handle(handle), field_no, nullptr, occurrence, text);
}
int sm_i_ldb_h_putfield(const char *field, int occurrence, int handle, const char *text)
{
    return field ? put(by_handle(handle), 0, field, occurrence, text) : -1;
}

} // extern "C"
