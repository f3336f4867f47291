// The directory functions: mkdirs over a table of paths (what is created, what fails with which
// message), listDirectory into an array, and cleanTempDirectory with a set clock and creation
// times across month and year ends and with a date in the future.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "tests/app/app_support.h"
#include "tests/app/hide_file.h"

namespace {

using app_test::AppTest;
namespace fs = std::filesystem;

// Runs the test's body inside a directory, as a relative path would be taken there.
class InDirectory {
public:
    explicit InDirectory(const std::string &dir) : previous_(fs::current_path()) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST_F(AppTest, MkdirsCreatesEachMissingDirectoryAlongThePath)
{
    test_support::TempDir dir;
    const std::string root = dir.path();
    test_support::write_file(dir.file("plain"), "a file");
    fs::create_directory(dir.file("there"));
    InDirectory inside(root);
    struct Case {
        std::string path;
        int result;
        std::vector<std::string> made; // directories that exist afterwards (relative to root)
        std::string message;
    } cases[] = {
        {root + "/a/b/c", 0, {"a", "a/b", "a/b/c"}, ""},
        {root + "/a/b/c", 0, {"a/b/c"}, ""}, // all there already
        {root + "/d/e/", 0, {"d/e"}, ""},
        {"rel/b", -1, {}, "Error 2 creating directory: rel/b. Please call support for help."},
        {"there/b", 0, {"there/b"}, ""}, // relative: the first component is taken as given
        {"single", 0, {"single"}, ""},
#ifndef _WIN32
        {"//" + root.substr(1) + "/s/t", 0, {"s", "s/t"}, ""},
        {root + "/plain/x/y", -1, {},
         "Error 20 creating directory: " + root + "/plain/x. Please call support for help."},
        // Backslashes separate nothing here: one call for the whole path.
        {root + "\\m\\n", -1, {}, "Error 2 creating directory: " + root + "\\m\\n. Please call support for help."},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ksl_test::shown().clear();
        EXPECT_EQ(mkdirs(c.path.c_str()), c.result);
        for (const std::string &made : c.made)
            EXPECT_TRUE(fs::is_directory(dir.file(made))) << made;
        EXPECT_EQ(messages(), c.message);
    }
    EXPECT_FALSE(fs::exists(dir.file("rel")));
    EXPECT_EQ(kvn_rmdir(dir.file("single").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.file("single")));
    EXPECT_EQ(kvn_rmdir(dir.file("a").c_str()), -1); // not empty
}

TEST_F(AppTest, ListDirectoryPutsThePlainVisibleFilesIntoTheArray)
{
    test_support::TempDir dir;
    test_support::write_file(dir.file("b.tif"), "b");
    test_support::write_file(dir.file("a.tif"), "a");
    test_support::write_file(dir.file(".hidden"), "h");
    test_hide_file(dir.file(".hidden"));
    fs::create_directory(dir.file("folder"));
    for (int i = 1; i <= 4; i++)
        sm_i_putfield("names", i, "old");
    EXPECT_NE(listDirectory(dir.path().c_str(), "names"), 0);
    std::string first = occurrence(1), second = occurrence(2);
    if (first > second)
        std::swap(first, second); // the folder's order is the file system's
    EXPECT_EQ(first, dir.file("a.tif"));
    EXPECT_EQ(second, dir.file("b.tif"));
    EXPECT_EQ(occurrence(3), "old"); // later occurrences stay
    EXPECT_EQ(occurrence(4), "old");
    EXPECT_EQ(listDirectory((dir.path() + "/").c_str(), "names"), 1);
    EXPECT_EQ(names(2).find("//"), std::string::npos);
    EXPECT_EQ(listDirectory(dir.file("missing").c_str(), "names"), 0);
}

std::time_t local_time(int year, int month, int day, int hour)
{
    struct tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

std::time_t now_for_test;
std::time_t test_clock() { return now_for_test; }

std::map<std::string, std::time_t> &created_times()
{
    static std::map<std::string, std::time_t> times;
    return times;
}
bool test_file_time(const char *path, std::time_t *created)
{
    auto found = created_times().find(fs::path(path).filename().string());
    if (found == created_times().end())
        return false;
    *created = found->second;
    return true;
}

// Whole local days between the creation date and today decide; a future date is 0 days old.
TEST_F(AppTest, CleanTempDirectoryDeletesWhatIsOlderThanTheDays)
{
    AppClock previous_clock = app_set_clock(test_clock);
    AppFileTimeSource previous_source = app_set_file_time_source(test_file_time);
    struct Case {
        const char *what;
        std::time_t today;
        std::time_t created;
        int days;
        bool deleted;
    } cases[] = {
        {"yesterday evening, over a year end, days 0", local_time(2027, 1, 1, 9), local_time(2026, 12, 31, 22), 0, true},
        {"yesterday evening, over a year end, days 1", local_time(2027, 1, 1, 9), local_time(2026, 12, 31, 22), 1, false},
        {"over a month end", local_time(2027, 3, 1, 8), local_time(2027, 2, 28, 23), 1, false},
        {"two days over a month end", local_time(2027, 3, 1, 8), local_time(2027, 2, 27, 1), 1, true},
        {"earlier today", local_time(2027, 5, 10, 18), local_time(2027, 5, 10, 1), 0, false},
        {"a month ago", local_time(2027, 5, 10, 18), local_time(2027, 4, 10, 18), 29, true},
        {"a month ago, days 30", local_time(2027, 5, 10, 18), local_time(2027, 4, 10, 18), 30, false},
        {"in the future", local_time(2027, 1, 1, 9), local_time(2027, 1, 5, 9), 0, false},
        {"far in the future", local_time(2027, 1, 1, 9), local_time(2040, 1, 5, 9), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        test_support::write_file(dir.file("tmp_file"), "x");
        test_support::write_file(dir.file("other_file"), "x");
        test_support::write_file(dir.file(".tmp_hidden"), "x");
        test_hide_file(dir.file(".tmp_hidden"));
        fs::create_directory(dir.file("tmp_dir"));
        test_support::write_file(dir.file("tmp_dir/inner"), "x");
        fs::create_directory(dir.file("tmp_full"));
        test_support::write_file(dir.file("tmp_full/.kept"), "x");
        test_hide_file(dir.file("tmp_full/.kept"));
        now_for_test = c.today;
        created_times().clear();
        for (const char *name : {"tmp_file", "other_file", ".tmp_hidden", "tmp_dir", "tmp_full"})
            created_times()[name] = c.created;
        EXPECT_EQ(cleanTempDirectory(dir.path().c_str(), "tmp_", c.days), 1);
        EXPECT_EQ(fs::exists(dir.file("tmp_file")), !c.deleted);
        EXPECT_EQ(fs::exists(dir.file("tmp_dir")), !c.deleted);
        EXPECT_TRUE(fs::exists(dir.file("other_file")));  // another prefix
        EXPECT_TRUE(fs::exists(dir.file(".tmp_hidden"))); // hidden
        EXPECT_TRUE(fs::exists(dir.file("tmp_full/.kept")));  // a hidden file keeps its folder
    }
    EXPECT_EQ(cleanTempDirectory("/no/such/folder", "tmp_", 0), 0);
    app_set_clock(previous_clock);
    app_set_file_time_source(previous_source);
}

// Without a set clock and time source: the file system's own times; a file made now is 0 days
// old.
TEST_F(AppTest, CleanTempDirectoryReadsTheFileSystemsTimes)
{
    test_support::TempDir dir;
    test_support::write_file(dir.file("tmp_new"), "x");
    EXPECT_EQ(cleanTempDirectory(dir.path().c_str(), "tmp_", 0), 1);
    EXPECT_TRUE(fs::exists(dir.file("tmp_new")));
    long long seconds = 0;
    ASSERT_EQ(sm_file_created(dir.file("tmp_new").c_str(), &seconds), 0);
    EXPECT_LE(std::llabs(seconds - static_cast<long long>(std::time(nullptr))), 24 * 3600);
    EXPECT_EQ(sm_file_created(dir.file("none").c_str(), &seconds), -1);
}

} // namespace
