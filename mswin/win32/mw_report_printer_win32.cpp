// The report writer's "windows" output driver (also "default" on Windows): report pages drawn
// with GDI on a printer's device context, or on a printer's file port into a named file. The
// printer is the saved selection of the viewer's print dialog, a printer named in the run's
// options (looked up in the "devices" section of the Windows profile), or the print dialog's
// choice ("!" or an output file: the default printer without asking). The page size and
// orientation of the report go into the printer's device mode; text is placed through the
// text-run queue with fonts kept for the life of the device. The same drawing serves the
// clipboard driver (mw_report_clipboard_win32.cpp), which records each page as a metafile.
#include "mswin/win32/mw_report_printer_win32.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "mswin/win32/wc_win32.h"
#include "report/errors/rw_errors.h"
#include "report/pictures/rw_pictures.h"
#include "vnt/sm_memory.h"

namespace {

// Used with the inch unit for margins the run left open: 250 thousandths are a quarter of an inch.
constexpr int kQuarterInch = 250; // thousandths of an inch
const char kDefaultTitle[] = "Vantorell Report Output";

BOOL system_dialog(PRINTDLGA *dialog) { return PrintDlgA(dialog); }
// Print dialogs are called through this pointer, which rw_printer_set_dialog can replace.
RwPrintDialogFn print_dialog = system_dialog;

// Asking for the default printer shows no window, so the frame is left alone. Otherwise the frame
// is disabled while the dialog is up and enabled again whatever the dialog answered.
BOOL show_print_dialog(PRINTDLGA *dialog)
{
    if (dialog->Flags & PD_RETURNDEFAULT)
        return print_dialog(dialog);
    dialog->hwndOwner = mw_frame_disable_for_dialog(1);
    const BOOL done = print_dialog(dialog);
    mw_frame_disable_for_dialog(0);
    return done;
}

// Turns an empty text into null, so callers test one condition for "not given".
const char *info_text(RwHandle device, int code)
{
    const char *text = nullptr;
    rw_device_info(device, code, &text);
    return text && *text ? text : nullptr;
}

// Gives the device a block of its own, which free_handles can free without touching the saved
// selection. Null comes back for a null or empty block and when allocating or locking fails.
HGLOBAL copy_global(HGLOBAL block)
{
    if (!block)
        return nullptr;
    const SIZE_T size = GlobalSize(block);
    HGLOBAL copy = size ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    void *from = GlobalLock(block);
    void *to = copy ? GlobalLock(copy) : nullptr;
    if (from && to)
        std::memcpy(to, from, size);
    if (to)
        GlobalUnlock(copy);
    if (from)
        GlobalUnlock(block);
    // A copy that was allocated but not filled is freed, so a caller gets either the whole content
    // or null.
    if (copy && (!from || !to)) {
        GlobalFree(copy);
        copy = nullptr;
    }
    return copy;
}

// Only the four paper-related bits are taken over, so other settings of the device mode stay out
// of the paper conversion.
RwDevModePaper paper_of(const DEVMODEA *mode)
{
    RwDevModePaper paper{};
    paper.fields = mode->dmFields & (DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
    paper.paper_size = mode->dmPaperSize;
    paper.paper_length = mode->dmPaperLength;
    paper.paper_width = mode->dmPaperWidth;
    paper.orientation = mode->dmOrientation;
    return paper;
}

// The layout's paper and orientation into the device mode: true when it changed.
bool apply_paper(HGLOBAL block, const RwLayout *layout)
{
    auto *mode = block ? static_cast<DEVMODEA *>(GlobalLock(block)) : nullptr;
    if (!mode)
        return false;
    RwDevModePaper paper = paper_of(mode);
    const bool changed = rw_paper_to_devmode(layout, &paper);
    if (changed) {
        // The four paper bits are cleared before the new ones are put in, so a field that no
        // longer applies does not stay marked as valid. The mode's other bits are kept.
        mode->dmFields = (mode->dmFields & ~(DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) | paper.fields;
        mode->dmPaperSize = static_cast<short>(paper.paper_size);
        mode->dmPaperLength = static_cast<short>(paper.paper_length);
        mode->dmPaperWidth = static_cast<short>(paper.paper_width);
        mode->dmOrientation = static_cast<short>(paper.orientation);
    }
    GlobalUnlock(block);
    return changed;
}

// Without a device mode the name and orientation are left as they were, so callers must give them
// a starting value.
void read_paper(HGLOBAL block, char *name, std::size_t size, int *orientation)
{
    auto *mode = block ? static_cast<DEVMODEA *>(GlobalLock(block)) : nullptr;
    if (!mode)
        return;
    const RwDevModePaper paper = paper_of(mode);
    rw_paper_from_devmode(&paper, name, size, orientation);
    GlobalUnlock(block);
}

// A device context from device names (driver, device, port; the port replaced by the file).
HDC dc_from_names(HGLOBAL names, HGLOBAL mode_block, const char *file)
{
    auto *dn = names ? static_cast<DEVNAMES *>(GlobalLock(names)) : nullptr;
    if (!dn)
        return nullptr;
    const char *base = reinterpret_cast<const char *>(dn);
    auto *mode = mode_block ? static_cast<DEVMODEA *>(GlobalLock(mode_block)) : nullptr;
    // The names are stored as offsets from the start of the block, so it must stay locked during
    // this call. A file name takes the place of the port, and a null mode means the driver's own
    // defaults.
    HDC dc = CreateDCA(base + dn->wDriverOffset, base + dn->wDeviceOffset, file ? file : base + dn->wOutputOffset, mode);
    if (mode)
        GlobalUnlock(mode_block);
    GlobalUnlock(names);
    return dc;
}

// Applies a changed device mode. It may replace the context, and a new context has no document, so
// it is for use before StartDocA; printer_begin_page calls ResetDCA itself for that reason.
void reset_dc(RwPrinter *printer)
{
    if (printer->device_names) {
        // A new mode is best taken by a new context; the old one is let go only once it exists.
        if (HDC again = dc_from_names(printer->device_names, printer->device_mode, printer->output)) {
            DeleteDC(printer->dc);
            printer->dc = again;
            return;
        }
    }
    // Reached when the device has no names of its own, as after open_named and open_saved, or when
    // no new context could be created.
    if (auto *mode = static_cast<DEVMODEA *>(GlobalLock(printer->device_mode))) {
        ResetDCA(printer->dc, mode);
        GlobalUnlock(printer->device_mode);
    }
}

void report_printer_failure(const char *name)
{
    char context[96];
    // The name is cut at 80 characters: with the nine before it and the closing zero that is 90
    // bytes, which fits the buffer. The context is set before the error is raised.
    std::snprintf(context, sizeof context, "Printer: %.80s", name ? name : "");
    rw_error_context(RW_SLOT_EXTRA, context);
    rw_error(kRwStatusNoPrinter);
}

// A named printer: its context from the profile's driver and port, its device mode with the
// printer's defaults. False when the printer cannot be opened.
bool open_named(RwPrinter *printer, const char *name)
{
    char value[80];
    // The "?" given as the default comes back when the section has no entry for this printer, and
    // the next line reads it as "not found".
    GetProfileStringA("devices", name, "?", value, sizeof value);
    if (std::strcmp(value, "?") != 0) {
        std::string entry = value;
        // An entry has the form driver,port: "winspool,Ne01:" gives the driver "winspool" and the
        // port "Ne01". Without a comma the whole entry is the driver and the port is empty.
        const std::size_t comma = entry.find(',');
        const std::string driver = entry.substr(0, comma);
        std::string port = comma == std::string::npos ? "" : entry.substr(comma + 1);
        if (const std::size_t colon = port.find(':'); colon != std::string::npos)
            port.erase(colon);
        // A printer on the FILE port needs a file name from the run. Without one no context is
        // created, and printer_open reports the printer as failed when there is no saved selection
        // either.
        if (!(port == "FILE" && !printer->output))
            printer->dc = CreateDCA(driver.c_str(), name, printer->output, nullptr);
    }
    HANDLE handle = nullptr;
    // The printer must also open by its name. If it does not, a context created above is deleted,
    // so false comes with no context left behind.
    if (!OpenPrinterA(const_cast<char *>(name), &handle, nullptr)) {
        if (printer->dc)
            DeleteDC(printer->dc);
        printer->dc = nullptr;
        return false;
    }
    // Called with mode 0 this returns the size needed, which can be larger than DEVMODEA because
    // drivers append data of their own.
    const LONG size = DocumentPropertiesA(nullptr, handle, const_cast<char *>(name), nullptr, nullptr, 0);
    HGLOBAL block = size > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size)) : nullptr;
    if (auto *mode = block ? static_cast<DEVMODEA *>(GlobalLock(block)) : nullptr) {
        DocumentPropertiesA(nullptr, handle, const_cast<char *>(name), mode, nullptr, DM_OUT_BUFFER);
        GlobalUnlock(block);
        printer->device_mode = block;
    } else if (block) {
        // A block that could not be locked is freed at once, because the printer record did not
        // take it over.
        GlobalFree(block);
    }
    ClosePrinter(handle);
    if (printer->dc && printer->device_mode)
        reset_dc(printer);
    // True says only that the printer could be opened by name. The context may still be null, and
    // printer_open checks for that.
    return true;
}

// The printer of a saved selection, by its device name ("" when the names cannot be read).
std::string saved_printer_name(const RwPrinterSettings *saved)
{
    auto block = static_cast<HGLOBAL>(saved->device_names);
    auto *dn = block ? static_cast<DEVNAMES *>(GlobalLock(block)) : nullptr;
    if (!dn)
        return "";
    const std::size_t size = GlobalSize(block);
    std::string name;
    // The offset comes from stored data, so it is checked against the block's size, and the name
    // is read no further than the block's end even without a closing zero.
    if (dn->wDeviceOffset < size) {
        const char *at = reinterpret_cast<const char *>(dn) + dn->wDeviceOffset;
        name.assign(at, strnlen(at, size - dn->wDeviceOffset));
    }
    GlobalUnlock(block);
    return name;
}

// The mode is copied because the device changes and later frees it. The names are only read and
// stay with the saved selection, so the device's own device_names remains null.
void open_saved(RwPrinter *printer)
{
    printer->device_mode = copy_global(static_cast<HGLOBAL>(printer->saved->device_mode));
    printer->dc = dc_from_names(static_cast<HGLOBAL>(printer->saved->device_names), printer->device_mode, printer->output);
    if (printer->dc && printer->device_mode)
        if (auto *mode = static_cast<DEVMODEA *>(GlobalLock(printer->device_mode))) {
            ResetDCA(printer->dc, mode);
            GlobalUnlock(printer->device_mode);
        }
}

void open_from_dialog(RwPrinter *printer, bool take_default)
{
    // The zeroed record matters: when the default printer is requested, PrintDlg requires both
    // handles to be null on entry.
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.Flags = PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    if (take_default)
        dialog.Flags |= PD_RETURNDEFAULT;
    if (show_print_dialog(&dialog)) {
        // The context and both blocks now belong to the printer record and are let go by
        // free_handles.
        printer->dc = dialog.hDC;
        printer->device_mode = dialog.hDevMode;
        printer->device_names = dialog.hDevNames;
    } else {
        // A cancelled or failed dialog can still have left blocks behind, and nothing else would
        // free them.
        if (dialog.hDevMode)
            GlobalFree(dialog.hDevMode);
        if (dialog.hDevNames)
            GlobalFree(dialog.hDevNames);
    }
    // Reported only for output to a file, where the default printer was taken without asking. In
    // other cases no context may simply mean that the user cancelled.
    if (!printer->dc && printer->output)
        rw_error(kRwStatusNoDefaultPrinter);
}

// Margins, paper and orientation the run left open, from the printer; the scale and origin of
// the device.
void page_defaults(RwPrinter *printer, RwLayout *layout)
{
    std::int32_t *margins[4] = {&layout->left, &layout->right, &layout->top, &layout->bottom};
    const int shifts[4] = {RW_UNITS_LEFT, RW_UNITS_RIGHT, RW_UNITS_TOP, RW_UNITS_BOTTOM};
    // Each side is treated on its own. Its unit takes two bits of unit_flags, which are cleared
    // and set to inches so the 250 is read in the right unit whatever the run chose for other
    // sides.
    for (int i = 0; i < 4; i++)
        if (*margins[i] == kRwUnset) {
            *margins[i] = kQuarterInch;
            layout->unit_flags = (layout->unit_flags & ~(3 << shifts[i])) | (RW_UNIT_INCHES << shifts[i]);
        }
    // These starting values stand when there is no device mode to read from.
    char paper[64] = "";
    int orientation = 0;
    read_paper(printer->device_mode, paper, sizeof paper, &orientation);
    // The printer's paper is used only when the run gave neither width nor height; one given
    // dimension is enough to keep it out.
    if (layout->paper_width == kRwUnset && layout->paper_height == kRwUnset && *paper)
        rw_layout_parse(layout, layout->orientation, paper, nullptr, nullptr, nullptr, nullptr);
    if (layout->orientation == kRwUnset)
        layout->orientation = orientation;
    const int dpi_x = GetDeviceCaps(printer->dc, LOGPIXELSX);
    const int dpi_y = GetDeviceCaps(printer->dc, LOGPIXELSY);
    // Scale factors from twips to device pixels: a printer with 720 dots per inch gets 0.5. The
    // origin below is an eighth of an inch, 90 pixels here, until printer_begin_page sets it from
    // the margins.
    printer->ppx = dpi_x / 1440.0;
    printer->ppy = dpi_y / 1440.0;
    printer->origin_x = dpi_x / 8;
    printer->origin_y = dpi_y / 8;
    // Resolving comes after the gaps are filled and before the layout is written to the device
    // mode, so the printer gets the final paper and orientation.
    rw_layout_resolve(layout, layout->column_width, layout->line_height);
    // A borrowed context belongs to the document of the device it came from.
    if (!printer->borrowed && apply_paper(printer->device_mode, layout))
        reset_dc(printer);
}

// For devices that own their handles; a borrowed one must not come here. Nulling the members makes
// a second call harmless, which printer_open needs when StartDocA fails.
void free_handles(RwPrinter *printer)
{
    if (printer->dc)
        DeleteDC(printer->dc);
    if (printer->device_mode)
        GlobalFree(printer->device_mode);
    if (printer->device_names)
        GlobalFree(printer->device_names);
    printer->dc = nullptr;
    printer->device_mode = printer->device_names = nullptr;
}

// Finds a printer, fills the layout's gaps from it and starts the document. Answers 0 when the
// device is ready and 1 when it is not.
int printer_open(RwHandle device, RwDriverSlot *slot)
{
    auto *printer = new (std::nothrow) RwPrinter{};
    slot->state = nullptr;
    if (!printer)
        return 1;
    const char *name = info_text(device, RW_INFO_PRINTER);
    const char *output = info_text(device, RW_INFO_OUTPUT);
    // The spool name counts only when no output name was given.
    if (!output)
        output = info_text(device, RW_INFO_SPOOL);
    RwPrinter *parent = nullptr;
    rw_device_info(device, RW_INFO_PARENT_STATE, &parent);
    rw_device_info(device, RW_INFO_ATTACHMENT, &printer->saved);
    printer->output = output ? sm_strdup(output) : nullptr;
    RwLayout *layout = &slot->layout;

    // With an output file of its own the device starts a separate document even though it has a
    // parent.
    if (parent && !output) {
        // A device opened from another prints into its document.
        printer->borrowed = true;
        // The handles stay the parent's property, so the parent must remain open while this device
        // draws. printer_close leaves them alone because of the borrowed mark.
        printer->dc = parent->dc;
        printer->device_mode = parent->device_mode;
        printer->device_names = parent->device_names;
        printer->saved = parent->saved;
        // The name is duplicated, unlike the handles, because each device frees its own output
        // text when it closes.
        printer->output = parent->output ? sm_strdup(parent->output) : nullptr;
        if (printer->dc)
            page_defaults(printer, layout);
        slot->state = printer;
        return printer->dc ? 0 : 1;
    }

    const char *title = info_text(device, RW_INFO_TITLE);
    bool opened = true;
    // A saved selection wins over a name, and a name over the dialog. Names starting with "?" or
    // "!" are not printers: "!" takes the default printer, while "?" shows the dialog unless there
    // is an output file.
    if (printer->saved && printer->saved->device_names)
        open_saved(printer);
    else if (name && name[0] != '?' && name[0] != '!')
        opened = open_named(printer, name);
    else
        open_from_dialog(printer, printer->output || (name && name[0] == '!'));
    // Covers a printer that would not open and a named one that gave no context. A dialog that
    // ended without a printer is not reported here.
    if (!opened || (!printer->dc && name && name[0] != '?' && name[0] != '!' && !printer->saved))
        report_printer_failure(name);
    else if (!printer->dc && printer->saved && printer->saved->device_names)
        // The printer chosen earlier may be gone: say so rather than print nothing in silence.
        report_printer_failure(saved_printer_name(printer->saved).c_str());

    if (printer->dc) {
        // Must come before StartDocA, because it may replace the context. The background mode is
        // set after it for the same reason.
        page_defaults(printer, layout);
        SetBkMode(printer->dc, TRANSPARENT);
        DOCINFOA doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = title ? title : kDefaultTitle;
        // Null sends the job to the printer's port; otherwise the spooler writes to the named
        // file.
        doc.lpszOutput = printer->output;
        // On failure the handles are let go here, and the null context leads into the clean-up
        // below, which every failed opening without a parent shares.
        if (StartDocA(printer->dc, &doc) <= 0)
            free_handles(printer);
    }
    if (!printer->dc) {
        free_handles(printer);
        sm_ffree(printer->output);
        // Fonts are created when items are measured or drawn, so none exists yet and no font
        // system is needed to free the cache.
        rw_font_cache_free(&printer->fonts, nullptr);
        delete printer;
        return 1;
    }
    slot->state = printer;
    return 0;
}

// The order matters: queued text still needs its fonts and the open page, and the fonts must be
// deselected before they are deleted.
int printer_close(RwDriverSlot *slot)
{
    auto *printer = static_cast<RwPrinter *>(slot->state);
    if (!printer)
        return 0;
    int failed = 0;
    rw_printer_flush_text(printer);
    const RwFontSystem fonts = rw_printer_font_system(printer);
    // Fonts go before their context, which may have one of them selected.
    if (printer->dc)
        SelectObject(printer->dc, GetStockObject(SYSTEM_FONT));
    rw_font_cache_free(&printer->fonts, &fonts);
    // A borrowed context's document belongs to the parent, which ends it and frees the handles
    // when it closes.
    if (!printer->borrowed) {
        // A page is still open here when the device is closed without an end-of-page operation; it
        // is ended so that the document can be.
        if (printer->page_open && EndPage(printer->dc) <= 0)
            failed = 1;
        if (EndDoc(printer->dc) <= 0)
            failed = 1;
        free_handles(printer);
    }
    sm_ffree(printer->output);
    delete printer;
    slot->state = nullptr;
    return failed;
}

// Prepares the context for a new page. The steps that may reset it come first, because a context
// cannot be reset between StartPage and EndPage.
int printer_begin_page(RwPrinter *printer, const RwLayout *layout)
{
    if (!printer || !printer->dc)
        return 1;
    // Without a layout the page keeps the one from the page before.
    if (layout) {
        printer->layout = *layout;
        // The layout is kept beyond this call, so the copy does not hold on to the caller's
        // settings.
        printer->layout.settings = nullptr;
        if (!printer->borrowed && apply_paper(printer->device_mode, layout))
            if (auto *mode = static_cast<DEVMODEA *>(GlobalLock(printer->device_mode))) {
                // Inside a document only a reset keeps the job going.
                ResetDCA(printer->dc, mode);
                GlobalUnlock(printer->device_mode);
            }
    }
    // Read again for each page, since the reset above can change the device's resolution.
    printer->ppx = GetDeviceCaps(printer->dc, LOGPIXELSX) / 1440.0;
    printer->ppy = GetDeviceCaps(printer->dc, LOGPIXELSY) / 1440.0;
    // The page's origin comes from the margins in twips: a left margin of 360 at a scale of 0.5
    // starts the drawing at pixel 180.
    printer->origin_x = static_cast<int>(printer->layout.left * printer->ppx);
    printer->origin_y = static_cast<int>(printer->layout.top * printer->ppy);
    // The queue starts empty, so the previous page's text must have been flushed by then, as
    // printer_end_page does.
    rw_text_queue_init(&printer->queue);
    SetBkMode(printer->dc, TRANSPARENT);
    if (StartPage(printer->dc) <= 0)
        return 1;
    // Set only once StartPage has succeeded, so printer_end_page and printer_close do not end a
    // page that was not started.
    printer->page_open = true;
    return 0;
}

int printer_end_page(RwPrinter *printer)
{
    if (!printer || !printer->dc)
        return 1;
    // Text may still be waiting in the queue and would miss this page if it were drawn after
    // EndPage.
    rw_printer_flush_text(printer);
    if (!printer->page_open)
        return 0;
    // Cleared before EndPage, so that printer_close does not end the page a second time when this
    // call fails.
    printer->page_open = false;
    return EndPage(printer->dc) <= 0 ? 1 : 0;
}

} // namespace

