// Library handles: opening by path and over a file, the formats the header chooses, the table
// of open libraries with its numbers and iterators, the error block and its texts, descriptions
// and state, and the library step of the file search.
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tests/foundation/library_support.h"
#include "foundation/options/manager_flags.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_tmhook.h"

namespace {

using namespace library_test;
using test_support::read_file;
using test_support::write_file;

// Adds nothing to the base fixture; the name only groups these tests in a suite of their own.
class LibraryHandles : public LibraryTest {};

// Returns a std::string so that expected texts can be joined with + in the error text checks.
std::string message(int number) { return sm_msg_get(number); }

// Builds a 12-byte header and appends 100 zero bytes, 112 in all, so a case fails for the words in
// its header and not for being short. The length word at offset 2 matches the 12 bytes; offsets 4,
// 5 and 9 stay zero.
std::string file_header(unsigned version, int kind, unsigned format)
{
    std::string bytes(12, '\0');
    bytes[0] = 'K';
    bytes[1] = 'W';
    set16(bytes, 2, 12);
    set16(bytes, 6, version);
    bytes[8] = static_cast<char>(kind);
    set16(bytes, 10, format);
    return bytes + std::string(100, '\0');
}

int format6_calls;
// Installed in place of a format-6 reader. It fails with the same code as a refused version, so
// the call count is what tells a header passed on to format 6 from one refused outright. A plain
// function has no captures, hence the counter at namespace scope.
KLIB *format6_stand_in(KFILE *, LibError *error)
{
    format6_calls++;
    error->code = KLIB_ERR_VERSION;
    return nullptr;
}

TEST_F(LibraryHandles, TheFileHeaderChoosesTheFormat)
{
    // A detail of 0 means the detail is not checked, since the loop compares it only when it is
    // nonzero.
    struct Case {
        const char *what;
        std::string bytes;
        int error;
        int detail;
        int format6_calls;
    };
    // A refused version or format reports the offending word as its detail: 0x0800 from offset 6,
    // 0x0300 from offset 10. With version 0x0705 the format's high byte of 0 leads to format 6,
    // while 0x0600 goes there by version. Files that start with the tag but end early give a file
    // error, not "not a library"; the explicit length 3 keeps the zero byte in the shortest one.
    const std::vector<Case> cases = {
        {"not a container file", "plain text, no header at all", KLIB_ERR_NOTLIB, 0, 0},
        {"empty", "", KLIB_ERR_NOTLIB, 0, 0},
        {"a screen, not a library", file_header(0x074F, 0, 0x0201), KLIB_ERR_NOTLIB, 0, 0},
        {"version 8.0", file_header(0x0800, 6, 0x0201), KLIB_ERR_VERSION, 0x0800, 0},
        {"format word 3.0", file_header(0x074F, 6, 0x0300), KLIB_ERR_VERSION, 0x0300, 0},
        {"7.x with format 0.x is format 6", file_header(0x0705, 6, 0x0001), KLIB_ERR_VERSION, 0, 1},
        {"a format-8 header cut to 11 bytes", file_header(0x074F, 6, 0x0201).substr(0, 11), KLIB_ERR_FILE, 0, 0},
        {"a header cut inside its record header", std::string("KW\0", 3), KLIB_ERR_FILE, 0, 0},
        {"version 6 is format 6", file_header(0x0600, 6, 0), KLIB_ERR_VERSION, 0, 1},
    };
    // The install belongs to no library handle, so it stays in force for later opens until the
    // null install after the loop removes it.
    kw_lib_format_install(KLIB_FORMAT6, format6_stand_in);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        format6_calls = 0;
        write_file(path(), c.bytes);
        LibError error{};
        EXPECT_EQ(open_library(path(), 0, &error), nullptr);
        EXPECT_EQ(error.code, c.error);
        if (c.detail) {
            EXPECT_EQ(error.detail, c.detail);
        }
        EXPECT_EQ(format6_calls, c.format6_calls);
    }
    kw_lib_format_install(KLIB_FORMAT6, nullptr);
    write_file(path(), file_header(0x0705, 6, 0x0001));
    LibError error{};
    EXPECT_EQ(open_library(path(), 0, &error), nullptr); // no format-6 reader here
    EXPECT_EQ(error.code, KLIB_ERR_VERSION);
}

