/* Text files for scripts: up to 64 open files under handles 0-63, one process-wide error cell
 * holding the code of the last failure (0 after every successful operation on a valid handle),
 * and moving a whole array, one occurrence per line, to a file and back (also through the
 * user's editor). Files opened in a mode without "b" are text files: a carriage return before
 * a line end is dropped when they are read, on every host, as Windows does. */
#ifndef VNT_SM_FIO_H
#define VNT_SM_FIO_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SMFIO_INVALID_HANDLE (-1) /* handle outside 0 to 63 */
#define SMFIO_HANDLE_CLOSED (-2)  /* no file open under the handle */
#define SMFIO_EOF (-3)
#define SMFIO_IO_ERROR (-4)       /* read, write, seek or close failed */
#define SMFIO_INVALID_MODE (-5)   /* not "r" "rb" "w" "wb" "a" "ab" "r+b" "w+b" "a+b" */
#define SMFIO_NO_HANDLES (-6)     /* all 64 handles in use */
#define SMFIO_OPEN_ERROR (-7)
#define SMFIO_FIELD_ERROR (-8)    /* the array does not exist */
#define SMFIO_FILE_TRUNCATE (-9)  /* the file has more lines than the array has occurrences */
#define SMFIO_LINE_BREAK (-10)    /* a line was longer than the room for it */
#define SMFIO_NO_EDITOR (-11)     /* no editor is set (SMEDITOR) */
#define SMFIO_PUTFIELD (-12)      /* an occurrence could not be written */
#define SMFIO_GETFIELD (-13)      /* an occurrence could not be read */

#define SMFIO_HANDLES 64

/* The handle (0-63) or an error code. */
int sm_fio_open(const char *name, const char *mode);
int sm_fio_close(int handle);
/* Writes the text and a line end. */
int sm_fio_puts(const char *text, int handle);
int sm_fio_putc(int character, int handle);
/* Reads at most length characters (1-255; any other length means 255) of a line, without its
 * line end, into a buffer valid until the next call; the empty text on failure (the error cell
 * says why). A longer line sets SMFIO_LINE_BREAK and its rest comes with the next call. */
char *sm_fio_gets(int handle, int length);
/* The character (0-255) or an error code. */
int sm_fio_getc(int handle);
int sm_fio_rewind(int handle);
int sm_fio_error(void);
/* Sets the error cell; answers its previous value. */
int sm_fio_error_set(int code);
/* The open stream of a handle, or null. */
FILE *sm_fio_handle(int handle);
/* A file into an array (or a word-wrapped field), one line per occurrence, tabs expanded to
 * stops of 8; occurrences beyond the file's lines are deleted. 0 or an error code. */
int sm_fio_f2a(const char *file, const char *array);
/* An array into a file, one occurrence per line. 0 or an error code. */
int sm_fio_a2f(const char *file, const char *array);
/* Edits an array in the editor the setup names (SMEDITOR; "%s" in it takes the file's name,
 * else the name is appended) on a private temporary file. 0 or an error code. */
int sm_fio_editor(const char *array);

#ifdef __cplusplus
}
#endif

#endif
