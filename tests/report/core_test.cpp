// The report writer's support records: typed handles with stable, reused positions, its text
// helpers, cell stacks, and web data with its byte form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "report/core/rw_core.h"
#include "report/errors/rw_errors.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"

namespace {

// Drives the report writer's support records through their public calls: handles first, then text
// scanning and copying, cell stacks, and web data written and read back. Handle lists and error
// state outlive a single test, so the fixture clears both at teardown; the exact handle values and
// list lengths expected here depend on that. Web data goes out to a memory file, which bytes_of
// turns into a string that can be compared byte for byte and fed to the reader again.
class RwCore : public ::testing::Test {
protected:
    void TearDown() override
    {
        rw_handles_reset();
        rw_errors_forget();
    }
};

TEST_F(RwCore, HandlesKeepTheirPositionsAndReuseFreedOnes)
{
    const RwHandle first = rw_handle_alloc(RW_HANDLE_RUN, 16);
    const RwHandle second = rw_handle_alloc(RW_HANDLE_RUN, 16);
    const RwHandle third = rw_handle_alloc(RW_HANDLE_RUN, 16);
    // A handle carries its kind in the top byte and its position below: 0x03000002 is kind 3,
    // position 2. These exact values need the kind's list to start empty.
    EXPECT_EQ(first, 0x03000000u);
    EXPECT_EQ(second, 0x03000001u);
    EXPECT_EQ(third, 0x03000002u);
    std::strcpy(static_cast<char *>(rw_handle_get(RW_HANDLE_RUN, third)), "third");
    // The address is kept to show that freeing and refilling position 1 does not move the record
    // at position 2.
    auto *record = static_cast<char *>(rw_handle_get(RW_HANDLE_RUN, third));

    rw_handle_free(second);
    EXPECT_EQ(rw_handle_get(RW_HANDLE_RUN, second), nullptr) << "a freed position";
    EXPECT_EQ(rw_handle_alloc(RW_HANDLE_RUN, 8), second) << "position 1 again";
    EXPECT_EQ(rw_handle_get(RW_HANDLE_RUN, third), record) << "handle 2 intact";
    EXPECT_STREQ(record, "third");

    // Position 1 was filled again above, so freeing from the end shortens the list one step at a
    // time: 3, 2, 1, 0.
    rw_handle_free(third);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_RUN), 2);
    rw_handle_free(second);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_RUN), 1);
    rw_handle_free(first);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_RUN), 0) << "the kind's list is empty";

    // Freeing from the front leaves trailing positions until the last goes.
    const RwHandle a = rw_handle_alloc(RW_HANDLE_BREAK, 4);
    const RwHandle b = rw_handle_alloc(RW_HANDLE_BREAK, 4);
    rw_handle_free(a);
    // The length counts positions, not live records: position 0 is free, but the record at
    // position 1 holds the list at 2.
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_BREAK), 2);
    rw_handle_free(b);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_BREAK), 0);
}

TEST_F(RwCore, HandlesOfAnotherKindOrOutOfRangeFindNothing)
{
    const RwHandle run = rw_handle_alloc(RW_HANDLE_RUN, 16);
    EXPECT_EQ(rw_handle_get(RW_HANDLE_ITERATOR, run), nullptr);
    EXPECT_EQ(rw_handle_get(RW_HANDLE_RUN, run + 5), nullptr) << "beyond the list";
    EXPECT_EQ(rw_handle_get(RW_HANDLE_RUN, 0), nullptr);
    rw_handle_free(0x123); // below 0x1000000: nothing happens
    rw_handle_free(0x09000000); // no such kind
    EXPECT_NE(rw_handle_get(RW_HANDLE_RUN, run), nullptr);
    // Kinds 0 and 9 are refused, and so is a size of 0. The failure value 0 cannot be mistaken for
    // a handle, since those start at 0x1000000.
    EXPECT_EQ(rw_handle_alloc(0, 8), 0u);
    EXPECT_EQ(rw_handle_alloc(9, 8), 0u);
    EXPECT_EQ(rw_handle_alloc(RW_HANDLE_RUN, 0), 0u);
}

