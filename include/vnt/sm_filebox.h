/* The file box: the user chooses a file from a directory listing. With the presentation
 * interface installed it is the window system's file dialog (control request
 * PI_CTL_FILE_BOX); in a terminal it is the built-in form "qmfilebx" of the system library.
 *
 * The box remembers the directory last used with each filter (up to 10 filters) and the 20
 * directories used most recently; both live for the whole process. */
#ifndef VNT_SM_FILEBOX_H
#define VNT_SM_FILEBOX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Flags (also script constants). The result carries the check-box bits in the same places. */
#define FB_OPEN 0     /* the file must exist */
#define FB_SAVE 1     /* no existence check */
#define FB_NEW 2      /* no existence check; a name picked in the file list is not copied */
#define FB_BUTTON1 16 /* show the first option check box */
#define FB_BUTTON2 32 /* show the second option check box */

/* Messages of the box */
#ifndef SM_CHDIR
#define SM_CHDIR 33151 /* its text holds "%s" for the directory */
#endif
#ifndef SM_GETCWD
#define SM_GETCWD 33152
#endif
#ifndef SM_GETFILES
#define SM_GETFILES 33155
#endif
#ifndef SM_OPENDIR
#define SM_OPENDIR 33154
#endif

/* Control-hook request of the window-system dialog (argument: the flags). The layer stores
 * the chosen path and the directory the dialog ended in as texts allocated with sm_fmalloc
 * (the box frees them), and the check-box bits into `buttons`. */
#define PI_CTL_FILE_BOX 0x900
typedef struct SmFileBoxRequest {
    char *path;                /* out: the chosen path, or null */
    char *directory;           /* out: the directory the dialog ended in, or null */
    const char *start;         /* the start directory ("." when none was given) */
    const char *initial;       /* the start directory again */
    const char *filter;
    const char *title;
    int buttons;               /* out: FB_BUTTON1 / FB_BUTTON2 when checked */
} SmFileBoxRequest;

/* 1 with the chosen path in buffer (at most size characters with its NUL), 0 when nothing was
 * chosen (buffer empty), -1 when the path does not fit or the box could not be shown; 1 and 0
 * carry FB_BUTTON1 / FB_BUTTON2 for the checked boxes. directory, filter and title may be null. */
int sm_filebox(char *buffer, int size, const char *directory, const char *filter, const char *title,
               int flags);
/* Script form "sm_qfilebox(s,s,s,s,i)": the path goes into target, a KSL variable of the
 * current scopes or else a field reference; -1 when target names neither or cannot be written,
 * else the result of sm_filebox. */
int sm_qfilebox(const char *target, const char *directory, const char *filter, const char *title,
                int flags);

/* The labels beside the two check boxes (a "&x" makes x the mnemonic); null clears. 0, or -1
 * when memory runs out. */
int filebox_set_labels(const char *label1, const char *label2);
/* The labels now set (empty texts when none); either pointer may be null. */
void filebox_get_labels(const char **label1, const char **label2);
/* The option word the window-system dialog reads; set answers the previous one. */
int filebox_set_option(int option);
int filebox_get_option(void);

/* The name other subsystems use for filebox_get_labels. */
void sm_filebox_result(const char **label1, const char **label2);

#ifdef __cplusplus
}
#endif

#endif
