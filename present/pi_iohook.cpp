// The I/O hook: the screen manager's device requests when the presentation layer is the
// display. Keys come from the input queue; when it is empty the driver's event pump runs, whose
// window procedures fill it. A blocking pump that answers that nothing can arrive any more ends
// the input, so a run without input never hangs.
#include "present/pi_control.h"

#include "present/pi_globals.h"
#include "present/pi_inq.h"

namespace {

int device(int code, long argument, void *data)
{
    PiDevicePair pair{argument, data};
    pi_driver_call(PI_OP_DEVICE, code, &pair);
    return 0;
}

// Pumps until a word waits. False when the input has ended.
bool pump_until_input()
{
    while (pi_inq_count() == 0)
        if (pi_driver_call(PI_OP_EVENTS, 1, nullptr) <= 0)
            return pi_inq_count() > 0;
    return true;
}

// Pumps until a word waits or the driver's timer of `tenths` runs out. False when the input
// has ended.
bool pump_for(long tenths)
{
    PiTimerWord timer{};
    if (pi_driver_call(PI_OP_TIMER, tenths, &timer) != 0)
        return pump_until_input(); // no timer: the wait lasts until input comes
    bool ended = false;
    while (pi_inq_count() == 0 && pi_driver_call(PI_OP_TIMER_PENDING, 0, &timer) != 0)
        if (pi_driver_call(PI_OP_EVENTS, 1, nullptr) <= 0) {
            ended = true;
            break;
        }
    pi_driver_call(PI_OP_TIMER, 0, &timer);
    return !ended;
}

} // namespace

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
        if (pi_inq_count() == 0) {
            if (argument == 0)
                pi_driver_call(PI_OP_EVENTS, 0, nullptr);
            else if (!pump_until_input())
                return PI_IO_INPUT_ENDED;
        }
        return pi_inq_get();
    case PI_IO_WAIT:
        if (pi_inq_count() > 0)
            return 1;
        if (argument == 0) {
            pi_driver_call(PI_OP_EVENTS, 0, nullptr);
            return pi_inq_count() > 0 ? 1 : 0;
        }
        // An ended input answers that a key waits: the read that follows reports the end.
        if (!(argument < 0 ? pump_until_input() : pump_for(argument)))
            return 1;
        return pi_inq_count() > 0 ? 1 : 0;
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
        pi_control_hook(PI_CTL_SYNC, 0, nullptr);
        return pi_driver_call(PI_OP_SPAWN, argument, data);
    case PI_IO_SLEEP:
        if (data) {
            const int milliseconds = *static_cast<int *>(data);
            if (milliseconds > 0) {
                PiTimerWord timer{};
                if (pi_driver_call(PI_OP_TIMER, (milliseconds + 99) / 100, &timer) == 0) {
                    while (pi_driver_call(PI_OP_TIMER_PENDING, 0, &timer) != 0)
                        if (pi_driver_call(PI_OP_EVENTS, 1, nullptr) <= 0)
                            break;
                    pi_driver_call(PI_OP_TIMER, 0, &timer);
                }
            }
        }
        return 0;
    default:
        return 0;
    }
}
