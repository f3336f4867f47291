// Shared by the benchmarks: the runtime's message file, loaded once, so that names and named
// formats read their installed texts as they do in the running program.
#pragma once

#include "vnt/sm_messages.h"

namespace bench {

inline bool load_messages()
{
    static const bool loaded = sm_msgread("SM", 8, MSG_FILENAME, VNT_BENCH_MESSAGES) == 0;
    return loaded;
}

} // namespace bench
