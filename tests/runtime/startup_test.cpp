// Start-up and shut-down of the runtime: headless start with the runtime's own message file,
// the order of the requests the presentation hooks, the optional hooks and the drivers see,
// a second start that reads nothing again, the initialisation errors that end the process with
// status 2, and the process-wide values kept by start-up.
#include <gtest/gtest.h>

#include "property/core/pr_request.h"
#include "vnt/sm_pi_props.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_xa.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "runtime/hooks/builtin_funcs.h"
#include "runtime/startup/startup_internal.h"
#include "manager/widgets/chart_callbacks.h"
#include "manager/term/keysets.h"
#include "manager/display/sm_display.h"
#include "manager/term/video_key_setup.h"
#include "present/input/pi_keys.h"
#include "foundation/test_support.h"
#include "vnt/pi_hooks.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_install.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_startup.h"

namespace {

using test_support::TempDir;
using test_support::write_file;

// Starts and stops the runtime in a controlled process and checks what it calls, reads and
// reports. The fixture clears the process-wide state, answers environment lookups from a map and
// installs hooks that append to one event list; a test fills the map, calls sm_initcrt and
// compares the list or the resulting values. Settings must be in place before the start, because
// later starts do not read them again. The StartupValues tests call the kept values and error
// texts directly, without the fixture. Starts that fail run in a child process, as they end it.
const std::string kRuntimeMessages = std::string(VNT_TEST_BINARY_DIR) + "/data/msg/vntmsg.bin";

std::map<std::string, std::string> environment;
// Like the real lookup it returns null for an unset name. The pointer leads into the map's own
// string, so it holds until that entry is changed or removed.
char *test_getenv(const char *name)
{
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.data();
}

// Everything the hooks, drivers and layers are told, in order.
std::vector<std::string> events;
// All recorders append to the same list, which makes the order between different hooks visible and
// not just the order within one.
void record(const std::string &event) { events.push_back(event); }
// When false, the control hook still records its requests but does not mark the keys as set up,
// and the start then asks for SMKEY.
bool control_sets_up_keys = true;

int record_io(int code, long argument, void *)
{
    record("io " + std::to_string(code) + "/" + std::to_string(argument));
    return 0;
}
int record_control(int request, long argument, void *)
{
    record("pi " + std::to_string(request) + "/" + std::to_string(argument));
    if (request == 518 && control_sets_up_keys)
        pi_mark_keys_set_up(1);
    return 0;
}
int record_startup_hook(const char *) { record("startup hook"); return 0; }
int record_shutdown_hook() { record("shutdown hook"); return 0; }
int record_insert_hook(int state) { record("insert " + std::to_string(state)); return 0; }
int record_rw(int request, long, void *) { record("rw " + std::to_string(request)); return 0; }
int record_db(int request, long, void *) { record("db " + std::to_string(request)); return 0; }
int record_com(int operation, long, void *) { record("com " + std::to_string(operation)); return 0; }
int record_mouse(int operation, void *) { record("mouse " + std::to_string(operation)); return 0; }
// Scroll drivers accept their initialisation call (operation 0) quietly.
int scroll_default(void *, int operation) { if (operation == -1) record("scroll 102"); return 1; }
int scroll_second(void *, int operation) { if (operation == -1) record("scroll 104"); return 1; }
// The other two scroll drivers return 1, so 42 shows whose answer becomes the result of the
// shut-down.
int scroll_listed(void *, int operation) { if (operation == -1) record("scroll list"); return 42; }
void chart_defaults() { record("chart defaults"); }
int chart_shutdown() { record("chart shutdown"); return 0; }

using test_support::written_bytes;

// Builds a message file in memory with one message and the given version in its header, so a test
// can offer the runtime a file that differs in version.
std::string message_file_of_version(int version)
{
    return written_bytes([&](KFILE *out) {
        SmMsgWriter *writer = sm_msgw_new();
        sm_msgw_header(writer, version, KW_KIND_MESSAGES);
        sm_msgw_add(writer, "SM", 1, "Not enough memory.");
        // The status is kept in a variable because the writer has to be freed before the lambda
        // returns it.
        int status = sm_msgw_write(writer, out);
        sm_msgw_free(writer);
        return status;
    });
}

// Gives each test a runtime that behaves as if the process had never started it, and removes
// hooks, messages, key and video files afterwards so that they do not leak into other tests.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installing returns the previous function, so null is installed to learn it and the next
        // line puts it back.
        saved_mouse = sm_install_mouse_notify(nullptr);
        sm_install_mouse_notify(saved_mouse);
        // Without this the start would count as a later one and skip reading setup and messages.
        sm_startup_forget();
        sm_setup_reset();
        sm_install_forget_all();
        // These are the classes a message file can fill in the tests below: unnamed, SM and DM.
        for (int msg_class : {0, 8, 13})
            sm_msg_del(msg_class);
        sm_video_setup_reset();
        sm_video_file_forget();
        sm_keyset_free_all();
        sm_display_set_size(24, 80);
        pi_mark_keys_set_up(0);
        environment.clear();
        events.clear();
        control_sets_up_keys = true;
        // From here on lookups see the map alone, so variables of the machine running the tests
        // have no effect.
        sm_set_getenv_hook(test_getenv);
        // No first setup file: the base directory is empty.
        sm_set_setup_var(SM_INI_SMBASE, dir.path().c_str());
        pi_set_io_hook(record_io);
        pi_set_control_hook(record_control);
        rows = sm_display_rows();
        columns = sm_display_cols();
    }
    void TearDown() override
    {
        // The shut-down comes before the hooks are taken away, since it still calls them. A test
        // that never started, or already shut down, skips it.
        if (sm_is_initialised())
            sm_reset_runtime();
        pi_set_io_hook(nullptr);
        pi_set_control_hook(nullptr);
        sm_rw_set_ctrl_hook(nullptr);
        sm_set_com_hook(nullptr);
        sm_install_mouse_notify(saved_mouse); // the mouse layer's own, for later tests
        sm_chart_callbacks_register(nullptr);
        sm_slib_unload_all();
        sm_install_forget_all();
        sm_startup_forget();
        sm_setup_reset();
        sm_set_getenv_hook(nullptr);
        sm_option_reset_defaults();
        for (int msg_class : {0, 8, 13})
            sm_msg_del(msg_class);
        // The key and video files a start read stay loaded for the next start: later tests
        // start without them.
        sm_video_setup_reset();
        sm_video_file_forget();
        sm_keyset_free_all();
        pi_mark_keys_set_up(0);
        sm_display_set_size(rows, columns);
    }
    TempDir dir;
    int rows = 0;
    int columns = 0;
    SmMouseNotify saved_mouse = nullptr;
};