// Forces the range into 1 to the last page, with the end not before the start. Of 10 pages, a
// request for 12 to 20 becomes 10 to 10, and one for 3 to 0 becomes 3 to 3.
void rw_printer_dialog_pages(const RwPrinterRequest *request, int *from, int *to)
{
    // A page count of zero or less is treated as one page, so the range is not empty.
    const int last = request->page_count > 1 ? request->page_count : 1;
    *from = request->from_page > 0 ? request->from_page : 1;
    if (*from > last)
        *from = last;
    *to = request->to_page > *from ? (request->to_page > last ? last : request->to_page) : *from;
}

namespace {

// The print dialog of the viewer: the request's pages, paper and orientation in, the printer
// chosen kept in the saved selection.
int printer_dialog(RwPrinterRequest *request)
{
    if (!request)
        return 0;
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.Flags = PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOSELECTION;
    if (request->flags & RW_PRINT_SETUP)
        dialog.Flags |= PD_PRINTSETUP;
    if (request->flags & RW_PRINT_DEFAULT)
        dialog.Flags |= PD_RETURNDEFAULT;
    if (request->flags & RW_PRINT_TO_FILE)
        dialog.Flags |= PD_PRINTTOFILE;
    // All pages is the choice shown, not the only one: the page range stays on offer, or a user
    // who once printed everything could never print a range again.
    if (!(request->flags & RW_PRINT_ALL_PAGES))
        dialog.Flags |= PD_PAGENUMS;
    const int last = request->page_count > 1 ? request->page_count : 1;
    dialog.nMinPage = 1;
    // The dialog's page fields are 16 bits wide, so the upper limit stops at 65535 for longer
    // reports.
    dialog.nMaxPage = static_cast<WORD>(last > 0xffff ? 0xffff : last);
    int from = 1, to = 1;
    rw_printer_dialog_pages(request, &from, &to);
    dialog.nFromPage = static_cast<WORD>(from);
    dialog.nToPage = static_cast<WORD>(to);
    dialog.nCopies = 1;
    RwPrinterSettings *saved = request->saved;
    if (saved) {
        // Starting from an unset layout means that only the requested orientation and paper are
        // offered to the device mode.
        RwLayout wanted = rw_layout_unset();
        wanted.orientation = request->orientation;
        if (request->paper[0]) {
            rw_layout_parse(&wanted, request->orientation, request->paper, nullptr, nullptr, nullptr, nullptr);
            rw_layout_resolve(&wanted, 0, 0);
        }
        apply_paper(static_cast<HGLOBAL>(saved->device_mode), &wanted);
        // The dialog works on the saved blocks themselves and may hand back different handles,
        // which is why both are stored again after it succeeds.
        dialog.hDevMode = static_cast<HGLOBAL>(saved->device_mode);
        dialog.hDevNames = static_cast<HGLOBAL>(saved->device_names);
    }
    // Cancelled or failed: the request's page range and flags stay as they were.
    if (!show_print_dialog(&dialog))
        return 0;
    // The first successful dialog creates the saved selection. It belongs to the request until
    // printer_release frees it.
    if (!saved) {
        saved = static_cast<RwPrinterSettings *>(sm_zalloc(sizeof(RwPrinterSettings)));
        if (!saved) {
            // Without a record to keep them, the handles would have no owner, so all three are let
            // go here.
            if (dialog.hDevMode)
                GlobalFree(dialog.hDevMode);
            if (dialog.hDevNames)
                GlobalFree(dialog.hDevNames);
            if (dialog.hDC)
                DeleteDC(dialog.hDC);
            return 0;
        }
        request->saved = saved;
    }
    saved->device_mode = dialog.hDevMode;
    saved->device_names = dialog.hDevNames;
    // The dialog's context is not kept. When a report is printed, open_saved creates one from the
    // saved names and mode.
    if (dialog.hDC)
        DeleteDC(dialog.hDC);
    request->from_page = dialog.nFromPage;
    request->to_page = dialog.nToPage;
    // The user may have changed these choices in the dialog, so each flag is set or cleared to
    // match what came back.
    if (dialog.Flags & PD_PRINTTOFILE)
        request->flags |= RW_PRINT_TO_FILE;
    else
        request->flags &= ~RW_PRINT_TO_FILE;
    if (dialog.Flags & PD_PAGENUMS)
        request->flags &= ~RW_PRINT_ALL_PAGES;
    else
        request->flags |= RW_PRINT_ALL_PAGES;
    // The paper and orientation are read back last, so the request shows what the user settled on
    // and offers it the next time.
    read_paper(dialog.hDevMode, request->paper, sizeof request->paper, &request->orientation);
    return 1;
}

// Frees both blocks before the record that holds them. With saved set to null, a second release
// does nothing.
int printer_release(RwPrinterRequest *request)
{
    if (!request || !request->saved)
        return 0;
    if (request->saved->device_mode)
        GlobalFree(static_cast<HGLOBAL>(request->saved->device_mode));
    if (request->saved->device_names)
        GlobalFree(static_cast<HGLOBAL>(request->saved->device_names));
    sm_ffree(request->saved);
    request->saved = nullptr;
    return 0;
}

// Fonts ------------------------------------------------------------------------------------------

std::uintptr_t create_font(void *, const RwFontKey *key)
{
    LOGFONTA font{};
    // The sign of the key's height is passed on: GDI reads a negative value as character height
    // and a positive one as cell height.
    font.lfHeight = key->height;
    font.lfWeight = key->weight;
    font.lfItalic = static_cast<BYTE>(key->italic);
    font.lfUnderline = static_cast<BYTE>(key->underline);
    font.lfCharSet = static_cast<BYTE>(key->charset);
    font.lfQuality = static_cast<BYTE>(key->quality);
    // At most 31 characters are copied into the 32-byte field, and the zeroed structure supplies
    // the closing zero.
    std::strncpy(font.lfFaceName, key->face, LF_FACESIZE - 1);
    return reinterpret_cast<std::uintptr_t>(CreateFontIndirectA(&font));
}

// The font must not be selected in any context at this point, which is why the drawing code puts
// the previous font back after each use.
void destroy_font(void *, std::uintptr_t font) { DeleteObject(reinterpret_cast<HFONT>(font)); }

// Carries the charset looked for into the enumeration callback and the answer back out.
struct CharsetSearch {
    int wanted;
    bool found;
};

// Returning 0 ends the enumeration at the first match; 1 asks for the next font.
int CALLBACK find_charset(const LOGFONTA *font, const TEXTMETRICA *, DWORD, LPARAM data)
{
    auto *search = reinterpret_cast<CharsetSearch *>(data);
    if (font->lfCharSet == search->wanted) {
        search->found = true;
        return 0;
    }
    return 1;
}

bool face_has_charset(void *context, const char *face, int charset)
{
    auto *printer = static_cast<RwPrinter *>(context);
    LOGFONTA wanted{};
    // With this charset the enumeration lists the face in every charset it supports, and the
    // callback picks out the wanted one.
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(wanted.lfFaceName, face ? face : "", LF_FACESIZE - 1);
    CharsetSearch search{charset, false};
    // Before the device has a context, as well as after it lost one, the screen's fonts are
    // searched instead. The release below uses the same test, so the printer's own context is not
    // released.
    HDC dc = printer->dc ? printer->dc : GetDC(nullptr);
    EnumFontFamiliesExA(dc, &wanted, find_charset, reinterpret_cast<LPARAM>(&search), 0);
    if (!printer->dc)
        ReleaseDC(nullptr, dc);
    return search.found;
}

// Drawing ----------------------------------------------------------------------------------------

int draw_segment(void *context, int x, int y, int length, int horizontal)
{
    auto *printer = static_cast<RwPrinter *>(context);
    // Twips are scaled first and the origin, already in pixels, is added after. At a scale of 0.5
    // and an origin of 180, an x of 1440 becomes 720 + 180 = 900.
    const int from_x = static_cast<int>(x * printer->ppx) + printer->origin_x;
    const int from_y = static_cast<int>(y * printer->ppy) + printer->origin_y;
    MoveToEx(printer->dc, from_x, from_y, nullptr);
    if (horizontal)
        LineTo(printer->dc, from_x + static_cast<int>(length * printer->ppx), from_y);
    else
        LineTo(printer->dc, from_x, from_y + static_cast<int>(length * printer->ppy));
    return 0;
}

// Called back by the text queue when a run is ready. The position is in twips and the text must
// end with a zero, since its length is counted here.
int draw_text(void *context, int x, int y, const char *text, const char *face, int size, std::uint32_t style)
{
    auto *printer = static_cast<RwPrinter *>(context);
    const RwFontSystem fonts = rw_printer_font_system(printer);
    // The cache keeps the font for later runs, so it is not deleted here. If no font could be had,
    // the context's current one draws the text.
    HFONT font = reinterpret_cast<HFONT>(rw_font_cache_get(&printer->fonts, &fonts, face, size, style, printer->ppy));
    HGDIOBJ previous = font ? SelectObject(printer->dc, font) : nullptr;
    const int length = static_cast<int>(std::strlen(text));
    const BOOL done = TextOutA(printer->dc, static_cast<int>(x * printer->ppx) + printer->origin_x,
                               static_cast<int>(y * printer->ppy) + printer->origin_y, text, length);
    if (previous)
        SelectObject(printer->dc, previous);
    return done ? 0 : 1;
}

// The text's width in twips with its font.
int text_width(RwPrinter *printer, const RwItem *item)
{
    const auto *content = static_cast<const RwTextContent *>(item->content);
    // A negative length counts as zero, and such an item has no width.
    const int length = item->length > 0 ? item->length : 0;
    if (!content || !content->text || length == 0)
        return 0;
    SIZE size{};
    if (printer->clipboard) {
        // The metafile records drawing only: a screen context in twips measures for it.
        HDC screen = GetDC(nullptr);
        // In this mapping mode the measured size is already in twips, so the clipboard branch
        // returns it without scaling. Its font is requested with a scale of 1.0, the same as the
        // clipboard device's own.
        const int mode = SetMapMode(screen, MM_TWIPS);
        const RwFontSystem fonts = rw_printer_font_system(printer);
        HFONT font = reinterpret_cast<HFONT>(rw_font_cache_get(&printer->fonts, &fonts, content->font, content->size, content->style, 1.0));
        HGDIOBJ previous = font ? SelectObject(screen, font) : nullptr;
        GetTextExtentPoint32A(screen, content->text, length, &size);
        if (previous)
            SelectObject(screen, previous);
        // The mapping mode is put back before the screen context is returned.
        SetMapMode(screen, mode);
        ReleaseDC(nullptr, screen);
        return size.cx;
    }
    const RwFontSystem fonts = rw_printer_font_system(printer);
    HFONT font = reinterpret_cast<HFONT>(rw_font_cache_get(&printer->fonts, &fonts, content->font, content->size, content->style, printer->ppy));
    HGDIOBJ previous = font ? SelectObject(printer->dc, font) : nullptr;
    GetTextExtentPoint32A(printer->dc, content->text, length, &size);
    if (previous)
        SelectObject(printer->dc, previous);
    // Converts pixels back to twips: 360 pixels at a scale of 0.5 are 720 twips. The test avoids a
    // division by zero when no scale is set.
    return printer->ppx > 0 ? static_cast<int>(size.cx / printer->ppx) : size.cx;
}

// The position is the item's place down the page in twips and is added before scaling. Right and
// bottom come from the scaled size, so an item is equally large wherever it stands: left 200 and
// width 400 at scale 0.5 and origin 180 give 280 to 480.
RECT scaled_rect(const RwPrinter *printer, const RwItem *item, int position)
{
    RwRect rect;
    rw_item_rect(item, &rect);
    RECT out;
    out.left = static_cast<LONG>(rect.left * printer->ppx) + printer->origin_x;
    out.top = static_cast<LONG>((position + rect.top) * printer->ppy) + printer->origin_y;
    out.right = out.left + static_cast<LONG>(rect.width * printer->ppx);
    out.bottom = out.top + static_cast<LONG>(rect.height * printer->ppy);
    return out;
}

// Draws from a locked platform bitmap or from a DIB built out of plain rows. A picture that cannot
// be read is skipped with 0, so the rest of the page still prints.
int draw_image(RwPrinter *printer, const RwItem *item, int position)
{
    const auto *content = static_cast<const RwImageContent *>(item->content);
    const RwImage *image = content ? content->image : nullptr;
    if (!image || !image->pixels)
        return 0;
    const RECT rect = scaled_rect(printer, item, position);
    std::vector<unsigned char> own;
    const void *bytes = nullptr;
    WcBitmap *bitmap = nullptr;
    RwDibView view;
    if (image->flags & RW_IMAGE_PLATFORM) {
        bitmap = reinterpret_cast<WcBitmap *>(image->pixels);
        bytes = mw_bitmap_lock(bitmap);
        // The block may have been locked although the view refuses it, so the lock is undone
        // before leaving.
        if (!bytes || rw_dib_view(bytes, mw_bitmap_bytes(bitmap), image->palette_entries, &view) != 0) {
            if (bytes)
                mw_bitmap_unlock(bitmap);
            return 0;
        }
    } else {
        // The vector is declared outside this branch because the view and the header pointer refer
        // to its memory until the drawing is done.
        if (rw_dib_from_image(image, &own) != 0 || rw_dib_view(own.data(), own.size(), 0, &view) != 0)
            return 0;
        bytes = own.data();
    }
    // The header and colour table are read from the start of the block, while the pixels come from
    // the checked view.
    const int drawn = StretchDIBits(printer->dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0,
                                    view.width, view.rows, view.pixels, static_cast<const BITMAPINFO *>(bytes),
                                    DIB_RGB_COLORS, SRCCOPY);
    if (bitmap)
        mw_bitmap_unlock(bitmap);
    // GDI_ERROR is an unsigned constant, hence the cast before comparing it with the signed
    // result.
    return drawn == static_cast<int>(GDI_ERROR) ? 1 : 0;
}

// A chart's picture as metafile bits with the extent they are drawn in. The chart library may
// answer a placeable metafile or an enhanced one; the latter is turned into metafile bits so
// both the printer and the clipboard's metafile play it the same way.
struct ChartPicture {
    // These bits start after any placeable header, as SetMetaFileBitsEx expects them.
    std::vector<unsigned char> bits;
    int width = 0, height = 0;
};

bool placeable_picture(const std::vector<unsigned char> &bytes, ChartPicture *picture)
{
    constexpr std::size_t kPlaceableHeader = 22;
    // The size test comes first and also covers the header fields read below, which end at byte
    // 15.
    if (bytes.size() <= kPlaceableHeader || bytes[0] != 0xd7 || bytes[1] != 0xcd || bytes[2] != 0xc6 || bytes[3] != 0x9a)
        return false;
    // Reads two bytes, low byte first, as a signed value, because box coordinates can be negative:
    // a left of -100 and a right of 900 give a width of 1000.
    auto s16 = [&](std::size_t at) { return static_cast<short>(bytes[at] | bytes[at + 1] << 8); };
    picture->width = s16(10) - s16(6);
    picture->height = s16(12) - s16(8);
    if (picture->width <= 0 || picture->height <= 0) {
        // An empty or reversed box is replaced by a 4 to 3 extent based on the units per inch.
        // That value is taken as unsigned, so numbers above 32767 do not turn negative.
        const int per_inch = static_cast<unsigned short>(s16(14));
        picture->width = per_inch * 256;
        picture->height = per_inch * 192;
    }
    picture->bits.assign(bytes.begin() + kPlaceableHeader, bytes.end());
    return true;
}

bool enhanced_picture(const std::vector<unsigned char> &bytes, ChartPicture *picture)
{
    // The length is checked before the signature is compared, so a short file is not read past its
    // end.
    if (bytes.size() < sizeof(ENHMETAHEADER) || std::memcmp(bytes.data() + 40, " EMF", 4) != 0)
        return false;
    HENHMETAFILE enhanced = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!enhanced)
        return false;
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(enhanced, sizeof header, &header);
    HDC screen = GetDC(nullptr);
    // The first call only asks for the size; the second must deliver exactly that many bytes, or
    // the bits are dropped and the picture is refused.
    const UINT size = GetWinMetaFileBits(enhanced, 0, nullptr, MM_ANISOTROPIC, screen);
    if (size > 0) {
        picture->bits.resize(size);
        if (GetWinMetaFileBits(enhanced, size, picture->bits.data(), MM_ANISOTROPIC, screen) != size)
            picture->bits.clear();
    }
    ReleaseDC(nullptr, screen);
    DeleteEnhMetaFile(enhanced);
    // The bounds include both edges, so 0 to 99 is 100 units wide.
    picture->width = header.rclBounds.right - header.rclBounds.left + 1;
    picture->height = header.rclBounds.bottom - header.rclBounds.top + 1;
    return !picture->bits.empty() && picture->width > 0 && picture->height > 0;
}

