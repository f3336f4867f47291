// Printing from the viewer and the report writer's own printer dialogs. Output that is viewed
// goes to the metafile driver (which starts the live view); output that is printed goes to the
// driver the printer set-up names ("text" for the Generic Printer, else "postscript") in a
// temporary file or the spool file, which the spool command is given when the print is
// finished; output printed to a file goes to the name the user types. The dialog screens
// ("rwviewpd" print, "rwviewps" printer set-up, "rwviewpl" page set-up, "rwviewfn" output file
// name) are the library's; their entry functions fill them from the settings and their accept
// functions take the settings back. With GUI printing the print and printer set-up dialogs are
// the window system's, the printer they choose is held in the settings, and output goes to the
// "windows" driver.
#include "report/viewer/rw_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/hooks/pi_hooks.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_stack.h"
#include "report/errors/rw_errors.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_field.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_rules.h"

namespace {

constexpr int kApp2 = SM_APP(2);
constexpr const char *kNothingToPrint = "%MuNothing to print: the viewer shows no report (File, Open shows one).";

void validate(const char *name)
{
    const int id = sm_prop_id(name);
    if (id > 0)
        sm_validate(id);
}

// A run request's layout values that are set replace the settings' own, with their units.
void apply_request_layout(RwLayout *layout, const RwLayout *request)
{
    if (!request)
        return;
    struct Value {
        std::int32_t RwLayout::*member;
        int shift;
    };
    const Value values[] = {{&RwLayout::paper_width, RW_UNITS_WIDTH}, {&RwLayout::paper_height, RW_UNITS_HEIGHT},
                            {&RwLayout::left, RW_UNITS_LEFT},         {&RwLayout::right, RW_UNITS_RIGHT},
                            {&RwLayout::top, RW_UNITS_TOP},           {&RwLayout::bottom, RW_UNITS_BOTTOM}};
    if (request->orientation != kRwUnset)
        layout->orientation = request->orientation;
    for (const Value &value : values) {
        if (request->*value.member == kRwUnset)
            continue;
        layout->*value.member = request->*value.member;
        const std::int32_t bits = 3 << value.shift;
        layout->unit_flags = (layout->unit_flags & ~bits) | (request->unit_flags & bits);
    }
}

} // namespace

// The dialogs' check boxes and radio buttons are groups: their selections are asked of the group
// by position (a property of the group's name answers an error code, which would count as set).
int rw_group_selected(const char *group, int position) { return sm_isselected(group, position) > 0 ? 1 : 0; }

void rw_group_select(const char *group, int position, int value)
{
    if (value)
        sm_select(group, position);
    else
        sm_deselect(group, position);
}

RwHandle rw_view_output_open(int mode, const RwDeviceRequest *request)
{
    RwPrintSettings &settings = rw_print_settings();
    std::string driver = settings.output_driver;
    settings.output_file.clear();
    if (mode == 2) {
        sm_rw_browse_menu("rwviewfn");
        if (settings.output_file.empty() || !rw_ask_overwrite(settings.output_file.c_str()))
            return 0;
    } else if (mode == 1 && !settings.gui_printing && !settings.pipe_output) {
        if (!settings.spool_file.empty()) {
            settings.output_file = settings.spool_file;
        } else if (const char *name = sm_tmpnam()) {
            settings.output_file = name;
        }
    } else if (mode == 0) {
        settings.output_file = request && request->output ? request->output : "";
        driver = "rwmetafile";
    }
    // The printer's margins for every mode, the view's included: the pages shown are the pages
    // printed (a metafile is printed as it was laid out).
    RwLayout layout = rw_print_layout_in_force(settings);
    apply_request_layout(&layout, request ? request->layout : nullptr);
    const bool pipe = settings.pipe_output && mode == 1;
    const std::string device_file = mode == 0 ? std::string() : settings.device_file;
    void *attachment = nullptr;
    if (settings.gui_printing)
        attachment = settings.printer;
    else if (!settings.selection.empty())
        attachment = const_cast<char *>(settings.selection.c_str());
    return rw_device_create(driver.c_str(), rw_or_null(settings.output_file),
                            pipe ? rw_or_null(settings.spool_command) : nullptr, pipe ? 1 : 0, &layout, attachment,
                            rw_or_null(device_file));
}

