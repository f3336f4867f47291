// The terminal's mouse driver (see term_mouse.h).
#include "platform/term/term_mouse.h"

#include <cstring>

#include "manager/mouse/mouse_support.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_io.h"
#include "vnt/sm_install.h"

namespace {

// Switches the terminal's mouse reports on and off and turns them into mouse events, all through
// the I/O hook. The driver function hands out a report's opening bytes as a key sequence; a later
// decode request reads the tail from the same input, parses it and fills in position, modifiers
// and buttons. Nothing else may read input in between, or the tail is lost. The button mask is
// kept between reports, as each names one button at most; start and reset clear it.
constexpr char kReportStart[] = "\x1b[<";
constexpr int kReportMax = 32;
constexpr int kReadWaitTenths = 2; // the rest of a report follows its start at once
constexpr int kButtonBits = 0x3, kShift = 0x4, kAlt = 0x8, kCtrl = 0x10, kMotion = 0x20, kWheel = 0x40;

int raw_buttons = 0;
bool running = false;

// Reads the rest of a report from the device: digits and ';' up to 'M' or 'm'.
bool read_report(char *text, int size)
{
    int length = 0;
    while (length < size - 1) {
        // The wait applies to each byte, not to the whole report, so a tail that breaks off cannot
        // block the caller.
        if (pi_io(PI_IO_WAIT, kReadWaitTenths, nullptr) <= 0)
            return false;
        int c = pi_io(PI_IO_READ, 0, nullptr);
        if (c <= 0 || c > 255)
            return false;
        text[length++] = static_cast<char>(c);
        if (c == 'M' || c == 'm') {
            text[length] = '\0';
            return true;
        }
        // The offending byte is already consumed and is not put back.
        if (!(c == ';' || (c >= '0' && c <= '9')))
            return false;
    }
    return false;
}

int decode(SmMouseDecode *event)
{
    char text[kReportMax];
    TermMouseReport report{};
    if (!event || !read_report(text, sizeof text) || !term_mouse_parse(text, &report))
        return -1; // a broken report changes nothing
    int button = report.code & kButtonBits;
    // Wheel codes skip the mask: 64 has low bits 0 and would otherwise count as a press of button
    // 1.
    if (!(report.code & kWheel)) {
        if (report.release)
            raw_buttons &= button == 3 ? 0 : ~(1 << button);
        else if (report.code & kMotion)
            raw_buttons = button == 3 ? 0 : raw_buttons | (1 << button);
        else if (button != 3)
            raw_buttons |= 1 << button;
    }
    event->buttons = raw_buttons;
    event->shift = (report.code & kShift) != 0;
    event->alt = (report.code & kAlt) != 0;
    event->ctrl = (report.code & kCtrl) != 0;
    // x takes the row and y the column, both from 0: "0;5;3M" gives x = 2 * row_units and y = 4 *
    // column_units.
    event->x = (report.row - 1) * event->row_units;
    event->y = (report.column - 1) * event->column_units;
    event->has_time = 0;
    return 0;
}

} // namespace

int term_mouse_parse(const char *text, TermMouseReport *report)
{
    int numbers[3] = {0, 0, 0};
    int index = 0;
    bool digit_seen = false;
    for (const char *p = text; *p; p++) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            // Tested before multiplying, so a number never exceeds 1000009 and cannot overflow.
            if (numbers[index] > 100000)
                return 0;
            numbers[index] = numbers[index] * 10 + (c - '0');
            digit_seen = true;
        } else if (c == ';') {
            // An empty number is refused, and so is a third ';', before index could pass the
            // array's end.
            if (!digit_seen || ++index > 2)
                return 0;
            digit_seen = false;
        } else if ((c == 'M' || c == 'm') && p[1] == '\0') {
            if (index != 2 || !digit_seen || numbers[1] < 1 || numbers[2] < 1)
                return 0;
            report->code = numbers[0];
            report->column = numbers[1];
            report->row = numbers[2];
            report->release = c == 'm';
            return 1;
        } else {
            return 0;
        }
    }
    return 0;
}

extern "C" int term_mouse_driver(int request, void *data)
{
    switch (request) {
    case MOUSE_REQ_START:
        if (!pi_io_installed())
            return -1;
        pi_io(PI_IO_TERMINAL, PI_TERM_MOUSE_ON, nullptr);
        raw_buttons = 0;
        running = true;
        return 0;
    case MOUSE_REQ_STOP:
    case MOUSE_REQ_DISABLE:
        if (running && pi_io_installed())
            pi_io(PI_IO_TERMINAL, PI_TERM_MOUSE_OFF, nullptr);
        // Disabling keeps running set, so that a later enable switches the reports on again; after
        // a stop, enable does nothing.
        if (request == MOUSE_REQ_STOP)
            running = false;
        return 0;
    case MOUSE_REQ_ENABLE:
        if (running && pi_io_installed())
            pi_io(PI_IO_TERMINAL, PI_TERM_MOUSE_ON, nullptr);
        return 0;
    case MOUSE_REQ_FLAGS:
        // The terminal draws its own pointer; events arrive as raw sequences.
        return MOUSE_DRIVER_DRAWS_POINTER | MOUSE_DRIVER_KEY_SEQUENCES;
    case MOUSE_REQ_KEYS:
        if (auto *sequence = static_cast<SmMouseKeySequence *>(data)) {
            std::memset(sequence->sequence, 0, sizeof sequence->sequence);
            std::memcpy(sequence->sequence, kReportStart, sizeof kReportStart - 1);
        }
        return 0;
    case MOUSE_REQ_READY:
    case MOUSE_REQ_READ:
        return -1; // the reports come through the key translation
    case MOUSE_REQ_DECODE:
        return decode(static_cast<SmMouseDecode *>(data));
    case MOUSE_REQ_RESET:
        raw_buttons = 0;
        return 0;
    default:
        return 0;
    }
}

extern "C" int term_mouse_install(void)
{
    FuncEntry entry{};
    entry.name = "xterm";
    entry.function = SM_FUNC(term_mouse_driver);
    int count = 1;
    sm_install(SM_LIST_MOUSE, &entry, &count);
    // The installer reports failure through count, which comes back negative.
    return count < 0 ? -1 : 0;
}
