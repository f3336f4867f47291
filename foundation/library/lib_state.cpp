// The error block, locking and the descriptions of an open library (module kwlib).
//
// Locking protocol: every operation takes the library file's read or write lock, lets the
// format re-validate its directory (refresh) and drops the lock before it answers; LibOperation
// (lib_internal.h) frames each public operation that way. Once the file holds no lock at all,
// another process may change it, so the directory-valid flag is cleared and the next refresh
// checks the file again. Locks nest per file; a write lock asked
// for while this process already holds the write lock is taken as a nested read lock, which
// keeps the write state, because write locks of the file layer do not nest.
//
// A wait for the lock that runs out is recoverable (error 100): the file layer's byte-range
// locks report it as a failure with the contention errno, which would otherwise count as an
// input/output error and block the library until it is closed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/library/lib_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlib"

namespace {

constexpr int SCRATCH = 256;

int detail_message(int code)
{
    switch (code) {
    case KLIB_ERR_NONE:
        return 0;
    case KLIB_ERR_FILE:
        return SM_LIB_LERR_FILE;
    case KLIB_ERR_NOTLIB:
        return SM_LIB_LERR_NOTLIB;
    case KLIB_ERR_VERSION:
        return SM_LIB_LERR_BADVERS;
    case KLIB_ERR_FORMAT:
        return SM_LIB_LERR_FORMAT;
    case KLIB_ERR_MEMORY:
        return SM_MALLOC;
    case KLIB_ERR_LOCK:
        return SM_LIB_LERR_LOCK;
    case KLIB_ERR_RESERVED:
        return SM_LIB_LERR_RESERVED;
    case KLIB_ERR_READONLY:
        return SM_LIB_LERR_READONLY;
    case KLIB_ERR_NOENTRY:
        return SM_LIB_LERR_NOENTRY;
    case KLIB_ERR_BUSY:
        return SM_LIB_LERR_BUSY;
    case KLIB_ERR_OLDVERSION:
        return SM_LIB_LERR_ROVERS;
    case KLIB_ERR_BADCM:
        return SM_LIB_LERR_BADCM;
    case KLIB_ERR_NEW:
        return SM_LIB_LERR_NEW;
    case KLIB_ERR_CANCEL:
        return SM_LIB_LERR_CANCEL;
    default:
        return SM_LIB_LERR_DEFAULT;
    }
}

// The byte-range wait of the file layer ran out: it answers -1 with the errno of the refused
// lock request.
bool is_lock_contention(int error) { return error == EAGAIN || error == EACCES || error == EWOULDBLOCK; }

char *fill(char *buffer, const std::string &text, KLIB *library)
{
    if (buffer) {
        std::snprintf(buffer, SCRATCH, "%s", text.c_str());
        return buffer;
    }
    char *copy = sm_strndup(text.c_str(), SCRATCH);
    if (!copy && library)
        LIB_FAIL(library, KLIB_ERR_MEMORY);
    return copy;
}

// The file's name as its object reports it: the stored name, else a disk file's path.
std::string file_name_of(KFILE *file)
{
    char name[KW_NAME_MAX + 1];
    if (kw_name(file, 2, name) && *name)
        return name;
    if (kw_class(file) == KW_CLASS_DISK && kw_name(file, 0, name) && std::strcmp(name, "*STDIO-FILE*") != 0)
        return name;
    return "(LIBNAME)";
}

// Takes (1, 2) or releases (3) a lock on the file, without regard to a pending batch.
int lock_file(KLIB *library, const char *location, int line, int operation)
{
    if ((operation == KLIB_LOCK_READ || operation == KLIB_LOCK_WRITE) && lib_in_error(library))
        return -1;
    KFILE *file = library->file;
    if (!file)
        return -1;
    if (operation == KLIB_LOCK_WRITE && !(kw_mode(file) & KF_WRITE)) {
        if (library->error.code == 0)
            lib_record(library, KLIB_ERR_READONLY, 0, location, line);
        return -1;
    }
    const int had_error = library->error.code;
    int result;
    if (operation == KLIB_LOCK_RELEASE) {
        result = kw_lock(file, LOCK_POP);
        if (result == 0 && kw_lock(file, LOCK_QUERY) == 0)
            library->flags &= ~KLIB_DIR_VALID;
    } else if (operation == KLIB_LOCK_WRITE && kw_lock(file, LOCK_QUERY) == LOCK_WRITE) {
        result = kw_lock(file, LOCK_READ); // nested inside the write lock already held
    } else {
        // A read lock turned into the write lock may have been let go for a moment (Windows
        // cannot convert a held lock), long enough for another process to commit: the
        // directory read under the read lock is checked against the file again.
        const bool upgrade = operation == KLIB_LOCK_WRITE && kw_lock(file, LOCK_QUERY) == LOCK_READ;
        result = kw_lock(file, operation == KLIB_LOCK_WRITE ? LOCK_WRITE : LOCK_READ);
        if (upgrade)
            library->flags &= ~KLIB_DIR_VALID;
    }
    if (result == 0 || had_error)
        return result;
    if (result == 1) {
        lib_record(library, KLIB_ERR_LOCK, 0, location, line);
        return 1;
    }
    if (operation != KLIB_LOCK_RELEASE && is_lock_contention(kw_error(file))) {
        kw_clear_error(file); // the file itself is sound: only the wait ran out
        lib_record(library, KLIB_ERR_LOCK, 0, location, line);
        return 1;
    }
    lib_record_file(library, location, line);
    return -1;
}

} // namespace

