// The main of every test program: runs the tests, or, started as
// "PROGRAM --vnt-child ROLE IN OUT [ARGUMENTS...]" by a test's ChildProcess, one child role.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/child_process.h"

int main(int argc, char **argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--vnt-child") == 0)
        return test_support::run_child_role(argc - 2, argv + 2);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
