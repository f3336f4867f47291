// The screen print: the display image composed from the open windows, written between rules
// with the status line, handed to the print command (here a copy into the test's folder).
#include "tests/manager/display_support.h"

#include <csignal>
#include <cstdio>
#include <filesystem>

#include <sys/resource.h>

#include "tests/foundation/test_support.h"
#include "vnt/sm_os.h"

using display_test::DisplayFixture;

namespace {

// A bordered form on the display; the print command copies the file into the test's folder.
struct ScreenPrint : DisplayFixture {
    test_support::TempDir dir;
    test_support::Settings settings;
    std::string copy;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        copy = dir.file("print.txt");
        settings.set(SM_OS_LPRINT, "cp %s " + copy);
        plain("base", 3, 12, 0x80);
        ASSERT_EQ(sm_r_form("base"), 0);
    }
};

} // namespace

TEST_F(ScreenPrint, TheScreenPrintShowsTheComposedWindows)
{
    ASSERT_EQ(sm_local_print(), 0);
    std::ifstream in(copy);
    std::stringstream printed;
    printed << in.rdbuf();
    const std::string rule(40, '-');
    const std::string blank(40, ' ');
    std::string expected = rule + "\n" + "+----------+" + std::string(28, ' ') + "\n" + "|base      |" +
                           std::string(28, ' ') + "\n" + "+----------+" + std::string(28, ' ') + "\n";
    for (int line = 3; line < 12; line++)
        expected += blank + "\n";
    expected += rule + "\n\n";
    EXPECT_EQ(printed.str(), expected);
}

// Files may grow to a few bytes only while it lives; writes beyond fail instead of signalling.
struct SmallFileLimit {
    rlimit saved{};
    void (*saved_handler)(int) = nullptr;
    explicit SmallFileLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~SmallFileLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, saved_handler);
    }
};

TEST_F(ScreenPrint, AScreenPrintThatCannotBeWrittenWholeIsNotPrinted)
{
    {
        SmallFileLimit limit(64);
        EXPECT_EQ(sm_local_print(), -1);
    }
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the print command never ran";
}
