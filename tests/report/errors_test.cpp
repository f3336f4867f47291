// The report writer's error channel: severities and the worst one of a run, the composed
// message with its context lines under the writer's own prefixes, the last error text, the
// outcome of a run, and the message table.
#include <string>
#include <vector>

#include "report/nodes/rw_node.h"
#include "tests/report/report_support.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

using Lines = std::vector<std::string>;

// Holds the nodes as members so that TearDown frees them even when a failed ASSERT leaves a test
// early. A test that makes no node leaves its pointer null, and null is what rw_node_free then
// gets.
class RwErrors : public ReportTest {
protected:
    void TearDown() override
    {
        rw_node_free(report_);
        rw_node_free(detail_);
        ReportTest::TearDown();
    }
    RwNode *report_ = nullptr;
    RwNode *detail_ = nullptr;
};

TEST_F(RwErrors, WarningsShowOnlyAtARaisedLevelUnderTheirOwnPrefix)
{
    // Taken before any error is shown, to prove later that rw_error swaps the prefix only while it
    // shows a message.
    const std::string prefix = msg_quiet_prefix();
    report_ = rw_node_new(RW_NODE_REPORT, nullptr);
    ASSERT_EQ(rw_node_set_name(report_, "monthly"), 0);
    // The slots are filled before the error is raised; rw_error builds the lines between the
    // heading and the message from them.
    rw_error_context(RW_SLOT_REPORT_FILE, "sales.rpt");
    rw_error_context(RW_SLOT_REPORT_NODE, report_);
    rw_error_context(RW_SLOT_STATEMENT, "select x from t");

    // The result tells whether the message was shown: 0 here, 1 once the level has been raised.
    EXPECT_EQ(rw_error(RW_WARN_NO_ROWS), 0) << "the default level shows errors only";
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(rw_error_worst(), 0) << "a warning is no severity of the run";

    // rw_error_set_level returns the level it replaces, so the 1 is the default.
    EXPECT_EQ(rw_error_set_level(16), 1);
    EXPECT_EQ(rw_error(RW_WARN_NO_ROWS), 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].prefix, "RW WARNING:");
    EXPECT_EQ(lines_of(shown()[0].text),
              (Lines{"Report Execution", "Report File: 'sales.rpt' ", "Report: monthly", "Detail statement: select x from t",
                     "Message: No rows match DETAIL query or destination variables undefined."}));
    EXPECT_EQ(msg_quiet_prefix(), prefix) << "the runtime's prefix is back";
    EXPECT_EQ(rw_error_worst(), 0);
    EXPECT_EQ(rw_error_shown(), 1);

    // Severity 15 is a warning by number but shows as an error.
    EXPECT_EQ(rw_error(rw_status(15, RW_CONTEXT_NONE, 62)), 1);
    EXPECT_EQ(shown().back().prefix, "RW ERROR:");
    EXPECT_EQ(rw_error_worst(), 15);
}

TEST_F(RwErrors, RunControlStatusesAreRecordedButNeverShown)
{
    // The top byte of a status is its severity, so 0x05010000 has severity 5. Lower numbers are
    // worse: 8 leaves the recorded 5 alone, and 2 then replaces it.
    EXPECT_EQ(rw_error(0x05010000), 0);
    EXPECT_EQ(rw_error_worst(), 5);
    EXPECT_EQ(rw_error(0x08010000), 0);
    EXPECT_EQ(rw_error_worst(), 5) << "the smallest severity stays";
    EXPECT_EQ(rw_error(0x02010000), 0);
    EXPECT_EQ(rw_error_worst(), 2);
    EXPECT_EQ(rw_error(0x00010001), 0) << "severity 0";
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(rw_error_shown(), 0);
    // Zero stands for "nothing recorded", not for the worst possible severity.
    rw_error_clear_worst();
    EXPECT_EQ(rw_error_worst(), 0);
}

