// Finding binary objects by name and kind: managed forms, then libraries, then the disk (the
// name as given, the start-up path, SMPATH), skipping files of the wrong kind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/foundation/test_support.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"

namespace {

using test_support::Settings;
using test_support::TempDir;

// A container file of a kind whose format word tells the copies apart.
void write_container(KFILE *f, int kind, int tag)
{
    // The tag travels in the format word, so reading the header back tells which of several copies
    // with the same name was opened.
    BinFileHeader header = {KW_VERSION_WORD, tag, static_cast<unsigned char>(kind), 0};
    kw_bin_write_file_header(f, &header);
    kw_bin_write_end(f, -1);
}

void make_file(const std::string &path, int kind, int tag)
{
    KFILE *f = kw_disk_open(path.c_str(), KF_WRITE | KF_CREATE);
    // ASSERT needs a function returning void, and on failure it leaves only this helper: the
    // calling test carries on.
    ASSERT_NE(f, nullptr) << path;
    write_container(f, kind, tag);
    kw_close(f, 0);
}

std::vector<unsigned char> make_image(int kind, int tag)
{
    KFILE *f = kw_mem_new();
    write_container(f, kind, tag);
    std::vector<unsigned char> bytes(static_cast<size_t>(kw_size(f)));
    // Writing leaves the position at the end, so without going back to the start the read would
    // get nothing. The bytes are copied out before the memory file is closed.
    kw_seek(f, 0, SEEK_SET);
    kw_read(f, bytes.data(), static_cast<long>(bytes.size()));
    kw_close(f, 0);
    return bytes;
}

// The tag of the copy found (-1: none), and the name it was given.
std::pair<int, std::string> found(const char *name, int kind)
{
    KFILE *f = kw_open_by_kind(name, kind, 0);
    if (!f)
        return {-1, ""};
    // The kind check has to read the header, so this makes sure that the file is handed over back
    // at its start.
    EXPECT_EQ(kw_seek(f, 0, SEEK_CUR), 0);
    BinFileHeader header;
    kw_bin_read_file_header(f, &header);
    char stored[KW_NAME_MAX + 1];
    kw_name(f, 2, stored);
    kw_close(f, 0);
    return {header.format, stored};
}

// Global because the layer takes a plain function, which cannot reach the fixture. SetUp empties
// it for each test.
std::vector<std::string> library_asked;
KFILE *library_member(const char *name, int kind, int)
{
    // The name is recorded before it is judged, so the list also shows the requests that find
    // nothing.
    library_asked.push_back(name);
    // Static, so the bytes outlive the call and stay valid under any file opened on them.
    static std::vector<unsigned char> image = make_image(KW_KIND_SCREEN, 20);
    if (std::strcmp(name, "inlib.scr") == 0 && kw_bin_kind_ok(KW_KIND_SCREEN, kind))
        return kw_mem_open_buffer(image.data(), static_cast<long>(image.size()));
    return nullptr;
}

// Sets up the places a search can look. Tags tell them apart: 10 is the managed form, 20 the
// library member, and the disk files take 30 and up. The form and the layer are members because
// the global list and layer setting are given their addresses; members live until after TearDown
// has withdrawn them.
struct SearchFixture : ::testing::Test {
    TempDir start_dir, dir1, dir2;
    Settings settings;
    KwLibraryLayer layer = {library_member, nullptr};
    std::vector<unsigned char> form = make_image(KW_KIND_SCREEN, 10);

