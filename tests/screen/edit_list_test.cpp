// Edit lists: the packed keyed records of an object, their changes, the reader of stored lists,
// presentation flags and the exported edit lookups.
#include "screen_test_support.h"

#include "ksl/calc/colon_expand.h"
#include "foundation/messages/yes_no_decimal.h"
#include "screen/objects/edit_fields.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/pi_flags.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_objects.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The list as {key, text} pairs, texts read up to their terminator.
std::vector<std::pair<int, std::string>> records(void *object)
{
    std::vector<std::pair<int, std::string>> list;
    // Byte 0 of a record is its whole length, so adding it to the pointer reaches the next record,
    // and a length of 0 ends the list.
    for (const unsigned char *p = edit_list_data(obj_head(object)->ext); *p; p += *p) {
        // The head is longer than two bytes for keys that carry a subkey, so its length is asked
        // for by key. The text search is bounded by the rest of the record because packed records
        // may have no terminator.
        int head = edit_head_length(p[1]);
        list.emplace_back(p[1], std::string(reinterpret_cast<const char *>(p + head),
                                            strnlen(reinterpret_cast<const char *>(p + head),
                                                    static_cast<std::size_t>(p[0] - head))));
    }
    return list;
}

using Pairs = std::vector<std::pair<int, std::string>>;

// A run of text records {key, text} with its terminator.
std::vector<unsigned char> run_of(const Pairs &pairs)
{
    // The length byte counts itself, the key and the terminator besides the text: "amount" gives 6
    // + 3 = 9. Texts must stay within 252 characters or the byte wraps, and the two-byte head does
    // not suit keys with a subkey, such as 62.
    std::vector<unsigned char> run;
    for (const auto &[key, text] : pairs) {
        run.push_back(static_cast<unsigned char>(text.size() + 3));
        run.push_back(static_cast<unsigned char>(key));
        run.insert(run.end(), text.begin(), text.end());
        run.push_back(0);
    }
    // The zero length closes the run. With no pairs it is the whole run, which is how a case
    // passes "no records".
    run.push_back(0);
    return run;
}

// Each test starts with a widget of three elements, fields 1 to 3, eight columns each. Its name is
// itself a record of the list, under key 1, so "amount" turns up in the expected lists.
struct EditLists : ScreenFixture {
    SmWidget *field = nullptr;
    void SetUp() override
    {
        ScreenFixture::SetUp();
        field = widget(1, 2, 2, "amount", 3, 8);
    }
};

// The length of a record has to fit one byte. A text of 253 characters would need 256, which wraps
// to 0 and would read as the end of the list, so it must be refused and the stored value left
// alone.
TEST_F(EditLists, RecordsUpTo255BytesAreStoredLongerOnesRefused)
{
    std::string fits(252, 'x'); // 2-byte head + 252 + terminator = 255
    EXPECT_EQ(edit_set_str(field, 58, fits.c_str()), 0);
    const unsigned char *record = edit_find(field->head.ext, 58);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[0], 255);
    Pairs before = records(field);
    std::string too_long(253, 'y');
    EXPECT_EQ(edit_set_str(field, 58, too_long.c_str()), EDIT_TOO_LONG);
    EXPECT_EQ(records(field), before);
}

// One call of edit_set_nth on key 26. Records of the key are numbered from 1, and 0 addresses all
// of them at once.
struct NthCase {
    const char *what;
    int n;
    const char *text; // null deletes
    Pairs expected;
};

