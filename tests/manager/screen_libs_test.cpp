// Screen libraries: library numbers, opening and closing by name, ordinary and system libraries
// and the refusal of the other role, read-only fall-backs of older formats, the libraries that
// SMFLIBS names, members to and from files, and the texts of every report, printed or shown in a
// message box.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "manager/display/sm_display.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_driver.h"
#include "tests/foundation/lib6_writer.h"
#include "tests/foundation/library_support.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_cm.h"
#include "vnt/sm_install.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_setup.h"

namespace {

using namespace library_test;
using test_support::read_file;
using test_support::write_file;

// One report reaches the print hook in several pieces, so each call is kept as its text with its
// end-of-line argument, and a test compares the whole list. Tests that provoke more than one
// report clear the list in between, since entries pile up until then.
std::vector<std::pair<std::string, int>> printed;
int record_print(const char *text, int end_of_line) { printed.emplace_back(text, end_of_line); return 0; }

std::vector<std::string> boxes;
// Stands in for the driver's control hook: a message box request has its text copied into boxes,
// and any other request is ignored and answered with 0.
int record_control(int request, long, void *data)
{
    if (request == PI_CTL_MSGBOX)
        boxes.emplace_back(static_cast<PiMessageBoxRecord *>(data)->text);
    return 0;
}

using Pieces = std::vector<std::pair<std::string, int>>;
// The printed form of a refused open: three calls, of which only the last carries 1 and so ends
// the line. It gives no reason, so a missing and a damaged library print the same text; the reason
// appears only in the message box.
Pieces error_pieces(const std::string &name) { return {{"Error: library ", 0}, {name, 0}, {" could not be opened.", 1}}; }
Pieces warning_pieces(const std::string &name) { return {{"Warning: library ", 0}, {name, 0}, {" opened read-only.", 1}}; }

// Message texts for the reports, so that the texts can be told apart.
const std::vector<std::pair<int, const char *>> kTexts = {
    {SM_NOFILE, "not found"},          {SM_REOPEN_AS_SLIB, "%s is ordinary"}, {SM_REOPEN_THE_SLIB, "%s is system"},
    {SM_ERRLIB, "Error with"},         {SM_WARNLIB, "Warning for"},           {SM_LIB_DOWNGRADE, "%s format, 100%%"},
    {SM_OLDER, "older"},               {SM_NEWER, "newer"},                   {SM_UPGRADE, "Upgrade it."},
    {SM_LIB_READONLY, "read-only."},   {SM_LOPEN_ERR, "Lib error"},           {SM_LOPEN_WARN, "Lib warning"},
    {SM_LIB_BADCM, "routine %s failed"}, {SM_MLOPEN_INIT, "no memory library:"}};

// Runs each test with the print hook recording into printed and with known message texts. Reports
// are printed until a test calls show_boxes, after which they arrive in boxes instead.
class ScreenLibs : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        printed.clear();
        boxes.clear();
        // The hook that was in place is kept so that TearDown can put it back; the recorder is
        // global to the process and would otherwise stay on for later tests.
        previous_print = sm_err_print_hook(record_print);
        for (const auto &[number, text] : kTexts)
            sm_msg_set(number, text);
    }
    void TearDown() override
    {
        // Libraries are closed first, while the fixture's base and its files are still there. The
        // display, hooks and message texts are process-wide too, so each is put back whether or
        // not the test changed it.
        sm_l_close_all();
        sm_display_set_active(0);
        pi_set_control_hook(nullptr);
        sm_err_print_hook(previous_print);
        sm_msg_override_clear();
        LibraryTest::TearDown();
    }
    // A format-8 library made by the library writer, holding the members given.
    std::string make_library(const std::string &name, const std::vector<std::pair<std::string, std::string>> &members = {})
    {
        // Built through the writer's own handle, which is closed before the path is returned, so
        // that a test's sm_l_open starts from a finished file that is not already open.
        KLIB *library = create_library(path(name));
        for (const auto &[member, content] : members) {
            EXPECT_EQ(put(library, member, content), 0);
            EXPECT_EQ(kw_lib_release(library, member.c_str()), 0);
        }
        kw_lib_close(library);
        return path(name);
    }
    // Writes a library of kind 0x0603 with a single member "old", which opens with a warning and
    // without write access.
    std::string make_old_library(const std::string &name)
    {
        write_file(path(name), lib6_writer::directory(0x0603, std::vector<lib6_writer::Member>{{"old", "content"}}));
        return path(name);
    }
    // Both steps are needed: the active display sends reports to a message box instead of the
    // print hook, and the control hook catches that box. A test that wants printed reports again
    // has to undo both.
    void show_boxes()
    {
        sm_display_set_active(1);
        pi_set_control_hook(record_control);
    }

    SmErrPrintHook previous_print = nullptr;
};

