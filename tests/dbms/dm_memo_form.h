// A form opened headless with one word-wrapped scrolling array "memo" (20 occurrences of 60
// characters): the text field the multi-line-text blob filter reads and writes.
#pragma once

#include <string>

#include "screen/arrays/array_scroll.h"
#include "screen/stores/scroll_store.h"
#include "tests/dbms/dm_field_screen.h"
#include "tests/manager/display_support.h"

namespace dm_test {

inline void open_memo_form()
{
    window_stack_reset();
    sm_display_set_size(24, 80);
    sm_display_image_reset();
    SmScreen *s = screen_new(nullptr, 24, 80);
    ASSERT_EQ(screen_elements_reserve(s, 10), 0);
    SmWidget *memo = widget_new(s, 1, 8, 2, 5, 1, 0, 60, WT_FIELD);
    ASSERT_NE(memo, nullptr);
    for (int i = 0; i < 8; i++)
        memo->first[i].bits[1] |= ATTR1_WRAP;
    ASSERT_EQ(edit_set_str(memo, 1, "memo"), 0);
    // A scrolling array: field 1, up to 20 occurrences of 60 characters.
    unsigned char lengths[8] = {0, 1, 0, 20, 1, 0, 60, 0};
    ASSERT_EQ(screen_read_lengths(s, lengths, sizeof lengths, 1), 0);
    std::string image = display_test::screen_image(s);
    screen_free(s);
    ASSERT_EQ(sm_formlist_add("memoform", image.data(), static_cast<long>(image.size())), 0);
    ASSERT_EQ(sm_r_form("memoform"), 0);
}

inline void close_memo_form()
{
    while (sm_top_window)
        sm_close_screen();
    window_stack_reset();
    sm_rmformlist();
    sm_display_image_reset();
}

// A text of `length` characters in words, ending in "z".
inline std::string memo_text(size_t length)
{
    std::string text;
    for (int i = 0; text.size() < length; i++)
        text += "word" + std::to_string(i % 10) + " ";
    text.resize(length - 1);
    return text + "z";
}

} // namespace dm_test
