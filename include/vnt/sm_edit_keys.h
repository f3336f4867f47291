/* Edit keys by their script-constant names: the keys of the edit records that carry an object's
 * optional attributes (name, limits, texts, function names, formats). Kept apart from the other
 * headers because the short names would clash with ordinary identifiers. */
#ifndef VNT_SM_EDIT_KEYS_H
#define VNT_SM_EDIT_KEYS_H

/* Edit keys (the key plus 768 is the ED_ code of the edit-string inquiries). */
#define NAMED 1
#define RANGEL 2
#define RANGEH 3
#define NEXTFLD 4
#define REL6DATA 5
#define STATUSTEXT 6
#define CPROG 7
#define RESIZE_FNC 8
#define HELPSCR 9
#define CALC 10
#define EDITMASK 12
#define DEFAULT_BTTN 13
#define CKDIGIT 15
#define FTYPE 16
#define FLDBORDER 17
#define MENU_SCR_NAME 18
#define ITEMSCR 20
#define CANCEL_BTTN 21
#define HARDHLP 23
#define HARDITM 24
#define MENU_NAME 25
#define MEMO1 27
#define MEMO2 28
#define MEMO3 29
#define MEMO4 30
#define MEMO5 31
#define MEMO6 32
#define MEMO7 33
#define MEMO8 34
#define MEMO9 35
#define TITLE 36
#define FE_CPROG 37
#define KSLTEXT 40
#define FLDCMASK 42
#define CCMASK 43
#define TABLOOK 44
#define SDATETIME 45
#define UDATETIME 46
#define CURRED 47
#define KEYSET 48
#define PREVFLD 49
#define FX_CPROG 50
#define ALTSC_CPROG 51
#define NULLFLD 52
#define KSLCMDS 54
#define CKBOX 55
#define ACCEL 56
#define CONT_UPDATE 57
#define COMMENTS 58
#define BOXLABEL 70
#define EXTERNAL_HELP 71
#define NB_FOREGROUND 83
#define NB_BACKGROUND 84
#define NB_FOREGROUND_BORDER 85
#define NB_BACKGROUND_BORDER 86
#define LB_STYLE 88
#define ALTWW_CPROG 89
#define THREE_D 91
#define GRID_PROP 93
#define GRE_CPROG 94
#define GRX_CPROG 95
#define PWDCHAR 97
#define FONTNAME 98
#define FONTSIZE 99
#define FONTSTYLE 100
#define DCLICK 101
#define SIZE_TO_FIT 102
#define TAB_WD_PROP 103
#define CARD_PROP 104
#define CARD_ENTRY 105
#define CARD_EXIT 106
#define HIDE_FUNC 107
#define EXPOSE_FUNC 108
#define JAVA_TAG 109

#endif