// The same empty file is refused as no library when opened with mode 0; here KF_CREATE on the file
// handle turns it into a new one.
TEST_F(LibraryHandles, AnEmptyFileOpenedToCreateBecomesANewLibrary)
{
    write_file(path(), "");
    KFILE *file = kw_disk_open(path().c_str(), KF_WRITE | KF_CREATE | KF_LOCK);
    ASSERT_NE(file, nullptr);
    LibError error{};
    // The library takes over the file handle, so the test closes only the library.
    KLIB *library = kw_lib_open_file(file, &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->format_class, KLIB_FORMAT8);
    EXPECT_EQ(kw_lib_state(library, 0, 0), KLIB_CAP_WRITABLE | KLIB_CAP_FORMAT_WRITES);
    kw_lib_close(library);
    // The size is read after the close, when the new library's contents have reached the disk.
    EXPECT_EQ(read_file(path()).size(), static_cast<size_t>(LIB8_NEW_SIZE));

    // In memory, through the search layer's openers.
    auto *copy = static_cast<KLIB *>(kw_lib_open_copy(nullptr));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(put(copy, "m", "memory member"), 0);
    EXPECT_EQ(get(copy, "m"), "memory member");
    kw_lib_close(copy);
}

TEST_F(LibraryHandles, WritingNeedsAUserName)
{
    // The library has to exist before the user name is taken away, because it is made by writing.
    kw_lib_close(create_library(path()));
    settings.set(SM_OS_INI_USER, "");
    const char *saved[] = {"SMUSER", "LOGNAME", "USER", "USERNAME"};
    // Holds copies, because the pointer from getenv must not be relied on once unsetenv has run.
    std::vector<std::pair<std::string, std::string>> restore;
    for (const char *variable : saved)
        if (const char *value = getenv(variable)) {
            restore.emplace_back(variable, value);
            unsetenv(variable);
        }
    // Must follow the clearing of the setting and the variables, so that the next lookup starts
    // without them.
    sm_user_name_reset();
    // When the host still supplies a name, the checks are passed over and the test only restores
    // the environment.
    if (sm_user_name() == nullptr) { // the host may still know the login
        LibError error{};
        EXPECT_EQ(open_library(path(), KF_WRITE, &error), nullptr);
        EXPECT_EQ(error.code, KLIB_ERR_READONLY);
        KLIB *reader = open_library(path(), 0, &error);
        EXPECT_NE(reader, nullptr); // reading needs no name
        kw_lib_close(reader);
    }
    // Puts the variables back for the tests that run later in the same process.
    for (const auto &[variable, value] : restore)
        setenv(variable.c_str(), value.c_str(), 1);
}

KFILE *monitor_file;
int monitor_answer;
int monitor_calls;
// Counts each request before looking at its kind, so the expected count of 1 also shows that an
// open sends no other request. For an open it hands back monitor_file, which may be null, together
// with the answer the case asks for.
int monitor(int request, void *data)
{
    monitor_calls++;
    if (request != SM_TM_OPEN_LIBRARY)
        return 0;
    auto *open = static_cast<SmTmOpenLibrary *>(data);
    EXPECT_EQ(open->system_library, 0);
    EXPECT_TRUE(open->mode & KF_LOCK);
    *open->file = monitor_file;
    return monitor_answer;
}

