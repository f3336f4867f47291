// Engine column arrays: a new array's key positions, value buffers (and their release when
// memory runs short part-way), copies with and without values, and the comparison that drops
// a result row equal to the one before it.
#include <cstring>

#include <gtest/gtest.h>

#include "qdb/qdb_alloc.h"
#include "qdb/qdb_error.h"
#include "qdb/sql/sql_records.h"
#include "vnt/sm_memory.h"

namespace {

// A pool of its own for each test, pushed while it runs and freed after.
struct PoolFixture : ::testing::Test {
    QdbPool pool{};
    void SetUp() override
    {
        // The error state outlasts a test, and a leftover error would make qdb_list_append refuse
        // its element, so each test starts with it cleared.
        qdb_clear_error();
        qdb_pool_push(&pool);
    }
    void TearDown() override
    {
        // Popped first, so that the pool is no longer the current one when its memory goes.
        qdb_pool_pop();
        qdb_free_pool(&pool);
    }
};

using SqlRecords = PoolFixture;

// Sets the type and length of entry i. A non-null value is copied as length + 1 bytes, terminator
// included, so the entry's buffer must already exist; with nullptr the buffer pointer is left
// alone, as needed before qdb_columns_buffers.
void describe(QdbColumns *columns, int i, int type, int length, const char *value)
{
    QdbColumn *column = &columns->columns[i];
    column->type = type;
    column->length = length;
    if (value)
        std::memcpy(column->value, value, static_cast<size_t>(length) + 1);
}

TEST_F(SqlRecords, NewArrayIsZeroWithKeyPositionsInOrder)
{
    QdbColumns columns;
    ASSERT_TRUE(qdb_columns_make(&columns, 3));
    ASSERT_EQ(columns.count, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(columns.columns[i].key_position, i);
        EXPECT_EQ(columns.columns[i].type, 0);
        EXPECT_EQ(columns.columns[i].value, nullptr);
        EXPECT_EQ(columns.columns[i].name[0], 0);
    }
    qdb_columns_free(&columns);
    EXPECT_EQ(columns.columns, nullptr);
}

TEST_F(SqlRecords, BuffersForEveryEntryWithALength)
{
    QdbColumns columns;
    ASSERT_TRUE(qdb_columns_make(&columns, 3));
    describe(&columns, 0, QDB_INTEGER, 4, nullptr);
    // Length 0, so this entry must stay without a buffer while its neighbours get theirs.
    describe(&columns, 1, QDB_NULL, 0, nullptr);
    describe(&columns, 2, QDB_CHAR, 5, nullptr);
    ASSERT_TRUE(qdb_columns_buffers(&columns));
    EXPECT_NE(columns.columns[0].value, nullptr);
    EXPECT_EQ(columns.columns[1].value, nullptr);
    std::memset(columns.columns[2].value, 'x', 6); // length + 1 bytes are there
    ASSERT_TRUE(qdb_columns_buffers(&columns));     // again: the earlier ones are freed first
    qdb_columns_free(&columns);
    // An empty list shows that neither the first set of buffers nor the second is still held by
    // the pool.
    EXPECT_EQ(pool.head, nullptr);
}

// How many more calls buffer_alloc serves before it returns null, as if memory had run out.
size_t buffer_allocations_left;
void *buffer_alloc(size_t size)
{
    if (buffer_allocations_left == 0)
        return nullptr;
    buffer_allocations_left--;
    return sm_fmalloc(size);
}

TEST_F(SqlRecords, BuffersFailingPartWayAreAllFreed)
{
    QdbColumns columns;
    ASSERT_TRUE(qdb_columns_make(&columns, 3));
    for (int i = 0; i < 3; i++)
        describe(&columns, i, QDB_CHAR, 8, nullptr);
    // Set after qdb_columns_make, so the array itself does not use up the budget. Three entries
    // need buffers and only two allocations can succeed, so the failure comes with earlier buffers
    // already in place.
    buffer_allocations_left = 2;
    qdb_set_alloc_hooks(buffer_alloc, nullptr);
    EXPECT_FALSE(qdb_columns_buffers(&columns));
    // The hooks are global and would otherwise stay in force for later allocations.
    qdb_set_alloc_hooks(nullptr, nullptr);
    EXPECT_EQ(qdb_error(), QDB_ENOMEM);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(columns.columns[i].value, nullptr);
}

TEST_F(SqlRecords, CopiesWithAndWithoutValuesAndComparison)
{
    QdbColumns row, copy, bare;
    ASSERT_TRUE(qdb_columns_make(&row, 2));
    ASSERT_TRUE(qdb_columns_make(&copy, 2));
    ASSERT_TRUE(qdb_columns_make(&bare, 2));
    describe(&row, 0, QDB_CHAR, 5, nullptr);
    describe(&row, 1, QDB_INTEGER, 4, nullptr);
    std::strcpy(row.columns[0].name, "name");
    ASSERT_TRUE(qdb_columns_buffers(&row));
    // Takes 4 of the buffer's 6 bytes, terminator at index 3, which leaves index 4 free for the
    // check past the terminator below.
    std::strcpy(static_cast<char *>(row.columns[0].value), "abc");
    int32_t number = 42;
    std::memcpy(row.columns[1].value, &number, 4);

    ASSERT_TRUE(qdb_columns_copy(&bare, &row, false));
    EXPECT_STREQ(bare.columns[0].name, "name");
    EXPECT_EQ(bare.columns[0].length, 5);
    EXPECT_EQ(bare.columns[0].value, nullptr);
    EXPECT_FALSE(qdb_columns_equal(&row, &bare)); // a buffer on one side only

    ASSERT_TRUE(qdb_columns_copy(&copy, &row, true));
    // The copy has a buffer of its own, so the edits below change one side only.
    EXPECT_NE(copy.columns[0].value, row.columns[0].value);
    EXPECT_TRUE(qdb_columns_equal(&row, &copy));

    // Text compares as a terminated string: bytes after the terminator do not count.
    static_cast<char *>(copy.columns[0].value)[4] = 'z';
    EXPECT_TRUE(qdb_columns_equal(&row, &copy));
    // "aBc" against "abc": case counts.
    static_cast<char *>(copy.columns[0].value)[1] = 'B';
    EXPECT_FALSE(qdb_columns_equal(&row, &copy));
    static_cast<char *>(copy.columns[0].value)[1] = 'b';
    // Other values compare over length + 1 bytes.
    number = 43;
    std::memcpy(copy.columns[1].value, &number, 4);
    EXPECT_FALSE(qdb_columns_equal(&row, &copy));
    // Five bytes, length + 1, so the whole compared range matches again, not just the 4 of the
    // number.
    std::memcpy(copy.columns[1].value, row.columns[1].value, 5);
    EXPECT_TRUE(qdb_columns_equal(&row, &copy));
    // The value bytes still match, so the indicator alone must make the rows differ.
    copy.columns[1].indicator = QDB_IND_NULL;
    EXPECT_FALSE(qdb_columns_equal(&row, &copy));
    copy.columns[1].indicator = 0;
    // Only the length differs now; the buffer behind it still has its 5 bytes.
    copy.columns[1].length = 8;
    EXPECT_FALSE(qdb_columns_equal(&row, &copy));
}

TEST_F(SqlRecords, AppendStopsOnceAnErrorIsSet)
{
    QdbStatement statement{};
    QdbList<QdbName> names{};
    EXPECT_NE(qdb_list_append(&names, qdb_make_name(&statement, "a")), nullptr);
    qdb_set_error(QDB_ENOMEM);
    // The refused append returns null and leaves the list as it was, with a count of 1.
    EXPECT_EQ(qdb_list_append(&names, qdb_make_name(&statement, "b")), nullptr);
    EXPECT_EQ(names.count, 1);
    qdb_clear_error();
}

} // namespace