TEST_F(RwCore, ADuplicateIsAByteCopyOfItsOwn)
{
    const RwHandle parent = rw_handle_alloc(RW_HANDLE_RUN, 32);
    std::strcpy(static_cast<char *>(rw_handle_get(RW_HANDLE_RUN, parent)), "parent run");
    const RwHandle child = rw_handle_dup(RW_HANDLE_RUN, parent);
    ASSERT_NE(child, 0u);
    EXPECT_NE(child, parent);
    EXPECT_STREQ(static_cast<char *>(rw_handle_get(RW_HANDLE_RUN, child)), "parent run");
    EXPECT_NE(rw_handle_get(RW_HANDLE_RUN, child), rw_handle_get(RW_HANDLE_RUN, parent));
    EXPECT_EQ(rw_handle_dup(RW_HANDLE_DEVICE, parent), 0u) << "a handle of another kind";
    int report;
    // The call returns the report set before it. A second argument of 1 stores the new one, 0 just
    // asks.
    EXPECT_EQ(rw_current_report(&report, 1), nullptr);
    EXPECT_EQ(rw_current_report(nullptr, 0), &report) << "asking keeps it";
}

TEST_F(RwCore, ScanningForASeparatorSkipsQuotesAndEscapes)
{
    // In the second case the quotes run from offset 0 to 6, because the quote at 4 is escaped; the
    // separators at 2 and 5 are passed over and the one at 7 is found.
    const struct Case {
        const char *text;
        long offset; // -1: the terminator
    } cases[] = {
        {"a';'b;c", 5},
        {"\"x;\\\";\";y", 7},
        {"a\\;b;", 4},
        {"abc\\", -1},  // a lone trailing backslash: the terminator, nothing read past it
        {"\\", -1},
        {"f(\"O'Brien\");g()", 12}, // an apostrophe inside double quotes is a character
        {"'x\"y';z", 5},
        {"no separator", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const char *at = rw_scan_unquoted(c.text, ';');
        // A failed search yields the terminator's address, not null, so -1 turns into the text's
        // length: 4 for "abc\".
        const long expected = c.offset < 0 ? static_cast<long>(std::strlen(c.text)) : c.offset;
        EXPECT_EQ(at - c.text, expected);
    }
}

TEST_F(RwCore, CopiesOfTextPrefixesStopAtTheirEnd)
{
    // A length of -1 copies the whole text, and one beyond the end, 10 for "ab", stops at the
    // terminator.
    char *whole = rw_strndup("abcdef", -1);
    char *three = rw_strndup("abcdef", 3);
    char *more = rw_strndup("ab", 10);
    EXPECT_STREQ(whole, "abcdef");
    EXPECT_STREQ(three, "abc");
    EXPECT_STREQ(more, "ab");
    EXPECT_EQ(rw_strndup(nullptr, 3), nullptr);
    for (char *copy : {whole, three, more})
        rw_free(copy);
    EXPECT_EQ(rw_alloc(0), nullptr);
    void *block = rw_alloc(24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, std::string(24, '\0').data(), 24), 0) << "zero-filled";
    rw_free(block);
    rw_free(nullptr);
}

TEST_F(RwCore, CellStacksWalkInInsertionOrderAfterOneReverse)
{
    // A push adds at the head, so the stack stands as 3, 2, 1 until the single reverse.
    RwCellStack *stack = nullptr;
    for (std::int32_t value : {1, 2, 3})
        stack = rw_cell_push_int(stack, value);
    stack = rw_cell_reverse(stack);
    std::int32_t value = 0;
    std::string order;
    for (RwCellStack *cell = stack; cell;) {
        cell = rw_cell_next(cell, &value, sizeof value);
        order += std::to_string(value);
    }
    EXPECT_EQ(order, "123");
    EXPECT_EQ(rw_cell_count(stack), 3) << "walking leaves the cells";
    // A cell bigger than the capacity is not copied.
    value = 9;
    // The head holds 1 in four bytes, more than the capacity of 2: value keeps its 9, yet the cell
    // is removed, so the next pop gives 2.
    stack = rw_cell_pop(stack, &value, 2);
    EXPECT_EQ(value, 9);
    stack = rw_cell_pop(stack, &value, sizeof value);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(rw_cell_push(stack, nullptr, 4), stack) << "no bytes: unchanged";
    // A pointer cell holds the whole pointer.
    static char marker;
    stack = rw_cell_push_ptr(stack, &marker);
    EXPECT_EQ(stack->length, static_cast<int>(sizeof(void *)));
    EXPECT_EQ(rw_cell_ptr(stack), &marker);
    rw_cell_free(stack);
    EXPECT_EQ(rw_cell_pop(nullptr, nullptr, 0), nullptr);
}