TEST_F(LibraryHandles, TheTransactionMonitorIsAskedFirst)
{
    kw_lib_close(create_library(path()));
    SmTmHook previous = sm_tm_set_hook(monitor);
    struct Case {
        const char *what;
        int answer;
        bool supplies_read_only;
        bool opens;
        int error;
    };
    // Answer -1 fails the open with a file error, and 1 ends it with a null handle but no error.
    // Both 0 and 7 let it continue: with the file the monitor supplied if there is one, otherwise
    // from the file system.
    const std::vector<Case> cases = {
        {"cannot be had", -1, false, false, KLIB_ERR_FILE},
        {"taken over", 1, false, false, 0},
        {"go on from the file system", 0, false, true, 0},
        {"a file the monitor supplies, read-only", 0, true, true, KLIB_ERR_READONLY},
        {"another answer", 7, false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        monitor_answer = c.answer;
        monitor_calls = 0;
        // Opened without KF_WRITE, so the library becomes read-only even though the open below
        // asks for writing.
        monitor_file = c.supplies_read_only ? kw_disk_open(path().c_str(), KF_LOCK) : nullptr;
        LibError error{};
        KLIB *library = open_library(path(), KF_WRITE, &error);
        EXPECT_EQ(monitor_calls, 1);
        EXPECT_EQ(library != nullptr, c.opens);
        // A handle and an error code can come back together: the read-only case expects both.
        EXPECT_EQ(error.code, c.error);
        if (c.error == KLIB_ERR_FILE) {
            EXPECT_EQ(error.detail, 5);
        }
        if (library && c.supplies_read_only) {
            // Each recorded error is taken before the next call, since a pending one makes later
            // calls fail. That way the final read-only error is known to come from put and not
            // from the open.
            EXPECT_EQ(take_error(library), KLIB_ERR_READONLY); // a warning with a usable library
            EXPECT_EQ(get(library, "nothing"), "<missing>");
            EXPECT_EQ(take_error(library), KLIB_ERR_NOENTRY);
            EXPECT_EQ(put(library, "new", "x"), -1);
            EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
        }
        // Two of the cases arrive here with a null library, so the call relies on null being
        // accepted.
        kw_lib_close(library);
    }
    // Without this, opens in later tests would still go through the monitor.
    sm_tm_set_hook(previous);
}

TEST_F(LibraryHandles, PermissionDeniedOpensReadOnlyWithAWarning)
{
    kw_lib_close(create_library(path()));
    chmod(path().c_str(), 0444);
    // A superuser can write despite mode 0444, which would make the test meaningless. "r+b" does
    // not truncate, so the probe leaves the library intact, and the condition closes it before
    // skipping.
    if (FILE *probe = std::fopen(path().c_str(), "r+b"); probe && std::fclose(probe) == 0)
        GTEST_SKIP() << "this user may write any file";
    LibError error{};
    KLIB *library = open_library(path(), KF_WRITE, &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error.code, KLIB_ERR_READONLY);
    // The warning is delivered twice: in the caller's error block and recorded in the library
    // itself.
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    EXPECT_EQ(kw_lib_state(library, 0, 0) & KLIB_CAP_WRITABLE, 0);
    kw_lib_close(library);
}

// If a gets number n, b gets n+1. After b is closed, c still gets a number above n+1, and the next
// number to be given is one past c's.
TEST_F(LibraryHandles, NumbersAreNeverReusedAndIteratorsVisitTheOpenLibraries)
{
    KLIB *a = create_library(path("a.lib"));
    KLIB *b = create_library(path("b.lib"));
    ASSERT_TRUE(a && b);
    const int number_b = kw_lib_number(b);
    EXPECT_EQ(kw_lib_number(b), kw_lib_number(a) + 1);
    EXPECT_EQ(kw_lib_by_number(number_b), b);
    EXPECT_EQ(kw_lib_by_number(-1), nullptr);
    EXPECT_EQ(kw_lib_by_number(number_b + 100), nullptr);
    kw_lib_close(b);
    EXPECT_EQ(kw_lib_by_number(number_b), nullptr);
    KLIB *c = create_library(path("c.lib"));
    EXPECT_GT(kw_lib_number(c), number_b);
    EXPECT_EQ(kw_lib_next_number(), kw_lib_number(c) + 1);

    // Collects the open libraries in table order. Freeing the iterator matters, because one left
    // alive would hold up every later close.
    auto visit = [] {
        std::vector<KLIB *> seen;
        KLITER *iterator = kw_liter_new();
        while (KLIB *library = kw_liter_next(iterator))
            seen.push_back(library);
        kw_liter_free(iterator);
        return seen;
    };
    std::vector<KLIB *> seen = visit();
    // Only the last two places are checked, so libraries already in the table do not disturb the
    // test.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], a);
    EXPECT_EQ(seen.back(), c);
    // Moves c to a's place: the order a, c becomes c, a, while both keep their numbers.
    kw_lib_move(kw_lib_number(c), kw_lib_number(a));
    seen = visit();
    EXPECT_EQ(seen[seen.size() - 2], c);
    EXPECT_EQ(seen.back(), a);

    // A close during an iteration waits for its end.
    KLITER *iterator = kw_liter_new();
    kw_lib_close(a);
    EXPECT_EQ(kw_lib_state(a, 0, 0) & KLIB_STATE_CLOSE_PENDING, KLIB_STATE_CLOSE_PENDING);
    kw_liter_free(iterator);
    // The handle a may be gone once the iterator is freed, so its number is worked out from c: a
    // took n, b n+1 and c n+2.
    EXPECT_EQ(kw_lib_by_number(kw_lib_number(c) - 2), nullptr);
    kw_lib_close(c);
}

TEST_F(LibraryHandles, CloseWaitsForOpenMemberFiles)
{
    KLIB *library = create_library(path());
    ASSERT_EQ(put(library, "m", "content"), 0);
    KFILE *member = kw_lib_open_member(library, "m", 0, -1);
    ASSERT_NE(member, nullptr);
    // Saved while the handle is valid; once the close completes, the number is the only way left
    // to ask about the library.
    const int number = kw_lib_number(library);
    kw_lib_close(library);
    EXPECT_EQ(kw_lib_by_number(number), library);
    EXPECT_TRUE(kw_lib_state(library, 0, 0) & KLIB_STATE_CLOSE_PENDING);
    // Detaching would take the file away from the open member, so it is refused as busy.
    EXPECT_EQ(kw_lib_detach(library), nullptr);
    EXPECT_EQ(take_error(library), KLIB_ERR_BUSY);
    // Eight zeroed bytes: the read fills seven and the last one terminates the string for the
    // comparison.
    char text[8] = {};
    EXPECT_EQ(kw_read(member, text, 7), 7); // the library stays usable meanwhile
    EXPECT_STREQ(text, "content");
    // Closing the last open member completes the pending close, after which the library pointer
    // must not be used.
    kw_close(member, 0);
    EXPECT_EQ(kw_lib_by_number(number), nullptr);

    // A member iterator holds its library the same way.
    library = open_library(path(), 0);
    KEITER *iterator = kw_eiter_new(library, -1);
    ASSERT_NE(iterator, nullptr);
    const int second = kw_lib_number(library);
    kw_lib_close(library);
    EXPECT_EQ(kw_lib_by_number(second), library);
    // The iterator goes on delivering members although the close has already been requested.
    ASSERT_NE(kw_eiter_next(iterator), nullptr);
    kw_eiter_free(iterator);
    EXPECT_EQ(kw_lib_by_number(second), nullptr);
}

TEST_F(LibraryHandles, ErrorsAreKeptReadAndExplained)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(kw_lib_release(library, "missing"), -1);
    EXPECT_EQ(kw_lib_error(library, nullptr), KLIB_ERR_NOENTRY); // without a block nothing is cleared
    EXPECT_EQ(put(library, "m", "x"), -1);                        // refused while it is recorded
    LibError error{};
    // Passing a block copies the error out and clears it, so the next query returns 0.
    EXPECT_EQ(kw_lib_error(library, &error), KLIB_ERR_NOENTRY);
    EXPECT_EQ(kw_lib_error(library, nullptr), 0);
    char text[256];
    EXPECT_EQ(std::string(kw_lib_error_text(&error, text)),
              message(SM_LIB_REC_ERR) + " -> " + message(SM_LIB_LERR_NOENTRY) + ".");
    LibError file_error{KLIB_ERR_FILE, "x", 1, 13};
    // With a null buffer the text is allocated and the caller has to release it with sm_ffree;
    // with a buffer, as above, nothing needs freeing.
    char *made = kw_lib_error_text(&file_error, nullptr);
    EXPECT_EQ(std::string(made), message(SM_LIB_FATAL_ERR) + " -> " + message(SM_LIB_LERR_FILE) +
                                     " (errno=13).");
    sm_ffree(made);
    // A version refused carries the version word as its detail, in the same form.
    LibError version_error{KLIB_ERR_VERSION, "x", 1, 0x0602};
    EXPECT_EQ(std::string(kw_lib_error_text(&version_error, text)),
              message(SM_LIB_FATAL_ERR) + " -> " + message(SM_LIB_LERR_BADVERS) + " (errno=1538).");
    LibError none{};
    EXPECT_EQ(std::string(kw_lib_error_text(&none, text)), message(SM_LIB_NO_ERR) + ".");

    kw_lib_set_error(library, KLIB_ERR_FORMAT); // fatal: blocked until closed
    EXPECT_EQ(kw_lib_error(library, &error), KLIB_ERR_FORMAT);
    // Asked twice because a fatal error, unlike the missing member above, survives being read into
    // a block.
    EXPECT_EQ(kw_lib_error(library, &error), KLIB_ERR_FORMAT);
    // The error state stands alone; the capability bits are no longer reported.
    EXPECT_EQ(kw_lib_state(library, 0, 0), KLIB_STATE_ERROR);
    EXPECT_EQ(kw_lib_find(library, "m"), nullptr);
    kw_lib_close(library);

    EXPECT_EQ(kw_lib_error(nullptr, &error), -1); // a bad handle is refused, not fatal
    // A zeroed structure that no open returned: calls must turn it down through their normal
    // failure values.
    KLIB bogus{};
    EXPECT_EQ(kw_lib_find(&bogus, "m"), nullptr);
    EXPECT_EQ(kw_lib_reserve(&bogus, "m", 0), -1);
}

