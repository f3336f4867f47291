// Room left on a thread's stack on POSIX systems: the bounds come from the thread's attributes
// (glibc reports the main thread's stack from its size limit); elsewhere they are unknown.
#include "foundation/os/os_stack.h"

#include <cstdint>
#include <pthread.h>

namespace {

// The lowest address of the calling thread's stack (stacks grow downwards here); 0 unknown.
std::uintptr_t stack_low()
{
#if defined(__GLIBC__)
    static thread_local std::uintptr_t low = 1;
    if (low != 1)
        return low;
    low = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void *address = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address)
            low = reinterpret_cast<std::uintptr_t>(address);
        pthread_attr_destroy(&attributes);
    }
    return low;
#else
    return 0;
#endif
}

} // namespace

long os_stack_room(const void *here)
{
    std::uintptr_t low = stack_low();
    auto at = reinterpret_cast<std::uintptr_t>(here);
    if (low == 0 || at <= low)
        return low == 0 ? -1 : 0;
    return static_cast<long>(at - low);
}