// Traces one run of numbers: a gets first, b first + 1, then a is closed, c gets first + 2 and the
// reopened a gets first + 3. The number a had before is not handed out again.
TEST_F(ScreenLibs, NumbersAreHandedOutInOrderAndNeverReused)
{
    const std::string a = make_library("a.lib"), b = make_library("b.lib"), c = make_library("c.lib");
    const int first = sm_l_open(a.c_str());
    // Only a positive number is required here; the others are checked relative to it, so the test
    // does not depend on how many numbers were used up earlier in the process.
    ASSERT_GT(first, 0);
    EXPECT_EQ(sm_l_open(b.c_str()), first + 1);
    EXPECT_EQ(sm_l_open(a.c_str()), first); // the same library, opened once
    EXPECT_EQ(sm_l_number_of(b.c_str()), first + 1);
    EXPECT_EQ(sm_l_find_open(a.c_str()), kw_lib_by_number(first));

    EXPECT_EQ(sm_l_close(first), 0);
    // A number whose library is closed answers -2, while looking up the closed library by name
    // answers -1.
    EXPECT_EQ(sm_l_close(first), -2);
    EXPECT_EQ(sm_l_number_of(a.c_str()), -1);
    EXPECT_EQ(sm_l_open(c.c_str()), first + 2);
    EXPECT_EQ(sm_l_open(a.c_str()), first + 3);
    EXPECT_EQ(sm_l_apply_flags(first + 3), 0);
    EXPECT_EQ(sm_l_apply_flags(first), -2);

    EXPECT_EQ(sm_l_close_all(), 0);
    // These are the numbers of b and of the reopened a, both still open when everything was
    // closed.
    EXPECT_EQ(kw_lib_by_number(first + 1), nullptr);
    EXPECT_EQ(kw_lib_by_number(first + 3), nullptr);
    EXPECT_TRUE(printed.empty());
}

TEST_F(ScreenLibs, TheOtherRoleIsRefusedAndTheOpenLibraryStays)
{
    const std::string ordinary = make_library("app.lib"), system = make_library("vntrun4.lib");
    const int number = sm_l_open(ordinary.c_str());
    ASSERT_GT(number, 0);
    EXPECT_EQ(sm_l_open_syslib(ordinary.c_str()), -1);
    EXPECT_EQ(printed, error_pieces(ordinary));
    // The refusal must not disturb the library already open: it keeps its number, and opening it
    // again in its own role returns that same number.
    EXPECT_EQ(sm_l_number_of(ordinary.c_str()), number);
    EXPECT_EQ(sm_l_open(ordinary.c_str()), number);

    const int system_number = sm_l_open_syslib(system.c_str());
    ASSERT_GT(system_number, 0);
    // The value is a set of SM_L_ bits, so the system bit is masked out before it is compared.
    EXPECT_EQ(kw_lib_state(kw_lib_by_number(system_number), 2, 0) & SM_L_SYSTEM, SM_L_SYSTEM);
    EXPECT_EQ(kw_lib_state(kw_lib_by_number(number), 2, 0) & SM_L_SYSTEM, 0);
    EXPECT_EQ(sm_l_open_syslib(system.c_str()), system_number);

    show_boxes();
    EXPECT_EQ(sm_l_open(system.c_str()), -1);
    EXPECT_EQ(sm_l_open_syslib(ordinary.c_str()), -1);
    // Each box starts with the SM_LOPEN_ERR text in parentheses, followed by the role message with
    // the path put in for %s. The message names the role the library already has, not the one
    // asked for.
    EXPECT_EQ(boxes, (std::vector<std::string>{"(Lib error)" + system + " is system",
                                               "(Lib error)" + ordinary + " is ordinary"}));
    EXPECT_EQ(sm_l_open_syslib(system.c_str()), system_number);
    EXPECT_EQ(sm_l_number_of(ordinary.c_str()), number);
}

