// Scripts over the built-in engine end to end: a database made through "@SYSTEM", rows written
// with values taken from a field, and a query whose rows fill the arrays of a real screen. A
// value holding quotes stays a value: it is stored as typed, and as a pattern it matches only
// itself.
#include <cstdlib>

#include "tests/dbms/dm_screen_support.h"
#include "tests/foundation/test_support.h"
#include "vnt/dm_qdb.h"

namespace dm_test {
namespace {

class QdbScreenTest : public DmScreenTest {
protected:
    test_support::TempDir dir;
    void SetUp() override
    {
        DmScreenTest::SetUp();
        setenv("QDBDIR", (dir.path() + "/").c_str(), 1);
        dm_handler_statement(DM_H_ONERROR, "CONTINUE");
        dm_handler_statement(DM_H_RETVAR, "rc");
        ASSERT_EQ(dm_register_engines(dm_engine_table()), 0);
        ASSERT_EQ(dbms("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
        ASSERT_EQ(dbms("WITH CONNECTION sys SQL CREATE DATABASE 'clinic'"), 0);
        ASSERT_EQ(dbms("CLOSE CONNECTION sys"), 0);
        ASSERT_EQ(dbms("DECLARE CONNECTION c WITH DATABASE = 'clinic'"), 0);
        ASSERT_EQ(dbms("SQL CREATE TABLE t (name CHAR(12), ord INT)"), 0);
    }
    // An execution that delivered every row answers that no more rows remain.
    static bool delivered(int status) { return status == 0 || status == DM_NO_MORE_ROWS; }
    void put(const char *name, const char *value) { ASSERT_EQ(sm_n_putfield(const_cast<char *>(name), const_cast<char *>(value)), 0); }
};

TEST_F(QdbScreenTest, RowsWrittenFromFieldsComeBackIntoTheArrays)
{
    const char *rows[][2] = {{"Smith", "1"}, {"Smithers", "2"}, {"Jones", "3"}, {"O'Brien", "5"}};
    for (auto &row : rows) {
        put("remark", row[0]);
        put("qty", row[1]);
        ASSERT_EQ(dbms("SQL INSERT INTO t VALUES (:+remark, :+qty)"), 0) << row[0];
    }
    ASSERT_EQ(dbms("COMMIT"), 0);

    ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT name, ord FROM t ORDER BY name"), 0);
    ASSERT_TRUE(delivered(dbms("EXECUTE c1")));
    EXPECT_EQ(column("name", 1, 5), "Jones,O'Brien,Smith,Smithers,");
    EXPECT_EQ(column("ord", 1, 5), "3,5,1,2,");

    put("remark", "Smi%");
    ASSERT_EQ(dbms("DECLARE CURSOR c2 FOR SELECT name, ord FROM t WHERE name LIKE :+remark ORDER BY name"), 0);
    ASSERT_TRUE(delivered(dbms("EXECUTE c2")));
    EXPECT_EQ(column("name", 1, 3), "Smith,Smithers,");

    // Quotes in the field stay inside the value: no row is named so.
    put("remark", "a' OR 'b");
    ASSERT_EQ(dbms("DECLARE CURSOR c2 FOR SELECT name, ord FROM t WHERE name LIKE :+remark ORDER BY name"), 0);
    EXPECT_TRUE(delivered(dbms("EXECUTE c2")));
    EXPECT_EQ(column("name", 1, 2), ",");
}

} // namespace
} // namespace dm_test
