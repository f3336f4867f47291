// vntrun32 on a terminal (a pseudo-terminal): it takes the terminal device by default, finds
// the key and video files of the terminal type through its first setup file, turns the
// terminal's byte sequences into logical keys, and gives the terminal back as it found it,
// also when it is killed with SIGTERM.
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
#include <vector>

namespace {

const std::string kBuild = VNT_TEST_BINARY_DIR;

// Reads what the program writes until `wanted` shows (or the program went quiet for the guard
// time, which only a broken program reaches).
bool read_until(int master, const std::string &wanted, std::string &seen)
{
    char buffer[512];
    while (seen.find(wanted) == std::string::npos) {
        struct pollfd watched {master, POLLIN, 0};
        if (poll(&watched, 1, 10000) <= 0)
            return false;
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        seen.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

bool cooked(int tty)
{
    struct termios settings {};
    tcgetattr(tty, &settings);
    return (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO);
}

pid_t wait_child(pid_t child, int &status)
{
    sigset_t child_signal;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    for (int tries = 0; tries < 100; tries++) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done != 0)
            return done;
        struct timespec guard {0, 100000000};
        sigtimedwait(&child_signal, nullptr, &guard);
    }
    return -1;
}

class Vntrun32Terminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        sigset_t child_signal;
        sigemptyset(&child_signal);
        sigaddset(&child_signal, SIGCHLD);
        sigprocmask(SIG_BLOCK, &child_signal, &previous_mask);
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave_name = ptsname(master);
        keep = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(keep, 0);
    }
    void TearDown() override
    {
        int status = 0;
        if (child > 0 && waitpid(child, &status, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        close(keep);
        close(master);
        sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    }
    // Starts vntrun32 --keys on the pseudo-terminal as an xterm, with the built data files.
    void start()
    {
        std::vector<std::string> environment = {
            "TERM=xterm", "SMBASE=/nonexistent-vnt", "LANG=C.UTF-8",
            "SMVARS=" + kBuild + "/data/setup/smvars.bin",
            "SMPATH=" + kBuild + "/data/msg;" + kBuild + "/data/term"};
        std::string program = kBuild + "/vntrun32";
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
            setpgid(0, 0);
            int slave = open(slave_name.c_str(), O_RDWR);
            if (slave < 0)
                _exit(126);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            std::vector<char *> envp;
            for (std::string &variable : environment)
                envp.push_back(variable.data());
            envp.push_back(nullptr);
            char keys_option[] = "--keys";
            char *argv[] = {program.data(), keys_option, nullptr};
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
    }
    int master = -1;
    int keep = -1;
    std::string slave_name;
    pid_t child = -1;
    sigset_t previous_mask;
};

TEST_F(Vntrun32Terminal, KeysFromTheTerminalAreTranslatedAndTheTerminalIsGivenBack)
{
    start();
    std::string seen;
    ASSERT_TRUE(read_until(master, "Press keys", seen)) << seen;
    EXPECT_NE(seen.find("\x1b[?1049h"), std::string::npos); // the alternate screen
    EXPECT_FALSE(cooked(keep));
    ASSERT_EQ(write(master, "\x1b[A", 3), 3);
    ASSERT_TRUE(read_until(master, "UARR [Up]", seen)) << seen;
    ASSERT_EQ(write(master, "\x1b[15~", 5), 5);
    ASSERT_TRUE(read_until(master, "PF5 [F5]", seen)) << seen;
    ASSERT_EQ(write(master, "\xc3\xa9", 2), 2); // e acute, typed in UTF-8
    ASSERT_TRUE(read_until(master, "Key 233 \xc3\xa9", seen)) << seen;
    ASSERT_EQ(write(master, "\x1b", 1), 1); // ESC alone: EXIT after the key time-out
    int status = 0;
    ASSERT_EQ(wait_child(child, status), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(cooked(keep));
}

TEST_F(Vntrun32Terminal, SigtermRestoresTheTerminal)
{
    start();
    std::string seen;
    ASSERT_TRUE(read_until(master, "Press keys", seen)) << seen;
    EXPECT_FALSE(cooked(keep));
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(wait_child(child, status), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(cooked(keep));
    seen.clear();
    EXPECT_TRUE(read_until(master, "\x1b[?1049l", seen)); // the normal screen is back
}

} // namespace
