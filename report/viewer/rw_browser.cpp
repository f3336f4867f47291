// The report browser of the "Report" menu: the user picks a report file and a report in it,
// types arguments and chooses where the output goes (viewer, printer, file); the choices become
// one request text for sm_rw_runreport. The browser's screens, and the viewer's dialog screens,
// run in a nested input loop of their own (sm_rw_browse_menu) that ends when the screen closes.
// The state is kept between uses, so the browser opens with the last report chosen.
#include "report/viewer/rw_viewer.h"

#include <cstring>
#include <string>

#include "foundation/hooks/pi_hooks.h"
#include "ksl/exec/ksl_exec.h"
#include "manager/control/qel_mode.h"
#include "manager/display/font_objects.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "report/errors/rw_errors.h"
#include "report/nodes/rw_node.h"
#include "report/run/rw_run.h"
#include "report/services/rw_services.h"
#include "report/tree/rw_tree.h"
#include "screen/objects/obj_ids.h"
#include "vnt/pi_driver.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_rw.h"

namespace {

// "Error occurred in report parameter evaluation.": an argument of the request is no value.
constexpr int kBadParameterMessage = 81;

constexpr const char *kMain = "(main)";
// A window system that answers this to the system query sets its printer up itself: the
// browser offers no printer set-up of its own there.
constexpr int kSystemOwnPrinterSetup = 5;

// The screen editor runs the browser on its own preview screen, and is told of it through its
// hook's control strings.
bool in_screen_editor() { return sm_inquire(I_INXFORM) != 0; }

bool system_sets_up_printer()
{
    return pi_control_installed() && pi_control(PI_CTL_SYSTEM_ID, 0, nullptr) == kSystemOwnPrinterSetup;
}

const char *control_string(int key)
{
    const char *text = sm_getqctrl(key, 0);
    if (!text || !*text)
        text = sm_getqctrl(key, 1);
    return text && *text ? text : nullptr;
}

// The nested loop over a dialog screen: keys run their control strings until the screen closes.
int nested_loop()
{
    const int windows = sm_wcount();
    const std::string name = sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : "";
    int key = 0;
    for (;;) {
        if (sm_wcount() < windows || key == CLAPP)
            break;
        key = sm_input(0);
        if (key == ABORT)
            break;
        if (const char *text = control_string(key))
            qm_exec_ctrl(text);
        bool open = false;
        for (SmScreen *screen = sm_top_window; screen; screen = screen->below)
            if (screen->name && name == screen->name)
                open = true;
        if (!open)
            break;
        if ((key == EXIT || key == CLWIN) && sm_wcount() >= windows)
            sm_close_window();
    }
    return key;
}

int collect_reports(RwNode *node, int visit, void *data)
{
    if (visit == RW_VISIT_ENTER && node->node_kind == RW_NODE_REPORT && node->name)
        static_cast<std::vector<std::string> *>(data)->push_back(node->name);
    return 0;
}

// The arguments typed in the array "args", each kept with its quotes escaped. An empty
// occurrence before the last typed one stays an empty argument: dropping it would hand the
// arguments after it to the wrong parameters.
void take_args()
{
    RwBrowser &browser = rw_browser();
    browser.args.clear();
    const int count = sm_n_num_occurs("args");
    for (int occurrence = 1; occurrence <= count; occurrence++) {
        const char *text = sm_i_fptr("args", occurrence);
        browser.args.push_back(rw_browse_quote(text ? text : ""));
    }
}

} // namespace

std::string rw_field_text(const char *name)
{
    const char *text = sm_n_fptr(name);
    return text ? text : "";
}

RwBrowser &rw_browser()
{
    static RwBrowser browser;
    return browser;
}

