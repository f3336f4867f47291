// report/viewer/ owns what a user sees of reports: the viewer of page metafiles on the library's
// screen "rwview" with its menu script "rwviewmn" (rw_view_state.cpp, its commands and scrolling
// in rw_view_commands.cpp), the page drawing in characters (rw_view_char.cpp) and under a
// window system (rw_view_gui.cpp), the printer
// and page settings kept in "rwviewpr.ini" with their dialog screens (rw_print_settings.cpp,
// rw_print_dialogs.cpp), the viewer's output devices and printing (rw_view_print.cpp), and the
// report browser of the "Report" menu (rw_browser.cpp).
//
// The viewer holds at most one open metafile view. A report run to "view" writes a temporary
// metafile whose driver calls rw_view_progress as it goes; the viewer deletes that file when the
// view closes, so a file the viewer took is never removed by the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/device/rw_device.h"
#include "report/metafile/rw_metafile.h"

struct SmScreen;
struct RwRunRequest;

// The drawing callback's record: the open view and the caller's drawing-state slot. The callback
// sits in rw_view_gui_hook as (operation, 0, RwViewDraw *).
struct RwViewDraw {
    RwmView *view;
    void **state;
};
enum : unsigned {
    RW_DRAW_BEGIN = 0,
    RW_DRAW_PAGE = 1,
    RW_DRAW_END = 2,
    RW_DRAW_ON = 3,
    RW_DRAW_ACTUAL = 4,
    RW_DRAW_FULL = 5,
    RW_DRAW_IS_FULL = 6,
};

// Zoom modes of the viewer (its command codes).
enum : int {
    RW_ZOOM_IN = 9,
    RW_ZOOM_OUT = 10,
    RW_ZOOM_ACTUAL = 11,
    RW_ZOOM_FULL = 12,
    RW_ZOOM_FIT = 13,
};

// The run-control status of a run the user stopped by closing the viewer.
constexpr unsigned kRwViewerClosed = 0x04010000u;

struct RwViewport {
    int first_line, first_column, lines, columns, line_offset, column_offset;
    // The presentation layer's pixel viewport: screen, position x and y, client width and
    // height, scroll offset x and y.
    std::intptr_t pixel[7];
    int pixel_known;
    int saved;
};

struct RwViewer {
    RwmView *view = nullptr;
    std::string file; // the viewed file's name, empty for none
    std::string temp; // a temporary metafile deleted when the view closes
    int first = 1;
    int count = 0;
    int current = 0;
    int shown = -1;
    std::string suffix; // "" or "(Running...)"
    int title_set = 0;
    int zoom = RW_ZOOM_FULL;
    void *drawing = nullptr;
    SmScreen *detached = nullptr;
    int stop = 0;
    RwViewport viewport{};
    // In a terminal the window stays still and the page moves under the key line: the page's
    // first row and column shown (from 0). kRwViewPageBottom stands for "the page's last rows",
    // which only its drawing knows.
    int top_line = 0;
    int left_column = 0;
    // Said once by the next update after the page status (a page asked for that is not there).
    std::string note;
    // Save as asked for while a run writes the view: the file the view is copied to at its end.
    std::string save_waiting;
};
constexpr int kRwViewPageBottom = 1 << 20;

// The viewer's and the browser's menu scripts.
constexpr const char *kRwViewerMenus = "rwviewmn";
constexpr const char *kRwBrowserMenus = "rwedmenu";

// Opens the drawing templates' screen "rwviewtp" as an internal window, current on top of the
// viewer: 0, or -1 when it cannot be opened.
int rw_view_templates_open();

// A field's text on the current screen, "" for none; a text as an argument, null when empty.
std::string rw_field_text(const char *name);
inline const char *rw_or_null(const std::string &text) { return text.empty() ? nullptr : text.c_str(); }

// The one viewer of the program (tests read it).
RwViewer &rw_viewer();

