/* The binary record container shared by every binary file of the runtime, and the portable
 * integer encoding it uses: integers are stored most significant byte first; the smallest
 * value of a width (-2147483648, -32768) is stored as 0. */
#ifndef VNT_SM_BINFILE_H
#define VNT_SM_BINFILE_H

#include <stddef.h>

#include "vnt/sm_kfile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Record types every kind shares */
#define KW_REC_END 255          /* closes every file: a short header of length 6, count 0 */
#define KW_REC_FILE_HEADER 256  /* in memory only: the "KW" (or "KD") file header record */
#define KW_SHORT_HEADER 6
#define KW_LONG_HEADER 12
#define KW_SHORT_MAX 65535
/* The version word this runtime writes: 7.79 */
#define KW_VERSION_WORD 1871

/* File kinds */
#define KW_KIND_ANY (-1)
#define KW_KIND_MEMBER (-2) /* a member that is neither screen, KSL module nor menu */
#define KW_KIND_SCREEN 0
#define KW_KIND_MESSAGES 5
#define KW_KIND_LIBRARY 6
#define KW_KIND_KEYS 7
#define KW_KIND_VIDEO 8
#define KW_KIND_SETUP 9
#define KW_KIND_KSL 11
#define KW_KIND_MENU 12
#define KW_KIND_REPORT 13
#define KW_KIND_DEVICE 14 /* a report output device's description */
#define KW_KIND_COLOURS 15
#define KW_KIND_MIDDLEWARE 17
#define KW_KIND_SERVER_SCREEN 18
#define KW_KIND_FRAMESET 19
#define KW_KIND_TEXT 253

/* A record header as read or to be written. Short form: 6 bytes {type, subtype, length16,
 * count16}; long form: 12 bytes {type, subtype, 0, count16, length32, 0}. Lengths include the
 * header. */
typedef struct BinRecordHeader {
    long start;          /* position of the record in the file */
    int short_form;      /* 1 short, 0 long */
    int type;            /* 0-255, or KW_REC_FILE_HEADER */
    int subtype;
    long length;
    unsigned short count;
} BinRecordHeader;

/* The file header record's body: version word, kind, kind flags, format word. */
typedef struct BinFileHeader {
    int version;
    int format;
    unsigned char kind;
    unsigned char kind_flags; /* 2 for a file tagged "KD" */
} BinFileHeader;

int kw_bin_read_header(KFILE *file, BinRecordHeader *header);
int kw_bin_write_header(KFILE *file, const BinRecordHeader *header);
int kw_bin_read_file_header(KFILE *file, BinFileHeader *header);
int kw_bin_write_file_header(KFILE *file, const BinFileHeader *header);
int kw_bin_begin_record(KFILE *file, BinRecordHeader *header);
void kw_bin_count_item(KFILE *file, BinRecordHeader *header);
/* 1 when the short record could not take n more bytes and a continuation record was begun. */
int kw_bin_check_size(KFILE *file, BinRecordHeader *header, long n);
int kw_bin_end_record(KFILE *file, BinRecordHeader *header);
int kw_bin_write_end(KFILE *file, long position);
const char *kw_bin_kind_ext(int kind);
/* Creates a new empty temporary file whose name carries the kind's extension; the name goes
 * into buffer. Null when no file can be created. */
char *kw_bin_tmp_name(char *buffer, size_t size, int kind);
int kw_bin_kind_ok(int kind, int wanted);

/* The two slots that outside server components may fill; either one makes files of kind 18
 * count as screens. */
typedef int (*KwServerHook)(int request, long argument, void *data);
KwServerHook kw_bin_server_hook(int slot, KwServerHook hook);

/* The extent of a binary file held in memory, measured by walking its record headers from the
 * file header to the end record; at most limit. For images whose size the holder did not keep;
 * the bytes are trusted to be a whole file. */
long kw_bin_image_length(const void *image, long limit);

/* Portable integers in a byte buffer at an offset */
void sm_put_plong(unsigned char *buffer, int offset, long value);
long sm_get_plong(const unsigned char *buffer, int offset);
void sm_put_pshort(unsigned char *buffer, int offset, int value);
int sm_get_pshort(const unsigned char *buffer, int offset);

#ifdef __cplusplus
}
#endif

#endif
