// File locks between processes (module smflock). A handle is made with its data stream, changes
// state only through sm_flock_op and releases its lock when closed.
//
// Byte-range mechanism: whole-file locks on the data file's own open file description (see
// os_range_lock). Changing between read and write converts the lock in one call where the host
// can (POSIX), so a refused upgrade keeps the read lock it had and no other writer can slip in
// between; on Win32 the read lock is let go and taken again.
//
// Lock-file mechanism: whoever creates the "qlk" file exclusively may change the reader count
// ("rlk", 4 bytes, most significant first, absent when 0) or hold the write lock; the lock file
// stays for as long as the write lock is held and is deleted at once otherwise. A crash while
// holding it leaves the file behind; nothing removes it, and later write locks run out of time
// (answer 1) until someone deletes it.
#include "vnt/sm_flock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/os/os_host.h"
#include "foundation/messages/errout.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

constexpr int RANGE_TRIES = 80;      // 20 seconds in steps of 250 ms
constexpr int RANGE_STEP_MS = 250;
constexpr int LOCKFILE_BUDGET = 20;  // seconds, in steps of one second
constexpr int LOCKFILE_STEP_MS = 1000;

SmFlockWait wait_hook = sm_sleep_os;

[[noreturn]] void assertion_failed(const char *text, int line)
{
    char message[200];
    std::snprintf(message, sizeof message, "Assertion failed: %s, file smflock, line %d", text, line);
    sm_err_print(message, 1);
    std::abort();
}

#define FL_CHECK(fl) \
    ((fl) != nullptr && (fl)->magic == FL_MAGIC ? (void)0 : assertion_failed("fl != NULL && FL->magic == FL_MAGIC", __LINE__))
#define FL_CHECK_OP(op) \
    (FLO_NONE <= (op) && (op) <= FLO_WRITE ? (void)0 : assertion_failed("FLO_NONE <= op && op <= FLO_WRITE", __LINE__))

void close_count_stream(FL *fl)
{
    if (fl->count_stream) {
        std::fclose(fl->count_stream);
        fl->count_stream = nullptr;
    }
}

void release_lock_file(FL *fl)
{
    if (fl->lock_fd >= 0) {
        sm_close_fd(fl->lock_fd);
        sm_file_remove(fl->lock_name);
        fl->lock_fd = -1;
    }
}

std::string count_file_name(const FL *fl)
{
    char *name = fname_make(fl->lock_name, nullptr, "rlk", FN_ADD_EXT);
    std::string result = name ? name : "";
    sm_ffree(name);
    return result;
}

int range_op(FL *fl, int state)
{
    int fd = fileno(fl->stream);
    if (state == FLO_NONE)
        return os_range_lock(fd, fl->state, 0) == 0 ? 0 : -1;
    for (int attempt = 1;; attempt++) {
        int result = os_range_lock(fd, fl->state, state);
        if (result == 0)
            return 0;
        if (result < 0 || attempt == RANGE_TRIES)
            return -1;
        wait_hook(RANGE_STEP_MS);
    }
}

// Creates the lock file; 0 done, 1 the budget ran out, -1 another failure.
int acquire_lock_file(FL *fl, int transition, int *budget)
{
    for (;;) {
        int fd = sm_sopen(fl->lock_name);
        if (fd >= 0) {
            fl->lock_fd = fd;
            return 0;
        }
        if (errno != EEXIST && !(transition == 3 && errno == EACCES))
            return -1;
        if (*budget <= 0)
            return 1;
        wait_hook(LOCKFILE_STEP_MS);
        --*budget;
    }
}

int lock_file_op(FL *fl, int state)
{
    const int transition = fl->state * 3 + state;
    const bool takes_lock_file = transition == 1 || transition == 2 || transition == 3 || transition == 5;
    int budget = LOCKFILE_BUDGET;
    for (;;) {
        if (takes_lock_file) {
            int acquired = acquire_lock_file(fl, transition, &budget);
            if (acquired != 0) {
                close_count_stream(fl);
                return acquired;
            }
        }
        int count = 1;
        if (takes_lock_file && sm_flock_count(fl, 0, &count) != 0) {
            release_lock_file(fl);
            close_count_stream(fl);
            return -1;
        }
        if (transition == 1)
            count++;
        else if (transition == 3 || transition == 5)
            count--;
        if ((transition == 2 || transition == 5) && count != 0) {
            // Other readers hold the file: let them go on and look again a second later.
            release_lock_file(fl);
            close_count_stream(fl);
            if (budget <= 0)
                return 1;
            wait_hook(LOCKFILE_STEP_MS);
            --budget;
            continue;
        }
        if (transition == 1 || transition == 3 || transition == 5 || transition == 7) {
            if (sm_flock_count(fl, 1, &count) != 0) {
                if (transition != 7)
                    release_lock_file(fl);
                close_count_stream(fl);
                return -1;
            }
        }
        if (transition == 1 || transition == 3 || transition == 6 || transition == 7)
            release_lock_file(fl);
        close_count_stream(fl);
        return 0;
    }
}

} // namespace

