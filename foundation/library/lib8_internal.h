// Shared by the modules of format 8: the in-memory tables of an open format-8 library and the
// unit, entry and commit primitives (see lib8_space.cpp for the commit order).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "foundation/library/lib_internal.h"
#include "vnt/sm_lib8.h"

namespace lib8 {

// Unit types (low 4 bits of an allocation-table entry)
constexpr int UNIT_TRAILER = 1;
constexpr int UNIT_INFO = 2;
constexpr int UNIT_CM = 3;
constexpr int UNIT_MEMBER = 4;
constexpr int UNIT_FREE = 5;

constexpr int NO_SLOT = 0xFFFF;
constexpr long FILE_HEADER_SIZE = 12;
constexpr long HEADER_RECORD_AT = 12;
constexpr long PAYLOAD_AT = 24;
constexpr long PAYLOAD_SIZE = 16;
constexpr long LONG_HEADER = 12;
constexpr long END_RECORD = 6;
constexpr long TRAILER_FIXED = 16; // record header and trailer_offset
constexpr long INFO_FIXED = 14;    // record header and count
constexpr long NAME_PART = 15;     // record header, name length, slack
constexpr int UNIT_ENTRY_SIZE = 4;
constexpr int INFO_ENTRY_SIZE = 82;
constexpr int INFO_ENTRY_MIN = 78; // without the sequence
constexpr int STORED_NAME = 32;
// Entry sizes a reader accepts: wider ones are damage (they would only bloat what is read).
constexpr int UNIT_ENTRY_LIMIT = 256;
constexpr int INFO_ENTRY_LIMIT = 4096;
constexpr long GENERATION_LIMIT = 0x7FFFFF00L;
constexpr int MAX_MAP_SLOTS = 0xFFFF;  // slot numbers are 16 bits; 0xFFFF itself means none
constexpr int MAX_INFO_SLOTS = 0x7FFF; // the count is stored as a signed 16-bit value
constexpr long MAX_FILE = 0x7FFFFFF0L; // offsets are stored in 32 bits

// Commit flags
constexpr int COMMIT_TRAILER = 0x01;
constexpr int COMMIT_END = 0x02;    // the end record must be written at trailer_offset
constexpr int COMMIT_SHRINK = 0x04; // the file must be cut after the end record

struct AllocUnit {
    int type;
    int slot;
    bool header_dirty; // its record header must be written at the next commit
    bool held;         // free space that the committed file still uses: not reused before the commit
    int slack;         // member units: unused bytes at the end
    LibMember *member; // member units
    long start;
    long length;
};

struct Lib8 : KLIB {
    long generation;
    bool loaded;        // the tables hold a directory read from the file
    bool needs_repair;  // repairs were found while not write-locked: reload under the write lock
    long trailer_position;
    int unit_entry_size;
    int info_entry_size;
    long header_flags;
    long payload_position;
    long header_end;
    long trailer_offset;
    int format_word;
    int commit_flags;
    int trailer_slot;
    int info_slot;
    int cm_slot;
    SmVector *map;   // AllocUnit * by map slot
    SmVector *units; // AllocUnit * by start
    SmVector *info;  // LibMember * by file-info slot
    bool foreign_sizes;     // stored entry sizes other than 4 and 82: read-only
    bool marked_read_only;  // kind flags 3
    bool in_commit;
    // The unit type each map slot has in the committed table (0: empty): a directory entry
    // written before a commit may only name a slot that table leaves empty or free.
    std::vector<unsigned char> committed_types;
    // File-info slots written since the last flush (their sectors may hold any of the versions).
    std::set<int> unflushed_entries;
    // Kept beside the units so that allocating and committing visit only what changed, not
    // every unit: the free units by length and start (not one being handed out by allocate),
    // and every unit whose record header may need writing. Rebuilt from the units after a load.
    struct SizedUnit {
        long length;
        long start;
        AllocUnit *unit;
        bool operator<(const SizedUnit &other) const
        {
            return length != other.length ? length < other.length : start < other.start;
        }
    };
    std::set<SizedUnit> free_units;
    std::vector<AllocUnit *> dirty_units;
    // Free units that may have a free neighbour to merge with.
    std::vector<AllocUnit *> merge_candidates;
    bool space_index_stale = true;
    unsigned int empty_hint = 0; // no map slot below it is empty
    // The units read by a load, made in one piece; units made later are allocated one by one.
    AllocUnit *loaded_units = nullptr;
    size_t loaded_unit_count = 0;
    size_t loaded_units_capacity = 0; // bytes
};

inline Lib8 *as8(KLIB *library) { return static_cast<Lib8 *>(library); }

template <typename T> T *at(SmVector *v, unsigned int index) { return static_cast<T **>(v->data)[index]; }
template <typename T> void put(SmVector *v, unsigned int index, T *value) { static_cast<T **>(v->data)[index] = value; }
inline AllocUnit *unit_at(Lib8 *l, int slot)
{
    return slot >= 0 && static_cast<unsigned int>(slot) < l->map->size ? at<AllocUnit>(l->map, static_cast<unsigned int>(slot)) : nullptr;
}

// Big-endian fields
inline void put16(unsigned char *p, unsigned long v) { p[0] = (unsigned char)(v >> 8); p[1] = (unsigned char)v; }
inline void put32(unsigned char *p, unsigned long v)
{
    p[0] = (unsigned char)(v >> 24); p[1] = (unsigned char)(v >> 16); p[2] = (unsigned char)(v >> 8); p[3] = (unsigned char)v;
}
inline unsigned long get16(const unsigned char *p) { return (unsigned long)((p[0] << 8) | p[1]); }
inline unsigned long get32(const unsigned char *p)
{
    return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) | ((unsigned long)p[2] << 8) | p[3];
}
void long_header(unsigned char *bytes, int type, long length);

