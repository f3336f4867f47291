// The terminal device on a real terminal (a pseudo-terminal): raw mode while the device runs,
// the terminal handed back on SIGTSTP and taken again on SIGCONT, and restored when the
// program is killed with SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "manager/term/video_strings.h"
#include "platform/term/term_device.h"
#include "foundation/hooks/pi_hooks.h"

namespace {

// Everything the child wrote up to the text `wanted` (or what came until the child went quiet
// for the guard time, which only a broken device reaches).
std::string read_until(int master, const std::string &wanted, std::string &seen)
{
    char buffer[512];
    while (seen.find(wanted) == std::string::npos) {
        struct pollfd watched {master, POLLIN, 0};
        if (poll(&watched, 1, 10000) <= 0)
            break;
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        seen.append(buffer, static_cast<size_t>(got));
    }
    return seen;
}

// waitpid for a stop or the end, giving up (-1) after the guard time instead of hanging.
pid_t wait_child(pid_t child, int &status, int options)
{
    sigset_t child_signal;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    for (int tries = 0; tries < 100; tries++) {
        pid_t done = waitpid(child, &status, options | WNOHANG);
        if (done != 0)
            return done;
        struct timespec guard {0, 100000000};
        sigtimedwait(&child_signal, nullptr, &guard); // wakes on the child's change
    }
    return -1;
}

bool cooked(int tty)
{
    struct termios settings {};
    tcgetattr(tty, &settings);
    return (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO) && (settings.c_iflag & ICRNL);
}

// The child: the device on the pseudo-terminal, started in screen mode, waiting for a key.
[[noreturn]] void run_device(const char *slave_name)
{
    // A process group of its own in the test's session, as a shell starts a job: a stop
    // signal stops it (the group of a new session would be orphaned, and not stopped).
    setpgid(0, 0);
    int slave = open(slave_name, O_RDWR);
    if (slave < 0)
        _exit(3);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2); // nothing of the test's own output stays open in the child
    if (term_device_install() != 0)
        _exit(4);
    pi_io(PI_IO_INIT, 0, nullptr);
    pi_io(PI_IO_TERMINAL, PI_TERM_ENTER, nullptr);
    sm_video_string_set(PI_VCAP_CURSOR_INSERT, "\x1b[6 q", 0); // a bar in insert mode
    pi_io(PI_IO_TERMINAL, PI_VCAP_CURSOR_INSERT, nullptr);
    pi_io(PI_IO_FLUSH, 0, nullptr);
    for (;;)
        pi_io(PI_IO_READ, -1, nullptr); // a stop and a continue come back here as REFR
}

TEST(TermDevice, TheTerminalIsHandedBackOnStopAndRestoredWhenKilled)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave_name = ptsname(master);
    int keep = open(slave_name.c_str(), O_RDWR | O_NOCTTY); // the terminal as the shell sees it
    ASSERT_GE(keep, 0);
    ASSERT_TRUE(cooked(keep));

    sigset_t child_signal, previous_mask;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child_signal, &previous_mask);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
        run_device(slave_name.c_str());
    }
    // A failed assertion returns early: the child must not outlive the test.
    struct Reaper {
        pid_t child;
        ~Reaper()
        {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == 0) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
            }
        }
    } reaper{child};

    std::string seen;
    read_until(master, "\x1b[?1049h", seen);
    ASSERT_NE(seen.find("\x1b[?1049h"), std::string::npos);
    EXPECT_FALSE(cooked(keep)); // raw while the device runs

    kill(child, SIGTSTP);
    int status = 0;
    ASSERT_EQ(wait_child(child, status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(cooked(keep)); // handed back while stopped
    seen.clear();
    read_until(master, "\x1b[?1049l", seen);
    EXPECT_NE(seen.find("\x1b[?1049l"), std::string::npos); // the normal screen is back
    EXPECT_NE(seen.find("\x1b[0 q"), std::string::npos);    // with the terminal's own cursor

    kill(child, SIGCONT);
    seen.clear();
    read_until(master, "\x1b[6 q", seen); // taken again, with the program's cursor
    EXPECT_NE(seen.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(seen.find("\x1b[6 q"), std::string::npos);
    EXPECT_FALSE(cooked(keep));

    kill(child, SIGTERM);
    ASSERT_EQ(wait_child(child, status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM); // it still dies of it
    EXPECT_TRUE(cooked(keep));
    seen.clear();
    read_until(master, "\x1b[?1049l", seen);
    EXPECT_NE(seen.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(seen.find("\x1b[0 q"), std::string::npos);
    close(keep);
    close(master);
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

} // namespace
