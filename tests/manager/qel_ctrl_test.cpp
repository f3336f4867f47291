// Control strings: the tables and their limits, target lists, dispatch of each kind on the
// sample application's screens, "!" commands whose field values stay one word each, the
// built-in functions and the EXIT action on the last window.
#include "tests/manager/qel_support.h"

#include "foundation/hooks/pi_hooks.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_rules.h"

using qel_test::QelFixture;
using Names = std::vector<std::string>;

namespace {

int check_result = 0;
std::vector<std::string> calls;

int check_order(const char *call)
{
    calls.push_back(call);
    return check_result;
}

int control_answers_nothing(int, long, void *) { return 0; }

struct ControlStrings : QelFixture {
    void SetUp() override
    {
        QelFixture::SetUp();
        calls.clear();
        check_result = 0;
        FuncEntry entry{"check_order", SM_FUNC(check_order), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_LIST_PROTO, &entry, &count);
        term_record_events();
    }
    void TearDown() override
    {
        pi_set_control_hook(nullptr);
        sm_msg_override_clear();
        QelFixture::TearDown();
    }
    // The commands the I/O hook was asked to hand to the host's shell since the last call
    // (a "!" control string is a shell command; only the values put into it are quoted).
    static Names commands()
    {
        Names out;
        for (const std::string &event : term_record_events()) {
            EXPECT_NE(event.rfind("command ", 0), 0u) << "a control string's command goes to the shell";
            if (event.rfind("shell ", 0) == 0)
                out.push_back(event.substr(6));
        }
        return out;
    }
};

} // namespace

TEST_F(ControlStrings, TablesStoreReplaceAndDeleteWithinTheirLimit)
{
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    // The sample form binds F2 itself; the application table has the built-in defaults.
    EXPECT_STREQ(sm_getqctrl(SM_PF(2), 0), "&vnfind");
    EXPECT_STREQ(sm_getqctrl(SM_SPF(1), 1), "^qm_gotop");
    EXPECT_EQ(sm_getqctrl(SM_PF(2), 1), nullptr);

    struct Case {
        std::size_t text, label; // lengths; label 0: none
        int result;
    } cases[] = {
        {253, 0, 0}, {254, 0, -5}, {200, 52, 0}, {200, 53, -5}, {1, 251, 0}, {1, 252, -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.text) + "+" + std::to_string(c.label));
        std::string text(c.text, 'x'), label(c.label, 'l');
        for (bool application : {true, false}) {
            int before = screen_ctrl_strings_count(sm_cur_screen);
            EXPECT_EQ(qm_ctrl_store(sm_cur_screen, 700, c.label ? label.c_str() : nullptr, text.c_str(), application),
                      c.result);
            const char *stored = sm_getqctrl(700, application);
            if (c.result == 0) {
                EXPECT_EQ(stored ? std::string(stored) : "", text);
            } else {
                EXPECT_EQ(stored, nullptr);
            }
            if (!application) {
                EXPECT_EQ(screen_ctrl_strings_count(sm_cur_screen), before + (c.result == 0 ? 1 : 0));
            }
            sm_putqctrl(700, "", application);
            EXPECT_EQ(sm_getqctrl(700, application), nullptr);
        }
    }
    // Replacing keeps one entry; a screen table keeps its leading slot when it grows.
    auto *table = static_cast<ControlStringTable *>(sm_cur_screen->ctrl_strings);
    table->leading = sm_strdup("kept");
    EXPECT_EQ(sm_putqctrl(SM_PF(2), "&vnnotes", 0), 0);
    EXPECT_EQ(sm_putqctrl(SM_PF(7), "vnnotes", 0), 0);
    EXPECT_STREQ(sm_getqctrl(SM_PF(2), 0), "&vnnotes");
    // F2 to F7, F9, Ctrl-X, Esc, Ctrl-U, and the close-window and close-application keys of the form
    EXPECT_EQ(screen_ctrl_strings_count(sm_cur_screen), 12);
    EXPECT_STREQ(static_cast<const char *>(static_cast<ControlStringTable *>(sm_cur_screen->ctrl_strings)->leading), "kept");
    // Deleting an application binding of the defaults leaves the others.
    EXPECT_EQ(sm_putqctrl(SM_SPF(1), nullptr, 1), 0);
    EXPECT_EQ(sm_getqctrl(SM_SPF(1), 1), nullptr);
    EXPECT_STREQ(sm_getqctrl(SM_SPF(2), 1), "^qm_system");
}

