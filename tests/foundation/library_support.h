// Helpers shared by the library tests: a fixture with a temporary directory, a known user name
// and lock waits that never sleep, and small helpers to store and read members.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/foundation/test_support.h"
#include "vnt/sm_flock.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_lib8.h"
#include "vnt/sm_library.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace library_test {

// A function-local static returned by reference gives all users of this header one shared counter,
// which tests can read, bump and assign. It outlives a single test, so SetUp zeroes it, and a test
// that counts waits zeroes it again just before the operation it measures.
inline int &wait_count()
{
    static int count;
    return count;
}
// Returns at once whatever its argument, so a retry loop runs through its waits without time
// passing.
inline void count_wait(int) { wait_count()++; }

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting must be in place before the next name lookup. The reset after it drops a
        // name remembered earlier, and the reservation tests then find "tester".
        settings.set(SM_OS_INI_USER, "tester");
        sm_user_name_reset();
        previous_wait = sm_flock_set_wait(count_wait);
        wait_count() = 0;
        kw_lib_install();
    }
    void TearDown() override
    {
        // The wait hook is not part of the fixture object, so it is handed back here or it would
        // stay installed for later tests.
        sm_flock_set_wait(previous_wait);
        sm_user_name_reset();
    }
    std::string path(const std::string &name = "app.lib") const { return dir.file(name); }

    test_support::TempDir dir;
    test_support::Settings settings;
    SmFlockWait previous_wait = nullptr;
};

// A failure is reported but does not stop the test, so the null is returned to the caller. The
// caller closes the library.
inline KLIB *create_library(const std::string &path, int extra = 0)
{
    LibError error{};
    KLIB *library = kw_lib_open(path.c_str(), KF_WRITE | KF_CREATE | extra, &error);
    EXPECT_NE(library, nullptr) << "error " << error.code;
    return library;
}

// Unlike create_library, a failed open is no test failure here: null comes back so that callers
// can also test refusals.
inline KLIB *open_library(const std::string &path, int mode = KF_WRITE, LibError *error = nullptr)
{
    LibError local{};
    return kw_lib_open(path.c_str(), mode, error ? error : &local);
}

// Stores data as the member's content (creating the member); 0 or -1.
inline int put(KLIB *library, const std::string &name, const std::string &data)
{
    KFILE *source = kw_mem_new();
    if (!source)
        return -1;
    // Empty data skips the write and still stores a member. The seek rewinds from the end of the
    // written bytes, so that the copy starts at the first one.
    if ((!data.empty() && kw_write(source, data.data(), static_cast<long>(data.size())) != static_cast<long>(data.size())) ||
        kw_seek(source, 0, SEEK_SET) != 0) {
        kw_close(source, 0);
        return -1;
    }
    int result = kw_lib_put_file(library, name.c_str(), source);
    kw_close(source, 0);
    return result;
}

// The member's whole content, or "<missing>" when it cannot be opened.
inline std::string get(KLIB *library, const std::string &name)
{
    // A failed open leaves its error on the library, so a test that goes on to check errors clears
    // it with take_error first.
    KFILE *member = kw_lib_open_member(library, name.c_str(), 0, -1);
    if (!member)
        return "<missing>";
    std::string data;
    char piece[1000];
    for (;;) {
        long got = kw_read(member, piece, sizeof piece);
        // End of content and a failed read both end the loop; what was gathered before is
        // returned.
        if (got <= 0)
            break;
        data.append(piece, static_cast<size_t>(got));
    }
    kw_close(member, 0);
    return data;
}

// The names a member iterator answers, in order.
inline std::vector<std::string> member_names(KLIB *library, int kind = -1)
{
    std::vector<std::string> names;
    KEITER *iterator = kw_eiter_new(library, kind);
    if (!iterator)
        return names;
    // Names are copied into strings, so the list stays valid after the iterator is freed.
    while (LibMember *member = kw_eiter_next(iterator))
        names.push_back(member->name);
    kw_eiter_free(iterator);
    return names;
}

// The error code, cleared when recoverable.
inline int take_error(KLIB *library)
{
    LibError error{};
    return kw_lib_error(library, &error);
}

// A screen-like container content of a kind: "KW" file header, then bytes.
inline std::string container(int kind, const std::string &body = "")
{
    // The explicit length keeps the zero bytes, where a plain C string would end after "KW". The
    // kind lands at offset 8 and the body at 12.
    std::string data = std::string("KW\0\x0c\0\0\x07\x4f", 8);
    data += static_cast<char>(kind);
    data += std::string("\0\0\0", 3);
    return data + body;
}

// Going through unsigned char stops bytes from 0x80 up from being sign-extended. Bytes 0, 1, 2, 3
// give 66051.
inline unsigned long be32(const std::string &bytes, size_t at)
{
    return (static_cast<unsigned long>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<unsigned char>(bytes[at + 3]);
}
inline unsigned be16(const std::string &bytes, size_t at)
{
    return (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}
// Overwrites four existing bytes; the string is not grown.
inline void set32(std::string &bytes, size_t at, unsigned long value)
{
    bytes[at] = static_cast<char>(value >> 24);
    bytes[at + 1] = static_cast<char>(value >> 16);
    bytes[at + 2] = static_cast<char>(value >> 8);
    bytes[at + 3] = static_cast<char>(value);
}
inline void set16(std::string &bytes, size_t at, unsigned value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value);
}

} // namespace library_test

namespace library_test {

// The units of a format-8 library file as its committed header names them.
struct Unit {
    // Position in the trailer's table, with empty slots counted.
    int slot;
    int type;
    unsigned long start;
};
struct Layout {
    unsigned long generation = 0;
    unsigned long trailer_position = 0;
    unsigned long trailer_offset = 0;
    std::vector<Unit> units; // by slot
    int slots = 0;
    // The lowest slot wins among equal types. The pointer refers into units, so it ends with the
    // layout or a change to the vector.
    const Unit *of_type(int type) const
    {
        for (const Unit &unit : units)
            if (unit.type == type)
                return &unit;
        return nullptr;
    }
    int count(int type) const
    {
        int n = 0;
        for (const Unit &unit : units)
            n += unit.type == type;
        return n;
    }
};

// Follows the header to the trailer without range checks, so the bytes must be a complete library
// file.
inline Layout parse_layout(const std::string &bytes)
{
    Layout layout;
    layout.generation = be32(bytes, 24);
    layout.trailer_position = be32(bytes, 28);
    const unsigned long length = be32(bytes, layout.trailer_position + 6);
    layout.trailer_offset = be32(bytes, layout.trailer_position + 12);
    // The length includes the 16 bytes before the table: a length of 48 gives (48 - 16) / 4 = 8
    // slots.
    layout.slots = static_cast<int>((length - 16) / 4);
    for (int slot = 0; slot < layout.slots; slot++) {
        unsigned long value = be32(bytes, layout.trailer_position + 16 + 4 * slot);
        // A zero marks an empty slot and is skipped without renumbering the rest. The low four
        // bits are the type, the others the start: 0x2003 is type 3 at 0x2000.
        if (value)
            layout.units.push_back({slot, static_cast<int>(value & 15), value & ~15UL});
    }
    return layout;
}

} // namespace library_test
