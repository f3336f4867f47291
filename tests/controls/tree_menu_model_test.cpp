// The command menus' records over the menus SetMenu builds from the sample's kvn_menu rows:
// pictures by pic_id, texts cut, converted once, sizes, and mnemonics.
#include <gtest/gtest.h>

#include "controls/tree/tree_menu_model.h"
#include "tests/controls/controls_support.h"

namespace controls_test {
namespace {

// Toolbar 207 as the control's resources hold it: version 1, 16 by 16, buttons 1 to 18.
std::vector<std::uint8_t> toolbar_resource(int count = 18)
{
    // Words are written low byte first: a header of four words, 8 bytes, and then the button ids.
    std::vector<std::uint8_t> out;
    auto word = [&](int w) {
        out.push_back(static_cast<std::uint8_t>(w));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
    };
    for (int w : {1, 16, 16, count})
        word(w);
    // Writes 18 ids whatever count says, so a count of 40 makes a resource of 44 bytes whose
    // header promises 88.
    for (int id = 1; id <= 18; id++)
        word(id);
    return out;
}

// Builds a new menu whose entries have no records yet, the state in which menu_prepare first meets
// a menu.
MemoryMenu menu_of(const std::vector<RecordedMenuItem> &items)
{
    MemoryMenu menu;
    for (const RecordedMenuItem &item : items)
        menu.append(item.id, item.text, item.separator);
    return menu;
}

class TreeMenus : public testing::Test {
protected:
    void SetUp() override
    {
        h_.init(); // SetMenu(0)
        // The two calls make two separate vectors with equal contents; both live until the whole
        // expression is done, so the pointer stays valid during the call.
        ASSERT_TRUE(records_.menu_load_command_map(toolbar_resource().data(), toolbar_resource().size()));
    }
    TreeHarness h_;
    TreeMenuRecords records_;
};

// The high word of an id is the pic_id, looked up among the toolbar's buttons; the low word plays
// no part. Button 3 is the third picture, index 2, while 0 and 19 lie outside buttons 1 to 18 and
// give -1.
TEST_F(TreeMenus, TheToolbarMapsButtonsToPicturesAndABadResourceChangesNothing)
{
    EXPECT_EQ(records_.picture_width, 16);
    EXPECT_EQ(records_.command_map().size(), 18u);
    const struct {
        std::uintptr_t id;
        int picture;
    } cases[] = {{3u << 16 | 13, 2}, {0u << 16 | 13, -1}, {19u << 16 | 13, -1}, {1u << 16, 0}, {18u << 16 | 1, 17}};
    for (const auto &c : cases)
        EXPECT_EQ(records_.picture_of(c.id), c.picture) << (c.id >> 16);

    auto bytes = toolbar_resource();
    bytes[8] = bytes[9] = 0; // a zero button takes no picture
    TreeMenuRecords gaps;
    ASSERT_TRUE(gaps.menu_load_command_map(bytes.data(), bytes.size()));
    // With the first button zeroed, button 2 moves up to picture 0 and button 1 is no longer in
    // the map.
    EXPECT_EQ(gaps.picture_of(2u << 16), 0);
    EXPECT_EQ(gaps.picture_of(1u << 16), -1);

    TreeMenuRecords bad;
    const auto short_one = toolbar_resource(40);
    auto version_two = toolbar_resource();
    version_two[0] = 2;
    EXPECT_FALSE(bad.menu_load_command_map(short_one.data(), short_one.size()));
    EXPECT_FALSE(bad.menu_load_command_map(version_two.data(), version_two.size()));
    EXPECT_FALSE(bad.menu_load_command_map(nullptr, 0));
    // A width of 20 and an empty map are what a new object starts with, so a refused resource must
    // be rejected before anything is stored.
    EXPECT_EQ(bad.picture_width, 20);
    EXPECT_TRUE(bad.command_map().empty());
}

TEST_F(TreeMenus, EntriesBecomeRecordsOnceWithPicturesAndCutTexts)
{
    MemoryMenu folder = menu_of(h_.services.menus[TreeMenu::Folder]);
    records_.menu_prepare(folder, 1);
    ASSERT_EQ(folder.entry_count(), 3);
    // A record keeps the full id, pic_id included: 3 << 16 | 11 has picture 2. A separator gets
    // its own id and text in place of those from the menu.
    const struct {
        int picture, id;
        const char *text;
    } folder_rows[] = {{2, 3 << 16 | 11, "&Scan into folder"}, {-1, kTreeMenuSeparator, "--"}, {-1, 13, "&Open"}};
    for (int i = 0; i < 3; i++) {
        const TreeMenuItem *record = folder.entry(i).record;
        ASSERT_NE(record, nullptr) << i;
        EXPECT_TRUE(folder.entry(i).owner_drawn);
        EXPECT_EQ(record->picture, folder_rows[i].picture) << i;
        EXPECT_EQ(record->id, folder_rows[i].id) << i;
        EXPECT_EQ(record->text, folder_rows[i].text) << i;
    }
    // Prepared again: nothing new.
    records_.menu_prepare(folder, 1);
    // The second call finds entries that already carry a record and leaves them alone; without
    // that, each opening of a menu would add to the list.
    EXPECT_EQ(records_.records().size(), 3u);

    MemoryMenu document = menu_of(h_.services.menus[TreeMenu::Document]);
    records_.menu_prepare(document, 1);
    EXPECT_EQ(document.entry(1).record->picture, -1) << "pic_id 19";
    // The cut length is 127, the first 127 characters of the row's text.
    EXPECT_EQ(document.entry(3).record->text.size(), kTreeMenuTextMost);
    EXPECT_EQ(document.entry(3).record->text, h_.services.menus[TreeMenu::Document][3].text.substr(0, 127));
    // SetMenu builds the menus anew: new records.
    h_.control.SetMenu(0);
    MemoryMenu rebuilt = menu_of(h_.services.menus[TreeMenu::Folder]);
    records_.menu_prepare(rebuilt, 1);
    // Records of replaced menus are kept, so the total is the first folder menu's 3, the document
    // menu's and the rebuilt menu's 3.
    EXPECT_EQ(records_.records().size(), 3u + document.entry_count() + 3u);
    // The nesting count must be back at zero once the outermost call has returned.
    EXPECT_EQ(tree_menu_prepare_depth(), 0);
}

TEST_F(TreeMenus, SubmenuEntriesAreTitlesOnlyInTheOutermostMenuOfTheMenuMessage)
{
    for (int popup_mode : {0, 1}) {
        MemoryMenu bar;
        // This reference and the next are used again after another submenu has been appended to
        // the bar, so MemoryMenu must not move its submenus when it grows.
        MemoryMenu &file = bar.append_submenu("&File");
        file.append(5, "&Save", false);
        MemoryMenu &more = file.append_submenu("More");
        more.append(6, "Deep", false);
        bar.append_submenu("");
        TreeMenuRecords records;
        // One call on the bar prepares the nested menus too; only the outermost level in mode 0 is
        // given the title id.
        records.menu_prepare(bar, popup_mode);
        EXPECT_EQ(bar.entry(0).record->id, popup_mode == 0 ? kTreeMenuTitle : kTreeMenuSubmenuEntry);
        EXPECT_EQ(file.entry(1).record->id, kTreeMenuSubmenuEntry);
        EXPECT_EQ(more.entry(0).record->text, "Deep");
        EXPECT_FALSE(bar.entry(1).owner_drawn) << "an empty submenu text stays";
    }
}

TEST(TreeMenuSizes, EachKindOfEntryHasItsSize)
{
    const TreeMenuTextSize text = [](const std::string &t, bool one_line) {
        return TreeMenuSize{static_cast<int>(t.size()) * 7 + (one_line ? 0 : 3), 13};
    };
    const struct {
        TreeMenuItem record;
        TreeMenuSize size;
    } cases[] = {
        {{-1, kTreeMenuSeparator, "--"}, {10, 6}},
        {{-1, 5, ""}, {100, 21}},
        {{-1, kTreeMenuTitle, "File"}, {28, 21}},
        {{2, 5, "Open"}, {31 + 17 + 21, 21}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tree_menu_measure(&c.record, 16, 16, text), c.size) << c.record.text;
    EXPECT_EQ(tree_menu_measure(nullptr, 16, 16, text), TreeMenuSize{});
    // A tall font decides the height, and then the picture square.
    const TreeMenuTextSize tall = [](const std::string &, bool) { return TreeMenuSize{50, 30}; };
    const TreeMenuItem open{2, 5, "Open"};
    // The last addend is the entry's own height, 30 here and 21 above, so a taller font also
    // widens an entry.
    EXPECT_EQ(tree_menu_measure(&open, 16, 16, tall), (TreeMenuSize{50 + 17 + 30, 30}));
}

// An answer holds the entry's position in the low word and 2 in the high word. Lowest means
// furthest down: 'o' fits positions 4 and 5 and gives 5.
TEST_F(TreeMenus, MnemonicsPickTheLowestMatchingEntry)
{
    MemoryMenu document = menu_of(h_.services.menus[TreeMenu::Document]);
    EXPECT_FALSE(tree_menu_find_mnemonic('o', document)) << "not yet owner-drawn";
    records_.menu_prepare(document, 1);
    // &View, &Print, -, long text, &Open document, &Other copy.
    const struct {
        char typed;
        std::optional<std::int64_t> answer;
    } cases[] = {
        {'o', 5 | 0x20000}, {'O', 5 | 0x20000}, {'v', 0 | 0x20000}, {'p', 1 | 0x20000}, {'x', std::nullopt},
        {'-', std::nullopt}, {'\0', std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tree_menu_find_mnemonic(c.typed, document), c.answer) << c.typed;

    MemoryMenu odd;
    // Nothing follows this mark, so a typed '\0' must not be matched with the end of the text.
    odd.append(1, "Ends with &", false);
    odd.append(2, "&\xC9t\xE9", false); // Windows-1252 capital E acute
    TreeMenuRecords records;
    records.menu_prepare(odd, 1);
    EXPECT_EQ(tree_menu_find_mnemonic('\0', odd), std::nullopt);
    // The typed letter is the small form of the capital in the text, so case must be ignored
    // beyond ASCII as well.
    EXPECT_EQ(tree_menu_find_mnemonic('\xE9', odd), 1 | 0x20000);
}

TEST(TreeMenuInput, LongTextsAndManyRowsStayWithinTheirBounds)
{
    MemoryMenu menu;
    // The only mark stands after 10000 characters, far beyond the cut.
    menu.append(1, std::string(10000, 'x') + "&", false);
    // Every seventh row is a separator, and the pic_ids run from 0 to 19. Row i stands at position
    // i + 1, behind the long text.
    for (int i = 0; i < 500; i++)
        menu.append(static_cast<std::uintptr_t>(i % 20) << 16 | static_cast<std::uintptr_t>(i), i % 7 ? "&" + std::to_string(i) : "-", i % 7 == 0);
    TreeMenuRecords records;
    records.menu_prepare(menu, 1);
    ASSERT_EQ(records.records().size(), 501u);
    for (const auto &record : records.records())
        EXPECT_LE(record->text.size(), kTreeMenuTextMost);
    EXPECT_EQ(tree_menu_find_mnemonic('4', menu), 500 | 0x20000); // "&499", the last row
    EXPECT_EQ(tree_menu_find_mnemonic('9', menu), 100 | 0x20000); // "&99"
}

} // namespace
} // namespace controls_test
