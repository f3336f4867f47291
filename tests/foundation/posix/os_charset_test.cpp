// Text crossing between the runtime (Windows-1252) and the host (the locale's character set):
// file names, directory listings, the current directory, program arguments and the environment
// reach the host in the locale's set and come back in the runtime's; the C locale converts
// nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/os/os_charset.h"
#include "foundation/os/os_host.h"
#include "foundation/test_support.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"

namespace {

using test_support::TempDir;

// The locale of the test, and the one before it again afterwards.
class Locale {
public:
    explicit Locale(const char *name)
    {
        if (const char *before = std::getenv("LC_ALL"))
            saved_ = before, had_ = true;
        setenv("LC_ALL", name, 1);
        os_charset_reset();
    }
    ~Locale()
    {
        if (had_)
            setenv("LC_ALL", saved_.c_str(), 1);
        else
            unsetenv("LC_ALL");
        os_charset_reset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

const char kResume1252[] = "r\xe9sum\xe9";       // as the runtime holds it
const char kResumeUtf8[] = "r\xc3\xa9sum\xc3\xa9"; // as a UTF-8 system names it

TEST(Charset, UnderUtf8TheRuntimesLettersBecomeUtf8AndComeBack)
{
    Locale locale("C.UTF-8");
    ASSERT_EQ(os_charset_name(), "UTF-8");
    struct Case {
        std::string runtime;
        std::string host;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {kResume1252, kResumeUtf8},
        {"\x80 5", "\xe2\x82\xac 5"},           // the euro sign
        {"\x93quoted\x94", "\xe2\x80\x9cquoted\xe2\x80\x9d"},
        {"\xff", "\xc3\xbf"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(os_text_to_system(c.runtime.c_str()), c.host) << c.runtime;
        EXPECT_EQ(os_text_from_system(c.host.c_str()), c.runtime) << c.runtime;
    }
    // What Windows-1252 lacks, and bytes that are no UTF-8, come in as "?".
    EXPECT_EQ(os_text_from_system("\xe4\xb8\xad!"), "?!");
    EXPECT_EQ(os_text_from_system("a\xe9z"), "a?z");
}

TEST(Charset, TheCLocaleConvertsNothing)
{
    Locale locale("C");
    EXPECT_TRUE(os_charset_is_runtime_set());
    EXPECT_EQ(os_text_to_system(kResume1252), kResume1252);
    EXPECT_EQ(os_text_from_system(kResumeUtf8), kResumeUtf8);
}

TEST(Charset, FileNamesListingsAndTheCurrentDirectoryMeetTheHostInItsSet)
{
    Locale locale("C.UTF-8");
    TempDir dir;
    const std::string runtime_name = dir.path() + "/" + kResume1252 + ".txt";
    std::FILE *file = sm_fopen(runtime_name.c_str(), SM_FM_W);
    ASSERT_NE(file, nullptr);
    sm_fclose(file);
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + kResumeUtf8 + ".txt"));
    EXPECT_EQ(sm_file_exists(runtime_name.c_str()), 1);

    SmDirList *listing = sm_dir_open(dir.path().c_str());
    ASSERT_NE(listing, nullptr);
    std::string listed;
    for (const char *name = sm_dir_next(listing); name; name = sm_dir_next(listing))
        listed += name;
    sm_dir_close(listing);
    EXPECT_EQ(listed, std::string(kResume1252) + ".txt");

    const std::string folder = dir.path() + "/" + kResumeUtf8;
    std::filesystem::create_directory(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    char here[512];
    const char *got = sm_getcwd(here, sizeof here);
    std::filesystem::current_path(before);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), dir.path() + "/" + kResume1252);

    EXPECT_EQ(sm_file_remove(runtime_name.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + kResumeUtf8 + ".txt"));
}

TEST(Charset, ProgramsAndTheEnvironmentGetTheLocalesSet)
{
    Locale locale("C.UTF-8");
    TempDir dir;
    const std::string out = dir.file("out");
    ASSERT_EQ(os_spawn({"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", kResume1252, out}, true), 0);
    EXPECT_EQ(test_support::read_file(out), kResumeUtf8);
    ASSERT_EQ(os_shell_command((std::string("printf %s ") + kResume1252 + " > " + out).c_str()), 0);
    EXPECT_EQ(test_support::read_file(out), kResumeUtf8);

    ASSERT_EQ(sm_setenv("VNT_CHARSET_TEST", kResume1252), 0);
    EXPECT_STREQ(std::getenv("VNT_CHARSET_TEST"), kResumeUtf8);
    EXPECT_STREQ(sm_getenv("VNT_CHARSET_TEST"), kResume1252);
    unsetenv("VNT_CHARSET_TEST");
}

} // namespace
