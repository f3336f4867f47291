// Configuration management of libraries and members: a test source-control routine installed in
// function list 26 keeps members as text; small conversion programs of the test, placed first on
// PATH, turn members into text and back. Check-out, check-in, cancel and fetch go through both;
// failures of either leave the library and its members as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "tests/foundation/library_support.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_cm.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_install.h"

namespace {

using namespace library_test;
using test_support::read_file;
using test_support::write_file;

// The test's source-control system: members as text, each free or held by a user.
struct ScmEntry {
    // Normally the text form made by the conversion programs; the "-b" case stores the raw
    // container bytes here instead.
    std::string text;
    // Empty means free. A status request compares it with Scm::user to tell the user's own hold
    // from somebody else's.
    std::string holder;
};
struct Scm {
    std::map<std::string, ScmEntry> members;
    // Change it together with kw_lib_set_user; otherwise the routine and the library disagree
    // about who holds a member.
    std::string user = "tester"; // the user the routine serves
    std::vector<int> requests;
    // A request to fail (0: none), with its result, message and flags.
    int fail_request = 0;
    // Zero makes the chosen request succeed without doing its work, which is how a message on
    // success is tested.
    int fail_result = -1;
    std::string fail_message;
    int fail_flags = 0;
    // A status answer given instead of the real one.
    bool status_forced = false;
    // Returned as it stands, so a case can also give a value the routine itself never answers,
    // such as 7.
    int status_result = 0;
    std::string status_answer;
    bool refuse_attach = false;
    std::string attach_message;
    // Overwritten at each call, so it shows the options of the latest request only.
    std::string options;
    // One pair per completed check-in, in order of arrival: the batch value and the position
    // within the batch.
    std::vector<std::pair<long, long>> checkin_batches;
    std::string put_text;
};

// The installed routine is a plain function without a context argument, so it and the tests meet
// in this one object. It outlives a single test and has to be reset by assigning Scm{}.
Scm &scm()
{
    static Scm state;
    return state;
}

void copy_text(char *buffer, size_t size, const std::string &text)
{
    // Cuts the text to size - 1 characters and always ends it with a zero, so a long message
    // cannot run past the block's buffer.
    std::snprintf(buffer, size, "%s", text.c_str());
}

// Answers one request against the state in scm(). The meaning of argument1 depends on the request:
// a file to fill for check-out and fetch, a file to read for check-in, the text itself for
// put-text, and an output buffer for get-text.
int scm_routine(int request, CmRequest *block)
{
    Scm &s = scm();
    s.requests.push_back(request);
    // A null pointer is turned into an empty string first, because std::string cannot be assigned
    // from null.
    s.options = block->options ? block->options : "";
    // Tested before the switch, so a request made to fail changes neither text nor holder. The
    // comparison of the state before and after a failure depends on that.
    if (request == s.fail_request) {
        copy_text(block->message, CM_MESSAGE_SIZE, s.fail_message);
        *block->flags = s.fail_flags;
        return s.fail_result;
    }
    const std::string member = block->member ? block->member : "";
    switch (request) {
    case CM_REQ_ATTACH:
        // The message is filled in whether or not the attach is refused; only the result tells the
        // two apart.
        copy_text(block->message, CM_MESSAGE_SIZE, s.attach_message);
        return s.refuse_attach ? 1 : 0;
    case CM_REQ_STATUS: {
        // Comes before the lookup, so a forced answer hides the true state of the member.
        if (s.status_forced) {
            copy_text(block->argument3, CM_STATUS_SIZE, s.status_answer);
            return s.status_result;
        }
        auto found = s.members.find(member);
        // An unknown member gets -2, apart from the -1 for one held by another user. Reserving
        // such a member then succeeds with 1 and makes it new.
        if (found == s.members.end())
            return -2;
        if (found->second.holder.empty())
            return 0;
        // Three fields parted by tabs: a revision, the holder and the time as YYYYMMDD HHMMSS.
        // This one reads 2 January 2024, 03:04:05, the moment the check-out test builds with
        // mktime.
        copy_text(block->argument3, CM_STATUS_SIZE, "1.2\t" + found->second.holder + "\t20240102 030405");
        // 1 means held by the user being served, -1 held by someone else; 0 above means free.
        return found->second.holder == s.user ? 1 : -1;
    }
    case CM_REQ_PREPARE_CHECKOUT:
    case CM_REQ_PREPARE_CHECKIN:
        return 0;
    case CM_REQ_CHECKOUT: {
        auto found = s.members.find(member);
        // Refuses a member that is unknown or already held, even by the same user, so a second
        // check-out without a check-in or cancel between them fails.
        if (found == s.members.end() || !found->second.holder.empty())
            return -1;
        write_file(block->argument1, found->second.text);
        found->second.holder = s.user;
        return 0;
    }
    case CM_REQ_CHECKIN:
        // Replaces the whole entry, which frees the member in the same step, and creates it when
        // the name is new, as for "fresh".
        s.members[member] = {read_file(block->argument1), ""};
        s.checkin_batches.emplace_back(block->batch_value, block->batch_position);
        return 0;
    case CM_REQ_CANCEL:
        // Only the hold is dropped. The text was never touched by the check-out, so a later fetch
        // gives the earlier content.
        s.members[member].holder.clear();
        return 0;
    case CM_REQ_FETCH:
        // Unlike a check-out, this leaves the holder as it is.
        write_file(block->argument1, s.members[member].text);
        return 0;
    case CM_REQ_PUT_TEXT:
        s.put_text = block->argument1;
        return 0;
    case CM_REQ_GET_TEXT:
        copy_text(block->argument1, CM_TEXT_SIZE, "from the routine");
        return 0;
    default:
        return -1;
    }
}

// The conversion programs: the text form is base64 of the binary form, with a name line for
// screens. Every program logs its arguments one per line, and fails while CM_TOOL_FAIL is set.
const char *const kToolPrologue = "#!/bin/sh\n"
                                  "printf '%s\\n' \"$(basename \"$0\")\" \"$@\" >> \"$CM_TOOL_LOG\"\n"
                                  "[ -n \"$CM_TOOL_FAIL\" ] && exit 3\n";
// Name and shell body of each program. f2asc -af writes a name line from the input's base name
// without extension, so /tmp/a.bin gives "S:  a   # screen", then the base64 lines. Its -bf has no
// output argument: it writes to the file the name line gives, so that line must hold the wanted
// path before the call. bin2hex takes the text file first in both directions. ksl2bin puts its
// result beside the input, with the extension .asc or .ksl. Any other option exits with 2.
const std::map<std::string, std::string> kTools = {
    {"f2asc", "case \"$1\" in\n"
              "-af) base=$(basename \"$3\"); { printf 'S:  %s   # screen\\n' \"${base%.*}\"; base64 \"$3\"; } > \"$2\" ;;\n"
              "-bf) out=$(sed -n '1{s/^S:[[:space:]]*//;s/[[:space:]]*# screen$//;p;}' \"$2\")\n"
              "     tail -n +2 \"$2\" | base64 -d > \"$out\" ;;\n"
              "*) exit 2 ;;\n"
              "esac\n"},
    {"bin2hex", "case \"$1\" in\n"
                "-cf) base64 \"$3\" > \"$2\" ;;\n"
                "-xf) base64 -d \"$2\" > \"$3\" ;;\n"
                "*) exit 2 ;;\n"
                "esac\n"},
    {"ksl2bin", "case \"$1\" in\n"
                "-afp) base64 \"$3\" > \"${3%.*}.asc\" ;;\n"
                "-bfp) base64 -d \"$3\" > \"${3%.*}.ksl\" ;;\n"
                "*) exit 2 ;;\n"
                "esac\n"},
};

// Gathers what the print hook receives. It lives as long as the process, so SetUp clears it, as do
// tests that check several cases.
std::string &printed()
{
    static std::string text;
    return text;
}
int capture_print(const char *text, int end_of_line)
{
    printed() += text;
    if (end_of_line)
        printed() += '\n';
    return 0;
}

// The length 12 covers ten characters of text and two control bytes. The three contents differ so
// that a test can tell whose copy it got: kV1 starts in the library, kV2 in the routine, and kV3
// is the user's edit.
const std::string kV1 = container(KW_KIND_SCREEN, std::string("version 1\n\x01\x02", 12));
const std::string kV2 = container(KW_KIND_SCREEN, "version 2 from the routine\n");
const std::string kV3 = container(KW_KIND_SCREEN, "version 3, edited\n");

// Gives each test fresh routine state, its own programs and work directory, and a changed
// environment that TearDown puts back. Tests build their library with managed() and finish by
// checking that work_files() is empty.
class CmTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The state is shared by all tests of the process, so holders and forced failures of an
        // earlier test would carry over without this.
        scm() = Scm{};
        printed().clear();
        tools = dir.file("tools");
        tmp = dir.file("tmp");
        std::filesystem::create_directory(tools);
        std::filesystem::create_directory(tmp);
        for (const auto &[name, body] : kTools) {
            write_file(tools + "/" + name, std::string(kToolPrologue) + body);
            // The programs are started as files found on PATH, which needs the execute permission.
            chmod((tools + "/" + name).c_str(), 0755);
        }
        // Saved as copies before the first setenv, since that may invalidate the pointers getenv
        // returned. An unset variable is kept as nullopt, apart from one set to an empty string.
        for (const char *name : {"PATH", "TMP", "CM_TOOL_LOG", "CM_TOOL_FAIL"}) {
            const char *value = std::getenv(name);
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        base_path = saved["PATH"].value_or("/usr/bin:/bin");
        // The test's programs come first so that they win over installed ones of the same name.
        // The old path must follow, because the scripts themselves call basename, base64, sed and
        // tail.
        setenv("PATH", (tools + ":" + base_path).c_str(), 1);
        setenv("TMP", tmp.c_str(), 1);
        setenv("CM_TOOL_LOG", dir.file("tools.log").c_str(), 1);
        // A value inherited from the caller's environment would make the programs fail in every
        // test.
        unsetenv("CM_TOOL_FAIL");
        install_routine("scm");
        previous_print = sm_err_print_hook(capture_print);
    }
    void TearDown() override
    {
        sm_err_print_hook(previous_print);
        // Variables that were unset before are removed again rather than set to an empty string.
        for (const auto &[name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        sm_install_forget_all();
        LibraryTest::TearDown();
    }

    static void install_routine(const char *name)
    {
        // The name is the word a library's command must begin with to reach the routine: "scm"
        // finds it, "missing" does not.
        FuncEntry entry{name, SM_FUNC(scm_routine), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_LIST_SOURCE_CONTROL, &entry, &count);
    }

    // The text the conversion programs make of a member, through the system's own conversion.
    std::string text_of(const std::string &member, int kind, const std::string &bytes)
    {
        // In and out: it first names the binary file, and after the conversion the text file made
        // from it. The buffer therefore has the full path size, and both the read and the removal
        // below use the new name.
        char file[CM_PATH_SIZE];
        EXPECT_NE(kw_bin_tmp_name(file, sizeof file, kind), nullptr);
        write_file(file, bytes);
        EXPECT_EQ(sm_cm_to_ascii(member.c_str(), file, sizeof file, kind), 0);
        std::string text = read_file(file);
        // Left in place, this file would make the later checks for an empty work directory fail.
        std::remove(file);
        return text;
    }

    // A library with the screen "main" (v1 here, v2 in the routine) and the plain member "data",
    // under the routine's management; private copies unless plain is asked for.
    KLIB *managed(bool private_copies, const std::string &command = "scm")
    {
        KLIB *library = create_library(path());
        // The callers assert on the null pointer, which ends their test before the library is
        // used.
        if (!library)
            return nullptr;
        EXPECT_EQ(put(library, "main", kV1), 0);
        EXPECT_EQ(put(library, "data", "plain bytes"), 0);
        // Both members are released before the command is set below, so these releases do not
        // reach the routine and leave no batch pair or holder behind.
        EXPECT_EQ(kw_lib_release(library, "main"), 0);
        EXPECT_EQ(kw_lib_release(library, "data"), 0);
        if (!private_copies)
            kw_lib_state(library, 4, 0x04); // a downgraded library keeps no private copies
        // "main" differs from the library's copy so that a transfer can be seen, while "data" is
        // the same on both sides. The fresh entries also clear a holder left by an earlier case of
        // the same test.
        scm().members["main"] = {text_of("main", KW_KIND_SCREEN, kV2), ""};
        scm().members["data"] = {text_of("data", LM_KIND_OTHER, "plain bytes"), ""};
        // Expected to succeed even for a command whose routine is not installed or refuses to
        // attach; those cases show their error at the first reservation.
        EXPECT_EQ(kw_lib_set_cm(library, command.c_str()), 0);
        EXPECT_EQ(static_cast<bool>(library->flags & KLIB_PRIVATE_COPIES), private_copies);
        return library;
    }

    // Names of the files left in the work directory. The programs and their log lie outside it, so
    // after a finished operation the list should be empty.
    std::vector<std::string> work_files() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(tmp))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string tools, tmp, base_path;
    // Holds the values from before SetUp; base_path above is the PATH without the test's programs,
    // for steps that must do without them.
    std::map<std::string, std::optional<std::string>> saved;
    SmErrPrintHook previous_print = nullptr;
};

// Follows one library without private copies through fetch, check-out, edit, check-in and cancel,
// checking the library's view and the routine's after each step. The member states seen here are 1
// for free and 2 for held by the user; 3, for held by another, appears in the next test.
TEST_F(CmTest, CheckOutCheckInAndCancelGoThroughTheRoutine)
{
    KLIB *library = managed(false);
    ASSERT_NE(library, nullptr);
    const int number = kw_lib_number(library);
    ASSERT_EQ(kw_lib_cm_get_all(library), 0); // free members take the routine's version
    EXPECT_EQ(get(library, "main"), kV2);
    EXPECT_EQ(kw_lib_member_state(library, "main"), 1);

    ASSERT_EQ(kw_lib_reserve(library, "main", 0), 0);
    EXPECT_EQ(scm().members["main"].holder, "tester");
    EXPECT_EQ(kw_lib_member_state(library, "main"), 2);
    struct tm stamped {};
    // tm_year counts from 1900, so 124 is 2024. The month stays 0, January, from the
    // initialisation, and tm_isdst of -1 lets mktime decide on summer time, so the expected stamp
    // is right in any time zone.
    stamped.tm_year = 124;
    stamped.tm_mday = 2;
    stamped.tm_hour = 3;
    stamped.tm_min = 4;
    stamped.tm_sec = 5;
    stamped.tm_isdst = -1;
    EXPECT_STREQ(kw_lib_find(library, "main")->reserved.name, "tester"); // the routine's holder and time
    EXPECT_EQ(kw_lib_find(library, "main")->reserved.time, static_cast<long>(std::mktime(&stamped)));
    EXPECT_EQ(kw_lib_reserved_count(library, 1), 1);

    ASSERT_EQ(put(library, "main", kV3), 0); // the holder edits the member
    ASSERT_EQ(kw_lib_release(library, "main"), 0);
    // The base64 text is the same for the same bytes and name, so converting kV3 anew gives
    // exactly what the check-in should have stored.
    EXPECT_EQ(scm().members["main"].text, text_of("main", KW_KIND_SCREEN, kV3));
    EXPECT_EQ(scm().members["main"].holder, "");
    EXPECT_EQ(kw_lib_member_state(library, "main"), 1);
    EXPECT_EQ(kw_lib_reserved_count(library, 0), 0);

    ASSERT_EQ(kw_lib_reserve(library, "data", 0), 0); // a plain member travels as hex text
    // This edit must not survive: the cancel below fetches the routine's text and overwrites it.
    ASSERT_EQ(put(library, "data", "scribbled"), 0);
    ASSERT_EQ(kw_lib_cancel(library, "data"), 0); // the routine's version comes back
    EXPECT_EQ(get(library, "data"), "plain bytes");
    EXPECT_EQ(kw_lib_member_state(library, "data"), 1);
    EXPECT_STREQ(kw_lib_find(library, "data")->reserved.name, "");

    // A member the routine does not know is new and judged by its own stamp until released.
    ASSERT_EQ(kw_lib_reserve(library, "fresh", 0), 1);
    ASSERT_EQ(put(library, "fresh", "new member"), 0);
    EXPECT_EQ(kw_lib_member_is_new(library, kw_lib_find(library, "fresh")), 1);
    ASSERT_EQ(kw_lib_release(library, "fresh"), 0);
    EXPECT_EQ(scm().members["fresh"].text, text_of("fresh", LM_KIND_OTHER, "new member"));
    EXPECT_EQ(kw_lib_member_is_new(library, kw_lib_find(library, "fresh")), 0);

    // Texts to and from the routine.
    EXPECT_EQ(sm_cm_req9(number, "main", "hello"), 0);
    EXPECT_EQ(scm().put_text, "hello");
    EXPECT_STREQ(sm_cm_req10(number, "main"), "from the routine");
    EXPECT_TRUE(work_files().empty());
    EXPECT_EQ(take_error(library), 0);
    kw_lib_close(library);
}

// With private copies a check-out adds a second entry beside the original. The holder sees the
// copy, others the original, until a release makes the copy the member or a cancel drops it.
TEST_F(CmTest, PrivateCopiesBelongToTheUserWhoCheckedOut)
{
    KLIB *library = managed(true);
    ASSERT_NE(library, nullptr);
    const int number = kw_lib_number(library);
    ASSERT_EQ(kw_lib_reserve(library, "main", 0), 0);
    EXPECT_EQ(get(library, "main"), kV2); // tester sees the checked-out copy
    EXPECT_EQ(kw_lib_member_marked(number, "main"), 1);
    // Three entries: "data", the original "main" and the checked-out copy of it.
    EXPECT_EQ(library->members->size, 3u);

    kw_lib_set_user(library, "bob");
    // The library's user and the routine's change together, so the status answer turns from 1 to
    // -1 and the member's state becomes 3.
    scm().user = "bob";
    EXPECT_EQ(get(library, "main"), kV1); // everybody else the original
    EXPECT_EQ(kw_lib_member_marked(number, "main"), 0);
    EXPECT_EQ(kw_lib_member_state(library, "main"), 3);
    EXPECT_EQ(kw_lib_reserve(library, "main", 1), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_RESERVED);
    kw_lib_set_user(library, "tester");
    scm().user = "tester";

    // The pair survives a reload of the directory.
    kw_lib_close(library);
    library = open_library(path());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(get(library, "main"), kV2);
    // Each name is listed once, although "main" still has two entries in the directory.
    EXPECT_EQ(member_names(library), (std::vector<std::string>{"data", "main"}));

    ASSERT_EQ(put(library, "main", kV3), 0);
    ASSERT_EQ(kw_lib_release(library, "main"), 0); // the copy becomes the member
    EXPECT_EQ(library->members->size, 2u);
    LibMember *main = kw_lib_find(library, "main");
    ASSERT_NE(main, nullptr);
    // No mark may remain, or the member would still be treated as one half of a pair.
    EXPECT_EQ(main->flags & LM_MARKS, 0);
    for (const char *user : {"tester", "bob"}) {
        kw_lib_set_user(library, user);
        EXPECT_EQ(get(library, "main"), kV3) << user;
    }
    kw_lib_set_user(library, "tester");

    // A cancel drops the copy and gives the original back.
    ASSERT_EQ(kw_lib_reserve(library, "main", 0), 0);
    ASSERT_EQ(put(library, "main", kV1), 0);
    ASSERT_EQ(kw_lib_cancel(library, "main"), 0);
    EXPECT_EQ(library->members->size, 2u);
    // Neither the edit to kV1 nor the copy is left; the content is the one released before this
    // check-out.
    EXPECT_EQ(get(library, "main"), kV3);
    EXPECT_EQ(kw_lib_find(library, "main")->flags & LM_MARKS, 0);
    EXPECT_EQ(kw_lib_member_state(library, "main"), 1);
    EXPECT_TRUE(work_files().empty());
    kw_lib_close(library);
}

// What the library and the routine hold of "main", to compare before and after a failure.
struct Snapshot {
    std::string content;
    // Only the LM_MARKS bits of the flags, or -1 when the member is not found, so a lost member
    // differs from an unmarked one.
    int marks;
    std::string stamp;
    // Number of directory entries, which shows a private copy left behind by a failed check-out.
    size_t members;
    std::string scm_text;
    std::string scm_holder;
    // The defaulted operator compares all the fields, so one added later is checked without
    // further work.
    bool operator==(const Snapshot &) const = default;
};

// Each case breaks one step, expects -1 with a certain error code, and compares snapshots from
// before and after. A failed release must leave the member held with its edit; a failed
// reservation must leave it free with its old content.
TEST_F(CmTest, FailuresOfTheRoutineOrAProgramLeaveEverythingAsItWas)
{
    enum Operation { Reserve, Release };
    struct Case {
        const char *name;
        Operation operation;
        // A plain function pointer, so the lambdas cannot capture; they reach the routine through
        // scm() and the programs through the environment.
        void (*arrange)(CmTest &);
        int error;
    };
    const Case cases[] = {
        {"check-out refused", Reserve, [](CmTest &) { scm().fail_request = CM_REQ_CHECKOUT; }, KLIB_ERR_BADCM},
        {"check-out refused with a message", Reserve,
         [](CmTest &) {
             // The preparing request fails here, before any text is handed out. Its message must
             // reach the print hook, which is checked after the loops.
             scm().fail_request = CM_REQ_PREPARE_CHECKOUT;
             scm().fail_result = 5;
             scm().fail_message = "locked by the administrator";
         },
         KLIB_ERR_CANCEL},
        {"program exits non-zero", Reserve, [](CmTest &) { setenv("CM_TOOL_FAIL", "1", 1); }, KLIB_ERR_BADCM},
        {"program missing", Reserve, [](CmTest &) { setenv("PATH", "/nonexistent", 1); }, KLIB_ERR_BADCM},
        {"status without a time", Reserve,
         [](CmTest &) {
             scm().status_forced = true;
             scm().status_result = 1;
             scm().status_answer = "1.2\ttester";
         },
         KLIB_ERR_CANCEL},
        {"status with a bad time", Reserve,
         [](CmTest &) {
             scm().status_forced = true;
             scm().status_result = 1;
             // Month 13, day 45 and hour 99 have the right number of digits but name no real time,
             // so checking the shape alone would let them pass.
             scm().status_answer = "1.2\ttester\t20241345 990000";
         },
         KLIB_ERR_CANCEL},
        {"status out of range", Reserve,
         [](CmTest &) {
             scm().status_forced = true;
             scm().status_result = 7;
         },
         KLIB_ERR_CANCEL},
        {"check-in refused", Release, [](CmTest &) { scm().fail_request = CM_REQ_CHECKIN; }, KLIB_ERR_BADCM},
        {"check-in program fails", Release, [](CmTest &) { setenv("CM_TOOL_FAIL", "1", 1); }, KLIB_ERR_BADCM},
    };
    // Each case runs in both modes, because undoing a check-out with private copies must also
    // remove the added entry.
    for (bool private_copies : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (private_copies ? ", private copies" : ", plain"));
            // All cases use the same path, so the old library file goes before managed() creates
            // the next one.
            std::filesystem::remove(path());
            scm() = Scm{};
            KLIB *library = managed(private_copies);
            ASSERT_NE(library, nullptr);
            // A release needs a held member, and the edit to kV3 makes any loss of the user's work
            // show in the snapshot.
            if (c.operation == Release) {
                ASSERT_EQ(kw_lib_reserve(library, "main", 0), 0);
                ASSERT_EQ(put(library, "main", kV3), 0);
            }
            auto snapshot = [&] {
                LibMember *member = kw_lib_find(library, "main");
                return Snapshot{get(library, "main"), member ? member->flags & LM_MARKS : -1,
                                member ? member->reserved.name : "", library->members->size,
                                scm().members["main"].text, scm().members["main"].holder};
            };
            // Taken before the fault is arranged, so that the preparation above runs undisturbed.
            const Snapshot before = snapshot();
            c.arrange(*this);
            EXPECT_EQ(c.operation == Reserve ? kw_lib_reserve(library, "main", 0) : kw_lib_release(library, "main"), -1);
            EXPECT_EQ(take_error(library), c.error);
            // The fault is taken back here because managed() needs working programs for the next
            // case.
            setenv("PATH", (tools + ":" + base_path).c_str(), 1);
            unsetenv("CM_TOOL_FAIL");
            scm().fail_request = 0;
            scm().status_forced = false;
            EXPECT_TRUE(snapshot() == before);
            EXPECT_TRUE(work_files().empty());
            kw_lib_close(library);
        }
    }
    EXPECT_NE(printed().find("locked by the administrator"), std::string::npos);
}

