// Waiting for input on the recording driver's virtual clock: every wait synchronises first,
// then pumps; a timed wait runs on the driver's timer, a refused timer makes it a poll, and a
// script that has run out ends a blocking read, which the key reader turns into ABORT.
#include "tests/present/present_support.h"

#include "manager/term/sm_keys.h"
#include "present/core/pi_control.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "present/sync/pi_sync.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_keys.h"

namespace {

// How often exactly this line was logged.
size_t logged(const std::string &line)
{
    const std::vector<std::string> &log = pi_record_log();
    return static_cast<size_t>(std::count(log.begin(), log.end(), line));
}

class PiWait : public PresentTest {
protected:
    void SetUp() override
    {
        PresentTest::SetUp();
        saved_steps = pi_sync_steps();
        start_recording();
    }
    void TearDown() override
    {
        pi_sync_steps() = saved_steps;
        PresentTest::TearDown();
    }
    PiSyncSteps saved_steps{};
};

TEST_F(PiWait, APollOfAnEmptyQueueSynchronisesOncePumpsOnceAndAnswersNothing)
{
    struct Case {
        const char *name;
        long argument;
        int *data;
    };
    int zero = 0;
    // The busy cursor of start-up lasts until the first wait; then it is gone.
    pi_io_hook(PI_IO_WAIT, 0, nullptr);
    const Case cases[] = {
        {"time-out in the argument", 0, nullptr},
        {"time-out in the data word", 5, &zero},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pi_record_clear_log();
        EXPECT_EQ(pi_io_hook(PI_IO_WAIT, c.argument, c.data), 0);
        const std::vector<std::string> expected = {"PI_OP_TOOLBAR_IDLE 0", "PI_OP_EVENTS 0"};
        EXPECT_EQ(pi_record_log(), expected);
        EXPECT_EQ(pi_record_clock(), 0u);
    }
}

TEST_F(PiWait, ATimedWaitStartsAndStopsTheTimerAndEndsWhenItExpires)
{
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 3, nullptr), 0);
    EXPECT_EQ(pi_record_clock(), 300u);
    const std::vector<std::string> timer = lines_of("PI_OP_TIMER");
    ASSERT_EQ(timer.size(), 2u);
    EXPECT_EQ(timer.front(), "PI_OP_TIMER 3");
    EXPECT_EQ(timer.back(), "PI_OP_TIMER 0");
    EXPECT_EQ(logged("PI_OP_EVENTS 1"), 1u);

    // A key arriving meanwhile ends the wait at once, with the timer stopped.
    pi_record_clear_log();
    pi_record_script_key(XMIT);
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 20, nullptr), 1);
    EXPECT_EQ(pi_record_clock(), 300u);
    EXPECT_EQ(lines_of("PI_OP_TIMER").back(), "PI_OP_TIMER 0");
    EXPECT_EQ(pi_io_hook(PI_IO_READ, 0, nullptr), XMIT);
}

TEST_F(PiWait, ARefusedTimerMakesTheWaitAPoll)
{
    pi_record_override(PI_OP_TIMER, PI_ERR_TIMER);
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 50, nullptr), 0);
    EXPECT_EQ(pi_record_clock(), 0u);
    EXPECT_EQ(logged("PI_OP_EVENTS 0"), 1u);
    EXPECT_EQ(logged("PI_OP_EVENTS 1"), 0u);
    EXPECT_EQ(lines_of("PI_OP_TIMER").size(), 1u); // refused: nothing to stop

    // A sleep without a timer does not sleep either.
    int milliseconds = 400;
    EXPECT_EQ(pi_io_hook(PI_IO_SLEEP, 0, &milliseconds), 0);
    EXPECT_EQ(pi_record_clock(), 0u);
}

TEST_F(PiWait, InternalPacketsAtTheHeadAreActedOnAndAreNoInput)
{
    pi_put_pkt_4128();
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 0, nullptr), 0);
    EXPECT_EQ(pi_inq_count(), 0);
    EXPECT_NE(pi_key_change_state.flags & PI_KEYCHG_PASTE, 0u);
    pi_put_pkt_4129();
    pi_inq_put('x');
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 0, nullptr), 1);
    EXPECT_EQ(pi_key_change_state.flags, 0u);
    EXPECT_EQ(pi_io_hook(PI_IO_READ, 0, nullptr), 'x');
}

TEST_F(PiWait, APasteLineBreakIsNewlineUnlessReadRaw)
{
    struct Case {
        int code;
        int expected;
    } cases[] = {{PI_IO_READ, NL}, {PI_IO_READ_INPUT, PI_PKT_PASTE_NEWLINE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        pi_put_pkt_4128();
        pi_put_pkt_4133();
        EXPECT_EQ(pi_io_hook(c.code, -1, nullptr), c.expected);
        pi_inq_reset();
        EXPECT_EQ(pi_key_change_state.flags, 0u); // resetting the input ends the paste
    }
    // Outside a paste the packet stays itself.
    pi_put_pkt_4133();
    EXPECT_EQ(pi_io_hook(PI_IO_READ, -1, nullptr), PI_PKT_PASTE_NEWLINE);
}

TEST_F(PiWait, AnIncompletePacketIsDroppedAndTheReadGoesOn)
{
    pi_inq_put(PI_PKT_SELECT_WINDOW); // its window id missing
    pi_record_script_key(XMIT);
    EXPECT_EQ(pi_io_hook(PI_IO_READ, -1, nullptr), XMIT);
    EXPECT_EQ(pi_packet_args(PI_PKT_SELECT_WINDOW), nullptr);
}

TEST_F(PiWait, AnEmptyScriptEndsABlockingReadAsAbortThroughTheKeyReader)
{
    sm_keys_forget();
    pi_record_script_key('q');
    EXPECT_EQ(sm_getkey(), 'q');
    EXPECT_EQ(sm_getkey(), ABORT);
    sm_keys_forget();
}

TEST_F(PiWait, ABusyCursorForTheNextInputGoesOffAtEachPump)
{
    static int calls;
    calls = 0;
    pi_sync_steps().busy_until_input = [] { calls++; };
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 0, nullptr), 0);
    EXPECT_EQ(calls, 1);
}

} // namespace
