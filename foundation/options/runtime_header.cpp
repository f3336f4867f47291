// The runtime's built-in file header record: the "KW" tag and the release that writes the
// binary files (7.79, version word 1871), with the display size the screen manager copies in.
#include "foundation/options/runtime_header.h"

namespace {
SmRuntimeHeader header = {{'K', 'W'}, 7, 79, 0, 0};
} // namespace

SmRuntimeHeader *sm_runtime_header(void) { return &header; }

void sm_runtime_header_set_display(int rows, int cols)
{
    header.display_rows = rows;
    header.display_cols = cols;
}
