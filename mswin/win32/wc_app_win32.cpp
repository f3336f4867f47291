// Start-up and shut-down of the MS-Windows layer: PI_OP_START in its fixed order (ini file,
// classes, frame and MDI client, splash, wallpaper, hook, atoms), the frame's placement from
// the ini file and back into it, the exit handler that takes the layer down, and the driver
// slots this folder serves.
#include "mswin/win32/wc_win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/core/pictures/mw_jpeg.h"
#include "mswin/core/driver/wc_ini.h"
#include "mswin/core/driver/wc_setup.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_choice_win32.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "mswin/win32/mw_dde_win32.h"
#include "mswin/win32/mw_ole_win32.h"
#include "mswin/win32/mw_qap_win32.h"
#include "mswin/win32/wc_chart_win32.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_graph_windows_win32.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "manager/windows/window_open.h"
#include "present/core/pi_globals.h"
#include "present/core/pi_units.h"
#include "vnt/sm_axhook.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_mswin.h"
#include "vnt/sm_os.h"

namespace {

// Classes of later parts, registered after the layer's own three.
constexpr int kMaxExtraClasses = 16;
WcRegisterClassFn extra_classes[kMaxExtraClasses];
int extra_class_count = 0;

bool exit_handler_registered = false;
bool qap_running = false;

// The key QAP: t, T, y, Y or 1 first start the bridge to the GUI-testing tool.
bool qap_requested()
{
    const char first = *wc_ini_get_string(WC_SECTION_OPTIONS, "QAP", "No");
    return first == 't' || first == 'T' || first == 'y' || first == 'Y' || first == '1';
}

WcPlacement to_wc(const WINDOWPLACEMENT &p)
{
    WcPlacement out{};
    out.flags = p.flags;
    out.show_command = p.showCmd;
    out.min_position = WcPoint{p.ptMinPosition.x, p.ptMinPosition.y};
    out.max_position = WcPoint{p.ptMaxPosition.x, p.ptMaxPosition.y};
    out.normal = WcRect{p.rcNormalPosition.left, p.rcNormalPosition.top, p.rcNormalPosition.right,
                        p.rcNormalPosition.bottom};
    return out;
}

void from_wc(const WcPlacement &in, WINDOWPLACEMENT *p)
{
    p->flags = in.flags;
    p->showCmd = in.show_command;
    p->ptMinPosition = POINT{in.min_position.x, in.min_position.y};
    p->ptMaxPosition = POINT{in.max_position.x, in.max_position.y};
    p->rcNormalPosition = RECT{in.normal.left, in.normal.top, in.normal.right, in.normal.bottom};
}

ATOM register_one(const char *name, UINT style, WNDPROC procedure, int extra, HICON icon, HCURSOR cursor,
                  HBRUSH brush)
{
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = extra;
    wc.hInstance = wc_instance();
    wc.hIcon = icon;
    wc.hCursor = cursor;
    wc.hbrBackground = brush;
    wc.lpszClassName = name;
    const ATOM atom = RegisterClassA(&wc);
    // A second start in one process finds its classes there already.
    if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
        return 1;
    return atom;
}

int mw_register_classes()
{
    WcGlobals *g = wc_globals();
    if (g->prev_instance)
        return 0;
    HCURSOR arrow = reinterpret_cast<HCURSOR>(g->arrow_cursor);
    HICON icon = mw_slib_find_icon("vnticon");
    g->app_icon = reinterpret_cast<uintptr_t>(icon);
    // Window words hold pointers: pointer-sized on every build.
    mw_3d_init();
    if (!register_one("vntframe", 0, wc_frame_wndproc, 0, icon, arrow,
                      reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1)))
        return -1;
    if (!register_one("vntform", CS_DBLCLKS, mw_form_mdi_wndproc, sizeof(LONG_PTR), nullptr, nullptr,
                      nullptr))
        return -1;
    if (!register_one("vntdlg", CS_DBLCLKS, mw_form_dialog_wndproc, sizeof(LONG_PTR), nullptr, arrow, nullptr))
        return -1;
    wc_mltext_register(wc_instance());
    for (int i = 0; i < extra_class_count; i++)
        extra_classes[i](wc_instance());
    return 0;
}

// The help hook (help tags go to WinHelp) and the help file: its name to the presentation
// layer's help module, and its full path when the file search finds it.
void wc_help_options()
{
    WcGlobals *g = wc_globals();
    sm_install_one(SM_HOOK_HELP, reinterpret_cast<SmFunc>(sm_mw_winhelp_hook));
    std::string file = wc_ini_get_string(WC_SECTION_HELP, "HelpFile", "");
    if (file.empty())
        return;
    pi_help_set_default_book(file.c_str());
    if (const char *found = sm_fi_path(file.c_str()); found && *found) {
        file = found;
        pi_help_set_dir(file.c_str());
    }
    sm_ffree(g->help_file_path);
    g->help_file_path = sm_strdup(file.c_str());
}