// Opens a file in the viewer (none: closes the view); mode 0 opens the screen "rwview", 1 takes
// the file as temporary, 2 nothing more. A run request's page range narrows the pages shown.
// 0, or -1 when the file could not be opened ("Unrecognized File Format !", the old view kept).
int rw_view_open(const char *file, int mode, const RwRunRequest *request);
// Closes the view (the temporary file deleted).
void rw_view_close();
// The live run's stages: 1 after an item, 2 after a page, 3 at the end. The stop flag, or 1 when
// no view is open any more.
int rw_view_progress(int stage);
// The status line text and the menu states of the viewer as they stand (tests and the update).
std::string rw_view_status_text();
// A live view a run still writes: its file holds only the pages written so far.
bool rw_view_running();
// Copies the viewed file to the target (a temporary view then shows the copy) and says so.
void rw_view_save_as(const std::string &target);
// A Save as that waited for the run's end: made (save 1) or dropped and said so (save 0).
void rw_view_save_waiting_end(int save);
// The viewer window's viewport kept between openings.
void rw_view_viewport_save();
void rw_view_viewport_restore();
// The page shown from its top (and, for a new view, from its left edge).
void rw_view_show_top();
void rw_view_show_origin();
// Puts the window's scroll offsets kept in the viewport back after a page was drawn.
void rw_view_scroll_apply();
// The open view, or null.
RwmView *rw_view_current();
// A check box's or radio button's selection on the current screen, by its group's name and its
// position in the group (1 selected, 0 not, also for a group the screen lacks); and setting it.
int rw_group_selected(const char *group, int position);
void rw_group_select(const char *group, int position, int value);

void rw_view_startup();
void rw_view_shutdown();

// The character-mode drawing callback and its page size in the state (columns, rows).
int rw_view_char_callback(unsigned operation, int argument, void *data);
struct RwCharState {
    int columns;
    int rows;
};
// In a terminal: the page's size in characters and how much of it the viewer window shows, with
// the viewer screen current; false when no page was drawn in characters.
struct RwCharExtent {
    int page_rows, page_columns;
    int shown_rows, shown_columns;
};
bool rw_view_char_extent(RwCharExtent *extent);

// The window-system drawing callback, and the scale of a page of width x height twips: actual
// size keeps the display's pixels per twip; full page fits the page into the viewport less a
// margin and centres it across or down.
int rw_view_gui_callback(unsigned operation, int argument, void *data);
struct RwViewScale {
    double pixels_x, pixels_y; // display pixels per twip
    int cell_width, cell_height; // the grid cell in pixels
    double x0, y0;             // the page's origin in pixels
    double factor;
    double x, y;               // drawing pixels per twip
};
void rw_view_scale_compute(RwViewScale *scale, int width, int height, bool full_page, int view_width,
                           int view_height);
// The scale of the page last drawn with a drawing state of the window-system callback.
const RwViewScale *rw_view_gui_scale(const void *state);
// The pixels the view's current page takes as that state drew it: the page and the margin
// around it. False when the state drew no page (or is none of the window-system drawing's).
bool rw_view_gui_page_extent(const void *state, RwmView *view, int *width, int *height);

extern "C" {
int sm_rw_view_menu(const char *command);
int sm_rw_view_update(void);
int sm_rw_view_resize_func(int a, int b, int c, int d);
int toolbar_config(void);
int sm_rw_view_screen_func(const char *screen, int flags);
}

// Printer and page settings --------------------------------------------------------------------------

struct RwPrintSettings {
    std::string driver; // empty: "Generic Printer"
    std::string device_file;
    std::string spool_file;
    std::string spool_command;
    std::string left, right, top, bottom;
    int orientation = 0;
    int pipe_output = 0;
    int save_on_exit = 0;
    std::string paper;
    std::string custom_size;
    std::string output_driver = "text";
    RwLayout layout{};
    int from_page = 0;
    int to_page = 0;
    int page_range = 0;
    int print_to_file = 0;
    std::string output_file;
    std::string selection; // the device file the set-up screen chose
    RwPrinterSettings *printer = nullptr; // the print dialog's printer, with GUI printing
    int gui_printing = 0;
    std::string path; // where the settings file was found
};

