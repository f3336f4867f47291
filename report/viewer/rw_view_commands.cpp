// The viewer's commands, by the names of the items of its menu script "rwviewmn": pages, zoom,
// scrolling within a page, opening and saving ".rwm" files, copying a page to the clipboard and
// the about box. Page and zoom commands only store what is to be shown and push APP3: the
// viewer screen's binding for it runs sm_rw_view_update, which draws. The viewport of the viewer
// window is kept between openings, so that the viewer comes back where the user left it; what
// it shows of a page does not carry over: a page another page's key or a scroll past its edge
// brings shows from its top (from its bottom when the scroll went up past the top), and a view
// newly opened starts at the top of its first page.
#include "report/viewer/rw_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/hooks/pi_hooks.h"
#include "foundation/os/os_host.h"
#include "manager/control/qel_mode.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "report/services/rw_services.h"
#include "screen/objects/pi_flags.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_mswin.h"
#include "vnt/sm_options.h"
#include "vnt/sm_pi_props.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_prop.h"

namespace {

constexpr int kApp3 = SM_APP(3);
constexpr int kCellWidthFlag = 44;  // the form's stored cell width
constexpr int kLineHeightFlag = 45; // the form's stored cell height

struct Command {
    const char *name;
    int code;
};
const Command kCommands[] = {
    {"file_exit", 0},       {"file_open", 1},        {"file_save", 2},         {"edit_copy", 15},
    {"view_prevpage", 4},   {"view_nextpage", 5},    {"view_page", 6},         {"view_scrolldown", 7},
    {"view_scrollup", 8},   {"view_zoomin", 9},      {"view_zoomout", 10},     {"view_actsize", 11},
    {"view_zoomfull", 12},  {"view_zoomfit", 13},    {"view_help_about", 14},
    // Sideways in a page wider than the window.
    {"view_scrollleft", 16}, {"view_scrollright", 17},
};

int code_of(const char *name)
{
    if (!name)
        return -1;
    for (const Command &command : kCommands)
        if (std::strcmp(command.name, name) == 0)
            return command.code;
    return -1;
}

// The same page drawn again from another place.
void redraw()
{
    RwViewer &viewer = rw_viewer();
    viewer.shown = -1;
    sm_ungetkey(kApp3);
}

// A page asked for by its number shows from its top, also when it is the page shown already;
// the next and previous page keys at the end of the file leave the page as it is.
// F7 and F8 of the viewer screen ask for pages 1 and 9999: the first and the last.
constexpr int kLastPageAsked = 9999;

void go_to(int page, bool by_number)
{
    RwViewer &viewer = rw_viewer();
    const int asked = page;
    if (page < viewer.first)
        page = viewer.first;
    if (page > viewer.count)
        page = viewer.count;
    if (page < 1) {
        // No page to show: the page field is emptied again (it may hold what was asked).
        if (by_number)
            sm_ungetkey(kApp3);
        return;
    }
    // A page number typed past the end shows the last page, and says why.
    if (by_number && asked > viewer.count && asked != kLastPageAsked)
        viewer.note = "There is no page " + std::to_string(asked) + ": the last is shown.";
    if (page != viewer.current) {
        viewer.current = page;
        rw_view_show_top();
        sm_ungetkey(kApp3);
    } else if (by_number) {
        if (viewer.top_line != 0 || viewer.viewport.pixel[6] != 0) {
            rw_view_show_top();
            redraw();
        }
        // The page field may hold what was asked (F8 asks for 9999): it shows the page again.
        sm_ungetkey(kApp3);
    }
}

void zoom(int mode)
{
    RwViewer &viewer = rw_viewer();
    sm_n_mnitem_change(MNL_APPLIC, kRwViewerMenus, "meta_view", "view_zoomfull", MNI_INDICATOR, 0, nullptr);
    sm_n_mnitem_change(MNL_APPLIC, kRwViewerMenus, "meta_view", "view_actsize", MNI_INDICATOR, 0, nullptr);
    RwViewDraw record{viewer.view, &viewer.drawing};
    if (mode == RW_ZOOM_ACTUAL) {
        if (rw_view_gui_hook)
            rw_view_gui_hook(RW_DRAW_ACTUAL, 0, &record);
        sm_n_mnitem_change(MNL_APPLIC, kRwViewerMenus, "meta_view", "view_actsize", MNI_INDICATOR, 1, nullptr);
    } else if (mode == RW_ZOOM_FULL) {
        if (rw_view_gui_hook)
            rw_view_gui_hook(RW_DRAW_FULL, 0, &record);
        sm_n_mnitem_change(MNL_APPLIC, kRwViewerMenus, "meta_view", "view_zoomfull", MNI_INDICATOR, 1, nullptr);
    }
    if (mode != viewer.zoom) {
        viewer.zoom = mode;
        viewer.shown = -1;
        sm_ungetkey(kApp3);
    }
}

// What follows a scroll past the end of the page is the viewer screen's binding of SPGU (or
// above its top, of SPGD). The field editor takes those keys for itself, so a key pushed back
// would never reach the binding: the binding is run here, and only a screen without one gets
// the key.
void page_key(int key)
{
    const char *text = sm_getqctrl(key, 0);
    if (text && *text)
        qm_exec_ctrl(text);
    else
        sm_ungetkey(key);
}

// In a terminal the page moves under the window: down by the lines shown, up by one line fewer
// (the line at the top stays in view). Past the bottom of a page the view goes to the page's top
// and SPGU asks for the next page; above its top the view goes to the page's bottom and SPGD
// asks for the one before. On the last page (the first) nothing follows the key, and the view
// has gone round to the page's top (its bottom).
void scroll_lines(bool down)
{
    RwViewer &viewer = rw_viewer();
    RwCharExtent extent{};
    if (!rw_view_char_extent(&extent))
        return;
    const int before = viewer.top_line;
    if (down) {
        if (viewer.top_line + extent.shown_rows < extent.page_rows) {
            viewer.top_line += std::max(extent.shown_rows, 1);
        } else {
            viewer.top_line = 0;
            page_key(SPGU);
        }
    } else if (viewer.top_line > 0) {
        viewer.top_line = std::max(viewer.top_line - std::max(extent.shown_rows - 1, 1), 0);
    } else {
        page_key(SPGD);
        viewer.top_line = kRwViewPageBottom;
    }
    if (viewer.top_line != before)
        redraw();
}

// Sideways by the window's width, within the page.
void scroll_columns(bool right)
{
    RwViewer &viewer = rw_viewer();
    RwCharExtent extent{};
    if (!rw_view_char_extent(&extent))
        return;
    const int widest = std::max(extent.page_columns - extent.shown_columns, 0);
    const int left = std::clamp(viewer.left_column + (right ? extent.shown_columns : -extent.shown_columns), 0, widest);
    if (left != viewer.left_column) {
        viewer.left_column = left;
        redraw();
    }
}

// The form's line height in pixels as the presentation layer stored it, 10 when it has none.
int form_line_height()
{
    const char *text = sm_cur_screen ? pi_flag_get(sm_cur_screen->head.ext, kLineHeightFlag, nullptr) : nullptr;
    const int height = text ? std::atoi(text) : 0;
    return height > 0 ? height : 10;
}

// The form's cell width in pixels, 8 when it has none.
int form_cell_width()
{
    const char *text = sm_cur_screen ? pi_flag_get(sm_cur_screen->head.ext, kCellWidthFlag, nullptr) : nullptr;
    const int width = text ? std::atoi(text) : 0;
    return width > 0 ? width : 8;
}

// Window system: the page's pixels move under the window by its client height; past the bottom
// the view goes to the page's top and the next page is asked for, above the top to its bottom
// and the previous one is asked for. The page's height is the one it
// was drawn with (its border and the margin around it); the screen is first made as tall as
// that, so that the window can show all of it.
void scroll_pixels(bool down)
{
    RwViewport &saved = rw_viewer().viewport;
    int page_width = 0, page = 0;
    if (!rw_view_gui_page_extent(rw_viewer().drawing, rw_viewer().view, &page_width, &page)) {
        page = static_cast<int>(sm_prop_get_dbl(PR_CURSCREEN, PR_GUI_HEIGHT) * form_line_height() + 0.5);
        page_width = 0;
    }
    // A screen resized is laid out afresh, its window scrolled back to the top: the offset is
    // given again below.
    bool resized = false;
    if (sm_cur_screen && page > 0) {
        const int line = form_line_height(), cell = form_cell_width();
        const int rows = std::clamp((page + line - 1) / line, 1, 254);
        const int columns = std::clamp((page_width + cell - 1) / cell, 1, 254);
        if (rows > sm_cur_screen->rows || columns > sm_cur_screen->cols) {
            sm_screen_resize(sm_cur_screen, std::max(rows, static_cast<int>(sm_cur_screen->rows)),
                             std::max(columns, static_cast<int>(sm_cur_screen->cols)));
            resized = true;
        }
    }
    const int client = static_cast<int>(saved.pixel[4]);
    int offset = static_cast<int>(saved.pixel[6]);
    if (down) {
        if (client - offset < page) {
            offset -= client;
        } else {
            offset = 0;
            page_key(SPGU);
        }
    } else if (offset < 0) {
        offset += client;
    } else {
        page_key(SPGD);
        offset = client - page - 1;
    }
    if (offset > 0)
        offset = 0;
    if (offset < client - page - 1)
        offset = client - page - 1;
    if (offset != saved.pixel[6] || resized) {
        saved.pixel[6] = offset;
        rw_view_viewport_restore();
    }
}

void scroll(bool down)
{
    rw_view_viewport_save();
    if (rw_viewer().viewport.pixel_known)
        scroll_pixels(down);
    else
        scroll_lines(down);
}

// Window system, sideways: the page's pixels move under the window by its client width, within
// the page (a page wider than the window at actual size); the keys and the View menu's items do
// what the window's horizontal bar does.
void scroll_pixels_sideways(bool right)
{
    RwViewport &saved = rw_viewer().viewport;
    int page = 0, page_height = 0;
    if (!rw_view_gui_page_extent(rw_viewer().drawing, rw_viewer().view, &page, &page_height))
        return;
    const int client = static_cast<int>(saved.pixel[3]);
    if (client <= 0 || page <= client)
        return;
    int offset = static_cast<int>(saved.pixel[5]);
    offset += right ? -client : client;
    offset = std::clamp(offset, client - page - 1, 0);
    if (offset != saved.pixel[5]) {
        saved.pixel[5] = offset;
        // The window keeps its rows and size: only its view moves, placed as a page drawn anew is.
        rw_view_scroll_apply();
    }
}

// Sideways: a terminal draws the page from another column; a window moves its view of the page.
void scroll_sideways(bool right)
{
    if (!pi_control_installed()) {
        scroll_columns(right);
        return;
    }
    rw_view_viewport_save();
    if (rw_viewer().viewport.pixel_known)
        scroll_pixels_sideways(right);
}

void file_open()
{
    // Another file in the view would leave the run writing to a view no longer shown.
    if (rw_view_running()) {
        sm_quiet_err("%MuThe report is still running: open a file when it is finished.");
        return;
    }
    char name[1024] = "";
    sm_filetypes("Report Output (*.rwm)", "*.rwm");
    const int chosen = sm_filebox(name, sizeof name, ".", "*.rwm", "Open Report Output File", FB_OPEN);
    if (chosen > 0 && rw_view_open(name, 2, nullptr) == 0)
        sm_rw_view_update();
    sm_filetypes(nullptr, nullptr);
}

// An exact copy of the viewed file.
int copy_file(const std::string &from, const std::string &to)
{
    std::ifstream in(os_host_path(from.c_str()), std::ios::binary);
    std::ofstream out(os_host_path(to.c_str()), std::ios::binary | std::ios::trunc);
    if (!in || !out)
        return -1;
    out << in.rdbuf();
    out.flush();
    return out ? 0 : -1;
}

void file_save()
{
    RwViewer &viewer = rw_viewer();
    if (!viewer.view || viewer.file.empty())
        return;
    if (!viewer.save_waiting.empty()) {
        sm_quiet_err("%MuA save is waiting for the report to finish already.");
        return;
    }
    char name[1024] = "";
    // The same file type as Open names, so that the two boxes read alike.
    sm_filetypes("Report Output (*.rwm)", "*.rwm");
    const int chosen = sm_filebox(name, sizeof name, ".", "*.rwm", "Save output as", FB_SAVE);
    sm_filetypes(nullptr, nullptr);
    if (chosen <= 0)
        return;
    std::string target = name;
    const std::size_t slash = target.find_last_of("/\\");
    const std::size_t dot = target.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        target += ".rwm";
    if (!rw_ask_overwrite(target.c_str()))
        return;
    // Saved now, the copy would hold only the pages written so far, and the view would move to
    // it while the run goes on writing the file it left: the copy is made when the run ends.
    if (rw_view_running()) {
        viewer.save_waiting = target;
        viewer.note = "The file is saved when the report is finished.";
        sm_d_msg_line((rw_view_status_text() + "  " + viewer.note).c_str(), 7);
        return;
    }
    rw_view_save_as(target);
}

void copy_page()
{
    RwViewer &viewer = rw_viewer();
    if (!viewer.view || viewer.current < 1)
        return;
    // Without a clipboard driver the name would fall back to the text driver, which has nowhere
    // to put the page.
    if (!rw_drv_lookup("clipboard"))
        return;
    RwLayout layout = rw_layout_unset();
    const RwHandle device = rw_device_create("clipboard", nullptr, nullptr, 0, &layout, nullptr, nullptr);
    if (!device)
        return;
    // One page goes at once: no progress window to cancel it.
    if (RwDevice *record = rw_device_get(device))
        record->no_cancel = 1;
    const int failed = rw_mtf_play_to_device(device, viewer.view, viewer.current, viewer.current);
    rw_device_release(device);
    // A copy shows nothing by itself: the message line says what became of it.
    sm_d_msg_line(failed ? "The page could not be copied to the clipboard."
                         : ("Page " + std::to_string(viewer.current) + " is on the clipboard.").c_str(),
                  7);
}

} // namespace

