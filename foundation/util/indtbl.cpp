// IndexTable: a pool of fixed-size records reachable by stable integer indexes.
//
// Records live in blocks of n; a record's index is block slot x n + position, so an index never
// changes while the record is in use. A block's data area never moves, which keeps record
// addresses valid until the record is released. Free records are chained in one free list;
// in-use records may be chained in an order their users choose (behind a cursor node or
// another record). When the records in use could fit at the chosen density in one block less,
// the highest empty block is given back; its slot stays and is reused by the next block added.
#include "vnt/sm_containers.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "vnt/sm_memory.h"

namespace {

ItblNode *node_of(const IndexTable *table, int index)
{
    if (!table || index < 0 || index / table->per_block >= table->block_count)
        return nullptr;
    ItblNode *block = table->blocks[index / table->per_block];
    return block ? &block[index % table->per_block] : nullptr;
}

void unchain(ItblNode *node)
{
    if (node->previous)
        node->previous->next = node->next;
    if (node->next)
        node->next->previous = node->previous;
    node->next = nullptr;
    node->previous = nullptr;
}

void unchain_free(IndexTable *table, ItblNode *node)
{
    if (table->free_list == node)
        table->free_list = node->next;
    unchain(node);
}

// Grows the block array and the in-use counts by one slot; false when memory runs out.
bool append_slot(IndexTable *table)
{
    if (table->block_count >= INT_MAX / table->per_block - 1)
        return false;
    size_t old_count = static_cast<size_t>(table->block_count);
    auto **blocks = static_cast<ItblNode **>(
        sm_realloc_copy(table->blocks, old_count * sizeof(ItblNode *), (old_count + 1) * sizeof(ItblNode *)));
    if (!blocks)
        return false;
    table->blocks = blocks;
    auto *counts = static_cast<int *>(
        sm_realloc_copy(table->in_use_per_block, old_count * sizeof(int), (old_count + 1) * sizeof(int)));
    if (!counts)
        return false; // the block array is one slot longer than counted, which is harmless
    table->in_use_per_block = counts;
    table->blocks[old_count] = nullptr;
    table->in_use_per_block[old_count] = 0;
    table->block_count++;
    return true;
}

} // namespace

