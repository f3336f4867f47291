/* Library files: many named members (screens, KSL modules, menus, reports, any other file) kept
 * in one file that several processes share.
 *
 * This is the format-neutral layer: the open-library handle KLIB with its error block, the table
 * of open libraries and their numbers, the operations table KLIB_OPS through which an on-disk
 * format plugs in (format 8 in sm_lib8.h; a read-only format-6 reader registers the same way),
 * members found by name, iterators over libraries (KLITER) and over members (KEITER), member
 * reservations and deferred batches of releases, and member files: a member opened as a KFILE of
 * class 3 (MemberFile) through which every reader and writer of the runtime reads and writes it.
 *
 * Errors: every failure is recorded in the library's error block. Codes below 100 are fatal:
 * the library refuses every further operation until it is closed. Codes of 100 and more are
 * recoverable; they stay recorded (and block operations) until read with kw_lib_error. */
#ifndef VNT_SM_LIBRARY_H
#define VNT_SM_LIBRARY_H

#include <stddef.h>

#include "vnt/sm_containers.h"
#include "vnt/sm_kfile.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KLIB_MAGIC 0xFD04417Fu
#define KLITER_MAGIC 0x075D4351u
#define KEITER_MAGIC 0x03C48D96u

/* Format classes */
#define KLIB_FORMAT6 100
#define KLIB_FORMAT8 101

/* Library flags */
#define KLIB_CLOSE_PENDING 0x01
#define KLIB_CM_OFF 0x02
#define KLIB_DIR_VALID 0x04
#define KLIB_PRIVATE_COPIES 0x08
#define KLIB_CM_BINARY 0x10

/* Capabilities of a format */
#define KLIB_CAP_WRITABLE 0x01
#define KLIB_CAP_FORMAT_WRITES 0x02
#define KLIB_CAP_CM 0x04

/* State bits of kw_lib_state request 0 (besides the capabilities) */
#define KLIB_STATE_ERROR 0x08
#define KLIB_STATE_DETACHED 0x10
#define KLIB_STATE_CLOSE_PENDING 0x20
#define KLIB_STATE_CM_OFF 0x40

/* Member flags; the low byte is stored with the member by format 8 */
#define LM_NEW 0x01
#define LM_SIZE_PENDING 0x02
#define LM_ORIGINAL 0x04
#define LM_COPY 0x08
#define LM_MARKS (LM_ORIGINAL | LM_COPY)
#define LM_FULL_NAME 0x100
#define LM_OPEN 0x200
/* In memory only: the directory was reloaded while a member file had the member open; the
 * record now belongs to that member file, which frees it when it closes. */
#define LM_STALE 0x1000

/* Member kinds besides the file kinds of the binary record container */
#define LM_KIND_OTHER 254 /* the content is not a container file */
#define LM_KIND_NONE 255  /* a new member that received no content yet */

/* Error codes */
#define KLIB_ERR_NONE 0
#define KLIB_ERR_FILE 1
#define KLIB_ERR_NOTLIB 2
#define KLIB_ERR_VERSION 3
#define KLIB_ERR_FORMAT 4
#define KLIB_ERR_MEMORY 5
#define KLIB_ERR_RECOVERABLE 100 /* this code and all above it */
#define KLIB_ERR_LOCK 100
#define KLIB_ERR_RESERVED 101
#define KLIB_ERR_READONLY 102
#define KLIB_ERR_NOENTRY 103
#define KLIB_ERR_BUSY 104
#define KLIB_ERR_OLDVERSION 105
#define KLIB_ERR_BADCM 106
#define KLIB_ERR_NEW 107
#define KLIB_ERR_CANCEL 108
#define KLIB_ERR_BADNAME 109 /* an empty member name, or one longer than KLIB_NAME_MAX */

