// The guard of calls into COM servers (com_guard_win32.h).
//
// The toolchain's C++ has no __try, and its catch (...) never sees a hardware exception, so
// the guard's frame is written out: com_guard_frame below is a function with unwind data of its
// own (the assembler's .seh_ directives) naming com_guard_handler as its exception handler. The
// system's dispatcher asks that handler only after every frame inside the call declined the
// exception. The handler takes a fault: it notes the code and address in the caller's record
// and asks the system to unwind to the frame's landing, which returns 0 to com_guarded_call.
// The unwinding runs the termination handlers of the frames between (a server built with
// another compiler cleans up there), and restores the registers the frame's caller relies on.
//
// The frame: the caller's record pointer is kept in the home slot of its third argument (the
// caller's shadow space, 32 bytes above the frame pointer), where the handler finds it from
// the establisher frame the dispatcher hands it.
#include "bridge/win32/com_guard_win32.h"

#include <cstdio>
#include <cstring>

extern "C" int com_guard_frame(void (*call)(void *), void *data, ComFault *fault);
extern "C" void com_guard_landing();
extern "C" EXCEPTION_DISPOSITION com_guard_handler(EXCEPTION_RECORD *record, void *frame, CONTEXT *context,
                                                   DISPATCHER_CONTEXT *dispatch);

#if defined(__x86_64__)
// 1 when the call returned, 0 when a fault ended it.
asm(R"(
    .text
    .p2align 4
    .globl com_guard_frame
    .def com_guard_frame; .scl 2; .type 32; .endef
    .seh_proc com_guard_frame
com_guard_frame:
    pushq %rbp
    .seh_pushreg %rbp
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    .seh_handler com_guard_handler, @except
    movq %r8, 32(%rbp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    movl $1, %eax
    addq $32, %rsp
    popq %rbp
    ret
    .globl com_guard_landing
com_guard_landing:
    xorl %eax, %eax
    movq %rbp, %rsp
    popq %rbp
    ret
    .seh_endproc
)");
#else
#error "the COM guard's frame is written for x86-64"
#endif

namespace {

constexpr DWORD kForeignCxxException = 0xE06D7363; // a C++ exception of another compiler's run time
constexpr DWORD kGccThrow = 0x20474343;         // the runtime's own C++ exceptions ("GCC")
constexpr DWORD kGccUnwind = 0x21474343;
constexpr DWORD kGccForced = 0x22474343;
constexpr std::ptrdiff_t kRecordSlot = 32;         // the third argument's home slot

struct FaultName {
    DWORD code;
    const char *name;
};

const FaultName kFaults[] = {
    {EXCEPTION_ACCESS_VIOLATION, "access violation"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "integer divide by zero"},
    {EXCEPTION_INT_OVERFLOW, "integer overflow"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "privileged instruction"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "array bounds exceeded"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "datatype misalignment"},
    {EXCEPTION_IN_PAGE_ERROR, "in-page error"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "floating-point denormal operand"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "floating-point divide by zero"},
    {EXCEPTION_FLT_INEXACT_RESULT, "floating-point inexact result"},
    {EXCEPTION_FLT_INVALID_OPERATION, "floating-point invalid operation"},
    {EXCEPTION_FLT_OVERFLOW, "floating-point overflow"},
    {EXCEPTION_FLT_STACK_CHECK, "floating-point stack check"},
    {EXCEPTION_FLT_UNDERFLOW, "floating-point underflow"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "noncontinuable exception"},
    {kForeignCxxException, "C++ exception"},
};

const char *fault_name(DWORD code)
{
    for (const FaultName &fault : kFaults)
        if (fault.code == code)
            return fault.name;
    return nullptr;
}

// Every exception that reaches the guard would end the process further out, save the runtime's
// own C++ exceptions (its catch clauses are further out) and a stack overflow (the stack's guard
// page is spent: going on would end the process at the next one, without a word).
bool taken(DWORD code)
{
    switch (code) {
    case kGccThrow:
    case kGccUnwind:
    case kGccForced:
    case EXCEPTION_STACK_OVERFLOW:
        return false;
    default:
        return true;
    }
}

} // namespace

extern "C" EXCEPTION_DISPOSITION com_guard_handler(EXCEPTION_RECORD *record, void *frame, CONTEXT *context,
                                                   DISPATCHER_CONTEXT *dispatch)
{
    // Unwinding through the frame (a fault taken further out, a C++ exception passing): nothing
    // of the guard's to undo.
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if (!taken(record->ExceptionCode))
        return ExceptionContinueSearch;
    ComFault *fault = *reinterpret_cast<ComFault **>(static_cast<char *>(frame) + kRecordSlot);
    fault->code = record->ExceptionCode;
    fault->address = record->ExceptionAddress;
    RtlUnwindEx(frame, reinterpret_cast<void *>(com_guard_landing), record, nullptr, context,
                dispatch->HistoryTable);
    return ExceptionContinueSearch; // not reached: the unwind resumes at the landing
}

bool com_guarded_call(void (*call)(void *), void *data, ComFault *fault)
{
    ComFault local;
    ComFault *into = fault ? fault : &local;
    *into = ComFault{};
    return com_guard_frame(call, data, into) != 0;
}

std::string com_fault_text(const ComFault &fault)
{
    char module_name[MAX_PATH] = "";
    HMODULE module = nullptr;
    if (fault.address &&
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char *>(fault.address), &module) &&
        GetModuleFileNameA(module, module_name, sizeof module_name)) {
        const char *base = module_name;
        for (const char *at = module_name; *at; at++)
            if (*at == '\\' || *at == '/')
                base = at + 1;
        std::memmove(module_name, base, std::strlen(base) + 1);
    }
    const char *name = fault_name(fault.code);
    char text[MAX_PATH + 96];
    std::snprintf(text, sizeof text, "Exception occurred: %s%s%s (0x%08lX)", name ? name : "exception",
                  *module_name ? " in " : "", module_name, static_cast<unsigned long>(fault.code));
    return text;
}
