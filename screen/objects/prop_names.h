// The names of the properties as compiled in: screen sources name properties by them before any
// property set is registered, and the property layer registers its sets with them.
#pragma once

struct PropName {
    const char *name; // null ends a table
    int id;
};

// The built-in and web name tables as compiled in, sorted in byte order, for tools that name
// properties before any set is registered (count without the ending row).
const PropName *pr_builtin_names(int *count);
const PropName *pr_web_names(int *count);
// Binary search of one sorted table; -1 when the name is not there.
int pr_names_find(const PropName *table, int count, const char *name);
