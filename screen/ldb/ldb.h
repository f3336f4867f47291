// The local data block's internal interface: the entry list and the lookups that field
// references and the copies use.
#pragma once

#include "screen/field/field_ref.h"

// The entry list, newest first, linked through the screens' `below` links (entries are never
// on the window stack).
extern SmScreen *ldb_first;
// Raised whenever an entry is loaded or unloaded, an entry's LDB_ACTIVE state changes, or a
// widget of an entry goes or is renamed; binding caches compare against it.
extern int ldb_change_count;

// A widget was renamed: its own binding is looked up again, and when it lies on an entry every
// binding is (they may have named it).
void ldb_widget_renamed(SmWidget *widget);

// The local-data-block loading flag: an entry's screen is being opened (hidden) just now.
bool ldb_loading();

// The switch is on and at least one entry is loaded.
bool ldb_lookup_enabled();
// The entry of a handle, of a name (first in list order), null when none.
SmScreen *ldb_entry_of_handle(int handle);
SmScreen *ldb_entry_of_name(const char *name);
int ldb_handle_of(SmScreen *entry);
bool ldb_is_active(const SmScreen *entry);

// The first active entry (only `*entry` when it is given non-null) holding a field of that
// name: the field number, 0 when none; *entry receives the entry.
int ldb_field_lookup(const char *name, SmScreen **entry);
// The same for groups: the first active entry holding a group of that name, skipping
// read-only entries when `writable`; null when none.
SmGroup *ldb_group_lookup(const char *name, bool writable);
// The block object bound to a screen widget or group by name, null when none. A widget binds
// to the first active entry holding a field of its name, else a group of its name (each entry
// in list order, fields first); the answer is cached in the widget with the change counter. A
// group binds the same way but is looked up afresh every time.
void *ldb_bound_object(void *object);
// The block field bound to a screen widget, null when none or when a block group is bound.
SmWidget *ldb_object_for(SmWidget *widget);
// A reference to the block field of that name at the occurrence (0: the one its first
// element shows); null when none. Active entries only.
FieldRef *ldb_resolve(FieldRef *ref, const char *name, int occurrence, int mode);
// The same in the given entry (active or not).
FieldRef *ldb_resolve_in(FieldRef *ref, SmScreen *entry, const char *name, int occurrence,
                         int mode);