TEST_F(EditLists, SetNthReplacesOrDeletesOneRecordOfAKey)
{
    // Three records of key 26 stand between two of other keys, so a change that touches a
    // neighbour or puts the new record in the wrong place shows in the order.
    const NthCase cases[] = {
        {"replace the second", 2, "B", {{1, "amount"}, {26, "a"}, {26, "B"}, {26, "c"}, {58, "m"}}},
        {"delete the second", 2, nullptr, {{1, "amount"}, {26, "a"}, {26, "c"}, {58, "m"}}},
        {"a fourth goes after the last", 4, "d",
         {{1, "amount"}, {26, "a"}, {26, "b"}, {26, "c"}, {26, "d"}, {58, "m"}}},
        {"all of them", 0, "only", {{1, "amount"}, {26, "only"}, {58, "m"}}},
        {"deleting all of them", 0, nullptr, {{1, "amount"}, {58, "m"}}},
    };
    for (const NthCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> run = run_of({{1, "amount"}, {26, "a"}, {26, "b"}, {26, "c"}, {58, "m"}});
        // Attaching replaces the whole list, so no case sees the changes of the one before. A size
        // of 0 gives no end to check against; the run is taken up to its own terminator.
        ASSERT_EQ(edit_list_attach(field, run.data(), 0), 0);
        EXPECT_EQ(edit_set_nth(field, 26, c.n, c.text, 0), 0);
        EXPECT_EQ(records(field), c.expected);
    }
}

// Flags 16 and 15 are both kept under key 62 and told apart by their subkey. That is why three
// flag calls leave two records of 62, and why key 9, set last, comes after them.
TEST_F(EditLists, NewKeysAreAppendedAndSubkeysGoAfterTheirOwn)
{
    ASSERT_EQ(edit_set_str(field, 7, "check_fn"), 0);
    ASSERT_EQ(pi_flag_set(field, 16, 0, "12"), 0);
    ASSERT_EQ(pi_flag_set(field, 15, 0, "3"), 0);
    ASSERT_EQ(pi_flag_set(field, 16, 0, "14"), 0); // replaced in place
    ASSERT_EQ(edit_set_str(field, 9, "help1"), 0);
    std::vector<int> keys;
    for (const auto &[key, text] : records(field))
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int>{1, 7, 62, 62, 9}));
    EXPECT_STREQ(pi_flag_get(field->head.ext, 16, nullptr), "14");
    EXPECT_STREQ(pi_flag_get(field->head.ext, 15, nullptr), "3");
}

// `key` picks the group to replace and `given` is the run passed in, which may hold records that
// the call must leave out.
struct PairedCase {
    const char *what;
    int key;
    Pairs given;
    Pairs expected;
};

// Keys that belong together go together: 2 with 3, 40 with 53 and 54, 45 with 46, 9 with 23. The
// call removes the stored records of the whole group and then appends what it takes from the given
// run, so replaced records move to the end.
TEST_F(EditLists, PairedKeysAreReplacedAsOneGroup)
{
    // Every group is present along with the name, so each case shows both what is dropped and that
    // the other records keep their order.
    const Pairs stored = {{1, "amount"}, {2, "1"},  {3, "9"},  {40, "proc a"},
                          {53, "bin"},   {54, "c"}, {45, "%d"}, {46, "%m"}, {9, "help"}, {23, "auto"}};
    const PairedCase cases[] = {
        {"maximum alone drops the minimum", 3, {{3, "99"}},
         {{1, "amount"}, {40, "proc a"}, {53, "bin"}, {54, "c"}, {45, "%d"}, {46, "%m"}, {9, "help"}, {23, "auto"}, {3, "99"}}},
        {"script text drops its compiled forms", 40, {{40, "proc b"}, {53, "ignored"}},
         {{1, "amount"}, {2, "1"}, {3, "9"}, {45, "%d"}, {46, "%m"}, {9, "help"}, {23, "auto"}, {40, "proc b"}}},
        {"date formats together", 46, {{45, "%y"}, {46, "%H"}},
         {{1, "amount"}, {2, "1"}, {3, "9"}, {40, "proc a"}, {53, "bin"}, {54, "c"}, {9, "help"}, {23, "auto"}, {45, "%y"}, {46, "%H"}}},
        {"help and automatic help", 9, {{9, "h2"}},
         {{1, "amount"}, {2, "1"}, {3, "9"}, {40, "proc a"}, {53, "bin"}, {54, "c"}, {45, "%d"}, {46, "%m"}, {9, "h2"}}},
        {"other keys alone, at the end", 1, {{1, "total"}, {7, "not taken"}},
         {{2, "1"}, {3, "9"}, {40, "proc a"}, {53, "bin"}, {54, "c"}, {45, "%d"}, {46, "%m"}, {9, "help"}, {23, "auto"}, {1, "total"}}},
        {"an empty run deletes the group", 2, {},
         {{1, "amount"}, {40, "proc a"}, {53, "bin"}, {54, "c"}, {45, "%d"}, {46, "%m"}, {9, "help"}, {23, "auto"}}},
    };
    for (const PairedCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> run = run_of(stored);
        ASSERT_EQ(edit_list_attach(field, run.data(), 0), 0);
        std::vector<unsigned char> given = run_of(c.given);
        // Not everything given is stored. With key 40 the given record 53 is left out, since a
        // compiled form would not match the new text, and with key 1 the record of key 7 is passed
        // over.
        EXPECT_EQ(edit_set_paired(field, c.key, given.data()), 0);
        EXPECT_EQ(records(field), c.expected);
    }
}

