// Output sessions and their page flow, on the recording driver: the layout a session works out
// when nothing is set, pages that fill and break, an endless page, keep-together blocks that fit,
// move or are taller than a page, appending runs, and line buffers' shrinking.
#include <gtest/gtest.h>

#include <algorithm>

#include "report/run/rw_run.h"
#include "report/wizard/rw_wizard.h"
#include "tests/report/output_support.h"

namespace {

using namespace rw_test;

// Drives output sessions through a recording driver and judges the page flow by the driver's log,
// not by any printed output. A test opens a session, sends lines, may finish the page, and closes
// it; flow() then reduces the log to drawn texts and page ends with their vertical positions in
// twips. The log grows across sessions, so it is cleared wherever a test compares a later run
// alone. The last two tests need no session: one works on line buffers directly, the other checks
// a table of status values.
class RwSessions : public OutputTest {
protected:
    // A session of the recording driver; a page of the given height in twips when not 0.
    RwHandle open(int paper_height = -1, int append = 0)
    {
        // Every layout value starts as unset, and a height of -1 leaves it so, which gives the
        // default page. A height of 0 is a real setting: the page without end.
        RwLayout layout = rw_layout_unset();
        layout.paper_height = paper_height;
        RwDeviceRequest device{};
        device.driver = "recording";
        // Kept in a named string because the device holds only a pointer to its characters, which
        // must last until the open call returns.
        const std::string output = dir_.file("out");
        device.output = output.c_str();
        device.overwrite = append ? 0 : 1;
        device.append = append ? 1 : -1;
        device.layout = &layout;
        RwSessionRequest request{&device, 0, 0, 0};
        return rw_output_open(0, &request);
    }
    // One body line holding a text.
    static void line(RwHandle session, const std::string &text)
    {
        // Item position and line height are taken from the session's own layout, so the helper
        // follows whatever cells the session worked out.
        const RwOutputSession *s = rw_output_get(session);
        rw_output_add_item(session, text_item(s->layout, 0, 10, text));
        rw_output_emit_line(session, nullptr, s->layout.line_height);
    }
    // The drawn texts with their positions, and page ends, from the log.
    static std::vector<std::string> flow()
    {
        std::vector<std::string> out;
        // Log entries begin with a digit and a blank, which the match includes and substr(2) cuts
        // off: "6 draw a @0" becomes "draw a @0".
        for (const std::string &entry : driver_log())
            if (entry.rfind("6 draw", 0) == 0 || entry.rfind("4 end page", 0) == 0)
                out.push_back(entry.substr(2));
        return out;
    }
    RwNode *keep_area()
    {
        RwNode *node = rw_node_new(RW_NODE_ACTION, nullptr);
        rw_node_set_int(node, RW_ATTR_ACTION_KEEP, 1);
        // The fixture owns the node and frees it in TearDown, after the test has closed the
        // sessions that used it.
        nodes_.push_back(node);
        return node;
    }
    void TearDown() override
    {
        for (RwNode *node : nodes_)
            rw_node_free(node);
        OutputTest::TearDown();
    }
    std::vector<RwNode *> nodes_;
};

TEST_F(RwSessions, WithNothingSetThePageIsLetterWithCellsOf144By240AndNoMargins)
{
    const RwHandle session = open();
    ASSERT_NE(session, 0u);
    const RwLayout &layout = rw_output_get(session)->layout;
    // In twips, 1440 to the inch: 8.5 inches are 12240 and 11 inches are 15840.
    EXPECT_EQ(layout.paper_width, 12240);
    EXPECT_EQ(layout.paper_height, 15840);
    EXPECT_EQ(layout.column_width, 144);
    EXPECT_EQ(layout.line_height, 240);
    EXPECT_EQ(layout.left + layout.right + layout.top + layout.bottom, 0);
    EXPECT_EQ(layout.orientation, 0);
    rw_output_close(session);
    // Closing the session has to release its device as well, so both handle lists end up empty.
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_SESSION), 0);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_DEVICE), 0);
}

