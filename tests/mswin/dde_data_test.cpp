// DDE data: the server's CF_TEXT and XlTable answers within their formats' limits, topic names
// that may open a screen, received data split into occurrences, the bounded new-data notice, and
// the saved links checked as a pasted link is.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mswin/core/exchange/mw_clip_text.h"
#include "mswin/core/exchange/mw_dde_data.h"
#include "vnt/sm_memory.h"

namespace {

struct Occurrences {
    std::vector<std::string> texts;
    // Number of the occurrence whose read fails. Occurrences count from 1, so the default 0 never
    // matches.
    int fail_at = 0;
    static int read(void *context, int32_t i, char *buffer, size_t capacity)
    {
        auto *self = static_cast<Occurrences *>(context);
        if (i == self->fail_at)
            return -1;
        // Turns the occurrence number into an index. at() throws when the code under test asks for
        // an occurrence that does not exist.
        std::snprintf(buffer, capacity, "%s", self->texts.at(i - 1).c_str());
        return 0;
    }
};

TEST(DdeData, TextAnswerOfAnArray)
{
    Occurrences field{{"ABC", "D", ""}};
    char *block = nullptr;
    size_t size = 0;
    ASSERT_EQ(mw_dde_text_block(3, 5, Occurrences::read, &field, &block, &size), 0);
    // A CR LF follows every occurrence, the empty one too, and one NUL ends the block and counts
    // in its size: 5 + 3 + 2 + 1 = 11. The explicit length keeps that NUL in the expected string.
    EXPECT_EQ(std::string(block, size), std::string("ABC\r\nD\r\n\r\n\0", 11));
    // A successful call hands the block to the caller, who frees it with sm_ffree.
    sm_ffree(block);
    field.fail_at = 2;
    EXPECT_EQ(mw_dde_text_block(3, 5, Occurrences::read, &field, &block, &size), MW_DDE_BLOCK_READ);
    // block still held the address freed above, so null here shows that a failed call resets it
    // and a caller cannot free it twice.
    EXPECT_EQ(block, nullptr);
}

TEST(DdeData, TextAnswerPastItsLimitGivesNoData)
{
    // 1000 occurrences of 64 characters: 66,001 bytes, which a 16-bit size would wrap to 465.
    Occurrences field{std::vector<std::string>(1000, std::string(64, 'x'))};
    char *block = nullptr;
    size_t size = 0;
    EXPECT_EQ(mw_dde_text_block(1000, 64, Occurrences::read, &field, &block, &size), MW_DDE_BLOCK_TOO_BIG);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0u);
    // Just below the limit: 65,534 bytes at most.
    EXPECT_EQ(mw_dde_text_block(991, 64, Occurrences::read, &field, &block, &size), 0);
    // 64 characters and CR LF make 66 bytes for each occurrence; with the final NUL that is
    // 65,407.
    EXPECT_EQ(size, 991u * 66 + 1);
    sm_ffree(block);
}

TEST(DdeData, XlTableAnswer)
{
    Occurrences field{{"ABC", "D", ""}};
    unsigned char *block = nullptr;
    size_t size = 0;
    ASSERT_EQ(mw_dde_xltable_block(3, 5, Occurrences::read, &field, &block, &size), 0);
    // Words are stored low byte first. The table record has type 0x10, size 4, three rows and one
    // column. The string record has type 2 and size 7: (1 + 3) + (1 + 1) + 1, as each string is a
    // length byte and its characters without a NUL, and an empty one is just the 0.
    const unsigned char expect[] = {0x10, 0, 4, 0, 3, 0, 1, 0, 2, 0, 7, 0, 3, 'A', 'B', 'C', 1, 'D', 0};
    ASSERT_EQ(size, sizeof expect);
    EXPECT_EQ(std::vector<unsigned char>(block, block + size), std::vector<unsigned char>(expect, expect + size));
    sm_ffree(block);
}

