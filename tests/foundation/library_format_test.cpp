// Library files in format 8: the exact image of a new library, members written and read back
// across reopens, growth of the directory and the allocation table, long names, space reuse
// and the file's end, the generation counter.
#include <algorithm>
#include <cstdio>

#include "tests/foundation/library_support.h"
#include "vnt/sm_options.h"

namespace {

using namespace library_test;
using test_support::read_file;
using test_support::write_file;

// The new library, built here from its documented layout.
std::string expected_new_library(int kind_flags)
{
    // 48 bytes of header, 2480 of file-info table, 272 of trailer and 6 of end record make 2806.
    // Bytes not set below must be 0 in the real file too, as the whole image is compared.
    std::string image(2806, '\0');
    image[0] = 'K';
    image[1] = 'W';
    set16(image, 2, 12);       // record length
    set16(image, 6, 0x074F);   // version 7.79
    image[8] = 6;              // kind: library
    image[9] = static_cast<char>(kind_flags);
    set16(image, 10, 0x0201);  // format 2.01
    image[12] = 100;           // header record, long form
    // The long-form record starts at 12 and is 36 bytes long, so the first unit starts at 48.
    set32(image, 18, 36);
    set32(image, 24, 1);       // generation
    set32(image, 28, 2528);    // trailer position
    set16(image, 32, 4);
    set16(image, 34, 82);
    set32(image, 36, 1);       // flags: entries carry a sequence
    image[48] = 2;             // file-info table
    // Room for 30 entries: 14 + 82 * 30 = 2474, rounded up to 2480. The entry count at +12 stays
    // 0.
    set32(image, 48 + 6, 2480);
    image[2528] = 1;           // trailer
    // 16 bytes and a map of 64 words of 4 bytes. The field at +12 gives the place of the end
    // record, 2528 + 272 = 2800.
    set32(image, 2528 + 6, 272);
    set32(image, 2528 + 12, 2800);
    // Map words are a unit's start plus its type, which fits into the low four bits because units
    // start on 16 bytes. The other 62 slots stay empty.
    set32(image, 2528 + 16, 48 + 2);
    set32(image, 2528 + 20, 2528 + 1);
    image[2800] = static_cast<char>(0xFF); // end record
    image[2803] = 6;
    return image;
}

class LibraryFormat : public LibraryTest {};

TEST_F(LibraryFormat, NewLibraryIsTheExactImage)
{
    struct Case {
        int extra;
        int kind_flags;
    };
    // The two images differ in one byte, the flags at offset 9. KF_LOCK is added to the open mode
    // only when KF_EXTLOCK is asked for.
    for (Case c : {Case{0, 0}, Case{KF_EXTLOCK, 4}}) {
        SCOPED_TRACE(c.kind_flags);
        std::string file = path("new" + std::to_string(c.kind_flags) + ".lib");
        KLIB *library = create_library(file, c.extra | (c.extra ? KF_LOCK : 0));
        ASSERT_NE(library, nullptr);
        EXPECT_TRUE(member_names(library).empty());
        kw_lib_close(library);
        std::string bytes = read_file(file);
        // Asserting the size first stops the test before it would compare and print images of
        // different length.
        ASSERT_EQ(bytes.size(), 2806u);
        EXPECT_EQ(bytes, expected_new_library(c.kind_flags));
    }
}

TEST_F(LibraryFormat, MembersSurviveAReopen)
{
    // Covers the edges of content: none at all, a single byte, one far larger than the whole new
    // file, containers of two kinds, and text that has no kind.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"empty", ""},
        {"one", "x"},
        {"screen.scr", container(0, "fields")},
        {"menu.mnu", container(12)},
        {"large.bin", std::string(40000, 'L')},
        {"text.txt", "plain text that is not a container"},
    };
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    for (const auto &[name, data] : members)
        ASSERT_EQ(put(library, name, data), 0) << name;
    kw_lib_close(library);

