// Edit lists: the packed run of small keyed records (extension 259) that carries every optional
// attribute of an object.
//
// Encoding: each record is {length byte (whole record, 3 to 255), key byte, [subkey byte for
// keys 60, 62, 66 and 116], data}; the run ends with one zero byte. Records of one key lie next
// to each other. Lists are replaced as a whole: every change builds a new extension 259, links
// it at the head of the chain and frees the older ones, so a record pointer is valid only
// until the next change of that list.
//
// Reading through edit_find/edit_list_find colon-expands the values of keys 2, 3, 14, 18, 25,
// 36 and 83-88; such results live in the scratch ring (valid for ten further scratch uses).
#pragma once

#include "screen/objects/sm_screen.h"
#include "vnt/sm_kfile.h"

// Edit-list extension: the head, then the run.
struct EditListExt {
    ExtRecord ext;
    unsigned char run[1]; // sized for the whole run and its terminator
};

// Results of the changing operations.
enum { EDIT_OK = 0, EDIT_NO_MEMORY = -1, EDIT_TOO_LONG = -2 };
#define EDIT_RECORD_MAX 255

bool edit_key_has_subkey(int key);
// Bytes before a record's data: 3 for subkey keys, else 2.
int edit_head_length(int key);

// The run of the first extension 259 of a chain, or an empty run (a single zero byte).
const unsigned char *edit_list_data(ExtRecord *chain);
// Bytes of a run including its terminator (1 for an empty run).
long edit_run_length(const unsigned char *run);
// The same for a run that must lie within limit bytes: -1 when a record passes the limit or
// the terminator is missing.
long edit_run_length_within(const unsigned char *run, long limit);

// Raw lookups, no value conversion: the first record of the key (and subkey, -1 any).
const unsigned char *edit_run_find_raw(const unsigned char *run, int key, int subkey);
const unsigned char *edit_find_raw(ExtRecord *chain, int key);
// The text of a text-valued key (data of the first record), raw; null when absent.
const char *edit_text_raw(ExtRecord *chain, int key);

// Lookups with value conversion (records are answered as pointers to their length byte).
const unsigned char *edit_find(ExtRecord *chain, int key);
const unsigned char *edit_list_find(const unsigned char *run, int key);
// Data of the first (or n-th, from 1) record of key and subkey (-1: any); *length gets the
// data length. Null when none.
const unsigned char *edit_find_sub(ExtRecord *chain, int key, int subkey, int *length);
const unsigned char *edit_find_any_sub(ExtRecord *chain, int key, int *length);
const unsigned char *edit_find_nth(ExtRecord *chain, int key, int subkey, int n, int *length);
int edit_count(ExtRecord *chain, int key, int subkey);
// The number of the last record of key and subkey whose data is not all blanks and NULs.
int edit_count_nonblank(ExtRecord *chain, int key, int subkey);

// Changing lists: 0, -1 when memory runs out, -2 when a record would reach 256 bytes; a
// failure leaves the list as it was.
int edit_write(void *object, int key, int subkey, int n, const unsigned char *records,
               long length);
int edit_put(void *object, int key, int subkey, int n, const void *data, int length);
int edit_set(void *object, int key, const void *data, int length);
int edit_set_sub(void *object, int key, int subkey, const void *data, int length);
int edit_set_nth(void *object, int key, int n, const void *data, int length);
int edit_set_str(void *object, int key, const char *text);
int edit_set_run(void *object, int key, int subkey, const unsigned char *records);
int edit_set_paired(void *object, int key, const unsigned char *records);
int edit_list_rewrite(void *object, int key, const unsigned char *run, int companion,
                      const unsigned char *second);
int edit_list_attach(void *object, const unsigned char *run, long length);
void edit_list_free_all(ExtRecord **chain);

// Reads an edit list whose stored 16-bit length may have lost its high part. limit is the
// number of bytes left in the enclosing record from the current position: nothing past it is
// read. Answers the bytes read, -1 on a short read or a run that cannot be made whole inside
// the limit, -4 when the length would reach 4294901760.
long edit_list_read(void *object, KFILE *file, long stored_length, long limit);