extern "C" SmFlockWait sm_flock_set_wait(SmFlockWait wait)
{
    SmFlockWait previous = wait_hook;
    wait_hook = wait ? wait : sm_sleep_os;
    return previous;
}

extern "C" FL *sm_flock_open(FILE **stream_out, const char *path, int mode_code, int use_lock_files)
{
    if (stream_out)
        *stream_out = nullptr;
    const char *expanded = sm_path_expand(path);
    if (!stream_out || !expanded)
        return nullptr;
    auto *fl = static_cast<FL *>(sm_zalloc(sizeof(FL)));
    if (!fl)
        return nullptr;
    fl->lock_fd = -1;
    if (use_lock_files) {
        fl->lock_name = fname_make(expanded, nullptr, "qlk", FN_ADD_EXT);
        if (!fl->lock_name) {
            sm_ffree(fl);
            return nullptr;
        }
    }
    fl->stream = sm_fopen(expanded, mode_code);
    if (!fl->stream) {
        sm_ffree(fl->lock_name);
        sm_ffree(fl);
        return nullptr;
    }
    fl->magic = FL_MAGIC;
    fl->state = FLO_NONE;
    *stream_out = fl->stream;
    return fl;
}

extern "C" int sm_flock_op(FL *fl, int state)
{
    FL_CHECK(fl);
    FL_CHECK_OP(state);
    if (state == fl->state)
        return 0;
    int result = fl->lock_name ? lock_file_op(fl, state) : range_op(fl, state);
    if (result == 0)
        fl->state = state;
    return result;
}

extern "C" int sm_flock_state(FL *fl)
{
    FL_CHECK(fl);
    return fl->state;
}

extern "C" int sm_flock_close(FL *fl)
{
    FL_CHECK(fl);
    int result = sm_flock_op(fl, FLO_NONE) == 0 ? 0 : -1;
    if (std::fclose(fl->stream) != 0)
        result = -1;
    release_lock_file(fl);
    close_count_stream(fl);
    fl->magic = 0;
    sm_ffree(fl->lock_name);
    sm_ffree(fl);
    return result;
}

extern "C" int sm_flock_count(FL *fl, int write, int *count)
{
    FL_CHECK(fl);
    if (!fl->lock_name || !count)
        return -1;
    const std::string name = count_file_name(fl);
    if (!fl->count_stream) {
        fl->count_stream = sm_fopen(name.c_str(), SM_FM_RPB);
        if (!fl->count_stream) {
            if (errno != ENOENT)
                return -1;
            if (!write) {
                *count = 0; // no file: no readers
                return 0;
            }
            if (*count == 0)
                return 0;
            fl->count_stream = sm_fopen(name.c_str(), SM_FM_WPB);
            if (!fl->count_stream)
                return -1;
        }
    }
    if (std::fseek(fl->count_stream, 0, SEEK_SET) != 0)
        return -1;
    unsigned char bytes[4];
    if (!write) {
        size_t got = std::fread(bytes, 1, 4, fl->count_stream);
        if (got == 0 && std::feof(fl->count_stream)) {
            *count = 0; // created but never written: a creator that died before writing
            return 0;
        }
        if (got != 4)
            return -1;
        *count = static_cast<int>((static_cast<unsigned>(bytes[0]) << 24) | (bytes[1] << 16) |
                                  (bytes[2] << 8) | bytes[3]);
        return 0;
    }
    const unsigned value = static_cast<unsigned>(*count);
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
    if (std::fwrite(bytes, 1, 4, fl->count_stream) != 4 || std::fflush(fl->count_stream) != 0)
        return -1;
    if (*count == 0) {
        close_count_stream(fl);
        sm_file_remove(name.c_str());
    }
    return 0;
}
