// The progress window of a device writing to a file or a printer: the library's screen
// "rwviewst" with the driver, the destination and the page being written. It stays off the
// window stack while the report runs and comes back on top every poll_frequency items, when the
// user's pending keys may act on it; closing it (Esc) cancels the report. A device that cannot
// show the window (no report library) writes on without one.
#include "report/device/rw_device.h"

#include <cstdlib>
#include <string>

#include "foundation/messages/msg_state.h"
#include "manager/windows/window_stack.h"
#include "report/device/rw_device_status.h"
#include "report/props/rw_props.h"
#include "report/services/rw_services.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_field.h"
#include "vnt/sm_prop.h"

namespace {

constexpr const char *kProgressScreen = "rwviewst";
constexpr int kProgressOpenFlags = RW_OPEN_MARK_PLACEMENT | RW_OPEN_NO_TM_EVENTS | RW_OPEN_KEEP_DIALOG | RW_OPEN_VISIBLE;
constexpr int kInteractionTenths = 5;

int say_nothing(const char *, int) { return 0; }

// The window is opened without a word when it cannot be: the report is written all the same.
int open_quietly()
{
    const int suppressed = msg_set_suppressed(1);
    SmErrPrintHook printer = sm_err_print_hook(say_nothing);
    const int status = rw_report_screen_open(kProgressScreen, kProgressOpenFlags);
    sm_err_print_hook(printer);
    msg_set_suppressed(suppressed);
    return status;
}

bool open_window(RwDevice *device, const char *driver_name)
{
    if (open_quietly() != 0)
        return false;
    sm_n_putfield("driver", driver_name ? driver_name : "");
    const char *output = device->output && *device->output ? device->output : device->spool;
    sm_n_putfield("output", output ? output : "");
    device->progress = rw_report_pop();
    return device->progress != nullptr;
}

void show_page(const RwDevice *device)
{
    const char *shown = sm_n_fptr("page");
    const long page = shown ? std::strtol(shown, nullptr, 10) : 0;
    if (page < device->pages + 1)
        sm_n_putfield("page", std::to_string(device->pages + 1).c_str());
    if (device->title && *device->title)
        sm_prop_set_str(PR_CURSCREEN, PR_TITLE, device->title);
}

} // namespace

int rw_device_progress(RwHandle handle, const char *driver_name)
{
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return 1;
    if (device->no_cancel)
        return 0;
    if (!device->progress && !open_window(device, driver_name)) {
        // Nothing to show it in: the report is written without the window (and without asking
        // again for every item).
        device->no_cancel = 1;
        return 0;
    }
    if (device->countdown-- > 0)
        return 0;
    device->countdown = rw_poll_frequency();
    rw_report_push(device->progress);
    show_page(device);
    const int windows = sm_wcount();
    rw_interaction_loop(kInteractionTenths);
    if (sm_wcount() < windows) {
        // The user closed the window: the run unwinds.
        rw_error(RW_STATUS_CANCEL);
        device->progress = nullptr;
        return 1;
    }
    if (sm_top_window == device->progress) {
        device->progress = rw_report_pop();
    } else {
        // A window the user opened stands over it: it stays, and the report no longer polls.
        device->progress = nullptr;
        device->no_cancel = 1;
    }
    return 0;
}
