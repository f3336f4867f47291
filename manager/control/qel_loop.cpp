// The control loop of the QEL mode and its start-up and shut-down; the control-string hook
// through which screens, widgets and menus reach the loop.
//
// The loop reads a key through the field input loop, runs the control string bound to it
// (current screen first, then application-wide) and acts on the closing keys itself. A screen
// that comes to the top runs its AUTO control string once, with the runtime's window-group
// value set to the screen's group so that the windows it opens join that group.
#include <cstring>
#include <string>

#include "ksl/exec/ksl_exec.h"
#include "manager/messages/help_state.h"
#include "manager/input/input_loop.h"
#include "manager/control/qel_mode.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/sm_screen.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_java.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_setup.h"
#include "vnt/sm_startup.h"

namespace {

constexpr std::size_t kControlMax = 255;
constexpr int kSubmenuOption = 13; // IN_SUBMENU
constexpr int kAnswerYes = 6;

// The window number of the base form last noted on the form stack.
int noted_form = -1;

// Runs the AUTO control string of a screen with the window-group value set to its group, so
// that the windows it opens join that group; false when it has none.
bool run_auto(SmScreen *screen)
{
    const char *found = qm_find_ctrl(AUTO_KEY);
    if (!found)
        return false;
    std::string text(found, strnlen(found, kControlMax));
    int saved_group = sm_window_group();
    int group = screen->window_group_id;
    if (group < 0) {
        group = screen->window_id;
        screen->window_group_id = group;
        if ((screen->flags & SCR_BASE_FORM) && qel_state().newest)
            qel_state().newest->group = group;
    }
    sm_window_group_set(group);
    qm_exec_ctrl(text.c_str());
    sm_window_group_set(saved_group);
    return true;
}

// The control-string hook of the screen reader: reads a screen's table, writes the screen's
// name into its "qel_name" field once it is open, frees the table of a screen that goes.
int screen_record_hook(int operation, SmScreen *screen, KFILE *file, BinRecordHeader *header)
{
    switch (operation) {
    case 0:
        return screen_ctrl_strings_hook(0, screen, file, header);
    case 1:
        qm_put_screen_name();
        return 0;
    case 5:
        screen_ctrl_strings_free(screen);
        return 0;
    default:
        return -1;
    }
}

// Tells the Java bridge of a key on a screen (its handler's screenKey); the loop goes on with
// the key whatever the handler did.
void java_key(SmScreen *screen, int key)
{
    SmJavaEvent offered{screen, nullptr, 0, 0, key};
    sm_java_event(SM_JAVA_EV_KEY, &offered);
}

// Reads one key for the loop through the field input loop. A button's control string comes
// with the key QCTL and is bound to that key application-wide before the key is acted on.
int read_key(int mode)
{
    int key = sm_input(mode);
    if (key == QCTL)
        if (const char *text = sm_input_qctl_text(); text && *text) {
            std::string ctrl(text);
            sm_input_qctl_clear();
            qm_ctrl_store(nullptr, QCTL, nullptr, ctrl.c_str(), true);
        }
    return key;
}

} // namespace

QelState &qel_state()
{
    static QelState state;
    return state;
}

int qm_input_keyboard() { return read_key(2); }

int qm_key_ctrl(int key, int in_submenu)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    const char *found = nullptr;
    if (key > 255)
        found = qm_find_ctrl(key);
    else if ((screen->flags & SCR_HAS_QEL_MENU) && screen->current_element &&
             screen->current_element->widget && screen->current_element->widget->type == WT_FIELD)
        found = sm_fptr(screen->current_field + 1);
    std::string text;
    if (found)
        text.assign(found, strnlen(found, kControlMax));
    if (in_submenu == 0)
        sm_submenu_close();
    if (!found)
        return 0;
    // A window whose exit control string calls a function that cannot run (a missing or damaged
    // script) still closes: nothing else could close it.
    if (qm_exec_ctrl(text.c_str()) == QM_CTRL_FUNCTION_MISSING && key == EXIT)
        qm_exit();
    return 1;
}

void qm_appclose()
{
    QelState &state = qel_state();
    const char *question = sm_msgfind(QM_APPCLOSE_ASK);
    ksl_stop_state(-1);
    if (question && *question) {
        std::string asked(question);
        if (sm_message_box(asked.c_str(), "", SM_MB_YESNO | SM_MB_ICONQUESTION, nullptr) != kAnswerYes) {
            state.pending_key = 0;
            return;
        }
    }
    state.pending_key = SM_KEY_CLOSE_PENDING;
}

int qm_control_loop()
{
    QelState &state = qel_state();
    for (;;) {
        SmScreen *screen = sm_cur_screen;
        if (screen && screen->window_id < state.loop_floor)
            return 0;
        if (screen && (screen->flags & SCR_NEWLY_OPENED)) {
            screen->flags &= ~SCR_NEWLY_OPENED;
            if ((screen->flags & SCR_BASE_FORM) && screen->window_id != noted_form) {
                qm_formstack_note(screen->name);
                noted_form = screen->window_id;
            }
            java_key(screen, AUTO_KEY);
            if (run_auto(screen))
                continue;
        }
        int key;
        if (sm_isabort(-2) == 1) {
            key = ABORT;
        } else if (state.pending_key) {
            key = state.pending_key;
            state.pending_key = 0;
        } else {
            int saved = sm_option(kSubmenuOption, SM_OPTION_QUERY);
            sm_option(kSubmenuOption, 1);
            key = read_key(0);
            sm_option(kSubmenuOption, saved);
            if (qm_key_ctrl(key, saved))
                continue;
        }
        switch (key) {
        case CLAPP:
            if (const char *found = qm_find_ctrl(CLAPP); found && ksl_stop_state(0) < 0)
                qm_exec_ctrl(std::string(found, strnlen(found, kControlMax)).c_str());
            else
                qm_appclose();
            break;
        case EXIT: // a pending EXIT: the window closes as a typed one does (qm_key_ctrl)
            if (const char *found = qm_find_ctrl(EXIT)) {
                if (qm_exec_ctrl(std::string(found, strnlen(found, kControlMax)).c_str()) == QM_CTRL_FUNCTION_MISSING)
                    qm_exit();
            } else {
                qm_exit();
            }
            break;
        case CLWIN:
            qm_exit();
            break;
        case ABORT:
        case SM_KEY_CLOSE_PENDING:
            qm_formstack_select();
            qm_formstack_clear();
            return 0;
        default:
            java_key(sm_cur_screen, key);
            if (const char *found = qm_find_ctrl(key))
                qm_exec_ctrl(std::string(found, strnlen(found, kControlMax)).c_str());
            break;
        }
    }
}

