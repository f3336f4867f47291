// The background fetch on the sample database, with the test as the window: it takes each
// message's batch and sets the pacing event. Batches of 0, 100, then 10 rows; one record per
// folder; a failing statement ending the run with a last message; stops that end the run at
// once, after which nothing more comes and a stopped run's batches are gone.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/controls/controls_support.h"

namespace controls_test {
namespace {

// Rows `from` to `to` of cabinet 1, codes "c<i>".
std::string numbered_rows(int from, int to)
{
    // Both ends are included, so 0 to 119 gives 120 rows. The first row is produced before the
    // limit is tested, so at least one row always comes. The order is explicit because the tests
    // compare each code with its position.
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(to) + ") SELECT 1, 'c' || i, 'label ' || i, '0' FROM n ORDER BY i";
}

// The session's run posts messages to the sink and waits on the event between them, while the test
// plays the window. Taking a message, fetching its batch and setting the event is one round, and a
// test that leaves out a step holds the run at that point.
class OdbcFetch : public testing::Test {
protected:
    void SetUp() override { open_doc_session(session_); }
    // A run holds the addresses of the sink and the event, which are declared after the session
    // and so destroyed before it. Stopping here ends the run while both still exist, also when an
    // assertion left the test early.
    void TearDown() override { session_.odbc_fetch_stop(); }
    void start(const std::vector<std::string> &statements) { session_.odbc_fetch_start(&sink_, &event_, statements); }

    // The window's side until the run's last message: every message and its batch.
    void handle_to_end(std::vector<FetchMessage> *messages, std::vector<FetchBatch> *batches)
    {
        for (;;) {
            FetchMessage message;
            // The ten-second limit turns a silent run into a failed test instead of one that
            // hangs.
            if (!sink_.take(&message, 10000)) {
                ADD_FAILURE() << "no message after " << messages->size();
                return;
            }
            messages->push_back(message);
            std::optional<FetchBatch> batch = session_.odbc_fetch_take(message);
            if (!batch) {
                ADD_FAILURE() << "a message without its batch";
                return;
            }
            // Setting the event lets the run go on to its next batch, so it comes only after this
            // one was taken.
            event_.set();
            // Read before the batch is moved into the list.
            const bool last = batch->last;
            batches->push_back(std::move(*batch));
            if (last)
                return;
        }
    }

    // Waits for the next message without handling it.
    FetchMessage next_message()
    {
        FetchMessage message;
        // A fatal assertion cannot be used in a function that returns a value. After a timeout the
        // caller therefore goes on with an unfilled message.
        EXPECT_TRUE(sink_.take(&message, 10000));
        return message;
    }