    void SetUp() override
    {
        settings.set(SM_OS_STARTUP_PATH, start_dir.path());
        // Mixes both separators, stray blanks and a folder that does not exist. The search has to
        // trim and skip these and still visit dir1 before dir2.
        settings.set(SM_OS_PATH, "  " + dir1.path() + "/missing | " + dir1.path() + " ;" + dir2.path() + "  ");
        kw_library_layer(&layer);
        library_asked.clear();
        sm_formlist_add("both.scr", form.data(), static_cast<long>(form.size()));
    }
    // The library layer, the form list and the options are global and would otherwise carry over
    // into the next test.
    void TearDown() override
    {
        kw_library_layer(nullptr);
        sm_rmformlist();
        sm_option_reset_defaults();
    }
};

TEST_F(SearchFixture, ManagedFormsAreFoundByNameAsFcaseCompares)
{
    sm_formlist_add("Alpha.scr", form.data(), static_cast<long>(form.size()));
    sm_formlist_add("beta.scr", form.data(), static_cast<long>(form.size()));
    const struct {
        int fcase;
        const char *name;
        bool listed;
    } cases[] = {
        {0, "BOTH.scr", true}, {0, "alpha.scr", true}, {0, "Beta.SCR", true}, {0, "gamma.scr", false},
        {1, "BOTH.scr", false}, {1, "Alpha.scr", true}, {1, "alpha.scr", false}, {1, "beta.scr", true},
        {0, "ALPHA.scr", true}, // sorted again after FCASE changed back
    };
    // The rows depend on their order, since the option and the list carry over. With FCASE 0 case
    // is ignored and with 1 it must match; the last row goes back from 1 to 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " fcase " + std::to_string(c.fcase));
        sm_option(FCASE, c.fcase);
        // Asks the list directly, so neither a library nor the disk can supply the form.
        KFILE *file = sm_formlist_open(c.name);
        EXPECT_EQ(file != nullptr, c.listed);
        if (file)
            kw_close(file, 0);
    }
}

TEST_F(SearchFixture, ManagedFormsThenLibrariesThenDisk)
{
    make_file(dir1.file("both.scr"), KW_KIND_SCREEN, 30);
    make_file(dir2.file("ondisk.scr"), KW_KIND_SCREEN, 31);
    // The disk also has both.scr, with tag 30, but the managed form is reached first. Managed and
    // library finds report the plain name, a disk find its full path.
    EXPECT_EQ(found("both", KW_KIND_SCREEN), std::make_pair(10, std::string("both.scr")));
    EXPECT_EQ(found("inlib", KW_KIND_SCREEN), std::make_pair(20, std::string("inlib.scr")));
    // Drops the names logged by the searches above, so the comparison covers one search.
    library_asked.clear();
    EXPECT_EQ(found("ondisk", KW_KIND_SCREEN), std::make_pair(31, dir2.host_file("ondisk.scr")));
    // The library is asked for the name as given and then with the screen extension, before the
    // disk is tried.
    EXPECT_EQ(library_asked, (std::vector<std::string>{"ondisk", "ondisk.scr"}));
    EXPECT_EQ(found("nowhere", KW_KIND_SCREEN).first, -1);
    EXPECT_EQ(found("", KW_KIND_SCREEN).first, -1);

    kw_library_layer(nullptr); // no library layer: the step is skipped
    EXPECT_EQ(found("inlib", KW_KIND_SCREEN).first, -1);
}

TEST_F(SearchFixture, StartupPathComesBeforeSearchPath)
{
    make_file(start_dir.file("dup.mnu"), KW_KIND_MENU, 40);
    make_file(dir1.file("dup.mnu"), KW_KIND_MENU, 41);
    EXPECT_EQ(found("dup", KW_KIND_MENU).first, 40);
    // A name that carries its folder is tried as it stands, so the start-up copy with tag 40 does
    // not hide this one.
    EXPECT_EQ(found((dir1.path() + "\\dup.mnu").c_str(), KW_KIND_MENU).first, 41); // as given
}

