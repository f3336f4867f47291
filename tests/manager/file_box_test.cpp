// The file box: the built-in form of the system library run with keys played through the key
// device in a temporary directory, and the window-system request when a control hook is set.
#include "tests/manager/display_support.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "manager/input/input_loop.h"
#include "manager/mouse/mouse_support.h"
#include "manager/term/sm_keys.h"
#include "manager/widgets/file_box.h"
#include "platform/term/term_mouse.h"
#include "property/core/pr_shared.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_library.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_rules.h"

namespace fs = std::filesystem;
using display_test::DisplayFixture;

namespace {

// One step per key handed out: an action run before the key, then the key.
struct Step {
    // May be empty: `play_steps` then just hands out the key. It runs at the moment the box asks
    // for a key, so it sees the form open and filled.
    std::function<void()> action;
    int key;
};

// One queue shared by the test bodies, which fill it, and `play_steps`, which drains it. Being
// static it outlives a test, so `SetUp` and `TearDown` both clear it.
std::deque<Step> &steps()
{
    static std::deque<Step> queue;
    return queue;
}

// The key device of the fixture. An exhausted queue gives 0, which ends the input, so a script
// that is too short cannot leave the box waiting for a key.
int play_steps(int)
{
    if (steps().empty())
        return 0;
    // The step leaves the queue before its action runs, so `steps().size()` counts the keys the
    // box has not asked for yet. Tests rely on that to show that a trailing EXIT was never needed.
    Step step = std::move(steps().front());
    steps().pop_front();
    if (step.action)
        step.action();
    return step.key;
}

// Collects a field's occurrences from 1 upwards and stops at the first one that fails to read or
// is empty, so an entry behind a gap would not be seen. 50 is the upper bound of the search.
std::vector<std::string> occurrences(const char *field)
{
    std::vector<std::string> out;
    for (int i = 1; i <= 50; i++) {
        char buffer[300] = "";
        if (sm_i_getfield(buffer, field, i) < 0 || !*buffer)
            break;
        out.emplace_back(buffer);
    }
    return out;
}

std::string top_name() { return sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : ""; }

// What the box changes while it runs and must put back.
struct Settings {
    // Addresses of the installed entry arrays, not their contents. Equality therefore means that
    // the very same arrays are back in place, and a copy with equal entries would count as a
    // change.
    FuncEntry *lists[4];
    unsigned char *key_options;
    int option29, nl_routing, preview;
    std::string cwd;
    bool operator==(const Settings &) const = default;
};

// Takes the snapshot for the comparison before, during and after a box. The current directory is
// part of it, since the box must browse without moving the process.
Settings settings_now()
{
    Settings now{};
    const int types[4] = {SM_LIST_FIELD, SM_LIST_SCREEN, SM_LIST_GROUP, SM_LIST_PROTO};
    for (int i = 0; i < 4; i++)
        now.lists[i] = hooks_list(types[i])->entries;
    now.key_options = sm_keyopt_current();
    now.option29 = sm_option(29, SM_OPTION_QUERY);
    now.nl_routing = sm_keyoption(NL, KEY_ROUTING, -1);
    now.preview = rw_preview_mode;
    now.cwd = fs::current_path().string();
    return now;
}

class FileBox : public DisplayFixture {
protected:
    // `start_cwd` is where the process was before the test, and `root` is the temporary directory
    // made current for it. `TearDown` needs both.
    fs::path start_cwd, root;
    int library = -1;

    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        sm_keys_forget();
        sm_input_state_reset();
        steps().clear();
        // The remembered filters and recent directories live on between calls of the box. Left
        // from an earlier test, they would change the start directory and the drop-down of the
        // next one.
        filebox_forget_tables();
        filebox_set_labels(nullptr, nullptr);
        kw_lib_install();
        pr_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
        library = sm_l_open_syslib(VNT_TEST_BINARY_DIR "/data/system/vntrun4.lib");
        ASSERT_GT(library, 0);
        start_cwd = fs::current_path();
        // The test's name is part of the directory name, so two tests of this fixture do not work
        // in the same place.
        root = fs::temp_directory_path() / ("vnt_filebox_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted earlier run may have left, as a stray file would show up in the
        // lists.
        fs::remove_all(root);
        fs::create_directories(root / "sub");
        fs::create_directories(root / "alpha");
        // `b.txt` is made before `a.txt` while the tests expect `a.txt` first, so a list in
        // creation order would not pass. `notes.doc` is there to be filtered out by `*.txt`.
        for (const char *name : {"b.txt", "a.txt", "notes.doc"})
            std::ofstream(root / name) << "x";
        std::ofstream(root / "sub" / "c.txt") << "x";
        // Resolves symbolic links, which needs the directory to exist already. Without it a
        // temporary directory reached through a link could differ in spelling from
        // `fs::current_path()`, and the string comparisons in the tests would fail.
        root = fs::canonical(root);
        fs::current_path(root);
        sm_key_device(play_steps);
    }
    void TearDown() override
    {
        sm_key_device(nullptr);
        steps().clear();
        sm_input_state_reset();
        sm_keys_forget();
        // Goes back before `root` is deleted: some systems refuse to remove the current directory,
        // and elsewhere the process would be left in a directory that is gone.
        fs::current_path(start_cwd);
        fs::remove_all(root);
        pr_props_reset();
        DisplayFixture::TearDown();
        sm_l_close_all();
    }
    static void key(int k, std::function<void()> action = nullptr) { steps().push_back({std::move(action), k}); }
    // Queues one NL whose action first moves to the "wild" field and fills it, so the box receives
    // the text as if typed and then accepted. The lambda keeps the pointer, not a copy: `text`
    // must live until the key is played.
    static void type_name(const char *text)
    {
        key(NL, [text] {
            sm_n_gofield("wild");
            sm_n_putfield("wild", text);
        });
    }
};

} // namespace