/* Message numbers of the library's error texts */
#ifndef SM_LIB_NO_ERR
#define SM_LIB_NO_ERR 33116
#define SM_LIB_REC_ERR 33117
#define SM_LIB_FATAL_ERR 33118
#define SM_LIB_LERR_FILE 33119
#define SM_LIB_LERR_NOTLIB 33120
#define SM_LIB_LERR_BADVERS 33121
#define SM_LIB_LERR_FORMAT 33122
#define SM_LIB_LERR_BADCM 33123
#define SM_LIB_LERR_LOCK 33124
#define SM_LIB_LERR_RESERVED 33125
#define SM_LIB_LERR_READONLY 33126
#define SM_LIB_LERR_NOENTRY 33127
#define SM_LIB_LERR_BUSY 33128
#define SM_LIB_LERR_ROVERS 33129
#define SM_LIB_LERR_DEFAULT 33130
#define SM_LIB_LERR_NEW 33132
#define SM_LIB_LERR_CANCEL 33136
#endif

/* Operations of kw_lib_lock */
#define KLIB_LOCK_READ 1
#define KLIB_LOCK_WRITE 2
#define KLIB_LOCK_RELEASE 3

/* Operations of kw_lib_member_op */
#define KLIB_OP_RESERVE 0
#define KLIB_OP_RELEASE 1
#define KLIB_OP_CANCEL 2

/* The longest member name a library takes. */
#define KLIB_NAME_MAX 255
/* The most text kw_lib_info request 2 and the format's configuration-management text carry. */
#define KLIB_CM_TEXT_MAX 300

/* A buffered member smaller than this is held in memory, a larger one in a temporary file. */
#define MEMBER_BUFFER_LIMIT 32768

typedef struct KLIB KLIB;
typedef struct KLIB_OPS KLIB_OPS;
typedef struct MemberFile MemberFile;
/* The configuration-management handle, made by the configuration-management layer. */
typedef struct CM CM;

typedef struct LibError {
    int code;
    const char *location; /* module of the failing operation (static text) */
    int line;
    int detail; /* errno for code 1, the version or format word for code 3, else 0 */
} LibError;

/* Who created, last updated or reserved a member, and when (seconds since 1970). An empty name
 * means no stamp. */
typedef struct LibOwnerStamp {
    char name[12];
    long time;
} LibOwnerStamp;

typedef struct LibMember {
    int kind;  /* file kind of the content, LM_KIND_OTHER or LM_KIND_NONE */
    char *name;
    long size; /* bytes of content */
    LibOwnerStamp created;
    LibOwnerStamp updated;
    LibOwnerStamp reserved;
    int flags; /* LM_... */
    /* format 8: file-info slot, map slot of the unit, name length, map slot of the replacement
     * unit being written (0xFFFF none), sequence; format 6: record position and data offset in
     * the first two */
    int info_slot;
    int unit_slot;
    int name_length;
    int replacement_slot;
    long sequence;
    void *pool; /* the block of a directory load this record was made in, or null */
} LibMember;

/* What a format reports about its space, in bytes. */
typedef struct LibStats {
    long content;
    long free_space;
    long overhead;
    long directory_used;
    long directory_unused;
} LibStats;

/* The operations of a format; each receives the library first. A read-only format answers
 * the writing operations with error 102 and may leave compact null. */
struct KLIB_OPS {
    int (*capabilities)(KLIB *library);
    void (*free)(KLIB *library);
    int (*refresh)(KLIB *library);
    LibMember *(*new_member)(KLIB *library, const char *name);
    int (*delete_member)(KLIB *library, LibMember *member);
    int (*begin_access)(KLIB *library, MemberFile *file);
    /* Ends a direct access; a write is committed unless the member file is being discarded. */
    int (*end_access)(KLIB *library, MemberFile *file);
    int (*position)(KLIB *library, LibMember *member, long offset, long *count);
    /* get (set 0): 1 and the text in buffer (size bytes), 0 when none; set (set 1): store the
     * buffer's text, or remove the text when buffer is null. -1 on failure. */
    int (*cm_text)(KLIB *library, int set, char *buffer, size_t size);
    int (*set_reservation)(KLIB *library, LibMember *member, const char *name, long time);
    int (*load_full_name)(KLIB *library, LibMember *member);
    int (*statistics)(KLIB *library, LibStats *stats);
    int (*compact)(KLIB *library, KLIB *target);
    long (*sequence)(KLIB *library, LibMember *member);
    int (*rewrite_entry)(KLIB *library, LibMember *member);
};

