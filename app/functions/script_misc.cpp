// Script functions on processes and small utilities: splitting a TIFF document, waiting,
// starting a program, the remainder of a division and the placeholder.
//
// kvn_CreateProcess takes a command line written for Windows: it is split by the rules a
// Windows program splits its own command line by, and the program is started directly, without
// a shell, so nothing in the line can add commands. Programs started without waiting are
// reaped by the next start.
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "app/functions/app_functions.h"
#include "app/tiff/tiff_split.h"
#include "foundation/os/os_host.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

extern "C" {

int splitTif(const char *file, const char *prefix) { return split_tiff_pages(file, prefix); }

int kvn_sleep(int milliseconds)
{
    sm_sleep_os(milliseconds);
    return 0;
}

int kvn_CreateProcess(const char *command_line, const char *mode)
{
    const bool wait = !(mode && std::strcmp(mode, "NOWAIT") == 0);
    std::vector<std::string> arguments = os_split_windows_command(command_line);
    errno = 0;
    // Waiting, the answer is the program's exit status; -1 with errno set only when it could
    // not be started.
    if (os_spawn(arguments, wait) == -1 && (errno != 0 || arguments.empty())) {
        sm_femsg(0, "vimo_CreateProcess failed. Please call support.");
        return -1;
    }
    return 0;
}

// A divisor of 0 (and the one quotient that overflows) answers 0 instead of stopping the
// program.
int modulus(int a, int b)
{
    if (b == 0 || (a == INT_MIN && b == -1))
        return 0;
    return a % b;
}

int pdummy(int) { return 0; }

} // extern "C"