TEST_F(Startup, StartsHeadlessAndShutsDownInTheDocumentedOrder)
{
    environment["SMMSGS"] = kRuntimeMessages;
    FuncEntry hooks[] = {{nullptr, SM_FUNC(record_startup_hook), 0, 0, 0, 0},
                         {nullptr, SM_FUNC(record_shutdown_hook), 0, 0, 0, 0},
                         {nullptr, SM_FUNC(record_insert_hook), 0, 0, 0, 0},
                         {nullptr, SM_FUNC(scroll_default), 0, 0, 0, 0},
                         {nullptr, SM_FUNC(scroll_second), 0, 0, 0, 0}};
    int types[] = {SM_HOOK_STARTUP, SM_HOOK_SHUTDOWN, SM_HOOK_INSERT_MODE,
                   SM_HOOK_SCROLL_DEFAULT, SM_HOOK_SCROLL_SECOND};
    // Hook i is installed under type i, so the two arrays must stay in the same order.
    for (int i = 0; i < 5; i++) {
        // sm_install takes the count by address and may write to it, as the count query further
        // down shows, so each pass gets a fresh 1.
        int one = 1;
        sm_install(types[i], &hooks[i], &one);
    }
    FuncEntry listed = {"listed", SM_FUNC(scroll_listed), 0, 0, 0, 0};
    int one = 1;
    sm_install(SM_LIST_SCROLL, &listed, &one);
    sm_rw_set_ctrl_hook(record_rw);
    sm_set_db_hook(record_db);
    sm_set_com_hook(record_com);
    sm_install_mouse_notify(record_mouse);
    SmChartCallbacks chart = {nullptr, chart_defaults, chart_shutdown};
    sm_chart_callbacks_register(&chart);
    TempDir dir;
    const std::string library = dir.file("app.lib");
    sm_l_close_all();
    // Taken before the start because the mode in force then decides which insert event is
    // expected.
    int insert_before = sm_inquire(I_INSMODE);

    ASSERT_EQ(sm_initcrt("/start/path"), 0);
    // The start switches to the opposite mode: 0 before it gives "insert 1", 1 gives "insert 0".
    std::string insert_event = "insert " + std::to_string(1 - insert_before);
    // Comparing the whole list also catches an extra or missing call. The scroll drivers do not
    // appear, as they record just operation -1, which comes at shut-down.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "io 6/0", "startup hook", "pi 518/0", "io 0/0",
                          // the status line drawn afresh, the status bar laid out, the
                          // message line cleared, the display brought up to date
                          "io 7/100", "pi 1024/1", "pi 1027/0", "pi 1024/0", "pi 513/0", insert_event,
                          "pi 4352/2", "mouse 0",
                          "chart defaults"}));
    EXPECT_EQ(sm_is_initialised(), 1);
    EXPECT_EQ(sm_inquire(I_BSNESS), 1);
    // With a presentation layer its property set is registered; no set answers the
    // transaction monitor's ids without a monitor.
    EXPECT_EQ(pr_lookup_prop_name("gui_height"), PR_GUI_HEIGHT);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_TP_EXC_CODE), PR_E_PROP);
    LibError error{};
    // An empty library is written and closed first, so that sm_l_open has a real file to open. Its
    // number is used again after the shut-down.
    KLIB *made = kw_lib_open(library.c_str(), KF_WRITE | KF_CREATE, &error);
    ASSERT_NE(made, nullptr);
    kw_lib_close(made);
    const int number = sm_l_open(library.c_str());
    ASSERT_GT(number, 0);
    EXPECT_EQ(sm_display_active(), 1);
    EXPECT_STREQ(sm_msg_get(SM_MALLOC), "Not enough memory");
    EXPECT_STREQ(sm_os_setting(SM_OS_STARTUP_PATH), "/start/path");
    EXPECT_NE(sm_os_setting(SM_OS_STARTED), nullptr);
    int functions = -1, own_functions = 0;
    // With a null table the call installs nothing and writes the size of the list to the count.
    // Starting from -1 shows that it was written.
    sm_install(SM_LIST_PROTO, nullptr, &functions);
    hooks_lib_function_table(&own_functions);
    // Rules out that the next comparison passes with both counts at zero.
    EXPECT_GT(own_functions, 0);
    EXPECT_EQ(functions, own_functions); // the runtime's own script-callable functions

    // Drops the events of the start, so the next list holds the shut-down alone.
    events.clear();
    EXPECT_EQ(sm_reset_runtime(), 42); // the last call: the listed scroll driver
    // The report writer, database, communication and mouse layers hear of the end before the
    // display is closed; the shutdown hook runs between the last display calls, and the scroll
    // drivers come last.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "rw 20", "db 6", "com 8", "mouse 1",
                          "pi 1024/0", "pi 1024/1", // the message line cleared, the status line redrawn
                          "insert 0", "io 7/110", "io 7/101",
                          "io 9/0", "io 1/0", "shutdown hook", "io 3/0", "chart shutdown",
                          "pi 512/0", "scroll 102", "scroll 104", "scroll list"}));
    EXPECT_EQ(sm_l_close(number), -2); // shut-down closed the screen libraries
    EXPECT_EQ(sm_is_initialised(), 0);
    EXPECT_EQ(sm_display_active(), 0);
    EXPECT_EQ(sm_os_setting(SM_OS_STARTED), nullptr);

    // Not started: only the report writer and the end of display use hear of it.
    events.clear();
    sm_reset_runtime();
    EXPECT_EQ(events, (std::vector<std::string>{"rw 20", "io 1/0"}));
}