// A subkey argument of -1 means that subkeys are not compared, so all records of the key take
// part.
TEST_F(EditLists, CountsAndNthLookups)
{
    std::vector<unsigned char> run = run_of({{26, "one"}, {26, "  "}, {26, "three"}, {26, ""}, {26, " "}});
    ASSERT_EQ(edit_list_attach(field, run.data(), 0), 0);
    EXPECT_EQ(edit_count(field->head.ext, 26, -1), 5);
    // The answer is 3 although only two texts have visible characters: the blank second record
    // counts because "three" follows it, while the blank ones at the end do not.
    EXPECT_EQ(edit_count_nonblank(field->head.ext, 26, -1), 3);
    int length = 0;
    const unsigned char *third = edit_find_nth(field->head.ext, 26, -1, 3, &length);
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(third), "three");
    // Five letters and the terminator.
    EXPECT_EQ(length, 6);
    EXPECT_EQ(edit_find_nth(field->head.ext, 26, -1, 6, &length), nullptr);
    // The run length includes the closing zero: 6 + 5 + 8 + 3 + 4 + 1 = 27.
    EXPECT_EQ(edit_run_length(edit_list_data(field->head.ext)), static_cast<long>(run.size()));
}

// A run is checked before it replaces anything, so both refusals leave the name and key 58 in
// place. The refusal is reported with the same code as a failed allocation.
TEST_F(EditLists, DamagedRunsAreNotAttached)
{
    const unsigned char overlong[] = {5, 1, 'a', 0};          // record passes the run's end
    const unsigned char no_terminator[] = {3, 1, 0, 3, 7, 0}; // fills the run exactly
    ASSERT_EQ(edit_set_str(field, 58, "kept"), 0);
    EXPECT_EQ(edit_list_attach(field, overlong, sizeof overlong), EDIT_NO_MEMORY);
    EXPECT_EQ(edit_list_attach(field, no_terminator, sizeof no_terminator), EDIT_NO_MEMORY);
    EXPECT_EQ(records(field), (Pairs{{1, "amount"}, {58, "kept"}}));
    // A lone terminator is a valid list with no records. It replaces everything, the name
    // included.
    const unsigned char empty[] = {0};
    EXPECT_EQ(edit_list_attach(field, empty, 1), 0);
    EXPECT_TRUE(records(field).empty());
}

// A stored edit list: `count` records of key 26, each 200 bytes, and its terminator.
std::vector<unsigned char> long_list(int count)
{
    // Two head bytes, 197 letters and a terminator make each record 200 bytes, so 349 of them and
    // the closing zero take 349 * 200 + 1 = 69801.
    std::vector<unsigned char> run;
    for (int i = 0; i < count; i++) {
        run.push_back(200);
        run.push_back(26);
        run.insert(run.end(), 197, static_cast<unsigned char>('a' + i % 26));
        run.push_back(0);
    }
    run.push_back(0);
    return run;
}