    library = open_library(path(), 0);
    ASSERT_NE(library, nullptr);
    for (const auto &[name, data] : members)
        EXPECT_EQ(get(library, name), data) << name;
    // Names come back in sorted order, not in the order they were put.
    EXPECT_EQ(member_names(library),
              (std::vector<std::string>{"empty", "large.bin", "menu.mnu", "one", "screen.scr", "text.txt"}));
    // The second argument selects members by kind, and 0 matches just the screen container.
    EXPECT_EQ(member_names(library, 0), std::vector<std::string>{"screen.scr"});
    EXPECT_EQ(kw_lib_find(library, "MENU.MNU"), nullptr); // names are case-sensitive by default
    // Looking for a name that is absent sets no error, whereas reading such a member's content
    // reports KLIB_ERR_NOENTRY.
    EXPECT_EQ(take_error(library), 0);
    const int case_option = sm_option(FCASE, 0);
    LibMember *menu = kw_lib_find(library, "MENU.MNU");
    // The old setting goes back before the assertion, so a failed lookup cannot leave later tests
    // with names compared without case.
    sm_option(FCASE, case_option);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->kind, 12);
    EXPECT_EQ(kw_lib_find(library, "text.txt")->kind, LM_KIND_OTHER);
    EXPECT_STREQ(kw_lib_find(library, "one")->created.name, "tester");
    kw_lib_close(library);
}

TEST_F(LibraryFormat, AMemberTakesItsKindOnlyFromAValidFileHeader)
{
    // The pieces are built with explicit lengths because a zero byte would end the literal. The
    // 16-bit length at offset 2 is 0, which moves the length to the 32-bit field at 6: 12 bytes in
    // front and a body of 6 make 18. The kind is the third byte of the body here as in the short
    // form, so at offset 14 instead of 8.
    std::string long_form = std::string("KW\0\0\0\0", 6) + std::string("\0\0\0\x12\0\0", 6); // 18 bytes long
    long_form += std::string("\x07\x4f\x0b\0\x02\x01", 6);                                    // kind 11
    std::string kd = container(12, "body");
    kd[1] = 'D';
    std::string too_long = container(12, "body");
    set16(too_long, 2, 257); // a file header record is at most 256 bytes long
    std::string no_kind = container(12, "body");
    // A length of 8 covers offsets 0 to 7, and the kind stands at offset 8.
    set16(no_kind, 2, 8); // its body ends before the kind byte
    struct Case {
        const char *what;
        std::string content;
        int kind;
    };
    // In the text case the letters "AL" fall where the record length belongs and read as 0x414C =
    // 16716, far over 256. The nine-byte case does include the byte at offset 8 but is cut off
    // before the header is complete, so it gets no kind either.
    const std::vector<Case> cases = {
        {"plain text starting with KW", "KWALITY CONTROL REPORT", LM_KIND_OTHER},
        {"a screen", container(0, "fields"), 0},
        {"a menu", container(12), 12},
        {"a KD header", kd, 12},
        {"a long-form header", long_form + "body", 11},
        {"a header record longer than 256", too_long, LM_KIND_OTHER},
        {"a header without a kind byte", no_kind, LM_KIND_OTHER},
        {"nine bytes", container(12).substr(0, 9), LM_KIND_OTHER},
    };
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    for (size_t i = 0; i < cases.size(); i++) {
        ASSERT_EQ(put(library, "m" + std::to_string(i), cases[i].content), 0);
        // The kind must be known right after the put; the second loop checks that it was also
        // stored in the file.
        EXPECT_EQ(kw_lib_find(library, ("m" + std::to_string(i)).c_str())->kind, cases[i].kind) << cases[i].what;
    }
    kw_lib_close(library);
    library = open_library(path(), 0);
    ASSERT_NE(library, nullptr);
    for (size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ(kw_lib_find(library, ("m" + std::to_string(i)).c_str())->kind, cases[i].kind) << cases[i].what;
    kw_lib_close(library);
}

TEST_F(LibraryFormat, DirectoryAndMapGrowAndEveryMemberReadsBack)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    // Contents differ in text and in length, so a member that reads back another's unit shows up.
    auto content = [](int i) { return "member " + std::to_string(i) + std::string(static_cast<size_t>(i * 7), '#'); };
    auto name = [](int i) { return "m" + std::to_string(1000 + i); };
    for (int i = 0; i < 31; i++)
        ASSERT_EQ(put(library, name(i), content(i)), 0) << i;
    // The 31st member moved the file-info table to a unit of 5264 bytes with 64 slots.
    std::string bytes = read_file(path());
    Layout layout = parse_layout(bytes);
    const Unit *table = layout.of_type(2);
    ASSERT_NE(table, nullptr);
    // A new table has 30 slots, so the 31st member needs a larger one: 14 + 82 * 64 = 5262,
    // rounded up to 5264.
    EXPECT_EQ(be32(bytes, table->start + 6), 5264u);
    for (int i = 31; i < 90; i++)
        ASSERT_EQ(put(library, name(i), content(i)), 0) << i;
    kw_lib_close(library);

    bytes = read_file(path());
    layout = parse_layout(bytes);
    // 90 member units plus the file-info table and the trailer need at least 92 slots.
    EXPECT_GT(layout.slots, 64); // the allocation table grew past its first 64 slots
    EXPECT_EQ(layout.count(4), 90);
    library = open_library(path(), 0);
    ASSERT_NE(library, nullptr);
    for (int i = 0; i < 90; i++)
        EXPECT_EQ(get(library, name(i)), content(i)) << i;
    EXPECT_EQ(member_names(library).size(), 90u);
    kw_lib_close(library);
}

