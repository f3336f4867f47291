// The built-in control functions of the QEL mode (function list 20), and the script functions
// of the control strings. Functions installed without a prototype receive the whole call text,
// colon-expanded, their own name first.
#include <algorithm>
#include <cstring>
#include <string>

#include "manager/control/qel_mode.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/sm_screen.h"
#include "manager/windows/window_setup.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_mouse.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"

namespace {

// Upper limit on the keys one qm_keys call pushes back; whatever follows the twentieth is dropped.
constexpr int kMaxKeys = 20;
constexpr int kStatusAttribute = 7;
constexpr int kWaitOption = 77;
constexpr std::size_t kFieldMax = 256;

const char kScript[] = "smsysmen";
const char kMainMenu[] = "sm_main_menu";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The call text after the function's own name.
const char *after_name(const char *call)
{
    // A null call reads as empty text. From "qm_keys(XMIT)" the result is "XMIT)": the closing
    // parenthesis stays, so callers have to cope with it.
    const char *p = call ? call : "";
    while (*p && is_space(*p))
        p++;
    while (*p && !is_space(*p) && *p != '(')
        p++;
    if (*p == '(')
        p++;
    return p;
}

// Opens a built-in window at the cursor; the windows the runtime opens for itself.
int open_builtin(const char *name)
{
    QelState &state = qel_state();
    // Both marks cover just the opening and come down whether it succeeds or not. The earlier
    // internal-open setting is put back instead of false, so that a call made inside another
    // internal opening does not end that one early.
    state.builtin_window = true;
    bool was_internal = window_internal_open(true);
    int result = sm_r_at_cur(name);
    window_internal_open(was_internal);
    state.builtin_window = false;
    return result;
}

int menu_item_active(const char *item)
{
    return sm_n_mnitem_get_int(MNL_APPLIC, kScript, kMainMenu, item, SM_MNI_ACTIVE);
}

void set_menu_item_active(const char *item, int active)
{
    sm_n_mnitem_change(MNL_APPLIC, kScript, kMainMenu, item, SM_MNI_ACTIVE, active, nullptr);
}

bool closes_builtin(int key)
{
    // XMIT accepts what was typed, the other keys cancel. The caller has to test for XMIT
    // afterwards to tell the two apart.
    return key == EXIT || key == ABORT || key == CLWIN || key == SM_KEY_CLOSE_PENDING || key == XMIT;
}

int qm_wselect(int n) { return sm_wselect(n); }

void qm_sleep(const char *milliseconds)
{
    const char *p = milliseconds ? milliseconds : "";
    int wait = static_cast<int>(sm_stol(&p, 0, nullptr));
    if (wait > 0)
        pi_io(PI_IO_SLEEP, 0, &wait);
}

void qm_appclose_fn() { qm_appclose(); }

int qm_winsize_fn() { return sm_winsize(); }

int qm_exit_fn(const char *) { return qm_exit(); }

#define CTRL_FN(name, function) {name, SM_FUNC(function), SM_LANG_C, 0, 0, 0}
#define VOID_CTRL_FN(name, function) {name, SM_FUNC(function), SM_LANG_C, SM_FN_VOID, 0, 0}
#define SCRIPT_FN(name, function) {name, SM_FUNC(function), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0}
#define SCRIPT_STR_FN(name, function) {name, SM_FUNC(function), SM_LANG_C, SM_FN_EVAL_ARGS | SM_FN_STRING, 0, 0}

const FuncEntry kBuiltins[] = {
    CTRL_FN("qm_gotop", qm_gotop),
    CTRL_FN("qm_system", qm_system),
    CTRL_FN("qm_goform", qm_goform),
    CTRL_FN("qm_exit", qm_exit_fn),
    CTRL_FN("qm_keys", qm_keys),
    CTRL_FN("wselect(i)", qm_wselect),
    VOID_CTRL_FN("sm_sleep(s)", qm_sleep),
    VOID_CTRL_FN("qm_appclose()", qm_appclose_fn),
    CTRL_FN("qm_mnutogl", qm_mnutogl),
    CTRL_FN("qm_winsize()", qm_winsize_fn),
};

const FuncEntry kScriptFunctions[] = {
    SCRIPT_FN("sm_qform(s)", sm_qform),
    SCRIPT_FN("sm_qwindow(s)", sm_qwindow),
    SCRIPT_FN("sm_qclose()", sm_qclose),
    SCRIPT_FN("sm_putqctrl(i,s,i)", sm_putqctrl),
    SCRIPT_STR_FN("sm_getqctrl(i,i)", sm_getqctrl),
};

} // namespace

