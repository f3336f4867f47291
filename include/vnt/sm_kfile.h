/* KFILE, the portable file object through which every binary file of the runtime is read and
 * written: a disk file or open stream, a chunked memory buffer, or (with the library layer) a
 * member of a library file. It adds a sticky error code, an end-of-file flag, a stored name and
 * nested read/write locks to what the class provides.
 *
 * Errors: once set, read, write, seek, size, flush, truncate and lock answer -1 until
 * kw_clear_error or kw_reopen. Codes: 2 a memory file without buffer, 5 input/output error,
 * 12 out of memory, 22 invalid request, or the C library's errno. */
#ifndef VNT_SM_KFILE_H
#define VNT_SM_KFILE_H

#include <stdio.h>

#include "vnt/sm_flock.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KFILE_MAGIC 0x046B9FBEu

/* Class ids */
#define KW_CLASS_DISK 1
#define KW_CLASS_MEMORY 2
#define KW_CLASS_MEMBER 3

/* Open-mode flags */
#define KF_WRITE 0x01
#define KF_CREATE 0x02
#define KF_LOCK 0x04
#define KF_EXTLOCK 0x10
#define KF_TEXT 0x40

/* kw_lock operations. <fcntl.h> of glibc has macros of the same names for a locking scheme the
 * runtime never uses; these meanings win where both are seen. */
#undef LOCK_READ
#undef LOCK_WRITE
#define LOCK_NONE 0
#define LOCK_READ 1
#define LOCK_WRITE 2
#define LOCK_POP 3
#define LOCK_QUERY 4

/* Flag bits of the head */
#define KW_FLAG_EOF 0x01
#define KW_FLAG_MARK 0x04

/* Error codes (errno values) */
#define KW_ENOENT 2
#define KW_EIO 5
#define KW_ENOMEM 12
#define KW_EINVAL 22

#define KW_NAME_MAX 255

typedef struct KFILE KFILE;

/* The operations of a class; every one receives the object first. */
typedef struct KFILE_OPS {
    int (*reopen)(KFILE *file, int flags);
    int (*mode)(KFILE *file);
    long (*read)(KFILE *file, void *buffer, long n);
    long (*write)(KFILE *file, const void *buffer, long n);
    long (*seek)(KFILE *file, long offset, int whence);
    long (*size)(KFILE *file);
    int (*lock)(KFILE *file, int state);
    int (*flush)(KFILE *file);
    void (*close)(KFILE *file, int remove);
    char *(*name)(KFILE *file, char *buffer); /* buffer holds KW_NAME_MAX + 1 bytes */
    int (*truncate)(KFILE *file, long length);
    int (*same)(KFILE *file, KFILE *other);
} KFILE_OPS;

struct KwLockStack;

/* The common head of every file object; a class's record starts with it. Objects are allocated
 * with sm_fmalloc by their class and freed by kw_close. */
struct KFILE {
    unsigned int magic;
    const KFILE_OPS *ops;
    int cid;
    unsigned char flags;
    int error;
    struct KwLockStack *locks;
    char *name;
    int line_end_form; /* 1: lines end with CR LF; 0: with LF */
};

/* Common operations */
void kw_file_init(KFILE *file, const KFILE_OPS *ops, int class_id);
void kw_check_class(KFILE *file, int class_id);
int kw_class(KFILE *file);
int kw_state(KFILE *file);
void kw_set_error(KFILE *file, int code);
int kw_error(KFILE *file);
void kw_clear_error(KFILE *file);
void kw_set_mark(KFILE *file);
int kw_take_mark(KFILE *file);
int kw_eof(KFILE *file);
long kw_read(KFILE *file, void *buffer, long n);
int kw_getc(KFILE *file);
int kw_get_short(KFILE *file);
long kw_get_long(KFILE *file);
int kw_get_pshort(KFILE *file);
long kw_get_plong(KFILE *file);
long kw_write(KFILE *file, const void *buffer, long n);
int kw_putc(KFILE *file, int byte);
int kw_put_short(KFILE *file, int value);
int kw_put_long(KFILE *file, long value);
int kw_put_pshort(KFILE *file, int value);
int kw_put_plong(KFILE *file, long value);
long kw_seek(KFILE *file, long offset, int whence);
long kw_size(KFILE *file);
int kw_flush(KFILE *file);
int kw_truncate(KFILE *file, long length);
int kw_mode(KFILE *file);
int kw_reopen(KFILE *file, int flags);
/* request 0: the class's name; 1: store a copy of name (null or "" clears); 2: the stored name.
 * For 0 and 2 a null buffer gives a new string that the caller frees with sm_ffree. */
char *kw_name(KFILE *file, int request, char *buffer);
int kw_same_file(KFILE *a, KFILE *b);
int kw_lock(KFILE *file, int operation);
void kw_close(KFILE *file, int remove);

/* Disk class */
KFILE *kw_disk_open(const char *path, int flags);
KFILE *kw_disk_from_stdio(FILE *stream, int flags);
/* Flushes the object and, for a disk file open for writing (with or without KF_LOCK), commits
 * what was written to disk. 0 or -1. */
int kw_disk_commit(KFILE *file);
/* What the disk file objects of this process did since it started: positioned reads and
 * writes, commits to disk (fsync), and lock-change flushes that only handed data to the
 * system. For tests and benchmarks that count them. */
typedef struct KwDiskCounts {
    long reads;
    long writes;
    long commits;
    long handovers;
} KwDiskCounts;
void kw_disk_counts(KwDiskCounts *counts);

/* The chunked memory buffer behind memory files. Chunks hold at most SM_BUF_CHUNK bytes and
 * every chunk but the last is full. */
#define SM_BUF_CHUNK 65520
#define SM_BUF_GROWABLE 0x1   /* may grow; owns its chunks */
#define SM_BUF_OWN_HEADER 0x2 /* the header is freed with the buffer */
typedef struct SmBufferSlot {
    char *address;
    long size;
} SmBufferSlot;
typedef struct SmBuffer {
    unsigned short flags;
    unsigned short chunk_count;
    unsigned short slot_count;
    int length;    /* logical length */
    int allocated; /* what the chunks cover */
    SmBufferSlot *slots; /* in the same block, right after the header */
} SmBuffer;
SmBuffer *sm_buf_over(void *address, long length);
SmBuffer *sm_buf_new(void);
char *sm_buf_at(SmBuffer *buffer, long offset, long *count);
/* Sets the logical length, growing when needed; the buffer may move (use the answer). Null for
 * a negative length, a buffer that cannot grow, or no memory (the old buffer then stays). */
SmBuffer *sm_buf_reserve(SmBuffer *buffer, long length);
void sm_buf_free(SmBuffer *buffer);

/* Memory class */
KFILE *kw_mem_open_buffer(const void *address, long length);
KFILE *kw_mem_new(void);
KFILE *kw_mem_from_buffer(SmBuffer *buffer);
SmBuffer *kw_mem_take_buffer(KFILE *file);

/* Copies between file objects */
int kw_fill_bytes(KFILE *file, long n, int write, int byte);
long kw_copy_bytes(KFILE *from, KFILE *to, long n);
int kw_copy_file(KFILE *from, KFILE *to);
int kw_copy_text(KFILE *from, KFILE *to);
void *kw_read_block(KFILE *file, long n);

#ifdef __cplusplus
}
#endif

#endif
