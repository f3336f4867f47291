// The layer's menu rules: real positions among the Window items and a maximised child's system
// menu, the built-in entries' texts from the ini file, ordinary entry texts, and the greying of
// the Edit entries for the current field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/frame/wc_menu_rules.h"
#include "tests/foundation/test_support.h"
#include "vnt/sm_startup.h"

namespace {

constexpr std::uint32_t kSys = 0xf060; // stands for the system menu's popup entry

// Entries 102, 101 and 100 take up no position when inserting. In the second list, position 1 is
// right after 1000, at index 1, and position 2 comes after 1001, at index 5. A position beyond the
// end is held to the entry count, so 7 in a three-entry menu gives 3.
TEST(MenuRealPos, WindowItemsCountAsNoneForInsertion)
{
    const std::vector<std::uint32_t> plain{1000, 1001, 1002};
    const std::vector<std::uint32_t> windows{1000, 102, 101, 100, 1001};
    struct Case {
        const std::vector<std::uint32_t> *ids;
        int n;
        int index;
    } const cases[] = {
        {&plain, 0, 0}, {&plain, 1, 1}, {&plain, 3, 3}, {&plain, 7, 3},
        {&windows, 0, 0}, {&windows, 1, 1}, {&windows, 2, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_menu_real_pos(c.ids->data(), int(c.ids->size()), c.n), c.index) << c.n;
}

// Unlike insertion, deletion counts the run of Window items as one position, so the same list
// gives index 4 for position 2 here and 5 there.
TEST(MenuRealPos, DeletionNamesTheEntryAtThePositionAfterWindowItemsAndSystemMenu)
{
    // The presentation layer counts the Window item as one position: A 0, Window 1, B 2.
    const std::vector<std::uint32_t> windows{1000, 102, 101, 100, 1001};
    EXPECT_EQ(wc_menu_delete_index(windows.data(), 5, 0, false), 0);
    EXPECT_EQ(wc_menu_delete_index(windows.data(), 5, 1, false), 1); // Cascade: all three go
    EXPECT_EQ(wc_menu_delete_index(windows.data(), 5, 2, false), 4); // B, past the three
    // A bar whose first entry is a maximised child's system menu: everything one further.
    const std::vector<std::uint32_t> bar{kSys, 1000, 102, 101, 100, 1001};
    // With the flag set the first entry is skipped in counting, but the result is still an index
    // into the full bar: position 2 is 4 among the rest, plus 1.
    EXPECT_EQ(wc_menu_delete_index(bar.data(), 6, 0, true), 1);
    EXPECT_EQ(wc_menu_delete_index(bar.data(), 6, 1, true), 2);
    EXPECT_EQ(wc_menu_delete_index(bar.data(), 6, 2, true), 5);
    // Insertion at 0 goes after the system menu.
    EXPECT_EQ(wc_menu_real_pos(bar.data() + 1, 5, 0) + 1, 1);
}

// The ini file name and the layer's globals outlive a single test, so both are put back on
// teardown and the globals are also reset before each test. Otherwise labels from one test's ini
// file could show up in the next.
class BuiltinTexts : public ::testing::Test {
protected:
    void SetUp() override { wc_globals_reset(); }
    void TearDown() override
    {
        sm_set_ini_file_name(nullptr);
        wc_globals_reset();
    }
    // Writes the file before naming it, so the name never points at a file that is not there yet.
    // A test may call this again to replace the contents.
    void ini(const std::string &text)
    {
        path = dir.file("menus.ini");
        test_support::write_file(path, text);
        sm_set_ini_file_name(path.c_str());
    }
    test_support::TempDir dir;
    std::string path;
};

// With an empty section the built-in texts apply. The default accelerator after the tab appears
// only in a pull-down, so Cut loses "\tCtrl+X" in the top menu. An id that is not built in gives
// an empty text.
TEST_F(BuiltinTexts, DefaultsInPullDownAndTopMenu)
{
    ini("[Vantorell Options]\r\n");
    struct Case {
        std::uint32_t id;
        bool top;
        const char *text;
    } const cases[] = {
        {21, false, "Cu&t\tCtrl+X"}, {21, true, "Cu&t"},
        {22, false, "Delete\tDel"}, {23, false, "&Paste\tCtrl+V"},
        {24, false, "&Select All\tCtrl+A"}, {25, true, "&Copy"},
        {26, false, "Clear"}, {27, false, "Paste &Special"},
        {100, false, "Arrange &Icons"}, {101, true, "&Tile"}, {102, false, "&Cascade"},
        {1000, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_builtin_item_text(c.id, c.top), c.text) << c.id;
}

TEST_F(BuiltinTexts, IniLabelsAndAcceleratorsUnderBothSpellingsOfPasteSpecial)
{
    ini("[Vantorell EditMenu]\r\nCutAccelerator=Shift+Del\r\nPasetSpecialAccelerator=Ctrl+Alt+V\r\n"
        "CopyLabelAndMnemonic=Co&py\r\n[Vantorell WindowsMenu]\r\nTileLabelAndMnemonic=&Side by side\r\n");
    EXPECT_EQ(wc_builtin_item_text(21, true), "Cu&t\tShift+Del"); // the ini's in a bar too
    EXPECT_EQ(wc_builtin_item_text(27, false), "Paste &Special\tCtrl+Alt+V");
    // Label and accelerator are looked up separately: the ini replaces the label alone, and the
    // default Ctrl+C stays.
    EXPECT_EQ(wc_builtin_item_text(25, false), "Co&py\tCtrl+C");
    EXPECT_EQ(wc_builtin_item_text(101, false), "&Side by side");
    // The globals are not reset before this second file, so the expected Ctrl+B requires the new
    // contents to be picked up without it.
    ini("[Vantorell EditMenu]\r\nPasteSpecialAccelerator=Ctrl+B\r\n");
    EXPECT_EQ(wc_builtin_item_text(27, true), "Paste &Special\tCtrl+B");
}

TEST(MenuItemText, EscapedLabelAcceleratorAndLimit)
{
    EXPECT_EQ(wc_menu_item_text("Find", 0, nullptr), "&Find");
    // The mnemonic index refers to the label before its ampersands are doubled. Index 7 of "Save &
    // Close" is the C, although it sits one place later once "&" has become "&&". An index of -1
    // marks no letter, and a null or empty accelerator adds no tab.
    EXPECT_EQ(wc_menu_item_text("Save & Close", 7, "F2"), "Save && &Close\tF2");
    EXPECT_EQ(wc_menu_item_text("Keys", -1, ""), "Keys");
    const std::string long_label(400, 'x');
    EXPECT_EQ(wc_menu_item_text(long_label.c_str(), -1, "F9").size(), WC_MENU_TEXT_MAX);
}

TEST(EditMenuGreying, TableOfFieldStates)
{
    // The flags are positional: a current field, clipboard text, a selection, a protected field,
    // clearing protected, and data in the field. Each case below changes one or more of them from
    // this all-enabled state.
    const WcEditFacts plain{true, true, true, false, false, true};
    struct Case {
        const char *name;
        WcEditFacts facts;
        std::vector<std::uint32_t> greyed;
    } const cases[] = {
        {"all enabled", plain, {}},
        {"protected field", {true, true, true, true, false, true}, {21, 22, 23, 27}},
        {"no clipboard text", {true, false, true, false, false, true}, {23, 27}},
        {"selection in a protected field", {true, true, true, true, false, true}, {21, 22, 23, 27}},
        {"no selection", {true, true, false, false, false, true}, {21, 22, 25}},
        {"clearing protected", {true, true, true, false, true, true}, {26}},
        {"no data", {true, true, true, false, false, false}, {24}},
        {"no current field", {false, true, true, false, false, true}, {21, 22, 23, 24, 25, 26, 27}},
    };
    for (const Case &c : cases) {
        std::vector<std::uint32_t> greyed;
        // Runs one id past each end of 21 to 27, so the exact list comparison also proves that 20
        // and 28 are never greyed.
        for (std::uint32_t id = 20; id <= 28; id++)
            if (wc_edit_item_greyed(id, c.facts))
                greyed.push_back(id);
        EXPECT_EQ(greyed, c.greyed) << c.name;
    }
    // Even with every fact false, including no current field, an ordinary menu entry stays
    // enabled.
    EXPECT_FALSE(wc_edit_item_greyed(1000, WcEditFacts{}));
}

} // namespace