TEST_F(LibraryHandles, DescriptionsAndState)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    char text[KLIB_CM_TEXT_MAX + 1];
    EXPECT_EQ(std::string(kw_lib_info(library, 0, text)), path());
    EXPECT_EQ(std::string(kw_lib_info(library, 4, text)), path()); // the opener's name
    // The number is padded to two places, so library 5 starts with " 5:" and library 12 with
    // "12:".
    EXPECT_EQ(std::string(kw_lib_info(library, 1, text)),
              (kw_lib_number(library) < 10 ? " " : "") + std::to_string(kw_lib_number(library)) +
                  ": Vantorell Ver 7.79 Lib Ver 2.01 - " + path());
    // Request 3 with null empties the name that request 4 returned above.
    EXPECT_EQ(kw_lib_info(library, 3, nullptr), nullptr);
    EXPECT_STREQ(kw_lib_info(library, 4, text), "");
    EXPECT_STREQ(kw_lib_info(library, 2, text), "");
    EXPECT_STREQ(kw_lib_user(library), "tester");
    kw_lib_set_user(library, "a-very-long-user");
    // User names are cut to eight characters.
    EXPECT_STREQ(kw_lib_user(library), "a-very-l");
    // Each changing request returns the flags as they were before it. From 0, request 1 gives
    // 0x30, request 3 keeps only the bits in 0x10 and leaves 0x10, and request 4 adds 0x01 for
    // 0x11. Request 2 only reads, and an unknown request returns 0.
    EXPECT_EQ(kw_lib_state(library, 1, 0x30), 0);
    EXPECT_EQ(kw_lib_state(library, 3, 0x10), 0x30);
    EXPECT_EQ(kw_lib_state(library, 4, 0x01), 0x10);
    EXPECT_EQ(kw_lib_state(library, 2, 0), 0x11);
    EXPECT_EQ(kw_lib_state(library, 9, 0), 0);
    kw_lib_close(library);

    library = open_library(path(), 0);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(std::string(kw_lib_info(library, 1, text)).find(", Opened Read Only"), std::string::npos);
    EXPECT_EQ(kw_lib_state(library, 0, 0), KLIB_CAP_FORMAT_WRITES);
    // Detaching passes the file to the caller. The handle stays valid for queries but finds no
    // members, and the two must then be closed separately.
    KFILE *file = kw_lib_detach(library);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kw_lib_state(library, 0, 0), KLIB_STATE_DETACHED);
    EXPECT_STREQ(kw_lib_info(library, 0, text), "(No File)");
    EXPECT_NE(std::string(kw_lib_info(library, 1, text)).find("Ver 0.00 Lib Ver 0.00 - (No File), Detached"),
              std::string::npos);
    EXPECT_EQ(kw_lib_find(library, "x"), nullptr);
    kw_lib_close(library);
    kw_close(file, 0);
}

