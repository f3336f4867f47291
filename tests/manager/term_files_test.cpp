// Key files and video files: written from text sources by the runtime's writers, read back
// into key sets and video capabilities, and refused whole when damaged (the previous keys and
// capabilities stay in force).
#include <gtest/gtest.h>

#include <string>

#include "foundation/test_support.h"
#include "manager/term/keysets.h"
#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "manager/term/term_file_write.h"
#include "manager/term/video_key_setup.h"
#include "manager/term/video_strings.h"
#include "vnt/pi_io.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_startup.h"

namespace {

// Compiles a key source into the stream that written_bytes supplies and returns the bytes, so a
// test can load the image directly or cut it short first.
std::string keys_of(const std::string &source)
{
    return test_support::written_bytes([&](KFILE *out) {
        char error[128] = "";
        return sm_keyfile_compile(source.data(), source.size(), out, error, sizeof error);
    });
}

std::string video_of(const std::string &source)
{
    return test_support::written_bytes([&](KFILE *out) {
        char error[128] = "";
        return sm_videofile_compile(source.data(), source.size(), out, error, sizeof error);
    });
}

// The length is passed explicitly because an image holds zero bytes and cannot be measured as a C
// string.
int read_keys(const std::string &image)
{
    return sm_keyinit(image.data(), static_cast<long>(image.size()));
}

int read_video(const std::string &image)
{
    return sm_vinit(image.data(), static_cast<long>(image.size()));
}

// A file of the kind with the given records, each {type, count, body}, written by the
// container's own writer.
struct Record {
    int type;
    // Written to the header as given, never checked against the body, so a test can claim more
    // entries than the record holds.
    unsigned count;
    std::string body;
};
// Builds an image record by record without the source compilers, which allows orders and counts
// that the tests want refused. A failed or short write ends the callback with -1.
std::string file_of(int kind, const std::vector<Record> &records)
{
    return test_support::written_bytes([&](KFILE *out) {
        BinFileHeader header{KW_VERSION_WORD, 0, static_cast<unsigned char>(kind), 0};
        if (kw_bin_write_file_header(out, &header) != 0)
            return -1;
        for (const Record &record : records) {
            BinRecordHeader made{};
            made.short_form = 1;
            made.type = record.type;
            made.count = static_cast<unsigned short>(record.count);
            // The stored length covers the short header as well as the body, so an empty body
            // still gives KW_SHORT_HEADER.
            made.length = static_cast<long>(record.body.size()) + KW_SHORT_HEADER;
            if (kw_bin_write_header(out, &made) != 0 ||
                kw_write(out, record.body.data(), static_cast<long>(record.body.size())) !=
                    static_cast<long>(record.body.size()))
                return -1;
        }
        return kw_bin_write_end(out, -1);
    });
}

// Makes one eight-byte translation: the key with its high byte first, then the sequence in a fixed
// six-byte field. A one-byte sequence such as "\x18" is followed by five zeros, and one longer
// than six bytes would be cut.
std::string entry(int key, const std::string &sequence)
{
    std::string out;
    out += static_cast<char>(key >> 8);
    out += static_cast<char>(key & 0xff);
    std::string six = sequence;
    six.resize(6, '\0');
    return out + six;
}

// Two bytes, high byte first, as used for keys, label offsets and video offsets: word(9) gives 0
// and 9.
std::string word(int value)
{
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xff)};
}

class TermFiles : public ::testing::Test {
protected:
    // Key sets, video capabilities and options outlive a test, so they are cleared on both sides
    // of it and no test depends on what ran before.
    void SetUp() override
    {
        sm_keyset_free_all();
        sm_video_file_forget();
        sm_option_reset_defaults();
    }
    void TearDown() override
    {
        sm_keyset_free_all();
        sm_video_file_forget();
        // Reading a video file changes the display size, so the 24 by 80 screen is put back for
        // whatever runs next.
        sm_display_set_size(24, 80);
        sm_option_reset_defaults();
    }
};

