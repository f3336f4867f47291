// Index tables of the presentation layer: fixed-size records with a stable small integer index
// each, in blocks that never move or go away, so an index (and the record's data) stays valid
// until the record is released; released records are reused first. The menu code names its
// menus, items and links to the driver by these indexes. They are the runtime's index tables
// with blocks kept for good.
#pragma once

#include "vnt/sm_containers.h"

typedef IndexTable PiIndexTable;
typedef ItblNode PiIndexNode;

// A table with its first block; null when memory is short.
PiIndexTable *pi_indtbl_new(int records_per_block, int record_size);
void pi_indtbl_free(PiIndexTable *table);
// A record's data, its index in *index; linked after `predecessor` when given. Null for a null
// table or index pointer, or when no block can be added.
void *pi_indtbl_alloc(PiIndexTable *table, PiIndexNode *predecessor, int *index);
void *pi_indtbl_get(PiIndexTable *table, int index);
void pi_indtbl_release(PiIndexTable *table, int index);
// The next record in use after *index (start with -1), its index stored; null at the end, when
// *index becomes the number of records (an index already at the last record is left alone).
void *pi_indtbl_next(PiIndexTable *table, int *index);
// The index of a record in use whose data lies at that address, -1 when the address is not a
// record of the table in use; the address itself is never read.
int pi_indtbl_holds(const PiIndexTable *table, const void *data);
