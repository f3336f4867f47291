/* The file-name builder: splits a path into directory, base name and extension and puts a new
 * path together. The extension separator, its side and the length of extensions without a
 * separator come from behaviour options F_EXTSEP, F_EXTOPT and F_EXTREC. */
#ifndef VNT_SM_FNAME_H
#define VNT_SM_FNAME_H

#ifdef __cplusplus
extern "C" {
#endif

/* Mode bits */
#define FN_STRIP_EXT 0x1   /* remove the name's own extension */
#define FN_ADD_EXT 0x2     /* add the given extension */
#define FN_DEFAULT_EXT 0x4 /* add the given extension only when the name has none */
#define FN_NEW_BASE 0x8    /* the whole mode 8: replace the base name by the second text */
#define FN_WHOLE_NAME 0x10 /* the whole path is the name: no directory part */

/* Builds into buffer (which must hold the result), or into a new sm_fmalloc block when buffer is
 * null. In mode FN_NEW_BASE the directory argument is the new base name. Null for a null path
 * or when memory runs out. */
char *fname_build(char *buffer, const char *path, const char *directory, const char *extension,
                  int mode);
/* fname_build into a new block that the caller frees with sm_ffree. */
char *fname_make(const char *path, const char *directory, const char *extension, int mode);

#ifdef __cplusplus
}
#endif

#endif
