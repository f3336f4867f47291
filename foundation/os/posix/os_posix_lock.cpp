// Whole-file locks through open-file-description locks (F_OFD_SETLK): they belong to the open
// file, not to the process, so two opens of one file in the same process exclude each other as
// two processes do, and closing some other descriptor of the file does not drop them. A length
// of 0 covers the file to any size.
#include <cerrno>

#include <fcntl.h>

#include "foundation/os/os_host.h"

int os_range_lock(int descriptor, int held, int state)
{
    (void)held; // F_OFD_SETLK converts a held lock in one call
    struct flock range = {};
    range.l_type = state == 0 ? F_UNLCK : state == 1 ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    while (fcntl(descriptor, F_OFD_SETLK, &range) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EACCES ? 1 : -1;
    }
    return 0;
}
