// manager/term/ owns the character terminal: key reading and the translation of raw sequences,
// key names, key sets and key-top labels, the key file and the video file, the video strings and
// terminal attributes and character sets, and the writers that compile key and video files.
//
// Key reading of the screen manager: every key it acts on comes through sm_getkey.
//
// Keys come by priority from the abort flag, the push-back stack, the playback function and
// the device. Raw device characters are turned into logical keys by the key file's
// translation sets (an open sequence waits for its next character at most the video file's
// key time-out); each new key passes the key-change and record functions and the immediate
// actions of the key option table. While it waits for the device the reader is the runtime's
// only blocking point: it flushes the display and runs the key time-out function, the timer
// functions and the runtime's timers.
//
// The device is the presentation interface's I/O hook (codes PI_IO_WAIT and PI_IO_READ of
// vnt/pi_io.h), or, when one is installed, a key device function (tests, and callers that own a
// keyboard of their own).
#pragma once

#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"

// The internal key that closes the application's control loop when it is pending.
#define SM_KEY_CLOSE_PENDING 32766

// Key option bits: the routing (bits 0-1) and the group bits (2-7).
#define KEY_IGNORE 0
#define EXECUTE 1
#define RETURN 2
#define KEY_ROUTE_BITS 3
#define KEY_ROUTING 0
#define KEY_GROUP 1
#define KEY_XLATE 2
#define SM_KEY_OPTION_CODES 325
#define SM_NAMED_KEY_COUNT 69

// The internal key of a deferred mouse click.
#define SM_KEY_DEFERRED_CLICK 4105

extern "C" {

// The input device: waits at most `wait` tenths of a second (-1: without limit) and answers the
// next logical key or raw character, or 0 when none arrived (for a wait without limit: the
// input has ended). Installed in place of the I/O hook's device; null goes back to the hook.
typedef int (*SmKeyDevice)(int wait);
SmKeyDevice sm_key_device(SmKeyDevice device);

// sm_getkey (vnt/sm_keys.h) for the field input loop, which reads the device with
// PI_IO_READ_INPUT. When the device's input has ended for good (or there is no device at all)
// the answer is ABORT: nothing could ever arrive, and every wait of the runtime ends on ABORT
// instead of hanging. sm_ungetkey, sm_keyhit, sm_isabort, sm_keyfilter and sm_keyoption are
// declared there too.
int sm_getkey_input(void);
// Empties the push-back stack, the open sequence and its buffered characters, and the device's
// type-ahead (I/O hook PI_IO_RESET_INPUT).
void sm_key_reset(void);
// How many keys were read, and how many times the reader had to wait for one: keys read
// without a wait between them arrived together (typed ahead, or pasted).
long sm_key_read_count(void);
long sm_key_wait_count(void);

// sm_keyoption covers codes 0-324. Mode KEY_ROUTING sets the routing bits to the value's two
// low bits and answers the old ones (a negative value only asks); KEY_GROUP sets the group
// bits to the value masked with 0xfc and answers the old ones; KEY_XLATE (codes 256-324) sets
// the remap entry and answers the old one. -1 for a code out of range or another mode.
// The current option byte of a code (0 above 324), and the remap of a named key (the key
// itself for codes outside 256-324).
int sm_key_option_byte(int key);
int sm_key_remap(int key);
// Builds the default tables and makes the current ones copies of them; -6 out of memory.
int sm_keyopt_init(void);
// A fresh copy of the default option bytes becomes the current table (-1 out of memory);
// sm_keyopt_free_current frees such a copy and makes the defaults current again. The current
// table pointer may be saved and restored around them.
int sm_keyopt_push_defaults(void);
void sm_keyopt_free_current(void);
unsigned char *sm_keyopt_current(void);
void sm_keyopt_set_current(unsigned char *table);


// The input-busy word: 0x1 while a message waits for acknowledgement, 0x8 while the system
// menu is open.
extern int sm_input_busy;

// The timer functions of list 21, rebuilt whenever the list is installed.
void sm_timer_funcs_install(const FuncEntry *entries, int count);

// The mouse layer's button-state flags (the MOUSE_BUTTONS inquiry: flag i in bit i).
int sm_mouse_buttons(void);
void sm_mouse_buttons_set(int flags);

} // extern "C"

// Forgets every reader state: tables rebuilt, abort flag -1, filter 1, no timers (tests).
void sm_keys_forget(void);
