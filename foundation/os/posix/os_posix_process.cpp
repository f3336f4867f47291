// Processes without a shell: a command line is split into arguments (os_split_command) and the
// program is started with posix_spawnp, so no text handed in (a file name, a script value) can add
// commands, redirections or substitutions. Programs started without waiting are remembered
// and reaped by sm_reap_children, which every start also runs, so they do not stay zombies.
// os_shell_command is the one exception: a script's shell command is meant for the shell, and
// goes to it whole as the one argument of "sh -c" (no further shell in between).
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/os/os_charset.h"
#include "foundation/os/os_host.h"
#include "vnt/sm_os.h"

extern char **environ;

namespace {
std::vector<pid_t> running_children;
} // namespace

int os_spawn(const std::vector<std::string> &arguments, bool wait)
{
    sm_reap_children();
    if (arguments.empty()) {
        errno = EINVAL;
        return -1;
    }
    // The program reads its arguments in the locale's character set.
    std::vector<std::string> host;
    for (const std::string &argument : arguments)
        host.push_back(os_text_to_system(argument.c_str()));
    std::vector<char *> argv;
    for (std::string &argument : host)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    if (!wait) {
        running_children.push_back(pid);
        return 0;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

int os_shell_command(const char *text)
{
    return os_spawn({"/bin/sh", "-c", text ? text : ""}, true);
}

extern "C" {

int sm_reap_children(void)
{
    int reaped = 0;
    for (size_t i = 0; i < running_children.size();) {
        int status;
        pid_t done = waitpid(running_children[i], &status, WNOHANG);
        if (done == running_children[i] || (done < 0 && errno == ECHILD)) {
            running_children.erase(running_children.begin() + static_cast<long>(i));
            reaped++;
        } else {
            i++;
        }
    }
    return reaped;
}

int sm_launch(const char *command)
{
    return os_spawn(os_split_command(command), false) == 0 ? 0 : -1;
}

// The answers of the Windows call: above 31 when started, 2 when the program was not found,
// 0 for any other failure.
int sm_winexec(const char *command)
{
    if (os_spawn(os_split_command(command), false) == 0)
        return 33;
    return errno == ENOENT ? 2 : 0;
}

void sm_sleep_os(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    struct timespec wanted = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {
    }
}

} // extern "C"
