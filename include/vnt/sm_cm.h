/* Configuration management of libraries: a library placed under an outside source-control
 * system names a routine that the application installed in function list 26
 * (SM_LIST_SOURCE_CONTROL). Reserving, releasing and cancelling members then go through that
 * routine, and members travel between the library and the source-control system as text, made
 * and read back by outside conversion programs.
 *
 * The CM handle binds one library to its routine. Every request builds a fresh CmRequest and
 * hands it to the routine as CmRoutine(request, block). The routine answers 0 for success; it may
 * leave a message, a title and message-box style flags in the block, which the runtime shows in
 * a message box (sm_cm_message).
 *
 * The library's own steps of a check-out, check-in, cancel and fetch (kw_cm_...) are declared
 * here too: the requests call them while the member operation that issued the request holds the
 * library's write lock. */
#ifndef VNT_SM_CM_H
#define VNT_SM_CM_H

#include <stddef.h>
#include <time.h>

#include "vnt/sm_install.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CM_MAGIC 0xFBE9C1BDu

/* Request codes */
#define CM_REQ_CHECKIN 1          /* argument 1: work file; 2-4 as for CM_REQ_PREPARE_CHECKIN */
#define CM_REQ_CHECKOUT 2         /* argument 1: work file; 2: the text of the prepare request */
#define CM_REQ_CANCEL 3
#define CM_REQ_FETCH 4            /* argument 1: work file */
#define CM_REQ_STATUS 6           /* argument 3: CM_STATUS_SIZE answer buffer */
#define CM_REQ_PREPARE_CHECKIN 7  /* argument 2: CM_TEXT_SIZE buffer; 3, 4: CM_TEXT_SIZE areas */
#define CM_REQ_PREPARE_CHECKOUT 8 /* argument 2: CM_TEXT_SIZE buffer */
#define CM_REQ_PUT_TEXT 9         /* argument 1: the text */
#define CM_REQ_GET_TEXT 10        /* argument 1: CM_TEXT_SIZE buffer for the routine's text */
#define CM_REQ_ATTACH 11          /* may the routine serve this library (1: no) */

/* Sizes of the buffers in a request block (the terminating NUL included) */
#define CM_MESSAGE_SIZE 256
#define CM_TITLE_SIZE 100
#define CM_TEXT_SIZE 256
#define CM_STATUS_SIZE 100
/* The longest work-file name the requests pass */
#define CM_PATH_SIZE 256

/* Results of sm_cm_timestamp */
#define CM_STATE_UNKNOWN 0
#define CM_STATE_FREE 1
#define CM_STATE_MINE 2
#define CM_STATE_OTHER 3

/* The configuration-management handle of one library. */
typedef struct CM {
    unsigned int magic;
    char *library_name;  /* private copy */
    FuncEntry routine;   /* copy of the list-26 entry; the name is a private copy */
    char *options;       /* the argument text of the library's command, or null when empty */
    long batch_value;    /* value of the pending batch of releases, 0 outside a batch */
    long batch_position; /* position (from 1) of the member being released in that batch */
} CM;

/* The request block handed to the routine: the fields of the runtime's 60-byte block, each
 * pointer a real pointer. Texts the routine may write are buffers of the sizes above; every
 * other text is the runtime's and must not be written. Unused fields are 0 or null. */
typedef struct CmRequest {
    long batch_value;
    long batch_position;
    const char *options;      /* argument text of the library's command, or null */
    const char *library_name; /* empty for the attach request */
    const char *member;       /* member name, or null */
    char *argument1;
    char *argument2;
    char *argument3;
    char *argument4;
    char *message;            /* CM_MESSAGE_SIZE bytes the routine may fill */
    char *title;              /* CM_TITLE_SIZE bytes the routine may fill */
    int *flags;               /* message-box style flags of the message (0x40: show even on success) */
    short status_request;     /* 1 for the requests answered in status form (7 and 8), else 0 */
    int library_number;
} CmRequest;

/* The signature of a routine installed in list 26. */
typedef int (*CmRoutine)(int request, CmRequest *block);

/* Handles and calls */
int sm_cm_hook_call(const char *routine_name, int library_number);
CM *sm_cm_new(const char *library_name, const char *routine_name, const char *options);
FuncEntry *sm_cm_data(CM *cm);
void sm_cm_set_values(CM *cm, long batch_value, long batch_position);
void sm_cm_free(CM *cm);
int sm_cm_call(CM *cm, int library_number, const char *member, int request, char *argument2,
               char *argument3, char *argument4);
int sm_cm_call_str(CM *cm, int library_number, const char *member, int request, char *argument1,
                   char *argument2, char *argument3, char *argument4, char *message, char *title,
                   int *flags);
int sm_cm_message(int result, int flags, const char *message);

/* Member requests: 0 done; otherwise the routine's or a step's failure as sm_cm_message left
 * it: 1 when a message was shown, else the negative or nonzero result. */
int sm_cm_req8(CM *cm, int library_number, const char *member);
int sm_cm_req7(CM *cm, int library_number, const char *member);
int sm_cm_req3(CM *cm, int library_number, const char *member);
int sm_cm_req4(CM *cm, int library_number, const char *member);
int sm_cm_req4_file(CM *cm, int library_number, const char *member, int mode);
/* The member's reservation state (CM_STATE_...), or -1. For states 2 and 3 the holder's name
 * goes into holder (holder_size bytes) and the time into *when, when the routine gave them. */
int sm_cm_timestamp(CM *cm, int library_number, const char *member, char *holder,
                    size_t holder_size, time_t *when);
int sm_cm_req9(int library_number, const char *member, const char *text);
/* The routine's text (valid until the next call), or null. */
const char *sm_cm_req10(int library_number, const char *member);

/* Conversion between a member's binary form and its text form by the outside conversion
 * programs, found along PATH and run without a shell. On success the input file is removed and
 * file (file_size bytes) names the output; on failure the input stays, the name is unchanged
 * and every file made on the way is removed. Kind 253 (text) needs nothing. 0 or -1. */
int sm_cm_to_ascii(const char *member, char *file, size_t file_size, int kind);
int sm_cm_from_ascii(const char *member, char *file, size_t file_size, int kind);
/* Copies a text file line by line; a line made of the prefix, optional white space, the old
 * name, then only white space, a "#", "//" or slash-star comment, or nothing, gets the new name in
 * place of the old. Prefix and name compare without regard to case. 0 or -1. */
int sm_cm_rename_lines(const char *source, const char *target, const char *prefix,
                       const char *old_name, const char *new_name);

/* The library's steps within the requests (the library by number, the member by name; the
 * caller holds the library's write lock). Unknown library or member: -1. */
char *kw_cm_tmp_name(char *buffer, size_t size);
int kw_cm_checkout(const char *file, int library_number, const char *member);
int kw_cm_extract(char *file, size_t file_size, int library_number, const char *member);
int kw_cm_finish(const char *file, int library_number, const char *member, int status);
int kw_cm_cancel_copy(int library_number, const char *member);
int kw_cm_checkin(int mode, const char *file, int library_number, const char *member);

#ifdef __cplusplus
}
#endif

#endif
