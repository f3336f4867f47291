// The engine allocator: zeroed blocks in the current pool, the check word guarding frees, whole
// pools released at once, the pool stack's ten slots, and the text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qdb/qdb_alloc.h"
#include "qdb/qdb_error.h"
#include "vnt/qdb.h"
#include "vnt/sm_messages.h"

namespace {

TEST(QdbAlloc, BlocksCarryTheCheckWord)
{
    qdb_clear_error();
    size_t before = qdb_alloc_in_use();
    auto *block = static_cast<unsigned char *>(qdb_alloc(40));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(block[i], 0);
    EXPECT_EQ(qdb_alloc_in_use(), before + 40);
    // A pointer whose header holds no check word (here: one inside a zeroed block) frees
    // nothing: error 41 with sub-code 10.
    auto *big = static_cast<unsigned char *>(qdb_alloc(256));
    ASSERT_NE(big, nullptr);
    qdb_free(big + 128);
    EXPECT_EQ(qdb_error(), QDB_EINTERNAL);
    EXPECT_EQ(qdb_internal_code(), QDB_SUB_BAD_FREE);
    EXPECT_EQ(qdb_alloc_in_use(), before + 40 + 256);
    // The error's text carries the sub-code when there is room for it.
    const char *message = sm_msg_get(QDB_MESSAGE_BASE + QDB_EINTERNAL);
    const std::string base = message ? message : "";
    char text[300];
    qdb_error_text(QDB_EINTERNAL, text, static_cast<int>(base.size()) + 7);
    EXPECT_EQ(std::string(text), base + " 10");
    qdb_error_text(QDB_EINTERNAL, text, static_cast<int>(base.size()) + 6);
    EXPECT_EQ(std::string(text), base);
    qdb_clear_error();
    qdb_free(big);
    qdb_clear_error();
    qdb_free(block);
    EXPECT_EQ(qdb_error(), 0);
    EXPECT_EQ(qdb_alloc_in_use(), before);
    qdb_free(nullptr);
    EXPECT_EQ(qdb_error(), 0);
}

TEST(QdbAlloc, PoolsAndTheirStack)
{
    QdbPool statement = {};
    size_t before = qdb_alloc_in_use();
    qdb_pool_push(&statement);
    EXPECT_EQ(qdb_current_pool(), &statement);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(qdb_alloc(100), nullptr);
    qdb_pool_pop();
    EXPECT_EQ(qdb_current_pool(), qdb_engine_pool());
    EXPECT_EQ(qdb_alloc_in_use(), before + 500);
    qdb_free_pool(&statement);
    EXPECT_EQ(qdb_alloc_in_use(), before);
    EXPECT_EQ(statement.head, nullptr);
    // Ten slots: a push at depth 9 replaces the top.
    QdbPool pools[11] = {};
    for (QdbPool &p : pools)
        qdb_pool_push(&p);
    EXPECT_EQ(qdb_pool_depth(), 9);
    EXPECT_EQ(qdb_current_pool(), &pools[10]);
    for (int i = 0; i < 12; ++i)
        qdb_pool_pop();
    EXPECT_EQ(qdb_pool_depth(), 0);
    EXPECT_EQ(qdb_current_pool(), qdb_engine_pool());
    // Without memory: null and error 1.
    qdb_set_alloc_hooks([](size_t) -> void * { return nullptr; }, nullptr);
    qdb_clear_error();
    EXPECT_EQ(qdb_alloc(10), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ENOMEM);
    qdb_set_alloc_hooks(nullptr, nullptr);
}

TEST(QdbAlloc, TextHelpers)
{
    char buffer[5] = "xxxx";
    qdb_copy_text(buffer, "abcdefg", sizeof buffer);
    EXPECT_STREQ(buffer, "abcd");
    qdb_copy_text(buffer, nullptr, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    qdb_copy_text(buffer, "zz", 0);
    EXPECT_STREQ(buffer, "");
    unsigned char bytes[3] = {1, 2, 3};
    qdb_copy_bytes(bytes, nullptr, 3);
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 0);
    EXPECT_EQ(qdb_compare_nocase("Table", "tABLE"), 0);
    EXPECT_EQ(qdb_compare_nocase(nullptr, ""), 0);
    EXPECT_EQ(qdb_compare_nocase("a", "B"), -1);
    EXPECT_EQ(qdb_compare_text("a", "B"), 1);
    char text[] = "MiXeD";
    qdb_lower_text(text);
    EXPECT_STREQ(text, "mixed");
    char *copy = qdb_dup_text(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "");
    qdb_free(copy);
}

} // namespace
