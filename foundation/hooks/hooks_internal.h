// Internal interface of the hook and function-list layer: list storage and search for the
// script engine's lookup, the follow-ups that the screen manager registers, and the module's
// allocator (with a failure switch for tests).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vnt/sm_install.h"

// A function list: count real entries followed by one terminator entry whose options byte is
// non-zero while the list is unsorted. entries is null until the first installation.
struct FuncList {
    FuncEntry *entries;
    int count;
};

// The storage of list type 15-30, null for any other type.
FuncList *hooks_list(int type);
// A number that changes whenever a function list may have changed: what a lookup found stays
// what it finds while the number is the same.
std::uint64_t hooks_list_generation();
// Takes a function list out whole, leaving it empty, and puts one taken before back in place of
// whatever was installed meanwhile (which is freed); for a caller that replaces a list for a
// while, as the report writer's interaction loop replaces the timers. The follow-ups of
// sm_install run after each. Another type: nothing happens (an empty list is answered).
FuncList hooks_list_take(int type);
void hooks_list_put(int type, FuncList list);

extern "C" {

// The order of function lists: names end at "(" or white space and compare as unsigned bytes,
// at most 31 characters; the result is the second byte minus the first (descending order).
int sm_fn_name_cmp(const char *a, const char *b);

} // extern "C"

// The entry of a name in list type 15-30, or null. Sorts the list first when its terminator
// marks it unsorted. Of entries installed under the same name, the one installed last is found.
FuncEntry *hooks_list_find(int type, const char *name);

// Argument mask of a prototype: bit n for argument n+1 (1 for "s"/"c", 0 for "i"), then an end
// bit; 0 without "(", 255 for anything malformed or more than six arguments.
unsigned char hooks_argument_mask(const char *prototype);

// Follow-ups of sm_install that belong to the screen manager, which registers them when it
// starts: the key reader's re-evaluation of key filtering (called with -1 after hooks 7, 8 or
// 9 change), the rebuild of the timer table from list 21, and the mouse layer's callback
// (called with (0, null) after every call for list 24). Each returns the previous one.
using SmKeyFilterNotify = int (*)(int);
using SmTimerTableNotify = void (*)(const FuncEntry *entries, int count);
using SmMouseNotify = int (*)(int operation, void *data);
SmKeyFilterNotify sm_install_keyfilter_notify(SmKeyFilterNotify notify);
SmTimerTableNotify sm_install_timer_notify(SmTimerTableNotify notify);
SmMouseNotify sm_install_mouse_notify(SmMouseNotify notify);
// The mouse layer's callback now installed, null none.
SmMouseNotify sm_mouse_notify_installed();

// Memory of this layer. With report set, a failure shows message 32769 like the runtime's
// reporting allocator. hooks_fail_allocation(n) makes the n-th next allocation fail (0: none).
void *hooks_alloc(std::size_t size, bool report);
void hooks_fail_allocation(int nth);

// Told by sm_install_forget_all, so that the runtime's own list-20 table (runtime/hooks) is
// installed again by the next sm_install_lib_functions, which registers it. Returns the
// previous one.
using SmInstallForgetNotify = void (*)();
SmInstallForgetNotify sm_install_forget_notify(SmInstallForgetNotify notify);

// Frees every hook copy and list array and forgets that the runtime's table was installed, and
// tells the follow-ups (the key reader's timers and key filtering). Tests only: the runtime
// keeps hooks for its lifetime.
void sm_install_forget_all();