// A length kept in 16 bits loses its multiples of 65536, so 70000 is stored as 4464. Those 4464
// bytes hold 22 records and 64 bytes of the next, with no end in sight, which tells the reader
// that the list goes on for another 65536 bytes.
TEST_F(EditLists, ListsWhoseStoredLengthLostItsHighPartAreReadWhole)
{
    std::vector<unsigned char> list = long_list(349); // 69801 bytes
    list.resize(70000, 0);                            // padded after the terminator
    ASSERT_EQ(70000 % 65536, 4464);
    std::vector<unsigned char> file_bytes = list;
    file_bytes.insert(file_bytes.end(), {0xee, 0xee, 0xee}); // the next record
    KFILE *file = kw_mem_open_buffer(file_bytes.data(), static_cast<long>(file_bytes.size()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(edit_list_read(field, file, 4464, 70000), 70000);
    EXPECT_EQ(edit_count(field->head.ext, 26, -1), 349);
    // Seeking by 0 from the current position answers the position itself.
    EXPECT_EQ(kw_seek(file, 0, 1), 70000); // nothing of the next record was taken
    kw_close(file, 0);
}

// `stored` is the length as the file gives it, `limit` the bytes the enclosing record still has,
// and `expected` the bytes taken, or -1 when the list is refused.
struct ReadCase {
    const char *what;
    long stored;
    long limit;
    long expected;
};

TEST_F(EditLists, ReadingNeverPassesTheEnclosingRecord)
{
    std::vector<unsigned char> list = long_list(349);
    list.resize(70000, 0);
    // Bytes after the list look like more records, so a reader that ignored the limit would
    // take them and read on.
    std::vector<unsigned char> bytes = list;
    bytes.resize(300000, 7);
    // The true length can only be 4464 plus a multiple of 65536. A limit of 69999 is therefore one
    // byte too small for 70000, even though the last record and its terminator end at 69801.
    const ReadCase cases[] = {
        {"whole list inside the record", 4464, 70000, 70000},
        {"record ends before the lost part", 4464, 69999, -1},
        {"stored length past the record", 4464, 4000, -1},
        {"a short list that needs no more", 0, 0, -1},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The case that succeeds replaces the whole list, so key 58 is set again for the later
        // cases to find. Setting it when it is still there replaces it and keeps its count at 1.
        ASSERT_EQ(edit_set_str(field, 58, "kept"), 0);
        KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(edit_list_read(field, file, c.stored, c.limit), c.expected);
        // Holds for refused reads too: the position may not pass the limit even when the answer is
        // -1.
        EXPECT_LE(kw_seek(file, 0, 1), c.limit > 0 ? c.limit : 0);
        if (c.expected < 0) {
            EXPECT_EQ(edit_count(field->head.ext, 58, -1), 1); // the old list stays
        }
        kw_close(file, 0);
    }
    // A damaged list whose records never end stops at the record's end, not at 4 GB.
    std::vector<unsigned char> endless(200000, 3);
    KFILE *file = kw_mem_open_buffer(endless.data(), static_cast<long>(endless.size()));
    EXPECT_EQ(edit_list_read(field, file, 100, 150000), -1);
    EXPECT_LE(kw_seek(file, 0, 1), 150000);
    kw_close(file, 0);
}

// Flags 128 to 159 are the 32 bits of one record, key 62 with subkey 1. The pointer answer tells
// whether the record exists and `set` tells the bit, so flag 130 reads 0 while its record is
// there.
TEST_F(EditLists, BitFlagsLiveInOnePackedRecord)
{
    // Starts at -1 so that a lookup which finds no record must be seen to write the 0.
    int set = -1;
    EXPECT_EQ(pi_flag_get(field->head.ext, 138, &set), nullptr);
    EXPECT_EQ(set, 0);
    ASSERT_EQ(pi_flag_set(field, 128, 1, nullptr), 0);
    ASSERT_EQ(pi_flag_set(field, 159, 1, nullptr), 0);
    EXPECT_NE(pi_flag_get(field->head.ext, 128, &set), nullptr);
    EXPECT_EQ(set, 1);
    pi_flag_get(field->head.ext, 159, &set);
    EXPECT_EQ(set, 1);
    pi_flag_get(field->head.ext, 130, &set);
    EXPECT_EQ(set, 0);
    ASSERT_EQ(pi_flag_set(field, 128, 0, nullptr), 0);
    ASSERT_EQ(pi_flag_set(field, 159, 0, nullptr), 0);
    // Clearing the last bit that was set removes the record instead of leaving four zero bytes.
    EXPECT_EQ(edit_count(field->head.ext, 62, 1), 0);
}

TEST_F(EditLists, PackedFlagRecordsOfAnotherLengthCountAsAbsent)
{
    // Two data bytes where four belong: a damaged screen file.
    const unsigned char damaged[] = {5, 62, 1, 0xff, 0xff, 0};
    ASSERT_EQ(edit_list_attach(field, damaged, sizeof damaged), 0);
    int set = -1;
    EXPECT_EQ(pi_flag_get(field->head.ext, 129, &set), nullptr);
    EXPECT_EQ(set, 0);
    // Flag 152 is bit 24, in the fourth data byte; the record has only two.
    EXPECT_EQ(pi_flag_get(field->head.ext, 152, &set), nullptr); // would be past its data
    // The new record starts from zero, so none of the 0xff bits come over. Flag 131 is bit 3 of
    // the first byte: 1 << 3 = 0x08.
    ASSERT_EQ(pi_flag_set(field, 131, 1, nullptr), 0);
    int length = 0;
    const unsigned char *bits = edit_find_sub(field->head.ext, 62, 1, &length);
    ASSERT_NE(bits, nullptr);
    // The length here counts the data alone, without head or terminator.
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::vector<unsigned char>(bits, bits + 4), (std::vector<unsigned char>{0x08, 0, 0, 0}));
    EXPECT_EQ(edit_count(field->head.ext, 62, 1), 1);
}

TEST_F(EditLists, TextFlagsAndNumericFlagsWithADot)
{
    ASSERT_EQ(pi_flag_set(field, 3, 0, "Arial"), 0);
    EXPECT_STREQ(pi_flag_get(field->head.ext, 3, nullptr), "Arial");
    // Keeps the address of the list: a rebuilt list could not be told from the old one by its
    // contents, since the text is the same.
    const unsigned char *before = edit_list_data(field->head.ext);
    ASSERT_EQ(pi_flag_set(field, 3, 0, "Arial"), 0); // same text: the list is not rebuilt
    EXPECT_EQ(edit_list_data(field->head.ext), before);
    // An empty text deletes the flag.
    ASSERT_EQ(pi_flag_set(field, 3, 0, ""), 0);
    EXPECT_EQ(pi_flag_get(field->head.ext, 3, nullptr), nullptr);

    // With a comma as the decimal point, a numeric flag is stored with a dot, so that its text
    // means the same under another setting. Flag 11 is plain text and keeps its comma.
    sm_decimal_point_set(',');
    EXPECT_EQ(pi_flag_set(field, 14, 0, "12,5"), 0);  // numeric: width
    EXPECT_EQ(pi_flag_set(field, 11, 0, "a,b"), 0);   // not numeric
    sm_decimal_point_set('.');
    EXPECT_STREQ(pi_flag_get(field->head.ext, 14, nullptr), "12.5");
    EXPECT_STREQ(pi_flag_get(field->head.ext, 11, nullptr), "a,b");
    EXPECT_EQ(pi_flag_set(field, 14, 0, "7.25"), 0);
    EXPECT_STREQ(pi_flag_get(field->head.ext, 14, nullptr), "7.25");
}

// Which flags count as position depends on the kind of object. Of twelve set on the widget only
// flag 3 stays, and of the seven set on the screen one stays.
TEST_F(EditLists, ResetClearsPositionFlagsOnly)
{
    for (int flag : {16, 15, 37, 38, 40, 39, 42, 41, 46, 47, 75, 3})
        ASSERT_EQ(pi_flag_set(field, flag, 0, "1"), 0);
    pi_flags_reset(SM_OBJ_WIDGET, field);
    EXPECT_EQ(edit_count(field->head.ext, 62, -1), 1);
    EXPECT_STREQ(pi_flag_get(field->head.ext, 3, nullptr), "1");
    for (int flag : {13, 14, 25, 24, 45, 44, 16})
        ASSERT_EQ(pi_flag_set(screen, flag, 0, "2"), 0);
    pi_flags_reset(SM_OBJ_SCREEN, screen);
    EXPECT_EQ(edit_count(screen->head.ext, 62, -1), 1);
}

// Each subkey is a list of its own, indexed from 0 in the order of adding. An empty or null text
// is refused with -2, so the lists have no gaps and the first null answer marks the end.
TEST_F(EditLists, PresentationTextListsGrowBySubkey)
{
    EXPECT_EQ(pi_string_add(field, 2, "first"), 0);
    EXPECT_EQ(pi_string_add(field, 3, "other"), 0);
    EXPECT_EQ(pi_string_add(field, 2, "second"), 0);
    EXPECT_EQ(pi_string_add(field, 2, ""), -2);
    EXPECT_EQ(pi_string_add(field, 2, nullptr), -2);
    EXPECT_STREQ(pi_string_get(field->head.ext, 2, 0), "first");
    EXPECT_STREQ(pi_string_get(field->head.ext, 2, 1), "second");
    EXPECT_EQ(pi_string_get(field->head.ext, 2, 2), nullptr);
    EXPECT_STREQ(pi_string_get(field->head.ext, 3, 0), "other");
}

TEST_F(EditLists, ExpandedValuesAreColonExpandedIntoAScratchBuffer)
{
    // References are looked up by field name on the current screen, so it must be set before the
    // first lookup that expands.
    sm_cur_screen = screen;
    std::memcpy(field->first[0].data, "12.50   ", 8);
    ASSERT_EQ(edit_set_str(field, 3, ":amount"), 0);
    ASSERT_EQ(edit_set_str(field, 7, ":amount"), 0); // not an expanded key
    const unsigned char *maximum = edit_find(field->head.ext, 3);
    ASSERT_NE(maximum, nullptr);
    // Two head bytes, the five characters of "12.50" without the field's trailing blanks, and a
    // terminator.
    EXPECT_EQ(maximum[0], 8);
    EXPECT_STREQ(reinterpret_cast<const char *>(maximum + 2), "12.50");
    // The expanded record is not part of the list. Code that needs the stored text or its place in
    // the list has to use edit_find_raw.
    EXPECT_NE(maximum, edit_find_raw(field->head.ext, 3));
    EXPECT_STREQ(reinterpret_cast<const char *>(edit_find(field->head.ext, 7) + 2), ":amount");

    // Long values are cut so the record stays at 255 bytes.
    std::string long_value(8, 'z');
    std::memcpy(field->first[0].data, long_value.data(), 8);
    std::memcpy(field->first[1].data, long_value.data(), 8);
    std::string text;
    // The stored text is 240 characters and fits. Each reference expands to two filled elements
    // joined by a blank, 17 characters, so the result would be about 540 and is cut to 252.
    for (int i = 0; i < 30; i++)
        text += ":amount ";
    ASSERT_EQ(edit_set_str(field, 2, text.c_str()), 0);
    const unsigned char *minimum = edit_find(field->head.ext, 2);
    EXPECT_EQ(minimum[0], 255);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(minimum + 2)), 252u);
}

