// The grouping walk: groups of an ordered scan found in order with every row once, nulls one
// group, and an empty table without any group.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include "tests/qdb/store_support.h"

namespace {

using namespace store_test;

// A level over table "t" ordered by one column, grouping on it; rows fetched into id/name/amount.
struct Level {
    QdbColumn order_column{};
    QdbColumns order{1, &order_column};
    Row blank;
    RowValues target{blank};
    char name[9] = {};
    int key = 0;
    QdbGroupLevel level{};
    Level(QdbDatabase *db, const char *by, int key_index)
    {
        std::strcpy(order_column.name, by);
        order_column.direction = 1;
        target.columns[1].value = name;
        target.columns[1].length = 8;
        key = key_index;
        level.scan = qdb_open_scan(db, "t", &order);
        level.columns = &target.array;
        level.key_count = 1;
        level.keys = &key;
    }
    ~Level()
    {
        qdb_group_release(&level);
        qdb_close_scan(level.scan);
    }
};

// Walks one level: each group as the list of ids it holds.
std::vector<std::vector<int>> walk(Level &l)
{
    std::vector<std::vector<int>> groups;
    std::vector<int> current;
    for (int guard = 0; guard < 1000; ++guard) {
        int code = qdb_group_next_row(&l.level);
        if (code == 0) {
            current.push_back(l.target.id);
            continue;
        }
        EXPECT_TRUE(code == QDB_EGROUPEND || code == QDB_ENOROWS) << code;
        if (!current.empty())
            groups.push_back(current);
        current.clear();
        int advanced = qdb_group_advance(&l.level);
        if (advanced == QDB_ENOROWS)
            break;
        EXPECT_EQ(advanced, 0);
    }
    return groups;
}

TEST(StoreGroup, GroupsOfAnOrderedScan)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    // amount groups: null {6}, 1 {2, 4}, 2 {5}, 3 {1, 3, 7}.
    std::vector<Row> rows = {{1, "c", 3, false}, {2, "a", 1, false}, {3, "c", 3, false}, {4, "a", 1, false},
                             {5, "b", 2, false}, {6, "", 0, true},  {7, "c", 3, false}};
    ASSERT_EQ(insert_rows(db, "t", rows), 0);
    {
        Level by_name(db, "name", 1);
        ASSERT_NE(by_name.level.scan, nullptr);
        auto groups = walk(by_name);
        ASSERT_EQ(groups.size(), 4u);
        EXPECT_EQ(groups[0], (std::vector<int>{6})); // the null name first, alone
        std::vector<std::vector<int>> sorted(groups.begin() + 1, groups.end());
        for (auto &g : sorted)
            std::sort(g.begin(), g.end());
        EXPECT_EQ(sorted, (std::vector<std::vector<int>>{{2, 4}, {5}, {1, 3, 7}}));
    }
    {
        // An empty table: no group at all.
        ASSERT_EQ(statement(db, [&] { return qdb_create_table(db, "e", test_columns, 3, nullptr, 0); }), 0);
        QdbColumn order_column{};
        std::strcpy(order_column.name, "id");
        order_column.direction = 1;
        QdbColumns order{1, &order_column};
        Row blank;
        RowValues target(blank);
        int key = 0;
        QdbGroupLevel level{};
        level.scan = qdb_open_scan(db, "e", &order);
        level.columns = &target.array;
        level.key_count = 1;
        level.keys = &key;
        EXPECT_EQ(qdb_group_has_keys(&level), 1);
        EXPECT_EQ(qdb_group_next_row(&level), QDB_ENOROWS);
        EXPECT_EQ(qdb_group_advance(&level), QDB_ENOROWS);
        qdb_group_release(&level);
        qdb_close_scan(level.scan);
    }
    EXPECT_EQ(close_db(db), 0);
}

} // namespace
