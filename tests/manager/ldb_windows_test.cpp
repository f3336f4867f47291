// Entries of the local data block open as hidden system windows: the window stack, the current
// window and the display are as before, the opening does what opening a window does (null texts
// written in), unloading closes them the same way, and writes to an entry do no display work.
// Also: elements loaded from an array's store are drawn again with their group indicator.
#include "tests/manager/display_support.h"

#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "manager/display/sm_display.h"
#include "screen/ldb/ldb.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_library.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_rules.h"

using display_test::DisplayFixture;

namespace {

// The test screens compiled from data/screens by the screen compiler into one library.
struct BlockWindows : DisplayFixture {
    int library = -1;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
        while (sm_ldb_pop() == 0) {
        }
    }
    void TearDown() override
    {
        while (sm_ldb_pop() == 0) {
        }
        DisplayFixture::TearDown();
        sm_l_close_all();
    }
    static std::vector<std::string> shown()
    {
        std::vector<std::string> lines;
        for (int line = 0; line < sm_display_status_line(); line++)
            lines.push_back(sm_display_shown_text(line));
        return lines;
    }
    static std::string entry_text(const char *field, int occurrence = 0)
    {
        char buffer[64];
        int n = sm_i_ldb_getfield(buffer, field, occurrence, "tblock");
        return n < 0 ? "<" + std::to_string(n) + ">" : std::string(buffer);
    }
};

struct StackState {
    SmScreen *top = sm_top_window, *current = sm_cur_screen, *base = sm_base_form;
    int count = sm_wcount();
    bool operator==(const StackState &other) const
    {
        return top == other.top && current == other.current && base == other.base && count == other.count;
    }
};

std::vector<int> &requests()
{
    static std::vector<int> list;
    return list;
}

int record_request(int request, long, void *)
{
    requests().push_back(request);
    return 0;
}

bool contains(const std::vector<int> &list, int value)
{
    for (int v : list)
        if (v == value)
            return true;
    return false;
}

} // namespace

TEST_F(BlockWindows, AnEntryOpensHiddenAndLeavesTheWindowsAndTheDisplayAsTheyWere)
{
    struct Case {
        const char *what;
        std::vector<const char *> windows; // opened first: a form, then windows over it
    };
    const Case cases[] = {
        {"no window open (start-up)", {}},
        {"a form", {"tform"}},
        {"a form and a window over it", {"tform", "twindow"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.windows.size(); i++)
            ASSERT_EQ(i == 0 ? sm_l_form(library, c.windows[i]) : sm_l_window(library, c.windows[i], 3, 30), 0);
        sm_flush();
        const std::vector<std::string> before = shown();
        const StackState stack;
        const std::uint32_t top_active = sm_top_window ? sm_top_window->flags & SCR_ACTIVE : 0;

        int handle = sm_ldb_load("tblock");
        ASSERT_GT(handle, 0);
        EXPECT_TRUE(StackState() == stack);
        EXPECT_EQ(sm_inquire(I_NODISP), 0);
        if (sm_top_window) {
            EXPECT_EQ(sm_top_window->flags & SCR_ACTIVE, top_active);
        }
        SmScreen *entry = ldb_entry_of_handle(handle);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->flags & SCR_SYSTEM_WINDOW);
        EXPECT_FALSE(entry->flags & SCR_BASE_FORM);
        sm_flush();
        EXPECT_EQ(shown(), before);

        // Opened the way a window opens: the field's null text was written in; the unnamed
        // field is gone, the named ones keep their values.
        EXPECT_EQ(entry_text("city"), "none");
        EXPECT_EQ(entry_text("visits", 2), "5");
        EXPECT_EQ(entry->element_count, 5);

        EXPECT_EQ(sm_ldb_h_unload(handle), 0);
        EXPECT_TRUE(StackState() == stack);
        EXPECT_EQ(sm_ldb_is_loaded("tblock"), 0);
        sm_flush();
        EXPECT_EQ(shown(), before);
        while (sm_top_window)
            sm_close_screen();
    }
}

TEST_F(BlockWindows, AScreenThatCannotBeOpenedLeavesTheWindowsAsTheyWere)
{
    ASSERT_EQ(sm_l_form(library, "tform"), 0);
    const StackState stack;
    EXPECT_EQ(sm_ldb_load("nosuch"), -1);
    EXPECT_TRUE(StackState() == stack);
    EXPECT_EQ(sm_ldb_get_active(), -1);
    EXPECT_EQ(sm_ldb_get_inactive(), -1);
}