/* One open library: the common part. A format's record starts with it. */
struct KLIB {
    unsigned int magic;
    const KLIB_OPS *ops;
    int format_class;
    int number;
    int user_state;
    int flags;          /* KLIB_CLOSE_PENDING ... */
    char *file_name;    /* as given by the opener, or null */
    LibError error;
    KFILE *file;        /* null once detached */
    int file_mode;      /* KF_WRITE, KF_LOCK, KF_EXTLOCK as the file was opened */
    int reserved_count; /* members carrying a reservation stamp */
    int open_members;   /* member files open on this library */
    int open_iterators; /* KEITERs not yet freed: they defer a close too */
    SmVector *batch;    /* names whose release is deferred (char *), or null */
    long batch_value;   /* the value given to kw_lib_batch_begin */
    int batch_locked;   /* the batch's lock was really taken (not already held by a batch) */
    CM *cm;
    SmVector *members;  /* LibMember *, sorted by kw_lib_member_order */
    char user[9];
    int file_flags;     /* kind flags of the file header: 2 for a file tagged "KD" */
};

typedef struct KLITER {
    unsigned int magic;
    int index;
    int count;
} KLITER;

typedef struct KEITER {
    unsigned int magic;
    KLIB *library;
    int kind;  /* wanted kind, -1 any, -2 any member the installed readers see as such */
    int marks; /* LM_MARKS of the last member answered */
    char *name; /* copy of the last member's name, or null */
    int locked; /* the iterator's read lock was really taken */
    unsigned int position; /* one past the last member answered */
} KEITER;

/* A member opened as a file object (class KW_CLASS_MEMBER). */
#define MF_EXTLOCK 0x10
struct MemberFile {
    KFILE head;
    KLIB *library;
    int mode;       /* KF_WRITE, KF_CREATE, MF_EXTLOCK */
    int holds_lock; /* keeps the library lock it was opened under until it closes */
    LibMember *member;
    long position;
    long length;    /* content length of the access */
    KFILE *buffer;  /* buffered access, else null */
    /* kept by this layer for close */
    int created;         /* the member did not exist before this member file made it */
    int reserved_here;   /* opening stamped the reservation */
    int discard;         /* close with the discard flag: nothing is committed */
    long high_water;     /* direct write: bytes of content written so far */
};

/* Opening and closing */
KLIB *kw_lib_open(const char *path, int mode, LibError *error);
KLIB *kw_lib_open_file(KFILE *file, LibError *error);
void kw_lib_close(KLIB *library);
KFILE *kw_lib_detach(KLIB *library);
int kw_lib_make_readonly(KLIB *library);

/* The library layer's start-up: installs the format readers and registers the layer with the
 * file search (kw_open_by_kind). Opening a library does the least of it when it was not run. */
void kw_lib_install(void);
/* Format readers register their open routine for their format class. */
typedef KLIB *(*KlibOpenFn)(KFILE *file, LibError *error);
int kw_lib_format_install(int format_class, KlibOpenFn open);

/* Open-library table */
int kw_lib_init(KLIB *library, const KLIB_OPS *ops, int format_class, KFILE *file);
void kw_lib_unregister(KLIB *library);
int kw_lib_number(KLIB *library);
KLIB *kw_lib_by_number(int number);
int kw_lib_next_number(void);
void kw_lib_move(int number_a, int number_b);

/* Iterators */
KLITER *kw_liter_new(void);
KLIB *kw_liter_next(KLITER *iterator);
void kw_liter_free(KLITER *iterator);
KEITER *kw_eiter_new(KLIB *library, int kind);
LibMember *kw_eiter_next(KEITER *iterator);
void kw_eiter_free(KEITER *iterator);

