// The console of the process: whether a person can answer questions on standard input. A pipe
// or a file is no console, and neither is the NUL device, which also reports itself as a
// character device: only a console answers the console-mode query.
#include <windows.h>

#include "vnt/sm_os.h"

extern "C" int sm_stdin_is_terminal(void)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_CHAR)
        return 0;
    return GetConsoleMode(input, &mode) ? 1 : 0;
}
