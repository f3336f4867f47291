// A tmux pane running the sample application for the tests of what a user sees: keys are sent
// to the pane and what it shows, and where its cursor stands, are read back. Skipped where tmux
// is not installed. The tests of one file share nothing between processes: each has its own
// tmux server and temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "support/child_process.h"

namespace sample_tmux {

using test_support::TempDir;

const std::string kBuild = VNT_TEST_BINARY_DIR;

inline std::string find_in_path(const char *program)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::filesystem::path candidate = std::filesystem::path(dir) / program;
        std::error_code error;
        if (!dir.empty() && std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return "";
}

class SampleTmux : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmux = find_in_path("tmux");
        if (tmux.empty())
            GTEST_SKIP() << "tmux is not installed";
        environment = {"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "TMUX_TMPDIR=" + dir.path(),
                       "TERM=xterm"};
    }
    void TearDown() override
    {
        if (!tmux.empty())
            run({"kill-server"});
    }
    int run(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> words = {"-L", "vnt"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return test_support::run_program(tmux, words, environment, dir.file("tmux.out"), dir.file("tmux.err"));
    }
    std::string pane()
    {
        if (run({"capture-pane", "-p", "-t", "app"}) != 0)
            return "";
        return test_support::read_file(dir.file("tmux.out"));
    }
    // Waits until the pane shows (or, with shown false, no longer shows) the text; the guard only
    // ends a broken run.
    bool wait_for(const std::string &text, bool shown = true)
    {
        for (int tries = 0; tries < 400; tries++) {
            if ((pane().find(text) != std::string::npos) == shown)
                return true;
            struct timespec pause {0, 25000000};
            nanosleep(&pause, nullptr);
        }
        return false;
    }
    // The pane's cursor as "column,row".
    std::string cursor()
    {
        if (run({"display-message", "-p", "-t", "app", "#{cursor_x},#{cursor_y}"}) != 0)
            return "";
        std::string shown = test_support::read_file(dir.file("tmux.out"));
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
            shown.pop_back();
        return shown;
    }
    bool wait_for_cursor(const std::string &where)
    {
        for (int tries = 0; tries < 400; tries++) {
            if (cursor() == where)
                return true;
            struct timespec pause {0, 25000000};
            nanosleep(&pause, nullptr);
        }
        return false;
    }
    // Starts the sample application in the pane (of the given size, opening the given first
    // screen, with settings put before the command), with the sample's own setup as `make run`
    // has it; its exit status goes to the file status. Another application's library may take the
    // sample's place.
    void start(const std::string &status, const std::string &columns = "80", const std::string &rows = "25",
               const std::string &first = "vnmain", const std::string &settings = "",
               const std::string &library = kBuild + "/data/sample/sample.lib")
    {
        const std::string command =
            settings + " SMBASE=/nonexistent-vnt LANG=C.UTF-8 SMVARS=" + kBuild + "/data/setup/smvars.bin SMSETUP=" + kBuild +
            "/data/sample/vnsetup.bin SMPATH='" + kBuild + "/data/msg;" + kBuild + "/data/term;" + kBuild + "/data/colour;" + kBuild + "/data/report' " +
            kBuild + "/vntrun32 --lib " + kBuild + "/data/system/vntrun4.lib --lib " + library + " --app " +
            first + "; echo $? > " +
            status + "; sleep 60";
        ASSERT_EQ(run({"new-session", "-d", "-s", "app", "-x", columns, "-y", rows, "sh", "-c", command}), 0);
    }
    // Runs a shell command line in a pane of the given size.
    void start_command(const std::string &command, const std::string &columns = "80", const std::string &rows = "24")
    {
        ASSERT_EQ(run({"new-session", "-d", "-s", "app", "-x", columns, "-y", rows, "sh", "-c", command}), 0);
    }
    // The pane's line (0-based), or "" when it has none.
    std::string line(int number)
    {
        std::stringstream lines(pane());
        std::string text;
        for (int i = 0; i <= number; i++)
            if (!std::getline(lines, text))
                return "";
        return text;
    }
    // The guard may be shortened where a step is tried again.
    bool wait_for_line(int number, const std::string &text, int guard = 400)
    {
        for (int tries = 0; tries < guard; tries++) {
            if (line(number).find(text) != std::string::npos)
                return true;
            struct timespec pause {0, 25000000};
            nanosleep(&pause, nullptr);
        }
        return false;
    }
    void keys(const std::vector<std::string> &keys)
    {
        if (keys.empty())
            return;
        std::vector<std::string> words = {"send-keys", "-t", "app"};
        words.insert(words.end(), keys.begin(), keys.end());
        ASSERT_EQ(run(words), 0);
    }
    struct Step {
        std::vector<std::string> keys; // a leading "-l" sends the rest as text
        int line;                      // the pane line that shows afterwards (-1: any)
        std::string text;              // what
    };
    // Sends keys in order; "-l" before a word sends that word as text.
    void send(const std::vector<std::string> &words)
    {
        std::vector<std::string> named;
        for (std::size_t i = 0; i < words.size(); i++) {
            if (words[i] != "-l" || i + 1 == words.size()) {
                named.push_back(words[i]);
                continue;
            }
            keys(named);
            named.clear();
            keys({"-l", words[++i]});
        }
        keys(named);
    }
    void play(const std::vector<Step> &steps)
    {
        for (const Step &step : steps) {
            SCOPED_TRACE(step.text);
            send(step.keys);
            ASSERT_TRUE(step.line < 0 ? wait_for(step.text) : wait_for_line(step.line, step.text)) << pane();
        }
    }
    // The pane's lines from..to (0-based), one text.
    std::string lines(int from, int to)
    {
        std::string text;
        for (int number = from; number <= to; number++)
            text += line(number) + "\n";
        return text;
    }
    bool wait_for_file(const std::string &file)
    {
        for (int tries = 0; tries < 400; tries++) {
            std::error_code error;
            if (std::filesystem::exists(file, error) && !test_support::read_file(file).empty())
                return true;
            struct timespec pause {0, 25000000};
            nanosleep(&pause, nullptr);
        }
        return false;
    }
    // Ends the sample with Esc on its first form: when something was typed there it asks first,
    // and "y" answers that it may end. False when the status file never came.
    bool leave(const std::string &status)
    {
        keys({"Escape"});
        for (int tries = 0; tries < 400; tries++) {
            std::error_code error;
            if (std::filesystem::exists(status, error) && !test_support::read_file(status).empty())
                return true;
            if (pane().find("End the sample?") != std::string::npos) {
                keys({"y"});
                return wait_for_file(status);
            }
            struct timespec pause {0, 25000000};
            nanosleep(&pause, nullptr);
        }
        return false;
    }
    std::string tmux;
    TempDir dir;
    std::vector<std::string> environment;
};

} // namespace sample_tmux