TEST_F(RwSessions, LinesFillAPageAndTheNextLineStartsANewOne)
{
    // Room for exactly three lines of 240. The third ends at 720, the page's end, so "d" is the
    // line that forces the break and starts at 0 again.
    const RwHandle session = open(3 * 240);
    for (const char *text : {"a", "b", "c", "d"})
        line(session, text);
    rw_output_finish_page(session, 1);
    rw_output_close(session);
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw a @0", "draw b @240", "draw c @480", "end page @720",
                                                "draw d @0"}))
        << "the last page's end is the driver's at close";
}

TEST_F(RwSessions, APageWithoutLengthIsOneEndlessPageWithoutFooters)
{
    const RwHandle session = open(0);
    EXPECT_EQ(rw_output_get(session)->layout.paper_height, 0);
    for (int i = 0; i < 100; i++)
        line(session, "x");
    // A copy taken before the close, so that what the driver logs while closing does not count.
    const auto log = driver_log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "5 begin page @0"), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string &e) { return e.rfind("4 end", 0) == 0; }), 0);
    // 100 lines of 240 twips each end at 24000, with no return to 0 on the way.
    EXPECT_EQ(log.back(), "3 end line @24000");
    rw_output_close(session);
}

TEST_F(RwSessions, KeepBlocksStayWhereTheyFitMoveWholeOrBreakWhenTallerThanAPage)
{
    struct Case {
        const char *name;
        int before; // lines printed before the block
        int block;  // lines of the block
        std::vector<std::string> expected;
    };
    // Every page holds four lines. One line and a block of two make three, so the block stays. Two
    // lines and a block of three make five, so the page ends early at 480 and the whole block
    // starts at 0. A block of five lines fits no page, so it fills one to 960 and its last line
    // goes to the next.
    const std::vector<Case> cases = {
        {"fits", 1, 2, {"draw a @0", "draw k0 @240", "draw k1 @480"}},
        {"moves", 2, 3, {"draw a @0", "draw a @240", "end page @480", "draw k0 @0", "draw k1 @240", "draw k2 @480"}},
        {"taller than a page", 0, 4,
         {"draw k0 @0", "draw k1 @240", "draw k2 @480", "draw k3 @720", "end page @960", "draw k4 @0"}},
    };
    for (const Case &c : cases) {
        driver_log().clear();
        const RwHandle session = open(4 * 240);
        for (int i = 0; i < c.before; i++)
            line(session, "a");
        RwNode *area = keep_area();
        rw_output_area_begin(session, area, 0);
        // The case with nothing before the block prints one line more than its number says: 4
        // becomes 5, which makes the block taller than the page of four.
        for (int i = 0; i < c.block + (c.before == 0 ? 1 : 0); i++)
            line(session, "k" + std::to_string(i));
        rw_output_area_end(session, area, 0);
        rw_output_finish_page(session, 1);
        rw_output_close(session);
        EXPECT_EQ(flow(), c.expected) << c.name;
    }
}

TEST_F(RwSessions, AnAppendingRunContinuesWhereTheRunBeforeEnded)
{
    RwHandle session = open(-1, 1);
    line(session, "first");
    line(session, "second");
    // The position is saved while the session is still open, as its handle is needed to read it.
    // Two lines of 240 give the 480 that the next appending run starts from.
    rw_output_save_position(session);
    rw_output_close(session);
    EXPECT_EQ(*static_cast<int *>(rw_carry_get(RW_CARRY_POSITION)), 480);
    driver_log().clear();
    session = open(-1, 1);
    line(session, "third");
    rw_output_save_position(session);
    rw_output_close(session);
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw third @480"}));
    session = open();
    rw_output_save_position(session);
    rw_output_close(session);
    EXPECT_EQ(*static_cast<int *>(rw_carry_get(RW_CARRY_POSITION)), 0) << "a run that does not append resets it";
}

TEST_F(RwSessions, MeasuresUseTheSessionsCells)
{
    const RwHandle session = open();
    EXPECT_EQ(rw_output_query_12(session), 0);
    // The last argument picks the cell: 1 measures in lines, 2 * 240 = 480, and 0 in columns, 2 *
    // 144 = 288.
    EXPECT_EQ(rw_output_measure(session, "2", 1), 480);
    EXPECT_EQ(rw_output_measure(session, "2", 0), 288);
    rw_output_close(session);
}

