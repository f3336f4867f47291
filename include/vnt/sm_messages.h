/* Message numbers, message lookup and the display of error and status messages.
 *
 * A number holds the class in its high bits (number >> 12) and the index within the class in
 * the low 12 bits. Messages are shown on the message line at the bottom of the display, or in
 * a message box when the text needs more room or must be acknowledged; the behaviour options
 * ER_ACK_KEY, ER_KEYUSE, ER_SP_WIND, EMSGATT, QUIETATT and MESSAGE_WINDOW decide how.
 *
 * Texts may begin with escapes, consumed one after another:
 *   %B            ring the bell at the next display flush (alone: nothing else is shown)
 *   %Md, %Mu      wait for the acknowledgement key / let any key acknowledge (and act)
 *   %Mt, %Mt5, %Mt(25)   show for a time (default 10) instead of waiting
 *   %Tx, %T(Title)       window type letter x, or a title for the message box
 *   %W, %W(5,10), %W(+2,-3)  show in a message window, at a position (signed: relative)
 * A malformed escape ends the escapes and is shown as text. Inside the text "%N" breaks the
 * line and "%%" is one "%". */
#ifndef VNT_SM_MESSAGES_H
#define VNT_SM_MESSAGES_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SM_MSG_CLASS(n) ((int)(((unsigned)(n) >> 12) & 0xff))
#define SM_MSG_INDEX(n) ((int)((unsigned)(n) & 0xfff))

/* Class 8 ("SM"): messages of the screen manager */
#ifndef SM_MALLOC
#define SM_MALLOC 32769
#endif
#ifndef SM_FRMDATA
#define SM_FRMDATA 32781 /* a screen file's data is damaged */
#endif
#ifndef SM_ERROR
#define SM_ERROR 32787 /* the quiet-error prefix */
#endif
#ifndef SM_SP1
#define SM_SP1 32788 /* first line of the help shown after a wrong key */
#endif
#ifndef SM_SP2
#define SM_SP2 32789
#endif
#ifndef SM_NOHELP
#define SM_NOHELP 32797
#endif
#ifndef SM_MAXHELP
#define SM_MAXHELP 32798
#endif
#ifndef SM_FRMHELP
#define SM_FRMHELP 32841
#endif
#ifndef SM_MB_OKLABEL
#define SM_MB_OKLABEL 33035
#endif
#ifndef SM_MB_YESLABEL
#define SM_MB_YESLABEL 33037
#endif
#ifndef SM_MB_NOLABEL
#define SM_MB_NOLABEL 33038
#endif
#ifndef SM_MB_CANCELLABEL
#define SM_MB_CANCELLABEL 33036
#endif
#ifndef SM_MB_ABORTLABEL
#define SM_MB_ABORTLABEL 33039
#endif
#ifndef SM_MB_RETRYLABEL
#define SM_MB_RETRYLABEL 33040
#endif
#ifndef SM_MB_IGNORELABEL
#define SM_MB_IGNORELABEL 33041
#endif
#ifndef SM_MB_HELPLABEL
#define SM_MB_HELPLABEL 33042
#endif
#ifndef SM_MB_YESALLLABEL
#define SM_MB_YESALLLABEL 33043
#endif
#ifndef SM_MB_OKALLLABEL
#define SM_MB_OKALLLABEL 33044
#endif
#ifndef SM_MB_NOALLLABEL
#define SM_MB_NOALLLABEL 33045
#endif
#ifndef SM_MB_STOP
#define SM_MB_STOP 33046
#endif
#ifndef SM_MB_QUESTION
#define SM_MB_QUESTION 33047
#endif
#ifndef SM_MB_WARNING
#define SM_MB_WARNING 33048
#endif
#ifndef SM_MB_INFORMATION
#define SM_MB_INFORMATION 33049
#endif
#ifndef SM_MESSAGE_TITLE
#define SM_MESSAGE_TITLE 33148
#endif

#ifndef SM_ENTERTERM
#define SM_ENTERTERM 32768
#endif
#ifndef SM_BADTERM
#define SM_BADTERM 32774
#endif
#ifndef SM_ENTERTERM1
#define SM_ENTERTERM1 32800
#endif
#ifndef SM_YES
#define SM_YES 32838
#endif
#ifndef SM_NO
#define SM_NO 32839
#endif
#ifndef SM_NULLEDIT
#define SM_NULLEDIT 32910
#endif
#ifndef SM_RP_NULL
#define SM_RP_NULL 32911
#endif
#ifndef SM_DECIMAL
#define SM_DECIMAL 32981
#endif

/* Message lookup. sm_msgfind answers the text or null: an override set with sm_msg_set first,
 * then the middleware hook, then the loaded class whose base is the greatest not above the
 * number. Texts of classes kept on disk stay valid for five further on-disk reads.
 * sm_msg_get never answers null: a missing text reads "<class-index>" (in a scratch buffer). */