/* Members */
typedef int (*KlibNameCmp)(const char *a, const char *b);
LibMember *kw_lib_search(KLIB *library, const char *name, int *index, KlibNameCmp compare);
LibMember *kw_lib_find(KLIB *library, const char *name);
LibMember *kw_lib_find_member(KLIB *library, const char *name, int *index);
LibMember *kw_lib_find_member_at(KLIB *library, const char *name, int index);
LibMember *kw_lib_member_at(KLIB *library, const char *name, int index, KlibNameCmp compare);
int kw_lib_member_cmp(const char *a, const char *b);
/* Order of the member vector: a and b point to LibMember records. */
int kw_lib_member_order(const void *a, const void *b);
LibMember *kw_lib_new_member(KLIB *library, const char *name);
int kw_lib_delete(KLIB *library, const char *name);
int kw_lib_delete_record(KLIB *library, LibMember *member);
int kw_lib_rewrite_record(KLIB *library, LibMember *member);
void kw_lib_member_free(LibMember *member);
int kw_lib_owner_set(LibOwnerStamp *stamp, const char *name, long time);
int kw_lib_reserve(KLIB *library, const char *name, int force);
int kw_lib_release(KLIB *library, const char *name);
int kw_lib_cancel(KLIB *library, const char *name);
int kw_lib_member_op(KLIB *library, int operation, const char *name, int force);
int kw_lib_member_op_core(KLIB *library, int operation, LibMember *member, int force);
int kw_lib_batch_begin(KLIB *library, long value);
int kw_lib_batch_end(KLIB *library, int perform);
long kw_lib_sequence(KLIB *library, const char *name);
int kw_lib_stats(KLIB *library, LibStats *stats);
int kw_lib_compact(KLIB *library, KLIB *target);

/* Locking: 0, -1 (error recorded), 1 (the wait for the lock ran out; error 100 recorded) */
int kw_lib_lock(KLIB *library, const char *location, int line, int operation);

/* Descriptions and state */
char *kw_lib_info(KLIB *library, int request, char *buffer);
int kw_lib_state(KLIB *library, int request, int value);
void kw_lib_set_user(KLIB *library, const char *name);
const char *kw_lib_user(KLIB *library);
int kw_lib_error(KLIB *library, LibError *error);
void kw_lib_set_error(KLIB *library, int code);
/* buffer: at least 256 bytes, or null for a new string the caller frees with sm_ffree. */
char *kw_lib_error_text(const LibError *error, char *buffer);
void kw_lib_err_break(void);

/* Member files */
KFILE *kw_lib_open_member(KLIB *library, const char *name, int mode, long size);
KFILE *kw_lib_open_record(KLIB *library, LibMember *member, int mode, long size, int direct);
KFILE *kw_member_file_new(KLIB *library, LibMember *member, int mode, long size, int direct);
int kw_lib_put_file(KLIB *library, const char *name, KFILE *file);
int kw_lib_get_file(KLIB *library, const char *name, KFILE *file);
int kw_lib_copy_member(KLIB *library, LibMember *member, const char *path, int direction);
KLIB *kw_member_lib(KFILE *file);

/* Configuration management of members: the library's side (the routine's requests are in
 * sm_cm.h). A library that carries a command and is not switched off is managed: its members'
 * reservation states come from the routine, and reserving, releasing and cancelling a member
 * check it out, in and back through the routine. */
int kw_lib_set_cm(KLIB *library, const char *text);
int kw_lib_cm_load(KLIB *library);
CM *kw_lib_cm(KLIB *library);
void kw_lib_cm_disable(KLIB *library, int off);
int kw_lib_cm_active(KLIB *library);
int kw_lib_cm_member_state(KLIB *library, LibMember *member, int *is_new);
int kw_lib_member_state(KLIB *library, const char *name);
int kw_lib_member_is_new(KLIB *library, LibMember *member);
int kw_lib_reserved_count(KLIB *library, int resynchronise);
int kw_lib_cm_get_all(KLIB *library);
int kw_lib_member_marked(int number, const char *name);

#ifdef __cplusplus
}
#endif

#endif
