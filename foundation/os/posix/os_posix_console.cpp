// The console of the process: whether a person can answer questions on standard input.
#include <unistd.h>

#include "vnt/sm_os.h"

extern "C" int sm_stdin_is_terminal(void) { return isatty(STDIN_FILENO) ? 1 : 0; }