TEST_F(Startup, ASecondStartReadsNeitherSetupNorMessagesAgain)
{
    environment = {{"SMMSGS", kRuntimeMessages}, {"SMEDITOR", "first"}};
    ASSERT_EQ(sm_initcrt(""), 0);
    EXPECT_STREQ(sm_soption_value(SO_EDITOR), "first");

    // With the class deleted, its absence after the next start proves that no message file was
    // read.
    sm_msg_del(8);
    // The named file does not exist, so a start that did read messages would end the process
    // instead of returning 0. The new editor value would show a second look at the settings.
    environment = {{"SMMSGS", dir.file("missing.bin")}, {"SMEDITOR", "second"}};
    EXPECT_EQ(sm_initcrt(""), 0);
    EXPECT_EQ(sm_msg_hastype(8), 0);
    EXPECT_STREQ(sm_soption_value(SO_EDITOR), "first");

    // Nor after a shut-down: the first start of the process read them.
    sm_reset_runtime();
    // The shut-down clears the started state but not the memory that settings were read, so this
    // start also leaves class 8 empty.
    EXPECT_EQ(sm_initcrt(""), 0);
    EXPECT_EQ(sm_msg_hastype(8), 0);
}

TEST_F(Startup, TheMainMessageFileGivesTheDatabaseAndUnnamedClassesToo)
{
    // Each number is its class times 4096 plus one: 8 * 4096 + 1 = 32769, 13 * 4096 + 1 = 53249,
    // and 1 for class 0. One file thus fills three classes.
    write_file(dir.file("all.bin"), test_support::compiled_messages("class SM 8\n32769 Memory\n"
                                                 "class DM 13\n53249 Database\n"
                                                 "class 0\n1 Unnamed\n"));
    environment["SMMSGS"] = dir.file("all"); // the extension "bin" is added
    // Set before the start, so that start-up runs with the database component present.
    sm_component_flag_set(SM_COMPONENT_DBMS);
    ASSERT_EQ(sm_initcrt(""), 0);
    EXPECT_STREQ(sm_msg_get(32769), "Memory");
    EXPECT_STREQ(sm_msg_get(53249), "Database");
    EXPECT_STREQ(sm_msg_get(1), "Unnamed");
}

