// The recording driver under the I/O hook: scripted input arrives through the event pump, an
// empty script ends the input instead of hanging, waits and sleeps run on the virtual clock,
// and the geometry model answers the window system's questions.
#include "tests/present/present_support.h"

#include "present/core/pi_control.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_timer.h"

namespace {

using PiRecord = PresentTest;

TEST_F(PiRecord, ScriptedKeysArriveAndAnEmptyScriptEndsTheInput)
{
    start_recording();
    pi_record_script_key(XMIT);
    pi_record_script([] { pi_put_pkt_4137("orders", PI_ORIGIN_OWN); });
    EXPECT_EQ(pi_io_hook(PI_IO_READ, -1, nullptr), XMIT);
    EXPECT_EQ(pi_io_hook(PI_IO_READ, -1, nullptr), PI_PKT_CONTROL_STRING);
    // The packet's words were decoded as it was handed out.
    const intptr_t *args = pi_packet_args(PI_PKT_CONTROL_STRING);
    ASSERT_NE(args, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(args[3]), "orders");
    EXPECT_EQ(pi_inq_count(), 0);
    // A read waits whatever its argument: with nothing to come it reports the end.
    EXPECT_EQ(pi_io_hook(PI_IO_READ, 0, nullptr), PI_IO_INPUT_ENDED);
    EXPECT_EQ(pi_io_hook(PI_IO_READ, -1, nullptr), PI_IO_INPUT_ENDED);
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, -1, nullptr), 1); // the read that follows sees the end
    // One pump per key; a read or wait that finds nothing pumps, then blocks.
    EXPECT_EQ(lines_of("PI_OP_EVENTS").size(), 8u);
}

TEST_F(PiRecord, WaitsAndSleepsRunOnTheVirtualClock)
{
    start_recording();
    EXPECT_EQ(sm_timer_now(), 0u); // the clock is the runtime's tick source
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 0, nullptr), 0);
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 5, nullptr), 0);
    EXPECT_EQ(pi_record_clock(), 500u);
    int milliseconds = 250;
    EXPECT_EQ(pi_io_hook(PI_IO_SLEEP, 0, &milliseconds), 0);
    EXPECT_EQ(pi_record_clock(), 800u); // whole tenths
    EXPECT_EQ(sm_timer_now(), 800u);

    // A key scripted after a while ends the wait early.
    pi_record_script_wait(200);
    pi_record_script_key(EXIT);
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 10, nullptr), 1);
    EXPECT_EQ(pi_record_clock(), 1000u);
    EXPECT_EQ(pi_io_hook(PI_IO_READ, 0, nullptr), EXIT);
    EXPECT_EQ(lines_of("PI_OP_TIMER").size(), 6u); // started and stopped three times
}

TEST_F(PiRecord, TheTimerRefusesNegativeTimesAndASecondTimer)
{
    start_recording();
    PiTimerWord timer{};
    EXPECT_EQ(pi_record_driver(PI_OP_TIMER, -1, &timer), PI_ERR_MISSING);
    EXPECT_EQ(pi_record_driver(PI_OP_TIMER, 3, &timer), 0);
    EXPECT_EQ(pi_record_driver(PI_OP_TIMER, 3, &timer), PI_ERR_TIMER);
    EXPECT_NE(pi_record_driver(PI_OP_TIMER_PENDING, 0, &timer), 0);
    pi_record_advance(300);
    EXPECT_EQ(pi_record_driver(PI_OP_TIMER_PENDING, 0, &timer), 0);
    EXPECT_EQ(pi_record_driver(PI_OP_TIMER, 0, &timer), 0);
}