    OdbcSession session_;
    QueueFetchSink sink_;
    ConditionPacingEvent event_;
};

TEST_F(OdbcFetch, BatchesOfNothingThenAHundredThenTensAndTheRestLast)
{
    // The statements give 120, no and 130 rows, 250 in all. The empty one is passed over, and the
    // numbering runs on from one statement into the next.
    start({numbered_rows(0, 119), "", numbered_rows(120, 249)});
    std::vector<FetchMessage> messages;
    std::vector<FetchBatch> batches;
    handle_to_end(&messages, &batches);
    // One empty opening message, one of a hundred rows, fifteen of ten for rows 100 to 249, and a
    // closing one make 18.
    ASSERT_EQ(messages.size(), 18u);
    std::vector<std::pair<unsigned, unsigned>> expected = {{0, 0}, {0, 100}};
    for (unsigned first = 100; first < 250; first += 10)
        expected.push_back({first, 10});
    // The 250 rows end exactly on a batch of ten, so nothing is left over. The closing message
    // still comes, since its batch carries the mark that ends the run.
    expected.push_back({250, 0});
    // Counts across all batches, so a row lost, repeated or out of order at a batch's edge shifts
    // every later comparison.
    int index = 0;
    for (size_t i = 0; i < messages.size(); i++) {
        EXPECT_EQ(std::make_pair(messages[i].first, messages[i].count), expected[i]) << i;
        EXPECT_EQ(messages[i].run, messages[0].run);
        EXPECT_EQ(batches[i].first, messages[i].first);
        for (const auto &record : batches[i].records) {
            EXPECT_EQ(record->index, index);
            EXPECT_EQ(record->code, "c" + std::to_string(index));
            EXPECT_EQ(record->label, "label " + std::to_string(index));
            EXPECT_EQ(record->number, 1);
            index++;
        }
    }
    EXPECT_EQ(index, 250);
    EXPECT_TRUE(batches.back().last);
    EXPECT_FALSE(batches.back().failed);
    EXPECT_EQ(session_.batch_counter(), 17);
}

TEST_F(OdbcFetch, OneRecordPerRunOfACodeAndColumnThreeDecidesTheChildren)
{
    // The fifth column only fixes the order and is not selected. Row a2 follows a1 under the same
    // code and is dropped, so A keeps the label and flag of its first row. After B, code A starts
    // a new record with a3. A fourth column of '1' means no children; '0', NULL and the empty text
    // all give 1.
    start({"SELECT column1, column2, column3, column4 FROM (VALUES (2, 'A', 'a1', '1', 1), (2, 'A', 'a2', '0', 2), "
           "(2, 'B', 'b', '0', 3), (2, 'A', 'a3', NULL, 4), (7, 'C', 'c', '', 5)) ORDER BY column5"});
    std::vector<FetchMessage> messages;
    std::vector<FetchBatch> batches;
    handle_to_end(&messages, &batches);
    ASSERT_EQ(batches.size(), 2u);
    // The first batch is the empty opening one, so the records are in the second.
    const auto &records = batches[1].records;
    ASSERT_EQ(records.size(), 4u);
    const struct {
        const char *code, *label;
        int number, children;
    } expected[] = {{"A", "a1", 2, 0}, {"B", "b", 2, 1}, {"A", "a3", 2, 1}, {"C", "c", 7, 1}};
    for (size_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(records[i]->code, expected[i].code);
        EXPECT_EQ(records[i]->label, expected[i].label);
        EXPECT_EQ(records[i]->number, expected[i].number);
        EXPECT_EQ(records[i]->has_children, expected[i].children) << i;
        EXPECT_EQ(records[i]->document_id, 0);
        EXPECT_EQ(records[i]->index, static_cast<int>(i));
    }
}

TEST_F(OdbcFetch, NothingToReadGivesOneEmptyMessage)
{
    // Three ways to have no rows: only empty statements, a query without a result, and no
    // statements at all. In each the opening message is itself the last, so no second one follows.
    for (const std::vector<std::string> &statements :
         {std::vector<std::string>{"", ""}, std::vector<std::string>{"SELECT 1, 'a', 'b', '0' WHERE 1 = 0"},
          std::vector<std::string>{}}) {
        start(statements);
        std::vector<FetchMessage> messages;
        std::vector<FetchBatch> batches;
        handle_to_end(&messages, &batches);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].count, 0u);
        EXPECT_TRUE(batches[0].last);
        // Ends this run before the next round starts another on the same session.
        session_.odbc_fetch_stop();
    }
}

TEST_F(OdbcFetch, AFailingStatementEndsTheRunWithALastMessageAndItsError)
{
    // The first statement's row is read but not yet sent when the second fails. It comes with the
    // failed batch, and the third statement adds nothing.
    start({"SELECT 1, 'a', 'A', '0'", "SELECT * FROM kvn_nothing", "SELECT 1, 'b', 'B', '0'"});
    std::vector<FetchMessage> messages;
    std::vector<FetchBatch> batches;
    handle_to_end(&messages, &batches);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].count, 1u) << "the rows read before the failure come with it";
    EXPECT_TRUE(batches[1].failed);
    EXPECT_NE(batches[1].error.find("no such table: kvn_nothing"), std::string::npos) << batches[1].error;
    EXPECT_NE(batches[1].error.find("State:HY000"), std::string::npos) << batches[1].error;
    EXPECT_EQ(session_.last_error(), batches[1].error);
    // Gives a wrongly continued run time to post. Both messages were already taken, yet the sink's
    // posted list still counts them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sink_.posted().size(), 2u) << "nothing after the last message";
    EXPECT_FALSE(session_.odbc_fetch_running());
}

