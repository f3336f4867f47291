/* Behaviour options, global parameters and their codes. */
#ifndef VNT_SM_OPTIONS_H
#define VNT_SM_OPTIONS_H

#ifdef __cplusplus
extern "C" {
#endif

#define SM_OPTION_COUNT 92
/* sm_option value that only queries */
#define SM_OPTION_QUERY 65535

/* Behaviour option indexes */
#define F_EXTREC 0
#define F_EXTOPT 1
#define F_EXTSEP 2
#define IN_BLOCK 3
#define IN_WRAP 4
#define IN_RESET 5
#define IN_ENDCHAR 6
#define IN_VALID 7
#define IN_VARROW 8
#define IN_HARROW 9
#define IN_MNUFOLD 11
#define IN_SEARCH 12
#define IN_SUBMENU 13
#define ER_ACK_KEY 14
#define ER_KEYUSE 15
#define ER_SP_WIND 16
#define EMSGATT 17
#define QUIETATT 18
#define STEXTATT 19
#define QMSGATT 24
#define DW_OPTIONS 25
#define FCASE 26
#define ZM_SH_OPTIONS 27
#define ZM_SC_OPTIONS 28
#define IND_OPTIONS 29
#define IND_PLACEMENT 30
#define SB_OPTIONS 31
#define SMSGBKATT 32
#define SMSGPOS 33
#define ENTEXT_OPTION 37
#define EXPHIDE_OPTION 38
#define ZW_BORDSTYLE 43
#define ZW_BORDATT 44
#define DA_CENTBREAK 45
#define DBI4COMPATIBLE 46
#define GA_SELMASK 47
#define GA_SELATT 48
#define GA_CURMASK 49
#define GA_CURATT 50
#define SK_NUMATT 51
#define AC_KEEPATTRS 57
#define AC_SETATTRS 58
#define AC_SWATTRS 59
#define OP_SUBMENU 60
#define MB_HBUTDIST 61
#define MB_LINES_PROT 62
#define MB_SYSTEM 63
#define MB_BORDSTYLE 64
#define MB_BORDATT 65
#define MB_DISPATT 66
#define MB_FLDATT 67
#define SCR_KEY_OPT 68
#define CHAR_VAL_OPT 69
#define WWTAB 71
#define CLICK_TIME 73
#define MOUS_CRSR_MASK 74
#define MOUS_CRSR_ATTR 75
#define MOUS_CRSR_CHAR 76
#define MESSAGE_WINDOW 77
#define DECIMAL_PLACES 78
#define TXT_SELECT_MASK 79
#define TXT_SELECT_ATTR 80
#define QEL5_COMPATIBLE 81
#define CLOSELAST_OPT 82
#define LISTBOX_SELECTION 83
#define TOOLBAR_DISPLAY 84
#define TOOLTIP_DISPLAY 85
#define WW_COMPATIBLE 86
#define MB_ACCATT 87
#define OCTAL_SUPPORT 88

int sm_option(int index, int value);
/* Puts every option back to its default (start-up of a fresh runtime, tests). */
void sm_option_reset_defaults(void);

#ifdef __cplusplus
}
#endif

#endif