extern "C" {

IndexTable *sm_itbl_new(int per_block, int record_size, double fraction)
{
    if (per_block <= 0 || record_size <= 0)
        return nullptr;
    auto *table = static_cast<IndexTable *>(sm_zalloc(sizeof(IndexTable)));
    if (!table)
        return nullptr;
    table->per_block = per_block;
    table->record_size = record_size;
    // NaN fails both comparisons and is stored as -1 with the other out-of-range values.
    table->fraction = (fraction >= 0.0 && fraction <= 1.0) ? fraction : -1.0;
    if (sm_itbl_add_block(table) != 1) {
        sm_itbl_free(table);
        return nullptr;
    }
    return table;
}

void sm_itbl_free(IndexTable *table)
{
    if (!table)
        return;
    for (int slot = 0; slot < table->block_count; slot++) {
        ItblNode *block = table->blocks[slot];
        if (!block)
            continue;
        sm_ffree(block[0].data);
        sm_ffree(block);
    }
    sm_ffree(table->blocks);
    sm_ffree(table->in_use_per_block);
    sm_ffree(table);
}

int sm_itbl_add_block(IndexTable *table)
{
    if (!table || table->free_list)
        return 0;
    int slot = 0;
    while (slot < table->block_count && table->blocks[slot])
        slot++;
    if (slot == table->block_count && !append_slot(table))
        return 0;
    int n = table->per_block;
    if (static_cast<size_t>(table->record_size) > SIZE_MAX / static_cast<size_t>(n))
        return 0;
    auto *nodes = static_cast<ItblNode *>(sm_zalloc(sizeof(ItblNode) * static_cast<size_t>(n)));
    auto *data = static_cast<unsigned char *>(
        sm_zalloc(static_cast<size_t>(table->record_size) * static_cast<size_t>(n)));
    if (!nodes || !data) {
        sm_ffree(nodes);
        sm_ffree(data);
        return 0;
    }
    for (int i = 0; i < n; i++) {
        nodes[i].index = slot * n + i;
        nodes[i].data = data + static_cast<size_t>(i) * static_cast<size_t>(table->record_size);
        nodes[i].next = i + 1 < n ? &nodes[i + 1] : nullptr;
        nodes[i].previous = i > 0 ? &nodes[i - 1] : nullptr;
    }
    table->blocks[slot] = nodes;
    table->in_use_per_block[slot] = 0;
    table->free_list = &nodes[0];
    table->total += n;
    return 1;
}

void *sm_itbl_alloc(IndexTable *table, ItblNode *after, int *index)
{
    if (!table)
        return nullptr;
    if (!table->free_list && sm_itbl_add_block(table) != 1)
        return nullptr;
    ItblNode *node = table->free_list;
    unchain_free(table, node);
    node->in_use = 1;
    // A reused record must not show its previous user's bytes.
    std::memset(node->data, 0, static_cast<size_t>(table->record_size));
    if (after) {
        node->next = after->next;
        node->previous = after;
        if (after->next)
            after->next->previous = node;
        after->next = node;
    }
    table->in_use++;
    table->in_use_per_block[node->index / table->per_block]++;
    if (index)
        *index = node->index;
    return node->data;
}

void *sm_itbl_get(const IndexTable *table, int index)
{
    ItblNode *node = node_of(table, index);
    return node && node->in_use ? node->data : nullptr;
}

int sm_itbl_release(IndexTable *table, int index)
{
    ItblNode *node = node_of(table, index);
    if (!node || !node->in_use)
        return -1;
    unchain(node);
    node->next = table->free_list;
    if (table->free_list)
        table->free_list->previous = node;
    table->free_list = node;
    node->in_use = 0;
    table->in_use--;
    table->in_use_per_block[index / table->per_block]--;

    // Give a block back only when the records in use would fit at the chosen density in the
    // capacity less one block, so the last block is never given back.
    int n = table->per_block;
    if (table->fraction >= 0.0 && table->total > n &&
        static_cast<double>(table->in_use) / (table->total - n) <= table->fraction) {
        for (int slot = table->block_count - 1; slot >= 0; slot--) {
            if (table->blocks[slot] && table->in_use_per_block[slot] == 0) {
                sm_itbl_drop_block(table, slot);
                break;
            }
        }
    }
    return 0;
}

int sm_itbl_drop_block(IndexTable *table, int slot)
{
    if (!table || slot < 0 || slot >= table->block_count || !table->blocks[slot] ||
        table->in_use_per_block[slot] != 0)
        return -1;
    ItblNode *nodes = table->blocks[slot];
    for (int i = 0; i < table->per_block; i++)
        unchain_free(table, &nodes[i]);
    sm_ffree(nodes[0].data);
    sm_ffree(nodes);
    table->blocks[slot] = nullptr;
    table->total -= table->per_block;
    return 0;
}

ItblNode *sm_itbl_new_node(void)
{
    auto *node = static_cast<ItblNode *>(sm_zalloc(sizeof(ItblNode)));
    if (node)
        node->index = -1;
    return node;
}

void sm_itbl_free_node(ItblNode *node)
{
    sm_ffree(node);
}

void *sm_itbl_release_at(IndexTable *table, ItblNode *cursor)
{
    if (!table || !cursor || !cursor->next)
        return nullptr;
    ItblNode *record = cursor->next;
    void *data = record->data;
    sm_itbl_release(table, record->index);
    return data;
}

void *sm_itbl_seek(const IndexTable *table, const ItblNode *cursor, int *index)
{
    if (!table || !index)
        return nullptr;
    const ItblNode *from = cursor;
    if (*index != -1) {
        from = node_of(table, *index);
        // A free node's next leads into the free list, never to a chained record.
        if (!from || !from->in_use)
            return nullptr;
    }
    if (!from || !from->next || !from->next->in_use)
        return nullptr;
    *index = from->next->index;
    return from->next->data;
}

void *sm_itbl_next(const IndexTable *table, int *index)
{
    if (!table || !index)
        return nullptr;
    int end = table->per_block * table->block_count;
    int i = *index < -1 ? 0 : *index + 1;
    for (; i < end; i++) {
        ItblNode *block = table->blocks[i / table->per_block];
        if (!block) {
            i = (i / table->per_block + 1) * table->per_block - 1; // skip the dropped block
            continue;
        }
        if (block[i % table->per_block].in_use) {
            *index = i;
            return block[i % table->per_block].data;
        }
    }
    *index = end;
    return nullptr;
}

} // extern "C"
