// Shared by the modules of format 6: the in-memory record of an open format-6 library and the
// directory loader (lib6_load.cpp) that the open routine runs once.
#pragma once

#include "foundation/library/lib_internal.h"
#include "vnt/sm_lib6.h"

namespace lib6 {

// The five counters of LibStats, in its order.
enum Counter { CONTENT, NO_MEMBER, OVERHEAD, DIRECTORY, UNUSED, COUNTERS };

// Members keep the position of their directory entry in LibMember::info_slot and the file
// offset of their content in LibMember::unit_slot; the loader refuses files whose offsets do
// not fit there.
struct Lib6 : KLIB {
    int version;        // version word of the file header
    long header_end;    // where the first record after the file header starts
    long file_size;     // size of the file when the directory was read
    long counters[COUNTERS];
    long cm_position;   // the record holding the configuration-management command, 0 none
    long cm_text_at;    // its payload
    long cm_text_length;
    long end_position;  // the end record
};

inline Lib6 *as6(KLIB *library) { return static_cast<Lib6 *>(library); }

// Reads the whole directory in the layout the version word selects. 0, or -1 with the error in
// the library's block: 4 for any damage, 1 for a failing file, 5 when memory runs out.
int load(Lib6 *l);
// Reads bytes at a position: 0, or -1 with error 1 (the file failed) or 4 (the file ends).
int read_at(Lib6 *l, long position, void *bytes, long n);
void free_library(KLIB *library);

extern const KLIB_OPS ops;

} // namespace lib6