TEST_F(LibraryFormat, LongNamesAreToldApartByTheirFullText)
{
    const std::string stem(32, 'n');
    // a and b share their first 32 characters and also their length, 39, so their entries cannot
    // tell them apart; the full names in their units must. short_name is exactly 32 long and fits
    // its entry completely.
    const std::string a = stem + "-alpha!", b = stem + "-beta!!", short_name = stem;
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(put(library, b, "B"), 0);
    ASSERT_EQ(put(library, a, "A"), 0);
    ASSERT_EQ(put(library, short_name, "S"), 0);
    kw_lib_close(library);

    std::string bytes = read_file(path());
    // Equal positions from both ends mean the name does not occur twice in the file, as it would
    // if the directory held it in full too.
    EXPECT_EQ(bytes.find(a), bytes.rfind(a)); // the directory keeps only the first 32 characters
    library = open_library(path(), 0);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(get(library, a), "A");
    EXPECT_EQ(get(library, b), "B");
    EXPECT_EQ(get(library, short_name), "S");
    // The order follows the full text, shorter name first, although the members were put as b, a,
    // short_name.
    EXPECT_EQ(member_names(library), (std::vector<std::string>{short_name, a, b}));
    kw_lib_close(library);
}

// The names a member iterator answers, stopping after `limit` (an iterator that loops is a fault).
std::vector<std::string> bounded_names(KLIB *library, size_t limit)
{
    std::vector<std::string> names;
    KEITER *iterator = kw_eiter_new(library, -1);
    // Lets one name more than limit through: with three members an iterator that loops stops at
    // four names, so the comparison fails instead of hanging or looking right.
    while (iterator && names.size() <= limit) {
        LibMember *member = kw_eiter_next(iterator);
        if (!member)
            break;
        names.push_back(member->name);
    }
    kw_eiter_free(iterator);
    return names;
}

