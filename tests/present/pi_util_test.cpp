// Small services of the layer: pending-object lists and texts through the display character
// tables.
#include <gtest/gtest.h>

#include "present/core/pi_plist.h"
#include "present/core/pi_text.h"
#include "vnt/sm_memory.h"

#include <string>

namespace {

// Checks two services by their visible results: a list of object addresses changed through a
// pointer to its head, and texts mapped byte by byte through numbered tables. The list test fills
// and empties one list, so its steps depend on their order. The text tests share a fixture that
// puts a table turning 'a' into 'b' in slot 1 and restores the former one afterwards.
TEST(PiPendingList, PushFindPopAndRemove)
{
    PiPendingNode *list = nullptr;
    int a, b;
    // An empty list answers -2, while a null head pointer makes a push answer -1.
    EXPECT_EQ(pi_plist_pop(&list, nullptr), -2);
    ASSERT_EQ(pi_plist_push(&list, &a), 0);
    ASSERT_EQ(pi_plist_push(&list, &b), 0);
    ASSERT_EQ(pi_plist_push(&list, &a), 0);
    EXPECT_EQ(pi_plist_find(&list, &b)->object, &b);
    pi_plist_remove(&list, &a); // every node holding it
    EXPECT_EQ(pi_plist_find(&list, &a), nullptr);
    void *object = nullptr;
    EXPECT_EQ(pi_plist_pop(&list, &object), 0);
    EXPECT_EQ(object, &b);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(pi_plist_push(nullptr, &a), -1);
}

class PiText : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int c = 0; c < 256; c++)
            table[c] = static_cast<unsigned char>(c == 'a' ? 'b' : c);
        saved = sm_xlate_table(1, table);
    }
    void TearDown() override { sm_xlate_table(1, saved); }
    unsigned char table[256];
    const unsigned char *saved = nullptr;
};

TEST_F(PiText, TextsPassThroughTheDisplayTable)
{
    const char *text = "banana";
    EXPECT_STREQ(pi_xlate_str(1, text), "bbnbnb");
    EXPECT_EQ(pi_xlate_str(2, text), text); // no such table
    EXPECT_EQ(pi_xlate_str(1, nullptr), nullptr);
    // Passing null empties slot 0 and hands back its table, which must be put back because the
    // slots outlive the test.
    const unsigned char *input = sm_xlate_table(0, nullptr);
    EXPECT_EQ(pi_xlate_str(0, text), text); // not loaded
    sm_xlate_table(0, input);
}

TEST_F(PiText, LongTextsUseTheKeptBufferAndShortOnesTheScratchRing)
{
    // The boundary lies here: two results of 254 characters have different addresses, while two of
    // 255 share one, so a later long text replaces the earlier.
    const std::string short_text(254, 'a'), long_text(255, 'a');
    const char *first = pi_xlate_str(1, short_text.c_str());
    const char *second = pi_xlate_str(1, short_text.c_str());
    EXPECT_NE(first, second);
    EXPECT_EQ(std::string(second), std::string(254, 'b'));
    const char *kept = pi_xlate_str(1, long_text.c_str());
    EXPECT_EQ(pi_xlate_str(1, long_text.c_str()), kept);
    EXPECT_EQ(std::string(kept), std::string(255, 'b'));
}

} // namespace
