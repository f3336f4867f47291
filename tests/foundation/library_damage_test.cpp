// Damaged libraries: corruptions of a real library written by the library writer. Structural
// damage gives error 4 and blocks the library, never a stopped program; the traces a stopped
// change leaves (stale entries, orphaned units, members without content, pending sizes) are
// repaired, and a repaired library stays readable on every later load.
#include <algorithm>
#include <functional>

#include "tests/foundation/library_support.h"

namespace {

using namespace library_test;
using test_support::read_file;
using test_support::write_file;

// It has 34 + 5 = 39 characters, more than the 32 a directory entry stores, so its full text
// stands in the member's unit and not in the entry.
const std::string long_name = std::string(34, 'L') + "-long";

// Fixture whose make_library both leaves the library at path() and returns its bytes, so a test
// can build it once, alter copies in memory and write them back.
class LibraryDamage : public LibraryTest {
protected:
    // alpha, beta, gamma and a long name, all released; the units of alpha, beta and gamma
    // lie in that order.
    std::string make_library()
    {
        KLIB *library = create_library(path());
        for (const char *name : {"alpha", "beta", "gamma"})
            EXPECT_EQ(put(library, name, std::string(100, name[0])), 0);
        EXPECT_EQ(put(library, long_name, "long"), 0);
        // long_name goes in as c_str() to give the list one element type, const char *; the loop
        // variable then turns each element into a std::string.
        for (const std::string name : {"alpha", "beta", "gamma", long_name.c_str()})
            EXPECT_EQ(kw_lib_release(library, name.c_str()), 0);
        kw_lib_close(library);
        return read_file(path());
    }
};

// The map must still name a unit of type 2, since the pointer is used unchecked. Corruptions that
// need this position therefore take it while the bytes still parse.
size_t info_start(const std::string &bytes) { return parse_layout(bytes).of_type(2)->start; }

// Answers the file offset of a member's directory entry. The table has 14 bytes in front, with the
// entry count at +12, then entries of 82 bytes, so slot 2 starts at table + 14 + 164 = table +
// 178.
size_t entry_of(const std::string &bytes, const std::string &name)
{
    const size_t table = info_start(bytes);
    const unsigned count = be16(bytes, table + 12);
    for (unsigned slot = 0; slot < count; slot++) {
        size_t entry = table + 14 + 82 * slot;
        // A name length of 0 marks an unused slot. At most 32 characters are compared because the
        // entry holds no more; a shorter name matches as a beginning, so the names in make_library
        // must not be beginnings of one another.
        if (be16(bytes, entry) && bytes.compare(entry + 2, std::min<size_t>(name.size(), 32), name, 0,
                                                std::min<size_t>(name.size(), 32)) == 0)
            return entry;
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so the caller still needs an
    // answer.
    ADD_FAILURE() << "no entry " << name;
    return 0;
}

// The map follows 16 bytes of trailer, with 4 bytes for each slot: slot 3 is at the trailer + 28.
size_t map_entry(const std::string &bytes, unsigned slot) { return parse_layout(bytes).trailer_position + 16 + 4 * slot; }

// Follows the entry's slot number (at +36) into the map. Units start on 16 bytes, which leaves the
// low four bits of a map word for the type: 48 | 2 is stored as 50, and masking gives 48 back. The
// entry must still carry the name.
size_t unit_of(const std::string &bytes, const std::string &name)
{
    const unsigned slot = be16(bytes, entry_of(bytes, name) + 36);
    return be32(bytes, map_entry(bytes, slot)) & ~15UL;
}

// Finds the first map word that is 0 and so names no unit. Corruptions plant a bad unit there,
// which leaves the words of the real units untouched. The answer is 0 when the map is full.
unsigned empty_slot(const std::string &bytes)
{
    Layout layout = parse_layout(bytes);
    for (int slot = 0; slot < layout.slots; slot++)
        if (be32(bytes, map_entry(bytes, static_cast<unsigned>(slot))) == 0)
            return static_cast<unsigned>(slot);
    return 0;
}

// apply edits a copy of the good bytes in place. Only the long-name case sets its own probe: its
// damage lies in the text of that member's unit, while the directory and the map still agree with
// each other.
struct Corruption {
    const char *what;
    std::function<void(std::string &)> apply;
    std::string probe = "alpha"; // the member whose reading finds the damage
};

// The open itself must still answer a library. What has to fail is reading the probe, and from
// then on the error state stays and a put is refused, in both open modes.
TEST_F(LibraryDamage, StructuralDamageBlocksTheLibrary)
{
    // Planted map words are a start combined with a type: 1 trailer, 2 file-info table, 4 member,
    // 5 free. So 16 | 5 is a free unit inside the header, which ends at 12 + 36 = 48; a header
    // length of 37 would end at 49, off the 16-byte grid. The 2480-byte table has room for 30
    // entries, as 14 + 82 * 30 = 2474, so a count of 31 is one too many, and 0xFFFF is -1 as a
    // signed 16-bit number.
    const std::vector<Corruption> cases = {
        {"header record of another type", [](std::string &b) { b[12] = 99; }},
        {"header end not on 16 bytes", [](std::string &b) { set32(b, 18, 37); }},
        {"header payload too short", [](std::string &b) { set32(b, 18, 20); }},
        {"header record longer than the file", [](std::string &b) { set32(b, 18, 0x7FFFFFF0); }},
        {"unit entries narrower than 4 bytes", [](std::string &b) { set16(b, 32, 2); }},
        {"file-info entries too narrow", [](std::string &b) { set16(b, 34, 60); }},
        {"trailer position elsewhere", [](std::string &b) { set32(b, 28, static_cast<unsigned long>(info_start(b))); }},
        {"trailer position past the end", [](std::string &b) { set32(b, 28, static_cast<unsigned long>(b.size() + 32)); }},
        {"two trailers",
         [](std::string &b) { set32(b, map_entry(b, empty_slot(b)), parse_layout(b).trailer_position | 1); }},
        {"two file-info tables",
         [](std::string &b) { set32(b, map_entry(b, empty_slot(b)), unit_of(b, "beta") | 2); }},
        {"two units at one place",
         [](std::string &b) { set32(b, map_entry(b, empty_slot(b)), unit_of(b, "beta") | 5); }},
        {"a unit type that does not exist", [](std::string &b) { set32(b, map_entry(b, empty_slot(b)), 0x4000 | 9); }},
        {"a unit inside the header", [](std::string &b) { set32(b, map_entry(b, empty_slot(b)), 16 | 5); }},
        {"a unit past the end of the file",
         [](std::string &b) { set32(b, map_entry(b, empty_slot(b)), (b.size() + 4096) | 5); }},
        {"trailer_offset past the end of the file",
         [](std::string &b) { set32(b, parse_layout(b).trailer_position + 12, (b.size() + 64) & ~15UL); }},
        {"trailer_offset not on 16 bytes",
         [](std::string &b) { set32(b, parse_layout(b).trailer_position + 12, parse_layout(b).trailer_offset + 3); }},
        {"map longer than its unit",
         [](std::string &b) {
             // 64 more bytes claim 16 more map slots than the trailer's unit has room for.
             size_t trailer = parse_layout(b).trailer_position;
             set32(b, trailer + 6, be32(b, trailer + 6) + 64);
         }},
        {"file-info table longer than its unit",
         [](std::string &b) { set32(b, info_start(b) + 6, be32(b, info_start(b) + 6) + 82 * 40); }},
        {"more entries than slots", [](std::string &b) { set16(b, info_start(b) + 12, 31); }},
        {"a negative count", [](std::string &b) { set16(b, info_start(b) + 12, 0xFFFF); }},
        {"an entry naming the file-info table",
         [](std::string &b) { set16(b, entry_of(b, "beta") + 36, static_cast<unsigned>(parse_layout(b).of_type(2)->slot)); }},
        {"two entries naming one unit",
         [](std::string &b) { set16(b, entry_of(b, "beta") + 36, be16(b, entry_of(b, "alpha") + 36)); }},
        {"a size that does not fit the unit", [](std::string &b) { set32(b, entry_of(b, "beta") + 38, 1000); }},
        {"a name length the stored name contradicts", [](std::string &b) { set16(b, entry_of(b, "beta") + 0, 9); }},
        {"a long name whose unit holds another name",
         [](std::string &b) { b[unit_of(b, long_name) + 15 + 3] = 'X'; }, long_name},
        {"a pending size whose unit is no member unit",
         [](std::string &b) {
             // Bit 0x02 marks the size as pending, so it has to be worked out from the unit. That
             // makes the unit's own type byte matter, and it must be 4.
             b[entry_of(b, "gamma") + 35] |= 0x02;
             b[unit_of(b, "gamma")] = 7;
         }},
        {"a pending size with a slack beyond 15",
         [](std::string &b) {
             // The slack is what rounding up to 16 bytes leaves over, so it ranges from 0 to 15.
             b[entry_of(b, "gamma") + 35] |= 0x02;
             b[unit_of(b, "gamma") + 14] = 40;
         }},
        {"two members of one name", // a listing resumed by name would return one of them for ever
         [](std::string &b) {
             // The unit is renamed first because unit_of finds it through the entry's name, which
             // the next line changes. Both names have five characters, so lengths and offsets stay
             // valid and the duplicate is the sole damage.
             b.replace(unit_of(b, "gamma") + 15, 5, "alpha");
             b.replace(entry_of(b, "gamma") + 2, 5, "alpha");
         }},
        {"the file cut short", [](std::string &b) { b.resize(parse_layout(b).trailer_position + 8); }},
    };
    // Built once; each case starts from its own copy, so the damages do not add up.
    const std::string pristine = make_library();
    for (const Corruption &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = pristine;
        c.apply(bytes);
        write_file(path(), bytes);
        for (int mode : {0, KF_WRITE}) {
            LibError error{};
            KLIB *library = open_library(path(), mode, &error);
            ASSERT_NE(library, nullptr);
            EXPECT_EQ(get(library, c.probe), "<missing>");
            EXPECT_EQ(kw_lib_error(library, &error), KLIB_ERR_FORMAT);
            EXPECT_EQ(kw_lib_state(library, 0, 0), KLIB_STATE_ERROR); // blocked until closed
            EXPECT_EQ(put(library, "new", "x"), -1);
            kw_lib_close(library);
        }
        // Checked after both modes, since the second open works on the file the first one left.
        // EXPECT_TRUE keeps a mismatch from printing two whole images.
        EXPECT_TRUE(read_file(path()) == bytes); // nothing was written into a damaged library
    }
}

// members is the complete list expected after the repair: a name left out of it must be gone, not
// merely unreadable.
struct Trace {
    const char *what;
    std::function<void(std::string &)> apply;
    std::vector<std::string> members; // readable afterwards
};

TEST_F(LibraryDamage, TracesOfStoppedChangesAreRepaired)
{
    const std::vector<Trace> cases = {
        {"an entry whose unit slot is empty",
         [](std::string &b) { set16(b, entry_of(b, "beta") + 36, empty_slot(b)); },
         {"alpha", "gamma", long_name}},
        {"an entry whose unit slot lies past the map",
         [](std::string &b) { set16(b, entry_of(b, "beta") + 36, 60000); },
         {"alpha", "gamma", long_name}},
        {"an orphaned member unit",
         [](std::string &b) { b.replace(entry_of(b, "beta"), 82, std::string(82, '\0')); },
         {"alpha", "gamma", long_name}},
        {"a member that never received content",
         [](std::string &b) { b[entry_of(b, "beta") + 34] = static_cast<char>(0xFF); },
         {"alpha", "gamma", long_name}},
        {"a pending size",
         [](std::string &b) {
             // The entry now claims 5 bytes, but the full 100 are expected, taken from the unit:
             // 15 + 4 + 100 = 119 rounds up to 128 with a slack of 9, and 128 - 15 - 4 - 9 = 100.
             b[entry_of(b, "beta") + 35] |= 0x02;
             set32(b, entry_of(b, "beta") + 38, 5);
         },
         {"alpha", "beta", "gamma", long_name}},
    };
    const std::string pristine = make_library();
    for (const Trace &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = pristine;
        c.apply(bytes);
        write_file(path(), bytes);
        for (int round = 0; round < 3; round++) { // read-only, then repaired under the write lock, then again
            SCOPED_TRACE(round);
            KLIB *library = open_library(path(), round == 1 ? KF_WRITE : 0);
            ASSERT_NE(library, nullptr);
            // Reserving is a change, so it loads the library under the write lock and the repair
            // reaches the disk. The release then takes the reservation back before the third
            // round.
            if (round == 1) {
                EXPECT_EQ(kw_lib_reserve(library, "alpha", 0), 0);
                EXPECT_EQ(kw_lib_release(library, "alpha"), 0);
            }
            // Both lists are sorted so that the comparison does not depend on the order of
            // iteration; the long name's capital L sorts before the lower-case names.
            std::vector<std::string> names = member_names(library), expected = c.members;
            std::sort(names.begin(), names.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names, expected);
            for (const std::string &name : c.members)
                EXPECT_EQ(get(library, name), name == long_name ? "long" : std::string(100, name[0])) << name;
            // A trace is not damage: reading past it or repairing it must leave no error behind.
            EXPECT_EQ(kw_lib_error(library, nullptr), 0);
            kw_lib_close(library);
        }
    }
}

TEST_F(LibraryDamage, AnOrphanedUnitBecomesFreeSpace)
{
    std::string bytes = make_library();
    // Taken before the entry is wiped, because unit_of goes through that entry.
    const unsigned long beta_unit = unit_of(bytes, "beta");
    bytes.replace(entry_of(bytes, "beta"), 82, std::string(82, '\0'));
    write_file(path(), bytes);
    KLIB *library = open_library(path());
    EXPECT_EQ(kw_lib_reserve(library, "alpha", 0), 0); // loads under the write lock: repaired on disk
    kw_lib_close(library);
    Layout layout = parse_layout(read_file(path()));
    // The free unit may start before beta's old place if it was merged with free space there, so
    // the test asks whether beta's start falls inside it. 128 is the length of beta's unit: 15 + 4
    // + 100 rounded up to 16.
    bool free_there = false;
    for (const Unit &unit : layout.units)
        free_there = free_there || (unit.type == 5 && unit.start <= beta_unit && beta_unit < unit.start + 128);
    EXPECT_TRUE(free_there);
    library = open_library(path());
    // delta needs 15 + 5 + 100 = 120 bytes, rounded up to 128, just what beta's unit had. Its
    // neighbours alpha and gamma must come through unharmed.
    EXPECT_EQ(put(library, "delta", std::string(100, 'd')), 0); // and the space is used again
    EXPECT_EQ(get(library, "alpha"), std::string(100, 'a'));
    EXPECT_EQ(get(library, "gamma"), std::string(100, 'g'));
    kw_lib_close(library);
}

TEST_F(LibraryDamage, ForeignEntrySizesAreReadButNeverWritten)
{
    kw_lib_close(create_library(path()));
    std::string bytes = read_file(path());
    // Re-lay the map of the new library with 8-byte entries: 32 slots in the same unit.
    const size_t trailer = 2528;
    // Clears the 64 words of 4 bytes first, so that no old word is read as part of an 8-byte
    // entry.
    bytes.replace(trailer + 16, 256, std::string(256, '\0'));
    // Slot 0 names the file-info table and slot 1, now 8 bytes further on, the trailer. The second
    // half of both entries stays 0.
    set32(bytes, trailer + 16, 48 | 2);
    set32(bytes, trailer + 16 + 8, 2528 | 1);
    // The header's entry width. A width below 4 is damage, while a wider one is legal to read but
    // blocks writing.
    set16(bytes, 32, 8);
    write_file(path(), bytes);
    KLIB *library = open_library(path());
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(member_names(library).empty());
    EXPECT_EQ(kw_lib_error(library, nullptr), 0);
    EXPECT_EQ(kw_lib_state(library, 0, 0), 0); // neither writable nor writable by this format
    EXPECT_EQ(put(library, "m", "x"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    kw_lib_close(library);
    EXPECT_TRUE(read_file(path()) == bytes);
}

} // namespace
