// Slots of the presentation control and I/O hooks.
#include "foundation/hooks/pi_hooks.h"

namespace {
// Both slots start null as static storage, so requests get the caller's absent value until a hook
// is set.
PiControlHook control_hook;
PiIoHook io_hook;
} // namespace

// Passing null removes the hook; the returned previous one lets a caller restore it later.
extern "C" PiControlHook pi_set_control_hook(PiControlHook hook)
{
    PiControlHook previous = control_hook;
    control_hook = hook;
    return previous;
}

extern "C" PiIoHook pi_set_io_hook(PiIoHook hook)
{
    PiIoHook previous = io_hook;
    io_hook = hook;
    return previous;
}

extern "C" PiControlHook pi_get_control_hook(void) { return control_hook; }
extern "C" PiIoHook pi_get_io_hook(void) { return io_hook; }

bool pi_control_installed() { return control_hook != nullptr; }

// A hook may itself return the value given as absent; pi_control_installed tells the two cases
// apart.
int pi_control(int request, long argument, void *data, int absent)
{
    return control_hook ? control_hook(request, argument, data) : absent;
}

bool pi_io_installed() { return io_hook != nullptr; }

int pi_io(int code, long argument, void *data, int absent)
{
    return io_hook ? io_hook(code, argument, data) : absent;
}
