// A PostgreSQL server of the test's own: a cluster made with initdb in a temporary folder (C
// locale, trust authentication for the test's user, a password for one other role), listening
// only on a Unix socket in that folder, started and stopped with pg_ctl. initdb refuses to run
// as root: under root the folder is made over to the "postgres" user (else "nobody") and the
// server's programs run as that user. Every step has a time limit; stop() (also run by the
// destructor) stops the server and removes the folder whatever happened before.
#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <fcntl.h>

namespace dm_test {

class PgServer {
public:
    ~PgServer() { stop(); }

    // The server's programs: the highest version folder of the server package.
    static std::string bin_dir()
    {
        std::string best;
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            std::string bin = entry.path().string() + "/bin";
            if (std::filesystem::exists(bin + "/initdb") && bin > best)
                best = bin;
        }
        return best;
    }

    // Starts the server; false with the reason.
    bool start(std::string *why)
    {
        bin_ = bin_dir();
        if (bin_.empty())
            return fail(why, "PostgreSQL's server programs are missing: install postgresql");
        char pattern[] = "/tmp/vnt-pg-XXXXXX";
        if (!mkdtemp(pattern))
            return fail(why, "no temporary folder");
        dir_ = pattern;
        if (getuid() == 0) {
            const passwd *pw = getpwnam("postgres");
            if (!pw)
                pw = getpwnam("nobody");
            if (!pw)
                return fail(why, "no unprivileged user to run the server as");
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            if (chown(dir_.c_str(), uid_, gid_) != 0)
                return fail(why, "the folder cannot be made over to the server's user");
        }
        const std::string data = dir_ + "/data";
        if (run({bin_ + "/initdb", "-D", data, "-A", "trust", "-U", "vnt", "-E", "UTF8",
                 "--locale=C", "--no-sync"}, 120) != 0)
            return fail(why, "initdb failed: " + log());
        std::ofstream(data + "/postgresql.conf", std::ios::app)
            << "listen_addresses = ''\nunix_socket_directories = '" << dir_
            << "'\nport = 5432\nfsync = off\nsynchronous_commit = off\n";
        std::string hba;
        {
            std::ifstream in(data + "/pg_hba.conf");
            hba.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::ofstream(data + "/pg_hba.conf") << "local all pwuser scram-sha-256\n" << hba;
        if (run({bin_ + "/pg_ctl", "-D", data, "-l", dir_ + "/server.log", "-w", "-t", "60",
                 "start"}, 90) != 0)
            return fail(why, "the server did not start: " + log());
        started_ = true;
        return true;
    }

    // Stops the server (at once) and removes its folder.
    void stop()
    {
        if (started_)
            run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "-t", "30",
                 "stop"}, 60);
        started_ = false;
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            dir_.clear();
        }
    }

    bool running() const { return started_; }
    std::string dir() const { return dir_; }

private:
    static bool fail(std::string *why, const std::string &text)
    {
        *why = text;
        return false;
    }

    std::string log() const
    {
        std::ifstream in(dir_ + "/steps.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Runs a program as the server's user, its output into the folder's steps.log; its exit
    // status, or -1 when it could not start or was stopped at the time limit.
    int run(const std::vector<std::string> &args, int seconds)
    {
        const std::string out = dir_ + "/steps.log";
        pid_t pid = fork();
        if (pid < 0)
            return -1;
        if (pid == 0) {
            if (getuid() == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0)
                    _exit(126);
            }
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
            if (chdir(dir_.c_str()) != 0)
                _exit(126);
            std::vector<char *> argv;
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        for (int waited = 0; waited < seconds * 20; waited++) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            usleep(50000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    std::string bin_, dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool started_ = false;
};

} // namespace dm_test
