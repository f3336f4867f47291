// Format-6 libraries: the indexed and the directory layout, the version words that select them,
// members with their kinds, sizes and stamps, the read-only open and its warning, statistics, and
// damaged files, which fail with the damage error and never with a negative member size.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/foundation/lib6_writer.h"
#include "tests/foundation/library_support.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_lib6.h"
#include "vnt/sm_options.h"

namespace {

using namespace library_test;
using lib6_writer::Member;
using test_support::write_file;

// Each test builds its library image as a string with lib6_writer, so it knows the exact bytes
// that the reader is given and can compare sizes and positions with them.
class Library6 : public LibraryTest {
protected:
    // Writes the image to old.lib under the test's path and opens it from there. Each call
    // replaces that one file, so a test that opens several images in a loop closes each library
    // before the next call. Mode 0 opens for reading; a test that passes KF_WRITE gets the
    // read-only downgrade.
    KLIB *open6(const std::string &bytes, LibError *error = nullptr, int mode = 0)
    {
        write_file(path("old.lib"), bytes);
        return open_library(path("old.lib"), mode, error);
    }
};

std::string screen(const std::string &body) { return container(KW_KIND_SCREEN, body); }

// Turns a local calendar time into the time value that a stamp should hold. A struct tm counts
// years from 1900 and months from 0, so 2024-01-31 becomes tm_year 124 and tm_mon 0.
long local_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm broken{};
    broken.tm_year = year - 1900;
    broken.tm_mon = month - 1;
    broken.tm_mday = day;
    broken.tm_hour = hour;
    broken.tm_min = minute;
    broken.tm_sec = second;
    // A negative value lets mktime find out whether daylight saving time applies on that date. The
    // zero left by the initialiser would claim standard time and could put summer stamps, such as
    // the one in July 2023, an hour off.
    broken.tm_isdst = -1;
    return static_cast<long>(std::mktime(&broken));
}

LibStats stats_of(KLIB *library)
{
    LibStats stats{};
    EXPECT_EQ(kw_lib_stats(library, &stats), 0);
    return stats;
}

// Adds up the five parts that the statistics divide a library into. The tests compare the sum with
// the image's length, so a byte counted twice or left out shows up as a difference.
long total(const LibStats &stats)
{
    return stats.content + stats.free_space + stats.overhead + stats.directory_used + stats.directory_unused;
}

