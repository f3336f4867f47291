// POSIX side of the stdio and descriptor services: opening with path expansion, flush keeping
// the position, commit to disk (fsync), change of length (ftruncate), exclusive creation of lock
// files (O_EXCL), rename, remove, the current directory, and the atomic replacement of a file.
// Every descriptor is opened close-on-exec so that programs started by the runtime do not
// inherit data files or lock files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/os/os_charset.h"
#include "foundation/os/os_host.h"
#include "foundation/os/os_large_files.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

// Turns runtime paths into host paths and carries file work to POSIX calls, on stdio streams or on
// bare descriptors. The functions here that take a path pass it through os_host_path, which
// converts the character set and then turns backslashes into slashes, so "data\x.dat" becomes
// "data/x.dat"; sm_getcwd converts the other way. Positioned reads and writes, the size query and
// the length change act on the descriptor beneath a stream and bypass its buffer, so bytes still
// buffered there must be flushed first to be seen. Failures come back as false, null or -1.
std::string os_host_path(const char *path)
{
    // The host's names are in the locale's character set, the runtime's in Windows-1252.
    std::string host = os_text_to_system(path);
    for (char &c : host)
        if (c == '\\')
            c = '/';
    return host;
}

bool os_write_file_atomic(const char *path, const std::string &data)
{
    if (!path || !*path)
        return false;
    std::string target = os_host_path(path);
    // The temporary file sits beside the target because rename cannot cross file systems.
    std::string pattern = target + ".tmpXXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file as 0600, so the target's permission bits are copied, or those a
    // newly created file would get are worked out: with a umask of 022, 0666 becomes 0644.
    struct stat old_state;
    mode_t mode;
    if (stat(target.c_str(), &old_state) == 0) {
        mode = old_state.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, hence the second call that puts it back.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0 && errno != EINTR)
            ok = false;
        else if (n > 0)
            done += static_cast<size_t>(n);
    }
    // Syncing before the rename keeps the target name from pointing at data that never reached the
    // disk. The call stands left of "&& ok" so that it, like close, runs even after a failed
    // write.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(pattern.c_str(), target.c_str()) != 0) {
        unlink(pattern.c_str());
        return false;
    }
    return true;
}

extern "C" {

FILE *sm_fopen(const char *path, int mode_code)
{
    // "e": close-on-exec. POSIX opens are shared between processes by default.
    static const char *const modes[] = {"re", "rbe", "we", "wbe", "ae", "abe", "r+be", "w+be", "a+be"};
    if (mode_code < 0 || mode_code > 8)
        return nullptr;
    const char *expanded = sm_path_expand(path);
    if (!expanded)
        return nullptr;
    return std::fopen(os_host_path(expanded).c_str(), modes[mode_code]);
}

int sm_fclose(FILE *stream) { return stream ? std::fclose(stream) : -1; }
int sm_fseek(FILE *stream, long offset, int whence) { return std::fseek(stream, offset, whence); }
long sm_ftell(FILE *stream) { return std::ftell(stream); }

int sm_fflush_keep(FILE *stream)
{
    // A stream that cannot seek, such as a pipe, gives -1 here; the flush still counts and the
    // seek back is skipped.
    long position = std::ftell(stream);
    if (std::fflush(stream) != 0)
        return -1;
    if (position >= 0 && std::fseek(stream, position, SEEK_SET) != 0)
        return -1;
    return 0;
}

int sm_fcommit(FILE *stream)
{
    // fsync sees only what the kernel holds, so the stdio buffer has to be emptied first.
    if (std::fflush(stream) != 0)
        return -1;
#if defined(__linux__)
    // The data and what is needed to read it back (the length); not the access times.
    return fdatasync(fileno(stream)) == 0 ? 0 : -1;
#else
    return fsync(fileno(stream)) == 0 ? 0 : -1;
#endif
}

// Reads until n bytes have arrived or the file ends, leaving the descriptor's own offset alone. A
// short count means end of file: asking for 100 bytes at offset 50 of a 120-byte file returns 70.
long sm_fpread(FILE *stream, void *buffer, long n, long offset)
{
    if (!stream || n < 0 || offset < 0) {
        errno = EINVAL;
        return -1;
    }
    const int fd = fileno(stream);
    long got = 0;
    while (got < n) {
        ssize_t part = pread(fd, static_cast<char *>(buffer) + got, static_cast<size_t>(n - got), static_cast<off_t>(offset + got));
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return -1;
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
    struct stat status;
    if (fstat(fileno(stream), &status) != 0)
        return -1;
    return static_cast<long>(status.st_size);
}

long sm_fpwrite(FILE *stream, const void *buffer, long n, long offset)
{
    if (!stream || n < 0 || offset < 0) {
        errno = EINVAL;
        return -1;
    }
    const int fd = fileno(stream);
    long put = 0;
    while (put < n) {
        ssize_t part = pwrite(fd, static_cast<const char *>(buffer) + put, static_cast<size_t>(n - put), static_cast<off_t>(offset + put));
        if (part < 0 && errno == EINTR)
            continue;
        // A zero-byte write sets no errno, so EIO is supplied; retrying could loop forever. Parts
        // written before a failure stay in the file.
        if (part <= 0) {
            if (part == 0)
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
    return ftruncate(fileno(stream), static_cast<off_t>(length)) == 0 ? 0 : -1;
}

char *sm_getcwd_dup(void)
{
    // Room for 256 characters and the terminator; the caller owns the block.
    char *block = static_cast<char *>(sm_fmalloc(257));
    if (block && !sm_getcwd(block, 257)) {
        sm_ffree(block);
        return nullptr;
    }
    return block;
}

char *sm_getcwd(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    char host[4096];
    if (!getcwd(host, sizeof host))
        return nullptr;
    const std::string name = os_text_from_system(host);
    // Measured after conversion, whose length may differ from the host's; a name that does not fit
    // is refused, not cut.
    if (name.size() >= static_cast<size_t>(size)) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

int sm_sopen(const char *path)
{
    if (!path || !*path)
        return -1;
    // An existing file makes this fail with EEXIST, which is what makes it usable as a lock.
    return open(os_host_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int sm_close_fd(int descriptor) { return close(descriptor); }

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
    // Existence is tested by opening, so a file this process may not read counts as absent.
    FILE *stream = sm_fopen(name, SM_FM_RB);
    if (!stream)
        return 0;
    std::fclose(stream);
    return 1;
}

} // extern "C"

static_assert(sizeof(off_t) == 8, "stream positions past 2 GB need a 64-bit off_t");
int os_fseek64(FILE *stream, long long offset, int whence) { return fseeko(stream, static_cast<off_t>(offset), whence); }
long long os_ftell64(FILE *stream) { return static_cast<long long>(ftello(stream)); }