TEST_F(ScreenLibs, FailedOpensAreReportedOnce)
{
    const std::string missing = path("missing.lib");
    EXPECT_EQ(sm_l_open(missing.c_str()), -1);
    EXPECT_EQ(printed, error_pieces(missing));
    char text[SM_L_TEXT_SIZE];
    // The text is built as SM_ERRLIB, a space, the name, %N and the SM_NOFILE text. The %N shows
    // up as a line break once the text is in a message box, as the expected boxes below have it.
    EXPECT_STREQ(sm_l_error_text("x.lib", text), "Error with x.lib%Nnot found");

    // A file of kind 6 whose directory is damaged is no usable library.
    write_file(path("damaged.lib"), lib6_writer::file_header(0x0603) + lib6_writer::short_record(77, 0, ""));
    // Drops the missing library's report, so that the comparison below sees the damaged one alone.
    // The return value tells the two apart: -1 for missing, -3 for damaged.
    printed.clear();
    EXPECT_EQ(sm_l_open(path("damaged.lib").c_str()), -3);
    EXPECT_EQ(printed, error_pieces(path("damaged.lib")));

    show_boxes();
    EXPECT_EQ(sm_l_open(missing.c_str()), -1);
    EXPECT_EQ(sm_l_open(path("damaged.lib").c_str()), -3);
    // The expected wording is taken from the library code itself for the same error number, so the
    // test does not break when that text is reworded.
    LibError damage{KLIB_ERR_FORMAT, nullptr, 0, 0};
    char damage_text[256];
    kw_lib_error_text(&damage, damage_text);
    EXPECT_EQ(boxes, (std::vector<std::string>{"(Lib error)Error with " + missing + "\nnot found",
                                               "(Lib error)Error with " + path("damaged.lib") + "\n" + damage_text}));
    // Walks the open libraries; a first step that yields one would mean a failed open had left its
    // library registered.
    KLITER *iterator = kw_liter_new();
    const bool anything_open = iterator && kw_liter_next(iterator);
    kw_liter_free(iterator);
    EXPECT_FALSE(anything_open); // a failed open leaves no library behind
}

// A file of another kind (a message file, say) is looked up as a library and not found as
// one: the answer is that of a missing library, with the clearer text kept.
TEST_F(ScreenLibs, AFileOfAnotherKindAnswersAsNotFound)
{
    for (int kind : {KW_KIND_MESSAGES, KW_KIND_SCREEN}) {
        SCOPED_TRACE(kind);
        const std::string other = path("other.lib");
        write_file(other, container(kind, "body"));
        printed.clear();
        EXPECT_EQ(sm_l_open(other.c_str()), -1);
        EXPECT_EQ(printed, error_pieces(other));
        EXPECT_EQ(sm_l_number_of(other.c_str()), -1);
        show_boxes();
        EXPECT_EQ(sm_l_open(other.c_str()), -1);
        ASSERT_EQ(boxes.size(), 1u);
        // Only the part with the name is compared, as the reason that follows it is not fixed by
        // this test.
        EXPECT_NE(boxes[0].find("Error with " + other), std::string::npos) << boxes[0];
        boxes.clear();
        // Switches back to printed reports, because the next kind in the loop starts by expecting
        // one in printed.
        sm_display_set_active(0);
        pi_set_control_hook(nullptr);
    }
}