TEST_F(BlockWindows, WritesToAnEntryDoNoDisplayWork)
{
    ASSERT_EQ(sm_l_form(library, "tform"), 0);
    int handle = sm_ldb_load("tblock");
    ASSERT_GT(handle, 0);
    SmScreen *entry = ldb_entry_of_handle(handle);
    ASSERT_NE(entry, nullptr);
    // What its opening marked (the null text written in) is forgotten first.
    entry->flags &= ~SCR_WIDGETS_MARKED;
    for (int i = 0; i < entry->element_count; i++)
        entry->elements[i]->bits[3] &= static_cast<unsigned char>(~0x10);
    requests().clear();
    pi_set_control_hook(record_request);
    struct Write {
        const char *field;
        int occurrence;
        const char *text;
    };
    const Write writes[] = {{"city", 0, "Leeds"}, {"city", 0, ""}, {"visits", 3, "7"}, {"visits", 1, ""}};
    for (const Write &w : writes)
        EXPECT_EQ(sm_i_ldb_putfield(w.field, w.occurrence, "tblock", w.text), 0) << w.field;
    EXPECT_EQ(sm_n_ldb_h_putfield("city", handle, "York"), 0);
    pi_set_control_hook(nullptr);
    EXPECT_FALSE(contains(requests(), PI_CTL_FIELD_CHANGED));
    EXPECT_FALSE(entry->flags & SCR_WIDGETS_MARKED);
    for (int i = 0; i < entry->element_count; i++)
        EXPECT_FALSE(entry->elements[i]->bits[3] & 0x10) << "element " << i + 1 << " marked for redraw";
    EXPECT_EQ(entry_text("city"), "York");
    EXPECT_EQ(entry_text("visits", 1), "");
    EXPECT_EQ(entry_text("visits", 3), "7");
}

TEST_F(BlockWindows, ThePresentationSideHearsTheHiddenWindowOpenAndGo)
{
    requests().clear();
    pi_set_control_hook(record_request);
    int handle = sm_ldb_load("tblock");
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(contains(requests(), 768)) << "screen opened";
    requests().clear();
    EXPECT_EQ(sm_ldb_h_unload(handle), 0);
    EXPECT_TRUE(contains(requests(), 769)) << "screen freed";
    pi_set_control_hook(nullptr);
    EXPECT_EQ(sm_wcount(), -1);
}

// Elements loaded from the store as an array scrolls are drawn again, and with them the cells
// of their group's indicator column: an item picked while it was out of view shows picked.
TEST_F(BlockWindows, ScrolledInElementsAreDrawnWithTheirGroupIndicators)
{
    ASSERT_EQ(sm_l_form(library, "tpicks"), 0);
    ASSERT_EQ(sm_select("picked", 5), 0);
    sm_flush();
    const int item = sm_n_fldno("item");
    ASSERT_GT(item, 0);
    SmElement *first = sm_cur_screen->elements[item - 1];
    const int row = first->row, column = first->col;
    ASSERT_NE(sm_cur_screen->current_element, first) << "the cursor stays out of the array";
    EXPECT_EQ(sm_display_shown_text(row).substr(static_cast<size_t>(column) - 2, 10), "  Scan    ");

    EXPECT_EQ(sm_rscroll(item, 3), 3);
    sm_flush();
    const char *expected[] = {"  Print   ", "X Email   ", "  Archive "};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(sm_display_shown_text(row + i).substr(static_cast<size_t>(column) - 2, 10), expected[i]) << i;

    // Picking an item in view and scrolling it out and back in again.
    ASSERT_EQ(sm_deselect("picked", 5), 1);
    ASSERT_EQ(sm_select("picked", 4), 0);
    EXPECT_EQ(sm_rscroll(item, -3), -3);
    EXPECT_EQ(sm_rscroll(item, 3), 3);
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(row).substr(static_cast<size_t>(column) - 2, 10), "X Print   ");
    EXPECT_EQ(sm_display_shown_text(row + 1).substr(static_cast<size_t>(column) - 2, 10), "  Email   ");
}
