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

#ifdef __cplusplus
extern "C" {
#endif

#define SM_MSG_CLASS(n) ((int)(((unsigned)(n) >> 12) & 0xff))
#define SM_MSG_INDEX(n) ((int)((unsigned)(n) & 0xfff))

/* Class 8 ("SM"): messages of the screen manager */
#ifndef SM_MALLOC
#define SM_MALLOC 32769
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
#ifndef SM_MB_OKLABEL
#define SM_MB_OKLABEL 33035
#endif
#ifndef SM_MB_YESLABEL
#define SM_MB_YESLABEL 33037
#endif
#ifndef SM_MB_NOLABEL
#define SM_MB_NOLABEL 33038
#endif
#ifndef SM_MESSAGE_TITLE
#define SM_MESSAGE_TITLE 33148
#endif

/* The text of a message; a missing text reads "<class-index>". */
const char *sm_msg_get(int number);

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
