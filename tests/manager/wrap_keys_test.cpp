// Editing keys of word-wrapped fields, driven directly with the cursor on the current screen:
// typing in overwrite and insert mode, refusing what would need more lines than the array
// holds, the deleting keys at the ends of the text, visible control characters, ranges, the
// line test and upgrading older screens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "manager/input/edit_modes.h"
#include "manager/windows/window_stack.h"
#include "screen/stores/wrap_engine.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_keys.h"

namespace {

class WrapKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = screen_new("form1", 24, 80);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen, 20), 0);
        screen_set_current(screen);
        if (sm_insert_mode())
            sm_toggle_insert();
    }
    void TearDown() override
    {
        if (sm_insert_mode())
            sm_toggle_insert();
        screen_free(screen);
        sm_cur_screen = nullptr;
    }

    // A word-wrapped array of `rows` elements of `width` columns holding at most `lines` lines.
    SmWidget *wrapped(int rows, int lines, int width)
    {
        widget = widget_new(screen, 1, rows, 2, 5, 1, 0, width, WT_FIELD);
        for (int i = 0; i < rows; i++)
            widget->first[i].bits[1] |= ATTR1_WRAP;
        unsigned char record[8] = {0, 1, 0, static_cast<unsigned char>(lines), 1, 0,
                                   static_cast<unsigned char>(width), 0};
        EXPECT_EQ(screen_read_lengths(screen, record, sizeof record, 1), 0);
        core = array_store_of(widget->scroll);
        EXPECT_NE(core, nullptr);
        return widget;
    }
    void write(const std::string &text) { ww_write_text(core, text.data(), static_cast<int>(text.size())); }
    std::string text()
    {
        std::string all(static_cast<size_t>(ww_text_length(core)), ' ');
        ww_text_read(core, 0, all.data(), static_cast<int>(all.size()));
        return all;
    }
    std::vector<std::string> shown()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < widget->element_count; i++) {
            std::string line(widget->first[i].data, static_cast<size_t>(widget->length));
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    void cursor_at(int offset) { ASSERT_EQ(ww_place_cursor(widget->first, offset), 0); }
    int offset() { return ww_cursor_offset(screen->current_element); }

    SmScreen *screen = nullptr;
    SmWidget *widget = nullptr;
    ScrollStoreRecord *core = nullptr;
};

TEST_F(WrapKeys, TypingOverwritesOrInsertsAndTheCursorFollows)
{
    wrapped(3, 10, 10);
    write("hello world");
    cursor_at(0);
    EXPECT_EQ(ww_type_char('J', 0), 1);
    EXPECT_EQ(text(), "Jello world");
    EXPECT_EQ(offset(), 1);
    sm_toggle_insert();
    EXPECT_EQ(ww_type_char('!', 0), 1);
    EXPECT_EQ(text(), "J!ello world");
    EXPECT_EQ(offset(), 2);
    // At the end of the text a typed character is added.
    cursor_at(ww_text_length(core));
    sm_toggle_insert();
    EXPECT_EQ(ww_type_char('s', 0), 1);
    EXPECT_EQ(text(), "J!ello worlds");
    EXPECT_EQ(shown(), (std::vector<std::string>{"J!ello", "worlds", ""}));
    EXPECT_EQ(screen->current_element, &widget->first[1]);
}

TEST_F(WrapKeys, TheFirstKeyReplacesTheWholeText)
{
    wrapped(3, 10, 10);
    write("old text that goes");
    cursor_at(0);
    EXPECT_EQ(ww_type_char('n', 1), 1);
    EXPECT_EQ(text(), "n");
}

TEST_F(WrapKeys, TypingThatWouldNeedAnotherLineIsRefused)
{
    wrapped(3, 3, 5);
    write("aaaa bbbb cccc");
    ASSERT_EQ(ww_line_count(core), 3);
    sm_toggle_insert();
    cursor_at(ww_text_length(core));
    EXPECT_EQ(ww_type_char('x', 0), 1) << "the last line fills up";
    std::string full = text();
    EXPECT_EQ(ww_type_char('y', 0), -1);
    cursor_at(0);
    EXPECT_EQ(ww_type_char('z', 0), -1);
    EXPECT_EQ(text(), full);
    EXPECT_EQ(shown(), (std::vector<std::string>{"aaaa", "bbbb", "ccccx"}));
}

TEST_F(WrapKeys, DeletingKeysAtTheEndsOfTheText)
{
    wrapped(3, 10, 10);
    write("abc def");
    cursor_at(7);
    EXPECT_EQ(ww_key(DELE, 0), 1) << "nothing after the end";
    EXPECT_EQ(text(), "abc def");
    cursor_at(0);
    EXPECT_EQ(ww_key(BKSP, 0), -1);
    EXPECT_EQ(ww_key(DELE, 0), 1);
    EXPECT_EQ(text(), "bc def");
    EXPECT_EQ(offset(), 0);
    cursor_at(3);
    EXPECT_EQ(ww_key(BKSP, 0), 1);
    EXPECT_EQ(text(), "bcdef");
    EXPECT_EQ(offset(), 2);
    EXPECT_EQ(ww_key(FERA, 0x4), -1);
    EXPECT_EQ(ww_key(DELE, 0x1), -1);
    EXPECT_EQ(ww_key(FERA, 0), 1);
    EXPECT_EQ(text(), "bc");
    EXPECT_EQ(ww_key(XMIT, 0), 0) << "other keys are not the word wrap's";
}