TEST_F(TermFiles, KeyFileSetsAreReadNewestFirstWithTheirLabels)
{
    // Lines before the first "set" go into a set without a name, and "set vt" opens a second one.
    // The doubled backslashes leave escapes such as \e for the key compiler to decode.
    ASSERT_EQ(read_keys(keys_of("XMIT ^X Send\n"
                                "PF1 \\eOP F1\n"
                                "set vt\n"
                                "PF1 \\e[11~ PF-one\n"
                                "UARR \\e[A\n")),
              0);
    const KeySet *newest = sm_keyset_first();
    ASSERT_NE(newest, nullptr);
    EXPECT_STREQ(newest->name, "vt");
    ASSERT_EQ(newest->count, 2);
    // Both sequences begin with ESC and [, and the third byte decides: '1' (0x31) sorts before 'A'
    // (0x41), so PF1 precedes UARR.
    EXPECT_EQ(std::string(newest->entries[0].sequence, 4), "\x1b[11"); // sorted by bytes
    EXPECT_EQ(newest->entries[1].key, UARR);
    const KeySet *first = newest->next;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, nullptr);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_STREQ(sm_keylabel(SM_PF(1)), "PF-one"); // the newest set's label
    // The vt set has no label for XMIT, so the lookup goes on to the older set. UARR has a label
    // in neither and falls back to the key's own name.
    EXPECT_STREQ(sm_keylabel(XMIT), "Send");
    EXPECT_STREQ(sm_keylabel(UARR), "UARR");
    // Reading again replaces the sets.
    ASSERT_EQ(read_keys(keys_of("EXIT \\e Esc\n")), 0);
    EXPECT_EQ(sm_keyset_first()->next, nullptr);
    EXPECT_STREQ(sm_keylabel(XMIT), "XMIT");
}

TEST_F(TermFiles, LabelsBeforeTranslationsAttachToNothing)
{
    // A label body is a key and an offset into the text that follows the pairs. The explicit
    // length 5 keeps the terminating zero in the text.
    std::string labels = word(XMIT) + word(0) + std::string("Send\0", 5);
    // The file is accepted although its label record comes first; the label is dropped because no
    // translations precede it.
    ASSERT_EQ(read_keys(file_of(KW_KIND_KEYS, {{12, 1, labels}, {11, 1, entry(XMIT, "\x18")}})),
              0);
    EXPECT_EQ(sm_key_label_lookup(XMIT), nullptr);
}

TEST_F(TermFiles, AnEmptySetNameRecordStartsASetWithAnEmptyName)
{
    ASSERT_EQ(read_keys(file_of(KW_KIND_KEYS, {{11, 1, entry(XMIT, "\x18")},
                                               {13, 0, std::string()},
                                               {11, 1, entry(EXIT, "\x1b")}})),
              0);
    const KeySet *newest = sm_keyset_first();
    ASSERT_NE(newest, nullptr);
    // The unnamed set at the start of a file has a null name, so a set opened by a name record
    // must have a non-null one even when the record is empty.
    ASSERT_NE(newest->name, nullptr);
    EXPECT_STREQ(newest->name, "");
    ASSERT_EQ(newest->count, 1);
    EXPECT_EQ(newest->entries[0].key, EXIT);
    ASSERT_NE(newest->next, nullptr);
    EXPECT_EQ(newest->next->entries[0].key, XMIT);
}

