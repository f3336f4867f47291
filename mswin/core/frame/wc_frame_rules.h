/* Decisions of the frame window that need no window system: when the menu time-out closes an
 * open menu, and which ALT key a WM_MENUCHAR queues. */
#ifndef VNT_MSWIN_WC_FRAME_RULES_H
#define VNT_MSWIN_WC_FRAME_RULES_H

#include <stddef.h>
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

/* The command line that gives a shell command to the command interpreter (interpreter: its
 * path, %ComSpec%; null or empty: "cmd.exe") as one argument: /s /c and the text in quotes, so
 * that the interpreter keeps the text's own quotes; with wait, "& pause" after it, so that its
 * window stays until a key. Into out (size bytes); 0, or -1 when it does not fit. */
int32_t wc_shell_command_line(const char *interpreter, const char *text, int32_t wait, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
