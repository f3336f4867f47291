// sm_shell: an operating-system command run from a script or the runtime. The screen manager
// hands the terminal back for the command (sm_leave) and takes it again afterwards (sm_return);
// the command itself is run by the presentation interface's I/O hook, asked (PI_CMD_SHELL) to
// give the text to the host's shell as one argument. Asked to wait, a character terminal keeps the
// command's output in view until the user presses a key.
#include "manager/display/screen_mode.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/messages/sm_msgline.h"
#include "screen/objects/open_screens.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_io.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

namespace {

constexpr int kPromptAttribute = 7; // the message line's plain white on black

// Keeps the user looking at the command's output until a key is pressed. The windows, the
// menu state, the menu hook and the character-mode menu driver are set aside meanwhile, so
// that nothing repaints over the output; the prompt goes to the message line.
void wait_for_the_user()
{
    SmScreen *current = sm_cur_screen;
    SmScreen *top = sm_top_window;
    SmScreen *base = sm_base_form;
    int menu_state = sm_menu_state_set(-1);
    SmMenuHook menu_hook = sm_menu_hook_set(nullptr);
    SmMenuDriver menu_driver = sm_menu_driver_set(nullptr);
    int message_window = sm_option(MESSAGE_WINDOW, 0);
    sm_cur_screen = nullptr;
    sm_top_window = nullptr;
    sm_base_form = nullptr;
    // The prompt is read here rather than shown as an acknowledged message: where the
    // application lets any key take a message away (ER_KEYUSE), that key would go on to the
    // form below and type into its field. Any key goes on, and is not acted on. The terminal
    // takes the prompt's line away as the key arrives.
    sm_d_msg_line(sm_msg_get(QM_HITSPACE), kPromptAttribute);
    sm_flush();
    sm_getkey();
    sm_d_msg_line("", kPromptAttribute);
    sm_cur_screen = current;
    sm_top_window = top;
    sm_base_form = base;
    sm_option(MESSAGE_WINDOW, message_window);
    sm_menu_driver_set(menu_driver);
    sm_menu_hook_set(menu_hook);
    sm_menu_state_set(menu_state);
}

} // namespace

extern "C" int sm_shell(const char *command, int wait)
{
    sm_leave();
    // Without an I/O hook nothing can run the command. The script's text is a shell command.
    const long how = PI_CMD_SHELL | (wait ? PI_CMD_WAIT : 0);
    int status = pi_io(PI_IO_COMMAND, how, const_cast<char *>(command ? command : ""), -1);
    sm_return();
    // A window system keeps its windows up; so does a browser-deployed application.
    if (wait && !pi_control_installed() && sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) != 1)
        wait_for_the_user();
    sm_rescreen();
    return status;
}