// Numbers 1 and 3 are elements of the same widget and reach the same list, as does a name with an
// occurrence. Groups are found by their name record as well.
TEST_F(EditLists, ExportedLookupsByNumberNameAndScreen)
{
    sm_cur_screen = screen;
    ASSERT_EQ(edit_set_str(field, 36, "Amount due"), 0);
    ASSERT_EQ(edit_set_str(screen, 36, "Invoice"), 0);
    SmGroup *group = group_new(screen, 0);
    edit_set_str(group, 1, "choices");
    edit_set_str(group, 7, "group_fn");
    EXPECT_STREQ(reinterpret_cast<const char *>(sm_edit_ptr(1, 36) + 2), "Amount due");
    EXPECT_STREQ(reinterpret_cast<const char *>(sm_edit_ptr(3, 36) + 2), "Amount due");
    EXPECT_EQ(sm_edit_ptr(4, 36), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(sm_n_edit_ptr("amount[2]", 36) + 2), "Amount due");
    EXPECT_STREQ(reinterpret_cast<const char *>(sm_n_edit_ptr("choices", 7) + 2), "group_fn");
    EXPECT_EQ(sm_n_edit_ptr("nothing", 36), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(sm_fedit_ptr(36) + 2), "Invoice");
    // Without a current screen there is nothing to search, and the lookups answer null.
    sm_cur_screen = nullptr;
    EXPECT_EQ(sm_fedit_ptr(36), nullptr);
    EXPECT_EQ(sm_edit_ptr(1, 36), nullptr);
}

