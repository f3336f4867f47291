// The binary record container: headers byte for byte, big-endian, record splitting, kinds, and
// damaged input that must end in an error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/foundation/test_support.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"
#include "vnt/sm_splitter.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the whole file from its start and leaves the position at the end, so a caller that wants
// to read records afterwards seeks back to 0. A size of zero or less gives an empty vector.
Bytes contents(KFILE *file)
{
    long size = kw_size(file);
    Bytes bytes(static_cast<size_t>(size > 0 ? size : 0));
    kw_seek(file, 0, SEEK_SET);
    if (size > 0) {
        EXPECT_EQ(kw_read(file, bytes.data(), size), size);
    }
    return bytes;
}

TEST(RecordHeaders, ShortAndLongFormsRead)
{
    // The short header has 6 bytes: type, subtype, a two-byte length and a two-byte count. In the
    // long one the length word is 0, which marks the form, and the real length follows the count
    // in four bytes: 00 01 00 00 is 65536. It takes 12 bytes in all.
    const Bytes short_form = {0x04, 0x00, 0x00, 0x07, 0x00, 0x02};
    const Bytes long_form = {0x04, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    struct {
        const Bytes *bytes;
        int short_form;
        long length;
    } const cases[] = {{&short_form, 1, 7}, {&long_form, 0, 65536}};
    for (const auto &c : cases) {
        // The buffers hold headers and no bodies. Reading a header does not check that the body is
        // there, so lengths of 7 and 65536 pass without an error.
        KFILE *f = kw_mem_open_buffer(c.bytes->data(), static_cast<long>(c.bytes->size()));
        BinRecordHeader header;
        ASSERT_EQ(kw_bin_read_header(f, &header), 0);
        EXPECT_EQ(header.type, 4);
        EXPECT_EQ(header.subtype, 0);
        EXPECT_EQ(header.count, 2);
        EXPECT_EQ(header.short_form, c.short_form);
        EXPECT_EQ(header.length, c.length);
        EXPECT_EQ(kw_error(f), 0);
        kw_close(f, 0);
    }
}

TEST(RecordHeaders, WrittenFileIsByteExactAndReadsBack)
{
    KFILE *f = kw_mem_new();
    BinFileHeader file_header = {KW_VERSION_WORD, 256, KW_KIND_SCREEN, 0};
    ASSERT_EQ(kw_bin_write_file_header(f, &file_header), 0);
    BinRecordHeader small = {};
    small.short_form = 1;
    small.type = 4;
    small.subtype = 1;
    // A record is begun, filled and ended in this order. Its length and count are not known until
    // the body is written, so the values in the header come from the items counted and the bytes
    // written before the end call.
    ASSERT_EQ(kw_bin_begin_record(f, &small), 0);
    for (char c : std::string("abc")) {
        kw_putc(f, c);
        kw_bin_count_item(f, &small);
    }
    ASSERT_EQ(kw_bin_end_record(f, &small), 0);
    BinRecordHeader big = {};
    big.type = 9;
    ASSERT_EQ(kw_bin_begin_record(f, &big), 0);
    kw_put_long(f, 0x01020304);
    kw_bin_count_item(f, &big);
    ASSERT_EQ(kw_bin_end_record(f, &big), 0);
    ASSERT_EQ(kw_bin_write_end(f, -1), 0);

    // Lengths include the header: the short record is 6 + 3 = 9 bytes, the long one 12 + 4 = 16.
    // The file header states its own length, 12, right after the tag.
    const Bytes expected = {
        'K', 'W', 0, 12, 0, 0, 0x07, 0x4F, 0, 0, 0x01, 0x00, // file header, version 1871, format 256
        4, 1, 0, 9, 0, 3, 'a', 'b', 'c',                     // short record, 9 bytes, 3 items
        9, 0, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 1, 2, 3, 4,    // long record, 16 bytes, 1 item
        255, 0, 0, 6, 0, 0,                                   // end record
    };
    EXPECT_EQ(contents(f), expected);

    kw_seek(f, 0, SEEK_SET);
    BinFileHeader back;
    ASSERT_EQ(kw_bin_read_file_header(f, &back), 0);
    EXPECT_EQ(back.version, KW_VERSION_WORD);
    EXPECT_EQ(back.format, 256);
    EXPECT_EQ(back.kind, KW_KIND_SCREEN);
    std::vector<std::pair<int, long>> records;
    BinRecordHeader header;
    while (kw_bin_read_header(f, &header) == 0 && header.type != KW_REC_END) {
        records.push_back({header.type, header.length});
        // As the length counts from the start of the header, start + length is where the next
        // header begins, whatever the form of this one.
        kw_seek(f, header.start + header.length, SEEK_SET);
    }
    EXPECT_EQ(records, (std::vector<std::pair<int, long>>{{4, 9}, {9, 16}}));
    EXPECT_EQ(header.type, KW_REC_END);
    kw_close(f, 0);
}

TEST(RecordHeaders, KdTagMeansKindFlagsTwo)
{
    // The stored flag byte is 3, but the tag KD decides and gives 2. The last two bytes, 02 01,
    // are the format: 2 * 256 + 1 = 513.
    const Bytes bytes = {'K', 'D', 0, 12, 0, 0, 0x07, 0x4F, 6, 3, 0x02, 0x01};
    KFILE *f = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    BinFileHeader header;
    ASSERT_EQ(kw_bin_read_file_header(f, &header), 0);
    EXPECT_EQ(header.kind, KW_KIND_LIBRARY);
    EXPECT_EQ(header.kind_flags, 2);
    EXPECT_EQ(header.format, 513);
    kw_close(f, 0);
}

TEST(RecordWriting, EmptyRecordIsOverwrittenByTheNext)
{
    KFILE *f = kw_mem_new();
    BinRecordHeader record = {};
    record.short_form = 1;
    record.type = 7;
    kw_write(f, "xy", 2);
    ASSERT_EQ(kw_bin_begin_record(f, &record), 0);
    ASSERT_EQ(kw_bin_end_record(f, &record), 0);
    // Ending a record without a body moves back to where it began, offset 2, after the "xy". The
    // end record then covers the 6 bytes of the abandoned header exactly, so the file is 8 bytes
    // long.
    EXPECT_EQ(kw_seek(f, 0, SEEK_CUR), 2);
    ASSERT_EQ(kw_bin_write_end(f, -1), 0);
    EXPECT_EQ(contents(f), (Bytes{'x', 'y', 255, 0, 0, 6, 0, 0}));
    EXPECT_EQ(kw_bin_write_end(f, 100), 0); // a memory file may be written beyond its end
    kw_close(f, 0);
}

TEST(RecordWriting, LongShortRecordSplitsIntoContinuations)
{
    KFILE *f = kw_mem_new();
    BinRecordHeader record = {};
    record.short_form = 1;
    record.type = 30;
    record.subtype = 2;
    ASSERT_EQ(kw_bin_begin_record(f, &record), 0);
    int continuations = 0;
    const std::string piece(1000, 'p');
    for (int i = 0; i < 70; i++) {
        // The size is checked before an item is written, so a split falls between items and no
        // item is torn. The call returns 1 when it has begun a continuation; 70 pieces of 1000
        // bytes need that once.
        continuations += kw_bin_check_size(f, &record, 1000);
        kw_write(f, piece.data(), 1000);
        kw_bin_count_item(f, &record);
    }
    ASSERT_EQ(kw_bin_end_record(f, &record), 0);
    kw_bin_write_end(f, -1);
    EXPECT_EQ(continuations, 1);
    kw_seek(f, 0, SEEK_SET);
    BinRecordHeader header;
    long body = 0;
    int items = 0, count = 0;
    while (kw_bin_read_header(f, &header) == 0 && header.type != KW_REC_END) {
        EXPECT_EQ(header.type, 30);
        EXPECT_EQ(header.subtype, 2);
        EXPECT_LE(header.length, KW_SHORT_MAX);
        // Each part has a header of its own. Only with the headers taken off do the bodies add up
        // to 70000.
        body += header.length - KW_SHORT_HEADER;
        items += header.count;
        count++;
        kw_seek(f, header.start + header.length, SEEK_SET);
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(body, 70000);
    EXPECT_EQ(items, 70);
    BinRecordHeader too_long = {};
    too_long.short_form = 1;
    too_long.length = 70000;
    // A two-byte length cannot hold 70000; cut to 16 bits it would read 4464. The header is
    // refused instead.
    EXPECT_EQ(kw_bin_write_header(f, &too_long), -1);
    kw_close(f, 0);
}

TEST(PortableIntegers, SmallestValuesBecomeZero)
{
    struct {
        // The most negative long is the one value that does not come back: it is stored as 0. Its
        // neighbours and ordinary negative numbers survive.
        long value, back;
    } const longs[] = {{-2147483648L, 0}, {-1, -1}, {0x12345678, 0x12345678}, {-305419896, -305419896}};
    unsigned char bytes[4];
    for (const auto &c : longs) {
        sm_put_plong(bytes, 0, c.value);
        EXPECT_EQ(sm_get_plong(bytes, 0), c.back);
    }
    sm_put_plong(bytes, 0, 0x12345678);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[3], 0x78);
    // The second argument is an offset in bytes: the value goes to bytes 1 and 2, high byte first,
    // and so -2 puts 0xFF into byte 1.
    sm_put_pshort(bytes, 1, -32768);
    EXPECT_EQ(sm_get_pshort(bytes, 1), 0);
    sm_put_pshort(bytes, 1, -2);
    EXPECT_EQ(sm_get_pshort(bytes, 1), -2);
    EXPECT_EQ(bytes[1], 0xFF);
}

// Walks a file as a reader does; true when it reached the end record, false on an error.
bool walk(const Bytes &bytes)
{
    KFILE *f = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    if (!f)
        return false;
    BinFileHeader file_header;
    bool ok = kw_bin_read_file_header(f, &file_header) == 0;
    // The limit bounds the walk should damaged lengths keep it from moving forward.
    for (int steps = 0; ok && steps < 1000; steps++) {
        BinRecordHeader header;
        // A header call can return 0 and still mark the file with an error, as the last case of
        // DamagedFiles shows, so both have to be looked at.
        if (kw_bin_read_header(f, &header) != 0 || kw_error(f)) {
            ok = false;
            break;
        }
        if (header.type == KW_REC_END)
            break;
        if (kw_seek(f, header.start + header.length, SEEK_SET) < 0)
            ok = false;
    }
    kw_close(f, 0);
    return ok;
}

Bytes sample_file()
{
    KFILE *f = kw_mem_new();
    BinFileHeader file_header = {KW_VERSION_WORD, 256, KW_KIND_SCREEN, 0};
    kw_bin_write_file_header(f, &file_header);
    for (int type : {1, 13, 30}) {
        BinRecordHeader record = {};
        // Type 13 gets the long header and the others the short one, so the cuts and patches meet
        // both forms. The file has 12 + 16 + 22 + 16 + 6 = 72 bytes.
        record.short_form = type != 13;
        record.type = type;
        kw_bin_begin_record(f, &record);
        kw_write(f, "body-bytes", 10);
        kw_bin_end_record(f, &record);
    }
    kw_bin_write_end(f, -1);
    Bytes bytes = contents(f);
    kw_close(f, 0);
    return bytes;
}

TEST(DamagedFiles, EndInAnErrorNeverACrash)
{
    const Bytes good = sample_file();
    ASSERT_TRUE(walk(good));
    // Tries every length from 0 up to one byte short. Even a cut inside the end record has to
    // fail, since a reader would otherwise take a shortened file for a whole one.
    for (size_t cut = 0; cut < good.size(); cut++)
        EXPECT_FALSE(walk(Bytes(good.begin(), good.begin() + static_cast<long>(cut)))) << cut;

    // Offset 14 is the length word of the first record, which starts at 12 after the file header;
    // offset 2 is the length of the file header. With the first record's length set to 0 its
    // header counts as long, and the letters "body" are read as a huge length.
    struct {
        const char *what;
        size_t offset;
        Bytes patch;
    } const damage[] = {
        {"short length below its header", 14, {0, 2}},
        {"length 0: a long header whose length is body text", 14, {0, 0}},
        {"file header longer than 256", 2, {0x10, 0}},
        {"file header shorter than its header", 2, {0, 4}},
        {"not a container", 0, {'X'}},
    };
    for (const auto &d : damage) {
        Bytes bad = good;
        std::copy(d.patch.begin(), d.patch.end(), bad.begin() + static_cast<long>(d.offset));
        EXPECT_FALSE(walk(bad)) << d.what;
    }
    // A long header whose length does not pass its own 12 bytes marks the file with error 5.
    const Bytes stuck = {9, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0};
    KFILE *f = kw_mem_open_buffer(stuck.data(), static_cast<long>(stuck.size()));
    BinRecordHeader header;
    EXPECT_EQ(kw_bin_read_header(f, &header), 0);
    EXPECT_EQ(kw_error(f), KW_EIO);
    // The error stays with the file, so the next read fails outright. A reader that followed a
    // length of 12 from here would only reach the end of the buffer.
    EXPECT_EQ(kw_bin_read_header(f, &header), -1);
    kw_close(f, 0);
}

// Hooks that do nothing. The test registers them to see which file kinds become acceptable while a
// hook is set.
int report_hook(int, long, void *) { return 0; }
int splitter_hook(int, long, void *) { return 0; }

TEST(FileKinds, ExtensionsAndAcceptance)
{
    test_support::Settings settings;
    struct {
        int kind;
        const char *extension;
    } const extensions[] = {{0, "scr"}, {5, "bin"}, {6, "lib"}, {11, "ksl"}, {12, "mnu"},
                            {13, "rpt"}, {18, "svr"}, {19, "bin"}, {253, "asc"}, {77, "bin"}};
    // A kind without an entry of its own, such as 77, gets "bin".
    for (const auto &c : extensions)
        EXPECT_STREQ(kw_bin_kind_ext(c.kind), c.extension) << c.kind;
    settings.set(SM_OS_FEXTENSION, "");
    EXPECT_STREQ(kw_bin_kind_ext(0), "scr");
    settings.set(SM_OS_FEXTENSION, "frm");
    EXPECT_STREQ(kw_bin_kind_ext(0), "frm");

    // The last two numbers are the answers without and with hooks. Wanted as 0, the kinds 13, 18
    // and 19 are accepted only while their hook is set; wanted as -2 it is the other way round.
    // Kinds 0, 11 and 12 are refused for -2 in both states, and kind 5 is accepted in both.
    struct {
        int kind, wanted, plain, with_hooks;
    } const cases[] = {
        {0, 0, 1, 1},    {6, 6, 1, 1},    {5, -1, 1, 1},  {6, 0, 0, 0},   {13, 0, 0, 1},
        {18, 0, 0, 1},   {19, 0, 0, 1},   {0, -2, 0, 0},  {11, -2, 0, 0}, {12, -2, 0, 0},
        {13, -2, 1, 0},  {18, -2, 1, 0},  {19, -2, 1, 0}, {5, -2, 1, 1},  {5, 6, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kw_bin_kind_ok(c.kind, c.wanted), c.plain) << c.kind << " for " << c.wanted;
    sm_rw_set_ctrl_hook(report_hook);
    sm_splitter_set_hook(splitter_hook);
    kw_bin_server_hook(1, report_hook);
    for (const auto &c : cases)
        EXPECT_EQ(kw_bin_kind_ok(c.kind, c.wanted), c.with_hooks) << c.kind << " for " << c.wanted;
    // The hooks belong to the process and not to this test, so they are taken out again or later
    // tests would see the other answers.
    sm_rw_set_ctrl_hook(nullptr);
    sm_splitter_set_hook(nullptr);
    kw_bin_server_hook(1, nullptr);
}

TEST(FileKinds, TemporaryFileCarriesTheExtension)
{
    test_support::TempDir dir;
    const char *old = std::getenv("TMP");
    // The value is copied before setenv, which may overwrite or release the string that getenv
    // returned.
    std::string saved = old ? old : "";
    setenv("TMP", dir.path().c_str(), 1);
    char name[256];
    ASSERT_NE(kw_bin_tmp_name(name, sizeof name, KW_KIND_MENU), nullptr);
    std::string made = name;
    EXPECT_EQ(made.substr(made.size() - 4), ".mnu");
    // The file already exists when the call returns: the name is reserved by creating it, not
    // merely made up.
    EXPECT_EQ(access(name, F_OK), 0);
    // A TMP that was not set is removed again, not left behind as an empty value.
    if (old)
        setenv("TMP", saved.c_str(), 1);
    else
        unsetenv("TMP");
}

} // namespace