// A chart: converted into a metafile and played into the item's rectangle. A chart the chart
// library cannot convert draws nothing and the page goes on.
int draw_graph(RwPrinter *printer, const RwItem *item, int position)
{
    auto *content = static_cast<RwFileContent *>(item->content);
    if (!content || !content->name)
        return 0;
    // Takes the address of the name because the conversion can replace it. A null name afterwards
    // means there is no picture to draw.
    rw_chart_convert(&content->name, RW_CHART_WMF);
    if (!content->name)
        return 0;
    std::vector<unsigned char> bytes;
    if (std::FILE *in = std::fopen(content->name, "rb")) {
        unsigned char piece[4096];
        for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, in)) > 0;)
            bytes.insert(bytes.end(), piece, piece + got);
        std::fclose(in);
    }
    // Removed as soon as its bytes are in memory, so none of the exits below leaves the file
    // behind.
    std::remove(content->name);
    ChartPicture picture;
    // The placeable form is tried first, the enhanced one only if that fails. A file that is
    // neither, or is empty, draws nothing.
    if (!placeable_picture(bytes, &picture) && !enhanced_picture(bytes, &picture))
        return 0;
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(picture.bits.size()), picture.bits.data());
    if (!metafile)
        return 0;
    const RECT rect = scaled_rect(printer, item, position);
    // The mapping set up below is for this picture only. Each path from here must restore the
    // context, or later items would be drawn in the picture's units.
    SaveDC(printer->dc);
    SetMapMode(printer->dc, MM_ANISOTROPIC);
    if (printer->clipboard) {
        // The page's own metafile keeps the viewport of whoever plays it: scale that viewport to
        // the rectangle's share of the page and move the window so the picture starts there.
        const int page_width = rw_printer_printable_width(&printer->layout);
        const int page_height = rw_printer_printable_height(&printer->layout);
        const LONG across = rect.right - rect.left, down = rect.bottom - rect.top;
        // Checked before the values are used as divisors. The context is already saved at this
        // point, so it is restored before leaving.
        if (page_width <= 0 || page_height <= 0 || across <= 0 || down <= 0) {
            RestoreDC(printer->dc, -1);
            DeleteMetaFile(metafile);
            return 0;
        }
        // With a page 10000 wide and a rectangle from 2000 to 7000, a picture 1000 wide gets the
        // window origin -400. The viewport is halved below, so the picture starts at 400/1000 of
        // half the page, which is the 2000 wanted.
        SetWindowOrgEx(printer->dc, -MulDiv(rect.left, picture.width, across), -MulDiv(rect.top, picture.height, down),
                       nullptr);
        SetWindowExtEx(printer->dc, picture.width, picture.height, nullptr);
        ScaleViewportExtEx(printer->dc, across, page_width, down, page_height, nullptr);
    } else {
        SetWindowOrgEx(printer->dc, 0, 0, nullptr);
        SetWindowExtEx(printer->dc, picture.width, picture.height, nullptr);
        // On a printer the rectangle is already in device pixels and serves directly as the
        // viewport.
        SetViewportOrgEx(printer->dc, rect.left, rect.top, nullptr);
        SetViewportExtEx(printer->dc, rect.right - rect.left, rect.bottom - rect.top, nullptr);
    }
    PlayMetaFile(printer->dc, metafile);
    RestoreDC(printer->dc, -1);
    DeleteMetaFile(metafile);
    return 0;
}

