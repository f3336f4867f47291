/* Operating-system services of the runtime: stdio files with path expansion, temporary files,
 * directories, processes, file copy/move/remove, the user name, profile strings and the small
 * HTML helpers of the report writer's web output. One set of names, one implementation file per
 * platform. Paths are accepted with "/" or "\\"; new paths use the host's separator. */
#ifndef VNT_SM_OS_H
#define VNT_SM_OS_H

#include <stddef.h>
#include <stdio.h>

/* Declared in sm_kfile.h, which is not included here: its lock names clash with <fcntl.h>. */
typedef struct KFILE KFILE;
typedef struct SmBuffer SmBuffer;

#ifdef __cplusplus
extern "C" {
#endif

/* Setup values this layer reads. The setup-variable module answers them through the setting
 * hook; without a hook the environment variable of the same name is read (SMBASE falling back
 * to "/vantorel"), and the ini row, start-up path and started flag are unset. */
#define SM_OS_FEXTENSION 0   /* SMFEXTENSION: extension of screen files */
#define SM_OS_LPRINT 1       /* SMLPRINT: print command of the local screen print */
#define SM_OS_PATH 2         /* SMPATH: search path, directories separated by "|" or ";" */
#define SM_OS_BASE 100       /* the base directory that "$SMBASE" stands for */
#define SM_OS_INI_USER 101   /* the SMUSER row of the ini table */
#define SM_OS_STARTUP_PATH 102 /* the path handed to the runtime's start-up */
#define SM_OS_STARTED 103    /* non-null ("1") while the runtime is started */
typedef const char *(*SmOsSettingHook)(int which);
SmOsSettingHook sm_os_setting_hook(SmOsSettingHook hook);
const char *sm_os_setting(int which);
/* The answer without a hook (the environment), for hooks that pass on questions not their own. */
const char *sm_os_setting_default(int which);

/* Sets an environment variable (the environment keeps its own copy of the value); 0 or -1. */
int sm_setenv(const char *name, const char *value);

/* Finding binary objects (screens, libraries, menus, message and setup files) by name and kind:
 * memory-resident forms first, then the open libraries, then the disk: the name as given, the
 * start-up path, SMPATH. Kind -1 accepts any file; other kinds need a file header of a kind that
 * kw_bin_kind_ok accepts. The file answered is at position 0 and named after the variant found.
 * The flags are those of kw_disk_open (a search never creates or empties a file). A failed
 * sm_find_file_path leaves errno ENOENT when no file of that name was there at all. */
KFILE *kw_open_by_kind(const char *name, int kind, int flags);
KFILE *sm_find_file_path(const char *name, int kind, int flags);
/* The full path that the search above finds for a name ("$SMBASE" expanded), in a buffer that
 * the next call reuses; null when not found. sm_fi_open opens that file for reading. */
const char *sm_fi_path(const char *name);
FILE *sm_fi_open(const char *name);
/* 1 when the path's directory is the working directory, the path then cut to its bare file
 * name; else 0. */
int sm_path_is_cwd(char *path);
/* The name as given (variant 0) or with the kind's default extension when it has none
 * (variant 1); for kind 0 with option QEL5_COMPATIBLE 1 the variants swap. Null when out is too
 * small. */
char *sm_name_with_ext(char *out, size_t size, const char *name, int variant, int kind);
typedef int (*KwFileReader)(KFILE *file, void *data);
int kw_with_bin_file(KwFileReader reader, const char *name, int kind, void *data);
int kw_with_mem_file(KwFileReader reader, SmBuffer *buffer, void *data);

/* The library layer's part in the search, registered by the library layer when it starts:
 * find_member walks the open libraries for a member of that name and an acceptable kind and
 * opens it (null when none); open_on_file opens a library held in a file object (null on
 * failure; the file is then still the caller's). Without a registered layer, libraries are
 * skipped and the library openers below fail. */
typedef struct KwLibraryLayer {
    KFILE *(*find_member)(const char *name, int kind, int flags);
    void *(*open_on_file)(KFILE *file);
} KwLibraryLayer;
const KwLibraryLayer *kw_library_layer(const KwLibraryLayer *layer);
void *kw_lib_open_buffer(const void *buffer, long size);
void *kw_lib_open_copy(const char *name);

/* stdio mode codes of sm_fopen */
#define SM_FM_R 0
#define SM_FM_RB 1
#define SM_FM_W 2
#define SM_FM_WB 3
#define SM_FM_A 4
#define SM_FM_AB 5
#define SM_FM_RPB 6
#define SM_FM_WPB 7
#define SM_FM_APB 8

/* The expanded path in a shared buffer valid until the next call; null for null or "". */
char *sm_path_expand(const char *path);
FILE *sm_fopen(const char *path, int mode_code);
int sm_fclose(FILE *stream);
int sm_fseek(FILE *stream, long offset, int whence);
long sm_ftell(FILE *stream);
int sm_fflush_keep(FILE *stream);
int sm_fcommit(FILE *stream);
int sm_fd_chsize(FILE *stream, long length);
/* Positioned transfers on a stream's descriptor at a byte offset. They neither use nor move the
 * stream's buffer and position, so the stream must hold no unflushed data. The bytes moved
 * (a read is short only at the end of the file), or -1 with errno set. */
long sm_fpread(FILE *stream, void *buffer, long n, long offset);
long sm_fpwrite(FILE *stream, const void *buffer, long n, long offset);
/* The size of the file behind a stream's descriptor, asked of the system without reading it
 * (the stream's buffer is not counted); -1 with errno set. */
long sm_fsize(FILE *stream);
char *sm_getcwd_dup(void);

/* Creates a new empty temporary file (private to the user: mode 0600 on POSIX hosts) and
 * answers its name, valid until the next call; null when no file can be created. */
char *sm_tmpnam(void);
/* The same with a suffix (for instance ".scr") in the name; the name goes into buffer. */
char *sm_tmpnam_suffix(char *buffer, size_t size, const char *suffix);
int sm_putenv_copy(const char *text);

/* Directory listing */
typedef struct SmDirList {
    int is_dir;    /* the current entry is a directory */
    char *path;    /* the directory (own copy) */
    char *name;    /* the current entry's name (own copy) */
    long size;     /* the current entry's size in bytes */
    void *search;  /* the open search of the host */
    int started;   /* the search has begun */
    int is_hidden; /* the current entry is hidden (Windows: its attribute; elsewhere: a leading dot) */
} SmDirList;
SmDirList *sm_dir_open(const char *path);
char *sm_dir_next(SmDirList *listing);
int sm_dir_close(SmDirList *listing);
/* Drive letters: every drive that can be made current, as "X:" in new 3-byte blocks (the array
 * has room for 26); none on POSIX hosts, so the count is 0. */
int sm_drive_list(char **array);
int sm_chdir(const char *path);
char *sm_getcwd(char *buffer, int size);
int sm_sopen(const char *path);
int sm_close_fd(int descriptor);
int sm_rename(const char *from, const char *to);
/* Makes or removes one directory: 0, or -1 with errno set (EEXIST: it exists already). */
int sm_make_dir(const char *path);
int sm_remove_dir(const char *path);
/* When a file or directory was created, in seconds since 1970: its birth time where the file
 * system keeps one, else its last modification. 0, or -1 when it cannot be examined. */
int sm_file_created(const char *path, long long *seconds);

/* Processes: no shell; the command line is split into arguments ("..." and '...' group), the
 * same on every host; on Windows they are handed on in a command line quoted so that each
 * arrives intact, and a batch file is not started with an argument cmd.exe would interpret. */
int sm_launch(const char *command);
int sm_winexec(const char *command);
/* Reaps children started by sm_launch and sm_winexec that have ended; the count reaped. */
int sm_reap_children(void);
unsigned long sm_tick_count(void);
void sm_sleep_os(int milliseconds);
int sm_os_command(const char *command);
int sm_sleep_ms(int milliseconds);

/* Files */
int sm_file_copy(const char *from, const char *to, const char *mode);
int sm_file_move(const char *from, const char *to, const char *mode);
int sm_file_remove(const char *name);
int sm_file_exists(const char *name);

/* 1 when standard input is a terminal a person can type on, else 0. */
int sm_stdin_is_terminal(void);

/* User name (at most 8 characters, cached) and profile strings */
const char *sm_user_name(void);
/* Forgets the cached user name (tests, a new login). */
void sm_user_name_reset(void);
int sm_read_ini_string(const char *section, const char *key, const char *default_value,
                       char *buffer, int size, const char *file);
/* Writes a profile string where the reader above finds it (on Windows a relative name lies in
 * the Windows directory); a null value removes the key. 0, or -1 when it cannot be written. */
int sm_write_ini_string(const char *section, const char *key, const char *value,
                        const char *file);

/* Local print of a file through SMLPRINT: the file name replaces the single "%s"; the command
 * runs without a shell, the file name being one argument. The command's exit status, or -1. */
int sm_local_print_cmd(const char *file);

/* HTML and chart images of the web output */
const char *sm_html_entity(int character, int nbsp);
char *sm_html_escape(const char **end_out, const char *text, int n, int nbsp);
char *sm_html_tmp_name(char *buffer, size_t size, const char *extension);
int sm_chart_to_gif(const char *chart_file, const char *image_file, int width, int height,
                    int transparent);
int sm_chart_image_setup(const char *image_file, int width, int height, int transparent);

#ifdef __cplusplus
}
#endif

#endif