TEST_F(RwErrors, TheContextSelectorChoosesTheLineAndTheLastTextIsKept)
{
    // The variant, type and source set here produce the single line "Detail: SQL select * from
    // patient".
    detail_ = rw_node_new(RW_NODE_DETAIL, nullptr);
    rw_node_set_int(detail_, RW_ATTR_DETAIL_VARIANT, RW_DETAIL_VARIANT_DETAIL);
    rw_node_set_int(detail_, RW_ATTR_DETAIL_TYPE, RW_SOURCE_SQL);
    rw_node_set_str(detail_, RW_ATTR_DETAIL_SOURCE, "select * from patient");
    RwPageSize page{12240, 15840};
    // All four slots are filled at once, so each case below proves that its selector picks one and
    // leaves the others out.
    rw_error_context(RW_SLOT_STATEMENT, "select x");
    rw_error_context(RW_SLOT_NODE, detail_);
    rw_error_context(RW_SLOT_FILE, "/tmp/out.txt");
    rw_error_context(RW_SLOT_PAGE, &page);
    // A status reads as severity, context selector and message index. 0x01030048 is severity 1,
    // selector 3 (the statement) and index 0x48, which is 72, "Bad query." Selectors 2 and 4 both
    // give the node's line, 5 the page size, 6 the file, and 1 adds no line.
    const struct Case {
        RwStatus status;
        Lines lines;
    } cases[] = {
        {0x01030048, {"Report Execution", "Detail statement: select x", "Message: Bad query."}},
        {0x01020050,
         {"Report Execution", "Detail: SQL select * from patient", "Message: Error occurred in function call."}},
        {0x01040050,
         {"Report Execution", "Detail: SQL select * from patient", "Message: Error occurred in function call."}},
        {0x01050016, {"Report Execution", "Page Size = 12240 x 15840", "Message: Page header or footer cannot fit on page."}},
        {0x01060005, {"Report Execution", "File IO error: '/tmp/out.txt' ", "Message: Cannot create file for output."}},
        {0x01010002, {"Report Execution", "Message: Internal error!"}}, // an index the table lacks
        {0x01010056, {"Report Execution", "Message: No default printer", "Use Control Panel to select one"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Emptied for each case, since the checks below expect exactly one message and read it at
        // index 0.
        shown().clear();
        EXPECT_EQ(rw_error(c.status), 1);
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(lines_of(shown()[0].text), c.lines);
        ASSERT_NE(sm_rw_error_message(), nullptr);
        EXPECT_EQ(std::string(sm_rw_error_message()), shown()[0].text) << "the last error text";
    }
    // The reset clears the worst severity but not the text; only a successful rw_error_run_outcome
    // is seen to drop that.
    rw_error_reset();
    EXPECT_NE(sm_rw_error_message(), nullptr) << "the last error text outlives the run";
    EXPECT_EQ(rw_error_worst(), 0);
}

TEST_F(RwErrors, AnExtraLineGoesWithTheNextMessageAndTheMessageIsCut)
{
    // At 1100 characters the line is long enough to push the message past kRwMessageMax, and the
    // excess is cut from the end.
    const std::string long_line(1100, 'x');
    rw_error_context(RW_SLOT_EXTRA, long_line.c_str());
    rw_error(RW_ERR_NO_FUNCTION);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text.size(), static_cast<std::size_t>(kRwMessageMax));
    // A search with rfind from position 0 can match only at the start, so this checks the
    // beginning of the text. "%N" is the line separator inside a message.
    EXPECT_EQ(shown()[0].text.rfind("Report Execution%N" + std::string(1000, 'x'), 0), 0u);
    rw_error(RW_ERR_NO_FUNCTION);
    EXPECT_EQ(lines_of(shown()[1].text), (Lines{"Report Execution", "Message: Function not installed."}))
        << "the extra line was used up";
    // The first call returns the default 1. The second returns what the first stored, which is 1
    // and not the 0 passed in.
    EXPECT_EQ(rw_error_set_level(0), 1);
    EXPECT_EQ(rw_error_set_level(5), 1) << "a level below 1 is 1";
}

TEST_F(RwErrors, TheOutcomeOfARun)
{
    // Worst severity 4 is a run that ended early on purpose.
    rw_error(0x04010000);
    EXPECT_EQ(rw_error_run_outcome(), 0);
    EXPECT_TRUE(shown().empty());
    // A failed run that showed nothing says so.
    rw_error(0x02010000);
    // Severity 2 is recorded without being shown, so rw_error_run_outcome adds a message of its
    // own before it returns -1 and resets.
    EXPECT_EQ(rw_error_run_outcome(), -1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(lines_of(shown()[0].text).back(), "Message: Abnormal termination.");
    EXPECT_EQ(rw_error_worst(), 0) << "reset afterwards";
    // One that showed its error says nothing more; a run that succeeds forgets the last text.
    rw_error(RW_ERR_BAD_QUERY);
    EXPECT_EQ(rw_error_run_outcome(), -1);
    // The two are the earlier termination message and the bad query; the second failed outcome
    // added none.
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_NE(sm_rw_error_message(), nullptr);
    // The call before has reset the worst severity, so this one counts as a successful run and
    // clears the text.
    EXPECT_EQ(rw_error_run_outcome(), 0);
    EXPECT_EQ(sm_rw_error_message(), nullptr);
}

TEST_F(RwErrors, TheMessageTable)
{
    // rw_msg_text puts "Message: " before the text and rw_message_text gives it bare. Indexes 2
    // and 999 are both absent from the table and fall back to the internal error.
    EXPECT_STREQ(rw_msg_text(2), "Message: Internal error!");
    EXPECT_STREQ(rw_msg_text(72), "Message: Bad query.");
    EXPECT_STREQ(rw_message_text(999), "Internal error!");
    EXPECT_STREQ(rw_message_text(58), "No rows match DETAIL query or destination variables undefined.");
    rw_error_set_text("kept");
    EXPECT_STREQ(rw_error_text(), "kept");
    // Setting null removes the kept text, and rw_error_text then returns null, not an empty
    // string.
    rw_error_set_text(nullptr);
    EXPECT_EQ(rw_error_text(), nullptr);
}

} // namespace
} // namespace rw_test