std::string rw_browse_quote(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

std::string rw_browse_request(RwBrowser *browser)
{
    if (browser->file.empty())
        return "";
    std::string text = "\"";
    // The file's own quotes are escaped: a bare quote would end the request's quoting early.
    std::string file;
    for (const char c : browser->file) {
        if (c == '"' || c == '\'' || c == '\\')
            file += '\\';
        file += c;
    }
    if (browser->file.find_first_of(" \t") != std::string::npos)
        text += "'" + file + "'";
    else
        text += file;
    if (!browser->report.empty() && browser->report != kMain)
        text += "!" + browser->report;
    if (!browser->args.empty()) {
        text += "(";
        for (std::size_t i = 0; i < browser->args.size(); i++)
            text += (i ? "," : "") + browser->args[i];
        text += ")";
    }
    text += "\"";
    if (browser->no_warnings)
        text += " nowarnings";
    if (browser->destination == 2) {
        text += " print";
    } else if (browser->destination == 3) {
        text += " printtofile";
    } else {
        text += " view";
        browser->destination = 1;
    }
    return text;
}

std::vector<std::string> rw_browse_reports(const char *file)
{
    std::vector<std::string> names{kMain};
    if (!file || !*file)
        return names;
    const int previous = rw_run_mark(1);
    // The screen editor has the file open already: its window is selected.
    const RwHandle report = rw_report_open(file, in_screen_editor() ? 258 : 256, 0);
    if (report) {
        if (RwOpenReport *open = rw_report_get(report))
            rw_tree_walk(open->tree, collect_reports, &names);
        rw_report_close(report);
    }
    rw_run_mark(previous);
    return names;
}

extern "C" int sm_rw_browse_menu(const char *name)
{
    if (!name)
        return -1;
    if (std::string(name) == "viewer") {
        if (rw_view_open(nullptr, 0, nullptr) != 0)
            return -1;
    } else if (sm_r_at_cur(name) != 0) {
        return -1;
    }
    // The key that closed the dialog was the dialog's. Answered from a menu's control string it
    // would become the next key of the screen beneath (Esc closing the viewer would also leave
    // the form under it); only a request to close the application goes on.
    const int key = nested_loop();
    return key == CLAPP ? key : 0;
}

namespace {

// Refills the list of reports from the file named in "smrwfile"; with go_to_run, a file named
// moves the cursor to "smrwrun" (the file box chose the file: the report is ready to run).
int fill_report_list(bool go_to_run)
{
    const int id = sm_prop_id(in_screen_editor() ? "smrwrpt@brwprv" : "smrwrpt");
    if (id <= 0)
        return -1;
    sm_prop_set_int(id, PR_DROP_DOWN_SOURCE, 1);
    sm_prop_set_int(id, PR_DROP_DOWN_SOURCE, 0);
    const std::string file = rw_field_text("smrwfile");
    const std::vector<std::string> names = rw_browse_reports(file.c_str());
    for (std::size_t i = 0; i < names.size(); i++)
        sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, static_cast<int>(i) + 1, names[i].c_str());
    sm_n_putfield("smrwrpt", kMain);
    if (!file.empty()) {
        sm_prop_set_int(id, PR_ACTIVE, names.size() > 1 ? 1 : 0);
        const int run = sm_prop_id("smrwrun");
        if (run > 0)
            sm_prop_set_int(run, PR_ACTIVE, 1);
        if (go_to_run)
            sm_n_gofield("smrwrun");
    }
    return 0;
}

} // namespace

extern "C" int sm_rw_browse_dropdown(void) { return fill_report_list(true); }

// Leaving the file field: its reports are listed, and the cursor goes where the key sent it.
extern "C" int sm_rw_browse_list(void) { return fill_report_list(false); }

extern "C" int sm_rw_browse_filebox(const char *pattern, const char *title)
{
    char name[1024] = "";
    if (sm_filebox(name, sizeof name, ".", pattern, title, FB_OPEN) <= 0)
        return 0;
    std::string chosen = name;
    if (chosen.find_first_of("/\\") == std::string::npos) {
        char folder[1024];
        if (sm_getcwd(folder, sizeof folder))
            chosen = std::string(folder) + "/" + chosen;
    }
    sm_n_putfield("smrwfile", chosen.c_str());
    return sm_rw_browse_dropdown();
}

extern "C" int sm_rw_brwbin_entry(const char *, int flags)
{
    RwBrowser &browser = rw_browser();
    if (flags & K_EXPOSE)
        return 0;
    const bool editor = in_screen_editor();
    if (editor)
        qm_exec_ctrl("^sm_rw_editor_hook 0");
    const int setup = sm_prop_id("printer_setup");
    if (setup > 0 && system_sets_up_printer())
        sm_prop_set_int(setup, PR_HIDDEN, 1);
    rw_group_select("nowarnings", 1, browser.no_warnings);
    rw_group_select("sendgrp", browser.destination >= 1 && browser.destination <= 3 ? browser.destination : 1, 1);
    if (!editor && !browser.file.empty())
        sm_n_putfield("smrwfile", browser.file.c_str());
    if (setup > 0)
        sm_prop_set_int(setup, PR_ACTIVE, browser.destination != 1);
    sm_rw_browse_dropdown();
    if (!browser.report.empty())
        sm_n_putfield("smrwrpt", browser.report.c_str());
    if (sm_n_num_occurs("args") >= 0)
        sm_rw_browse_args_restore();
    if (!browser.note.empty()) {
        if (sm_n_num_occurs("args") >= 0)
            sm_n_gofield("args");
        sm_quiet_err(("%Mu" + browser.note).c_str());
        browser.note.clear();
    }
    return 0;
}