TEST_F(FileBox, TheFilterListsMatchingFilesAndEveryDirectoryWithDotDotFirst)
{
    std::vector<std::string> files, directories;
    std::string shown_directory, shown_wild;
    key(EXIT, [&] {
        // The lists are read from the open form, inside the `sm_filebox` call. The captured locals
        // are still alive then, and the values can be checked after the form has closed.
        files = occurrences("filelist");
        directories = occurrences("dirlist");
        char buffer[300];
        sm_n_getfield(buffer, "directory");
        shown_directory = buffer;
        sm_n_getfield(buffer, "wild");
        shown_wild = buffer;
    });
    // Starts as "x" so that the empty result proves that the box cleared the buffer, not that
    // nobody touched it.
    char path[256] = "x";
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", "Open", FB_OPEN), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b.txt"}));
    // Then the drives, where the host has them ("C:" form).
    ASSERT_GE(directories.size(), 3u);
    // The filter `*.txt` applies to files only: "alpha" and "sub" do not match it and are listed
    // all the same.
    EXPECT_EQ(std::vector<std::string>(directories.begin(), directories.begin() + 3),
              (std::vector<std::string>{"..", "alpha", "sub"}));
    for (std::size_t i = 3; i < directories.size(); i++)
        EXPECT_TRUE(directories[i].size() == 2 && directories[i][1] == ':') << directories[i];
    EXPECT_EQ(shown_directory, root.string());
    EXPECT_EQ(shown_wild, "*.txt");
    EXPECT_NE(top_name(), "qmfilebx");
}

TEST_F(FileBox, AWildcardTypedIntoTheNameChangesTheFilterAndStays)
{
    std::vector<std::string> files;
    std::string window;
    // NL on a name with a wildcard does not end the box. It goes on to ask for the next key, whose
    // action finds the refiltered list and the same window on top.
    type_name("*.doc");
    key(EXIT, [&] {
        files = occurrences("filelist");
        window = top_name();
    });
    char path[256];
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", nullptr, FB_OPEN), 0);
    EXPECT_EQ(files, (std::vector<std::string>{"notes.doc"}));
    EXPECT_EQ(window, "qmfilebx");
}

