// Windows side of the stdio and descriptor services: opening with path expansion, flush keeping
// the position, commit to disk (FlushFileBuffers), change of length (_chsize_s), exclusive
// creation of lock files (CREATE_NEW), rename, remove, the current directory, and the atomic
// replacement of a file.
//
// Files are opened with CreateFileA and every sharing right (read, write and delete), then
// handed to the C runtime as a descriptor and a stream: other processes may then read, write,
// rename and delete a file the runtime holds open, as on POSIX hosts, and a file replaced by
// rename never waits for a reader to let go. Handles are not inherited by started programs.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "foundation/os/os_host.h"
#include "foundation/os/os_large_files.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// errno for the last Windows error, for callers that test ENOENT, EEXIST and EACCES.
int errno_from_last_error()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

// Opens a file shared in every way and answers a C runtime descriptor, or -1 (errno set).
int open_shared(const std::string &path, DWORD access, DWORD disposition, int crt_flags)
{
    HANDLE handle = CreateFileA(path.c_str(), access, SHARE_ALL, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_from_last_error();
        return -1;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), crt_flags);
    if (descriptor < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return descriptor;
}

} // namespace

std::string os_host_path(const char *path)
{
    std::string host(path ? path : "");
    for (char &c : host)
        if (c == '/')
            c = '\\';
    return host;
}

