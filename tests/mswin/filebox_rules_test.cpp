// The file boxes' filter list (sm_filetypes), the default filters from the initial pattern, the
// bounded copy of the initial name, the default extension and the directory of a chosen path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mswin/core/frame/wc_filebox_rules.h"
#include "mswin/core/driver/wc_globals.h"

namespace {

using namespace std::string_literals;

// The filter list is kept in the globals and outlives a test. A null pair empties it, so the
// fixture passes one before and after each test to keep filters from leaking into the next.
class FilterList : public ::testing::Test {
protected:
    void SetUp() override { sm_filetypes(nullptr, nullptr); }
    void TearDown() override { sm_filetypes(nullptr, nullptr); }
};

TEST_F(FilterList, ThreePairsThenEmptied)
{
    EXPECT_EQ(sm_filetypes("Texts", "*.txt"), 0);
    EXPECT_EQ(sm_filetypes("Pictures", "*.bmp;*.gif"), 0);
    EXPECT_EQ(sm_filetypes("All", "*.*"), 0);
    // The s suffix keeps the embedded NULs, which a plain literal would end at. Each label and
    // each pattern carries its own NUL, 41 characters in all.
    const std::string expected = "Texts\0*.txt\0Pictures\0*.bmp;*.gif\0All\0*.*\0"s;
    EXPECT_EQ(wc_filebox_filters(), expected);
    // The stored length counts one NUL more, which closes the list: 41 + 1 = 42.
    EXPECT_EQ(wc_globals()->filebox_filters_length, int(expected.size()) + 1);
    EXPECT_EQ(wc_globals()->filebox_filters[expected.size()], '\0'); // the list's own NUL
    // A pair of empty strings empties the list as a null pair does, and the pointer goes back to
    // null.
    EXPECT_EQ(sm_filetypes("", ""), 0);
    EXPECT_EQ(wc_filebox_filters(), "");
    EXPECT_EQ(wc_globals()->filebox_filters, nullptr);
    EXPECT_EQ(wc_globals()->filebox_filters_length, 0);
}

TEST_F(FilterList, DefaultFiltersFromTheInitialPattern)
{
    // The call may also rewrite the buffer: "*.frm" with extension "frm" becomes "*.frm; *.scr",
    // while "*.scr" is not doubled. An unknown pattern serves as its own label.
    struct Case {
        const char *initial;
        const char *extension;
        std::string filters;
        const char *buffer_after;
    } const cases[] = {
        {"*.frm", "frm", "Vantorell Screens (*.frm; *.scr)\0*.frm; *.scr\0All Files (*.*)\0*.*\0"s,
         "*.frm; *.scr"},
        {"*.scr", "scr", "Vantorell Screens (*.scr)\0*.scr\0All Files (*.*)\0*.*\0"s, "*.scr"},
        {"*.LIB", "frm", "Libraries (*.lib)\0*.LIB\0All Files (*.*)\0*.*\0"s, "*.LIB"},
        {"*.xyz", "frm", "*.xyz\0*.xyz\0All Files (*.*)\0*.*\0"s, "*.xyz"},
        {"*.*", "frm", "All Files (*.*)\0*.*\0"s, "*.*"},
        {"", "frm", "All Files (*.*)\0*.*\0"s, ""},
    };
    for (const Case &c : cases) {
        // Each case needs an empty list, or the filters of the case before would still be there.
        sm_filetypes(nullptr, nullptr);
        char buffer[WC_FILEBOX_NAME_SIZE];
        ASSERT_EQ(wc_filebox_copy_initial(buffer, c.initial), 0);
        EXPECT_EQ(wc_filebox_default_filters(buffer, c.extension), 0) << c.initial;
        EXPECT_EQ(wc_filebox_filters(), c.filters) << c.initial;
        EXPECT_STREQ(buffer, c.buffer_after);
    }
}

TEST_F(FilterList, InitialNamesThatDoNotFitAreRefusedNotOverrun)
{
    // The eight extra bytes hold '#', so a write past the permitted size shows at the first of
    // them.
    char buffer[WC_FILEBOX_NAME_SIZE + 8];
    std::memset(buffer, '#', sizeof buffer);
    const std::string name300(300, 'n');
    EXPECT_EQ(wc_filebox_copy_initial(buffer, name300.c_str()), -1);
    // A refused name leaves an empty string, not a cut one.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(buffer[WC_FILEBOX_NAME_SIZE], '#');
    // The longest name that fits is one shorter than the size, leaving room for the NUL; a single
    // character more is refused.
    const std::string fits(WC_FILEBOX_NAME_SIZE - 1, 'f');
    EXPECT_EQ(wc_filebox_copy_initial(buffer, fits.c_str()), 0);
    EXPECT_EQ(std::string(buffer), fits);
    EXPECT_EQ(wc_filebox_copy_initial(buffer, (fits + "x").c_str()), -1);
    // A screens pattern that leaves no room for "; *.scr" keeps the buffer as it was.
    std::string pattern = "*." + std::string(WC_FILEBOX_NAME_SIZE - 5, 'e');
    // The pattern is 2 + size - 5 characters long, so it fits with two to spare, but "; *.scr"
    // needs seven.
    ASSERT_EQ(wc_filebox_copy_initial(buffer, pattern.c_str()), 0);
    // Skipping "*." passes the pattern's own extension, which makes it count as a screens pattern.
    EXPECT_EQ(wc_filebox_default_filters(buffer, pattern.c_str() + 2), -1);
    EXPECT_EQ(std::string(buffer), pattern);
    EXPECT_EQ(buffer[WC_FILEBOX_NAME_SIZE], '#');
}

TEST(FileBoxNames, DefaultExtensionDirectoryAndOptionLabels)
{
    EXPECT_EQ(wc_filebox_default_extension("Texts\0*.txt\0"s), "txt");
    // Only the first pattern of the first filter counts.
    EXPECT_EQ(wc_filebox_default_extension("S\0*.frm; *.scr\0"s), "frm");
    EXPECT_EQ(wc_filebox_default_extension("All\0*.*\0"s), "");
    // A pattern that does not begin with "*." gives no default extension, and neither does "*.*".
    EXPECT_EQ(wc_filebox_default_extension("Odd\0data.txt\0"s), "");
    EXPECT_EQ(wc_filebox_default_extension(""), "");
    std::string directory;
    EXPECT_TRUE(wc_filebox_directory_of("C:\\data\\x.txt", directory));
    EXPECT_EQ(directory, "C:\\data");
    // The last backslash is cut off too, so a file in the root yields "C:" without one.
    EXPECT_TRUE(wc_filebox_directory_of("C:\\x.txt", directory));
    EXPECT_EQ(directory, "C:");
    // A bare file name has no directory, which the false result reports.
    EXPECT_FALSE(wc_filebox_directory_of("x.txt", directory));
    // The first ampersand stays as the mark of the access key; later ones are doubled so that they
    // show as text.
    EXPECT_EQ(wc_filebox_option_label("&Read only & shared"), "&Read only && shared");
    // The rule goes by position, not by pairs: in "&&" the first is kept and the second doubled,
    // which makes three.
    EXPECT_EQ(wc_filebox_option_label("R&&D &1"), "R&&&D &&1");
}

} // namespace
