// Handles of the records the report writer keeps between calls. One list per kind; a handle is
// the kind shifted left by 24 bits or-ed with the record's position in the list. Positions are
// stable while the record lives (nothing is taken out of the middle of a list) and a freed
// position is the first one the next allocation of that kind takes, so handles stay small.
// Only trailing free positions are dropped, which keeps every live handle valid.
#include "report/core/rw_core.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr RwHandle kKindShift = 24;
constexpr RwHandle kPositionMask = 0xffffff;
constexpr long kMaxPositions = 0x1000000;

struct Slot {
    long size; // 0 while the slot is free
    void *record;
};

std::array<std::vector<Slot>, RW_HANDLE_KINDS + 1> lists;
void *current_report;

bool known_kind(int kind) { return kind >= 1 && kind <= RW_HANDLE_KINDS; }

Slot *slot_of(int kind, RwHandle handle)
{
    if (!known_kind(kind) || static_cast<int>(handle >> kKindShift) != kind)
        return nullptr;
    std::vector<Slot> &list = lists[kind];
    const RwHandle position = handle & kPositionMask;
    if (position >= list.size() || list[position].size <= 0)
        return nullptr;
    return &list[position];
}

// Takes the first free position of the kind, or a new one at the end; -1 when none can be had.
long take_position(std::vector<Slot> &list)
{
    for (std::size_t i = 0; i < list.size(); i++)
        if (list[i].size == 0)
            return static_cast<long>(i);
    if (static_cast<long>(list.size()) >= kMaxPositions)
        return -1;
    try {
        list.push_back(Slot{0, nullptr});
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return static_cast<long>(list.size()) - 1;
}

RwHandle store(int kind, void *record, long size)
{
    std::vector<Slot> &list = lists[kind];
    const long position = take_position(list);
    if (position < 0) {
        rw_free(record);
        return 0;
    }
    list[position] = Slot{size, record};
    return (static_cast<RwHandle>(kind) << kKindShift) | static_cast<RwHandle>(position);
}

} // namespace

RwHandle rw_handle_alloc(int kind, long size)
{
    if (!known_kind(kind) || size <= 0)
        return 0;
    void *record = rw_alloc(size);
    if (!record)
        return 0;
    return store(kind, record, size);
}

void *rw_handle_get(int kind, RwHandle handle)
{
    Slot *slot = slot_of(kind, handle);
    return slot ? slot->record : nullptr;
}

RwHandle rw_handle_dup(int kind, RwHandle handle)
{
    Slot *slot = slot_of(kind, handle);
    if (!slot)
        return 0;
    const long size = slot->size;
    void *copy = rw_alloc(size);
    if (!copy)
        return 0;
    // The slot is read again: the allocation cannot move it, but the copy is taken from the
    // record as it stands now.
    std::memcpy(copy, slot_of(kind, handle)->record, static_cast<std::size_t>(size));
    return store(kind, copy, size);
}

void rw_handle_free(RwHandle handle)
{
    if (handle < (1u << kKindShift))
        return;
    const int kind = static_cast<int>(handle >> kKindShift);
    Slot *slot = slot_of(kind, handle);
    if (!slot)
        return;
    rw_free(slot->record);
    *slot = Slot{0, nullptr};
    std::vector<Slot> &list = lists[kind];
    while (!list.empty() && list.back().size == 0)
        list.pop_back();
    if (list.empty())
        std::vector<Slot>().swap(list);
}

void *rw_current_report(void *report, int replace)
{
    void *previous = current_report;
    if (replace)
        current_report = report;
    return previous;
}

int rw_handle_list_length(int kind)
{
    return known_kind(kind) ? static_cast<int>(lists[kind].size()) : 0;
}

void rw_handles_reset()
{
    for (std::vector<Slot> &list : lists) {
        for (Slot &slot : list)
            rw_free(slot.record);
        std::vector<Slot>().swap(list);
    }
    current_report = nullptr;
}
