// Child processes of the tests on POSIX hosts: pipes and fork; the child runs its role and ends
// with _exit, so it never returns into the test that started it.
#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_process.h"

extern char **environ;

namespace test_support {

// The link is resolved by whichever process opens it. A child of posix_spawn still runs this
// program's image at that moment, so the link names the test program there too.
std::string self_program() { return "/proc/self/exe"; }

bool Channel::send(char c)
{
    for (;;) {
        ssize_t n = write(static_cast<int>(out_), &c, 1);
        if (n == 1)
            return true;
        // An interrupted call has transferred nothing, so trying again cannot send the character
        // twice.
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

int Channel::receive()
{
    // Unsigned, so that bytes 0x80 to 0xFF come back as 128 to 255 and cannot be mistaken for the
    // -1 that marks the end.
    unsigned char c;
    for (;;) {
        ssize_t n = read(static_cast<int>(in_), &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

void Channel::close_out()
{
    if (out_ >= 0)
        close(static_cast<int>(out_));
    // Forgetting the number makes a second close do nothing; the system may have given the same
    // number to another file by then.
    out_ = -1;
}

void Channel::close_in()
{
    if (in_ >= 0)
        close(static_cast<int>(in_));
    in_ = -1;
}

ChildProcess::ChildProcess(const std::string &role, const std::vector<std::string> &arguments)
{
    int to_child[2], from_child[2];
    // Close-on-exec keeps these ends out of programs started by run_program. The forked role keeps
    // its copies, since it never calls exec.
    if (pipe2(to_child, O_CLOEXEC) != 0)
        return;
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return;
    }
    // fork without exec: the role runs in a copy of this process at once, which costs far less
    // than starting the program anew (many tests start hundreds of children, some sanitized).
    pid_t pid = fork();
    if (pid == 0) {
        // The child drops the parent's ends. If it kept its copy of to_child[1], its own reads
        // would never see the end after the parent closes that side.
        close(to_child[1]);
        close(from_child[0]);
        // The descriptors travel as decimal text because run_child_role parses them from argv; the
        // numbers stay valid since fork copies the descriptor table.
        std::vector<std::string> words = {role, std::to_string(to_child[0]), std::to_string(from_child[1])};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        // _exit skips the atexit handlers, static destructors and stdio flushing that the copy
        // inherited from the parent. No closing null is needed in argv, as run_child_role goes by
        // the count.
        _exit(run_child_role(static_cast<int>(argv.size()), argv.data()));
    }
    started_ = pid > 0;
    // While the parent held from_child[1], receive() could not report the end after the child
    // died.
    close(to_child[0]);
    close(from_child[1]);
    process_ = pid;
    channel_ = Channel(from_child[0], to_child[1]);
    if (!started_) {
        channel_.close_in();
        channel_.close_out();
    }
}

int ChildProcess::wait()
{
    // A child can be reaped only once, so later calls, including the destructor's, answer the
    // stored status.
    if (!started_ || waited_)
        return status_;
    waited_ = true;
    channel_.close_out(); // a child still reading sees the end instead of waiting forever
    int status = 0;
    pid_t pid = static_cast<pid_t>(process_);
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return status_;
    // The receiving end stays open until the child has ended, so that a child still sending does
    // not meet a broken pipe.
    channel_.close_in();
    // A child killed by a signal gives -1; one that returns 125 gives 125.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}

int run_program(const std::string &program, const std::vector<std::string> &arguments,
                const std::vector<std::string> &environment, const std::string &out_file,
                const std::string &err_file, const std::string &in_file)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // posix_spawn wants pointers to writable characters, hence the copies. The pointers are taken
    // only once each vector is complete, because growth could move the strings.
    std::vector<std::string> variables = environment;
    std::vector<char *> argv, envp;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!in_file.empty())
        posix_spawn_file_actions_addopen(&actions, 0, in_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    // The program is used as a path, without a search through PATH. The file actions run in the
    // child, so the test's own output stays where it was.
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildProcess::~ChildProcess()
{
    // Without an earlier wait() this closes the sending end and blocks until the child ends.
    wait();
}

} // namespace test_support
