// Index tables of the presentation layer (see pi_indtbl.h).
#include "present/core/pi_indtbl.h"

#include <cstdint>

namespace {
constexpr double kKeepEveryBlock = -1.0; // indexes handed to the driver must never move
} // namespace

PiIndexTable *pi_indtbl_new(int records_per_block, int record_size)
{
    return sm_itbl_new(records_per_block, record_size, kKeepEveryBlock);
}

void pi_indtbl_free(PiIndexTable *table) { sm_itbl_free(table); }

void *pi_indtbl_alloc(PiIndexTable *table, PiIndexNode *predecessor, int *index)
{
    // Refused here, before a record is taken whose index could not be handed back.
    return index ? sm_itbl_alloc(table, predecessor, index) : nullptr;
}

void *pi_indtbl_get(PiIndexTable *table, int index) { return sm_itbl_get(table, index); }

void pi_indtbl_release(PiIndexTable *table, int index) { sm_itbl_release(table, index); }

void *pi_indtbl_next(PiIndexTable *table, int *index)
{
    // With 2 blocks of 8 records the last index is 15: a start at 15 ends at once and leaves
    // *index alone, while -1 to 14 go on to the search.
    if (!table || !index || *index >= table->per_block * table->block_count - 1)
        return nullptr;
    return sm_itbl_next(table, index);
}

int pi_indtbl_holds(const PiIndexTable *table, const void *data)
{
    if (!table || !data || table->record_size <= 0)
        return -1;
    // Compared as integers, so any pointer may be asked about, even one into freed memory.
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const auto span = static_cast<std::uintptr_t>(table->per_block) * static_cast<std::uintptr_t>(table->record_size);
    for (int block = 0; block < table->block_count; block++) {
        const PiIndexNode *nodes = table->blocks ? table->blocks[block] : nullptr;
        if (!nodes)
            continue;
        const auto base = reinterpret_cast<std::uintptr_t>(nodes[0].data);
        // The address must lie in the block and on a record boundary. With 10 records of 24 bytes
        // from 1000, 1048 is node 2, 1050 falls inside a record and 1240 is past the end.
        if (address < base || address >= base + span || (address - base) % table->record_size != 0)
            continue;
        const PiIndexNode &node = nodes[(address - base) / table->record_size];
        // A released record still has its address in the block, so in_use decides.
        return node.in_use && node.data == data ? node.index : -1;
    }
    return -1;
}