bool lib_valid(const KLIB *library) { return library && library->magic == KLIB_MAGIC; }

bool lib_in_error(const KLIB *library) { return library->error.code != 0; }

void lib_record(KLIB *library, int code, int detail, const char *location, int line)
{
    const int current = library->error.code;
    const bool replace = current == 0 || (code < KLIB_ERR_RECOVERABLE && current >= KLIB_ERR_RECOVERABLE);
    if (replace && code != 0) {
        library->error.code = code;
        library->error.detail = detail;
        library->error.location = location;
        library->error.line = line;
    }
    kw_lib_err_break();
}

void lib_record_file(KLIB *library, const char *location, int line)
{
    int detail = library->file ? kw_error(library->file) : 0;
    lib_record(library, KLIB_ERR_FILE, detail ? detail : KW_EIO, location, line);
}

int lib_lock(KLIB *library, int operation, bool *taken, const char *location, int line)
{
    *taken = false;
    if (lib_in_error(library))
        return -1;
    if (library->batch) {
        // The batch holds the lock; a write is still refused on a file that cannot be written.
        if (operation == KLIB_LOCK_WRITE && library->file && !(kw_mode(library->file) & KF_WRITE)) {
            lib_record(library, KLIB_ERR_READONLY, 0, location, line);
            return -1;
        }
        return 0;
    }
    int result = lock_file(library, location, line, operation);
    *taken = result == 0;
    return result;
}

void lib_unlock(KLIB *library, bool taken, const char *location, int line)
{
    if (taken && library->file)
        lock_file(library, location, line, KLIB_LOCK_RELEASE);
}

int lib_refresh(KLIB *library)
{
    if (lib_in_error(library) || !library->file)
        return -1;
    return library->ops->refresh(library);
}

LibOperation::LibOperation(KLIB *library, int lock, Start start, const char *location, int line)
    : library_(library), location_(location), line_(line)
{
    if (!lib_valid(library) || lib_in_error(library))
        return;
    if (lib_lock(library, lock, &taken_, location, line) != 0)
        return;
    ok_ = start == LOCK_ONLY || lib_refresh(library) == 0;
}

void LibOperation::unlock()
{
    lib_unlock(library_, taken_, location_, line_);
    taken_ = false;
}

bool LibOperation::release()
{
    const bool taken = taken_;
    taken_ = false;
    return taken;
}

bool lib_stamp_names(const LibOwnerStamp *stamp, const char *user)
{
    return user && *user && stamp->name[0] && std::strcmp(stamp->name, user) == 0;
}

long lib_now() { return static_cast<long>(std::time(nullptr)); }

