// Index tables: fixed-size records with a stable small integer index each. Records live in
// blocks that never move, so an index (and the record's data) stays valid until the record is
// released; released records are reused first. The menu code names its menus, items and links
// to the driver by these indexes.
#pragma once

struct PiIndexNode {
    PiIndexNode *next;
    PiIndexNode *previous;
    int index;
    unsigned char in_use;
    void *data; // into the block's data area
};

struct PiIndexTable {
    int records_per_block;
    int record_size;
    int block_count;
    PiIndexNode **blocks; // block_count node arrays
    PiIndexNode *free_list;
    unsigned char **data_areas; // block_count data areas, one per node array
};

// A table with its first block; null when memory is short.
PiIndexTable *pi_indtbl_new(int records_per_block, int record_size);
void pi_indtbl_free(PiIndexTable *table);
// A record's data (not cleared), its index in *index; linked after `predecessor` when given.
// Null for a null table or index pointer, or when no block can be added.
void *pi_indtbl_alloc(PiIndexTable *table, PiIndexNode *predecessor, int *index);
void *pi_indtbl_get(PiIndexTable *table, int index);
PiIndexNode *pi_indtbl_node(PiIndexTable *table, int index);
void pi_indtbl_release(PiIndexTable *table, int index);
// The next record in use after *index (start with -1), its index stored; null at the end,
// when *index becomes the number of records.
void *pi_indtbl_next(PiIndexTable *table, int *index);