TEST_F(FileBox, AnswersByFlagsAndDirectory)
{
    struct Case {
        const char *what;
        int flags;
        std::vector<const char *> names; // typed one after the other, each with NL
        bool enter_sub;                  // NL on "sub" of the directory list first
        int result;
        // Relative to `root`. A name without a slash is expected back as it stands, one with a
        // slash as a full path.
        std::string path;
    };
    const Case cases[] = {
        {"a file of the start directory comes back bare", FB_OPEN, {"a.txt"}, false, 1, "a.txt"},
        {"a missing file is refused when it must exist", FB_OPEN, {"missing.txt"}, false, 0, ""},
        {"a missing file is accepted for saving", FB_SAVE, {"missing.txt"}, false, 1, "missing.txt"},
        {"a missing file is accepted as new", FB_NEW, {"new.txt"}, false, 1, "new.txt"},
        {"an empty name chooses nothing", FB_OPEN, {""}, false, 0, ""},
        {"a file of another directory comes back with it", FB_OPEN, {"c.txt"}, true, 1, "sub/c.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the EXIT keys the previous case did not use; they would end this box before its
        // own keys are played.
        steps().clear();
        std::string cwd_inside;
        if (c.enter_sub)
            key(NL, [] {
                // Looks "sub" up by its text and puts the cursor on that occurrence; the NL that
                // follows then enters the directory.
                sm_n_gofield("dirlist");
                for (int i = 1; i <= 3; i++) {
                    char buffer[64];
                    sm_i_getfield(buffer, "dirlist", i);
                    if (std::string(buffer) == "sub")
                        sm_o_gofield(sm_n_fldno("dirlist"), i);
                }
            });
        for (const char *name : c.names)
            type_name(name);
        // Wraps the action of the last name typed, so the working directory is recorded after the
        // box has browsed. In the "sub" case the form already shows "sub" by then, while the
        // process must still be in `root`.
        auto typed = std::move(steps().back().action);
        steps().back().action = [&cwd_inside, typed] {
            cwd_inside = fs::current_path().string();
            typed();
        };
        // Anything still open (a message waiting, the box itself) ends on EXIT.
        key(EXIT);
        key(EXIT);
        key(EXIT);
        char path[256] = "x";
        EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", nullptr, c.flags), c.result);
        // For "sub/c.txt" this gives `root` plus "sub/c.txt" with the host's separators; "a.txt"
        // and the empty answer are compared unchanged.
        std::string expected = c.path.empty() || c.path.find('/') == std::string::npos
                                   ? c.path
                                   : (root / fs::path(c.path).make_preferred()).string();
        EXPECT_EQ(path, expected);
        EXPECT_EQ(cwd_inside, root.string()) << "the working directory stays while the box browses";
        EXPECT_EQ(fs::current_path(), root);
        EXPECT_NE(top_name(), "qmfilebx");
    }
}

TEST_F(FileBox, APathLongerThanTheBufferGivesMinusOne)
{
    // Twenty characters need 21 bytes with the terminator and the buffer has 10. `FB_SAVE` accepts
    // a file that does not exist, so the length alone decides the result.
    type_name("a-twenty-char-name.x");
    char path[10] = "";
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "", nullptr, FB_SAVE), -1);
    EXPECT_STREQ(path, "");
}

