// The vntrun32 program: started headless with the runtime's own message file it starts and
// stops the runtime and ends with status 0; without a display path it says that there is no
// terminal, and without a message file start-up fails with its initialisation error; both end
// with status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "screen/screenfile/screen_source.h"
#include "support/child_process.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"

namespace {

using test_support::TempDir;

const std::string kBuild = VNT_TEST_BINARY_DIR;

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the built program with exactly the given environment, no shell involved.
ProgramRun run_vntrun32(const std::vector<std::string> &arguments,
                        const std::vector<std::string> &environment, const TempDir &dir,
                        const std::string &input = "")
{
    ProgramRun run{-1, "", ""};
    test_support::write_file(dir.file("in"), input);
    run.status = test_support::run_program(kBuild + "/vntrun32", arguments, environment,
                                           dir.file("out"), dir.file("err"), dir.file("in"));
    if (run.status < 0)
        return run;
    // Windows programs end their lines with CR LF: the texts are compared as lines.
    auto lines = [](std::string text) {
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
            text.erase(at, 1);
        return text;
    };
    run.out = lines(test_support::read_file(dir.file("out")));
    run.err = lines(test_support::read_file(dir.file("err")));
    return run;
}

TEST(Vntrun32, StartsHeadlessOnlyWithADisplayPathAndItsMessages)
{
    TempDir dir;
    const std::string base = "SMBASE=" + dir.path(); // no first setup file there
    const std::string messages = "SMMSGS=" + kBuild + "/data/msg/vntmsg.bin";
    const std::string sample = kBuild + "/data/sample/sample.lib";
    struct Case {
        const char *what;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
        const char *error; // part of the error output ("" for none)
    } cases[] = {
        {"headless with the message file", {"--headless", "--show", sample, "vnmain"}, {base, messages}, 0, ""},
        {"headless with the runtime's first setup file",
         {"--headless", "--show", sample, "vnmain"},
         {base, "SMVARS=" + kBuild + "/data/setup/smvars.bin", "SMPATH=" + kBuild + "/data/msg"},
         0, ""},
#ifdef _WIN32
        // The window system is the display; without a library there is no system library.
        {"no display path", {}, {base, messages}, 2, "the system library vntrun4.lib cannot be opened"},
#else
        {"no display path", {}, {base, messages}, 2,
         "standard input and output are not a terminal, so there is nothing to show the screens on; "
         "--headless runs without a display"},
#endif
        {"no message file", {"--headless"}, {base}, 2, "SMVARS: Environment variable missing"},
        {"version", {"--version"}, {}, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A folder a run: on Windows the window system's run may still hold its files a moment.
        TempDir run_dir;
        ProgramRun run = run_vntrun32(c.arguments, c.environment, run_dir);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (*c.error)
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "");
    }
    TempDir version_dir;
    EXPECT_EQ(run_vntrun32({"--version"}, {}, version_dir).out.rfind("vntrun32 ", 0), 0u);
}

TEST(Vntrun32, TheRecordingDriverLogsEveryOperationAndTheInputEnds)
{
    TempDir dir;
    const std::string base = "SMBASE=" + dir.path();
    const std::string messages = "SMMSGS=" + kBuild + "/data/msg/vntmsg.bin";
    const std::string log = dir.file("ops.log");
    ProgramRun run =
        run_vntrun32({"--pi-record", log, "--show", kBuild + "/data/sample/sample.lib", "vnmain"}, {base, messages}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string ops = test_support::read_file(log);
    EXPECT_EQ(ops.rfind("PI_OP_START 0 argc=", 0), 0u) << ops;
    for (const char *line : {"\nPI_OP_OPTIONS 0\n", "\nPI_OP_KEY_NAMES 0\n", "\nPI_OP_QUIT 0\n"})
        EXPECT_NE(ops.find(line), std::string::npos) << line << ops;

    // The sample application under the recording driver: nothing is scripted, so the run ends
    // at once, although the sample's timer would fire every minute of the driver's clock.
    const std::vector<std::string> sample_environment = {
        base, "SMVARS=" + kBuild + "/data/setup/smvars.bin",
        "SMPATH=" + kBuild + "/data/msg;" + kBuild + "/data/term"};
    run = run_vntrun32({"--pi-record", log, "--lib", kBuild + "/data/system/vntrun4.lib", "--lib",
                        kBuild + "/data/sample/sample.lib", "--app", "vnmain"},
                       sample_environment, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(test_support::read_file(log).find("\nPI_OP_QUIT 0\n"), std::string::npos);

    // A log that cannot be written stops the program before start-up.
    run = run_vntrun32({"--pi-record", dir.file("missing/ops.log")}, {base, messages}, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot be created"), std::string::npos) << run.err;
}

// With the recording driver --show opens the screen as a form window, created and shown at the
// sync before the first wait for input, and parked when the input ends.
TEST(Vntrun32, TheRecordingDriverShowsAScreenAsAFormWindow)
{
    TempDir dir;
    const std::vector<std::string> environment = {
        "SMBASE=" + dir.path(), "SMVARS=" + kBuild + "/data/setup/smvars.bin",
        "SMPATH=" + kBuild + "/data/msg;" + kBuild + "/data/term"};
    const std::string log = dir.file("ops.log");
    ProgramRun run = run_vntrun32({"--pi-record", log, "--show", kBuild + "/data/sample/sample.lib", "vnmain"},
                                  environment, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string ops = test_support::read_file(log);
    const size_t create = ops.find("\nPI_OP_FORM_CREATE 0 form=vnmain\n");
    const size_t show = ops.find("\nPI_OP_FORM_SHOW 0 form=vnmain\n");
    const size_t park = ops.find("\nPI_OP_FORM_PARK 0 form=vnmain\n");
    ASSERT_NE(create, std::string::npos) << ops;
    ASSERT_NE(show, std::string::npos) << ops;
    ASSERT_NE(park, std::string::npos) << ops;
    EXPECT_LT(create, show);
    EXPECT_LT(show, park);
    EXPECT_NE(ops.find("\nPI_OP_FORM_CHAR_SIZE 0\n", create), std::string::npos) << "the cell size follows the font";
}

// The command line and the sample application run headless: the run ends when the input ends,
// bad options are refused with the usage, and every failure says in words what failed.
TEST(Vntrun32, CommandLineAndHeadlessRunsEndAndSayWhatFailed)
{
    TempDir dir;
    test_support::write_file(dir.file("garbled.lib"), std::string(3000, '\x5a'));
    const std::vector<std::string> environment = {
        "SMBASE=" + dir.path(), "SMVARS=" + kBuild + "/data/setup/smvars.bin",
        "SMPATH=" + kBuild + "/data/msg;" + kBuild + "/data/term;" + kBuild + "/data/report"};
    const std::string system = kBuild + "/data/system/vntrun4.lib";
    const std::string sample = kBuild + "/data/sample/sample.lib";
    struct Case {
        const char *what;
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string out;   // part of the standard output ("" for none expected)
        std::string error; // part of the error output ("" for none)
    } cases[] = {
        {"help", {"--help"}, "", 0, "SMPATH", ""},
        {"help names the variables", {"--help"}, "", 0, "SMVARS", ""},
        {"help names the chart library's folder", {"--help"}, "", 0, "build/data/chart", ""},
        {"help tells the headless input", {"--help"}, "", 0, "Each byte of the input is one", ""},
        {"unknown option", {"--frobnicate"}, "", 2, "", "unknown option --frobnicate"},
        {"usage after an unknown option", {"-x"}, "", 2, "", "Usage: vntrun32"},
        {"option without its value", {"--headless", "--app"}, "", 2, "", "a value is missing after --app"},
        {"keys need a terminal", {"--headless", "--keys"}, "", 2, "", "--keys reads keys from a terminal"},
        {"the application ends with its input", {"--headless", "--lib", system, "--lib", sample, "--app", "vnmain"},
         "", 0, "", ""},
        {"typed keys, then the end of the input",
         {"--headless", "--lib", system, "--lib", sample, "--app", "vnmain"}, "Jones\t12 Mill Lane", 0, "", ""},
        {"a missing library", {"--headless", "--lib", system, "--lib", dir.file("nosuch.lib"), "--app", "vnmain"},
         "", 1, "", "nosuch.lib cannot be opened: Error in library"},
        {"a missing library is not found",
         {"--headless", "--lib", system, "--lib", dir.file("nosuch.lib"), "--app", "vnmain"}, "", 1, "",
         "not found"},
        {"a file that is no library",
         {"--headless", "--lib", system, "--lib", dir.file("garbled.lib"), "--app", "vnmain"}, "", 1, "",
         "The file is not a library"},
        {"a missing system library ends start-up",
         {"--headless", "--lib", dir.file("vntrun4.lib"), "--lib", sample, "--app", "vnmain"}, "", 2, "",
         "the system library " + dir.file("vntrun4.lib") + " cannot be opened"},
        {"the system library is looked for along SMPATH", {"--headless", "--lib", sample, "--app", "vnmain"}, "", 2,
         "", "the system library vntrun4.lib cannot be opened"},
        {"the missing system library is named", {"--headless", "--lib", sample, "--app", "vnmain"}, "", 2, "",
         "File not found. (vntrun4.lib)"},
        {"a first screen that cannot open", {"--headless", "--lib", system, "--lib", sample, "--app", "nosuch"}, "",
         1, "", "the first screen nosuch cannot be opened: Screen not found"},
        {"no application and no start screen", {"--headless", "--lib", system, "--lib", sample}, "", 2, "",
         "no application was given with --app, and the start screen kvn_start_screen is in none of the setup's "
         "libraries (SMFLIBS) nor along SMPATH\n\nUsage: vntrun32"},
        {"show headless reads the screen", {"--headless", "--show", sample, "vnmain"}, "", 0,
         "screen vnmain read and closed again", ""},
        {"show headless a missing screen", {"--headless", "--show", sample, "nosuch"}, "", 1, "",
         "screen nosuch cannot be shown"},
        {"show from a missing library", {"--headless", "--show", dir.file("nosuch.lib"), "vnmain"}, "", 1, "",
         "library " + dir.file("nosuch.lib") + " cannot be opened"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run = run_vntrun32(c.arguments, environment, dir, c.input);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (!c.out.empty()) {
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        }
        if (!c.error.empty()) {
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_EQ(run.err.find("(-"), std::string::npos) << "a bare number: " << run.err;
    }
}

// A start-up that cannot find the runtime's own files says what to set, and where the system
// library is looked for; the usage fits an 80-column terminal.
TEST(Vntrun32, AFailedStartUpSaysWhatToSet)
{
    TempDir dir;
    const std::string base = "SMBASE=" + dir.path();
    const std::string setup = "SMVARS=" + kBuild + "/data/setup/smvars.bin";
    const std::string path = "SMPATH=" + kBuild + "/data/msg;" + kBuild + "/data/term";
    const std::string variables = "SMPATH='build/data/msg;build/data/term;build/data/chart;build/data/report'";
    struct Case {
        const char *what;
        std::vector<std::string> environment;
        std::string first, then; // the runtime's own report, then what the program adds
    } cases[] = {
        {"no environment", {base}, "SMVARS: Environment variable missing\n", variables},
        {"no search path", {base, setup}, "vntmsg.bin", variables},
        {"no system library", {base, setup, path}, "the system library vntrun4.lib cannot be opened",
         "name the system library with --lib (build/data/system/vntrun4.lib"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run = run_vntrun32({"--headless", "--app", "vnmain"}, c.environment, dir);
        EXPECT_EQ(run.status, 2);
        const std::size_t first = run.err.find(c.first);
        ASSERT_NE(first, std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.then, first), std::string::npos) << run.err;
    }
    ProgramRun help = run_vntrun32({"--help"}, {}, dir);
    std::size_t start = 0;
    for (std::size_t end = help.out.find('\n'); end != std::string::npos; start = end + 1, end = help.out.find('\n', start))
        EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
}

// A damaged library or screen is told as damage, naming the file: not as a library in use or
// memory.
TEST(Vntrun32, DamagedLibrariesAndScreensAreToldAsDamageWithTheFile)
{
    TempDir dir;
    const std::vector<std::string> environment = {
        "SMBASE=" + dir.path(), "SMVARS=" + kBuild + "/data/setup/smvars.bin",
        "SMPATH=" + kBuild + "/data/msg;" + kBuild + "/data/term;" + kBuild + "/data/report"};
    const std::string system = kBuild + "/data/system/vntrun4.lib";
    const std::string sample = test_support::read_file(kBuild + "/data/sample/sample.lib");
    ASSERT_GT(sample.size(), 4096u);
    std::string bad_version = sample;
    bad_version[6] = static_cast<char>(bad_version[6] ^ 0xff); // the version word of the file's header
    test_support::write_file(dir.file("version.lib"), bad_version);
    test_support::write_file(dir.file("cut.lib"), sample.substr(0, sample.size() / 2));

    // A library whose screen vnmain has a record that names a group past the field table.
    std::string image = test_support::written_bytes([](KFILE *out) {
        std::string error;
        return screen_source_compile("screen height=5 width=20\nfield 1 start_row=1 start_column=1 length=6\n",
                                     out, &error);
    });
    ASSERT_GT(image.size(), 6u);
    image.resize(image.size() - 6); // its end record
    const std::string body("\0\x07\0\x01\0\0\x05\0", 8);
    const long length = static_cast<long>(body.size()) + 6;
    image += {16, 0, static_cast<char>(length >> 8), static_cast<char>(length & 0xff), 0, 1};
    image += body;
    image += std::string("\xff\0\0\x06\0\0", 6);
    // A library whose screen vnmain has 8 bytes of 0xff over the start of its field records:
    // read as an end record, they left a screen with no fields and no word said.
    std::string fields = test_support::written_bytes([](KFILE *out) {
        std::string error;
        return screen_source_compile("screen height=5 width=20\nfield 1 start_row=1 start_column=1 length=6\n"
                                     "  value 1 \"Smith\"\nlabel start_row=2 start_column=1 text=\"Name\"\n",
                                     out, &error);
    });
    std::size_t at = 12;
    while (at + 6 <= fields.size() && fields[at] != 11)
        at += (static_cast<unsigned char>(fields[at + 2]) << 8) | static_cast<unsigned char>(fields[at + 3]);
    ASSERT_LT(at + 8, fields.size());
    fields.replace(at, 8, 8, '\xff');
    for (const auto &[file, bytes] : {std::pair{"screen.lib", image}, std::pair{"fields.lib", fields}}) {
        kw_lib_install();
        LibError error{};
        KLIB *library = kw_lib_open(dir.file(file).c_str(), KF_WRITE | KF_CREATE, &error);
        ASSERT_NE(library, nullptr);
        KFILE *member = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
        ASSERT_EQ(kw_lib_put_file(library, "vnmain", member), 0);
        kw_close(member, 0);
        kw_lib_close(library);
    }
    struct Case {
        const char *library;
        int status;
        std::vector<std::string> said;
    } cases[] = {
        {"version.lib", 1, {"version.lib", "The library's version is not supported: the file is damaged", "(errno="}},
        {"cut.lib", 1, {"cut.lib", "The library is damaged."}},
        {"screen.lib", 1, {"The screen is damaged: its data cannot be read. (vnmain in library ", "screen.lib)"}},
        {"fields.lib", 1, {"The screen is damaged: its data cannot be read. (vnmain in library ", "fields.lib)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.library);
        ProgramRun run =
            run_vntrun32({"--headless", "--lib", system, "--lib", dir.file(c.library), "--app", "vnmain"}, environment, dir);
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string &said : c.said)
            EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        for (const char *unsaid : {"until it is closed", "memory"})
            EXPECT_EQ(run.err.find(unsaid), std::string::npos) << run.err;
    }
}

// Without --app the run starts at the start screen kvn_start_screen, found along SMPATH here;
// the KSL modules the setup names in SMINITKSL are made public before it opens (a message their
// statements show while no screen is open yet is kept for standard error).
TEST(Vntrun32, StartsAtTheStartScreenAfterTheSetupsKslModules)
{
    TempDir dir;
    const std::string source = "screen height=5 width=30\n"
                               "label start_row=1 start_column=1 text=\"The start screen\"\n";
    KFILE *file = kw_disk_open(dir.file("kvn_start_screen").c_str(), KF_WRITE | KF_CREATE);
    ASSERT_NE(file, nullptr);
    std::string error;
    ASSERT_EQ(screen_source_compile(source, file, &error), 0) << error;
    kw_close(file, 0);
    test_support::write_file(dir.file("init.ksl"), "msg emsg \"The start-up module ran.\"\n");
    const std::vector<std::string> environment = {
        "SMBASE=" + dir.path(), "SMVARS=" + kBuild + "/data/setup/smvars.bin",
        "SMPATH=" + kBuild + "/data/msg;" + kBuild + "/data/term;" + kBuild + "/data/system;" + kBuild +
            "/data/report;" + dir.path(),
        "SMINITKSL=" + dir.file("init.ksl"), "TERM=xterm"};
    ProgramRun run = run_vntrun32({"--headless"}, environment, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "vntrun32: The start-up module ran.\n");

    // The recording driver shows which screen opened.
    const std::string log = dir.file("ops.log");
    run = run_vntrun32({"--pi-record", log}, environment, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(test_support::read_file(log).find("\nPI_OP_FORM_CREATE 0 form=kvn_start_screen\n"), std::string::npos);
}

// Start-up starts the report writer from its library vntrw4.lib along SMPATH: the application
// property has_rw says so. Without the library the program says why once and runs on without
// reports: the sample opens, and the "rwrun" statement answers that no report writer is there
// (with the writer, it runs the request, which names no output).
TEST(Vntrun32, StartsTheReportWriterWhenItsLibraryIsFound)
{
    TempDir dir;
    test_support::write_file(dir.file("init.ksl"), "vars h\nmath h = @app()->has_rw\nmsg emsg \"has_rw=:h\"\n"
                                                   "rwrun nosuch\n");
    const std::string path = "SMPATH=" + kBuild + "/data/msg;" + kBuild + "/data/term";
    const std::vector<std::string> arguments = {"--headless", "--lib", kBuild + "/data/system/vntrun4.lib", "--lib",
                                                kBuild + "/data/sample/sample.lib", "--app", "vnmain"};
    auto environment = [&](const std::string &search_path) {
        return std::vector<std::string>{"SMBASE=" + dir.path(), "SMVARS=" + kBuild + "/data/setup/smvars.bin",
                                        search_path, "SMINITKSL=" + dir.file("init.ksl"), "TERM=xterm"};
    };

    ProgramRun run = run_vntrun32(arguments, environment(path + ";" + kBuild + "/data/report"), dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "vntrun32: has_rw=1\nvntrun32: Report Execution: Message: No output file, SPOOL device "
                       "capability, or output PROCEDURE given.\n");

    run = run_vntrun32(arguments, environment(path), dir);
    EXPECT_EQ(run.status, 0) << run.err;
    // The opener says what it found, the writer why it does not start.
    EXPECT_EQ(run.err.rfind("vntrun32: Error in library vntrw4.lib: File not found.\n"
                            "vntrun32: File input/output error. (vntrw4.lib)\nvntrun32: has_rw=0\n"
                            "vntrun32: The report writer is not installed.",
                            0),
              0u)
        << run.err;
}

// The sample's patients list as a report over the sample's clinic database: a script connects
// the database as F7 does and runs the report the way the patient form's F9 does, into a text
// file and an HTML file with the navigation buttons beside it (from the report writer's library
// on SMPATH). The text file names its driver, as F9 does: with the window system the default
// driver on Windows is the printer.
TEST(Vntrun32, TheSamplesPatientsListRunsAsAReportOverTheClinicDatabase)
{
    TempDir dir;
    test_support::write_file(dir.file("vnclinic"), test_support::read_file(kBuild + "/vnclinic"));
    const std::string out = dir.file("patients.txt");
    // A statement takes a backslash as an escape and a colon as the start of a value: the path is
    // written with slashes and its drive's colon doubled.
    std::string script_out;
    for (const char c : out)
        script_out += c == '\\' ? std::string("/") : c == ':' ? std::string("::") : std::string(1, c);
    std::string script_html = script_out.substr(0, script_out.size() - 3) + "html";
    test_support::write_file(dir.file("init.ksl"), "dbms declare connection vnclinic with database = 'vnclinic'\n"
                                                   "runreport vnpatlist driver=text output=" + script_out + "\n"
                                                   "runreport vnpatlist driver=html output=" + script_html + "\n");
    const std::vector<std::string> arguments = {"--headless", "--lib", kBuild + "/data/system/vntrun4.lib", "--lib",
                                                kBuild + "/data/sample/sample.lib", "--app", "vnmain"};
    const std::vector<std::string> environment = {
        "SMBASE=" + dir.path(), "SMVARS=" + kBuild + "/data/setup/smvars.bin",
        "SMPATH=" + kBuild + "/data/msg;" + kBuild + "/data/term;" + kBuild + "/data/report",
        "SMINITKSL=" + dir.file("init.ksl"), "TERM=xterm", "QDBDIR=" + dir.path() + "/"};
    const ProgramRun run = run_vntrun32(arguments, environment, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Lines end in CR LF on Windows: compared as lines.
    std::string text = test_support::read_file(out);
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    EXPECT_NE(text.find("Patients of the clinic"), std::string::npos) << text;
    EXPECT_NE(text.find("No.   Family name"), std::string::npos) << text;
    EXPECT_NE(text.find("1001  Adams               Anna"), std::string::npos) << text;
    // Thirty patients in name order under a heading for each initial letter, on two pages, and
    // their number at the end.
    std::size_t rows = 0;
    for (std::size_t at = text.find("\n10"); at != std::string::npos; at = text.find("\n10", at + 1))
        rows++;
    EXPECT_EQ(rows, 30u);
    EXPECT_LT(text.find("Adams"), text.find("Baker"));
    EXPECT_LT(text.find("\nA\n"), text.find("Adams"));
    EXPECT_LT(text.find("\nB\n"), text.find("Baker"));
    EXPECT_NE(text.find("Page    2"), std::string::npos) << text;
    EXPECT_NE(text.find("Patients listed:"), std::string::npos) << text;
    // Every letter's heading stands on the page of its first patient, a blank line before it and
    // after its group: headings never end a page, and every group is spaced alike.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    int headings = 0;
    for (std::size_t i = 1; i + 1 < lines.size(); i++) {
        if (lines[i].size() != 1 || lines[i][0] < 'A' || lines[i][0] > 'Z')
            continue;
        headings++;
        EXPECT_EQ(lines[i + 1].rfind("10", 0), 0u) << "heading " << lines[i] << " then its first patient";
        EXPECT_EQ(lines[i - 1], "") << "a blank line before heading " << lines[i];
    }
    EXPECT_EQ(headings, 26);
    const std::string html = test_support::read_file(dir.file("patients.html"));
    // In the HTML too, no page ends with a heading: the last cell of each page is a patient's.
    for (std::size_t page = html.find("<A NAME=\"ROPAGE"); page != std::string::npos;) {
        const std::size_t next = html.find("<A NAME=\"ROPAGE", page + 1);
        const std::string body = html.substr(page, next == std::string::npos ? std::string::npos : next - page);
        const std::size_t last = body.rfind("VALIGN=baseline>");
        ASSERT_NE(last, std::string::npos);
        const std::string cell = body.substr(last + 16, body.find('<', last + 16) - last - 16);
        EXPECT_FALSE(cell.size() == 1 && cell[0] >= 'A' && cell[0] <= 'Z') << "a page ends with heading " << cell;
        page = next;
    }
    EXPECT_NE(html.find("VALIGN=baseline>Adams</TD>"), std::string::npos) << html;
    EXPECT_NE(html.find("<A HREF=\"#ROINDEX\">"), std::string::npos);
    for (const char *button : {"rwwebpui.gif", "rwwebpgd.gif", "rwwebtpi.gif", "rwwebind.gif"})
        EXPECT_EQ(test_support::read_file(dir.file(button)).substr(0, 6), "GIF89a") << button;
}

} // namespace