TEST_F(TermFiles, DamagedKeyFilesAreRefusedWholeAndKeepTheKeys)
{
    ASSERT_EQ(read_keys(keys_of("XMIT ^X Send\n")), 0);
    struct Case {
        const char *what;
        std::string image;
    };
    // Three translations would need 3 * 8 = 24 bytes where the record holds 8; label offset 9
    // points past a 3-byte text; 40 labels would need 160 bytes of pairs where there are 4.
    const Case cases[] = {
        {"more entries counted than the record holds",
         file_of(KW_KIND_KEYS, {{11, 3, entry(XMIT, "\x18")}})},
        {"a label offset outside its block",
         file_of(KW_KIND_KEYS, {{11, 1, entry(XMIT, "\x18")},
                                {12, 1, word(XMIT) + word(9) + std::string("ab\0", 3)}})},
        {"more labels counted than the record holds",
         file_of(KW_KIND_KEYS, {{11, 1, entry(XMIT, "\x18")}, {12, 40, word(XMIT) + word(0)}})},
        {"another kind of file", file_of(KW_KIND_VIDEO, {})},
        {"a file cut short", keys_of("XMIT ^X Send\nPF1 \\eOP F1\n").substr(0, 30)},
        {"not a binary file at all", std::string("XMIT ^X Send\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_keys(c.image), SM_INIT_FORMAT);
        // A reader that dropped the old sets before checking the new image would give "XMIT" here,
        // the fallback name.
        EXPECT_STREQ(sm_keylabel(XMIT), "Send");
    }
}

TEST_F(TermFiles, KeySourcesWithMistakesAreNotCompiled)
{
    // In order: an unknown key, a missing sequence, a sequence of nine bytes for a six-byte field,
    // an unknown escape, a hex escape with one digit, and a set without a name.
    const char *sources[] = {"NOKEY \\e[A\n", "XMIT\n", "XMIT \\e[1234567\n", "XMIT \\q\n",
                             "XMIT \\x4\n", "set\n"};
    for (const char *source : sources) {
        std::string text = source;
        char error[128] = "";
        KFILE *out = kw_mem_new();
        EXPECT_EQ(sm_keyfile_compile(text.data(), text.size(), out, error, sizeof error), -1)
            << source;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the line number.
        EXPECT_EQ(std::string(error).rfind("line 1: ", 0), 0u) << error;
        kw_close(out, 0);
    }
}

TEST_F(TermFiles, VideoFilesGiveCapabilitiesAndDerivedValues)
{
    // Values after "bytes:" are numbers, one per byte, while the others are text with escapes. No
    // status_line is given, which decides the row count below.
    ASSERT_EQ(read_video(video_of("lines = bytes: 30\n"
                                  "columns = bytes: 100\n"
                                  "clear = \\e[H\\e[2J\n"
                                  "cursor_off = \\e[?25l\n"
                                  "cursor_overwrite = \\e[?25l\n"
                                  "attributes = bytes: 0x17 0xff 7 5 4 1 2 0 0 8 7 0 0\n"
                                  "attributes_2 = bytes: 0 0\n"
                                  "key_timeout = bytes: 3\n")),
              0);
    EXPECT_EQ(sm_video_set_up(), 1);
    EXPECT_EQ(std::string(sm_video_string(PI_VCAP_CLEAR), sm_video_string_length(PI_VCAP_CLEAR)),
              "\x1b[H\x1b[2J");
    EXPECT_EQ(sm_video_string_length(PI_VCAP_ATTR_WORD2), 2); // zero bytes keep their length
    // The first two attribute bytes, 0x17 and 0xff, are joined high byte first. Thirteen bytes are
    // listed, so index 12 is the last one and 13 is just past the end.
    EXPECT_EQ(sm_video_word(PI_VCAP_ATTR_WORD, 0), 0x17ff);
    EXPECT_EQ(sm_video_byte(PI_VCAP_ATTR_WORD, 13), 0); // past the end reads as 0
    EXPECT_EQ(sm_video_byte(PI_VCAP_KEY_TIMEOUT, 0), 3);
    EXPECT_EQ(sm_display_rows(), 29); // the status line is inside the screen
    EXPECT_EQ(sm_display_cols(), 100);
    EXPECT_EQ(sm_option(SMSGPOS, SM_OPTION_QUERY), 30);
    EXPECT_EQ(sm_video_string_length(54), 0); // equal to the cursor-off capability
    // The strings expected at 80, 81 and 74 appear nowhere in the source; the reader supplies them
    // itself.
    EXPECT_EQ(std::string(sm_video_string(80), sm_video_string_length(80)), "v");
    EXPECT_EQ(std::string(sm_video_string(81), sm_video_string_length(81)), "<>-#^v|#");
    EXPECT_EQ(std::string(sm_video_string(74), sm_video_string_length(74)), "\x20\x68");
    EXPECT_EQ(sm_video_string_length(PI_VCAP_BELL), 0); // beyond the short offset table
}

TEST_F(TermFiles, StatusLineCapabilitiesAdjustTheLines)
{
    struct Case {
        const char *source;
        int rows;
    };
    // Without a status_line one of the 24 lines is set aside, leaving 23. With one, all 24 remain
    // unless the third byte of status_adjust says otherwise: here 2 leaves 22 and 3 leaves 23.
    const Case cases[] = {
        {"lines = bytes: 24\nstatus_line = x\n", 24},
        {"lines = bytes: 24\n", 23},
        {"lines = bytes: 24\nstatus_line = x\nstatus_adjust = bytes: 0 0 2\n", 22},
        {"lines = bytes: 24\nstatus_line = x\nstatus_adjust = bytes: 0 0 3\n", 23},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(read_video(video_of(c.source)), 0) << c.source;
        EXPECT_EQ(sm_display_rows(), c.rows) << c.source;
    }
}

TEST_F(TermFiles, DamagedVideoFilesAreRefusedWholeAndKeepTheCapabilities)
{
    ASSERT_EQ(read_video(video_of("lines = bytes: 24\nclear = C\n")), 0);
    // The explicit length keeps the leading zero, which would otherwise end the string at once.
    // The block has 4 bytes, so offsets 0 to 3 lie inside it and 4 is the first outside.
    std::string block("\0AB\0", 4);
    struct Case {
        const char *what;
        std::string image;
    };
    // Record 1 carries the string block and record 2 the offsets into it. Nine offsets would need
    // 18 bytes where the record holds 2. The wrong-order and wrong-kind cases use an offset that
    // lies inside the block, so the order or the kind alone is at fault.
    const Case cases[] = {
        {"an offset outside the block", file_of(KW_KIND_VIDEO, {{1, 0, block}, {2, 1, word(4)}})},
        {"more offsets counted than the record holds",
         file_of(KW_KIND_VIDEO, {{1, 0, block}, {2, 9, word(1)}})},
        {"no offset record", file_of(KW_KIND_VIDEO, {{1, 0, block}})},
        {"the records in the wrong order", file_of(KW_KIND_VIDEO, {{2, 1, word(1)}, {1, 0, block}})},
        {"another kind of file", file_of(KW_KIND_KEYS, {{1, 0, block}, {2, 1, word(1)}})},
        {"a file cut short", video_of("lines = bytes: 24\nclear = C\n").substr(0, 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_video(c.image), SM_INIT_FORMAT);
        EXPECT_EQ(std::string(sm_video_string(PI_VCAP_CLEAR), sm_video_string_length(PI_VCAP_CLEAR)),
                  "C");
    }
}

TEST_F(TermFiles, TheShippedTerminalFilesRead)
{
    // The compiled terminal files are looked up under the build directory, so they must have been
    // produced there before this test runs.
    const std::string dir = std::string(VNT_TEST_BINARY_DIR) + "/data/term/";
    for (const char *terminal : {"xterm", "linux"}) {
        SCOPED_TRACE(terminal);
        EXPECT_EQ(sm_n_vinit((dir + terminal + ".vid").c_str()), 0);
        EXPECT_EQ(sm_display_cols(), 80);
        EXPECT_EQ(sm_n_keyinit((dir + terminal + ".key").c_str()), 0);
        // These labels come from the key file just read, since each successful read replaces the
        // sets of the terminal before.
        EXPECT_STREQ(sm_keylabel(SM_PF(12)), "F12");
        EXPECT_STREQ(sm_keylabel(EXIT), "Esc");
    }
}

} // namespace