TEST(DdeData, XlTableStringsCutAt255)
{
    Occurrences field{{std::string(300, 'q')}};
    unsigned char *block = nullptr;
    size_t size = 0;
    ASSERT_EQ(mw_dde_xltable_block(1, 300, Occurrences::read, &field, &block, &size), 0);
    // Twelve bytes of record headers and dimensions, one length byte, and the 255 characters that
    // such a byte can count.
    ASSERT_EQ(size, 12u + 1 + 255);
    // The string record's size word covers the length byte as well, hence 256 and not 255.
    EXPECT_EQ(block[10] | (block[11] << 8), 256);
    EXPECT_EQ(block[12], 255);
    sm_ffree(block);
    // String bytes past a 16-bit record size: no data.
    Occurrences many{std::vector<std::string>(300, std::string(255, 'w'))};
    // 300 strings of 1 + 255 bytes make 76,800, more than the 65,535 a size word can hold.
    EXPECT_EQ(mw_dde_xltable_block(300, 255, Occurrences::read, &many, &block, &size), MW_DDE_BLOCK_TOO_BIG);
    EXPECT_EQ(block, nullptr);
}

TEST(DdeData, TopicNames)
{
    // The answer is the number of leading '&' characters.
    EXPECT_EQ(mw_dde_topic_prefix("orders.scr"), 0);
    EXPECT_EQ(mw_dde_topic_prefix("&orders.scr"), 1);
    EXPECT_EQ(mw_dde_topic_prefix("&&orders.scr"), 2);
    // A topic must be a plain file name. Separators and drive colons are refused, even in "C:x"
    // where no slash follows. Dots count against a name only when it consists of nothing else, so
    // "..x" passes.
    struct Case {
        const char *name;
        int ok;
    } cases[] = {{"orders.scr", 1}, {"orders", 1}, {"..\\x", 0}, {"C:\\x", 0}, {"a/b", 0},
                 {"C:x", 0}, {"..", 0}, {".", 0}, {"", 0}, {"..x", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mw_dde_topic_name_ok(c.name), c.ok);
    }
    // The path is dropped from the first argument only, and case is ignored. A second argument
    // that still has a directory therefore does not match, as the last check shows.
    EXPECT_TRUE(mw_dde_topic_matches("c:\\apps\\ORDERS.scr", "orders.SCR"));
    EXPECT_TRUE(mw_dde_topic_matches("orders.scr", "orders.scr"));
    EXPECT_FALSE(mw_dde_topic_matches("c:\\apps\\orders.scr", "apps\\orders.scr"));
}

std::vector<std::pair<int, std::string>> split(const std::string &data, int max_occurrence)
{
    std::vector<std::pair<int, std::string>> got;
    // The callback captures nothing, so it converts to a plain function pointer, and got travels
    // through the context argument. Each text is copied into a std::string during the call.
    mw_dde_split_data(data.data(), data.size(), max_occurrence,
                      [](void *context, int32_t occurrence, const char *text) {
                          static_cast<std::vector<std::pair<int, std::string>> *>(context)->push_back(
                              {occurrence, text});
                      },
                      &got);
    return got;
}