// The show command the program was started with.
int startup_show_command()
{
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

int bell()
{
    MessageBeep(0);
    return 0;
}

int status_paint_now()
{
    if (HWND status = reinterpret_cast<HWND>(wc_globals()->status_window))
        UpdateWindow(status);
    return 0;
}

int spawn_command(void *command_line, intptr_t hidden) { return wc_spawn_command(command_line, hidden); }
int event_flush(intptr_t block) { return wc_event_flush(block); }
int frame_title(intptr_t flag, void *data) { return wc_frame_title(flag, data); }

// A form's grid and chart areas get their windows from the grid and chart parts; the window
// becomes the graphics record's child window.
int graph_child_window(WcGraphRec *record, void *graph, bool chart)
{
    HWND form = record ? wc_form_hwnd(record->form_record) : nullptr;
    if (!form)
        return -2;
    HWND window = nullptr;
    auto *pi_graph = static_cast<PiGraph *>(graph);
    const int result = chart ? wc_graph_chart_window(form, pi_graph, &window) : wc_graph_grid_window(form, pi_graph, &window);
    if (result == 0)
        record->child_window = reinterpret_cast<uintptr_t>(window);
    // A chart placed before its window was made goes to its place now.
    if (result == 0 && chart && record->width > 0 && record->height > 0) {
        const int sx = record->form_record ? record->form_record->scroll_x : 0;
        const int sy = record->form_record ? record->form_record->scroll_y : 0;
        wc_chart_move(pi_graph, record->x - sx, record->y - sy, record->width, record->height);
    }
    return result;
}

int grid_child_window(WcGraphRec *record, void *graph) { return graph_child_window(record, graph, false); }
int chart_child_window(WcGraphRec *record, void *graph) { return graph_child_window(record, graph, true); }

// What an application gets as a box's window: its grid, chart or tab control, if it has one.
HWND box_window(void *record)
{
    auto *graph = static_cast<WcGraphRec *>(record);
    return graph ? reinterpret_cast<HWND>(graph->child_window) : nullptr;
}

} // namespace

extern "C" {

int wc_register_class_add(WcRegisterClassFn fn)
{
    if (!fn || extra_class_count >= kMaxExtraClasses)
        return -1;
    extra_classes[extra_class_count++] = fn;
    return 0;
}

int mw_startup_placement(HWND frame, WINDOWPLACEMENT *placement)
{
    placement->length = sizeof *placement;
    if (!GetWindowPlacement(frame, placement))
        return 0;
    WcPlacement p = to_wc(*placement);
    wc_startup_placement(&p, wc_globals()->show_command);
    from_wc(p, placement);
    return 1;
}

void mw_save_window_state(HWND frame)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!frame || !GetWindowPlacement(frame, &placement))
        return;
    const int state = IsZoomed(frame) ? WC_FRAME_MAXIMIZED : IsIconic(frame) ? WC_FRAME_MINIMIZED
                                                                              : WC_FRAME_NORMAL;
    const WcPlacement p = to_wc(placement);
    wc_save_placement(&p, state);
}

int mw_startup(void *data)
{
    WcGlobals *g = wc_globals();
    auto *start = static_cast<PiStartRecord *>(data);
    if (!exit_handler_registered) {
        std::atexit(mw_shutdown);
        exit_handler_registered = true;
    }
    if (!g->ini_path || !*g->ini_path) {
        char windows[MAX_PATH] = "";
        GetWindowsDirectoryA(windows, sizeof windows);
        WcIniLocateEnv env{windows, nullptr};
        if (start && start->argc && start->argv && *start->argv) {
            wc_locate_ini(start->argc, *start->argv, &env);
        } else {
            int count = 0;
            char *none[] = {nullptr};
            wc_locate_ini(&count, none, &env);
        }
    }
    wc_crash_report_install();
    mw_jpeg_lib_load();
    mw_gdi_cache_win32_install();
    g->display_ic = reinterpret_cast<uintptr_t>(CreateICA("DISPLAY", nullptr, nullptr, nullptr));
    if (!g->instance)
        g->instance = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    g->resource_instance = g->instance;
    g->arrow_cursor = reinterpret_cast<uintptr_t>(LoadCursorA(nullptr, IDC_ARROW));
    g->wait_cursor = g->help_cursor = 0;
    if (!mw_dde_state())
        sm_emsg("Can not allocate memory for Dde Data!");
    g->color_source = wc_color_source_win32();
    if (wc_read_frame_options())
        mw_palette_create(); // -14 on a display without a palette: plain colours
    g->color_source = wc_color_source_win32();
    mw_bitmap_resources_install();
    wc_timer_win32_init();
    if (mw_register_classes() != 0)
        return -1;
    g->accelerators = reinterpret_cast<uintptr_t>(LoadAcceleratorsA(wc_instance(), "vntaccel"));
    wc_help_options();
    wc_checkmark_metrics();
    if (mw_create_frame() != 0)
        return -1;
    if (g->show_command != 0)
        mw_splash_show();
    mw_wallpaper_init();
    mw_msgfilter_hook_install(1);
    mw_prop_atoms_create();
    mw_dde_field_windows_install(1);
    mw_dde_init();
    wc_window_access_install();
    wc_layer_functions_install();
    mw_drag_fields_install(mw_ole_init() == 0);
    if (qap_requested()) {
        mw_qap_init();
        qap_running = true;
    }
    wc_gui_log_write();
    return 0;
}