extern "C" int sm_rw_browse_run(void)
{
    RwBrowser &browser = rw_browser();
    browser.no_warnings = rw_group_selected("nowarnings", 1);
    browser.destination = 1;
    for (int position = 1; position <= 3; position++)
        if (rw_group_selected("sendgrp", position))
            browser.destination = position;
    browser.file = rw_field_text("smrwfile");
    browser.report = rw_field_text("smrwrpt");
    // The library's browser screen holds the arguments itself, not on a screen of their own.
    if (sm_n_num_occurs("args") >= 0)
        take_args();
    sm_close_window();
    if (in_screen_editor())
        return qm_exec_ctrl("^sm_rw_editor_hook 1");
    rw_error_set_text(nullptr);
    const int result = sm_rw_browse_start(0);
    // An argument that is no value stops the run before it starts (the run says so): the
    // browser comes back with what was typed, to mend it, rather than leaving it lost.
    const char *said = rw_error_text();
    if (said && std::strstr(said, rw_message_text(kBadParameterMessage))) {
        browser.note = "An argument is no value: text goes in double quotes, as \"Smith\".";
        sm_rw_browse_menu("smrwrun");
    }
    return result;
}

namespace {

bool viewer_on_top() { return sm_cur_screen && sm_cur_screen->name && std::strcmp(sm_cur_screen->name, "rwview") == 0; }

} // namespace

// Flag 1 runs the current screen itself as the report file, as it stands: the run selects the
// screen's open window (what was typed into it prints), the screen is hidden while its report is
// viewed (the viewer's nested loop holds the user until the viewer closes), and CLAPP then ends
// the session that showed it.
extern "C" int sm_rw_browse_start(int flag)
{
    RwBrowser &browser = rw_browser();
    int remembered = 0;
    if (flag == 1) {
        if (!sm_cur_screen || !sm_cur_screen->name)
            return -1;
        sm_putqctrl(AUTO_KEY, "", 0);
        sm_prop_set_int(PR_CURSCREEN, PR_HIDDEN, 1);
        browser.file = sm_cur_screen->name;
        remembered = pr_obj_id(0, sm_cur_screen);
    }
    const std::string text = rw_browse_request(&browser);
    if (text.empty())
        return -1;
    // A script that is being stopped (the application is closing) starts no report.
    if (ksl_stop_state(0) > 0)
        return 0;
    sm_d_msg_line("Generating report, please wait...", 7);
    int result;
    if (flag == 1) {
        result = rw_run_text(RW_MODE_BROWSER, text.c_str(), 1);
        // The fonts the screen cached while it was shown: made again when it shows again.
        ObjIdNode *node = remembered > 0 ? pr_id_lookup(0, remembered) : nullptr;
        if (node && node->kind == SM_OBJ_SCREEN)
            sm_screen_fonts_free(static_cast<SmScreen *>(node->object));
        if (ksl_stop_state(0) <= 0 && viewer_on_top())
            nested_loop();
        sm_ungetkey(CLAPP);
    } else {
        result = sm_rw_runreport(text.c_str());
    }
    // The viewer's page status goes from the message line; a run printed to a file says where
    // it went, as the viewer's Print to file does.
    const std::string &printed = rw_print_settings().output_file;
    if (browser.destination == 3 && result == 0 && !printed.empty())
        sm_d_msg_line(("Printed to " + printed).c_str(), 7);
    else
        sm_d_msg_line("", 7);
    return result;
}

extern "C" int sm_rw_browse_args_save(void)
{
    take_args();
    sm_close_window();
    return 0;
}

extern "C" int sm_rw_browse_args_restore(void)
{
    const RwBrowser &browser = rw_browser();
    for (std::size_t i = 0; i < browser.args.size(); i++) {
        // What is shown is what was typed: the stored backslashes are the request's.
        std::string shown;
        for (std::size_t at = 0; at < browser.args[i].size(); at++) {
            if (browser.args[i][at] == '\\' && at + 1 < browser.args[i].size() && browser.args[i][at + 1] == '"')
                continue;
            shown += browser.args[i][at];
        }
        sm_i_putfield("args", static_cast<int>(i) + 1, shown.c_str());
    }
    return 0;
}

void rw_browse_startup()
{
    sm_mnscript_load(MNL_APPLIC, kRwBrowserMenus);
    if (system_sets_up_printer())
        for (const char *menu : {"smrwedit", "smrwapp"})
            sm_n_mnitem_delete(MNL_APPLIC, kRwBrowserMenus, menu, "printer_setup");
    const int position = sm_menu_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", MN_NUM_ITEMS) - 1;
    if (position >= 0 &&
        sm_mnitem_create(MNL_APPLIC, "smsysmen", "sm_main_menu", position, MI_SUBMENU, "rwmenu") == MNERR_OK) {
        sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "rwmenu", MNI_SUBMENU, 0, "smrwapp");
        sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "rwmenu", MNI_LABEL, 0, "Report");
        sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "rwmenu", MNI_ACTIVE, 1, nullptr);
        sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "rwmenu", MNI_MNEMONIC, 0, nullptr);
    }
}

void rw_browse_shutdown()
{
    sm_mnscript_unload(MNL_APPLIC, kRwBrowserMenus);
    rw_browser() = RwBrowser{};
    // The writer's own library goes last: its screens and menu scripts are no longer needed.
    if (const int library = rw_library_number(); library >= 0) {
        sm_l_close(library);
        rw_library_number_set(-1);
    }
}