TEST(DdeData, ReceivedDataSplitIntoOccurrences)
{
    using Got = std::vector<std::pair<int, std::string>>;
    // CR LF counts as one separator, while TAB, CR and LF each separate alone. A separator at the
    // end opens one more, empty occurrence. The data carry explicit lengths, because a string
    // built from a bare literal would stop at the NUL that some rows need.
    struct Case {
        const char *name;
        std::string data;
        int max;
        Got expect;
    } cases[] = {
        {"TAB", std::string("x\ty\0", 4), 5, {{1, "x"}, {2, "y"}}},
        {"ending in CR LF", std::string("x\r\n\0", 4), 5, {{1, "x"}, {2, ""}}},
        {"single field takes the first piece", std::string("x\r\ny\0", 5), 1, {{1, "x"}}},
        {"CR LF CR LF leaves an empty one", std::string("a\r\n\r\nb\0", 7), 5, {{1, "a"}, {2, ""}, {3, "b"}}},
        {"lone LF and CR", std::string("a\nb\rc\0", 6), 5, {{1, "a"}, {2, "b"}, {3, "c"}}},
        {"stops after the maximum", std::string("a\tb\tc\0", 6), 2, {{1, "a"}, {2, "b"}}},
        {"no NUL: taken whole", std::string("ab", 2), 5, {{1, "ab"}}},
        {"only a NUL", std::string("\0", 1), 5, {{1, ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.data, c.max), c.expect);
    }
}

TEST(DdeData, NoticeIsBounded)
{
    char out[200];
    mw_dde_notice_text(out, sizeof out, "c:\\x\\orders.scr", "cust");
    EXPECT_STREQ(out, "New data available for orders.scr on cust");
    const std::string long_field(300, 'f');
    mw_dde_notice_text(out, sizeof out, "orders.scr", long_field.c_str());
    // The notice has its own maximum length, apart from the size of the buffer.
    EXPECT_EQ(std::string(out).size(), static_cast<size_t>(MW_DDE_NOTICE_MAX));
    char small[8];
    mw_dde_notice_text(small, sizeof small, "orders.scr", "cust");
    // Eight bytes hold seven characters and the terminator.
    EXPECT_STREQ(small, "New dat");
}

TEST(DdeData, SavedLinks)
{
    char key[128], value[128];
    // The key keeps the file name without its directory, so a link is found again wherever the
    // screen was opened from.
    ASSERT_GT(mw_dde_saved_key(key, sizeof key, "c:\\apps\\orders.scr", "cust"), 0);
    EXPECT_STREQ(key, "orders.scr!cust");
    ASSERT_GT(mw_dde_saved_value(value, sizeof value, "Excel", "Sheet1", "R1C1"), 0);
    EXPECT_STREQ(value, "Excel|Sheet1!R1C1");
    // Characters such as ']' in a value or '=' in a key make the call fail with -1 instead of
    // being escaped or dropped.
    EXPECT_EQ(mw_dde_saved_value(value, sizeof value, "Excel", "She]et", "R1C1"), -1);
    EXPECT_EQ(mw_dde_saved_key(key, sizeof key, "orders.scr", "cu=st"), -1);

    MwLinkNames names;
    ASSERT_EQ(mw_dde_saved_value_parse("Excel|Sheet1!R1C1", &names), 0);
    EXPECT_STREQ(names.application, "Excel");
    EXPECT_STREQ(names.topic, "Sheet1");
    EXPECT_STREQ(names.item, "R1C1");
    // The order of the separators is fixed, '|' before '!'. Swapped ones are refused, and so is a
    // value without the '|'.
    EXPECT_EQ(mw_dde_saved_value_parse("Excel!Sheet1|R1C1", &names), -1);
    EXPECT_EQ(mw_dde_saved_value_parse("ExcelSheet1!R1C1", &names), -1);

    MwDdeSavedLinks *links = mw_dde_saved_links_new();
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(mw_dde_saved_links_put(links, "orders.scr!cust", "Excel|Sheet1!R1C1"), 0);
    EXPECT_EQ(mw_dde_saved_links_put(links, "a.scr!f", "App|T!I"), 0);
    EXPECT_EQ(mw_dde_saved_links_put(links, "ORDERS.SCR!cust", "Excel|Sheet2!R1C1"), 0); // replaces
    // A refused entry adds nothing. A key needs its '!' and a value must pass the same checks as a
    // pasted link.
    EXPECT_EQ(mw_dde_saved_links_put(links, "bad", "App|T!I"), -1);
    EXPECT_EQ(mw_dde_saved_links_put(links, "x.scr!f", "App|T]!I"), -1);
    EXPECT_EQ(mw_dde_saved_links_put(links, "x.scr!f", std::string(128, 'a').c_str()), -1);
    // Three puts succeeded, but one replaced an entry whose key differed only in case, so two
    // links remain.
    EXPECT_EQ(mw_dde_saved_links_count(links), 2);
    EXPECT_STREQ(mw_dde_saved_links_find(links, "Orders.Scr!CUST"), "Excel|Sheet2!R1C1");
    EXPECT_STREQ(mw_dde_saved_links_find(links, "a.scr!f"), "App|T!I");
    EXPECT_EQ(mw_dde_saved_links_find(links, "b.scr!f"), nullptr);
    mw_dde_saved_links_free(links);
}

} // namespace