TEST_F(OdbcFetch, AStopWhileTheRunWaitsForTheWindowReturnsAtOnceAndNothingFollows)
{
    start({numbered_rows(0, 999)});
    next_message(); // the run now waits for the pacing event, which never comes
    // Without the event the run waits for ever: the stop returns only because the run looks at
    // the stop flag while it waits.
    session_.odbc_fetch_stop();
    EXPECT_FALSE(session_.odbc_fetch_running());
    // Counted after the stop has returned, so a later rise could only come from a run that
    // outlived it.
    const size_t posted = sink_.posted().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sink_.posted().size(), posted);
}

TEST_F(OdbcFetch, AStopAtOnceAfterTheStartLeavesNoRunBehind)
{
    // Repeated because the stop may meet the new thread at a different point each time.
    for (int i = 0; i < 5; i++) {
        start({numbered_rows(0, 999)});
        session_.odbc_fetch_stop();
        const size_t posted = sink_.posted().size();
        // The sink is not emptied between rounds, so the limit grows with them: the third round
        // allows six messages in total.
        EXPECT_LE(posted, static_cast<size_t>(i + 1) * 2) << "a message at most before the stop";
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(sink_.posted().size(), posted) << "no late thread runs a fill";
    }
}

TEST_F(OdbcFetch, AStoppedRunsQueuedBatchIsNeverTaken)
{
    start({numbered_rows(0, 249)});
    const FetchMessage opening = next_message();
    // Taking the opening batch and setting the event brings the run to its hundred rows, whose
    // batch then stays in the session untaken.
    ASSERT_TRUE(session_.odbc_fetch_take(opening));
    event_.set();
    const FetchMessage queued = next_message(); // the hundred rows, not handled
    EXPECT_EQ(queued.count, 100u);
    session_.odbc_fetch_stop();
    start({numbered_rows(0, 9)});
    // The message outlives its run, but no longer leads to a batch, so a window that handles it
    // late gets nothing and cannot mix old rows into the new fill.
    EXPECT_FALSE(session_.odbc_fetch_take(queued)) << "the old batch is gone";
    std::vector<FetchMessage> messages;
    std::vector<FetchBatch> batches;
    handle_to_end(&messages, &batches);
    EXPECT_NE(messages[0].run, queued.run);
    // The last batch's first row plus its size is the number of rows in the whole run.
    EXPECT_EQ(batches.back().first + batches.back().records.size(), 10u);
}

TEST_F(OdbcFetch, ARunWhoseWindowIsGoneEnds)
{
    start({numbered_rows(0, 999)});
    const FetchMessage opening = next_message();
    // The window goes away after the opening message was posted. That batch can still be taken,
    // and the event then wakes the run, which ends without another message.
    sink_.set_alive(false);
    ASSERT_TRUE(session_.odbc_fetch_take(opening));
    event_.set();
    // Nothing signals the run's end here, so it is polled for, up to 500 times 10 milliseconds,
    // about five seconds.
    for (int waited = 0; session_.odbc_fetch_running() && waited < 500; waited++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(session_.odbc_fetch_running());
    EXPECT_EQ(sink_.posted().size(), 1u);
}

TEST_F(OdbcFetch, ARunOnAClosedSessionEndsWithItsError)
{
    // This session was never opened, but it shares the fixture's sink and event. Its failure comes
    // with the very first message, in place of the empty opening batch.
    OdbcSession closed;
    closed.odbc_fetch_start(&sink_, &event_, {"SELECT 1, 'a', 'b', '0'"});
    const FetchMessage message = next_message();
    std::optional<FetchBatch> batch = closed.odbc_fetch_take(message);
    ASSERT_TRUE(batch);
    event_.set();
    EXPECT_TRUE(batch->failed);
    EXPECT_NE(batch->error.find("not connected"), std::string::npos);
    // TearDown stops only the fixture's session, so this one is stopped before it goes out of
    // scope.
    closed.odbc_fetch_stop();
}

} // namespace
} // namespace controls_test
