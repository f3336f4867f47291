// Whole-file locks with LockFileEx on the handle behind a descriptor: shared for readers,
// exclusive for writers, over the whole 64-bit range (offset 0, length 2^64 - 1), never waiting.
// The locks belong to the handle, so two opens in one process exclude each other as two
// processes do. Windows cannot convert a held lock: a handle's own shared lock refuses its
// exclusive one, and a shared lock cannot be laid over its exclusive one. So a change first lets
// the old lock go; when the new one is refused, the old one is taken again at once, and only a
// writer that got in during that moment can leave the handle without its read lock.
#include <cerrno>

#include <io.h>
#include <windows.h>

#include "foundation/os/os_host.h"

namespace {

constexpr DWORD WHOLE_LOW = 0xFFFFFFFFu;
constexpr DWORD WHOLE_HIGH = 0xFFFFFFFFu;

// 0 done, 1 held by someone else, -1 another failure.
int take(HANDLE handle, int state)
{
    OVERLAPPED at = {};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (state == 2 ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handle, flags, 0, WHOLE_LOW, WHOLE_HIGH, &at))
        return 0;
    DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING || error == ERROR_SHARING_VIOLATION)
        return 1;
    errno = EIO;
    return -1;
}

int release(HANDLE handle)
{
    OVERLAPPED at = {};
    if (UnlockFileEx(handle, 0, WHOLE_LOW, WHOLE_HIGH, &at) || GetLastError() == ERROR_NOT_LOCKED)
        return 0;
    errno = EIO;
    return -1;
}

} // namespace

int os_range_lock(int descriptor, int held, int state)
{
    intptr_t raw = _get_osfhandle(descriptor);
    if (raw == -1) {
        errno = EBADF;
        return -1;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(raw);
    if (held != 0 && release(handle) != 0)
        return -1;
    if (state == 0)
        return 0;
    int result = take(handle, state);
    if (result != 0 && held != 0)
        take(handle, held); // keep what was held, as a host that converts in one call would
    if (result == 1)
        errno = EAGAIN; // what callers read as "held by someone else"
    return result;
}
