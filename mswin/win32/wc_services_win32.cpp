// Three small services: the application timer as a thread timer, starting another program
// while the application stays drawn but unusable, and the window properties behind the atoms.
#include "mswin/win32/wc_win32.h"

#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/frame/wc_frame_rules.h"
#include "vnt/pi_io.h"

namespace {

WcAppTimer app_timer{};

void CALLBACK wc_app_timer_proc(HWND, UINT, UINT_PTR, DWORD)
{
    WcGlobals *g = wc_globals();
    wc_app_timer_expired(g->timer, g->timer_ops);
}

uintptr_t timer_start(void *, uintptr_t id, uint32_t milliseconds)
{
    // Without a window a timer of the same identifier is re-armed, a new one gets its own.
    return static_cast<uintptr_t>(SetTimer(nullptr, static_cast<UINT_PTR>(id), milliseconds, wc_app_timer_proc));
}

void timer_stop(void *, uintptr_t id)
{
    if (id)
        KillTimer(nullptr, static_cast<UINT_PTR>(id));
}

const WcTimerOps timer_ops{timer_start, timer_stop, nullptr};

const char *const kAtomNames[3] = {"extoff", "fncoff", "edioff"};

ATOM atom_of(int index)
{
    return index >= 0 && index < 3 ? wc_globals()->atoms[index] : 0;
}

} // namespace

extern "C" {

void wc_timer_win32_init(void)
{
    WcGlobals *g = wc_globals();
    g->timer = &app_timer;
    g->timer_ops = &timer_ops;
}

int wc_spawn_wait(const char *command_line, int show_command, int wait)
{
    HWND frame = wc_frame_hwnd();
    HWND blocked = GetActiveWindow();
    if (blocked && blocked != frame &&
        GetWindowThreadProcessId(blocked, nullptr) != GetCurrentThreadId() && frame)
        blocked = GetLastActivePopup(frame);
    if (blocked && IsWindowEnabled(blocked))
        EnableWindow(blocked, FALSE);
    else
        blocked = nullptr;

    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    startup.cb = sizeof startup;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = INVALID_HANDLE_VALUE;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show_command);
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into the command line: it gets a copy.
    std::string line(command_line ? command_line : "");
    line.push_back('\0');
    // The runtime is a console program (its headless runs write to the terminal), so a console
    // program started here would share that console: the command's output would go to the
    // terminal that started the runtime and its questions would wait there, unseen. It gets a
    // console of its own, shown or without a window as the command asks; programs of the window
    // system ignore the flag.
    const DWORD creation = show_command == SW_HIDE ? CREATE_NO_WINDOW : CREATE_NEW_CONSOLE;
    int result = -1;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, creation, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        result = 0;
        if (wait) {
            // Woken by every message, not once a second, so that the windows the program uncovers
            // are drawn again at once.
            DWORD woke;
            do {
                wc_event_flush(0);
                woke = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 1000, QS_ALLINPUT);
            } while (woke == WAIT_TIMEOUT || woke == WAIT_OBJECT_0 + 1);
            DWORD code = 0;
            result = GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
        }
        CloseHandle(process.hProcess);
    }
    if (blocked) {
        EnableWindow(blocked, TRUE);
        SetForegroundWindow(blocked);
    }
    return result;
}

int wc_spawn_command(void *command_line, intptr_t how)
{
    const char *text = static_cast<const char *>(command_line);
    if (!(how & PI_CMD_SHELL))
        return wc_spawn_wait(text, how ? SW_HIDE : SW_SHOWNORMAL, 1);
    // A shell command goes to the command interpreter; one the user is to read (the system
    // command window) shows its console until a key is pressed, the others run unseen.
    char interpreter[MAX_PATH] = "";
    GetEnvironmentVariableA("ComSpec", interpreter, sizeof interpreter);
    std::vector<char> line(std::strlen(text ? text : "") + sizeof interpreter + 32);
    if (wc_shell_command_line(interpreter, text, (how & PI_CMD_WAIT) ? 1 : 0, line.data(), line.size()) != 0)
        return -1;
    return wc_spawn_wait(line.data(), (how & PI_CMD_WAIT) ? SW_SHOWNORMAL : SW_HIDE, 1);
}

// The atoms live in the global table: SetProp takes only global atoms, and a local atom's number
// is a global atom's as well (the common controls key their subclass data by name, the name
// turned into a global atom), so a property set under a local atom could be read back as
// theirs. Made once: start-up and the tests may ask again.
int mw_prop_atoms_create(void)
{
    WcGlobals *g = wc_globals();
    int result = 0;
    for (int i = 0; i < 3; i++) {
        if (!g->atoms[i])
            g->atoms[i] = GlobalAddAtomA(kAtomNames[i]);
        if (!g->atoms[i])
            result = -1;
    }
    return result;
}

void mw_prop_atoms_delete(void)
{
    WcGlobals *g = wc_globals();
    for (uint16_t &atom : g->atoms) {
        if (atom)
            GlobalDeleteAtom(atom);
        atom = 0;
    }
}

BOOL mw_set_prop(HWND window, int index, void *value)
{
    const ATOM atom = atom_of(index);
    return atom ? SetPropA(window, MAKEINTATOM(atom), value) : FALSE;
}

void *mw_get_prop(HWND window, int index)
{
    const ATOM atom = atom_of(index);
    return atom ? GetPropA(window, MAKEINTATOM(atom)) : nullptr;
}

void *mw_remove_prop(HWND window, int index)
{
    const ATOM atom = atom_of(index);
    return atom ? RemovePropA(window, MAKEINTATOM(atom)) : nullptr;
}

} // extern "C"