TEST_F(CmTest, ShellMetacharactersInNamesChangeNothingThatRuns)
{
    // The work directory's own name carries blanks and shell characters, so file names passed to
    // the programs are tried as well as member names. TMP is set before the library is created.
    tmp = dir.file("t;$(touch pwned) `touch pwned2` & x");
    std::filesystem::create_directory(tmp);
    setenv("TMP", tmp.c_str(), 1);
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    const std::vector<std::string> names = {"a;rm -rf x", "$(touch pwned)"};
    for (const std::string &name : names) {
        ASSERT_EQ(put(library, name, kV1), 0);
        ASSERT_EQ(kw_lib_release(library, name.c_str()), 0);
        scm().members[name] = {text_of(name, KW_KIND_SCREEN, kV2), ""};
        // Four characters for "S:" and two blanks, then the name, which must arrive unchanged,
        // blanks included.
        EXPECT_EQ(scm().members[name].text.substr(0, name.size() + 4), "S:  " + name);
    }
    ASSERT_EQ(kw_lib_set_cm(library, "scm"), 0);
    std::map<std::string, std::string> expected;
    for (const std::string &name : names)
        expected[name] = text_of(name, KW_KIND_SCREEN, kV3);
    // The expected texts are made before this point, so the runs they needed do not count in the
    // log read below.
    std::filesystem::remove(dir.file("tools.log"));
    for (const std::string &name : names) {
        ASSERT_EQ(kw_lib_reserve(library, name.c_str(), 0), 0) << name;
        EXPECT_EQ(get(library, name), kV2);
        ASSERT_EQ(put(library, name, kV3), 0);
        ASSERT_EQ(kw_lib_release(library, name.c_str()), 0) << name;
        EXPECT_EQ(scm().members[name].text, expected[name]);
    }
    // Each program received exactly its option and whole file names from the work directory.
    std::string log = read_file(dir.file("tools.log"));
    size_t start = 0;
    int runs = 0;
    // The log has one line for the program name and one per argument. A name split at a blank
    // would give a line that is neither an option nor starts with the work directory, and the
    // prefix check would catch it.
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line == "f2asc") {
            runs++;
            continue;
        }
        if (line == "-af" || line == "-bf")
            continue;
        EXPECT_EQ(line.rfind(tmp + "/Vtl", 0), 0u) << line;
    }
    // Two names, each with one conversion to binary at check-out and one to text at check-in.
    EXPECT_EQ(runs, 4);
    // A relative name given to touch lands in the directory the command runs in, so the current
    // directory is looked at along with the test's own.
    for (const std::string &where : {dir.path(), tmp, std::filesystem::current_path().string()}) {
        EXPECT_FALSE(std::filesystem::exists(where + "/pwned")) << where;
        EXPECT_FALSE(std::filesystem::exists(where + "/pwned2")) << where;
    }
    EXPECT_TRUE(work_files().empty());
    kw_lib_close(library);
}

