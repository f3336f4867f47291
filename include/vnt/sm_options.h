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
/* bits of ZM_SC_OPTIONS */
#define ZM_SCROLL 8
#define ZM_PARALLEL 16
#define ZM_1STEP 32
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
#define ZM_DISPLAY 52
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
#define JAVA_USE 89
#define JAVA_IS_USED 1
#define JAVA_NOT_USED 0

int sm_option(int index, int value);
/* Puts every option back to its default (start-up of a fresh runtime, tests). */
void sm_option_reset_defaults(void);

/* Integer parameters: codes 0-11 are read by sm_inquire and set by sm_iset */
#define I_NODISP 0
#define I_NOMSG 1
#define I_INSMODE 2
#define I_LMASK 3
#define I_AMASK 4
#define I_LFLAGS 5
#define I_AFLAGS 6
#define I_TOUCH 7
#define I_INXFORM 8
#define I_NOWSEL 9
#define I_UCRSR 10
#define I_ADDMODE 11
/* Computed on request, sm_inquire only */
#define I_NLINES 16384
#define I_NCOLMS 16385
#define I_NUMFLDS 16386
#define I_INHELP 16387
#define I_FLDNO 16388
#define I_MXLINES 16389
#define I_MXCOLMS 16390
#define I_BSNESS 16391
#define I_INERROR 16393
#define I_INZOOM 16394
/* Geometry of the current screen, sm_inquire only */
#define SC_VFLINE 16640
#define SC_VFCOLM 16641
#define SC_VNLINE 16642
#define SC_VNCOLM 16643
#define SC_VOLINE 16644
#define SC_VOCOLM 16645
#define SC_NLINE 16646
#define SC_NCOLM 16647
#define SC_CLINE 16648
#define SC_CCOLM 16649
#define SC_NFLDS 16650
#define SC_NGRPS 16651
#define SC_BKATTR 16652
#define SC_BDCHAR 16653
#define SC_BDATTR 16654
#define SC_AFLDNO 16655
#define SC_AFLDOCC 16656
#define SC_AFLDMDT 16657
#define SC_AGRPMDT 16658
#define SC_ELINE 16659
#define SC_ECOLM 16660

/* Text parameters (sm_pinquire, sm_pset); codes 0-81 are the video-file strings */
#define P_YES 256
#define P_NO 257
#define P_DECIMAL 258
#define P_TERM 16384
#define P_DICNAME 16387
#define P_VERNO 16391

/* Group inquiries (sm_gp_inquire) */
#define GP_FLAGS 16384
#define GP_NOCCS 16385

/* Field inquiries (sm_finquire) */
#define FD_LINE 16384
#define FD_COLM 16385
#define FD_ATTR 16386
#define FD_LENG 16387
#define FD_ASIZE 16388
#define FD_ELT 16389
#define FD_SHLENG 16390
#define FD_SHINCR 16391
#define FD_SHOFS 16392
#define FD_SCINCR 16393
#define FD_SCFLAG 16394
#define FD_SCATTR 16395
#define FD_FELT 16396
#define FD_LUID 16397
#define FD_HOFF 16398
#define FD_VOFF 16399
#define FD_ELINE 16400
#define FD_ECOLM 16401
#define FD_SCOCC 16402
#define FD_WIDGET 16403
#define FD_TLENG 16404
#define FD_TASIZE 16405

/* Mouse inquiries (sm_ms_inquire) */
#define MOUSE_LINE 101
#define MOUSE_COLM 102
#define MOUSE_SHIFT 103
#define MOUSE_BUTTONS 104
#define MOUSE_FIELD 105
#define MOUSE_FIELD_POS 106
#define MOUSE_FORM_LINE 107
#define MOUSE_FORM_COLM 108

/* The built-in header record of the runtime's binary files, handed out (not copied) by
 * sm_pinquire code 16386. The screen manager's data set-up copies the display size in. */
typedef struct SmRuntimeHeader {
    char tag[2];                 /* "KW" */
    unsigned char version_major; /* release of the runtime that writes the files */
    unsigned char version_minor;
    int display_rows;
    int display_cols;
} SmRuntimeHeader;

/* sm_inquire answers -1 for an unknown code or one that needs a missing current screen.
 * sm_iset takes codes 0-11 and answers the previous value, -1 for other codes. */
int sm_inquire(int code);
int sm_iset(int code, int value);

/* Text results live in scratch buffers unless the code hands out live storage (0-81, 256,
 * 257, 512, 16386); unknown codes answer null. sm_pset answers what sm_pinquire answered
 * before the change. Codes 0-81 and 512 keep the caller's pointer: sm_pset_script, the entry
 * behind the script function "sm_pset(i,s)", stores a copy the runtime owns instead. */
const char *sm_pinquire(int code);
const char *sm_pset(int code, const char *text);
const char *sm_pset_script(int code, const char *text);

int sm_gp_inquire(const char *group, int code);
int sm_ms_inquire(int code);
const char *sm_mus_form(void);
double sm_mus_time(void);
const char *sm_name(int field);
/* A field's layout settings by FD_ code; -1 for an unknown code or a field that cannot be
 * resolved (FD_SHLENG to FD_SCINCR answer 0 and FD_FELT 1 where they do not apply). */
int sm_finquire(int field_no, int code);
int sm_o_finquire(int field_no, int occurrence, int code);
int sm_n_finquire(const char *name, int code);
int sm_e_finquire(const char *name, int element, int code);
int sm_i_finquire(const char *name, int occurrence, int code);
/* The text of a field's edit by its ED_ code (768 to 827: the edit key plus 768), in a scratch
 * buffer; null for another code, a field that cannot be resolved or one without that edit. The
 * screen form answers for field n of the given screen, which is current for the call. */
const char *sm_edit_inquire(int field_no, int code);
const char *sm_o_edit_inquire(int field_no, int occurrence, int code);
const char *sm_n_edit_inquire(const char *name, int code);
const char *sm_e_edit_inquire(const char *name, int element, int code);
const char *sm_i_edit_inquire(const char *name, int occurrence, int code);
struct SmScreen;
const char *sm_screen_edit_inquire(struct SmScreen *screen, int field_no, int code);

#ifdef __cplusplus
}
#endif

#endif
