// Second processes for tests that need two (locks, shared libraries, crashes): the test program
// starts itself again to play a registered child role, and parent and child talk through a pair
// of pipes, one character at a time, so each side waits for the other without timing anything.
// fork() does not exist on every host; starting the program anew works on all of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// One end of the conversation: characters to the other process and from it.
class Channel {
public:
    Channel(intptr_t in, intptr_t out) : in_(in), out_(out) {}
    bool send(char c);
    // The next character, or -1 when the other side has closed its end (or died).
    int receive();
    // Closes the sending end (the other side then reads the end) or the receiving end.
    void close_out();
    void close_in();

private:
    intptr_t in_;
    intptr_t out_;
};

// A child role: runs in the child process with the channel to the parent and the arguments the
// parent gave; answers the child's exit status.
using ChildMain = int (*)(Channel &parent, const std::vector<std::string> &arguments);

// Registers a role under its name (at static initialisation); answers true.
bool register_child_role(const char *name, ChildMain main);

// Runs the role named by argv[0]; argv[1] and argv[2] are the channel, the rest its arguments.
int run_child_role(int argc, char **argv);

// The test program's own file, for starting it again.
std::string self_program();

// Runs a program with exactly the given environment ("NAME=value" entries), its standard output
// and error going to the two files (its input read from in_file when one is given, else the
// test's own), and waits for it: its exit status, or -1 when it could not be started or did not
// end normally. No shell is involved.
int run_program(const std::string &program, const std::vector<std::string> &arguments,
                const std::vector<std::string> &environment, const std::string &out_file,
                const std::string &err_file, const std::string &in_file = "");

// A child process playing a role. The destructor waits for it.
class ChildProcess {
public:
    ChildProcess(const std::string &role, const std::vector<std::string> &arguments = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return started_; }
    Channel &channel() { return channel_; }
    // Waits for the child to end; its exit status, or -1 when it did not end normally.
    int wait();

private:
    bool started_ = false;
    bool waited_ = false;
    int status_ = -1;
    intptr_t process_ = 0;
    Channel channel_{-1, -1};
};

} // namespace test_support
