// The recording mouse driver of the tests (see mouse_record.h).
#include "platform/term/mouse_record.h"

#include <deque>

#include "manager/mouse/mouse_support.h"
#include "vnt/sm_install.h"

namespace {

// Plays a mouse whose events a test scripts in advance. mouse_record_install registers
// record_driver, mouse_record_event queues events, and a ready or read request moves the oldest
// one into the current slot, from which decode requests are answered. One shared recorder holds
// the queue, that slot and the log of request names.
struct Event {
    int row, column, buttons;
    unsigned int time;
    int shift, ctrl;
};

struct Recorder {
    int flags = 0;
    std::deque<Event> events;
    Event current{0, 0, 0, 0, 0, 0};
    std::vector<std::string> requests;
};

Recorder recorder;

const char *request_name(int request)
{
    // The request number is the index, so 5 logs as "keys"; the limit of 17 must change with the
    // table.
    static const char *const names[] = {"start", "stop", "disable", "enable", "flags", "keys",
                                        "show", "hide", "confine", "show-after", "ready", "read",
                                        "decode", "soft-keys", "classify", "act", "line", "reset"};
    return request >= 0 && request <= 17 ? names[request] : "other";
}

int record_driver(int request, void *data)
{
    if (request != MOUSE_REQ_READY) // asked at every poll: not worth a line
        recorder.requests.push_back(request_name(request));
    switch (request) {
    case MOUSE_REQ_FLAGS:
        return recorder.flags;
    case MOUSE_REQ_KEYS:
        return 0;
    case MOUSE_REQ_READY: // an event ready is taken: the mouse support remembers its MOUS
    case MOUSE_REQ_READ:
        // With nothing queued the current event stays, so a decode still reports the last one
        // taken.
        if (recorder.events.empty())
            return -1;
        recorder.current = recorder.events.front();
        recorder.events.pop_front();
        return MOUS;
    case MOUSE_REQ_DECODE:
        if (auto *event = static_cast<SmMouseDecode *>(data)) {
            // x carries the row and y the column, scaled by the caller's units: row 3 with 8 units
            // gives 24.
            event->x = recorder.current.row * event->row_units;
            event->y = recorder.current.column * event->column_units;
            event->buttons = recorder.current.buttons;
            event->shift = recorder.current.shift;
            event->ctrl = recorder.current.ctrl;
            event->alt = 0;
            event->time = recorder.current.time;
            event->has_time = 1;
        }
        return 0;
    case MOUSE_REQ_RESET:
        return 0;
    default:
        return 0;
    }
}

void install_entry(SmFunc function)
{
    FuncEntry entry{};
    entry.name = "record";
    entry.function = function;
    int count = 1;
    sm_install(SM_LIST_MOUSE, &entry, &count);
}

} // namespace

void mouse_record_install(int flags)
{
    // State is reset and the flags set before the driver goes in, so its first request already
    // sees them.
    recorder = Recorder{};
    recorder.flags = flags;
    install_entry(SM_FUNC(record_driver));
}

void mouse_record_uninstall()
{
    // The driver is replaced first, so requests it gets until then are cleared as well.
    install_entry(nullptr);
    recorder = Recorder{};
}

void mouse_record_event(int row, int column, int buttons, unsigned int time, int shift, int ctrl)
{
    recorder.events.push_back(Event{row, column, buttons, time, shift, ctrl});
}

int mouse_record_pending() { return static_cast<int>(recorder.events.size()); }

std::vector<std::string> mouse_record_requests()
{
    std::vector<std::string> out;
    // The swap empties the log, so each call returns only the requests since the previous one.
    out.swap(recorder.requests);
    return out;
}