void rw_view_viewport_save()
{
    RwViewport &saved = rw_viewer().viewport;
    if (!sm_cur_screen)
        return;
    saved.first_line = sm_inquire(SC_VFLINE);
    saved.first_column = sm_inquire(SC_VFCOLM);
    saved.lines = sm_inquire(SC_VNLINE);
    saved.columns = sm_inquire(SC_VNCOLM);
    saved.line_offset = sm_inquire(SC_VOLINE) + 1;
    saved.column_offset = sm_inquire(SC_VOCOLM) + 1;
    saved.pixel[0] = reinterpret_cast<std::intptr_t>(sm_cur_screen);
    saved.pixel_known = pi_control_installed() && pi_control(PI_CTL_VIEW_GET, 0, saved.pixel) == 0;
    saved.saved = 1;
}

void rw_view_show_top()
{
    RwViewer &viewer = rw_viewer();
    viewer.top_line = 0;
    viewer.viewport.pixel[6] = 0;
}

void rw_view_show_origin()
{
    RwViewer &viewer = rw_viewer();
    rw_view_show_top();
    viewer.left_column = 0;
    viewer.viewport.pixel[5] = 0;
    viewer.viewport.line_offset = viewer.viewport.line_offset > 0 ? 1 : 0;
    viewer.viewport.column_offset = viewer.viewport.column_offset > 0 ? 1 : 0;
}

