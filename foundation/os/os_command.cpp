// Commands and sleeping through the presentation interface's I/O hook, and the local print
// command. The print command comes from the setup (SMLPRINT); the file name is put in place of
// its one "%s" after the command has been split into arguments, so the name is always exactly
// one argument, whatever characters it holds, and no shell ever sees it.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/os/os_host.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

constexpr int SM_LPRINT_MSG = 32848; // "no print command" message
constexpr size_t COMMAND_LIMIT = 255;

// Replaces the first "%s" of text by value; other "%" sequences stay as they are.
bool substitute_once(std::string &text, const std::string &value)
{
    size_t at = text.find("%s");
    if (at == std::string::npos)
        return false;
    text.replace(at, 2, value);
    return true;
}

} // namespace

extern "C" int sm_os_command(const char *command)
{
    if (!pi_io_installed())
        return -1; // nothing can run the command
    long started = sm_os_setting(SM_OS_STARTED) ? 1 : 0;
    return pi_io(PI_IO_COMMAND, started, const_cast<char *>(command ? command : ""));
}

extern "C" int sm_sleep_ms(int milliseconds)
{
    if (!pi_io_installed()) {
        sm_sleep_os(milliseconds);
        return 0;
    }
    return pi_io(PI_IO_SLEEP, 0, &milliseconds);
}

extern "C" int sm_local_print_cmd(const char *file)
{
    const char *name = file ? file : "";
    const char *format = sm_os_setting(SM_OS_LPRINT);
    if (!format || !*format) {
        std::string message = sm_msg_get(SM_LPRINT_MSG);
        substitute_once(message, name);
        sm_err_reset(message.c_str());
        return -1;
    }
    // The command as the user would read it may not pass the old length limit; cutting it
    // could cut the file name and print another file, so a longer one is refused.
    std::string whole = format;
    substitute_once(whole, name);
    if (whole.size() > COMMAND_LIMIT)
        return -1;
    std::vector<std::string> arguments = os_split_command(format);
    for (std::string &argument : arguments)
        if (substitute_once(argument, name))
            break;
    return os_spawn(arguments, true);
}