extern "C" {

int kw_lib_lock(KLIB *library, const char *location, int line, int operation)
{
    if (!lib_valid(library))
        return -1;
    if ((operation == KLIB_LOCK_READ || operation == KLIB_LOCK_WRITE) && lib_in_error(library))
        return -1;
    if (operation == KLIB_LOCK_WRITE && library->file && !(kw_mode(library->file) & KF_WRITE)) {
        if (library->error.code == 0)
            lib_record(library, KLIB_ERR_READONLY, 0, location, line);
        return -1;
    }
    if (library->batch)
        return 0;
    return lock_file(library, location ? location : LIB_MODULE, line, operation);
}

int kw_lib_owner_set(LibOwnerStamp *stamp, const char *name, long time)
{
    if (!stamp)
        return -1;
    std::memset(stamp, 0, sizeof *stamp);
    if (!name)
        return 0;
    if (std::strlen(name) > 8)
        return -1;
    std::snprintf(stamp->name, sizeof stamp->name, "%s", name);
    stamp->time = *name ? time : 0;
    return 0;
}

void kw_lib_set_user(KLIB *library, const char *name)
{
    if (!library)
        return;
    std::snprintf(library->user, sizeof library->user, "%.8s", name ? name : "");
}

const char *kw_lib_user(KLIB *library) { return lib_valid(library) ? library->user : ""; }

int kw_lib_error(KLIB *library, LibError *error)
{
    if (!lib_valid(library))
        return -1;
    const int code = library->error.code;
    if (!error)
        return code;
    *error = library->error;
    if (code >= KLIB_ERR_RECOVERABLE) {
        library->error = LibError{};
        if (library->file)
            kw_clear_error(library->file);
    }
    return code;
}

void kw_lib_set_error(KLIB *library, int code)
{
    if (!lib_valid(library))
        return;
    int detail = code == KLIB_ERR_FILE && library->file ? kw_error(library->file) : 0;
    lib_record(library, code, detail, "kw_lib_set_error", 0);
}

char *kw_lib_error_text(const LibError *error, char *buffer)
{
    const int code = error ? error->code : 0;
    std::string text = sm_msg_get(code == 0 ? SM_LIB_NO_ERR
                                  : code < KLIB_ERR_RECOVERABLE ? SM_LIB_FATAL_ERR
                                                                : SM_LIB_REC_ERR);
    if (int detail = detail_message(code)) {
        text += " -> ";
        text += sm_msg_get(detail);
    }
    // Both an input/output error and a refused version carry their detail in the one form.
    if ((code == KLIB_ERR_FILE || code == KLIB_ERR_VERSION) && error->detail != 0)
        text += " (errno=" + std::to_string(error->detail) + ")";
    text += ".";
    return fill(buffer, text, nullptr);
}

void kw_lib_err_break(void)
{
    // Nothing: a place where a debugger can stop whenever a library error is recorded.
}

char *kw_lib_info(KLIB *library, int request, char *buffer)
{
    if (!lib_valid(library))
        return nullptr;
    switch (request) {
    case 0:
        return fill(buffer, library->file ? file_name_of(library->file) : "(No File)", library);
    case 1: {
        BinFileHeader header{};
        const bool detached = library->file == nullptr;
        if (!detached && kw_seek(library->file, 0, SEEK_SET) == 0)
            kw_bin_read_file_header(library->file, &header);
        char line[SCRATCH];
        char *name = kw_lib_info(library, 0, nullptr);
        std::snprintf(line, sizeof line, "%2d: Vantorell Ver %d.%02d Lib Ver %d.%02d - %s", library->number,
                      header.version >> 8, header.version & 0xFF, header.format >> 8, header.format & 0xFF,
                      name ? name : "");
        sm_ffree(name);
        std::string text = line;
        if (detached)
            text += ", Detached";
        else if (header.kind_flags == 3)
            text += ", Marked Read Only";
        else if (!(kw_mode(library->file) & KF_WRITE))
            text += ", Opened Read Only";
        if (!detached && header.kind_flags == 4)
            text += ", Using Ext. Locks";
        if (library->error.code)
            text += ", Error Blocked";
        return fill(buffer, text, library);
    }
    case 2: {
        char text[KLIB_CM_TEXT_MAX + 1] = "";
        LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_READ);
        if (!operation.ok())
            return nullptr;
        int answer = 0;
        if (library->ops->capabilities(library) & KLIB_CAP_CM)
            answer = library->ops->cm_text(library, 0, text, sizeof text);
        // The text is copied without the lock: a failing copy is recorded after the release.
        operation.unlock();
        if (answer < 0)
            return nullptr;
        if (buffer) {
            std::snprintf(buffer, KLIB_CM_TEXT_MAX + 1, "%s", text);
            return buffer;
        }
        char *copy = sm_strdup(text);
        if (!copy)
            LIB_FAIL(library, KLIB_ERR_MEMORY);
        return copy;
    }
    case 3:
        sm_ffree(library->file_name);
        library->file_name = nullptr;
        if (!buffer || !*buffer)
            return nullptr;
        library->file_name = sm_strndup(buffer, KW_NAME_MAX + 1);
        if (!library->file_name) {
            LIB_FAIL(library, KLIB_ERR_MEMORY);
            return nullptr;
        }
        return buffer;
    case 4:
        return fill(buffer, library->file_name ? library->file_name : "", library);
    default:
        return nullptr;
    }
}

int kw_lib_state(KLIB *library, int request, int value)
{
    if (!lib_valid(library))
        return 0;
    const int before = library->user_state;
    switch (request) {
    case 0: {
        if (library->error.code)
            return KLIB_STATE_ERROR;
        if (!library->file)
            return KLIB_STATE_DETACHED;
        LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_READ);
        if (!operation.ok())
            return KLIB_STATE_ERROR;
        int state = library->ops->capabilities(library);
        if (library->flags & KLIB_CLOSE_PENDING)
            state |= KLIB_STATE_CLOSE_PENDING;
        if ((state & KLIB_CAP_CM) && (library->flags & KLIB_CM_OFF))
            state = (state & ~KLIB_CAP_CM) | KLIB_STATE_CM_OFF;
        return state;
    }
    case 1:
        library->user_state = value;
        return before;
    case 2:
        return before;
    case 3:
        library->user_state = value & before;
        return before;
    case 4:
        library->user_state = value | before;
        return before;
    default:
        return 0;
    }
}

} // extern "C"
