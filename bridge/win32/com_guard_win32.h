// Calls into COM servers and controls under a structured-exception guard: a server that faults
// (reads through a bad pointer, divides by zero, lets a C++ exception of its own escape) would
// otherwise end the runtime with it. The guard is a frame of its own with a language-specific
// handler, as a compiler's __try/__except makes one: handlers inside the call see the exception
// first (a server that catches its own faults keeps doing so); one that none of them takes ends
// the call, the frames between unwound, and the caller gets the fault instead of a crash.
//
// Every exception that no handler inside the call took is taken: hardware faults, a foreign C++
// exception, a run time's or a server's own codes (RaiseException). Only the runtime's own C++
// exceptions and a stack overflow pass the guard untouched.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>

// What ended a guarded call: the exception's code and the instruction that raised it.
struct ComFault {
    DWORD code = 0;
    void *address = nullptr;
};

// Runs call(data) under the guard: true when it returned, false when a fault ended it (*fault
// filled). A call may run guarded calls of its own.
bool com_guarded_call(void (*call)(void *), void *data, ComFault *fault);

// The same for any callable: com_guarded([&] { hr = object->Method(); }, &fault). The frames
// a fault unwinds run no C++ destructors: the callable's own locals must need none.
template <typename Call> bool com_guarded(Call &&call, ComFault *fault)
{
    return com_guarded_call([](void *data) { (*static_cast<std::remove_reference_t<Call> *>(data))(); },
                            const_cast<void *>(static_cast<const void *>(&call)), fault);
}

// The status text of a fault, for DISP_E_EXCEPTION: "Exception occurred: access violation in
// vnttest_com.dll (0xC0000005)"; a code without a name of its own is given by its number.
std::string com_fault_text(const ComFault &fault);