const char *sm_msgfind(int number);
const char *sm_msg_get(int number);
int sm_msg_hastype(int msg_class);

/* Loading message classes from message files (file kind 5). prefix: the class's two-letter
 * record name, null or "" for the unnamed class. Results: 0 loaded, 1 already loaded and
 * MSG_NOREPLACE given, -1 environment variable unset / file not found, -2 file cannot be
 * opened, -3 no record with the prefix, -4 not a message file, -5 read error or damaged file,
 * -6 out of memory, -7 major version outside 5-7, -8 invalid mode or class. */
#define MSG_DELETE 0
#define MSG_DEFAULT 1
#define MSG_ENVIRON 2
#define MSG_FILENAME 3
#define MSG_MEMORY 4
#define MSG_FILEPTR 5
#define MSG_NOREPLACE 16
#define MSG_DSK 32
#define MSG_INIT 64
#define MSG_QUIET 128
int sm_msgread(const char *prefix, int msg_class, int flags, const char *name);
int sm_n_msg_read(const char *prefix, int msg_class, int no_replace, const char *file_name);
int sm_d_msg_read(const char *prefix, int msg_class, int no_replace);
int sm_msg_read(const char *prefix, int msg_class, int no_replace, const char *image);
/* The same with the image's size: nothing outside the size is read. */
int sm_msg_read_image(const char *prefix, int msg_class, int no_replace, const void *image,
                      size_t size);
int sm_msg_del(int msg_class);
/* The script form of sm_msgread: modes MSG_MEMORY and MSG_FILEPTR, which take a native
 * address, are refused with -8. */
int sm_msgread_script(const char *prefix, int msg_class, int flags, const char *name);

/* Overrides: a private copy of the text for one number (null clears it); -2 when memory runs
 * out. sm_msg_override_clear frees them all. */
int sm_msg_set(int number, const char *text);
void sm_msg_override_clear(void);

/* Overwrites one byte of the character block of settings cached from messages; position 0 is
 * the display decimal point. -1 for another position. */
int sm_msg_set_char(int position, int character);
/* The cached null-edit text: "y" or "n" (message 32911 begins with "y") followed by the text
 * of message 32910. */
const char *sm_msg_null_edit(void);

/* Writing message files: collect texts by class, then write the whole file. */
typedef struct SmMsgWriter SmMsgWriter;
SmMsgWriter *sm_msgw_new(void);
void sm_msgw_free(SmMsgWriter *writer);
/* A text of a class (prefix as for reading) at an index (0-4095); -1 for a bad index, a text
 * given twice or no memory. */
int sm_msgw_add(SmMsgWriter *writer, const char *prefix, unsigned index, const char *text);
/* The version word and kind of the file header (defaults: the runtime's version, kind 5). */
void sm_msgw_header(SmMsgWriter *writer, int version, int kind);
struct KFILE;
/* 0, or -1 when a class does not fit its record (65535 bytes) or the file cannot be written. */
int sm_msgw_write(SmMsgWriter *writer, struct KFILE *out);
/* The message-file compiler: a text source (see data/msg/) into a message file. 0, or -1 with a
 * "line N: reason" text in error. */
int sm_msg_compile(const char *source, size_t length, struct KFILE *out, char *error,
                   int error_size);

/* Showing messages. The number forms take the message's text when the text is null; a null
 * text with the number -1 shows nothing. The quiet forms put the quiet-error prefix (message
 * 32787) in front. The reset forms keep the current screen's hidden flag (0x800) clear for the
 * call. Nothing is reported about failures of the display itself. */
void sm_emsg(const char *text);
void sm_femsg(int number, const char *text);
void sm_qui_msg(const char *text);
void sm_fqui_msg(int number, const char *text);
void sm_err_reset(const char *text);
void sm_ferr_reset(int number, const char *text);
void sm_quiet_err(const char *text);
void sm_fquiet_err(int number, const char *text);

/* Opens a free-standing message window with the text at a display position and returns at once
 * ("sm_mwindow(s,i,i)"): 0, or the error of opening the window. */
int sm_mwindow(const char *text, int line, int column);

/* The error hook: offered every message request first, with the text (null when only a number
 * was given) and the number (-1 when none); non-zero means it has dealt with the message.
 * Returns the previous hook. */
typedef int (*SmMsgErrorHook)(const char *text, int number);
SmMsgErrorHook sm_set_msg_hook(SmMsgErrorHook hook);

/* The message hook (hook type 12 of sm_install) is called as SmMsgHook with the number and the
 * text after its escapes; non-zero means it has shown the message. */
typedef struct SmMsgPair {
    const char *text;
    int quiet;
} SmMsgPair;
typedef int (*SmMsgHook)(int number, SmMsgPair *pair);

#ifdef __cplusplus
}
#endif

#endif
