// Key input of the screen manager, in its least form: the push-back stack, type-ahead read from
// the input device, the key option table, the abort state and the mouse layer's button flags.
// The input device is a function installed by whoever owns the keyboard (the terminal layer,
// the presentation interface's input queue, or a test). Key-file translation, playback and
// the key hook come with the full key reader and grow from here.
#pragma once

#include "vnt/sm_keys.h"

// The internal key that closes the application's control loop when it is pending.
#define SM_KEY_CLOSE_PENDING 32766

extern "C" {

// The input device: waits at most `wait` tenths of a second (-1: without limit) and answers the
// next logical key, or 0 when none arrived (for a wait without limit: the input has ended).
typedef int (*SmKeyDevice)(int wait);
SmKeyDevice sm_key_device(SmKeyDevice device);

// The next logical key: the push-back stack first, then type-ahead, then the device. Without a
// device, or when the device reports the end of its input, the answer is ABORT: nothing could
// ever arrive, and every wait of the runtime ends on ABORT instead of hanging.
int sm_getkey(void);
// Pushes a key back (read again next, last pushed first); -1 when the stack is full.
int sm_ungetkey(int key);
// Waits at most `interval` tenths of a second for a key without taking it: 1 when one is
// there, else 0. Without a device nothing can arrive and the answer is 0 at once.
int sm_keyhit(int interval);
// Empties the key stack and the type-ahead (before a message is shown).
void sm_key_reset(void);

// The key option table, mode 0 (routing): sets the option of a logical key to `value` (a
// negative value only asks) and answers the previous one; -1 for a key outside 0-65535 or
// another mode.
int sm_keyoption(int key, int mode, int value);

// The abort state: -2 (or any value but 0 and 1) asks, 1 marks an abort pending, 0 clears it;
// answers whether an abort was pending before the call.
int sm_isabort(int flag);

// The mouse layer's button-state flags (the MOUSE_BUTTONS inquiry: flag i in bit i).
int sm_mouse_buttons(void);
void sm_mouse_buttons_set(int flags);

} // extern "C"
