// Room left on a thread's stack on POSIX systems: the bounds come from the thread's attributes
// (glibc reports the main thread's stack from its size limit); elsewhere they are unknown.
#include "foundation/os/os_stack.h"

#include <cstdint>
#include <pthread.h>

namespace {

struct StackBounds {
    std::uintptr_t low = 0, high = 0; // 0: unknown
};

// The calling thread's stack, lowest and highest address (stacks grow downwards here).
StackBounds stack_bounds()
{
#if defined(__GLIBC__)
    static thread_local bool asked = false;
    static thread_local StackBounds bounds;
    if (asked)
        return bounds;
    asked = true;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void *address = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address) {
            bounds.low = reinterpret_cast<std::uintptr_t>(address);
            bounds.high = bounds.low + size;
        }
        pthread_attr_destroy(&attributes);
    }
    return bounds;
#else
    return StackBounds();
#endif
}

} // namespace

long os_stack_room(const void *here)
{
    StackBounds bounds = stack_bounds();
    auto at = reinterpret_cast<std::uintptr_t>(here);
    // An address elsewhere (a frame the sanitizer moved to the heap) says nothing of the room.
    if (bounds.low == 0 || at < bounds.low || at > bounds.high)
        return -1;
    return static_cast<long>(at - bounds.low);
}