void rw_view_print_finish()
{
    RwPrintSettings &settings = rw_print_settings();
    if (settings.gui_printing || settings.output_file.empty())
        return;
    const std::string file = settings.output_file;
    if (!settings.pipe_output && !settings.spool_command.empty()) {
        sm_d_msg_line("Sending output...", 7);
        rw_spool_send(settings.spool_command.c_str(), file.c_str(), 0);
        sm_d_msg_line("", 7);
    } else if (settings.spool_file.empty() && !settings.pipe_output) {
        // Nothing takes the output: it is kept, and the user told where, rather than thrown away
        // as if it had been printed.
        sm_d_msg_line(("No spool command is set up: the output is in " + file).c_str(), 7);
        return;
    }
    if (file != settings.spool_file)
        std::remove(file.c_str());
}

namespace {

// A window system keeps each chart as a picture drawn once; a print plays the charts again, so
// every chart on the open screens is marked to be drawn afresh.
void charts_changed()
{
    if (!rw_mw_gui_hook || !pi_control_installed())
        return;
    for (SmScreen *window = sm_top_window; window; window = window->below)
        pi_control(PI_CTL_CHARTS_CHANGED, 0, window);
}

} // namespace

namespace {

// A print of the view: its device, its pages (last 0: to the last page there is) and where its
// output goes.
struct ViewPrint {
    RwHandle device = 0;
    int first = 1;
    int last = 0;
    int to_file = 0;
    std::string output;
};

ViewPrint waiting;

int play(const ViewPrint &print)
{
    RwmView *view = rw_view_current();
    const int count = view ? rw_mtf_page_info(view, 0) : 0;
    const int failed = count < 1 ? -1 : rw_mtf_play_to_device(print.device, view, print.first, print.last > 0 ? print.last : count);
    rw_device_release(print.device);
    RwPrintSettings &settings = rw_print_settings();
    settings.output_file = print.output;
    if (!print.to_file)
        rw_view_print_finish();
    rw_error_flush();
    if (print.to_file && !failed && !print.output.empty())
        sm_d_msg_line(("Printed to " + print.output).c_str(), 7);
    return failed ? -1 : 0;
}

} // namespace

bool rw_view_print_waiting() { return waiting.device != 0; }

void rw_view_print_waiting_end(int print)
{
    if (!waiting.device)
        return;
    const ViewPrint pending = waiting;
    waiting = ViewPrint{};
    if (print) {
        play(pending);
        return;
    }
    rw_device_release(pending.device);
    // A temporary print file holds no report: it goes. A file the user named is left as it is.
    if (!pending.to_file && pending.output != rw_print_settings().spool_file)
        std::remove(pending.output.c_str());
    sm_d_msg_line("The report did not run to its end: nothing was printed.", 7);
}

extern "C" int sm_rw_view_print(void)
{
    RwPrintSettings &settings = rw_print_settings();
    RwmView *view = rw_view_current();
    if (!view || rw_mtf_page_info(view, 0) < 1) {
        sm_quiet_err(kNothingToPrint);
        return -1;
    }
    const bool running = rw_view_running();
    if (running && waiting.device) {
        sm_quiet_err("%MuA print is waiting for the report to finish already.");
        return -1;
    }
    ViewPrint print;
    print.to_file = settings.print_to_file;
    print.device = rw_view_output_open(print.to_file ? 2 : 1, nullptr);
    // A print to a file is asked for each time: the next print goes to the printer again.
    settings.print_to_file = 0;
    if (!print.device)
        return -1;
    print.output = settings.output_file;
    if (settings.page_range) {
        print.first = std::max(settings.from_page, 1);
        print.last = std::max(settings.to_page, 0);
    }
    charts_changed();
    if (running) {
        waiting = print;
        rw_viewer().note = "The print follows when the report is finished.";
        sm_d_msg_line((rw_view_status_text() + "  " + rw_viewer().note).c_str(), 7);
        return 0;
    }
    return play(print);
}