TEST_F(LibraryFormat, LongNamesSharingTheirStoredBeginningStayApartInAnyOrder)
{
    // The prefix fills the 32 stored characters, so the tails appear in the units but not in the
    // entries. The tails' lengths do not follow their alphabet: "e" is the shortest of the three
    // and sorts last, so an order by length would be noticed.
    const std::string prefix(32, 'p');
    auto names_of = [&](std::vector<std::string> tails) {
        std::vector<std::string> names;
        for (const std::string &tail : tails)
            names.push_back(prefix + tail);
        return names;
    };
    // Creation orders: every order of three such names, and a few of five with a short one.
    std::vector<std::vector<std::string>> orders;
    // Must start in ascending order, because next_permutation stops after the last order; only
    // then does the loop visit all six.
    std::vector<std::string> three = names_of({"bb", "ccc", "e"});
    do
        orders.push_back(three);
    while (std::next_permutation(three.begin(), three.end()));
    std::vector<std::string> five = names_of({"bb", "ccc", "dddd", "e", ""});
    orders.push_back(five);
    // Starts with the longest name and puts the bare prefix, five[4], second.
    orders.push_back({five[2], five[4], five[0], five[3], five[1]});
    for (const std::vector<std::string> &order : orders) {
        std::vector<std::string> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::string created;
        for (const std::string &name : order)
            created += "'" + name.substr(32) + "' ";
        SCOPED_TRACE("created " + created);
        std::remove(path().c_str());
        // Reopening before each put makes the new name find its place from the directory on disk,
        // not from what an earlier put left in memory.
        for (const std::string &name : order) { // each with its own open and close
            KLIB *library = name == order[0] ? create_library(path()) : open_library(path());
            ASSERT_NE(library, nullptr);
            ASSERT_EQ(put(library, name, "old " + name), 0);
            kw_lib_close(library);
        }
        const std::string base = read_file(path());
        // Every name takes its turn at being rewritten, from the same base bytes: 6 * 3 + 2 * 5 =
        // 28 rewrites over all orders.
        for (const std::string &rewritten : order) {
            SCOPED_TRACE("rewrote '" + rewritten.substr(32) + "'");
            write_file(path(), base);
            KLIB *library = open_library(path());
            ASSERT_NE(library, nullptr);
            ASSERT_EQ(put(library, rewritten, "new"), 0);
            kw_lib_close(library);

            library = open_library(path(), 0);
            ASSERT_NE(library, nullptr);
            EXPECT_EQ(bounded_names(library, sorted.size()), sorted);
            for (const std::string &name : sorted)
                EXPECT_EQ(get(library, name), name == rewritten ? "new" : "old " + name) << name;
            // One unit for each name: the rewrite replaced the old unit and did not add a second
            // one or take over a similar name's.
            EXPECT_EQ(parse_layout(read_file(path())).count(4), static_cast<int>(sorted.size()));
            kw_lib_close(library);
        }
    }
}

TEST_F(LibraryFormat, UnitsAreAsLongAsNameAndContentRoundedUp)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(put(library, "abc", "1"), 0);
    // Read while the library is still open, so the put must have reached the file by the time it
    // returned.
    std::string bytes = read_file(path());
    Layout layout = parse_layout(bytes);
    const Unit *member = layout.of_type(4);
    ASSERT_NE(member, nullptr);
    const unsigned long length = be32(bytes, member->start + 6);
    EXPECT_EQ(length, 32u);                                         // 15 + 3 + 1 rounded up to 16
    // 32 - 19 = 13. Together with the unit's length it gives the content size back: 32 - 15 - 3 -
    // 13 = 1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[member->start + 14]), 13); // its slack
    // The content follows the name directly, with no terminator between them; the name length
    // decides where it begins.
    EXPECT_EQ(bytes.substr(member->start + 15, 4), "abc1");
    kw_lib_close(library);
}

TEST_F(LibraryFormat, DeletingTheLastMemberGivesItsSpaceBack)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(put(library, "small", "s"), 0);
    // Put after small, so that its unit has no other member behind it and its space can be cut off
    // the file.
    ASSERT_EQ(put(library, "big", std::string(5000, 'b')), 0);
    const size_t before = read_file(path()).size();
    ASSERT_EQ(kw_lib_delete(library, "big"), 0);
    std::string bytes = read_file(path());
    Layout layout = parse_layout(bytes);
    // big's unit takes 15 + 3 + 5000 bytes, rounded up to 5024. Asking for 4000 leaves room for
    // tables that the delete itself may have moved.
    EXPECT_LT(bytes.size(), before - 4000);
    EXPECT_EQ(bytes.size(), layout.trailer_offset + 6); // the file ends with the end record
    EXPECT_EQ(static_cast<unsigned char>(bytes[layout.trailer_offset]), 0xFF);
    EXPECT_EQ(get(library, "small"), "s");
    EXPECT_EQ(get(library, "big"), "<missing>");
    EXPECT_EQ(take_error(library), KLIB_ERR_NOENTRY);
    kw_lib_close(library);
}