void mw_shutdown(void)
{
    WcGlobals *g = wc_globals();
    const char *pending = wc_output_deferred();
    if (pending && *pending) {
        std::fputs(pending, stderr);
        std::fflush(stderr);
    }
    wc_output_clear();
    wc_output_destroy();
    if (qap_running)
        mw_qap_terminate();
    qap_running = false;
    // The drop target and the clipboard's last flush went with OLE's shut-down (the ActiveX
    // hook's operation 7, which the runtime's reset sends through the COM hook).
    mw_ole_end();
    mw_dde_shutdown();
    if (g->display_ic)
        DeleteDC(reinterpret_cast<HDC>(g->display_ic));
    g->display_ic = 0;
    if (g->wallpaper_bitmap)
        DeleteObject(reinterpret_cast<HBITMAP>(g->wallpaper_bitmap));
    g->wallpaper_bitmap = 0;
    mw_gdi_cache_destroy();
    mw_3d_free();
    DestroyCaret();
    wc_tooltip_destroy();
    mw_splash_destroy();
    if (HWND frame = wc_frame_hwnd()) {
        mw_save_window_state(frame);
        DestroyWindow(frame);
    }
    wc_menus_free(); // those the frame did not take with it
    g->status_window = 0;
    mw_classlib_term();
    g->flags &= ~WC_FLAG_QUIT;
    wc_event_flush(0);
    mw_msgfilter_hook_install(0);
    if (g->app_icon)
        DestroyIcon(reinterpret_cast<HICON>(g->app_icon));
    g->app_icon = 0;
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_SHUTDOWN, 0, nullptr);
    mw_jpeg_lib_free();
    mw_prop_atoms_delete();
    wc_palette_destroy();
}

void wc_driver_fill_win32(WcDriverRoutines *r)
{
    r->mw_startup = mw_startup;
    r->wc_event_flush = event_flush;
    r->wc_frame_title = frame_title;
    r->wc_spawn_command = spawn_command;
    r->wc_bell = bell;
    r->wc_statusline_paint_now = status_paint_now;
    r->wc_statusline_set_text = wc_statusline_set_text;
    r->wc_statusline_layout = wc_statusline_layout;
    r->mw_default_font_init = mw_default_font_init;
    r->wc_default_char_size = wc_default_char_size;
    r->wc_font_enumerate = wc_font_enumerate;
    r->wc_cursor_set_wait = wc_cursor_set_wait;
    r->wc_cursor_set_help = wc_cursor_set_help;
    r->mw_html_help = mw_html_help;
    r->wc_graph_color_request = wc_graph_color_request;
    r->wc_tooltip_get_style = wc_tooltip_get_style;
    r->wc_tooltip_activate = wc_tooltip_activate;
    wc_splitter_fill_win32(r);
    mw_toolbar_fill_win32(r);
    wc_dialogs_fill_routines(r);
    mw_clipboard_fill_driver();
    wc_driver_fill_forms(r);
    wc_choice_widgets_install(r);
    wc_driver_fill_graphs(r);
    wc_chart_fill_routines(r);
    wc_grid_fill_routines(r);
    wc_graph_set_grid_creator(grid_child_window);
    wc_graph_set_chart_creator(chart_child_window);
    wc_window_access_set_graph_slot(box_window);
}

void wc_win32_install(void)
{
    sm_pi_mw_setup("");
    WcGlobals *g = wc_globals();
    // Nothing saved by the program entry: the module and the show command it was started with.
    if (!g->instance)
        g->instance = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    if (!g->show_command)
        g->show_command = startup_show_command();
    wc_driver_fill_win32(wc_driver_routines());
    mw_ax_install(); // the ActiveX widget kind's routines and window class
}

} // extern "C"
