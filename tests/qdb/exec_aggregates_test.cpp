// Aggregates of a group: COUNT and SUM with DISTINCT over rows in no particular order, COUNT
// of a column against COUNT(*), SUM over nulls only, AVG of integers, MAX and MIN of texts
// that outlive the row buffer, a second group starting afresh, and groups taking their rows
// interleaved.
#include <string>
#include <vector>

#include "exec_fixture.h"

namespace exec_test {
namespace {

// Feeds hand-made rows straight to the aggregates of a parsed query, without running the query
// itself. A test calls start, then sets columns in the fixture's row and calls add for each row,
// then finish, and only then reads results through item. Another group can reuse the parsed query
// by starting its aggregates again, or keep a separate state chosen with qdb_aggregates_use_group.
// TearDown releases only the latest query's aggregates, so a test that parses a second query
// releases the first one's itself.
struct ExecAggregates : ExecFixture {
    QdbQuerySpec *query = nullptr;

    void start(const std::string &select)
    {
        query = parse("SELECT " + select + " FROM t");
        // ASSERT_NE can only stand in a function returning void, so the query is handed over
        // through the member.
        ASSERT_NE(query, nullptr);
        qdb_aggregates_start(&query->scope->aggregates);
    }
    void add() { qdb_aggregates_add_row(&query->scope->aggregates); }
    void finish() { qdb_aggregates_finish(&query->scope->aggregates); }
    // The value of the select item at index, after finish.
    QdbHeldValue item(int index)
    {
        // The select items form a linked list, and index must be below their number, since the
        // walk does not check for the end.
        QdbExpr *node = query->select.first;
        for (int k = 0; k < index; k++)
            node = node->next;
        QdbHeldValue held;
        EXPECT_EQ(qdb_eval_held(node, &held), 0);
        return held;
    }
    void TearDown() override
    {
        // query is null if no parse succeeded. The first test releases in its loop and then
        // arrives here with the same query, so a second release has to be harmless.
        if (query)
            qdb_aggregates_release(&query->scope->aggregates);
        ExecFixture::TearDown();
    }
};

TEST_F(ExecAggregates, DistinctSkipsEveryValueSeenInTheGroupNotJustThePrevious)
{
    // The repeats are not adjacent. The distinct values 3, 1 and 2 give count 3 and sum 6, while
    // all six values give count 6 and sum 13.
    const int rows[] = {3, 1, 3, 2, 1, 3};
    for (const char *select : {"COUNT(DISTINCT i), COUNT(i)", "SUM(DISTINCT i), SUM(i)"}) {
        start(select);
        for (int v : rows) {
            set_int(I, v);
            add();
        }
        // A seventh row with a null, which must change neither the counts nor the sums.
        set_null(I);
        add();
        finish();
        bool count = std::string(select).rfind("COUNT", 0) == 0;
        EXPECT_EQ(item(0).value.integer, count ? 3 : 6) << select;
        EXPECT_EQ(item(1).value.integer, count ? 6 : 13) << select;
        // Needed before the next start replaces query, as TearDown sees only the last one.
        qdb_aggregates_release(&query->scope->aggregates);
    }
}

TEST_F(ExecAggregates, DistinctNumbersOfDifferentTypesAreOneValue)
{
    start("COUNT(DISTINCT d)");
    // 2.0 returns after 2.5, so three rows hold two distinct values.
    for (double v : {2.0, 2.5, 2.0}) {
        set_double(D, v);
        add();
    }
    finish();
    EXPECT_EQ(item(0).value.integer, 2);
}

TEST_F(ExecAggregates, CountsSumOfNullsAverageMaxAndMin)
{
    // No row sets n, and the expected results rely on it being null: COUNT(n) is 0 and SUM(n)
    // null, while COUNT(*) is 4.
    start("COUNT(n), COUNT(*), SUM(n), AVG(i), MAX(s), MIN(s), MAX(dt), AVG(d)");
    const char *texts[] = {"pear", "apple", "zebra", "mango"};
    const int numbers[] = {1, 2, 2, 2};
    for (int k = 0; k < 4; k++) {
        set_int(I, numbers[k]);
        set_double(D, numbers[k]);
        set_text(S, texts[k]);
        // The latest date is in the second row, so MAX has to keep it past two earlier dates.
        set_text_date(DT, k == 1 ? "2030/01/01 00:00:00" : "2020/06/15 12:00:00");
        add();
    }
    set_text(S, "overwritten"); // the row buffer changes after the last row
    finish();
    EXPECT_EQ(item(0).value.integer, 0);
    EXPECT_EQ(item(1).value.integer, 4);
    EXPECT_EQ(item(2).value.type, QDB_NULL);
    EXPECT_EQ(item(3).value.type, QDB_INTEGER);
    EXPECT_EQ(item(3).value.integer, 1); // 7 / 4, truncated
    EXPECT_EQ(item(4).text, "zebra");
    EXPECT_EQ(item(5).text, "apple");
    QdbHeldValue latest = item(6);
    ASSERT_EQ(latest.value.type, QDB_DATE);
    // Years count from 1900, so 2030 is 130.
    EXPECT_EQ(latest.date.year, 130);
    // The same 7 / 4 over a real column keeps its fraction.
    EXPECT_DOUBLE_EQ(item(7).value.real, 1.75);
}

TEST_F(ExecAggregates, AverageOfOneAndTwoIsOne)
{
    start("AVG(i)");
    for (int v : {1, 2}) {
        set_int(I, v);
        add();
    }
    finish();
    // 3 / 2 is 1.5, truncated to 1 because the column is an integer.
    EXPECT_EQ(item(0).value.integer, 1);
}

TEST_F(ExecAggregates, EachGroupStartsAfresh)
{
    start("COUNT(DISTINCT i), MAX(i)");
    for (int v : {5, 6}) {
        set_int(I, v);
        add();
    }
    finish();
    EXPECT_EQ(item(0).value.integer, 2);
    // Starting again must drop both the seen values and the maximum, or the 6 from the first group
    // would remain.
    qdb_aggregates_start(&query->scope->aggregates);
    set_int(I, 5);
    add();
    finish();
    EXPECT_EQ(item(0).value.integer, 1); // 5 was seen in the group before, not in this one
    EXPECT_EQ(item(1).value.integer, 5);
    // A group without rows: COUNT gives 0 and MAX gives null.
    qdb_aggregates_start(&query->scope->aggregates);
    finish();
    EXPECT_EQ(item(0).value.integer, 0);
    EXPECT_EQ(item(1).value.type, QDB_NULL);
}

TEST_F(ExecAggregates, GroupsTakingRowsInterleavedKeepTheirOwnStates)
{
    start("COUNT(*), AVG(i), MAX(s), COUNT(i)");
    QdbList<QdbAggregate> *list = &query->scope->aggregates;
    // Rows of group 0: 1, 2, 6 ("b"); group 1: 10, null ("z", "a"); group 2 none.
    struct Step {
        size_t group;
        int value; // -1 null
        const char *text;
    } steps[] = {{0, 1, "b"}, {1, 10, "z"}, {0, 2, "a"}, {1, -1, "a"}, {0, 6, "a"}};
    // start already began group 0. Group 1 is started on its first row only, since starting it at
    // each step would discard the rows it had taken.
    bool started[2] = {true, false};
    for (const Step &step : steps) {
        qdb_aggregates_use_group(list, step.group);
        if (!started[step.group]) {
            qdb_aggregates_start(list);
            started[step.group] = true;
        }
        if (step.value < 0)
            set_null(I);
        else
            set_int(I, step.value);
        set_text(S, step.text);
        add();
    }
    // Group 0 averages (1 + 2 + 6) / 3 = 3. Group 1 averages 10 / 1, because its null row counts
    // for COUNT(*) but not for AVG or COUNT(i).
    const struct {
        int count_star, average;
        const char *maximum;
        int count;
    } expected[] = {{3, 3, "b", 3}, {2, 10, "z", 1}};
    // Group 1 is finished first, so its results must leave the waiting state of group 0 untouched.
    for (size_t g : {1u, 0u}) {
        // The group must be chosen before finish and item, as both work on the one in use.
        qdb_aggregates_use_group(list, g);
        finish();
        EXPECT_EQ(item(0).value.integer, expected[g].count_star) << g;
        EXPECT_EQ(item(1).value.integer, expected[g].average) << g;
        EXPECT_EQ(item(2).text, expected[g].maximum) << g;
        EXPECT_EQ(item(3).value.integer, expected[g].count) << g;
    }
}

} // namespace
} // namespace exec_test