TEST_F(FileBox, EveryWayOutPutsTheSettingsBack)
{
    const Settings before = settings_now();
    Settings inside{};
    // Run from the first key of each way, when the box has already made its changes.
    auto take = [&] { inside = settings_now(); };
    const std::vector<std::vector<Step>> ways = {
        {{take, EXIT}},
        {{take, CLWIN}},
        {{take, 32766}},
        {{[&] { take(); sm_n_putfield("wild", "a.txt"); }, NL}},
        {{[&] { take(); sm_n_putfield("wild", "a.txt"); }, XMIT}},
        {{take, 0}}, // the input ends: ABORT
    };
    for (std::size_t i = 0; i < ways.size(); i++) {
        SCOPED_TRACE(i);
        // Copies the steps, which leaves `ways` intact, and replaces whatever the previous way
        // left in the queue.
        steps().assign(ways[i].begin(), ways[i].end());
        char path[256];
        int result = sm_filebox(path, sizeof path, nullptr, "*.txt", nullptr, FB_OPEN);
        // The ways differ in their answer: leaving gives 0 and choosing `a.txt` gives 1. Here it
        // matters only that none of them fails with a negative result.
        EXPECT_GE(result, 0);
        EXPECT_EQ(inside.option29, 3);
        EXPECT_EQ(inside.nl_routing, RETURN);
        EXPECT_EQ(inside.preview, 0);
        EXPECT_NE(inside.key_options, before.key_options) << "a private key option table";
        EXPECT_TRUE(settings_now() == before);
    }
}

// While the box runs the debugger hook hears nothing; it is put back afterwards.
TEST_F(FileBox, TheBoxRunsWithoutTheDebuggerHook)
{
    static int told = 0;
    // The plus sign turns the lambda into a plain function pointer, which works only without
    // captures; the counter is static for that reason.
    SmKslDebugHook before = sm_set_ksl_debug_hook(+[](int, int, const char *, int) { return ++told, 0; });
    bool hook_off = false;
    key(EXIT, [&] {
        // Setting a hook returns the one before it, so the current hook is read by setting null
        // and then putting the answer back.
        SmKslDebugHook now = sm_set_ksl_debug_hook(nullptr);
        hook_off = now == nullptr;
        sm_set_ksl_debug_hook(now);
    });
    char path[256];
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*", nullptr, FB_OPEN), 0);
    EXPECT_TRUE(hook_off);
    // One call does two things: it reinstalls the hook from before the test and returns the one
    // the box left in place, which must be the test's own.
    EXPECT_NE(sm_set_ksl_debug_hook(before), nullptr) << "put back after the box";
}

TEST_F(FileBox, CheckBoxesShowOnlyWithFlagAndLabel)
{
    // Both button flags are passed below, so the empty second label is the only reason for
    // "status2" to be absent.
    filebox_set_labels("&Read only", "");
    // Both start as the opposite of what is expected, so the checks fail if the action never runs.
    bool has1 = false, has2 = true;
    std::string label;
    key(EXIT, [&] {
        has1 = sm_n_fldno("status1") > 0;
        has2 = sm_n_fldno("status2") > 0;
        char buffer[64] = "";
        sm_n_getfield(buffer, "status1");
        label = buffer;
    });
    char path[256];
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*", nullptr, FB_OPEN | FB_BUTTON1 | FB_BUTTON2), 0);
    EXPECT_TRUE(has1);
    EXPECT_FALSE(has2) << "no label";
    EXPECT_EQ(label, "Read only");
    const char *one = nullptr, *two = nullptr;
    sm_filebox_result(&one, &two);
    // The labels come back as they were set, with the "&", although the form shows the first one
    // without it.
    EXPECT_STREQ(one, "&Read only");
    EXPECT_STREQ(two, "");
}

// "&x" in a label marks x as the check box's mnemonic; the "&" is not shown.
TEST_F(FileBox, AnAmpersandInALabelSetsTheMnemonic)
{
    struct Case {
        const char *label, *shown;
        // Counted in the text as shown: in "Keep copy" the "c" is the sixth character, after four
        // letters and a space.
        int position; // 1-based, 0 none
    } cases[] = {
        {"&Read only", "Read only", 1},
        {"Keep &copy", "Keep copy", 6},
        {"No mark", "No mark", 0},
        {"Last&", "Last&", 0}, // nothing after the "&"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        filebox_set_labels(c.label, nullptr);
        std::string label;
        // -1 tells an action that never ran from the 0 of a label without a mnemonic.
        int position = -1;
        key(EXIT, [&] {
            char buffer[64] = "";
            sm_n_getfield(buffer, "status1");
            label = buffer;
            position = sm_prop_get_int(sm_prop_id_widget_num(PR_CURSCREEN, sm_n_fldno("status1")), PR_MNEMONIC_POSITION);
        });
        char path[256];
        EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*", nullptr, FB_OPEN | FB_BUTTON1), 0);
        EXPECT_EQ(label, c.shown);
        EXPECT_EQ(position, c.position);
    }
}