TEST_F(ControlStrings, TargetListsChooseByResult)
{
    struct Case {
        const char *list;
        int result;
        bool chosen;
        const char *text;
    } cases[] = {
        {"1=&detail; 2=!report; ordmenu", 1, true, "&detail"},
        {"1=&detail; 2=!report; ordmenu", 2, true, "!report"},
        {"1=&detail; 2=!report; ordmenu", 7, true, "ordmenu"},
        {"1=a", 2, false, ""},
        {"x", 1, true, "x"},
        {"-1 = back; +0x10==hex; 0b11 three", 16, true, "hex"},
        {"-1 = back; +0x10==hex; 0b11 three", -1, true, "back"},
        {"-1 = back; +0x10==hex; 0b11 three", 3, true, "three"},
        {"1='a;b'; 2=(c;d); 3=e\\;f", 1, true, "'a;b'"},
        {"1='a;b'; 2=(c;d); 3=e\\;f", 2, true, "(c;d)"},
        {"1='a;b'; 2=(c;d); 3=e\\;f", 3, true, "e;f"},
        {" 5=five ;; ; 6=six ", 6, true, "six"},
        {"; 5=five", 5, true, ""},
        {"", 0, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + std::to_string(c.result));
        std::string chosen;
        EXPECT_EQ(qm_ctrl_target(c.list, c.result, chosen), c.chosen);
        if (c.chosen) {
            EXPECT_EQ(chosen, c.text);
        }
    }
    std::string copied;
    const char *text = "(1=(a)b; 2=\"x)\"; 3=\\\"z)fn rest";
    const char *after = qm_copy_parens(text, copied);
    EXPECT_EQ(copied, "1=(a)b; 2=\"x)\"; 3=\\\"z");
    EXPECT_STREQ(after, "fn rest");
}

