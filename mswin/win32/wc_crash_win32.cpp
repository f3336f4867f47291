// The last word of a program that faults: the exception and the return addresses of its call
// stack on the error output (each as module+offset, which the build's symbol table turns into
// function names), then the process ends. Without it Wine starts its debugger and a test or a
// user sees a program that hangs.
#include "mswin/win32/wc_win32.h"

#include <cstdio>

namespace {

void print_address(DWORD64 address)
{
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(address), &module) &&
        module) {
        GetModuleFileNameA(module, name, sizeof name);
        const char *base = name;
        for (const char *p = name; *p; p++)
            if (*p == '\\' || *p == '/')
                base = p + 1;
        std::fprintf(stderr, "  %s+0x%llx (0x%llx)\n", base,
                     static_cast<unsigned long long>(address - reinterpret_cast<DWORD64>(module)),
                     static_cast<unsigned long long>(address));
    } else {
        std::fprintf(stderr, "  0x%llx\n", static_cast<unsigned long long>(address));
    }
}

LONG WINAPI report_fault(EXCEPTION_POINTERS *info)
{
    const EXCEPTION_RECORD *record = info->ExceptionRecord;
    std::fprintf(stderr, "vntrun32: fatal fault 0x%08lx at 0x%llx", static_cast<unsigned long>(record->ExceptionCode),
                 static_cast<unsigned long long>(reinterpret_cast<DWORD64>(record->ExceptionAddress)));
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2)
        std::fprintf(stderr, " (%s 0x%llx)", record->ExceptionInformation[0] ? "writing" : "reading",
                     static_cast<unsigned long long>(record->ExceptionInformation[1]));
    std::fprintf(stderr, "; call stack:\n");
#if defined(_M_X64) || defined(__x86_64__)
    CONTEXT context = *info->ContextRecord;
    for (int depth = 0; depth < 48 && context.Rip; depth++) {
        print_address(context.Rip);
        DWORD64 image_base = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
        if (!function) {
            // A leaf function: its return address is on top of the stack.
            context.Rip = *reinterpret_cast<DWORD64 *>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void *handler_data = nullptr;
        DWORD64 frame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data, &frame,
                         nullptr);
    }
#else
    print_address(reinterpret_cast<DWORD64>(record->ExceptionAddress));
#endif
    std::fflush(stderr);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

extern "C" void wc_crash_report_install(void) { SetUnhandledExceptionFilter(report_fault); }