// The "directory" field offers the recent directories, most recent first, as its drop-down.
TEST_F(FileBox, TheDirectoryFieldOffersTheRecentDirectories)
{
    // Must be called while the box is the current screen, since the field is looked up through
    // `PR_CURSCREEN`. The bound of 25 lies above the 20 directories the box remembers, so a list
    // that grew too long would show.
    auto offered = [] {
        std::vector<std::string> items;
        const int id = sm_prop_id_widget_num(PR_CURSCREEN, sm_n_fldno("directory"));
        for (int i = 1; i <= 25; i++) {
            const char *text = sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, i);
            if (!text || !*text)
                break;
            items.emplace_back(text);
        }
        return items;
    };
    std::vector<std::string> first, second;
    key(EXIT, [&] { first = offered(); });
    char path[256];
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", nullptr, FB_OPEN), 0);
    EXPECT_EQ(first, std::vector<std::string>{root.string()}) << "the working directory when the list is new";

    // A file chosen in "sub" puts it at the front.
    key(NL, [] { sm_i_gofield("dirlist", 3); }); // "..", "alpha", "sub"
    type_name("c.txt");
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", nullptr, FB_OPEN), 1);
    // The file lies outside the working directory, so the answer carries its directory.
    EXPECT_EQ(fs::path(path), root / "sub" / "c.txt");
    key(EXIT, [&] { second = offered(); });
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", nullptr, FB_OPEN), 0);
    EXPECT_EQ(second, (std::vector<std::string>{(root / "sub").string(), root.string()}));
}

// A double click on a list entry hands the list's control string "^fbx_mdbl()" to the box,
// which then accepts the entry as NL would.
TEST_F(FileBox, ADoubleClickOnAFileAcceptsIt)
{
    key(QCTL, [] {
        sm_n_gofield("filelist");
        sm_i_gofield("filelist", 2); // b.txt
        sm_input_qctl_set("^fbx_mdbl()");
    });
    key(EXIT); // reached only when the double click did nothing
    char path[256];
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", nullptr, FB_OPEN), 1);
    EXPECT_STREQ(path, "b.txt");
    // Two keys were queued and the EXIT is still there, so the box did not ask for another key
    // after the double click.
    EXPECT_EQ(steps().size(), 1u) << "the box ended on the pushed NL";
}

