// Clipboard texts: line ends both ways, the rows of a copied selection, the "Link" block built
// and read back (a block from another program read only within its size, unsafe names refused),
// and the drag rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/core/exchange/mw_clip_text.h"

namespace {

// The buffer has one byte more than the input, enough because the conversion only drops characters
// and then adds a NUL. The '#' filling makes a missing terminator show.
std::string from_clipboard(const std::string &bytes)
{
    std::string out(bytes.size() + 1, '#');
    const size_t n = mw_clip_text_from_clipboard(bytes.data(), bytes.size(), out.data());
    EXPECT_EQ(out[n], '\0');
    return out.substr(0, n);
}

TEST(ClipText, PastedLineEnds)
{
    // A CR is dropped before an LF or at the very end and kept anywhere else, so of CR CR LF the
    // first CR survives. The NUL case needs an explicit length, since a plain literal would
    // already end at the NUL.
    struct Case {
        const char *name;
        std::string bytes, expect;
    } cases[] = {
        {"CR LF to LF", "a\r\nb\r\nc", "a\nb\nc"},
        {"lone CR kept", "a\rb", "a\rb"},
        {"final CR dropped", "ab\r", "ab"},
        {"CR CR LF", "a\r\r\nb", "a\r\nb"},
        {"stops at NUL", std::string("ab\0cd", 5), "ab"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(from_clipboard(c.bytes), c.expect);
    }
}

TEST(ClipText, CopiedLineEndsBecomeCrLf)
{
    const std::string text = "one\ntwo\n";
    // A null target asks for the size alone, which includes the terminator: 8 characters, 2 added
    // CRs and the NUL make 11.
    const size_t needed = mw_clip_text_to_clipboard(text.data(), text.size(), nullptr);
    std::string out(needed, '#');
    EXPECT_EQ(mw_clip_text_to_clipboard(text.data(), text.size(), out.data()), needed);
    EXPECT_EQ(out, std::string("one\r\ntwo\r\n") + '\0');
}

// Rows past the last text answer null, which is how a missing row reaches the copy.
struct RowSource {
    std::vector<std::string> texts;
    static const char *text(void *context, int32_t row)
    {
        auto *self = static_cast<RowSource *>(context);
        return row < static_cast<int32_t>(self->texts.size()) ? self->texts[row].c_str() : nullptr;
    }
    // The last column of a row 5 wide, counted from 0.
    static int32_t end(void *, int32_t) { return 4; } // L - 1
};

// Fills in the context and the two callbacks, which the cases leave null. The copied length has to
// stay below the capacity, which leaves room for a terminator.
std::string copy_rows(RowSource &source, MwClipRows rows)
{
    rows.context = &source;
    rows.row_text = RowSource::text;
    rows.line_end = RowSource::end;
    const size_t capacity = mw_clip_rows_capacity(&rows);
    std::string out(capacity, '#');
    const size_t n = mw_clip_rows_copy(&rows, out.data(), capacity);
    EXPECT_LT(n, capacity);
    return out.substr(0, n);
}

TEST(ClipText, RowsOfASelection)
{
    // In the first case the selection runs from row 0, column 1 to row 2, column 3, and the end
    // column is not included. Row 0 gives "bc" with two blanks and loses one, row 1 loses one of
    // its three, and row 2 stops after "fgh".
    RowSource three{{"abc  ", "de   ", "fghij"}};
    // Three occurrences of an array: CR LF between, one trailing blank off each row but the last,
    // the last row ending at its last selected column.
    EXPECT_EQ(copy_rows(three, {0, 1, 2, 3, 5, 1, nullptr, nullptr, nullptr}), "bc \r\nde  \r\nfgh");
    // Lines of one field: no CR LF.
    EXPECT_EQ(copy_rows(three, {0, 0, 1, 2, 5, 0, nullptr, nullptr, nullptr}), "abc de");
    // A last column equal to the start ends the copy.
    EXPECT_EQ(copy_rows(three, {0, 0, 1, 0, 5, 1, nullptr, nullptr, nullptr}), "abc \r\n");
    // Rows shorter than the field (or missing) give what they have, never more.
    RowSource short_rows{{"a", ""}};
    // Row 1 is empty and row 2 is missing: both line ends are still written, and the missing row
    // adds nothing.
    EXPECT_EQ(copy_rows(short_rows, {0, 0, 2, 3, 5, 1, nullptr, nullptr, nullptr}), "a\r\n\r\n");
    // The first row lies after the last, so there is nothing to copy and the capacity is 0.
    MwClipRows empty{2, 0, 1, 0, 5, 1, nullptr, nullptr, nullptr};
    EXPECT_EQ(mw_clip_rows_capacity(&empty), 0u);
}

std::string link_block(const char *service, const char *screen, const char *item)
{
    // Called once for the size and once to fill; both calls have to agree, or the string would be
    // too short or carry '#' at its end.
    const size_t size = mw_link_block_build(service, screen, item, nullptr);
    std::string out(size, '#');
    EXPECT_EQ(mw_link_block_build(service, screen, item, out.data()), size);
    return out;
}

TEST(ClipText, LinkBlockOfAField)
{
    const std::string block = link_block("Vellum", "C:\\apps\\orders.scr", "cust");
    // The directory is cut from the screen's path. Each name ends in a NUL and one more closes the
    // block, so 6 + 10 + 4 characters and 4 NULs make 24.
    EXPECT_EQ(block, std::string("Vellum\0orders.scr\0cust\0\0", 24));
    EXPECT_EQ(block.size(), 6u + 10u + 4u + 4u);
    MwLinkNames names;
    ASSERT_EQ(mw_link_block_parse(block.data(), block.size(), &names), 0);
    EXPECT_STREQ(names.application, "Vellum");
    EXPECT_STREQ(names.topic, "orders.scr");
    EXPECT_STREQ(names.item, "cust");
}

TEST(ClipText, LinkBlockFromAnotherProgram)
{
    // The application and item may have at most 31 characters and the topic 63. The topic may be
    // empty, the other two may not. Every name needs its NUL inside the given size, but the extra
    // NUL at the end of the block is not required. The explicit lengths keep the embedded NULs and
    // set exactly where the block ends.
    struct Case {
        const char *name;
        std::string block;
        int expect;
    } cases[] = {
        {"good", std::string("app\0top\0it\0\0", 12), 0},
        {"empty topic", std::string("app\0\0it\0\0", 9), 0},
        {"item not ended within the block", std::string("app\0top\0item", 12), -15},
        {"only one name", std::string("app", 3), -15},
        {"application of 32", std::string(32, 'a') + std::string("\0t\0i\0", 5), -15},
        {"application of 31", std::string(31, 'a') + std::string("\0t\0i\0", 5), 0},
        {"topic of 64", std::string("a\0", 2) + std::string(64, 't') + std::string("\0i\0", 3), -15},
        {"topic of 63", std::string("a\0", 2) + std::string(63, 't') + std::string("\0i\0", 3), 0},
        {"item of 32", std::string("a\0t\0", 4) + std::string(32, 'i') + std::string("\0", 1), -15},
        {"] in topic", std::string("app\0to]p\0it\0", 12), -15},
        {"[ in application", std::string("[app\0top\0it\0", 12), -15},
        {"= in item", std::string("app\0top\0i=t\0", 12), -15},
        {"| in topic", std::string("app\0t|p\0it\0", 11), -15},
        {"! in item", std::string("app\0top\0i!t\0", 12), -15},
        {"CR in topic", std::string("app\0t\rp\0it\0", 11), -15},
        {"LF in application", std::string("a\npp\0top\0it\0", 12), -15},
        {"empty application", std::string("\0top\0it\0", 8), -15},
        {"empty item", std::string("app\0top\0\0", 9), -15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own result struct, so nothing carries over from a block accepted
        // before.
        MwLinkNames names;
        EXPECT_EQ(mw_link_block_parse(c.block.data(), c.block.size(), &names), c.expect);
    }
}

TEST(ClipText, DragRules)
{
    // Within the move threshold, and beyond it on either axis.
    EXPECT_FALSE(mw_drag_moved_away(100, 100, 110, 90, 10));
    // Each axis is measured separately and in both directions: 10 away on both at once still
    // counts as within, 11 on either one does not.
    EXPECT_TRUE(mw_drag_moved_away(100, 100, 111, 100, 10));
    EXPECT_TRUE(mw_drag_moved_away(100, 100, 100, 89, 10));
    // Missing data or a protected target rules out any drop before the keys are looked at. Ctrl
    // asks for a copy; otherwise a move is preferred, and a copy is taken when the source offers
    // no move. An offer with neither gives none.
    struct Case {
        const char *name;
        int has_data, protected_target;
        uint32_t keys, offered, expect;
    } cases[] = {
        {"move offered", 1, 0, 0, MW_DROPEFFECT_COPY | MW_DROPEFFECT_MOVE, MW_DROPEFFECT_MOVE},
        {"Ctrl held", 1, 0, MW_MK_CONTROL, MW_DROPEFFECT_COPY | MW_DROPEFFECT_MOVE, MW_DROPEFFECT_COPY},
        {"move not offered", 1, 0, 0, MW_DROPEFFECT_COPY, MW_DROPEFFECT_COPY},
        {"protected target", 1, 1, 0, MW_DROPEFFECT_COPY | MW_DROPEFFECT_MOVE, MW_DROPEFFECT_NONE},
        {"no data", 0, 0, 0, MW_DROPEFFECT_COPY, MW_DROPEFFECT_NONE},
        {"only a link offered", 1, 0, 0, 4, MW_DROPEFFECT_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mw_drop_effect(c.has_data, c.protected_target, c.keys, c.offered), c.expect);
    }
}

} // namespace