void qm_install_builtins()
{
    int count = static_cast<int>(std::size(kBuiltins));
    sm_install(SM_LIST_PROTO, kBuiltins, &count);
    // The count is passed by address, so it is set afresh for the second table.
    count = static_cast<int>(std::size(kScriptFunctions));
    sm_install(SM_LIST_PROTO, kScriptFunctions, &count);
}

int qm_gotop(const char *)
{
    if (FormStackNode *oldest = qel_state().oldest) {
        // The name is copied because sm_qform changes the form stack while it runs. It finds this
        // form there, and qm_formstack_note then pops the newer nodes, which leaves the top form
        // alone on the stack.
        std::string name = oldest->opened;
        sm_qform(name.c_str());
    }
    return 0;
}

int qm_system(const char *)
{
    if (open_builtin("qmsyswi") != 0)
        return 0;
    set_menu_item_active("sm_options", 0);
    // The two states are read before the items are switched off, so that they can be put back at
    // the end. A negative state is not written back.
    int transaction = menu_item_active("sm_transaction");
    int database = menu_item_active("sm_database");
    set_menu_item_active("sm_transaction", 0);
    set_menu_item_active("sm_database", 0);
    const char *status = sm_msgfind(QM_SYSTEM_STATUS);
    sm_setbkstat(status ? status : "", kStatusAttribute);
    int key;
    do
        key = qm_input_keyboard();
    while (!closes_builtin(key));
    std::string command;
    if (key == XMIT) {
        char field[kFieldMax + 1] = "";
        // The field belongs to the window, so it is read before sm_close_screen.
        sm_getfield(field, 1);
        command = field;
    }
    sm_close_screen();
    // A blank command runs nothing (the shell would only open and close).
    bool blank = std::all_of(command.begin(), command.end(), is_space);
    if (key == XMIT && !blank) {
        // qm_typed_command doubles the colons that expansion would act on, so the text comes
        // through qm_shell_ctrl as typed. The leading "!" matters too: qm_shell_command drops the
        // text up to the first "!", so without it "echo a!b" would run as "b".
        command = "!" + qm_typed_command(command.c_str());
        int saved = sm_option(kWaitOption, SM_OPTION_QUERY);
        sm_option(kWaitOption, 0);
        qm_shell_ctrl(command.c_str());
        sm_option(kWaitOption, saved);
    }
    set_menu_item_active("sm_options", 1);
    if (transaction >= 0)
        set_menu_item_active("sm_transaction", transaction);
    if (database >= 0)
        set_menu_item_active("sm_database", database);
    sm_setbkstat(nullptr, kStatusAttribute);
    return 0;
}