// NL on an entry of the file list, or a double click on it (its first click put the cursor
// there), chooses the file; the form closes without a word (its list's exit function is still
// there to run), and the settings are put back.
TEST_F(FileBox, EnterOrADoubleClickOnAFileOfTheListChoosesIt)
{
    for (int chooser : {NL, MDBL}) {
        SCOPED_TRACE(chooser);
        steps().clear();
        const Settings before = settings_now();
        // The double click comes as the mouse support makes it (the first click having put the
        // cursor on the entry); a key the box ignores carries it in.
        key(chooser == MDBL ? SM_PF(9) : NL, [chooser] {
            sm_n_gofield("filelist");
            sm_i_gofield("filelist", 2); // b.txt
            // Pushed back while the carrying key is being handed out, so the box reads the double
            // click as a key of its own, after the cursor has reached `b.txt`.
            if (chooser == MDBL)
                sm_ungetkey(MDBL);
        });
        key(EXIT); // reached only when something waits: a message, or the box itself
        key(EXIT);
        // The terminal's mouse driver for the double click, taken away again afterwards.
        FuncList *drivers = hooks_list(SM_LIST_MOUSE);
        // Copies the list head only; its `entries` still points at the array that
        // `term_mouse_install` may free. The entries are therefore saved separately in `kept`.
        const FuncList no_driver = *drivers;
        // the entries as they were: the install frees the array it merges into
        std::vector<FuncEntry> kept;
        if (no_driver.entries)
            kept.assign(no_driver.entries, no_driver.entries + no_driver.count + 1);
        // The count plus one also takes the element that closes the array: two drivers give three
        // saved entries.
        if (chooser == MDBL) {
            ASSERT_EQ(term_mouse_install(), 0);
        }
        char path[256] = "";
        EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", nullptr, FB_OPEN), 1);
        sm_mouse_forget();
        // True only if the install put a new array in place, so the NL round skips the whole
        // block.
        if (drivers->entries != no_driver.entries) {
            // Frees the merged array and restores the old head. The head's pointer may be stale by
            // now, so a fresh array is filled from `kept`. It comes from `sm_fmalloc` because the
            // list's arrays are released with `sm_ffree`. With no entries before, the pointer
            // simply stays null.
            sm_ffree(drivers->entries);
            *drivers = no_driver;
            if (!kept.empty()) {
                auto *copy = static_cast<FuncEntry *>(sm_fmalloc(kept.size() * sizeof(FuncEntry)));
                ASSERT_NE(copy, nullptr);
                std::copy(kept.begin(), kept.end(), copy);
                drivers->entries = copy;
            }
        }
        EXPECT_STREQ(path, "b.txt");
        // Three keys were queued and the box used one; a message on the way out would have taken
        // an EXIT as well.
        EXPECT_EQ(steps().size(), 2u) << "nothing waited for a key after the choice";
        EXPECT_NE(top_name(), "qmfilebx");
        EXPECT_TRUE(settings_now() == before);
    }
}

TEST_F(FileBox, TheBoxOnAnEightyByTwentyFourDisplay)
{
    key(EXIT, [] {
        sm_n_putfield("directory", "/data/scans"); // the temporary directory's name varies
        // Starts at 4 because "..", "alpha" and "sub" fill the first three occurrences and are the
        // same on every host.
        for (int i = 4; i <= 30; i++)               // and so do the host's drives
            sm_i_putfield("dirlist", i, "");
        // Brings the fields just changed to the display before it is compared with the stored
        // picture.
        sm_flush();
        display_test::expect_golden("file_box");
    });
    char path[256];
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", "Open a file", FB_OPEN), 0);
}

namespace {

std::vector<std::string> &requests_seen()
{
    static std::vector<std::string> seen;
    return seen;
}
// Directory the next dialog answer reports. It is a global because the control hook is a plain
// function and can capture nothing.
std::string dialog_directory;

// Plays the window system's file dialog: it notes what was asked and answers with a fixed file,
// the directory a test has set, and the second button on. Other requests get 0.
int file_dialog(int request, long argument, void *data)
{
    if (request != PI_CTL_FILE_BOX)
        return 0;
    auto *box = static_cast<SmFileBoxRequest *>(data);
    // Joined as flags, start, initial, filter and title, so one string comparison covers the whole
    // request. An empty title leaves a trailing space, as in "0 /d0 /d0 *.c ".
    requests_seen().push_back(std::to_string(argument) + " " + box->start + " " + box->initial + " " + box->filter +
                              " " + box->title);
    box->path = sm_strdup("chosen.txt");
    box->directory = sm_strdup(dialog_directory.c_str());
    box->buttons = FB_BUTTON2;
    return 0;
}

} // namespace

