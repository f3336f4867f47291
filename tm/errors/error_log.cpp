// The error log: a text file of numbered reports, appended to as reports come and read back by
// entry number. Each record is "entry severity caller-length text-length user-length", then the
// three strings on lines of their own and an empty line. Numbering starts at 1 in every new log
// file, so that the entries of a file are always numbered from 1 in order and can be read back.
#include "tm/errors/tm_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "vnt/sm_messages.h"

namespace {

// Longest log path taken from a script.
constexpr std::size_t kPathMax = 1024;

struct LogState {
    std::string path;          // empty: no log
    bool keep = false;
    int suppress = 0;
    bool close_each = false;
    std::FILE *stream = nullptr;
    bool writing = false;
    int next = 1;              // number of the next entry
    int read_count = 0;        // entries read from the open reading stream
    int last_read = 0;         // entry whose strings the read-back buffers hold
    int last_severity = -1;
    std::size_t capacity[3] = {0, 0, 0}; // read-back buffer sizes (longest string + 1)
    std::string buffer[3];
};

LogState &state()
{
    static LogState s;
    return s;
}

void show_status(const char *what, int status)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %d", what, status);
    sm_qui_msg(text);
}

bool close_stream()
{
    LogState &s = state();
    if (!s.stream)
        return true;
    int result = std::fclose(s.stream);
    s.stream = nullptr;
    s.writing = false;
    s.read_count = 0;
    return result == 0;
}

// The kind of what a path names, a link itself rather than what it points to (the Windows C
// runtime has no links: stat tells the kind there).
int kind_of(const char *path, struct stat *info)
{
#ifdef _WIN32
    return stat(path, info);
#else
    return lstat(path, info);
#endif
}

// The log is ours to write only where no file is or a plain file is: a link, a folder or a
// device named by a script is refused rather than written through.
bool path_is_writable_place(const std::string &path)
{
    struct stat info;
    if (kind_of(path.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

std::FILE *open_for(const char *mode)
{
    LogState &s = state();
    if (!path_is_writable_place(s.path))
        return nullptr;
    return std::fopen(s.path.c_str(), mode);
}

int write_record(const char *caller, const char *text, const char *user, int severity)
{
    LogState &s = state();
    const char *parts[3] = {caller ? caller : "", text ? text : "", user ? user : ""};
    std::size_t lengths[3];
    for (int i = 0; i < 3; i++) {
        lengths[i] = std::strlen(parts[i]);
        if (lengths[i] + 1 > s.capacity[i]) {
            s.capacity[i] = lengths[i] + 1;
            s.buffer[i].reserve(s.capacity[i]);
            s.last_read = 0;
        }
    }
    if (s.stream && (!s.writing || s.close_each) && !close_stream())
        return 4;
    if (!s.stream) {
        s.stream = open_for("a");
        if (!s.stream)
            return 7;
        s.writing = true;
    }
    int written = std::fprintf(s.stream, "%d %d %zu %zu %zu\n%s\n%s\n%s\n\n", s.next, severity,
                               lengths[0], lengths[1], lengths[2], parts[0], parts[1], parts[2]);
    // Each report reaches the file before the caller goes on: a report is kept through a crash.
    if (written < 0 || std::fflush(s.stream) != 0) {
        close_stream();
        return 5;
    }
    s.next++;
    if (s.close_each && !close_stream())
        return 6;
    return 0;
}

// Reads one string of a record into buffer i; 0 or the status of the failure.
int read_string(int i, long length, int status_size)
{
    LogState &s = state();
    if (s.capacity[i] == 0 || static_cast<std::size_t>(length) >= s.capacity[i])
        return status_size;
    s.buffer[i].assign(static_cast<std::size_t>(length), '\0');
    if (length > 0 && std::fread(s.buffer[i].data(), 1, static_cast<std::size_t>(length), s.stream) !=
                          static_cast<std::size_t>(length))
        return status_size + 1;
    return 0;
}

int read_entry(int entry)
{
    LogState &s = state();
    if (entry <= 0 || entry >= s.next)
        return 2;
    if (s.stream && s.writing && !close_stream())
        return 3;
    if (s.stream && entry <= s.read_count) {
        std::rewind(s.stream);
        s.read_count = 0;
    }
    if (!s.stream) {
        s.stream = open_for("r");
        if (!s.stream)
            return 4;
        s.writing = false;
        s.read_count = 0;
    }
    s.last_read = 0;
    while (s.read_count < entry) {
        long number, severity, lengths[3];
        if (std::fscanf(s.stream, "%ld %ld %ld %ld %ld", &number, &severity, &lengths[0], &lengths[1],
                        &lengths[2]) != 5)
            return 5;
        if (number != s.read_count + 1)
            return 6;
        if (std::fgetc(s.stream) != '\n')
            return 7;
        for (int i = 0; i < 3; i++) {
            if (lengths[i] < 0)
                return 8 + 3 * i;
            if (int status = read_string(i, lengths[i], 8 + 3 * i))
                return status;
            // The line after the user text ends the record; the next numbers skip the blank.
            if (std::fgetc(s.stream) != '\n' && i < 2)
                return 10 + 3 * i;
        }
        s.last_severity = static_cast<int>(severity);
        s.read_count++;
    }
    s.last_read = entry;
    return 0;
}

// Positions the read-back buffers on an entry: true when they hold it.
bool position(int entry)
{
    LogState &s = state();
    if (s.path.empty())
        return false;
    if (entry == s.last_read && entry > 0)
        return true;
    if (int status = read_entry(entry)) {
        s.last_read = 0;
        show_status("sm_tm_error_position", status);
        return false;
    }
    return true;
}

} // namespace

void tm_log_write(const char *caller, const char *text, const char *user, int severity)
{
    LogState &s = state();
    if (s.path.empty() || (s.suppress && severity <= s.suppress))
        return;
    if (int status = write_record(caller, text, user, severity))
        show_status("sm_tm_error", status);
}

void tm_errorlog_reset()
{
    LogState &s = state();
    close_stream();
    s = LogState();
}

extern "C" {

int sm_tm_errorlog(int operation, int value, const char *path)
{
    LogState &s = state();
    switch (operation) {
    case TM_ERR_KEEP: s.keep = value != 0; return 0;
    case TM_ERR_SUPPRESS: s.suppress = value; return 0;
    case TM_ERR_FILE: {
        s.close_each = value != 0;
        if (!close_stream())
            return -1;
        s.path.clear();
        s.next = 1;
        s.last_read = 0;
        if (path && *path) {
            if (std::strlen(path) >= kPathMax)
                return -1;
            s.path = path;
        }
        return 0;
    }
    case TM_ERR_NEW_COMMAND: {
        if (s.keep || s.path.empty())
            return 0;
        bool closed = close_stream();
        struct stat info;
        bool removed = kind_of(s.path.c_str(), &info) != 0 ? errno == ENOENT
                                                         : S_ISREG(info.st_mode) && std::remove(s.path.c_str()) == 0;
        s.next = 1;
        s.last_read = 0;
        return closed && removed ? 0 : -1;
    }
    default: return -1;
    }
}

int sm_tm_error_next(void) { return state().next; }

int sm_tm_error_severity(int entry)
{
    return position(entry) ? state().last_severity : -1;
}

const char *sm_tm_error_caller(int entry) { return position(entry) ? state().buffer[0].c_str() : nullptr; }
const char *sm_tm_error_text(int entry) { return position(entry) ? state().buffer[1].c_str() : nullptr; }
const char *sm_tm_error_user_use(int entry) { return position(entry) ? state().buffer[2].c_str() : nullptr; }

} // extern "C"