int printer_draw(RwHandle device, RwPrinter *printer, RwItem *item)
{
    if (!printer || !printer->dc || !item)
        return 1;
    int position = 0;
    // The place down the page is kept by the report device and not by the item, so it is asked for
    // with each item.
    rw_device_info(device, RW_INFO_POSITION, &position);
    int failed = 0;
    // The first matching flag decides how the item is drawn. Text is handed to the queue and may
    // reach the page only with a later flush.
    if (item->flags & RW_ITEM_LINE)
        rw_line_segments(item, position, draw_segment, printer);
    else if (item->flags & RW_ITEM_TEXT)
        failed = rw_text_queue_put(item, &printer->queue, position, text_width(printer, item), draw_text, printer);
    else if (item->flags & RW_ITEM_IMAGE)
        failed = draw_image(printer, item, position);
    else if (item->flags & RW_ITEM_FILE)
        failed = draw_graph(printer, item, position);
    // A failed item ends here without reporting progress; otherwise the answer of the progress
    // call becomes the result.
    if (failed)
        return failed;
    return rw_device_progress(device, "Windows");
}

} // namespace

// Null brings the system's dialog back.
void rw_printer_set_dialog(RwPrintDialogFn dialog) { print_dialog = dialog ? dialog : system_dialog; }

