// The file-name builder: directory, base name and extension rules under the behaviour options.
#include <gtest/gtest.h>

#include <string>

#include "vnt/sm_fname.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace {

// Checks the file names built from a path, a directory, an extension and a mode, first under the
// default options and then under changed ones. The options are global, so a test that changes them
// holds an OptionGuard, whose destructor restores the defaults even when a check ends the test
// early.
struct OptionGuard {
    ~OptionGuard() { sm_option_reset_defaults(); }
};

// A null directory keeps the path's own, "" removes it, and other text replaces it; with mode 8
// the text replaces the file name instead.
struct NameCase {
    const char *path;
    const char *directory;
    const char *extension;
    int mode;
    const char *expected;
};

// The result is allocated by the builder, so it is copied before being freed; a null result
// becomes "<null>".
std::string made(const char *path, const char *directory, const char *extension, int mode)
{
    char *result = fname_make(path, directory, extension, mode);
    std::string text = result ? result : "<null>";
    sm_ffree(result);
    return text;
}

#ifdef _WIN32
#define HOST_SEP_TEXT(a, b) a "\\" b
#else
#define HOST_SEP_TEXT(a, b) a "/" b
#endif

TEST(FileNameBuilder, DefaultOptions)
{
    // Mode 2 replaces an extension, while mode 4 adds one only if there is none. With 0x10 the dot
    // in "dir.x/name" counts too, so everything after "dir" is replaced.
    const NameCase cases[] = {
        {"a/b/cust.old", nullptr, "-", 0, "a/b/cust.old"},
        {"cust", nullptr, "scr", 2, "cust.scr"},
        {"cust.old", nullptr, "scr", 2, "cust.scr"},
        {"cust.old", nullptr, "scr", 4, "cust.old"},
        {"cust", nullptr, "scr", 4, "cust.scr"},
        {"cust.old", nullptr, nullptr, 1, "cust"},
        {"cust.old", nullptr, "", 2, "cust.old"},
        {"cust", nullptr, ".scr", 2, "cust.scr"},
        {"a/b/cust.old", "", nullptr, 0, "cust.old"},
        {"a/b/cust.old", "x", nullptr, 0, HOST_SEP_TEXT("x", "cust.old")}, // joined as the host joins
        {"a/b/cust.old", "x/", nullptr, 0, "x/cust.old"},
        {"a/b/cust.old", "new.txt", nullptr, 8, "a/b/new.txt"},
        {"a/b/cust.old", nullptr, nullptr, 8, "a/b/"},
        {"c:\\data\\app.lib", nullptr, "qlk", 2, "c:\\data\\app.qlk"},
        {"dir.x/name", nullptr, "scr", 4, "dir.x/name.scr"},
        {"dir.x/name", nullptr, "scr", 0x10 | 2, "dir.scr"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(made(c.path, c.directory, c.extension, c.mode), c.expected)
            << c.path << " mode " << c.mode;
    EXPECT_EQ(fname_make(nullptr, nullptr, "scr", 2), nullptr);
}

TEST(FileNameBuilder, OptionsChooseTheConvention)
{
    OptionGuard guard;
    sm_option(F_EXTOPT, 1);
    EXPECT_EQ(made("cust", nullptr, "scr", 2), "scr.cust");
    EXPECT_EQ(made("old.cust", nullptr, "scr", 2), "scr.cust");
    EXPECT_EQ(made("old.cust", nullptr, nullptr, 1), "cust");
    sm_option(F_EXTOPT, 0);
    sm_option(F_EXTREC, 3);
    EXPECT_EQ(made("cust.old", nullptr, "scr", 2), "cust.old.scr"); // added, not replaced
    sm_option(F_EXTSEP, 0);
    // Without a separator, only the first three letters of "abcdef" are appended.
    EXPECT_EQ(made("cust", nullptr, "abcdef", 2), "custabc");
}

TEST(FileNameBuilder, WritesIntoTheCallersBuffer)
{
    char buffer[32];
    // The builder returns the caller's own buffer, so there is nothing to free.
    EXPECT_EQ(fname_build(buffer, "lib/app.lib", nullptr, "rlk", 2), buffer);
    EXPECT_STREQ(buffer, "lib/app.rlk");
}

} // namespace