TEST_F(Startup, NamedVideoAndKeyFilesServeWithoutThePresentationHook)
{
    // With no hook to answer the key request, the start depends on the files named by SMVIDEO and
    // SMKEY; leaving out the video file is one of the error cases below.
    pi_set_control_hook(nullptr);
    const std::string terminals = std::string(VNT_TEST_BINARY_DIR) + "/data/term/";
    environment = {{"SMMSGS", kRuntimeMessages},
                   {"SMVIDEO", terminals + "xterm.vid"},
                   {"SMKEY", terminals + "xterm.key"}};
    ASSERT_EQ(sm_initcrt(""), 0);
    EXPECT_EQ(sm_video_set_up(), 1);
    // This mark belongs to the presentation layer, so it stays 0 although the key file was loaded.
    EXPECT_EQ(pi_keys_set_up(), 0);
    EXPECT_EQ(sm_display_rows(), 23); // 24 lines, the last one the status line
    EXPECT_STREQ(sm_keylabel(SM_PF(1)), "F1");
}

TEST(StartupValues, IniNameSavedHandlesDatabaseHookAndComponentFlags)
{
    // The checks below expect the built-in name and no component flags, so values set by an
    // earlier test must go first.
    sm_startup_forget();
    EXPECT_STREQ(sm_ini_file_name(), "vanr4w32.ini");
    // Static because start-up keeps the pointer itself, and the text must outlive this test.
    static const char kIni[] = "/etc/vellumcast.ini";
    sm_set_ini_file_name(kIni);
    EXPECT_EQ(sm_ini_file_name(), kIni); // kept, not copied

    int entry_arguments = 0, client_window = 0;
    // Two different variables are used so that a mix-up of the two slots would show; their
    // addresses are compared and the numbers never read.
    sm_set_saved_ptr1(&entry_arguments);
    sm_set_saved_ptr2(&client_window);
    EXPECT_EQ(sm_saved_ptr1(), &entry_arguments);
    EXPECT_EQ(sm_saved_ptr2(), &client_window);

    EXPECT_EQ(sm_set_db_hook(record_db), 0);
    EXPECT_EQ(sm_set_db_hook(nullptr), 0); // null changes nothing
    EXPECT_EQ(sm_db_hook(), record_db);

    // Each call returns the flags as they were before it and adds its own: first 0, then the
    // database flag, and both are set in the end.
    EXPECT_EQ(sm_component_flag_set(SM_COMPONENT_DBMS), 0);
    EXPECT_EQ(sm_component_flag_set(SM_COMPONENT_QEL), SM_COMPONENT_DBMS);
    EXPECT_EQ(sm_component_flags(), SM_COMPONENT_DBMS | SM_COMPONENT_QEL);
    sm_startup_forget();
}