TEST_F(Library6, TheIndexedLayoutOfVersion5ReadsMembersAndTheirKinds)
{
    // The members are given out of name order, while the listings below are expected sorted. This
    // layout has no record 30, so kinds must come from the content: "report" starts with the
    // letters KW like a real header but has to be listed under LM_KIND_OTHER, as does the empty
    // member.
    const std::string bytes = lib6_writer::indexed(0x0503, {{"zeta", "plain text"},
                                                            {"report", "KWALITY CONTROL REPORT"},
                                                            {"Alpha", screen("form")},
                                                            {"menu", container(KW_KIND_MENU)},
                                                            {"empty", ""}});
    LibError error{};
    KLIB *library = open6(bytes, &error);
    ASSERT_NE(library, nullptr) << error.code;
    EXPECT_EQ(library->format_class, KLIB_FORMAT6);
    EXPECT_EQ(member_names(library), (std::vector<std::string>{"Alpha", "empty", "menu", "report", "zeta"}));
    EXPECT_EQ(member_names(library, KW_KIND_SCREEN), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(member_names(library, LM_KIND_OTHER), (std::vector<std::string>{"empty", "report", "zeta"}));
    EXPECT_EQ(get(library, "zeta"), "plain text");
    EXPECT_EQ(get(library, "Alpha"), screen("form"));
    EXPECT_EQ(get(library, "empty"), "");
    EXPECT_EQ(kw_lib_find(library, "menu")->kind, KW_KIND_MENU);
    EXPECT_EQ(kw_lib_find(library, "menu")->created.name[0], '\0');
    EXPECT_EQ(kw_lib_sequence(library, nullptr), 0);

    // A member file reads from any position and stops at the member's end.
    KFILE *member = kw_lib_open_member(library, "zeta", 0, -1);
    // "zeta" holds the 10 bytes "plain text". From position 6 only "text" is left, so a request
    // for 20 bytes returns 4 and does not run on into the next member's data. The zeroed buffer
    // supplies the end of the string for the comparison.
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(kw_size(member), 10);
    char piece[20] = {};
    EXPECT_EQ(kw_seek(member, 6, SEEK_SET), 6);
    EXPECT_EQ(kw_read(member, piece, sizeof piece), 4);
    EXPECT_STREQ(piece, "text");
    kw_close(member, 0);

    const LibStats stats = stats_of(library);
    EXPECT_EQ(stats.content, 10 + 22 + 16 + 12);
    EXPECT_EQ(total(stats), static_cast<long>(bytes.size()));
    kw_lib_close(library);
}

TEST_F(Library6, Version601AddsKindsAndSizesBeyond32767)
{
    // The two sizes cover both halves of the signed low part. 70000 is 65536 + 4464, a positive
    // low part with high part 1. 40000 does not fit in a signed 16-bit field: it reads as -25536,
    // and a high part of 1 brings it back, 65536 - 25536 = 40000.
    const std::string big(70000, 'b');
    const std::string middle(40000, 'm');
    const std::string bytes = lib6_writer::indexed(0x0601, {{"big", big},
                                                            {"middle", middle},
                                                            {"typed", "not a header", KW_KIND_KSL},
                                                            {"found", screen("x")}});
    // The 70000-byte member is stored as 4464 and a high part of 1.
    const size_t index = 12 + 6 + sizeof "big\0middle\0typed\0found" + 6;
    // The index starts after the 12-byte file header, the name pool record (6 bytes of header and
    // the names, each with its NUL) and the index record's own 6-byte header. An entry is a 2-byte
    // name offset, a 4-byte data offset and a 2-byte size, so the first size is 6 bytes in.
    EXPECT_EQ(be16(bytes, index + 6), 4464u);

    KLIB *library = open6(bytes);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(kw_lib_find(library, "big")->size, 70000);
    EXPECT_EQ(get(library, "big"), big);
    EXPECT_EQ(get(library, "middle"), middle);
    // The content has no header to tell a kind from, so this value can only have come from record
    // 30.
    EXPECT_EQ(kw_lib_find(library, "typed")->kind, KW_KIND_KSL); // record 30 decides
    EXPECT_EQ(kw_lib_find(library, "found")->kind, KW_KIND_SCREEN); // 0xFFFF: from the content
    EXPECT_EQ(total(stats_of(library)), static_cast<long>(bytes.size()));
    kw_lib_close(library);
}

TEST_F(Library6, TheVersionWordSelectsTheLayout)
{
    const std::vector<Member> members = {{"one", "1"}, {"two", "22"}};
    struct Case {
        const char *what;
        std::string bytes;
        int error;
    };
    // 0x0500 and 0x0601 select the indexed layout, while 0x0600 and 0x0603 on either side of 6.01
    // select the directory layout, so the choice is not a plain comparison of version numbers. The
    // 7.x case also needs its format word, given here as 0x0001.
    const std::vector<Case> cases = {
        {"5.00 indexed", lib6_writer::indexed(0x0500, members), 0},
        {"6.01 indexed with kinds", lib6_writer::indexed(0x0601, members), 0},
        {"6.02 refused", lib6_writer::directory(0x0602, members), KLIB_ERR_VERSION},
        {"6.03 directory", lib6_writer::directory(0x0603, members), 0},
        {"6.00 directory", lib6_writer::directory(0x0600, members), 0},
        {"7.x with format 0.x", lib6_writer::directory(0x0705, {lib6_writer::entry(members[0])}, 0x0001), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LibError error{};
        KLIB *library = open6(c.bytes, &error);
        if (c.error) {
            EXPECT_EQ(library, nullptr);
            EXPECT_EQ(error.code, c.error);
            // For a refused version the detail carries the version word itself. 0x0602 can be
            // written out because it is the one case in the table that expects an error.
            EXPECT_EQ(error.detail, 0x0602);
            continue;
        }
        ASSERT_NE(library, nullptr) << error.code;
        EXPECT_EQ(get(library, "one"), "1");
        kw_lib_close(library);
    }
}

TEST_F(Library6, TheDirectoryLayoutReadsStampsSpaceAndTheCommand)
{
    // The five members each try one rule of the stamps or names: full dates with seconds, a
    // two-digit year without seconds, a text that is no date, a name used twice, and a user name
    // that fills all 9 bytes of its field and leaves no room for a NUL.
    const Member reserved = Member("reserved", screen("r"), KW_KIND_SCREEN)
                                .reserved("alice", "20240131 235959")
                                .updated("bob", "20230704 120000");
    const Member short_date = Member("short", "s", KW_KIND_KSL).updated("carol", "24/01/31@ 23:59");
    const Member no_date = Member("nodate", "n", 7).updated("dave", "yesterday");
    const Member duplicate("reserved", "second", 5);
    const Member long_name = Member("ninechars", "z", 12).reserved("abcdefghi", "20240101 000000");
    const std::string bytes = lib6_writer::directory(
        0x0603, {lib6_writer::entry(reserved), lib6_writer::unused_space(100), lib6_writer::cm_record("old"),
                 lib6_writer::entry(short_date), lib6_writer::cm_record("ignored", 2), lib6_writer::entry(no_date),
                 lib6_writer::entry(duplicate), lib6_writer::cm_record("tool -b opts"), lib6_writer::entry(long_name)});
    // The clock is read on both sides of the open because an unreadable date is stamped with the
    // time of opening. The exact second can't be known, only that it lies between these two.
    const long before = static_cast<long>(std::time(nullptr));
    KLIB *library = open6(bytes);
    const long after = static_cast<long>(std::time(nullptr));
    ASSERT_NE(library, nullptr);

    EXPECT_EQ(member_names(library), (std::vector<std::string>{"ninechars", "nodate", "reserved", "short"}));
    LibMember *member = kw_lib_find(library, "reserved");
    EXPECT_EQ(get(library, "reserved"), screen("r")); // the first of two entries of that name
    EXPECT_EQ(member->kind, KW_KIND_SCREEN);
    EXPECT_STREQ(member->reserved.name, "alice");
    EXPECT_EQ(member->reserved.time, local_time(2024, 1, 31, 23, 59, 59));
    EXPECT_STREQ(member->updated.name, "bob");
    EXPECT_EQ(member->updated.time, local_time(2023, 7, 4, 12, 0, 0));

    // The century for a two-digit year depends on an option, so the test asks for its value
    // instead of assuming one. With a break of 50, year 24 is below it and means 2024; with a
    // break of 20 it means 1924.
    const int century = 24 < sm_option(DA_CENTBREAK, SM_OPTION_QUERY) ? 2000 : 1900;
    member = kw_lib_find(library, "short");
    EXPECT_EQ(member->updated.time, local_time(century + 24, 1, 31, 23, 59, 0));
    EXPECT_EQ(member->reserved.name[0], '\0');
    EXPECT_EQ(member->reserved.time, 0); // no name, no time
    member = kw_lib_find(library, "nodate");
    EXPECT_GE(member->updated.time, before); // a text that is no date stamps the current time
    EXPECT_LE(member->updated.time, after);
    EXPECT_STREQ(kw_lib_find(library, "ninechars")->reserved.name, "abcdefgh"); // the 9th byte is ignored
    // The two are "reserved" and "ninechars". The second entry named "reserved" carries no
    // reservation, and "short" and "nodate" have update stamps only.
    EXPECT_EQ(kw_lib_reserved_count(library, 0), 2);

    // An exact comparison: the command is the one capability reported, so the library is also
    // shown not to be writable.
    EXPECT_EQ(kw_lib_state(library, 0, 0), KLIB_CAP_CM);
    char text[KLIB_CM_TEXT_MAX + 1];
    ASSERT_NE(kw_lib_info(library, 2, text), nullptr);
    EXPECT_STREQ(text, "tool -b opts"); // the last command record counts

    const LibStats stats = stats_of(library);
    // Free space is the unused entry with its content record, (6 + 50 + 6) + (12 + 100) = 174
    // bytes, and the command record of subtype 2, 12 + 7 = 19 bytes, 193 in all. The replaced
    // command "old" and the second "reserved" entry are not part of it.
    const long unused_space = static_cast<long>(lib6_writer::unused_space(100).size() +
                                                lib6_writer::cm_record("ignored", 2).size());
    EXPECT_EQ(stats.free_space, unused_space);
    EXPECT_EQ(stats.directory_used, 0);
    EXPECT_EQ(total(stats), static_cast<long>(bytes.size()));
    kw_lib_close(library);
}

TEST_F(Library6, OpeningForWritingGivesAReadOnlyLibraryAndAWarning)
{
    // The vector type is spelled out because a bare braced pair of strings would also fit the
    // overload of directory that takes finished records, and the call would be ambiguous.
    const std::string bytes = lib6_writer::directory(0x0603, std::vector<Member>{{"kept", "content"}});
    LibError error{};
    KLIB *library = open6(bytes, &error, KF_WRITE);
    ASSERT_NE(library, nullptr);
    // A library is returned and the code is set all the same, so a caller has to tell failure by
    // the null pointer and not by the code alone.
    EXPECT_EQ(error.code, KLIB_ERR_OLDVERSION);
    EXPECT_EQ(error.detail, 1);
    EXPECT_EQ(kw_lib_error(library, nullptr), 0); // the warning is the opener's, not the library's
    EXPECT_EQ(kw_lib_state(library, 0, 0) & (KLIB_CAP_WRITABLE | KLIB_CAP_FORMAT_WRITES), 0);
    // The downgrade reaches the underlying file too: it is held without write access and without
    // locking.
    EXPECT_FALSE(kw_mode(library->file) & (KF_WRITE | KF_LOCK));

    // Adding, deleting and reserving are each tried, and the error is taken after each one so that
    // every refusal is checked by itself.
    EXPECT_EQ(put(library, "new", "x"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    EXPECT_EQ(kw_lib_delete(library, "kept"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    EXPECT_EQ(kw_lib_reserve(library, "kept", 0), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    EXPECT_EQ(get(library, "kept"), "content");
    kw_lib_close(library);
    // Compared after the close, so that anything written while closing the library would be
    // noticed as well.
    EXPECT_EQ(test_support::read_file(path("old.lib")), bytes);
}

TEST_F(Library6, ALibraryInMemoryRefusesEveryChange)
{
    const std::string bytes = lib6_writer::indexed(0x0601, {{"kept", "content"}});
    KFILE *image = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    LibError error{};
    KLIB *library = kw_lib_open_file(image, &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error.code, 0); // a read-only image: nothing was downgraded
    EXPECT_EQ(kw_lib_state(library, 0, 0), 0); // no command, never writable
    EXPECT_EQ(get(library, "kept"), "content");
    kw_lib_close(library);

    // A growable memory file could be written: the library still never is.
    KFILE *copy = kw_mem_new();
    kw_write(copy, bytes.data(), static_cast<long>(bytes.size()));
    library = kw_lib_open_file(copy, &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error.code, KLIB_ERR_OLDVERSION);
    // Both an existing and a new name are tried, since replacing a member and adding one could be
    // refused at different points. The checks of the content and the member list below show that
    // neither attempt left a partial change in memory.
    EXPECT_EQ(put(library, "kept", "changed"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    EXPECT_EQ(put(library, "new", "x"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    EXPECT_EQ(kw_lib_set_cm(library, "tool"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    EXPECT_EQ(get(library, "kept"), "content");
    EXPECT_EQ(member_names(library), std::vector<std::string>{"kept"});
    kw_lib_close(library);
}

TEST_F(Library6, DamagedFilesFailWithTheDamageError)
{
    using lib6_writer::long_record;
    using lib6_writer::short_record;
    const std::vector<Member> two = {{"one", "11"}, {"two", "22"}};
    // This 70-byte image is the base for most of the indexed cases: file header at 0, name pool
    // record at 12, index record at 26 with its entries at 32 and 40, data record at 48 and end
    // record at 64. The patch positions below are worked out from this.
    const std::string v5 = lib6_writer::indexed(0x0500, two);
    const size_t index_at = 12 + 6 + 8 + 6; // file header, name pool, index header
    // Takes the image by value, so each case changes one 16-bit word in its own copy and v5 stays
    // intact for the next.
    auto patched = [](std::string bytes, size_t at, unsigned value) {
        set16(bytes, at, value);
        return bytes;
    };
    const std::string header6 = lib6_writer::file_header(0x0603);
    struct Case {
        const char *what;
        std::string bytes;
    };
    // Several cases sit just past a limit. Name offset 8 is the first byte after the 8-byte pool.
    // The second member's data starts at 2, so a size of 3 ends at 5 in a 4-byte area. A count of
    // 3 needs 24 index bytes where 16 exist. A size field of 0xFFFF reads as -1, and 40000 with a
    // high part of 0 stays at -25536. For the kind, v5.size() - 6 is where record 30 starts in the
    // 6.01 image, and 6 more skips its header.
    const std::vector<Case> cases = {
        {"5.x size with its top bit set", lib6_writer::indexed(0x0500, {{"big", std::string(40000, 'b')}})},
        {"5.x size field 0xFFFF", patched(v5, index_at + 6, 0xFFFF)},
        {"6.01 size negative after its high part",
         lib6_writer::indexed(0x0601, {Member("big", std::string(40000, 'b')).raw_size(-1, 0)})},
        {"member past the data area", patched(v5, index_at + 8 + 6, 3)},
        {"data offset past the data area", patched(v5, index_at + 2, 0x7FFF)},
        {"name offset outside the pool", patched(v5, index_at, 8)},
        {"name without its end in the pool",
         lib6_writer::file_header(0x0500) + short_record(10, 0, "abc") +
             short_record(11, 0, std::string("\0\0\0\0\0\0\0\0", 8), 1) + long_record(20, 0, "") +
             lib6_writer::end_record()},
        {"empty name", lib6_writer::indexed(0x0500, {{"", "x"}})},
        {"index shorter than its count", patched(v5, 12 + 6 + 8 + 4, 3)},
        {"6.01 without record 30",
         lib6_writer::file_header(0x0601) + lib6_writer::indexed(0x0500, two).substr(12)},
        {"6.01 kind above 255", patched(lib6_writer::indexed(0x0601, two), v5.size() - 6 + 6, 300)},
        {"data area in short form",
         lib6_writer::file_header(0x0500) + short_record(10, 0, "") + short_record(11, 0, "") +
             short_record(20, 0, "") + lib6_writer::end_record()},
        {"indexed layout cut short", v5.substr(0, v5.size() - 10)},
        {"record shorter than its header", patched(v5, 12 + 2, 3)},
        {"record longer than the file", patched(v5, 12 + 2, 0x7000)},
        {"entry without its content record",
         header6 + short_record(40, 0, std::string(50, '\0') + "name") + lib6_writer::end_record()},
        {"space entry without its content record",
         header6 + short_record(40, 1, std::string(50, '\0') + "name") + lib6_writer::end_record()},
        {"content record in short form",
         header6 + short_record(40, 0, std::string(50, '\0') + "name") + short_record(41, 0, "x") +
             lib6_writer::end_record()},
        {"content record alone", header6 + long_record(41, 0, "x") + lib6_writer::end_record()},
        {"entry in long form",
         header6 + long_record(40, 0, std::string(50, '\0') + "name") + long_record(41, 0, "x") +
             lib6_writer::end_record()},
        {"entry without a name", header6 + short_record(40, 0, std::string(50, '\0')) + long_record(41, 0, "x") +
                                     lib6_writer::end_record()},
        {"name with a NUL in it",
         header6 + short_record(40, 0, std::string(50, '\0') + std::string("a\0b", 3)) + long_record(41, 0, "x") +
             lib6_writer::end_record()},
        {"unknown record", header6 + short_record(77, 0, "") + lib6_writer::end_record()},
        {"no end record", header6 + lib6_writer::entry({"one", "1"})},
        {"nothing after the header", header6},
    };
    // Every image is opened twice, from disk and from memory, and both ways must report the same
    // error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LibError error{};
        EXPECT_EQ(open6(c.bytes, &error), nullptr);
        EXPECT_EQ(error.code, KLIB_ERR_FORMAT);
        KFILE *image = kw_mem_open_buffer(c.bytes.data(), static_cast<long>(c.bytes.size()));
        EXPECT_EQ(kw_lib_open_file(image, &error), nullptr);
        EXPECT_EQ(error.code, KLIB_ERR_FORMAT);
        // After a failed open the test still closes the memory file itself. After a successful
        // one, as in the test of libraries in memory, only the library is closed.
        kw_close(image, 0);
    }
}

} // namespace