TEST_F(EditLists, SettingANameDropsTheNameIndexAndTheBinding)
{
    sm_cur_screen = screen;
    // An index and a binding are planted by hand to show that changing the name drops them. Both
    // depend on the old name; an index that was kept would not lead to "total".
    screen->name_index_count = 1;
    screen->name_index = sm_zalloc(16);
    field->ldb_binding[0] = 5;
    std::vector<unsigned char> run = run_of({{1, "total"}});
    EXPECT_EQ(field_edit_set(1, 1, run.data()), 0);
    EXPECT_EQ(screen->name_index_count, -1);
    EXPECT_EQ(screen->name_index, nullptr);
    EXPECT_EQ(field->ldb_binding[0], 0);
    EXPECT_EQ(screen_find_object("total", screen), field);
    // The temporary run lives until the end of the full expression, so its data is valid during
    // the call.
    EXPECT_EQ(field_n_edit_set("total", 36, run_of({{36, "T"}}).data()), 0);
    EXPECT_EQ(field_edit_set(9, 36, run.data()), -1);
    EXPECT_EQ(screen_edit_set(36, run_of({{36, "S"}}).data()), 0);
    EXPECT_STREQ(edit_text_raw(screen->head.ext, 36), "S");
}

// Key 56 holds a position counted from 0 among the characters that are not blank. With 1, "  OK"
// gives index 3 and "  O  K" gives 5, while "  O" has no second character and gives -1. Without
// the record the answer is -2.
TEST_F(EditLists, FieldDataStartAndFillCharacter)
{
    SmWidget *button = widget(10, 5, 5, "ok", 1, 8, WT_PUSH_BUTTON);
    EXPECT_EQ(field_data_start(button->first, "  OK"), -2);
    unsigned char accel = 1;
    ASSERT_EQ(edit_set(button, 56, &accel, 1), 0);
    EXPECT_EQ(field_data_start(button->first, "  OK"), 3);
    EXPECT_EQ(field_data_start(button->first, "  O  K"), 5);
    EXPECT_EQ(field_data_start(button->first, "  O"), -1);
    // A blank is the fill character unless a record of key 97 names another.
    EXPECT_EQ(field_fill_char(button->first), ' ');
    unsigned char star = '*';
    ASSERT_EQ(edit_set(button, 97, &star, 1), 0);
    EXPECT_EQ(field_fill_char(button->first), '*');
}

