// The record the report writer's printer and clipboard drivers share (one per open device) and
// the drawing the clipboard driver borrows from the printer driver.
#pragma once

#include "mswin/win32/mw_report_win32.h"
#include "report/geometry/rw_geometry.h"
#include "report/windows/rw_windows.h"

struct RwPrinter {
    HDC dc;                    // the printer's, or the page's metafile for the clipboard
    HGLOBAL device_mode;       // may be null
    HGLOBAL device_names;      // may be null
    int origin_x, origin_y;    // device units of report (0, 0)
    RwTextQueue queue;
    double ppx, ppy;           // device pixels per twip; 1.0 on the clipboard (twips)
    RwLayout layout;           // of the page being drawn
    RwPrinterSettings *saved;  // the viewer's selection (not owned)
    char *output;              // the output file, owned
    bool borrowed;             // the context is the parent device's
    bool clipboard;
    bool page_open;
    RwFontCache fonts;
};

RwFontSystem rw_printer_font_system(RwPrinter *printer);
// Draws the text pieces waiting for the end of their line.
int rw_printer_flush_text(RwPrinter *printer);
// Operation 6 on the record's context.
int rw_printer_draw(RwHandle device, RwPrinter *printer, RwItem *item);
// The page less its margins, in twips (width and height taken crosswise in landscape).
int rw_printer_printable_width(const RwLayout *layout);
int rw_printer_printable_height(const RwLayout *layout);
// The pages the print dialog offers for a request: its from page (1 when not given, at most the
// last page) to its to page when that lies above, else the from page; a request that never
// named a to page offers the whole report, from its from page to its last.
void rw_printer_dialog_pages(const RwPrinterRequest *request, int *from, int *to);
