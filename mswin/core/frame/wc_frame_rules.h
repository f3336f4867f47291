/* Decisions of the frame window that need no window system: when the menu time-out closes an
 * open menu, and which ALT key a WM_MENUCHAR queues. */
#ifndef VNT_MSWIN_WC_FRAME_RULES_H
#define VNT_MSWIN_WC_FRAME_RULES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when a menu open since last_tick is to be cancelled at tick: the time-out is not negative
 * and the elapsed milliseconds (tick - last_tick, unsigned, so the tick count's wrap after 49.7
 * days changes nothing) reach the low 16 bits of the time-out times 1000. */
int32_t wc_menu_timeout_due(int32_t timeout_seconds, uint32_t last_tick, uint32_t tick);

/* The DefFrameProc answer that closes the menu without choosing an item. */
#define WC_MENUCHAR_CLOSE 0x10000u

/* WM_MENUCHAR: the logical key (character AND 0x5f) * 256 + 3 to queue when DefFrameProc chose
 * no item (answer below 0x10000) and the character is a letter; else 0. */
int32_t wc_menuchar_key(uint32_t def_answer, uint32_t character, int32_t is_letter);

#ifdef __cplusplus
}
#endif

#endif
