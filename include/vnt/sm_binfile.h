/* The binary record container shared by every binary file of the runtime, and the portable
 * integer encoding it uses: integers are stored most significant byte first; the smallest
 * value of a width (-2147483648, -32768) is stored as 0. */
#ifndef VNT_SM_BINFILE_H
#define VNT_SM_BINFILE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Portable integers in a byte buffer at an offset */
void sm_put_plong(unsigned char *buffer, int offset, long value);
long sm_get_plong(const unsigned char *buffer, int offset);
void sm_put_pshort(unsigned char *buffer, int offset, int value);
int sm_get_pshort(const unsigned char *buffer, int offset);

#ifdef __cplusplus
}
#endif

#endif
