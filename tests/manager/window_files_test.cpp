// Files found by the runtime's search: the full path of a name, the file opened for reading, and
// a path recognised as lying in the working directory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "manager/windows/window_open.h"
#include "vnt/sm_os.h"

namespace fs = std::filesystem;

namespace {

// Checks the file search and the working-directory test against real files. Each test gets its own
// directory under the system's temporary directory, made before it and removed after it, and
// compares the paths returned with those it built there.
struct FilePaths : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // The clock reading in the name keeps runs from meeting each other's leftovers.
        dir = fs::temp_directory_path() / ("vnt-fipath-" + std::to_string(stamp));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed removal cannot fail the
        // test.
        fs::remove_all(dir, ignored);
    }
    static std::vector<char> writable(const std::string &text)
    {
        // The extra character copies the terminator; sm_path_is_cwd shortens the path in place and
        // needs a writable C string.
        return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
    }
};

} // namespace

TEST_F(FilePaths, TheSearchGivesTheFullPathOfAFile)
{
    const std::string file = (dir / "notes.txt").string();
    std::ofstream(file) << "hello\n";
    const char *found = sm_fi_path(file.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), file);
    std::FILE *in = sm_fi_open(file.c_str());
    ASSERT_NE(in, nullptr);
    char line[16] = {};
    EXPECT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "hello\n");
    std::fclose(in);
    EXPECT_EQ(sm_fi_path((dir / "missing.txt").string().c_str()), nullptr);
    EXPECT_EQ(sm_fi_open((dir / "missing.txt").string().c_str()), nullptr);
}

TEST_F(FilePaths, APathInTheWorkingDirectoryIsCutToItsName)
{
    std::vector<char> here = writable((fs::current_path() / "form.scr").string());
    EXPECT_EQ(sm_path_is_cwd(here.data()), 1);
    EXPECT_STREQ(here.data(), "form.scr");
    const std::string other = (dir / "form.scr").string();
    std::vector<char> elsewhere = writable(other);
    EXPECT_EQ(sm_path_is_cwd(elsewhere.data()), 0);
    // A path outside the working directory must come back unchanged, not just give 0.
    EXPECT_EQ(std::string(elsewhere.data()), other);
}
