// A "!" control string run for real: the command goes to the I/O hook, which here hands it to
// the shell as the terminal device does ("/bin/sh -c"). Every value that colon expansion puts
// into the command reaches the program as exactly its characters, in one word, and starts no
// second command, whatever it holds.
#include "tests/manager/qel_support.h"

#include <filesystem>

#include "foundation/os/os_host.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_io.h"
#include "vnt/sm_field.h"

using qel_test::QelFixture;

namespace {

PiIoHook recording = nullptr;

int shell_io(int code, long argument, void *data)
{
    if (code == PI_IO_COMMAND)
        return os_shell_command(static_cast<const char *>(data));
    return recording ? recording(code, argument, data) : 0;
}

struct RealCommand : QelFixture {
    void SetUp() override
    {
        QelFixture::SetUp();
        recording = pi_get_io_hook();
        pi_set_io_hook(shell_io);
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(before);
        pi_set_io_hook(recording);
        QelFixture::TearDown();
    }
    test_support::TempDir dir;
    std::filesystem::path before;
};

} // namespace

TEST_F(RealCommand, AFieldValueInACommandIsOneWordAndAddsNoCommand)
{
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    const std::string out = dir.file("out");
    const std::string pwned = dir.file("pwned");
    struct Case {
        const char *control; // the designer's text, before "> out"
        const char *value;   // of the field patient_name
        const char *printed; // what printf printed ("" when nothing may run)
    } cases[] = {
        {"!printf '<%s>' -d office :patient_name", "Smith", "<-d><office><Smith>"},
        {"!printf '<%s>' :patient_name", "a; touch pwned", "<a; touch pwned>"},
        {"!printf '<%s>' :patient_name", "a && touch pwned", "<a && touch pwned>"},
        {"!printf '<%s>' :patient_name", "x' 'y", "<x' 'y>"},
        {"!printf '<%s>' :patient_name", "ends\\", "<ends\\>"},
        {"!printf '<%s>' :patient_name\"x\"", "ends\\", "<ends\\x>"},
        {"!printf '<%s>' :patient_name", "tab\there", "<tab\there>"},
        {"!printf '<%s>' C::/docs/:(patient_name)", "my file", "<C:/docs/my file>"},
        {"!printf '<%s>' \"in :patient_name quotes\" f", "it's \"x\" here", "<in it's \"x\" here quotes><f>"},
        {"!(printf '<%s>' :patient_name; printf '[%s]' :patient_name)", "a|b", "<a|b>[a|b]"},
        {"!printf '<%s>' :patient_name", "O'Brien \"Jr\"", "<O'Brien \"Jr\">"},
        {"!printf '<%s>' :patient_name", "$(touch pwned)", "<$(touch pwned)>"},
        {"!printf '<%s>' :patient_name", "`touch pwned`", "<`touch pwned`>"},
        {"!printf '<%s>' :patient_name", "x' && touch pwned '", "<x' && touch pwned '>"},
        {"!printf '<%s>' :patient_name", "ends\\\\", "<ends\\\\>"},
        {"!printf '<%s>' :patient_name", "", "<>"},
        {"!printf '<%s>' pre:(patient_name).txt", "a b", "<prea b.txt>"},
        {"!printf '<%s>' \"in :patient_name q\"", "it's \"x\" $HOME `id` \\", "<in it's \"x\" $HOME `id` \\ q>"},
        {"!printf '<%s>' 'in :(patient_name) q'", "it's; touch pwned", "<in it's; touch pwned q>"},
        {"!printf '<%s>' $(echo :patient_name)", "a; touch pwned", ""},
        {"!printf '<%s>' `echo :patient_name`", "a; touch pwned", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.control) + " with " + c.value);
        std::filesystem::remove(out);
        ASSERT_EQ(sm_n_putfield("patient_name", c.value), 0);
        const std::string control = std::string(c.control) + " > " + out;
        qm_exec_ctrl(control.c_str());
        EXPECT_EQ(test_support::read_file(out), c.printed);
        EXPECT_FALSE(std::filesystem::exists(pwned));
    }
}