bool os_write_file_atomic(const char *path, const std::string &data)
{
    if (!path || !*path)
        return false;
    std::string target = os_host_path(path);
    std::string temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 100; attempt++) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp%lx-%u", GetCurrentProcessId(), attempt);
        temporary = target + suffix;
        handle = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < data.size()) {
        DWORD piece = static_cast<DWORD>(data.size() - done > 0x10000000 ? 0x10000000 : data.size() - done);
        DWORD written = 0;
        ok = WriteFile(handle, data.data() + done, piece, &written, nullptr) && written > 0;
        done += written;
    }
    ok = FlushFileBuffers(handle) && ok;
    ok = CloseHandle(handle) && ok;
    if (!ok || !MoveFileExA(temporary.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

extern "C" {

FILE *sm_fopen(const char *path, int mode_code)
{
    struct Mode {
        const char *stdio;
        DWORD access;
        DWORD disposition;
        int crt_flags;
    };
    static const Mode modes[] = {
        {"r", GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_TEXT},
        {"rb", GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY},
        {"w", GENERIC_WRITE, CREATE_ALWAYS, _O_TEXT},
        {"wb", GENERIC_WRITE, CREATE_ALWAYS, _O_BINARY},
        {"a", GENERIC_WRITE, OPEN_ALWAYS, _O_APPEND | _O_TEXT},
        {"ab", GENERIC_WRITE, OPEN_ALWAYS, _O_APPEND | _O_BINARY},
        {"r+b", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, _O_BINARY},
        {"w+b", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, _O_BINARY},
        {"a+b", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_APPEND | _O_BINARY},
    };
    if (mode_code < 0 || mode_code > 8)
        return nullptr;
    const char *expanded = sm_path_expand(path);
    if (!expanded)
        return nullptr;
    const Mode &mode = modes[mode_code];
    int descriptor = open_shared(os_host_path(expanded), mode.access, mode.disposition, mode.crt_flags);
    if (descriptor < 0)
        return nullptr;
    FILE *stream = _fdopen(descriptor, mode.stdio);
    if (!stream)
        _close(descriptor);
    return stream;
}

int sm_fclose(FILE *stream) { return stream ? std::fclose(stream) : -1; }
int sm_fseek(FILE *stream, long offset, int whence) { return std::fseek(stream, offset, whence); }
long sm_ftell(FILE *stream) { return std::ftell(stream); }

int sm_fflush_keep(FILE *stream)
{
    long position = std::ftell(stream);
    if (std::fflush(stream) != 0)
        return -1;
    if (position >= 0 && std::fseek(stream, position, SEEK_SET) != 0)
        return -1;
    return 0;
}

int sm_fcommit(FILE *stream)
{
    if (std::fflush(stream) != 0)
        return -1;
    return _commit(_fileno(stream)) == 0 ? 0 : -1;
}

// Positioned transfers through the descriptor's handle with an OVERLAPPED offset. They move
// the handle's own file pointer, which the stream does not rely on: it is repositioned before
// its next transfer.
long sm_fpread(FILE *stream, void *buffer, long n, long offset)
{
    if (!stream || n < 0 || offset < 0) {
        errno = EINVAL;
        return -1;
    }
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    long got = 0;
    while (got < n) {
        OVERLAPPED at{};
        const unsigned long long where = static_cast<unsigned long long>(offset) + static_cast<unsigned long long>(got);
        at.Offset = static_cast<DWORD>(where);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD part = 0;
        if (!ReadFile(handle, static_cast<char *>(buffer) + got, static_cast<DWORD>(n - got), &part, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            errno = EIO;
            return -1;
        }
        if (part == 0)
            break;
        got += static_cast<long>(part);
    }
    return got;
}

long sm_fsize(FILE *stream)
{
    if (!stream) {
        errno = EINVAL;
        return -1;
    }
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    LARGE_INTEGER size{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size)) {
        errno = EBADF;
        return -1;
    }
    return static_cast<long>(size.QuadPart);
}

long sm_fpwrite(FILE *stream, const void *buffer, long n, long offset)
{
    if (!stream || n < 0 || offset < 0) {
        errno = EINVAL;
        return -1;
    }
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    long put = 0;
    while (put < n) {
        OVERLAPPED at{};
        const unsigned long long where = static_cast<unsigned long long>(offset) + static_cast<unsigned long long>(put);
        at.Offset = static_cast<DWORD>(where);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD part = 0;
        if (!WriteFile(handle, static_cast<const char *>(buffer) + put, static_cast<DWORD>(n - put), &part, &at) || part == 0) {
            errno = EIO;
            return -1;
        }
        put += static_cast<long>(part);
    }
    return put;
}

int sm_fd_chsize(FILE *stream, long length)
{
    if (!stream || length < 0) {
        errno = EINVAL;
        return -1;
    }
    errno_t failed = _chsize_s(_fileno(stream), static_cast<__int64>(length));
    if (failed) {
        errno = failed;
        return -1;
    }
    return 0;
}

char *sm_getcwd_dup(void)
{
    char *block = static_cast<char *>(sm_fmalloc(257));
    if (block && !_getcwd(block, 257)) {
        sm_ffree(block);
        return nullptr;
    }
    return block;
}

char *sm_getcwd(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    return _getcwd(buffer, size);
}

int sm_sopen(const char *path)
{
    if (!path || !*path)
        return -1;
    // A file still being deleted by its last holder answers "access denied": the lock-file
    // layer waits on that as it waits on an existing file.
    return open_shared(os_host_path(path), GENERIC_WRITE, CREATE_NEW, _O_WRONLY | _O_BINARY);
}

int sm_close_fd(int descriptor) { return _close(descriptor); }

int sm_rename(const char *from, const char *to)
{
    if (!from || !to)
        return -1;
    return std::rename(os_host_path(from).c_str(), os_host_path(to).c_str()) == 0 ? 0 : -1;
}

int sm_file_remove(const char *name)
{
    if (!name || !*name)
        return -1;
    return std::remove(os_host_path(name).c_str()) == 0 ? 0 : -1;
}

int sm_file_exists(const char *name)
{
    FILE *stream = sm_fopen(name, SM_FM_RB);
    if (!stream)
        return 0;
    std::fclose(stream);
    return 1;
}

} // extern "C"

int os_fseek64(FILE *stream, long long offset, int whence) { return _fseeki64(stream, offset, whence); }
long long os_ftell64(FILE *stream) { return _ftelli64(stream); }
