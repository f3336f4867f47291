// The terminal device on a real terminal (a pseudo-terminal): raw mode while the device runs,
// the terminal handed back on SIGTSTP and taken again on SIGCONT, and restored when the
// program is killed with SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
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

// In the child: the device on the pseudo-terminal, started in screen mode.
void start_device_on(const char *slave_name)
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
}

// The child: the device waiting for keys, with its own cursor shape.
void run_device()
{
    sm_video_string_set(PI_VCAP_CURSOR_INSERT, "\x1b[6 q", 0); // a bar in insert mode
    pi_io(PI_IO_TERMINAL, PI_VCAP_CURSOR_INSERT, nullptr);
    pi_io(PI_IO_FLUSH, 0, nullptr);
    for (;;)
        pi_io(PI_IO_READ, -1, nullptr); // a stop and a continue come back here as REFR
}

// A pseudo-terminal (of the given size when one is given) and a child that runs a device
// function on it; the child never outlives the test, whatever assertion fails.
class TermDevice : public ::testing::Test {
protected:
    void TearDown() override
    {
        int status = 0;
        if (child > 0 && waitpid(child, &status, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        if (keep >= 0)
            close(keep);
        if (master >= 0)
            close(master);
        sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    }
    void start(void (*child_main)(), int rows = 0, int columns = 0)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        if (rows > 0) {
            struct winsize window {};
            window.ws_row = static_cast<unsigned short>(rows);
            window.ws_col = static_cast<unsigned short>(columns);
            ASSERT_EQ(ioctl(master, TIOCSWINSZ, &window), 0);
        }
        std::string slave_name = ptsname(master);
        keep = open(slave_name.c_str(), O_RDWR | O_NOCTTY); // the terminal as the shell sees it
        ASSERT_GE(keep, 0);
        ASSERT_TRUE(cooked(keep));
        sigset_t child_signal;
        sigemptyset(&child_signal);
        sigaddset(&child_signal, SIGCHLD);
        sigprocmask(SIG_BLOCK, &child_signal, &previous_mask);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
            start_device_on(slave_name.c_str());
            child_main();
            _exit(0);
        }
    }
    int master = -1;
    int keep = -1;
    pid_t child = -1;
    sigset_t previous_mask;
};

TEST_F(TermDevice, TheTerminalIsHandedBackOnStopAndRestoredWhenKilled)
{
    start(run_device);
    if (HasFatalFailure())
        return;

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
}

// The suspend key (Ctrl-Z) is read by the device: the terminal is handed back first, then the
// whole process group stops (make and the shell of `make run` with it), so that one SIGCONT
// (the shell's fg) brings the display back. Left to the terminal, the key stopped make before
// the program had handed the terminal back.
TEST_F(TermDevice, TheSuspendKeyHandsTheTerminalBackThenStopsTheProcessGroup)
{
    start(run_device);
    if (HasFatalFailure())
        return;
    std::string seen;
    read_until(master, "\x1b[6 q", seen);
    ASSERT_NE(seen.find("\x1b[?1049h"), std::string::npos);
    EXPECT_FALSE(cooked(keep));

    ASSERT_EQ(write(master, "\x1a", 1), 1);
    int status = 0;
    ASSERT_EQ(wait_child(child, status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(cooked(keep));
    seen.clear();
    read_until(master, "\x1b[?1049l", seen);
    EXPECT_NE(seen.find("\x1b[?1049l"), std::string::npos);

    kill(child, SIGCONT);
    seen.clear();
    read_until(master, "\x1b[6 q", seen);
    EXPECT_NE(seen.find("\x1b[?1049h"), std::string::npos);
    EXPECT_FALSE(cooked(keep));
    struct termios settings {};
    tcgetattr(keep, &settings);
    EXPECT_EQ(settings.c_cc[VSUSP], _POSIX_VDISABLE); // read as a key while the device runs
}

// The child of the next test: writes to standard error while the display is up, tells the
// terminal's size as the device reports it, and leaves the display at the first key.
void run_device_writing_errors()
{
    pi_io(PI_IO_FLUSH, 0, nullptr);
    const char warning[] = "written while the display is up\n";
    if (write(2, warning, sizeof warning - 1) < 0)
        _exit(5);
    PiWindowSize size{0, 0};
    std::string told = pi_io(PI_IO_WINDOW_SIZE, 0, &size) == 1
                           ? "size " + std::to_string(size.rows) + "x" + std::to_string(size.columns) + ";"
                           : std::string("no size;");
    if (write(1, told.data(), told.size()) < 0)
        _exit(5);
    pi_io(PI_IO_READ, -1, nullptr);
    pi_io(PI_IO_TERMINAL, PI_TERM_LEAVE, nullptr);
    pi_io(PI_IO_END, 0, nullptr);
    _exit(0);
}

// What the program writes to standard error while the display is up would be drawn over the
// display and lost with the alternate screen: it is shown once the terminal is handed back.
TEST_F(TermDevice, StandardErrorWrittenWhileTheDisplayIsUpShowsAfterItAndTheSizeIsTold)
{
    start(run_device_writing_errors, 30, 100);
    if (HasFatalFailure())
        return;
    std::string seen;
    read_until(master, "size 30x100;", seen);
    ASSERT_NE(seen.find("size 30x100;"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("written while"), std::string::npos) << "shown over the display: " << seen;
    ASSERT_EQ(write(master, "x", 1), 1);
    read_until(master, "written while the display is up", seen);
    const std::size_t left = seen.find("\x1b[?1049l");
    const std::size_t shown = seen.find("written while the display is up");
    ASSERT_NE(left, std::string::npos) << seen;
    ASSERT_NE(shown, std::string::npos) << seen;
    EXPECT_LT(left, shown); // on the terminal's normal screen, after the display
    int status = 0;
    ASSERT_EQ(wait_child(child, status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
