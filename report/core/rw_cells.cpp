// Cell stacks: the report writer's short lists (argument lists, opened reports, saved values,
// the lines of a line buffer, web-data strings). Each cell owns a private copy of its bytes;
// a cell that stands for a pointer holds the whole pointer, so lists of records and texts work
// alike on 32- and 64-bit builds.
#include "report/core/rw_core.h"

#include <cstring>

#include "vnt/sm_memory.h"

RwCellStack *rw_cell_push(RwCellStack *stack, const void *bytes, int n)
{
    if (!bytes || n < 0)
        return stack;
    auto *cell = static_cast<RwCellStack *>(sm_zalloc(sizeof(RwCellStack)));
    if (!cell)
        return stack;
    if (n > 0) {
        cell->bytes = sm_fmalloc(static_cast<std::size_t>(n));
        if (!cell->bytes) {
            sm_ffree(cell);
            return stack;
        }
        std::memcpy(cell->bytes, bytes, static_cast<std::size_t>(n));
    }
    cell->length = n;
    cell->next = stack;
    return cell;
}

RwCellStack *rw_cell_next(RwCellStack *stack, void *out, int capacity)
{
    if (!stack)
        return nullptr;
    if (out && capacity >= stack->length && stack->length > 0)
        std::memcpy(out, stack->bytes, static_cast<std::size_t>(stack->length));
    return stack->next;
}

RwCellStack *rw_cell_pop(RwCellStack *stack, void *out, int capacity)
{
    if (!stack)
        return nullptr;
    RwCellStack *next = rw_cell_next(stack, out, capacity);
    sm_ffree(stack->bytes);
    sm_ffree(stack);
    return next;
}

RwCellStack *rw_cell_reverse(RwCellStack *stack)
{
    RwCellStack *reversed = nullptr;
    while (stack) {
        RwCellStack *next = stack->next;
        stack->next = reversed;
        reversed = stack;
        stack = next;
    }
    return reversed;
}

RwCellStack *rw_cell_push_ptr(RwCellStack *stack, const void *pointer)
{
    return rw_cell_push(stack, &pointer, static_cast<int>(sizeof pointer));
}

RwCellStack *rw_cell_push_int(RwCellStack *stack, std::int32_t value)
{
    return rw_cell_push(stack, &value, static_cast<int>(sizeof value));
}

void *rw_cell_ptr(const RwCellStack *cell)
{
    void *pointer = nullptr;
    if (cell && cell->length == static_cast<int>(sizeof pointer))
        std::memcpy(&pointer, cell->bytes, sizeof pointer);
    return pointer;
}

int rw_cell_count(const RwCellStack *stack)
{
    int count = 0;
    for (; stack; stack = stack->next)
        count++;
    return count;
}

void rw_cell_free(RwCellStack *stack)
{
    while (stack)
        stack = rw_cell_pop(stack, nullptr, 0);
}
