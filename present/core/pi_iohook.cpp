// The I/O hook: the screen manager's device requests when the presentation layer is the
// display. The key reader waits here, and nowhere else: before every wait the synchronisation
// pass brings the window system up to date, then the driver's event pump runs, whose window
// procedures fill the input queue. Internal packets (the paste bracket, menu help) are acted on
// as they reach the head of the queue; argument packets are decoded as they are handed out.
//
// A blocking pump that answers that nothing can arrive any more ends the input: the read
// answers PI_IO_INPUT_ENDED (the key reader makes that ABORT), so a run without input never
// hangs. A timed wait runs on the driver's application timer; a driver that refuses the timer
// turns the wait into a poll.
#include "present/core/pi_control.h"

#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "present/sync/pi_sync.h"
#include "vnt/sm_keys.h"

namespace {

enum class Waited { Nothing, Word, Ended };

// A timed wait found that nothing can come any more: the read that follows (which then only
// polls) reports the end.
bool end_waiting = false;

Waited wait_for_word(long tenths)
{
    if (pi_inq_eat_internal())
        return Waited::Word;
    PiTimerWord timer{};
    bool timed = tenths > 0;
    if (timed && pi_driver_call(PI_OP_TIMER, tenths, &timer) != 0) {
        timed = false;
        tenths = 0; // no timer: a poll
    }
    const bool blocking = tenths != 0;
    Waited result = Waited::Nothing;
    for (;;) {
        if (pi_inq_eat_internal()) {
            result = Waited::Word;
            break;
        }
        pi_sync();
        const int handled = pi_driver_call(PI_OP_EVENTS, 0, nullptr);
        if (PiSyncSteps &steps = pi_sync_steps(); steps.busy_until_input)
            steps.busy_until_input();
        if (blocking && handled <= 0 && pi_inq_count() == 0 &&
            pi_driver_call(PI_OP_EVENTS, 1, nullptr) == PI_EVENTS_INPUT_ENDED && pi_inq_count() == 0) {
            // Nothing can come any more, timed wait or not: the read that follows reports the
            // end. A timed wait that only ended would be repeated for ever by a timer's owner.
            result = Waited::Ended;
            break;
        }
        if (tenths == 0)
            break;
        if (timed && pi_driver_call(PI_OP_TIMER_PENDING, 0, &timer) == 0) {
            result = pi_inq_eat_internal() ? Waited::Word : Waited::Nothing;
            break;
        }
    }
    if (timed)
        pi_driver_call(PI_OP_TIMER, 0, &timer);
    return result;
}

// The next key or packet, waited for; PI_IO_INPUT_ENDED when none can come, and
// PI_IO_ZERO_BYTE for a queued 0 (a virtual-key sequence begins so).
int get_key(bool raw)
{
    if (end_waiting) {
        end_waiting = false;
        if (pi_inq_count() == 0)
            return PI_IO_INPUT_ENDED;
    }
    for (;;) {
        const Waited waited = wait_for_word(-1);
        if (waited == Waited::Ended)
            return PI_IO_INPUT_ENDED;
        if (waited == Waited::Nothing)
            return 0;
        int word = pi_inq_get();
        if (word == PI_PKT_PASTE_NEWLINE && (pi_key_change_state.flags & PI_KEYCHG_PASTE) && !raw)
            word = NL;
        if (pi_packet_decode(word) == 0)
            return word == 0 ? PI_IO_ZERO_BYTE : word;
        // A packet whose words are missing is dropped; the wait starts again.
    }
}

void delay(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const long tenths = (milliseconds + 50) / 100 > 0 ? (milliseconds + 50) / 100 : 1;
    PiTimerWord timer{};
    if (pi_driver_call(PI_OP_TIMER, tenths, &timer) != 0)
        return; // no timer: no delay
    // Input that arrives meanwhile stays queued.
    while (pi_driver_call(PI_OP_TIMER_PENDING, 0, &timer) != 0)
        if (pi_driver_call(PI_OP_EVENTS, 1, nullptr) == PI_EVENTS_INPUT_ENDED)
            break;
    pi_driver_call(PI_OP_TIMER, 0, &timer);
}

int device(int code, long argument, void *data)
{
    PiDevicePair pair{argument, data};
    pi_driver_call(PI_OP_DEVICE, code, &pair);
    return 0;
}

} // namespace

int pi_get_key(int raw) { return get_key(raw == 1); }

int pi_wait_key(long tenths)
{
    // An ended input answers that a key waits: the read that follows reports the end.
    const Waited waited = wait_for_word(tenths);
    end_waiting = waited == Waited::Ended && tenths > 0;
    return waited != Waited::Nothing ? 1 : 0;
}

void pi_delay(int milliseconds) { delay(milliseconds); }

extern "C" int pi_io_hook(int code, long argument, void *data)
{
    switch (code) {
    case PI_IO_INIT:
    case PI_IO_END:
    case PI_IO_PUTC:
    case PI_IO_FLUSH:
    case PI_IO_STARTUP:
        return device(code, argument, data);
    case PI_IO_READ:
    case PI_IO_READ_INPUT:
        // Always waits for the next key, whatever the argument: the key reader reads after a
        // wait said a key is there, so a key is queued then and the read takes it at once.
        return get_key(code == PI_IO_READ_INPUT);
    case PI_IO_WAIT:
        return pi_wait_key(data ? *static_cast<const int *>(data) : argument);
    case PI_IO_TERMINAL:
        if (argument == PI_VCAP_BELL)
            pi_driver_call(PI_OP_BELL, 0, nullptr);
        else
            pi_driver_call(PI_OP_VIDEO, argument, data);
        return 0;
    case PI_IO_RESET_INPUT:
        pi_inq_reset();
        return 0;
    case PI_IO_COMMAND:
        pi_sync();
        return pi_driver_call(PI_OP_SPAWN, argument, data);
    case PI_IO_SLEEP:
        if (data)
            delay(*static_cast<const int *>(data));
        return 0;
    default:
        return 0;
    }
}