TEST_F(PiRecord, TheGeometryModelAnswersSizesAndPositions)
{
    start_recording();
    int form, field;
    pi_record_set_extent(&form, 40, 10);
    pi_record_set_extent(&field, 12, 3);
    pi_record_set_position(&field, 2, 4);
    struct Case {
        int operation;
        void *object;
        int x, y;
    } cases[] = {
        {PI_OP_FORM_CLIENT_SIZE, &form, 320, 160}, {PI_OP_FORM_WINDOW_SIZE, &form, 322, 162},
        {PI_OP_FIELD_SIZE, &field, 96, 48},        {PI_OP_FIELD_POSITION, &field, 16, 64},
        {PI_OP_LABEL_SIZE, nullptr, 8, 16},        {PI_OP_FORM_CHAR_SIZE, &form, 8, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(pi_record_op_name(c.operation));
        PiPairRecord pair{c.object, -1, -1};
        EXPECT_EQ(pi_record_driver(c.operation, 0, &pair), 0);
        EXPECT_EQ(pair.x, c.x);
        EXPECT_EQ(pair.y, c.y);
    }
    PiDisplaySize display{};
    pi_record_driver(PI_OP_DISPLAY_SIZE, 1, &display);
    EXPECT_EQ(display.width, 1024);
    EXPECT_EQ(display.height, 768);
    EXPECT_EQ(pi_record_driver(PI_OP_GRAPH_BORDER, 0, nullptr), 1);
    PiUnitRequest unit{nullptr, nullptr, nullptr, 2.5f, PI_UNIT_CELLS, 0};
    EXPECT_EQ(pi_record_driver(PI_OP_UNITS_TO_PIXELS, 1, &unit), 0);
    EXPECT_EQ(unit.pixels, 40);
    unit = PiUnitRequest{nullptr, nullptr, nullptr, 1, PI_UNIT_INCHES, 0};
    EXPECT_EQ(pi_record_driver(PI_OP_UNITS_TO_PIXELS, 0, &unit), 0);
    EXPECT_EQ(unit.pixels, 96);
    unit.unit = PI_UNIT_MILLIMETRES;
    EXPECT_EQ(pi_record_driver(PI_OP_UNITS_TO_PIXELS, 0, &unit), 0);
    EXPECT_EQ(unit.pixels, 4);
    EXPECT_EQ(pi_control_hook(PI_CTL_SYSTEM_ID, 0, nullptr), PI_SYSTEM_RECORDING);

    // A refusal stands in for the model's answer.
    pi_record_override(PI_OP_FORM_CLIENT_SIZE, PI_ERR_MISSING);
    PiPairRecord pair{&form, -1, -1};
    EXPECT_EQ(pi_record_driver(PI_OP_FORM_CLIENT_SIZE, 0, &pair), PI_ERR_MISSING);
    EXPECT_EQ(pair.x, -1);
}

TEST_F(PiRecord, DeviceAndVideoRequestsReachTheDriver)
{
    start_recording();
    pi_io_hook(PI_IO_PUTC, 'A', nullptr);
    pi_io_hook(PI_IO_TERMINAL, PI_VCAP_BELL, nullptr);
    pi_io_hook(PI_IO_TERMINAL, PI_TERM_ENTER, nullptr);
    char command[] = "date";
    EXPECT_EQ(pi_io_hook(PI_IO_COMMAND, PI_CMD_SHELL, command), -1); // nothing is run
    const std::vector<std::string> expected = {
        "PI_OP_DEVICE 2 value=65", "PI_OP_BELL 0", "PI_OP_VIDEO 100",
        "PI_OP_TOOLBAR_IDLE 0", // the synchronisation before the command runs
        "PI_OP_SPAWN 2 text=\"date\"",
    };
    EXPECT_EQ(pi_record_log(), expected);
}

TEST_F(PiRecord, NotificationsReachWhateverEntryIsInstalled)
{
    start_recording();
    int window;
    EXPECT_EQ(pi_record_notify(PI_NOTE_FORM_WINDOW, 77, &window), 0);
    EXPECT_EQ(lines_of("PI_NOTE_FORM_WINDOW"), std::vector<std::string>{"PI_NOTE_FORM_WINDOW 77"});
}

} // namespace
