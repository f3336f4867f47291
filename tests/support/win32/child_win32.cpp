// Child processes of the tests on Windows: anonymous pipes whose child ends are inheritable, and
// CreateProcessA of the test program itself with the handle values on its command line. The
// parent's ends are not inherited, so the child sees the end of the conversation when the
// parent closes them.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "foundation/os/os_host.h"
#include "tests/support/child_process.h"

namespace test_support {

namespace {
// Starts child processes in two ways. ChildProcess runs this same program again and talks to it
// one byte at a time through a Channel over two pipes, while run_program runs another program with
// its output streams in files and returns when it has ended. Handles are kept as intptr_t values
// in the class members and passed as decimal text to the child, so they are converted at each
// Windows call. A child is ended by wait(), which the destructor also calls.
HANDLE as_handle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }
intptr_t as_value(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }
} // namespace

std::string self_program()
{
    char program[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    // A path that does not fit makes the call return the full buffer size, so a length equal to
    // sizeof program is rejected as truncated. Callers see an empty string for either failure.
    return length > 0 && length < sizeof program ? std::string(program, length) : std::string();
}

bool Channel::send(char c)
{
    DWORD written = 0;
    return WriteFile(as_handle(out_), &c, 1, &written, nullptr) && written == 1;
}

int Channel::receive()
{
    // Unsigned, so that a received byte 0xFF comes back as 255 and not as the -1 that reports the
    // end or an error.
    unsigned char c;
    DWORD got = 0;
    if (!ReadFile(as_handle(in_), &c, 1, &got, nullptr) || got != 1)
        return -1;
    return c;
}

void Channel::close_out()
{
    // Both -1 and 0 count as no handle. Storing -1 afterwards makes a second call do nothing,
    // which wait() relies on after a test has closed this end itself.
    if (out_ != -1 && out_ != 0)
        CloseHandle(as_handle(out_));
    out_ = -1;
}

void Channel::close_in()
{
    if (in_ != -1 && in_ != 0)
        CloseHandle(as_handle(in_));
    in_ = -1;
}

// Does not throw: a failed pipe or start returns early with started_ not set, and wait() then
// returns status_ without touching a process.
ChildProcess::ChildProcess(const std::string &role, const std::vector<std::string> &arguments)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE to_child_read, to_child_write, from_child_read, from_child_write;
    if (!CreatePipe(&to_child_read, &to_child_write, &inherit, 0))
        return;
    if (!CreatePipe(&from_child_read, &from_child_write, &inherit, 0)) {
        CloseHandle(to_child_read);
        CloseHandle(to_child_write);
        return;
    }
    SetHandleInformation(to_child_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_child_read, HANDLE_FLAG_INHERIT, 0);

    const std::string program = self_program();
    // The child gets its read end first and its write end second, before the caller's own
    // arguments. An inherited handle has the same value in the child, so the number is enough to
    // use it.
    std::vector<std::string> words = {program, "--vnt-child", role,
                                      std::to_string(as_value(to_child_read)),
                                      std::to_string(as_value(from_child_write))};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::string line = os_command_line(words);
    // CreateProcessA takes a non-const command line, so it gets a NUL-terminated copy it may write
    // to.
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // A loaded host (wine under a busy CI machine) now and then refuses a start it takes a
    // moment later: try a few times before calling the child not started.
    for (int attempt = 0; attempt < 5 && !started_ && !program.empty(); attempt++) {
        // The pauses grow: 200, 400, 600 and 800 ms, two seconds in all before the fifth and last
        // try.
        if (attempt > 0)
            Sleep(200 * attempt);
        started_ = CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
    }
    // Read before the CloseHandle calls below, which could replace the error code.
    const DWORD start_error = started_ ? 0 : GetLastError();
    // The parent must drop its copies of the child's ends: while it held from_child_write itself,
    // receive() would never see the end of the pipe after the child exits.
    CloseHandle(to_child_read);
    CloseHandle(from_child_write);
    channel_ = Channel(as_value(from_child_read), as_value(to_child_write));
    if (!started_) {
        std::fprintf(stderr, "cannot start the child role %s: error %lu\n", role.c_str(),
                     static_cast<unsigned long>(start_error));
        channel_.close_in();
        channel_.close_out();
        return;
    }
    CloseHandle(process.hThread);
    process_ = as_value(process.hProcess);
}

// Only the first call waits; later ones return the stored status.
int ChildProcess::wait()
{
    if (!started_ || waited_)
        return status_;
    waited_ = true;
    // Closed before the wait: a child that reads until the end of its input would otherwise never
    // exit, and both sides would wait for each other.
    channel_.close_out();
    HANDLE process = as_handle(process_);
    DWORD code = 0;
    if (WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code))
        status_ = static_cast<int>(code);
    CloseHandle(process);
    // The read end stays open until the child has exited, so a child still writing does not meet a
    // broken pipe.
    channel_.close_in();
    return status_;
}

// Returns the program's exit code, or -1 when an output file cannot be opened or the program does
// not start. The environment given replaces the parent's, it is not added to it.
int run_program(const std::string &program, const std::vector<std::string> &arguments,
                const std::vector<std::string> &environment, const std::string &out_file,
                const std::string &err_file, const std::string &in_file)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::string line = os_command_line(words);
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    // The environment block: NUL-terminated entries and a final NUL (two for an empty one).
    std::vector<char> block;
    for (const std::string &variable : environment) {
        block.insert(block.end(), variable.begin(), variable.end());
        block.push_back('\0');
    }
    block.push_back('\0');
    // Needed only when the list is empty; otherwise the NUL before it already ends the block.
    block.push_back('\0');
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Only reading is shared, so out_file and err_file must be different files: a second open for
    // writing of the same one fails and the result is -1.
    HANDLE out = CreateFileA(out_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileA(err_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE in = INVALID_HANDLE_VALUE;
    if (!in_file.empty())
        in = CreateFileA(in_file.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    int status = -1;
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in != INVALID_HANDLE_VALUE ? in : GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process = {};
        std::string file = program;
        // The length is tested first because size() - 4 would wrap around for a shorter name.
        // "tool" becomes "tool.exe", while the command line keeps the name as given.
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".exe") != 0)
            file += ".exe";
        // Under a heavy load Wine now and then fails to start a program that is there: a start
        // that fails is tried again.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; attempt++) {
            if (attempt)
                Sleep(1000);
            started = CreateProcessA(file.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, block.data(),
                                     nullptr, &startup, &process);
        }
        if (started) {
            DWORD code = 0;
            if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.hProcess, &code))
                status = static_cast<int>(code);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    return status;
}

ChildProcess::~ChildProcess()
{
    wait();
}

} // namespace test_support