void qm_put_screen_name()
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->name || sm_n_fldno("qel_name") <= 0)
        return;
    char *bare = fname_make(screen->name, "", nullptr, 0);
    if (!bare)
        return;
    std::string name(bare);
    sm_ffree(bare);
    const char *extension = sm_soption_value(0);
    if (extension && *extension) {
        std::string suffix = std::string(".") + extension;
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.erase(name.size() - suffix.size());
    }
    // The field's character rules may ask for one case (Windows-1252 case tables).
    if (sm_n_bitop("qel_name", BIT_TST, SM_NBIT_UPPER) == 1)
        for (char &c : name)
            c = static_cast<char>(sm_toupper(static_cast<unsigned char>(c)));
    else if (sm_n_bitop("qel_name", BIT_TST, SM_NBIT_LOWER) == 1)
        for (char &c : name)
            c = static_cast<char>(sm_tolower(static_cast<unsigned char>(c)));
    sm_n_putfield("qel_name", name.c_str());
}

int qm_ctrl_request(int request, void *data)
{
    QelState &state = qel_state();
    switch (request) {
    case 2: {
        const char *found = data ? qm_find_ctrl(*static_cast<int *>(data)) : nullptr;
        if (!found)
            return -1;
        std::string text(found, strnlen(found, kControlMax));
        return qm_ctrl_request(3, text.data());
    }
    case 3: {
        if (!data)
            return 0;
        int saved_floor = state.loop_floor;
        state.loop_floor = sm_cur_screen ? sm_cur_screen->window_id + 1 : 0;
        SmHelpState help;
        sm_help_state_save(&help);
        qm_exec_ctrl(static_cast<const char *>(data));
        qm_control_loop();
        sm_help_state_restore(&help);
        state.loop_floor = saved_floor;
        return 0;
    }
    case 4: {
        int result = qm_open_screen(static_cast<const char *>(data), 0);
        if (result == 0 && sm_cur_screen) {
            sm_cur_screen->flags &= ~SCR_NEWLY_OPENED;
            if (qm_find_ctrl(AUTO_KEY)) {
                int saved_group = sm_window_group();
                SmScreen *screen = sm_cur_screen;
                if (screen->window_group_id < 0)
                    screen->window_group_id = screen->window_id;
                sm_window_group_set(screen->window_group_id);
                int key = AUTO_KEY;
                qm_ctrl_request(2, &key);
                sm_window_group_set(saved_group);
            }
        }
        return result;
    }
    case 6:
        return qm_ctrl_store(nullptr, QCTL, nullptr, static_cast<const char *>(data), true);
    default:
        return 0;
    }
}

void qm_hooks_install() { screen_read_hook_set(screen_record_hook, SCREEN_HOOK_CTRLSTR); }

void qm_ctrl_reset()
{
    QelState &state = qel_state();
    qm_ctrl_reset_application();
    qm_formstack_clear();
    state.loop_floor = -1;
    state.pending_key = 0;
    noted_form = -1;
    sm_window_group_set(-1);
}

extern "C" {

int sm_ctrl_hook_query(int key) { return qm_ctrl_request(2, &key); }

int sm_ctrl_hook_run(const char *text) { return qm_ctrl_request(3, const_cast<char *>(text)); }

int sm_ctrl_hook_open(const char *text) { return qm_ctrl_request(4, const_cast<char *>(text)); }

int sm_ctrl_hook_qctl(const char *text) { return qm_ctrl_request(6, const_cast<char *>(text)); }

int sm_qtop(const char *name)
{
    sm_mnscript_load(MNL_APPLIC, "smoptmen");
    if (pi_control_installed())
        sm_n_mnitem_delete(MNL_APPLIC, "smoptmen", "sm_options_menu", "sm_opt_sys");
    if (RwCtrlHook report = sm_rw_get_ctrl_hook())
        report(RW_OP_QEL_START, 0, nullptr);
    sm_menu_install(2, MNL_APPLIC, "smsysmen", "sm_main_menu");
    if (name && *name) {
        // A first form that cannot open leaves nothing the user could work with or close:
        // the caller gets the opener's failure instead of a loop over an empty display.
        int opened = sm_qform(name);
        if (opened != 0 && !sm_cur_screen)
            return opened;
    }
    return qm_control_loop();
}

int sm_qinitcrt(const char *args)
{
    sm_component_flag_set(SM_COMPONENT_QEL);
    qm_hooks_install();
    if (int status = sm_initcrt(args))
        return status;
    qm_ctrl_reset();
    if ((sm_component_flags() & 3) == SM_COMPONENT_QEL)
        sm_free_setup_vars();
    qm_install_builtins();
    return 0;
}

int sm_qresetcrt(void)
{
    int result = sm_reset_runtime();
    qm_formstack_clear();
    qm_ctrl_reset_application();
    return result;
}

} // extern "C"