TEST_F(EditLists, ReplacingTheListLeavesTheWidgetMaskAsItWas)
{
    std::uint16_t mask = field->ext_mask;
    ASSERT_EQ(edit_set_str(field, 58, "x"), 0);
    ASSERT_EQ(edit_set_str(field, 58, "y"), 0);
    EXPECT_EQ(field->ext_mask, mask);
    int lists = 0;
    // Counts the edit records in the extension chain: a replaced list must take the place of the
    // old one, not join it.
    for (ExtRecord *record = field->head.ext; record; record = record->next)
        lists += record->type == EXT_EDITS;
    EXPECT_EQ(lists, 1);
}

// Colon expansion of the screen objects' texts.
struct ColonCase {
    const char *text;
    const char *expected; // null: nothing changed
};

TEST_F(EditLists, ColonExpansionOfFieldReferences)
{
    sm_cur_screen = screen;
    // The second element stays blank, so a reference to the whole array gives "12.50 3": elements
    // in use joined by one blank, the empty one skipped.
    std::memcpy(field->first[0].data, "12.50   ", 8);
    std::memcpy(field->first[2].data, "3       ", 8);
    SmWidget *name = widget(4, 8, 0, "who", 1, 10);
    // The field is ten columns wide, so only "ann :amoun" is copied, which is the text the ":#4"
    // case expects.
    std::memcpy(name->first->data, "ann :amount", 10);
    const ColonCase cases[] = {
        {"Total: :amount[1]", "Total: 12.50"},
        {"all :amount", "all 12.50 3"},
        {"::amount and \\:amount", ":amount and :amount"},
        {"#:#4", "#ann :amoun"},
        {"x :amount.", nullptr}, // a period belongs to the name: "amount." is no field
        {":(amount[3]).", "3."},
        {"no colons", nullptr},
        {"time 10: now", nullptr},
    };
    for (const ColonCase &c : cases) {
        SCOPED_TRACE(c.text);
        char *out = nullptr;
        colon_expand(&out, c.text, 0, 0, -1, 0);
        if (c.expected)
            EXPECT_STREQ(out, c.expected);
        else
            EXPECT_EQ(out, nullptr);
        // The caller owns the expanded text and frees it; where nothing changed the pointer is
        // null.
        sm_ffree(out);
    }
}