RwPrintSettings &rw_print_settings();
// The output driver a driver name stands for: "text" for none or "Generic Printer", else
// "postscript".
const char *rw_print_driver_for(const std::string &driver);
// Reads the settings file's keys into the settings (the first line whose start matches a key
// wins; an empty value counts as absent). 0, or -1 when the file cannot be opened.
int rw_print_settings_read(const char *path, RwPrintSettings *settings);
// Writes the settings as "KEY value" lines; 0, or -1 when the file cannot be written.
int rw_print_settings_write(const char *path, const RwPrintSettings &settings);
// Recomputes the page layout from orientation, paper and margins.
void rw_print_layout_update(RwPrintSettings *settings);
// A margin ('l', 'r', 't' or 'b') as the printer of the settings takes it: the one set, else
// the printer's own (a quarter inch; the text printer an inch at the bottom and none elsewhere).
std::string rw_print_margin_in_force(const RwPrintSettings &settings, char which);
// The settings' page with every margin as the printer takes it: the page every output of the
// viewer lays out, so that what is viewed, printed and printed to a file is one page.
RwLayout rw_print_layout_in_force(const RwPrintSettings &settings);
void rw_print_startup();
void rw_print_shutdown();
// Printing through the window system's print dialog and its "windows" driver: a platform
// callback is installed and the window system is Windows.
bool rw_print_gui_available();
// Sends a printer request to the platform (its answer: 1 confirmed, 0 cancelled or released);
// 0 without a platform callback.
int rw_print_gui_request(RwPrinterRequest *request);
// The settings' paper as the page-size text a printer request carries.
std::string rw_print_paper_text(const RwPrintSettings &settings);
// A paper the printer answered becomes the custom size, and the layout follows it.
void rw_print_take_paper(RwPrintSettings *settings, const char *paper);

// The viewer's output device: mode 0 view, 1 print, 2 print to file; 0 when none was opened.
RwHandle rw_view_output_open(int mode, const RwDeviceRequest *request);
// Sends a finished print to the spool command and removes the temporary output.
void rw_view_print_finish();
// A print asked for while a run still writes the view waits for the run's end (printed then, it
// would hold only the pages written so far): its device is opened when it is asked for (the
// file name is asked then), its pages are played when the run ends. Ended with print 0 (the
// run failed or the view closed) nothing is printed and the user is told.
bool rw_view_print_waiting();
void rw_view_print_waiting_end(int print);

extern "C" {
int sm_rw_view_printer_dialog(const char *which);
int sm_rw_view_print(void);
int sm_rw_view_printer_getoutput(void);
int sm_rw_view_printer_ok(void);
int sm_rw_view_printer_setup_ok(void);
int sm_rw_view_page_setup(void);
int sm_rw_view_page_setup_ok(void);
int sm_rw_view_printer_entry(const char *screen, int flags);
int sm_rw_view_printer_setup_entry(const char *screen, int flags);
int sm_rw_view_page_setup_entry(const char *screen, int flags);
}

// The report browser ------------------------------------------------------------------------------------

struct RwBrowser {
    std::string file;
    std::string report;
    std::vector<std::string> args; // each with a backslash before every double quote
    int no_warnings = 0;
    int destination = 1; // 1 view, 2 print, 3 print to file
    std::string note;    // said when the browser opens next, its cursor on the arguments
};
RwBrowser &rw_browser();
// The request text of the browser's state (the destination becomes 1 unless 2 or 3).
std::string rw_browse_request(RwBrowser *browser);
// An argument as stored: a backslash before every double quote.
std::string rw_browse_quote(const std::string &text);
// The names of the reports of a report file: "(main)" first.
std::vector<std::string> rw_browse_reports(const char *file);
void rw_browse_startup();
void rw_browse_shutdown();

extern "C" {
int sm_rw_browse_menu(const char *name);
int sm_rw_browse_filebox(const char *pattern, const char *title);
int sm_rw_browse_run(void);
int sm_rw_browse_start(int flag);
int sm_rw_browse_dropdown(void);
int sm_rw_browse_list(void);
int sm_rw_browse_args_restore(void);
int sm_rw_browse_args_save(void);
int sm_rw_brwbin_entry(const char *screen, int flags);
}

// Installs the viewer's, the dialogs' and the browser's functions (lists 20 and 16).
void rw_viewer_functions_install();
