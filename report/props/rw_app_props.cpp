// The report writer's application and screen properties. poll_frequency and merge_is_broken
// are process-wide values of the writer; view_full_page asks the viewer's page drawing, and
// setting it runs the viewer's zoom command, both only where a window system draws the viewer;
// old_miravel_compatible is a bit of the report screen's flag word.
#include "report/props/rw_props.h"

#include "foundation/hooks/pi_hooks.h"
#include "manager/control/qel_mode.h"
#include "screen/objects/open_screens.h"
#include "vnt/rw_hooks.h"

namespace {

constexpr int kDefaultPollFrequency = 10;
constexpr std::uint32_t kOldMiravelBit = 0x800000;
constexpr unsigned kViewIsFullPage = 6;

int poll_frequency = kDefaultPollFrequency;
int merge_is_broken = 0;

bool gui_viewer() { return pi_control_installed() && rw_view_gui_hook; }

int answer(PropRequest *request, int value, int type)
{
    request->type = type;
    request->ival = value;
    return 0;
}

} // namespace

int rw_poll_frequency() { return poll_frequency; }

int rw_merge_is_broken() { return merge_is_broken; }

int rw_screen_old_miravel_compatible(SmScreen *screen)
{
    if (!screen)
        screen = sm_cur_screen;
    return screen && (screen->flags & kOldMiravelBit) ? 1 : 0;
}

void rw_app_props_reset()
{
    poll_frequency = kDefaultPollFrequency;
    merge_is_broken = 0;
}

int rw_prop_get_view_full_page(PropRequest *request)
{
    const int full = gui_viewer() ? rw_view_gui_hook(kViewIsFullPage, 0, nullptr) : 0;
    return answer(request, full ? 1 : 0, PR_TYPE_FLAG);
}

int rw_prop_set_view_full_page(PropRequest *request)
{
    if (gui_viewer())
        qm_exec_ctrl(request->ival ? "^sm_rw_view_menu view_zoomfull" : "^sm_rw_view_menu view_actsize");
    return 0;
}

int rw_prop_get_poll_frequency(PropRequest *request) { return answer(request, poll_frequency, PR_TYPE_INT); }

int rw_prop_set_poll_frequency(PropRequest *request)
{
    poll_frequency = request->ival;
    return 0;
}

int rw_prop_get_merge_is_broken(PropRequest *request) { return answer(request, merge_is_broken, PR_TYPE_FLAG); }

int rw_prop_set_merge_is_broken(PropRequest *request)
{
    merge_is_broken = request->ival ? 1 : 0;
    return 0;
}

int rw_prop_get_old_miravel_compatible(PropRequest *request)
{
    return answer(request, rw_screen_old_miravel_compatible(static_cast<SmScreen *>(request->object)), PR_TYPE_FLAG);
}

int rw_prop_set_old_miravel_compatible(PropRequest *request)
{
    auto *screen = static_cast<SmScreen *>(request->object);
    if (!screen)
        screen = sm_cur_screen;
    if (!screen)
        return PR_E_OBJECT;
    if (request->ival)
        screen->flags |= kOldMiravelBit;
    else
        screen->flags &= ~kOldMiravelBit;
    return 0;
}
