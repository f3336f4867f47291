// The font alias table: name and value pairs of a driver alias section, sorted by name (byte
// order) for a binary search. Every font name of the layer passes through pi_alias_lookup.
#pragma once

#include "vnt/pi_driver.h"

struct PiAliasTable {
    int count;
    PiAliasEntry *entries;
};

// The table of a driver alias section; null on every failure and for an empty section.
PiAliasTable *pi_alias_build(int section);
// Gives every value back to the driver and frees the table.
void pi_alias_free(PiAliasTable *table);
// The value of a name, or the name itself (also for a null name or table).
const char *pi_alias_lookup(const char *name, const PiAliasTable *table);
// The font alias table built at start-up, or null.
PiAliasTable *pi_alias_table();