// File access: 0, or -1 with error 1 (file) or 4 (short read: the structure is damaged)
int read_at(Lib8 *l, long position, void *bytes, long n);
int write_at(Lib8 *l, long position, const void *bytes, long n);
int write_zeros(Lib8 *l, long position, long n);

// The library may be written: its file is writable, not marked read-only, entry sizes 4 and 82.
bool writable(Lib8 *l);
// Refuses a change with error 102 unless writable.
bool check_writable(Lib8 *l);
// The file holds the write lock (or needs none), so repairs may be written back.
bool may_repair(Lib8 *l);

// Flushes the library file and commits it to disk, with or without locks; error 1 on failure.
int flush_file(Lib8 *l);
// Records the map as the committed table's (after a load, and once a commit is durable).
void note_committed(Lib8 *l);

// The committed table leaves this map slot empty or free: an entry naming it reads as stale.
bool slot_free_when_committed(Lib8 *l, int slot);
// Units. A unit allocated for a member gets a map slot that the committed table leaves empty
// or free, so that an entry naming it reads as stale until the commit. A free unit larger than
// n is split only when it leaves at least `keep` bytes free.
int empty_slot(Lib8 *l);
int allocate(Lib8 *l, long n, AllocUnit **out, bool for_member = false, long keep = 0);
int free_unit(Lib8 *l, AllocUnit *unit, bool held);
// Gives a unit record back (one of the load's block stays until the tables are dropped).
void release_unit(Lib8 *l, AllocUnit *unit);
int unit_index(Lib8 *l, const AllocUnit *unit);
// Every change of a unit's header or of its type to free goes through these, so that the
// commit finds it.
void mark_dirty(Lib8 *l, AllocUnit *unit);
void mark_free(Lib8 *l, AllocUnit *unit);
// Merges neighbouring free units; held space only with held space unless across_held (the
// merged unit is then held).
void merge_free_units(Lib8 *l, bool across_held = false);
int commit(Lib8 *l);

// Directory entries
constexpr long SECTOR = 512; // the disk writes sectors whole; an entry may straddle two
void build_entry(const LibMember *member, unsigned char *entry);
// Writes an entry in place so that a power cut leaves it reading as before or as after: see
// lib8_space.cpp.
int write_entry_bytes(Lib8 *l, int info_slot, const unsigned char *entry);
int write_entry(Lib8 *l, int info_slot);
// Whether the entry of a file-info slot lies across a sector boundary.
bool entry_straddles(Lib8 *l, int info_slot);
int write_count(Lib8 *l);
int grow_info(Lib8 *l);
int write_name_part(Lib8 *l, AllocUnit *unit, const LibMember *member, bool zero_rest);

// Drops every unit and member in memory (members open in a member file become stale and stay
// with that member file).
void drop_tables(Lib8 *l);
int load(Lib8 *l);
void free_library(KLIB *library);

extern const KLIB_OPS ops;

} // namespace lib8
