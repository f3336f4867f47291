// UNIQUE and SUPREPS: the columns whose repeated values are suppressed.
#include "tests/dbms/dm_support.h"

namespace dm_test {
namespace {

// Fixture for tests that set a list with UNIQUE or SUPREPS and ask dm_column_unique whether a
// column, given by name and number, is on it.
class DmUnique : public DmTest {};

TEST_F(DmUnique, ListsAsGivenAllOrNone)
{
    connected("rec");
    dm_handler_statement(DM_H_RETVAR, "rc");
    ASSERT_EQ(dm_dbms_noexp("DECLARE c CURSOR FOR select a, name from t"), 0);
    ASSERT_EQ(dm_dbms_noexp("WITH CURSOR c UNIQUE 2, name"), 0);
    dm_cursor_make_current(dm_cursor_find("c"));
    struct Probe {
        const char *name;
        int number;
    } probes[] = {{"a", 1}, {"b", 2}, {"name", 3}, {"Name", 4}};
    std::string seen;
    for (const Probe &p : probes)
        seen += std::to_string(dm_column_unique(p.name, p.number));
    // One digit for each probe: b matches by its number 2, name by its name although 3 is not
    // listed, and "Name" fails on its capital.
    EXPECT_EQ(seen, "0110") << "names compare with their case";
    // 4294967298 is 2 to the 32nd plus 2, so cut to an int it would wrongly match column 2. The
    // new list also replaces the old one.
    ASSERT_EQ(dm_dbms_noexp("WITH CURSOR c UNIQUE 4294967298, 3"), 0);
    EXPECT_EQ(dm_column_unique("b", 2), 0) << "a number past an int names no column";
    EXPECT_EQ(dm_column_unique("c", 3), 1);
    ASSERT_EQ(dm_dbms_noexp("WITH CURSOR c UNIQUE 2, name"), 0);
    ASSERT_EQ(dm_unique("*"), 0);
    EXPECT_EQ(dm_column_unique("anything", 9), 1);
    ASSERT_EQ(dm_unique("   "), 0);
    EXPECT_EQ(dm_column_unique("anything", 9), 0);
    EXPECT_EQ(dm_find_engine(nullptr)->cur_cursor->unique, nullptr);
    dm_current_engine()->cur_cursor = nullptr;
    EXPECT_EQ(dm_unique("1"), DM_NO_CURSOR);
}

TEST_F(DmUnique, SuprepsInDbi4ModeKeepsNumbersForTheProcess)
{
    connected("rec");
    sm_option(DBI4COMPATIBLE, 1);
    // In this mode only the numbers count: x is listed by name, yet column 2 called x is not
    // suppressed.
    ASSERT_EQ(dm_supreps("1, x, 3"), 0);
    EXPECT_EQ(dm_column_unique("x", 2), 0);
    EXPECT_EQ(dm_column_unique("y", 3), 1);
    ASSERT_EQ(dm_supreps(""), 0);
    EXPECT_EQ(dm_column_unique("y", 3), 0);
}

} // namespace
} // namespace dm_test
