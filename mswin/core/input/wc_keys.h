/* Keys of the MS-Windows layer without the window system: the built-in key translation tables
 * the presentation layer asks for, and the decisions of the key translation (which virtual-key
 * presses reach the input queue as a key sequence, which Alt keys become ALT letters). */
#ifndef VNT_MSWIN_WC_KEYS_H
#define VNT_MSWIN_WC_KEYS_H

#include <stdint.h>

#include "vnt/pi_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The key translation table of the window system (77 rows) and of word-wrapped text (4 rows):
 * the rows in *rows, their count as the answer. */
int32_t wc_key_name_table(const PiKeyRow** rows);
int32_t wc_key_name_table_extra(const PiKeyRow** rows);

/* Modifier bits of a queued virtual-key sequence (0x1 always set). */
#define WC_KEYMOD_VIRTUAL 0x1
#define WC_KEYMOD_SHIFT   0x2
#define WC_KEYMOD_CTRL    0x4
#define WC_KEYMOD_ALT     0x8

/* Key data bit of a key message: Alt was down. */
#define WC_KEYDATA_ALT 0x20000000u

/* What to do with a key press. */
#define WC_KEY_PASS        0 /* not queued: translate it, so that a character follows */
#define WC_KEY_QUEUE       1 /* queue the three words */
#define WC_KEY_LOCK_UPDATE 2 /* not queued; the lock indicator of the status line changes */
#define WC_KEY_EDIT_DELETE 3 /* handled: the Edit menu's Delete runs on the field's selection */

typedef struct WcKeyDecision {
    int32_t action;
    uint16_t words[3]; /* with WC_KEY_QUEUE: 0, the virtual key, the modifier bits */
} WcKeyDecision;

/* Decides a WM_KEYDOWN: shift_down and ctrl_down from the keyboard state, Alt from the key data;
 * selection_deletable when the current field has a selection in an unprotected occurrence. */
WcKeyDecision wc_key_virtual_decision(uint32_t key_data, uint32_t virtual_key, int32_t shift_down,
                                      int32_t ctrl_down, int32_t selection_deletable);

/* The mnemonic kind of a character on the menu bar: 0 none, 1 a bar item that opens its menu,
 * 2 another item. */
typedef int (*WcMnemonicKindFn)(int character);

/* Decides an Alt key (WM_SYSKEYDOWN of a letter, digit or punctuation key): the word to queue,
 * or 0 when nothing is queued (out of range, or the frame's menu takes the key). */
uint16_t wc_alt_mnemonic_word(uint32_t code, WcMnemonicKindFn mnemonic_kind);

/* What the Ctrl+Tab decision looks at, gathered by the caller. */
typedef struct WcCtrlTabInputs {
    int32_t ctrl_tab_keydown;  /* a WM_KEYDOWN of Tab with Ctrl down and Alt up */
    int32_t shift_down;
    int32_t in_xform;          /* the screen manager's I_INXFORM */
    /* 1 when the key options remap the logical key or give it option bit 0x2 */
    int32_t (*key_claimed)(void* context, int32_t logical_key);
    void* context;
    int32_t has_top_window;    /* the window stack has a top window */
    uint32_t top_screen_flags; /* its screen's flags */
    int32_t has_back_link;     /* its back link names a screen */
    uint32_t back_screen_flags;
} WcCtrlTabInputs;

/* Top-window screen flag that keeps Ctrl+Tab with the screen manager, and the flag of a sibling
 * window's screen. */
#define WC_SCREEN_KEEPS_CTRL_TAB 0x20000000u
#define WC_SCREEN_SIBLING        0x10u

/* The logical key of a function key F1-F24 as the ActiveX filter asks about it: PF1 up
 * (0x6101 + n * 256), the SPF family (0x2000 less) with Shift. */
int32_t wc_function_key_logical(uint32_t virtual_key, int32_t shift);

/* 1 when Ctrl+Tab (Ctrl+Shift+Tab) goes to the screen manager, 0 when MDI window switching
 * takes it. */
int32_t wc_ctrl_tab_allowed(const WcCtrlTabInputs* inputs);

#ifdef __cplusplus
}
#endif

#endif