TEST_F(FileBox, TheWindowSystemDialogAndTheRememberedTables)
{
    pi_set_control_hook(file_dialog);
    requests_seen().clear();
    dialog_directory = "/d0";
    char path[256];
    // The answer combines 1 for a chosen file with the button state from the dialog.
    EXPECT_EQ(sm_filebox(path, sizeof path, "/start", "*.c", "Title", FB_SAVE | FB_BUTTON2), 1 | FB_BUTTON2);
    EXPECT_STREQ(path, "chosen.txt");
    ASSERT_EQ(requests_seen().size(), 1u);
    EXPECT_EQ(requests_seen()[0], "33 /start /start *.c Title");
    // Without a directory the remembered one of the filter is the start.
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.c", "", 0), 1 | FB_BUTTON2);
    // The directory the dialog returned is remembered for `*.c`, not the "/start" the caller
    // passed.
    EXPECT_EQ(requests_seen().back(), "0 /d0 /d0 *.c ");

    // Ten filters are remembered, the eleventh is not.
    filebox_forget_tables();
    for (int i = 0; i < 11; i++) {
        // Each round answers with a directory of its own, so a remembered filter would be
        // recognised by its start: `*.10` would begin in "/f10".
        dialog_directory = "/f" + std::to_string(i);
        sm_filebox(path, sizeof path, "/x", ("*." + std::to_string(i)).c_str(), nullptr, 0);
    }
    EXPECT_EQ(filebox_filter_count(), 10u);
    sm_filebox(path, sizeof path, nullptr, "*.10", nullptr, 0);
    EXPECT_EQ(requests_seen().back(), "0 " + root.string() + " " + root.string() + " *.10 ")
        << "an unremembered filter starts in the working directory";

    // The 21st directory pushes the oldest out; one used again moves to the front.
    filebox_forget_tables();
    // The rounds add "/r0" to "/r20". With room for 20, "/r0" drops out, which leaves "/r20" in
    // front and "/r1" at the back.
    for (int i = 0; i < 21; i++) {
        dialog_directory = "/r" + std::to_string(i);
        sm_filebox(path, sizeof path, "/x", "*", nullptr, 0);
    }
    // A reference, so the checks after the next call see the list as that call left it.
    const auto &recent = filebox_recent_directories();
    ASSERT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent.front(), "/r20");
    EXPECT_EQ(recent.back(), "/r1");
    // Already in the list, so it must move to the front without a second entry; the size stays 20.
    dialog_directory = "/r5";
    sm_filebox(path, sizeof path, "/x", "*", nullptr, 0);
    EXPECT_EQ(recent.front(), "/r5");
    EXPECT_EQ(recent.size(), 20u);
}

TEST_F(FileBox, TheScriptFormWritesThePathIntoAField)
{
    pi_set_control_hook(file_dialog);
    dialog_directory = "/d";
    EXPECT_EQ(sm_qfilebox("no_such_field", "/x", "*", "", 0), -1);
    // Opens a window that has a field called "message", giving the script form a place to write
    // the path to.
    ASSERT_EQ(sm_r_window("qmmessage", 0, 0), 0);
    EXPECT_EQ(sm_qfilebox("message", "/x", "*", "", FB_OPEN), 1 | FB_BUTTON2);
    char buffer[64] = "";
    sm_n_getfield(buffer, "message");
    EXPECT_STREQ(buffer, "chosen.txt");
}

TEST_F(FileBox, ADirectoryThatCannotBeEnteredLeavesTheBoxWhereItWas)
{
    std::string directory;
    std::vector<std::string> files;
    // A name that is no directory: SM_CHDIR; the box stays in its directory.
    key(NL, [] {
        sm_n_gofield("directory");
        sm_n_putfield("directory", "no_such_dir");
        // Runs the field's validation at once, so the bad directory is refused inside this action,
        // before its NL is handed out.
        sm_n_validate("directory");
    });
    key(EXIT, [&] {
        char buffer[300] = "";
        sm_n_getfield(buffer, "directory");
        directory = buffer;
        files = occurrences("filelist");
    });
    // Spare keys: the message about the directory may use up an EXIT, and the box still needs one
    // to close.
    key(EXIT);
    key(EXIT);
    char path[256];
    EXPECT_EQ(sm_filebox(path, sizeof path, nullptr, "*.txt", nullptr, FB_OPEN), 0);
    EXPECT_EQ(directory, root.string());
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(fs::current_path(), root);
}