void rw_view_scroll_apply()
{
    RwViewport &saved = rw_viewer().viewport;
    SmScreen *screen = sm_cur_screen;
    if (!saved.saved || !saved.pixel_known || !screen || !pi_control_installed())
        return;
    saved.pixel[0] = reinterpret_cast<std::intptr_t>(screen);
    // Only the scroll offsets: the window keeps its place and size (a size of 0 leaves it).
    std::intptr_t view[7] = {saved.pixel[0], saved.pixel[1], saved.pixel[2], 0, 0, saved.pixel[5], saved.pixel[6]};
    if (pi_control(PI_CTL_VIEW_GET, 0, view) == 0) {
        view[0] = saved.pixel[0];
        view[3] = view[4] = 0;
        view[5] = saved.pixel[5];
        view[6] = saved.pixel[6];
    }
    pi_control(PI_CTL_VIEW_SET, 0, view);
    // The window takes a pixel viewport when it is placed next: a page drawn anew changes no
    // viewport of the screen's, so the placement is asked for here, as a viewport change asks.
    struct {
        SmScreen *window;
        int first_row, first_col, last_row, last_col;
    } placement{screen, screen->view_first_row, screen->view_first_col, screen->view_last_row, screen->view_last_col};
    pi_control(PI_CTL_FORM_PLACEMENT, 0, &placement);
}