TEST_F(SearchFixture, FilesOfTheWrongKindArePassedOver)
{
    make_file(dir1.file("m.scr"), KW_KIND_MENU, 50);
    test_support::write_file(dir2.file("m.scr"), "not a container at all");
    make_file(start_dir.file("m"), KW_KIND_MENU, 51);
    make_file(dir2.file("m.rpt"), KW_KIND_REPORT, 52);
    // Both files called m.scr are refused, one as a menu and one for having no header. Asked for
    // any kind, the search takes the menu in dir1.
    EXPECT_EQ(found("m.scr", KW_KIND_SCREEN).first, -1);
    EXPECT_EQ(found("m.scr", KW_KIND_ANY).first, 50);
    EXPECT_EQ(found("m", KW_KIND_MENU).first, 51);
    make_file(dir2.file("x.scr"), KW_KIND_SCREEN, 53);
    EXPECT_EQ(found("x", KW_KIND_SCREEN).first, 53);
    // A report counts as a screen only while the report writer's hook is installed.
    EXPECT_EQ(found("m.rpt", KW_KIND_SCREEN).first, -1);
    sm_rw_set_ctrl_hook([](int, long, void *) { return 0; });
    EXPECT_EQ(found("m.rpt", KW_KIND_SCREEN).first, 52);
    // TearDown does not remove this hook, so the test has to.
    sm_rw_set_ctrl_hook(nullptr);
}

// A folder of the name is no file: the search goes on past it (a text read from a folder
// failed every read).
TEST_F(SearchFixture, FoldersOfTheNameArePassedOver)
{
    // The start-up folder is searched before dir1, so the search meets this folder before the real
    // file.
    std::filesystem::create_directory(start_dir.file("notes.txt"));
    test_support::write_file(dir1.file("notes.txt"), "abc");
    KFILE *f = sm_find_file_path("notes.txt", KW_KIND_ANY, 0);
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    // At most seven bytes are read into the zeroed array, which leaves a terminator for the text
    // comparison.
    EXPECT_EQ(kw_read(f, text, sizeof text - 1), 3);
    EXPECT_STREQ(text, "abc");
    kw_close(f, 0);
    errno = 0;
    EXPECT_EQ(kw_disk_open(start_dir.file("notes.txt").c_str(), 0), nullptr);
    EXPECT_TRUE(errno == EISDIR || errno == EACCES) << errno; // Windows refuses the open itself
}

// A search that finds nothing says whether any file of the name was there, so that a caller
// trying again with other flags or another kind need not walk the path again for nothing.
TEST_F(SearchFixture, AFailedSearchTellsAMissingNameFromARefusedFile)
{
    make_file(dir2.file("w.scr"), KW_KIND_MENU, 60);
    const struct {
        const char *name;
        int kind;
        bool missing;
    } cases[] = {{"nowhere", KW_KIND_SCREEN, true}, {"nowhere.scr", KW_KIND_ANY, true}, {"w", KW_KIND_SCREEN, false}};
    // The caller learns the reason from errno: ENOENT means that no file of the name was there.
    // The menu w.scr exists but is not a screen, so that search must leave another value. Clearing
    // errno first keeps an older one from deciding the result.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        EXPECT_EQ(sm_find_file_path(c.name, c.kind, 0), nullptr);
        EXPECT_EQ(errno == ENOENT, c.missing);
    }
}

TEST_F(SearchFixture, CompatibilityOptionTriesTheExtensionFirst)
{
    make_file(dir1.file("q"), KW_KIND_SCREEN, 60);
    make_file(dir1.file("q.scr"), KW_KIND_SCREEN, 61);
    // Both files are in dir1, so the order of the names decides: q itself comes first, and q.scr
    // once the option is on.
    EXPECT_EQ(found("q", KW_KIND_SCREEN).first, 60);
    sm_option(QEL5_COMPATIBLE, 1);
    EXPECT_EQ(found("q", KW_KIND_SCREEN).first, 61);
    char out[64];
    // With the option on, a screen gets its extension even when the fourth argument is 0, while a
    // menu needs a 1. An extension already there is kept. The last call returns null because q.mnu
    // takes six bytes with its terminator and only three are offered.
    EXPECT_STREQ(sm_name_with_ext(out, sizeof out, "q", 0, KW_KIND_SCREEN), "q.scr");
    EXPECT_STREQ(sm_name_with_ext(out, sizeof out, "q", 0, KW_KIND_MENU), "q");
    EXPECT_STREQ(sm_name_with_ext(out, sizeof out, "q", 1, KW_KIND_MENU), "q.mnu");
    EXPECT_STREQ(sm_name_with_ext(out, sizeof out, "q.old", 1, KW_KIND_MENU), "q.old");
    EXPECT_EQ(sm_name_with_ext(out, 3, "q", 1, KW_KIND_MENU), nullptr);
}

