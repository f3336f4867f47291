// Message files: the compiler's output read back (loaded and on disk), lookup and fallbacks,
// refusals of foreign and damaged files, overrides and the settings cached from messages, and
// the runtime's own built message file feeding the date formatter.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/messages/msg_state.h"
#include "test_support.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_date.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_middleware.h"
#include "vnt/sm_options.h"

namespace {

using test_support::TempDir;

using test_support::compiled_messages;
using test_support::written_bytes;

// The tests compile a small message source to bytes in memory, load classes from those bytes or
// from a file, and compare the texts that come back. A message number is the class times 4096 plus
// an index, so 32769 is class 8, index 1. Loaded classes, overrides, the middleware hook and the
// settings derived from messages are process-wide, so a load in one step decides what later steps
// read. The fixture's TearDown puts that shared state back, and the last test relies on the
// message file produced by the build.
const char *kSource = R"(# test messages
class SM 8
SM_MALLOC=32769 Out of memory
32771 Three\sspaces\s\s
SM_NEXT Follows\x21
SM_ERROR=32787 Oops:
class DM 13
0 Database zero
DM_ONE Database one
class 0
5 Unnamed five
)";

// Holds the compiled form of kSource for one test. GoogleTest builds a new fixture object per
// test, so a test can load or replace classes without changing another test's bytes.
class MsgFiles : public ::testing::Test {
protected:
    // Classes 0, 8 and 13 come from kSource, and class 9 is deleted too although no test here
    // loads it. Deleting an absent class just answers -1, so the loop needs no check of what a
    // test loaded.
    void TearDown() override
    {
        for (int cls : {0, 8, 9, 13})
            sm_msg_del(cls);
        sm_msg_override_clear();
        sm_set_middleware_hook(nullptr);
        msg_set_quiet_prefix(nullptr);
        sm_date_names_reset();
    }
    std::string image = compiled_messages(kSource);
    int load(const char *prefix, int cls, const std::string &bytes, int no_replace = 0)
    {
        return sm_msg_read_image(prefix, cls, no_replace, bytes.data(), bytes.size());
    }
    // Copies the text into a string, so comparisons are by content and do not depend on how long
    // the returned pointer stays valid.
    std::string text(int number) { return sm_msg_get(number); }
};

TEST_F(MsgFiles, CompiledClassesReadBackWithFallbacksForMissingTexts)
{
    EXPECT_EQ(text(32769), "<8-1>"); // nothing loaded yet
    ASSERT_EQ(load("SM", 8, image), 0);
    ASSERT_EQ(load("DM", 13, image), 0);
    // Class 0 is declared in the source without a prefix, hence the null here.
    ASSERT_EQ(load(nullptr, 0, image), 0);
    // Indexes follow from the source: SM_NEXT has no number and takes the one after 32771, so it
    // is 32772. Index 2 is a gap and index 20 lies past the last entry (32787 is index 19). Both
    // give the placeholder made of class and index.
    struct Case {
        int number;
        const char *expected;
    } cases[] = {
        {32769, "Out of memory"}, {32771, "Three spaces  "}, {32772, "Follows!"},
        {32770, "<8-2>"},         {32787, "Oops:"},          {32788, "<8-20>"},
        {53248, "Database zero"}, {53249, "Database one"},   {5, "Unnamed five"},
        {4, "<0-4>"},             {36869, "<9-5>"}, // class 9 absent: index 4101 of class 8
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(c.number), c.expected) << c.number;
    // The find call tells a missing text apart by answering null, where the get call answers the
    // placeholder.
    EXPECT_EQ(sm_msgfind(32770), nullptr);
    EXPECT_EQ(sm_msg_hastype(13), 1);
    EXPECT_EQ(sm_msg_hastype(9), 0);
    EXPECT_EQ(sm_msg_del(13), 0);
    EXPECT_EQ(sm_msg_del(13), -1);
    EXPECT_EQ(text(53248), "<13-0>");
}