void rw_view_viewport_restore()
{
    RwViewer &viewer = rw_viewer();
    RwViewport &saved = viewer.viewport;
    if (!sm_cur_screen)
        return;
    if (!saved.saved) {
        if (pi_control_installed()) {
            sm_prop_set_str(PR_CURSCREEN, PR_GUI_WIDTH, "6in");
            sm_prop_set_str(PR_CURSCREEN, PR_GUI_HEIGHT, "4in");
        }
        sm_viewport(0, 0, -1, -1, 0, 0);
        rw_view_viewport_save();
        return;
    }
    if (viewer.zoom == RW_ZOOM_FULL && saved.pixel_known) {
        char text[32];
        std::snprintf(text, sizeof text, "%dp", static_cast<int>(saved.pixel[3]) - 1);
        sm_prop_set_str(PR_CURSCREEN, PR_GUI_WIDTH, text);
        std::snprintf(text, sizeof text, "%dp", static_cast<int>(saved.pixel[4]) - 1);
        sm_prop_set_str(PR_CURSCREEN, PR_GUI_HEIGHT, text);
    }
    sm_viewport(saved.first_line, saved.first_column, saved.lines, saved.columns, saved.line_offset,
                saved.column_offset);
    if (saved.pixel_known) {
        saved.pixel[0] = reinterpret_cast<std::intptr_t>(sm_cur_screen);
        pi_control(PI_CTL_VIEW_SET, 0, saved.pixel);
    }
}

