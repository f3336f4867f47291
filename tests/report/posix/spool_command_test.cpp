// A spool command run for real: the I/O hook hands it to the shell as the terminal device does
// ("/bin/sh -c"). The command is the user's, run as written; the spooled file's name goes after
// it as one quoted word, so a temporary folder with blanks and quotes in its name reaches the
// command as exactly one argument and starts nothing else.
#include <filesystem>

#include "foundation/hooks/pi_hooks.h"
#include "foundation/os/os_host.h"
#include "tests/report/output_support.h"
#include "vnt/pi_io.h"

namespace rw_test {
namespace {

PiIoHook kept_hook = nullptr;

int shell_io(int code, long argument, void *data)
{
    if (code == PI_IO_COMMAND)
        return os_shell_command(static_cast<const char *>(data));
    return kept_hook ? kept_hook(code, argument, data) : 0;
}

class RwSpoolCommand : public OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        kept_hook = pi_get_io_hook();
        pi_set_io_hook(shell_io);
    }
    void TearDown() override
    {
        pi_set_io_hook(kept_hook);
        OutputTest::TearDown();
    }
};

TEST_F(RwSpoolCommand, TheFileNameIsOneQuotedWord)
{
    const std::string odd = dir_.file("spool 'it'; touch pwned");
    std::filesystem::create_directories(odd);
    const std::string spooled = odd + "/page $HOME.txt";
    test_support::write_file(spooled, "report text\n");
    const std::string script = dir_.file("print.sh");
    test_support::write_file(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$1\" > \"$(dirname \"$0\")/args\"\n"
                                     "cp \"$1\" \"$(dirname \"$0\")/printed\"\n");
    const std::string command = "sh " + dir_.file("print.sh");
    EXPECT_EQ(rw_spool_send(command.c_str(), spooled.c_str(), 0), 0);
    EXPECT_EQ(read_bytes(dir_.file("args")), "1|" + spooled + "|");
    EXPECT_EQ(read_bytes(dir_.file("printed")), "report text\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("pwned")));
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    // A command that fails is the spool destination's failure.
    shown().clear();
    EXPECT_EQ(rw_spool_send("exit 3;", spooled.c_str(), 0), -1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(lines_of(shown()[0].text).back(), "Message: Cannot open device SPOOL capability.");
}

} // namespace
} // namespace rw_test
