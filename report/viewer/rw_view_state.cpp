// The viewer's state: the one open metafile view, the pages that may be shown, the status line
// and menu states, the screen "rwview" coming and going, and the live view of a report that is
// being written. A run writing to the viewer calls rw_view_progress after every item (stage 1),
// page (2) and at its end (3): the viewer shows itself over the calling screen, lets pending keys
// act, and takes itself off the window stack again so that the report goes on beneath it.
// Closing the viewer meanwhile closes the view; the run then hears 1 and stops.
#include "report/viewer/rw_viewer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/hooks/pi_hooks.h"
#include "manager/display/sm_display.h"
#include "manager/input/input_loop.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "report/errors/rw_errors.h"
#include "report/run/rw_run.h"
#include "report/services/rw_services.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rules.h"

namespace {

constexpr const char *kViewerScreen = "rwview";
constexpr int kViewerOpenFlags = RW_OPEN_VISIBLE | RW_OPEN_NO_TM_EVENTS;
constexpr int kInteractionTenths = 5;

int draw(unsigned operation)
{
    if (!rw_view_gui_hook)
        return 0;
    RwViewer &viewer = rw_viewer();
    RwViewDraw record{viewer.view, &viewer.drawing};
    return rw_view_gui_hook(operation, 0, &record);
}

void set_view_item(const char *menu, const char *item, int property, int value)
{
    sm_n_mnitem_change(MNL_APPLIC, kRwViewerMenus, menu, item, property, value, nullptr);
}

bool has_pages(const RwViewer &viewer) { return viewer.count >= viewer.first && viewer.count > 0; }

// Shows the viewer over the calling screen while a run goes on, then puts it back on top.
void show_during_run()
{
    RwViewer &viewer = rw_viewer();
    if (!viewer.detached) {
        std::string title;
        if (sm_cur_screen && !viewer.file.empty()) {
            char *text = sm_prop_get_str(PR_CURSCREEN, PR_TITLE);
            if (text)
                title = text;
        }
        if (rw_report_screen_open(kViewerScreen, kViewerOpenFlags) != 0)
            return;
        if (!title.empty()) {
            sm_prop_set_str(PR_CURSCREEN, PR_TITLE, title.c_str());
            viewer.title_set = 1;
        }
        rw_view_viewport_restore();
        sm_flush();
        viewer.detached = rw_report_pop();
    }
    rw_report_push(viewer.detached);
}

// Lets the user's keys act on the viewer; true when it was closed meanwhile.
bool closed_while_shown()
{
    RwViewer &viewer = rw_viewer();
    SmScreen *screen = viewer.detached;
    rw_interaction_loop(kInteractionTenths);
    return !viewer.view || !screen || viewer.detached == nullptr;
}

void detach()
{
    RwViewer &viewer = rw_viewer();
    if (viewer.detached && sm_top_window == viewer.detached)
        rw_report_pop();
}

// The page field shows the page shown, ready to be typed over: the number typed replaces it.
void show_page_number(const RwViewer &viewer)
{
    if (!sm_cur_screen || !sm_cur_screen->name || std::strcmp(sm_cur_screen->name, kViewerScreen) != 0)
        return;
    const std::string number = viewer.current >= 1 && has_pages(viewer) ? std::to_string(viewer.current) : "";
    const char *shown = sm_n_fptr("viewpage");
    if (shown && number == shown)
        return;
    sm_n_putfield("viewpage", number.c_str());
    if (sm_n_gofield("viewpage") == 0)
        sm_input_set_entered();
}

} // namespace

RwViewer &rw_viewer()
{
    static RwViewer viewer;
    return viewer;
}

RwmView *rw_view_current() { return rw_viewer().view; }

void rw_view_close()
{
    RwViewer &viewer = rw_viewer();
    // A run still writing the view stops with it: a print or save waiting for its end is not made.
    rw_view_print_waiting_end(0);
    rw_view_save_waiting_end(0);
    viewer.suffix.clear();
    rw_mtf_close_view(viewer.view);
    viewer.view = nullptr;
    if (!viewer.temp.empty())
        std::remove(viewer.temp.c_str());
    viewer.temp.clear();
    viewer.file.clear();
    viewer.first = 1;
    viewer.count = 0;
    viewer.current = 0;
    viewer.shown = -1;
}

namespace {

int open_file(const char *file)
{
    RwViewer &viewer = rw_viewer();
    RwmView *view = rw_mtf_open_view(file);
    if (!view) {
        sm_message_box("Unrecognized File Format !", "", SM_MB_ICONWARNING, nullptr);
        return -1;
    }
    rw_view_close();
    viewer.view = view;
    viewer.first = 1;
    viewer.current = 1;
    viewer.count = rw_mtf_page_info(view, 0);
    viewer.shown = -1;
    viewer.file = file;
    // A new view starts at the top of its first page, wherever the last one was left.
    rw_view_show_origin();
    return 0;
}

} // namespace