TEST(StartupValues, ErrorTextsComeFromMessagesElseFromBuiltInTexts)
{
    // With these classes gone the first round must fall back on the built-in texts.
    for (int msg_class : {0, 8})
        sm_msg_del(msg_class);
    struct Case {
        int code;
        const char *name;
        // Codes -3, -4 and -11 have no built-in text, and -6 and -9 leave the name out. Code -2
        // drops the ending SECTION from the name, so MYSECTION is reported as section 'MY'.
        const char *text; // null: no text
    } without_messages[] = {
        {-1, "SMKEY", "SMKEY: Environment variable missing"},
        {-2, "MYSECTION", "section 'MY' not found"},
        {-3, "x.bin", nullptr},
        {-4, "x.bin", nullptr},
        {-5, "x.bin", "x.bin: Bad file format"},
        {-6, "SMPATH", "Insufficient memory"},
        {-7, "x.bin", "x.bin: File version number not current"},
        {-8, nullptr, "Neither PI nor character initialization was performed in qmain/qxmain"},
        {-9, "x", "Bad argument"},
        {-10, "app.lib", "app.lib: Cannot find library"},
        {-11, "x", nullptr},
    };
    for (const Case &c : without_messages) {
        const char *text = sm_init_error_text(c.code, c.name);
        // Null is turned into "(none)" on both sides, so a missing text can be compared and
        // printed like any other.
        EXPECT_EQ(text ? std::string(text) : "(none)", c.text ? c.text : "(none)") << c.code;
    }
    // No name is passed here: the function derives SMVIDEO from its first argument.
    EXPECT_STREQ(sm_init_file_error_text(16, -1), "SMVIDEO: Environment variable missing");

    // From here on the messages are loaded, and the same codes are asked again to show which
    // source wins.
    ASSERT_EQ(sm_msgread("SM", 8, MSG_FILENAME, kRuntimeMessages.c_str()), 0);
    // This code had no text a moment ago; the message supplies one and the name follows in
    // parentheses.
    EXPECT_STREQ(sm_init_error_text(-3, "x.bin"), "File not found. (x.bin)");
    EXPECT_STREQ(sm_init_error_text(-7, "x.bin"),
                 "The file was written by another version and cannot be read. (x.bin)");
    // The wording for -1 is the same with messages loaded as without.
    EXPECT_STREQ(sm_init_error_text(-1, "SMMSGS"), "SMMSGS: Environment variable missing");
    sm_msg_set(32850, ""); // an empty message counts as missing
    EXPECT_STREQ(sm_init_error_text(-10, "app.lib"), "app.lib: Cannot find library");
    // Removes the emptied message and the loaded class, so that later tests find neither.
    sm_msg_override_clear();
    sm_msg_del(8);
}

// ---- initialisation errors: each ends the process with status 2 after one line ----

void print_with_marker(const char *text, const char *name)
{
    // Null arguments are printed as empty text, because passing null to %s is undefined.
    std::fprintf(stderr, "routine <%s> [%s]\n", text ? text : "", name ? name : "");
}
// The handler simply returns, and the process still ends with status 2, as the last case expects.
void handler_with_marker(int code, const char *) { std::fprintf(stderr, "handler %d\n", code); }

