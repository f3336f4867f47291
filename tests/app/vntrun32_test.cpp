// The vntrun32 program: started headless with the runtime's own message file it starts and
// stops the runtime and ends with status 0; without a display path, or without a message file,
// start-up fails with its initialisation error and status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "support/child_process.h"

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
                        const std::vector<std::string> &environment, const TempDir &dir)
{
    ProgramRun run{-1, "", ""};
    run.status = test_support::run_program(kBuild + "/vntrun32", arguments, environment,
                                           dir.file("out"), dir.file("err"));
    if (run.status < 0)
        return run;
    run.out = test_support::read_file(dir.file("out"));
    run.err = test_support::read_file(dir.file("err"));
    return run;
}

TEST(Vntrun32, StartsHeadlessOnlyWithADisplayPathAndItsMessages)
{
    TempDir dir;
    const std::string base = "SMBASE=" + dir.path(); // no first setup file there
    const std::string messages = "SMMSGS=" + kBuild + "/data/msg/vntmsg.bin";
    struct Case {
        const char *what;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
        const char *error; // part of the error output ("" for none)
    } cases[] = {
        {"headless with the message file", {"--headless"}, {base, messages}, 0, ""},
        {"headless with the runtime's first setup file",
         {"--headless"},
         {base, "SMVARS=" + kBuild + "/data/setup/smvars.bin", "SMPATH=" + kBuild + "/data/msg"},
         0, ""},
        {"no display path", {}, {base, messages}, 2,
         "Neither PI nor character initialization was performed in qmain/qxmain"},
        {"no message file", {"--headless"}, {base}, 2, "SMVARS: Environment variable missing"},
        {"version", {"--version"}, {}, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run = run_vntrun32(c.arguments, c.environment, dir);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (*c.error)
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(run_vntrun32({"--version"}, {}, dir).out.rfind("vntrun32 ", 0), 0u);
}

TEST(Vntrun32, TheRecordingDriverLogsEveryOperationAndTheInputEnds)
{
    TempDir dir;
    const std::string base = "SMBASE=" + dir.path();
    const std::string messages = "SMMSGS=" + kBuild + "/data/msg/vntmsg.bin";
    const std::string log = dir.file("ops.log");
    ProgramRun run = run_vntrun32({"--pi-record", log}, {base, messages}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string ops = test_support::read_file(log);
    EXPECT_EQ(ops.rfind("PI_OP_START 0 argc=", 0), 0u) << ops;
    for (const char *line : {"\nPI_OP_OPTIONS 0\n", "\nPI_OP_KEY_NAMES 0\n", "\nPI_OP_QUIT 0\n"})
        EXPECT_NE(ops.find(line), std::string::npos) << line << ops;

    // A log that cannot be written stops the program before start-up.
    run = run_vntrun32({"--pi-record", dir.file("missing/ops.log")}, {base, messages}, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot be created"), std::string::npos) << run.err;
}

} // namespace
