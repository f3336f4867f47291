// The report writer on Windows: the callback that answers its platform requests (display
// resolution, text extents, pictures as packed DIBs in the window layer's bitmap cache, the
// printer dialog, the platform drivers, the report editor's menus) and its two GDI output
// drivers, "windows" (also "default") for printers and "clipboard" for a page as a picture.
// The report writer reaches all of it only through rw_mw_gui_hook (vnt/rw_hooks.h), filled by
// sm_rw_gui_init before sm_rw_init.
#pragma once

#include <windows.h>

#include "report/device/rw_device.h"
#include "report/drivers/rw_driver.h"

// Requests of the callback (rw_mw_gui_hook).
enum : unsigned {
    RW_GUI_PIXELS_X = 1,       // double *: display pixels per twip across
    RW_GUI_PIXELS_Y = 2,       // double *: down
    RW_GUI_TEXT_EXTENT = 3,    // RwTextExtent, argument the font number
    RW_GUI_LOAD = 4,           // RwImagePicture
    RW_GUI_WRITE_ROWS = 5,     // RwImageStream
    RW_GUI_READ_ROWS = 6,      // RwImageStream
    RW_GUI_WRITE_BMP = 7,      // RwImageFile
    RW_GUI_GREY_HEX = 8,       // RwImageGrey
    RW_GUI_RELEASE = 9,        // RwImage
    RW_GUI_PRINTER = 10,       // RwPrinterRequest
    RW_GUI_RESOURCES = 13,     // rwres32.dll
    RW_GUI_DRIVERS = 15,       // register "windows", "default", "clipboard"
    RW_GUI_EDITOR_MENUS = 16,  // the report editor's menus and toolbars
    RW_GUI_TO_ROWS = 17,       // RwImage
};

extern "C" int sm_rw_gui_init(void);
int rw_mw_gui_callback(unsigned op, int argument, void *data);

// The printer driver's private requests.
enum : int {
    RW_PRINTER_DIALOG = -1,  // RwPrinterRequest: 1 confirmed, 0 cancelled
    RW_PRINTER_RELEASE = -2, // RwPrinterRequest: the saved selection freed
};
int rw_drv_windows(RwHandle device, int op, void *record);
int rw_drv_clipboard(RwHandle device, int op, void *record);

// The print dialog the printer driver shows (PrintDlgA); tests answer it themselves. Null puts
// the system's back.
using RwPrintDialogFn = BOOL (*)(PRINTDLGA *dialog);
void rw_printer_set_dialog(RwPrintDialogFn dialog);

// Statuses the printer driver reports.
constexpr int kRwStatusNoPrinter = 0x01060055;        // "Could not open printer."
constexpr int kRwStatusNoDefaultPrinter = 0x01060056; // "No default printer"