// A library written by the library writer and then cut short (a copy that stopped, a full
// disk) is refused at open as damaged, by name, and the file is left as it was; the whole file
// opens and reads as before.
TEST_F(ScreenLibs, ALibraryCutShortIsReportedDamagedAtOpen)
{
    const std::string whole = make_library("whole.lib", {{"form1", container(KW_KIND_SCREEN, std::string(3000, 'f'))},
                                                         {"form2", container(KW_KIND_SCREEN, "form")}});
    const std::string bytes = read_file(whole);
    LibError damage{KLIB_ERR_FORMAT, nullptr, 0, 0};
    char damage_text[256];
    kw_lib_error_text(&damage, damage_text);
    // The cuts fall at 600 bytes, 8 bytes past the trailer position and one byte short of the
    // trailer offset, so damage is noticed both early in the file and close to its end.
    for (size_t size : {size_t{600}, static_cast<size_t>(parse_layout(bytes).trailer_position + 8),
                        static_cast<size_t>(parse_layout(bytes).trailer_offset - 1)}) {
        SCOPED_TRACE(size);
        const std::string cut = path("cut.lib");
        write_file(cut, bytes.substr(0, size));
        printed.clear();
        boxes.clear();
        show_boxes();
        EXPECT_EQ(sm_l_open(cut.c_str()), -3);
        EXPECT_EQ(boxes, (std::vector<std::string>{"(Lib error)Error with " + cut + "\n" + damage_text}));
        EXPECT_EQ(sm_l_number_of(cut.c_str()), -1);
        EXPECT_TRUE(read_file(cut) == bytes.substr(0, size)); // nothing written into it
        sm_display_set_active(0);
        pi_set_control_hook(nullptr);
    }
    // Emptied so that the checks at the end speak only of opening the whole file.
    printed.clear();
    boxes.clear();
    const int number = sm_l_open(whole.c_str());
    ASSERT_GT(number, 0);
    EXPECT_EQ(get(kw_lib_by_number(number), "form2"), container(KW_KIND_SCREEN, "form"));
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScreenLibs, AnOlderFormatOpensReadOnlyWithAWarning)
{
    const std::string old = make_old_library("old.lib");
    const int number = sm_l_open(old.c_str());
    ASSERT_GT(number, 0);
    // The open succeeds, so this is a warning and not an error; the flags below match exactly,
    // which also shows that the library is not marked writable.
    EXPECT_EQ(printed, warning_pieces(old));
    KLIB *library = kw_lib_by_number(number);
    EXPECT_EQ(kw_lib_state(library, 2, 0), SM_L_DOWNGRADED | SM_L_OLDER);

    write_file(path("member.txt"), "new content");
    // An older format refuses a new member with -2; an ordinary library opened read-only answers
    // -3 in the member test further down.
    EXPECT_EQ(sm_l_put_member(number, "new", path("member.txt").c_str(), -1), -2);
    EXPECT_EQ(sm_l_close(number), 0);

    show_boxes();
    // The library was closed above, so this is a fresh open and gives its warning again.
    ASSERT_GT(sm_l_open(old.c_str()), 0);
    // SM_OLDER fills the %s of "%s format, 100%%", giving "older format, 100%", then come two
    // spaces and the SM_UPGRADE text.
    EXPECT_EQ(boxes, std::vector<std::string>{"(Lib warning)Warning for " + old + "\nolder format, 100%  Upgrade it."});
}

// Answers 0 to every request, which is enough for the configuration management check to pass.
int accepting_routine(int, CmRequest *) { return 0; }

TEST_F(ScreenLibs, SetupOpensTheLibrariesOfSmflibs)
{
    sm_l_install(); // what the runtime's start-up does before it reads the setup
    const std::string a = make_library("a.lib"), b = make_library("b.lib");
    // Mixes both separators, a bar with spaces around it and a bare semicolon, with the missing
    // library in the middle to show that the ones after it are still opened.
    const std::string source = "SMFLIBS = " + a + " | " + path("missing.lib") + ";" + b + "\n";
    const std::string bytes = test_support::compiled_setup(source);

    sm_load_setup_image(bytes.data(), bytes.size()); // no default setup file here: that is no matter
    ASSERT_NE(sm_file_var_value(SI_FLIBS), nullptr);
    EXPECT_EQ(sm_setup_apply(), -3); // the missing library's -1, kept as -1 - 2
    EXPECT_GT(sm_l_number_of(a.c_str()), 0);
    // The failed open in between used up no number, so b directly follows a.
    EXPECT_EQ(sm_l_number_of(b.c_str()), sm_l_number_of(a.c_str()) + 1);
    EXPECT_EQ(printed, error_pieces(path("missing.lib")));
    sm_setup_reset();
}

TEST_F(ScreenLibs, MembersGoToTemporaryFilesAndFilesBecomeMembers)
{
    const std::string screens = make_library("screens.lib", {{"logo", container(KW_KIND_SCREEN, "form")}});
    const std::string pictures = make_library("pictures.lib", {{"logo", "picture bytes"}});
    ASSERT_GT(sm_l_open(screens.c_str()), 0);
    ASSERT_GT(sm_l_open(pictures.c_str()), 0);

    // A picture is no container file: the screen of that name in the first library is passed by.
    char *name = sm_l_tmpfile_of_member("logo");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(read_file(name), "picture bytes");
    // The caller owns both the temporary file and the name string; the file is removed first
    // because that still needs the name.
    sm_file_remove(name);
    sm_ffree(name);
    name = sm_l_member_to_tmpfile("logo", KW_KIND_SCREEN);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(read_file(name), container(KW_KIND_SCREEN, "form"));
    sm_file_remove(name);
    sm_ffree(name);
    EXPECT_EQ(sm_l_member_to_tmpfile("nothing", -1), nullptr);

    // Storing: read-only libraries refuse, a writable one takes the file and releases it.
    write_file(path("note.txt"), "a note");
    const int read_only = sm_l_number_of(screens.c_str());
    // The answers tell the causes apart: -3 for a read-only library, -4 for a number with no open
    // library and, below, -1 for a source file that cannot be found.
    EXPECT_EQ(sm_l_put_member(read_only, "note", path("note.txt").c_str(), -1), -3);
    EXPECT_EQ(sm_l_put_member(-1, "note", path("note.txt").c_str(), -1), -4);
    EXPECT_EQ(sm_l_put_member(9999, "note", path("note.txt").c_str(), -1), -4);
    KLIB *writable = open_library(path("work.lib"), KF_WRITE | KF_CREATE);
    ASSERT_NE(writable, nullptr);
    const int number = kw_lib_number(writable);
    EXPECT_EQ(sm_l_put_member(number, "note", path("missing.txt").c_str(), -1), -1);
    EXPECT_EQ(sm_l_put_member(number, "note", path("note.txt").c_str(), -1), 0);
    EXPECT_EQ(get(writable, "note"), "a note");
    // An empty reserved name shows that storing left no reservation on the member.
    EXPECT_EQ(kw_lib_find(writable, "note")->reserved.name[0], '\0');
    EXPECT_TRUE(printed.empty());
}