// The printer is the context that face_has_charset gets back, so the returned record may be used
// only while the printer exists.
RwFontSystem rw_printer_font_system(RwPrinter *printer)
{
    return RwFontSystem{create_font, destroy_font, face_has_charset, printer, static_cast<int>(GetACP())};
}

// A null item tells the queue to draw what it holds. Without a context there is nothing to draw
// on, and the call does nothing.
int rw_printer_flush_text(RwPrinter *printer)
{
    if (!printer || !printer->dc)
        return 0;
    return rw_text_queue_put(nullptr, &printer->queue, 0, 0, draw_text, printer);
}

int rw_printer_draw(RwHandle device, RwPrinter *printer, RwItem *item) { return printer_draw(device, printer, item); }

// Orientation 1 swaps the paper's sides. Paper of 12240 by 15840 twips with margins of 360 leaves
// a width of 11520, or 15120 when swapped.
int rw_printer_printable_width(const RwLayout *layout)
{
    const int paper = layout->orientation == 1 ? layout->paper_height : layout->paper_width;
    return paper - layout->left - layout->right;
}

// The counterpart for the height: the same paper leaves 15120, or 11520 when swapped.
int rw_printer_printable_height(const RwLayout *layout)
{
    const int paper = layout->orientation == 1 ? layout->paper_width : layout->paper_height;
    return paper - layout->top - layout->bottom;
}

