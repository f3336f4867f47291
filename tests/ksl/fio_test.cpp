// Script file I/O through its exported functions: the handle table and its limits, line reads
// that continue a long line, text files written on Windows, files into arrays (tabs, too many
// lines, fewer lines than before) and back, and editing an array through the editor command on
// a private temporary file.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "screen/arrays/array_scroll.h"
#include "screen/stores/scroll_store.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "tests/foundation/test_support.h"
#include "vnt/pi_io.h"
#include "vnt/sm_field.h"
#include "vnt/sm_fio.h"
#include "vnt/sm_setup.h"

namespace {

// What a line end written to a text file is on this host.
#ifdef _WIN32
const std::string kEnd = "\r\n";
#else
const std::string kEnd = "\n";
#endif

// Fixture with a screen of two named arrays, a plain one called "lines" and a word-wrapped one
// called "notes", and a temporary directory for the files that the tests move in and out of them.
class KslFio : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen_ = screen_new("fio", 24, 80);
        ASSERT_NE(screen_, nullptr);
        // The ten fields of "lines" and the three of "notes" are numbered 1 to 13, and 14 leaves
        // room for all of them.
        ASSERT_EQ(screen_elements_reserve(screen_, 14), 0);
        SmWidget *lines = widget_new(screen_, 1, 10, 1, 2, 1, 0, 12, 0); // fields 1-10
        ASSERT_NE(lines, nullptr);
        ASSERT_EQ(edit_set_str(lines, 1, "lines"), 0);
        // "notes": a word-wrapped array of 3 lines of 10 columns holding up to 20 lines
        SmWidget *notes = widget_new(screen_, 11, 3, 14, 2, 1, 0, 10, 0); // fields 11-13
        ASSERT_NE(notes, nullptr);
        ASSERT_EQ(edit_set_str(notes, 1, "notes"), 0);
        // The wrap attribute is kept on each field element, so it is set on all three lines of the
        // array.
        for (int i = 0; i < 3; i++)
            notes->first[i].bits[1] |= ATTR1_WRAP;
        const unsigned char lengths[8] = {0, 11, 0, 20, 1, 0, 10, 0};
        ASSERT_EQ(screen_read_lengths(screen_, lengths, sizeof lengths, 1), 0);
        // The calls that take a field name look it up on the current screen, so without this
        // "lines" and "notes" would not be found.
        sm_cur_screen = screen_;
    }
    void TearDown() override
    {
        // The handle table outlives a test. A handle left open here would take a slot from the
        // next one, and the test that counts the slots expects its first open to return 0.
        for (int handle = 0; handle < SMFIO_HANDLES; handle++)
            if (sm_fio_handle(handle))
                sm_fio_close(handle);
        // Cleared before the screen is freed, so that the global never points at freed memory.
        sm_cur_screen = nullptr;
        screen_free(screen_);
    }

    std::string write(const std::string &name, const std::string &bytes)
    {
        std::string path = dir_.file(name);
        // Binary mode keeps "\r\n" and "\n" as given on every host. The stream is a temporary, so
        // the file is flushed and closed when this statement ends, before a test opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string read(const std::string &path)
    {
        // Also binary, so that line ends reach the comparison with kEnd unchanged.
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The occurrences in use, joined with "|".
    static std::string lines()
    {
        std::string out;
        // Occurrences are counted from 1. The count is the number in use, not the ten the array
        // can hold, so a leftover line shows as an extra part in the joined text.
        int n = sm_n_num_occurs("lines");
        for (int i = 1; i <= n; i++) {
            char buffer[256] = {};
            sm_i_getfield(buffer, "lines", i);
            out += (i > 1 ? "|" : "") + std::string(buffer);
        }
        return out;
    }

    // Destroyed with the fixture object, which is after TearDown has closed the handles on its
    // files.
    test_support::TempDir dir_;
    SmScreen *screen_ = nullptr;
};

TEST_F(KslFio, TheHandleTableHasSixtyFourSlots)
{
    std::string path = write("a.txt", "x\n");
    // The same file may be open many times. The handles must come out as 0, 1, 2 and on, which
    // shows that the table fills from the bottom.
    for (int i = 0; i < SMFIO_HANDLES; i++)
        ASSERT_EQ(sm_fio_open(path.c_str(), "r"), i);
    EXPECT_EQ(sm_fio_open(path.c_str(), "r"), SMFIO_NO_HANDLES);
    EXPECT_EQ(sm_fio_error(), SMFIO_NO_HANDLES);
    // 64 is the first number past the table and -1 lies below it. Both are reported as invalid,
    // whereas 5 is in range and is reported as closed once it has been closed.
    EXPECT_EQ(sm_fio_close(64), SMFIO_INVALID_HANDLE);
    EXPECT_EQ(sm_fio_close(-1), SMFIO_INVALID_HANDLE);
    EXPECT_EQ(sm_fio_close(5), 0);
    EXPECT_EQ(sm_fio_error(), 0);
    EXPECT_EQ(sm_fio_close(5), SMFIO_HANDLE_CLOSED);
    EXPECT_EQ(sm_fio_getc(5), SMFIO_HANDLE_CLOSED);
    EXPECT_EQ(sm_fio_handle(5), nullptr);
    EXPECT_EQ(sm_fio_open(path.c_str(), "r"), 5); // the lowest free slot
    // a failed open leaves no handle in use
    sm_fio_close(5);
    EXPECT_EQ(sm_fio_open(dir_.file("missing").c_str(), "r"), SMFIO_OPEN_ERROR);
    EXPECT_EQ(sm_fio_open(path.c_str(), "r"), 5);
}

TEST_F(KslFio, OnlyTheModeTableOpens)
{
    // "r+" is refused although "r+b" opens below, and "R" shows that the case of the letter
    // matters. An empty file is enough, since nothing is read.
    std::string path = write("m.txt", "");
    for (const char *mode : {"r+", "w+", "rt", "", "R"})
        EXPECT_EQ(sm_fio_open(path.c_str(), mode), SMFIO_INVALID_MODE) << mode;
    EXPECT_EQ(sm_fio_open(path.c_str(), nullptr), SMFIO_INVALID_MODE);
    int handle = sm_fio_open(path.c_str(), "r+b");
    EXPECT_GE(handle, 0);
    // Setting the error returns the one it replaces. The first call gives the 0 left by the open
    // that succeeded, the second gives the 42 just stored.
    EXPECT_EQ(sm_fio_error_set(42), 0);
    EXPECT_EQ(sm_fio_error_set(0), 42);
}

TEST_F(KslFio, LinesLongerThanAskedContinueInTheNextRead)
{
    // The first line has 25 characters, so reads of 10 return 10, 10 and 5. Only the first two
    // report a line break, as the third reaches the end of the line. The last line has no line end
    // and still reads without an error; the end of the file is reported by the read after it.
    int h = sm_fio_open(write("g.txt", "abcdefghijklmnopqrstuvwxy\nshort\r\nlast").c_str(), "r");
    ASSERT_GE(h, 0);
    const struct Step {
        int length;
        const char *text;
        int error;
    } steps[] = {
        {10, "abcdefghij", SMFIO_LINE_BREAK}, {10, "klmnopqrst", SMFIO_LINE_BREAK},
        {10, "uvwxy", 0},
        {0, "short", 0}, // any length outside 1-255 means 255; "\r\n" read as a text line end
        {300, "last", 0},  {255, "", SMFIO_EOF},
    };
    for (const Step &s : steps) {
        EXPECT_STREQ(sm_fio_gets(h, s.length), s.text);
        EXPECT_EQ(sm_fio_error(), s.error) << s.text;
    }
    // The rewind must also undo the end-of-file state that the last step left, or the next
    // character could not be read.
    EXPECT_EQ(sm_fio_rewind(h), 0);
    EXPECT_EQ(sm_fio_getc(h), 'a');
}

TEST_F(KslFio, BinaryFilesKeepTheirCarriageReturns)
{
    std::string path = write("b.txt", "ab\r\n");
    int text = sm_fio_open(path.c_str(), "r");
    int binary = sm_fio_open(path.c_str(), "rb");
    EXPECT_STREQ(sm_fio_gets(text, 80), "ab");
    // The line feed ends the line in both modes and is taken off. Only the text handle drops the
    // carriage return before it, and nothing is left for the next read.
    EXPECT_STREQ(sm_fio_gets(binary, 80), "ab\r");
    EXPECT_EQ(sm_fio_getc(binary), SMFIO_EOF);
}

TEST_F(KslFio, WritesAndReadsCharacters)
{
    std::string path = dir_.file("w.txt");
    int h = sm_fio_open(path.c_str(), "w");
    ASSERT_GE(h, 0);
    // puts adds a line end and putc does not, so the text appended later follows the Z directly:
    // "Z" and "more" become "Zmore".
    EXPECT_EQ(sm_fio_puts("first", h), 0);
    EXPECT_EQ(sm_fio_putc('Z', h), 0);
    EXPECT_EQ(sm_fio_close(h), 0);
    EXPECT_EQ(read(path), "first" + kEnd + "Z");
    h = sm_fio_open(path.c_str(), "a");
    EXPECT_EQ(sm_fio_puts("more", h), 0);
    sm_fio_close(h);
    EXPECT_EQ(read(path), "first" + kEnd + "Zmore" + kEnd);
    h = sm_fio_open(path.c_str(), "r");
    EXPECT_EQ(sm_fio_puts("x", h), SMFIO_IO_ERROR); // a file opened for reading
}

TEST_F(KslFio, AFileIntoAnArray)
{
    // Seven occurrences are filled before a file of three lines is loaded, so that old4 to old7
    // would show if the load left them in place.
    for (int i = 1; i <= 7; i++)
        ASSERT_EQ(sm_i_putfield("lines", i, ("old" + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(sm_n_num_occurs("lines"), 7);
    std::string three = write("three.txt", "one\ntwo\r\nthree\n");
    EXPECT_EQ(sm_fio_f2a(three.c_str(), "lines"), 0);
    EXPECT_EQ(lines(), "one|two|three"); // exactly the file's lines

    const struct Case {
        const char *name;
        const char *file;
        int error;
        const char *expected;
    } cases[] = {
        {"tabs stop every 8 columns", "\tx\nabc\ty\n", 0, "        x|abc     y"},
        {"a long line keeps what fits", "123456789012345\nb\n", SMFIO_LINE_BREAK, "123456789012|b"},
        {"no line end at the end", "a\nb", 0, "a|b"},
        {"more lines than occurrences", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", SMFIO_FILE_TRUNCATE,
         "1|2|3|4|5|6|7|8|9|10"},
        {"an empty file empties the array", "", 0, ""},
    };
    // Each case loads over what the one before it left, so remains of a longer load would show.
    // The array is 12 columns wide: of "123456789012345" the first 12 characters stay, the other
    // three do not move to the next occurrence, and "b" is still loaded although an error is
    // returned.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write("case.txt", c.file);
        EXPECT_EQ(sm_fio_f2a(path.c_str(), "lines"), c.error);
        EXPECT_EQ(sm_fio_error(), c.error);
        EXPECT_EQ(lines(), c.expected);
    }
    EXPECT_EQ(sm_fio_f2a(three.c_str(), "nosuch"), SMFIO_FIELD_ERROR);
    EXPECT_EQ(sm_fio_f2a(dir_.file("missing").c_str(), "lines"), SMFIO_OPEN_ERROR);
}

TEST_F(KslFio, AnArrayIntoAFile)
{
    sm_i_putfield("lines", 1, "alpha");
    sm_i_putfield("lines", 2, "beta");
    sm_i_putfield("lines", 3, "gamma");
    std::string path = dir_.file("out.txt");
    EXPECT_EQ(sm_fio_a2f(path.c_str(), "lines"), 0);
    // Only the three occurrences in use are written, each with a line end, and the seven unused
    // ones add no empty lines.
    EXPECT_EQ(read(path), "alpha" + kEnd + "beta" + kEnd + "gamma" + kEnd);
    EXPECT_EQ(sm_fio_a2f(path.c_str(), "nosuch"), SMFIO_FIELD_ERROR);
    EXPECT_EQ(sm_fio_a2f(dir_.file("no/dir/out.txt").c_str(), "lines"), SMFIO_OPEN_ERROR);
}

TEST_F(KslFio, AWordWrappedFieldMovesAsOneText)
{
    // The text has 22 characters and cannot fit one line of 10, so it is spread over several
    // occurrences. The file must still hold it as a single line, without breaks at the wrap points
    // and without a line end after it.
    ASSERT_GT(sm_n_pwrap("notes", "alpha beta gamma delta"), 0);
    std::string path = dir_.file("notes.txt");
    EXPECT_EQ(sm_fio_a2f(path.c_str(), "notes"), 0);
    EXPECT_EQ(read(path), "alpha beta gamma delta");

    // Real line breaks are different from wrap points: the "\r\n" comes back as a "\n" inside the
    // text.
    write("notes.txt", "one two\r\nthree four five");
    EXPECT_EQ(sm_fio_f2a(path.c_str(), "notes"), 0);
    char text[256] = {};
    sm_n_ww_read("notes", text, sizeof text, 0);
    EXPECT_STREQ(text, "one two\nthree four five");
}

// The editor as the I/O hook sees it: the command, and the file's mode while it "edits".
std::string editor_command;
unsigned editor_file_mode;

// Stands in for the editor. It answers only the command code and returns 0 for every other one.
// Splitting the command at blanks means that the path of the temporary file must not contain any.
int editing_io(int code, long, void *data)
{
    if (code != PI_IO_COMMAND)
        return 0;
    editor_command = static_cast<const char *>(data);
    // the file is the command's word that names an existing file
    std::istringstream words(editor_command);
    std::string word;
    while (words >> word) {
        struct stat info;
        if (stat(word.c_str(), &info) == 0) {
            editor_file_mode = info.st_mode & 0777;
            // Overwrites the file as an editor would on saving. The tab lets the test see that the
            // result is read back with tab stops: "by" is followed by six blanks, up to column 8.
            std::ofstream(word, std::ios::binary) << "edited\nby\thand\n";
        }
    }
    return 0;
}

TEST_F(KslFio, EditingAnArrayRunsTheEditorOnAPrivateFile)
{
    sm_soption(SO_EDITOR, "");
    // Set to 0 first, so that the check after the call shows that the returned code was not stored
    // as the last error.
    sm_fio_error_set(0);
    EXPECT_EQ(sm_fio_editor("lines"), SMFIO_NO_EDITOR);
    EXPECT_EQ(sm_fio_error(), 0); // not stored

    pi_set_io_hook(editing_io);
    sm_i_putfield("lines", 1, "before");
    // A setting with %s gets the file name in its place, and one without it gets the name after a
    // blank at the end. The two other texts are what must stand before and after the name.
    const struct Case {
        const char *setting;
        const char *before_name;
        const char *after_name;
    } cases[] = {{"myedit %s -n", "myedit ", " -n"}, {"vi", "vi ", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        editor_command.clear();
        editor_file_mode = 0;
        sm_soption(SO_EDITOR, c.setting);
        EXPECT_EQ(sm_fio_editor("lines"), 0);
        // The search at position 0 is a test for a prefix. It must hold before the name is cut
        // out: "myedit F -n" loses its first 7 and last 3 characters and leaves F.
        ASSERT_EQ(editor_command.rfind(c.before_name, 0), 0u) << editor_command;
        std::string name = editor_command.substr(std::strlen(c.before_name));
        name.resize(name.size() - std::strlen(c.after_name));
        EXPECT_EQ(editor_command.substr(editor_command.size() - std::strlen(c.after_name)), c.after_name);
#ifndef _WIN32
        EXPECT_EQ(editor_file_mode, 0600u); // private to the user from the start
#endif
        struct stat info;
        EXPECT_NE(stat(name.c_str(), &info), 0) << "the temporary file is removed afterwards";
        EXPECT_EQ(lines(), "edited|by      hand");
    }
    // The hook is global, so it is taken out again to keep later tests from running their commands
    // through it.
    pi_set_io_hook(nullptr);
    sm_soption(SO_EDITOR, "");
}

} // namespace
