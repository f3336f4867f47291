// The ini reader and writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/foundation/test_support.h"
#include "vnt/sm_ini.h"
#include "vnt/sm_os.h"

namespace {

using test_support::TempDir;

// Each step of strlen + 1 moves to the next string, and an empty string ends the walk, so
// "A\0B\0\0" becomes "A|B|". The list must end in two NULs, or the loop runs past it.
std::string list_of(const char *buffer)
{
    std::string out;
    for (const char *p = buffer; *p; p += std::strlen(p) + 1)
        out += std::string(p) + "|";
    return out;
}

TEST(IniFiles, ReadValuesLikeProfileStrings)
{
    TempDir dir;
    std::string file = dir.file("app.ini");
    // The content mixes CRLF and LF line ends, both comment marks, and blanks that are dropped
    // around a bare value but kept inside quotes.
    test_support::write_file(file, "; comment\r\n[Vantorell Options]\r\n SMPATH = a;b \r\n"
                                   "quoted=\"  x  \"\r\n# other\r\n[Second]\nkey=2\n");
    // Section and key match in any case. A key that exists only in another section still gives the
    // fallback, and a null fallback reads as an empty string.
    struct {
        const char *section, *key, *fallback, *expected;
    } const cases[] = {
        {"Vantorell Options", "SMPATH", "-", "a;b"},
        {"vantorell options", "smpath", "-", "a;b"},
        {"Vantorell Options", "quoted", "-", "  x  "},
        {"Vantorell Options", "key", "fallback", "fallback"},
        {"Second", "KEY", nullptr, "2"},
        {"Missing", "key", nullptr, ""},
    };
    char buffer[64];
    for (const auto &c : cases) {
        int n = sm_ini_get_string(file.c_str(), c.section, c.key, c.fallback, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }
    // Two bytes hold one character and its NUL, so the value "2" just fits.
    EXPECT_EQ(sm_read_ini_string("Second", "key", "", buffer, 2, file.c_str()), 1);
    sm_ini_get_string(dir.file("none.ini").c_str(), "S", "k", "dflt", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "dflt");

    // A null section lists the section names, and a null key lists the keys of one section.
    sm_ini_get_string(file.c_str(), nullptr, nullptr, nullptr, buffer, sizeof buffer);
    EXPECT_EQ(list_of(buffer), "Vantorell Options|Second|");
    sm_ini_get_string(file.c_str(), "Vantorell Options", nullptr, nullptr, buffer, sizeof buffer);
    EXPECT_EQ(list_of(buffer), "SMPATH|quoted|");
    // Of 10 bytes, two go to the closing NULs, leaving 8 for "SMPATH", its NUL and "q".
    EXPECT_EQ(sm_ini_get_string(file.c_str(), "Vantorell Options", nullptr, nullptr, buffer, 10), 8);
    EXPECT_EQ(list_of(buffer), "SMPATH|q|"); // the last name cut, two NULs after it
}

TEST(IniFiles, WriteKeepsOtherLines)
{
    TempDir dir;
    std::string file = dir.file("w.ini");
    test_support::write_file(file, "; keep me\n[A]\nx=1\ny=2\n[B]\nz=3\n");
    // The edits build on each other, so their order matters for the text compared below: x changes
    // in place, new joins the end of A, y goes, C is appended, and a null key drops B whole.
    EXPECT_EQ(sm_ini_put_string(file.c_str(), "a", "x", "10"), 0);
    EXPECT_EQ(sm_ini_put_string(file.c_str(), "A", "new", "n"), 0);
    EXPECT_EQ(sm_ini_put_string(file.c_str(), "A", "y", nullptr), 0);
    EXPECT_EQ(sm_ini_put_string(file.c_str(), "C", "c", "cc"), 0);
    EXPECT_EQ(sm_ini_put_string(file.c_str(), "B", nullptr, nullptr), 0);
    EXPECT_EQ(test_support::read_file(file), "; keep me\n[A]\nx=10\nnew=n\n[C]\nc=cc\n");
    std::string fresh = dir.file("fresh.ini");
    EXPECT_EQ(sm_ini_put_string(fresh.c_str(), "S", "k", "v"), 0);
    EXPECT_EQ(test_support::read_file(fresh), "[S]\nk=v\n");
    // A missing file is created, but a missing directory is not.
    EXPECT_EQ(sm_ini_put_string(dir.file("no/such/dir.ini").c_str(), "S", "k", "v"), -1);
}

} // namespace
