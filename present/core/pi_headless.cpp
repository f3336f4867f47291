// The headless presentation driver (see pi_headless.h). Nothing is drawn: every display request
// succeeds without effect. Keys are the bytes of standard input, taken as they come; when the
// input ends (end of file, a closed pipe) the key reader is told so and the run ends, so a
// headless run never waits for ever on an input that cannot come. Operating-system commands are
// refused, since no one could see or answer them; sleeping still sleeps, so timing stays as the
// caller asked.
#include "present/core/pi_headless.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "foundation/hooks/pi_hooks.h"
#include "present/input/pi_keys.h"
#include "vnt/pi_io.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kInput = 0;
bool input_ended = false;

int headless_control(int request, long argument, void *)
{
    if (request == PI_CTL_KEY_FILTER)
        return static_cast<int>(argument); // the driver may translate a key: it keeps it as it is
    if (request == PI_CTL_LOAD_KEY_TABLES)
        pi_mark_keys_set_up(1);
    return 0;
}

// Whether a byte (or the end of the input) is there within `tenths` (-1 for ever).
int input_ready(long tenths)
{
    if (input_ended)
        return 1; // the read will tell
#ifdef _WIN32
    (void)tenths;
    return 1; // the read waits for the byte
#else
    struct pollfd watched {kInput, POLLIN, 0};
    int result = poll(&watched, 1, tenths < 0 ? -1 : static_cast<int>(tenths) * 100);
    return result > 0 ? 1 : 0;
#endif
}

// The next byte of the input; 0 when none is there yet (a read that need not wait),
// PI_IO_INPUT_ENDED once the input has ended.
int read_byte(long argument)
{
    if (input_ended)
        return PI_IO_INPUT_ENDED;
    if (argument != -1 && !input_ready(0))
        return 0;
    for (;;) {
        unsigned char byte = 0;
#ifdef _WIN32
        int got = _read(kInput, &byte, 1);
#else
        ssize_t got = read(kInput, &byte, 1);
#endif
        if (got == 1 && byte == 0)
            continue; // a NUL stands for no key
        if (got == 1)
            return byte;
        if (got < 0 && errno == EINTR)
            continue;
        input_ended = true;
        return PI_IO_INPUT_ENDED;
    }
}

int headless_io(int code, long argument, void *data)
{
    switch (code) {
    case PI_IO_READ:
    case PI_IO_READ_INPUT:
        return read_byte(argument);
    case PI_IO_WAIT:
        return input_ready(argument);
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
    input_ended = false;
    pi_set_control_hook(headless_control);
    pi_set_io_hook(headless_io);
}