TEST_F(CmTest, TheCommandNamesTheRoutineAndItsOptions)
{
    struct Case {
        const char *command;
        bool attach_refused;
        const char *attach_message;
        int reserve;     // answer of the first reservation
        int error;
        const char *options;
    };
    // Options begin after "--": blanks before them and at the end are dropped while those inside
    // stay, so "scm  --  -x  rest " gives "-x  rest". Without "--" the word "-x" is not accepted.
    const Case cases[] = {
        {"scm  --  -x  rest ", false, "", 0, 0, "-x  rest"},
        {"scm -x", false, "", -1, KLIB_ERR_BADCM, ""},
        {"missing", false, "", -1, KLIB_ERR_BADCM, ""},
        {"scm", true, "", -1, KLIB_ERR_BADCM, ""},
        {"scm", true, "not for this library", -1, KLIB_ERR_BADCM, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::remove(path());
        printed().clear();
        scm().refuse_attach = c.attach_refused;
        scm().attach_message = c.attach_message;
        KLIB *library = managed(false, c.command);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(kw_lib_reserve(library, "main", 0), c.reserve);
        EXPECT_EQ(take_error(library), c.error);
        // Checked only on success, since a command that never reaches the routine leaves the
        // options of an earlier case in place.
        if (c.reserve == 0) {
            EXPECT_EQ(scm().options, c.options);
        }
        if (*c.attach_message)
            EXPECT_NE(printed().find(c.attach_message), std::string::npos);
        else
            EXPECT_EQ(printed(), "");
        kw_lib_close(library);
    }
    // The last case leaves the routine refusing to attach, which would make the reservation below
    // fail.
    scm() = Scm{};

    // "-b": members travel in binary form, and no program runs.
    std::filesystem::remove(path());
    KLIB *library = managed(false, "scm -b");
    ASSERT_NE(library, nullptr);
    // Only now, because managed() itself still needs the programs to prepare the routine's texts.
    // From here on a conversion would not find them.
    setenv("PATH", base_path.c_str(), 1);
    // Replaces the base64 text by the raw container, the form in which members travel under "-b".
    scm().members["main"].text = kV2;
    ASSERT_EQ(kw_lib_reserve(library, "main", 0), 0);
    EXPECT_EQ(get(library, "main"), kV2);
    EXPECT_TRUE(library->flags & KLIB_CM_BINARY);

    // A successful request whose flags ask for it still shows the routine's message.
    scm().fail_request = CM_REQ_PREPARE_CHECKIN;
    scm().fail_result = 0;
    scm().fail_message = "checked in as 1.3";
    scm().fail_flags = 0x40;
    ASSERT_EQ(kw_lib_release(library, "main"), 0);
    EXPECT_NE(printed().find("checked in as 1.3"), std::string::npos);
    // The member was not edited, and the check-in itself really took place: only the preparing
    // request was answered early.
    EXPECT_EQ(scm().members["main"].text, kV2);
    kw_lib_close(library);
}

// Releases within a batch are held back until kw_lib_batch_end, then reach the routine in the
// order they were made.
TEST_F(CmTest, ABatchOfReleasesTellsTheRoutineItsValueAndPositions)
{
    KLIB *library = managed(false);
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(kw_lib_reserve(library, "main", 0), 0);
    ASSERT_EQ(kw_lib_reserve(library, "data", 0), 0);
    ASSERT_EQ(kw_lib_batch_begin(library, 77), 0);
    ASSERT_EQ(kw_lib_release(library, "data"), 0);
    ASSERT_EQ(kw_lib_release(library, "main"), 0);
    EXPECT_TRUE(scm().checkin_batches.empty());
    ASSERT_EQ(kw_lib_batch_end(library, 1), 0);
    ASSERT_EQ(kw_lib_reserve(library, "main", 0), 0);
    ASSERT_EQ(kw_lib_release(library, "main"), 0); // outside the batch again
    // Positions count from 1, so value 77 gives {77, 1} for "data" and {77, 2} for "main". The
    // single release afterwards carries {0, 0}.
    EXPECT_EQ(scm().checkin_batches, (std::vector<std::pair<long, long>>{{77, 1}, {77, 2}, {0, 0}}));
    kw_lib_close(library);
}

TEST_F(CmTest, ConversionRoundTripsGiveBackTheSameBytes)
{
    struct Case {
        int kind;
        const char *program;
    };
    // The length is given because the first byte is zero and would otherwise end the string at
    // once. Zero, high and line-end bytes show that the content is carried as binary.
    const std::string bytes = std::string("\0\x01binary\xff\n bytes", 16);
    for (Case c : {Case{KW_KIND_SCREEN, "f2asc"}, Case{KW_KIND_KSL, "ksl2bin"}, Case{LM_KIND_OTHER, "bin2hex"}}) {
        SCOPED_TRACE(c.program);
        char file[CM_PATH_SIZE];
        ASSERT_NE(kw_bin_tmp_name(file, sizeof file, c.kind), nullptr);
        // Copied because the conversion writes the new file's name over the buffer.
        const std::string binary = file;
        write_file(binary, bytes);
        ASSERT_EQ(sm_cm_to_ascii("member", file, sizeof file, c.kind), 0);
        EXPECT_FALSE(std::filesystem::exists(binary));
        const std::string text = file;
        if (c.kind == KW_KIND_SCREEN) {
            // The first 21 characters are the whole name line. The program wrote the work file's
            // name there, so finding "member" shows that the conversion put the member's name in
            // its place.
            EXPECT_EQ(read_file(text).substr(0, 21), "S:  member   # screen");
        }
        ASSERT_EQ(sm_cm_from_ascii("member", file, sizeof file, c.kind), 0);
        EXPECT_FALSE(std::filesystem::exists(text));
        EXPECT_EQ(read_file(file), bytes);
        std::remove(file);
        EXPECT_TRUE(work_files().empty());
    }
    // Text needs no program; a failing program leaves the input as it was.
    setenv("PATH", base_path.c_str(), 1);
    // No file of this name is created: for text kinds the call succeeds and leaves the name alone.
    char file[CM_PATH_SIZE] = "unchanged.asc";
    EXPECT_EQ(sm_cm_to_ascii("member", file, sizeof file, KW_KIND_TEXT), 0);
    EXPECT_EQ(sm_cm_from_ascii("member", file, sizeof file, KW_KIND_TEXT), 0);
    EXPECT_STREQ(file, "unchanged.asc");
    ASSERT_NE(kw_bin_tmp_name(file, sizeof file, KW_KIND_SCREEN), nullptr);
    const std::string kept = file;
    write_file(kept, bytes);
    // On failure both the name in the buffer and the file's bytes must be as before, so that the
    // caller can go on with its input.
    EXPECT_EQ(sm_cm_to_ascii("member", file, sizeof file, KW_KIND_SCREEN), -1);
    EXPECT_EQ(std::string(file), kept);
    EXPECT_EQ(read_file(kept), bytes);
    std::remove(file);
    EXPECT_TRUE(work_files().empty());
}

// Keyword and old name match without regard to case. The line must begin with the keyword, and
// after the name only blanks, a comment or the line's end may follow, so "older" and "old x" stay.
// Spacing, comments and line ends are kept, also when the last line has no line end.
TEST_F(CmTest, RenamingRewritesOnlyWholeNameLines)
{
    struct Case {
        const char *line;
        const char *expected;
    };
    const Case cases[] = {
        {"S:  old   # comment\n", "S:  new   # comment\n"},
        {"s:old\n", "s:new\n"},
        {"S:\tOLD // note\r\n", "S:\tnew // note\r\n"},
        {"S: old/* c */\n", "S: new/* c */\n"},
        {"S:  older\n", "S:  older\n"},
        {"S:  old x\n", "S:  old x\n"},
        {"R:  old\n", "R:  old\n"},
        {"  S: old\n", "  S: old\n"},
        {"S:  old", "S:  new"},
    };
    const std::string source = dir.file("in.asc"), target = dir.file("out.asc");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A following line that only mentions the name stays as it is.
        const std::string tail = std::string(c.line).back() == '\n' ? "body S: old\n" : "";
        // The tail is added only after a line that ends with a line end; otherwise it would join
        // the tested line and change the case.
        write_file(source, c.line + tail);
        ASSERT_EQ(sm_cm_rename_lines(source.c_str(), target.c_str(), "S:", "old", "new"), 0);
        EXPECT_EQ(read_file(target), c.expected + tail);
    }
    // A source that cannot be opened gives -1.
    EXPECT_EQ(sm_cm_rename_lines(dir.file("none").c_str(), target.c_str(), "S:", "old", "new"), -1);
}

} // namespace
