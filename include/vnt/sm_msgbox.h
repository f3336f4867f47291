/* The modal message box: a message, a title, an optional icon and up to five buttons; the
 * answer is the code of the button chosen. */
#ifndef VNT_SM_MSGBOX_H
#define VNT_SM_MSGBOX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Style word: button set (bits 0-3), icon (4-6), default button (8-10), system modal (12) */
#define SM_MB_OK 0
#define SM_MB_OKCANCEL 1
#define SM_MB_ABORTRETRYIGNORE 2
#define SM_MB_YESNOCANCEL 3
#define SM_MB_YESNO 4
#define SM_MB_RETRYCANCEL 5
#define SM_MB_YESALLNOCANCEL 6
#define SM_MB_OKALL 7
#define SM_MB_OKHELP 8
#define SM_MB_OKCANCELHELP 9
#define SM_MB_ABORTRETRYIGNOREHELP 10
#define SM_MB_YESNOCANCELHELP 11
#define SM_MB_YESNOHELP 12
#define SM_MB_RETRYCANCELHELP 13
#define SM_MB_YESALLNOALLCANCEL 14
#define SM_MB_BUTTONMASK 15
#define SM_MB_ICONNONE 0
#define SM_MB_ICONSTOP 16
#define SM_MB_ICONQUESTION 32
#define SM_MB_ICONWARNING 48
#define SM_MB_ICONINFORMATION 64
#define SM_MB_ICONMASK 112
#define SM_MB_DEFBUTTON1 0
#define SM_MB_DEFBUTTON2 256
#define SM_MB_DEFBUTTON3 512
#define SM_MB_DEFBUTTON4 768
#define SM_MB_DEFBUTTON5 1024
#define SM_MB_DEFMASK 1792
#define SM_MB_APPLMODAL 0
#define SM_MB_SYSTEMMODAL 4096
#define SM_MB_MODALMASK 4096

/* Button codes */
#define SM_IDOK 1
#define SM_IDCANCEL 2
#define SM_IDABORT 3
#define SM_IDRETRY 4
#define SM_IDIGNORE 5
#define SM_IDYES 6
#define SM_IDNO 7
#define SM_IDHELP 8
#define SM_IDYESALL 9
#define SM_IDOKALL 10
#define SM_IDNOALL 11

/* Shows the box and answers the code of the button chosen, or the nonzero answer of the
 * presentation layer when it could not show the box. A null text or title counts as empty;
 * help is handed to the presentation layer only. Without a presentation layer the title and
 * text go to the error output and the default button is the answer. */
int sm_message_box(const char *text, const char *title, int style, const char *help);

#ifdef __cplusplus
}
#endif

#endif
