// Processes without a shell on Windows: the arguments (split by os_split_command, the same rules
// as on every host) are joined into one command line quoted by the rules the Microsoft C runtime
// parses with, so each argument arrives in the program's argv exactly as it was, blanks, quotes,
// backslashes and "&|<>^%" included. CreateProcessA starts the program itself; no cmd.exe runs,
// except that Windows runs a batch file (.bat, .cmd) through cmd.exe, which would read those
// characters as commands: a batch file is started only when no argument holds one of them.
// Started programs inherit no handle of the runtime.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "foundation/os/os_host.h"
#include "vnt/sm_os.h"

namespace {

bool ends_with_batch_extension(const std::string &path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".bat" || tail == ".cmd";
}

// The program as CreateProcess would find it: "" when it is not found.
std::string find_program(const std::string &name)
{
    char found[MAX_PATH];
    DWORD length = SearchPathA(nullptr, name.c_str(), ".exe", MAX_PATH, found, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return "";
    return found;
}

bool safe_for_batch(const std::vector<std::string> &arguments)
{
    for (size_t i = 1; i < arguments.size(); i++)
        if (arguments[i].find_first_of("\"%!^&|<>()\r\n") != std::string::npos)
            return false;
    return true;
}

} // namespace

std::string os_command_line(const std::vector<std::string> &arguments)
{
    std::string line;
    for (const std::string &argument : arguments) {
        if (!line.empty())
            line += ' ';
        if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                backslashes++;
                continue;
            }
            // Backslashes count only before a quote: there each one is doubled and the quote
            // itself escaped.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\'); // before the closing quote
        line += '"';
    }
    return line;
}

int os_spawn(const std::vector<std::string> &arguments, bool wait)
{
    if (arguments.empty() || arguments[0].empty()) {
        errno = EINVAL;
        return -1;
    }
    std::string program = find_program(arguments[0]);
    if (program.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (ends_with_batch_extension(program) && !safe_for_batch(arguments)) {
        errno = EINVAL;
        return -1;
    }
    std::string line = os_command_line(arguments);
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        errno = GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    CloseHandle(process.hThread);
    if (!wait) {
        CloseHandle(process.hProcess);
        return 0;
    }
    DWORD code = 0;
    bool ok = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
              GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return ok ? static_cast<int>(code) : -1;
}

// cmd.exe takes the rest of its command line after "/c" as the command, as the user typed it.
int os_shell_command(const char *text)
{
    char shell[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("COMSPEC", shell, sizeof shell);
    std::string program = n > 0 && n < sizeof shell ? std::string(shell, n) : find_program("cmd.exe");
    if (program.empty())
        return -1;
    std::string line = "\"" + program + "\" /c " + (text ? text : "");
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    DWORD code = 0;
    bool ok = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
              GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return ok ? static_cast<int>(code) : -1;
}

extern "C" {

// Windows keeps no finished child around: there is never anything to reap.
int sm_reap_children(void) { return 0; }

int sm_launch(const char *command)
{
    return os_spawn(os_split_command(command), false) == 0 ? 0 : -1;
}

// The answers of WinExec: above 31 when started, 2 when the program was not found, 0 for any
// other failure.
int sm_winexec(const char *command)
{
    if (os_spawn(os_split_command(command), false) == 0)
        return 33;
    return errno == ENOENT ? 2 : 0;
}

void sm_sleep_os(int milliseconds)
{
    if (milliseconds > 0)
        Sleep(static_cast<DWORD>(milliseconds));
}

} // extern "C"