int qm_goform(const char *)
{
    // Without a presentation layer the status line carries the prompt. Each way out after this
    // point has to clear it again, the failed opening included.
    bool character_mode = !pi_control_installed();
    if (character_mode) {
        const char *status = sm_msgfind(QM_SYSTEM_STATUS);
        sm_setbkstat(status ? status : "", kStatusAttribute);
    }
    if (open_builtin("qmgfrmwi") != 0) {
        if (character_mode)
            sm_setbkstat(nullptr, kStatusAttribute);
        return -1;
    }
    // The hint names the key that opens the screen on this key table (XMIT is Ctrl-X on the
    // terminals, another key on the window system).
    if (const char *label = sm_keylabel(XMIT); label && *label) {
        const std::string hint = std::string(label) + " opens it, Esc cancels";
        sm_prop_set_str(sm_prop_id("sm_open_hint"), PR_LABEL, hint.c_str());
    }
    int key;
    for (;;) {
        key = qm_input_keyboard();
        if (key == CLWIN || key == EXIT || key == ABORT || key == XMIT || key == SM_KEY_CLOSE_PENDING)
            break;
    }
    std::string name;
    long mode = 0;
    if (key == XMIT) {
        char field[kFieldMax + 1] = "";
        sm_n_getfield(field, "sm_open_name");
        name = field;
        char group[kFieldMax + 1] = "";
        sm_n_getfield(group, "sm_open_group");
        const char *p = group;
        mode = sm_stol(&p, 10, nullptr);
    }
    sm_close_screen();
    if (character_mode)
        sm_setbkstat(nullptr, kStatusAttribute);
    // A cancelled dialog gives -1, which a target list in the control string can match to run
    // something else. After XMIT the result is 0, whatever became of the opening.
    if (key != XMIT)
        return -1;
    std::size_t first = name.find_first_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first);
    // The prefix picks the branch of qm_exec_ctrl: "orders" with mode 2 becomes "&&orders", a
    // sibling window, with mode 1 "&orders", a window, and with another mode it stays "orders", a
    // form.
    std::string text = (mode == 2 ? "&&" : mode == 1 ? "&" : "") + name;
    qm_exec_ctrl(text.c_str());
    return 0;
}

int qm_keys(const char *call)
{
    const char *p = after_name(call);
    int keys[kMaxKeys];
    int count = 0;
    while (count < kMaxKeys) {
        while (*p && (is_space(*p) || *p == ',' || *p == ')'))
            p++;
        if (!*p)
            break;
        // Quoted text gives one key per character, so "ab" counts as two of the twenty. A
        // backslash before a quote, colon or backslash is dropped and the character after it taken
        // literally, which lets a quote stand inside the text.
        if (*p == '"' || *p == '\'' || *p == '`') {
            char quote = *p++;
            while (*p && *p != quote && count < kMaxKeys) {
                if (*p == '\\' && p[1] && std::strchr("\"':\\`", p[1]))
                    p++;
                // The cast keeps characters above 127 from turning into negative key values.
                keys[count++] = static_cast<unsigned char>(*p++);
            }
            if (*p == quote)
                p++;
            continue;
        }
        const char *word = p;
        LogicalKey key = sm_key_parse(&p);
        if (key > 0)
            keys[count++] = key;
        // A word that names no key adds nothing and is passed over up to the next blank, so the
        // scan cannot stay in one place.
        if (p == word || key <= 0)
            p = word;
        while (*p && !is_space(*p))
            p++;
    }
    // Pushed back from the last to the first, because the key pushed last is read first: for "ab",
    // b goes back before a, and a is read first.
    for (int i = count - 1; i >= 0; i--)
        sm_ungetkey(keys[i]);
    return 0;
}

int qm_mnutogl(const char *call)
{
    const char *p = after_name(call);
    while (*p && (is_space(*p) || *p == '"' || *p == '\''))
        p++;
    // Just the first letter counts, in either case: M gives 1, O gives 2, and anything else, an
    // empty argument included, gives 3.
    int request = 3;
    if (*p == 'M' || *p == 'm')
        request = 1;
    else if (*p == 'O' || *p == 'o')
        request = 2;
    sm_mnutogl(request);
    QelState &state = qel_state();
    // The new menu mode is copied to the form's stack node, so that qm_formstack_note can set it
    // again when the form is reopened. Windows over the form have no node and are left out.
    if (sm_cur_screen && (sm_cur_screen->flags & SCR_BASE_FORM) && state.newest)
        state.newest->flags = static_cast<unsigned char>((state.newest->flags & ~QM_NODE_MENU_MODE) |
                                                         (sm_cur_screen->flags & QM_NODE_MENU_MODE));
    return 0;
}