TEST_F(LibraryHandles, MarkedReadOnlyOpensReadOnly)
{
    kw_lib_close(create_library(path()));
    std::string bytes = read_file(path());
    // Changes the header directly on disk, which is why the library was closed first.
    bytes[9] = 3;
    write_file(path(), bytes);
    LibError error{};
    KLIB *library = open_library(path(), KF_WRITE, &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error.code, KLIB_ERR_READONLY);
    EXPECT_EQ(kw_lib_state(library, 2, 0) & 0x40, 0x40);
    EXPECT_EQ(put(library, "m", "x"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    char text[256];
    EXPECT_NE(std::string(kw_lib_info(library, 1, text)).find(", Marked Read Only"), std::string::npos);
    kw_lib_close(library);
}

TEST_F(LibraryHandles, ALibraryMadeForLockFilesIsReopenedWithThem)
{
    kw_lib_close(create_library(path(), KF_LOCK | KF_EXTLOCK));
    // The open does not ask for lock files; the KF_EXTLOCK bit checked below has to come from the
    // library file itself.
    KLIB *library = open_library(path());
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(put(library, "m", "x"), 0);
    EXPECT_EQ(get(library, "m"), "x");
    EXPECT_TRUE(library->file_mode & KF_EXTLOCK);
    char text[256];
    EXPECT_NE(std::string(kw_lib_info(library, 1, text)).find(", Using Ext. Locks"), std::string::npos);
    kw_lib_close(library);
    EXPECT_NE(access((path() + ".qlk").c_str(), F_OK), 0); // no lock file is left behind
}

TEST_F(LibraryHandles, MakeReadOnlyReopensWithoutWriting)
{
    KLIB *library = create_library(path());
    ASSERT_EQ(put(library, "m", "x"), 0);
    // The handle stays the same across the reopening, and the member stored before it must still
    // be readable.
    ASSERT_EQ(kw_lib_make_readonly(library), 0);
    EXPECT_EQ(kw_lib_state(library, 0, 0) & KLIB_CAP_WRITABLE, 0);
    EXPECT_EQ(get(library, "m"), "x");
    EXPECT_EQ(put(library, "n", "y"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_READONLY);
    kw_lib_close(library);
}

TEST_F(LibraryHandles, TheFileSearchFindsMembersOfOpenLibraries)
{
    KLIB *library = create_library(path());
    // One member carries a screen header and the other is plain text, so a search by kind can find
    // the first and pass over the second.
    ASSERT_EQ(put(library, "start.scr", container(0, "screen")), 0);
    ASSERT_EQ(put(library, "notes", "text"), 0);
    KFILE *found = kw_open_by_kind("start.scr", KW_KIND_SCREEN, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(kw_class(found), KW_CLASS_MEMBER);
    EXPECT_EQ(kw_member_lib(found), library);
    char name[KW_NAME_MAX + 1];
    // Request 2 gives the member's name alone; request 0 puts the library's path and a backslash
    // in front.
    EXPECT_STREQ(kw_name(found, 2, name), "start.scr");
    EXPECT_EQ(std::string(kw_name(found, 0, name)), path() + "\\start.scr");
    kw_close(found, 0);
    EXPECT_EQ(kw_open_by_kind("notes", KW_KIND_SCREEN, 0), nullptr); // not a screen
    KFILE *notes = kw_open_by_kind("notes", KW_KIND_ANY, 0);
    ASSERT_NE(notes, nullptr);
    kw_close(notes, 0);
    EXPECT_EQ(kw_member_lib(nullptr), nullptr);
    kw_lib_close(library);
}

// A library file tagged "KD" belongs to the screen editor: the search passes over it unless
// the editor runs.
TEST_F(LibraryHandles, TheFileSearchSkipsALibraryTaggedKDOutsideTheEditor)
{
    KLIB *library = create_library(path());
    ASSERT_EQ(put(library, "member.dat", "text"), 0);
    kw_lib_close(library);
    std::string bytes = read_file(path());
    ASSERT_EQ(bytes.substr(0, 2), "KW");
    bytes[1] = 'D';
    write_file(path(), bytes);
    library = open_library(path(), 0);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->file_flags, 2);
    EXPECT_EQ(kw_open_by_kind("member.dat", -1, 0), nullptr);
    // The flag is global, so it is set for this one search and cleared before the assertion, which
    // would leave the test early on failure and keep it set.
    sm_inxform = 1;
    KFILE *found = kw_open_by_kind("member.dat", -1, 0);
    sm_inxform = 0;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(kw_member_lib(found), library);
    kw_close(found, 0);
    kw_lib_close(library);
}

#if defined(__GLIBC__)
// A closed library keeps no memory: the blocks its directory was read into are freed, not kept
// for a load that may never come.
TEST_F(LibraryHandles, AClosedLibraryKeepsNoMemory)
{
    // The 150 names, "member0" to "member149", come to 1240 characters, so a directory kept in
    // memory would already exceed the 1024 bytes allowed at the end.
    KLIB *library = create_library(path("big.lib"));
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(kw_lib_batch_begin(library, 0), 0);
    for (int i = 0; i < 150; i++)
        ASSERT_EQ(put(library, "member" + std::to_string(i), "x"), 0);
    ASSERT_EQ(kw_lib_batch_end(library, 0), 0);
    kw_lib_close(library);
    // Whatever the first open of a library makes once for the process is made here.
    library = create_library(path("small.lib"));
    ASSERT_EQ(put(library, "one", "1"), 0);
    EXPECT_EQ(get(library, "one"), "1");
    kw_lib_close(library);

    // Large blocks are mapped separately by malloc and are missing from uordblks, so hblkhd is
    // added to count them as well.
    auto in_use = [] {
        struct mallinfo2 info = mallinfo2();
        return static_cast<long>(info.uordblks + info.hblkhd);
    };
    const long before = in_use();
    library = open_library(path("big.lib"), 0);
    ASSERT_NE(library, nullptr);
    // Looking up the last member added makes the library read its directory, the memory this test
    // is about.
    EXPECT_EQ(get(library, "member149"), "x");
    kw_lib_close(library);
    EXPECT_LT(in_use() - before, 1024) << "bytes still allocated after the close";
}
#endif

} // namespace