int rw_view_open(const char *file, int mode, const RwRunRequest *request)
{
    RwViewer &viewer = rw_viewer();
    int result = 0;
    if (file && *file)
        result = open_file(file);
    else
        rw_view_close();
    if (result != 0)
        return result;
    if (request) {
        if (request->frompage > viewer.first && request->frompage <= viewer.count) {
            viewer.first = request->frompage;
            viewer.current = request->frompage;
            rw_view_show_top();
        }
        if (request->topage >= viewer.first && request->topage <= viewer.count)
            viewer.count = request->topage;
    }
    if (mode == 0) {
        if (rw_report_screen_open(kViewerScreen, kViewerOpenFlags) != 0)
            return -1;
        rw_view_viewport_restore();
    } else if (mode == 1 && file) {
        viewer.temp = file;
    }
    return 0;
}

bool rw_view_running() { return rw_viewer().view && !rw_viewer().suffix.empty(); }

std::string rw_view_status_text()
{
    const RwViewer &viewer = rw_viewer();
    if (viewer.current >= 1 && viewer.count >= viewer.first) {
        char text[96];
        std::snprintf(text, sizeof text, "Page %d of %d%s", viewer.current, viewer.count, viewer.suffix.c_str());
        return text;
    }
    return viewer.suffix.empty() ? "Empty File" : viewer.suffix;
}

extern "C" int sm_rw_view_update(void)
{
    RwViewer &viewer = rw_viewer();
    if (!viewer.title_set && sm_cur_screen)
        sm_prop_set_str(PR_CURSCREEN, PR_TITLE, viewer.temp.empty() ? viewer.file.c_str() : "");
    const bool pages = has_pages(viewer);
    set_view_item("meta_view", "view_prevpage", MNI_ACTIVE, viewer.current > viewer.first);
    set_view_item("meta_view", "view_nextpage", MNI_ACTIVE, viewer.current < viewer.count);
    set_view_item("meta_view", "view_firstpage", MNI_ACTIVE, viewer.current > viewer.first);
    set_view_item("meta_view", "view_lastpage", MNI_ACTIVE, viewer.current < viewer.count);
    set_view_item("meta_view", "view_gotopage", MNI_ACTIVE,
                  viewer.current > viewer.first || viewer.current < viewer.count);
    set_view_item("meta_view", "view_actsize", MNI_ACTIVE, pages);
    set_view_item("meta_view", "view_zoomfull", MNI_ACTIVE, pages);
    set_view_item("meta_view", "view_scrollup", MNI_ACTIVE, pages && viewer.zoom == RW_ZOOM_ACTUAL);
    set_view_item("meta_view", "view_scrolldown", MNI_ACTIVE, pages && viewer.zoom == RW_ZOOM_ACTUAL);
    // Sideways wherever the page is wider than what shows of it: always in a terminal (its
    // columns), on a window system at actual size when the page is wider than the window.
    bool sideways = pages && !pi_control_installed();
    if (pages && pi_control_installed() && viewer.zoom == RW_ZOOM_ACTUAL) {
        int page_width = 0, page_height = 0;
        sideways = rw_view_gui_page_extent(viewer.drawing, viewer.view, &page_width, &page_height) &&
                   viewer.viewport.pixel_known && page_width > viewer.viewport.pixel[3];
    }
    set_view_item("meta_view", "view_scrollleft", MNI_ACTIVE, sideways);
    set_view_item("meta_view", "view_scrollright", MNI_ACTIVE, sideways);
    set_view_item("meta_file", "file_save", MNI_ACTIVE, pages);
    set_view_item("meta_file", "file_print", MNI_ACTIVE, pages);
    set_view_item("meta_file", "file_printtofile", MNI_ACTIVE, pages);
    std::string status = rw_view_status_text();
    if (!viewer.note.empty()) {
        status += "  " + viewer.note;
        viewer.note.clear();
    }
    sm_d_msg_line(status.c_str(), 7);
    sm_flush();
    if (viewer.shown != viewer.current && viewer.view) {
        const int cursor = sm_delay_cursor(1);
        rw_mtf_goto_page(viewer.view, 0, viewer.current);
        draw(RW_DRAW_PAGE);
        viewer.shown = pages ? viewer.current : -1;
        // Drawing lays the window out afresh: the place on the page is put back after it.
        rw_view_scroll_apply();
        sm_delay_cursor(cursor);
    }
    show_page_number(viewer);
    return 0;
}

