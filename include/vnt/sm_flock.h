/* File locks shared between processes: a data file opened through this layer can be switched
 * between no lock, a shared read lock and an exclusive write lock. Whole-file byte-range locks
 * by default; with lock files ("qlk" beside the data file, reader count in "rlk") for file
 * systems whose byte-range locks cannot be trusted. A lock held elsewhere is waited for a
 * bounded time: 80 tries 250 ms apart, or 20 tries a second apart with lock files. */
#ifndef VNT_SM_FLOCK_H
#define VNT_SM_FLOCK_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FL_MAGIC 0xFBE9C1BDu

#define FLO_NONE 0
#define FLO_READ 1
#define FLO_WRITE 2

typedef struct FL {
    unsigned int magic;
    int state;          /* FLO_NONE, FLO_READ or FLO_WRITE */
    FILE *stream;       /* the data file */
    void *mutex;        /* named mutex where byte-range locks cannot be shared; else null */
    char *lock_name;    /* the lock file ("qlk") with lock files, else null */
    int lock_fd;        /* the lock file while this handle has created it, else -1 */
    FILE *count_stream; /* the reader-count file while open */
} FL;

/* Opens the data file (path expanded, sm_fopen mode code) and the lock handle; null (and a
 * null stream) on failure. */
FL *sm_flock_open(FILE **stream_out, const char *path, int mode_code, int use_lock_files);
/* 0 done, 1 the wait ran out (lock files), -1 any other failure (also the byte-range wait running
 * out); the state is unchanged on failure. */
int sm_flock_op(FL *handle, int state);
int sm_flock_state(FL *handle);
/* Releases the lock, closes the data file and frees the handle; 0, or -1 when a close failed. */
int sm_flock_close(FL *handle);
/* Reads (write 0) or writes the reader count of the lock-file mechanism; 0 or -1. */
int sm_flock_count(FL *handle, int write, int *count);

#ifdef _WIN32
/* The named mutex of a file (created, or opened when another process made it), for hosts whose
 * byte-range locks cannot be shared; a HANDLE, or null. Its name is the file's full path with
 * every backslash replaced by a colon ("C:\data\app.lib" gives "C::data:app.lib"), written
 * into buffer by sm_flock_mutex_name (null when it does not fit). */
void *sm_flock_mutex(const char *path);
char *sm_flock_mutex_name(const char *path, char *buffer, size_t size);
#endif

/* How the layer waits between tries; the default sleeps. Tests install their own. */
typedef void (*SmFlockWait)(int milliseconds);
SmFlockWait sm_flock_set_wait(SmFlockWait wait);

#ifdef __cplusplus
}
#endif

#endif