namespace {

// The window system's print or printer set-up dialog over the settings; a confirmed print
// pushes APP2, which prints.
void gui_printer_dialog(RwPrintSettings &settings, bool setup, bool to_file)
{
    RwPrinterRequest request{};
    request.flags = setup ? RW_PRINT_SETUP : RW_PRINT_DIALOG;
    if (!settings.page_range)
        request.flags |= RW_PRINT_ALL_PAGES;
    if (settings.print_to_file || to_file)
        request.flags |= RW_PRINT_TO_FILE;
    request.from_page = settings.from_page;
    request.to_page = settings.to_page;
    const RwmView *view = rw_view_current();
    request.page_count = view ? rw_mtf_page_info(view, 0) : 0;
    request.orientation = settings.orientation;
    const std::string paper = rw_print_paper_text(settings);
    std::snprintf(request.paper, sizeof request.paper, "%s", paper.c_str());
    request.saved = settings.printer;
    const int confirmed = rw_print_gui_request(&request);
    sm_ffree(request.driver_name);
    // A selection made by the dialog is the settings' from now on, whatever comes next.
    settings.printer = request.saved;
    if (!confirmed)
        return;
    settings.print_to_file = (request.flags & RW_PRINT_TO_FILE) ? 1 : 0;
    settings.orientation = request.orientation;
    rw_print_take_paper(&settings, request.paper);
    if (setup)
        return;
    settings.page_range = (request.flags & RW_PRINT_ALL_PAGES) ? 0 : 1;
    settings.from_page = request.from_page;
    settings.to_page = request.to_page;
    sm_ungetkey(kApp2);
}

} // namespace

extern "C" int sm_rw_view_printer_dialog(const char *which)
{
    const std::string what = which ? which : "";
    RwPrintSettings &settings = rw_print_settings();
    // An empty viewer has nothing to print: it says so rather than print nothing in silence.
    const RwmView *shown = rw_view_current();
    if (what != "setup" && (!shown || rw_mtf_page_info(shown, 0) < 1)) {
        sm_quiet_err(kNothingToPrint);
        return 0;
    }
    if (settings.gui_printing) {
        gui_printer_dialog(settings, what == "setup", what == "file");
    } else {
        // File, Print to file opens the print dialog with its box ticked, as Windows' does.
        if (what == "file")
            settings.print_to_file = 1;
        sm_rw_browse_menu(what == "setup" ? "rwviewps" : "rwviewpd");
    }
    return 0;
}

extern "C" int sm_rw_view_printer_getoutput(void)
{
    rw_print_settings().output_file = rw_field_text("output");
    sm_ungetkey(CLWIN);
    return 0;
}

extern "C" int sm_rw_view_printer_entry(const char *, int flags)
{
    RwPrintSettings &settings = rw_print_settings();
    sm_n_putfield("driver", settings.driver.empty() ? "Generic Printer" : settings.driver.c_str());
    if (!(flags & K_EXPOSE)) {
        settings.to_page = std::max(settings.from_page, settings.to_page);
        sm_n_putfield("frompage", settings.from_page > 0 ? std::to_string(settings.from_page).c_str() : "");
        sm_n_putfield("topage", settings.to_page > 0 ? std::to_string(settings.to_page).c_str() : "");
        rw_group_select("printtofile", 1, settings.print_to_file ? 1 : 0);
        rw_group_select("range", settings.page_range ? 2 : 1, 1);
    }
    validate("frompage");
    validate("topage");
    return 0;
}

extern "C" int sm_rw_view_printer_ok(void)
{
    RwPrintSettings &settings = rw_print_settings();
    settings.driver = rw_field_text("driver");
    settings.output_driver = rw_print_driver_for(settings.driver);
    settings.from_page = std::atoi(rw_field_text("frompage").c_str());
    settings.to_page = std::atoi(rw_field_text("topage").c_str());
    settings.print_to_file = rw_group_selected("printtofile", 1);
    settings.page_range = rw_group_selected("range", 2);
    sm_ungetkey(kApp2);
    sm_ungetkey(CLWIN);
    return 0;
}

extern "C" int sm_rw_view_printer_setup_entry(const char *, int flags)
{
    RwPrintSettings &settings = rw_print_settings();
    if (flags & K_EXPOSE)
        return 0;
    rw_group_select("usepipe", 1, 0);
    const int pipe = sm_prop_id("usepipe");
    if (pipe > 0)
        sm_prop_set_int(pipe, PR_HIDDEN, 1);
    settings.pipe_output = 0;
    sm_n_putfield("driver", settings.driver.empty() ? "Generic Printer" : settings.driver.c_str());
    sm_n_putfield("device", settings.device_file.c_str());
    sm_n_putfield("spoolfile", settings.spool_file.c_str());
    sm_n_putfield("spoolcmd", settings.spool_command.c_str());
    rw_group_select("usepipe", 1, settings.pipe_output);
    rw_group_select("saveonexit", 1, settings.save_on_exit);
    sm_s_val();
    return 0;
}

