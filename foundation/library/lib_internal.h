// Shared by the modules of the library layer: recording errors with their place, locks that
// remember whether they were really taken, the refresh, the guard that frames each public
// operation, and the deferred close.
#pragma once

#include "vnt/sm_library.h"

// True for a live library handle. A dead or foreign handle is a caller's mistake: operations
// refuse it with their failure value instead of stopping the program.
bool lib_valid(const KLIB *library);
bool lib_in_error(const KLIB *library);

// Records an error. A fatal code replaces a recoverable one; otherwise the first error and its
// place are kept. kw_lib_err_break runs every time.
void lib_record(KLIB *library, int code, int detail, const char *location, int line);
#define LIB_FAIL(library, code) lib_record((library), (code), 0, LIB_MODULE, __LINE__)
// Code 1 with the library file's error as detail.
void lib_record_file(KLIB *library, const char *location, int line);
#define LIB_FAIL_FILE(library) lib_record_file((library), LIB_MODULE, __LINE__)

// Takes a read or write lock for an operation. *taken tells whether a lock was really pushed
// (a pending batch already holds the lock and nothing is pushed); 0, -1 or 1 as kw_lib_lock.
int lib_lock(KLIB *library, int operation, bool *taken, const char *location, int line);
// Drops a lock that lib_lock really took, whether or not a batch began since.
void lib_unlock(KLIB *library, bool taken, const char *location, int line);
#define LIB_UNLOCK(library, taken) lib_unlock((library), (taken), LIB_MODULE, __LINE__)

// The format's refresh; -1 when the library has no file or is in error.
int lib_refresh(KLIB *library);

// Frames one public operation on a library. The constructor refuses a dead handle or a library
// in error, takes the read or write lock (errors are recorded at the caller's module and line),
// and refreshes the directory unless only the lock is asked for; ok() tells whether all of that
// succeeded. The lock is dropped when the guard goes out of scope, after the operation's answer
// is computed, exactly as LIB_UNLOCK would drop it there: only a lock really taken, none that a
// pending batch holds. unlock() drops it earlier, for an operation whose later steps must run
// without it; release() hands it over to a record that outlives the call (a batch, an iterator,
// a member file) and tells whether a lock was really taken.
class LibOperation {
public:
    enum Start { REFRESH, LOCK_ONLY };

    LibOperation(KLIB *library, int lock, Start start, const char *location, int line);
    ~LibOperation() { unlock(); }
    LibOperation(const LibOperation &) = delete;
    LibOperation &operator=(const LibOperation &) = delete;

    bool ok() const { return ok_; }
    void unlock();
    bool release();

private:
    KLIB *library_;
    const char *location_;
    int line_;
    bool taken_ = false;
    bool ok_ = false;
};
// LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_WRITE);
#define LIB_OPERATION(library, lock) LibOperation((library), (lock), LibOperation::REFRESH, LIB_MODULE, __LINE__)
// The lock alone: for operations on a member record found under an earlier refresh (a refresh
// could reload the directory and free that record), and for those that refresh elsewhere or
// not at all.
#define LIB_OPERATION_LOCK_ONLY(library, lock) \
    LibOperation((library), (lock), LibOperation::LOCK_ONLY, LIB_MODULE, __LINE__)

// Whether any KLITER is active (a close is then deferred).
bool lib_iterations_active();
// Closes a library whose close was deferred, once nothing holds it any more.
void lib_close_if_pending(KLIB *library);

// The open mode of a library's file: kw_mode does not report KF_EXTLOCK, so kw_lib_open tells
// the format reader the mode it opened the file with.
int lib_file_mode(KFILE *file);
void lib_set_open_hint(KFILE *file, int mode);

// Whether a stamp names the user (a non-empty name equal to the stamp's).
bool lib_stamp_names(const LibOwnerStamp *stamp, const char *user);

// Large blocks for directory loads: taken from those the last loads gave back when one is large
// enough (*capacity tells its size), else allocated; given back when no longer used. Null when
// memory is short.
void *lib_block_take(size_t size, size_t *capacity);
void lib_block_give(void *block, size_t capacity);
// Frees the blocks kept for the next load (when a library closes: only a reload of an open
// library reuses them).
void lib_blocks_release();

// The member records of a directory load, made in one allocation: count zeroed records, each
// with room for a name of name_room bytes (its name points there). Each is freed by
// kw_lib_member_free as any other member; the block goes with the last of them. Null when
// memory is short.
LibMember *lib_member_block(unsigned int count, size_t name_room);
// Gives a member a new name (allocated by the caller), freeing the old one where it owns it.
void lib_member_rename(LibMember *member, char *name);
// Member order (kw_lib_member_order) with the name comparison's case rule given: a sort asks
// the option once, not at every comparison.
bool lib_member_before(const LibMember *a, const LibMember *b, bool exact_case);

// Inserts a member into the member vector at its place in member order; -1 (error 5) on failure.
int lib_insert_member(KLIB *library, LibMember *member);

// Frees the configuration-management handle of a library, if any.
void lib_cm_release(KLIB *library);

// The kind of a member's content from its first bytes (at most LIB_KIND_PROBE are looked at):
// the file kind of a valid file header record, else LM_KIND_OTHER.
constexpr long LIB_KIND_PROBE = 18;
int lib_content_kind(const unsigned char *bytes, long n);

// The current time for stamps (seconds since 1970).
long lib_now();
