// A "!" control string run for real: the command goes to the I/O hook, which here starts it as
// the terminal device does (split into words without a shell, then started and waited for).
// A field value holding ";", quotes or blanks names one file and starts no second command.
#include "tests/manager/qel_support.h"

#include <filesystem>

#include "foundation/os/os_host.h"
#include "present/pi_hooks.h"
#include "vnt/pi_io.h"
#include "vnt/sm_field.h"

using qel_test::QelFixture;

namespace {

int spawning_io(int code, long argument, void *data)
{
    if (code == PI_IO_COMMAND)
        return os_spawn(os_split_command(static_cast<const char *>(data)), true);
    (void)argument;
    return 0;
}

struct RealCommand : QelFixture {
    void SetUp() override
    {
        QelFixture::SetUp();
        pi_set_io_hook(spawning_io);
    }
    void TearDown() override
    {
        QelFixture::TearDown();
        pi_set_io_hook(nullptr);
    }
};

} // namespace

TEST_F(RealCommand, AFieldValueNamesOneFileAndStartsNoSecondCommand)
{
    test_support::TempDir dir;
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    const std::string control = "!touch " + dir.path() + "/:(patient_name)";
    const std::string pwned = dir.file("pwned");
    const char *values[] = {
        "a; touch pwned",       "b' 'pwned",           "c\" \"pwned",
        "d && touch pwned",     "e$(touch pwned)",     "f`touch pwned`",
    };
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const char *value : values) {
        SCOPED_TRACE(value);
        ASSERT_EQ(sm_n_putfield("patient_name", value), 0);
        qm_exec_ctrl(control.c_str());
        EXPECT_TRUE(std::filesystem::exists(dir.file(value))) << "the value names one file";
        EXPECT_FALSE(std::filesystem::exists(pwned));
    }
    std::filesystem::current_path(before);
}