extern "C" int sm_rw_view_printer_setup_ok(void)
{
    RwPrintSettings &settings = rw_print_settings();
    settings.driver = rw_field_text("driver");
    settings.device_file = rw_field_text("device");
    settings.spool_file = rw_field_text("spoolfile");
    settings.spool_command = rw_field_text("spoolcmd");
    settings.pipe_output = rw_group_selected("usepipe", 1);
    settings.save_on_exit = rw_group_selected("saveonexit", 1);
    settings.output_driver = rw_print_driver_for(settings.driver);
    settings.selection = settings.device_file;
    sm_ungetkey(CLWIN);
    return 0;
}

extern "C" int sm_rw_view_page_setup(void)
{
    // The platform may have a page set-up dialog of its own; Windows answers 0 (none), and the
    // report writer's screen is shown.
    constexpr unsigned kGuiPageSetup = 14;
    if (rw_print_settings().gui_printing && rw_mw_gui_hook && rw_mw_gui_hook(kGuiPageSetup, 0, nullptr) != 0)
        return 0;
    sm_rw_browse_menu("rwviewpl");
    return 0;
}

namespace {

// What the page set-up shows for a setting that is not set: what is used without it, the
// layout's Letter paper and the printer's own margins. Taken back unchanged it stays unset, so
// that a page set-up closed with F10 changes nothing.
constexpr const char *kPaperInForce = "Letter";

std::string taken_back(const std::string &before, const std::string &typed, const std::string &in_force)
{
    return before.empty() && typed == in_force ? std::string() : typed;
}

} // namespace

extern "C" int sm_rw_view_page_setup_entry(const char *, int flags)
{
    RwPrintSettings &settings = rw_print_settings();
    if (flags & K_EXPOSE)
        return 0;
    if (!settings.paper.empty())
        sm_n_putfield("paper_sizes", settings.paper.c_str());
    else if (const std::string typed = rw_field_text("paper_sizes"); !typed.empty())
        settings.paper = typed;
    else
        sm_n_putfield("paper_sizes", kPaperInForce);
    // The size box shows the size in force: the custom size, or a named paper's own size.
    if (!settings.custom_size.empty() || !settings.paper.empty())
        sm_n_putfield("custom_size", rw_print_paper_text(settings).c_str());
    rw_group_select("GOrient", settings.orientation == 1 ? 2 : 1, 1);
    sm_n_putfield("lm", rw_print_margin_in_force(settings, 'l').c_str());
    sm_n_putfield("rm", rw_print_margin_in_force(settings, 'r').c_str());
    sm_n_putfield("tm", rw_print_margin_in_force(settings, 't').c_str());
    sm_n_putfield("bm", rw_print_margin_in_force(settings, 'b').c_str());
    sm_s_val();
    return 0;
}

extern "C" int sm_rw_view_page_setup_ok(void)
{
    RwPrintSettings &settings = rw_print_settings();
    if (sm_s_val() != 0)
        return -2;
    settings.paper = taken_back(settings.paper, rw_field_text("paper_sizes"), kPaperInForce);
    if (settings.paper == "Custom")
        settings.custom_size = rw_field_text("custom_size");
    const RwPrintSettings before = settings;
    settings.left = taken_back(before.left, rw_field_text("lm"), rw_print_margin_in_force(before, 'l'));
    settings.right = taken_back(before.right, rw_field_text("rm"), rw_print_margin_in_force(before, 'r'));
    settings.top = taken_back(before.top, rw_field_text("tm"), rw_print_margin_in_force(before, 't'));
    settings.bottom = taken_back(before.bottom, rw_field_text("bm"), rw_print_margin_in_force(before, 'b'));
    settings.orientation = rw_group_selected("GOrient", 1) ? 0 : 1;
    rw_print_layout_update(&settings);
    sm_ungetkey(CLWIN);
    return 0;
}
