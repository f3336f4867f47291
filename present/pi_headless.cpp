// The headless presentation driver (see pi_headless.h). Nothing is drawn and nothing is read:
// every display request succeeds without effect. Operating-system commands are refused, since
// no one could see or answer them; sleeping still sleeps, so timing stays as the caller asked.
#include "present/pi_headless.h"

#include "foundation/hooks/pi_hooks.h"
#include "present/pi_keys.h"
#include "vnt/sm_os.h"

namespace {

int headless_control(int request, long, void *)
{
    if (request == PI_CTL_LOAD_KEY_TABLES)
        pi_mark_keys_set_up(1);
    return 0;
}

int headless_io(int code, long, void *data)
{
    switch (code) {
    case PI_IO_COMMAND:
        return -1;
    case PI_IO_SLEEP:
        if (data)
            sm_sleep_os(*static_cast<int *>(data));
        return 0;
    default:
        return 0;
    }
}

} // namespace

extern "C" void pi_headless_install(void)
{
    pi_set_control_hook(headless_control);
    pi_set_io_hook(headless_io);
}