// Free units lying side by side in the committed allocation table.
int adjacent_free_units(const std::string &bytes)
{
    std::vector<Unit> units = parse_layout(bytes).units;
    // Map slots are in no particular file order, so the units are sorted by start before
    // neighbours are compared.
    std::sort(units.begin(), units.end(), [](const Unit &x, const Unit &y) { return x.start < y.start; });
    int pairs = 0;
    // Written as i + 1 < size because size() - 1 would wrap around on an empty list. Three free
    // units in a row count as two pairs.
    for (size_t i = 0; i + 1 < units.size(); i++)
        pairs += units[i].type == 5 && units[i + 1].type == 5;
    return pairs;
}

TEST_F(LibraryFormat, FreedNeighboursMergeAndTheirSpaceIsReused)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    // After every change the committed table holds no two free units side by side.
    for (const char *name : {"a", "b", "c"}) {
        ASSERT_EQ(put(library, name, std::string(200, name[0])), 0);
        EXPECT_EQ(adjacent_free_units(read_file(path())), 0) << "put " << name;
    }
    ASSERT_EQ(put(library, "d", "keeps the end of the file"), 0);
    EXPECT_EQ(adjacent_free_units(read_file(path())), 0);
    for (const char *name : {"a", "b"}) { // a member, then its neighbour
        ASSERT_EQ(kw_lib_delete(library, name), 0);
        EXPECT_EQ(adjacent_free_units(read_file(path())), 0) << "delete " << name;
    }
    Layout layout = parse_layout(read_file(path()));
    EXPECT_LE(layout.count(5), 2);
    const size_t size = read_file(path()).size();
    // A unit of 200 bytes content takes 15 + 1 + 200 = 216, rounded up to 224, while e needs 316,
    // rounded up to 320. Neither freed unit is enough alone, but a and b together give 448.
    ASSERT_EQ(put(library, "e", std::string(300, 'e')), 0); // fits into the merged space
    EXPECT_EQ(adjacent_free_units(read_file(path())), 0);
    EXPECT_LE(read_file(path()).size(), size);
    EXPECT_EQ(get(library, "c"), std::string(200, 'c'));
    EXPECT_EQ(get(library, "e"), std::string(300, 'e'));
    kw_lib_close(library);
    library = open_library(path(), 0);
    EXPECT_EQ(member_names(library), (std::vector<std::string>{"c", "d", "e"}));
    kw_lib_close(library);
}

TEST_F(LibraryFormat, RewritingAMemberKeepsOneUnitForIt)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    // The content grows by 50 bytes a round, from 100 to 1050, so the old unit is soon too small
    // and the member has to move.
    for (int round = 0; round < 20; round++)
        ASSERT_EQ(put(library, "again", std::string(static_cast<size_t>(100 + round * 50), 'r')), 0);
    EXPECT_EQ(get(library, "again"), std::string(1050, 'r'));
    Layout layout = parse_layout(read_file(path()));
    EXPECT_EQ(layout.count(4), 1);
    // The bound is 2806 + 3300 + 600 = 6706 bytes. The twenty contents add up to 11500, so a file
    // that did not reuse the freed units would go well past it.
    EXPECT_LT(read_file(path()).size(), 2806u + 3 * 1100u + 2 * 300u); // freed space is reused
    kw_lib_close(library);
}

