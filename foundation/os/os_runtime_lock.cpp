// The runtime lock (see os_runtime_lock.h): a mutex with an owner and a depth, so that the owner
// may nest and may free every level at once while it waits for input.
#include "foundation/os/os_runtime_lock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The mutex is held only for short looks at owner and depth; the runtime lock itself is that pair,
// free exactly when depth is 0, so one thread can keep it across many calls while others sleep on
// the condition variable.
struct RuntimeLock {
    std::mutex mutex;
    std::condition_variable freed;
    std::thread::id owner;
    int depth = 0;
};

RuntimeLock &runtime_lock()
{
    static RuntimeLock lock;
    return lock;
}

// The wait gives up the guard while it sleeps. The calling thread must not own the lock already:
// it would wait for its own depth to reach 0.
void take(RuntimeLock &lock, std::unique_lock<std::mutex> &guard, int depth)
{
    lock.freed.wait(guard, [&] { return lock.depth == 0; });
    lock.owner = std::this_thread::get_id();
    lock.depth = depth;
}

void free_all(RuntimeLock &lock)
{
    lock.depth = 0;
    lock.owner = std::thread::id();
    lock.freed.notify_one();
}

} // namespace

void os_runtime_enter()
{
    RuntimeLock &lock = runtime_lock();
    std::unique_lock<std::mutex> guard(lock.mutex);
    if (lock.depth > 0 && lock.owner == std::this_thread::get_id()) {
        ++lock.depth;
        return;
    }
    take(lock, guard, 1);
}

void os_runtime_leave()
{
    RuntimeLock &lock = runtime_lock();
    std::lock_guard<std::mutex> guard(lock.mutex);
    if (lock.depth == 0 || lock.owner != std::this_thread::get_id())
        return;
    if (--lock.depth == 0)
        free_all(lock);
}

int os_runtime_suspend()
{
    RuntimeLock &lock = runtime_lock();
    std::lock_guard<std::mutex> guard(lock.mutex);
    if (lock.depth == 0 || lock.owner != std::this_thread::get_id())
        return 0;
    // Read before free_all zeroes it: a thread three levels deep gets 3 back, and resume restores
    // all three at once, so its outstanding leaves still balance.
    int depth = lock.depth;
    free_all(lock);
    return depth;
}

void os_runtime_resume(int depth)
{
    if (depth <= 0)
        return;
    RuntimeLock &lock = runtime_lock();
    std::unique_lock<std::mutex> guard(lock.mutex);
    take(lock, guard, depth);
}

bool os_runtime_held()
{
    RuntimeLock &lock = runtime_lock();
    std::lock_guard<std::mutex> guard(lock.mutex);
    return lock.depth > 0 && lock.owner == std::this_thread::get_id();
}
