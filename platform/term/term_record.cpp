// The recording I/O hook (see term_record.h).
#include "platform/term/term_record.h"

#include <deque>

#include "platform/term/term_output.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/sm_timer.h"

namespace {

// Keeps scripted input as a queue of bytes stamped with arrival times, and runs a millisecond
// clock that waits, sleeps and reads without a time limit push forward. A byte has arrived once
// its stamp is not later than the clock. The hook function answers the requests, logs those a test
// wants to see as text and hands characters and terminal requests to a TermOutput, whose bytes
// gather in the same recorder. Installing and removing the hook both replace that one recorder, so
// a script is given after installing.
struct Arrival {
    long at; // milliseconds
    unsigned char byte;
};

struct Recorder {
    std::deque<Arrival> input;
    long clock = 0;      // milliseconds
    long last_input = 0; // arrival time of the input scripted last
    TermOutput output;
    std::string sent;
    std::vector<std::string> events;
    PiWindowSize size{0, 0}; // 0 rows: the size is not known
};

Recorder recorder;

unsigned int tick() { return static_cast<unsigned int>(recorder.clock); }

bool available_now() { return !recorder.input.empty() && recorder.input.front().at <= recorder.clock; }

int read_byte(long argument)
{
    // With an argument of -1 even a byte still to come is taken, and the clock jumps to its
    // arrival: at clock 200 a byte stamped 500 is returned and leaves the clock at 500. Other
    // arguments take only what has arrived.
    if (available_now() || (argument == -1 && !recorder.input.empty())) {
        Arrival next = recorder.input.front();
        recorder.input.pop_front();
        if (next.at > recorder.clock)
            recorder.clock = next.at;
        return next.byte;
    }
    return argument == -1 ? PI_IO_INPUT_ENDED : 0;
}

int wait_for_input(long tenths)
{
    recorder.events.push_back("wait " + std::to_string(tenths));
    if (available_now())
        return 1;
    // A negative time means no limit. With an empty script nothing could end the wait, so it
    // returns 0 at once.
    if (tenths < 0) {
        if (recorder.input.empty())
            return 0;
        recorder.clock = recorder.input.front().at;
        return 1;
    }
    // At clock 1000 a wait of 3 ends at 1300. A byte stamped 1300 still counts; one stamped 1400
    // does not, and the clock stops at 1300.
    long until = recorder.clock + tenths * 100;
    if (!recorder.input.empty() && recorder.input.front().at <= until) {
        recorder.clock = recorder.input.front().at;
        return 1;
    }
    recorder.clock = until;
    return 0;
}

std::string describe(long request, const void *data)
{
    std::string text = request >= PI_TERM_OP_BASE ? "op " : "cap ";
    text += std::to_string(request);
    if (request == PI_TERM_SET_ATTR && data) {
        for (int value : static_cast<const PiTermAttr *>(data)->slot)
            text += " " + std::to_string(value);
    } else if (request == PI_VCAP_MOVE && data) {
        auto *to = static_cast<const PiTermMove *>(data);
        text += " " + std::to_string(to->row) + "," + std::to_string(to->column);
    }
    return text;
}

int record_io(int code, long argument, void *data)
{
    switch (code) {
    case PI_IO_INIT:
        recorder.events.push_back("start");
        return 0;
    case PI_IO_END:
        recorder.events.push_back("stop");
        return 0;
    case PI_IO_PUTC:
        recorder.output.put_char(static_cast<int>(argument));
        return 0;
    case PI_IO_FLUSH:
        recorder.sent += recorder.output.take();
        return 0;
    case PI_IO_READ:
    case PI_IO_READ_INPUT:
        return read_byte(argument);
    case PI_IO_WAIT:
        return wait_for_input(argument);
    case PI_IO_TERMINAL:
        recorder.events.push_back(describe(argument, data));
        recorder.output.terminal(static_cast<int>(argument), data);
        return 0;
    case PI_IO_RESET_INPUT:
        recorder.events.push_back("reset");
        // Only bytes already arrived are dropped; input scripted for later survives the reset.
        while (available_now())
            recorder.input.pop_front();
        return 0;
    case PI_IO_COMMAND:
        recorder.events.push_back(std::string((argument & PI_CMD_SHELL) ? "shell " : "command ") +
                                  (data ? static_cast<const char *>(data) : ""));
        return 0;
    case PI_IO_WINDOW_SIZE:
        if (recorder.size.rows <= 0 || !data)
            return 0;
        *static_cast<PiWindowSize *>(data) = recorder.size;
        return 1;
    case PI_IO_SLEEP: {
        int milliseconds = data ? *static_cast<int *>(data) : 0;
        recorder.events.push_back("sleep " + std::to_string(milliseconds));
        recorder.clock += milliseconds > 0 ? milliseconds : 0;
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

void term_record_install(bool utf8)
{
    recorder = Recorder{};
    recorder.output.set_utf8(utf8);
    pi_set_io_hook(record_io);
    sm_timer_tick_source(tick);
}

void term_record_uninstall()
{
    pi_set_io_hook(nullptr);
    sm_timer_tick_source(nullptr);
    recorder = Recorder{};
}

void term_record_input(const std::string &bytes, int after)
{
    // While earlier input is unread the delay counts from its arrival, otherwise from the clock.
    // From clock 0, "a" after 2 and then "b" after 3 arrive at 200 and 500.
    long base = recorder.input.empty() ? recorder.clock : recorder.last_input;
    long at = base + static_cast<long>(after) * 100;
    for (char c : bytes)
        recorder.input.push_back(Arrival{at, static_cast<unsigned char>(c)});
    recorder.last_input = at;
}

void term_record_window_size(int rows, int columns) { recorder.size = PiWindowSize{rows, columns}; }

int term_record_clock() { return static_cast<int>(recorder.clock / 100); }

std::string term_record_output()
{
    // Takes in bytes not yet flushed as well, so a test need not flush first.
    recorder.sent += recorder.output.take();
    std::string out;
    out.swap(recorder.sent);
    return out;
}

std::vector<std::string> term_record_events()
{
    std::vector<std::string> out;
    out.swap(recorder.events);
    return out;
}
