// Allocator, strings, name tables, the string-to-long parser, character classes, scratch ring.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace {

// Options outlive a test, so the destructor restores them even when an ASSERT returns early. It
// goes back to the defaults, not to the values found on entry.
struct OptionGuard {
    ~OptionGuard() { sm_option_reset_defaults(); }
};

TEST(Allocator, ZeroSizeYieldsNullAndNullFreesQuietly)
{
    EXPECT_EQ(sm_fmalloc(0), nullptr);
    EXPECT_EQ(sm_zalloc(0), nullptr);
    EXPECT_EQ(sm_ffree(nullptr), 0);
    auto *block = static_cast<unsigned char *>(sm_zalloc(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(block[i], 0);
    sm_ffree(block);
}

// Sizes no object can have are refused without asking the heap (a sanitizer's heap would stop
// the program instead of answering null).
TEST(Allocator, ImpossibleSizesYieldNull)
{
    // PTRDIFF_MAX + 1 is the smallest size no object can have. The cast comes before the addition
    // because adding in the signed type would overflow.
    for (size_t size : {SIZE_MAX, static_cast<size_t>(PTRDIFF_MAX) + 1}) {
        EXPECT_EQ(sm_fmalloc(size), nullptr);
        EXPECT_EQ(sm_zalloc(size), nullptr);
    }
}

TEST(Allocator, DuplicatesCopyAndBound)
{
    // The bound counts the terminator: 4 leaves room for three letters, and a bound of 0 leaves no
    // room at all and yields null.
    char *copy = sm_strndup("abcdef", 4);
    EXPECT_STREQ(copy, "abc");
    sm_ffree(copy);
    EXPECT_EQ(sm_strndup("abc", 0), nullptr);
    EXPECT_EQ(sm_strdup(nullptr), nullptr);
    copy = sm_strndup("ab", 10);
    EXPECT_STREQ(copy, "ab");
    sm_ffree(copy);
    EXPECT_EQ(sm_memdup(nullptr, 4), nullptr);
}

TEST(Allocator, ResizeKeepsContentsAndZeroFrees)
{
    char *block = sm_strdup("hello");
    // The old size is passed in: 6 is five letters and the terminator.
    block = static_cast<char *>(sm_resize_block(block, 6, 100));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "hello");
    EXPECT_EQ(sm_resize_block(block, 100, 0), nullptr); // frees, ASan would flag a leak

    char *kept = sm_strdup("kept");
    // A new size of zero leaves the block alive here, whereas sm_resize_block frees it. A caller
    // must know which of the two was used before touching the old pointer.
    EXPECT_EQ(sm_realloc_copy(kept, 5, 0), nullptr);
    EXPECT_STREQ(kept, "kept");
    char *grown = static_cast<char *>(sm_realloc_copy(kept, 5, 3));
    // Three bytes hold no terminator, so the result is compared as bytes, not as a string. Just
    // the new pointer is freed, since the successful call took over the old block.
    EXPECT_EQ(std::memcmp(grown, "kep", 3), 0);
    sm_ffree(grown);
}

TEST(Allocator, FailedResizeKeepsTheOldBlock)
{
    char *block = sm_strdup("precious");
    // No heap can satisfy this; the old contents must survive.
    EXPECT_EQ(sm_resize_block(block, 9, static_cast<size_t>(-1) / 2), nullptr);
    // The result must not overwrite the one pointer to the block before it is checked, or the
    // surviving block would be lost.
    EXPECT_STREQ(block, "precious");
    EXPECT_EQ(sm_realloc_copy(block, 9, static_cast<size_t>(-1) / 2), nullptr);
    EXPECT_STREQ(block, "precious");
    sm_ffree(block);
}

TEST(Bytes, MoveHandlesOverlapBothWays)
{
    char text[] = "abcdefgh";
    // The target overlaps the end of the source. A plain front-to-back copy would reread bytes it
    // had just written and give "abababgh".
    sm_move_bytes(text + 2, text, 4);
    EXPECT_STREQ(text, "ababcdgh");
    char again[] = "abcdefgh";
    // Here the target comes first, and a back-to-front copy would give "efefefgh" instead.
    sm_move_bytes(again, again + 2, 4);
    EXPECT_STREQ(again, "cdefefgh");
    // The count is signed; zero and negative counts move nothing.
    sm_move_bytes(again, "zz", 0);
    sm_move_bytes(again, "zz", -5);
    EXPECT_STREQ(again, "cdefefgh");
}

TEST(Bytes, FillIntsFillsEveryCount)
{
    for (int count : {0, 1, 9, 10, 11, 25, 40, 41, 1000}) {
        // The extra slot keeps its -1 unless the fill runs past the count, and it gives count 0
        // something to check.
        std::vector<int> slots(static_cast<size_t>(count) + 1, -1);
        sm_fill_ints(slots.data(), 7, count);
        for (int i = 0; i < count; i++)
            ASSERT_EQ(slots[static_cast<size_t>(i)], 7) << "count " << count << " slot " << i;
        EXPECT_EQ(slots[static_cast<size_t>(count)], -1) << "count " << count;
    }
}

TEST(ScratchRing, HandsOutTenBuffersInTurn)
{
    char *seen[11];
    // Eleven calls go once round the ring of ten, wherever it stood before the test. A buffer is
    // therefore handed out again on the tenth call after its own, and text kept longer must be
    // copied.
    for (auto &buffer : seen)
        buffer = sm_scratch_buf();
    for (int i = 0; i < 10; i++)
        for (int j = i + 1; j < 10; j++)
            EXPECT_NE(seen[i], seen[j]);
    EXPECT_EQ(seen[10], seen[0]);
}

TEST(Strings, BoundedCaseInsensitiveCompare)
{
    // A limit of -1 compares whole strings, while 0 compares nothing and reports equality.
    EXPECT_LT(sm_nistrcmp("abc", "ABD", -1), 0);
    EXPECT_EQ(sm_nistrcmp("abc", "ABC", 2), 0);
    EXPECT_EQ(sm_nistrcmp("abc", "ABC", -1), 0);
    EXPECT_GT(sm_nistrcmp("abcd", "ABC", -1), 0);
    EXPECT_EQ(sm_nistrcmp("x", "y", 0), 0);
    EXPECT_STREQ(sm_skip_space(" \t\n x"), "x");
    EXPECT_EQ(sm_skip_space(nullptr), nullptr);
}

TEST(Strings, NameCompareFollowsCaseOptionAtRunTime)
{
    OptionGuard guard;
    // Relies on the default of FCASE, which is why tests that change options restore them.
    EXPECT_NE(sm_name_cmp("Form", "form"), 0);
    sm_option(FCASE, 0);
    EXPECT_EQ(sm_name_cmp("Form", "form"), 0);
    sm_option(FCASE, 1);
    EXPECT_NE(sm_name_cmp("Form", "form"), 0);
    EXPECT_EQ(sm_name_cmp("form", "form"), 0);
}

TEST(Strings, NameTables)
{
    // The row with the null name ends the table and is also the answer to a failed search, so
    // callers can read the result without a null check. Its value of -9 makes a miss visible.
    static const SmSymRow table[] = {{"alpha", 1}, {"Beta", 2}, {"gamma", 3}, {nullptr, -9}};
    EXPECT_EQ(sm_symtab_find("Beta", table)->value, 2);
    EXPECT_EQ(sm_symtab_find("beta", table)->value, -9);
    EXPECT_EQ(sm_symtab_find(nullptr, table)->name, nullptr);
    EXPECT_EQ(sm_symtab_ifind("BETA", table)->value, 2);
    EXPECT_EQ(sm_symtab_find_type(3, table)->name, std::string("gamma"));
    EXPECT_EQ(sm_symtab_find_type(4, table)->name, nullptr);
}

struct StolCase {
    const char *text;
    // Zero lets the prefix choose the radix.
    int radix;
    int octal_option;
    long value;
    int radix_used;
    // What the cursor must point at after the call.
    const char *rest;
};

TEST(Strings, StringToLongTable)
{
    OptionGuard guard;
    // With octal support "017" is 1 * 8 + 7 = 15, without it 17. "019" in octal stops at the 9,
    // leaving value 1. In "- 5" the sign is consumed but the blank ends the number. 4294967297 is
    // 2^32 + 1 and wraps to 1.
    const StolCase cases[] = {
        {"  -0x1F", 0, 0, -31, 16, ""},
        {"0b101", 0, 0, 5, 2, ""},
        {"0B11z", 0, 0, 3, 2, "z"},
        {"017", 0, 0, 17, 10, ""},
        {"017", 0, 1, 15, 8, ""},
        {"019", 0, 1, 1, 8, "9"},
        {"12ab", 10, 0, 12, 10, "ab"},
        {"", 0, 0, 0, 0, ""},
        {"   ", 7, 0, 0, 7, ""},
        {"+42 ", 0, 0, 42, 10, " "},
        {"- 5", 0, 0, 0, 10, " 5"},
        {"ff", 16, 0, 255, 16, ""},
        {"FF", 16, 0, 255, 16, ""},
        {"zZ", 36, 0, 35 * 36 + 35, 36, ""},
        {"0x", 0, 0, 0, 16, ""},
        {"4294967297", 10, 0, 1, 10, ""}, // wraps in 32 bits
        {"2147483648", 10, 0, -2147483647L - 1, 10, ""},
    };
    for (const auto &c : cases) {
        // Set for each row, because the value would otherwise carry over from the row before.
        sm_option(OCTAL_SUPPORT, c.octal_option);
        const char *cursor = c.text;
        // Starting at -1 tells a reported radix of 0, as for the empty text, from one that was not
        // written.
        int used = -1;
        EXPECT_EQ(sm_stol(&cursor, c.radix, &used), c.value) << '"' << c.text << '"';
        EXPECT_EQ(used, c.radix_used) << '"' << c.text << '"';
        EXPECT_STREQ(cursor, c.rest) << '"' << c.text << '"';
    }
    const char *cursor = "0x10";
    EXPECT_EQ(sm_stol_base(&cursor, 0), 16);
    // The call before moved the cursor, so it is set back to the start.
    cursor = "0x10";
    int used = 0;
    EXPECT_EQ(sm_stol_check(&cursor, &used), 16);
    EXPECT_EQ(used, 16);
}

TEST(CharClasses, Windows1252NotTheLocale)
{
    EXPECT_TRUE(sm_isupper(0xC0));
    EXPECT_TRUE(sm_isalpha(0xC0));
    EXPECT_EQ(sm_tolower(0xC0), 0xE0);
    EXPECT_EQ(sm_toupper(0xE0), 0xC0);
    // This pair breaks the usual distance of 0x20 between cases: 0xFF - 0x20 would be 0xDF, a
    // different letter.
    EXPECT_EQ(sm_toupper(0xFF), 0x9F);
    EXPECT_EQ(sm_tolower(0x8A), 0x9A);
    EXPECT_TRUE(sm_islower(0xDF));
    // The sharp s has no capital in this code page and maps to itself.
    EXPECT_EQ(sm_toupper(0xDF), 0xDF);
    // The multiplication and division signs sit among the accented letters, so a plain range test
    // would wrongly accept them.
    EXPECT_FALSE(sm_isalpha(0xD7));
    EXPECT_FALSE(sm_isalpha(0xF7));
    EXPECT_FALSE(sm_isalpha('1'));
    EXPECT_TRUE(sm_isalnum('1'));
    EXPECT_TRUE(sm_ispunct('!'));
    EXPECT_FALSE(sm_ispunct(0xA1));
    EXPECT_TRUE(sm_iscntrl(0x7F));
    EXPECT_FALSE(sm_iscntrl(0x80));
    EXPECT_EQ(sm_toupper(0x1C0), 0xC0); // only the low byte counts
    EXPECT_EQ(sm_tolower('Q'), 'q');
}

TEST(Translation, OnlyTwoSlots)
{
    // Static, because the slot keeps this very pointer, as the sm_xlate_get check shows.
    static const unsigned char table[256] = {};
    EXPECT_EQ(sm_xlate_table(2, table), nullptr);
    EXPECT_EQ(sm_xlate_get(2), nullptr);
    // Installing returns the table that was there before: null at first, then this one when null
    // removes it. The removal also leaves the slot empty for later tests.
    EXPECT_EQ(sm_xlate_table(XLATE_OUTPUT, table), nullptr);
    EXPECT_EQ(sm_xlate_get(XLATE_OUTPUT), table);
    EXPECT_EQ(sm_xlate_table(XLATE_OUTPUT, nullptr), table);
    EXPECT_EQ(sm_xlate_get(XLATE_OUTPUT), nullptr);
}

} // namespace