// A word that ends exactly at the line's end: the next line starts with the next word, not with
// the blank between them; the blank's place is the start of that line, and Backspace there takes
// the blank. Typed where the word ends, the characters go on after it.
TEST_F(WrapKeys, AWordEndingAtTheLinesEndLeavesNoBlankToStartTheNext)
{
    wrapped(3, 10, 7);
    write("abc def ghi");
    EXPECT_EQ(shown(), (std::vector<std::string>{"abc def", "ghi", ""}));
    cursor_at(7);
    EXPECT_EQ(screen->current_element, &widget->first[1]);
    EXPECT_EQ(screen->cursor_col, widget->first[1].col);
    cursor_at(8);
    EXPECT_EQ(ww_key(BKSP, 0), 1);
    EXPECT_EQ(text(), "abc defghi");
    EXPECT_EQ(shown(), (std::vector<std::string>{"abc", "defghi", ""}));

    // Typing "de", then "f": the word fills the line before the blank; "." and "x" follow it.
    ww_clear(core);
    write("abc de ghi");
    sm_toggle_insert();
    cursor_at(6);
    EXPECT_EQ(ww_type_char('f', 0), 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"abc def", "ghi", ""}));
    EXPECT_EQ(ww_type_char('.', 0), 1);
    EXPECT_EQ(text(), "abc def. ghi");
    EXPECT_EQ(ww_key(BKSP, 0), 1);
    EXPECT_EQ(text(), "abc def ghi");
    EXPECT_EQ(ww_type_char('x', 0), 1);
    EXPECT_EQ(text(), "abc defx ghi");
    // Moved there, the cursor stands on the next word.
    cursor_at(4);
    cursor_at(9);
    EXPECT_EQ(ww_type_char('y', 0), 1);
    EXPECT_EQ(text(), "abc defx yghi");

    // A blank typed after a full last line starts the next line at once.
    ww_clear(core);
    write("abc def");
    cursor_at(7);
    EXPECT_EQ(ww_type_char(' ', 0), 1);
    EXPECT_EQ(ww_type_char('g', 0), 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"abc def", "g", ""}));
}

TEST_F(WrapKeys, VisibleModeShowsBreaksAndTabsAndKeepsTheCursor)
{
    wrapped(3, 10, 12);
    write("ab\ncd");
    cursor_at(4);
    EXPECT_EQ(ww_key(WMODE, 0), 1);
    EXPECT_EQ(shown()[0], "ab<");
    EXPECT_EQ(offset(), 4);
    EXPECT_EQ(ww_key(WTAB, 0), 1);
    EXPECT_EQ(text(), "ab\nc\td");
    EXPECT_EQ(shown()[1].substr(0, 2), "c>");
    EXPECT_EQ(ww_key(WMODE, 0), 1);
    EXPECT_EQ(shown()[0], "ab");
}

TEST_F(WrapKeys, ARangeIsDeletedAndTheCursorGoesToItsStart)
{
    wrapped(3, 10, 10);
    write("one two three four");
    EXPECT_EQ(ww_delete_range(widget->first, 1, 4, 2, 6), 0);
    EXPECT_EQ(text(), "one four");
    EXPECT_EQ(offset(), 4);
    EXPECT_EQ(ww_delete_range(widget->first, 9, 0, 1, 0), -1);
}

TEST_F(WrapKeys, TheLineTest)
{
    wrapped(3, 10, 10);
    write("one two three");
    EXPECT_EQ(ww_line_count(core), 2);
    EXPECT_EQ(ww_line_can_enter(&widget->first[1], 0, 0), 1);
    EXPECT_EQ(ww_line_can_enter(&widget->first[2], 0, 0), 0);
    EXPECT_EQ(ww_line_can_enter(&widget->first[1], 0, 0x080), 0);
    EXPECT_EQ(ww_line_can_enter(&widget->first[0], 0, 0x080), 1);
    // A text that fills its last line to the end goes on to an empty line, where typing goes
    // on; the lines in use do not count it.
    write("one two three four");
    EXPECT_EQ(ww_line_count(core), 3);
    EXPECT_EQ(ww_line_can_enter(&widget->first[2], 0, 0), 1);
    EXPECT_EQ(core->last_used, 2);
}

TEST_F(WrapKeys, OlderScreensGetWordWrapping)
{
    SmWidget *notes = widget_new(screen, 1, 3, 2, 5, 1, 0, 10, WT_FIELD);
    SmWidget *plain = widget_new(screen, 4, 1, 6, 5, 1, 0, 10, WT_FIELD);
    for (int i = 0; i < 3; i++)
        notes->first[i].bits[1] |= ATTR1_WRAP;
    EXPECT_EQ(ww_screen_upgrade(screen), 0);
    ASSERT_NE(notes->scroll, nullptr);
    EXPECT_EQ(notes->scroll->store.maximum, 3);
    EXPECT_NE(ww_record(array_store_of(notes->scroll)), nullptr);
    EXPECT_EQ(plain->scroll, nullptr);
}

} // namespace
