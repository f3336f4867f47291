// Filling the document tree from the sample database through the control's data side, its
// batch messages handed over as its window would: cabinets in seq_no order and only once a row
// names them, folders under cabinets below 100, the default expansion, failures and rows
// without a cabinet, and fills that overlap or are replaced.
#include <gtest/gtest.h>

#include "tests/controls/controls_support.h"

namespace controls_test {
namespace {

// The whole outline a complete fill must leave, indented two blanks a level, with each item's data
// in hex. The leading digit is the kind (1 cabinet, 2 folder) and the rest the value, so
// [10000096] is cabinet 150 and [2000000A] folder record 10. Insurances, id 3, stands before
// Providers, id 2, because seq_no decides the place and not the id. Folder records are numbered as
// their rows are read, which is why Providers holds 7 to 9 below Insurances' 10 to 12.
const char kFilled[] =
    "Patients [10000001]\n"
    "  Adams, Anna [20000000]\n"
    "  Baker, Ben [20000001]\n"
    "  Brown, Clara [20000002]\n"
    "  Clark, David [20000003]\n"
    "  Hall, Fay [20000004]\n"
    "  O'Brien, Paul [20000005]\n"
    "  Patel, Rosa [20000006]\n"
    "Insurances [10000003]\n"
    "  Aetna [2000000A]\n"
    "  Blue Shield [2000000B]\n"
    "  Medicare [2000000C]\n"
    "Providers [10000002]\n"
    "  Adler, Eva MD [20000007]\n"
    "  Brandt, Otto MD [20000008]\n"
    "  O'Neil [20000009]\n"
    "Locations [10000004]\n"
    "  Annex [2000000D]\n"
    "  Main office [2000000E]\n"
    "Inbox [10000096]\n";

// Each test runs on a fresh harness whose session is already open. The fatal assertion in SetUp
// keeps a test body from running without a connection, which would only hide the ODBC error behind
// later failures.
class TreeFill : public testing::Test {
protected:
    void SetUp() override
    {
        h_.init();
        ASSERT_TRUE(h_.control.fetch_session().odbc_session_is_open()) << h_.control.fetch_session().last_error();
    }
    // Gives the ids in the order the cabinets stand in the tree, not sorted, so a comparison with
    // it checks order as well as expansion.
    std::vector<int> expanded_cabinets() const
    {
        std::vector<int> ids;
        for (TreeItem item : h_.tree.children(0))
            if (h_.tree.is_expanded(item))
                ids.push_back(tree_item_value(h_.tree.item_data(item)));
        return ids;
    }
    TreeHarness h_;
};

TEST_F(TreeFill, CabinetsComeInSeqNoOrderWithTheirFoldersAndTheDefaultCabinetOpen)
{
    ASSERT_TRUE(h_.fill());
    EXPECT_EQ(h_.tree.outline(), kFilled);
    EXPECT_EQ(expanded_cabinets(), std::vector<int>{1});
    // Children marks: folders by column 3, every cabinet; the cabinet of 100 and above has none
    // of its folders as items.
    EXPECT_TRUE(h_.tree.children_mark(h_.child(h_.cabinet(1), "Adams, Anna")));
    EXPECT_FALSE(h_.tree.children_mark(h_.child(h_.cabinet(1), "Baker, Ben")));
    EXPECT_TRUE(h_.tree.children_mark(h_.child(h_.cabinet(2), "O'Neil")));
    EXPECT_TRUE(h_.tree.children_mark(h_.cabinet(150)));
    EXPECT_TRUE(h_.tree.children(h_.cabinet(150)).empty());
    // The outline shows 7 + 3 + 3 + 2 = 15 folders; the sixteenth record belongs to cabinet 150,
    // whose folders are not made into items.
    EXPECT_EQ(h_.control.folder_list().size(), 16u) << "cabinet 150's row has a record without an item";
    // The waiting state is over; the events came in order.
    EXPECT_FALSE(h_.control.fill_pending());
    EXPECT_FALSE(h_.services.captured);
    EXPECT_EQ(h_.services.app_starting_cursor, 1);
    EXPECT_EQ(h_.services.slept_ms, 100);
    // Fatal, because the next two lines index into the list.
    ASSERT_GE(h_.services.events.size(), 2u);
    EXPECT_EQ(h_.services.events[0].event, TreeEvent::FilterApplied);
    EXPECT_EQ(h_.services.events[1].event, TreeEvent::SqlRequest);
    EXPECT_TRUE(h_.services.boxes.empty());
    EXPECT_EQ(h_.services.wait_cursor, 0);
}

TEST_F(TreeFill, DefaultExpandOpensItsCabinetsUnlessThereIsFilterText)
{
    // The blanks are deliberate: ids are matched with blanks ignored, so this names cabinets 1 and
    // 3.
    h_.control.DefaultExpand = " 1, 3";
    ASSERT_TRUE(h_.fill());
    EXPECT_EQ(expanded_cabinets(), (std::vector<int>{1, 3}));
    // With filter text set, the list no longer limits what opens: all five cabinets are expanded,
    // and the expected ids follow tree order.
    h_.services.filter = "O";
    ASSERT_TRUE(h_.fill());
    EXPECT_EQ(expanded_cabinets(), (std::vector<int>{1, 3, 2, 4, 150}));
    // Cabinet 150 opened loads its documents, of code type 7.
    EXPECT_EQ(h_.texts(h_.cabinet(150)), (std::vector<std::string>{"Insurance form", "X-ray"}));
}

TEST_F(TreeFill, ARowOfACabinetWithoutRecordIsLeftOutAndTheFillGoesOn)
{
    // Cabinet 99 has no record, so its row is dropped, while the second statement still has to
    // deliver the Providers. Only that cabinet shows, since no row names another.
    h_.statements = {"SELECT 99, 'x', 'Nowhere', '1'", docdb_folder_statements()[1]};
    ASSERT_TRUE(h_.fill()) << "every batch sets the pacing event";
    EXPECT_EQ(h_.texts(0), std::vector<std::string>{"Providers"});
    EXPECT_EQ(h_.texts(h_.cabinet(2)), (std::vector<std::string>{"Adler, Eva MD", "Brandt, Otto MD", "O'Neil"}));
}

TEST_F(TreeFill, AFailingStatementEndsTheFillAndShowsItsError)
{
    // The failing statement stands between two good ones: the first proves that rows already read
    // are kept, the third that nothing runs after the failure.
    h_.statements = {docdb_folder_statements()[1], "SELECT * FROM kvn_nothing", docdb_folder_statements()[0]};
    // The fill still counts as finished: a failure ends it like the last row does, with the
    // waiting state cleared and the error in a box.
    ASSERT_TRUE(h_.fill());
    EXPECT_FALSE(h_.control.fill_pending());
    EXPECT_FALSE(h_.services.captured);
    EXPECT_EQ(h_.texts(0), std::vector<std::string>{"Providers"}) << "what was read before the failure";
    ASSERT_EQ(h_.services.boxes.size(), 1u);
    EXPECT_NE(h_.services.boxes[0].text.find("no such table: kvn_nothing"), std::string::npos);
    EXPECT_NE(h_.services.boxes[0].text.find("State:HY000"), std::string::npos);
    EXPECT_EQ(h_.services.boxes[0].caption, "TOVRA TreeView Control");
    EXPECT_EQ(h_.services.sink.posted().size(), 2u) << "nothing after the last message";
}

TEST_F(TreeFill, AFillWithoutRowsRemovesTheOldItems)
{
    ASSERT_TRUE(h_.fill());
    // A valid statement that yields no rows. The fill before it matters, as an empty tree at the
    // start would prove nothing.
    h_.statements = {"SELECT 1, 'a', 'b', '0' WHERE 1 = 0"};
    ASSERT_TRUE(h_.fill());
    EXPECT_EQ(h_.tree.size(), 0u);
    // Even an empty result ends with a message, of count 0; handling it is what clears the old
    // items.
    EXPECT_EQ(h_.services.sink.posted().back().count, 0u);
}

// Between the start of a fill and its first handled batch, the tree still shows the old items
// while the records behind them are gone. A lookup in that gap must answer null instead of finding
// some record of the new list under the old number.
TEST_F(TreeFill, ItemsOfThePreviousFillHaveNoRecordUntilTheFirstBatch)
{
    ASSERT_TRUE(h_.fill());
    // Its item data is 20000009, a record number that means something only for the fill that made
    // it.
    const TreeItem old_folder = h_.child(h_.cabinet(2), "O'Neil");
    ASSERT_NE(h_.control.folder_record(old_folder), nullptr);
    h_.control.Requery(); // started, no batch handled yet
    EXPECT_TRUE(h_.control.fill_pending());
    EXPECT_TRUE(h_.services.captured);
    EXPECT_EQ(h_.control.folder_record(old_folder), nullptr);
    h_.control.tree_expand_node(old_folder);
    EXPECT_TRUE(h_.tree.children(old_folder).empty()) << "nothing loaded for an item without record";
    h_.control.Requery();
    // One start came from the first fill and one from the Requery above; the Requery made while
    // pending adds none.
    EXPECT_EQ(h_.services.events_of(TreeEvent::FilterApplied).size(), 2u) << "no second start while pending";
    ASSERT_TRUE(h_.pump());
    EXPECT_EQ(h_.tree.outline(), kFilled);
}

TEST_F(TreeFill, ANewFillWhileBatchesAreQueuedIgnoresTheOldOnes)
{
    h_.control.Requery();
    // Needed before the second Requery, which would be refused while the fill still waits for its
    // opening message.
    ASSERT_TRUE(h_.pump_one()); // the opening message: the fill no longer waits
    // Let the first run post its hundred rows without their being handled.
    for (int waited = 0; h_.services.sink.posted().size() < 2 && waited < 500; waited++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    h_.control.Requery();
    ASSERT_TRUE(h_.pump());
    EXPECT_EQ(h_.tree.outline(), kFilled);
    // Still 16: a batch of the first run taken for the second would add its records again.
    EXPECT_EQ(h_.control.folder_list().size(), 16u);
}

TEST_F(TreeFill, InitDuringAFillStopsItAndKeepsOneEvent)
{
    h_.control.Requery();
    ASSERT_TRUE(h_.pump_one());
    EXPECT_EQ(h_.services.live_pacing_events(), 1);
    h_.init();
    EXPECT_FALSE(h_.control.fetch_session().odbc_fetch_running());
    // One before and one after: the second init must not leave the first pacing event behind
    // beside its own.
    EXPECT_EQ(h_.services.live_pacing_events(), 1);
    EXPECT_FALSE(h_.control.fill_running());
    EXPECT_FALSE(h_.services.captured);
    // The old run's messages still queued find nothing; a new fill works.
    while (h_.pump_one(50)) {
    }
    ASSERT_TRUE(h_.fill());
    EXPECT_EQ(h_.tree.outline(), kFilled);
}

// The control's window destroyed while a fill runs: the fill stops first, and a new one works.
TEST_F(TreeFill, TheWindowDestroyedStopsTheFill)
{
    h_.control.Requery();
    ASSERT_TRUE(h_.pump_one());
    // The fetch must still be running here, or the destruction below would have nothing to stop.
    ASSERT_TRUE(h_.control.fetch_session().odbc_fetch_running());
    // The checks follow at once, so the fetch has to be over when this call returns, not some time
    // later.
    h_.control.OnWindowDestroyed();
    EXPECT_FALSE(h_.control.fetch_session().odbc_fetch_running());
    EXPECT_FALSE(h_.control.fill_running());
    // Messages of the stopped run may still be queued; they are drained and must change nothing
    // before the new fill starts.
    while (h_.pump_one(50)) {
    }
    ASSERT_TRUE(h_.fill());
    EXPECT_EQ(h_.tree.outline(), kFilled);
}

TEST_F(TreeFill, TwoControlsFillAtTheSameTime)
{
    TreeHarness other;
    other.init();
    h_.control.Requery();
    other.control.Requery();
    EXPECT_TRUE(h_.control.fill_pending());
    EXPECT_TRUE(other.control.fill_pending()) << "the waiting state is each control's own";
    // Messages are handled in turn, one for each control, so state shared between the two would
    // mix their rows. Either may finish first, and one that has finished is pumped no more,
    // because pump_one would then find no message and fail the assertion.
    while (h_.control.fill_running() || other.control.fill_running()) {
        if (h_.control.fill_running()) {
            ASSERT_TRUE(h_.pump_one());
        }
        if (other.control.fill_running()) {
            ASSERT_TRUE(other.pump_one());
        }
    }
    EXPECT_EQ(h_.tree.outline(), kFilled);
    EXPECT_EQ(other.tree.outline(), kFilled);
}

// A command's low word is the control's id and its high word the notification code. The same
// OnCommand also receives the batch messages, as the log lines at the end show.
TEST_F(TreeFill, OnlyTheFilterButtonAndEnterInTheTextAreaStartAFill)
{
    h_.control.DebugMode = 1;
    TreeCommand command;
    // The shift binds tighter than the bar, so this is 768 * 65536 + 1 = 50331649, the number
    // logged below.
    command.wparam = 1 | 0x300 << 16; // the text area's change notification
    command.source = TreeCommand::TextArea;
    EXPECT_FALSE(h_.control.OnCommand(command));
    // The right source with notification code 5 must not start a fill: the button's id alone is
    // not enough.
    command.wparam = kTreeFilterButtonId | 5 << 16;
    command.source = TreeCommand::FilterButton;
    EXPECT_FALSE(h_.control.OnCommand(command));
    EXPECT_TRUE(h_.services.events.empty());
    command.wparam = 1 | 0x200 << 16; // the text area losing the focus as Enter moves it
    command.source = TreeCommand::TextArea;
    command.enter_down = true;
    EXPECT_TRUE(h_.control.OnCommand(command));
    ASSERT_TRUE(h_.pump());
    ASSERT_GE(h_.services.log.size(), 4u);
    EXPECT_EQ(h_.services.log[0], "OnCommand - wParam: 50331649, lParam: 0, startfill: 0, pendingfill: 0");
    EXPECT_EQ(h_.services.log[2], "OnCommand - wParam: 33554433, lParam: 0, startfill: 1, pendingfill: 0");
    // A batch message's wParam is 0xFFFFFFFF and is logged as a signed number, hence -1.
    // pendingfill is 1 because this first message is the one that ends the waiting.
    EXPECT_EQ(h_.services.log[3], "OnCommand - wParam: -1, lParam: 0, startfill: 0, pendingfill: 1");
}

TEST(TreeInit, TheConnectTextQuotesWhatWouldEndItsValues)
{
    // The data source is put in lower case, a name ending in .dsn goes under FILEDSN, and an empty
    // user or password is left out. A value with a semicolon or brace is wrapped in braces with
    // each closing brace doubled: a;b}c becomes {a;b}}c}. So the DRIVER in the last case stays
    // part of the DSN's value.
    const struct {
        const char *dsn, *user, *password, *connect;
    } cases[] = {
        {"Practice", "", "", "DSN=practice;APP=TOVRA TreeView Control;"},
        {"C:\\Data\\Practice.DSN", "", "", "FILEDSN=c:\\data\\practice.dsn;APP=TOVRA TreeView Control;"},
        {"practice", "Mary", "a;b}c", "DSN=practice;APP=TOVRA TreeView Control;UID=Mary;PWD={a;b}}c};"},
        {"x;DRIVER={evil}", "u{", "", "DSN={x;driver={evil}}};APP=TOVRA TreeView Control;UID={u{};"},
    };
    odbc_ini_dir();
    for (const auto &c : cases) {
        TreeHarness h;
        // None of these sources can be opened, yet the connect text stays readable after the
        // failure.
        h.control.Init(c.dsn, c.user, c.password, "");
        EXPECT_EQ(h.control.connect_text(), c.connect);
        ASSERT_FALSE(h.services.boxes.empty());
        EXPECT_EQ(h.services.boxes.back().text, "Can not connect to database");
    }
}

TEST(TreeInit, WithoutDsnOrEventNothingConnects)
{
    TreeHarness h;
    h.init("");
    ASSERT_EQ(h.services.boxes.size(), 1u);
    EXPECT_EQ(h.services.boxes[0].text, "No DSN specified. Call Init method!");
    EXPECT_EQ(h.services.boxes[0].caption, "TOVRA TreeView Control");
    EXPECT_FALSE(h.control.fetch_session().odbc_session_is_open());
    h.control.Requery();
    EXPECT_TRUE(h.services.events.empty()) << "no fill without a data source";
    TreeHarness refused;
    // The services now refuse to make an event. Init then opens no session, and unlike the missing
    // DSN this shows no box.
    refused.services.refuse_events = true;
    refused.init();
    EXPECT_TRUE(refused.services.boxes.empty());
    EXPECT_FALSE(refused.control.fetch_session().odbc_session_is_open());
}

TEST(TreeInit, AConnectionLoadsTheMenusAndMakesTheChildWindows)
{
    TreeHarness h;
    h.init();
    EXPECT_TRUE(h.services.boxes.empty());
    EXPECT_EQ(h.services.children_made, 1);
    EXPECT_FALSE(h.services.menus[TreeMenu::Folder].empty());
    EXPECT_EQ(h.control.dsn(), "vndocs");
    TreeHarness windowless;
    // Without a window no child windows are made, so Requery has no filter button to work through
    // and starts nothing.
    windowless.services.window = false;
    windowless.init();
    EXPECT_EQ(windowless.services.children_made, 0);
    windowless.control.Requery();
    EXPECT_TRUE(windowless.services.events.empty()) << "no filter button to click";
}

// SqlInit sets a slot and makes empty ones up to it, while SqlAdd only appends to a slot that
// exists. Both answer 0 when done and 1 when refused: after SqlInit(3) there are slots 0 to 3, so
// SqlAdd(4) is refused.
TEST(TreeSlots, StatementSlotsGrowBySqlInitAndTakeTextsBySqlAdd)
{
    MemoryTreeView tree;
    RecordingTreeServices services;
    TreeControlData control(tree, services);
    EXPECT_EQ(control.SqlAdd(0, "x"), 1);
    EXPECT_EQ(control.SqlInit(-1, "x"), 1);
    EXPECT_EQ(control.SqlInit(3, "SELECT "), 0);
    EXPECT_EQ(control.statement_slots(), (std::vector<std::string>{"", "", "", "SELECT "}));
    EXPECT_EQ(control.SqlAdd(3, "1"), 0);
    EXPECT_EQ(control.SqlAdd(4, "1"), 1);
    EXPECT_EQ(control.SqlInit(1, "SELECT 2"), 0);
    EXPECT_EQ(control.statement_slots(), (std::vector<std::string>{"", "SELECT 2", "", "SELECT 1"}));
    EXPECT_EQ(control.SqlInit(2000000000, "x"), 1) << "a wild index makes no slots";
    EXPECT_EQ(control.statement_slots().size(), 4u);
    const std::string file = (std::filesystem::temp_directory_path() / "vnt_print_sql.txt").string();
    // Slots 0 and 2 are empty and give no line; the others are written in slot order.
    control.PrintSQL(file);
    // A text file: Windows ends its lines with a carriage return.
#ifdef _WIN32
    EXPECT_EQ(read_text(file), "SELECT 2\r\nSELECT 1\r\n");
#else
    EXPECT_EQ(read_text(file), "SELECT 2\nSELECT 1\n");
#endif
    std::filesystem::remove(file);
    // The folder does not exist; the call only has to return without throwing.
    control.PrintSQL((std::filesystem::temp_directory_path() / "no_such_folder" / "x.txt").string());
}

} // namespace
} // namespace controls_test
