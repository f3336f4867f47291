// Index tables (see pi_indtbl.h). Adding a block either completes or leaves the table as it was.
#include "present/pi_indtbl.h"

#include "vnt/sm_memory.h"

#include <cstring>

namespace {

// Keeps equal-sized records in blocks and gives each a fixed number: a record's index is its block
// number times the block size plus its slot. Each node is on one of two kinds of list through the
// same two links: the free list, or a chain of used records built by passing a predecessor to
// pi_indtbl_alloc. Allocation takes the head of the free list and adds a block only when that list
// is empty; release puts the node back at the head.
int capacity(const PiIndexTable *table) { return table->block_count * table->records_per_block; }

// Call this only with an empty free list: the new block's nodes become the whole list, and nodes
// still on it would be lost.
bool add_block(PiIndexTable *table)
{
    const int per_block = table->records_per_block;
    auto **blocks = static_cast<PiIndexNode **>(sm_fmalloc(sizeof(PiIndexNode *) * (table->block_count + 1)));
    auto **areas = static_cast<unsigned char **>(sm_fmalloc(sizeof(unsigned char *) * (table->block_count + 1)));
    auto *nodes = static_cast<PiIndexNode *>(sm_zalloc(sizeof(PiIndexNode) * per_block));
    auto *data = static_cast<unsigned char *>(sm_zalloc(static_cast<size_t>(per_block) * table->record_size));
    // All four areas are obtained before the table is touched, so a failure has nothing to undo in
    // it.
    if (!blocks || !areas || !nodes || !data) {
        sm_ffree(blocks);
        sm_ffree(areas);
        sm_ffree(nodes);
        sm_ffree(data);
        return false;
    }
    // Taken before block_count grows: with 8 records per block, the second block starts at index
    // 8.
    const int first_index = capacity(table);
    for (int i = 0; i < per_block; i++) {
        nodes[i].index = first_index + i;
        nodes[i].data = data + static_cast<size_t>(i) * table->record_size;
        nodes[i].next = i + 1 < per_block ? &nodes[i + 1] : nullptr;
        nodes[i].previous = i > 0 ? &nodes[i - 1] : nullptr;
    }
    table->free_list = nodes;
    if (table->block_count) {
        std::memcpy(blocks, table->blocks, sizeof(PiIndexNode *) * table->block_count);
        std::memcpy(areas, table->data_areas, sizeof(unsigned char *) * table->block_count);
    }
    blocks[table->block_count] = nodes;
    areas[table->block_count] = data;
    // Only the arrays of block pointers are replaced; the node and data blocks themselves keep
    // their addresses.
    sm_ffree(table->blocks);
    sm_ffree(table->data_areas);
    table->blocks = blocks;
    table->data_areas = areas;
    table->block_count++;
    return true;
}

} // namespace

PiIndexTable *pi_indtbl_new(int records_per_block, int record_size)
{
    if (records_per_block <= 0 || record_size <= 0)
        return nullptr;
    auto *table = static_cast<PiIndexTable *>(sm_zalloc(sizeof(PiIndexTable)));
    if (!table)
        return nullptr;
    table->records_per_block = records_per_block;
    table->record_size = record_size;
    if (!add_block(table)) {
        sm_ffree(table);
        return nullptr;
    }
    return table;
}

void pi_indtbl_free(PiIndexTable *table)
{
    if (!table)
        return;
    for (int b = 0; b < table->block_count; b++) {
        sm_ffree(table->blocks[b]);
        sm_ffree(table->data_areas[b]);
    }
    sm_ffree(table->blocks);
    sm_ffree(table->data_areas);
    sm_ffree(table);
}

void *pi_indtbl_alloc(PiIndexTable *table, PiIndexNode *predecessor, int *index)
{
    if (!table || !index)
        return nullptr;
    if (!table->free_list && !add_block(table))
        return nullptr;
    PiIndexNode *node = table->free_list;
    table->free_list = node->next;
    if (table->free_list)
        table->free_list->previous = nullptr;
    node->in_use = 1;
    // The links still hold free-list neighbours here, so both branches must overwrite them.
    if (predecessor) {
        node->previous = predecessor;
        node->next = predecessor->next;
        if (node->next)
            node->next->previous = node;
        predecessor->next = node;
    } else {
        node->next = node->previous = nullptr;
    }
    *index = node->index;
    return node->data;
}

// Answers for free nodes too; callers check in_use. With 8 records per block, index 10 is slot 2
// of block 1.
PiIndexNode *pi_indtbl_node(PiIndexTable *table, int index)
{
    if (!table || index < 0 || index >= capacity(table))
        return nullptr;
    return &table->blocks[index / table->records_per_block][index % table->records_per_block];
}

void *pi_indtbl_get(PiIndexTable *table, int index)
{
    PiIndexNode *node = pi_indtbl_node(table, index);
    return node && node->in_use ? node->data : nullptr;
}

void pi_indtbl_release(PiIndexTable *table, int index)
{
    PiIndexNode *node = pi_indtbl_node(table, index);
    if (!node || !node->in_use)
        return;
    // Closes the gap in the chain of used records before the same links are reused for the free
    // list.
    if (node->previous)
        node->previous->next = node->next;
    if (node->next)
        node->next->previous = node->previous;
    node->next = table->free_list;
    if (table->free_list)
        table->free_list->previous = node;
    node->previous = nullptr;
    node->in_use = 0;
    table->free_list = node;
}

void *pi_indtbl_next(PiIndexTable *table, int *index)
{
    if (!table || !index)
        return nullptr;
    const int end = capacity(table);
    if (*index >= end - 1)
        return nullptr;
    // A start below -1 counts as -1, so the search begins at record 0.
    for (int i = *index < -1 ? 0 : *index + 1; i < end; i++)
        if (PiIndexNode *node = pi_indtbl_node(table, i); node->in_use) {
            *index = i;
            return node->data;
        }
    *index = end;
    return nullptr;
}
