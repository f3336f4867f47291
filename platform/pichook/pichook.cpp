// A stand-in for Paint's hook library "pichook.dll", which lies outside the system: the word-
// processor control loads it beside itself, installs its hook procedure as a system-wide message
// filter on Paint, hands it the hook and Paint's window, and asks for its exit value once Paint
// has ended. The stand-in only records what it was given; the tests read that.
//
// Set up from the environment (of whichever process the call runs in):
//   VNT_PICHOOK_JOURNAL  file appended to, one line at a time: "params HOOK WINDOW" from
//                        SetParams, "hook PID CODE" the first time the hook sees a message in a
//                        process, "exit N" from GetExitValue
//   VNT_PICHOOK_EXIT     the number GetExitValue answers (default 0)
//
// Built three times: whole, without GetExitValue (PICHOOK_NO_EXIT_VALUE) and without the hook
// procedure (PICHOOK_NO_HOOK), for the control's handling of a library that lacks one.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/standin/standin_journal.h"

namespace {

void journal(const std::string &line)
{
    standin_journal("VNT_PICHOOK_JOURNAL", line);
}

} // namespace

extern "C" {

#ifndef PICHOOK_NO_HOOK
// Loaded into every process the hook reaches: one line per process is enough to show it ran.
__declspec(dllexport) LRESULT CALLBACK HookMSPaint(int code, WPARAM wparam, LPARAM lparam)
{
    static bool seen = false;
    if (!seen && code >= 0) {
        seen = true;
        journal("hook " + std::to_string(GetCurrentProcessId()) + " " + std::to_string(code));
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}
#endif

__declspec(dllexport) void SetParams(HHOOK hook, HWND paint_window)
{
    journal("params " + standin_handle_text(hook) + " " + standin_handle_text(paint_window));
}

#ifndef PICHOOK_NO_EXIT_VALUE
__declspec(dllexport) int GetExitValue()
{
    const int value = static_cast<int>(std::strtol(standin_setting("VNT_PICHOOK_EXIT").c_str(), nullptr, 10));
    journal("exit " + std::to_string(value));
    return value;
}
#endif

} // extern "C"
