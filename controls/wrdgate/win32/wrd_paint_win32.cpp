// Picture editing over Win32. Paint's main window is looked for among the new process's own
// windows, so another Paint left open keeps its menu; the polls wait on the process, so they end
// as soon as Paint does. The hook is installed with the library as its module, which the system
// loads into Paint's process when a menu or dialog there filters a message.
//
// The host stays blocked while Paint runs, as it always was: no key or click reaches it. Only
// its windows' paint messages are let through while it waits, so that what Paint uncovers (moved,
// minimised) is drawn again instead of being left as a hung program's blank.
#include "controls/wrdgate/win32/wrd_paint_win32.h"

#include <vector>

namespace {

const DWORD kPollMs = 100;
// The system-wide message filter, which reaches Paint's menus from this process.
const int kSystemMessageFilter = 6;

using HookSetParams = void(WINAPI *)(HHOOK hook, HWND paint_window);
using HookExitValue = int(WINAPI *)();

HWND window_of(std::uint64_t handle)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

std::uint64_t handle_of(const void *handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

// Waits up to the time given for the process to end, painting the calling thread's windows that
// need it meanwhile; true when the process has ended.
bool wait_painting(HANDLE process, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - start;
        const DWORD left = milliseconds == INFINITE ? INFINITE : (waited >= milliseconds ? 0 : milliseconds - waited);
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &process, left, QS_PAINT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0)
            return true;
        if (woke != WAIT_OBJECT_0 + 1)
            return woke == WAIT_FAILED; // the time is up (or the handle went bad: nothing to wait for)
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
            if (message.message != WM_PAINT) {
                DispatchMessageA(&message); // what the paint filter lets through (WM_NCPAINT and the like)
                continue;
            }
            DispatchMessageA(&message);
            // A window whose procedure leaves its area invalid would come back at once: its
            // turn is over.
            if (message.hwnd && GetUpdateRect(message.hwnd, nullptr, FALSE))
                ValidateRect(message.hwnd, nullptr);
        }
    }
}

} // namespace

HWND wrd_find_paint_window(DWORD process_id)
{
    struct Search {
        DWORD process_id;
        HWND found = nullptr;
    } search{process_id};
    // EnumWindows walks the top-level windows in z-order.
    EnumWindows(
        [](HWND window, LPARAM lparam) -> BOOL {
            auto &s = *reinterpret_cast<Search *>(lparam);
            if (GetParent(window) || GetWindow(window, GW_OWNER))
                return TRUE;
            DWORD owner_process = 0;
            GetWindowThreadProcessId(window, &owner_process);
            if (owner_process != s.process_id)
                return TRUE;
            char title[1000] = "";
            GetWindowTextA(window, title, sizeof title);
            if (!wrd_is_paint_title(title))
                return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

WrdPaintWin32::~WrdPaintWin32()
{
    if (process_)
        CloseHandle(process_);
    if (library_)
        FreeLibrary(library_);
}

bool WrdPaintWin32::start_paint(const std::string &command_line)
{
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION paint{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                        &startup, &paint))
        return false;
    CloseHandle(paint.hThread);
    process_ = paint.hProcess;
    process_id_ = paint.dwProcessId;
    return true;
}

std::uint64_t WrdPaintWin32::find_paint_window()
{
    return handle_of(wrd_find_paint_window(process_id_));
}

bool WrdPaintWin32::has_menu_bar(std::uint64_t window)
{
    return GetMenu(window_of(window)) != nullptr;
}

bool WrdPaintWin32::poll_paint()
{
    return !wait_painting(process_, kPollMs);
}

void WrdPaintWin32::insert_menu_item(std::uint64_t window, const WrdMenuItem &item)
{
    HMENU first = GetSubMenu(GetMenu(window_of(window)), 0);
    if (!first)
        return;
    std::vector<char> text(item.text.begin(), item.text.end());
    text.push_back('\0');
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    info.fType = MFT_STRING;
    info.fState = item.checked ? MFS_CHECKED : MFS_UNCHECKED;
    info.wID = item.id;
    info.dwTypeData = text.data();
    info.cch = static_cast<UINT>(item.text.size());
    InsertMenuItemA(first, item.position, TRUE, &info);
}

bool WrdPaintWin32::load_library(const std::string &path)
{
    library_ = LoadLibraryA(path.c_str());
    return library_ != nullptr;
}

bool WrdPaintWin32::library_has(const char *export_name)
{
    return library_ && GetProcAddress(library_, export_name);
}

std::uint64_t WrdPaintWin32::install_hook()
{
    const auto procedure = reinterpret_cast<HOOKPROC>(reinterpret_cast<void *>(GetProcAddress(library_, WRD_PICHOOK_HOOK)));
    return procedure ? handle_of(SetWindowsHookExA(kSystemMessageFilter, procedure, library_, 0)) : 0;
}

void WrdPaintWin32::set_params(std::uint64_t hook, std::uint64_t paint_window)
{
    const auto set = reinterpret_cast<HookSetParams>(reinterpret_cast<void *>(GetProcAddress(library_, WRD_PICHOOK_SET_PARAMS)));
    if (set)
        set(reinterpret_cast<HHOOK>(static_cast<std::uintptr_t>(hook)), window_of(paint_window));
}

void WrdPaintWin32::wait_paint_end()
{
    wait_painting(process_, INFINITE);
}

std::int32_t WrdPaintWin32::exit_value()
{
    const auto get = reinterpret_cast<HookExitValue>(reinterpret_cast<void *>(GetProcAddress(library_, WRD_PICHOOK_EXIT_VALUE)));
    return get ? get() : 0;
}

void WrdPaintWin32::remove_hook(std::uint64_t hook)
{
    UnhookWindowsHookEx(reinterpret_cast<HHOOK>(static_cast<std::uintptr_t>(hook)));
}

void WrdPaintWin32::unload_library()
{
    if (library_)
        FreeLibrary(library_);
    library_ = nullptr;
}
