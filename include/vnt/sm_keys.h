/* Logical keys: the integer codes the screen manager reads and the names that refer to them.
 *
 * 0-255 are characters; 256-324 named keys; families (PF n, SPF n, SFT n, APP n, ALT letter)
 * carry bit QK_FKEY with the number in bits 8-13; modifiers are bits 512/1024/2048 on
 * characters and named keys and 32/64/128 on family keys. */
#ifndef VNT_SM_KEYS_H
#define VNT_SM_KEYS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int LogicalKey;

/* Named keys; codes of consecutive names run up by one (304 has no name). */
enum {
    CLWIN = 256, SYSMN, CLAPP, EXIT, XMIT, HELP, FHLP, CSHLP, BKSP, TAB, NL, BACK, HOME, NCARD,
    DELE, INS, LP, FERA, CLR, SPGU, SPGD, PCARD, LSHF, RSHF, LARR, RARR, DARR, UARR, LWRD, RWRD,
    REFR, EMOH, INSL, DELL, ZOOM, SFTS, MTGL, VWPT, MOUS, MNBR, CYCL, DBUG, WMODE, WTAB, WNL,
    ITSEL, BOLN, EOLN,
    MDBL = 305, OPTDN, BOFD, EOFD, ADDM, EXT, EXTD, EXTU, EXTL, EXTR, EXTWL, EXTWR, EXTLB, EXTLE,
    EXTPU, EXTPD, EXTFB, EXTFE, SLWRD, SLALL
};

/* Special and internal codes */
enum {
    ABORT = 4097, SFTN = 4098, SFTP = 4099, ALSYS = 2109, FORM_GONE = 4100, QCTL = 4101,
    HARD_HELP = 4102, HARD_ITSEL = 4103, POPUP_MENU = 4104, ACTIVATE = 4106, AUTO_KEY = 32767
};

/* Families */
#define QK_FKEY 16384
#define SM_PF(n) (0x6001 + ((n) << 8))
#define SM_SPF(n) (0x4001 + ((n) << 8))
#define SM_SFT(n) (0x6005 + ((n) << 8))
#define SM_APP(n) (0x4002 + ((((n) ^ 0x20) & 0x3f) << 8))
#define SM_ALT_LETTER(c) (((c) << 8) + 3)

/* Modifier bits: character form (characters and named keys), family form (family keys) */
#define QK_SHFT_1 512
#define QK_CTRL_1 1024
#define QK_ALT_1 2048
#define QK_SHFT_2 32
#define QK_CTRL_2 64
#define QK_ALT_2 128

/* Reads optional "ALT", "CTRL", "SHIFT" prefixes (each followed by "-", "+" or "&") and a key
 * name of at most nine characters ending at a separator; answers the key in canonical form and
 * leaves *cursor after the name, or answers -1 and leaves *cursor alone. sm_key_parse is the
 * same; sm_key_integer reads a whole text ("SHIFT-PF3", "Ctrl-a", "APP63"); -1 for no key. */
LogicalKey sm_keyname_parse(const char **cursor);
LogicalKey sm_key_parse(const char **cursor);
LogicalKey sm_key_integer(const char *text);
/* The canonical form of a key code (modifiers folded into the code where a code exists), its
 * inverse (the base key with modifier bits: code 1 is 'a' with Ctrl, SPF3 is PF3 with Shift),
 * and the split of a code into its base and its modifier bits (0xe0 on family keys, else
 * 0xe00). */
LogicalKey sm_key_compose(LogicalKey key);
LogicalKey sm_key_decompose(LogicalKey key);
void sm_key_split(LogicalKey key, LogicalKey *base, int *modifiers);
/* The name of a key ("Ctrl-A", "PF1", "XMIT", "Alt-1"); empty for a code without one. In a
 * scratch buffer. */
const char *sm_key_name(LogicalKey key);
/* The key-top label of the first translation entry with that key in the first active key set
 * that has one; null when none, or when that entry has no label. sm_keytop_label is the same. */
const char *sm_key_label_lookup(LogicalKey key);
const char *sm_keytop_label(LogicalKey key);
/* The key-top label, else the key's name; in a scratch buffer. */
const char *sm_keylabel(LogicalKey key);

/* Key reading (the screen manager's one blocking wait). sm_getkey: the next logical key (ABORT
 * when the input has ended for good). sm_ungetkey: pushes a key back, answers it (-1 when it
 * is lost). sm_keyhit: 1 when a key comes within the tenths given (0 no wait, -1 for ever),
 * which stays for the next read. sm_isabort: answers the abort flag (-1 disabled, 0 enabled,
 * 1 pending) and sets it unless the value is -2. sm_keyfilter: filtering of playback and
 * recording (answers the previous setting; sets it for 0 or more). sm_keyoption: the key option
 * table (mode 0 routing, 1 group bits, 2 remap of a named key). */
int sm_getkey(void);
int sm_ungetkey(int key);
int sm_keyhit(int interval);
int sm_isabort(int value);
int sm_keyfilter(int setting);
int sm_keyoption(int key, int mode, int value);

/* Field timers: every `seconds` while the runtime waits for a key, the empty text is written
 * into the occurrence that field `field_no` of window number `window` shows (so that it shows
 * its value afresh). Setting a field's timer again changes it. Clearing with field 0 removes
 * every timer of that window. 0, or -1 for no such window or field (set) or no such timer
 * (clear). */
int sm_fld_timer_set(int window, int field_no, int seconds);
int sm_fld_timer_clear(int window, int field_no);

/* Key and video files by name: 0, or an initialisation-error code (vnt/sm_startup.h). */
int sm_n_keyinit(const char *name);
int sm_n_vinit(const char *name);

/* Leaving screen mode (the terminal handed back, before a command runs in it) and returning. */
void sm_leave(void);
int sm_return(void);

#ifdef __cplusplus
}
#endif

#endif
