// The report writer's "clipboard" driver: each page is drawn, in twips, into a memory metafile,
// and put on the clipboard as a metafile picture when the page ends, so the clipboard holds the
// last page drawn. Everything but opening, closing and the page brackets is the printer
// driver's drawing on the metafile's context.
#include <new>

#include "mswin/win32/mw_report_printer_win32.h"
#include "mswin/win32/wc_win32.h"
#include "vnt/sm_memory.h"

namespace {

// The page being recorded, closed and handed to the clipboard: 0, or -1 when the clipboard
// could not be opened or closed.
int put_page(RwPrinter *printer)
{
    if (!printer || !printer->dc)
        return 0;
    rw_printer_flush_text(printer);
    const RwFontSystem fonts = rw_printer_font_system(printer);
    SelectObject(printer->dc, GetStockObject(SYSTEM_FONT));
    HMETAFILE metafile = CloseMetaFile(printer->dc);
    printer->dc = nullptr;
    rw_font_cache_free(&printer->fonts, &fonts);
    if (!metafile)
        return 0;
    if (!OpenClipboard(wc_frame_hwnd())) {
        DeleteMetaFile(metafile);
        return -1;
    }
    EmptyClipboard();
    // The picture record holds a handle: its size is the platform's, not four words.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(METAFILEPICT));
    auto *picture = block ? static_cast<METAFILEPICT *>(GlobalLock(block)) : nullptr;
    if (picture) {
        picture->mm = MM_ANISOTROPIC;
        picture->xExt = rw_printer_printable_width(&printer->layout);
        picture->yExt = rw_printer_printable_height(&printer->layout);
        picture->hMF = metafile;
        GlobalUnlock(block);
        if (!SetClipboardData(CF_METAFILEPICT, block)) {
            GlobalFree(block);
            DeleteMetaFile(metafile);
        }
    } else {
        if (block)
            GlobalFree(block);
        DeleteMetaFile(metafile);
    }
    return CloseClipboard() ? 0 : -1;
}

int clipboard_open(RwDriverSlot *slot)
{
    auto *printer = new (std::nothrow) RwPrinter{};
    slot->state = printer;
    if (!printer)
        return -1;
    printer->clipboard = true;
    printer->ppx = printer->ppy = 1.0;
    return 0;
}

int clipboard_begin_page(RwPrinter *printer, const RwLayout *layout)
{
    if (!printer)
        return -1;
    if (printer->dc)
        put_page(printer);
    printer->dc = CreateMetaFileA(nullptr);
    if (!printer->dc)
        return -1;
    if (layout) {
        printer->layout = *layout;
        printer->layout.settings = nullptr;
    }
    SetWindowOrgEx(printer->dc, 0, 0, nullptr);
    SetWindowExtEx(printer->dc, rw_printer_printable_width(&printer->layout),
                   rw_printer_printable_height(&printer->layout), nullptr);
    SetBkMode(printer->dc, TRANSPARENT);
    rw_text_queue_init(&printer->queue);
    printer->origin_x = printer->origin_y = 0;
    printer->page_open = true;
    return 0;
}

int clipboard_close(RwDriverSlot *slot)
{
    auto *printer = static_cast<RwPrinter *>(slot->state);
    if (!printer)
        return 0;
    const int result = put_page(printer);
    delete printer;
    slot->state = nullptr;
    return result;
}

} // namespace

int rw_drv_clipboard(RwHandle device, int op, void *record)
{
    RwPrinter *printer = nullptr;
    if (op > RW_OP_CLOSE)
        rw_device_info(device, RW_INFO_STATE, &printer);
    switch (op) {
    case RW_OP_OPEN: return clipboard_open(static_cast<RwDriverSlot *>(record));
    case RW_OP_CLOSE: return clipboard_close(static_cast<RwDriverSlot *>(record));
    case RW_OP_END_PAGE: return put_page(printer);
    case RW_OP_BEGIN_PAGE: return clipboard_begin_page(printer, static_cast<const RwLayout *>(record));
    case RW_OP_DRAW: return printer && printer->dc ? rw_printer_draw(device, printer, static_cast<RwItem *>(record)) : 1;
    default: return rw_drv_windows(device, op, record);
    }
}