TEST_F(ControlStrings, EachKindOfControlStringDoesItsWork)
{
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    qm_formstack_note("vnmain");
    struct Case {
        const char *control;
        int result; // of check_order
        Names windows;
        int pending;
    } cases[] = {
        {"   ", 0, {"vnmain"}, 0},
        {"&vnfind", 0, {"vnmain", "vnfind"}, 0},
        {"&&vnfind", 0, {"vnmain", "vnfind+"}, 0},
        {"^(1=&vnfind; 2=!report; vnnotes)check_order 12", 1, {"vnmain", "vnfind"}, 0},
        {"^(1=&vnfind; 2=!report; vnnotes)check_order 12", 3, {"vnnotes"}, 0},
        {"^(1=&vnfind)check_order", 2, {"vnmain"}, 2},
        {"^(1=&vnfind)check_order", 0, {"vnmain"}, 0},
        {"^(1=&vnfind)check_order", -4, {"vnmain"}, 0},
        {"vnnotes", 0, {"vnnotes"}, 0},
        {"(3,5)vnnotes", 0, {"vnnotes"}, 0},
        {"nosuchscreen", 0, {"vnmain"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        while (sm_top_window)
            sm_close_screen();
        ASSERT_EQ(sm_r_form("vnmain"), 0);
        qel_state().pending_key = 0;
        check_result = c.result;
        qm_exec_ctrl(c.control);
        EXPECT_EQ(stack_names(), c.windows);
        EXPECT_EQ(qel_state().pending_key, c.pending);
    }
    EXPECT_EQ(calls.back(), "check_order");
    EXPECT_EQ(calls[0], "check_order 12");
    // The "!" of a target list runs its command.
    check_result = 2;
    commands();
    qm_exec_ctrl("^(1=&vnfind; 2=!report now; vnnotes)check_order");
    EXPECT_EQ(commands(), Names{"report now"});
}

TEST_F(ControlStrings, APlacementListPlacesTheWindow)
{
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    ASSERT_EQ(sm_qwindow("&(5,20)vnfind"), 0);
    EXPECT_EQ(sm_cur_screen->display_row_offset + sm_cur_screen->view_first_row, 4);
    EXPECT_EQ(sm_cur_screen->display_col_offset + sm_cur_screen->view_first_col, 19);
    // Relative to the window that is current: two rows below, three columns left.
    ASSERT_EQ(sm_qwindow("&(+2,-3)vnfind"), 0);
    EXPECT_EQ(sm_cur_screen->display_row_offset + sm_cur_screen->view_first_row, 6);
    EXPECT_EQ(sm_cur_screen->display_col_offset + sm_cur_screen->view_first_col, 16);
    EXPECT_EQ(sm_qwindow("&"), -1);
    EXPECT_EQ(sm_qform("  "), -1);
}

TEST_F(ControlStrings, ASiblingRequestSelectsAnOpenSiblingAndReopensOneUnderAWindow)
{
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    ASSERT_EQ(sm_qwindow("&&vnfind"), 0);
    ASSERT_EQ(sm_qwindow("&&qmsyswi"), 0);
    EXPECT_EQ(stack_names(), (Names{"vnmain", "vnfind+", "qmsyswi+"}));
    // Both are siblings: the lower one comes to the top.
    ASSERT_EQ(sm_qwindow("&&vnfind"), 0);
    EXPECT_EQ(sm_cur_screen->name, std::string("vnfind"));
    EXPECT_EQ(stack_names().size(), 3u);
    // Under a plain window it is opened again rather than selected.
    while (sm_top_window)
        sm_close_screen();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    ASSERT_EQ(sm_qwindow("&&vnfind"), 0);
    ASSERT_EQ(sm_qwindow("&qmsyswi"), 0);
    ASSERT_EQ(sm_qwindow("&&vnfind"), 0);
    EXPECT_EQ(stack_names(), (Names{"vnmain", "vnfind+", "qmsyswi", "vnfind+"}));
}

TEST_F(ControlStrings, ACommandRunsThroughTheCommandRequestWithItsValuesExpanded)
{
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    ASSERT_EQ(sm_n_putfield("patient_name", "Smith"), 0);
    std::string command;
    ASSERT_EQ(qm_shell_command("  !lp -d office :patient_name", command), 0);
    EXPECT_NE(command.find("Smith"), std::string::npos);
    EXPECT_EQ(command.rfind("lp -d office ", 0), 0u);
    commands();
    qm_exec_ctrl("  !lp -d office :patient_name");
    EXPECT_EQ(commands(), Names{command});
}

// What is typed into the system-command window runs as typed: a colon that begins no
// reference (a drive letter, a URL, a time) stays; a field reference is still expanded.
TEST_F(ControlStrings, ATypedCommandKeepsColonsThatNameNothing)
{
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    ASSERT_EQ(sm_n_putfield("patient_name", "Smith"), 0);
    struct Case {
        const char *typed, *run;
    } cases[] = {
        {"dir C:\\", "dir C:\\"},
        {"dir c:\\temp d:", "dir c:\\temp d:"},
        {"copy a:report.txt C:/x", "copy a:report.txt C:/x"},
        {"date +%H:%M", "date +%H:%M"},
        {"curl http://host:80/", "curl http://host:80/"},
        {"echo a::b \\:x", "echo a::b \\:x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        std::string command;
        ASSERT_EQ(qm_shell_command(("!" + qm_typed_command(c.typed)).c_str(), command), 0);
        EXPECT_EQ(command, c.run);
    }
    std::string command;
    ASSERT_EQ(qm_shell_command(("!" + qm_typed_command("lp C:\\x :patient_name")).c_str(), command), 0);
    EXPECT_EQ(command.rfind("lp C:\\x ", 0), 0u);
    EXPECT_NE(command.find("Smith"), std::string::npos);

    // Through the window itself (F4): the command reaches the shell.
    commands();
    press({"d", "i", "r", " ", "C", ":", "\\", qel_test::kXmit});
    EXPECT_EQ(qm_system(nullptr), 0);
    EXPECT_EQ(commands(), Names{"dir C:\\"});
}

TEST_F(ControlStrings, BuiltInFunctionsPushKeysAndGoToTheFirstForm)
{
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    qm_formstack_note("vnmain");
    qm_exec_ctrl("^qm_keys XMIT \"ab\" PF2 'c\\'d' nosuchkeyname");
    Names read;
    std::vector<int> expected = {XMIT, 'a', 'b', SM_PF(2), 'c', '\'', 'd'};
    for (int key : expected)
        EXPECT_EQ(sm_getkey(), key);
    qm_exec_ctrl("vnnotes");
    EXPECT_EQ(stack_names(), Names{"vnnotes"});
    qm_exec_ctrl("^qm_gotop");
    EXPECT_EQ(stack_names(), Names{"vnmain"});
    EXPECT_EQ(qel_state().newest, qel_state().oldest);
    // wselect brings a lower window up.
    qm_exec_ctrl("&vnfind");
    qm_exec_ctrl("^wselect(0)");
    EXPECT_EQ(sm_cur_screen->name, std::string("vnmain"));
    // sleep asks the I/O hook for the delay.
    term_record_events();
    qm_exec_ctrl("^sm_sleep(250)");
    Names events = term_record_events();
    EXPECT_NE(std::find(events.begin(), events.end(), "sleep 250"), events.end());
}

TEST_F(ControlStrings, ExitOnTheLastWindowAsksBeforeTheApplicationCloses)
{
    // Closing the last window is not allowed: the question decides.
    sm_option(CLOSELAST_OPT, 0);
    ASSERT_EQ(sm_msg_set(QM_APPCLOSE_ASK, "Close the application?"), 0);
    pi_set_control_hook(control_answers_nothing);
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    qm_formstack_note("vnmain");
    term_record_input("\x17"); // CLWIN answers No
    EXPECT_EQ(qm_exit(), 0);
    EXPECT_EQ(stack_names(), Names{"vnmain"});
    term_record_input("6"); // Yes
    EXPECT_EQ(qm_exit(), SM_KEY_CLOSE_PENDING);
    EXPECT_EQ(stack_names(), Names{"vnmain"}); // the loop ends; shut-down closes the windows
    pi_set_control_hook(nullptr);

    // Allowed: the window closes and with it the application.
    sm_option(CLOSELAST_OPT, 1);
    qel_state().pending_key = 0;
    EXPECT_EQ(qm_exit(), 0);
    EXPECT_TRUE(stack_names().empty());
    EXPECT_EQ(qel_state().pending_key, SM_KEY_CLOSE_PENDING);
}

TEST_F(ControlStrings, ScreenEditorRefusesOpening)
{
    sm_iset(I_INXFORM, 1);
    EXPECT_EQ(sm_qform("vnmain"), 1);
    EXPECT_EQ(sm_qwindow("&vnfind"), 1);
    EXPECT_EQ(sm_qclose(), 1);
    sm_iset(I_INXFORM, 0);
    EXPECT_TRUE(stack_names().empty());
    EXPECT_EQ(sm_qclose(), -1);
}

TEST_F(ControlStrings, TheScreenNameIsWrittenInTheCaseItsFieldAsksFor)
{
    ASSERT_EQ(sm_r_form("vnnotes"), 0);
    char shown[64] = "";
    sm_n_getfield(shown, "qel_name");
    EXPECT_STREQ(shown, "vnnotes");
    struct Case {
        int bit;
        const char *name;
    } cases[] = {{SM_NBIT_UPPER, "VNNOTES"}, {SM_NBIT_LOWER, "vnnotes"}};
    for (const Case &c : cases) {
        sm_n_bitop("qel_name", BIT_CLR, SM_NBIT_UPPER);
        sm_n_bitop("qel_name", BIT_CLR, SM_NBIT_LOWER);
        sm_n_bitop("qel_name", BIT_SET, c.bit);
        sm_ffree(sm_cur_screen->name);
        sm_cur_screen->name = sm_strdup("/apps/VnNotes");
        qm_put_screen_name();
        sm_n_getfield(shown, "qel_name");
        EXPECT_STREQ(shown, c.name);
    }
}

TEST_F(ControlStrings, GoingBackToAFormRestoresItsMenuModeAndKeepsTheFormsPassed)
{
    ASSERT_EQ(sm_qform("vnmain"), 0);
    sm_cur_screen->flags |= SCR_HAS_QEL_MENU;
    qm_exec_ctrl("vnnotes");
    ASSERT_EQ(stack_names(), Names{"vnnotes"});
    FormStackNode *first = qel_state().oldest;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "vnmain.scr"); // forms are known by their file names
    EXPECT_EQ(first->opened, "vnmain");
    EXPECT_TRUE(first->flags & QM_NODE_MENU_MODE);
    EXPECT_EQ(qel_state().newest->name, "vnnotes.scr");
    // Opening a form passed before goes back to it: the newer forms leave the stack.
    qm_exec_ctrl("vnmain");
    EXPECT_EQ(qel_state().newest, qel_state().oldest);
    EXPECT_TRUE(sm_cur_screen->flags & SCR_HAS_QEL_MENU);
    // EXIT on a second form goes back to the first.
    sm_cur_screen->flags &= ~SCR_HAS_QEL_MENU;
    qm_exec_ctrl("vnnotes");
    EXPECT_EQ(qm_exit(), 0);
    EXPECT_EQ(stack_names(), Names{"vnmain"});
    EXPECT_FALSE(sm_cur_screen->flags & SCR_HAS_QEL_MENU);
    EXPECT_EQ(sm_qclose(), -1); // the only window: closing it ends the application
    EXPECT_TRUE(stack_names().empty());
}

// A form opened under its bare name and later under its file name is one form: going back to
// it finds its node, with the cursor and menu mode it had.
TEST_F(ControlStrings, AFormOpenedUnderItsFileNameIsTheFormOpenedUnderItsName)
{
    // The same screen reachable under its file name too (a library member of that name).
    std::ifstream in(std::filesystem::path(VNT_SOURCE_DIR) / "data" / "sample" / "vnmain.txt", std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string kept;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  edit menu_script_file ", 0) != 0 && line.rfind("  edit menu_name ", 0) != 0)
            kept += line + "\n";
    register_source("vnmain.scr", kept);

    ASSERT_EQ(sm_qform("vnmain"), 0);
    sm_cur_screen->flags |= SCR_HAS_QEL_MENU;
    ASSERT_EQ(sm_gofield(2), 0);
    qm_exec_ctrl("vnnotes");
    ASSERT_EQ(qel_state().oldest->name, "vnmain.scr");
    ASSERT_NE(qel_state().oldest, qel_state().newest);
    qm_exec_ctrl("vnmain.scr");
    EXPECT_EQ(qel_state().newest, qel_state().oldest) << "one node for the form";
    EXPECT_EQ(stack_names(), Names{"vnmain.scr"});
    ASSERT_NE(sm_cur_screen->current_element, nullptr);
    EXPECT_EQ(sm_cur_screen->current_element->field_no, 2) << "the cursor where it was";
    EXPECT_TRUE(sm_cur_screen->flags & SCR_HAS_QEL_MENU);
}

// EXIT on a window whose group differs from the form's below it closes the window only, even
// where closing the last window is not allowed.
TEST_F(ControlStrings, ExitOnAWindowOfAnotherGroupClosesOnlyTheWindow)
{
    sm_option(CLOSELAST_OPT, 0);
    ASSERT_EQ(sm_msg_set(QM_APPCLOSE_ASK, "Close the application?"), 0);
    ASSERT_EQ(sm_qform("vnmain"), 0);
    sm_cur_screen->window_group_id = 1;
    qm_formstack_note("vnmain");
    ASSERT_EQ(sm_qwindow("&vnfind"), 0);
    sm_cur_screen->window_group_id = 5;
    term_record_events();
    EXPECT_EQ(qm_exit(), 0);
    EXPECT_EQ(stack_names(), Names{"vnmain"});
    EXPECT_EQ(qel_state().pending_key, 0) << "nobody was asked to close the application";
}