TEST_F(Startup, EachInitialisationErrorEndsTheProcessWithStatusTwo)
{
    // Writes 8 << 8, which is 2048, as the version in the header of an otherwise complete message
    // file.
    write_file(dir.file("old.bin"), message_file_of_version(8 << 8));
    // The length 11 counts the ten visible characters and spaces of the line and its newline.
    std::string setup = written_bytes([](KFILE *out) {
        char error[128];
        return sm_setup_compile("SMPATH = x\n", 11, out, error, sizeof error);
    });
    write_file(dir.file("vars.bin"), setup);
    // Cuts KW_SHORT_HEADER bytes off the end of a valid setup file, so it begins correctly but is
    // incomplete.
    write_file(dir.file("damaged.bin"), setup.substr(0, setup.size() - KW_SHORT_HEADER));
    // With a first setup file read, a missing setting is reported by its own name.
    auto with_setup_and_messages = [&] {
        environment["SMVARS"] = dir.file("vars.bin");
        environment["SMMSGS"] = kRuntimeMessages;
    };

    struct Case {
        const char *what;
        // Run inside the child process, so whatever a case changes in the map or the hooks is gone
        // before the next case.
        std::function<void()> arrange;
        // The expression may match anywhere in the output. A missing message file has no built-in
        // text to expect, so that case looks for the file name alone.
        const char *report; // a regular expression for the error output
    } cases[] = {
        {"no display path", [] { pi_set_io_hook(nullptr); },
         "Neither PI nor character initialization was performed in qmain/qxmain"},
        {"no message file and no first setup file", [] {},
         "SMVARS: Environment variable missing"},
        {"message file missing", [&] { environment["SMMSGS"] = dir.file("missing.bin"); },
         "missing\\.bin"},
        {"message file of another version", [&] { environment["SMMSGS"] = dir.file("old.bin"); },
         "old\\.bin: File version number not current"},
        {"second setup file damaged",
         [&] {
             // The report names the variable SMSETUP, not the path of the file it points to.
             environment["SMSETUP"] = dir.file("damaged.bin");
             environment["SMMSGS"] = kRuntimeMessages;
         },
         "SMSETUP: Bad file format"},
        {"no video file without presentation",
         [&] {
             pi_set_control_hook(nullptr);
             with_setup_and_messages();
         },
         "SMVIDEO: Environment variable missing"},
        {"keys not set up by the presentation",
         [&] {
             // The hook stays installed and answers 0, which is not enough: without the mark for
             // the keys the start wants a key file.
             control_sets_up_keys = false;
             with_setup_and_messages();
         },
         "SMKEY: Environment variable missing"},
        {"no video file and no first setup file",
         [] {
             // The video file is missing as two cases earlier, but with SMVARS unset the report
             // names SMVARS instead of SMVIDEO.
             pi_set_control_hook(nullptr);
             environment["SMMSGS"] = kRuntimeMessages;
         },
         "SMVARS: Environment variable missing"},
        {"video file missing",
         [&] {
             environment["SMMSGS"] = kRuntimeMessages;
             // The presentation hook is installed here, yet a video file that is named must still
             // exist. The messages are loaded by then, so the text comes from them.
             environment["SMVIDEO"] = dir.file("missing.vid");
         },
         "File not found\\. \\(.*missing\\.vid\\)"},
        {"print routine installed",
         [] {
             // Removing the display path is the shortest way to an error, as it needs no files;
             // the next case uses it too.
             pi_set_io_hook(nullptr);
             sm_set_init_error_print(print_with_marker);
         },
         "routine <Neither PI.*> \\[\\]"},
        {"handler installed",
         [] {
             pi_set_io_hook(nullptr);
             sm_set_init_error_handler(handler_with_marker);
         },
         "handler -8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The child must exit with code 2 and its error output must match. A start that returned
        // would fail the case, since the statement would end without an exit.
        EXPECT_EXIT(
            {
                c.arrange();
                sm_initcrt("");
            },
            ::testing::ExitedWithCode(2), c.report);
    }
}

} // namespace