int rw_drv_windows(RwHandle device, int op, void *record)
{
    RwPrinter *printer = nullptr;
    // Opening and closing find the state in their slot record, so it is asked from the device only
    // for the other positive codes. The dialog and release requests work on their own record and
    // need no printer.
    if (op != RW_OP_OPEN && op != RW_OP_CLOSE && op > 0)
        rw_device_info(device, RW_INFO_STATE, &printer);
    switch (op) {
    case RW_OP_OPEN: return printer_open(device, static_cast<RwDriverSlot *>(record));
    case RW_OP_CLOSE: return printer_close(static_cast<RwDriverSlot *>(record));
    // Ending a line draws the text collected for it.
    case RW_OP_END_LINE: rw_printer_flush_text(printer); return 0;
    case RW_OP_END_PAGE: return printer_end_page(printer);
    case RW_OP_BEGIN_PAGE: return printer_begin_page(printer, static_cast<const RwLayout *>(record));
    case RW_OP_DRAW: return printer_draw(device, printer, static_cast<RwItem *>(record));
    // Only text items with content have a font to resolve; others pass unchanged.
    case RW_OP_SET_FONT:
        if (auto *item = static_cast<RwItem *>(record); item && (item->flags & RW_ITEM_TEXT) && item->content)
            rw_font_resolve(device, static_cast<RwTextContent *>(item->content), RW_FONTS_WINDOWS);
        return 0;
    case RW_PRINTER_DIALOG: return printer_dialog(static_cast<RwPrinterRequest *>(record));
    case RW_PRINTER_RELEASE: return printer_release(static_cast<RwPrinterRequest *>(record));
    // Operations this driver has no use for count as done.
    default: return 0;
    }
}
