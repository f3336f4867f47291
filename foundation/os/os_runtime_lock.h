// The runtime lock: the runtime's state is process-wide and its code single-threaded, so a
// thread other than the main one (a Java thread calling a native) may run runtime code only
// while it holds this lock. The main thread holds it whenever it runs runtime code and gives it
// up only while it waits for input, which is where a native's call gets in between.
//
// The lock is recursive for its owner. A thread that never took it may call the suspend and
// resume pair: they then do nothing.
#pragma once

// Takes the lock (waits while another thread holds it); nests.
void os_runtime_enter();
// Gives one level back; the last level frees the lock. A thread that does not hold it: nothing.
void os_runtime_leave();
// Frees the lock for a wait, whatever its depth; answers the depth to give to resume (0: the
// thread did not hold it).
int os_runtime_suspend();
void os_runtime_resume(int depth);
// Whether the calling thread holds the lock.
bool os_runtime_held();

// Holds the lock for a scope.
struct OsRuntimeScope {
    OsRuntimeScope() { os_runtime_enter(); }
    ~OsRuntimeScope() { os_runtime_leave(); }
    OsRuntimeScope(const OsRuntimeScope &) = delete;
    OsRuntimeScope &operator=(const OsRuntimeScope &) = delete;
};

// Frees the lock for a wait, for a scope.
struct OsRuntimeWait {
    OsRuntimeWait() : depth(os_runtime_suspend()) {}
    ~OsRuntimeWait() { os_runtime_resume(depth); }
    OsRuntimeWait(const OsRuntimeWait &) = delete;
    OsRuntimeWait &operator=(const OsRuntimeWait &) = delete;
    int depth;
};
