// The tree window's decisions over the memory tree filled from the sample database: clicks with
// Ctrl and Shift, ranges, menus and command events, the automation members on the selection,
// keyboard routing and the focus hand-over.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "controls/tree/tree_window_logic.h"
#include "tests/controls/controls_support.h"
#include "tests/controls/win32_test_tree.h"

namespace controls_test {
namespace {

// The tests of this fixture drive the logic as the window would: clicks and calls go into logic_,
// which changes h_.tree and reports through h_.services, and the tests then read the tree, the
// recorded events or the automation members. The tree type is a parameter, so one set of
// expectations holds for each implementation named in Trees.
template <typename Tree> class TreeWindow : public testing::Test {
protected:
    // The type folders are looked up after O'Neil is expanded, and the size check pins the three
    // letters the tests rely on. A failed ASSERT here keeps the test body from running with items
    // that are 0.
    void SetUp() override
    {
        h_.init();
        ASSERT_TRUE(h_.fill());
        oneil_ = h_.child(h_.cabinet(2), "O'Neil");
        ASSERT_NE(oneil_, 0u);
        h_.tree.expand(oneil_, kTreeExpand);
        letters_ = h_.child(oneil_, "Letter");
        labs_ = h_.child(oneil_, "Lab result");
        ASSERT_EQ(h_.tree.children(letters_).size(), 3u);
        h_.services.events.clear();
    }
    // The document item of an id under O'Neil.
    TreeItem doc(int doc_id) const
    {
        // Compares record ids, not labels, and searches anew on each call. An id that is no longer
        // in the tree gives 0, which the deletion test relies on.
        for (TreeItem type : {letters_, labs_})
            for (TreeItem item : h_.tree.children(type))
                if (const TreeItemRecord *r = h_.control.document_record(item); r && r->document_id == doc_id)
                    return item;
        return 0;
    }
    void click(TreeItem hit, bool ctrl = false, bool shift = false, bool on_label = true)
    {
        // The fields go in another order than the parameters: the label flag is second here but
        // last in click(), where it has a default.
        logic_.on_left_button_down({hit, on_label, ctrl, shift});
    }
    // The events of the selection, as "S7" (selected) and "D12" (deselected), in order.
    std::string selection_events()
    {
        // Reading drains the list, events of other kinds included, so each call reports only what
        // happened since the list was last cleared.
        std::string out;
        for (const TreeEventArgs &e : h_.services.events) {
            if (e.event == TreeEvent::DocumentSelected)
                out += " S" + std::to_string(e.number);
            else if (e.event == TreeEvent::DocumentDeselected)
                out += " D" + std::to_string(e.number);
        }
        h_.services.events.clear();
        return out.empty() ? out : out.substr(1);
    }

    BasicTreeHarness<Tree> h_;
    // Must stay after h_: members are built in declaration order, and the logic is handed parts of
    // the harness that have to exist first.
    TreeWindowLogic logic_{h_.tree, h_.services, h_.control};

    TreeItem oneil_ = 0, letters_ = 0, labs_ = 0;
};

#ifdef _WIN32
using Trees = testing::Types<MemoryTreeView, Win32TestTree>;
#else
using Trees = testing::Types<MemoryTreeView>;
#endif
TYPED_TEST_SUITE(TreeWindow, Trees);

TYPED_TEST(TreeWindow, ClicksWithCtrlAndShiftBuildTheSelectionAndReportIt)
{
    // Letters in tree order: 12, 7, 13 (newest first).
    this->click(this->doc(12));
    EXPECT_EQ(this->selection_events(), "S12");
    this->click(this->doc(7), true);
    EXPECT_EQ(this->selection_events(), "S7");
    EXPECT_EQ(this->logic_.GetSelectedDocIds(), "12,7");
    EXPECT_EQ(this->h_.tree.current_item(), this->doc(7));
    // Shift to a document of another type: the event, but no change.
    this->click(this->doc(14), false, true);
    EXPECT_EQ(this->selection_events(), "S14");
    EXPECT_EQ(this->logic_.GetSelectedDocIds(), "12,7");
    EXPECT_EQ(this->h_.tree.current_item(), this->doc(7));
    // Ctrl on a selected document takes its selection away and still makes it current.
    this->click(this->doc(12), true);
    EXPECT_EQ(this->selection_events(), "D12");
    EXPECT_EQ(this->logic_.GetSelectedDocIds(), "7");
    EXPECT_EQ(this->h_.tree.current_item(), this->doc(12));
    // Shift from 12 to 7 selects the range; the one outside it is deselected, selected or not.
    this->click(this->doc(7), false, true);
    // Document 13 was not selected, yet is reported as deselected. 12, deselected by the step
    // before, comes back as the start of the range without an event of its own.
    EXPECT_EQ(this->selection_events(), "D13 S7");
    EXPECT_EQ(this->logic_.GetSelectedDocIds(), "12,7");
    EXPECT_EQ(this->logic_.get_SelectedCount(), 2);
    // Shift on the current document: it alone among its siblings.
    this->click(this->doc(12), false, true);
    EXPECT_EQ(this->selection_events(), "D7 D13 S12");
    // This shows that the earlier shift click on 7 left 12 current: had 7 become current, the
    // range from 7 to 12 would have kept both.
    EXPECT_EQ(this->logic_.GetSelectedDocIds(), "12");
    // A plain click makes one selection: the others and the former current item lose theirs.
    this->click(this->doc(7), true);
    this->selection_events();
    this->click(this->doc(13));
    EXPECT_EQ(this->selection_events(), "D12 D7 S13");
    EXPECT_EQ(this->logic_.GetSelectedDocIds(), "13");
}

TYPED_TEST(TreeWindow, WithoutMultipleSelectionCtrlSelectsOneAndSettingItToZeroKeepsTheCurrentItem)
{
    this->click(this->doc(12));
    this->click(this->doc(7), true);
    this->click(this->doc(13), true);
    ASSERT_EQ(this->logic_.get_SelectedCount(), 3);
    this->selection_events();
    this->logic_.set_DocMultiSelect(0);
    EXPECT_EQ(this->selection_events(), "D12 D7");
    EXPECT_EQ(this->logic_.GetSelectedDocIds(), "13");
    // With the switch at 0, Ctrl no longer adds: 13 is given up for 7, as with a plain click.
    this->click(this->doc(7), true);
    EXPECT_EQ(this->selection_events(), "D13 S7");
    EXPECT_EQ(this->logic_.GetSelectedDocIds(), "7");
}

TYPED_TEST(TreeWindow, CtrlOnAFolderExpandsAndShiftExpandsOrCollapsesTheWholeSubtree)
{
    const TreeItem brown = this->h_.child(this->h_.cabinet(1), "Brown, Clara");
    ASSERT_FALSE(this->h_.tree.is_expanded(brown));
    this->click(brown, true);
    EXPECT_TRUE(this->h_.tree.is_expanded(brown));
    EXPECT_FALSE(this->h_.tree.is_selected(brown)) << "Ctrl only expands";

    const TreeItem providers = this->h_.cabinet(2);
    // Collapses first, so that the expansion checked below is the work of the shift click and not
    // left over from SetUp.
    this->h_.tree.expand(providers, kTreeCollapse);
    this->click(providers, false, true);
    EXPECT_TRUE(this->h_.tree.is_expanded(providers));
    for (TreeItem folder : this->h_.tree.children(providers))
        EXPECT_TRUE(this->h_.tree.is_expanded(folder) || this->h_.tree.children(folder).empty()) << this->h_.tree.item_text(folder);
    EXPECT_TRUE(this->h_.tree.is_expanded(this->letters_));
    this->h_.tree.select_current(providers);
    this->logic_.ExpandNodes();
    EXPECT_FALSE(this->h_.tree.is_expanded(providers));
}

TYPED_TEST(TreeWindow, DoubleClicksOpenFoldersWithCtrlAndReportDocuments)
{
    const TreeItem medicare = this->h_.child(this->h_.cabinet(3), "Medicare");
    EXPECT_FALSE(this->logic_.on_double_click(medicare, true));
    EXPECT_TRUE(this->h_.tree.is_expanded(medicare));
    EXPECT_TRUE(this->logic_.on_double_click(this->doc(7), true));
    this->h_.tree.select_current(this->doc(7));
    this->logic_.on_double_click_notice();
    this->h_.tree.select_current(this->letters_);
    this->logic_.on_double_click_notice();
    // Of the four calls above, only the notice with document 7 current counts: on_double_click
    // fires no such event itself, and neither does the notice on a type folder.
    const auto dbl = this->h_.services.events_of(TreeEvent::DocumentDblClick);
    ASSERT_EQ(dbl.size(), 1u);
    EXPECT_EQ(dbl[0].number, 7);
}

TYPED_TEST(TreeWindow, MenusOpenOnSelectedItemsWithEntriesAndCommandsFireTheirKindsEvent)
{
    const auto entries = [](int n) { return [n](TreeMenu) { return n; }; };
    EXPECT_FALSE(this->logic_.tree_command_menu_for(this->oneil_, entries(2))) << "not selected";
    // The last argument puts the click beside the label; the folder counts as selected all the
    // same, which the next line needs.
    this->click(this->oneil_, false, false, false);
    EXPECT_EQ(this->logic_.tree_command_menu_for(this->oneil_, entries(2)), TreeMenu::Folder);
    EXPECT_FALSE(this->logic_.tree_command_menu_for(this->oneil_, entries(0))) << "an empty menu";
    EXPECT_FALSE(this->logic_.tree_command_menu_for(0, entries(2)));

    // A folder is reported by its name with number 0, the other kinds by their number with no
    // text.
    const struct {
        TreeItem item;
        TreeEvent event;
        int number;
        const char *text;
    } cases[] = {
        {this->h_.cabinet(2), TreeEvent::CabinetCommand, 2, ""},
        {this->oneil_, TreeEvent::FolderCommand, 0, "O'Neil"},
        {this->letters_, TreeEvent::DocTypeCommand, 2, ""},
        {this->doc(7), TreeEvent::DocumentCommand, 7, ""},
    };
    for (const auto &c : cases) {
        this->h_.services.events.clear();
        // The list is cleared before this line and must hold one event after the command, so
        // making an item current this way reports nothing.
        this->h_.tree.select_current(c.item);
        this->logic_.on_menu_command(0x00030000u | 13); // picture 3, action 13
        ASSERT_EQ(this->h_.services.events.size(), 1u) << this->h_.tree.item_text(c.item);
        EXPECT_EQ(this->h_.services.events[0].event, c.event);
        EXPECT_EQ(this->h_.services.events[0].number, c.number);
        EXPECT_EQ(this->h_.services.events[0].text, c.text);
        EXPECT_EQ(this->h_.services.events[0].command, 13);
    }
    this->h_.services.events.clear();
    this->h_.tree.select_current(0);
    this->logic_.on_menu_command(13);
    EXPECT_TRUE(this->h_.services.events.empty());
}

TYPED_TEST(TreeWindow, AutomationMembersReadSaveAndDeleteTheSelectionInTreeOrder)
{
    EXPECT_EQ(this->logic_.GetSelectedDocIds(), "");
    EXPECT_EQ(this->logic_.get_document_id(), 0);
    this->click(this->doc(13));
    this->click(this->doc(12), true);
    // The id is that of the current item, 12 as the last one clicked, while the file below lists
    // 12 before 13 because that is tree order.
    EXPECT_EQ(this->logic_.get_document_id(), 12);

    const std::string file = (std::filesystem::temp_directory_path() / "vnt_tree_saved_docs.txt").string();
    this->logic_.SaveSelectedDocs(file);
#ifdef _WIN32
    EXPECT_EQ(read_text(file), "doc_id=12\r\ndoc_id=13\r\n") << "a text file of the platform";
#else
    EXPECT_EQ(read_text(file), "doc_id=12\ndoc_id=13\n");
#endif
    std::remove(file.c_str());
    this->logic_.SaveSelectedDocs(file + ".missing/x.txt"); // skipped, no message
    EXPECT_TRUE(this->h_.services.boxes.empty());

    // Levels run from the cabinet down to the document: cabinet 2, folder O'Neil, type 2, document
    // 12. Levels 0 and 5 lie outside and give an empty text, not an error.
    const struct {
        int level;
        const char *text;
    } path[] = {{1, "2"}, {2, "O'Neil"}, {3, "2"}, {4, "12"}, {0, ""}, {5, ""}};
    for (const auto &c : path)
        EXPECT_EQ(this->logic_.GetCurrentObject(c.level), c.text) << c.level;
    // A cabinet of 100 and above has no folders.
    this->h_.tree.expand(this->h_.cabinet(150), kTreeExpand);
    this->h_.tree.select_current(this->h_.tree.children(this->h_.tree.children(this->h_.cabinet(150))[0])[0]);
    EXPECT_EQ(this->logic_.GetCurrentObject(2), "");
    EXPECT_EQ(this->logic_.GetCurrentObject(1), "150");

    this->h_.tree.select_current(this->doc(12));
    this->h_.tree.set_selected(this->doc(13), true);
    const size_t records = this->h_.control.document_list().size();
    this->logic_.DeleteSelectedDocs();
    EXPECT_EQ(this->h_.tree.current_item(), 0u);
    EXPECT_EQ(this->doc(12), 0u);
    EXPECT_EQ(this->doc(13), 0u);
    EXPECT_NE(this->doc(7), 0u);
    EXPECT_EQ(this->h_.control.document_list().size(), records) << "records stay";
}

TEST(TreeKeys, KeysRouteByTheWindowWithTheFocus)
{
    using F = TreeFocus;
    // Each row is one key event and the route it must give; an empty route {} is the result for a
    // key that is not routed. Arrow keys are routed from the tree and, even on key-up, from the
    // text area, but not from the filter button. The last row has Tab as the text-area key, which
    // works without a known focus too.
    const struct {
        unsigned key;
        bool down, shift;
        F focus;
        int key_code;
        TreeKeyRoute route;
    } cases[] = {
        {kTreeKeyTab, true, false, F::TextArea, 0, {F::FilterButton, false, true}},
        {kTreeKeyEnter, true, false, F::TextArea, 0, {F::Tree, false, true}},
        {kTreeKeyTab, true, true, F::TextArea, 0, {F::Control, false, true}},
        {kTreeKeyEnter, true, false, F::FilterButton, 0, {F::Tree, false, true}},
        {kTreeKeyTab, true, true, F::FilterButton, 0, {F::TextArea, false, true}},
        {0x71, true, false, F::Tree, 0x71, {F::TextArea, false, true}},       // the text-area key (F2)
        {0x71, false, false, F::Tree, 0x71, {}},                              // its key-up
        {0, true, false, F::Tree, 0, {}},                                     // key code 0 matches nothing
        {kTreeKeyTab, true, false, F::Tree, 0, {F::Control, false, false}},   // goes on to the container
        {kTreeKeyEnter, true, true, F::Tree, 0, {F::FilterButton, false, true}},
        {kTreeKeyLeft, true, false, F::Tree, 0, {F::None, true, true}},
        {kTreeKeyDown, false, false, F::TextArea, 0, {F::None, true, true}},
        {kTreeKeyDown, true, false, F::FilterButton, 0, {}},
        {kTreeKeyTab, false, false, F::TextArea, 0, {}},                      // key-up of Tab
        {'A', true, false, F::TextArea, 0, {}},
        {kTreeKeyTab, true, false, F::None, kTreeKeyTab, {F::TextArea, false, true}},
    };
    for (const auto &c : cases) {
        TreeKeyInput input;
        input.key = c.key;
        input.key_down = c.down;
        input.shift = c.shift;
        input.focus = c.focus;
        input.text_area_key = c.key_code;
        const TreeKeyRoute got = tree_route_key(input);
        EXPECT_EQ(got, c.route) << "key " << c.key << " focus " << static_cast<int>(c.focus);
    }
}

TEST(TreeKeys, TheFocusHandOverMakesOneExchangeAndThenGoesQuiet)
{
    // A window system whose SetFocus sends the focus message at once, as Windows does.
    TreeFocusHandOver hand_over;
    std::vector<TreeFocus> focus_messages;
    TreeFocus focus = TreeFocus::None;
    // Plays the window system: the hand-over calls set_focus to move the focus, and set_focus
    // calls the handlers of hand_over before it returns, so the handlers run nested in each other.
    hand_over.set_focus = [&](TreeFocus to) {
        // Setting the focus to the window that has it sends no message. The limit of 50 ends an
        // exchange that would never settle, so that it shows as a wrong list and not as a stack
        // overflow.
        if (to == focus || focus_messages.size() > 50)
            return;
        // Set before the handlers run, as they can call back into this function, which compares
        // with it.
        focus = to;
        focus_messages.push_back(to);
        if (to == TreeFocus::Control)
            hand_over.on_control_focus(true);
        else
            hand_over.on_text_area_focus();
    };
    // The control gets the focus and passes it to the text area; the text area's handler must then
    // see that the exchange is done and not send it back.
    hand_over.set_focus(TreeFocus::Control);
    EXPECT_EQ(focus_messages, (std::vector<TreeFocus>{TreeFocus::Control, TreeFocus::TextArea}));
    EXPECT_EQ(focus, TreeFocus::TextArea);

    // The same object serves the second round, so it must have come to rest after the first. From
    // the text area the focus goes to the control and back, three messages in all.
    focus_messages.clear();
    focus = TreeFocus::None;
    hand_over.set_focus(TreeFocus::TextArea);
    EXPECT_EQ(focus_messages, (std::vector<TreeFocus>{TreeFocus::TextArea, TreeFocus::Control, TreeFocus::TextArea}));
    // Without a text area the control keeps the focus.
    focus_messages.clear();
    hand_over.on_control_focus(false);
    EXPECT_TRUE(focus_messages.empty());
}

} // namespace
} // namespace controls_test
