// The record of a grid area (see grid_record.h).
#include "screen/objects/grid_record.h"

#include "screen/objects/ext_chain.h"

SmGrid *sm_grid_of(const SmArea *area)
{
    return area ? reinterpret_cast<SmGrid *>(ext_find(area->head.ext, EXT_GRID)) : nullptr;
}
