// A script's shell command goes to the shell whole, as the one argument of "sh -c": its pipes
// and quoting work, and its exit status comes back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/os/os_host.h"
#include "tests/foundation/test_support.h"

namespace {

TEST(OsShell, TheWholeTextIsOneShellCommand)
{
    test_support::TempDir dir;
    std::string out = dir.file("out file.txt");
    const struct Case {
        std::string command;
        int status;
    } cases[] = {
        {"exit 3", 3},
        {"echo 'a b' | tr a-z A-Z > \"" + out + "\"", 0},
        {"test -f \"" + out + "\" && exit 7", 7},
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(os_shell_command(c.command.c_str()), c.status) << c.command;
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "A B");
}

} // namespace