TEST_F(ScreenLibs, MemoryLibrariesAndTheConfigurationManagementCheck)
{
    const std::string image = lib6_writer::indexed(0x0601, {{"member", "in memory"}});
    const int number = sm_l_open_memlib(image.data(), static_cast<long>(image.size()), 1);
    ASSERT_GT(number, 0);
    KLIB *library = kw_lib_by_number(number);
    EXPECT_EQ(kw_lib_state(library, 2, 0), SM_L_SYSTEM);
    EXPECT_EQ(get(library, "member"), "in memory");
    EXPECT_EQ(sm_l_open_memlib("no library", 10, 0), -1);
    ASSERT_EQ(printed.size(), 1u);
    // Only the start is compared: the SM_MLOPEN_INIT text and a space.
    EXPECT_EQ(printed[0].first.rfind("no memory library: ", 0), 0u) << printed[0].first;

    // A writable library under configuration management whose routine cannot be attached
    // becomes read-only.
    KLIB *managed = open_library(path("managed.lib"), KF_WRITE | KF_CREATE);
    ASSERT_NE(managed, nullptr);
    ASSERT_EQ(kw_lib_set_cm(managed, "vcs -b"), 0);
    sm_l_sync_flags(managed);
    EXPECT_EQ(kw_lib_state(managed, 2, 0), SM_L_WRITABLE | SM_L_MANAGED);
    printed.clear();
    sm_l_check_all();
    EXPECT_EQ(printed, (Pieces{{"Warning: library ", 0}, {path("managed.lib"), 0},
                               {" opened read-only due to CM failure.", 1}}));
    // The failed check takes away the writable flag but leaves the managed one; the library's own
    // capability bit must go as well, or writes would still get through below the flags.
    EXPECT_EQ(kw_lib_state(managed, 2, 0), SM_L_MANAGED);
    EXPECT_EQ(kw_lib_state(managed, 0, 0) & KLIB_CAP_WRITABLE, 0);

    // With its routine installed in list 26 the check passes and the library stays writable.
    kw_lib_close(managed);
    // Opened anew because the failed check left the earlier handle read-only.
    managed = open_library(path("managed.lib"), KF_WRITE);
    ASSERT_NE(managed, nullptr);
    FuncEntry routine = {"vcs", SM_FUNC(accepting_routine), 0, 0, 0, 0};
    int one = 1;
    sm_install(SM_LIST_SOURCE_CONTROL, &routine, &one);
    printed.clear();
    sm_l_check(managed);
    EXPECT_TRUE(printed.empty());
    EXPECT_NE(kw_lib_state(managed, 0, 0) & KLIB_CAP_WRITABLE, 0);

    // A recorded error is reported by the check instead.
    kw_lib_set_error(managed, KLIB_ERR_NOENTRY);
    printed.clear();
    show_boxes();
    sm_l_check(managed);
    LibError noentry{KLIB_ERR_NOENTRY, nullptr, 0, 0};
    char text[256];
    kw_lib_error_text(&noentry, text);
    EXPECT_EQ(boxes, std::vector<std::string>{"(Lib error)Error with " + path("managed.lib") + "\n" + text});
    // Reporting clears the recorded error, so asking for a report again finds nothing and returns
    // 0.
    EXPECT_EQ(kw_lib_error(managed, nullptr), 0);
    EXPECT_EQ(sm_l_report_error(managed), 0);
}

} // namespace