void rw_view_save_as(const std::string &target)
{
    RwViewer &viewer = rw_viewer();
    if (!viewer.view || viewer.file.empty())
        return;
    if (copy_file(viewer.file, target) != 0) {
        sm_d_msg_line("The file could not be saved", 7);
        return;
    }
    if (!viewer.temp.empty()) {
        const int current = viewer.current;
        if (rw_view_open(target.c_str(), 2, nullptr) == 0) {
            if (current >= 1 && current <= viewer.count)
                viewer.current = current;
            sm_rw_view_update();
        }
    }
    // Last, so that the page status does not take its place at once.
    sm_d_msg_line(("File saved: " + target).c_str(), 7);
}

void rw_view_save_waiting_end(int save)
{
    RwViewer &viewer = rw_viewer();
    if (viewer.save_waiting.empty())
        return;
    const std::string target = viewer.save_waiting;
    viewer.save_waiting.clear();
    if (save)
        rw_view_save_as(target);
    else
        sm_d_msg_line("The report did not run to its end: nothing was saved.", 7);
}

extern "C" int sm_rw_view_menu(const char *command)
{
    RwViewer &viewer = rw_viewer();
    const int code = code_of(command);
    switch (code) {
    case 0: rw_report_screen_close(RW_OPEN_NO_TM_EVENTS); break;
    case 1: file_open(); break;
    case 2: file_save(); break;
    case 15: copy_page(); break;
    case 4: go_to(viewer.current - 1, false); break;
    case 5: go_to(viewer.current + 1, false); break;
    case 6: {
        const char *typed = sm_n_fptr("viewpage");
        go_to(typed ? std::atoi(typed) : 0, true);
        // A go-to-page window closes; the viewer itself, which may hold the field, stays.
        if (!sm_cur_screen || !sm_cur_screen->name || std::strcmp(sm_cur_screen->name, "rwview") != 0)
            sm_ungetkey(CLWIN);
        break;
    }
    case 7: scroll(true); break;
    case 8: scroll(false); break;
    case 16: scroll_sideways(false); break;
    case 17: scroll_sideways(true); break;
    case 9: case 10: case 11: case 12: case 13: zoom(code); break;
    case 14:
        sm_message_box("Vellumcast report viewer%NShows, prints and saves report output.", "About the viewer",
                       SM_MB_ICONINFORMATION, nullptr);
        break;
    default: return -1;
    }
    return 0;
}

extern "C" int sm_rw_view_resize_func(int, int, int, int)
{
    RwViewer &viewer = rw_viewer();
    if (pi_control_installed() && sm_cur_screen && viewer.zoom != RW_ZOOM_ACTUAL) {
        viewer.shown = -1;
        sm_rw_view_update();
    }
    return 0;
}

extern "C" int toolbar_config(void)
{
    if (pi_control_installed())
        pi_control(PI_CTL_ACCEPTED_C26, 0, nullptr); // the toolbar's configuration
    return 0;
}
