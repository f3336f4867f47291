/* On-disk value encoding of the built-in engine: 2- and 4-byte big-endian sign-magnitude
 * integers, the 10-byte real, the 7-byte date, and the comparators of stored values. Every
 * number in a database, journal or work file uses these forms, so they never change.
 *
 * The encoders named after the stored forms return a pointer into one static scratch area (copy before the next
 * call); the qdb_put_* forms write into the caller's bytes. Nothing here allocates. */
#ifndef VNT_QDB_STORE_VALUE_H
#define VNT_QDB_STORE_VALUE_H

#include "qdb/qdb_types.h"
#include "vnt/sm_kfile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Into the caller's bytes. The checked 2-byte form refuses values without a sign-magnitude
 * form (outside -32767..32767) with error 29 and answers -1. */
void qdb_put_int16(unsigned char *out, int value);
int qdb_put_int16_checked(unsigned char *out, int value);
void qdb_put_int32(unsigned char *out, long value);
void qdb_put_real(unsigned char *out, double value);
void qdb_put_date(unsigned char *out, const QdbDate *date);

const unsigned char *qdb_encode_int16(int value);
const unsigned char *qdb_encode_int16_checked(int value); /* null with error 29 */
const unsigned char *qdb_encode_int32(long value);
const unsigned char *qdb_encode_real(double value);
const unsigned char *qdb_encode_float(float value);
const unsigned char *qdb_encode_date(const QdbDate *date);

int qdb_decode_int16(const unsigned char *bytes);
long qdb_decode_int32(const unsigned char *bytes);
double qdb_decode_real(const unsigned char *bytes);
float qdb_decode_float(const unsigned char *bytes);
void qdb_decode_date(QdbDate *date, const unsigned char *bytes);

/* On a file object at its current position; the writers answer 0 or -1, the readers the value
 * (0 when the read fails; the file object keeps the error). */
int qdb_write_int16(int value, KFILE *stream);
int qdb_write_int16_checked(int value, KFILE *stream);
int qdb_write_int32(long value, KFILE *stream);
int qdb_read_int16(KFILE *stream);
long qdb_read_int32(KFILE *stream);
/* The 10-byte real and the 7-byte date on a file object; the date reader answers 0, or -1 with
 * a zeroed record when the read fails. */
int qdb_write_real(double value, KFILE *stream);
int qdb_write_date(const QdbDate *date, KFILE *stream);
double qdb_read_real(KFILE *stream);
int qdb_read_date(QdbDate *date, KFILE *stream);

/* Comparison of two stored values of one type: -1, 0 or 1. */
typedef int (*QdbComparator)(const unsigned char *a, const unsigned char *b, int width);
QdbComparator qdb_comparator_for_type(int code);

/* The stored width of a type (CHAR: length), 0 for an unknown code. */
int qdb_stored_width(int code, int length);

#ifdef __cplusplus
}
#endif

#endif