TEST_F(EditLists, ColonExpansionErrorsPointAtTheFailingReference)
{
    sm_cur_screen = screen;
    const char *text = ":nothing and :amount";
    // Starts as a value that is not null, to show that a failing call overwrites it.
    char *out = reinterpret_cast<char *>(1);
    const char *error_at = nullptr;
    EXPECT_EQ(colon_expand_range(&out, text, 0, 0, -1, 0, &error_at), 32776);
    EXPECT_EQ(out, nullptr);
    // The error position is the name just after the colon, not the colon. An unclosed parenthesis
    // has an error code of its own.
    EXPECT_EQ(error_at, text + 1);
    EXPECT_EQ(colon_expand(&out, ":(amount x", 0, 0, -1, 0), 32890);
    // With a count of 1 only the colon at or before the start position is examined.
    std::memcpy(field->first[0].data, "7       ", 8);
    // Start position 3 lies inside ":amount", so the colon at 0 is the one examined. ":nothing" is
    // copied as it stands; if it were examined the call would fail.
    EXPECT_EQ(colon_expand(&out, ":amount :nothing", 0, 0, 1, 3), 0);
    EXPECT_STREQ(out, "7 :nothing");
    sm_ffree(out);
}

// Text put in by a plain reference is not searched again, so ":amount" from the inner field stays
// as written. With the star it is expanded in turn and gives 5.
TEST_F(EditLists, ColonExpansionRescansWithTheStarPrefix)
{
    sm_cur_screen = screen;
    std::memcpy(field->first[0].data, "5       ", 8);
    SmWidget *inner = widget(4, 8, 0, "inner", 1, 10);
    std::memcpy(inner->first->data, "v=:amount ", 10);
    char *out = nullptr;
    EXPECT_EQ(colon_expand(&out, "[:inner]", 0, 0, -1, 0), 0);
    EXPECT_STREQ(out, "[v=:amount]");
    sm_ffree(out);
    EXPECT_EQ(colon_expand(&out, "[:*inner]", 0, 0, -1, 0), 0);
    EXPECT_STREQ(out, "[v=5]");
    sm_ffree(out);
}

} // namespace
