/* Scrolling stores and text stores: the two store protocols an application may replace.
 *
 * The occurrences of a scrolling array that are not on the screen live in a scrolling store,
 * reached only through one function taking a ScrollRequest and an operation code; the runtime
 * ships the memory-based store sm_mbscroll (the default of arrays). The text of a word-wrapped
 * field lives in a text store taking an operation code and a TextRequest; the runtime ships the
 * chunked store sm_ww_text_store. An application installs its own store as a function of list
 * 18 named by the array (or hook 102 for every array), and its own text store as hook 106. */
#ifndef VNT_SM_SCROLL_H
#define VNT_SM_SCROLL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Occurrence flags kept by a store, one byte per occurrence */
#define N_EPROTECT 0x01
#define N_TPROTECT 0x02
#define N_CPROTECT 0x04
#define N_VPROTECT 0x08
#define N_SELECTED 0x10
#define N_VALIDED 0x20
#define N_MDT 0x40
#define N_OPROTECT 0x80

/* The request of every scrolling-store call; zero-filled by the caller before each call. */
typedef struct ScrollRequest {
    void *private_data;   /* the store's own data: set by operation 1, passed back later */
    int count;            /* occurrences the store holds */
    int maximum;          /* maximum occurrences of the array (0 or less: no limit) */
    int last_used;        /* last occurrence holding data, else the count */
    int occurrence;       /* occurrence concerned, from 1 */
    int length;           /* element length in bytes, 1-255 */
    int attribute;        /* the occurrence's display-attribute override (0 none); 16 bits kept */
    unsigned char flags;  /* occurrence flags (N_...) */
    char *data;           /* length bytes, not terminated */
    int number;           /* count for operations 5, 6 and 9 */
} ScrollRequest;

typedef int (*SmScrollFunc)(ScrollRequest *request, int operation);

/* Operations of a scrolling store */
#define SCROLL_INIT 1     /* 0, or -1 with a message */
#define SCROLL_GET 3      /* 0, or -1 */
#define SCROLL_PUT 4      /* 0, or -1 */
#define SCROLL_INSERT 5   /* number inserted (at most count - last used), or negative */
#define SCROLL_DELETE 6   /* number deleted (at most count - occurrence + 1), or negative */
#define SCROLL_SETCOUNT 9 /* the count reached */
#define SCROLL_FREE 10    /* 0 */
/* Any other operation answers 1. */

/* The memory-based store: blocks of about 1 KB in a doubly linked list. */
int sm_mbscroll(ScrollRequest *request, int operation);

/* The request of every text-store call. */
typedef struct TextRequest {
    void *handle;   /* the text, set by operation 1 */
    char *data;     /* characters to write, or room for characters read */
    int count;      /* in: characters asked for; out: characters done */
    int position;   /* text offset, from 0 */
} TextRequest;

typedef int (*SmTextStoreFunc)(int operation, TextRequest *request);

/* Operations of a text store */
#define TEXT_CREATE 1    /* count = line width, position = maximum lines; 0 or -1 */
#define TEXT_FREE 2
#define TEXT_READ 3      /* count = characters read */
#define TEXT_WRITE 4     /* overwrite, extending the text past its end */
#define TEXT_DELETE 5
#define TEXT_INSERT 6
#define TEXT_LENGTH 7    /* count = text length */

/* The chunked text store: chunks of at least 2048 characters, at most width x lines in all. */
int sm_ww_text_store(int operation, TextRequest *request);

#ifdef __cplusplus
}
#endif

#endif