TEST_F(RwSessions, ShrinkingLinesCloseTheGapBelowTheirHiddenItems)
{
    struct Case {
        const char *name;
        int hidden_y, hidden_height; // -1: no hidden item
        int visible_y;
        int height;    // the line's height after shrinking
        int visible_after;
    };
    // In the first case the hidden item ends at 40 and the visible one starts at 60. The gap of 20
    // is taken out, so the line shrinks from 100 to 80 and the visible item moves up to 40. In the
    // last case the hidden item would end at 130, but counts only to 100, where the visible one
    // starts: no gap, no change.
    const Case cases[] = {
        {"gap of 20", 0, 40, 60, 80, 40},
        {"no hidden item", -1, 0, 60, 100, 60},
        {"hidden runs into the visible", 0, 70, 60, 100, 60},
        {"hidden past the line counts to its end", 50, 80, 100, 100, 100},
    };
    for (const Case &c : cases) {
        const RwHandle buffer = rw_buffer_new();
        RwItem *visible = rw_item_new_text("v", 1, nullptr, 0, 240);
        visible->y = c.visible_y;
        visible->height = 40;
        visible->line_unit = 100;
        if (c.hidden_y >= 0) {
            RwItem *hidden = rw_item_new_text("h", 1, nullptr, RW_STYLE_HIDDEN, 240);
            hidden->y = c.hidden_y;
            hidden->height = c.hidden_height;
            hidden->line_unit = 100;
            rw_buffer_add_item(buffer, hidden);
        }
        rw_buffer_add_item(buffer, visible);
        // Goes in as the line's full height and comes back as the height after shrinking, which
        // the buffer's total must match.
        int height = 100;
        rw_buffer_end_line(buffer, 0, 0, &height, 0, 1);
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(visible->y, c.visible_after) << c.name;
        EXPECT_EQ(rw_buffer_height(buffer), c.height) << c.name;
        rw_buffer_free(buffer);
    }
}

TEST(RwActionStatus, ResultsMapToTheRunControlStatuses)
{
    struct Case {
        int kind, mode, result;
        RwStatus status;
    };
    // A plain call turns the positive results here into the same stop, while a status call gives 2
    // to 5 a stop each and treats 1, 9 and -2 as unexpected. Under RW_MODE_RWRUN a status call
    // follows the plain call's rules: 3 gives rw_stop(7) instead of rw_stop(6), and -1 is abnormal
    // instead of rw_stop(2).
    const Case cases[] = {
        {RW_ACTION_CALL, 0, 0, 0},
        {RW_ACTION_CALL, 0, -1, RW_ERR_ABNORMAL},
        {RW_ACTION_CALL, 0, -2, rw_stop(3)},
        {RW_ACTION_CALL, 0, 1, rw_stop(7)},
        {RW_ACTION_CALL, 0, 9, rw_stop(7)},
        {RW_ACTION_CALL_STATUS, 0, 2, rw_stop(8)},
        {RW_ACTION_CALL_STATUS, 0, 3, rw_stop(6)},
        {RW_ACTION_CALL_STATUS, 0, 4, rw_stop(5)},
        {RW_ACTION_CALL_STATUS, 0, 5, rw_stop(4)},
        {RW_ACTION_CALL_STATUS, 0, -1, rw_stop(2)},
        {RW_ACTION_CALL_STATUS, 0, -2, RW_ERR_UNEXPECTED_CALL},
        {RW_ACTION_CALL_STATUS, 0, 1, RW_ERR_UNEXPECTED_CALL},
        {RW_ACTION_CALL_STATUS, 0, 9, RW_ERR_UNEXPECTED_CALL},
        {RW_ACTION_CALL_STATUS, RW_MODE_RWRUN, 3, rw_stop(7)},
        {RW_ACTION_CALL_STATUS, RW_MODE_RWRUN, -1, RW_ERR_ABNORMAL},
        {RW_ACTION_CALL_STATUS, RW_MODE_RWRUN, -2, rw_stop(3)},
        {RW_ACTION_CALL, RW_MODE_RWRUN, 5, rw_stop(7)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rw_action_status(c.kind, c.mode, c.result), c.status)
            << "kind " << c.kind << " mode " << c.mode << " result " << c.result;
}

} // namespace
