// How much room is left on the calling thread's stack.
//
// Deeply nesting code (script procedures calling themselves) asks before it goes one level
// deeper, so that it can stop with an error rather than overflow the stack.
#pragma once

// The bytes between `here` (the address of a local of the caller) and the far end of the
// thread's stack; -1 when the host does not say where its stack ends.
long os_stack_room(const void *here);