TEST_F(LibraryFormat, GenerationCountsCommitsAndStartsAgainAtOne)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(kw_lib_sequence(library, nullptr), 1);
    ASSERT_EQ(put(library, "a", "1"), 0);
    const long generation = kw_lib_sequence(library, nullptr);
    // Not compared with 2, because a put may take more than one commit.
    EXPECT_GT(generation, 1);
    EXPECT_EQ(kw_lib_sequence(library, "a"), generation); // the commit that wrote its content
    kw_lib_close(library);

    std::string bytes = read_file(path());
    // Sets the generation in the closed file to a value near the top of the signed 32-bit range,
    // which commits alone would take far too long to reach.
    set32(bytes, 24, 0x7FFFFF00);
    write_file(path(), bytes);
    library = open_library(path());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(kw_lib_sequence(library, nullptr), 0x7FFFFF00);
    // A release makes a single commit here: from 0x7FFFFF00 the counter goes back to 1, and a
    // second commit would already show 2.
    ASSERT_EQ(kw_lib_release(library, "a"), 0);
    EXPECT_EQ(kw_lib_sequence(library, nullptr), 1);
    kw_lib_close(library);
}

TEST_F(LibraryFormat, StatisticsAccountForEveryByte)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(put(library, "a", std::string(100, 'a')), 0);
    ASSERT_EQ(put(library, "b", std::string(300, 'b')), 0);
    ASSERT_EQ(kw_lib_delete(library, "a"), 0);
    ASSERT_EQ(kw_lib_release(library, "b"), 0); // a command is refused while members are reserved
    ASSERT_EQ(kw_lib_set_cm(library, "tool -b args"), 0);
    LibStats stats{};
    ASSERT_EQ(kw_lib_stats(library, &stats), 0);
    // The 300 bytes of b and the 12 characters of the command. Names are not counted as content,
    // and neither is the deleted member.
    EXPECT_EQ(stats.content, 300 + 12);
    EXPECT_GT(stats.free_space, 0);
    EXPECT_GT(stats.directory_unused, 0);
    // The five figures must split the file without gap or overlap, so their sum is the file's
    // size.
    EXPECT_EQ(stats.content + stats.free_space + stats.overhead + stats.directory_used + stats.directory_unused,
              static_cast<long>(read_file(path()).size()));
    kw_lib_close(library);
}

TEST_F(LibraryFormat, CompactionWritesADenseCopy)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    for (int i = 0; i < 12; i++)
        ASSERT_EQ(put(library, "m" + std::to_string(i), std::string(static_cast<size_t>(100 + i), 'c')), 0);
    // Even members are deleted, which leaves holes between the odd ones. The odd ones are released
    // because the command below is refused while members are reserved.
    for (int i = 0; i < 12; i++)
        ASSERT_EQ(i % 2 ? kw_lib_release(library, ("m" + std::to_string(i)).c_str())
                        : kw_lib_delete(library, ("m" + std::to_string(i)).c_str()),
                  0);
    ASSERT_EQ(kw_lib_set_cm(library, "tool args"), 0);
    // The copy goes into a library the caller creates and closes; here it is a new, empty one.
    KLIB *target = create_library(path("compact.lib"));
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(kw_lib_compact(library, target), 0);
    kw_lib_close(target);
    kw_lib_close(library);

    target = open_library(path("compact.lib"), 0);
    ASSERT_NE(target, nullptr);
    for (int i = 1; i < 12; i += 2)
        EXPECT_EQ(get(target, "m" + std::to_string(i)), std::string(static_cast<size_t>(100 + i), 'c'));
    EXPECT_EQ(member_names(target).size(), 6u);
    // One more than the longest text, for the terminating zero.
    char text[KLIB_CM_TEXT_MAX + 1];
    EXPECT_STREQ(kw_lib_info(target, 2, text), "tool args");
    LibStats stats{};
    ASSERT_EQ(kw_lib_stats(target, &stats), 0);
    // Six holes were left in the source, so no free space at all shows that the members were laid
    // end to end.
    EXPECT_EQ(stats.free_space, 0);
    kw_lib_close(target);
}

} // namespace