// Rewinds before reading, so the result covers the whole file wherever the last write left the
// position.
std::string bytes_of(KFILE *file)
{
    const long size = kw_size(file);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    kw_seek(file, 0, SEEK_SET);
    kw_read(file, bytes.data(), size);
    return bytes;
}

TEST_F(RwCore, WebDataWritesItsByteFormAndReadsItBack)
{
    auto *webdata = static_cast<RwWebData *>(sm_zalloc(sizeof(RwWebData)));
    ASSERT_EQ(rw_webdata_set(webdata, 77, "120"), 0);
    ASSERT_EQ(rw_webdata_add_plain(webdata, "x"), 0);
    KFILE *out = kw_mem_new();
    EXPECT_EQ(rw_webdata_write(out, webdata), 12);
    const std::string bytes = bytes_of(out);
    kw_close(out, 0);
    // An entry is a two-byte key and a two-byte length, low byte first, then the text without its
    // terminator: 4 + 3 and 4 + 1 make 12. The plain string has 0x2414 in the key's place. The
    // literal is split before "120" because a hex escape would swallow those digits, and the
    // explicit length keeps the zero bytes.
    EXPECT_EQ(bytes, std::string("\x4d\x00\x03\x00" "120" "\x14\x24\x01\x00" "x", 12));

    KFILE *in = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    RwWebData *read = rw_webdata_read(in);
    kw_close(in, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(rw_webdata_find(read, 77), "120");
    EXPECT_STREQ(rw_webdata_lookup(reinterpret_cast<std::intptr_t>(read), 77), "120");
    EXPECT_EQ(rw_webdata_find(read, 78), nullptr);
    RwCellStack *plain = rw_webdata_strings(read);
    ASSERT_EQ(rw_cell_count(plain), 1);
    EXPECT_STREQ(static_cast<const char *>(rw_cell_ptr(plain)), "x");
    // Written again, the record gives the same bytes.
    KFILE *again = kw_mem_new();
    rw_webdata_write(again, read);
    EXPECT_EQ(bytes_of(again), bytes);
    kw_close(again, 0);
    rw_webdata_free(read);

    // A payload cut after 3 bytes holds no whole entry; cut inside the second, only the first.
    for (const auto &[cut, keyed, strings] : {std::tuple{3, 0, 0}, std::tuple{9, 1, 0}, std::tuple{12, 1, 1}}) {
        // The first entry ends at byte 7. A cut at 3 is short of its four-byte head, and one at 9
        // falls inside the second's head. Even with no whole entry the reader returns a record,
        // which must be freed.
        SCOPED_TRACE(cut);
        std::string part = bytes.substr(0, static_cast<std::size_t>(cut));
        KFILE *source = kw_mem_open_buffer(part.data(), static_cast<long>(part.size()));
        RwWebData *partial = rw_webdata_read(source);
        kw_close(source, 0);
        ASSERT_NE(partial, nullptr);
        EXPECT_EQ(rw_cell_count(partial->keyed), keyed);
        EXPECT_EQ(rw_cell_count(partial->plain), strings);
        rw_webdata_free(partial);
    }
    rw_webdata_free(nullptr);
    EXPECT_EQ(rw_webdata_write(nullptr, nullptr), 0);

    rw_webdata_free(webdata);
}

} // namespace