TEST_F(MsgFiles, CompilerReportsTheLineOfAMistake)
{
    // 53248 is 13 * 4096, so it belongs to class 13 and cannot stand under class 8. The reported
    // line is the one holding the mistake: for the duplicate, the second entry and not the first.
    struct Case {
        const char *source;
        const char *error;
    } cases[] = {
        {"1 before class\n", "line 1: an entry before the first \"class\" line"},
        {"class SM 8\n1 a\n1 b\n", "line 3: message index 1 given twice"},
        {"class SM 8\n53248 other class\n", "line 2: message 53248 is not in class 8"},
        {"class SM 8\n1 bad \\q escape\n", "line 2: bad escape in the text"},
        {"class SMX 8\n", "line 1: a prefix has at most two letters"},
    };
    for (const Case &c : cases) {
        KFILE *out = kw_mem_new();
        char error[128] = "";
        EXPECT_EQ(sm_msg_compile(c.source, std::strlen(c.source), out, error, sizeof error), -1);
        EXPECT_STREQ(error, c.error) << c.source;
        kw_close(out, 0);
    }
}

TEST_F(MsgFiles, ForeignDamagedAndMissingClassesAreRefusedAndChangeNothing)
{
    // Builds a file with one class SM whose index 1 is "other", varying just the version and kind
    // in the header. With the right pair it is a good file, which the damaged copies below start
    // from.
    auto with_header = [](int version, int kind) {
        return written_bytes([&](KFILE *out) {
            SmMsgWriter *writer = sm_msgw_new();
            sm_msgw_add(writer, "SM", 1, "other");
            sm_msgw_header(writer, version, kind);
            int status = sm_msgw_write(writer, out);
            sm_msgw_free(writer);
            return status;
        });
    };
    // The record of class SM starts after the 12-byte file header: 6-byte header, then the
    // offsets (2 texts: index 0 missing, index 1 "other").
    std::string good = with_header(KW_VERSION_WORD, KW_KIND_MESSAGES);
    const size_t record = 12;
    // Keeps 21 bytes. The two offsets take record bytes 6 to 9, so the cut falls inside the second
    // one.
    std::string truncated = good.substr(0, record + 9);
    std::string offset_past = good;
    offset_past[record + 8] = 0x7f; // offset of text 1 far beyond the record
    std::string unterminated = good;
    // The texts start at record byte 10, after the 6-byte header and two 2-byte offsets. "other"
    // fills five bytes, which puts its NUL at byte 15.
    unterminated[record + 10 + 5] = 'x'; // the NUL ending "other"
    std::string short_length = good;
    short_length[record + 3] = 7; // record shorter than its offsets

    // A good class 8 goes in first, so that the loop can check after each refusal that its text is
    // still there.
    ASSERT_EQ(load("SM", 8, image), 0);
    struct Case {
        const char *name;
        std::string bytes;
        int expected;
    } cases[] = {
        {"version 4", with_header(0x0400, KW_KIND_MESSAGES), -7},
        {"version 8", with_header(0x0800, KW_KIND_MESSAGES), -7},
        {"setup file", with_header(KW_VERSION_WORD, KW_KIND_SETUP), -4},
        {"not a binary file", std::string("hello world, no header"), -4},
        {"truncated", truncated, -5},
        {"offset past record", offset_past, -5},
        {"text without NUL", unterminated, -5},
        {"record shorter than offsets", short_length, -5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(load("SM", 8, c.bytes), c.expected) << c.name;
        EXPECT_EQ(text(32769), "Out of memory") << c.name;
    }
    // The image has class 8 under the prefix SM, so asking for it as XX is refused with a code of
    // its own.
    EXPECT_EQ(load("XX", 8, image), -3);
    EXPECT_EQ(sm_msgread("SM", 8, 6, nullptr), -8);
    // Keeping texts on disk needs a file to read from later, which a memory image does not offer.
    EXPECT_EQ(sm_msgread("SM", 8, MSG_MEMORY | MSG_DSK, image.data()), -8);
    EXPECT_EQ(sm_msgread_script("SM", 8, MSG_FILEPTR, "not a stream"), -8);
    EXPECT_EQ(sm_msgread("SM", 8, MSG_FILENAME, "/nonexistent/vnt.msg"), -2);
    EXPECT_EQ(sm_msgread("SM", 8, MSG_ENVIRON, "VNT_TEST_UNSET_VARIABLE"), -1);
}

TEST_F(MsgFiles, NoReplaceKeepsALoadedClassAndALoadReplacesIt)
{
    ASSERT_EQ(load("SM", 8, image), 0);
    std::string other = compiled_messages("class SM 8\n32769 Replaced\n");
    EXPECT_EQ(load("SM", 8, other, 1), 1);
    EXPECT_EQ(text(32769), "Out of memory");
    // No size is passed here, unlike in load(), so the end has to be found from the image itself.
    EXPECT_EQ(sm_msg_read("SM", 8, 0, other.data()), 0); // the image measured by its records
    EXPECT_EQ(text(32769), "Replaced");
    // A load replaces the class as a whole and does not merge: index 4 existed in the first image
    // but not in the new one.
    EXPECT_EQ(text(32772), "<8-4>");
}

TEST_F(MsgFiles, ClassesKeptOnDiskShareTheirFileAndCacheTextsPerClass)
{
    TempDir dir;
    std::string path = dir.file("msgs.bin");
    test_support::write_file(path, image);
    ASSERT_EQ(sm_msgread("SM", 8, MSG_FILENAME | MSG_DSK, path.c_str()), 0);
    ASSERT_EQ(sm_msgread("DM", 13, MSG_FILENAME | MSG_DSK, path.c_str()), 0);
    // More texts than the cache holds, in both classes, twice over: each comes back whole.
    for (int round = 0; round < 2; round++) {
        EXPECT_EQ(text(32769), "Out of memory");
        EXPECT_EQ(text(53249), "Database one");
        EXPECT_EQ(text(32771), "Three spaces  ");
        EXPECT_EQ(text(53248), "Database zero");
        EXPECT_EQ(text(32772), "Follows!");
        EXPECT_EQ(text(32787), "Oops:");
        EXPECT_EQ(text(32770), "<8-2>");
    }
    // The file stays open for class 13 after class 8 goes, even when the file is gone.
    std::remove(path.c_str());
    EXPECT_EQ(sm_msg_del(8), 0);
    EXPECT_EQ(text(53249), "Database one");

    // Replacing an on-disk class drops its cached texts.
    std::string other = compiled_messages("class DM 13\n1 Fresh\n");
    // Text 53249 was read just above, so a cached copy left behind would show up as "Database one"
    // here.
    ASSERT_EQ(load("DM", 13, other), 0);
    EXPECT_EQ(text(53249), "Fresh");
}

TEST_F(MsgFiles, OverridesComeFirstAndFeedTheCachedSettings)
{
    ASSERT_EQ(load("SM", 8, image), 0);
    // The prefix was never set directly; loading class 8 was enough to derive it from the SM_ERROR
    // text.
    EXPECT_STREQ(msg_quiet_prefix(), "Oops:");
    EXPECT_EQ(sm_msg_set(32769, "Overridden"), 0);
    EXPECT_EQ(text(32769), "Overridden");
    EXPECT_EQ(sm_msg_set(32769, nullptr), 0);
    EXPECT_EQ(text(32769), "Out of memory");

    EXPECT_EQ(sm_msg_set(SM_ERROR, "Careful:"), 0);
    EXPECT_STREQ(msg_quiet_prefix(), "Careful:");
    // Just the first letter counts, stored in lower and upper case: "oui" becomes "oO".
    EXPECT_EQ(sm_msg_set(SM_YES, "oui"), 0);
    EXPECT_EQ(sm_msg_set(SM_NO, "non"), 0);
    EXPECT_STREQ(sm_pinquire(P_YES), "oO");
    EXPECT_STREQ(sm_pinquire(P_NO), "nN");
    EXPECT_EQ(sm_msg_set(SM_DECIMAL, ","), 0);
    EXPECT_STREQ(sm_pinquire(P_DECIMAL), ",");
    EXPECT_EQ(sm_msg_set(SM_NULLEDIT, "(none)"), 0);
    EXPECT_EQ(sm_msg_set(SM_RP_NULL, "yes"), 0);
    // The first letter of the SM_RP_NULL text stands before the null edit text: "yes" and "(none)"
    // give "y(none)".
    EXPECT_STREQ(sm_msg_null_edit(), "y(none)");
    EXPECT_EQ(sm_msg_set_char(0, ';'), 0);
    EXPECT_STREQ(sm_pinquire(P_DECIMAL), ";");
    EXPECT_EQ(sm_msg_set_char(1, 'x'), -1);

    // Clearing must also recompute the cached settings. The prefix returns to the loaded text,
    // while yes and the decimal point have no text in the file and return to their defaults.
    sm_msg_override_clear();
    EXPECT_STREQ(msg_quiet_prefix(), "Oops:");
    EXPECT_STREQ(sm_pinquire(P_YES), "yY"); // no yes text in the file
    EXPECT_STREQ(sm_pinquire(P_DECIMAL), ".");
}

const char *middleware_text;
// The answer goes out through data, which for a text request points to a const char pointer.
// Returning 1 means the request was answered and 0 leaves it to the caller.
int middleware_answer(int request, int, void *data)
{
    if (request != SM_MW_MESSAGE_TEXT)
        return 0;
    *static_cast<const char **>(data) = middleware_text;
    return 1;
}

TEST_F(MsgFiles, MiddlewareAnswersBetweenOverridesAndFiles)
{
    ASSERT_EQ(load("SM", 8, image), 0);
    sm_set_middleware_hook(middleware_answer);
    middleware_text = "From middleware";
    EXPECT_EQ(text(32769), "From middleware");
    middleware_text = ""; // an empty answer falls through to the files
    EXPECT_EQ(text(32769), "Out of memory");
    middleware_text = "From middleware";
    // The hook still offers its text at this point, so the result shows that the override is
    // consulted before it.
    sm_msg_set(32769, "Override");
    EXPECT_EQ(text(32769), "Override");
}

TEST_F(MsgFiles, TheRuntimesMessageFileNamesMonthsDaysAndHalfDays)
{
    std::string path = std::string(VNT_TEST_BINARY_DIR) + "/data/msg/vntmsg.bin";
    ASSERT_EQ(sm_msgread("SM", 8, MSG_FILENAME, path.c_str()), 0) << path;
    EXPECT_STREQ(sm_pinquire(P_YES), "yY");
    EXPECT_STREQ(sm_pinquire(P_NO), "nN");
    EXPECT_STREQ(msg_quiet_prefix(), sm_msg_get(SM_ERROR));

    SmDateTime &value = *sm_date_state();
    // Months count from 0 and years from 1900, so 2 and 101 mean March 2001. The weekday is left
    // unset, and the formatter still prints Thursday, so it has to work it out from the date.
    value = SmDateTime{0, 15, 13, 1, 2, 101, SM_DATE_UNSET, SM_DATE_UNSET, 0}; // 1 March 2001
    EXPECT_STREQ(sm_date_format("n%*d %d %*m %4y, %3d %3m"), "Thursday 1 March 2001, Thu Mar");
    EXPECT_STREQ(sm_date_format("y%h:%0M %p"), "1:15 PM");

    // The two entries at 12 are the edge cases of the half-day clock: 12 PM stays 12 and 12 AM
    // becomes 0, while other PM hours gain 12. The lower-case "am" checks that case is ignored.
    struct Case {
        const char *text;
        int hour;
    } cases[] = {{"12:15 PM", 12}, {"12:15 AM", 0}, {"1:15 PM", 13}, {"1:15 am", 1}};
    for (const Case &c : cases) {
        ASSERT_EQ(sm_date_parse("y%h:%0M %p", c.text), 0) << c.text;
        EXPECT_EQ(sm_date_state()->hour, c.hour) << c.text;
        EXPECT_EQ(sm_date_state()->min, 15) << c.text;
    }

    // The readable form takes its names from the file, also after an earlier use without it.
    char names[SM_DATE_NAMES_SIZE];
    ASSERT_EQ(sm_date_fmt_to_names("%4y-%0m", names), 0);
    EXPECT_STREQ(names, "{Year}-{Month, 2 digits}");
    // The names were already used once, so the new year text appears only if the override also
    // refreshes what the date code keeps. The month name has no override and stays as it was.
    sm_msg_set(FM_YR4, "[Y]");
    ASSERT_EQ(sm_date_fmt_to_names("%4y-%0m", names), 0);
    EXPECT_STREQ(names, "[Y]-{Month, 2 digits}");
}

} // namespace