namespace {

using namespace library_test;

// A library whose directory is full: `members` members named m00000... with empty content, the
// file-info table holding exactly that many slots.
std::string full_library(unsigned members)
{
    // Rounding adds at most 15 bytes, less than an entry's 82, so the table has no spare slot. For
    // 32767 members it is 14 + 2686894 = 2686908, rounded up to 2686912.
    const unsigned long info_length = (14 + 82UL * members + 15) & ~15UL;
    // Two slots for the file-info table and the trailer and 16 spare ones, so that a full map is
    // not what stops the next member.
    const unsigned long slots = members + 2 + 16;
    const unsigned long trailer_start = 48 + info_length;
    const unsigned long trailer_length = (16 + 4 * slots + 15) & ~15UL;
    const unsigned long first_member = trailer_start + trailer_length;
    // A member with a six-character name and no content takes 15 + 6 = 21 bytes, rounded up to 32,
    // which leaves the slack of 11 set below.
    const unsigned long end = first_member + 32UL * members;
    std::string bytes(end + 6, '\0');
    bytes[0] = 'K';
    bytes[1] = 'W';
    set16(bytes, 2, 12);
    set16(bytes, 6, 0x074F);
    bytes[8] = 6;
    set16(bytes, 10, 0x0201);
    bytes[12] = 100;
    set32(bytes, 18, 36);
    set32(bytes, 24, 1);
    set32(bytes, 28, trailer_start);
    set16(bytes, 32, 4);
    set16(bytes, 34, 82);
    set32(bytes, 36, 1);
    bytes[48] = 2;
    set32(bytes, 48 + 6, info_length);
    set16(bytes, 48 + 12, members);
    bytes[trailer_start] = 1;
    set32(bytes, trailer_start + 6, trailer_length);
    set32(bytes, trailer_start + 12, end);
    set32(bytes, trailer_start + 16, 48 | 2);
    set32(bytes, trailer_start + 20, trailer_start | 1);
    for (unsigned i = 0; i < members; i++) {
        char name[16];
        // Five digits keep all names at six characters, which the fixed lengths below rely on, and
        // make their sorted order the order of the numbers.
        std::snprintf(name, sizeof name, "m%05u", i);
        const unsigned long unit = first_member + 32UL * i;
        // Slots 0 and 1 belong to the two tables, so member i uses slot i + 2. The map word here
        // and the slot number in the entry below must agree.
        set32(bytes, trailer_start + 16 + 4 * (i + 2), unit | 4);
        bytes[unit] = 4;
        set32(bytes, unit + 6, 32);
        set16(bytes, unit + 12, 6);
        bytes[unit + 14] = 11; // slack
        bytes.replace(unit + 15, 6, name);
        const unsigned long entry = 48 + 14 + 82UL * i;
        set16(bytes, entry, 6);
        bytes.replace(entry + 2, 6, name);
        bytes[entry + 34] = static_cast<char>(254);
        set16(bytes, entry + 36, i + 2);
    }
    bytes[end] = static_cast<char>(0xFF);
    bytes[end + 3] = 6;
    return bytes;
}

TEST_F(LibraryFormat, ADirectoryThatCannotGrowRefusesTheNewMember)
{
    // 0x7FFF is the largest count a signed 16-bit field can hold; one more would read as negative,
    // which the library treats as damage.
    test_support::write_file(path(), full_library(0x7FFF));
    KLIB *library = open_library(path());
    ASSERT_NE(library, nullptr);
    // Reading the last member first shows that the hand-built image is valid, so the refusal that
    // follows comes from the full directory and not from a rejected file.
    EXPECT_EQ(get(library, "m32766"), "");
    EXPECT_EQ(put(library, "one more", "x"), -1); // an answer, not a stopped program
    EXPECT_EQ(kw_lib_error(library, nullptr), KLIB_ERR_MEMORY);
    kw_lib_close(library);
    library = open_library(path(), 0);
    EXPECT_EQ(member_names(library).size(), 0x7FFFu); // the file was left as it was
    kw_lib_close(library);
}

} // namespace