TEST_F(SearchFixture, MenuManagerServesFormsWhileItRuns)
{
    // Static, so that the hook below can use it without a capture; a lambda with captures would
    // not convert to a plain function pointer.
    static std::vector<unsigned char> menu_form = make_image(KW_KIND_SCREEN, 70);
    sm_menu_form_hook([](int request, const char *name, long *size) -> const void * {
        if (request != 2 || std::strcmp(name, "both.scr") != 0)
            return nullptr;
        *size = static_cast<long>(menu_form.size());
        return menu_form.data();
    });
    // The hook is consulted in state 3 and comes before the form list, which holds the same name
    // with tag 10. In state -1 the list answers again although the hook is still installed.
    sm_menu_state_set(3);
    EXPECT_EQ(found("both", KW_KIND_SCREEN).first, 70);
    sm_menu_state_set(-1);
    EXPECT_EQ(found("both", KW_KIND_SCREEN).first, 10);
    sm_menu_form_hook(nullptr);
}

int read_tag(KFILE *file, void *data)
{
    BinFileHeader header;
    if (kw_bin_read_file_header(file, &header) != 0)
        return -2;
    *static_cast<int *>(data) = header.format;
    // An arbitrary value, distinct from the error codes, that shows the reader's own result being
    // passed back to the caller.
    return 7;
}

void *open_library_file(KFILE *file)
{
    BinFileHeader header;
    if (kw_bin_read_file_header(file, &header) != 0 || header.kind != KW_KIND_LIBRARY)
        return nullptr;
    return file; // the test's "library" is the file it was opened on
}

TEST_F(SearchFixture, ReadersAndLibraryCopies)
{
    make_file(dir2.file("setup.bin"), KW_KIND_SETUP, 80);
    int tag = 0;
    EXPECT_EQ(kw_with_bin_file(read_tag, "setup", KW_KIND_SETUP, &tag), 7);
    EXPECT_EQ(tag, 80);
    // The -1 means that no file was found and the reader did not run; the -2 below comes from the
    // reader itself.
    EXPECT_EQ(kw_with_bin_file(read_tag, "none", KW_KIND_SETUP, &tag), -1);
    SmBuffer *buffer = sm_buf_new();
    EXPECT_EQ(kw_with_mem_file(read_tag, buffer, &tag), -2); // empty: no header
    sm_buf_free(buffer);

    make_file(dir1.file("app.lib"), KW_KIND_LIBRARY, 513);
    // The file exists, but the fixture's layer has no function to open it with, so the result is
    // null.
    EXPECT_EQ(kw_lib_open_copy("app"), nullptr); // no library layer opener yet
    KwLibraryLayer with_opener = {library_member, open_library_file};
    kw_library_layer(&with_opener);
    // The cast is right only because the test's opener returns the file it was given. That file is
    // a copy in memory, and the test has to close it.
    auto *copy = static_cast<KFILE *>(kw_lib_open_copy("app"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(kw_class(copy), KW_CLASS_MEMORY);
    kw_close(copy, 0);
    EXPECT_EQ(kw_lib_open_copy("missing"), nullptr);
    std::vector<unsigned char> wrong = make_image(KW_KIND_SCREEN, 1);
    // The image has a valid header, but the opener refuses it because its kind is a screen.
    EXPECT_EQ(kw_lib_open_buffer(wrong.data(), static_cast<long>(wrong.size())), nullptr);
}

} // namespace