extern "C" int sm_rw_view_screen_func(const char *, int flags)
{
    RwViewer &viewer = rw_viewer();
    if (flags & K_EXPOSE)
        return 0;
    if (flags & K_ENTRY) {
        if (!viewer.drawing) {
            draw(RW_DRAW_BEGIN);
            viewer.shown = -1;
            sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, kRwViewerMenus, "sm_rw_view_menu_main");
            sm_ungetkey(SM_APP(3));
        }
    } else if ((flags & K_EXIT) && viewer.drawing) {
        draw(RW_DRAW_END);
        viewer.drawing = nullptr;
        sm_menu_remove(MNS_OVERRIDE);
        sm_d_msg_line("", 7);
        viewer.stop = 1;
        rw_view_close();
        rw_view_viewport_save();
        viewer.detached = nullptr;
        viewer.title_set = 0;
    }
    return 0;
}

int rw_view_progress(int stage)
{
    RwViewer &viewer = rw_viewer();
    viewer.stop = 0;
    if (!viewer.view)
        return 1;
    if (stage == 1) {
        if (viewer.count > viewer.first) {
            show_during_run();
            if (closed_while_shown()) {
                rw_error(kRwViewerClosed);
                return 1;
            }
            detach();
        } else if (!viewer.detached) {
            viewer.suffix = "(Running...)";
            show_during_run();
            detach();
        }
        return viewer.stop;
    }
    const int cursor = sm_delay_cursor(1);
    rw_mtf_rescan(viewer.view);
    viewer.count = rw_mtf_page_info(viewer.view, 0);
    if (viewer.current < 1 && viewer.count >= 1)
        viewer.current = 1;
    viewer.suffix = stage == 2 ? "(Running...)" : "";
    show_during_run();
    sm_ungetkey(SM_APP(3));
    const bool closed = closed_while_shown();
    if (closed) {
        rw_error(kRwViewerClosed);
        sm_delay_cursor(cursor);
        return 1;
    }
    if (stage == 2) {
        detach();
    } else {
        if (sm_top_window != viewer.detached)
            rw_report_push(viewer.detached);
        viewer.detached = nullptr;
        // The last page count and the status without "(Running...)".
        sm_rw_view_update();
        if (rw_error_worst() != 0) {
            rw_report_screen_close(RW_OPEN_NO_TM_EVENTS);
            rw_view_viewport_save();
        } else {
            // The print before the save: saving a temporary view opens the copy in its place.
            rw_view_print_waiting_end(1);
            rw_view_save_waiting_end(1);
        }
    }
    sm_delay_cursor(cursor);
    return viewer.stop;
}

namespace {

// A terminal resized under an open viewer: its window was laid out to the display it had, and
// kept that size (clipped, with the marks of a window larger than its viewport). The page is
// drawn again, which fits the window to the display now: at once when the viewer is on top (its
// binding of APP3 draws), else at its next update.
void display_resized()
{
    RwViewer &viewer = rw_viewer();
    if (!viewer.drawing || pi_control_installed())
        return;
    viewer.shown = -1;
    if (sm_cur_screen && sm_cur_screen->name && std::strcmp(sm_cur_screen->name, "rwview") == 0)
        sm_ungetkey(SM_APP(3));
}

} // namespace

void rw_view_startup()
{
    RwViewer &viewer = rw_viewer();
    sm_mnscript_load(MNL_APPLIC, kRwViewerMenus);
    if (pi_control_installed()) {
        // Pages are screen objects the presentation layer shows: any presentation driver (the
        // window system's, or the recording one of a headless run) draws them, so the
        // window-system drawing is the default when no start-up installed another.
        if (!rw_view_gui_hook)
            rw_view_gui_hook = rw_view_gui_callback;
        sm_rw_view_menu("view_zoomfull");
    } else {
        rw_view_gui_hook = rw_view_char_callback;
        sm_display_resize_listen(display_resized);
        // A terminal shows a page at its own size, a character a column: the scroll commands
        // are the way through it.
        viewer.zoom = RW_ZOOM_ACTUAL;
        sm_n_mnitem_delete(MNL_APPLIC, kRwViewerMenus, "meta_view", "view_zoomfull");
        sm_n_mnitem_delete(MNL_APPLIC, kRwViewerMenus, "meta_view", "view_actsize");
    }
    // Copying a page needs a clipboard driver (the window system's); without one the item stays off.
    sm_n_mnitem_change(MNL_APPLIC, kRwViewerMenus, "meta_edit", "edit_copy", MNI_ACTIVE,
                       rw_drv_lookup("clipboard") ? 1 : 0, nullptr);
    set_view_item("meta_view", "view_sep", MNI_DISPLAY_ON, DISPLAY_MENU);
    set_view_item("meta_view", "view_tb_config", MNI_DISPLAY_ON, DISPLAY_MENU);
    viewer.stop = 0;
}

void rw_view_shutdown()
{
    RwViewer &viewer = rw_viewer();
    rw_view_close();
    viewer = RwViewer{};
    if (rw_view_gui_hook == rw_view_char_callback)
        rw_view_gui_hook = nullptr;
    sm_mnscript_unload(MNL_APPLIC, kRwViewerMenus);
}
