// How much room is left on the calling thread's stack.
//
// Deeply nesting code (script procedures calling themselves) asks before it goes one level
// deeper, so that it can stop with an error rather than overflow the stack.
#pragma once

// The caller's place on the thread's real stack. Not the address of a local: with
// AddressSanitizer's use-after-return detection locals live in frames on the heap.
#define os_stack_here() (static_cast<const void *>(__builtin_frame_address(0)))

// The bytes between `here` (os_stack_here() of the caller) and the far end of the thread's
// stack; -1 when the host does not say where its stack lies or `here` is not on it.
long os_stack_room(const void *here);
